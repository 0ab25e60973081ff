// The page walk against the writer's model: prefix forms, extensions, field
// lengths, validity, page starts, medium maps, includes and page segments.
#include <gtest/gtest.h>

#include "AfpTestSupport.h"
#include "vkkrn.h"

namespace {

// Skips the 20-byte header. The result is a byte pointer because the starts are not aligned to 8
// bytes there, so callers copy each one out with memcpy.
const uint8_t* CacheStarts(const FilterDataSlot& slot) { return static_cast<const uint8_t*>(slot.Block) + 20; }

// The parameter is a stream name that selects both the fixture file and its entry in the model.
class AfpStreamTable : public ::testing::TestWithParam<const char*> {};

// Each stream read in full (scanAll) gives the model's status, format, page
// size, page count and page starts.
TEST_P(AfpStreamTable, ReadsAsTheModelSays) {
  const AfpModel& model = AfpTest_Model(GetParam());
  // A status of 0 stands for a name that the model does not list. Without this check a misspelt
  // stream name would be compared with an empty model.
  ASSERT_NE(model.status, 0) << "no model for " << GetParam();
  AfpInfoCall call(AfpTest_Fixture(GetParam()));
  call.slot.Flags = 1;
  const int status = call.Run();
  ASSERT_EQ(status, model.status);
  // Some streams are meant to fail. For these the info and the slot must be untouched, and there
  // is no block to free.
  if (status != 1) {
    EXPECT_EQ(call.info.Format, 0) << "a failed fltInfo writes nothing";
    EXPECT_EQ(call.slot.Block, nullptr);
    return;
  }
  EXPECT_EQ(call.info.Format, model.format);
  EXPECT_EQ(call.info.Width, model.width);
  EXPECT_EQ(call.info.Height, model.height);
  EXPECT_EQ(call.info.BitsPerPixel, 24);
  EXPECT_EQ(call.info.PageNumber, 1);
  EXPECT_EQ(call.info.TotalPages, model.pages);
  ASSERT_NE(call.slot.Block, nullptr);
  AfpCacheHeader header;
  std::memcpy(&header, call.slot.Block, sizeof header);
  EXPECT_EQ(header.flags & kAfpIndexComplete, kAfpIndexComplete);
  // This must hold before the loop, which reads as many starts from the block as the model has
  // pages.
  ASSERT_EQ(header.pages, static_cast<uint32_t>(model.pages));
  for (int i = 0; i < model.pages; ++i) {
    int64_t start;
    std::memcpy(&start, CacheStarts(call.slot) + 8 * i, 8);
    EXPECT_EQ(start, model.starts[i]) << "page " << i + 1;
  }
  fltFreeData(call.slot.Block, 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, AfpStreamTable,
                         ::testing::Values("prefix_5a", "prefix_cc", "prefix_none", "none_no_triplet",
                                           "none_no_image", "ext_1", "ext_255", "ext_0", "length_7", "length_8",
                                           "length_32767", "length_32768", "no_pages", "twelve_pages",
                                           "medium_maps", "medium_map_offset0", "include_unknown", "include_self",
                                           "include_mutual", "include_segment", "one_row", "three_rows",
                                           "huge_extent", "page_segments"));

// The observer is global, so it is removed again before the test ends. The last walk is read
// straight after each Run, before the next stream replaces it.
TEST(AfpPageWalk, ThePrefixFormsReadAlike) {
  AfpTest_WatchWalks();
  std::vector<int32_t> sizes;
  for (const char* name : {"prefix_5a", "prefix_cc", "prefix_none"}) {
    AfpInfoCall call(AfpTest_Fixture(name), 2);
    ASSERT_EQ(call.Run(), 1) << name;
    // Of the three forms, only the stream without prefixes is expected to be taken for an image
    // document.
    EXPECT_EQ(AfpTest_LastWalk().imageDocument, std::string(name) == "prefix_none" ? 1 : 0) << name;
    sizes.push_back(call.info.Width);
    sizes.push_back(call.info.Height);
    sizes.push_back(call.info.PageNumber);
    if (call.slot.Block) fltFreeData(call.slot.Block, 0);
  }
  Afp_SetWalkObserver(nullptr);
  // Three numbers for each form: width, height and selected page. One comparison covers all the
  // forms and also shows on a failure which of them differs.
  EXPECT_EQ(sizes, (std::vector<int32_t>{816, 1056, 2, 816, 1056, 2, 816, 1056, 2}));
}

TEST(AfpPageWalk, PagesZeroAndBeyondSelectTheFirstAndTheLast) {
  // Page 3 is 576 pixels wide and page 1 is 816, so the width shows that the size really comes
  // from the selected page and not only its number.
  const struct {
    int32_t asked, selected, width;
  } cases[] = {{0, 1, 816}, {-3, 1, 816}, {99, 3, 576}, {3, 3, 576}};
  for (const auto& c : cases) {
    AfpInfoCall call(AfpTest_Fixture("prefix_5a"), c.asked);
    ASSERT_EQ(call.Run(), 1);
    EXPECT_EQ(call.info.PageNumber, c.selected) << c.asked;
    EXPECT_EQ(call.info.Width, c.width) << c.asked;
    if (call.slot.Block) fltFreeData(call.slot.Block, 0);
  }
}

// With page 4 asked for, the walk ends there and reports 4 pages. With Flags of 1 the same page is
// selected, but the count is that of the whole stream.
TEST(AfpPageWalk, PageCountIsWhatTheWalkFoundUnlessAllIsScanned) {
  AfpInfoCall partial(AfpTest_Fixture("twelve_pages"), 4);
  ASSERT_EQ(partial.Run(), 1);
  EXPECT_EQ(partial.info.TotalPages, 4);
  fltFreeData(partial.slot.Block, 0);
  AfpInfoCall all(AfpTest_Fixture("twelve_pages"), 4);
  all.slot.Flags = 1;
  ASSERT_EQ(all.Run(), 1);
  EXPECT_EQ(all.info.PageNumber, 4);
  EXPECT_EQ(all.info.TotalPages, 12);
  fltFreeData(all.slot.Block, 0);
}

TEST(AfpPageWalk, ResolutionScalesThePageAndZeroMeans96) {
  // The page is 8.5 by 11 inches, so 300 dpi gives 8.5 * 300 = 2550 by 3300 and 24 dpi gives 204
  // by 264. The size in inches must not change with the resolution.
  const struct {
    int32_t dpi, width, height, reported;
  } cases[] = {{0, 816, 1056, 96}, {96, 816, 1056, 96}, {300, 2550, 3300, 300}, {24, 204, 264, 24}};
  for (const auto& c : cases) {
    AfpInfoCall call(AfpTest_Fixture("prefix_5a"), 1, c.dpi);
    ASSERT_EQ(call.Run(), 1);
    EXPECT_EQ(call.info.Width, c.width) << c.dpi;
    EXPECT_EQ(call.info.Height, c.height) << c.dpi;
    EXPECT_EQ(call.info.XResolution, c.reported);
    EXPECT_EQ(call.info.YResolution, c.reported);
    EXPECT_DOUBLE_EQ(call.info.PageWidthInches, 8.5);
    EXPECT_DOUBLE_EQ(call.info.PageHeightInches, 11.0);
    fltFreeData(call.slot.Block, 0);
  }
}

TEST(AfpPageWalk, AMediumMapIsDrawnOnceAndItsOverlayPlacedAtTheOrigin) {
  AfpTest_WatchWalks();
  AfpLoadCall load(AfpTest_Fixture("medium_maps"), 1, 816, 1056);
  EXPECT_EQ(load.Run(), 1);
  Afp_SetWalkObserver(nullptr);
  const AfpDrawLog& log = AfpTest_LastWalk().log;
  EXPECT_EQ(log.mediumMapBodies, 1) << "invoked before the page, by Begin Page and inside it";
  EXPECT_EQ(log.overlayBodies, 1);
  // Must hold before the first log entry is read.
  ASSERT_EQ(log.count, 1);
  EXPECT_STREQ(log.names[0], "O1");
  EXPECT_EQ(log.x[0], 0);
  EXPECT_EQ(log.y[0], 0);
  EXPECT_EQ(load.rows.size(), 1056u);
  EXPECT_TRUE(load.white);
}

TEST(AfpPageWalk, AMediumMapWithoutOffsetIsNotFound) {
  AfpLoadCall load(AfpTest_Fixture("medium_map_offset0"), 1, 816, 1056);
  EXPECT_EQ(load.Run(), kAfpPageNotFound);
  // A failed load must not have delivered any row before it found the error.
  EXPECT_TRUE(load.rows.empty());
}

// The log must hold a single placement, so an include that is met while the page is prepared and
// again while it is drawn would fail here.
TEST(AfpPageWalk, AnIncludedSegmentIsPlacedOnceAtItsOffset) {
  AfpTest_WatchWalks();
  AfpLoadCall load(AfpTest_Fixture("include_segment"), 1, 816, 1056);
  EXPECT_EQ(load.Run(), 1);
  Afp_SetWalkObserver(nullptr);
  const AfpDrawLog& log = AfpTest_LastWalk().log;
  ASSERT_EQ(log.count, 1);
  EXPECT_STREQ(log.names[0], "S1");
  EXPECT_EQ(log.x[0], 30);
  EXPECT_EQ(log.y[0], 40);
}

TEST(AfpPageWalk, SegmentsIncludingThemselvesAreRefused) {
  for (const char* name : {"include_self", "include_mutual"}) {
    AfpTest_WatchWalks();
    AfpLoadCall load(AfpTest_Fixture(name), 1, 816, 1056);
    EXPECT_EQ(load.Run(), kAfpMalformed) << name;
    // Each level entered must be left again, also when the walk ends in an error, or the nesting
    // would not be back at 0.
    EXPECT_EQ(AfpTest_LastWalk().nesting, 0) << name;
    Afp_SetWalkObserver(nullptr);
  }
}

// Global because the host callback is a plain function and gets no pointer to the test's own data.
std::vector<std::string> g_asked;
// Stands in for the host's query by path: it records the path, checks the structure size it was
// given, and answers with a page of 2000 by 10 at 96 dpi. The width exceeds the stream's 816, so
// the caller can see whether the answer was used.
int RecordQuery(const char* path, FilterFileInfo* info, uint32_t size, uint32_t, FilterLoadOptions*) {
  g_asked.push_back(path);
  EXPECT_EQ(size, static_cast<uint32_t>(VK_FILEINFO_SIZE));
  EXPECT_EQ(info->uStructSize, static_cast<uint32_t>(VK_FILEINFO_SIZE));
  info->Width = 2000;  // an external page wider than the stream's
  info->Height = 10;
  info->XResolution = info->YResolution = 96;
  return 1;
}

TEST(AfpPageWalk, AnUnknownIncludedNameIsAskedOfTheHostInsideTheFolderOnly) {
  const struct {
    const char* stream;
    const char* name;
    bool asked;
  } cases[] = {{"include_unknown", "EXTSEG1", true}, {"include_climb", "../x", false}, {"include_slash", "A/B", false}};
  for (const auto& c : cases) {
    // Emptied for each stream, or the path recorded for the first case would count against the two
    // that must not ask.
    g_asked.clear();
    AfpTest_WatchWalks();
    AfpInfoCall call(AfpTest_Fixture(c.stream));
    call.record.FileInfoByPath = RecordQuery;
    ASSERT_EQ(call.Run(), 1) << c.stream;
    Afp_SetWalkObserver(nullptr);
    // The name is checked in all three cases. This shows that the walk did reach the include, so
    // an empty g_asked means that the name was turned down and not that the field was missed.
    EXPECT_STREQ(AfpTest_LastWalk().includedName, c.name);
    if (c.asked) {
      ASSERT_EQ(g_asked.size(), 1u);
      EXPECT_EQ(g_asked[0], AfpTest_FixtureDir() + "/" + c.name);
      EXPECT_EQ(call.info.Width, 2000);
    } else {
      EXPECT_TRUE(g_asked.empty()) << c.stream;
      // Without an answer from the host, the page keeps its own width.
      EXPECT_EQ(call.info.Width, 816);
    }
    fltFreeData(call.slot.Block, 0);
  }
}

// The extent is not known beforehand, so fltInfo has to run first. Its width, height and format
// are then handed to the load, which must deliver 128 rows.
TEST(AfpPageWalk, APageSegmentStreamIsDrawnAtItsMeasuredExtent) {
  AfpInfoCall info(AfpTest_Fixture("page_segments"));
  ASSERT_EQ(info.Run(), 1);
  EXPECT_EQ(info.info.Format, 340);
  AfpLoadCall load(AfpTest_Fixture("page_segments"), 1, info.info.Width, info.info.Height);
  load.info.Format = 340;
  EXPECT_EQ(load.Run(), 1);
  EXPECT_EQ(load.rows.size(), 128u);
  fltFreeData(info.slot.Block, 0);
}

// Counts read from the stream are bounded: named resources, and the fields
// read again by a page that includes one segment many times.
TEST(AfpPageWalk, RepeatedAndCountlessDefinitionsAreBounded) {
  std::string many;
  AfpTest_Field(many, 0xA8A8, AfpTest_Name("DOC1"));
  // 8200 different names, R0 to R8199, so that no entry can be shared with an earlier one.
  for (int i = 0; i < 8200; ++i) {
    AfpTest_Field(many, 0xA8CE, AfpTest_Name("R" + std::to_string(i)));
    AfpTest_Field(many, 0xA9CE);
  }
  AfpTest_Field(many, 0xA8AF);
  AfpTest_Field(many, 0xA9AF);
  std::string repeated;
  AfpTest_Field(repeated, 0xA8A8, AfpTest_Name("DOC1"));
  AfpTest_Field(repeated, 0xA8CE, AfpTest_Name("S1"));
  AfpTest_Field(repeated, 0xA85F, AfpTest_Name("S1"));
  // The segment holds 1100 fields and the page below includes it 1000 times. The file has only
  // about 2100 fields, but drawing the page would read 1.1 million, so a limit on the file's
  // length alone would not help.
  for (int i = 0; i < 1100; ++i) AfpTest_Field(repeated, 0xEEEE);
  AfpTest_Field(repeated, 0xA95F);
  AfpTest_Field(repeated, 0xA9CE);
  AfpTest_Field(repeated, 0xA8AF);
  for (int i = 0; i < 1000; ++i) AfpTest_Field(repeated, 0xAF5F, AfpTest_Name("S1") + std::string(6, '\0'));
  AfpTest_Field(repeated, 0xA9AF);
  // Both streams use one path in turn. Each is written just before its own call.
  for (const auto& stream : {many, repeated}) {
    const std::string path = AfpTest_ScratchDir() + "/bounded.afp";
    AfpTest_Write(path, stream);
    AfpInfoCall call(path);
    EXPECT_EQ(call.Run(), kAfpMalformed);
    // A refused stream leaves no index behind, so there is nothing to free here.
    EXPECT_EQ(call.slot.Block, nullptr);
  }
}

}  // namespace
