// The entry points: identification, page information, the page cache, rows
// of the rendered page at every depth, concurrent loads and release.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FilterData.h"
#include "PclFixtures.h"
#include "PclTestSupport.h"
#include "vkbitmap.h"
#include "vkstatus.h"

using namespace pcl_test;

namespace {

// Holds plain copies of the numbers, so a box stays usable after the drawing it was measured in
// has been freed. x0 <= x1 and y0 <= y1 hold for boxes made by CollectBox.
struct Box {
  double x0, y0, x1, y1;  // PCL dots, Y down
};

// Enumeration callback; `user` must point to a std::vector<Box>. It returns 1 for skipped and
// unmeasurable objects too, so one of them does not cut the walk short. The drawing has Y up and
// the box Y down, so the larger drawing Y gives the upper edge: with a length of 3300, Y from 3200
// to 3250 becomes y0 = 50 and y1 = 100.
int CollectBox(VecDrawing* d, VecObject* o, void* user) {
  if (o->kind != VEC_KIND_TEXT) return 1;
  VecPoint lo{}, hi{};
  if (V_VecGetObjectParallelogram(d, o, &lo, &hi, 0) == VK_SUCCESS) {
    auto* boxes = static_cast<std::vector<Box>*>(user);
    const double length = d->attribs.extentMax.y;
    boxes->push_back({std::min(lo.x, hi.x), length - std::max(lo.y, hi.y), std::max(lo.x, hi.x),
                      length - std::min(lo.y, hi.y)});
  }
  return 1;
}

// Loads a page through fltInfo and fltLoad as the host does.
struct Loaded {
  // loadStatus keeps this 0 when fltInfo fails, because Load returns before calling fltLoad;
  // infoStatus tells the two situations apart.
  int infoStatus = 0, loadStatus = 0;
  FilterFileInfo info{};
  Rows rows;
  BITMAPHANDLE bitmap{};
  // The struct owns the bitmap, so it is passed around by unique_ptr and not copied: a copy would
  // free the same handle a second time. After a failed fltInfo the handle is still the zeroed one.
  ~Loaded() { V_FreeBitmap(&bitmap); }
};

// Asks for the page information first and sizes the bitmap from the answer, so the page is loaded
// at the size fltInfo reported. With `shared`, the caller's slot and options are used and pages
// cached there can be found again; without it, a local HostCall starts with its own slot.
// `stopAfter` and `answer` are handed to the row callback's record.
std::unique_ptr<Loaded> Load(const MemoryFile& file, int32_t page, int32_t bpp, HostCall* shared = nullptr,
                             int stopAfter = -1, int answer = 1) {
  auto out = std::unique_ptr<Loaded>(new Loaded());
  HostCall local;
  HostCall& call = shared ? *shared : local;
  const VKRHANDLE h = file.Open();
  out->infoStatus = call.Info(h, page);
  // The handle can go before the load, since fltLoad gets the file by name through r.FileName.
  V_RedirectedClose(h);
  out->info = call.info;
  if (out->infoStatus != VK_SUCCESS) return out;
  V_InitBitmap(&out->bitmap, VK_BITMAPHANDLE_SIZE, call.info.Width, call.info.Height, bpp);
  FilterLoadRecord r{};
  r.FileName = file.name();
  r.Bitmap = &out->bitmap;
  r.Callback = RowSink;
  r.UserData = &out->rows;
  out->rows.stopAfter = stopAfter;
  out->rows.answer = answer;
  r.PageWidth = call.info.Width;
  r.PageHeight = call.info.Height;
  r.FileInfo = &out->info;
  // The slot filled by call.Info is handed on, which is how fltLoad reaches the page that fltInfo
  // has just read.
  r.Slot = &call.slot;
  r.Options = &call.options;
  out->loadStatus = fltLoad(&r);
  return out;
}

// Every page holds two text lines, hence two text objects, and ends with a form feed. The last
// form feed adds no empty page: Job(3) counts as 3 pages. Text appended after it does start a page
// 4.
std::string Job(int pages) {
  std::string job = kE + "E" + kE + "&l2A";
  for (int i = 1; i <= pages; ++i) job += "Page " + std::to_string(i) + " text\r\nSecond line\x0c";
  return job;
}

// All three channels must be dark, so the order of the channels does not matter, and the light
// grey edge pixels of smoothed text do not count as ink.
bool Dark24(const std::vector<uint8_t>& row, int x) { return row[x * 3] < 128 && row[x * 3 + 1] < 128 && row[x * 3 + 2] < 128; }

}  // namespace

