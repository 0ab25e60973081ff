// The whole workbook load: cells, merged ranges, rows and columns of
// fixtures (our record-by-record workbook, LibreOffice's and xlwt's, a BIFF5
// one) judged against python3-xlrd; NOW() cells under a fixed clock; page
// numbering in the layout modes; protected workbooks; hostile streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "ChartDraw.h"
#include "ChartModel.h"
#include "Common/XlsViwerPage.h"
#include "CompoundFile.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

std::string LoadFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

// These fixtures belong to another module and are reached by a path relative to the test
// directory, so the directory layout matters here.
std::string DecryptFixture(const std::string& name) {
  return LoadFixture("../../Dox/Common/Shared/tests/fixtures/decrypt/" + name);
}

std::string PythonPath() {
  const char* python = std::getenv("VK_PYTHON");
  return python ? python : "/usr/bin/python3";
}

std::vector<std::string> LinesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The same escapes as the dump scripts use: a cell text with a newline stays on one line, and
// doubling the backslash keeps it apart from a text that really contains \n as two characters.
std::string EscapeText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// A workbook loaded from a file, freed with the object.
struct LoadedBook {
  // The constructor loads at once but cannot report a failure itself, so a test has to check
  // status before it looks at the model. A null password leaves the source in place without a
  // password in it.
  explicit LoadedBook(const std::string& path, int32_t layoutMode = 0, const char* password = nullptr) {
    io.Start();
    wb.redirect = &io;
    std::snprintf(wb.fileName, sizeof wb.fileName, "%s", path.c_str());
    wb.layoutMode = layoutMode;
    source.Password = password;
    wb.passwords = &source;
    status = wb.Load();
  }
  // Freeing runs whether or not the load succeeded. Some tests free and load the same workbook
  // again, and the destructor then frees that second model.
  ~LoadedBook() { wb.FreeModel(); }
  // The workbook points at io and source inside this object, so a copy would point into the
  // original. Copying is therefore ruled out.
  LoadedBook(const LoadedBook&) = delete;
  LoadedBook& operator=(const LoadedBook&) = delete;
  // The order of these members matters: they are destroyed from last to first, so the workbook
  // goes before the password source and the file access that it points to.
  MultiRedirectIO io;
  PasswordSource source{};
  XlsWorkbook wb;
  int status = 0;
};

// Our model in the lines xlrd_cells.py prints.
std::vector<std::string> SheetLines(const XlsWorkbook& wb) {
  // The sheets of the workbook and those of its globals run in parallel: index s has the cells in
  // one and the name and visibility in the other. This needs a successfully loaded workbook,
  // because the globals are used without a test.
  std::vector<std::string> lines;
  char b[512];
  for (int32_t s = 0; s < wb.sheetCount; ++s) {
    const XlsSheet& sheet = wb.sheets[s];
    char* name = nullptr;
    XlsWideToUtf8(&name, wb.globals->sheets[s].name);
    lines.push_back("sheet " + std::to_string(s) + " " + EscapeText(name ? name : "") + " " +
                    std::to_string(wb.globals->sheets[s].visibility));
    if (name) V_LocalFree(name, __LINE__, __FILE__);
    for (int32_t i = 0; i < sheet.cellCount; ++i) {
      const XlsCell& c = sheet.cells[i];
      std::string value;
      switch (c.kind) {
        case kXlsCellNumber:
        case kXlsCellDateTime:
          // 17 significant digits identify a double uniquely, so comparing these texts is the same
          // as comparing the exact values.
          std::snprintf(b, sizeof b, "number %.17g", c.value);
          value = b;
          break;
        case kXlsCellBoolean:
          // The model keeps a boolean as its display text, "TRUE" or "FALSE", while the dump has 1
          // or 0.
          value = std::string("bool ") + (std::string(XlsCellText(&sheet.cellTexts, c)) == "TRUE" ? "1" : "0");
          break;
        case kXlsCellError: value = std::string("error ") + XlsCellText(&sheet.cellTexts, c); break;
        case kXlsCellShared: {
          // The index is checked at both ends, since a cell without a shared string gives -1. An
          // index outside the table prints as an empty text and so shows up as a difference
          // instead of reading past the entries.
          const int32_t shared = XlsCellSharedString(c);
          const char* t = wb.sharedStrings && shared >= 0 && shared < wb.sharedStrings->unique
                              ? wb.sharedStrings->entries[shared].text
                              : nullptr;
          value = "text " + EscapeText(t ? t : "");
          break;
        }
        case kXlsCellLabel:
        case kXlsCellStringResult: {
          const char* t = XlsCellText(&sheet.cellTexts, c);
          value = "text " + EscapeText(t ? t : "");
          break;
        }
        // This kind covers two things that the dump keeps apart. With the blank mark set the cell
        // has only a format; without it the cell counts as a text of length zero.
        case kXlsCellBlank: value = c.blank ? "blank" : "text "; break;
        // Here continue goes on with the next cell of the loop, not with the code after the
        // switch, so a cell of an unlisted kind prints no line.
        default: continue;
      }
      std::snprintf(b, sizeof b, "cell %d %d %d ", s, c.row, c.column);
      lines.push_back(b + value + " xf " + std::to_string(c.xfIndex));
    }
    for (int32_t i = 0; i < sheet.mergedCount; ++i) {
      const XlsMergedRange& m = sheet.merged[i];
      std::snprintf(b, sizeof b, "merge %d %d %d %d %d", s, m.firstRow, m.lastRow, m.firstColumn, m.lastColumn);
      lines.push_back(b);
    }
    for (int32_t i = 0; i < sheet.rowCount; ++i) {
      const XlsRow& r = sheet.rows[i];
      // The top bit of the height field is not part of the height and is masked off, so a stored
      // 0x8258 compares as 0x0258 = 600.
      std::snprintf(b, sizeof b, "row %d %d %d %d", s, r.row, r.height & 0x7FFF, r.hidden);
      lines.push_back(b);
    }
    // Column records may overlap, and the first one over a column wins: insert reports false for a
    // column that already has a line. Columns are expanded one by one because the dump lists them
    // singly, and stop at 255, the last one the format has.
    std::set<int> seen;
    for (int32_t i = 0; i < sheet.columnCount; ++i) {
      const XlsColInfo& info = sheet.columns[i];
      for (int c = info.firstColumn; c <= info.lastColumn && c < 256; ++c) {
        if (!seen.insert(c).second) continue;
        std::snprintf(b, sizeof b, "col %d %d %d %d", s, c, info.width, info.options & 1);
        lines.push_back(b);
      }
    }
  }
  return lines;
}

