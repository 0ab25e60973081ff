// Field evaluators: PAGE and NUMPAGES, IF, COMPARE and = formulas.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DocxBuilderExport.h"
#include "DocxConv.h"
#include "DocxField.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DrawObjsText.h"
#include "FieldFormula.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_field_eval_detail {

// One size serves each token buffer in FieldComparison and the texts that NewFieldText returns, so
// a branch text read from the instruction always fits the result it is copied into.
constexpr size_t kFieldTokenCapacity = 256;

// Only blanks separate words, and null gives an empty word. A formula written without a blank,
// such as "=1+2", comes back whole, which is why DocxParser_EvaluateField tests formulas by prefix
// and the other fields by equality.
std::string FirstFieldWord(const char* text) {
  if (!text) return {};
  while (*text == ' ') ++text;
  const char* end = text;
  while (*end && *end != ' ') ++end;
  return std::string(text, static_cast<size_t>(end - text));
}

// The caller owns the block and releases it with V_LocalFree, as DocxParser_EvaluateField does.
char* NewFieldText() { return static_cast<char*>(V_LocalAllocInit(kFieldTokenCapacity, 1, VK_SRC)); }

// -2 unknown operator; else 1 holds, 0 does not.
int CompareNumbers(long left, const char* op, long right) {
  // Each test matches the whole operator token, so "<" cannot catch "<=" and the order of the
  // tests does not matter.
  if (std::strcmp(op, "=") == 0) return left == right;
  if (std::strcmp(op, "<>") == 0) return left != right;
  if (std::strcmp(op, ">") == 0) return left > right;
  if (std::strcmp(op, "<") == 0) return left < right;
  if (std::strcmp(op, ">=") == 0) return left >= right;
  if (std::strcmp(op, "<=") == 0) return left <= right;
  return -2;
}

// Reads the tokens of IF (texts 1) or COMPARE after the keyword.
struct FieldComparison {
  // The operands keep their opening quote, which is what marks a comparison as textual. The two
  // branch texts are stored without quotes and stay empty for COMPARE.
  char left[kFieldTokenCapacity], op[kFieldTokenCapacity], right[kFieldTokenCapacity];
  char whenTrue[kFieldTokenCapacity], whenFalse[kFieldTokenCapacity];
  bool textual;
};

void ReadComparison(const char* instruction, int32_t start, bool texts, FieldComparison* c) {
  std::memset(c, 0, sizeof *c);
  const size_t full = std::strlen(instruction);
  // Token positions are 32-bit, so a longer instruction is read only up to INT32_MAX.
  const int32_t length = full > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(full);
  int32_t position = start;
  DocxParser_ReadFieldToken(instruction, &position, length, c->left, sizeof c->left, 1);
  DocxParser_ReadFieldToken(instruction, &position, length, c->op, sizeof c->op, 1);
  DocxParser_ReadFieldToken(instruction, &position, length, c->right, sizeof c->right, 1);
  if (texts) {
    // With keepQuotes 0 a quoted text is read up to its closing quote, blanks included: "a b" is
    // stored as a b.
    DocxParser_ReadFieldToken(instruction, &position, length, c->whenTrue, sizeof c->whenTrue, 0);
    DocxParser_ReadFieldToken(instruction, &position, length, c->whenFalse, sizeof c->whenFalse, 0);
  }
  // One quoted operand is enough to compare both as text.
  c->textual = c->left[0] == '"' || c->right[0] == '"';
}

// Position after the keyword and the blanks behind it (the text's end when
// there is none). COMPARE wants at least one character behind it.
int32_t AfterKeyword(const char* instruction, const char* keyword, bool needsMore) {
  const size_t length = std::strlen(instruction), size = std::strlen(keyword);
  const char* found = std::strstr(instruction, keyword);
  while (found && needsMore && found[size] == 0) found = nullptr;
  // Returning the text's end makes each following token read come back empty. The empty operator
  // then yields -2, and the field gets neither branch text nor a 0 or 1.
  if (!found) return static_cast<int32_t>(length > INT32_MAX ? INT32_MAX : length);
  const char* p = found + size;
  while (*p == ' ') ++p;
  return static_cast<int32_t>(p - instruction);
}