TEST(PclFilter, ProbeTable) {
  struct Case {
    std::string name, bytes;
    int accepted, hpgl;
  };
  // 1300 bytes of letters with a line end at index 60, 121, 182 and so on, giving lines of 60
  // letters: long plain text without any escape sequence.
  std::string text1300(1300, 'a');
  for (size_t i = 60; i < text1300.size(); i += 61) text1300[i] = '\n';
  const std::vector<Case> cases = {
      {"uel pjl", kE + "%-12345X@PJL ENTER LANGUAGE=PCL\r\n" + kE + "EHello", 1, 0},
      {"reset and two commands", kE + "E" + kE + "&l26A" + kE + "(s3BHello", 1, 0},
      {"three commands", "Hi" + kE + "&l26A" + kE + "(s3B" + kE + "*p10X", 1, 0},
      {"one command", "Hi" + kE + "&l26A plain text", 0, 0},
      {"oce header", "*OceJobBegin junk *OceJobData\n" + kE + "%-12345X" + kE + "E" + kE + "&l2A", 1, 0},
      {"hpgl text", "IN;SP1;PU100,100;PD200,200;PU;", 1, 1},
      {"begmf", "BEGMF \"HDI HP-GL/2\";IN;", 1, 1},
      {"in begmf", "IN;BEGMF \"HDI HP-GL/2\";", 0, 0},
      {"plot entry", kE + "E" + kE + "%0BIN;SP1;", 1, 1},
      {"text", text1300, 0, 0},
      {"pdf", "%PDF-1.4\n1 0 obj<<>>endobj\n", 0, 0},
      {"postscript", "%!PS-Adobe-3.0\n/Times findfont\n", 0, 0},
      {"vkann", "VKANN" + kE + "E" + kE + "&l2A" + kE + "&l2A" + kE + "&l2A", 0, 0},
      {"gerber", "G04 gerber*\n" + kE + "&l2A" + kE + "&l2A" + kE + "&l2A", 0, 0},
      {"cgm", "IN;BEGMF 'x';" + kE + "&l2A" + kE + "&l2A" + kE + "&l2A", 0, 0},
      {"empty", "", 0, 0},
      // Plots too short to score, without IN, taken by their grammar.
      {"short plot without IN", "SP1;PA100,100;PD2000,2000;PU;", 1, 1},
      {"pen moves only", "PU100,100;PD2000,2000;", 1, 1},
      {"a label", "SP1;PU10,10;LBHello\x03", 1, 1},
      {"instructions on lines", "SP1\nPA10,10\nPD20,20\n", 1, 1},
      {"long plot cut by the window", "SP1;PD" + [] {
         // Each round appends a whole coordinate pair ("0,0," then "1,1,"), so the text passes
         // 5000 characters at a pair boundary and the closing "0,0;" keeps the count of numbers
         // even.
         std::string c;
         for (int i = 0; c.size() < 5000; ++i) c += std::to_string(i % 97) + "," + std::to_string(i % 89) + ",";
         return c + "0,0;";
       }(), 1, 1},
      // Near misses: other files with capitals, commas and semicolons.
      {"prose in capitals", "PARTS LIST; QTY 10; PD 5", 0, 0},
      {"table", "PA,PD,PU\n1,2,3\n", 0, 0},
      {"instructions without coordinates", "PA;PD;PU;", 0, 0},
      {"one instruction", "PD100,100;", 0, 0},
      {"lower case", "sp1;pa10,10;pd20,20;", 0, 0},
      {"gerber without its comment", "%FSLAX24Y24*%\nX0Y0D02*\nX100Y100D01*\nM02*\n", 0, 0},
      {"json", "{\"PA\":[1,2],\"PD\":[3,4]}", 0, 0},
      {"dxf", "0\nSECTION\n2\nENTITIES\n0\nLINE\n", 0, 0},
      {"svg path data", "M10 10 L20 20 Z", 0, 0},
      {"unknown two-letter words", "XX10,10;YY20,20;", 0, 0},
      {"a label never ended", "SP1;PA10,10;LBunended text", 0, 0},
      {"control bytes after a plot", std::string("SP1;PD10,10;\x01\x02", 14), 0, 0},
  };
  for (const Case& c : cases) {
    MemoryFile f(c.bytes);
    const VKRHANDLE h = f.Open();
    // A new state for each case, since the probe reports plots through flagsB and a bit left by
    // one case would show up in the next.
    PclInterpreterState s;
    EXPECT_EQ(ProbePclStream(&s, h), c.accepted) << c.name;
    // Checked for rejected input as well: a stream that is turned down must not leave the plot
    // flag set.
    EXPECT_EQ((s.flagsB & kFlagBHpglStream) ? 1 : 0, c.hpgl) << c.name;
    V_RedirectedClose(h);
  }
  // "PCLXL" at index 0 is not seen; at 1 it is, unless a 0x0B byte comes first.
  for (const auto& c : std::vector<std::pair<std::string, int>>{
           {"PCLXL xxxxxxxxxx", 0}, {" PCLXL xxxxxxxx", 1}, {" \x0bPCLXL xxxxxxxx", 0}, {"PCL", 0}}) {
    MemoryFile f(c.first);
    const VKRHANDLE h = f.Open();
    // Starts at a value that is neither answer, so the comparison fails if the function does not
    // write its result. The return value is 1 in all four cases, even for the three-byte file; the
    // finding comes back through this variable.
    int32_t xl = -1;
    EXPECT_EQ(DetectPclXlStream(h, &xl), 1);
    EXPECT_EQ(xl, c.second) << c.first;
    V_RedirectedClose(h);
  }
}