// 2024-01-01 12:00 local time, whose serial date the fixture stores.
int64_t FixedNoon() {
  // tm_year counts from 1900, so 124 is 2024. A tm_isdst of -1 lets mktime decide about summer
  // time, and because the time is local the serial number comes out as 45292.5 in any time zone.
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 0;
  t.tm_mday = 1;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

// What xlrd_cells.py prints of each workbook (decrypted first with a
// password), from one run of the script for all of them.
void XlrdLines(const std::vector<std::string>& paths, const char* password,
               std::vector<std::vector<std::string>>* lines) {
  std::string command = PythonPath() + " '" + LoadFixture("xlrd_cells.py") + "'";
  if (password) command += std::string(" --password '") + password + "'";
  std::vector<std::string> dumps;
  // Each workbook gets its own numbered dump file, and the script receives them as pairs of input
  // and output. The results are therefore in the same order as the paths.
  for (size_t i = 0; i < paths.size(); ++i) {
    dumps.push_back(TempPath("xlrd_cells_" + std::to_string(i) + ".txt"));
    command += " '" + paths[i] + "' '" + dumps.back() + "'";
  }
  // The dumps are read and removed before the status is checked, because a failed assertion
  // returns at once and would leave the files behind. Callers wrap this function in
  // ASSERT_NO_FATAL_FAILURE, since its return alone does not end their test.
  const int status = std::system(command.c_str());
  for (const std::string& dump : dumps) {
    lines->push_back(LinesOf(dump));
    std::remove(dump.c_str());
  }
  ASSERT_EQ(status, 0) << command;
}

void CompareWithXlrd(const std::string& path, const std::string& label, std::vector<std::string> want) {
  // NOW() cells are computed during the load, so the clock needs to be set only around it. It is
  // put back before the first assertion, which may return early; otherwise later tests would run
  // with this clock.
  XlsSetClockForTests(FixedNoon());
  LoadedBook book(path);
  XlsSetClockForTests(0);
  ASSERT_EQ(book.status, VK_SUCCESS) << label;
  std::vector<std::string> ours = SheetLines(book.wb);
  // Both lists are sorted because set_difference requires it. The comparison finds lines that are
  // on one side only, including surplus duplicates, but says nothing about the order of the cells.
  std::sort(want.begin(), want.end());
  std::sort(ours.begin(), ours.end());
  std::vector<std::string> missing, extra;
  std::set_difference(want.begin(), want.end(), ours.begin(), ours.end(), std::back_inserter(missing));
  std::set_difference(ours.begin(), ours.end(), want.begin(), want.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty() && extra.empty())
      << label << ": " << missing.size() << " lines of xlrd not ours, e.g. " << (missing.empty() ? "" : missing[0])
      << " | " << extra.size() << " of ours not xlrd's, e.g. " << (extra.empty() ? "" : extra[0]);
  // Guards against a dump with hardly any lines, which would make an empty comparison look like
  // success.
  EXPECT_GT(want.size(), 3u) << label;
}

TEST(XlsWorkbookLoad, CellsRowsColumnsAndMergesAsXlrdReadsThem) {
  // longtext.xls (make_longtext_fixture.py): LibreOffice's STRING records
  // that go on in CONTINUE records; formula_results.xls
  // (make_formula_results_fixture.py): its text, boolean, error and empty
  // formula results.
  const char* const names[] = {"cells.xls", "globals.xls", "globals_xlwt.xls", "globals_biff5.xls", "longtext.xls",
                               "formula_results.xls"};
  std::vector<std::string> paths;
  for (const char* name : names) paths.push_back(LoadFixture(std::string("fixtures/") + name));
  std::vector<std::vector<std::string>> want;
  ASSERT_NO_FATAL_FAILURE(XlrdLines(paths, nullptr, &want));
  // An assertion that fails in the comparison returns from that function only, so the remaining
  // workbooks are still compared.
  for (size_t i = 0; i < paths.size(); ++i) CompareWithXlrd(paths[i], names[i], want[i]);
}

// One CSV file as rows of fields (quotes doubled inside quoted fields).
std::vector<std::vector<std::string>> CsvRows(const std::string& path) {
  // The file is taken in whole and not line by line, because a quoted field may itself contain
  // line breaks.
  std::ifstream in(path, std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // There is a row to add to from the start, and each newline outside quotes opens the next one. A
  // file that ends in a newline therefore has one empty row at the end, which does no harm to
  // lookups by row.
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < all.size(); ++i) {
    const char c = all[i];
    if (quoted) {
      // Two quotes inside a quoted field stand for one: "a""b" gives a"b, and the second quote is
      // skipped by the extra ++i. A single quote ends the quoted part, after which commas separate
      // fields again.
      if (c == '"' && i + 1 < all.size() && all[i + 1] == '"') field += '"', ++i;
      else if (c == '"') quoted = false;
      else field += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().push_back(field);
      field.clear();
    } else if (c == '\n') {
      rows.back().push_back(field);
      field.clear();
      rows.emplace_back();
    } else if (c != '\r') {
      // Carriage returns outside quotes are dropped, so lines ending in CR LF read the same as
      // lines ending in LF. Inside quotes they are kept as part of the text.
      field += c;
    }
  }
  // Finishes the last field of a file that does not end in a newline.
  if (!field.empty()) rows.back().push_back(field);
  return rows;
}

// A cell whose number format is the system long date ([$-F800]).
bool SystemLongDate(const XlsWorkbook& wb, const XlsCell& c) {
  // A cell whose format index lies outside the XF table has no known format and is treated as an
  // ordinary cell.
  if (!wb.globals || c.xfIndex >= wb.globals->xfCount) return false;
  const int32_t* code = wb.GetNumberFormat(wb.globals->xfs[c.xfIndex].format);
  std::string narrow;
  // Characters outside ASCII become '?', so that cutting them to a byte cannot create a false
  // match with the code that is searched for.
  for (; code && *code; ++code) narrow += char(*code < 128 ? *code : '?');
  return narrow.find("[$-F800]") != std::string::npos;
}

// Display texts against LibreOffice's CSV export of every sheet with texts
// as shown. Booleans and errors are left out (LibreOffice writes 1/0 and
// its own error codes), as are NOW() cells (its clock is not ours) and
// dates before 1 March 1900.
TEST(XlsWorkbookLoad, DisplayTextsAsLibreOfficeShowsThem) {
  // LibreOffice gets its profile inside this temporary directory, so the run neither depends on
  // nor changes the user's own settings, and the removal at the end takes everything along.
  const std::string dir = TempPath("xls_csv");
  // number_format_cases.xls: codes of every section kind (fractions, hidden
  // sections, scaling commas, elapsed time, exponents, colours, currency;
  // FileFormats/Xlx/Formula/tests/make_number_format_cases.py).
  const char* const bases[] = {"cells", "globals", "globals_xlwt", "globals_biff5", "formula_results",
                               "number_format_cases"};
  // One LibreOffice run converts them all: its start is most of the cost.
  std::string command = "mkdir -p '" + dir + "' && cd '" + dir +
                        "' && soffice --headless --norestore -env:UserInstallation=file://" + dir +
                        "/profile --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,"
                        "true,false,false,-1' --outdir '" + dir + "'";
  for (const char* base : bases) command += " '" + LoadFixture(std::string("fixtures/") + base + ".xls") + "'";
  ASSERT_EQ(std::system((command + " > /dev/null 2>&1").c_str()), 0);
  for (const char* base : bases) {
    const std::string path = LoadFixture(std::string("fixtures/") + base + ".xls");
    LoadedBook book(path);
    ASSERT_EQ(book.status, VK_SUCCESS) << base;
    int compared = 0, differing = 0;
    std::string example;
    for (int32_t s = 0; s < book.wb.sheetCount; ++s) {
      char* name = nullptr;
      XlsWideToUtf8(&name, book.wb.globals->sheets[s].name);
      const std::string csv = dir + "/" + base + "-" + (name ? name : "") + ".csv";
      if (name) V_LocalFree(name, __LINE__, __FILE__);
      const auto rows = CsvRows(csv);
      std::remove(csv.c_str());
      const XlsSheet& sheet = book.wb.sheets[s];
      for (int32_t i = 0; i < sheet.cellCount; ++i) {
        const XlsCell& c = sheet.cells[i];
        // These kinds differ by design between the two programs and would drown real differences.
        // Skipped cells do not count as compared, so the check for at least one comparison still
        // means something.
        if (c.kind == kXlsCellBoolean || c.kind == kXlsCellError || c.kind == kXlsCellDateTime) continue;
        const char* text = XlsCellText(&sheet.cellTexts, c);
        const int32_t shared = XlsCellSharedString(c);
        if (shared >= 0 && book.wb.sharedStrings && shared < book.wb.sharedStrings->unique)
          text = book.wb.sharedStrings->entries[shared].text;
        if (!text || !*text) continue;
        // Before 1 March 1900 LibreOffice's day numbers are one off the format's.
        if (c.kind == kXlsCellNumber && c.value < 61 && std::strstr(text, "1900")) continue;
        // The system long date ([$-F800]) is the locale's text, weekday and all.
        if (SystemLongDate(book.wb, c)) continue;
        const std::string want = c.row < static_cast<int32_t>(rows.size()) &&
                                         c.column < static_cast<int32_t>(rows[c.row].size())
                                     ? rows[c.row][c.column]
                                     : std::string("<none>");
        ++compared;
        if (want != text) {
          ++differing;
          // The differences are all counted, but examples are collected only up to about 600
          // characters, so a systematic difference still gives a readable message.
          if (example.size() < 600)
            example += std::to_string(s) + ":" + std::to_string(c.row) + ":" + std::to_string(c.column) + " ours '" +
                      text + "' LibreOffice '" + want + "' ";
        }
      }
    }
    EXPECT_EQ(differing, 0) << base << ": " << differing << " of " << compared << " differ, e.g. " << example;
    EXPECT_GT(compared, 0) << base;
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

// Formulas that read other sheets (make_sheet_cross_reference_fixtures.py):
// LibreOffice's XLS copy of an openpyxl workbook written without results
// shows, cell by cell, what LibreOffice's CSV of the openpyxl file shows.
TEST(XlsWorkbookLoad, CrossSheetFormulasShowWhatLibreOfficeComputes) {
  LoadedBook book(LoadFixture("fixtures/formula_cross_sheet.xls"));
  ASSERT_EQ(book.status, VK_SUCCESS);
  int cases = 0;
  for (const std::string& line : LinesOf(LoadFixture("fixtures/formula_cross_sheet_expected.tsv"))) {
    // fixture, sheet, cell, field, value
    std::vector<std::string> fields(1);
    // A tab always opens a new field, so an empty value at the end of a line still makes a fifth
    // field, and the check for five holds for formulas with an empty result.
    for (char c : line) {
      if (c == '\t') fields.emplace_back();
      else fields.back().push_back(c);
    }
    ASSERT_EQ(fields.size(), 5u) << line;
    int32_t column = 0, row = 0;
    size_t i = 0;
    // The letters are read as a number in base 26 with A = 1: "AB" gives 1 * 26 + 2 = 28. The
    // digits that follow are the row. Both count from 1, while the model counts from 0, hence the
    // -1 in the comparison below.
    for (; i < fields[2].size() && std::isupper(static_cast<unsigned char>(fields[2][i])); ++i)
      column = column * 26 + (fields[2][i] - 'A' + 1);
    row = std::atoi(fields[2].c_str() + i);
    const XlsSheet* sheet = nullptr;
    for (int32_t s = 0; s < book.wb.sheetCount && !sheet; ++s) {
      char* name = nullptr;
      XlsWideToUtf8(&name, book.wb.globals->sheets[s].name);
      if (name && fields[1] == name) sheet = &book.wb.sheets[s];
      if (name) V_LocalFree(name, __LINE__, __FILE__);
    }
    ASSERT_NE(sheet, nullptr) << line;
    const char* text = nullptr;
    for (int32_t k = 0; k < sheet->cellCount && !text; ++k) {
      const XlsCell& c = sheet->cells[k];
      if (c.row != row - 1 || c.column != column - 1) continue;
      text = XlsCellText(&sheet->cellTexts, c);
      const int32_t shared = XlsCellSharedString(c);
      if (shared >= 0 && book.wb.sharedStrings && shared < book.wb.sharedStrings->unique)
        text = book.wb.sharedStrings->entries[shared].text;
      if (!text) text = "";
    }
    EXPECT_EQ(std::string(text ? text : "<none>"), fields[4]) << fields[1] << "!" << fields[2];
    ++cases;
  }
  // The table must have been read completely: without this count an unreadable file would pass
  // with no case checked.
  EXPECT_EQ(cases, 18);
}

// The workbook stream as the file stores it (the compound-file copy alone).
std::vector<uint8_t> RawWorkbookStream(const std::string& path) {
  // Copies the workbook stream out of the compound file without going through Load, so protected
  // bodies stay as they are stored. Any failure gives an empty vector, which the caller notices
  // when it compares the lengths.
  std::vector<uint8_t> out;
  MultiRedirectIO io;
  io.Start();
  XlsWorkbook wb;
  wb.redirect = &io;
  wb.input = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
  if (wb.input != VK_INVALID_RHANDLE && XlsCFile_Open(&wb) == VK_SUCCESS) {
    const XlsStreamCopy& copy = wb.cfile.workbookStream;
    out.resize(static_cast<size_t>(copy.length));
    // The stream need not begin at the start of the copy file, so the seek goes to its base. A
    // short read counts as a failure, because half a stream would lead to misleading comparisons.
    if (V_RedirectedSeek(copy.handle, copy.base, VK_SEEK_SET) != copy.base ||
        V_RedirectedRead(copy.handle, out.data(), static_cast<int32_t>(out.size())) != copy.length)
      out.clear();
  }
  // Closing is done even if the open failed. The input handle was opened here and not by Load, so
  // it is also closed here, after the compound file that reads through it.
  XlsCFile_Close(&wb);
  if (wb.input != VK_INVALID_RHANDLE) V_RedirectedClose(wb.input);
  return out;
}

TEST(XlsWorkbookLoad, ProtectedWorkbooksReadAsXlrdReadsTheirDecryptedCopies) {
  const char* const names[] = {"rc4.xls", "cryptoapi40.xls", "cryptoapi128.xls"};
  std::vector<std::string> paths;
  for (const char* name : names) paths.push_back(DecryptFixture(name));
  std::vector<std::vector<std::string>> dumps;
  ASSERT_NO_FATAL_FAILURE(XlrdLines(paths, "Secret-42", &dumps));
  // The script compares against a decrypted copy, while the model decrypts by itself. Equal sorted
  // lines therefore cover the whole way from the password to the cell values.
  for (size_t n = 0; n < paths.size(); ++n) {
    const char* name = names[n];
    std::vector<std::string> want = dumps[n];
    LoadedBook book(DecryptFixture(name), 0, "Secret-42");
    ASSERT_EQ(book.status, VK_SUCCESS) << name;
    std::vector<std::string> ours = SheetLines(book.wb);
    std::sort(want.begin(), want.end());
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, want) << name;
    EXPECT_GT(want.size(), 3u) << name;
    // The workbook keeps the password that opened it, and not just the result of the check.
    ASSERT_NE(book.wb.password, nullptr);
    EXPECT_STREQ(book.wb.password, "Secret-42");
    // The stream copy is plain now, with every record header, every BOF and
    // every BOUNDSHEET position as the file stores them.
    const Bytes stored = RawWorkbookStream(DecryptFixture(name));
    const XlsStreamCopy& copy = book.wb.cfile.workbookStream;
    ASSERT_EQ(copy.length, static_cast<int64_t>(stored.size())) << name;
    std::vector<uint8_t> copied(stored.size());
    ASSERT_EQ(V_RedirectedSeek(copy.handle, copy.base, VK_SEEK_SET), copy.base);
    ASSERT_EQ(V_RedirectedRead(copy.handle, copied.data(), static_cast<int32_t>(copied.size())),
              static_cast<int64_t>(copied.size()));
    size_t boundSheets = 0, bofs = 0;
    // Walks the stored stream record by record, four header bytes and then the body. This works on
    // the encrypted file because record headers are never encrypted, and the same offsets are
    // valid in the copy because both have the same length.
    for (size_t at = 0; at + 4 <= stored.size();) {
      // If decryption had run over a header, its type or length would be wrong in the copy and a
      // later walk over the copy would lose its place.
      ASSERT_TRUE(std::equal(stored.begin() + at, stored.begin() + at + 4, copied.begin() + at)) << name << " " << at;
      const uint16_t type = static_cast<uint16_t>(stored[at] | stored[at + 1] << 8);
      const size_t size = static_cast<size_t>(stored[at + 2] | stored[at + 3] << 8);
      if (type == 0x0809) {
        EXPECT_TRUE(std::equal(stored.begin() + at, stored.begin() + at + 4 + size, copied.begin() + at)) << name;
        ++bofs;
      }
      if (type == 0x0085) {
        // The first four bytes of a BOUNDSHEET body are the position of the sheet in the stream.
        // They are stored in plain form even though the rest of the body is encrypted.
        EXPECT_TRUE(std::equal(stored.begin() + at + 4, stored.begin() + at + 8, copied.begin() + at + 4)) << name;
        ++boundSheets;
      }
      at += 4 + size;
    }
    // At least two BOF records are expected, one for the globals and one for a sheet, so the walk
    // cannot have stopped early without being noticed.
    EXPECT_GE(bofs, 2u) << name;
    EXPECT_GE(boundSheets, 1u) << name;
  }
}

// The summary of an RC4 CryptoAPI workbook comes out of its "encryption"
// stream as the plain workbook stores it (python3-olefile reads that one).
TEST(XlsWorkbookLoad, EncryptedSummaryStream) {
  const std::string want = TempPath("plain_summary.bin");
  // The doubled backslash reaches Python as \x05, the control character with which the name of the
  // summary stream begins.
  ASSERT_EQ(std::system((PythonPath() + " -c \"import olefile,sys; sys.stdout.buffer.write(olefile.OleFileIO('" +
                         DecryptFixture("cryptoapi_plain.xls") + "').openstream('\\x05SummaryInformation').read())\" > '" +
                         want + "'").c_str()),
            0);
  std::ifstream in(want, std::ios::binary);
  const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(want.c_str());
  ASSERT_GT(expected.size(), 48u);
  // Status and output are checked separately because they do not go together: a wrong password
  // still returns VK_SUCCESS but delivers no buffer. A caller has to test the buffer as well as
  // the status before using it.
  const struct {
    const char* file;
    const char* password;
    int status;
    bool output;
  } cases[] = {{"cryptoapi128.xls", "Secret-42", VK_SUCCESS, true},
               {"cryptoapi40.xls", "Secret-42", VK_SUCCESS, true},
               {"cryptoapi128.xls", "wrong", VK_SUCCESS, false},
               {"rc4.xls", "Secret-42", VK_ERR_NO_MEMORY, false},
               {"cryptoapi_plain.xls", "Secret-42", VK_ERR_FORMAT, false}};
  for (const auto& c : cases) {
    const VKRHANDLE h = V_RedirectedOpenA(DecryptFixture(c.file).c_str(), 0x8000, 0x100);
    ASSERT_NE(h, VK_INVALID_RHANDLE);
    CfbFile* cfb = nullptr;
    CfbFile_NewFromHandle(&cfb, h);
    ASSERT_NE(cfb, nullptr);
    ASSERT_TRUE(CfbFile_OpenPtr(&cfb, false, false));
    PasswordSource source{};
    source.Password = c.password;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(XlsDecryptSummaryStream(c.file, &source, nullptr, &cfb, &out, &size), c.status) << c.file;
    EXPECT_EQ(out != nullptr, c.output) << c.file;
    if (out && c.output) {
      EXPECT_EQ(std::vector<uint8_t>(out, out + size), expected) << c.file;
    }
    // The buffer belongs to the caller. The compound file is deleted before the handle is closed,
    // since it was opened on that handle.
    if (out) V_LocalFree(out, __LINE__, __FILE__);
    CfbFile_Delete(&cfb);
    V_RedirectedClose(h);
  }
}

std::vector<uint8_t> FileBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Decrypting rewrites the temporary stream copy only: the user's file keeps
// its bytes, and the copy is gone once the model is freed, loaded or not.
TEST(XlsWorkbookLoad, TemporaryCopyGoesAndTheUsersFileStays) {
  for (const char* password : {"Secret-42", "wrong"}) {
    const std::string path = DecryptFixture("rc4.xls");
    const std::vector<uint8_t> before = FileBytesOf(path);
    std::string temp;
    {
      LoadedBook book(path, 0, password);
      EXPECT_EQ(book.status, std::string(password) == "wrong" ? VK_ERR_WRONG_PASSWORD : VK_SUCCESS);
      // The path is copied into a string of its own, because it has to outlive the workbook: the
      // check for the file comes after the model has been freed.
      temp = book.wb.cfile.tempPath;
      EXPECT_FALSE(temp.empty());
    }
    // access fails for a path that does not exist, so a nonzero result means that the temporary
    // copy is gone.
    EXPECT_NE(access(temp.c_str(), F_OK), 0) << temp;
    EXPECT_EQ(FileBytesOf(path), before) << password;
  }
}

TEST(XlsWorkbookLoad, WrongOrMissingPasswordFailsCleanly) {
  {
    LoadedBook book(DecryptFixture("rc4.xls"), 0, "wrong one");
    EXPECT_EQ(book.status, VK_ERR_WRONG_PASSWORD);
  }
  {
    // No password at all is reported differently from a wrong one, so that a caller can tell
    // whether to ask for the first time or to ask again.
    LoadedBook book(DecryptFixture("cryptoapi128.xls"));
    EXPECT_EQ(book.status, VK_ERR_NO_PASSWORD);
  }
  {
    // With an info record on the file-information path the reason is stored.
    MultiRedirectIO io;
    io.Start();
    XlsWorkbook wb;
    wb.redirect = &io;
    std::snprintf(wb.fileName, sizeof wb.fileName, "%s", DecryptFixture("rc4.xls").c_str());
    PasswordSource source{};
    source.Password = "wrong one";
    FilterInfoRecord info{};
    wb.passwords = &source;
    // In this mode the caller gets VK_ERR_DETAIL_STORED from Load and has to read the real reason
    // from the info record, here the same status that the ordinary path returns directly.
    wb.infoMode = 1;
    wb.infoRecord = &info;
    EXPECT_EQ(wb.Load(), VK_ERR_DETAIL_STORED);
    EXPECT_EQ(info.DetailStatus, VK_ERR_WRONG_PASSWORD);
    wb.FreeModel();
  }
}

// No password source is set in either round, so the loader must try the default password by
// itself. Both rounds have to succeed, with and without an info record.
TEST(XlsWorkbookLoad, DefaultPasswordOpensWithoutAskingOnBothPaths) {
  const std::string path = LoadFixture("fixtures/default_password.xls");
  for (int infoMode = 0; infoMode < 2; ++infoMode) {
    MultiRedirectIO io;
    io.Start();
    XlsWorkbook wb;
    wb.redirect = &io;
    wb.infoMode = infoMode;
    FilterInfoRecord info{};
    if (infoMode) wb.infoRecord = &info;
    std::snprintf(wb.fileName, sizeof wb.fileName, "%s", path.c_str());
    EXPECT_EQ(wb.Load(), VK_SUCCESS) << infoMode;
    EXPECT_GT(wb.sheetCount, 0);
    wb.FreeModel();
  }
}

TEST(XlsWorkbookLoad, NowCellsTakeTheClock) {
  // The clock is one day later than the date stored in the fixture: noon on 2 January 2024 is
  // 45293.5, while the stored result would be 45292.5. The expected value thus proves that the
  // cell was computed anew.
  XlsSetClockForTests(FixedNoon() + 86400);
  LoadedBook book(LoadFixture("fixtures/cells.xls"));
  XlsSetClockForTests(0);
  ASSERT_EQ(book.status, VK_SUCCESS);
  const XlsSheet& sheet = book.wb.sheets[0];
  const XlsCell* now = nullptr;
  for (int32_t i = 0; i < sheet.cellCount; ++i)
    if (sheet.cells[i].row == 6 && sheet.cells[i].column == 0) now = &sheet.cells[i];
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->kind, kXlsCellDateTime);
  EXPECT_NEAR(now->value, 45293.5, 1e-9);
  const char* text = XlsCellText(&sheet.cellTexts, *now);
  ASSERT_NE(text, nullptr);  // formatted as a date
  EXPECT_NE(std::string(text).find("2024"), std::string::npos) << text;
}

TEST(XlsWorkbookLoad, ShownSheetsAndPageNumbers) {
  // In modes 0 and 1 a visible sheet is one page. The fixture has three sheets with the middle one
  // not shown, so the visible list holds the indices 0 and 2, and the page numbers, which start at
  // 1, skip the middle sheet.
  for (int32_t mode : {0, 1}) {
    LoadedBook book(LoadFixture("fixtures/cells.xls"), mode);
    ASSERT_EQ(book.status, VK_SUCCESS);
    ASSERT_EQ(book.wb.sheetCount, 3);
    ASSERT_EQ(book.wb.visibleCount, 2);
    EXPECT_EQ(book.wb.visibleSheets[0], 0);
    EXPECT_EQ(book.wb.visibleSheets[1], 2);
    EXPECT_EQ(book.wb.sheets[0].firstPage, 1);
    EXPECT_EQ(book.wb.sheets[2].firstPage, 2);
    EXPECT_EQ(book.wb.pageTotal, 2);
    // A second load on a loaded workbook is refused and must leave the first model as it was. To
    // load again, the model has to be freed first.
    EXPECT_EQ(book.wb.Load(), VK_ERR_INVALID_PARAMETER);  // once per context
    EXPECT_EQ(book.wb.sheetCount, 3);
    for (int32_t s : {0, 2}) EXPECT_EQ(book.wb.sheets[s].pageCount, 1);
  }
  {
    LoadedBook book(LoadFixture("fixtures/cells.xls"), 2);
    ASSERT_EQ(book.status, VK_SUCCESS);
    const XlsSheet& first = book.wb.sheets[0];
    const XlsSheet& wide = book.wb.sheets[2];
    EXPECT_EQ(first.firstPage, 1);
    // Page numbers go on across sheets: if the first sheet has 1 page, the next visible one starts
    // at page 2, and the total is the sum of both.
    EXPECT_EQ(wide.firstPage, first.pageCount + 1);
    EXPECT_GT(wide.pageCount, 2);  // 40 columns and 120 rows on Letter pages
    EXPECT_EQ(book.wb.pageTotal, first.pageCount + wide.pageCount);
    // Pages run across: the second page starts right of the first.
    EXPECT_EQ(wide.pages[0].xShift, 0);
    // The shift moves the sheet under the page, so a page further right has a negative xShift. The
    // unchanged yShift shows that the second page is still in the first band of rows.
    EXPECT_LT(wide.pages[1].xShift, 0);
    EXPECT_EQ(wide.pages[1].yShift, 0);
  }
}

// Layout mode 2 against LibreOffice's PDF export of a sheet whose page style
// it prints as stored: the page count (pdfinfo) and the first cell of each
// page (the first word pdftotext finds on it).
TEST(XlsWorkbookLoad, PagesAsLibreOfficePrintsThem) {
  const std::string dir = TempPath("xls_pdf");
  const std::string path = LoadFixture("fixtures/pages.xls");
  const std::string convert = "mkdir -p '" + dir + "' && cd '" + dir +
                              "' && soffice --headless --norestore -env:UserInstallation=file://" + dir +
                              "/profile --convert-to pdf --outdir '" + dir + "' '" + path + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(convert.c_str()), 0);
  const std::string pdf = dir + "/pages.pdf";
  const std::string info = dir + "/info.txt";
  // Keeps just the number behind "Pages:" of the pdfinfo output, which is then the first line of
  // the file.
  ASSERT_EQ(std::system(("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p' > '" + info + "'").c_str()), 0);
  const std::vector<std::string> count = LinesOf(info);
  ASSERT_FALSE(count.empty());
  const int pages = std::atoi(count[0].c_str());
  {
    LoadedBook cut(path, 2);
    // Pages cut at column and row boundaries, as a printer cuts them.
    cut.wb.FreeModel();
    // The grid setting has to be in place before the load, but the constructor has already loaded.
    // The model is therefore freed first, and then loaded again with pages cut at column and row
    // boundaries.
    cut.wb.uniformGrid = 0;
    cut.status = cut.wb.Load();
    ASSERT_EQ(cut.status, VK_SUCCESS);
    const XlsSheet& s = cut.wb.sheets[0];
    ASSERT_EQ(s.pageCount, pages);
    const XlsSheetGeometry& g = *s.geometry;
    for (int32_t k = 0; k < s.pageCount; ++k) {
      // Finds the first column and row whose start reaches the page's corner. With an xShift of
      // -640, columns that start before 639.5 are passed over; the half pixel absorbs rounding in
      // the summed widths.
      int32_t row = 0, column = 0;
      while (column + 1 < g.columnCount && g.columns[column].x + 0.5 < -s.pages[k].xShift) ++column;
      while (row + 1 < g.rowCount && g.rows[row].y + 0.5 < -s.pages[k].yShift) ++row;
      const std::string words = dir + "/page.txt";
      // pdftotext counts pages from 1 and the model's page array from 0, hence k + 1 for both the
      // first and the last page.
      ASSERT_EQ(std::system(("pdftotext -f " + std::to_string(k + 1) + " -l " + std::to_string(k + 1) + " '" + pdf +
                             "' '" + words + "'").c_str()),
                0);
      const std::vector<std::string> text = LinesOf(words);
      ASSERT_FALSE(text.empty()) << k;
      // The cells of this fixture name themselves, so the cell in row 12 and column 3, both from
      // 0, reads "R12C3". The first word on the PDF page therefore tells directly which cell
      // LibreOffice put into the corner.
      EXPECT_EQ(text[0].substr(0, text[0].find(' ')),
                "R" + std::to_string(row) + "C" + std::to_string(column))
          << "page " << k + 1;
    }
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

// The page order flags: one page across; pages down before across.
TEST(XlsWorkbookLoad, PageCuttingEdgeCases) {
  const std::string path = LoadFixture("fixtures/pages.xls");
  // The sheet needs 5 pages across and 3 down. One page across leaves the 3 bands of rows; the
  // other two orders give 15 pages. Going down first, pages 0 to 2 share the first columns, so
  // page 3 is the first one with a negative xShift.
  const struct {
    const char* label;
    int32_t onePageAcross, downThenAcross;
  } cases[] = {{"across", 0, 0}, {"one page across", 1, 0}, {"down then across", 0, 1}};
  for (const auto& c : cases) {
    LoadedBook book(path, 2);
    book.wb.FreeModel();
    book.wb.uniformGrid = 0;
    // These switches are read while pages are cut, so like the grid setting they are set between
    // freeing the model and loading it again.
    book.wb.onePageAcross = c.onePageAcross;
    book.wb.downThenAcross = c.downThenAcross;
    ASSERT_EQ(book.wb.Load(), VK_SUCCESS) << c.label;
    const XlsSheet& s = book.wb.sheets[0];
    if (c.onePageAcross) {
      EXPECT_EQ(s.pageCount, 3) << c.label;
      for (int32_t k = 0; k < s.pageCount; ++k) EXPECT_EQ(s.pages[k].xShift, 0) << c.label;
    } else if (c.downThenAcross) {
      ASSERT_EQ(s.pageCount, 15) << c.label;
      EXPECT_EQ(s.pages[1].xShift, 0) << c.label;  // the second band of rows of the first columns
      EXPECT_LT(s.pages[1].yShift, 0) << c.label;
      EXPECT_LT(s.pages[3].xShift, 0) << c.label;
    } else {
      ASSERT_EQ(s.pageCount, 15) << c.label;
      EXPECT_LT(s.pages[1].xShift, 0) << c.label;
      EXPECT_EQ(s.pages[1].yShift, 0) << c.label;
    }
  }
}

// Our shapes in the lines xlsx_drawings.py prints.
std::vector<std::string> ShapeLines(const XlsWorkbook& wb) {
  std::vector<std::string> lines;
  for (int32_t s = 0; s < wb.sheetCount; ++s) {
    const XlsDrawing* d = wb.sheets[s].drawing;
    // current is the index of the last shape and not a count, so the loop includes it, and a value
    // of -1 means that there are no shapes. The test against capacity keeps the loop inside the
    // array.
    for (int32_t i = 0; d && d->shapes && i <= d->current && i < d->capacity; ++i) {
      const XlsShape& shape = d->shapes[i];
      const std::string text = shape.textBox && shape.textBox->text ? shape.textBox->text : "";
      // Object type 25 is a cell comment. Its text is compared, but its box is not, so it gets a
      // line without an anchor.
      if (shape.objectType == 25) {
        lines.push_back("comment " + text);
        continue;
      }
      // A shape without an anchor in the sheet has no cell position that could be compared.
      if (!shape.hasClientAnchor) continue;
      std::string kind;
      if (shape.isGroup) kind = "group " + std::to_string(shape.childCount);
      else if (shape.shapeType == 75 || shape.objectType == 8) kind = "picture";
      else if (shape.shapeType == 3) kind = "shape ellipse";
      else if (shape.shapeType == 1 || shape.shapeType == 202) kind = "shape rect";
      else kind = "shape " + std::to_string(shape.shapeType);
      // The odd entries hold the cells: left column, top row, right column and bottom row. The
      // even ones lie between them and are not printed, so positions are compared to the cell and
      // not to the pixel.
      const uint16_t* a = shape.clientAnchor;
      lines.push_back("anchor " + kind + " " + std::to_string(a[1]) + " " + std::to_string(a[3]) + " " +
                      std::to_string(a[5]) + " " + std::to_string(a[7]) + " " + text);
    }
  }
  // Sorted because the caller compares the list with the script's output as it stands, which means
  // that the script has to print its lines in the same byte order.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines a script prints of LibreOffice's XLSX conversion of
// fixtures/NAME.xls (empty when the conversion fails).
std::vector<std::string> LinesOfXlsxConversion(const std::string& name, const std::string& script) {
  const std::string dir = TempPath("xls_" + name + "_xlsx");
  const std::string dump = dir + "/want.txt";
  // Every fixture these tests read in one conversion: the same inputs make
  // the same command, which LibreOffice runs once for all its callers.
  std::string command = "mkdir -p '" + dir + "' && cd '" + dir +
                        "' && soffice --headless --norestore -env:UserInstallation=file://" + dir +
                        "/profile --convert-to xlsx --outdir '" + dir + "'";
  // The workbooks listed here are all converted, but the script then reads just the one called
  // name. A test that needs a further fixture has to add it to this list.
  for (const char* book : {"drawings", "pivot"}) command += " '" + LoadFixture(std::string("fixtures/") + book + ".xls") + "'";
  command += " > /dev/null 2>&1 && " + PythonPath() + " '" + LoadFixture(script) + "' '" + dir + "/" + name +
             ".xlsx' '" + dump + "'";
  // Success needs the conversion and the script, since && joins them. A failure becomes an empty
  // list, which callers must not accept as "nothing to compare".
  const bool made = std::system(command.c_str()) == 0;
  const std::vector<std::string> lines = made ? LinesOf(dump) : std::vector<std::string>();
  std::system(("rm -rf '" + dir + "'").c_str());
  return lines;
}

// Shapes, anchors, group nesting, text-box and comment texts against
// LibreOffice's XLSX conversion of the same workbook.
TEST(XlsWorkbookLoad, DrawingsAsLibreOfficeConvertsThem) {
  const std::string path = LoadFixture("fixtures/drawings.xls");
  const std::vector<std::string> want = LinesOfXlsxConversion("drawings", "xlsx_drawings.py");
  ASSERT_FALSE(want.empty());
  LoadedBook book(path);
  ASSERT_EQ(book.status, VK_SUCCESS);
  EXPECT_EQ(ShapeLines(book.wb), want);
  EXPECT_GE(want.size(), 6u);
  // The used range reaches the shapes.
  EXPECT_GE(book.wb.sheets[0].usedRange[3], 7);
}

// A pivot table LibreOffice writes (make_pivot_fixture.py): its view's
// range and header, data-row and data-column offsets as LibreOffice's own
// XLSX conversion places them.
TEST(XlsWorkbookLoad, PivotViewsAsLibreOfficeConvertsThem) {
  const std::string path = LoadFixture("fixtures/pivot.xls");
  const std::vector<std::string> want = LinesOfXlsxConversion("pivot", "xlsx_pivots.py");
  LoadedBook book(path);
  ASSERT_EQ(book.status, VK_SUCCESS);
  std::vector<std::string> got;
  for (int32_t s = 0; s < book.wb.sheetCount; ++s) {
    const XlsSheet& sheet = book.wb.sheets[s];
    for (int32_t i = 0; sheet.pivotViews && i < sheet.pivotCount; ++i) {
      // The area holds first row, last row, first column and last column, and then the header row,
      // the first data row and the first data column as absolute positions.
      const uint16_t* a = sheet.pivotViews[i].area;
      char* name = nullptr;
      XlsWideToUtf8(&name, book.wb.globals->sheets[s].name);
      const std::string sheetName = name ? name : "";
      if (name) V_LocalFree(name, __LINE__, __FILE__);
      char line[160];
      // The offsets are counted from the view's first row and column.
      std::snprintf(line, sizeof line, "pivot %s %u %u %u %u %d %d %d", sheetName.c_str(), a[0], a[1],
                    a[2], a[3], a[4] - a[0], a[5] - a[0], a[6] - a[2]);
      got.push_back(line);
    }
  }
  std::sort(got.begin(), got.end());
  // Comparing comes before the size check, but both are needed: two empty lists would be equal,
  // and the expected size of 1 excludes that.
  EXPECT_EQ(got, want);
  EXPECT_EQ(want.size(), 1u);
}

TEST(XlsWorkbookLoad, GeometryOfRowsColumnsAndMergedCells) {
  LoadedBook book(LoadFixture("fixtures/cells.xls"));
  ASSERT_EQ(book.status, VK_SUCCESS);
  const XlsSheet& sheet = book.wb.sheets[0];
  ASSERT_NE(sheet.geometry, nullptr);
  const XlsSheetGeometry& g = *sheet.geometry;
  // Row heights are stored in 1/1440 inch: 600 * 96 / 1440 = 40 pixels. Column widths are stored
  // in 1/256 of a digit's width, so 5000 makes 19.53 digits, multiplied by the width of one digit
  // in pixels.
  EXPECT_NEAR(g.rows[0].height, 600 * 96 / 1440.0, 1e-9);
  // A row or column that is not shown keeps its entry with a size of 0, so the indices of the
  // others do not move.
  EXPECT_EQ(g.rows[3].height, 0);  // hidden
  EXPECT_EQ(g.columns[4].width, 0);
  EXPECT_NEAR(g.columns[1].width, 5000 / 256.0 * g.digitWidth, 1e-9);
  EXPECT_NEAR(g.columns[0].width, 10.5 * g.digitWidth, 1e-9);
  EXPECT_TRUE(sheet.RowHidden(3));
  EXPECT_FALSE(sheet.RowHidden(2));
  EXPECT_TRUE(sheet.ColumnHidden(4));
  EXPECT_FALSE(sheet.ColumnHidden(5));
  for (int32_t i = 0; i < sheet.cellCount; ++i) {
    const XlsCell& c = sheet.cells[i];
    // This cell begins a merged range over rows 9 and 10 and columns 0 and 1. Its position is that
    // of its own row and column, but its size is the sum over the range.
    if (c.row == 9 && c.column == 0) {
      EXPECT_EQ(XlsCellMergedRange(&sheet, c), 0);
      EXPECT_NEAR(XlsCellWidth(&sheet, c), g.columns[0].width + g.columns[1].width, 1e-9);
      const XlsCellBox box = XlsCellBoxOf(&sheet, c);
      EXPECT_NEAR(box.height, g.rows[9].height + g.rows[10].height, 1e-9);
      EXPECT_NEAR(box.x, g.columns[0].x, 1e-9);
      EXPECT_NEAR(box.y, g.rows[9].y, 1e-9);
      ASSERT_NE(XlsCellText(&sheet.cellTexts, c), nullptr);
    }
  }
}

// Where a cell is drawn, and how wide, comes from its row and column, and
// from its merged range when it spans it; a cell that was not placed, or
// whose row or column lies outside the geometry, keeps 0 there.
TEST(XlsSheetModel, CellBoxFromRowsColumnsAndMergedRange) {
  // The positions are running sums: heights 20, 15.5 and 30 put the rows at 0, 20 and 35.5 and end
  // at 65.5. The fractions are chosen so that the expected values are exact in binary and can be
  // compared with EXPECT_EQ.
  XlsGeometryRow rows[3] = {{0, 20, 0, 0, 0, -1}, {20, 15.5, 0, 0, 0, -1}, {35.5, 30, 0, 0, 0, -1}};
  XlsGeometryColumn columns[2] = {{0, 64, 0}, {64, 48.25, 0}};
  XlsSheetGeometry g;
  g.rows = rows;
  g.columns = columns;
  g.rowCount = 3;
  g.columnCount = 2;
  g.totalHeight = 65.5;
  g.totalWidth = 112.25;
  // The range covers rows 1 and 2 and columns 0 and 1, which makes 15.5 + 30 = 45.5 high and 64 +
  // 48.25 = 112.25 wide.
  XlsMergedRange merged[1] = {{1, 2, 0, 1, 0, -1}};
  XlsSheet sheet;
  sheet.geometry = &g;
  sheet.merged = merged;
  sheet.mergedCount = 1;
  // The two marks act independently. kXlsCellPlaced gives the cell its x and y, and kXlsCellSpans
  // takes the size from the merged range instead of the cell's own row and column. A span whose
  // range does not exist falls back to the cell's own size.
  const struct {
    uint16_t row;
    int32_t column, mergedRange;
    int8_t placement;
    XlsCellBox want;
  } cases[] = {
      {1, 1, -1, kXlsCellPlaced, {64, 20, 48.25, 15.5}},
      {1, 0, 0, kXlsCellPlaced | kXlsCellSpans, {0, 20, 112.25, 45.5}},
      {1, 0, 0, kXlsCellPlaced, {0, 20, 64, 15.5}},  // in the range, after its first value
      {2, 1, 0, kXlsCellSpans, {0, 0, 112.25, 45.5}},  // spans without a place of its own
      {2, 1, -1, 0, {0, 0, 0, 0}},
      {3, 1, -1, kXlsCellPlaced, {64, 0, 48.25, 0}},  // row past the geometry
      {0, 2, -1, kXlsCellPlaced, {0, 0, 0, 20}},      // column past the geometry
      {1, 1, 5, kXlsCellPlaced | kXlsCellSpans, {64, 20, 48.25, 15.5}},  // no such range
  };
  for (const auto& k : cases) {
    XlsCell cells[1];
    XlsCell& c = cells[0];
    XlsCellRange in{0, k.mergedRange};
    // The cell has to be inside sheet.cells, because the link to a merged range is kept beside the
    // cells by index: the first number in the range entry is the cell's index, here 0.
    sheet.cells = cells;
    sheet.cellCount = 1;
    sheet.cellRanges = k.mergedRange >= 0 ? &in : nullptr;
    sheet.cellRangeCount = k.mergedRange >= 0 ? 1 : 0;
    c.row = k.row;
    c.column = k.column;
    c.inRange = k.mergedRange >= 0;
    c.placement = k.placement;
    const XlsCellBox box = XlsCellBoxOf(&sheet, c);
    EXPECT_EQ(box.x, k.want.x) << k.row << "," << k.column << " " << int(k.placement);
    EXPECT_EQ(box.y, k.want.y) << k.row << "," << k.column << " " << int(k.placement);
    EXPECT_EQ(box.width, k.want.width) << k.row << "," << k.column << " " << int(k.placement);
    EXPECT_EQ(XlsCellWidth(&sheet, c), k.want.width) << k.row << "," << k.column << " " << int(k.placement);
    EXPECT_EQ(box.height, k.want.height) << k.row << "," << k.column << " " << int(k.placement);
  }
  // The loop's arrays no longer exist, so the sheet must not keep pointers to them while it is
  // used in the checks below.
  sheet.cells = nullptr;
  sheet.cellCount = 0;
  sheet.cellRanges = nullptr;
  sheet.cellRangeCount = 0;
  XlsCell c;
  c.placement = kXlsCellPlaced;
  // Without a sheet, or with a sheet that has no geometry, the box is zero on all sides, so
  // drawing code can ask before the layout is made.
  const XlsCellBox none = XlsCellBoxOf(nullptr, c);
  EXPECT_EQ(none.x + none.y + none.width + none.height, 0);
  EXPECT_EQ(XlsCellWidth(nullptr, c), 0);
  sheet.geometry = nullptr;
  EXPECT_EQ(XlsCellBoxOf(&sheet, c).height, 0);
  EXPECT_EQ(XlsCellWidth(&sheet, c), 0);
}

TEST(XlsSheetModel, RkNumbersAndErrorTexts) {
  // Bit 1 of an RK value marks an integer in the upper 30 bits and bit 0 a division by 100. 0x192
  // is 402, and 402 >> 2 = 100; 0x193 adds the division and gives 1. 0xFFFFFFFE has to be shifted
  // with its sign to give -1. Without bit 1 the value is the upper part of a double.
  const struct {
    uint32_t rk;
    double value;
  } rk[] = {{0x3FF00000u, 1.0}, {0x00000192u, 100}, {0x00000193u, 1.0}, {0xFFFFFFFEu, -1}, {0x3FF00001u, 0.01}};
  for (const auto& c : rk) EXPECT_DOUBLE_EQ(XlsRkToDouble(c.rk), c.value) << std::hex << c.rk;
  EXPECT_STREQ(XlsErrorText(0x2A), "#N/A");
  EXPECT_STREQ(XlsErrorText(0x11), "#NULL!");
  EXPECT_STREQ(XlsErrorText(0x07), "#DIV/0!");
  // Month and day count from 0 here, so this is 1 January 2024. The days are counted from 30
  // December 1899, which makes 1 January 1900 day 2.
  EXPECT_DOUBLE_EQ(XlsSerialDate(2024, 0, 0, 0, 0), 45292);
  EXPECT_DOUBLE_EQ(XlsSerialDate(1900, 0, 0, 0, 0), 2);
}

// MULRK and MULBLANK shorter than their fixed part count no cell (never a
// negative count that leaves the cell array unmade).
TEST(XlsSheetModel, MultiCellRecordsOfEverySize) {
  for (uint16_t size = 0; size <= 18; ++size) {
    EXPECT_GE(XlsMultiCellCount(size, 6), 0) << size;
    EXPECT_GE(XlsMultiCellCount(size, 2), 0) << size;
  }
  // Six bytes are fixed (row, first column and last column), and the rest is divided by the size
  // of an entry: (18 - 6) / 6 = 2 for MULRK and (10 - 6) / 2 = 2 for MULBLANK.
  EXPECT_EQ(XlsMultiCellCount(18, 6), 2);
  EXPECT_EQ(XlsMultiCellCount(10, 2), 2);
  XlsCell cells[4];
  XlsTextArena texts;
  // The array is given as its cells, the number already used, the capacity and the store for
  // texts. Each successful read appends after the cells that are already there.
  XlsCellArray array{cells, 0, 4, &texts};
  uint8_t data[32] = {1, 0, 2, 0};
  for (uint16_t size = 0; size < 6; ++size) {
    const BiffHeader h{0x00BE, size};
    EXPECT_EQ(XlsReadCellRecord(data, h, 0, &array), VK_SUCCESS) << size;
    EXPECT_EQ(array.count, 0);
  }
  const BiffHeader blanks{0x00BE, 16};  // 5 cells: beyond the capacity of 4
  // A record that does not fit is refused as a whole: none of the five cells is stored, so the
  // next record still starts at index 0.
  EXPECT_EQ(XlsReadCellRecord(data, blanks, 0, &array), VK_ERR_INVALID_PARAMETER);
  const BiffHeader two{0x00BE, 10};
  EXPECT_EQ(XlsReadCellRecord(data, two, 0, &array), VK_SUCCESS);
  EXPECT_EQ(array.count, 2);
  // A run numbers its columns from the first one in the record, so with a first column of 2 the
  // second cell is in column 3.
  EXPECT_EQ(cells[1].column, 3);
  EXPECT_EQ(cells[1].blank, 1);
  // A FORMULA of 27 bytes never tests for NOW(); 28 with the flag does.
  uint8_t formula[28] = {};
  // The flag byte is at 14 and the token at 27. A record of 27 bytes ends just before that token,
  // so the stored result 1.0 counts; one byte more and the cell takes the time of the clock
  // instead.
  formula[14] = 1;
  formula[27] = 0x4A;
  // The result is the double 1.0 in little-endian order. The length is given explicitly because
  // the literal begins with zero bytes and would be empty as a C string.
  std::memcpy(formula + 6, "\x00\x00\x00\x00\x00\x00\xF0\x3F", 8);
  XlsSetClockForTests(FixedNoon());
  EXPECT_EQ(XlsReadCellRecord(formula, BiffHeader{0x0006, 27}, 0, &array), VK_SUCCESS);
  EXPECT_EQ(cells[2].kind, kXlsCellNumber);
  EXPECT_EQ(cells[2].value, 1.0);
  EXPECT_EQ(XlsReadCellRecord(formula, BiffHeader{0x0006, 28}, 0, &array), VK_SUCCESS);
  XlsSetClockForTests(0);
  EXPECT_EQ(cells[3].kind, kXlsCellDateTime);
  EXPECT_DOUBLE_EQ(cells[3].value, 45292.5);
  EXPECT_EQ(XlsReadCellRecord(formula, BiffHeader{0x0006, 28}, 0, &array), VK_ERR_INVALID_PARAMETER);  // full
  // Text cells need somewhere to put their texts.
  XlsCell alone[1];
  // The text store is left out here. A boolean needs one for "TRUE", so the record is refused and
  // the cell keeps its text position of 0, while number cells can be read without a store.
  XlsCellArray bare{alone, 0, 1};
  const uint8_t boolean[8] = {0, 0, 0, 0, 15, 0, 1, 0};
  EXPECT_EQ(XlsReadCellRecord(boolean, BiffHeader{0x0205, 8}, 0, &bare), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(alone[0].textAt, 0u);
  XlsCellArray withTexts{alone, 0, 1, &texts};
  EXPECT_EQ(XlsReadCellRecord(boolean, BiffHeader{0x0205, 8}, 0, &withTexts), VK_SUCCESS);
  EXPECT_STREQ(XlsCellText(&texts, alone[0]), "TRUE");
  texts.Free();
}

// A LABELSST cell keeps its string's index inside its NaN value: every
// index the record can hold (31 bits) comes back, the value stays NaN, and
// a cell of another kind, or a kind-7 cell given a number, has no string.
TEST(XlsSheetModel, SharedStringIndexRidesInTheNaNValue) {
  // The values cover both ends of the range. 0xFFFFFFFF comes back as 0x7FFFFFFF because the top
  // bit is dropped, so no index can ever look like the -1 that means "no string".
  const uint32_t stored[] = {0, 1, 1234567, 0x7FFFFFFFu, 0xFFFFFFFFu};
  std::vector<XlsCell> cells(std::size(stored) + 1);
  XlsCellArray array{cells.data(), 0, int32_t(cells.size())};
  for (const uint32_t index : stored) {
    // Row 3, column 2 and XF 15, each as a 16-bit number; the loop below adds the string index as
    // four bytes from offset 6.
    uint8_t record[10] = {3, 0, 2, 0, 15, 0};
    for (int k = 0; k < 4; ++k) record[6 + k] = uint8_t(index >> (8 * k));
    ASSERT_EQ(XlsReadCellRecord(record, BiffHeader{0x00FD, 10}, 0, &array), VK_SUCCESS);
    const XlsCell& c = cells[size_t(array.count - 1)];
    EXPECT_EQ(c.kind, uint32_t(kXlsCellShared));
    EXPECT_EQ(XlsCellSharedString(c), int32_t(index & 0x7FFFFFFF)) << index;
    EXPECT_TRUE(std::isnan(c.value)) << index;
    EXPECT_EQ(c.row, 3);
    EXPECT_EQ(c.column, 2);
    EXPECT_EQ(c.xfIndex, 15);
  }
  uint8_t rk[10] = {4, 0, 1, 0, 0, 0, 0x0A, 0, 0, 0};  // the integer 2
  ASSERT_EQ(XlsReadCellRecord(rk, BiffHeader{0x027E, 10}, 0, &array), VK_SUCCESS);
  XlsCell& number = cells.back();
  EXPECT_EQ(number.value, 2.0);
  EXPECT_EQ(XlsCellSharedString(number), -1);
  // Changing the kind alone is not enough: the value is still the number 2, so the cell must go on
  // saying that it has no string. Kind and value have to agree, which XlsCellSetSharedString takes
  // care of.
  number.kind = kXlsCellShared;
  EXPECT_EQ(XlsCellSharedString(number), -1);
  XlsCellSetSharedString(&number, 77);
  EXPECT_EQ(XlsCellSharedString(number), 77);
  EXPECT_TRUE(std::isnan(number.value));
  // Setting a string on no cell is allowed and does nothing.
  XlsCellSetSharedString(nullptr, 1);
  XlsCell blank;
  EXPECT_EQ(XlsCellSharedString(blank), -1);
}

// The cell record packs its column, kind and marks into one word: the
// widest values each takes come back as they were stored.
TEST(XlsSheetModel, PackedCellKeepsTheRangeOfEveryField) {
  // A MULRK of the longest body from the last 16-bit column: its cells run
  // to 65535 + 10920.
  const uint16_t size = 65535;
  // (65535 - 6) / 6 gives 10921 whole entries. The last one lands in column 65535 + 10920 = 76455,
  // which no longer fits 16 bits, so the packed column field has to be wider than the record's.
  const int32_t n = XlsMultiCellCount(size, 6);
  ASSERT_EQ(n, 10921);
  std::vector<uint8_t> data(size, 0);
  data[0] = data[1] = 0xFF;  // row 65535
  data[2] = data[3] = 0xFF;  // first column 65535
  for (int32_t i = 0; i < n; ++i) {
    // Row and first column take four bytes, and each entry after them six: two for the XF and four
    // for the RK value. Entry 1 therefore starts at byte 10.
    uint8_t* e = data.data() + 4 + size_t(i) * 6;
    e[0] = e[1] = 0xFF;  // XF 65535
    const uint32_t rk = uint32_t(i) << 2 | 2;  // the integer i
    for (int k = 0; k < 4; ++k) e[2 + k] = uint8_t(rk >> (8 * k));
  }
  // One cell more than the run needs, for the formula that is read into the same array afterwards.
  std::vector<XlsCell> cells(size_t(n) + 1);
  XlsCellArray array{cells.data(), 0, n + 1};
  ASSERT_EQ(XlsReadCellRecord(data.data(), BiffHeader{0x00BD, size}, 0, &array), VK_SUCCESS);
  ASSERT_EQ(array.count, n);
  for (const int32_t i : {0, 1, 4000, n - 1}) {
    EXPECT_EQ(cells[size_t(i)].column, 65535 + i) << i;
    EXPECT_EQ(cells[size_t(i)].row, 65535) << i;
    EXPECT_EQ(cells[size_t(i)].xfIndex, 65535) << i;
    EXPECT_EQ(cells[size_t(i)].kind, uint32_t(kXlsCellNumber)) << i;
    EXPECT_EQ(cells[size_t(i)].value, double(i)) << i;
  }
  // A formula's string result, the highest kind; the placement marks at their highest.
  uint8_t formula[20] = {};
  // 0xFFFF in bytes 12 and 13 says that the result is not a number, and the 0 in byte 6 says that
  // it is a string.
  formula[12] = formula[13] = 0xFF;
  ASSERT_EQ(XlsReadCellRecord(formula, BiffHeader{0x0006, 20}, 0, &array), VK_SUCCESS);
  XlsCell& last = cells[size_t(n)];
  EXPECT_EQ(last.kind, uint32_t(kXlsCellStringResult));
  // Writing the marks must not spill into the neighbours in the same word, so kind, blank mark and
  // column are read again afterwards.
  last.placement = kXlsCellPlaced | kXlsCellSpans;
  EXPECT_EQ(last.placement, uint32_t(kXlsCellPlaced | kXlsCellSpans));
  EXPECT_EQ(last.kind, uint32_t(kXlsCellStringResult));
  EXPECT_EQ(last.blank, 0u);
  EXPECT_EQ(last.column, 0);
}

// ---- hostile streams, built here into a compound file ----

void PutRecord(Bytes* out, uint16_t type, const Bytes& body) {
  // Appends a record with its 4-byte header to a stream. The length comes from the body, so a test
  // that wants a wrong count has to put it inside the body or alter the finished bytes.
  out->push_back(static_cast<uint8_t>(type));
  out->push_back(static_cast<uint8_t>(type >> 8));
  out->push_back(static_cast<uint8_t>(body.size()));
  out->push_back(static_cast<uint8_t>(body.size() >> 8));
  out->insert(out->end(), body.begin(), body.end());
}

// The body of a BIFF8 BOF record; the argument says what kind of substream starts: 0x0005 globals,
// 0x0010 a worksheet, 0x0020 a chart and 0x0006 a Visual Basic module. With its header the record
// is 20 bytes long, a number that several offsets in the tests rely on.
Bytes BofBody(uint16_t type) { return {0x00, 0x06, static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), 0xBB, 0x0D, 0xCC, 0x07, 0, 0, 0, 0, 6, 0, 0, 0}; }

// Globals with one BOUNDSHEET at offset (or right after the globals), then sheet.
Bytes OneSheetStream(const Bytes& sheet, int64_t offset = -1) {
  // The position of the sheet is known only when the globals are complete, so the BOUNDSHEET
  // record is written with zeros and filled in later. Here that is 20 + 13 + 4 = 37. An explicit
  // offset sends the reader to a wrong place instead.
  Bytes globals;
  PutRecord(&globals, 0x0809, BofBody(0x0005));
  const size_t at = globals.size();
  PutRecord(&globals, 0x0085, {0, 0, 0, 0, 0, 0, 1, 0, 'S'});
  PutRecord(&globals, 0x000A, {});
  const uint32_t where = offset < 0 ? static_cast<uint32_t>(globals.size()) : static_cast<uint32_t>(offset);
  // Skips the 4-byte record header: the position is the first field of the body.
  for (int i = 0; i < 4; ++i) globals[at + 4 + i] = static_cast<uint8_t>(where >> (8 * i));
  globals.insert(globals.end(), sheet.begin(), sheet.end());
  return globals;
}

int LoadStream(const Bytes& stream, int32_t layoutMode = 0, int32_t* pages = nullptr, double* scale = nullptr,
               const std::function<void(const XlsWorkbook&)>& inspect = nullptr) {
  // Wraps the stream in a well-formed compound file, so that a failure comes from the workbook
  // stream. The inspection runs before the model is freed and must keep no pointer into it. It is
  // skipped when there are no sheets, which is why tests that depend on it also check a flag set
  // inside it.
  SyntheticCfb cfb(9);
  const Bytes file = cfb.Build({SynthNode{"Workbook", false, stream, {}}});
  const std::string path = TempPath("hostile.xls");
  // The file object is a temporary that closes at the end of the statement, so the bytes are
  // written before the workbook is opened.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                               static_cast<std::streamsize>(file.size()));
  MultiRedirectIO io;
  io.Start();
  XlsWorkbook wb;
  wb.redirect = &io;
  wb.layoutMode = layoutMode;
  wb.uniformGrid = 0;
  std::snprintf(wb.fileName, sizeof wb.fileName, "%s", path.c_str());
  const int status = wb.Load();
  // The results are left untouched when the workbook has no sheets, so callers preset them with
  // values that would fail their checks.
  if (pages && wb.sheetCount > 0) *pages = wb.sheets[0].pageCount;
  if (scale && wb.sheetCount > 0) *scale = wb.sheets[0].printScale;
  if (inspect && wb.sheetCount > 0) inspect(wb);
  wb.FreeModel();
  std::remove(path.c_str());
  return status;
}

// Globals (BOF body, the BOUNDSHEET bodies of a worksheet and a chart sheet,
// an EXTERNSHEET body) followed by the two substreams, offsets filled in.
Bytes DataAndChartStream(const Bytes& bof, const Bytes& dataSheet, const Bytes& chartSheet, const Bytes& externSheet,
                         const Bytes& data, const Bytes& chart) {
  Bytes stream;
  PutRecord(&stream, 0x0809, bof);
  const size_t first = stream.size();
  PutRecord(&stream, 0x0085, dataSheet);
  const size_t second = stream.size();
  PutRecord(&stream, 0x0085, chartSheet);
  PutRecord(&stream, 0x0017, externSheet);
  PutRecord(&stream, 0x000A, {});
  // The data sheet follows directly after the globals and the chart after the data sheet, so both
  // positions follow from the sizes. Each is written into the first four body bytes of its
  // BOUNDSHEET record.
  const uint32_t dataAt = static_cast<uint32_t>(stream.size()), chartAt = dataAt + static_cast<uint32_t>(data.size());
  for (int i = 0; i < 4; ++i) {
    stream[first + 4 + i] = static_cast<uint8_t>(dataAt >> (8 * i));
    stream[second + 4 + i] = static_cast<uint8_t>(chartAt >> (8 * i));
  }
  stream.insert(stream.end(), data.begin(), data.end());
  stream.insert(stream.end(), chart.begin(), chart.end());
  return stream;
}

TEST(XlsWorkbookLoadHostile, SheetStreamsEndInANegativeStatus) {
  Bytes plain;
  PutRecord(&plain, 0x0809, BofBody(0x0010));
  // A NUMBER record for the cell in row 0 and column 0 with XF 15 and the value 1.0.
  PutRecord(&plain, 0x0203, {0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  PutRecord(&plain, 0x000A, {});
  EXPECT_EQ(LoadStream(OneSheetStream(plain)), VK_SUCCESS);
  Bytes nested;
  PutRecord(&nested, 0x0809, BofBody(0x0010));
  // Each BOF has its matching EOF, so the stream is complete and nothing but the depth is wrong
  // with it. A reader that called itself for each level could run out of stack here.
  for (int i = 0; i < 100000; ++i) PutRecord(&nested, 0x0809, BofBody(0x0010));
  for (int i = 0; i < 100000; ++i) PutRecord(&nested, 0x000A, {});
  PutRecord(&nested, 0x000A, {});
  Bytes shortMulti;
  PutRecord(&shortMulti, 0x0809, BofBody(0x0010));
  for (uint16_t n = 0; n < 6; ++n) {
    PutRecord(&shortMulti, 0x00BD, Bytes(n, 0));
    PutRecord(&shortMulti, 0x00BE, Bytes(n, 0));
  }
  PutRecord(&shortMulti, 0x000A, {});
  Bytes merges;  // a count the body cannot hold
  PutRecord(&merges, 0x0809, BofBody(0x0010));
  // The count is 0x0402 = 1026 ranges, but the body has the 8 bytes of a single one.
  PutRecord(&merges, 0x00E5, {0x02, 0x04, 0, 0, 0, 0, 0, 0, 0, 0});
  PutRecord(&merges, 0x000A, {});
  Bytes noEof;
  PutRecord(&noEof, 0x0809, BofBody(0x0010));
  PutRecord(&noEof, 0x0201, {0, 0, 0, 0, 15, 0});
  const struct {
    const char* label;
    Bytes stream;
    bool ok;
  } cases[] = {
      {"nested BOF 100000 deep", OneSheetStream(nested), false},
      {"MULRK and MULBLANK of sizes 0-5", OneSheetStream(shortMulti), true},
      {"MERGECELLS count beyond its body", OneSheetStream(merges), false},
      {"sheet without EOF", OneSheetStream(noEof), false},
      {"BOUNDSHEET into the middle of a record", OneSheetStream(plain, 7), false},
      {"BOUNDSHEET past the end", OneSheetStream(plain, 1 << 30), false},
  };
  for (const auto& c : cases) {
    const int status = LoadStream(c.stream);
    if (c.ok) {
      EXPECT_EQ(status, VK_SUCCESS) << c.label;
    } else {
      EXPECT_LT(status, 0) << c.label;
    }
  }
  // Cut at every length: never success with a cut stream, never a crash.
  const Bytes whole = OneSheetStream(plain);
  // The compound file itself is intact for every length; the workbook stream inside it ends early.
  // This also covers the empty stream and cuts within a header, within a body and between two
  // records.
  for (size_t n = 0; n < whole.size(); ++n)
    EXPECT_LT(LoadStream(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))), 0) << n;
}

// A chart sheet: its chart is the page content of one page; a chart sheet
// cut inside its chart fails cleanly.
TEST(XlsWorkbookLoadHostile, ChartSheetsKeepTheirChart) {
  // Records 0x1033 and 0x1034 open and close a level. The four opened here are all closed again,
  // the series early and the other three together at the end, so the tree is balanced and
  // complete.
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0020));
  PutRecord(&sheet, 0x1002, Bytes(16, 0));
  PutRecord(&sheet, 0x1033, {});
  PutRecord(&sheet, 0x1003, Bytes(12, 0));
  PutRecord(&sheet, 0x1033, {});
  PutRecord(&sheet, 0x100D, {0, 0, 3, 0, 'O', 'n', 'e'});
  PutRecord(&sheet, 0x1034, {});
  PutRecord(&sheet, 0x1041, Bytes(18, 0));
  PutRecord(&sheet, 0x1033, {});
  PutRecord(&sheet, 0x1014, Bytes(20, 0));
  PutRecord(&sheet, 0x1033, {});
  PutRecord(&sheet, 0x101A, {0, 0});
  PutRecord(&sheet, 0x1034, {});
  PutRecord(&sheet, 0x1034, {});
  PutRecord(&sheet, 0x1034, {});
  PutRecord(&sheet, 0x000A, {});
  int32_t pages = 0;
  const int status = LoadStream(OneSheetStream(sheet), 2, &pages, nullptr, [](const XlsWorkbook& wb) {
    const XlsSheet& s = wb.sheets[0];
    EXPECT_EQ(s.kind, 2);
    ASSERT_NE(s.chart, nullptr);
    EXPECT_EQ(s.chart->chartType, 1);  // area
    ASSERT_EQ(s.chart->seriesCount, 1);
    EXPECT_STREQ(s.chart->series[0].name, "One");
    // Its page shows what the renderer draws of a chart without values (its
    // frame) and goes on; the renderer refuses the rest of such a model.
    XlsWorkbook& painted = const_cast<XlsWorkbook&>(wb);
    painted.currentSheet = 0, painted.sheetPage = 0;
    BITMAPHANDLE page{};
    ASSERT_EQ(XlsView_PaintPage(&painted, 400, 300, &page), VK_SUCCESS);
    // A row may be longer than its pixels because of padding, so the buffer has the full line
    // length, while the count looks just at Width * 3 bytes, three for each pixel.
    std::vector<uint8_t> row(static_cast<size_t>(page.BytesPerLine));
    int64_t dark = 0;
    for (int32_t y = 0; y < page.Height; ++y) {
      V_GetBitmapRow(&page, row.data(), y, static_cast<uint32_t>(row.size()));
      for (int32_t x = 0; x < page.Width * 3; ++x) dark += row[static_cast<size_t>(x)] < 128;
    }
    V_FreeBitmap(&page);
    // A blank page would have no dark bytes at all, so this number tells a drawn frame from an
    // empty white page.
    EXPECT_GT(dark, 100);
  });
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_EQ(pages, 1);
  const Bytes whole = OneSheetStream(sheet);
  // The first cut comes right after the sheet's 20-byte BOF record, and then one every 9 bytes.
  // Each leaves the sheet without its EOF, whether or not a record was cut in the middle.
  for (size_t n = whole.size() - sheet.size() + 20; n < whole.size(); n += 9)
    EXPECT_LT(LoadStream(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))), 0) << n;
}

