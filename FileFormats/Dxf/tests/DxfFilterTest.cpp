// The plug-in's entry points: probe, information with the cache in the
// host's slot, pages delivered row by row, loads into the host's drawing.
#include <gtest/gtest.h>

#include "DxfTestSupport.h"
#include "vkbitmap.h"

extern "C" {
// These declarations are repeated by hand. C linkage carries no parameter types, so a signature
// that drifts from the definition would still link and then fail at run time.
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t keep);
}

namespace {

// Builds the smallest drawing these tests share, as alternating group codes and values: a header
// naming the version, then one LINE from (0, 0) to (100, 50). Its 2:1 shape is what the 640 by 320
// size and the 64 by 32 pages below rest on.
const std::string kVersionFile(const char* version) {
  return dxftest::Dxf({"0", "SECTION", "2", "HEADER", "9", "$ACADVER", "1", version, "0", "ENDSEC", "0", "SECTION",
                       "2", "ENTITIES", "0", "LINE", "10", "0", "20", "0", "11", "100", "21", "50", "0", "ENDSEC", "0",
                       "EOF"});
}

// One information call with all it points to. The record holds addresses of this object's own
// members, so an Info must stay where it was built and not be copied. The slot belongs to the
// caller and outlives the Info, which lets a second Info find what the first one left there.
struct Info {
  std::string bytes;  // the memory file reads them in place
  dxftest::MemoryFile file;
  FilterFileInfo fi = {};
  FilterLoadOptions options = {};
  FilterInfoRecord record = {};
  // Members are initialised in the order they are declared, so bytes has to stay above file, which
  // is built from it.
  explicit Info(std::string text, FilterDataSlot* slot) : bytes(std::move(text)), file(bytes) {
    fi.uStructSize = sizeof(fi);
    options.uStructSize = sizeof(options);
    options.XResolution = options.YResolution = 96;
    record.FileName = file.name;
    record.File = (int64_t)file.handle;
    record.FileInfo = &fi;
    record.Slot = slot;
    record.Options = &options;
  }
  int Run() { return fltInfo(&record); }
};

TEST(DxfFilter, Probe) {
  struct Case {
    const char* what;
    // A std::string, because the binary case ends in a NUL that has to be counted: 18 letters and
    // spaces, CR, LF, 0x1A and the NUL make the 22 passed with it.
    std::string bytes;
    int status;
  } cases[] = {
      {"comment first", "999\nhello\n" + kVersionFile("AC1015"), 1},
      {"lower case section", "0\nsection\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n", 1},
      {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), VK_ERR_FORMAT},
      {"empty", "", VK_ERR_FILE_READ},
  };
  for (const Case& c : cases) {
    // A fresh slot for each case, so that no drawing cached by one case can answer for the next.
    FilterDataSlot slot = {};
    Info info(c.bytes, &slot);
    EXPECT_EQ(info.Run(), c.status) << c.what;
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
}

TEST(DxfFilter, FormatAndSizeAreKeptWithTheCache) {
  struct Case {
    const char* version;
    int format;
  } cases[] = {{"AC1009", 58}, {"AC1006", 58}, {"AC1015", 290}, {"AC1024", 290}};
  for (const Case& c : cases) {
    FilterDataSlot slot = {};
    const std::string bytes = kVersionFile(c.version);
    Info first(bytes, &slot);
    ASSERT_EQ(first.Run(), 1) << c.version;
    ASSERT_NE(slot.Block, nullptr);
    // The second call reads nothing and reports the same.
    Info second(bytes, &slot);
    ASSERT_EQ(second.Run(), 1);
    // The second record started out zeroed and shares just the slot with the first, so equal
    // values show that size, format and extents are kept there. For the 100 by 50 line, 640 * 50 /
    // 100 gives the height of 320.
    for (const FilterFileInfo* fi : {&first.fi, &second.fi}) {
      EXPECT_EQ(fi->Format, c.format) << c.version;
      EXPECT_EQ(fi->Width, 640);
      EXPECT_EQ(fi->Height, 320);  // 640 wide, the widened extents' aspect ratio
      EXPECT_EQ(fi->HasExtents, 1);
    }
    EXPECT_EQ(fltFreeData(slot.Block, 0), 1);
  }
}

TEST(DxfFilter, FailedFirstReadLeavesTheSlotEmpty) {
  FilterDataSlot slot = {};
  Info info("0\nSECTION\n2\nENTITIES\n0\nLINE\n", &slot);  // the data ends in the section
  EXPECT_EQ(info.Run(), VK_ERR_FILE_READ);
  EXPECT_EQ(slot.Block, nullptr);
}

// What the row callback gathers over one page: the flags in order of arrival, and the count of
// dark colour bytes. The answer goes back to the filter after each row, and 0 stops the load.
struct Rows {
  std::vector<uint32_t> flags;
  size_t ink = 0;
  int answer = 1;
};

int CollectRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t, int32_t, void* user) {
  auto* r = static_cast<Rows*>(user);
  r->flags.push_back(flags);
  // Counts bytes, not pixels, at the three bytes per pixel of the 24-bit target: a black pixel
  // adds 3, a pure red one adds 2, and white adds nothing.
  for (int32_t x = 0; x < bitmap->Width * 3; x++) r->ink += row[x] < 128;
  return r->answer;
}