TEST(PclFilter, InfoReportsPageAndClampsTheRequest) {
  MemoryFile f(Job(3));
  const VKRHANDLE h = f.Open();
  HostCall call;
  // Page 7 of 3 becomes page 3, and the number is written back to the options as well as to the
  // file information, so a following load with the same options asks for a page that exists.
  ASSERT_EQ(call.Info(h, 7), VK_SUCCESS);
  EXPECT_EQ(call.info.Format, VK_FMT_PCL);
  EXPECT_EQ(call.info.TotalPages, 3);
  EXPECT_EQ(call.info.PageNumber, 3);
  EXPECT_EQ(call.options.PageNumber, 3);
  // The extents are in 1/300 inch and the raster is 150 dpi, so 2550 / 2 = 1275.
  EXPECT_EQ(call.info.Width, 1275);
  EXPECT_EQ(call.info.Height, 1650);
  EXPECT_EQ(call.info.BitsPerPixel, 24);
  EXPECT_EQ(call.info.XResolution, 150);
  EXPECT_STREQ(call.info.Compression, "None");
  EXPECT_EQ(call.info.HasExtents, 1);
  EXPECT_EQ(call.info.ExtentsSize, 64);
  EXPECT_EQ(call.info.ExtentsMax.X, 2550);
  EXPECT_EQ(call.info.ExtentsEnd, -1);
  // Three bytes per pixel with no padding at the row ends: 1275 * 3 = 3825 bytes a row, times 1650
  // rows is 6311250. Rows rounded up to four bytes would take 3828.
  EXPECT_EQ(call.info.SizeDisk, 1650ull * 1275 * 3);
  // This large number does not go to the last page as 7 did: it yields page 1.
  ASSERT_EQ(call.Info(h, 32000), VK_SUCCESS);
  EXPECT_EQ(call.info.PageNumber, 1);
  // A plain HP-GL/2 text is a plot stream.
  MemoryFile plot("IN;SP1;PU100,100;PD200,200;PU;");
  const VKRHANDLE k = plot.Open();
  HostCall plotCall;
  ASSERT_EQ(plotCall.Info(k, 1), VK_SUCCESS);
  EXPECT_EQ(plotCall.info.Format, 137);
  V_RedirectedClose(k);
  // Not PCL.
  MemoryFile pdf("%PDF-1.4\n%%EOF\n");
  const VKRHANDLE p = pdf.Open();
  HostCall other;
  EXPECT_EQ(other.Info(p, 1), VK_ERR_FORMAT);
  // A file that is turned down must not leave a cache block in the host's slot.
  EXPECT_EQ(other.slot.Block, nullptr);
  V_RedirectedClose(p);
  V_RedirectedClose(h);
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
}