// 3.0 gives "3" and 2.5 gives "2.5". "%g" keeps six significant digits, so 1234.5678 gives
// "1234.57"; infinities and NaN also take that path.
void FormatFormulaNumber(double number, char* out, size_t capacity) {
  // Whole numbers of any size without decimals: "%d" would overflow past 32 bits.
  if (std::isfinite(number) && number == std::floor(number))
    std::snprintf(out, capacity, "%.0f", number);
  else
    std::snprintf(out, capacity, "%g", number);
}

}  // namespace docx_field_eval_detail

int DocxField_FirstWordIs(const char* text, const char* word) {
  return word && docx_field_eval_detail::FirstFieldWord(text) == word ? 1 : 0;
}

// Reads one token from *position and moves *position behind it, so successive calls walk the
// instruction. For "{a b} = 3" from 0, the brace sets the terminator to '}', the token is "a b"
// and the position becomes 5; the next call skips the blank and reads "=". The status is
// VK_SUCCESS on every path, so callers recognise a missing token by its empty text.
int DocxParser_ReadFieldToken(const char* instruction, int32_t* position, int32_t length, char* out, size_t capacity,
                              int32_t keepQuotes) {
  if (!out || capacity == 0) return VK_SUCCESS;
  // Cleared before the other checks so that the caller has a terminated string even when nothing
  // is read.
  out[0] = 0;
  if (!instruction || !position) return VK_SUCCESS;
  int32_t at = *position < 0 ? 0 : *position;
  while (at < length && instruction[at] == ' ') ++at;
  // The position is set beyond the end, so further calls also give empty tokens.
  if (at >= length || instruction[at] == 0) {
    *position = length + 1;
    return VK_SUCCESS;
  }
  char terminator = ' ';
  int32_t from = at;
  // Braces are dropped whatever keepQuotes says; only the quote depends on it.
  if (instruction[at] == '{') {
    terminator = '}';
    ++from;
  } else if (!keepQuotes && instruction[at] == '"') {
    terminator = '"';
    ++from;
  }
  // Without a closing terminator the token runs to the end of the text.
  int32_t end = from;
  while (end < length && instruction[end] && instruction[end] != terminator) ++end;
  size_t count = static_cast<size_t>(end - from);
  // The position still moves behind the uncut token, so the lost tail is not taken for the next
  // one: of 300 characters 255 are kept and the other 45 are skipped.
  if (count > capacity - 1) count = capacity - 1;  // long operands are cut at the buffer
  std::memcpy(out, instruction + from, count);
  out[count] = 0;
  *position = end + 1;
  return VK_SUCCESS;
}

namespace docx_field_eval_detail {

// IF (with its two texts) or COMPARE after its keyword: -2 for an operator
// the comparison does not know, else whether it holds.
int ComparisonHolds(const char* instruction, const char* keyword, FieldComparison* c) {
  const bool isIf = std::strcmp(keyword, "IF") == 0;
  // IF and COMPARE differ here in two ways: only IF reads branch texts, and only COMPARE asks for
  // something behind its keyword.
  ReadComparison(instruction, AfterKeyword(instruction, keyword, !isIf), isIf, c);
  long left = 0, right = 0;
  if (c->textual) {
    // Texts are compared byte by byte, so case counts, and so do quotes kept in the operands.
    if (std::strcmp(c->op, "=") == 0) return std::strcmp(c->left, c->right) == 0;
    if (std::strcmp(c->op, "<>") == 0) return std::strcmp(c->left, c->right) != 0;
    // COMPARE compares texts as 0 with the other operators; IF knows none.
    return isIf ? -2 : CompareNumbers(0, c->op, 0);
  }
  // Takes the leading whole number of each operand; one that does not begin with a number counts
  // as 0.
  left = std::strtol(c->left, nullptr, 10);
  right = std::strtol(c->right, nullptr, 10);
  return CompareNumbers(left, c->op, right);
}

}  // namespace docx_field_eval_detail

