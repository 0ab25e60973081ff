// Binary workbooks read through the reader's own steps, against
// python3-openpyxl's reading of the XLSX that LibreOffice makes of each
// fixture (scripts/fixtures/make_xlsb.py --expect).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "FormulaEvaluator.h"
#include "FormulaTypes.h"
#include "Xlsb/XlsbReader.h"
#include "XlsxCells.h"
#include "XlsxFormulaAdapter.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxTables.h"
#include "XlsxTestSupport.h"
#include "vkstatus.h"

#include <unistd.h>

namespace {

using xlsx_test::LoadedFixture;

// Columns count from 1 and there is no zero digit, so one is taken off before both the remainder
// and the division. 28 gives 'B' (27 % 26 = 1), then 27 / 26 = 1 gives 'A' in front: "AB". Column
// 0 gives an empty text.
std::string ColumnName(uint32_t column) {
  std::string s;
  while (column > 0) {
    s.insert(s.begin(), char('A' + (column - 1) % 26));
    column = (column - 1) / 26;
  }
  return s;
}

// Blanks removed, numeric constants written one way.
std::string NormalFormula(const std::string& text) {
  std::string out;
  bool quoted = false, apostrophe = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // This test comes before the quote tracking, so blanks inside string literals go too; both
    // texts of a comparison pass through here and lose the same ones.
    if (c == ' ') continue;
    // A quote mark counts only outside the other kind, so an apostrophe in a string literal or a
    // double quote in a sheet name does not flip the state.
    if (c == '"' && !apostrophe) quoted = !quoted;
    if (c == '\'' && !quoted) apostrophe = !apostrophe;
    // A digit opens a constant only where the last character written cannot belong to a name or
    // reference. The 1 of "A1" or "$1" stays as it is, while the 2.50 of "A1+2.50" is rewritten.
    const bool startsNumber = !quoted && !apostrophe && (std::isdigit(static_cast<unsigned char>(c)) || c == '.') &&
                              (out.empty() || !(std::isalnum(static_cast<unsigned char>(out.back())) ||
                                                out.back() == '$' || out.back() == '.'));
    if (startsNumber) {
      char* end = nullptr;
      const double value = std::strtod(text.c_str() + i, &end);
      char buffer[40];
      // Seventeen digits keep two different doubles apart, and both spellings of one value end up
      // the same: "2.50" and "2.5" both become "2.5".
      std::snprintf(buffer, sizeof buffer, "%.17g", value);
      out += buffer;
      // The loop's own increment follows the continue, so the index stops on the constant's last
      // character. In "A1+2.50" the number starts at 3 and ends before 7, i becomes 6 and the loop
      // goes on at 7.
      i = size_t(end - text.c_str()) - 1;
      continue;
    }
    out += c;
  }
  return out;
}

// Turns our colour, with red in the low byte, into the judge's alpha, red, green, blue order.
// 0xFFCEC7FF is written as "FFFFC7CE".
std::string ColorText(uint32_t abgr) {
  char text[16];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X", abgr >> 24, abgr & 0xFF, abgr >> 8 & 0xFF, abgr >> 16 & 0xFF);
  return text;
}

// A string cell's runs as "text@font/bold/italic" joined by "|", "-" for a
// plain string.
std::string RunsText(XlsxWorkbook& workbook, const XlsxCell& cell) {
  const XlsxRichString* rich = cell.kind == kXlsxCellInlineString ? cell.rich : nullptr;
  // The index is checked against the table's count first; a cell with a bad index, or one that
  // holds no string, reports "<no string>" and so differs visibly from the "-" of a plain string.
  if (cell.kind == kXlsxCellSharedString && workbook.sharedStrings && cell.sharedString >= 0 &&
      cell.sharedString < workbook.sharedStrings->count)
    rich = &workbook.sharedStrings->items[cell.sharedString];
  if (!rich) return "<no string>";
  // A plain string is one run without a font of its own.
  if (rich->runCount == 0 || (rich->runCount == 1 && !rich->runs[0].font)) return "-";
  std::string text;
  for (int32_t i = 0; i < rich->runCount; ++i) {
    const XlsxTextRun& run = rich->runs[i];
    // Weights from 700 up count as bold. A bold first run "a" in Arial followed by a run "b"
    // without a font reads "a@Arial/1/0|b@-/0/0"; a missing run text counts as empty.
    text += std::string(i ? "|" : "") + (run.text ? run.text : "") + "@" + (run.font ? run.font->faceName : "-") +
            "/" + (run.font && run.font->weight >= 700 ? "1" : "0") + "/" + (run.font && run.font->italic ? "1" : "0");
  }
  return text;
}

