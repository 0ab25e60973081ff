// Field instructions computed when a page is laid out or drawn: DATE, PAGE,
// NUMPAGES, IF, COMPARE and "=" formulas, with nested fields replaced by
// their texts first. Everything works on the caller's buffers or blocks of
// its own, so pages drawn at the same time never share a result.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "FieldFormula.h"
#include "RtfFields.h"
#include "RtfLayout.h"
#include "RtfLists.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "WordFieldText.h"
#include "WordNumberText.h"
#include "vkexport.h"
#include "vkstatus.h"

namespace {

// Room for 255 bytes and the terminator, in the operands and in the result blocks of IF and
// COMPARE.
constexpr int32_t kOperandBytes = 256;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The first word: the text before the first blank, cut at its first "}".
std::string FirstWord(const char* instruction) {
  const char* p = instruction;
  while (*p && Blank(*p)) ++p;
  const char* end = p;
  while (*end && *end != ' ' && *end != '}') ++end;
  return std::string(p, static_cast<size_t>(end - p));
}

// Only the letters of a are raised, and only ASCII ones, so b has to be upper case: "page" matches
// "PAGE" in any locale.
bool SameIgnoringCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != b[i]) return false;
  }
  return true;
}

// Copies at most size - 1 bytes and adds the terminator, so a size of 5 turns "December" into
// "Dece". Null text gives an empty string.
void CopyCut(char* buffer, int32_t size, const char* text) {
  if (!buffer || size <= 0) return;
  const size_t n = text ? strnlen(text, static_cast<size_t>(size - 1)) : 0;
  std::memcpy(buffer, text ? text : "", n);
  buffer[n] = 0;
}

char* NewText(const char* text, size_t length) {
  auto* copy = static_cast<char*>(RtfMem_Alloc(length + 1, __LINE__));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// Operand values as integers (strtol), texts as read.
int CompareValues(const char* left, const char* right, bool texts, const char* op, int32_t* outcome) {
  // Comparing as integers makes 10 greater than 9, where strcmp on the digits would say less. An
  // operand that does not start with a number counts as 0. A known operator sets outcome and
  // returns 1; an unknown one returns 0 and leaves outcome alone.
  const long a = texts ? 0 : std::strtol(left, nullptr, 10);
  const long b = texts ? 0 : std::strtol(right, nullptr, 10);
  const int order = texts ? std::strcmp(left, right) : (a < b ? -1 : a > b ? 1 : 0);
  if (std::strcmp(op, "=") == 0) *outcome = order == 0;
  else if (std::strcmp(op, "<>") == 0) *outcome = order != 0;
  else if (std::strcmp(op, ">") == 0) *outcome = a > b;
  else if (std::strcmp(op, "<") == 0) *outcome = a < b;
  else if (std::strcmp(op, ">=") == 0) *outcome = a >= b;
  else if (std::strcmp(op, "<=") == 0) *outcome = a <= b;
  else return 0;
  return 1;
}

// Reads the left expression, the operator and the right expression behind
// the keyword; the position ends after them.
struct Comparison {
  char left[kOperandBytes], op[kOperandBytes], right[kOperandBytes];
  int32_t position, length;
  bool texts;
};

// Takes three operands after the keyword, which is searched in upper case. In "IF 3 > 2 "yes"
// "no"" the position starts at 2 and the reads yield "3", ">" and "2", leaving it before "yes" for
// RtfFields_EvaluateIf to go on. Blanks separate the operands; missing ones stay empty.
bool ReadComparison(const char* instruction, const char* keyword, Comparison* c) {
  std::memset(c, 0, sizeof *c);
  const char* at = instruction ? std::strstr(instruction, keyword) : nullptr;
  if (!at) return false;
  c->length = static_cast<int32_t>(std::strlen(instruction));
  c->position = static_cast<int32_t>(at - instruction + std::strlen(keyword));
  RtfFields_ReadOperand(instruction, &c->position, c->length, c->left, kOperandBytes, 1);
  RtfFields_ReadOperand(instruction, &c->position, c->length, c->op, kOperandBytes, 1);
  RtfFields_ReadOperand(instruction, &c->position, c->length, c->right, kOperandBytes, 1);
  // The reads above kept the quotes, so one quoted side is enough to compare both as texts.
  c->texts = c->left[0] == '"' || c->right[0] == '"';
  return true;
}

int FormulaThroughSplit(void*, const char* formula, char** result) {
  return RtfFields_EvaluateFormula(formula, result);
}

}  // namespace

