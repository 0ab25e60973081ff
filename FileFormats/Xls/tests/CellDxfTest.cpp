// Differential-format blocks that make_dxf_cases.py builds from the record's
// field table, read back field by field; every shorter length of each block
// fails cleanly without reading past it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "CfbTestSupport.h"
#include "Common/CacheBlock.h"
#include "Common/CellFrmt.h"
#include "Workbook.h"
#include "vkkrn_memory.h"

namespace celldxf_test {

struct DxfCase {
  std::string name;
  Bytes block;
  std::map<std::string, std::string> fields;
};

// Runs the Python script and parses the file it writes. The process id in the file name keeps
// parallel test runs apart. If the script fails the list is empty, which the tests turn into a
// failure through their size checks.
std::vector<DxfCase> LoadDxfCases() {
  const char* python = std::getenv("VK_PYTHON");
  const char* source = std::getenv("VK_TEST_SOURCE_DIR");
  const std::string out = testing::TempDir() + "xls_dxf_cases_" + std::to_string(getpid()) + ".txt";
  const std::string command = std::string(python ? python : "python3") + " " + (source ? source : ".") +
                              "/make_dxf_cases.py cases " + out;
  std::vector<DxfCase> cases;
  if (std::system(command.c_str()) != 0) return cases;
  std::ifstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    DxfCase c;
    std::string hex, field;
    words >> c.name >> hex;
    // Two hex digits make a byte, so 0A1F gives 10 and 31; an odd last digit is dropped.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) c.block.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    while (words >> field) {
      const size_t eq = field.find('=');
      c.fields[field.substr(0, eq)] = field.substr(eq + 1);
    }
    cases.push_back(c);
  }
  std::remove(out.c_str());
  return cases;
}

// Spells a zero-terminated array of code units as comma-separated hex: 0x41, 0x42 becomes 41,42. A
// null pointer gives an empty string.
std::string Hex(const int32_t* chars) {
  std::string s;
  char buf[16];
  for (; chars && *chars; ++chars) {
    std::snprintf(buf, sizeof buf, s.empty() ? "%x" : ",%x", unsigned(*chars));
    s += buf;
  }
  return s;
}

