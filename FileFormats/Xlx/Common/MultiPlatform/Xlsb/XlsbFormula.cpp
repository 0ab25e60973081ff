// Parsed XLSB formulas (reverse-Polish tokens) back into A1 formula text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../XlsxModel.h"
#include "FormulaTypes.h"
#include "XlsbReader.h"
#include "ChartString.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xlsb_formula_detail {

// Token codes after normalisation by TokenCode, and not the raw bytes of the file. Plain tokens
// keep their own number, attribute tokens are numbered from 32 by their second byte, and
// operand-class tokens from 112. TokenPayload, DecodeToken and Assemble all switch on these
// values, so a base can't be changed without checking the three of them and the range test in
// NextCode.
constexpr int32_t kCodeAttrBase = 32;  // 0x18/0x19 tokens: second byte + 32
constexpr int32_t kCodeClassBase = 112;
constexpr int32_t kCodeMissArg = 0x16;
constexpr int32_t kCodeStr = 0x17, kCodeErr = 0x1C, kCodeBool = 0x1D, kCodeInt = 0x1E, kCodeNum = 0x1F;
constexpr int32_t kCodeParen = 0x15;
constexpr int32_t kCodeAttrSum = kCodeAttrBase + 0x10;
// The order sets the values: kClsRef is 112 + 4 = 116, which is what TokenCode makes of 0x24, 0x44
// and 0x64. Inserting or moving a name shifts the ones after it away from the file's token
// numbers.
enum : int32_t {
  kClsArray = kCodeClassBase + 0x00, kClsFunc, kClsFuncVar, kClsName, kClsRef, kClsArea, kClsMemArea, kClsMemErr,
  kClsMemNoMem, kClsMemFunc, kClsRefErr, kClsAreaErr, kClsRefN, kClsAreaN,
  kClsNameX = kCodeClassBase + 0x19, kClsRef3d, kClsArea3d, kClsRefErr3d, kClsAreaErr3d
};
// Nested defined names are read through each other; a chain deeper than
// this is refused rather than followed on the stack.
constexpr int kMaxNameDepth = 64;
// Counts the XlsbReadDefinedName calls active on this thread. Being thread-local, it needs no
// lock, and one thread's depth does not use up another's.
thread_local int gNameDepth = 0;

// One token of the formula, and later also the result built at that token: Assemble writes the
// joined text of an operator or call into the operator's own entry and then treats it as an
// operand.
struct XlsbFormulaToken {
  int32_t code;
  int32_t hasText;  // an operand (possibly empty)
  // Owned by the token and released by XlsbTokenSet. Null is valid for an operand and reads as
  // empty text, as for a left-out argument.
  char* text;
  int32_t argumentCount;  // functions
  // Not freed by XlsbTokenSet. A null here makes Assemble give up on text without reporting an
  // error.
  const char* functionName;
  int32_t nesting;  // operators and calls below this operand
};

// Owns both arrays and the token texts, so the early returns of XlsbFormulaToText need no cleanup
// of their own. Texts consumed by Assemble are freed there first, and this destructor takes
// whatever is left.
struct XlsbTokenSet {
  XlsbFormulaToken* tokens = nullptr;
  int32_t count = 0;
  // Indices into tokens, not pointers. A token is pushed at most once, so count entries are
  // enough.
  int32_t* stack = nullptr;
  ~XlsbTokenSet() {
    if (tokens) {
      for (int32_t i = 0; i < count; ++i) XlsbText_Free(&tokens[i].text);
      V_LocalFree(tokens, VK_SRC);
    }
    if (stack) V_LocalFree(stack, VK_SRC);
  }
};

// Built byte by byte because token fields sit at odd offsets; a cast to uint16_t* would rely on
// alignment and on the byte order of the host.
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// Code of the token at p and the bytes it takes in all (-1 when unknown size
// cannot be told: never; bytes beyond the token data are checked by callers).
int32_t TokenCode(const uint8_t* p, const uint8_t* end, size_t* headerBytes) {
  const uint8_t first = p[0];
  *headerBytes = 1;
  // Neither class bit is set, so this is an operator, a constant or an attribute. Masking with
  // 0x7F drops the top bit, which plays no part in the code.
  if ((first & 0x60) == 0) {
    const int32_t base = first & 0x7F;
    if (base == 0x18 || base == 0x19) {
      *headerBytes = 2;
      // An attribute token has its kind in the second byte: 0x19 0x10 gives 32 + 16 = 48,
      // kCodeAttrSum. If the data ends after the first byte there is no kind to read, and -1 makes
      // the sizing pass refuse the formula.
      return p + 1 < end ? kCodeAttrBase + p[1] : -1;
    }
    return base;
  }
  // The bits in 0x60 tell the operand class, which does not change the written text, so the
  // variants fall together on the low five bits.
  return (first & 0x1F) + kCodeClassBase;
}