// Cache hits are seen from outside through PclInterpretationCount: a difference of 0 means the
// page was reused, 1 that it was read again. The steps build on each other, because each one is
// compared with the settings left by the step before, so their order matters.
TEST(PclFilter, CacheReusesAndInvalidates) {
  MemoryFile f(Job(12));
  const VKRHANDLE h = f.Open();
  HostCall call;
  ASSERT_EQ(call.Info(h, 2), VK_SUCCESS);
  int64_t n = PclInterpretationCount();
  ASSERT_EQ(call.Info(h, 2), VK_SUCCESS);
  EXPECT_EQ(PclInterpretationCount(), n) << "equal settings reuse the page";
  // Runs fltInfo for page 2 with one altered setting and returns how many interpretations that
  // took. The record is cleared first, so a setting from an earlier call does not linger, and the
  // page number is set again because fltInfo writes to the options.
  auto changed = [&](const std::function<void(FilterInfoRecord&)>& change) {
    const int64_t before = PclInterpretationCount();
    std::memset(&call.infoRecord, 0, sizeof call.infoRecord);
    call.infoRecord.File = static_cast<int64_t>(h);
    call.infoRecord.FileInfo = &call.info;
    call.infoRecord.Slot = &call.slot;
    call.options.PageNumber = 2;
    call.infoRecord.Options = &call.options;
    call.infoRecord.GetService = Services;
    change(call.infoRecord);
    EXPECT_EQ(fltInfo(&call.infoRecord), VK_SUCCESS);
    return PclInterpretationCount() - before;
  };
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.OutputWidth = 300, r.SizeMode = 2; }), 1);
  EXPECT_EQ(call.info.Width, 300);
  // SizeMode 2 with a width alone derives the height from the page's proportions: 1650 * 300 /
  // 1275 = 388.2, so 388.
  EXPECT_EQ(call.info.Height, 388);
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.OutputWidth = 300, r.SizeMode = 2; }), 0);
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.OutputBitsPerPixel = 8; }), 1);
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.BackgroundFlag = 1, r.BackgroundColor = 0xFF; }), 1);
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.PenOptions.PenWidth[0] = 3; }), 1);
  // A colour without the background flag is no change.
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.BackgroundColor = 0xFF; }), 1);
  // The call before this one differed from its predecessor by dropping the pen width, which
  // explains its 1. This one changes nothing but the colour, which is ignored while BackgroundFlag
  // is 0.
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.BackgroundColor = 0x00FF00; }), 0);
  // Other page options: the page list is rebuilt too.
  auto* block = static_cast<PclCacheBlock*>(FilterData_FindBlock(&call.slot, kPclTag));
  ASSERT_NE(block, nullptr);
  // The list covers all 12 pages although page 2 is the one that was asked for.
  EXPECT_EQ(block->pages.size(), 12u);
  // `block` is used again after this call, so the new page list has to be built inside the same
  // cache block; a replaced block would leave the pointer dangling.
  EXPECT_EQ(changed([](FilterInfoRecord& r) { r.PclOptions.PaperSize = 26; }), 1);
  ASSERT_FALSE(block->pages.empty());
  EXPECT_EQ(block->pages[0].options.PaperSize, 26) << "the page list was made again with the new options";

  // A ninth owned entry pushes out the oldest.
  for (int page = 1; page <= 9; ++page) ASSERT_EQ(call.Info(h, page), VK_SUCCESS);
  int owned = 0;
  bool first = false;
  for (PclCacheEntry* e = block->entries; e; e = e->next) {
    // Bit 0 of the flags marks an owned entry, and the limit of 8 applies to those. After pages 1
    // to 9 were requested in order, pages 2 to 9 remain.
    owned += e->flags & 1;
    first |= e->page == 1;
  }
  EXPECT_EQ(owned, 8);
  EXPECT_FALSE(first);
  // A cached page is rendered without reading the file again.
  n = PclInterpretationCount();
  auto loaded = Load(f, 5, 24, &call);
  EXPECT_EQ(loaded->loadStatus, VK_SUCCESS);
  // The loop above asked for page 9 last, so page 5 stands at the head because of the load just
  // made: using an entry brings it to the front, away from the end where entries are dropped.
  EXPECT_EQ(block->entries->page, 5);
  V_RedirectedClose(h);
}