// The fields of a read block in the script's spelling; members left as
// cleared are not listed, as the script lists only what it sets.
std::map<std::string, std::string> Fields(const XlsDxf& d) {
  std::map<std::string, std::string> f;
  auto put = [&](const char* key, long long v) {
    if (v != 0) f[key] = std::to_string(v);
  };
  put("hasNumberFormat", d.hasNumberFormat);
  put("isUserFormat", d.isUserFormat);
  put("hasFont", d.hasFont);
  put("hasAlignment", d.hasAlignment);
  put("hasBorder", d.hasBorder);
  put("hasPattern", d.hasPattern);
  put("builtInFormat", d.builtInFormat);
  if (d.userFormat) f["userFormat"] = Hex(d.userFormat);
  if (d.fontName) f["fontName"] = Hex(d.fontName);
  put("fontHeight", d.fontHeight);
  put("fontColour", d.fontColour);
  put("italic", d.italic);
  put("strikeout", d.strikeout);
  put("underline", d.underline);
  put("verticalAlignment", d.verticalAlignment);
  put("rotation", d.rotation);
  put("readingOrder", d.readingOrder);
  put("wrap", d.wrap);
  put("justifyLast", d.justifyLast);
  put("shrinkToFit", d.shrinkToFit);
  put("mergeCells", d.mergeCells);
  put("newBorder", d.newBorder);
  put("leftStyle", d.leftStyle);
  put("rightStyle", d.rightStyle);
  put("topStyle", d.topStyle);
  put("bottomStyle", d.bottomStyle);
  put("diagonalStyle", d.diagonalStyle);
  put("diagonalDown", d.diagonalDown);
  put("diagonalUp", d.diagonalUp);
  put("leftColour", d.leftColour);
  put("rightColour", d.rightColour);
  put("topColour", d.topColour);
  put("bottomColour", d.bottomColour);
  put("diagonalColour", d.diagonalColour);
  put("fillPattern", d.fillPattern);
  put("fillForeIndex", d.fillForeIndex);
  put("fillBackIndex", d.fillBackIndex);
  put("extensionCount", d.extensionCount);
  // Set by the script whenever the part is present, zero or not.
  if (d.hasFont) {
    f["fontWeight"] = std::to_string(d.fontWeight);
    f["italic"] = std::to_string(d.italic);
    f["strikeout"] = std::to_string(d.strikeout);
    f["underline"] = std::to_string(d.underline);
    f["fontColour"] = std::to_string(d.fontColour);
  }
  if (d.hasAlignment) {
    for (auto [key, v] : {std::pair<const char*, long long>{"horizontalAlignment", d.horizontalAlignment},
                          {"verticalAlignment", d.verticalAlignment}, {"rotation", d.rotation},
                          {"wrap", d.wrap}, {"justifyLast", d.justifyLast}, {"shrinkToFit", d.shrinkToFit},
                          {"mergeCells", d.mergeCells}, {"readingOrder", d.readingOrder}})
      f[key] = std::to_string(v);
  }
  if (d.hasBorder) {
    f["newBorder"] = std::to_string(d.newBorder);
    f["diagonalDown"] = std::to_string(d.diagonalDown);
    f["diagonalUp"] = std::to_string(d.diagonalUp);
  }
  if (d.hasNumberFormat && !d.isUserFormat) f["builtInFormat"] = std::to_string(d.builtInFormat);
  for (int i = 0; i < d.extensionCount; ++i) {
    const XlsDxfExtension& e = d.extensions[i];
    const std::string p = "ext" + std::to_string(i) + ".";
    f[p + "type"] = std::to_string(e.type);
    // Values are listed just for the types that carry them: 14 and 15 have one each, and 4 to 13,
    // except 6 and 12, have a colour with its tint. Other extensions show their type alone.
    if (e.type == 14) f[p + "fontScheme"] = std::to_string(e.fontScheme);
    if (e.type == 15) f[p + "indent"] = std::to_string(e.indent);
    if ((e.type >= 4 && e.type <= 13 && e.type != 6 && e.type != 12)) {
      f[p + "tint"] = std::to_string(e.tint);
      f[p + "colour"] = std::to_string(e.colour);
    }
  }
  return f;
}

// wb is declared first and so destroyed last; clearing wb.globals in the destructor keeps it from
// pointing at globals that are already gone.
struct DxfBook {
  XlsWorkbook wb;
  XlsGlobals globals;
  DxfBook() {
    globals.Init(0);
    const std::pair<int, uint32_t> palette[] = {{8, 0xFF000000u}, {10, 0xFF0000FFu}, {12, 0xFFFF0000u},
                                                {17, 0xFF008000u}, {20, 0xFF808000u}, {63, 0xFF123456u}};
    for (auto [i, c] : palette) globals.palette[i] = c;
    globals.theme[4] = 0xFF4472C4u;
    wb.globals = &globals;
  }
  ~DxfBook() {
    globals.Free();
    wb.globals = nullptr;
  }
};

// Reads block (at offset 3 of a file with 8 bytes after it) with a length.
int ReadBlock(DxfBook& book, const Bytes& block, int32_t length, XlsDxf* dxf, int64_t* end) {
  Bytes file = {0xAA, 0xBB, 0xCC};
  file.insert(file.end(), block.begin(), block.end());
  file.insert(file.end(), 8, 0xEE);
  MemoryFile memory(file);
  VKRHANDLE handle = memory.handle();
  V_RedirectedSeek(handle, 3, VK_SEEK_SET);
  const int status = XlsReadDxf(&book.wb, &handle, length, dxf);
  *end = V_RedirectedSeek(handle, 0, VK_SEEK_CUR) - 3;
  return status;
}


TEST(XlsCellDxf, BlocksEqualTheScriptsFields) {
  const std::vector<DxfCase> cases = LoadDxfCases();
  ASSERT_GT(cases.size(), 30u);
  DxfBook book;
  for (const DxfCase& c : cases) {
    XlsDxf dxf{};
    int64_t end = 0;
    EXPECT_EQ(ReadBlock(book, c.block, int32_t(c.block.size()), &dxf, &end), 1) << c.name;
    EXPECT_EQ(end, int64_t(c.block.size())) << c.name;
    std::map<std::string, std::string> want = c.fields;
    std::map<std::string, std::string> got = Fields(dxf);
    // Zero values the script lists and the reader leaves cleared.
    for (auto it = want.begin(); it != want.end();)
      it = it->second == "0" && !got.count(it->first) ? want.erase(it) : std::next(it);
    // A zero is dropped from want just when got lacks the key; if the reader lists a nonzero value
    // there, the pair still differs and the test fails.
    EXPECT_EQ(got, want) << c.name;
    XlsFreeDxf(&dxf);
  }
}