// A chart sheet whose series takes a whole column of a worksheet: the
// values come from that sheet's cells, and the range stops at its last cell.
TEST(XlsWorkbookLoadHostile, ChartValuesFromTheCellsTheyName) {
  Bytes data;
  PutRecord(&data, 0x0809, BofBody(0x0010));
  for (uint16_t row = 0; row < 3; ++row) {
    Bytes number = {static_cast<uint8_t>(row), 0, 1, 0, 15, 0};
    const double value = 10.0 * (row + 1);
    // The bytes of the double are taken as the machine has them in memory, which is the order of
    // the record on a little-endian machine.
    const uint8_t* v = reinterpret_cast<const uint8_t*>(&value);
    number.insert(number.end(), v, v + 8);
    PutRecord(&data, 0x0203, number);
  }
  PutRecord(&data, 0x000A, {});
  Bytes chart;
  PutRecord(&chart, 0x0809, BofBody(0x0020));
  PutRecord(&chart, 0x1003, Bytes(12, 0));
  PutRecord(&chart, 0x1033, {});
  // Values: 'S'!$B$1:$B$65536 (area token, XTI 0).
  PutRecord(&chart, 0x1051, {1, 2, 0, 0, 0, 0, 11, 0, 0x3B, 0, 0, 0, 0, 0xFF, 0xFF, 1, 0, 1, 0});
  PutRecord(&chart, 0x1034, {});
  PutRecord(&chart, 0x000A, {});
  // The third entry is an EXTERNSHEET body with one reference that goes from sheet 0 to sheet 0,
  // so reference 0 in the formula means the worksheet "S". The 2 in the second sheet's body marks
  // it as a chart sheet.
  const Bytes stream = DataAndChartStream(BofBody(0x0005), {0, 0, 0, 0, 0, 0, 1, 0, 'S'}, {0, 0, 0, 0, 0, 2, 1, 0, 'C'},
                                          {1, 0, 0, 0, 0, 0, 0, 0}, data, chart);
  bool seen = false;
  const int status = LoadStream(stream, 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
    ASSERT_EQ(wb.sheetCount, 2);
    const ChartSpace* c = wb.sheets[1].chart;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->seriesCount, 1);
    const ChartSeries& s = c->series[0];
    EXPECT_STREQ(s.data.valueRange.sheet, "S");
    EXPECT_STREQ(s.data.valueRange.text, "$B$1:$B$65536");
    // The formula names 65536 rows, but the worksheet ends after three. Taking the range literally
    // would make tens of thousands of points without a value.
    ASSERT_EQ(s.data.points.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(s.data.points[i].y, 10.0 * (i + 1));
      EXPECT_EQ(s.data.points[i].missing, 0);
    }
    EXPECT_EQ(s.data.yMax, 30);
    seen = true;
  });
  EXPECT_EQ(status, VK_SUCCESS);
  EXPECT_TRUE(seen);
}