int RtfFields_IsFieldKind(const char* instruction, const char* name) {
  if (!instruction || !name) return 0;
  return FirstWord(instruction) == name ? 1 : 0;
}

int RtfFields_IsFieldKindChecked(const char* instruction, const char* name) {
  return RtfFields_IsFieldKind(instruction, name);
}

// Ignores the case of the first word, unlike RtfFields_IsFieldKind. For a supported kind
// RtfFields_FieldText asks RtfFields_ComputeResult first; other kinds show their stored result.
int RtfFields_IsSupported(const char* instruction) {
  if (!instruction) return 0;
  static const char* const kKinds[] = {"DATE", "PAGE",    "FORMTEXT", "FORMCHECKBOX", "NUMPAGES",
                                       "FORMDROPDOWN", "IF", "COMPARE", "SYMBOL", "HYPERLINK"};
  const std::string word = FirstWord(instruction);
  for (const char* kind : kKinds)
    if (SameIgnoringCase(word, kind)) return 1;
  return DocxConv_StartsWith(instruction, "=") || DocxConv_Contains(word.c_str(), "=(") ? 1 : 0;
}

// Gives the number printed for a physical page. In a section that begins on page 5 and restarts at
// 1, page 7 shows 7 - 5 + 1 = 3. Without a known first page the section is taken to begin on page
// 1. The sum is made in 64 bits and clamped, so extreme values cannot overflow.
int32_t RtfFields_PageShown(const RtfSection* section, int32_t pageNumber) {
  if (!section || !section->props.pageNumberRestart) return pageNumber;
  const auto* layout = static_cast<const RtfSectionLayout*>(section->layout);
  const int32_t first = layout && layout->firstPage > 0 ? layout->firstPage : 1;
  const int64_t shown = static_cast<int64_t>(pageNumber) - first + section->props.pageNumberStart;
  return shown < INT32_MIN ? INT32_MIN : shown > INT32_MAX ? INT32_MAX : static_cast<int32_t>(shown);
}

// Finds the number style behind a "\*" switch: "PAGE \* ROMAN" gives 1 and "PAGE \* roman" gives
// 2. The flag makes these words count only after the switch, and the last match wins. Styles 3 and
// 4 can come only from defaultFormat, which also stands when nothing matches.
int32_t RtfFields_PageNumberFormat(const char* instruction, int32_t defaultFormat) {
  int32_t format = defaultFormat;
  bool flag = false;
  for (const char* p = instruction; p && *p;) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != '}') ++end;
    const size_t n = static_cast<size_t>(end - p);
    // Stepping over the brace keeps the loop moving; a "}" at p would otherwise yield the same
    // empty word without end.
    if (*end == '}') ++end;
    if (n == 2 && std::strncmp(p, "\\*", 2) == 0) flag = !flag;
    else if (flag && n == 5 && std::strncmp(p, "ROMAN", 5) == 0) format = 1;
    else if (flag && n == 5 && std::strncmp(p, "roman", 5) == 0) format = 2;
    p = end;
  }
  return format;
}

// Writes the current date as %m/%d/%Y unless the instruction has the form DATE \@ "picture" with
// both quotes. DocxParser_FormatDateTime turns the picture into the strftime format used below.
int RtfFields_FormatDate(const char* instruction, char* buffer, int32_t size) {
  if (!buffer || size <= 0) return VK_ERR_INVALID_PARAMETER;
  const std::time_t now = std::time(nullptr);
  // localtime_r fills this local struct, where localtime would share one static result between
  // pages drawn at the same time.
  std::tm local{};
  localtime_r(&now, &local);
  char formatted[kRtfFieldResultBytes] = {};
  std::strftime(formatted, sizeof formatted, "%m/%d/%Y", &local);
  // The picture applies after "DATE \@" only.
  const char* p = instruction ? instruction : "";
  while (Blank(*p)) ++p;
  bool picture = std::strncmp(p, "DATE", 4) == 0 && (p[4] == ' ' || p[4] == '\t');
  if (picture) {
    p += 4;
    while (Blank(*p)) ++p;
    picture = p[0] == '\\' && p[1] == '@' && (p[2] == ' ' || p[2] == '"' || p[2] == 0);
  }
  const char* open = picture ? std::strchr(instruction, '"') : nullptr;
  const char* close = open ? std::strchr(open + 1, '"') : nullptr;
  if (open && close) {
    std::string text(open + 1, static_cast<size_t>(close - open - 1));
    // The marker is cut off together with what follows it, and the mark is added at the end by
    // hand: at 15 hours the picture "h:mm am/pm" is formatted as "h:mm " and then gets "PM".
    const size_t marker = text.find("am/pm");
    const bool meridian = marker != std::string::npos;
    if (meridian) text.erase(marker);
    char format[256] = {};
    DocxParser_FormatDateTime(text.c_str(), static_cast<int32_t>(text.size() > 255 ? 255 : text.size()), format,
                              sizeof format);
    std::memset(formatted, 0, sizeof formatted);
    // strftime gives 0 both for an empty result and for one that does not fit.
    if (format[0] && std::strftime(formatted, sizeof formatted, format, &local) == 0) formatted[0] = 0;
    if (meridian) {
      const size_t n = std::strlen(formatted);
      const char* mark = local.tm_hour < 12 ? "AM" : "PM";
      if (n + 2 < sizeof formatted) std::memcpy(formatted + n, mark, 3);
    }
  }
  CopyCut(buffer, size, formatted);
  return VK_SUCCESS;
}

