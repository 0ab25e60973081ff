// The workbook of make_formula_fixtures.py (written by openpyxl, every formula
// marked for recalculation with a stale value) evaluated by the sheet pass and
// compared with the values LibreOffice and Gnumeric computed for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "FormulaTestSupport.h"
#include "vkkrn_memory.h"

using namespace testing;

namespace {

// Evaluates a whole fixture workbook and compares its cells with the values two spreadsheets
// computed for the same formulas. The fixture's SetUp loads and evaluates every sheet, then reads
// the expected rows; each row-driven test picks its rows by category, gets the cell's text from
// Shown and mostly compares it through SameValue. Tests that change the selected sheet go back to
// sheet 0, and TearDown checks that no test left resource objects behind.
struct OracleRow {
  std::string sheet, cell, category, libreoffice, gnumeric, formula;
};

// Without VK_TEST_SOURCE_DIR the fixtures are looked for below the current directory.
std::string FixturePath(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// A file that can't be opened gives no rows rather than an error, so callers check how many rows
// they got. A line whose first character is '#' is dropped as a comment.
std::vector<std::vector<std::string>> ReadTsv(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::stringstream ss(line);
    // getline keeps empty fields in the middle but yields none after a final tab: "a", tab, tab,
    // "b" gives three fields, while "a", tab gives one. The last column must therefore not be
    // empty.
    std::string field;
    while (std::getline(ss, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// A spreadsheet's CSV text as a number when it is one ("5%" is 0.05).
bool AsNumber(const std::string& text, double* out) {
  if (text.empty()) return false;
  std::string t = text;
  double scale = 1;
  // The sign is removed before strtod and applied as a factor afterwards. A lone "%" leaves an
  // empty text, which the check on the end pointer rejects.
  if (t.back() == '%') {
    t.pop_back();
    scale = 0.01;
  }
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // The whole text has to be consumed, so "12abc" stays a text and isn't compared as 12.
  if (!end || *end || end == t.c_str()) return false;
  *out = v * scale;
  return true;
}

// LibreOffice's CSV spells an illegal argument "Err:502"; it exchanges that
// error as "#NUM!".
std::string ErrorSpelling(const std::string& text) { return text == "Err:502" ? "#NUM!" : text; }

// Numbers match within 1e-12, scaled by the first value once it exceeds 1: at 1000 the allowance
// is 1e-9. If either side is not a number the texts must be identical, so "TRUE" does not match
// "1".
bool SameValue(const std::string& first, const std::string& second) {
  const std::string a = ErrorSpelling(first), b = ErrorSpelling(second);
  double x, y;
  if (AsNumber(a, &x) && AsNumber(b, &y)) return std::fabs(x - y) <= 1e-12 * std::max(1.0, std::fabs(x));
  return a == b;
}

class FormulaOracleTest : public Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(book_.LoadXlsx(FixturePath("formulas.xlsx")), 1);
    ASSERT_EQ(book_.InitEvaluator(), 1);
    for (size_t s = 0; s < book_.Sheets().size(); ++s) {
      // EvaluateSheet works on the selected sheet, so each one is selected before its pass. The
      // index by name lets the expected rows find their sheet later.
      book_.SelectSheet(static_cast<int32_t>(s));
      book_.EvaluateSheet();
      sheetIndex_[book_.Sheets()[s].name] = static_cast<int32_t>(s);
    }
    // The shared formulas now hold their compiled lists; nothing else may.
    records_ = V_ResourceCount(VK_RESOURCE_OBJECT);
    book_.SelectSheet(0);
    // Columns in file order: sheet, cell, category, LibreOffice value, Gnumeric value, formula.
    for (const auto& f : ReadTsv(FixturePath("formulas_expected.tsv"))) {
      ASSERT_EQ(f.size(), 6u);
      rows_.push_back({f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    // Guards against a missing or cut fixture, with which the loops below would have nothing to
    // compare.
    ASSERT_GT(rows_.size(), 300u);
  }
  // The baseline was taken after the sheet pass, so a higher count means that a test leaked and a
  // lower one that it released something the workbook still holds. The workbook itself is alive
  // here, as members are destroyed after TearDown.
  void TearDown() override { EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), records_); }

  // The cell's value after the sheet pass, as a spreadsheet's CSV shows it.
  std::string Shown(const OracleRow& row) {
    formula_test::TestCell* cell = book_.FindAt(sheetIndex_[row.sheet], row.cell);
    if (!cell) return "(no cell)";
    char buffer[64];
    switch (cell->cell.kind) {
      case VuviVodurezeduzov::kXlsxCellNumber:
        // 17 significant digits carry a double through text without loss. A value like 0.1 shows
        // its full expansion, which is why callers compare through SameValue; small whole numbers
        // print plainly, such as "-999".
        std::snprintf(buffer, sizeof(buffer), "%.17g", cell->cell.number);
        return buffer;
      case VuviVodurezeduzov::kXlsxCellBoolean: return cell->cell.number != 0 ? "TRUE" : "FALSE";
      case VuviVodurezeduzov::kXlsxCellSharedString: {
        const char* s = book_.SharedString(cell->cell.sharedString);
        return s ? s : "";
      }
      default: return cell->text;
    }
  }

  formula_test::FormulaTestWorkbook book_;
  std::map<std::string, int32_t> sheetIndex_;
  std::vector<OracleRow> rows_;
  int64_t records_ = 0;
};

TEST_F(FormulaOracleTest, AnchoredFormulasGiveTheValueBothSpreadsheetsAgreeOn) {
  int compared = 0, skipped = 0;
  std::string skippedList;
  for (const OracleRow& row : rows_) {
    if (row.category != "oracle") continue;
    // Where the two spreadsheets differ there is no agreed value to test against, so the row is
    // only listed in the output.
    if (!SameValue(row.libreoffice, row.gnumeric)) {
      ++skipped;
      skippedList += "  " + row.formula + " (LibreOffice " + row.libreoffice + ", Gnumeric " + row.gnumeric + ")\n";
      continue;
    }
    ++compared;
    EXPECT_PRED2(SameValue, Shown(row), row.libreoffice) << row.cell << ": " << row.formula;
  }
  // A lower bound, so that rows lost from the fixture or a growing list of disagreements can't
  // make the test pass with little compared.
  EXPECT_GE(compared, 150);
  std::printf("compared %d anchored formulas; %d where the spreadsheets disagree:\n%s", compared, skipped,
              skippedList.c_str());
}

TEST_F(FormulaOracleTest, OwnRulesGiveTheirValueWhereSpreadsheetsDiffer) {
  int count = 0;
  for (const OracleRow& row : rows_) {
    // The expected value is part of the category itself: "part=12" means that the cell must show
    // 12.
    if (row.category.compare(0, 5, "part=") != 0) continue;
    ++count;
    std::string expected = row.category.substr(5);
    EXPECT_PRED2(SameValue, Shown(row), expected) << row.sheet << "!" << row.cell << ": " << row.formula;
    // The row must also still differ from LibreOffice. Once the two agree it no longer documents a
    // difference, and the test fails to say so.
    EXPECT_FALSE(SameValue(expected, row.libreoffice)) << row.formula << " is no longer a difference";
  }
  EXPECT_GE(count, 13);
}

TEST_F(FormulaOracleTest, DatedifOverRandomPairsInAllUnitsEqualsBothSpreadsheets) {
  int compared = 0, disagree = 0;
  for (const OracleRow& row : rows_) {
    if (row.category != "datedif") continue;
    if (!SameValue(row.libreoffice, row.gnumeric)) {
      ++disagree;
      continue;
    }
    ++compared;
    EXPECT_PRED2(SameValue, Shown(row), row.libreoffice) << row.cell << ": " << row.formula;
  }
  std::printf("DATEDIF: %d compared, %d where the spreadsheets disagree\n", compared, disagree);
  EXPECT_GE(compared, 2900);
}

TEST_F(FormulaOracleTest, FunctionsNotComputedKeepTheStoredValue) {
  int count = 0;
  for (const OracleRow& row : rows_) {
    if (row.category != "unresolved") continue;
    ++count;
    // -999 is the stale value stored in the fixture. Seeing it after the sheet pass shows that the
    // cell was left untouched, with neither a result nor an error written over it.
    EXPECT_EQ(Shown(row), "-999") << row.cell << ": " << row.formula;
  }
  EXPECT_GE(count, 7);
}

TEST_F(FormulaOracleTest, LiteralsHoldingNumbersOrBooleansAreThoseValues) {
  // The keys must equal the fixture's formula column character by character. The rows must also
  // differ from LibreOffice's value, and the final count makes sure both were seen.
  const std::map<std::string, std::string> partValue = {{"A1=\"1\"", "TRUE"}, {"\"true\"", "TRUE"}};
  int count = 0;
  for (const OracleRow& row : rows_) {
    if (row.category != "rule") continue;
    ++count;
    ASSERT_TRUE(partValue.count(row.formula)) << row.formula;
    EXPECT_EQ(Shown(row), partValue.at(row.formula)) << row.formula;
    EXPECT_NE(Shown(row), row.libreoffice) << row.formula;
  }
  EXPECT_EQ(count, 2);
}

TEST_F(FormulaOracleTest, SharedBlocksReplayAsTheirShiftedTexts) {
  std::map<std::string, const OracleRow*> byCell;
  // The map points into rows_, which must not grow or be reordered while it is in use.
  for (const OracleRow& row : rows_) byCell[row.sheet + "!" + row.cell] = &row;
  int compared = 0;
  for (const OracleRow& row : rows_) {
    if (row.category != "shared") continue;
    // The shifted copy of each block is in the next column.
    uint32_t column, r;
    ASSERT_TRUE(formula_test::ParseA1(row.cell, &column, &r));
    std::string next;
    // Spells a 1-based column number in letters, last letter first. From Z the next column is 27:
    // 26 % 26 gives 'A' and leaves 26 / 26 = 1, which gives another 'A', hence "AA".
    for (uint32_t c = column + 1; c > 0; c = (c - 1) / 26) next.insert(next.begin(), static_cast<char>('A' + (c - 1) % 26));
    // A missing neighbour makes operator[] insert a null pointer, which the next check catches
    // before it is used.
    const OracleRow* plain = byCell[row.sheet + "!" + next + std::to_string(r)];
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(Shown(row), Shown(*plain)) << row.cell << " replayed vs " << plain->formula;
    // Our evaluation of the shifted text itself, outside the sheet pass.
    book_.SelectSheet(sheetIndex_[row.sheet]);
    // The formula is evaluated as if it stood in the plain cell, on that cell's sheet. Sheet 0 is
    // selected again before the checks, so a failed ASSERT can't leave another sheet selected.
    std::string direct = formula_test::EvaluateAt(&book_, plain->formula, plain->cell);
    book_.SelectSheet(0);
    // The first two characters tell the kind of result. Only the kinds "n:" and "e:" are accepted
    // here, and the prefix is cut off before comparing.
    ASSERT_TRUE(direct.compare(0, 2, "n:") == 0 || direct.compare(0, 2, "e:") == 0) << plain->formula << " " << direct;
    EXPECT_PRED2(SameValue, direct.substr(2), Shown(row)) << plain->formula;
    if (SameValue(row.libreoffice, row.gnumeric)) {
      EXPECT_PRED2(SameValue, Shown(row), row.libreoffice) << row.cell << ": " << row.formula;
      ++compared;
    }
  }
  EXPECT_GE(compared, 120);
}

TEST_F(FormulaOracleTest, ReplayingACompiledBlockTwiceLeavesItUnchanged) {
  int32_t blocks = sheetIndex_["Blocks"];
  book_.SelectSheet(blocks);
  int checked = 0;
  for (const auto& entry : book_.Sheets()[blocks].sharedFormulas) {
    const FormulaTokenList& compiled = entry.second->compiled;
    ASSERT_FALSE(compiled.Empty());
    // A snapshot of the token list. Cells of a block share this list, so a replay that changed it
    // would spoil the cells evaluated after it.
    std::string before = formula_test::DescribeTokens(compiled);
    auto& ev = book_.Evaluator();
    // The replay needs the block's master cell as origin, as the list was compiled for that
    // position; A30 below is the cell it is replayed for.
    ev.originColumn = static_cast<int32_t>(entry.second->masterColumn);
    ev.originRow = static_cast<int32_t>(entry.second->masterRow);
    std::string first, second;
    for (std::string* out : {&first, &second}) {
      FormulaValue value;
      FormulaValue_Reset(&value);
      int status = ev.EvalCompiled(&book_, compiled, book_.CellAt("A30"), &value);
      // Visits are cleared after each run so that the second starts from the same state as the
      // first.
      ev.ResetVisits();
      *out = formula_test::DescribeResult(status, value);
      FormulaValue_FreeTexts(&value);
    }
    // The origin is evaluator state and outlives the call, so it is set back to 0 before anything
    // else is evaluated.
    ev.originColumn = ev.originRow = 0;
    EXPECT_EQ(first, second);
    EXPECT_EQ(formula_test::DescribeTokens(compiled), before);
    ++checked;
  }
  book_.SelectSheet(0);
  EXPECT_EQ(checked, 20);
}

TEST_F(FormulaOracleTest, NamesPrintAreasAndTablesAsOpenpyxlReadsThem) {
  auto& ev = book_.Evaluator();
  int checked = 0;
  for (const auto& f : ReadTsv(FixturePath("names_expected.tsv"))) {
    ASSERT_EQ(f.size(), 3u);
    if (f[0] == "name") {
      const char* text = ev.FindDefinedName(&book_, f[1].c_str());
      EXPECT_EQ(text ? text : "(null)", f[2]) << f[1];
    } else if (f[0] == "print") {
      book_.SelectSheet(std::atoi(f[1].c_str()));
      const char* text = ev.GetPrintArea(&book_);
      EXPECT_EQ(text ? text : "(null)", f[2]) << "sheet " << f[1];
      book_.SelectSheet(0);
    } else if (f[0] == "table") {
      // Starts in the empty state of a ChartString. The caller owns the text that comes back and
      // frees it in each round. The status is 1 even for rows that expect "(null)".
      ChartString out = {nullptr, -1};
      EXPECT_EQ(ev.ResolveTableReference(&book_, f[1].c_str(), &out), 1);
      EXPECT_EQ(out.text ? out.text : "(null)", f[2]) << f[1];
      ChartString::Free(&out);
    }
    ++checked;
  }
  book_.SelectSheet(2);
  // A sheet without a print area gives null, not an empty text.
  EXPECT_EQ(ev.GetPrintArea(&book_), nullptr);
  book_.SelectSheet(0);
  EXPECT_STREQ(ev.FindDefinedName(&book_, "SalesUnits"), "Data!$M$2:$M$4");
  EXPECT_GE(checked, 10);
}

}  // namespace