// Draws one page through fltLoad and returns its status. Without a slot the drawing is read from
// bytes; with a slot filled by fltInfo the cached drawing is used. The load record points at
// locals, which is enough because the rows arrive during the call.
int LoadPage(const std::string bytes, int width, int height, Rows* rows, FilterDataSlot* slot = nullptr) {
  dxftest::MemoryFile file(bytes);
  FilterLoadOptions options = {};
  options.uStructSize = sizeof(options);
  FilterFileInfo fi = {};
  fi.uStructSize = sizeof(fi);
  BITMAPHANDLE target;
  std::memset(&target, 0, sizeof(target));
  V_InitBitmap(&target, sizeof(target), width, height, 24);
  FilterLoadRecord load = {};
  load.FileName = file.name;
  load.Bitmap = &target;
  load.Callback = CollectRow;
  load.UserData = rows;
  load.PageWidth = width;
  load.PageHeight = height;
  load.FileInfo = &fi;
  load.Slot = slot;
  load.Options = &options;
  return fltLoad(&load);
}

TEST(DxfFilter, PagesGoOutRowByRow) {
  Rows rows;
  ASSERT_EQ(LoadPage(kVersionFile("AC1015"), 64, 32, &rows), 1);
  ASSERT_EQ(rows.flags.size(), 32u);
  // The flags are bits: 3 is set on each checked row, 4 is added on the first and 8 on the last.
  // That gives 7, 3 and 11 here, and 15 for the one-row page, whose row is both first and last.
  EXPECT_EQ(rows.flags.front(), 7u);
  EXPECT_EQ(rows.flags[5], 3u);
  EXPECT_EQ(rows.flags.back(), 11u);
  EXPECT_GT(rows.ink, 20u);  // the diagonal line
  Rows one;
  ASSERT_EQ(LoadPage(kVersionFile("AC1015"), 64, 1, &one), 1);
  EXPECT_EQ(one.flags, std::vector<uint32_t>{15u});
  Rows stop;
  stop.answer = 0;
  // An answer of 0 ends the load after that row, and the load itself then returns 0, not an error
  // code.
  EXPECT_EQ(LoadPage(kVersionFile("AC1015"), 64, 32, &stop), 0);
  EXPECT_EQ(stop.flags.size(), 1u);
}

TEST(DxfFilter, FanOutBeyondThePageBudgetIsRefused) {
  Rows small, bomb;
  EXPECT_EQ(LoadPage(dxftest::NestedInserts(2, 10, 1), 64, 32, &small), 1);
  EXPECT_GT(small.ink, 0u);
  EXPECT_EQ(LoadPage(dxftest::NestedInserts(9, 10, 1), 64, 32, &bomb), VK_ERR_FORMAT);
  // The refusal has to come before the first row goes out, so that the host is never left with
  // part of a page.
  EXPECT_TRUE(bomb.flags.empty());
}