// Reads one operand and moves the position behind it. A braced operand, and a quoted one unless
// keepQuotes is set, runs to its closing character and loses both delimiters, so "{12} = 3" yields
// "12". Others end before a blank or brace. A "}" met there is not consumed, so further reads stop
// at it and give empty operands.
int RtfFields_ReadOperand(const char* text, int32_t* position, int32_t length, char* buffer, int32_t bufferSize,
                          int32_t keepQuotes) {
  if (!text || !position || !buffer || bufferSize <= 0) return VK_ERR_INVALID_PARAMETER;
  int32_t at = *position < 0 ? 0 : *position;
  int32_t n = 0;
  // Bytes beyond the buffer are dropped while the position still moves on, so the next read starts
  // at the next operand.
  auto put = [&](char c) {
    if (n < bufferSize - 1) buffer[n++] = c;
  };
  while (at < length && text[at] == ' ') ++at;
  if (at < length && (text[at] == '{' || (!keepQuotes && text[at] == '"'))) {
    const char end = text[at] == '{' ? '}' : '"';
    for (++at; at < length && text[at] != end; ++at) put(text[at]);
    if (at < length) ++at;
  } else {
    for (; at < length && text[at] != ' ' && text[at] != '{' && text[at] != '}'; ++at) put(text[at]);
  }
  buffer[n] = 0;
  *position = at;
  return VK_SUCCESS;
}

// The caller frees the returned block with RtfMem_Free; null means that memory ran out. "IF 3 > 2
// "yes" "no"" gives "yes". Both branches are read before the outcome is known, as the second
// starts where the first ends.
char* RtfFields_EvaluateIf(const char* instruction) {
  auto* result = static_cast<char*>(RtfMem_Alloc(kOperandBytes, __LINE__));
  if (!result) {
    RtfMem_Failed(kOperandBytes);
    return nullptr;
  }
  Comparison c;
  if (!ReadComparison(instruction, "IF", &c)) return result;
  char yes[kOperandBytes], no[kOperandBytes];
  RtfFields_ReadOperand(instruction, &c.position, c.length, yes, kOperandBytes, 0);
  RtfFields_ReadOperand(instruction, &c.position, c.length, no, kOperandBytes, 0);
  const bool equality = std::strcmp(c.op, "=") == 0 || std::strcmp(c.op, "<>") == 0;
  // Texts only compare for equality.
  if (c.texts && !equality) return result;
  int32_t outcome = 0;
  if (CompareValues(c.left, c.right, c.texts, c.op, &outcome)) CopyCut(result, kOperandBytes, outcome ? yes : no);
  return result;
}

char* RtfFields_EvaluateCompare(const char* instruction) {
  auto* result = static_cast<char*>(RtfMem_Alloc(kOperandBytes, __LINE__));
  if (!result) {
    RtfMem_Failed(kOperandBytes);
    return nullptr;
  }
  Comparison c;
  if (!ReadComparison(instruction, "COMPARE", &c)) return result;
  int32_t outcome = 0;
  if (CompareValues(c.left, c.right, c.texts, c.op, &outcome)) CopyCut(result, kOperandBytes, outcome ? "1" : "0");
  return result;
}