// A sheet whose used columns all have width 0 (hidden, or a SETUP scale
// of 0) closes no page while cutting: it still gets one page, and a scale
// outside 10-400 % is taken as 100 %.
TEST(XlsWorkbookLoadHostile, SheetsOfZeroWidthStillHaveAPage) {
  Bytes hidden;
  PutRecord(&hidden, 0x0809, BofBody(0x0010));
  // Columns 0 to 9, width 2560, XF 15, and options with bit 0 set, which hides them. All cells of
  // the sheet are in these columns, so the used width is 0.
  PutRecord(&hidden, 0x007D, {0, 0, 9, 0, 0, 10, 15, 0, 1, 0, 0, 0});
  for (uint16_t c = 0; c < 10; ++c)
    PutRecord(&hidden, 0x0203, {0, 0, static_cast<uint8_t>(c), 0, 15, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  PutRecord(&hidden, 0x000A, {});
  Bytes scaled;
  PutRecord(&scaled, 0x0809, BofBody(0x0010));
  Bytes setup(34, 0);
  setup[0] = 1;  // Letter; iScale 0; fNoPls clear
  PutRecord(&scaled, 0x00A1, setup);
  PutRecord(&scaled, 0x0203, {0, 0, 0, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F});
  PutRecord(&scaled, 0x000A, {});
  for (const Bytes* sheet : {&hidden, &scaled}) {
    // The starting values -1 and 0 differ from what is expected, so the test also fails if the
    // load never reports a page or a scale.
    int32_t pages = -1;
    double scale = 0;
    EXPECT_EQ(LoadStream(OneSheetStream(*sheet), 2, &pages, &scale), VK_SUCCESS);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(scale, 1.0);
  }
}

// Headers and never-encrypted bodies come back from the file; other bodies
// stay as they are; an embedded chart's BOF ... EOF is walked and the walk
// goes on after it; nesting beyond four substreams is refused.
TEST(XlsWorkbookLoadHostile, RestorePlainRecords) {
  // The first record takes bytes 0 to 17, the BOF 18 to 37, the FILELOCK 38 to 45 and its EOF 46
  // to 49. The 0x0204 record and the closing EOF follow, so the sheet ends at 67, 18 bytes before
  // the end of the file.
  Bytes file;
  PutRecord(&file, 0x0203, Bytes(14, 0xAA));      // encrypted body
  PutRecord(&file, 0x0809, BofBody(0x0020));      // embedded chart
  PutRecord(&file, 0x0195, {1, 2, 3, 4});         // FILELOCK: plain
  PutRecord(&file, 0x000A, {});
  PutRecord(&file, 0x0204, Bytes(9, 0xBB));
  PutRecord(&file, 0x000A, {});
  PutRecord(&file, 0x0203, Bytes(14, 0xCC));      // after the sheet: untouched
  // The buffer stands for the decrypted stream. Its filler 0x55 occurs nowhere in the file, so
  // each byte shows whether it was restored from the file or left alone.
  Bytes buffer(file.size(), 0x55);
  int64_t position = 0;
  ASSERT_EQ(XlsRestorePlainRecords(file.data(), static_cast<int64_t>(file.size()), buffer.data(), &position),
            VK_SUCCESS);
  const int64_t sheetEnd = static_cast<int64_t>(file.size()) - 18;
  // The position is moved to just behind the EOF that closes the sheet, not the one that closes
  // the embedded chart. The next call could go on from there.
  EXPECT_EQ(position, sheetEnd);
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 4, buffer.begin()));
  EXPECT_EQ(buffer[4], 0x55);  // the NUMBER body is left as decrypted
  EXPECT_TRUE(std::equal(file.begin() + 18, file.begin() + 18 + 20, buffer.begin() + 18));  // BOF whole
  EXPECT_TRUE(std::equal(file.begin() + 38, file.begin() + 46, buffer.begin() + 38));       // FILELOCK whole
  EXPECT_EQ(buffer[static_cast<size_t>(sheetEnd)], 0x55);
  Bytes deep;
  for (int i = 0; i < 10; ++i) PutRecord(&deep, 0x0809, BofBody(0x0010));
  Bytes scratch(deep.size());
  // The position is input as well as output, so it is put back to the start before each further
  // walk.
  position = 0;
  EXPECT_EQ(XlsRestorePlainRecords(deep.data(), static_cast<int64_t>(deep.size()), scratch.data(), &position),
            VK_ERR_FORMAT);
  position = 0;
  // With 30 bytes the file ends inside the BOF record, whose 20 bytes start at 18.
  EXPECT_EQ(XlsRestorePlainRecords(file.data(), 30, buffer.data(), &position), VK_ERR_FILE_READ);
}