// Left, right, top and bottom edges as "style:colour" ("none" where absent),
// with the colour only where the judge's text names one.
std::string BorderText(const XlsxBorder& border, const std::string& judge) {
  // The position in this list is the border's style number, so the order must not change;
  // BorderText looks names up only for 1 to 13.
  static const char* const kStyles[14] = {"none",          "thin",       "medium",           "dashed",      "dotted",
                                          "thick",         "double",     "hair",             "mediumDashed", "dashDot",
                                          "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};
  // The judge's text is split at blanks in the same edge order as the loop below, so each token
  // read belongs to the side being written.
  std::istringstream expected(judge);
  std::string text;
  for (const XlsxBorderEdge edge : {kEdgeLeft, kEdgeRight, kEdgeTop, kEdgeBottom}) {
    std::string want;
    expected >> want;
    const XlsxBorderSide& side = border.edges[edge];
    std::string part = side.style > 0 && side.style < 14 ? kStyles[side.style] : "none";
    // A judge's token ending in ":-" names no colour, so ours is left out as well. With "thin:-"
    // wanted, a thin side gives "thin:-" whatever its colour is; otherwise the colour is written
    // and must match.
    if (part != "none") part += ":" + (want.size() > 2 && want.substr(want.size() - 2) == ":-" ? "-" : ColorText(side.color));
    text += (text.empty() ? "" : " ") + part;
  }
  return text;
}

// The stored value as text, not the formatted display. Numbers take 17 digits, so reading them
// back gives the same double; kinds without a case of their own fall back to the cell's text.
std::string CellValue(XlsxWorkbook& workbook, const XlsxCell& cell) {
  switch (cell.kind) {
    case kXlsxCellNumber: case kXlsxCellDate: {
      char text[40];
      std::snprintf(text, sizeof text, "%.17g", cell.number);
      return text;
    }
    case kXlsxCellSharedString:
      if (workbook.sharedStrings && cell.sharedString >= 0 && cell.sharedString < workbook.sharedStrings->count)
        return workbook.sharedStrings->items[cell.sharedString].text ? workbook.sharedStrings->items[cell.sharedString].text
                                                                     : "";
      return "<no string>";
    case kXlsxCellInlineString: return cell.rich && cell.rich->text ? cell.rich->text : "";
    default: return cell.text ? cell.text : "";
  }
}

// Folds our cell kinds into the judge's letters: dates are plain numbers there, and shared, inline
// and formula strings are all "s". An unknown kind gives "?" so that the comparison fails instead
// of passing unnoticed.
std::string KindOf(const XlsxCell& cell) {
  switch (cell.kind) {
    case kXlsxCellNumber: case kXlsxCellDate: return "n";
    case kXlsxCellBoolean: return "b";
    case kXlsxCellError: return "e";
    case kXlsxCellSharedString: case kXlsxCellInlineString: case kXlsxCellFormulaString: return "s";
    default: return "?";
  }
}

// Number formats may escape a literal with a backslash or write it bare. Dropping the backslashes
// on both sides makes "0\-0" equal "0-0".
std::string Unescaped(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\\'), s.end());
  return s;
}

// Function indices from 368 on, by LibreOffice's reading of one call each
// (python3-xlrd's table judges the ones below).
TEST(XlsbWorkbook, FunctionNamesAsLibreOfficeReadsThem) {
  int compared = 0;
  for (const auto& r : xlsx_test::ReadRecordTable("expected_xlsb.tsv")) {
    // The table holds records of several fields in one file, so each test picks its own by the
    // field's name.
    if (r.field != "function" || std::atoi(r.cell.c_str()) < 368) continue;
    const char* ours = XlsbFunctionName(std::atoi(r.cell.c_str()));
    // The table writes "-" for an index without a name, so a null name of ours must meet exactly
    // that.
    EXPECT_EQ(ours ? ours : "-", r.value) << r.cell;
    ++compared;
  }
  // The loop passes with no matching records at all, so the count is fixed. 117 is as many as the
  // indices from 368 to 484.
  EXPECT_EQ(compared, 117);
  LoadedFixture calls("xlsb_functions.xlsb");
  ASSERT_EQ(calls.loadStatus, VK_SUCCESS);
  XlsxCell* last = calls.Cell("Calls", "A485");
  ASSERT_NE(last, nullptr);
  ASSERT_NE(XlsxCell_Formula(last), nullptr);
  EXPECT_STREQ(XlsxCell_Formula(last), "AVERAGEIFS(1)");
}

// Macro-command calls: LibreOffice's import knows eight of the commands, each
// must read as ours; every named command loads as its call.
TEST(XlsbWorkbook, MacroCommandNamesAsLibreOfficeReadsThem) {
  int known = 0, listed = 0;
  for (const auto& r : xlsx_test::ReadRecordTable("expected_xlsb.tsv")) {
    if (r.field != "command") continue;
    // Counted before the "-" records are passed over, so the 809 below covers the commands
    // LibreOffice does not know as well.
    ++listed;
    if (r.value == "-") continue;
    EXPECT_STREQ(XlsbMacroFunctionName(std::atoi(r.cell.c_str())), r.value.c_str()) << r.cell;
    ++known;
  }
  // 809 records match the commands 0 to 808 that the loop below runs through.
  EXPECT_EQ(listed, 809);
  EXPECT_EQ(known, 8);
  LoadedFixture calls("xlsb_functions.xlsb");
  ASSERT_EQ(calls.loadStatus, VK_SUCCESS);
  int loaded = 0;
  for (int i = 0; i <= 808; ++i) {
    const char* name = XlsbMacroFunctionName(i);
    // Numbers without a name have nothing to compare. The 396 at the end fixes how many names
    // there are, so a name lost from our table fails there and not silently here.
    if (!name) continue;
    // Command i stands in row i + 1 of column A: command 0 in A1, command 808 in A809.
    XlsxCell* cell = calls.Cell("Commands", ("A" + std::to_string(i + 1)).c_str());
    ASSERT_NE(cell, nullptr) << i;
    ASSERT_NE(XlsxCell_Formula(cell), nullptr) << i;
    EXPECT_EQ(std::string(XlsxCell_Formula(cell)), std::string(name) + "(1)") << i;
    ++loaded;
  }
  EXPECT_EQ(loaded, 396);
}

// Text of a print area without the quotes around its sheet name.
std::string UnquotedArea(const char* text) {
  // No print area becomes "-", and both the expected and the actual text pass through here, so 'My
  // Sheet'!A1:B2 equals My Sheet!A1:B2.
  std::string s = text ? text : "-";
  s.erase(std::remove(s.begin(), s.end(), '\''), s.end());
  return s;
}

// Every expected record of the fixture against our reading of its XLSB.
void XlsbCompareWithExpected(const char* fixture, int minimum) {
  const auto records = xlsx_test::ReadRecordTable("expected_xlsb.tsv");
  ASSERT_GT(records.size(), 100u);
  LoadedFixture book(fixture, 2);
  ASSERT_EQ(book.openStatus, VK_SUCCESS);
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  XlsxWorkbook& workbook = book.Workbook();
  EXPECT_EQ(workbook.formatId, uint32_t(kXlsxFormatXlsb));
  // Holds for the fixtures passed in here; one with another number of sheets needs this line
  // changed.
  EXPECT_EQ(workbook.sheetCount, 4);
  const VuviVodurezeduzov::StyleSheet* styles = workbook.styles;
  ASSERT_NE(styles, nullptr);
  int compared = 0;
  int skipped = 0;
  for (const auto& r : records) {
    // Records of other fixtures are counted rather than ignored, so the sum after the loop
    // accounts for the whole table.
    if (r.fixture != fixture) {
      ++skipped;
      continue;
    }
    XlsxSheet* sheet = book.Sheet(r.sheet);
    ASSERT_NE(sheet, nullptr) << r.sheet;
    const std::string where = r.sheet + "!" + r.cell + " " + r.field;
    if (r.field == "printarea") {
      // The print area is asked of the workbook, not of a sheet, so the record's sheet is made the
      // current one first. Its index is its distance from the start of the sheets array.
      workbook.currentSheet = int32_t(sheet - workbook.sheets);
      EXPECT_EQ(UnquotedArea(XlsxWorkbook_PrintArea(&workbook)), UnquotedArea(r.value.c_str())) << where;
    } else if (r.field == "scale" || r.field == "fit") {
      // Read straight from the sheet, apart from what loading made of it. Without a stored scale
      // 100 percent is expected; the loaded sheet keeps a fraction, so 50 percent is compared as
      // 0.5 * 100.
      XlsbPageSetup setup;
      XlsbSheet_ReadPageSetup(sheet, &workbook, &setup);
      if (r.field == "fit") EXPECT_EQ(setup.fitToPage, std::atoi(r.value.c_str())) << where;
      else EXPECT_EQ(setup.hasScale ? double(setup.scalePercent) : 100.0, std::atof(r.value.c_str())) << where;
      // A sheet that fits its pages takes the fit, not its stored scale.
      if (r.field == "scale" && setup.hasScale && !setup.fitToPage)
        EXPECT_NEAR(sheet->scale * 100, std::atof(r.value.c_str()), 1e-9) << where;
    } else if (r.field == "zeros") {
      EXPECT_EQ(sheet->showZeros, std::atoi(r.value.c_str())) << where;
    } else if (r.field == "state") {
      // The order follows the numbers in sheet->state: 0 visible, 1 hidden, 2 veryHidden.
      static const char* const states[] = {"visible", "hidden", "veryHidden"};
      EXPECT_EQ(states[sheet->state], r.value) << where;
    } else if (r.field == "merged") {
      std::vector<std::string> ranges;
      for (int32_t i = 0; i < sheet->mergedRangeCount; ++i) {
        const XlsxMergedRange& m = sheet->mergedRanges[i];
        ranges.push_back(ColumnName(m.firstColumn) + std::to_string(m.firstRow) + ":" + ColumnName(m.lastColumn) +
                         std::to_string(m.lastRow));
      }
      // The file's order of merged ranges carries no meaning, so they are sorted as text, as the
      // expected list must be too: "A10:B10" comes before "A2:B2".
      std::sort(ranges.begin(), ranges.end());
      std::string joined;
      for (const std::string& s : ranges) joined += (joined.empty() ? "" : " ") + s;
      EXPECT_EQ(joined, r.value) << where;
    } else if (r.field == "table") {
      // The sheet's own tables, and the workbook's list read before any
      // sheet loads (from which names find table columns).
      auto describe = [&](VuviVodurezeduzov::TableBase* const* tables, int32_t count) {
        std::string text;
        for (int32_t i = 0; i < count; ++i) {
          // Pivot tables are passed over before the cast below, which is valid only for a Table.
          // The sheet name cuts the workbook's list down to this sheet, so both lists can be held
          // against the same expected value.
          if (!tables[i] || tables[i]->isPivot || !tables[i]->sheetName || r.sheet != tables[i]->sheetName) continue;
          const auto* table = static_cast<const VuviVodurezeduzov::Table*>(tables[i]);
          // A table reads as name, range, style, row stripes and column names, for example "Stock
          // L12:M14 - 1 Item,Qty" for one without a style.
          text += std::string(table->name ? table->name : "") + " " + ColumnName(uint32_t(table->firstColumn)) +
                  std::to_string(table->firstRow) + ":" + ColumnName(uint32_t(table->lastColumn)) +
                  std::to_string(table->lastRow) + " " + (table->styleName ? table->styleName : "-") + " " +
                  std::to_string(table->showRowStripes) + " ";
          for (int32_t c = 0; c < table->columnCount; ++c)
            text += std::string(c ? "," : "") + (table->columns[c].name ? table->columns[c].name : "");
        }
        return text;
      };
      EXPECT_EQ(describe(sheet->tables, sheet->tableCount), r.value) << where;
      EXPECT_EQ(describe(workbook.tables, workbook.tableCount), r.value) << where << " (workbook list)";
    } else if (r.field == "width" || (r.field == "hidden" && std::isalpha(static_cast<unsigned char>(r.cell[0])))) {
      // The parser takes a cell reference, so a row is appended: "C" is read as "C1".
      const int32_t column = XlsxRefColumn((r.cell + "1").c_str());
      ASSERT_NE(sheet->xlsbLayout, nullptr);
      const XlsxColumnInfo* info = nullptr;
      // There is no break, so where entries overlap the last one wins.
      for (const XlsxColumnInfo& c : sheet->xlsbLayout->columns)
        if (c.firstColumn <= column && column <= c.lastColumn) info = &c;
      ASSERT_NE(info, nullptr) << where;
      if (r.field == "width") EXPECT_NEAR(info->width, std::atof(r.value.c_str()), 1e-9) << where;
      else EXPECT_EQ(info->hidden, std::atoi(r.value.c_str())) << where;
    } else if (r.field == "height" || r.field == "hidden") {
      const int32_t row = std::atoi(r.cell.c_str());
      const XlsbRowInfo* info = nullptr;
      for (const XlsbRowInfo& x : sheet->xlsbLayout->rows)
        if (x.row == row) info = &x;
      // A row without a header has the sheet's default height.
      const double height = info ? info->height : sheet->defaultRowHeight;
      if (r.field == "height") EXPECT_NEAR(height, std::atof(r.value.c_str()), 1e-9) << where;
      else EXPECT_EQ(info ? info->hidden : 0, std::atoi(r.value.c_str())) << where;
    } else {
      XlsxCell* cell = book.Cell(r.sheet, r.cell);
      ASSERT_NE(cell, nullptr) << where;
      // A style index outside the table falls back to format 0, and a font, fill or border index
      // beyond its table to entry 0, so a bad index shows up as a wrong value and not as a read
      // past the array.
      const int32_t s = cell->style >= 0 && cell->style < styles->cellFormatCount ? cell->style : 0;
      const XlsxCellFormat& format = styles->cellFormats[s];
      const XlsxFont& font = styles->fonts[format.fontId < styles->fontCount ? format.fontId : 0];
      if (r.field == "kind") EXPECT_EQ(KindOf(*cell), r.value) << where;
      if (r.field == "value") {
        const std::string ours = CellValue(workbook, *cell);
        // Compared as doubles, since the two sides may spell one number differently, such as 1e3
        // and 1000; other kinds must match letter by letter.
        if (cell->kind == kXlsxCellNumber) EXPECT_DOUBLE_EQ(std::atof(ours.c_str()), std::atof(r.value.c_str())) << where;
        else EXPECT_EQ(ours, r.value) << where;
      }
      if (r.field == "bold") EXPECT_EQ(font.weight >= 700 ? 1 : 0, std::atoi(r.value.c_str())) << where;
      if (r.field == "font") EXPECT_STREQ(font.faceName, r.value.c_str()) << where;
      if (r.field == "numfmt") {
        const XlsxCellStyleRef ref{cell->style, -1, nullptr};
        EXPECT_EQ(Unescaped(styles->GetNumberFormat(&workbook, ref)), Unescaped(r.value)) << where;
      }
      if (r.field == "fill") {
        const XlsxFill& fill = styles->fills[format.fillId < styles->fillCount ? format.fillId : 0];
        // Only solid fills have a colour to compare; every other kind is "-".
        EXPECT_EQ(fill.kind == kFillSolid ? ColorText(fill.color) : "-", r.value) << where;
      }
      if (r.field == "runs") EXPECT_EQ(RunsText(workbook, *cell), r.value) << where;
      if (r.field == "border") {
        const XlsxBorder& border = styles->borders[format.borderId < styles->borderCount ? format.borderId : 0];
        EXPECT_EQ(BorderText(border, r.value), r.value) << where;
      }
      if (r.field == "formula") {
        ASSERT_NE(XlsxCell_Formula(cell), nullptr) << where;
        EXPECT_EQ(NormalFormula(XlsxCell_Formula(cell)), NormalFormula(r.value)) << where;
      }
    }
    ++compared;
  }
  EXPECT_EQ(compared + skipped, int(records.size()));
  // Guards against a table that has lost the fixture's records, where the loop would only skip and
  // still pass.
  EXPECT_GT(compared, minimum);
}

TEST(XlsbWorkbook, MatchesLibreOfficeReading) { XlsbCompareWithExpected("xlsb_basic.xlsb", 300); }

// The table of a binary sheet is in the workbook's list, so a reference to
// one of its columns resolves to the column's data cells (L12:M14 with a
// header row: Qty is M13:M14).
TEST(XlsbWorkbook, TableColumnsOfBinarySheetsResolve) {
  LoadedFixture book("xlsb_basic.xlsb", 2);
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  ASSERT_NE(book.Workbook().evaluator, nullptr);
  XlsxWorkbookFormulas formulas(&book.Workbook(), nullptr);
  EXPECT_EQ(formulas.TableCount(), 1);
  const struct {
    const char* text;
    const char* resolved;
  } cases[] = {{"Stock[Qty]", "Data!$M$13:$M$14"}, {"Stock[Item]", "Data!$L$13:$L$14"}, {"Stock[Cost]", "#REF!"}};
  // A column the table does not have still returns 1: the call succeeds and the result itself is
  // #REF!.
  for (const auto& c : cases) {
    ChartString out = {nullptr, -1};
    EXPECT_EQ(book.Workbook().evaluator->ResolveTableReference(&formulas, c.text, &out), 1) << c.text;
    EXPECT_STREQ(out.text ? out.text : "(null)", c.resolved) << c.text;
    // Each case starts with an empty result and releases what the evaluator put into it before the
    // next one.
    out.Release();
  }
}

// Print area, scale, fit to page and hidden zeros; a defined name in a
// recalculated formula.
TEST(XlsbWorkbook, PageSetupViewsAndNamesMatchLibreOfficeReading) {
  XlsbCompareWithExpected("xlsb_pages.xlsb", 1000);
}

// The page setup decides the pages: at 50% fewer than as it is, as many as
// LibreOffice's XLSX of it; fit to page gives one beside a stored scale of
// 100 (LibreOffice prints that sheet on one page too); a print area prints
// alone.
TEST(XlsbWorkbook, PageSetupGivesTheTwinsPageCounts) {
  LoadedFixture binary("xlsb_pages.xlsb", 2);
  LoadedFixture twin("xlsb_pages_lo.xlsx", 2);
  ASSERT_EQ(binary.loadStatus, VK_SUCCESS);
  ASSERT_EQ(twin.loadStatus, VK_SUCCESS);
  XlsxSheet* plain = binary.Sheet("Plain");
  XlsxSheet* scaled = binary.Sheet("Scaled");
  XlsxSheet* fit = binary.Sheet("Fit");
  ASSERT_TRUE(plain && scaled && fit);
  EXPECT_DOUBLE_EQ(scaled->scale, 0.5);
  // Plain prints its print area, A1:C10, on one page; LibreOffice's copy
  // lost the area's range and prints the whole sheet.
  EXPECT_EQ(plain->pageCount, 1);
  EXPECT_GT(twin.Sheet("Plain")->pageCount, 2);
  // Plain's twin stands in for the unscaled sheet here, because the binary Plain prints only its
  // print area and would be no measure.
  EXPECT_LT(scaled->pageCount, twin.Sheet("Plain")->pageCount);
  EXPECT_EQ(fit->pageCount, 1);
  for (const char* name : {"Scaled", "Fit", "Zeros"})
    EXPECT_EQ(binary.Sheet(name)->pageCount, twin.Sheet(name)->pageCount) << name;
  // A zero of the sheet that hides them shows no text (LibreOffice keeps
  // one such setting for the whole document, so the model decides).
  XlsxCell* zero = binary.Cell("Zeros", "B1");
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(std::string(zero->text ? zero->text : ""), "");
}

// Items are addressed by their place in the string table: 1 is the text with three runs, 2 the one
// with the emoji.
TEST(XlsbWorkbook, SharedStringRunsAndTextsBeyondTheBmp) {
  LoadedFixture book("xlsb_basic.xlsb");
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  XlsxSharedStrings* strings = book.Workbook().sharedStrings;
  ASSERT_NE(strings, nullptr);
  ASSERT_EQ(strings->count, 4);
  const XlsxRichString& rich = strings->items[1];
  ASSERT_EQ(rich.runCount, 3);
  EXPECT_STREQ(rich.runs[0].text, "rich ");
  EXPECT_STREQ(rich.runs[1].text, "red and ");
  EXPECT_STREQ(rich.runs[2].text, "italic");
  ASSERT_NE(rich.runs[2].font, nullptr);
  EXPECT_STREQ(rich.runs[2].font->faceName, "Courier New");
  // UTF-16 offset 8 lies after the emoji (two units): the run starts at " end".
  const XlsxRichString& emoji = strings->items[2];
  // The emoji is one character, two UTF-16 units and four UTF-8 bytes. Six units of "emoji " and
  // two more make offset 8, which is byte 10 here; a run cut at byte 8 would split the character.
  EXPECT_STREQ(emoji.text, "emoji \xF0\x9F\x98\x80 end");
  ASSERT_EQ(emoji.runCount, 2);
  EXPECT_STREQ(emoji.runs[0].text, "emoji \xF0\x9F\x98\x80");
  EXPECT_STREQ(emoji.runs[1].text, " end");
}

// What the XLSX twin cannot show: the binary palette, the differential
// format and the custom table style with its element.
TEST(XlsbWorkbook, PaletteDxfsAndTableStyles) {
  LoadedFixture book("xlsb_basic.xlsb");
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  const VuviVodurezeduzov::StyleSheet* styles = book.Workbook().styles;
  ASSERT_EQ(styles->indexedColorCount, 64);
  EXPECT_EQ(styles->indexedColors[5], 0xFF302010u);
  // The lookup by index must give the file's own palette entry, not a built-in colour.
  EXPECT_EQ(book.Workbook().ReadIndexedColor(5), 0xFF302010u);
  ASSERT_EQ(styles->dxfCount, 1);
  EXPECT_EQ(styles->dxfs[0].fill.kind, kFillSolid);
  // Red is in the low byte, so this is red FF, green C7, blue CE, and the font colour below is red
  // 9C, green 00, blue 06.
  EXPECT_EQ(styles->dxfs[0].fill.color, 0xFFCEC7FFu);
  EXPECT_EQ(styles->dxfs[0].font.font.color, 0xFF06009Cu);
  EXPECT_STREQ(styles->defaultTableStyle, "TableStyleMedium2");
  EXPECT_STREQ(styles->defaultPivotStyle, "PivotStyleLight16");
  const auto found = styles->customTableStyles.find("Custom Style");
  ASSERT_NE(found, styles->customTableStyles.end());
  const XlsxTableStyle* style = found->second;
  EXPECT_EQ(style->table, 1);
  ASSERT_EQ(style->elementCount, 1);
  EXPECT_EQ(style->elements[0].kind, int32_t(kTsHeaderRow));
  // Compared by address: the element points into the style sheet's dxfs and has no copy, so that
  // array must not move while table styles refer to it.
  EXPECT_EQ(style->elements[0].format, &styles->dxfs[0]);
  EXPECT_EQ(style->hasHeaderRow, 1);
  EXPECT_EQ(style->headerRowHasFill, 1);
}

TEST(XlsbWorkbook, HiddenSheetsAreLeftOutOnRequest) {
  xlsx_test::OpenedWorkbook visible(xlsx_test::FixturePath("xlsb_basic.xlsb"), 0);
  EXPECT_EQ(visible.status(), VK_SUCCESS);
  // The other tests see four sheets in this file, so exactly one is left out without the request
  // for hidden sheets.
  EXPECT_EQ(visible.workbook().sheetCount, 3);
}

// The same workbook as LibreOffice writes it in XLSX: the same pages and the
// same display texts of every cell.
TEST(XlsbWorkbook, SamePagesAndTextsAsTheXlsxTwin) {
  for (uint32_t pageMode : {0u, 2u}) {
    LoadedFixture binary("xlsb_basic.xlsb", pageMode);
    LoadedFixture twin("xlsb_basic_lo.xlsx", pageMode);
    ASSERT_EQ(binary.loadStatus, VK_SUCCESS);
    ASSERT_EQ(twin.loadStatus, VK_SUCCESS);
    EXPECT_EQ(binary.Workbook().pageCount, twin.Workbook().pageCount) << pageMode;
    int compared = 0;
    for (int32_t i = 0; i < binary.Workbook().sheetCount; ++i) {
      XlsxSheet& sheet = binary.Workbook().sheets[i];
      if (!sheet.cells) continue;
      for (auto& entry : sheet.cells->map) {
        XlsxCell& cell = entry.second;
        // Cells without a value need have no counterpart in the twin, so they are passed over
        // before the lookup is asserted.
        if (cell.noValue) continue;
        const std::string ref = ColumnName(cell.column) + std::to_string(cell.row);
        XlsxCell* other = twin.Cell(sheet.name, ref);
        ASSERT_NE(other, nullptr) << sheet.name << "!" << ref;
        const bool number = cell.kind == kXlsxCellNumber;
        // For numbers the formatted display text is compared where there is one, since the point
        // here is what the page shows; otherwise the stored value is used.
        const std::string ours = number && cell.text ? cell.text : CellValue(binary.Workbook(), cell);
        const std::string theirs = number && other->text ? other->text : CellValue(twin.Workbook(), *other);
        if (other->kind == kXlsxCellNumber && !number) continue;  // booleans LibreOffice stores as numbers
        // LibreOffice's import turns formulas of defined names into #NAME?.
        const char* formula = XlsxCell_Formula(&cell);
        if (formula && (!std::strcmp(formula, "Rate") || !std::strcmp(formula, "Total"))) continue;
        EXPECT_EQ(ours, theirs) << sheet.name << "!" << ref;
        ++compared;
      }
    }
    // Several kinds of cells are skipped above, so this makes sure that enough of them were really
    // compared.
    EXPECT_GT(compared, 40);
  }
}

}  // namespace

