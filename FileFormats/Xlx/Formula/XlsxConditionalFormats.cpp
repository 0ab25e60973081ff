// Conditional-format evaluation.
#include "XlsxConditionalFormats.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "FormulaEvaluator.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

XlsxCfRule::XlsxCfRule() : number(std::nan("")) {}

namespace xlsx_cf_detail {

bool IsBlank(const char* text) {
  if (!text) return true;
  for (; *text; ++text)
    if (*text != ' ') return false;
  return true;
}

bool ContainsNoCase(const char* haystack, const char* needle) {
  if (!haystack || !needle) return false;
  size_t h = std::strlen(haystack), n = std::strlen(needle);
  if (n > h) return false;
  for (size_t i = 0; i + n <= h; ++i) {
    size_t k = 0;
    while (k < n && std::tolower(static_cast<unsigned char>(haystack[i + k])) ==
                        std::tolower(static_cast<unsigned char>(needle[k])))
      ++k;
    if (k == n) return true;
  }
  return false;
}

// A formula text that is a plain number.
bool PlainNumber(const std::string& text, double* out) {
  if (text.empty() || text[0] == 'E' || text[0] == 'e' || text == ".") return false;
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && !std::strchr(",.eE+-", c)) return false;
  *out = std::strtod(text.c_str(), nullptr);
  return true;
}

bool IsFormulaType(uint8_t type) {
  switch (type) {
    case kCfColorScale: case kCfDataBar: case kCfTop10: case kCfIconSet: case kCfExpression:
    case kCfUniqueValues: case kCfContainsErrors: case kCfNotContainsErrors: case kCfAboveAverage:
    case kCfDuplicateValues: case kCfTimePeriod: case kCfBeginsWith: case kCfEndsWith:
      return true;
    default: return false;
  }
}

bool Skipped(const XlsxCfRule& rule) { return IsBlank(rule.formula1.c_str()); }

// Rules that can format a cell with no value: only their blocks make
// placeholders for empty positions.
bool CanMatchEmpty(const XlsxCfRule& rule) {
  if (Skipped(rule)) return false;
  if (rule.type == kCfContainsBlanks || rule.type == kCfNotContainsText || IsFormulaType(rule.type)) return true;
  if (rule.type != kCfCellIs) return false;
  // Numeric comparisons read an empty cell as 0.
  double v = rule.number;
  return rule.op == kCfOpNotContains || (rule.op >= kCfBetween && rule.op <= kCfLessThanOrEqual &&
                                         (!std::isnan(v) || PlainNumber(rule.formula1, &v)));
}

struct Subject {
  bool placeholder;
  double number;
  const char* text;
};

// Without a text, or with one where the rule's text does not occur.
bool NotContains(const Subject& cell, const XlsxCfRule& rule) {
  if (cell.placeholder || IsBlank(cell.text)) return true;
  return !ContainsNoCase(cell.text, rule.text.c_str());
}

bool ContainsText(const Subject& cell, const XlsxCfRule& rule) {
  return !cell.placeholder && cell.text && *cell.text && !rule.text.empty() &&
         ContainsNoCase(cell.text, rule.text.c_str());
}