Bytes Le16Bytes(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }
Bytes Le32Bytes(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// An XLUnicodeString of 8-bit characters.
Bytes Xlu(const std::string& text) {
  // The count is in characters, and the option byte 0 says that each is one byte: "PV" becomes 2 0
  // 0 'P' 'V'.
  Bytes out = Join({Le16Bytes(static_cast<uint16_t>(text.size())), {0}});
  out.insert(out.end(), text.begin(), text.end());
  return out;
}
// This form has the count but no option byte, since its characters always take two bytes. The
// conversion is correct for ASCII, which is what the tests pass.
Bytes Utf16Counted(const std::string& text) {
  Bytes out = Le16Bytes(static_cast<uint16_t>(text.size()));
  for (char c : text) out.insert(out.end(), {static_cast<uint8_t>(c), 0});
  return out;
}
// Meant for the ASCII names in these tests, as each unit is cut to one byte. A null pointer gives
// an empty string, so a name that was never set fails the comparison and does not crash.
std::string Narrow(const int32_t* wide) {
  std::string out;
  for (; wide && *wide; ++wide) out += static_cast<char>(*wide);
  return out;
}

// Pivot views take the style blocks of their names in order; tables take
// their names, areas, style options and formats.
TEST(XlsWorkbookLoadHostile, PivotViewsAndTables) {
  // The view covers rows 0 to 5 and columns 0 to 3, and its flags are 0x0003. The fixed part is 44
  // bytes long, which is why the 40-byte view at the end of the test is refused.
  auto view = [](const std::string& name) {
    return Join({Bytes{0, 0, 5, 0, 0, 0, 3, 0, 1, 0, 2, 0, 1, 0, 0, 0}, Bytes(20, 0), Le16Bytes(0x0003), Le16Bytes(0),
                 Le16Bytes(static_cast<uint16_t>(name.size())), Le16Bytes(0), Bytes{0},
                 Bytes(name.begin(), name.end())});
  };
  auto addl = [](uint8_t kind, uint8_t type, const Bytes& rest) { return Join({Bytes{0x64, 0x08, 0, 0, kind, type}, rest}); };
  // A block has three records: one that names the view, one that carries the style and its
  // options, and one that closes the block. The options 0x000A have bits 1 and 3 set, which gives
  // the pattern 1, 0, 1 in the first three style options.
  auto styleBlock = [&](const std::string& viewName, const std::string& style) {
    return std::vector<Bytes>{addl(0, 0x00, Join({Bytes(6, 0), Xlu(viewName)})),
                              addl(0, 0x1E, Join({Bytes(6, 0), Le16Bytes(0x000A), Utf16Counted(style)})),
                              addl(0, 0xFF, {})};
  };
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0010));
  PutRecord(&sheet, 0x00B0, view("PV"));
  PutRecord(&sheet, 0x00B0, view("PV"));
  // Both views have the same name, so the name alone does not decide: the first block goes to the
  // first view and the second block to the next one. "StyleC" belongs to a view that does not
  // exist and is dropped.
  for (const auto& block : {styleBlock("PV", "StyleA"), styleBlock("PV", "StyleB"), styleBlock("None", "StyleC")})
    for (const Bytes& r : block) PutRecord(&sheet, 0x0864, r);
  const Bytes fixed = [] {
    Bytes f(64, 0);
    f[4] = 7;   // list id
    f[8] = 1;   // header rows
    f[28] = 0x48;  // insert row shown, totals shown
    return f;
  }();
  PutRecord(&sheet, 0x0872,
            Join({Bytes(4, 0), Bytes{1, 0, 4, 0, 0, 0, 2, 0}, Bytes(7, 0), Le16Bytes(1), Le32Bytes(0), Bytes(2, 0),
                  Bytes{1, 0, 4, 0, 0, 0, 2, 0}, fixed, Xlu("Table1"), Le16Bytes(3)}));
  // Record kind 1 carries the style of the table with list id 7, the id set above. The options
  // 0x0045 have bits 0, 2 and 6 set: first column, row stripes and default style.
  PutRecord(&sheet, 0x0877, Join({Bytes(12, 0), Le16Bytes(1), Le32Bytes(7), Le16Bytes(0x0045), Xlu("TableStyleMedium2")}));
  // Record kind 0 carries the formats, as pairs of a byte length and a style index. Only the
  // second length is not 0, and its 6 bytes follow at the end, so just the data format is present.
  // Its index 0xFFFFFFFF reads as -1, no style.
  PutRecord(&sheet, 0x0877,
            Join({Bytes(12, 0), Le16Bytes(0), Le32Bytes(7), Le32Bytes(0), Le32Bytes(0xFFFFFFFF), Le32Bytes(6),
                  Le32Bytes(0xFFFFFFFF), Le32Bytes(0), Le32Bytes(0xFFFFFFFF), Le32Bytes(0), Le32Bytes(0), Le32Bytes(0),
                  Bytes(6, 0)}));
  PutRecord(&sheet, 0x000A, {});
  bool inspected = false;
  EXPECT_EQ(LoadStream(OneSheetStream(sheet), 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
              const XlsSheet& s = wb.sheets[0];
              ASSERT_EQ(s.pivotCount, 2);
              EXPECT_EQ(Narrow(s.pivotViews[0].name), "PV");
              EXPECT_EQ(Narrow(s.pivotViews[0].styleName), "StyleA");
              EXPECT_EQ(Narrow(s.pivotViews[1].styleName), "StyleB");
              EXPECT_EQ(s.pivotViews[0].styleOptions[0], 1);  // bit 1
              EXPECT_EQ(s.pivotViews[0].styleOptions[1], 0);
              EXPECT_EQ(s.pivotViews[0].styleOptions[2], 1);  // bit 3
              EXPECT_EQ(s.pivotViews[0].rowGrandTotal, 1);
              EXPECT_EQ(s.pivotViews[0].area[1], 5);
              ASSERT_EQ(s.tableCount, 1);
              const XlsTable& t = s.tables[0];
              EXPECT_EQ(Narrow(t.name), "Table1");
              EXPECT_EQ(Narrow(t.styleName), "TableStyleMedium2");
              EXPECT_EQ(t.listId, 7);
              EXPECT_EQ(t.headerRows, 1);
              EXPECT_EQ(t.showInsertRow, 1);
              EXPECT_EQ(t.totalsShown, 1);
              EXPECT_EQ(t.area[1], 4);
              EXPECT_EQ(t.areaCount, 1);
              EXPECT_EQ(t.firstColumn, 1);
              EXPECT_EQ(t.rowStripes, 1);
              EXPECT_EQ(t.defaultStyle, 1);
              EXPECT_EQ(t.formatPresent[0], 0);
              EXPECT_EQ(t.formatPresent[1], 1);  // only the data format
              EXPECT_EQ(t.formatPresent[2], 0);
              EXPECT_EQ(t.styleIndex[1], -1);
              inspected = true;
            }),
            VK_SUCCESS);
  EXPECT_TRUE(inspected);
  Bytes bad;
  PutRecord(&bad, 0x0809, BofBody(0x0010));
  PutRecord(&bad, 0x0872, Join({Bytes(4, 0), Bytes(8, 0), Bytes(7, 0), Le16Bytes(0), Le32Bytes(0), Bytes(2, 0), Bytes(64, 0),
                                Xlu("T"), Le16Bytes(0)}));
  PutRecord(&bad, 0x0877, Join({Bytes(12, 0), Le16Bytes(3), Le32Bytes(0)}));
  PutRecord(&bad, 0x000A, {});
  EXPECT_EQ(LoadStream(OneSheetStream(bad)), VK_ERR_FORMAT);  // LIST12 of kind 3
  Bytes shortView;
  PutRecord(&shortView, 0x0809, BofBody(0x0010));
  PutRecord(&shortView, 0x00B0, Bytes(40, 0));
  PutRecord(&shortView, 0x000A, {});
  EXPECT_EQ(LoadStream(OneSheetStream(shortView)), VK_ERR_FORMAT);
}

