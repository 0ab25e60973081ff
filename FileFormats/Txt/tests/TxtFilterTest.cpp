/*
 * Drives the text plug-in through its exported entry points, filling the records a host would
 * pass. InfoCall prepares an information request, and LoadPage then loads a page at the size that
 * request reported, with Collect gathering the rows it sends. A FilterDataSlot passed to both
 * carries the layout from one call to the next, and the test that owns the slot frees its block.
 * Later tests run the vkdoc program, load from several threads, follow memory use and compare page
 * margins with LibreOffice. Tests that need an external program are skipped where it is missing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FilterData.h"
#include "TxtFilter.h"
#include "TxtPage.h"
#include "TxtTestSupport.h"
#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

extern "C" {
// These declarations are written by hand, and C linkage carries no parameter types, so the linker
// would not notice a mismatch with the definitions.
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t keep, void*);
// The keep argument comes third here but second in fltFreeData.
int fltFreeData2(void* block, void*, int32_t keep);
int V_GetEmfHandleFromTxt(void);
}

namespace {

// The defaults describe a file the host has already named as text. The format tests pass zeros
// instead, to leave the decision to the filter. A path longer than the Name field is cut to fit,
// with its terminator.
FilterFileInfo TextInfo(const std::string& path, int32_t format = VK_FMT_TEXT, uint32_t flags = VK_FI_TEXT_EXPECTED) {
  FilterFileInfo info = {};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.Format = format;
  info.Flags = flags;
  std::snprintf(info.Name, sizeof info.Name, "%s", path.c_str());
  return info;
}

struct InfoCall {
  FilterFileInfo info = {};
  FilterLoadOptions options = {};
  FilterInfoRecord record = {};
  VKRHANDLE file = VK_INVALID_RHANDLE;
  InfoCall(const std::string& path, FilterDataSlot* slot, int32_t page = 1) {
    info = TextInfo(path);
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = page;
    file = V_RedirectedOpenA(path.c_str(), 0, 256);
    record.FileName = path.c_str();
    record.File = (int64_t)file;
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    record.Settings.Unit = 1;
  }
  ~InfoCall() {
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  }
};

struct Rows {
  std::vector<uint8_t> pixels;
  std::vector<uint32_t> flags;
  int32_t stride = 0;
};

// Rows are appended in the order they arrive, and one flags value is added per call rather than
// per row. Returning 1 reports success to the loader. The cast makes the byte count a size_t
// product, so it cannot overflow 32 bits.
int Collect(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t, int32_t count, void* user) {
  auto* r = static_cast<Rows*>(user);
  r->stride = bitmap->BytesPerLine;
  r->pixels.insert(r->pixels.end(), row, row + (size_t)bitmap->BytesPerLine * count);
  r->flags.push_back(flags);
  return 1;
}

// One page through fltLoad at the size fltInfo reported.
int LoadPage(const std::string& path, FilterDataSlot* slot, const FilterFileInfo& described, int32_t page, Rows* rows,
             void* engine = nullptr) {
  // The load gets its own copy, so whatever it writes into the record leaves the caller's
  // description unchanged for the next page.
  FilterFileInfo info = described;
  BITMAPHANDLE templ = {};
  // This bitmap is a template: it tells the load the size, depth and resolution wanted, while the
  // pixels come back through the callback.
  V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, described.Width, described.Height, 24);
  templ.XResolution = templ.YResolution = described.XResolution;
  FilterLoadOptions options = {};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  FilterLoadRecord record = {};
  record.FileName = path.c_str();
  record.Bitmap = &templ;
  record.Callback = Collect;
  record.UserData = rows;
  record.PageWidth = described.Width;
  record.PageHeight = described.Height;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  record.Settings.Unit = 1;
  // With no engine the page arrives as rows; with one it is drawn into that engine and Collect is
  // not called.
  record.Engine = engine;
  const int st = fltLoad(&record);
  // The status is held in a variable so that the template is freed on failure as well.
  V_FreeBitmap(&templ);
  return st;
}

TEST(TxtFilter, InformationCountsPagesAndKeepsTheLayout) {
  FilterDataSlot slot = {};
  InfoCall call(txt_test::Fixture("mono_utf8.txt"), &slot);
  ASSERT_EQ(fltInfo(&call.record), 1);
  const FilterFileInfo& i = call.info;
  EXPECT_EQ(i.Format, VK_FMT_TEXT);
  // Letter at 96 dpi: 8.5 * 96 = 816 and 11 * 96 = 1056. At three bytes a pixel that makes the
  // 2,585,088 bytes expected for SizeDisk.
  EXPECT_EQ(i.Width, 816);
  EXPECT_EQ(i.Height, 1056);
  EXPECT_EQ(i.XResolution, 96);
  EXPECT_EQ(i.BitsPerPixel, 24);
  EXPECT_EQ(i.SizeDisk, 1056u * 816 * 3);
  EXPECT_STREQ(i.Compression, "None");
  EXPECT_EQ(i.ColorHint, 2);
  EXPECT_EQ(i.One, 1);
  EXPECT_EQ(i.HasInches, 1);
  EXPECT_DOUBLE_EQ(i.PageWidthInches, 8.5);
  EXPECT_DOUBLE_EQ(i.PageHeightInches, 11.0);
  EXPECT_EQ(i.PageNumber, 1);
  // Without margins 69 lines fit a Letter page at 10 pt.
  txt_test::Run direct =
      txt_test::Layout(txt_test::Fixture("mono_utf8.txt"), txt_test::Settings(1, 8.5, 11, 0, 0, 0, 0, 96),
                       txt_test::DefaultOptions(), 0);
  // The expected count comes from a direct layout with zero margins, which is what the filter must
  // use when the record gives none.
  EXPECT_EQ(i.TotalPages, direct.pages);
  EXPECT_EQ(i.Flags & VK_FI_HAS_BOM, 0u);
  EXPECT_NE(FilterData_FindBlock(&slot, kTxtLayoutTag), nullptr);

  // A second call reuses the table; a page past the end is reported as the last.
  InfoCall again(txt_test::Fixture("mono_utf8.txt"), &slot, 999);
  ASSERT_EQ(fltInfo(&again.record), 1);
  EXPECT_EQ(again.info.TotalPages, i.TotalPages);
  EXPECT_EQ(again.info.PageNumber, i.TotalPages);
  // The first call passes keep = 1 and must leave the block alone, since the next call releases
  // that same block.
  EXPECT_EQ(fltFreeData(slot.Block, 1, nullptr), 1) << "kept";
  EXPECT_EQ(fltFreeData(slot.Block, 0, nullptr), 1);
  EXPECT_EQ(fltFreeData2(nullptr, nullptr, 0), 1);
}

TEST(TxtFilter, InformationOnlyLaysNothingOutAndMarksAreReported) {
  FilterDataSlot slot = {};
  // The page number doubles as the request: this value asks for file information without a layout,
  // so one page is reported whatever the length of the text.
  InfoCall call(txt_test::Fixture("enc_utf8_mark.txt"), &slot, VK_PAGE_INFO_ONLY);
  ASSERT_EQ(fltInfo(&call.record), 1);
  EXPECT_EQ(call.info.TotalPages, 1);
  EXPECT_EQ(call.info.PageNumber, 1);
  EXPECT_NE(call.info.Flags & VK_FI_HAS_BOM, 0u);
  const void* block = FilterData_FindBlock(&slot, kTxtLayoutTag);
  ASSERT_NE(block, nullptr);
  TxtLayoutBlockHead head;
  // The head is copied out of the untyped block instead of being read through a cast pointer.
  std::memcpy(&head, block, sizeof head);
  EXPECT_EQ(head.OffsetCount, 0) << "nothing laid out";
  txt_test::ClearSlot(&slot);

  // Zero resolutions and sizes give 96 dpi and Letter; colours that are not grey give hint 1.
  TxtLoadOptions blue = TxtFilter_DefaultOptions();
  // In 0x00BBGGRR order this is pure blue. The default colours gave hint 2 in the test above.
  blue.TextColor = 0xFF0000;
  InfoCall plain(txt_test::Fixture("ascii.txt"), nullptr);
  plain.record.TxtOptions = &blue;
  ASSERT_EQ(fltInfo(&plain.record), 1);
  EXPECT_EQ(plain.info.XResolution, 96);
  EXPECT_EQ(plain.info.Width, 816);
  EXPECT_EQ(plain.info.ColorHint, 1);
}

TEST(TxtFilter, FormatTests) {
  // With format and flags zero the name decides, and the extension is matched without regard to
  // case.
  FilterFileInfo info = TextInfo("dir/x.CSV", 0, 0);
  EXPECT_TRUE(TxtFilter_IsCsv(&info));
  EXPECT_FALSE(TxtFilter_IsTextFormat(&info));
  // The ".csv" belongs to a directory here; the extension is taken from the last part of the path,
  // also with backslashes.
  info = TextInfo("C:\\a.csv\\note.txt", 0, 0);
  EXPECT_FALSE(TxtFilter_IsCsv(&info));
  info = TextInfo("x.CSV", VK_FMT_TEXT, VK_FI_TEXT_EXPECTED);
  EXPECT_FALSE(TxtFilter_IsCsv(&info)) << "the host named it plain text";
  EXPECT_TRUE(TxtFilter_IsTextFormat(&info));
  // The opposite case: the format set by the host outweighs the ".txt" in the name.
  info = TextInfo("x.txt", VK_FMT_CSV, 0x1000);
  EXPECT_TRUE(TxtFilter_IsCsv(&info));
  info = TextInfo("x.bin", 0, VK_FI_ACCEPT_AS_TEXT);
  EXPECT_TRUE(TxtFilter_IsTextFormat(&info));
  // A name that fills the record without a terminator.
  info = TextInfo("", 0, 0);
  std::memset(info.Name, 'a', sizeof info.Name);
  // The last four bytes of the field hold the extension and no zero follows, so the test for it
  // has to stay within the size of the field.
  std::memcpy(info.Name + sizeof info.Name - 4, ".csv", 4);
  EXPECT_TRUE(TxtFilter_IsCsv(&info));
  // Changing the final byte makes the extension ".csx", which shows that the last character is
  // really compared.
  info.Name[sizeof info.Name - 1] = 'x';
  EXPECT_FALSE(TxtFilter_IsCsv(&info));

  // A file the host did not name text is refused unless forced.
  InfoCall call(txt_test::Fixture("ascii.txt"), nullptr);
  // The record points at this info, so clearing it here turns the same request into one for an
  // unnamed file. Setting Force below then lets it through without a change to either field.
  call.info.Format = 0;
  call.info.Flags = 0;
  EXPECT_EQ(fltInfo(&call.record), VK_ERR_FORMAT);
  TxtLoadOptions forced = TxtFilter_DefaultOptions();
  forced.Force = 1;
  call.record.TxtOptions = &forced;
  EXPECT_EQ(fltInfo(&call.record), 1);
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetEmfHandleFromTxt(), -16);
}

TEST(TxtFilter, PagesArriveAsRowsAndPastTheEndGiveTheLast) {
  const std::string path = txt_test::Fixture("mono_utf16le_mark.txt");
  FilterDataSlot slot = {};
  InfoCall call(path, &slot);
  ASSERT_EQ(fltInfo(&call.record), 1);
  const int32_t pages = call.info.TotalPages;
  // More than three pages are needed so that page 2, compared below, is neither the last page nor
  // next to it.
  ASSERT_GT(pages, 3);
  Rows last, beyond, second;
  ASSERT_EQ(LoadPage(path, &slot, call.info, pages, &last), 1);
  ASSERT_EQ(LoadPage(path, &slot, call.info, pages + 5, &beyond), 1);
  ASSERT_EQ(LoadPage(path, &slot, call.info, 2, &second), 1);
  // Collect adds one entry per call, so a count equal to the height means that the rows were sent
  // one at a time.
  ASSERT_EQ(last.flags.size(), (size_t)call.info.Height);
  EXPECT_EQ(last.flags.front(), 7u);
  EXPECT_EQ(last.flags.back(), 11u);
  EXPECT_EQ(beyond.pixels, last.pixels);
  // Without this, the equality above would also hold if every page gave the same picture.
  EXPECT_NE(second.pixels, last.pixels);
  // Without a slot the last page is found by laying out to the end.
  Rows fresh;
  // No slot means no stored page table, so the load has to find the end of the text by itself and
  // still arrive at the same last page.
  ASSERT_EQ(LoadPage(path, nullptr, call.info, pages + 5, &fresh), 1);
  EXPECT_EQ(fresh.pixels, last.pixels);
  txt_test::ClearSlot(&slot);
}

TEST(TxtFilter, AHostEngineIsDrawnIntoAndNoRowsAreSent) {
  const std::string path = txt_test::Fixture("ascii.txt");
  InfoCall call(path, nullptr);
  ASSERT_EQ(fltInfo(&call.record), 1);
  txt_test::SvgPage svg(call.info.Width, call.info.Height, 96);
  Rows rows;
  ASSERT_EQ(LoadPage(path, nullptr, call.info, 1, &rows, svg.engine), 1);
  // An empty flags list proves that the callback was not called, since Collect adds an entry each
  // time.
  EXPECT_TRUE(rows.flags.empty());
  const std::vector<std::string> texts = svg.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], "Plain ASCII");
}

TEST(TxtFilter, DocumentCoreRequestsThroughInformation) {
  DocCoreEngineObject* engine = nullptr;
  ASSERT_EQ(V_DC_CreateDocumentEngine(&engine), 1);
  const std::string json = ::testing::TempDir() + "/txt_filter_" + std::to_string(getpid()) + ".json";
  DocCoreOutputRecord out = {};
  out.uStructSize = sizeof out;
  out.Engine = engine;
  out.OutputFile = json.c_str();
  FilterDataSlot slot = {};
  InfoCall call(txt_test::Fixture("tabs.txt"), &slot);
  call.record.DocCore = &out;
  // A non-fatal check, so the engine is still destroyed when the request fails.
  EXPECT_EQ(fltInfo(&call.record), 1);
  V_DC_DestroyDocumentEngine(engine);
  EXPECT_EQ(slot.Block, nullptr) << "no layout is kept for a document-core request";
  const std::string text = txt_test::Slurp(json);
  // JSON writes a tab as a backslash and a "t", and that two-character form is what the search
  // looks for.
  EXPECT_NE(text.find("a\\tz"), std::string::npos);
  std::remove(json.c_str());
}

}  // namespace

namespace {

// Looks in VK_BIN_DIR, or in the current directory when that is unset. An empty result tells the
// caller to skip its test.
std::string Vkdoc() {
  const char* bin = std::getenv("VK_BIN_DIR");
  const std::string path = std::string(bin ? bin : ".") + "/vkdoc";
  return access(path.c_str(), X_OK) == 0 ? path : std::string();
}

// Returns standard output only. The exit status is dropped, and a command that cannot be started
// gives an empty string. Reading by byte count keeps zero bytes and long lines whole.
std::string Capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

TEST(TxtFilter, TheHostReadsTextFilesThroughThePlugin) {
  const std::string vkdoc = Vkdoc();
  if (vkdoc.empty()) GTEST_SKIP() << "vkdoc is not built in this tree";
  for (const char* name : {"mono_utf8.txt", "enc_utf16be_mark.txt", "enc_utf32le_mark.txt", "prose.txt"}) {
    const std::string path = txt_test::Fixture(name);
    // The host asks for Letter pages without margins at 150 dpi.
    txt_test::Run direct = txt_test::Layout(path, txt_test::Settings(1, 8.5, 11, 0, 0, 0, 0, 150),
                                            txt_test::DefaultOptions(), 0);
    const std::string info = Capture(vkdoc + " info " + path);
    EXPECT_NE(info.find("(316)"), std::string::npos) << info;
    // The line break is part of the search text, so an expected 1 does not match the start of 12.
    EXPECT_NE(info.find("pages:       " + std::to_string(direct.pages) + "\n"), std::string::npos) << name << info;

    const std::string json = ::testing::TempDir() + "/txt_road_" + std::to_string(getpid()) + ".json";
    ASSERT_EQ(std::system((vkdoc + " convert " + path + " -o " + json + " > /dev/null").c_str()), 0) << name;
    DocCoreHandle document = nullptr, section = nullptr;
    ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), &document), 1) << name;
    ASSERT_EQ(V_DCE_GetSection(document, 0, &section), 1);
    std::string joined;
    DocCoreHandle content = nullptr, it = nullptr;
    ASSERT_EQ(V_DC_GetELEMENT(section, "content", &content), 1);
    ASSERT_EQ(V_DC_IterateElementChildren(content, &it), 1);
    bool first = true;
    for (; V_DC_MoreElementChildren(it) == 1; V_DC_NextElementChild(it)) {
      DocCoreHandle paragraph = nullptr, runs = nullptr, runIt = nullptr;
      V_DC_GetElementChild(it, &paragraph);
      // The break goes in front of each paragraph but the first, so the joined text gets no extra
      // one at its end.
      if (!first) joined += '\n';
      first = false;
      // A paragraph without content or runs adds no text, but its line break has been added
      // already, so empty lines are kept.
      if (V_DC_GetELEMENT(paragraph, "content", &runs) == 1 && V_DC_IterateElementChildren(runs, &runIt) == 1) {
        for (; V_DC_MoreElementChildren(runIt) == 1; V_DC_NextElementChild(runIt)) {
          DocCoreHandle run = nullptr;
          V_DC_GetElementChild(runIt, &run);
          std::vector<char> text(1 << 16);
          int32_t length = 0;
          if (V_DC_GetSTRING(run, "text", text.data(), (uint32_t)text.size(), &length) == 1) joined += text.data();
          // Each handle handed out by the getters is deleted here by the caller, inside the loop
          // for children and after it for their parents.
          V_DC_DeleteHandle(run);
        }
      }
      V_DC_DeleteHandle(runIt);
      V_DC_DeleteHandle(runs);
      V_DC_DeleteHandle(paragraph);
    }
    V_DC_DeleteHandle(it);
    V_DC_DeleteHandle(content);
    V_DC_DeleteHandle(section);
    V_DC_DeleteHandle(document);
    std::remove(json.c_str());
    std::string expected;
    const std::string raw = txt_test::Expected(name);
    for (size_t i = 0; i < raw.size(); ++i) {
      // The paragraphs were joined with single line feeds, so CRLF and CR in the source text are
      // reduced to the same.
      if (raw[i] == '\r') {
        expected += '\n';
        if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
      } else {
        expected += raw[i];
      }
    }
    EXPECT_EQ(joined, expected) << name;
  }
}

}  // namespace

namespace {

TEST(TxtFilter, LoadsOfOneFileOnSeveralThreadsEqualTheSerialOnes) {
  const std::string path = txt_test::Fixture("mono_utf8.txt");
  // No slot is passed in this test, so the loads share no stored layout and each does its own
  // work.
  InfoCall call(path, nullptr);
  ASSERT_EQ(fltInfo(&call.record), 1);
  const FilterFileInfo described = call.info;
  // Both vectors get their full size before a thread starts. Each thread writes just its own
  // elements, so no lock is needed and nothing is moved while they run.
  std::vector<Rows> serial(4), parallel(4);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(LoadPage(path, nullptr, described, i + 1, &serial[i]), 1);
  std::vector<int> status(4, 0);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while the threads run.
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { status[i] = LoadPage(path, nullptr, described, i + 1, &parallel[i]); });
  // Results are read only after the joins, which make the threads' writes visible here.
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(status[i], 1);
    EXPECT_EQ(parallel[i].pixels, serial[i].pixels) << "page " << i + 1;
  }
}

}  // namespace

namespace {

TEST(TxtFilter, RowsComeInTheDestinationsByteOrder) {
  const std::string path = txt_test::Fixture("ascii.txt");
  InfoCall call(path, nullptr);
  TxtLoadOptions red = TxtFilter_DefaultOptions();
  red.TextColor = 0x0000FF;  // 0x00BBGGRR
  // Large letters have wide strokes, which give enough fully red pixels; at the edges the colour
  // is blended with the background and falls outside the limits below.
  red.FontSize = 40;
  call.record.TxtOptions = &red;
  ASSERT_EQ(fltInfo(&call.record), 1);
  for (int32_t order : {VK_ORDER_BGR, VK_ORDER_RGB}) {
    FilterFileInfo info = call.info;
    BITMAPHANDLE templ = {};
    V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, info.Width, info.Height, 24);
    templ.XResolution = templ.YResolution = info.XResolution;
    // The order is set after V_InitBitmap has prepared the template, and it is the only thing that
    // differs between the two passes.
    templ.Order = order;
    FilterLoadOptions options = {};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    Rows rows;
    FilterLoadRecord record = {};
    record.FileName = path.c_str();
    record.Bitmap = &templ;
    record.Callback = Collect;
    record.UserData = &rows;
    record.FileInfo = &info;
    record.Options = &options;
    record.TxtOptions = &red;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    record.Settings.Unit = 1;
    ASSERT_EQ(fltLoad(&record), 1);
    V_FreeBitmap(&templ);
    // The reddest pixel: red in byte 0 for RGB rows, byte 2 for BGR rows.
    int64_t first = 0, third = 0;
    // A row of 816 pixels is 2448 bytes, a multiple of four, so the steps of three stay in line
    // with the pixels from row to row.
    for (size_t i = 0; i + 2 < rows.pixels.size(); i += 3) {
      // White fails the two upper limits and black fails the lower one, so neither background nor
      // neutral text is counted.
      if (rows.pixels[i] > 200 && rows.pixels[i + 1] < 60 && rows.pixels[i + 2] < 60) ++first;
      if (rows.pixels[i + 2] > 200 && rows.pixels[i + 1] < 60 && rows.pixels[i] < 60) ++third;
    }
    if (order == VK_ORDER_RGB) {
      EXPECT_GT(first, 100);
      EXPECT_EQ(third, 0);
    } else {
      EXPECT_GT(third, 100);
      EXPECT_EQ(first, 0);
    }
  }
}

TEST(TxtFilter, FreeingTheBlocksGivesTheMemoryBack) {
  const int64_t before = V_GetMemoryInUse();
  FilterDataSlot slot = {};
  {
    // The inner block ends the call and closes its file before memory is measured, so that what
    // remains above the starting value comes from the slot's block.
    InfoCall call(txt_test::Fixture("prose.txt"), &slot);
    ASSERT_EQ(fltInfo(&call.record), 1);
  }
  ASSERT_NE(slot.Block, nullptr);
  EXPECT_GT(V_GetMemoryInUse(), before);
  EXPECT_EQ(fltFreeData2(slot.Block, nullptr, 0), 1);
  EXPECT_EQ(V_GetMemoryInUse(), before);
}

}  // namespace

namespace {

// The left and top edges of a page picture's ink, in inches (PIL reads it).
bool InkCorner(const std::string& png, double dpi, double* left, double* top) {
  // Pixels darker than 128 become 255 and the others 0, and getbbox returns the box around the
  // nonzero ones; its first two numbers are the left and top edges.
  const std::string out = Capture("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                                  "im = Image.open(sys.argv[1]).convert('L'); box = im.point(lambda v: 255 if v < 128 else 0).getbbox(); "
                                  "print(box[0], box[1])\" '" + png + "'");
  int x = -1, y = -1;
  // On a blank page getbbox returns None and the script fails without printing, so no numbers are
  // read. The outputs are then left as they were.
  if (std::sscanf(out.c_str(), "%d %d", &x, &y) != 2) return false;
  *left = x / dpi;
  *top = y / dpi;
  return true;
}

// A text file's page has LibreOffice Writer's margins when the host gives
// none: its first line starts where LibreOffice's PDF of the file starts it
// (within 0.1 inch), at two resolutions.
TEST(TxtFilter, PagesWithoutHostMarginsTakeLibreOfficesMargins) {
  const std::string vkdoc = Vkdoc();
  if (vkdoc.empty()) GTEST_SKIP() << "vkdoc is not built in this tree";
  if (std::system("command -v soffice > /dev/null 2>&1") != 0) GTEST_SKIP() << "no LibreOffice";
  const std::string dir = ::testing::TempDir() + "/txt_margins_" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  {
    // The file is closed inside this block, so its text is complete on disk before the converter
    // opens it.
    std::FILE* f = std::fopen((dir + "/page.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (int i = 1; i <= 30; ++i) std::fprintf(f, "Line %d: the quick brown fox jumps over the lazy dog.\n", i);
    std::fclose(f);
  }
  ASSERT_EQ(std::system(("cd '" + txt_test::SourceDir() + "/../../../scripts/fixtures' && /usr/bin/python3 -c "
                         "\"import lo_convert; lo_convert.convert('" + dir + "/page.txt', 'pdf', '" + dir + "')\"")
                            .c_str()),
            0);
  // Only the first page is drawn, and pdftoppm adds the page number to the prefix, which gives the
  // lo-1.png read next.
  ASSERT_EQ(std::system(("pdftoppm -r 96 -f 1 -l 1 -png '" + dir + "/page.pdf' '" + dir + "/lo'").c_str()), 0);
  double loLeft = 0, loTop = 0;
  ASSERT_TRUE(InkCorner(dir + "/lo-1.png", 96, &loLeft, &loTop));
  // InkCorner divides by the resolution, so both passes compare with the same 96 dpi reference in
  // inches. The tolerance of 0.1 inch is 9.6 pixels at 96 dpi and 15 at 150.
  for (int dpi : {96, 150}) {
    SCOPED_TRACE(dpi);
    const std::string png = dir + "/ours-" + std::to_string(dpi) + ".png";
    ASSERT_EQ(std::system((vkdoc + " render '" + dir + "/page.txt' --dpi " + std::to_string(dpi) + " -o '" + png + "'").c_str()), 0);
    double left = 0, top = 0;
    ASSERT_TRUE(InkCorner(png, dpi, &left, &top));
    EXPECT_NEAR(left, loLeft, 0.1);
    EXPECT_NEAR(top, loTop, 0.1);
  }
  std::system(("rm -rf '" + dir + "'").c_str());
}

}  // namespace
