/*
 * Writes small .xls workbooks through the document writer's calls and reads them back with
 * separate programs, so the writer is judged by what other readers see. A test begins a writer on
 * the fixture's path, adds pages and then text or shapes, and finishes the writer; only then is
 * the file read. Pages come back as sheets, and text comes back in column 0, with its row derived
 * from the vertical position. Most checks compare the lines printed by a Python xlrd script, while
 * others use LibreOffice conversions or the raw bytes. Missing tools lead to a skip, not a
 * failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cwchar>
#include <sstream>
#include <string>

#include "DocWrt/TxtOrg.h"
#include "DocWrtTestSupport.h"
#include "WriterConsumerSupport.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace {

// Python's xlrd (formatting_info on) lists what it reads, one fact a line.
const char kXlrdScript[] = R"(import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for sheet in book.sheets():
    print("sheet", sheet.name, sheet.nrows, sheet.merged_cells)
    for r in range(sheet.nrows):
        for c in range(sheet.ncols):
            cell = sheet.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_TEXT:
                runs = sheet.rich_text_runlist_map.get((r, c), [])
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                print("cell", r, c, len(cell.value), "runs", len(runs), "height", font.height, "bold", font.bold)
                print("text", cell.value)
)";

// Runs the script on a finished workbook and returns its output split into lines. A sheet gives
// one "sheet" line, then a "cell" and a "text" line per text cell, so the first sheet's first cell
// is at indexes 1 and 2 and its second at 3 and 4. On a nonzero exit code a message goes in front,
// which is why the tests print lines[0] when they fail.
std::vector<std::string> Xlrd(const std::string& path) {
  std::string script = TempPath("read_with_xlrd.py");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python opens it.
  std::ofstream(script) << kXlrdScript;
  int code = -1;
  // Standard error is merged into the output, so a Python traceback ends up in the failure
  // message.
  std::string out = RunCommand("/usr/bin/python3 " + script + " " + path + " 2>&1", &code, 120);
  std::remove(script.c_str());
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    // A last line without a newline is still kept: its end becomes the length of the output, and
    // the step past it ends the loop.
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(at, end - at));
    at = end + 1;
  }
  if (code != 0) lines.insert(lines.begin(), "xlrd failed: " + out);
  return lines;
}

// A page at 96 dpi, as the spreadsheet's row height assumes.
int AddPage96(DocWriterContext* writer) {
  // 8.5 by 11 at 96 dpi is 816 by 1056 pixels. Several tests place text far outside that area on
  // purpose, and it must still reach the sheet.
  DOCWRTEMPTYPAGE page = {{sizeof(DOCWRTEMPTYPAGE), 0}, 8.5, 11.0, 96, 96};
  return V_DocWriterAddEmptyPage(writer, 0, &page, nullptr);
}

// Holds the one output path that a test's writers and readers share. A second Begin in the same
// test writes to the same path, so an earlier workbook has to be read before that.
class XlsWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, and this covers the LibreOffice tests of
    // the fixture too.
    if (!HavePythonModule("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
  }
  // Runs after skipped tests as well; the result is ignored because there may be no file to
  // remove.
  void TearDown() override { std::remove(path_.c_str()); }
  // Starts a writer with the default options. It returns a value, so it can't use the ASSERT
  // macros, which return from the function; it records failures with EXPECT and leaves the null
  // check to the caller.
  DocWriterContext* Begin(uint32_t flags = 0) {
    DOCWRTXLSOPTIONS options;
    std::memset(&options, 0, sizeof options);
    options.Options.uStructSize = sizeof options;
    EXPECT_EQ(VK_SUCCESS, V_DocWriterGetDefaultOptions(DOCUMENTFORMAT_XLS, &options.Options));
    // Set after the defaults are fetched, so that the caller's flags are what the writer gets.
    options.uFlags = flags;
    DocWriterContext* writer = nullptr;
    EXPECT_EQ(VK_SUCCESS,
              V_DocWriterInitA(&writer, path_.c_str(), DOCUMENTFORMAT_XLS, &options.Options, nullptr, nullptr));
    return writer;
  }
  std::string path_ = TempPath("writer.xls");
};

TEST_F(XlsWriterTest, RowsCellsRunsAndSheets) {
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  // Three words of one line, a text 10 pixels lower (same cell), one 40 pixels lower.
  TestWord a{L"alpha", 10, 100, 13}, b{L"beta", 80, 100, 13}, c{L"gamma", 150, 100, 13};
  // The bold word in the middle changes the font twice within one cell. The cell's own font is
  // still that of the first word, hence "bold 0" in the expected line.
  b.bold = true;
  for (const TestWord& w : {a, b, c}) ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, w));
  // 10 pixels is less than one 17-pixel row, so this word joins the cell of the line above and
  // brings its length to 5 + 4 + 5 + 5 letters and 3 spaces, 22 in all.
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"delta", 220, 110, 13}));
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"below", 10, 150, 13}));
  // This page stays empty and must still give a sheet, with 0 rows, so that later pages keep their
  // sheet numbers.
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  // The last character lies outside the 16-bit range and is stored as two units, but Python counts
  // it as one: 5 + 1 + 3 + 1 + 1 = 11.
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"third \u00E9t\u00E9 \U0001F600", 10, 10, 13}));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::vector<std::string> lines = Xlrd(path_);
  // Row of the first text: int((100 - 17) / 17 + 1) - 1 = 4; 40 pixels on, two rows lower.
  std::vector<std::string> expected = {
      "sheet Sheet0 7 []",
      "cell 4 0 22 runs 4 height 195 bold 0",  // 13 px at 96 dpi: int(13 * 72 * 20 / 96) twips
      "text alpha beta gamma delta",
      "cell 6 0 5 runs 0 height 195 bold 0",
      "text below",
      "sheet Sheet1 0 []",
      "sheet Sheet2 1 []",
      "cell 0 0 11 runs 0 height 195 bold 0",
      "text third \u00E9t\u00E9 \U0001F600"};
  // Only as many lines as expected are compared; the min keeps the range inside a shorter result,
  // which then fails as unequal instead of reading past the end.
  EXPECT_EQ(expected, std::vector<std::string>(lines.begin(), lines.begin() + std::min(lines.size(), expected.size())))
      << lines[0];
}

// A row holds its text with the descenders: at least 1.2 times the height
// of the largest font in it, as xlrd reads the row records.
TEST_F(XlsWriterTest, RowsAreTallEnoughForTheirText) {
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  // In twips these are 195, 270 and 390, so the rows must be at least 234, 324 and 468 twips high.
  const int heights[] = {13, 18, 26};
  double y = 100;
  for (int h : heights) {
    ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"gypsy", 10, y, 13}));
    ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"quay", 80, y, h}));  // a larger word later in the row
    // 60 pixels is more than three rows of 17, so the pairs land in separate rows.
    y += 60;
  }
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::string script = TempPath("rows_with_xlrd.py");
  // The script takes the largest of the cell's own font and the fonts of its runs, because the
  // larger second word shows up only in the run list.
  std::ofstream(script) << "import sys, xlrd\n"
                           "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                           "s = book.sheet_by_index(0)\n"
                           "for r in range(s.nrows):\n"
                           "    if s.cell(r, 0).value:\n"
                           "        fonts = [book.font_list[book.xf_list[s.cell(r, 0).xf_index].font_index].height]\n"
                           "        fonts += [book.font_list[i].height for _, i in s.rich_text_runlist_map.get((r, 0), [])]\n"
                           "        print(s.rowinfo_map[r].height, max(fonts), s.cell(r, 0).value)\n";
  int code = -1;
  std::string out = RunCommand("/usr/bin/python3 " + script + " " + path_ + " 2>&1", &code, 120);
  std::remove(script.c_str());
  ASSERT_EQ(0, code) << out;
  int rows = 0;
  std::istringstream lines(out);
  // Reads a row height, a font height and two words per turn. Output of another shape stops the
  // loop early or fails the text check.
  for (int row, font; lines >> row >> font;) {
    std::string a, b;
    lines >> a >> b;
    EXPECT_EQ("gypsy quay", a + " " + b);
    EXPECT_GE(row, font * 12 / 10) << out;
    ++rows;
  }
  // Without this count the test would pass if the script printed nothing.
  EXPECT_EQ(3, rows) << out;
}

// LibreOffice keeps the rows as tall: in its flat spreadsheet the row of a
// 12 pt text is at least 1.2 x 12 pt high, so no descender is clipped.
TEST_F(XlsWriterTest, LibreOfficeKeepsRowsTallEnough) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  // 16 pixels at 96 dpi are 16 * 72 / 96 = 12 points, the size the limit below is built on.
  for (double y : {100.0, 160.0, 220.0}) ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"jolly gypsy", 10, y, 16}));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  const std::string flat = LibreOfficeConvert(path_, "fods", "fods");
  ASSERT_FALSE(flat.empty());
  // Row styles that carry the writer's heights: "style:row-height="N.NNNNin"" (or cm).
  int checked = 0;
  for (size_t at = flat.find("style:row-height=\""); at != std::string::npos;
       at = flat.find("style:row-height=\"", at + 1)) {
    // 18 is the length of the searched text, up to and including the opening quote.
    const size_t start = at + 18;
    const double value = std::atof(flat.c_str() + start);
    const std::string unit = flat.substr(flat.find_first_not_of("0123456789.", start), 2);
    // Converts to points: 0.2in gives 0.2 * 72 = 14.4, and 0.508cm gives the same. A value in any
    // other unit is taken as points already.
    const double points = unit == "in" ? value * 72 : unit == "cm" ? value / 2.54 * 72 : unit == "mm" ? value / 25.4 * 72
                                                                                                      : value;
    // A 17-pixel row is 12.75 points and stays under this limit, while a row that fits the text
    // needs 14.4.
    if (points > 13.0) {  // not the default rows
      EXPECT_GE(points, 1.2 * 12) << flat.substr(at, 40);
      ++checked;
    }
  }
  // At least one row must get past the filter, or the loop has checked nothing.
  EXPECT_GE(checked, 1) << flat.substr(0, 2000);
}

TEST_F(XlsWriterTest, LongRichCellsCrossRecordBoundaries) {
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  // 2,500 words of two letters in alternating fonts on one line: 7,499 characters,
  // 2,500 formatting runs, so text and runs both continue in CONTINUE records.
  for (int i = 0; i < 2500; ++i) {
    // The even words come first and are regular, so the cell's base font is not bold. 2,500 words
    // of 2 letters and 2,499 joining spaces make the 7,499 characters.
    TestWord w{i % 2 ? L"ab" : L"cd", 10.0 + i * 20, 100, 13};
    w.bold = i % 2 == 1;
    ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, w));
  }
  // And a plain 5,000-character cell.
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {std::wstring(5000, L'x'), 10, 200, 13}));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::vector<std::string> lines = Xlrd(path_);
  ASSERT_GE(lines.size(), 5u) << lines[0];
  // At 4 bytes a run, 2,500 runs take 10,000 bytes, more than the 8,224 a single BIFF8 record can
  // hold.
  EXPECT_EQ("cell 4 0 7499 runs 2500 height 195 bold 0", lines[1]);
  EXPECT_EQ("cell 9 0 5000 runs 0 height 195 bold 0", lines[3]);
  EXPECT_EQ(std::string(5000, 'x'), lines[4].substr(5));
}

TEST_F(XlsWriterTest, EmptyWorkbookShapesAndPictures) {
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  // A workbook finished without any page still has one empty sheet, as the format needs at least
  // one.
  EXPECT_EQ((std::vector<std::string>{"sheet Sheet0 0 []"}), Xlrd(path_));

  writer = Begin();
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  LOGPEN pen{0, {2, 0}, 0xFF};
  LOGBRUSH brush{0, 0xFF00, 0};
  VK_POINT a{10, 10}, b{200, 60};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddLine(writer, &a, &b, &pen));
  // The same line drawn backwards, so that an end point above and to the left of the start is
  // covered too.
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddLine(writer, &b, &a, &pen));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddEllipse(writer, &b, 30, 20, &pen, &brush));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddRectangle(writer, &a, &b, &pen, &brush, nullptr));
  BITMAPHANDLE bitmap;
  MakeBitmap(&bitmap, 16, 8, 24);
  // The target is 64 by 32 pixels, four times the bitmap's 16 by 8, so the picture is placed
  // scaled.
  VK_RECT where{300, 300, 364, 332};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddBitmap(writer, &where, &bitmap, 0));
  // Freed before the writer finishes: the picture must reach the file without the caller's bitmap.
  V_FreeBitmap(&bitmap);
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"with shapes", 10, 400, 13}));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::vector<std::string> lines = Xlrd(path_);
  ASSERT_GE(lines.size(), 3u) << lines[0];
  // Shapes and pictures are not cells, so the text is the first cell reported.
  EXPECT_EQ("text with shapes", lines[2]);
  std::string bytes = ReadText(path_);
  EXPECT_NE(std::string::npos, bytes.find("\xFF\xD8\xFF"));  // the JPEG picture is inside

  // Unwritable paths are refused at once.
  DOCWRTXLSOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.Options.uStructSize = sizeof options;
  DocWriterContext* bad = nullptr;
  // The error has to come from the start call itself, before any page is added.
  EXPECT_EQ(VK_ERR_FILE_CREATE,
            V_DocWriterInitA(&bad, "/nonexistent-dir/x.xls", DOCUMENTFORMAT_XLS, &options.Options, nullptr, nullptr));
}

TEST_F(XlsWriterTest, RowsStopAtTheLastRowASheetHas) {
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  // By the row formula this would be past row 117,000. Both words are held at 65535, the last
  // zero-based row, and so meet in one cell: 3 + 1 + 7 = 11 characters.
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"far", 10, 2000000, 13}));
  ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, {L"farther", 10, 3000000, 13}));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::vector<std::string> lines = Xlrd(path_);
  ASSERT_GE(lines.size(), 3u) << lines[0];
  EXPECT_EQ("cell 65535 0 11 runs 2 height 195 bold 0", lines[1]);
  EXPECT_EQ("text far farther", lines[2]);
}

TEST_F(XlsWriterTest, CellsStopAtTheLengthACellHolds) {
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  // 40,000 characters of one line in alternating fonts: cut at 32,767.
  for (int i = 0; i < 400; ++i) {
    TestWord w{std::wstring(99, i % 2 ? L'a' : L'b'), 10.0 + i * 1000, 100, 13};
    w.bold = i % 2 == 1;
    ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, w));
  }
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::vector<std::string> lines = Xlrd(path_);
  ASSERT_GE(lines.size(), 2u) << lines[0];
  // 327 words of 99 letters, with a space after each, fill 32,700 characters. The 328th word gets
  // the remaining 67 and is the last to have a run, so no run may start beyond the cut.
  EXPECT_EQ("cell 4 0 32767 runs 328 height 195 bold 0", lines[1]);
}

TEST_F(XlsWriterTest, LibreOfficeReadsTheSameValues) {
  if (!HaveProgram("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  for (const TestWord& w : TestLines({{L"Name", L"Value"}, {L"first", L"1"}, {L"second", L"\u00E9t\u00E9"}}, 100))
    ASSERT_EQ(VK_SUCCESS, AddTestWord(writer, w));
  // The line adds a drawing next to the cells, which must not disturb the values LibreOffice
  // reads.
  LOGPEN pen{0, {1, 0}, 0};
  VK_POINT a{10, 10}, b{200, 60};
  ASSERT_EQ(VK_SUCCESS, V_DocWriterAddLine(writer, &a, &b, &pen));
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  // The filter numbers select a comma as separator, a double quote as text delimiter and UTF-8 as
  // encoding, which is why the accented letters are compared as UTF-8 bytes.
  std::string csv = LibreOfficeConvert(path_, "csv:\"Text - txt - csv (StarCalc)\":44,34,76", "csv");
  std::vector<std::string> words = WordsOf(csv);
  EXPECT_EQ((std::vector<std::string>{"Name", "Value", "first", "1", "second", "\xC3\xA9t\xC3\xA9"}), words) << csv;
}


TEST_F(XlsWriterTest, RecognisedRunsJoinAsTheirWordsEnd) {
  // A heading read in three looks: "Se", a bold "c" far from it and "tion"
  // say they end inside their word; "tion" ends a word right where "6.2:"
  // starts. The gaps say the opposite of the words.
  DocWriterContext* writer = Begin();
  ASSERT_NE(nullptr, writer);
  ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
  struct Run {
    const wchar_t* text;
    double x;
    int flags;
    bool bold;
  };
  // With 6.5 pixels a letter, "Se" ends at 23, 37 pixels before "c", yet no space may appear
  // there. "tion" ends at 96, exactly where "6.2:" starts, yet a space must. The flags have to win
  // over the gaps both times.
  const Run runs[] = {{L"Se", 10, 4 | kDocWriterRunInWord, false},
                      {L"c", 60, 4 | kDocWriterRunInWord, true},
                      {L"tion", 70, 4 | kDocWriterRunEndsWord, false},
                      {L"6.2:", 96, 4, false}};
  for (const Run& r : runs) {
    LOGFONT font;
    std::memset(&font, 0, sizeof font);
    font.lfHeight = 13;
    font.lfWeight = r.bold ? 700 : 400;
    std::strcpy(font.lfFaceName, "Liberation Serif");
    LOGPEN pen;
    std::memset(&pen, 0, sizeof pen);
    LOGBRUSH brush;
    std::memset(&brush, 0, sizeof brush);
    const double width = 6.5 * std::wcslen(r.text);
    ASSERT_EQ(VK_SUCCESS, V_DocWriterAddText(writer, r.text, &font, &pen, &brush, nullptr, r.x, 100, width, 3, width,
                                             1.0, 0, r.flags));
  }
  ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
  std::vector<std::string> lines = Xlrd(path_);
  // Searches the whole output, since only the joined text matters here and not its row or run
  // count.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "text Section 6.2:"), lines.end()) << ::testing::PrintToString(lines);
}

// Recognised zones (blocks in the runs' flags) never share a cell: a label
// level with the first line of the block beside it, or a row of one-line
// blocks, still gives each block cells of its own, on the next row.
TEST_F(XlsWriterTest, RecognisedZonesNeverShareACell) {
  struct Word {
    const wchar_t* text;
    double x, y;
    uint32_t zone;
  };
  const struct Case {
    const char* name;
    std::vector<Word> words;
    std::vector<std::string> cells;
  } cases[] = {
      {"label beside a block",
       {{L"Port", 10, 100, 0}, {L"station on", 200, 100, 1}, {L"time", 200, 140, 1}},
       {"cell 4 0 text Port", "cell 5 0 text station on", "cell 7 0 text time"}},
      {"one-line zones in a row",
       {{L"Name", 10, 100, 0}, {L"Value", 200, 100, 1}, {L"Unit", 400, 102, 2}},
       {"cell 4 0 text Name", "cell 5 0 text Value", "cell 6 0 text Unit"}},
      {"one zone's level words", {{L"one", 10, 100, 3}, {L"two", 200, 100, 3}}, {"cell 4 0 text one two"}},
  };
  // The cases reuse the fixture's path one after another, so a workbook is finished and read
  // before the next one starts.
  for (const Case& c : cases) {
    DocWriterContext* writer = Begin();
    ASSERT_NE(nullptr, writer);
    ASSERT_EQ(VK_SUCCESS, AddPage96(writer));
    for (const Word& w : c.words)
      ASSERT_EQ(VK_SUCCESS, AddZoneWord(writer, w.text, w.x, w.y, 13, 4 | TxtOrg_BlockFlags(w.zone)));
    ASSERT_EQ(VK_SUCCESS, V_DocWriterFinishA(writer));
    std::vector<std::string> cells;
    std::string at;
    // Joins the position from a "cell" line with the "text" line after it. The two nested finds
    // locate the space after the column, so "cell 4 0 4 runs 0 ..." is cut to "cell 4 0".
    for (const std::string& line : Xlrd(path_)) {
      if (line.rfind("cell ", 0) == 0) at = line.substr(0, line.find(' ', line.find(' ', 5) + 1));
      if (line.rfind("text ", 0) == 0) cells.push_back(at + " " + line);
    }
    // In the first case "station on" is pushed from row 4 to row 5, and "time", 40 pixels lower,
    // is counted from there: 5 + int(40 / 17) = 7.
    EXPECT_EQ(c.cells, cells) << c.name;
  }
}

}  // namespace