// A pivot chart's series without references read the first pivot table of
// the sheet its source name holds: categories in the pivot's first column,
// values in its first data column plus the series' position, from the first
// data row to the row before the last (the grand total).
TEST(XlsWorkbookLoadHostile, PivotChartSeriesReadTheirPivotTable) {
  auto number = [](uint16_t row, uint16_t column, double value) {
    Bytes b = Join({Le16Bytes(row), Le16Bytes(column), Le16Bytes(15)});
    const uint8_t* v = reinterpret_cast<const uint8_t*>(&value);
    b.insert(b.end(), v, v + 8);
    return b;
  };
  auto label = [](uint16_t row, uint16_t column, const std::string& text) {
    return Join({Le16Bytes(row), Le16Bytes(column), Le16Bytes(15), Xlu(text)});
  };
  // Rows 0-4, columns 0-2 (or from firstData), header row 0, data from row 1.
  auto view = [](uint16_t firstData) {
    // The last row, 4, is the grand total, so the data rows are 1 to 3. The first data column is
    // the part that changes between the cases, and the name "PT" is the one the chart sources
    // refer to.
    return Join({Le16Bytes(0), Le16Bytes(4), Le16Bytes(0), Le16Bytes(2), Le16Bytes(0), Le16Bytes(1),
                 Le16Bytes(firstData), Le16Bytes(0), Bytes(20, 0), Le16Bytes(1), Le16Bytes(0), Le16Bytes(2),
                 Le16Bytes(0), Bytes{0}, Bytes{'P', 'T'}});
  };
  // No cell in this test has the value -1, so it can stand for a missing point in the expected
  // lists.
  const double kNone = -1;
  auto link = [](const std::string& name, bool wide) {
    Bytes b = Join({Bytes{0x58, 0x08, 0, 0}, Le16Bytes(static_cast<uint16_t>(name.size())), Bytes{uint8_t(wide)}});
    // The flag after the length tells whether a character takes one byte or two; the length counts
    // characters in both forms.
    for (char c : name) {
      b.push_back(static_cast<uint8_t>(c));
      if (wide) b.push_back(0);
    }
    return b;
  };
  // The sheet name is the part between an optional "[Book1]" and the "!". A source that names an
  // unknown sheet gives series without points, whereas an existing column without numbers gives
  // points that are marked missing.
  const struct {
    const char* label;
    std::string source;
    bool wide;
    uint16_t firstData;
    std::vector<std::vector<double>> values;  // empty: no points; kNone: a missing point
  } cases[] = {
      {"sheet name in the source", "[Book1]Data!PT", false, 1, {{10, 20, 30}, {1, 2, 3}}},
      {"wide source name", "Data!PT", true, 1, {{10, 20, 30}, {1, 2, 3}}},
      {"source naming no sheet", "Other!PT", false, 1, {{}, {}}},
      // Column 255 holds no numbers; the second series would be column 256.
      {"second value column past column 255", "Data!PT", false, 255, {{kNone, kNone, kNone}, {}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    Bytes data;
    PutRecord(&data, 0x0809, BofBody(0x0010));
    PutRecord(&data, 0x00B0, view(k.firstData));
    const char* names[4] = {"North", "South", "East", "Total"};
    // Column 1 has 10, 20, 30 and column 2 has 1, 2, 3. The fourth row has the totals 60 and 6,
    // which differ from all the other values, so a total taken as a data point would be noticed.
    for (uint16_t row = 1; row <= 4; ++row) {
      PutRecord(&data, 0x0204, label(row, 0, names[row - 1]));
      PutRecord(&data, 0x0203, number(row, 1, row == 4 ? 60 : 10.0 * row));
      PutRecord(&data, 0x0203, number(row, 2, row == 4 ? 6 : row));
    }
    PutRecord(&data, 0x000A, {});
    Bytes chart;
    PutRecord(&chart, 0x0809, BofBody(0x0020));
    PutRecord(&chart, 0x0858, link(k.source, k.wide));
    // The two series have no references of their own, so the pivot table is their sole source. The
    // first takes the first data column and the second the one after it.
    PutRecord(&chart, 0x1003, Bytes(12, 0));
    PutRecord(&chart, 0x1003, Bytes(12, 0));
    PutRecord(&chart, 0x000A, {});
    const Bytes stream = DataAndChartStream(BofBody(0x0005), {0, 0, 0, 0, 0, 0, 4, 0, 'D', 'a', 't', 'a'},
                                            {0, 0, 0, 0, 0, 2, 1, 0, 'C'}, {1, 0, 0, 0, 0, 0, 0, 0}, data, chart);
    bool seen = false;
    EXPECT_EQ(LoadStream(stream, 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
                ASSERT_EQ(wb.sheetCount, 2);
                const ChartSpace* c = wb.sheets[1].chart;
                ASSERT_NE(c, nullptr);
                EXPECT_EQ(c->pivotChart, 1);
                ASSERT_NE(c->pivotSource, nullptr);
                EXPECT_EQ(std::string(c->pivotSource), k.source);
                // Drawing copies the model: the copy owns its own name.
                ChartSpace* copy = ChartSpace_Clone(c);
                ASSERT_NE(copy, nullptr);
                EXPECT_NE(copy->pivotSource, c->pivotSource);
                EXPECT_STREQ(copy->pivotSource, c->pivotSource);
                // The copy is deleted before the checks go on. If both shared the name, it would
                // be freed here and again with the workbook.
                ChartSpace_Delete(copy);
                ASSERT_EQ(c->seriesCount, 2);
                for (int i = 0; i < 2; ++i) {
                  const ChartSeriesData& d = c->series[i].data;
                  const std::vector<double>& want = k.values[static_cast<size_t>(i)];
                  ASSERT_EQ(d.points.size(), want.size()) << i;
                  for (size_t p = 0; p < want.size(); ++p) {
                    EXPECT_EQ(d.points[p].missing, want[p] == kNone ? 1 : 0) << i;
                    if (want[p] != kNone) {
                      EXPECT_EQ(d.points[p].y, want[p]) << i;
                    }
                    ASSERT_EQ(d.levels.size(), 1u);
                    ASSERT_NE(d.levels[0][p], nullptr);
                    EXPECT_STREQ(d.levels[0][p], names[p]);
                  }
                  // The values rise from row to row, so the last one is the maximum. Where all
                  // points are missing there is no maximum to compare.
                  if (!want.empty() && want.back() != kNone) {
                    EXPECT_EQ(d.yMax, want.back()) << i;
                  }
                }
                seen = true;
              }),
              VK_SUCCESS);
    EXPECT_TRUE(seen);
  }
}

// An OfficeArt header is 8 bytes: version and instance together in 16 bits, the type in 16 and the
// body length in 32. A container is the same thing with other records as its body, so calls can be
// nested.
Bytes Art(uint16_t verInstance, uint16_t type, const Bytes& body) {
  return Join({Le16Bytes(verInstance), Le16Bytes(type), Le32Bytes(static_cast<uint32_t>(body.size())), body});
}
Bytes ShapeContainer(uint16_t shapeType, uint16_t row) {
  // The shape type sits above the four version bits: type 1 gives 1 << 4 | 2 = 0x12. The anchor
  // that follows covers columns 1 to 3 and the rows from row to row + 2.
  return Art(0x000F, 0xF004,
             Join({Art(static_cast<uint16_t>(shapeType << 4 | 2), 0xF00A, Join({Le32Bytes(1025), Le32Bytes(0xA00)})),
                   Art(0, 0xF010, Join({Le16Bytes(0), Le16Bytes(1), Le16Bytes(0), Le16Bytes(row), Le16Bytes(0),
                                        Le16Bytes(3), Le16Bytes(0), Le16Bytes(static_cast<uint16_t>(row + 2)),
                                        Le16Bytes(0)}))}));
}
// The extra records come behind the drawing in the given order, which matters because a text
// record belongs to the shape before it and its CONTINUE records belong to the text.
Bytes DrawingSheet(const Bytes& art, const std::vector<std::pair<uint16_t, Bytes>>& after = {}) {
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0010));
  PutRecord(&sheet, 0x00EC, art);
  for (const auto& r : after) PutRecord(&sheet, r.first, r.second);
  PutRecord(&sheet, 0x000A, {});
  return OneSheetStream(sheet);
}

// OfficeArt shapes bounded by what the records hold, TXO and NOTE edge cases.
TEST(XlsWorkbookLoadHostile, DrawingRecords) {
  // The first argument is the number of shapes the drawing claims and the second the number it
  // adds. The group's own container counts as a shape too, so two added shapes make three in the
  // model.
  auto drawing = [](int32_t csp, int shapes) {
    Bytes children = Art(0x0010, 0xF008, Join({Le32Bytes(static_cast<uint32_t>(csp)), Le32Bytes(1026)}));
    Bytes group = ShapeContainer(0, 0);
    for (int i = 0; i < shapes; ++i) group = Join({group, ShapeContainer(1, static_cast<uint16_t>(4 * i))});
    return Art(0x000F, 0xF002, Join({children, Art(0x000F, 0xF003, group)}));
  };
  // Object type 25 with id 7. The note below refers to the same id 7, and that is how it finds its
  // shape and passes on that the comment is shown.
  const Bytes obj = Join({Le16Bytes(0x15), Le16Bytes(0x12), Le16Bytes(25), Le16Bytes(7), Le16Bytes(0x4011),
                          Bytes(12, 0), Bytes(4, 0)});
  // The text length 4 is at byte 10 and the size of the run table, 16, at byte 12. The variants
  // below change exactly these two bytes.
  const Bytes txo = Join({Le16Bytes(0x0002), Le16Bytes(0), Bytes(6, 0), Le16Bytes(4), Le16Bytes(16), Bytes(2, 0),
                          Le16Bytes(0)});
  const Bytes text = {0, 'N', 'o', 't', 'e'};
  // Two entries of 8 bytes: one for the characters from 0 on, and one at position 4, the end of
  // the text.
  const Bytes runs = Join({Le16Bytes(0), Le16Bytes(0), Bytes(4, 0), Le16Bytes(4), Le16Bytes(0), Bytes(4, 0)});
  const Bytes note = Join({Le16Bytes(1), Le16Bytes(1), Le16Bytes(0x0002), Le16Bytes(7), Xlu("me")});
  Bytes txoShortRuns = txo;
  // A run entry takes 8 bytes, so 12 cannot be a whole number of them, and the record is refused.
  txoShortRuns[12] = 12;
  Bytes txoEmpty = txo;
  txoEmpty[10] = 0;
  // LibreOffice writes a run table of one 8-byte entry.
  Bytes txoOneRun = txo;
  txoOneRun[12] = 8;
  const struct {
    const char* label;
    Bytes stream;
    int status;
    int32_t shapes;
  } cases[] = {
      {"FDG of 3 with 2 shapes", DrawingSheet(drawing(3, 2)), VK_SUCCESS, 3},
      // LibreOffice counts fewer shapes than it stores: the array grows.
      {"FDG of 2 with 3 shapes", DrawingSheet(drawing(2, 2)), VK_SUCCESS, 3},
      {"FDG of 0 with 5 shapes", DrawingSheet(drawing(0, 4)), VK_SUCCESS, 5},
      // Bounded by the bytes of the drawing records: allocated small, loaded.
      {"FDG csp of 2^31", DrawingSheet(drawing(INT32_MAX, 1)), VK_SUCCESS, 2},
      {"group before the FDG", DrawingSheet(Art(0x000F, 0xF002, Art(0x000F, 0xF003, ShapeContainer(0, 0)))),
       VK_ERR_FORMAT, -1},
      {"comment", DrawingSheet(drawing(3, 2), {{0x005D, obj}, {0x01B6, txo}, {0x003C, text}, {0x003C, runs},
                                               {0x001C, note}}),
       VK_SUCCESS, 3},
      {"TXO runs of 12 bytes", DrawingSheet(drawing(3, 2), {{0x01B6, txoShortRuns}, {0x003C, text}}), VK_ERR_FORMAT, -1},
      {"TXO without text", DrawingSheet(drawing(3, 2), {{0x01B6, txoEmpty}}), VK_SUCCESS, 3},
      {"TXO of a one-entry run table", DrawingSheet(drawing(3, 2), {{0x005D, obj}, {0x01B6, txoOneRun}, {0x003C, text},
                                                                    {0x003C, Bytes(8, 0)}}),
       VK_SUCCESS, 3},
      {"TXO before any shape", DrawingSheet(Bytes(), {{0x01B6, txo}}), VK_ERR_FORMAT, -1},
      {"NOTE of no shape", DrawingSheet(drawing(3, 2), {{0x001C, note}}), VK_SUCCESS, 3},
  };
  for (const auto& c : cases) {
    int32_t shapes = -1;
    std::string comment;
    int32_t shown = -1;
    const int status = LoadStream(c.stream, 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
      const XlsDrawing* d = wb.sheets[0].drawing;
      // current is an index, so one is added to get the count; a sheet without a drawing gives -1.
      shapes = d ? d->current + 1 : -1;
      for (int32_t i = 0; d && d->shapes && i <= d->current && i < d->capacity; ++i)
        if (d->shapes[i].textBox && d->shapes[i].textBox->text) {
          comment = d->shapes[i].textBox->text;
          shown = d->shapes[i].textBox->shown;
        }
    });
    EXPECT_EQ(status, c.status) << c.label;
    if (c.status == VK_SUCCESS) {
      // The number of shapes is checked for accepted streams only, since a refused one promises
      // nothing about its model.
      EXPECT_EQ(shapes, c.shapes) << c.label;
    }
    if (std::string(c.label) == "comment") {
      EXPECT_EQ(comment, "Note") << c.label;
      EXPECT_EQ(shown, 1) << c.label;
    }
    if (std::string(c.label) == "TXO of a one-entry run table") EXPECT_EQ(comment, "Note") << c.label;
  }
}

