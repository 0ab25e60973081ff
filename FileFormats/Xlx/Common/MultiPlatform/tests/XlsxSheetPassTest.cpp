// The sheet formula pass on workbooks whose ca formulas hold stale values:
// recomputed texts against LibreOffice's recalculated CSV "as shown" of the
// same file, stored values elsewhere, and hostile formula sheets.
#include <gtest/gtest.h>

#include <fstream>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "FormulaTypes.h"
#include "XlsxCells.h"
#include "FormulaEvaluator.h"
#include "XlsxFormulaAdapter.h"
#include "XlsxModel.h"
#include "XlsxTestSupport.h"
#include "vkkrn.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_sheet_pass_test {

using PassRecord = xlsx_test::ExpectedRecord;

const std::vector<PassRecord>& PassRecords() {
  static const std::vector<PassRecord> records = xlsx_test::ReadRecordTable("formula_pass_expected.tsv");
  return records;
}

struct PassCancel {
  StatusCallbackRecord record{};
  int calls = 0;
  int cancelAt = 0;
  static int Answer(int32_t, void* user) {
    auto* self = static_cast<PassCancel*>(user);
    return ++self->calls == self->cancelAt ? 0 : 1;
  }
  PassCancel() {
    record.Callback = Answer;
    record.UserData = this;
  }
};

// Loaded on a letter page, as the info call does it.
struct PassWorkbook : xlsx_test::LoadedFixture {
  explicit PassWorkbook(const std::string& name, PassCancel* cancel = nullptr)
      : LoadedFixture(name, 0, 8.5, 11, 0, 0, 0, 0, cancel ? &cancel->record : nullptr) {}
};

std::string ShownText(const XlsxCell& cell) { return cell.text ? cell.text : ""; }

double LocalDateSerial() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::tm noon{};
  noon.tm_year = local.tm_year;
  noon.tm_mon = local.tm_mon;
  noon.tm_mday = local.tm_mday;
  noon.tm_hour = 12;
  const std::time_t day = timegm(&noon);
  // 25569 is the serial of 1970-01-01.
  return std::floor(static_cast<double>(day) / 86400.0) + 25569.0;
}

TEST(XlsxSheetPass, RecalculatedCellsShowWhatLibreOfficeComputes) {
  PassWorkbook book("formula_pass.xlsx");
  ASSERT_EQ(book.openStatus, VK_SUCCESS);
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  int csv = 0, stored = 0, today = 0;
  for (const PassRecord& r : PassRecords()) {
    if (r.fixture != "formula_pass.xlsx") continue;
    const std::string where = r.sheet + "!" + r.cell + " " + r.field;
    XlsxCell* cell = book.Cell(r.sheet, r.cell);
    ASSERT_NE(cell, nullptr) << where;
    if (r.field == "csv") {
      EXPECT_EQ(ShownText(*cell), r.value) << where;
      ++csv;
    } else if (r.field == "stored") {
      EXPECT_EQ(cell->kind, kXlsxCellNumber) << where;
      EXPECT_EQ(cell->number, std::strtod(r.value.c_str(), nullptr)) << where;
      EXPECT_EQ(ShownText(*cell), r.value) << where;
      ++stored;
    } else if (r.field == "today") {
      const double before = LocalDateSerial();
      const double after = LocalDateSerial();
      EXPECT_TRUE(cell->number == before || cell->number == after) << where << " got " << cell->number;
      ++today;
    }
  }
  EXPECT_GE(csv, 15);
  EXPECT_EQ(stored, 3);
  EXPECT_EQ(today, 1);
  // A boolean result turns the number cell into a boolean one; an error result an error cell.
  XlsxCell* boolean = book.Cell("Pass", "E1");
  ASSERT_NE(boolean, nullptr);
  EXPECT_EQ(boolean->kind, kXlsxCellBoolean);
  EXPECT_EQ(boolean->number, 1.0);
  XlsxCell* error = book.Cell("Pass", "E3");
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->kind, kXlsxCellError);
}