TEST(XlsCellDxf, ShortLengthsFailWithoutReadingPastTheBlock) {
  const std::vector<DxfCase> cases = LoadDxfCases();
  ASSERT_FALSE(cases.empty());
  DxfBook book;
  for (const DxfCase& c : cases) {
    // Tries each proper prefix from 0 up. The file still holds the whole block, so a reader that
    // ignores length would find plausible bytes; end exposes it.
    for (int32_t length = 0; length < int32_t(c.block.size()); ++length) {
      XlsDxf dxf{};
      int64_t end = 0;
      const int status = ReadBlock(book, c.block, length, &dxf, &end);
      // A cut block may still read as complete; then 1 is accepted, but the read must have used
      // exactly length bytes. Otherwise the status has to be -7.
      EXPECT_TRUE(status == 1 || status == -7) << c.name << " " << length << ": " << status;
      EXPECT_LE(end, length) << c.name;
      if (status == 1) EXPECT_EQ(end, length);
      // Freed after failures too, as a read that stops halfway may have allocated parts already.
      XlsFreeDxf(&dxf);
    }
  }
}

TEST(XlsCellDxf, HostileCountsStayBounded) {
  DxfBook book;
  // Every part flagged, no bytes for them.
  Bytes allParts = {0, 0, 0, 0x7E, 0, 0};
  XlsDxf dxf{};
  int64_t end = 0;
  EXPECT_EQ(ReadBlock(book, allParts, 6, &dxf, &end), -7);
  EXPECT_LE(end, 6);
  XlsFreeDxf(&dxf);
  // 65,535 extensions of size 0 in a block of 100 entries: the ones there are read.
  Bytes many = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  // The 14 bytes before this end in the count FF FF; 100 entries of 4 bytes follow, 414 bytes in
  // all. A count followed blindly would run 65,435 entries past the end.
  for (int i = 0; i < 100; ++i) many.insert(many.end(), {14, 0, 0, 0});
  dxf = XlsDxf{};
  EXPECT_EQ(ReadBlock(book, many, int32_t(many.size()), &dxf, &end), 1);
  EXPECT_EQ(dxf.extensionCount, 100);
  EXPECT_EQ(dxf.extensions[99].type, 14);
  EXPECT_EQ(end, int64_t(many.size()));
  XlsFreeDxf(&dxf);
  // Argument checks.
  VKRHANDLE none = 0;
  EXPECT_EQ(XlsReadDxf(nullptr, &none, 6, &dxf), -13);
  EXPECT_EQ(XlsReadDxf(&book.wb, nullptr, 6, &dxf), -13);
  EXPECT_EQ(XlsReadDxf(&book.wb, &none, -1, &dxf), -13);
}