bool CellIs(const Subject& cell, const XlsxCfRule& rule) {
  if (rule.op == kCfOpNotContains) return NotContains(cell, rule);
  double v = rule.number;
  bool plain = !std::isnan(v) || PlainNumber(rule.formula1, &v);
  const char* text = cell.text;
  const std::string& f1 = rule.formula1;
  if (rule.op == kCfOpContainsText) return ContainsText(cell, rule);
  if (rule.op == kCfOpBeginsWith) return text && std::strncmp(text, f1.c_str(), f1.size()) == 0;
  if (rule.op == kCfOpEndsWith) {
    size_t n = text ? std::strlen(text) : 0;
    return text && n >= f1.size() && std::strcmp(text + n - f1.size(), f1.c_str()) == 0;
  }
  if (!plain) {
    if (rule.op == kCfEqual) return text && f1 == text;
    if (rule.op == kCfNotEqual) return text && f1 != text;
    return false;
  }
  // An empty cell compares as 0, as spreadsheets show it.
  const double x = std::isnan(cell.number) && (cell.placeholder || IsBlank(cell.text)) ? 0.0 : cell.number;
  switch (rule.op) {
    case kCfBetween:
    case kCfNotBetween: {
      double w;
      if (!PlainNumber(rule.formula2, &w)) return false;
      bool inside = std::fmin(v, w) <= x && x <= std::fmax(v, w);
      return rule.op == kCfBetween ? inside : !inside;
    }
    case kCfEqual:
    case kCfNotEqual: {
      if (std::isnan(x)) return false;
      double y = x;
      if (std::fabs(v) < 4503599627370496.0 && v == std::floor(v)) {
        double fraction = x - std::floor(x);
        if (fraction < 1e-6 || fraction > 0.999999) y = std::round(x);
      }
      return rule.op == kCfEqual ? y == v : y != v;
    }
    case kCfGreaterThan: return x > v;
    case kCfLessThan: return x < v;
    case kCfGreaterThanOrEqual: return x >= v;
    case kCfLessThanOrEqual: return x <= v;
    default: return false;
  }
}

struct ModeReset {
  FormulaEvaluator* ev;
  ~ModeReset() {
    ev->shiftMode = 0;
    ev->recordMode = 0;
    ev->originColumn = ev->originRow = 0;
    ev->ResetVisits();
  }
};

class Pass {
 public:
  Pass(FormulaEvaluator* ev, XlsxCfSheet* sheet) : ev_(ev), sheet_(sheet), book_(sheet->Formulas()) {}

  int Run(std::vector<XlsxCfBlock>* blocks) {
    uint32_t extent[4] = {0, 0, 0, 0};
    if (!book_->UsedExtent(&extent[0], &extent[1], &extent[2], &extent[3])) return 1;
    lastColumn_ = extent[2];
    lastRow_ = extent[3];
    for (XlsxCfBlock& block : *blocks) {
      if (block.rules.empty()) continue;
      bool empties = false;
      for (const XlsxCfRule& rule : block.rules) empties = empties || CanMatchEmpty(rule);
      for (const XlsxCfRange& range : block.ranges) {
        int status = Range(&block, range, empties);
        if (status != 1) return status;
      }
    }
    return 1;
  }

  bool added = false;

 private:
  int Range(XlsxCfBlock* block, const XlsxCfRange& range, bool empties) {
    if (!range.valid || range.firstColumn < 1 || range.firstRow < 1) return 1;
    uint32_t c0 = static_cast<uint32_t>(range.firstColumn), r0 = static_cast<uint32_t>(range.firstRow);
    uint32_t c1 = range.single ? c0 : static_cast<uint32_t>(std::max(range.lastColumn, range.firstColumn));
    uint32_t r1 = range.single ? r0 : static_cast<uint32_t>(std::max(range.lastRow, range.firstRow));
    if (c1 > lastColumn_) c1 = lastColumn_;
    if (r1 > lastRow_) r1 = lastRow_;
    if (c0 > c1 || r0 > r1) return 1;
    ev_->originColumn = static_cast<int32_t>(c0);
    ev_->originRow = static_cast<int32_t>(r0);
    uint32_t column = c0, row = r0;
    for (;;) {
      if (empties && budget_ > 0) {
        --budget_;
      } else if (book_->NextCellInRange(c0, c1, r1, &column, &row) != 1) {
        return 1;
      }
      int status = Position(block, column, row, empties && budget_ >= 0);
      if (status != 1) return status;
      if (column >= c1) {
        if (row >= r1) return 1;
        column = c0;
        ++row;
      } else {
        ++column;
      }
    }
  }