// A status callback answering 0 at any of its calls stops the load with 0
// and leaves nothing behind.
TEST(XlsxSheetPass, AStatusAnswerOfZeroStopsTheLoadAnywhere) {
  const int64_t baseline = xlsx_test::LiveResources();
  int total = 0;
  {
    PassCancel counter;
    PassWorkbook book("formula_pass.xlsx", &counter);
    ASSERT_EQ(book.loadStatus, VK_SUCCESS);
    total = counter.calls;
  }
  ASSERT_GT(total, 8);
  for (int k = 1; k <= total; ++k) {
    {
      PassCancel cancel;
      cancel.cancelAt = k;
      PassWorkbook book("formula_pass.xlsx", &cancel);
      ASSERT_EQ(book.openStatus, VK_SUCCESS);
      EXPECT_EQ(book.loadStatus, 0) << "cancelled at call " << k;
    }
    EXPECT_EQ(xlsx_test::LiveResources(), baseline) << "cancelled at call " << k;
  }
}

// Long circles, shared blocks over a million rows, formulas of 32,767
// characters and arguments beyond every integer range: a clear status, in
// bounded time, with the circle's stored values kept.
TEST(XlsxSheetPass, HostileFormulaSheetsEndCleanly) {
  const int64_t baseline = xlsx_test::LiveResources();
  int cases = 0;
  for (const PassRecord& r : PassRecords()) {
    if (r.field != "hostile") continue;
    {
      PassWorkbook book(r.fixture);
      ASSERT_EQ(book.openStatus, VK_SUCCESS) << r.fixture;
      EXPECT_TRUE(book.loadStatus == VK_SUCCESS || book.loadStatus < 0) << r.fixture << " " << book.loadStatus;
      if (r.fixture == "formula_chain_circular.xlsx" && book.loadStatus == VK_SUCCESS) {
        // A_r = A_(r mod 30 + 1) + 1: where the circle was cut depends on the
        // order, but every cell keeps its stored value or is its successor
        // plus one.
        for (int row = 1; row <= 30; ++row) {
          XlsxCell* cell = book.Cell("Hostile", "A" + std::to_string(row));
          XlsxCell* next = book.Cell("Hostile", "A" + std::to_string(row % 30 + 1));
          ASSERT_NE(cell, nullptr);
          ASSERT_NE(next, nullptr);
          EXPECT_EQ(cell->kind, kXlsxCellNumber) << "A" << row;
          EXPECT_TRUE(cell->number == row || cell->number == next->number + 1) << "A" << row << " " << cell->number;
        }
        XlsxCell* first = book.Cell("Hostile", "A1");
        EXPECT_EQ(first->number, 1.0);
      }
      if (r.fixture == "formula_huge_arguments.xlsx" && book.loadStatus == VK_SUCCESS) {
        const struct {
          const char* ref;
          const char* text;
        } shown[] = {{"A1", "1E+308"}, {"B1", "-1E+308"}, {"C1", "1"}, {"D1", "3E+09"},
                       {"E1", "1"},      {"F1", "#NUM!"},   {"G1", "#NUM!"}, {"I1", "0"}};
        for (const auto& s : shown) {
          XlsxCell* cell = book.Cell("Hostile", s.ref);
          ASSERT_NE(cell, nullptr);
          EXPECT_EQ(ShownText(*cell), s.text) << s.ref;
        }
      }
    }
    EXPECT_EQ(xlsx_test::LiveResources(), baseline) << r.fixture;
    ++cases;
  }
  EXPECT_EQ(cases, 4);
}