TEST(XlsCellPages, SelectPageByModeAndOrder) {
  XlsWorkbook wb;
  // pageOrder is indexed by position, sheetFirstPages by sheet. With 12 pages these tables give
  // sheet 2 pages 1 to 3, sheet 0 pages 4 to 8 and sheet 1 pages 9 to 12.
  const int32_t order[] = {2, 0, 1};
  const int32_t firsts[] = {4, 9, 1};  // sheet 2 pages first
  wb.pageOrder = order;
  wb.pageOrderCount = 3;
  wb.sheetFirstPages = firsts;
  wb.sheetFirstPageCount = 3;
  struct PageCase {
    int32_t mode, count, page, sheet, inside;
  } const cases[] = {
      {0, 3, 1, 2, 0}, {0, 3, 3, 1, 0}, {0, 3, 0, 2, 0}, {0, 3, -4, 2, 0}, {0, 3, 99, 1, 0},
      {2, 12, 5, 0, 1}, {2, 12, 9, 1, 0}, {2, 12, 1, 2, 0}, {2, 12, 3, 2, 2}, {2, 12, 40, 1, 3},
      {2, 12, 0, 2, 0},
  };
  // In mode 2, page 5 falls on sheet 0, one past its first page 4, so inside is 1; page 40 is held
  // to 12, the fourth page of sheet 1, so inside is 3. In mode 0 a page is a position in the
  // order: page 3 is order[2], sheet 1. Pages below 1 select the first.
  for (const PageCase& c : cases) {
    wb.layoutMode = c.mode;
    wb.pageCount = c.count;
    wb.requestedPage = c.page;
    EXPECT_EQ(XlsSelectPage(&wb), 1);
    EXPECT_EQ(wb.currentSheet, c.sheet) << c.mode << " " << c.page;
    EXPECT_EQ(wb.sheetPage, c.inside) << c.mode << " " << c.page;
  }
  EXPECT_EQ(XlsSelectPage(nullptr), -13);
  // An empty order has no page to select.
  for (int32_t mode : {0, 2}) {
    XlsWorkbook empty;
    empty.layoutMode = mode;
    empty.pageCount = 0;
    // The caller gets -9 and currentSheet stays 0, rather than an index taken from an order that
    // has no entries.
    EXPECT_EQ(XlsSelectPage(&empty), -9);
    EXPECT_EQ(empty.currentSheet, 0);
  }
}

namespace cellpages_test {
int gDestroyed = 0;
// Serves as the block's destroySheet callback. A global counts the calls because the callback gets
// nothing but the sheet pointer. It frees with V_LocalFree to match the V_LocalAllocInit that made
// the sheets.
void CountDestroyed(void* sheet) {
  ++gDestroyed;
  V_LocalFree(sheet, __LINE__, __FILE__);
}
}  // namespace cellpages_test

TEST(XlsCellPages, ResetEmptiesTheCacheAndKeepsTheNewSettings) {
  using cellpages_test::gDestroyed;
  XlsCacheBlock block;
  int32_t settings[17];
  for (int i = 0; i < 17; ++i) settings[i] = 100 + i;
  // An empty block only takes the options and settings.
  EXPECT_EQ(block.Reset(settings, 7), 0);
  EXPECT_EQ(block.loadOptions, 7);
  EXPECT_TRUE(block.Matches(settings, 7));
  EXPECT_FALSE(block.Matches(settings, 8));
  // Changes the test's own array, not the block: the mismatch shows that Reset copied the settings
  // and that the last of the 17 counts in the comparison.
  settings[16] = 1;
  EXPECT_FALSE(block.Matches(settings, 7));
  // A full one is emptied: sheets, globals, tables, work buffer, state.
  block.sheets = static_cast<void**>(V_LocalAllocInit(3, sizeof(void*), __LINE__, __FILE__));
  for (int i = 0; i < 3; ++i) block.sheets[i] = V_LocalAllocInit(16, 1, __LINE__, __FILE__);
  block.sheetCount = 3;
  block.destroySheet = cellpages_test::CountDestroyed;
  // From here the block owns these objects; the test does not delete them itself.
  block.globals = new XlsGlobals;
  block.globals->Init(0);
  block.sharedStrings = new XlsSharedStrings;
  block.drawingGroup = new XlsDrawingGroup;
  block.workBuffer = V_LocalAllocInit(64, 1, __LINE__, __FILE__);
  block.state[0] = block.reserved[1] = 5;
  gDestroyed = 0;
  EXPECT_EQ(block.Reset(settings, 9), 0);
  EXPECT_EQ(gDestroyed, 3);
  EXPECT_EQ(block.sheets, nullptr);
  EXPECT_EQ(block.sheetCount, 0);
  EXPECT_EQ(block.globals, nullptr);
  EXPECT_EQ(block.sharedStrings, nullptr);
  EXPECT_EQ(block.drawingGroup, nullptr);
  EXPECT_EQ(block.workBuffer, nullptr);
  EXPECT_EQ(block.state[0], 0);
  EXPECT_EQ(block.reserved[1], 0);
  EXPECT_TRUE(block.Matches(settings, 9));
}

}  // namespace celldxf_test