// Strips switches, braces and blanks, so "1 + 2 \# 0.00" is evaluated as "1+2", and stores the
// answer as a new block. The old *result is freed, so it must be null or a block from RtfMem. An
// empty or overlong formula, or one with an empty answer, returns VK_SUCCESS with *result
// unchanged; callers have to look at the pointer as well as the status.
int RtfFields_EvaluateFormula(const char* expression, char** result) {
  if (!result) return VK_ERR_INVALID_PARAMETER;
  if (!expression || !*expression) return VK_SUCCESS;
  std::string text(expression);
  size_t cut = text.find("\\#");
  if (cut != std::string::npos) text.erase(cut);
  cut = text.find("\\*");
  if (cut != std::string::npos) text.erase(cut);
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (c != '{' && c != '}' && c != ' ') kept += c;
  if (kept.empty()) return VK_SUCCESS;
  if (kept.size() > static_cast<size_t>(kRtfMaxFormulaBytes)) return VK_SUCCESS;
  FieldFormulaEvaluator* evaluator = FieldFormulaEvaluator_New(VK_SRC);
  DrawObjsText* source = DrawObjs_NewTextObject(VK_SRC);
  int status = evaluator && source ? VK_SUCCESS : RtfMem_Failed(sizeof(FieldFormulaEvaluator));
  FieldFormulaValue value;
  std::memset(&value, 0, sizeof value);
  // The cleanup at the end clears the value after failures too, so it needs a defined state before
  // the evaluator runs.
  value.text.length = -1;
  if (status == VK_SUCCESS) evaluator->Init(&status);
  if (status == VK_SUCCESS) status = source->SetBytes(kept.data(), static_cast<int32_t>(kept.size()));
  if (status == VK_SUCCESS) status = evaluator->Evaluate(source, &value);
  char number[64] = {};
  const char* shown = nullptr;
  if (status == VK_SUCCESS) {
    if (value.kind == kFieldFormulaText && value.text.text) {
      shown = value.text.text;
    } else if (value.kind == kFieldFormulaBoolean) {
      shown = value.boolean ? "1" : "0";
    } else if (value.kind == kFieldFormulaNumber) {
      // Whole numbers with "%.0f": an int conversion is undefined past its range.
      if (std::isfinite(value.number) && value.number == std::floor(value.number))
        std::snprintf(number, sizeof number, "%.0f", value.number);
      else
        std::snprintf(number, 20, "%g", value.number);
      shown = number;
    }
  }
  if (shown && *shown) {
    // The text shown may lie in value.text, so the copy has to be made before value.text.Clear().
    char* copy = NewText(shown, std::strlen(shown));
    if (!copy) {
      status = RtfMem_Failed(std::strlen(shown) + 1);
    } else {
      RtfMem_Free(*result, __LINE__);
      *result = copy;
    }
  }
  value.text.Clear();
  FieldFormulaEvaluator_Delete(VK_SRC, evaluator);
  DrawObjs_FreeTextObject(VK_SRC, source);
  return status;
}

// Computes the text of one field. The code 2 means that a formula gave no text, and
// RtfFields_FieldText then uses the stored result. Supported kinds with no branch here, such as
// SYMBOL, return VK_SUCCESS and leave the buffer as it was. A page number takes its style from the
// instruction or else from the section: style 2 shows page 4 as "iv".
int RtfFields_ComputeResult(const char* instruction, char* buffer, int32_t size, const RtfSection* section,
                            int32_t pageNumber, int32_t pageCount) {
  if (!instruction || !buffer || size <= 0) return VK_ERR_INVALID_PARAMETER;
  const std::string word = FirstWord(instruction);
  if (word == "DATE") return RtfFields_FormatDate(instruction, buffer, size);
  const bool page = SameIgnoringCase(word, "PAGE");
  if (page || SameIgnoringCase(word, "NUMPAGES")) {
    const int32_t n = page ? RtfFields_PageShown(section, pageNumber) : pageCount;
    const int32_t format = RtfFields_PageNumberFormat(instruction, section ? section->props.pageNumberFormat : 0);
    switch (format) {
      case 1: RtfList_FormatRoman(n, 1, buffer, size); break;
      case 2: RtfList_FormatRoman(n, 0, buffer, size); break;
      case 3: RtfList_FormatLetters(n, 1, buffer, size); break;
      case 4: RtfList_FormatLetters(n, 0, buffer, size); break;
      default: std::snprintf(buffer, static_cast<size_t>(size), "%d", n); break;
    }
    return VK_SUCCESS;
  }
  char* text = nullptr;
  if (SameIgnoringCase(word, "IF") || SameIgnoringCase(word, "COMPARE")) {
    text = SameIgnoringCase(word, "IF") ? RtfFields_EvaluateIf(instruction) : RtfFields_EvaluateCompare(instruction);
    if (!text) return RtfMem_Failed(kOperandBytes);
  } else if (!word.empty() && word[0] == '=') {
    const int status = DocxParser_SplitFieldArgument(instruction, &text, FormulaThroughSplit, nullptr);
    if (status != VK_SUCCESS) {
      RtfMem_Free(text, __LINE__);
      return status;
    }
    if (!text) return 2;
  } else {
    return VK_SUCCESS;
  }
  CopyCut(buffer, size, text);
  RtfMem_Free(text, __LINE__);
  return VK_SUCCESS;
}