// Bytes that follow the token's header; -1 when they cannot be read.
int64_t TokenPayload(int32_t code, const uint8_t* payload, const uint8_t* end) {
  const int64_t left = end - payload;
  switch (code) {
    case 0x01: return 4;
    // The count is in UTF-16 units, so a constant of 3 units takes 2 + 2 * 3 = 8 bytes.
    case kCodeStr: return left < 2 ? -1 : 2 + 2 * int64_t(Le16(payload));
    case kCodeErr: case kCodeBool: return 1;
    case kCodeInt: return 2;
    case kCodeNum: return 8;
    case kCodeAttrBase + 0x01: case kCodeAttrBase + 0x02: case kCodeAttrBase + 0x08: case kCodeAttrBase + 0x20:
    case kCodeAttrBase + 0x21: case kCodeAttrBase + 0x40: case kCodeAttrBase + 0x41: case kCodeAttrBase + 0x80:
    case kCodeAttrSum:
      return 2;
    // A table with one entry more than its count: a count of 2 takes 2 + 2 * 3 = 8 bytes.
    case kCodeAttrBase + 0x04: return left < 2 ? -1 : 2 + 2 * (int64_t(Le16(payload)) + 1);
    case kCodeAttrBase + 0x19: return 12;
    case kCodeAttrBase + 0x1D: return 4;
    case kClsArray: return 14;
    case kClsFunc: return 2;
    case kClsFuncVar: return 3;
    case kClsName: return 4;
    case kClsRef: case kClsRefN: case kClsRefErr: return 6;
    case kClsArea: case kClsAreaN: case kClsAreaErr: return 12;
    case kClsMemArea: case kClsMemNoMem: case kClsMemErr: return 6;
    case kClsMemFunc: return 2;
    case kClsNameX: return 6;
    case kClsRef3d: case kClsRefErr3d: return 8;
    case kClsArea3d: case kClsAreaErr3d: return 14;
    // Operators, parentheses and the missing argument consist of the header alone.
    default: return 0;
  }
}

bool IsBinaryOperator(int32_t code) { return code >= 0x03 && code <= 0x11; }
bool IsUnaryOperator(int32_t code) { return code >= 0x12 && code <= 0x14; }
// A lower rank binds tighter: unary signs 1, percent 2, ^ 3, * and / 4, + and - 5, & 6,
// comparisons 7. The table is indexed by token code and must stay in step with the texts in
// OperatorText.
int32_t RankOf(int32_t code) {
  static const int32_t ranks[] = {0, 0, 0, 5, 5, 4, 4, 3, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 1, 1, 2};
  return code >= 0 && code <= 0x14 ? ranks[code] : 0;
}
const char* OperatorText(int32_t code) {
  static const char* const texts[] = {"", "", "", " + ", " - ", " * ", " / ", "^", " & ", " < ", " <= ", " = ",
                                      " >= ", " > ", " <> ", " ", ", ", ":"};
  return code >= 3 && code <= 0x11 ? texts[code] : "";
}

// A new text joined from parts; -9 beyond the formula bound.
int JoinTexts(const char* const* parts, int32_t count, char** out) {
  size_t total = 0;
  for (int32_t i = 0; i < count; ++i) total += parts[i] ? std::strlen(parts[i]) : 0;
  // Checked before allocating, so a formula that doubles its text at every level is stopped by the
  // bound and not by memory running out.
  if (total > kXlsbMaxFormulaText) return VK_ERR_FORMAT;
  char* text = static_cast<char*>(V_LocalAlloc(total + 1, 1, VK_SRC));
  if (!text) return VK_ERR_NO_MEMORY;
  size_t at = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!parts[i]) continue;
    const size_t n = std::strlen(parts[i]);
    std::memcpy(text + at, parts[i], n);
    at += n;
  }
  text[at] = 0;
  *out = text;
  return VK_SUCCESS;
}

int DupText(const char* value, char** out) {
  const char* parts[1] = {value};
  return JoinTexts(parts, 1, out);
}

// A1 text of a cell from 0-based row and column (in range).
void CellText(uint32_t row, uint32_t column, bool columnRelative, bool rowRelative, char* out, size_t size) {
  ChartString text{nullptr, -1};
  // Set first so that a failed XlsxFormatCellRef leaves an empty string and not the caller's
  // uninitialised buffer.
  out[0] = 0;
  // The reference formatter takes the column before the row, counts both from 1, and wants
  // absolute flags, hence the + 1 and the negations. Row 0 and column 0 with neither relative
  // become $A$1.
  if (XlsxFormatCellRef(int32_t(column) + 1, int32_t(row) + 1, !columnRelative, !rowRelative, &text, 0) == 1 &&
      text.text)
    std::snprintf(out, size, "%s", text.text);
  text.Release();
}

// Shortest text that reads back to the same double.
void NumberText(double value, char* out, size_t size) {
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(out, size, "%.*G", precision, value);
    // snprintf uses the decimal mark of the current locale, and a comma would separate arguments
    // in formula text.
    for (char* p = out; *p; ++p)
      if (*p == ',') *p = '.';
    if (std::strtod(out, nullptr) == value) break;
  }
}