// The result is null only when the allocation fails. For IF 3 > 2 "yes" "no" the tokens are 3, >
// and 2, the comparison gives 1 and "yes" is copied.
char* DocxParser_EvaluateIf(const char* instruction) {
  using namespace docx_field_eval_detail;
  char* text = NewFieldText();
  if (!text || !instruction) return text;
  FieldComparison c;
  const int holds = ComparisonHolds(instruction, "IF", &c);
  // An unknown operator (-2) copies neither text.
  if (holds >= 0) DocxConv_CopyBounded(text, kFieldTokenCapacity, holds ? c.whenTrue : c.whenFalse);
  return text;
}

char* DocxParser_EvaluateCompare(const char* instruction) {
  using namespace docx_field_eval_detail;
  char* text = NewFieldText();
  if (!text || !instruction) return text;
  FieldComparison c;
  const int holds = ComparisonHolds(instruction, "COMPARE", &c);
  // COMPARE 4 <= 4 gives "1"; an unknown operator writes neither digit.
  if (holds >= 0) DocxConv_CopyBounded(text, kFieldTokenCapacity, holds ? "1" : "0");
  return text;
}

namespace docx_field_eval_detail {

// The formula's value as DocxParser_EvaluateFormula gives it; with keptEvaluator, the
// evaluator there (made and initialised on first use, left to its owner).
int EvaluateFormulaWith(FieldFormulaEvaluator** keptEvaluator, const char* formula, char** result);

}  // namespace docx_field_eval_detail

int DocxParser_EvaluateFormula(const char* formula, char** result) {
  // Without a place to keep it, the evaluator is built and deleted within this one call.
  return docx_field_eval_detail::EvaluateFormulaWith(nullptr, formula, result);
}

// Strips the formula to its bare expression, evaluates it and replaces *result with the value as
// text. On entry *result must be null or a V_LocalFree block, because it is freed when replaced. A
// return of 2 tells the caller to go on showing the cached result.
int docx_field_eval_detail::EvaluateFormulaWith(FieldFormulaEvaluator** keptEvaluator, const char* formula,
                                                char** result) {
  if (!result) return VK_ERR_INVALID_PARAMETER;
  if (!formula || !*formula) return VK_SUCCESS;
  std::string text(formula);
  // The formula ends at the first switch, in whichever order the two kinds stand: 1 + 2 \# "0.00"
  // is cut to "1 + 2 ", and the loop below makes it "1+2".
  size_t cut = text.find("\\#");
  if (cut != std::string::npos) text.erase(cut);
  cut = text.find("\\*");
  if (cut != std::string::npos) text.erase(cut);
  std::string kept;
  kept.reserve(text.size());
  for (char c : text)
    if (c != '{' && c != '}' && c != ' ') kept += c;
  // Checked before anything is allocated, so this return has nothing to release.
  if (kept.size() > static_cast<size_t>(kDocxMaxFieldCodeBytes)) return 2;
  FieldFormulaEvaluator* evaluator = keptEvaluator ? *keptEvaluator : nullptr;
  const bool fresh = !evaluator;
  if (fresh) evaluator = FieldFormulaEvaluator_New(VK_SRC);
  DrawObjsText* source = DrawObjs_NewTextObject(VK_SRC);
  int status = evaluator && source ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  FieldFormulaValue value;
  // Cleared up front because value.text.Clear() below runs even when Evaluate was never reached.
  std::memset(&value, 0, sizeof value);
  value.text.length = -1;
  if (status == VK_SUCCESS && fresh) {
    evaluator->Init(&status);
    // Kept only whole: a failed set-up is made again by the next formula.
    if (status == VK_SUCCESS && keptEvaluator) *keptEvaluator = evaluator;
  }
  if (status == VK_SUCCESS) status = source->SetBytes(kept.data(), static_cast<int32_t>(kept.size()));
  if (status == VK_SUCCESS) status = evaluator->Evaluate(source, &value);
  char number[64] = {0};
  // Points into value or number without owning either, so the copy must be made before value.text
  // is cleared.
  const char* shown = nullptr;
  if (status == VK_SUCCESS) {
    if (value.kind == kFieldFormulaText && value.text.text) {
      shown = value.text.text;
    } else if (value.kind == kFieldFormulaBoolean) {
      shown = value.boolean ? "1" : "0";
    } else if (value.kind == kFieldFormulaNumber) {
      FormatFormulaNumber(value.number, number, sizeof number);
      shown = number;
    }
  }
  // An empty value leaves *result as it was and the status at success; DocxParser_EvaluateField
  // turns a still-null text into 2.
  if (shown && *shown) {
    char* copy = nullptr;
    // The copy is made before the old text is freed, so a failed allocation leaves *result intact.
    if (DocxConv_AppendText(&copy, shown) != VK_SUCCESS) {
      status = VK_ERR_NO_MEMORY;
    } else {
      V_LocalFree(*result, VK_SRC);
      *result = copy;
    }
  } else if (status != VK_SUCCESS && status != VK_ERR_NO_MEMORY) {
    status = 2;  // a formula the evaluator refuses shows its cached result
  }
  value.text.Clear();
  // Spares just the evaluator its owner holds. One whose Init failed was never stored there, so it
  // is deleted here.
  if (!keptEvaluator || *keptEvaluator != evaluator) FieldFormulaEvaluator_Delete(VK_SRC, evaluator);
  DrawObjs_FreeTextObject(VK_SRC, source);
  return status;
}