// Joins the text runs of the result's own paragraphs in order, with nothing between paragraphs:
// "ab" and "cd" give "abcd". Deleted runs and other items are left out. On success the caller owns
// *text and frees it with RtfMem_Free.
int RtfFields_ConcatResultText(const RtfParserState* result, char** text) {
  if (!text) return VK_ERR_INVALID_PARAMETER;
  size_t capacity = 100, used = 0;
  auto* joined = static_cast<char*>(RtfMem_Alloc(capacity, __LINE__));
  if (!joined) return RtfMem_Failed(capacity);
  for (int32_t i = 0; result && i < result->itemCount; ++i) {
    const RtfContentItem& item = result->items[i];
    if (item.kind != kRtfItemParagraph || !item.paragraph) continue;
    for (int32_t r = 0; r < item.paragraph->runCount; ++r) {
      const RtfRun& run = item.paragraph->runs[r];
      if (run.kind != kRtfRunText || !run.text || !run.text->utf8 || run.deleted) continue;
      const size_t n = run.text->length;
      // One byte is kept for the terminator. The capacity doubles until the run fits: 250 bytes
      // into an empty block take it from 100 over 200 to 400.
      if (used + n + 1 > capacity) {
        size_t grown = capacity;
        while (used + n + 1 > grown) grown *= 2;
        auto* bigger = static_cast<char*>(RtfMem_Realloc(joined, grown, __LINE__));
        if (!bigger) {
          RtfMem_Free(joined, __LINE__);
          return RtfMem_Failed(grown);
        }
        joined = bigger;
        capacity = grown;
      }
      std::memcpy(joined + used, run.text->utf8, n);
      used += n;
      joined[used] = 0;
    }
  }
  *text = joined;
  return VK_SUCCESS;
}

// Gives a field its visible text: computed where the kind is supported, otherwise joined from the
// entry's stored result. The code 2 is resolved here and does not reach the caller.
int RtfFields_FieldText(const char* instruction, int32_t length, char* buffer, int32_t size,
                        const RtfFieldEntry* entry, const RtfSection* section, int32_t pageNumber,
                        int32_t pageCount) {
  if (!buffer || size <= 0) return VK_ERR_INVALID_PARAMETER;
  buffer[0] = 0;
  // The copy ends the text at length, because RtfFields_SubstituteNested passes a piece from the
  // middle of a longer string.
  std::string text(instruction ? instruction : "", instruction && length > 0 ? static_cast<size_t>(length) : 0);
  size_t start = 0;
  while (start < text.size() && Blank(text[start])) ++start;
  const char* body = text.c_str() + start;
  int status = 2;
  if (RtfFields_IsSupported(body)) {
    status = RtfFields_ComputeResult(body, buffer, size, section, pageNumber, pageCount);
    if (status != VK_SUCCESS && status != 2) return status;
  }
  if (status == 2) {
    char* stored = nullptr;
    status = RtfFields_ConcatResultText(entry ? entry->result : nullptr, &stored);
    if (status != VK_SUCCESS) return status;
    CopyCut(buffer, size, stored);
    RtfMem_Free(stored, __LINE__);
  }
  return VK_SUCCESS;
}