// Tells whether a sheet name can stand before the ! without apostrophes. The first byte must be a
// letter, an underscore or part of a non-ASCII UTF-8 character; later bytes may also be digits and
// dots. Sheet1 passes, while "My Sheet" and 2024 do not.
bool IsPlainSheetName(const char* name) {
  if (!name || !*name) return false;
  const unsigned char first = static_cast<unsigned char>(name[0]);
  if (!(first >= 0x80 || first == '_' || (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')))
    return false;
  size_t letters = 0;
  bool digitsOnlyAfterLetters = true, seenDigit = false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p) {
    const unsigned char c = *p;
    const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    if (!(alpha || digit || c == '_' || c == '.' || c >= 0x80)) return false;
    // Counts the letters ahead of the first digit. A letter after a digit, or a character such as
    // _ or ., clears digitsOnlyAfterLetters, since no cell reference has that shape.
    if (alpha && !seenDigit) ++letters;
    else if (digit) seenDigit = true;
    else digitsOnlyAfterLetters = false;
  }
  // Names that read as a cell reference (AB12) must be quoted too.
  if (digitsOnlyAfterLetters && seenDigit && letters <= 3) return false;
  return true;
}

// Pushes an operand index; the stack has room for every token.
struct XlsbOperandStack {
  int32_t* items;
  int32_t size = 0;
};

// Decodes one token's contribution (text or descriptor) into entry.
int DecodeToken(XlsxWorkbook* workbook, const uint8_t* p, size_t headerBytes, int64_t payloadBytes,
                const XlsbFormulaCell* cell, XlsbFormulaToken* token, bool* stop) {
  const int32_t code = token->code;
  const uint8_t* q = p + headerBytes;
  char buffer[64];
  switch (code) {
    // Keeps its place in the argument list with null text, so a call with arguments A1, nothing
    // and 2 is written as IF(A1, , 2).
    case kCodeMissArg: token->hasText = 1; return VK_SUCCESS;
    case kCodeStr: {
      char* raw = nullptr;
      int status = XlsbUtf16ToUtf8(q + 2, Le16(q), &raw);
      if (status != VK_SUCCESS) return status;
      // Quotation marks inside the constant are doubled.
      size_t quotes = 0, length = raw ? std::strlen(raw) : 0;
      for (size_t i = 0; i < length; ++i) quotes += raw[i] == '"';
      if (length + quotes + 2 > kXlsbMaxFormulaText) {
        XlsbText_Free(&raw);
        return VK_ERR_FORMAT;
      }
      // Three extra bytes for the two outer quotation marks and the terminator: a"b has 3
      // characters and 1 mark, giving 7 bytes for "a""b" and its zero.
      char* text = static_cast<char*>(V_LocalAlloc(length + quotes + 3, 1, VK_SRC));
      if (!text) {
        XlsbText_Free(&raw);
        return VK_ERR_NO_MEMORY;
      }
      size_t at = 0;
      text[at++] = '"';
      for (size_t i = 0; i < length; ++i) {
        if (raw[i] == '"') text[at++] = '"';
        text[at++] = raw[i];
      }
      text[at++] = '"';
      text[at] = 0;
      XlsbText_Free(&raw);
      token->text = text;
      token->hasText = 1;
      return VK_SUCCESS;
    }
    case kCodeErr: case kClsMemErr:
      token->hasText = 1;
      return XlsbErrorText(q[0]) ? DupText(XlsbErrorText(q[0]), &token->text) : VK_SUCCESS;
    case kCodeBool: token->hasText = 1; return DupText(q[0] ? "TRUE" : "FALSE", &token->text);
    case kCodeInt:
      token->hasText = 1;
      std::snprintf(buffer, sizeof buffer, "%u", unsigned(Le16(q)));
      return DupText(buffer, &token->text);
    case kCodeNum: {
      double value;
      std::memcpy(&value, q, sizeof value);
      token->hasText = 1;
      NumberText(value, buffer, sizeof buffer);
      return DupText(buffer, &token->text);
    }
    case kClsFunc: {
      const int16_t index = int16_t(Le16(q));
      // This token carries no count of its own; it comes from the function table. kClsFuncVar
      // stores the count in its first byte instead.
      token->argumentCount = XlsbFixedArgumentCount(index);
      token->functionName = XlsbFunctionName(index);
      return VK_SUCCESS;
    }
    case kClsFuncVar: {
      const uint16_t index = Le16(q + 1);
      token->argumentCount = q[0];
      // The top bit of the index chooses the macro function table, and the low 15 bits are the
      // index within it.
      token->functionName = (index & 0x8000) ? XlsbMacroFunctionName(index & 0x7FFF) : XlsbFunctionName(index);
      return VK_SUCCESS;
    }
    case kClsName: {
      token->hasText = 1;
      const uint32_t index = Le32(q);
      auto* names = static_cast<XlsbDefinedName*>(workbook->definedNames);
      // Name indices count from 1. An index outside the table gives an operand without text, not
      // an error.
      if (!names || index < 1 || int64_t(index) - 1 >= workbook->definedNameCount) return VK_SUCCESS;
      XlsbDefinedName* entry = &names[index - 1];
      // Names are read on first use. XlsbReadDefinedName can come back here through the formula of
      // the name, which is the recursion that gNameDepth limits.
      if (!entry->name) {
        XlsbRecordTable* table = XlsbWorkbookTable(workbook);
        const int first = XlsxMapLookupLocked(table, workbook, kXlsbName);
        // The name records are expected to follow one another, so the wanted one is found by
        // offset from the first. The key is still compared below, in case the offset runs into
        // records of another kind. The sum is made in 64 bits so that a large index can't wrap
        // past the check.
        if (first >= 0 && int64_t(first) + index - 1 < table->count) {
          XlsbRecord* record = &table->records[first + index - 1];
          if (record->key == kXlsbName && record->data) {
            const int status = XlsbReadDefinedName(workbook, record, entry);
            if (status != VK_SUCCESS) return status;
          }
        }
      }
      return entry->name ? DupText(entry->name, &token->text) : VK_SUCCESS;
    }
    case kClsRef: case kClsRefN: {
      token->hasText = 1;
      int64_t r = Le32(q);
      const uint16_t field = Le16(q + 4);
      // The column field holds the column in its low 14 bits, 0x4000 for a relative column and
      // 0x8000 for a relative row.
      int64_t k = field & 0x3FFF;
      // In this token the relative parts are offsets from the cell that holds the formula. Without
      // a cell, as for defined names, the stored numbers are used as they are.
      if (code == kClsRefN && cell) {
        if (field & 0x8000) {
          // The offset is signed, and cell->row counts from 1. Results off the sheet wrap round:
          // from row 1 an offset of -1 gives -1, then 1048575, which is written as row 1048576.
          r = int64_t(int32_t(uint32_t(r))) + (cell->row - 1);
          if (r < 0) r += 1048576;
          else if (r > 1048575) r -= 1048576;
        }
        if (field & 0x4000) {
          // The 14-bit offset is not sign-extended; the wrap does that work. From column 3 a
          // stored 16383, meaning -1, gives 16385, and less 16384 that is 1, column B.
          k = (cell->column + k) - 1;
          if (k < 0) k += 16384;
          else if (k > 16383) k -= 16384;
        }
      }
      // CellText expects values in range. Rows are held in 64 bits, so a large unsigned row shows
      // up here as too big and not as negative.
      if (k > 16383 || r < 0 || r > 1048575) return DupText("#REF!", &token->text);
      CellText(uint32_t(r), uint32_t(k), field & 0x4000, field & 0x8000, buffer, sizeof buffer);
      return DupText(buffer, &token->text);
    }
    case kClsArea: case kClsAreaN: {
      token->hasText = 1;
      // Both rows come first and then both column fields, so the two corners are not stored one
      // after the other.
      int64_t rows[2] = {Le32(q), Le32(q + 4)};
      const uint16_t fields[2] = {Le16(q + 8), Le16(q + 10)};
      int64_t columns[2] = {fields[0] & 0x3FFF, fields[1] & 0x3FFF};
      // Relative areas of shared formulas and rules move with their cell,
      // as single relative references do.
      for (int i = 0; i < 2 && code == kClsAreaN && cell; ++i) {
        if (fields[i] & 0x8000) {
          rows[i] = int64_t(int32_t(uint32_t(rows[i]))) + (cell->row - 1);
          if (rows[i] < 0) rows[i] += 1048576;
          else if (rows[i] > 1048575) rows[i] -= 1048576;
        }
        if (fields[i] & 0x4000) {
          columns[i] = (cell->column + columns[i]) - 1;
          if (columns[i] < 0) columns[i] += 16384;
          else if (columns[i] > 16383) columns[i] -= 16384;
        }
      }
      for (int i = 0; i < 2; ++i)
        if (rows[i] < 0 || rows[i] > 1048575 || columns[i] > 16383) return DupText("#REF!", &token->text);
      // The longest reference, $XFD$1048576, has 12 characters.
      char first[24], second[24];
      CellText(uint32_t(rows[0]), uint32_t(columns[0]), fields[0] & 0x4000, fields[0] & 0x8000, first, sizeof first);
      CellText(uint32_t(rows[1]), uint32_t(columns[1]), fields[1] & 0x4000, fields[1] & 0x8000, second,
               sizeof second);
      const char* parts[3] = {first, ":", second};
      return JoinTexts(parts, 3, &token->text);
    }
    case kClsRefErr: case kClsAreaErr: token->hasText = 1; return DupText("#REF!", &token->text);
    case kClsRef3d: case kClsArea3d: case kClsRefErr3d: case kClsAreaErr3d: {
      token->hasText = 1;
      ChartString prefix{nullptr, -1};
      // Success with an empty prefix means that the sheet could not be resolved; the cases below
      // decide what that means for each token.
      int status = XlsbAppendSheetPrefix(workbook, Le16(q), &prefix);
      if (status != VK_SUCCESS) {
        prefix.Release();
        return status;
      }
      const bool named = prefix.text && prefix.length > 0;
      // Ends the whole formula with success and no text: XlsbFormulaToText leaves out unchanged
      // but still moves the cursor past the formula, so the caller can go on reading.
      if (code == kClsRef3d && !named) {
        *stop = true;  // a cell of an unnamed sheet cannot be written
        return VK_SUCCESS;
      }
      if (code == kClsRefErr3d || code == kClsAreaErr3d) {
        const char* parts[2] = {prefix.text, "#REF!"};
        status = JoinTexts(parts, 2, &token->text);
      } else {
        const uint8_t* at = q + 2;
        const bool area = code == kClsArea3d;
        // After the 2-byte sheet index the layout is that of the plain reference or area. For a
        // single cell the second corner copies the first, so both can be formatted alike.
        const uint32_t row1 = Le32(at), row2 = area ? Le32(at + 4) : row1;
        const uint16_t f1 = Le16(at + (area ? 8 : 4)), f2 = area ? Le16(at + 10) : f1;
        const uint32_t col1 = f1 & 0x3FFF, col2 = f2 & 0x3FFF;
        char first[24], second[24];
        if (row1 > 1048575 || col1 > 16383) {
          const char* parts[2] = {prefix.text, "#REF!"};
          status = JoinTexts(parts, 2, &token->text);
        } else if (area && (row2 > 1048575 || col2 > 16383)) {
          status = DupText("#REF!", &token->text);
        } else {
          CellText(row1, col1, f1 & 0x4000, f1 & 0x8000, first, sizeof first);
          CellText(row2, col2, f2 & 0x4000, f2 & 0x8000, second, sizeof second);
          const char* parts[4] = {prefix.text, first, area ? ":" : nullptr, area ? second : nullptr};
          status = JoinTexts(parts, 4, &token->text);
        }
      }
      prefix.Release();
      return status;
    }
    default:
      (void)payloadBytes;
      return VK_SUCCESS;
  }
}

// The next token that is not a spacing attribute.
int32_t NextCode(const XlsbFormulaToken* tokens, int32_t count, int32_t i) {
  for (int32_t j = i + 1; j < count; ++j) {
    const int32_t code = tokens[j].code;
    if (code >= kCodeAttrBase && code < kCodeClassBase && code != kCodeAttrSum) continue;
    return code;
  }
  return -1;
}

// Runs the reverse-Polish tokens on a stack of operand indices. An operator or call joins the
// texts of its operands into its own entry, frees theirs, and takes their place on the stack. For
// 1, 2, + the stack goes from [0] to [0, 1] to [2], and token 2 holds "1 + 2". noText reports a
// formula that can't be written, which is not an error.
int Assemble(XlsbTokenSet* set, ChartString* out, bool* noText) {
  XlsbFormulaToken* tokens = set->tokens;
  int32_t* stack = set->stack;
  int32_t depth = 0;
  // One deeper than the deepest of the n operands on top of the stack.
  auto nestOver = [&](int32_t n) {
    int32_t deepest = 0;
    for (int32_t a = depth - n; a < depth; ++a) deepest = std::max(deepest, tokens[stack[a]].nesting);
    return deepest + 1;
  };
  for (int32_t i = 0; i < set->count; ++i) {
    XlsbFormulaToken& token = tokens[i];
    const int32_t code = token.code;
    int status = VK_SUCCESS;
    if (token.hasText) {
      stack[depth++] = i;
      continue;
    }
    if (IsBinaryOperator(code)) {
      if (depth < 2) return VK_ERR_INVALID_PARAMETER;
      XlsbFormulaToken& left = tokens[stack[depth - 2]];
      XlsbFormulaToken& right = tokens[stack[depth - 1]];
      const int32_t next = NextCode(tokens, set->count, i);
      // Brackets are added when the operator that directly follows takes this result and binds
      // tighter. For 2, 3, 4, +, * the + sees * (rank 4 against 5), giving 2 * (3 + 4). An
      // explicit kCodeParen in that place is not in the tested range, so the brackets are not
      // written twice.
      const bool wrap = code <= 0x0E && next >= 0 &&
                        ((next >= 0x03 && next <= 0x0E) || IsUnaryOperator(next)) && RankOf(next) < RankOf(code);
      const char* parts[5] = {wrap ? "(" : nullptr, left.text, OperatorText(code), right.text, wrap ? ")" : nullptr};
      status = JoinTexts(parts, 5, &token.text);
      if (status != VK_SUCCESS) return status;
      // Freed only after the join, because parts still points into these texts.
      XlsbText_Free(&left.text);
      XlsbText_Free(&right.text);
      token.nesting = nestOver(2);
      depth -= 2;
    } else if (IsUnaryOperator(code) || code == kCodeParen || code == kCodeAttrSum) {
      if (depth < 1) return code == kCodeAttrSum ? VK_ERR_FORMAT : VK_ERR_INVALID_PARAMETER;
      XlsbFormulaToken& operand = tokens[stack[depth - 1]];
      const char* text = operand.text;
      if (code == kCodeParen) {
        const char* parts[3] = {"(", text, ")"};
        status = JoinTexts(parts, 3, &token.text);
      } else if (code == kCodeAttrSum) {
        const char* parts[3] = {"SUM(", text, ")"};
        status = JoinTexts(parts, 3, &token.text);
      } else {
        // Operator texts contain spaces, so a space suggests a compound operand: a minus over "1 +
        // 2" becomes -(1 + 2). Text that already has an opening bracket is left as it is.
        const bool wrap = text && std::strchr(text, ' ') && !std::strchr(text, '(');
        const char* sign = code == 0x12 ? "+" : code == 0x13 ? "-" : nullptr;
        const char* parts[5] = {sign, wrap ? "(" : nullptr, text, wrap ? ")" : nullptr, code == 0x14 ? "% " : nullptr};
        status = JoinTexts(parts, 5, &token.text);
      }
      if (status != VK_SUCCESS) return status;
      XlsbText_Free(&operand.text);
      token.nesting = nestOver(1);
      depth -= 1;
    } else if (code == kClsFunc || code == kClsFuncVar) {
      const int32_t argc = token.argumentCount;
      // A function without a known name, or a call that wants more operands than there are, drops
      // the text of the whole formula but lets the caller carry on.
      if (!token.functionName || depth < argc) {
        *noText = true;
        return VK_SUCCESS;
      }
      // Counts the two brackets, then two characters per argument for ", ". The first argument has
      // no separator, so this is an upper bound: MAX(1, 2) reserves 11 and uses 9.
      size_t total = std::strlen(token.functionName) + 2;
      for (int32_t a = depth - argc; a < depth; ++a) {
        const char* t = tokens[stack[a]].text;
        total += (t ? std::strlen(t) : 0) + 2;
      }
      if (total > kXlsbMaxFormulaText) return VK_ERR_FORMAT;
      char* text = static_cast<char*>(V_LocalAlloc(total + 1, 1, VK_SRC));
      if (!text) return VK_ERR_NO_MEMORY;
      size_t at = 0;
      auto put = [&](const char* s) {
        if (!s) return;
        const size_t n = std::strlen(s);
        std::memcpy(text + at, s, n);
        at += n;
      };
      put(token.functionName);
      put("(");
      for (int32_t a = depth - argc; a < depth; ++a) {
        if (a > depth - argc) put(", ");
        put(tokens[stack[a]].text);
        XlsbText_Free(&tokens[stack[a]].text);
      }
      put(")");
      text[at] = 0;
      token.text = text;
      token.nesting = nestOver(argc);
      depth -= argc;
    } else {
      // Spacing attributes and other tokens without a text or a rule of their own leave the stack
      // untouched.
      continue;
    }
    token.hasText = 1;
    // The pop came first, so the result lands where its first operand was and the order of the
    // stack is kept.
    stack[depth++] = i;
    // Operands start at 0, and each operator, bracket pair or call adds one to its deepest
    // operand: in MAX((1+2)*3) the + has 1, the brackets 2, the * 3 and MAX 4.
    if (token.nesting > kXlsbMaxFormulaNesting) return VK_ERR_FORMAT;
  }
  if (depth == 0) {
    out->Release();
    return VK_SUCCESS;
  }
  size_t total = 0;
  // More than one entry may be left over; they are written one after another in token order.
  for (int32_t a = 0; a < depth; ++a) {
    const char* t = tokens[stack[a]].text;
    total += t ? std::strlen(t) : 0;
  }
  if (total > kXlsbMaxFormulaText) return VK_ERR_FORMAT;
  const char** texts = static_cast<const char**>(V_LocalAlloc(size_t(depth), sizeof(char*), VK_SRC));
  if (!texts) return VK_ERR_NO_MEMORY;
  // Borrows the pointers. The texts still belong to the token set, so only the array is freed
  // below.
  for (int32_t a = 0; a < depth; ++a) texts[a] = tokens[stack[a]].text;
  out->Release();
  const int status = ChartString::AppendAll(out, texts, depth);
  V_LocalFree(texts, VK_SRC);
  return status;
}

}  // namespace xlsb_formula_detail

// Reads one formula: a 4-byte token length, the tokens, then a 4-byte length with extra data that
// is skipped. One pass counts and checks the tokens, a second decodes them, and Assemble builds
// the text. The bytes 1E 01 00 1E 02 00 03 have length 7, count as three tokens and give "1 + 2".
// A failure in the length checks or either token pass leaves *cursor in place, and out is replaced
// only when Assemble succeeds with noText unset.
int XlsbFormulaToText(XlsxWorkbook* workbook, const uint8_t** cursor, const uint8_t* end, const XlsbFormulaCell* cell,
                      ChartString* out) {
  using namespace xlsb_formula_detail;
  if (!workbook || !cursor || !*cursor || !end || *cursor >= end || !out) return VK_ERR_INVALID_PARAMETER;
  const uint8_t* at = *cursor;
  if (end - at < 4) return VK_ERR_INVALID_PARAMETER;
  const uint32_t cce = Le32(at);
  at += 4;
  if (uint64_t(cce) > uint64_t(end - at)) return VK_ERR_INVALID_PARAMETER;
  const uint8_t* tokensEnd = at + cce;
  // Extra data that is missing or claims more than remains moves the cursor to end, so it never
  // passes the record.
  auto skipExtra = [&](const uint8_t* from) {
    if (end - from < 4) return end;
    const uint32_t cb = Le32(from);
    from += 4;
    return uint64_t(cb) > uint64_t(end - from) ? end : from + cb;
  };
  if (cce == 0) {
    *cursor = skipExtra(at);
    return VK_SUCCESS;
  }
  // Sizing pass.
  int64_t count = 0;
  for (const uint8_t* p = at; p < tokensEnd;) {
    size_t header = 0;
    const int32_t code = TokenCode(p, tokensEnd, &header);
    if (code < 0) return VK_ERR_FORMAT;
    const int64_t payload = TokenPayload(code, p + header, tokensEnd);
    if (payload < 0 || payload > tokensEnd - (p + header)) return VK_ERR_FORMAT;  // token cut short
    // The header is at least one byte, so the loop moves on even for tokens without payload.
    p += header + size_t(payload);
    ++count;
  }
  XlsbTokenSet set;
  // Assemble relies on hasText, text and nesting being zero for tokens that DecodeToken does not
  // fill.
  set.tokens = static_cast<XlsbFormulaToken*>(V_LocalAllocInit(size_t(count), sizeof(XlsbFormulaToken), VK_SRC));
  set.stack = static_cast<int32_t*>(V_LocalAlloc(size_t(count), sizeof(int32_t), VK_SRC));
  if (!set.tokens || !set.stack) return VK_ERR_NO_MEMORY;
  // Set only after both allocations succeeded; until then the destructor sees a count of 0 and
  // walks no tokens.
  set.count = int32_t(count);
  // Token pass.
  bool stop = false;
  const uint8_t* p = at;
  for (int32_t i = 0; i < set.count; ++i) {
    size_t header = 0;
    XlsbFormulaToken& token = set.tokens[i];
    token.code = TokenCode(p, tokensEnd, &header);
    // Same size functions on the same bytes as in the sizing pass, so the results need no second
    // check.
    const int64_t payload = TokenPayload(token.code, p + header, tokensEnd);
    const int status = DecodeToken(workbook, p, header, payload, cell, &token, &stop);
    if (status != VK_SUCCESS) return status;
    if (stop) break;
    p += header + size_t(payload);
  }
  *cursor = skipExtra(tokensEnd);
  if (stop) return VK_SUCCESS;
  // Built apart from out, so that a failure halfway does not destroy what the caller had.
  ChartString result{nullptr, -1};
  bool noText = false;
  const int status = Assemble(&set, &result, &noText);
  if (status != VK_SUCCESS || noText) {
    result.Release();
    return status;
  }
  out->Release();
  out->MoveFrom(&result);
  return VK_SUCCESS;
}

// Appends the sheet name and ! for an entry of the extern sheet table. References that can't be
// tied to one sheet of this workbook return success with nothing appended, so callers must look at
// the text as well as the status.
int XlsbAppendSheetPrefix(XlsxWorkbook* workbook, uint16_t externSheetIndex, ChartString* out) {
  XlsbRecordTable* table = XlsbWorkbookTable(workbook);
  if (!table || !out) return VK_ERR_INVALID_PARAMETER;
  const int index = XlsxMapLookupLocked(table, workbook, kXlsbExternSheet);
  if (index < 0) return VK_SUCCESS;
  XlsbRecord* record = &table->records[index];
  // The table is parsed once and kept in the record for later references.
  if (!record->parsed) {
    const int status = XlsbRecord::ParseExternSheet(record);
    if (status != VK_SUCCESS) return status;
  }
  const auto* sheets = static_cast<const XlsbExternSheet*>(record->parsed);
  if (!sheets || externSheetIndex >= sheets->count) return VK_SUCCESS;
  // Without this record the entry is not taken to refer to sheets of this workbook.
  if (XlsxMapLookupLocked(table, workbook, kXlsbSupSelf) < 0) return VK_SUCCESS;
  const XlsbXti& entry = sheets->entries[externSheetIndex];
  // A range over several sheets has no single name to write, and negative values are not sheet
  // positions.
  if (entry.firstSheet != entry.lastSheet || entry.firstSheet < 0) return VK_SUCCESS;
  // The index counts every sheet of the workbook, hidden ones included: the
  // names of all entries are asked first, the loaded sheets only without them.
  const char* name = nullptr;
  if (workbook->sheetNames && workbook->package->sheetEntryCount > 0) {
    if (entry.firstSheet >= workbook->package->sheetEntryCount) return VK_SUCCESS;
    // Names lie in slots of fixed size, so the position is a plain multiple.
    name = workbook->sheetNames + size_t(entry.firstSheet) * kXlsxSheetNameSize;
  } else {
    if (entry.firstSheet >= workbook->sheetCount || !workbook->sheets) return VK_SUCCESS;
    name = workbook->sheets[entry.firstSheet].name;
  }
  if (!name || !*name) return out->Append("!");
  if (xlsb_formula_detail::IsPlainSheetName(name)) {
    const int status = out->Append(name);
    return status == VK_SUCCESS ? out->Append("!") : status;
  }
  // Quoted, apostrophes doubled.
  const size_t length = std::strlen(name);
  size_t quotes = 0;
  for (size_t i = 0; i < length; ++i) quotes += name[i] == '\'';
  // Four extra bytes for the two outer apostrophes, the ! and the terminator: Year's has 6
  // characters and 1 apostrophe, giving 11 bytes for 'Year''s'! and its zero.
  char* quoted = static_cast<char*>(V_LocalAlloc(length + quotes + 4, 1, VK_SRC));
  if (!quoted) return VK_ERR_NO_MEMORY;
  size_t at = 0;
  quoted[at++] = '\'';
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == '\'') quoted[at++] = '\'';
    quoted[at++] = name[i];
  }
  quoted[at++] = '\'';
  quoted[at++] = '!';
  quoted[at] = 0;
  const int status = out->Append(quoted);
  V_LocalFree(quoted, VK_SRC);
  return status;
}