namespace docx_field_eval_detail {

// Adapts EvaluateFormulaWith to the callback that DocxParser_SplitFieldArgument takes. The context
// is the address of the owner's evaluator pointer, or null for a throwaway one.
int EvaluateKept(void* context, const char* formula, char** result) {
  return EvaluateFormulaWith(static_cast<FieldFormulaEvaluator**>(context), formula, result);
}

int SplitFieldArgumentWith(FieldFormulaEvaluator** kept, const char* text, char** result) {
  return DocxParser_SplitFieldArgument(text, result, EvaluateKept, kept);
}

}  // namespace docx_field_eval_detail

int DocxParser_SplitFieldArgument(const char* text, char** result) {
  return docx_field_eval_detail::SplitFieldArgumentWith(nullptr, text, result);
}

// Walks the blank-separated words: in "PAGE \* roman" the switch sets flag and the next word gives
// 2, while ROMAN gives 1. Other words leave the format alone, and of several matches the last one
// wins. These are the numbers DocxParser_FormatPageNumber expects.
int32_t DocxParser_PageNumberFormatSwitch(const char* instruction, int32_t defaultFormat) {
  int32_t format = defaultFormat, flag = 0;
  if (!instruction) return format;
  const char* p = instruction;
  while (*p) {
    while (*p == ' ') ++p;
    const char* end = p;
    while (*end && *end != ' ') ++end;
    const size_t length = static_cast<size_t>(end - p);
    // The switch must stand as a word of its own; "\*roman" without a blank is not matched.
    if (length == 2 && std::strncmp(p, "\\*", 2) == 0) {
      flag = !flag;
    } else if (flag && length == 5) {
      if (std::strncmp(p, "roman", 5) == 0) format = 2;
      if (std::strncmp(p, "ROMAN", 5) == 0) format = 1;
    }
    p = end;
  }
  return format;
}