// A name over a table column resolves to the column's data cells, as
// python3-openpyxl reads the table: the workbook's tables are read before
// the evaluator's names, not with their sheet (which comes second). Ranges
// reached through names pass into functions as ranges (they summed to 0).
TEST(XlsxSheetPass, ANameOverATableColumnResolvesBeforeItsSheetLoads) {
  PassWorkbook book("formula_tables.xlsx");
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  ASSERT_EQ(book.Workbook().tableCount, 1);
  ASSERT_NE(book.Workbook().evaluator, nullptr);
  std::ifstream in(xlsx_test::FixturePath("formula_tables_expected.tsv"));
  int names = 0, values = 0;
  for (std::string kind, key, text; in >> kind >> key >> text;) {
    if (kind == "csv" || kind == "stored") {
      // Formulas over names of table columns and of plain, whole-column and
      // relative ranges show LibreOffice's recalculated texts; one with a
      // function the evaluator leaves alone keeps its stored text.
      XlsxCell* cell = book.Cell("Pass", key);
      ASSERT_NE(cell, nullptr) << key;
      EXPECT_EQ(ShownText(*cell), text) << key;
      ++values;
      continue;
    }
    if (kind != "name") continue;
    XlsxWorkbookFormulas formulas(&book.Workbook(), nullptr);
    const char* ours = book.Workbook().evaluator->FindDefinedName(&formulas, key.c_str());
    EXPECT_EQ(std::string(ours ? ours : "(null)"), text) << key;
    ++names;
  }
  EXPECT_EQ(names, 1);
  EXPECT_EQ(values, 9);
}

// Formulas written without results (python3-openpyxl's habit), some with
// ca="1": every cell is computed and drawn with the text of LibreOffice's
// CSV of the same file (numbers, texts of lookups, booleans, errors,
// formatted dates, cells over other such cells).
TEST(XlsxSheetPass, FormulasWithoutStoredResultsAreComputed) {
  PassWorkbook book("formula_uncached.xlsx");
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  int matched = 0, cases = 0;
  for (const PassRecord& r : xlsx_test::ReadRecordTable("formula_uncached_expected.tsv")) {
    if (r.field != "csv") continue;
    ++cases;
    XlsxCell* cell = book.Cell(r.sheet, r.cell);
    ASSERT_NE(cell, nullptr) << r.cell;
    EXPECT_EQ(cell->noValue, 0) << r.cell << " is not drawn";
    EXPECT_EQ(ShownText(*cell), r.value) << r.cell;
    matched += ShownText(*cell) == r.value && !cell->noValue;
  }
  EXPECT_EQ(cases, 25);
  EXPECT_EQ(matched, cases);
}

// Formulas that read later sheets (a quoted name, another letter case, whole
// columns, lookups) and a later sheet's formulas that read the first one
// back, none with a stored result: every drawn text is LibreOffice's.
TEST(XlsxSheetPass, CrossSheetReferencesShowWhatLibreOfficeComputes) {
  PassWorkbook book("formula_cross_sheet.xlsx");
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  int matched = 0, cases = 0;
  for (const PassRecord& r : xlsx_test::ReadRecordTable("formula_cross_sheet_expected.tsv")) {
    ++cases;
    XlsxCell* cell = book.Cell(r.sheet, r.cell);
    ASSERT_NE(cell, nullptr) << r.sheet << "!" << r.cell;
    EXPECT_EQ(cell->noValue, 0) << r.sheet << "!" << r.cell << " is not drawn";
    EXPECT_EQ(ShownText(*cell), r.value) << r.sheet << "!" << r.cell;
    matched += ShownText(*cell) == r.value && !cell->noValue;
  }
  EXPECT_EQ(cases, 18);
  EXPECT_EQ(matched, cases);
}

// Text cells take their format's text section, as LibreOffice shows them; a
// code without one leaves the text alone.
TEST(XlsxSheetPass, TextCellsTakeTheirFormatsTextSection) {
  PassWorkbook book("formula_uncached.xlsx");
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  int cases = 0;
  for (const PassRecord& r : xlsx_test::ReadRecordTable("formula_uncached_expected.tsv")) {
    if (r.field != "text") continue;
    ++cases;
    XlsxCell* cell = book.Cell(r.sheet, r.cell);
    ASSERT_NE(cell, nullptr) << r.cell;
    const char* shown = cell->text ? cell->text : cell->rich ? cell->rich->text : nullptr;
    EXPECT_EQ(std::string(shown ? shown : ""), r.value) << r.cell;
  }
  EXPECT_EQ(cases, 5);
}

}  // namespace xlsx_sheet_pass_test