// Fills entry from a name record: flags, shortcut key, sheet index, name, formula, comment and
// four strings that are read past. Data may end after any part; the rest is then left unset
// without an error. On success the raw record data is freed, so a second call with the same record
// is refused; on failure the data stays and entry is cleared.
int XlsbReadDefinedName(XlsxWorkbook* workbook, XlsbRecord* record, XlsbDefinedName* entry) {
  using namespace xlsb_formula_detail;
  if (!record || !entry || !record->data || record->stored <= 0) return VK_ERR_INVALID_PARAMETER;
  if (gNameDepth >= kMaxNameDepth) return VK_ERR_FORMAT;
  // There must be no return between this and the decrement below, or the thread would lose a level
  // of depth for good. Errors are therefore carried in status.
  ++gNameDepth;
  const uint8_t* cursor = record->data;
  const uint8_t* end = record->data + record->stored;
  int status = VK_SUCCESS;
  if (end - cursor >= 4) {
    entry->flags = Le32(cursor);
    cursor += 4;
  } else {
    cursor = end;
  }
  if (cursor < end) entry->shortcutKey = *cursor++;
  if (cursor < end) {
    if (end - cursor >= 4) {
      entry->sheetIndex = Le32(cursor);
      cursor += 4;
    } else {
      cursor = end;
    }
  }
  // The name is stored before the formula is read. A formula that refers to its own name then
  // finds it in the table and does not read the record again.
  if (cursor < end) status = XlsbReadWideString(0, 0, &cursor, end, &entry->name);
  if (status == VK_SUCCESS && cursor < end) {
    ChartString formula{nullptr, -1};
    status = workbook ? XlsbFormulaToText(workbook, &cursor, end, nullptr, &formula) : VK_ERR_INVALID_PARAMETER;
    if (status == VK_SUCCESS && formula.text) {
      XlsbText_Free(&entry->formula);
      entry->formula = formula.text;  // both texts come from the kernel allocator
      // Ownership has moved to entry, so the Release below must not find the text.
      formula.text = nullptr;
    }
    formula.Release();
  }
  if (status == VK_SUCCESS && cursor < end) status = XlsbReadWideString(1, 0, &cursor, end, &entry->comment);
  for (int i = 0; i < 4 && status == VK_SUCCESS && cursor < end; ++i)
    status = XlsbReadWideString(1, 1, &cursor, end, nullptr);
  --gNameDepth;
  if (status != VK_SUCCESS) {
    XlsbDefinedName_Clear(entry);
    return status;
  }
  V_LocalFree(record->data, VK_SRC);
  record->data = nullptr;
  record->stored = 0;
  return VK_SUCCESS;
}

// Returns static text that callers must not free, or null for a code it does not know; DecodeToken
// then keeps an operand without text. Code 7 gives #DIV/0!.
const char* XlsbErrorText(int32_t code) {
  // The spreadsheet's own error texts.
  switch (code) {
    case 0: return "#NULL!";
    case 7: return "#DIV/0!";
    case 15: return "#VALUE!";
    case 23: return "#REF!";
    case 29: return "#NAME?";
    case 36: return "#NUM!";
    case 42: return "#N/A";
    case 43: return "#GETTING_DATA";
    default: return nullptr;
  }
}