// Reads page 2 twice by separate routes, once straight into a drawing to measure its text objects
// and once through fltInfo and fltLoad to get pixels, then checks that the two agree on where the
// text is.
TEST(PclFilter, RenderedInkLiesInsideTheTextObjects) {
  const std::string job = Job(3);
  MemoryFile f(job);
  // The objects of page 2, at 150 dpi.
  MemoryFile g(job);
  const VKRHANDLE h = g.Open();
  PageList pages;
  BuildPageList(h, PclLoadOptions{}, &pages, 0);
  auto s = std::unique_ptr<PclInterpreterState>(new PclInterpreterState());
  InitInterpreterState(s.get(), PclLoadOptions{});
  VecDrawing d{};
  V_VecInit(&d);
  // The state only points to the drawing, so `d` must be initialised before the page is
  // interpreted and freed after the boxes have been collected.
  s->drawing = &d;
  ASSERT_EQ(InterpretPclPage(s.get(), nullptr, nullptr, h, 0, &pages, 2), VK_SUCCESS);
  std::vector<Box> boxes;
  V_VecEnumObjects(&d, CollectBox, &boxes, 0);
  V_VecFree(&d);
  V_RedirectedClose(h);
  ASSERT_EQ(boxes.size(), 2u);

  auto loaded = Load(f, 2, 24);
  ASSERT_EQ(loaded->loadStatus, VK_SUCCESS);
  ASSERT_EQ(loaded->rows.rows.size(), 1650u);
  // Debugging aid: with PCL_DUMP set to a path, the rendered rows are written there as a binary P6
  // image. The checks below do not depend on it.
  if (std::getenv("PCL_DUMP")) {
    FILE* out = std::fopen(std::getenv("PCL_DUMP"), "wb");
    std::fprintf(out, "P6 1275 1650 255\n");
    for (const auto& row : loaded->rows.rows) std::fwrite(row.data(), 1, 1275 * 3, out);
    std::fclose(out);
  }
  std::vector<int> inkIn(boxes.size(), 0);
  int outside = 0;
  for (int y = 0; y < 1650; ++y) {
    for (int x = 0; x < 1275; ++x) {
      if (!Dark24(loaded->rows.rows[y], x)) continue;
      bool in = false;
      for (size_t b = 0; b < boxes.size(); ++b) {
        const Box& box = boxes[b];
        // Boxes are in 1/300 inch and pixels in 1/150 inch, hence the halving; 2 pixels of slack
        // cover rounding and glyph edges. A box from x0 = 300 to x1 = 500 accepts columns 148 to
        // 252.
        if (x >= box.x0 / 2 - 2 && x <= box.x1 / 2 + 2 && y >= box.y0 / 2 - 2 && y <= box.y1 / 2 + 2) {
          in = true;
          // There is no break, so a pixel inside two overlapping boxes counts for both, while
          // `outside` grows at most once per pixel.
          ++inkIn[b];
        }
      }
      outside += in ? 0 : 1;
    }
  }
  EXPECT_EQ(outside, 0);
  // Without this, a blank page would pass, as it has no ink outside the boxes either. Each text
  // line must have left more than 20 dark pixels.
  for (int ink : inkIn) EXPECT_GT(ink, 20);
  // Flags: 5 first, 0 between, 10 last.
  EXPECT_EQ(loaded->rows.flags.front(), 5u);
  EXPECT_EQ(loaded->rows.flags[1], 0u);
  EXPECT_EQ(loaded->rows.flags.back(), 10u);
}