int32_t DocxParser_PageInSection(const DocxDocument* document) {
  if (!document) return 1;
  const DocxSectionProps* section = document->currentSection;
  // A section without a restart numbers on from the one before it: the
  // number its page was given when it opened.
  if (!(section && section->hasNumberingStart) && document->displayPageNumber > 0) return document->displayPageNumber;
  int32_t first = section ? section->firstPage : 1;
  // While rendering, the document's own first page for the section, when set, takes precedence
  // over the section's.
  if (document->rendering && document->sectionFirstPage > 0) first = document->sectionFirstPage;
  const int64_t start = section && section->hasNumberingStart ? section->numberingStart : 1;
  // On page 7 of a section whose first page is 5, a restart at 10 gives 7 - 5 + 10 = 12. The sum
  // is 64-bit so that extreme starts are clamped below instead of overflowing.
  const int64_t n = static_cast<int64_t>(document->pageNumber) - first + start;
  return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

void DocxParser_FormatPageNumber(int32_t number, int32_t format, char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  out[0] = 0;
  switch (format) {
    case 1: DocxConv_FormatRomanNumber(number, 1, out, capacity); break;
    case 2: DocxConv_FormatRomanNumber(number, 0, out, capacity); break;
    case 3: DocxConv_FormatLetterNumber(number, 1, out, capacity); break;
    case 4: DocxConv_FormatLetterNumber(number, 0, out, capacity); break;
    // Format 0 and unknown values print as plain decimal.
    default: std::snprintf(out, capacity, "%d", number); break;
  }
}

int DocxParser_EvaluateField(DocxDocument* document, const char* instruction, int32_t length,
                             DocxFieldResult* result) {
  using namespace docx_field_eval_detail;
  (void)length;
  if (!document || !result) return VK_ERR_INVALID_PARAMETER;
  // Reserved first because the page number branch writes straight into result->text.
  if (!DocxFieldResult_Reserve(result, 128)) return VK_ERR_NO_MEMORY;
  const std::string word = FirstFieldWord(instruction);
  if (word.empty()) return 0;
  if (word == "DATE" || word == "TIME") {
    const char* language = document->currentRun ? document->currentRun->language : "";
    char tag[kDocxPropNameCapacity + 1];
    std::memcpy(tag, language, kDocxPropNameCapacity);
    tag[kDocxPropNameCapacity] = 0;
    return DocxParser_FormatDateField(instruction, length, result, tag);
  }
  if (word == "PAGE" || word == "NUMPAGES") {
    const DocxSectionProps* section = document->currentSection;
    // The section's format is only the default; a switch in the instruction overrides it.
    const int32_t format = DocxParser_PageNumberFormatSwitch(instruction, section ? section->numberingFormat : 0);
    // PAGE follows the section's numbering, while NUMPAGES is the document's page count.
    const int32_t n = word == "PAGE" ? DocxParser_PageInSection(document) : document->pageCount;
    DocxParser_FormatPageNumber(n, format, result->text, static_cast<size_t>(result->capacity));
    return VK_SUCCESS;
  }
  char* text = nullptr;
  int status = VK_SUCCESS;
  if (word == "IF" || word == "COMPARE") {
    text = word == "IF" ? DocxParser_EvaluateIf(instruction) : DocxParser_EvaluateCompare(instruction);
    if (!text) return VK_ERR_NO_MEMORY;
  } else if (DocxConv_StartsWith(word.c_str(), "=")) {
    // Passing the address of the document's evaluator pointer lets its formulas share one
    // evaluator, made by the first that needs it.
    status = docx_field_eval_detail::SplitFieldArgumentWith(&document->formulaEvaluator, instruction, &text);
    // Success without a text would blank the field, so it too is reported as 2.
    if (status == VK_SUCCESS && !text) status = 2;
    if (status != VK_SUCCESS) {
      V_LocalFree(text, VK_SRC);
      return status;
    }
  } else {
    return VK_SUCCESS;
  }
  const bool stored = DocxFieldResult_Set(result, text);
  // The text belongs to this function and is released whether or not it was stored.
  V_LocalFree(text, VK_SRC);
  return stored ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}