// A BIFF5 workbook: a worksheet and a chart sheet whose series name, values
// and categories are BIFF5 3-D tokens (sheet index after the EXTERNSHEET
// index and 8 reserved bytes, relative flags in the row, 8-bit columns).
Bytes Biff5Ref3d(uint8_t token, uint16_t sheet, uint16_t row, uint8_t column) {
  return Join({Bytes{token}, Le16Bytes(0xFFFF), Bytes(8, 0), Le16Bytes(sheet), Le16Bytes(sheet), Le16Bytes(row),
               Bytes{column}});
}
Bytes Biff5Area3d(uint16_t sheet, uint16_t row1, uint16_t row2, uint8_t col1, uint8_t col2) {
  // The token takes 21 bytes, and the last is the second column. The case that is cut to 20 bytes
  // lacks exactly that one.
  return Join({Bytes{0x3B}, Le16Bytes(0xFFFF), Bytes(8, 0), Le16Bytes(sheet), Le16Bytes(sheet), Le16Bytes(row1),
               Le16Bytes(row2), Bytes{col1, col2}});
}
Bytes Biff5Cut(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }
// The same token with EXTERNSHEET index 1: a reference into another workbook.
Bytes Biff5OtherBook(Bytes token) {
  // The token is taken by value, so the change does not affect the caller's bytes. The index was
  // 0xFFFF, which stands for the workbook itself.
  token[1] = 1;
  token[2] = 0;
  return token;
}
Bytes Biff5Brai(uint8_t id, const Bytes& tokens) {
  // The id says what the formula is for: 0 the series name, 1 the values and 2 the categories. The
  // token length is written from the tokens given, so a shortened token has a matching length and
  // is wrong only in itself.
  return Join({Bytes{id, 2, 0, 0, 0, 0}, Le16Bytes(static_cast<uint16_t>(tokens.size())), tokens});
}

Bytes Biff5ChartBook(const std::vector<Bytes>& brais) {
  const Bytes bof5 = {0x00, 0x05, 0x05, 0x00, 0xBB, 0x0D, 0xCB, 0x07};
  Bytes sheetBof = bof5, chartBof = bof5;
  // The three BOF bodies differ in this one byte, the kind of substream: 5 for the globals, 0x10
  // for the worksheet and 0x20 for the chart.
  sheetBof[2] = 0x10;
  chartBof[2] = 0x20;
  Bytes data;
  PutRecord(&data, 0x0809, sheetBof);
  PutRecord(&data, 0x0204, {0, 0, 0, 0, 15, 0, 5, 0, 'S', 'a', 'l', 'e', 's'});
  for (uint16_t row = 1; row < 4; ++row) {
    // Rows 1 to 3 have the labels "b", "c" and "d" in column A and 10, 20 and 30 in column B, with
    // "Sales" above them in A1.
    PutRecord(&data, 0x0204, {static_cast<uint8_t>(row), 0, 0, 0, 15, 0, 1, 0, static_cast<uint8_t>('a' + row)});
    Bytes number = {static_cast<uint8_t>(row), 0, 1, 0, 15, 0};
    const double value = 10.0 * row;
    const uint8_t* v = reinterpret_cast<const uint8_t*>(&value);
    number.insert(number.end(), v, v + 8);
    PutRecord(&data, 0x0203, number);
  }
  PutRecord(&data, 0x000A, {});
  Bytes chart;
  PutRecord(&chart, 0x0809, chartBof);
  PutRecord(&chart, 0x1003, Bytes(12, 0));
  PutRecord(&chart, 0x1033, {});
  for (const Bytes& b : brais) PutRecord(&chart, 0x1051, b);
  PutRecord(&chart, 0x1034, {});
  PutRecord(&chart, 0x000A, {});
  return DataAndChartStream(bof5, {0, 0, 0, 0, 0, 0, 1, 'S'}, {0, 0, 0, 0, 0, 2, 1, 'C'}, {2, 3, 'S'}, data, chart);
}

TEST(XlsWorkbookLoadHostile, Biff5ChartValuesFromTheCellsTheyName) {
  // Name $A$1, values $B$2:$B$4, categories A2:A4 relative (row and column
  // flags in each row field), inside parentheses.
  const uint16_t relative = 0xC000;
  // The two top bits of a row field say that row and column are relative, so 1 | 0xC000 is row 1,
  // written A2 without dollar signs. They must be masked off, or the row would be 49153. The token
  // 0x15 at the end is the pair of parentheses and changes nothing.
  const Bytes categories = Join({Biff5Area3d(0, 1 | relative, 3 | relative, 0, 0), Bytes{0x15}});
  const Bytes stream = Biff5ChartBook({Biff5Brai(0, Biff5Ref3d(0x3A, 0, 0, 0)), Biff5Brai(1, Biff5Area3d(0, 1, 3, 1, 1)),
                                       Biff5Brai(2, categories)});
  bool seen = false;
  EXPECT_EQ(LoadStream(stream, 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
              ASSERT_EQ(wb.biff5, 1);
              ASSERT_EQ(wb.sheetCount, 2);
              const ChartSpace* c = wb.sheets[1].chart;
              ASSERT_NE(c, nullptr);
              ASSERT_EQ(c->seriesCount, 1);
              const ChartSeries& s = c->series[0];
              EXPECT_STREQ(s.nameRange.sheet, "S");
              EXPECT_STREQ(s.nameRange.text, "$A$1");
              EXPECT_STREQ(s.name, "Sales");
              EXPECT_STREQ(s.data.valueRange.sheet, "S");
              EXPECT_STREQ(s.data.valueRange.text, "$B$2:$B$4");
              EXPECT_STREQ(s.data.categoryRange.text, "A2:A4");
              ASSERT_EQ(s.data.points.size(), 3u);
              for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s.data.points[i].y, 10.0 * (i + 1));
              ASSERT_FALSE(s.data.levels.empty());
              ASSERT_EQ(s.data.levels[0].size(), 3u);
              // The third category comes from row 3, whose label is 'a' + 3 = "d".
              EXPECT_STREQ(s.data.levels[0][2], "d");
              seen = true;
            }),
            VK_SUCCESS);
  EXPECT_TRUE(seen);
  // A deleted sheet (index 0xFFFF) names nothing; a token cut short fails.
  const struct {
    const char* label;
    Bytes tokens;
    int status;
  } cases[] = {
      {"deleted sheet", Biff5Area3d(0xFFFF, 1, 3, 1, 1), VK_SUCCESS},
      {"other workbook", Biff5OtherBook(Biff5Area3d(0, 1, 3, 1, 1)), VK_SUCCESS},
      {"area cut short", Biff5Cut(Biff5Area3d(0, 1, 3, 1, 1), 20), VK_ERR_FORMAT},
      {"ref cut short", Biff5Cut(Biff5Ref3d(0x3A, 0, 0, 0), 12), VK_ERR_FORMAT},
      {"2-D tokens skipped", Join({Bytes{0x25, 1, 0, 3, 0, 1, 1}, Biff5Area3d(0, 1, 3, 1, 1)}), VK_SUCCESS},
  };
  for (const auto& k : cases) {
    // The marker "-" remains when the series has no valid range, so a reference that is skipped
    // can be told from one with an empty text.
    std::string values = "-";
    EXPECT_EQ(LoadStream(Biff5ChartBook({Biff5Brai(1, k.tokens)}), 0, nullptr, nullptr,
                         [&](const XlsWorkbook& wb) {
                           const ChartSpace* c = wb.sheetCount == 2 ? wb.sheets[1].chart : nullptr;
                           if (c && c->seriesCount == 1 && c->series[0].data.valueRange.valid)
                             values = c->series[0].data.valueRange.text;
                         }),
              k.status)
        << k.label;
    const bool none = std::string(k.label) == "deleted sheet" || std::string(k.label) == "other workbook";
    if (k.status == VK_SUCCESS) EXPECT_EQ(values, none ? "-" : "$B$2:$B$4") << k.label;
  }
}

// A BIFF5 workbook of one sheet: globals with an 8-bit BOUNDSHEET.
Bytes Biff5Stream(const Bytes& sheetRecords) {
  const Bytes bof5 = {0x00, 0x05, 0x05, 0x00, 0xBB, 0x0D, 0xCB, 0x07};
  Bytes globals;
  PutRecord(&globals, 0x0809, bof5);
  // As with the BIFF8 streams, the position is filled in once the length of the globals is known.
  // The sheet name here has no option byte, because BIFF5 texts are plain 8-bit characters.
  const size_t at = globals.size();
  PutRecord(&globals, 0x0085, {0, 0, 0, 0, 0, 0, 1, 'S'});
  PutRecord(&globals, 0x000A, {});
  const uint32_t where = static_cast<uint32_t>(globals.size());
  for (int i = 0; i < 4; ++i) globals[at + 4 + i] = static_cast<uint8_t>(where >> (8 * i));
  Bytes sheetBof = bof5;
  sheetBof[2] = 0x10;
  // BOF and EOF of the sheet are added here, so callers pass just the records between them.
  PutRecord(&globals, 0x0809, sheetBof);
  globals.insert(globals.end(), sheetRecords.begin(), sheetRecords.end());
  PutRecord(&globals, 0x000A, {});
  return globals;
}

// LABEL and STRING texts that go on in CONTINUE records: each part starts
// with its option byte, so 8-bit and 16-bit characters may alternate; the
// declared count bounds the reading.
TEST(XlsWorkbookLoadHostile, CellTextsContinuedInContinueRecords) {
  // The count is the declared length of the whole text, and first is what this record has of it:
  // the option byte and the characters that fit.
  auto label = [](uint16_t count, const Bytes& first) {
    return Join({Bytes{0, 0, 0, 0, 15, 0}, Le16Bytes(count), first});
  };
  // A formula in row 1 whose result is a string: the bytes 0xFFFF mark a result that is not a
  // number, and the text itself comes in the STRING record that follows.
  const Bytes formula = Join({Bytes{1, 0, 0, 0, 15, 0}, Bytes{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}, Bytes(6, 0)});
  // In the first case 5 characters are declared: 'a' and 'b' come as bytes, then the option byte 1
  // switches to 16-bit units for 'c', U+00E9 and U+2020. The declared count decides when to stop,
  // so surplus characters are ignored and too few are an error.
  const struct {
    const char* label;
    std::vector<std::pair<uint16_t, Bytes>> records;
    int status;
    const char* text;  // of the cell at (row 0 or 1, column 0)
  } cases[] = {
      {"8-bit then 16-bit", {{0x0204, label(5, {0, 'a', 'b'})}, {0x003C, {1, 'c', 0, 0xE9, 0, 0x20, 0x20}}}, VK_SUCCESS,
       "abc\xC3\xA9\xE2\x80\xA0"},
      {"16-bit then 8-bit", {{0x0204, label(3, {1, 'x', 0})}, {0x003C, {0, 'y', 'z'}}}, VK_SUCCESS, "xyz"},
      {"header only in the record", {{0x0204, label(2, {0})}, {0x003C, {0, 'o', 'k'}}}, VK_SUCCESS, "ok"},
      {"three parts", {{0x0204, label(3, {0, 'a'})}, {0x003C, {0, 'b'}}, {0x003C, {0, 'c'}}}, VK_SUCCESS, "abc"},
      {"empty part between", {{0x0204, label(2, {0, 'a'})}, {0x003C, {}}, {0x003C, {0, 'b'}}}, VK_SUCCESS, "ab"},
      // Bytes that look like an OfficeArt header are text, not drawing.
      {"drawing-like part", {{0x0204, label(8, {0, 'a'})}, {0x003C, {0, 'x', 0x0F, 0xF0, 'y', 'z', 'w', 'v'}}},
       VK_SUCCESS, "ax\x0F\xC3\xB0yzwv"},
      {"beyond the declared count", {{0x0204, label(2, {0, 'a'})}, {0x003C, {0, 'b', 'c', 'd'}}}, VK_SUCCESS, "ab"},
      {"count beyond the parts", {{0x0204, label(9, {0, 'a'})}, {0x003C, {0, 'b'}}}, VK_ERR_FILE_READ, nullptr},
      {"16-bit character split", {{0x0204, label(2, {1, 'a', 0, 'b'})}, {0x003C, {1, 0, 'c', 0}}}, VK_ERR_FILE_READ,
       nullptr},
      {"no part", {{0x0204, label(3, {0, 'a'})}}, VK_ERR_FILE_READ, nullptr},
      {"STRING continued", {{0x0006, formula}, {0x0207, Join({Le16Bytes(4), Bytes{0, 'l', 'o'}})}, {0x003C, {1, 'n', 0, 'g', 0}}},
       VK_SUCCESS, "long"},
  };
  for (const auto& c : cases) {
    Bytes sheet;
    PutRecord(&sheet, 0x0809, BofBody(0x0010));
    for (const auto& r : c.records) PutRecord(&sheet, r.first, r.second);
    PutRecord(&sheet, 0x000A, {});
    std::string text = "(none)";
    const int status = LoadStream(OneSheetStream(sheet), 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
      const XlsSheet& s = wb.sheets[0];
      for (int32_t i = 0; s.cells && i < s.cellCount; ++i) {
        const char* t = XlsCellText(&s.cellTexts, s.cells[i]);
        // The texts under test are in column 0; the row is 0 for a label and 1 for the formula.
        if (s.cells[i].column == 0 && t) text = t;
      }
      // A CONTINUE record can also belong to a drawing. No shape may come out of these, even where
      // the bytes look like an OfficeArt header.
      EXPECT_EQ(s.drawing ? s.drawing->current : -1, -1) << c.label;
    });
    EXPECT_EQ(status, c.status) << c.label;
    if (c.text) EXPECT_EQ(text, c.text) << c.label;
  }
  // BIFF5: 8-bit characters go on in the CONTINUE record with no option byte.
  Bytes sheet5;
  PutRecord(&sheet5, 0x0204, Join({Bytes{0, 0, 0, 0, 15, 0}, Le16Bytes(4), Bytes{'a', 'b'}}));
  // The first byte of the second record is already a character. Taking it for an option byte would
  // lose the 'c'.
  PutRecord(&sheet5, 0x003C, {'c', 0xE9});
  std::string text5;
  EXPECT_EQ(LoadStream(Biff5Stream(sheet5), 0, nullptr, nullptr,
                       [&](const XlsWorkbook& wb) {
                         const XlsSheet& s = wb.sheets[0];
                         const char* t = s.cells && s.cellCount == 1 ? XlsCellText(&s.cellTexts, s.cells[0]) : nullptr;
                         if (t) text5 = t;
                       }),
            VK_SUCCESS);
  EXPECT_EQ(text5, "abc\xC3\xA9");
  // The reader itself with parts the caller gives.
  const uint8_t body[] = {3, 0, 0, 'a'};
  const uint8_t part[] = {1, 'b', 0, 'c', 0};
  const XlsBytePart parts[] = {{part, sizeof part}};
  char* out = nullptr;
  ASSERT_EQ(XlsReadCellStringParts(body, sizeof body, 0, 0, parts, 1, &out), VK_SUCCESS);
  EXPECT_STREQ(out, "abc");
  V_LocalFree(out, __LINE__, __FILE__);
  // Without a part the text stays incomplete and the call fails. It also has to set the pointer to
  // null, because out still has the address of the text that was just freed.
  EXPECT_EQ(XlsReadCellStringParts(body, sizeof body, 0, 0, nullptr, 0, &out), VK_ERR_FILE_READ);
  EXPECT_EQ(out, nullptr);
}

Bytes Object5(uint16_t type, uint16_t id, uint16_t firstColumn, uint16_t topRow, const Bytes& rest) {
  // The common part of an object is 34 bytes, and the 30-byte object at the end of the test is
  // shorter than that. The box reaches two columns and three rows beyond its start, so a top row
  // of 10 gives the bottom row 13 that the used range must include.
  return Join({Le32Bytes(1), Le16Bytes(type), Le16Bytes(id), Le16Bytes(0x0200), Le16Bytes(firstColumn), Le16Bytes(0),
               Le16Bytes(topRow), Le16Bytes(0), Le16Bytes(static_cast<uint16_t>(firstColumn + 2)), Le16Bytes(0),
               Le16Bytes(static_cast<uint16_t>(topRow + 3)), Le16Bytes(0), Le16Bytes(0), Bytes(6, 0), rest});
}