TEST(PclFilter, DepthsPalettesAndRowCallback) {
  MemoryFile f(Job(2));
  for (int bpp : {1, 4, 8, 24}) {
    auto loaded = Load(f, 1, bpp);
    ASSERT_EQ(loaded->loadStatus, VK_SUCCESS) << bpp;
    ASSERT_EQ(loaded->rows.rows.size(), 1650u);
    // Rows reach the callback in the bitmap's own layout, with the full BytesPerLine at each
    // depth.
    EXPECT_EQ(loaded->rows.rows[0].size(), static_cast<size_t>(loaded->bitmap.BytesPerLine));
    EXPECT_EQ(loaded->bitmap.XResolution, 150);
    if (bpp <= 8) {
      ASSERT_NE(loaded->bitmap.Palette, nullptr);
      // White paper and black text are both in the palette.
      bool white = false, black = false;
      // The palette has 2, 16 or 256 entries for 1, 4 or 8 bits. White has to be exact, while any
      // entry with all channels below 160 passes as black.
      for (int i = 0; i < (1 << bpp); ++i) {
        const VK_RGBQUAD& q = loaded->bitmap.Palette[i];
        white |= q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255;
        black |= q.rgbRed < 160 && q.rgbGreen < 160 && q.rgbBlue < 160;
      }
      EXPECT_TRUE(white) << bpp;
      EXPECT_TRUE(black) << bpp;
    }
  }
  // A callback answering 0 ends the load with 0.
  auto stopped = Load(f, 1, 24, nullptr, 0, 0);
  EXPECT_EQ(stopped->loadStatus, 0);
  // The refused row itself is recorded, and no further row follows it.
  EXPECT_EQ(stopped->rows.rows.size(), 1u);
  // A one-row page gets the flags 15.
  HostCall call;
  MemoryFile one(Job(1));
  const VKRHANDLE h = one.Open();
  std::memset(&call.infoRecord, 0, sizeof call.infoRecord);
  call.infoRecord.File = static_cast<int64_t>(h);
  call.infoRecord.FileInfo = &call.info;
  call.infoRecord.Options = &call.options;
  call.infoRecord.OutputWidth = 40;
  call.infoRecord.OutputHeight = 1;
  // SizeMode 1 takes width and height as given, so the page is squeezed to exactly 40 x 1; mode 2
  // in the cache test kept the proportions.
  call.infoRecord.SizeMode = 1;
  ASSERT_EQ(fltInfo(&call.infoRecord), VK_SUCCESS);
  EXPECT_EQ(call.info.Height, 1);
  V_RedirectedClose(h);
  BITMAPHANDLE bm{};
  V_InitBitmap(&bm, VK_BITMAPHANDLE_SIZE, 40, 1, 24);
  Rows rows;
  FilterLoadRecord r{};
  r.FileName = one.name();
  r.Bitmap = &bm;
  r.Callback = RowSink;
  r.UserData = &rows;
  r.PageWidth = 40;
  r.PageHeight = 1;
  // No slot is set in either record here, so fltLoad has no cached page to draw from and must read
  // the file by its name.
  r.Options = &call.options;
  EXPECT_EQ(fltLoad(&r), VK_SUCCESS);
  ASSERT_EQ(rows.flags.size(), 1u);
  // The single row is both first and last, so it carries both sets of bits: 5 | 10 = 15.
  EXPECT_EQ(rows.flags[0], 15u);
  // The record is otherwise the one that has just succeeded, so the error can come from the mode
  // alone.
  r.Mode = 7;
  EXPECT_EQ(fltLoad(&r), VK_ERR_FORMAT);
}

