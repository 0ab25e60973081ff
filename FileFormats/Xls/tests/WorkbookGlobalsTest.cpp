// The globals readers over workbooks written by LibreOffice and xlwt, judged
// against python3-xlrd (formatting_info=True): sheets and visibility, fonts,
// XF fields, format texts, palette, defined names and every shared string
// with its runs. Then the model's accessors and hostile records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "GlobalsWalk.h"
#include "MultiRedirectIO.h"
#include "ReaderWriterLock.h"
#include "Workbook.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// The environment variable names the directory that holds the fixtures and scripts. Without it
// paths start at ".", so the tests must then be run from that directory.
std::string GlobalsFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

std::string Esc(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// The converted text is an allocation that the caller owns, so it is copied into the string and
// then released with V_LocalFree. A null result becomes "", which means a text that is absent and
// one that is empty give the same line.
std::string Utf8(const int32_t* wide) {
  char* text = nullptr;
  XlsWideToUtf8(&text, wide);
  std::string out = text ? text : "";
  if (text) V_LocalFree(text, __LINE__, __FILE__);
  return out;
}

// The lowest byte is red and the highest one is dropped, so 0xFF0000FF gives "ff0000" and
// 0xFFBD814F gives "4f81bd". Shifts bind tighter than &, so each byte is shifted down before it is
// masked.
std::string Rgb(uint32_t abgr) {
  char b[8];
  std::snprintf(b, sizeof(b), "%02x%02x%02x", abgr & 0xFF, abgr >> 8 & 0xFF, abgr >> 16 & 0xFF);
  return b;
}

// The code is an index into the table, so the order of the names matters: 6 gives Print_Area and
// 13 gives _FilterDatabase. A code outside 0 to 13 gives "?" and never reads past the table.
const char* BuiltInName(int32_t code) {
  static const char* kNames[] = {"Consolidate_Area", "Auto_Open", "Auto_Close", "Extract", "Database",
                                 "Criteria", "Print_Area", "Print_Titles", "Recorder", "Data_Form",
                                 "Auto_Activate", "Auto_Deactivate", "Sheet_Title", "_FilterDatabase"};
  return code >= 0 && code < 14 ? kNames[code] : "?";
}

// Our model in the lines xlrd_globals.py prints.
std::vector<std::string> ModelLines(const XlsWorkbook& wb) {
  // The globals pointer is followed without a test, so a workbook must have its globals before it
  // comes here. The shape of each line is a contract with the script: one changed space on either
  // side makes the lines differ.
  std::vector<std::string> lines;
  const XlsGlobals& g = *wb.globals;
  char b[512];
  for (int32_t i = 0; i < g.sheetCount; ++i)
    lines.push_back("sheet " + std::to_string(i) + " " + Esc(Utf8(g.sheets[i].name)) + " " +
                    std::to_string(g.sheets[i].visibility));
  for (int32_t i = 0; i < g.fontCount; ++i) {
    const XlsFont& f = g.fonts[i];
    // The font height is kept in pixels, while the dump has it in units of 1/1440 inch. At a
    // resolution of 96, 200 units are 13.33 pixels, and 13.33 * 1440 / 96 leads back to 200. The
    // added 0.5 keeps the cast from turning 199.9999 into 199.
    std::snprintf(b, sizeof(b), "font %d %d %d %d %d %s %s", i,
                  static_cast<int>(f.height * 1440 / wb.resolution + 0.5), f.weight, f.italic, f.underline,
                  Rgb(f.colour).c_str(), Esc(f.face).c_str());
    lines.push_back(b);
  }
  for (int32_t i = 0; i < g.xfCount; ++i) {
    const XlsXf& x = g.xfs[i];
    std::snprintf(b, sizeof(b), "xf %d font %d format %d align %d %d wrap %d rot %d indent %d shrink %d", i, x.font,
                  x.format, x.horizontal, x.vertical, x.wrap, x.rotation, x.indent, x.shrink);
    lines.push_back(b);
    std::snprintf(b, sizeof(b), "xf %d lines %d %d %d %d %d colours %s %s %s %s %s", i, x.edges[0].kind,
                  x.edges[1].kind, x.edges[2].kind, x.edges[3].kind, x.edges[4].kind, Rgb(x.edges[0].colour).c_str(),
                  Rgb(x.edges[1].colour).c_str(), Rgb(x.edges[2].colour).c_str(), Rgb(x.edges[3].colour).c_str(),
                  Rgb(x.edges[4].colour).c_str());
    lines.push_back(b);
    std::snprintf(b, sizeof(b), "xf %d fill %d %d %s %s", i, x.fillKind, static_cast<int>(x.hatch),
                  Rgb(x.patternColour).c_str(), Rgb(x.patternBackground).c_str());
    lines.push_back(b);
  }
  for (const auto& entry : g.formats)
      lines.push_back("format " + std::to_string(entry.first) + " " + Esc(Utf8(entry.second)));
  // Entries 8 to 63 are the 56 colours that a PALETTE record can replace; the ones below 8 are
  // left out of the comparison.
  for (int i = 8; i < 64; ++i) lines.push_back("palette " + std::to_string(i) + " " + Rgb(g.palette[i]));
  for (int32_t i = 0; i < g.nameCount; ++i) {
    const XlsName& n = g.names[i];
    // Flag 0x20 marks a built-in name, whose text is a single code and not readable characters. A
    // first unit of 6 is therefore printed as Print_Area, while a name without the flag is
    // converted as ordinary text.
    std::string text = (n.flags & 0x20) && n.text ? BuiltInName(n.text[0]) : Utf8(n.text);
    // The stored sheet number counts from 1, with 0 for a name of the whole workbook. After the
    // subtraction the first sheet is 0 and workbook scope is -1.
    std::string line = "name " + Esc(text) + " scope " + std::to_string(static_cast<int>(n.sheet) - 1);
    if (n.tokenCount > 0) {
      const XlsNameArea3d& a = *n.tokens[0].area;
      std::snprintf(b, sizeof(b), " rows %d-%d cols %d-%d", a.firstRow, a.lastRow, a.firstColumn, a.lastColumn);
      line += b;
    }
    lines.push_back(line);
  }
  // A workbook without a shared string table is valid and simply adds no "sst" lines.
  if (wb.sharedStrings) {
    for (int32_t i = 0; i < wb.sharedStrings->unique; ++i) {
      const XlsSharedString& s = wb.sharedStrings->entries[i];
      std::string line = "sst " + std::to_string(i) + " " + Esc(s.text ? s.text : "");
      for (int r = 0; r < s.runCount; ++r) {
        // A run is four bytes that hold two little-endian 16-bit numbers, so the bytes 3 0 5 0
        // print as "3:5". Run r starts at 4 * r.
        const uint8_t* run = s.runs + 4 * r;
        line += " " + std::to_string(run[0] | run[1] << 8) + ":" + std::to_string(run[2] | run[3] << 8);
      }
      lines.push_back(line);
    }
  }
  return lines;
}

// A file that cannot be opened gives an empty list and no error, so callers have to check that
// they got lines at all.
std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using LoadedGlobals = globals_walk::LoadedWorkbook;

TEST(XlsGlobals, RecordsReadAsXlrdReadsThem) {
  for (const char* name : {"globals.xls", "globals_xlwt.xls", "globals_biff5.xls"}) {
    const std::string path = GlobalsFixture(std::string("fixtures/") + name);
    const std::string dump = TempPath(std::string("xlrd_") + name + ".txt");
    const char* python = std::getenv("VK_PYTHON");
    const std::string command = std::string(python ? python : "/usr/bin/python3") + " '" +
                                GlobalsFixture("xlrd_globals.py") + "' '" + path + "' '" + dump + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << name;
    std::vector<std::string> want = FileLines(dump);
    std::remove(dump.c_str());
    LoadedGlobals loaded(path.c_str());
    ASSERT_EQ(loaded.status, VK_SUCCESS) << name;
    std::vector<std::string> ours = ModelLines(loaded.wb);
    // Our map also holds built-in texts that xlrd does not list as records.
    std::set<std::string> fileFormats;
    // A key is the line up to the space after the number: the search starts at 7, the length of
    // "format ", so "format 14 M/d/yyyy" gives "format 14". Since the text is not part of the key,
    // a format that both sides list with different texts stays in and shows up as a difference.
    for (const std::string& line : want)
      if (line.rfind("format ", 0) == 0) fileFormats.insert(line.substr(0, line.find(' ', 7)));
    std::vector<std::string> filtered;
    for (const std::string& line : ours)
      if (line.rfind("format ", 0) != 0 || fileFormats.count(line.substr(0, line.find(' ', 7))))
        filtered.push_back(line);
    // set_difference needs both ranges sorted by the same order. It also counts duplicates, so a
    // line that occurs twice in one list and once in the other is reported. The order in which the
    // records were read is not checked here.
    std::sort(want.begin(), want.end());
    std::sort(filtered.begin(), filtered.end());
    std::vector<std::string> missing, extra;
    std::set_difference(want.begin(), want.end(), filtered.begin(), filtered.end(), std::back_inserter(missing));
    std::set_difference(filtered.begin(), filtered.end(), want.begin(), want.end(), std::back_inserter(extra));
    EXPECT_TRUE(missing.empty() && extra.empty()) << name << ": " << missing.size() << " lines of xlrd not ours, e.g. "
                                                  << (missing.empty() ? "" : missing[0]) << " | " << extra.size()
                                                  << " of ours not xlrd's, e.g. " << (extra.empty() ? "" : extra[0]);
    // The palette alone makes 56 lines, so a dump that holds little else fails here instead of
    // passing as an empty comparison.
    EXPECT_GT(want.size(), 80u) << name;
  }
}

// The walk over the copy's in-memory view (headers from memory, the stream
// sought only to the records a reader takes) reads what the walk over the
// stream reads (every model line, shared strings and their runs included).
TEST(XlsGlobals, InMemoryWalkReadsTheSameModel) {
  for (const char* name : {"globals.xls", "globals_xlwt.xls", "globals_biff5.xls"}) {
    const std::string path = GlobalsFixture(std::string("fixtures/") + name);
    LoadedGlobals streamed(path.c_str());
    // The second argument selects the walk over the in-memory view. The two line lists are
    // compared unsorted, so the order of the entries has to agree as well.
    LoadedGlobals viewed(path.c_str(), true);
    ASSERT_EQ(streamed.status, VK_SUCCESS) << name;
    ASSERT_EQ(viewed.status, VK_SUCCESS) << name;
    EXPECT_EQ(ModelLines(viewed.wb), ModelLines(streamed.wb)) << name;
  }
}

TEST(XlsGlobals, SharedStringsSpanContinueRecords) {
  LoadedGlobals loaded(GlobalsFixture("fixtures/globals.xls").c_str());
  ASSERT_EQ(loaded.status, VK_SUCCESS);
  ASSERT_NE(loaded.wb.sharedStrings, nullptr);
  EXPECT_GE(loaded.wb.sharedStrings->unique, 20000);
  int rich = 0;
  // The comparison adds 1 for a string with formatting runs and 0 for one without, so this counts
  // rich strings and not their runs.
  for (int32_t i = 0; i < loaded.wb.sharedStrings->unique; ++i) rich += loaded.wb.sharedStrings->entries[i].runCount > 0;
  EXPECT_GE(rich, 80);
}

TEST(XlsGlobals, AccessorsAndDefaults) {
  XlsGlobals g;
  g.Init(0);
  EXPECT_EQ(g.GetPaletteColour(8), 0xFF000000u);
  EXPECT_EQ(g.GetPaletteColour(10), 0xFF0000FFu);  // red
  // Indices outside the palette's own entries are answered too: 0x41 gives white and 0x7FFF gives
  // black.
  EXPECT_EQ(g.GetPaletteColour(0x41), 0xFFFFFFFFu);
  EXPECT_EQ(g.GetPaletteColour(0x7FFF), 0xFF000000u);
  // A theme index without a colour gives 0, which no opaque colour can equal because its top byte
  // would be 0xFF.
  EXPECT_EQ(g.GetThemeColour(12), 0u);
  EXPECT_EQ(g.GetThemeColour(4), 0xFFBD814Fu);
  XlsWorkbook wb;
  wb.globals = &g;
  ASSERT_EQ(XlsWorkbook::AddBuiltInFormats(&g, &wb), VK_SUCCESS);
  EXPECT_EQ(Utf8(wb.GetNumberFormat(14)), "M/d/yyyy");
  // A format number that nothing defines falls back to "General", and so does any lookup once the
  // workbook has no globals, as the last check of this test shows with number 14.
  EXPECT_EQ(Utf8(wb.GetNumberFormat(200)), "General");
  EXPECT_EQ(Utf8(wb.GetNumberFormat(44)), "_($*#,##0.00_);_($*(#,##0.00);_($*\"-\"??_);_(@_)");
  EXPECT_EQ(XlsWorkbook::AddBuiltInFormats(&g, nullptr), VK_ERR_INVALID_PARAMETER);
  g.Free();
  wb.globals = nullptr;
  EXPECT_EQ(Utf8(wb.GetNumberFormat(14)), "General");
}

// A reparse runs while its own thread holds the context lock for writing:
// the map is private to the loading call, so loading and freeing take no
// hold of their own and cannot wait on themselves. Readers of a published
// parse take a read hold.
TEST(XlsGlobals, LoadingAndFreeingTakeNoLockHold) {
  ReaderWriterLock lock;
  ASSERT_EQ(lock.Init(), VK_SUCCESS);
  lock.LockWrite();
  XlsWorkbook wb;
  XlsGlobals g;
  g.Init(0);
  wb.globals = &g;
  // The workbook has the lock but the globals do not: g.lock is still null, and that is what marks
  // the format map as private to this call. If loading took a read hold here, it would wait for
  // the write hold of its own thread and the test would hang.
  wb.lock = &lock;
  ASSERT_EQ(g.CreateArrays(&wb, 0, 0, 0, 0, 0), VK_SUCCESS);
  // The format record holds the number 164, a count of 3, an option byte of 0 for 8-bit
  // characters, and the text "0.0".
  const Bytes format = {164, 0, 3, 0, 0, '0', '.', '0'};
  MemoryFile file(format);
  wb.stream = file.handle();
  EXPECT_EQ(g.ReadFormat(&wb, BiffHeader{0x041E, static_cast<uint16_t>(format.size())}), VK_SUCCESS);
  EXPECT_EQ(Utf8(wb.GetNumberFormat(164)), "0.0");  // not yet published: no hold
  // Free leaves the object usable: built-in formats are added to the same globals again below,
  // this time for a lookup under the lock.
  g.Free();
  lock.UnlockWrite();
  EXPECT_EQ(lock.ReaderCount(), 0);
  // Published: each lookup takes and releases a read hold.
  ASSERT_EQ(XlsWorkbook::AddBuiltInFormats(&g, &wb), VK_SUCCESS);
  g.lock = &lock;
  const int32_t served = lock.ServedCount();
  EXPECT_EQ(Utf8(wb.GetNumberFormat(3)), "#,##0");
  EXPECT_EQ(lock.ReaderCount(), 0);
  EXPECT_GE(lock.ServedCount(), served);
  // The lock is detached before the globals are freed, so Free again works on a model that nobody
  // else can read, as it did in the loading half of this test.
  g.lock = nullptr;
  g.Free();
}

// The palette the model starts with is xlrd's default BIFF8 palette of a
// workbook without PALETTE record.
TEST(XlsGlobals, DefaultPaletteIsXlrds) {
  const std::string dump = TempPath("xlrd_palette.txt");
  const char* python = std::getenv("VK_PYTHON");
  const std::string command = std::string(python ? python : "/usr/bin/python3") + " '" +
                              GlobalsFixture("xlrd_globals.py") + "' '" + GlobalsFixture("fixtures/no_palette.xls") +
                              "' '" + dump + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  XlsGlobals g;
  g.Init(0);
  int compared = 0;
  for (const std::string& line : FileLines(dump)) {
    int index = 0;
    char rgb[16] = {};
    // The script prints other kinds of lines as well. For those sscanf does not convert both
    // fields, and the line is skipped; the count of 56 at the end makes sure that the palette
    // lines were really there.
    if (std::sscanf(line.c_str(), "palette %d %15s", &index, rgb) != 2) continue;
    EXPECT_EQ(Rgb(g.GetPaletteColour(static_cast<uint32_t>(index))), rgb) << index;
    ++compared;
  }
  std::remove(dump.c_str());
  EXPECT_EQ(compared, 56);
}

// ---- Records written here --------------------------------------------------------

Bytes Record(uint16_t type, const Bytes& body) {
  // A record is its type and its body length, both 16-bit little-endian, and then the body. Type
  // 0x00FC with 8 bytes starts FC 00 08 00. The length field cannot express a body of more than
  // 65535 bytes.
  Bytes out = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(body.size()),
               static_cast<uint8_t>(body.size() >> 8)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// One record body behind a redirected memory handle.
class RecordStream {
public:
  // The handle belongs to the memory file inside this object, so it may be used no longer than the
  // object lives.
  explicit RecordStream(const Bytes& bytes) : file_(bytes) {}
  VKRHANDLE handle() const { return file_.handle(); }

private:
  MemoryFile file_;
};

struct RecordCase {
  const char* label;
  uint16_t type;
  Bytes body;
  int status;
};

// The handle put into wb.stream ends with this call, so each case sets its own before reading.
// Array readers get index 0, which is why the caller must first create arrays of at least one
// element. An unlisted type gives -999, which no case expects and so fails the test.
int ReadOne(XlsGlobals& g, XlsWorkbook& wb, const RecordCase& c) {
  RecordStream stream(c.body);
  wb.stream = stream.handle();
  const BiffHeader h{c.type, static_cast<uint16_t>(c.body.size())};
  switch (c.type) {
    case 0x0092: return g.ReadPalette(wb.stream, h);
    case 0x041E: return g.ReadFormat(&wb, h);
    case 0x00E0: return g.ReadXf(wb.stream, h, 0);
    case 0x0031: return g.ReadFont(&wb, h, 0);
    case 0x0018: return g.ReadName(wb.stream, h, 0);
    case 0x01AE: return g.ReadSupBook(wb.stream, h, 0);
    case 0x0085: return g.ReadBoundSheet(wb.stream, h, 0);
    case 0x0017: return g.ReadExternSheet(wb.stream, h);
    default: return -999;
  }
}

Bytes Fill(size_t n, uint8_t v = 0) { return Bytes(n, v); }

// The cases run in order on one model, and the checks after the loop look at what is left. Refused
// records must therefore leave earlier results alone: the three bad palettes come after the good
// one, and entry 8 must still hold the good one's colour.
TEST(XlsGlobals, RecordsWrittenHere) {
  XlsWorkbook wb;
  XlsGlobals g;
  g.Init(0);
  wb.globals = &g;
  ASSERT_EQ(g.CreateArrays(&wb, 1, 1, 1, 1, 1), VK_SUCCESS);
  Bytes palette56 = {56, 0};
  // Entry i has red i, green 2 and blue 3, so the colours show where each one landed: i = 0
  // becomes 0xFF030200 at index 8, and i = 55 (0x37) becomes 0xFF030237 at index 63.
  for (int i = 0; i < 56; ++i) palette56.insert(palette56.end(), {static_cast<uint8_t>(i), 2, 3, 0});
  Bytes xfGrey = Fill(20);
  xfGrey[17] = 2 << 2;                   // pattern 2 (50 % grey) in bits 26-31 of offset 14
  xfGrey[18] = 10;                       // pattern colour 10 (red)
  // The background index 9 lies across two bytes: its lowest bit is bit 7 of byte 18, and the
  // remaining 9 >> 1 = 4 goes into byte 19. Byte 18 keeps the pattern colour 10 in its lower seven
  // bits.
  xfGrey[18] |= 0x80, xfGrey[19] = 0x04; // background 9 (white)
  Bytes xfJustify = Fill(24);
  xfJustify[6] = 5;
  // Height 200, flags 2 (italic), colour 0x7FFF, weight 0x02BC = 700, then the name's length 5 and
  // its option byte. At 96 dots per inch the height is 200 * 96 / 1440 = 13.33 pixels, which is
  // rounded to the cell height of -13.
  Bytes font = {200, 0, 2, 0, 0xFF, 0x7F, 0xBC, 0x02, 0, 0, 1, 0, 0, 0, 5, 0, 'A', 'r', 'i', 'a', 'l'};
  // The flag 0x20 makes the one-character name a built-in code, here 6. Its 11 token bytes are an
  // area token 0x3B with sheet reference 0, rows 0 to 9 and columns 0 to 3. Bits 5 and 6 of 0x3B
  // give the token class 1 that is checked below.
  Bytes name = {0x20, 0, 0, 1, 11, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 6, 0x3B, 0, 0, 0, 0, 9, 0, 0, 0, 3, 0};
  const std::vector<RecordCase> cases = {
      {"palette 56", 0x0092, palette56, VK_SUCCESS},
      {"palette 57", 0x0092, Bytes{57, 0}, VK_ERR_FORMAT},
      {"palette count beyond length", 0x0092, Bytes{2, 0, 1, 2, 3, 0}, VK_ERR_FORMAT},
      {"palette negative", 0x0092, Bytes{0xFF, 0xFF}, VK_ERR_FORMAT},
      {"format 14 replaced", 0x041E, Bytes{14, 0, 10, 0, 0, 'd', 'd', '/', 'm', 'm', '/', 'y', 'y', 'y', 'y'}, VK_SUCCESS},
      {"format BIFF5", 0x041E, Bytes{164, 0, 10, 'd', 'd', '.', 'm', 'm', '.', 'y', 'y', 'y', 'y'}, VK_SUCCESS},
      {"format impossible count", 0x041E, Bytes{165, 0, 0xFF, 0x00, 0, 'x'}, VK_ERR_FORMAT},
      {"xf of 18 bytes", 0x00E0, Fill(18), VK_ERR_INVALID_PARAMETER},
      {"xf grey", 0x00E0, xfGrey, VK_SUCCESS},
      {"xf justify", 0x00E0, xfJustify, VK_SUCCESS},
      {"font", 0x0031, font, VK_SUCCESS},
      {"font short", 0x0031, Fill(13), VK_ERR_INVALID_PARAMETER},
      {"font name beyond record", 0x0031, Bytes{200, 0, 0, 0, 0, 0, 0x90, 1, 0, 0, 0, 0, 0, 0, 40, 0, 'A'}, VK_ERR_FORMAT},
      {"name print area", 0x0018, name, VK_SUCCESS},
      {"name short", 0x0018, Fill(13), VK_ERR_FORMAT},
      {"supbook self", 0x01AE, Bytes{3, 0, 1, 4}, VK_SUCCESS},
      {"supbook short", 0x01AE, Fill(3), VK_ERR_FORMAT},
      {"boundsheet short", 0x0085, Fill(7), VK_ERR_FORMAT},
      {"externsheet count beyond length", 0x0017, Bytes{0x10, 0, 1, 2, 3, 4, 5, 6}, VK_SUCCESS},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(ReadOne(g, wb, c), c.status) << c.label;
  EXPECT_EQ(g.palette[8], 0xFF030200u);
  EXPECT_EQ(g.palette[63], 0xFF030237u);
  EXPECT_EQ(Utf8(wb.GetNumberFormat(14)), "dd/mm/yyyy");
  EXPECT_EQ(Utf8(wb.GetNumberFormat(164)), "dd.mm.yyyy");
  EXPECT_EQ(g.xfs[0].horizontal, 5);
  // The record sets only the horizontal alignment 5 and not the wrap bit; wrapping follows from
  // justified text.
  EXPECT_EQ(g.xfs[0].wrap, 1);
  EXPECT_EQ(g.fonts[0].height, 200 * 96 / 1440.0);
  EXPECT_EQ(g.fonts[0].cellHeight, -13);
  EXPECT_EQ(g.fonts[0].colour, 0xFF000000u);
  EXPECT_EQ(g.fonts[0].italic, 1);
  EXPECT_STREQ(g.fonts[0].face, "Arial");
  ASSERT_EQ(g.names[0].tokenCount, 1);
  const XlsNameArea3d& area = *g.names[0].tokens[0].area;
  EXPECT_EQ(area.tokenClass, 1);
  EXPECT_EQ(area.firstRow, 0);
  EXPECT_EQ(area.lastRow, 9);
  EXPECT_EQ(area.firstColumn, 0);
  EXPECT_EQ(area.lastColumn, 3);
  EXPECT_EQ(g.books[0].pathLength, 0x0401);
  EXPECT_EQ(g.books[0].path, nullptr);
  // The record claims 16 entries but has room for one. It is accepted as a record, yet it leaves
  // no entry behind, so the count has to stay 0.
  EXPECT_EQ(g.xtiCount, 0);
  g.Free();
}

// A grey pattern is stored as fill kind 0, solid, with a colour mixed in advance. At 50 % the
// green and blue of red over white become about 255 / 2 = 0x80; three quarters of red leave 0x40
// and one quarter leaves 0xBF. Pattern 1 keeps the pure pattern colour.
TEST(XlsGlobals, GreyPatternsAreSolidMixes) {
  XlsWorkbook wb;
  XlsGlobals g;
  g.Init(0);
  ASSERT_EQ(g.CreateArrays(&wb, 0, 0, 0, 0, 1), VK_SUCCESS);
  struct GreyCase {
    uint8_t pattern;
    uint32_t colour;  // red over white
  };
  const GreyCase cases[] = {{2, 0xFF8080FFu}, {3, 0xFF4040FFu}, {4, 0xFFBFBFFFu}, {1, 0xFF0000FFu}};
  for (const GreyCase& c : cases) {
    Bytes xf = Fill(20);
    xf[17] = static_cast<uint8_t>(c.pattern << 2);
    xf[18] = 10 | 0x80;
    xf[19] = 0x04;
    RecordStream stream(xf);
    ASSERT_EQ(g.ReadXf(stream.handle(), BiffHeader{0x00E0, 20}, 0), VK_SUCCESS);
    EXPECT_EQ(g.xfs[0].fillKind, 0) << int(c.pattern);
    EXPECT_EQ(g.xfs[0].patternColour, c.colour) << int(c.pattern);
    EXPECT_EQ(g.xfs[0].patternBackground, 0xFFFFFFFFu);
  }
  g.Free();
}

TEST(XlsGlobals, SharedStringTableBounds) {
  struct SstCase {
    const char* label;
    Bytes stream;
    int status;
  };
  Bytes big = {0, 0, 0, 0, 0, 0, 0, 0x80};  // cstUnique 2^31 in 8 bytes
  // The table announces two strings. The first has 5 characters, of which "he" is in this record
  // as 8-bit characters; the rest comes from the next record, which starts with an option byte of
  // its own.
  Bytes split = {2, 0, 0, 0, 2, 0, 0, 0, 5, 0, 0, 'h', 'e'};
  Bytes cont = {1, 'l', 0, 'l', 0, 'o', 0, 2, 0, 0, 'o', 'k'};  // the rest in 16-bit units
  const SstCase cases[] = {
      {"cstUnique 2^31", [&] {
         Bytes s = Record(0x00FC, big);
         Bytes eof = Record(0x000A, {});
         s.insert(s.end(), eof.begin(), eof.end());
         return s;
       }(), VK_ERR_FORMAT},
      {"split string", [&] {
         Bytes s = Record(0x00FC, split);
         Bytes c = Record(0x003C, cont);
         s.insert(s.end(), c.begin(), c.end());
         Bytes eof = Record(0x000A, {});
         s.insert(s.end(), eof.begin(), eof.end());
         return s;
       }(), VK_SUCCESS},
      {"cut", Bytes{0xFC, 0, 20, 0, 1, 0}, VK_ERR_FILE_READ},
  };
  for (const SstCase& c : cases) {
    MemoryFile file(c.stream);
    // Read expects the stream just behind the record header, because the header is handed over
    // separately. Its length is taken from the stream's own bytes, so the "cut" case announces 20
    // bytes while only 2 follow.
    V_RedirectedSeek(file.handle(), 4, VK_SEEK_SET);
    XlsSharedStrings table;
    const BiffHeader h{0x00FC, static_cast<uint16_t>(c.stream[2] | c.stream[3] << 8)};
    EXPECT_EQ(table.Read(file.handle(), h), c.status) << c.label;
    if (c.status == VK_SUCCESS) {
      ASSERT_EQ(table.unique, 2);
      EXPECT_STREQ(table.entries[0].text, "hello");
      EXPECT_STREQ(table.entries[1].text, "ok");
    }
    // The table is freed after failed reads too, so a partly read table has to be in a state that
    // Free can handle.
    table.Free();
  }
}

}  // namespace