  int Position(XlsxCfBlock* block, uint32_t column, uint32_t row, bool makePlaceholder) {
    FormulaCell cell;
    if (!book_->FindCell(column, row, &cell)) {
      if (!makePlaceholder) return 1;
      int status = sheet_->AddPlaceholder(column, row);
      if (status != 1) return status;
      added = true;
      if (!book_->FindCell(column, row, &cell)) return 1;
    }
    XlsxCfCellView view;
    if (sheet_->CellView(column, row, &view) != 1 || view.dxfId >= 0) return 1;
    Subject subject{cell.placeholder != 0 || view.placeholder != 0, cell.number, cell.text};
    if (!subject.placeholder && std::isnan(cell.number)) {
      const char* shared = cell.sharedString >= 0 ? book_->SharedString(cell.sharedString) : nullptr;
      subject.text = shared ? shared : (view.richPlainText ? view.richPlainText : cell.text);
    }
    for (XlsxCfRule& rule : block->rules) {
      bool match = false;
      int status = Test(&rule, cell, subject, &match);
      if (status != 1) return status;
      if (match) {
        sheet_->SetDifferentialFormat(column, row, rule.dxfId);
        break;
      }
    }
    return 1;
  }

  int Test(XlsxCfRule* rule, const FormulaCell& cell, const Subject& subject, bool* match) {
    *match = false;
    if (Skipped(*rule)) return 1;
    switch (rule->type) {
      case kCfCellIs: *match = CellIs(subject, *rule); return 1;
      case kCfContainsText: *match = ContainsText(subject, *rule); return 1;
      case kCfContainsBlanks:
        // A number is not blank, whether or not its text is made yet.
        *match = subject.placeholder || (std::isnan(subject.number) && IsBlank(subject.text));
        return 1;
      case kCfNotContainsBlanks:
        *match = !subject.placeholder && (!std::isnan(subject.number) || !IsBlank(subject.text));
        return 1;
      case kCfNotContainsText: *match = NotContains(subject, *rule); return 1;
      default: break;
    }
    if (!IsFormulaType(rule->type)) return 1;
    FormulaValue value;
    FormulaValue_Reset(&value);
    int status = rule->compiled.Empty()
                     ? ev_->Evaluate(book_, rule->formula1.c_str(), cell, &value, &rule->compiled)
                     : ev_->EvalCompiled(book_, rule->compiled, cell, &value);
    ev_->ResetVisits();
    if (status == 1) {
      if (value.kind == kFormulaBoolean) *match = value.boolean != 0;
      if (value.kind == kFormulaNumber) *match = std::trunc(value.number) != 0.0;
    }
    FormulaValue_FreeTexts(&value);
    return sheet_->Status();
  }

  FormulaEvaluator* ev_;
  XlsxCfSheet* sheet_;
  FormulaWorkbook* book_;
  uint32_t lastColumn_ = 0, lastRow_ = 0;
  int64_t budget_ = kCfPlaceholderBudget;
};

}  // namespace xlsx_cf_detail

int XlsxSheet_EvaluateConditionalFormats(FormulaEvaluator* evaluator, XlsxCfSheet* sheet,
                                         std::vector<XlsxCfBlock>* blocks) {
  namespace d = xlsx_cf_detail;
  if (!evaluator || !sheet || !blocks || !sheet->Formulas()) {
    if (blocks) blocks->clear();
    return VK_ERR_INVALID_PARAMETER;
  }
  int status;
  bool added = false;
  try {
    d::ModeReset reset{evaluator};
    evaluator->shiftMode = 1;
    evaluator->recordMode = 1;
    d::Pass pass(evaluator, sheet);
    status = pass.Run(blocks);
    added = pass.added;
  } catch (...) {
    status = VK_ERR_READER_EXCEPTION;
  }
  if (added) sheet->RenumberCells();
  blocks->clear();
  return status;
}

}  // namespace VuviVodurezeduzov