// Eight loader threads and one fltInfo thread work on the same slot at once. Rows from the shared
// cache must equal those of separate serial loads, and no call may fail.
TEST(PclFilter, ConcurrentLoadsEqualSerialLoads) {
  if (FixtureDir().empty()) GTEST_SKIP();
  const std::string job = Fixture("pages50.pcl");
  MemoryFile f(job);
  // 51 entries let the 1-based page number serve as the index; entry 0 stays unused. Pages 1, 8,
  // 15 and so on up to 50 get a serial reference.
  std::vector<std::vector<std::vector<uint8_t>>> alone(51);
  for (int page = 1; page <= 50; page += 7) alone[page] = Load(f, page, 8)->rows.rows;
  HostCall shared;
  {
    const VKRHANDLE h = f.Open();
    ASSERT_EQ(shared.Info(h, 1), VK_SUCCESS);
    V_RedirectedClose(h);
  }
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      // Threads 0 and 7 both start at page 1 and load the same pages side by side. These are the
      // pages with page % 7 == 1, which have a reference to compare with; the other six threads
      // check the status alone.
      for (int page = 1 + t % 7; page <= 50; page += 7) {
        BITMAPHANDLE bm{};
        V_InitBitmap(&bm, VK_BITMAPHANDLE_SIZE, 1275, 1650, 8);
        Rows rows;
        FilterLoadRecord r{};
        FilterLoadOptions o{};
        o.uStructSize = sizeof o;
        o.PageNumber = page;
        // Bitmap, rows, options and file information are private to the thread, because calls
        // write to them. The slot is the one structure the threads are meant to share.
        FilterFileInfo info = shared.info;
        r.FileName = f.name();
        r.Bitmap = &bm;
        r.Callback = RowSink;
        r.UserData = &rows;
        r.PageWidth = 1275;
        r.PageHeight = 1650;
        r.FileInfo = &info;
        r.Slot = &shared.slot;
        r.Options = &o;
        if (fltLoad(&r) != VK_SUCCESS) ++failures;
        else if (page % 7 == 1 && rows.rows != alone[page]) ++failures;
        V_FreeBitmap(&bm);
      }
    });
  }
  std::thread info([&] {
    const VKRHANDLE h = f.Open();
    for (int i = 0; !done && i < 40; ++i) {
      FilterFileInfo fi{};
      fi.uStructSize = sizeof fi;
      FilterLoadOptions o{};
      o.uStructSize = sizeof o;
      o.PageNumber = 1 + i % 50;
      FilterInfoRecord r{};
      r.File = static_cast<int64_t>(h);
      r.FileInfo = &fi;
      r.Slot = &shared.slot;
      r.Options = &o;
      // A new width each round means no request matches an earlier one, so this thread keeps
      // adding and replacing cache entries while the loaders use them.
      r.OutputWidth = 100 + i;
      r.GetService = Services;
      if (fltInfo(&r) != VK_SUCCESS) ++failures;
    }
    V_RedirectedClose(h);
  });
  // The loaders are joined before `done` is set, so the fltInfo thread keeps running beside them
  // until they finish or its 40 rounds are over. Both joins come before `failures` is read.
  for (std::thread& t : threads) t.join();
  done = true;
  info.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(PclFilter, FreeDataReleasesOnlyOwnBlocks) {
  MemoryFile f(Job(3));
  {
    // Process-wide font caches fill on first use.
    HostCall warm;
    const VKRHANDLE h = f.Open();
    ASSERT_EQ(warm.Info(h, 1), VK_SUCCESS);
    V_RedirectedClose(h);
  }
  // The baseline is taken after the warm-up, since caches that outlive a HostCall would otherwise
  // look like a leak in the comparison at the end.
  const int64_t resources = V_ResourceCount(4);
  const int64_t blocks = V_GetMemoryBlockCount();
  {
    const VKRHANDLE h = f.Open();
    HostCall call;
    ASSERT_EQ(call.Info(h, 1), VK_SUCCESS);
    ASSERT_EQ(call.Info(h, 2), VK_SUCCESS);
    EXPECT_GT(V_ResourceCount(4), resources);
    EXPECT_GT(V_GetMemoryBlockCount(), blocks);
    EXPECT_EQ(Load(f, 3, 8, &call)->loadStatus, VK_SUCCESS);
    // With 1 as the second argument the call succeeds but the block stays in the slot, as the next
    // line checks.
    EXPECT_EQ(fltFreeData(call.slot.Block, 1), 1);
    EXPECT_NE(FilterData_FindBlock(&call.slot, kPclTag), nullptr);
    V_RedirectedClose(h);
  }
  // `call` has left its scope here, so its block, the cached pages and their resources must all be
  // gone, including those added by the load of page 3.
  EXPECT_EQ(V_ResourceCount(4), resources);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  // Another plug-in's block is left alone.
  uint32_t foreign[4] = {0x54584554u, 1, 2, 3};
  EXPECT_EQ(fltFreeData(foreign, 0), 1);
  // Success was reported for the foreign block, yet its contents must be untouched.
  EXPECT_EQ(foreign[1], 1u);
  EXPECT_EQ(fltFreeData(nullptr, 0), 1);
  FilterSaveRecord save{};
  EXPECT_EQ(fltSave(&save), VK_ERR_NOT_AVAILABLE);
  // The null check comes ahead of the answer that saving is not available, so the two calls give
  // different errors.
  EXPECT_EQ(fltSave(nullptr), VK_ERR_INVALID_PARAMETER);
}

