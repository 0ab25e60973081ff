// Outside bytes as conditional-format rules of a sheet (as a reader hands
// them over): the first line a range, every further line one rule of type
// and operator bytes, then text, first and second formula separated by tabs.
// The pass runs over a small sheet with numbers, texts, an error, formulas and
// gaps; nothing may crash, no kernel block or call record may outlive the case.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FormulaTestWorkbook.h"
#include "vkkrn_memory.h"

namespace {

using namespace VuviVodurezeduzov;

constexpr size_t kMaxInput = 40000;
constexpr int kMaxRules = 64;

XlsxCfRange FuzzRange(const std::string& text) {
  FormulaRef ref;
  std::memset(&ref, 0, sizeof(ref));
  XlsxCfRange range;
  if (FormulaRef_ParseRange(&ref, text.c_str()) == 1) {
    range.firstColumn = ref.first.column;
    range.firstRow = ref.first.row;
    range.lastColumn = ref.single ? ref.first.column : ref.last.column;
    range.lastRow = ref.single ? ref.first.row : ref.last.row;
    range.single = ref.single;
    range.valid = ref.first.valid;
  }
  FormulaRef_Clear(&ref);
  return range;
}

std::vector<std::string> SplitOn(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

void RunCase(const std::string& input) {
  formula_test::FormulaTestWorkbook book;
  book.AddSheet("Sheet1");
  book.SetNumber("A1", 1);
  book.SetNumber("B2", 2.5);
  book.SetText("C1", "abc");
  book.SetText("A3", "  ");
  book.SetError("B3", "#N/A");
  book.SetFormula("C3", "A1+B2", 0)->recalc = true;
  book.SetFormula("D4", "D4+1", 0)->recalc = true;
  if (book.InitEvaluator() != 1) return;
  const int64_t records = V_ResourceCount(VK_RESOURCE_OBJECT);
  std::vector<std::string> lines = SplitOn(input, '\n');
  std::vector<XlsxCfBlock> blocks(1);
  if (!lines.empty()) {
    for (const std::string& range : SplitOn(lines[0], ' ')) blocks[0].ranges.push_back(FuzzRange(range));
  }
  for (size_t i = 1; i < lines.size() && i <= kMaxRules; ++i) {
    const std::string& line = lines[i];
    if (line.size() < 2) continue;
    std::vector<std::string> fields = SplitOn(line.substr(2), '\t');
    blocks[0].rules.emplace_back();
    XlsxCfRule& rule = blocks[0].rules.back();
    rule.type = static_cast<uint8_t>(line[0]);
    rule.op = static_cast<uint8_t>(line[1]);
    rule.dxfId = static_cast<int32_t>(i);
    if (fields.size() > 0) rule.text = fields[0];
    if (fields.size() > 1) rule.formula1 = fields[1];
    if (fields.size() > 2) rule.formula2 = fields[2];
  }
  formula_test::TestCfSheet sheet(&book);
  XlsxSheet_EvaluateConditionalFormats(&book.Evaluator(), &sheet, &blocks);
  if (!blocks.empty() || V_ResourceCount(VK_RESOURCE_OBJECT) != records) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data || size > kMaxInput) return 0;
  const int64_t blocks = V_GetMemoryBlockCount();
  RunCase(std::string(reinterpret_cast<const char*>(data), size));
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