// Hatches stacked past the page's budget of pattern lines draw: the later
// ones solid, as their lines look at this scale. The cached drawing keeps
// its patterns for the next page.
TEST(DxfFilter, StackedDenseHatchesDrawTheLaterOnesSolid) {
  const std::string stack = dxftest::PatternHatches(20, 1e6, 667, 1667);
  Rows fresh;
  ASSERT_EQ(LoadPage(stack, 480, 480, &fresh), 1);
  EXPECT_EQ(fresh.flags.size(), 480u);
  // The red square covers nearly the whole page: green and blue under 128.
  EXPECT_GT(fresh.ink, size_t(0.9 * 480 * 480 * 2));
  FilterDataSlot slot = {};
  Info info(stack, &slot);
  ASSERT_EQ(info.Run(), 1);
  Rows one, small, again;
  // The text is not DXF at all, so success shows that the page came from the slot. Drawing at 480,
  // then 96, then 480 again would reveal any change the small page made to the cached drawing.
  ASSERT_EQ(LoadPage("not read again", 480, 480, &one, &slot), 1);
  ASSERT_EQ(LoadPage("not read again", 96, 96, &small, &slot), 1);
  ASSERT_EQ(LoadPage("not read again", 480, 480, &again, &slot), 1);
  EXPECT_EQ(one.ink, fresh.ink);
  EXPECT_EQ(again.ink, fresh.ink);
  fltFreeData(slot.Block, 0);
  // Hatches of lines wider apart, twenty over one another, keep their lines.
  Rows lines;
  ASSERT_EQ(LoadPage(dxftest::PatternHatches(20, 1000, 50, 0), 480, 480, &lines), 1);
  // Fresh ink is above 414720, nine tenths of 480 * 480 pixels with two dark bytes each, so this
  // bound is at least 207360. Hatches turned solid would go over it.
  EXPECT_LT(lines.ink, fresh.ink / 2);
}

TEST(DxfFilter, PageFromTheCachedDrawing) {
  FilterDataSlot slot = {};
  Info info(kVersionFile("AC1009"), &slot);
  ASSERT_EQ(info.Run(), 1);
  Rows cached, fresh;
  ASSERT_EQ(LoadPage("not read again", 64, 32, &cached, &slot), 1);
  ASSERT_EQ(LoadPage(kVersionFile("AC1009"), 64, 32, &fresh), 1);
  EXPECT_EQ(cached.ink, fresh.ink);
  // The block belongs to the test once fltInfo has filled the slot, and is freed after the last
  // page drawn from it.
  fltFreeData(slot.Block, 0);
}

TEST(DxfFilter, LoadIntoTheHostsDrawing) {
  dxftest::Drawing d;
  const std::string bytes = kVersionFile("AC1015");
  dxftest::MemoryFile file(bytes);
  FilterLoadOptions options = {};
  FilterLoadRecord load = {};
  load.FileName = file.name;
  load.Options = &options;
  load.VectorDrawing = d.get();
  // Mode 1 adds the objects to the drawing given, so it needs no bitmap or callback; LoadPage
  // leaves the mode at 0 to get rows.
  load.Mode = 1;
  ASSERT_EQ(fltLoad(&load), 1);
  dxftest::AllObjects all(d.get());
  EXPECT_EQ(all.Count(VEC_KIND_LINE), 1u);
  load.VectorDrawing = nullptr;
  EXPECT_EQ(fltLoad(&load), VK_ERR_INVALID_PARAMETER);
  load.Mode = 2;
  // The drawing is still null here, yet the answer is the one for an unsupported mode, not for a
  // bad parameter.
  EXPECT_EQ(fltLoad(&load), VK_ERR_FORMAT);
}

}  // namespace