// Follows who holds the page's drawing: first the cache, then the host after a handover. The
// interpretation counter shows whether the file had to be read for it.
TEST(PclFilter, HostDrawingsTakeTheCachedPage) {
  MemoryFile f(Job(3) + kE + "*p100x100YLast");
  const VKRHANDLE h = f.Open();
  HostCall call;
  ASSERT_EQ(call.Info(h, 2), VK_SUCCESS);
  // A copy, because the next fltInfo writes into call.info again.
  const FilterFileInfo cached = call.info;
  auto countTexts = [](VecDrawing* d) {
    std::vector<TextItem> texts;
    V_VecEnumObjectsRaw(d, CollectText, &texts);
    return texts;
  };
  // The cached page moves into the host's drawing without reading the file.
  VecDrawing host{};
  ASSERT_EQ(V_VecInit(&host), VK_SUCCESS);
  const int64_t before = PclInterpretationCount();
  std::memset(&call.infoRecord, 0, sizeof call.infoRecord);
  call.infoRecord.File = static_cast<int64_t>(h);
  call.infoRecord.FileInfo = &call.info;
  call.infoRecord.Slot = &call.slot;
  call.options.PageNumber = 2;
  call.infoRecord.Options = &call.options;
  call.infoRecord.GetService = Services;
  call.infoRecord.VectorDrawing = &host;
  ASSERT_EQ(fltInfo(&call.infoRecord), VK_SUCCESS);
  EXPECT_EQ(PclInterpretationCount(), before);
  EXPECT_EQ(call.info.Width, cached.Width);
  std::vector<TextItem> texts = countTexts(&host);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Page 2 text");
  // Asked again, the page is read into the host's drawing afresh.
  V_VecFree(&host);
  ASSERT_EQ(V_VecInit(&host), VK_SUCCESS);
  // The same record as before, but the cached drawing was moved out by the first call and cannot
  // be given twice, so the counter rises by one.
  ASSERT_EQ(fltInfo(&call.infoRecord), VK_SUCCESS);
  EXPECT_EQ(PclInterpretationCount(), before + 1);
  EXPECT_EQ(countTexts(&host).size(), 2u);
  // Mode 1 with a cache block leaves the host's drawing as it is.
  FilterLoadRecord r{};
  r.FileName = f.name();
  r.Slot = &call.slot;
  r.Options = &call.options;
  r.Mode = 1;
  r.VectorDrawing = &host;
  EXPECT_EQ(fltLoad(&r), VK_SUCCESS);
  // Still 2 texts: the page was neither added a second time, which would give 4, nor removed.
  EXPECT_EQ(countTexts(&host).size(), 2u);
  // Mode 1 without a cache reads the page into the host's drawing.
  VecDrawing other{};
  ASSERT_EQ(V_VecInit(&other), VK_SUCCESS);
  r.Slot = nullptr;
  r.VectorDrawing = &other;
  // Page 4 is the text after the third form feed, so it holds one object instead of two.
  call.options.PageNumber = 4;
  EXPECT_EQ(fltLoad(&r), VK_SUCCESS);
  texts = countTexts(&other);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Last");
  V_VecFree(&other);
  V_VecFree(&host);
  V_RedirectedClose(h);
}