// Replaces nested fields by their texts, the inner ones first, as their closing braces come first.
// Ordinals follow the opening braces and select the stored entry. On page 1, "{IF {PAGE} = 1 ...}"
// has ordinal 1 at index 4 and becomes "{IF {1} = 1 ...}"; RtfFields_ReadOperand later takes the
// braces off. *text must be a block from RtfMem, as it is freed and replaced; after an error it is
// unchanged.
int RtfFields_SubstituteNested(const RtfSection* section, int32_t pageNumber, int32_t pageCount,
                               const RtfFieldInst* field, char** text) {
  if (!field || !text || !*text) return VK_ERR_INVALID_PARAMETER;
  if (field->levels <= 1) return VK_SUCCESS;
  std::string work(*text);
  struct Open {
    size_t at;
    int32_t ordinal;
  } stack[kRtfFieldNestLimit];
  int32_t depth = 0, opened = 0, closed = 0;
  for (size_t i = 0; i < work.size() && closed < field->levels - 1; ++i) {
    if (work[i] == '{') {
      if (depth < kRtfFieldNestLimit) stack[depth++] = Open{i, opened++};
    } else if (work[i] == '}' && depth > 0) {
      const Open open = stack[--depth];
      ++closed;
      // The outermost field's own braces stay as they are.
      if (open.ordinal == 0 || i == open.at + 1) continue;
      const size_t length = i - open.at - 1 < 255 ? i - open.at - 1 : 255;
      const RtfFieldEntry* entry =
          field->entries && open.ordinal < field->levels ? &field->entries[open.ordinal] : nullptr;
      char shown[kRtfFieldResultBytes] = {};
      const int status = RtfFields_FieldText(work.c_str() + open.at + 1, static_cast<int32_t>(length), shown,
                                             sizeof shown, entry, section, pageNumber, pageCount);
      if (status != VK_SUCCESS) return status;
      const size_t n = std::strlen(shown);
      work.replace(open.at + 1, i - open.at - 1, shown, n);
      // This is the new place of the closing brace, from which the loop steps on, so braces inside
      // the inserted text are not taken for fields.
      i = open.at + 1 + n;
    }
  }
  char* copy = NewText(work.data(), work.size());
  if (!copy) return RtfMem_Failed(work.size() + 1);
  RtfMem_Free(*text, __LINE__);
  *text = copy;
  return VK_SUCCESS;
}

namespace {

// For "SYMBOL 183 \f "Symbol" \s 10" it gives code 183, font "Symbol" and size 10. The font is the
// first quoted text after a blank. Without one the function still succeeds and leaves fontName and
// size as the caller set them.
int ParseSymbolInto(const char* instruction, int32_t length, int32_t* code, char* fontName, size_t nameBytes,
                    int32_t* size) {
  std::string text(instruction, length > 0 ? strnlen(instruction, static_cast<size_t>(length)) : 0);
  const size_t keyword = text.find("SYMBOL");
  if (keyword == std::string::npos) return VK_ERR_FORMAT;
  size_t at = keyword + 6;
  while (at < text.size() && text[at] == ' ') ++at;
  uint32_t value = 0;
  // Masking at each digit keeps the low 16 bits and rules out overflow: 65601 ends as 65.
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) value = (value * 10 + (text[at] - '0')) & 0xFFFFu;
  *code = static_cast<int32_t>(value);
  const size_t quote = text.find(" \"");
  if (quote == std::string::npos) return VK_SUCCESS;
  size_t end = quote + 2;
  while (end < text.size() && text[end] != '"' && text[end] != '}') ++end;
  size_t n = end - quote - 2;
  if (n > 127) n = 127;
  if (n > nameBytes - 1) n = nameBytes - 1;
  std::memcpy(fontName, text.data() + quote + 2, n);
  fontName[n] = 0;
  const size_t s = text.find(" \\s ");
  if (s != std::string::npos) {
    int32_t points = 0;
    bool any = false;
    // The bound on points stops the loop before the number can pass 999999, well inside int32_t.
    for (size_t i = s + 4; i < text.size() && text[i] >= '0' && text[i] <= '9' && points < 100000; ++i) {
      points = points * 10 + (text[i] - '0');
      any = true;
    }
    if (any) *size = points;
  }
  return VK_SUCCESS;
}

}  // namespace

int RtfFields_ParseSymbol(const char* instruction, int32_t length, int32_t* code, char* fontName, int32_t* size) {
  if (!instruction || !code || !fontName || !size) return VK_ERR_INVALID_PARAMETER;
  return ParseSymbolInto(instruction, length, code, fontName, 128, size);
}

// Differs from RtfFields_ParseSymbol in the room it expects in fontName, 32 bytes instead of 128,
// and in returning 0 for null arguments.
int RtfFields_ParseSymbolChecked(const char* instruction, int32_t length, int32_t* code, char* fontName,
                                 int32_t* size) {
  if (!instruction || !code || !fontName || !size) return 0;
  return ParseSymbolInto(instruction, length, code, fontName, 32, size);
}