// BIFF5 objects: lines, fills, pictures (BMP and dropped formats),
// polygons with their points, text and check boxes; the sheet background.
TEST(XlsWorkbookLoadHostile, Biff5ObjectsAndBackgrounds) {
  const Bytes fillLine = {9, 10, 1, 0, 12, 7, 3, 0};  // fill: back, fore, pattern, auto; line: colour, style, weight
  Bytes records;
  PutRecord(&records, 0x005D, Object5(1, 1, 0, 0, {8, 2, 3, 0, 0, 0, 1}));
  PutRecord(&records, 0x005D, Object5(2, 2, 4, 10, Join({fillLine, Le16Bytes(0)})));
  PutRecord(&records, 0x005D, Object5(8, 3, 1, 1, Join({fillLine, Le16Bytes(0), Bytes(4, 0)})));
  // Six bytes of picture data are declared, three of them here. The CONTINUE record brings four
  // more, of which the last is beyond the declared size and is not taken.
  PutRecord(&records, 0x007F, Join({Le16Bytes(9), Le16Bytes(1), Le32Bytes(6), Bytes{1, 2, 3}}));
  PutRecord(&records, 0x003C, {4, 5, 6, 7});
  PutRecord(&records, 0x005D, Object5(8, 4, 1, 1, Join({fillLine, Le16Bytes(0), Bytes(4, 0)})));
  // The object itself stays in the list when its picture has a format that is not kept, so the
  // numbering of the later objects does not change.
  PutRecord(&records, 0x007F, Join({Le16Bytes(14), Le16Bytes(1), Le32Bytes(2), Bytes{1, 2}}));
  // The 3 at the end is the number of points, whose coordinates come as pairs in the record that
  // follows: (1, 2), (3, 4) and (5, 6).
  PutRecord(&records, 0x005D, Object5(9, 5, 1, 1, Join({fillLine, Le16Bytes(0), Le16Bytes(1), Bytes(10, 0), Le16Bytes(3)})));
  PutRecord(&records, 0x00A9, Join({Le16Bytes(1), Le16Bytes(2), Le16Bytes(3), Le16Bytes(4), Le16Bytes(5), Le16Bytes(6)}));
  // Five characters of text and 16 bytes of runs, which makes two runs of 8 bytes. In the
  // alignment 0x0012, bits 1 to 3 and bits 4 to 6 each hold a 1, for the horizontal and the
  // vertical direction.
  Bytes textPart = Join({Le16Bytes(5), Le16Bytes(0), Le16Bytes(16), Bytes(4, 0), Le16Bytes(0x0012), Le16Bytes(0),
                         Bytes(12, 0)});
  PutRecord(&records, 0x005D, Object5(6, 6, 1, 1, Join({fillLine, Le16Bytes(0), textPart, Bytes{'H', 'e', 'l', 'l', 0xE9, 0},
                                                        Bytes(16, 0)})));
  PutRecord(&records, 0x005D, Object5(11, 7, 1, 1, Join({fillLine, Le16Bytes(0), Bytes(32, 0), Le16Bytes(0), Le16Bytes(0),
                                                         Le16Bytes(3), Bytes{'Y', 'e', 's', 0}, Le16Bytes(1), Bytes(4, 0),
                                                         Le16Bytes(1)})));
  bool inspected = false;
  EXPECT_EQ(LoadStream(Biff5Stream(records), 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
              ASSERT_EQ(wb.biff5, 1);
              const XlsSheet& s = wb.sheets[0];
              ASSERT_EQ(s.objectCount, 7);
              const XlsObject5* o = s.objects;
              EXPECT_EQ(o[0].lineStyle, 2);
              EXPECT_EQ(o[0].lineWidth, 3);
              EXPECT_EQ(o[0].extra, 1);
              EXPECT_EQ(o[1].lineStyle, 0);  // style 7 is drawn solid
              EXPECT_EQ(o[1].fillKind, 0);
              EXPECT_EQ(o[1].visible, 1);
              ASSERT_NE(o[2].picture, nullptr);
              // The record stores a bitmap without a file header. The 14 bytes of a BMP file
              // header are put in front, so the picture data starts at 14 and its sixth byte is at
              // 14 + 5.
              EXPECT_EQ(o[2].picture->size, 14 + 6);  // the CONTINUE part joined
              EXPECT_EQ(o[2].picture->data[0], 'B');
              EXPECT_EQ(o[2].picture->data[14 + 5], 6);
              EXPECT_EQ(o[3].picture, nullptr);  // format 14 is dropped
              ASSERT_NE(o[4].polygon, nullptr);
              EXPECT_EQ(o[4].polygon->closed, 1);
              EXPECT_EQ(o[4].polygon->pointCount, 3);
              EXPECT_EQ(o[4].polygon->points[5], 6);
              ASSERT_NE(o[5].textBox.text, nullptr);
              EXPECT_STREQ(o[5].textBox.text, "Hell\xC3\xA9");
              EXPECT_EQ(o[5].textBox.horizontal, 1);
              EXPECT_EQ(o[5].textBox.vertical, 1);
              EXPECT_EQ(o[5].textBox.runCount, 2);
              ASSERT_NE(o[6].control, nullptr);
              EXPECT_STREQ(o[6].textBox.text, "Yes");
              EXPECT_EQ(o[6].control->state, 1);
              EXPECT_EQ(o[6].control->look3d, 0);
              EXPECT_GE(s.usedRange[1], 13);  // the rectangle's bottom row
              inspected = true;
            }),
            VK_SUCCESS);
  EXPECT_TRUE(inspected);
  Bytes shortObject;
  PutRecord(&shortObject, 0x005D, Bytes(30, 0));
  EXPECT_EQ(LoadStream(Biff5Stream(shortObject)), VK_ERR_INVALID_PARAMETER);
  // A BITMAP background with its CONTINUE part becomes a BMP file.
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0010));
  // 100 bytes are declared, but the two records together bring 4 + 2. The resulting size follows
  // what is there, 6 bytes behind the 14 of the file header.
  PutRecord(&sheet, 0x00E9, Join({Le16Bytes(9), Le16Bytes(1), Le32Bytes(100), Bytes{1, 2, 3, 4}}));
  PutRecord(&sheet, 0x003C, {5, 6});
  PutRecord(&sheet, 0x000A, {});
  int32_t size = 0;
  EXPECT_EQ(LoadStream(OneSheetStream(sheet), 0, nullptr, nullptr,
                       [&](const XlsWorkbook& wb) { size = wb.sheets[0].backgroundPictureSize; }),
            VK_SUCCESS);
  EXPECT_EQ(size, 14 + 6);
}

// The globals loop: what starts the stream, empty workbooks, skipped
// substreams and short records.
TEST(XlsWorkbookLoadHostile, GlobalsEdgeCases) {
  Bytes worksheetFirst;
  PutRecord(&worksheetFirst, 0x0809, BofBody(0x0010));
  PutRecord(&worksheetFirst, 0x000A, {});
  Bytes noSheets;
  PutRecord(&noSheets, 0x0809, BofBody(0x0005));
  PutRecord(&noSheets, 0x0022, {1, 0});
  PutRecord(&noSheets, 0x000A, {});
  Bytes shortDate = noSheets;
  // The DATE1904 record starts at 20, right behind the BOF. Its length byte at 22 is set to 1 and
  // the second data byte at 25 is removed, so header and body agree and the record is short but
  // well framed.
  shortDate[20 + 2] = 1;  // DATE1904 of 1 byte
  shortDate.erase(shortDate.begin() + 20 + 5);
  Bytes module;
  PutRecord(&module, 0x0809, BofBody(0x0006));
  PutRecord(&module, 0x000A, {});
  const struct {
    const char* label;
    Bytes stream;
    int status;
    int32_t sheets;
  } cases[] = {
      {"worksheet BOF first", worksheetFirst, VK_ERR_FORMAT, 0},
      {"no BOUNDSHEET", noSheets, VK_SUCCESS, 0},
      {"DATE1904 of one byte", shortDate, VK_ERR_FILE_READ, 0},
      {"a Visual Basic module is skipped", OneSheetStream(module), VK_SUCCESS, 0},
  };
  for (const auto& c : cases) {
    // With no sheets the inspection does not run and both values stay -1, so the checks below ask
    // for "at most" and not for an exact number.
    int32_t sheets = -1, visible = -1;
    const int status = LoadStream(c.stream, 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
      sheets = wb.sheetCount;
      visible = wb.visibleCount;
    });
    EXPECT_EQ(status, c.status) << c.label;
    if (c.status == VK_SUCCESS) {
      EXPECT_LE(sheets, c.sheets) << c.label;  // no sheets: the inspection is not even called
      EXPECT_LE(visible, 0) << c.label;
    }
  }
}

// Column infos and merged ranges that reach row and column 65535 would make
// tens of millions of pages: refused, not allocated.
TEST(XlsWorkbookLoadHostile, PageCountIsBounded) {
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0010));
  // A column record from 0 to 65535 with the largest width, and below it a merged range over all
  // rows and columns. Neither needs a cell, so a stream of a few bytes asks for the largest
  // possible area.
  PutRecord(&sheet, 0x007D, Join({Le16Bytes(0), Le16Bytes(0xFFFF), Le16Bytes(0xFFFF), Le16Bytes(15), Le16Bytes(0),
                                  Le16Bytes(0)}));
  PutRecord(&sheet, 0x00E5, Join({Le16Bytes(1), Le16Bytes(0), Le16Bytes(0xFFFF), Le16Bytes(0), Le16Bytes(0xFFFF)}));
  PutRecord(&sheet, 0x000A, {});
  EXPECT_EQ(LoadStream(OneSheetStream(sheet), 2), VK_ERR_FORMAT);
  EXPECT_EQ(LoadStream(OneSheetStream(sheet), 0), VK_SUCCESS);  // one page per sheet
}

// Thousands of column infos and merged ranges with thousands of cells stay
// linear: the first info over a column and the first range over a cell win,
// in record order, as with a few of them.
TEST(XlsWorkbookLoadHostile, ManyColumnInfosAndMergedRanges) {
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0010));
  // The first record hides columns 0 to 255; the later ones show columns up to 300 again. Columns
  // 10 and 255 must stay hidden because the first record wins, 256 to 300 are shown, and 400 is
  // covered by none.
  for (uint16_t i = 0; i < 3000; ++i)  // overlapping: 0-255 hidden first, then others
    PutRecord(&sheet, 0x007D, Join({Le16Bytes(i == 0 ? 0 : i % 200), Le16Bytes(i == 0 ? 255 : 300), Le16Bytes(4000),
                                    Le16Bytes(15), Le16Bytes(i == 0 ? 1 : 0), Le16Bytes(0)}));
  PutRecord(&sheet, 0x007D, Join({Le16Bytes(256), Le16Bytes(260), Le16Bytes(4000), Le16Bytes(15), Le16Bytes(0),
                                  Le16Bytes(0)}));
  for (uint16_t block = 0; block < 8; ++block) {
    Bytes ranges = Le16Bytes(1000);
    for (uint16_t i = 0; i < 1000; ++i) {
      // Range number k covers rows 2k and 2k + 1: block 1 with i = 0 starts at row 2000 and is
      // range 1000. The 8000 ranges together end at row 15999.
      const uint16_t row = static_cast<uint16_t>(block * 2000 + 2 * i);
      ranges = Join({ranges, Le16Bytes(row), Le16Bytes(static_cast<uint16_t>(row + 1)), Le16Bytes(250),
                     Le16Bytes(251)});
    }
    PutRecord(&sheet, 0x00E5, ranges);
  }
  for (uint16_t r = 0; r < 4000; ++r)
    PutRecord(&sheet, 0x0201, Join({Le16Bytes(r), Le16Bytes(250), Le16Bytes(15)}));
  // Numbers on the last row a range covers and past it (the row index ends there).
  for (uint16_t r : {uint16_t(15999), uint16_t(16000), uint16_t(65535)})
    PutRecord(&sheet, 0x0203, Join({Le16Bytes(r), Le16Bytes(250), Le16Bytes(15), Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}}));
  PutRecord(&sheet, 0x000A, {});
  bool inspected = false;
  EXPECT_EQ(LoadStream(OneSheetStream(sheet), 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
              const XlsSheet& s = wb.sheets[0];
              EXPECT_TRUE(s.ColumnHidden(10));
              EXPECT_TRUE(s.ColumnHidden(255));
              EXPECT_FALSE(s.ColumnHidden(256));
              EXPECT_FALSE(s.ColumnHidden(300));
              EXPECT_FALSE(s.ColumnHidden(400));
              ASSERT_EQ(s.cellCount, 4003);
              // The first 4000 cells are the blank ones in rows 0 to 3999, so cell 4000 is the
              // number in row 15999 and belongs to the last range, 7999. The same rule puts cell
              // 2001, in row 2001, into range 1000.
              EXPECT_EQ(XlsCellMergedRange(&s, s.cells[4000]), 7999);
              EXPECT_EQ(XlsCellMergedRange(&s, s.cells[4001]), -1);
              EXPECT_EQ(XlsCellMergedRange(&s, s.cells[4002]), -1);
              EXPECT_EQ(XlsCellMergedRange(&s, s.cells[0]), 0);
              EXPECT_EQ(XlsCellMergedRange(&s, s.cells[1]), 0);
              EXPECT_EQ(XlsCellMergedRange(&s, s.cells[2]), 1);
              EXPECT_EQ(XlsCellMergedRange(&s, s.cells[2001]), 1000);
              // The range is looked up by the cell's place in the sheet's array. A copy has the
              // same row and column but no such place, so callers must pass the sheet's own cell
              // and not a copied one.
              const XlsCell copy = s.cells[0];  // not one of the sheet's cells
              EXPECT_EQ(XlsCellMergedRange(&s, copy), -1);
              inspected = true;
            }),
            VK_SUCCESS);
  EXPECT_TRUE(inspected);
}

// The format has 256 columns (A to IV): a cell record past the last one,
// single or a MULRK / MULBLANK run reaching past it, is no cell of the sheet
// and does not widen it; the last column itself is read.
TEST(XlsWorkbookLoadHostile, CellsPastTheLastColumnAreSkipped) {
  const Bytes one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0010));
  PutRecord(&sheet, 0x0203, Join({Le16Bytes(0), Le16Bytes(255), Le16Bytes(15), one}));
  PutRecord(&sheet, 0x0203, Join({Le16Bytes(1), Le16Bytes(256), Le16Bytes(15), one}));
  PutRecord(&sheet, 0x0203, Join({Le16Bytes(2), Le16Bytes(0xFFFF), Le16Bytes(15), one}));
  // This run covers columns 254 to 256. Because it reaches past the last column it is dropped as a
  // whole, including the two cells that would have fitted. The shorter run in row 4 is kept, which
  // makes three cells with the number in column 255.
  PutRecord(&sheet, 0x00BE, Join({Le16Bytes(3), Le16Bytes(254), Le16Bytes(15), Le16Bytes(15), Le16Bytes(15),
                                  Le16Bytes(256)}));
  PutRecord(&sheet, 0x00BE, Join({Le16Bytes(4), Le16Bytes(10), Le16Bytes(15), Le16Bytes(15), Le16Bytes(11)}));
  PutRecord(&sheet, 0x000A, {});
  bool inspected = false;
  EXPECT_EQ(LoadStream(OneSheetStream(sheet), 0, nullptr, nullptr, [&](const XlsWorkbook& wb) {
              const XlsSheet& s = wb.sheets[0];
              ASSERT_EQ(s.cellCount, 3);
              EXPECT_EQ(s.cells[0].column, 255);
              EXPECT_EQ(s.cells[1].row, 4);
              EXPECT_EQ(s.cells[2].column, 11);
              EXPECT_EQ(s.usedRange[3], 255);
              inspected = true;
            }),
            VK_SUCCESS);
  EXPECT_TRUE(inspected);
}

TEST(XlsWorkbookLoadHostile, FilePassVariants) {
  Bytes sheet;
  PutRecord(&sheet, 0x0809, BofBody(0x0010));
  PutRecord(&sheet, 0x000A, {});
  auto with = [&](const Bytes& filepass) {
    // FILEPASS comes directly behind the BOF. These globals have no sheet, so the status comes
    // from how the protection record is handled.
    Bytes s;
    PutRecord(&s, 0x0809, BofBody(0x0005));
    PutRecord(&s, 0x002F, filepass);
    PutRecord(&s, 0x000A, {});
    return s;
  };
  EXPECT_EQ(LoadStream(with({0, 0, 0x34, 0x12, 0x78, 0x56})), VK_ERR_FORMAT);  // XOR obfuscation
  for (uint16_t major = 0; major < 6; ++major)
    for (uint16_t minor = 0; minor < 4; ++minor) {
      // Type 1 with each pair of version numbers, padded to 54 bytes with a filler. LoadStream
      // supplies no password, so known and unknown versions alike have to end in a negative
      // status.
      Bytes body = {1, 0, static_cast<uint8_t>(major), 0, static_cast<uint8_t>(minor), 0};
      body.resize(54, 0x11);
      EXPECT_LT(LoadStream(with(body)), 0) << major << "." << minor;
    }
  // One byte is not even enough for the 16-bit type field.
  EXPECT_LT(LoadStream(with({1})), 0);
}

TEST(XlsWorkbookLoad, IsWorkbookFile) {
  const std::string path = LoadFixture("fixtures/cells.xls");
  VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
  ASSERT_NE(h, VK_INVALID_RHANDLE);
  // The check leaves the handle open, so the caller closes it in both cases. A picture is reported
  // as a format error, and an invalid handle as an invalid parameter.
  EXPECT_EQ(XlsIsWorkbookFile(h), VK_SUCCESS);
  V_RedirectedClose(h);
  const std::string other = LoadFixture("fixtures/picture.png");
  h = V_RedirectedOpenA(other.c_str(), 0x8000, 0x100);
  ASSERT_NE(h, VK_INVALID_RHANDLE);
  EXPECT_EQ(XlsIsWorkbookFile(h), VK_ERR_FORMAT);
  V_RedirectedClose(h);
  EXPECT_EQ(XlsIsWorkbookFile(VK_INVALID_RHANDLE), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