namespace xlsb_sheetjs_test {

// The rows of a CSV file LibreOffice wrote (no quoted commas in these).
std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, ',')) fields.push_back(field);
    // getline yields nothing after a last comma, so the empty field is added by hand: "a,b," gives
    // a, b and "". An empty line stays as a row without fields, which keeps the index in step with
    // the sheet's rows.
    if (!line.empty() && line.back() == ',') fields.push_back("");
    rows.push_back(fields);
  }
  return rows;
}

// Same letters as the function for unsigned columns above. Both are visible in the test below, and
// its int32_t argument selects this one, so the cast there matters.
std::string ColumnName(int32_t column) {
  std::string name;
  for (int32_t c = column; c > 0; c = (c - 1) / 26) name.insert(name.begin(), char('A' + (c - 1) % 26));
  return name;
}

}  // namespace xlsb_sheetjs_test

// A workbook SheetJS wrote (make_xlsb_sheetjs.js): every cell of every sheet,
// 120 columns of one, where LibreOffice's CSV export of the same file has it.
TEST(XlsbWorkbook, SheetJsSheetsShowEveryColumnLibreOfficeReads) {
  using namespace xlsb_sheetjs_test;
  // The process id keeps test runs at the same time out of each other's directories.
  const std::string dir = testing::TempDir() + "xlsb_sheetjs_csv_" + std::to_string(getpid());
  const std::string fixture = xlsx_test::FixturePath("xlsb_sheetjs.xlsb");
  // LibreOffice gets a profile inside the directory, so an instance already running under the
  // user's own profile does not interfere. The parts are joined with &&, so a failed step gives a
  // nonzero result. The export writes one CSV per sheet, named after the fixture and the sheet.
  const std::string command = "mkdir -p '" + dir + "' && cd '" + dir +
                              "' && soffice --headless --norestore -env:UserInstallation=file://" + dir +
                              "/profile --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,true,"
                              "true,false,false,-1' --outdir '" + dir + "' '" + fixture + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  LoadedFixture book("xlsb_sheetjs.xlsb");
  ASSERT_EQ(book.openStatus, VK_SUCCESS);
  ASSERT_EQ(book.loadStatus, VK_SUCCESS);
  int compared = 0, widest = 0;
  for (const char* sheet : {"Wide", "Small", "Far"}) {
    const auto rows = CsvRows(dir + "/xlsb_sheetjs-" + sheet + ".csv");
    ASSERT_FALSE(rows.empty()) << sheet;
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) {
        const std::string& want = rows[r][c];
        // Row and column indices of the CSV count from 0, those of the sheet from 1: r = 0 and c =
        // 27 is AB1.
        const std::string ref = ColumnName(int32_t(c) + 1) + std::to_string(r + 1);
        XlsxCell* cell = book.Cell(sheet, ref);
        // An empty field may stand for a cell that does not exist, so the null check comes only
        // after this.
        if (want.empty()) continue;
        ASSERT_NE(cell, nullptr) << sheet << " " << ref << " holds " << want;
        // The text is looked for in order: display text, rich text, shared string and, last, the
        // bare number. A later source is used only when the earlier ones gave nothing.
        std::string ours = cell->text ? cell->text : "";
        if (ours.empty() && cell->rich && cell->rich->text) ours = cell->rich->text;
        const XlsxSharedStrings* shared = book.Workbook().sharedStrings;
        if (!cell->text && shared && cell->sharedString >= 0 && cell->sharedString < shared->count &&
            shared->items[cell->sharedString].text)
          ours = shared->items[cell->sharedString].text;
        // NaN is not turned into a text, so a cell with neither text nor number compares as empty
        // and fails against the wanted value.
        if (ours.empty() && !std::isnan(cell->number)) {
          char number[64];
          std::snprintf(number, sizeof number, "%.15g", cell->number);
          ours = number;
        }
        // The export writes booleans as words, while the cell holds them as 1 or 0 in its number.
        if (want == "TRUE" || want == "FALSE") EXPECT_EQ(cell->number, want == "TRUE" ? 1 : 0) << sheet << " " << ref;
        else EXPECT_EQ(ours, want) << sheet << " " << ref;
        ++compared;
        widest = std::max(widest, int(c) + 1);
      }
  }
  EXPECT_EQ(widest, 120);
  // 30 rows of 120 columns make 3600, and 12 and 4 more bring the total to 3616. A column lost at
  // the edge would show here and in the widest count.
  EXPECT_EQ(compared, 30 * 120 + 12 + 4);
  std::system(("rm -rf '" + dir + "'").c_str());
}
