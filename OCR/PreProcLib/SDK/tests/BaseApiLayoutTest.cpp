// Layout operations of the engine API object over segmentation entries that
// stand in for the page layout: block-list handling, result mapping, the
// zone cache, the page-size report and the forwarded services.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/geometry.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/text_block.h"
#include "ccutil/error_code.h"

namespace {

struct Calls {
  int segment = 0;
  int result = 1;
  int shrink = 0;          // the entry leaves a page bitmap this much narrower
  bool add_block = true;
  bool saw_list = false;
  int32_t zone_status = 0;
  int32_t abort = 0;
};
// Shared by all tests here. The Fixture constructor resets it, so a test has to set its fields
// after creating the Fixture, or they are lost.
Calls g;

void AfterEntry(sdk_instance* instance, void* blocks) {
  ++g.segment;
  g.saw_list = blocks != nullptr;
  if (g.add_block && blocks) static_cast<TEXT_BLOCK_LIST*>(blocks)->append_element(new TEXT_BLOCK);
  if (g.shrink) {
    BITMAP_IMAGE* image = instance->page_image;
    // Both sizes are read before destroy(), because the bitmap is then created again in the same
    // object.
    int32_t w = image->xsize - g.shrink, h = image->ysize;
    image->destroy();
    image->create(instance, w, h, 1, nullptr);
  }
  // Written on each call, so the default 0 also clears an abort left by an earlier request.
  instance->abort_flag = g.abort;
}

int Zoned(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void* blocks, const BOX16*,
          int32_t* status, uint8_t, uint8_t) {
  AfterEntry(instance, blocks);
  *status = g.zone_status;
  return g.result;
}
int ForLayout(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void* blocks, int32_t, uint8_t) {
  AfterEntry(instance, blocks);
  return g.result;
}
int Area(CommonBase*, sdk_instance* instance, BITMAP_IMAGE*, void* blocks, void*, uint8_t) {
  AfterEntry(instance, blocks);
  return g.result;
}
int ForBlocks(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void* blocks, const BOX16*, int32_t,
              uint8_t) {
  AfterEntry(instance, blocks);
  return g.result;
}
int Whole(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void* blocks, const BOX16*, uint8_t) {
  AfterEntry(instance, blocks);
  return g.result;
}
// The angle and confidence are fixed and are written even when g.result is a failure.
int Orientation(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void* blocks, int32_t, float* angle,
                float* confidence, int32_t, uint8_t) {
  AfterEntry(instance, blocks);
  *angle = 90.0f;
  *confidence = 0.5f;
  return g.result;
}
// Ignores g.result and always succeeds. It leaves values in the instance and in status that differ
// from those of the cached-zone case, so a test can tell that they came from here.
int ZoneCache(CommonBase*, sdk_instance* instance, BITMAP_IMAGE*, void*, void*, void*, int32_t* status) {
  ++g.segment;
  instance->page_skew_gradient = 0.25f;
  instance->zone_size_scaled = 12.0f;
  *status = 3;
  return 1;
}
// Not part of Calls, so a new Fixture does not reset it; the test that reads it sets it to 0
// first.
int g_cache_frees = 0;
void FreeCacheBlocks(void*) { ++g_cache_frees; }
int Templates(CommonBase*, sdk_instance*) { return 1; }

std::vector<std::string> g_log;
void Log(const char* line, int8_t) { g_log.push_back(line); }

// 64 pixels at one bit each fill the 8-byte stride exactly, and 30 such rows make 240 bytes, all
// bits set.
struct Page {
  int32_t width = 64, height = 30, stride = 8;
  std::vector<uint8_t> rows = std::vector<uint8_t>(8 * 30, 0xff);
};
// Row source for the image descriptor; context is the Page. A row outside 0 to 29, or a buffer
// shorter than the 8-byte stride, gives -13 and leaves the buffer untouched.
int ReadRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  Page* page = static_cast<Page*>(context);
  if (row < 0 || row >= page->height || length < page->stride) return -13;
  memcpy(buffer, &page->rows[size_t(row) * size_t(page->stride)], size_t(page->stride));
  return 1;
}

// An engine, an instance and an API object with the page attached. The descriptor and the engine
// keep company with pointers into this object, so it is used in place and not copied. Failures in
// the constructor are reported by EXPECT, which lets construction go on.
struct Fixture {
  sdk_engine engine;
  sdk_instance instance;
  RecBaseAPI api;
  Page page;
  ENGINE_IMAGE_DESCRIPTOR d;
  explicit Fixture(bool with_entries = true) {
    g = Calls();
    EXPECT_EQ(1, instance.init(&engine));
    API_LAYOUT_ENTRIES& e = engine.layout_entries;
    if (with_entries) {
      e.segment_page_zoned = Zoned;
      e.segment_page_for_layout = ForLayout;
      e.analyse_page_layout = Area;
      e.segment_page_for_orientation = Orientation;
      e.segment_page_for_blocks = ForBlocks;
      e.segment_page_whole = Whole;
      e.textord_zone_blocks = ZoneCache;
      e.free_layout_block_list = FreeCacheBlocks;
    }
    // Set even without the other entries, so that the recogniser can still be set up and a test
    // sees the layout requests themselves fail.
    e.load_templates = Templates;
    EXPECT_EQ(1, api.InitForMode(&instance, 0, 0));
    EXPECT_EQ(1, api.InitRecognizer(&instance, 2));
    d = {page.width, page.height, 300, 300, page.stride, &page, nullptr, nullptr, &ReadRow, nullptr};
    EXPECT_EQ(1, api.AttachPageImage(&d));
  }
  // Runs before the members are destroyed, so the instance, engine and page are still alive while
  // the API shuts down.
  ~Fixture() { api.End(&instance); }
};

TEST(BaseApiLayout, BlocksAlreadyFoundAreNotSegmentedAgain) {
  Fixture f;
  BOX16 zone(0, 0, 63, 29);
  ASSERT_EQ(1, f.api.SegmentPageBlocks(&f.instance, &zone, 0, 0));
  EXPECT_EQ(1, g.segment);
  EXPECT_TRUE(f.api.is_binarized());
  EXPECT_EQ(1, f.api.page_blocks()->length());
  EXPECT_EQ(0, f.api.SegmentPageBlocks(&f.instance, &zone, 0, 0));
  // A non-null marker that is never dereferenced: finding null afterwards proves that the call
  // wrote the output even though it handed nothing over.
  TEXT_BLOCK_LIST* handed = reinterpret_cast<TEXT_BLOCK_LIST*>(1);
  EXPECT_EQ(0, f.api.GetPageBlocks(&f.instance, &zone, 0, &handed, 0));
  EXPECT_EQ(nullptr, handed);
  EXPECT_EQ(1, f.api.SegmentZone(&f.instance, &zone, nullptr, nullptr, 0, 0));
  // Still 1 after three further requests: none of them reached an entry.
  EXPECT_EQ(1, g.segment);
  EXPECT_NE(nullptr, f.api.recognizer());  // an early answer is no failure
}

TEST(BaseApiLayout, HandOverAndAnalysisLeaveNoListBehind) {
  Fixture f;
  BOX16 zone(0, 0, 63, 29);
  TEXT_BLOCK_LIST* handed = nullptr;
  EXPECT_EQ(11, f.api.GetPageBlocks(&f.instance, &zone, 0, nullptr, 0));
  ASSERT_EQ(1, f.api.GetPageBlocks(&f.instance, &zone, 0, &handed, 0));
  ASSERT_NE(nullptr, handed);
  EXPECT_EQ(1, handed->length());
  EXPECT_EQ(nullptr, f.api.page_blocks());
  // The list belongs to the caller once handed over. The API no longer holds one, so the next
  // request segments afresh instead of answering early.
  delete handed;

  ASSERT_EQ(1, f.api.AnalyzeRegions(&f.instance, 0, 0));
  EXPECT_EQ(nullptr, f.api.page_blocks());
  ASSERT_EQ(1, f.api.AnalyseArea(&f.instance, nullptr, 0));
  // AfterEntry rewrites saw_list on each call, so this tells of the AnalyseArea call just made and
  // not of AnalyzeRegions.
  EXPECT_TRUE(g.saw_list);  // a fresh empty list, never none
  EXPECT_EQ(nullptr, f.api.page_blocks());
  float angle = 0, confidence = 0;
  ASSERT_EQ(1, f.api.DetectOrientation(&f.instance, 0, &angle, &confidence, 0, 0));
  EXPECT_FLOAT_EQ(90.0f, angle);
  EXPECT_EQ(nullptr, f.api.page_blocks());
}

// A negative entry result becomes 12, with or without an abort; a result of 1 with the abort flag
// set becomes 4; another positive result such as 3 passes through. In all four cases the
// recogniser is dropped.
TEST(BaseApiLayout, ResultMappingAndTheFreshRecogniserAfterAFailure) {
  struct Case {
    int entry_result;
    int32_t abort;
    int expected;
  } cases[] = {{-5, 0, 12}, {-5, 1, 12}, {1, 1, 4}, {3, 0, 3}};
  for (const Case& c : cases) {
    Fixture f;
    g.result = c.entry_result;
    g.abort = c.abort;
    EXPECT_EQ(c.expected, f.api.AnalyzeRegions(&f.instance, 0, 0)) << c.entry_result << " " << c.abort;
    EXPECT_EQ(nullptr, f.api.recognizer());
    // The next request builds a fresh recogniser with its templates.
    g = Calls();
    // With g back at its defaults the entry succeeds and clears the abort flag, so the outcome
    // depends only on the recogniser being rebuilt.
    EXPECT_EQ(1, f.api.SegmentWholePage(&f.instance, nullptr, 0));
    EXPECT_NE(nullptr, f.api.recognizer());
  }
  Fixture f;
  g.result = -5;
  // Unlike AnalyzeRegions, which turns the same -5 into 12.
  EXPECT_EQ(-5, f.api.SegmentPageBlocks(&f.instance, nullptr, 0, 0));  // passed up unchanged
}

TEST(BaseApiLayout, MissingEntriesAreNotAvailable) {
  Fixture f(false);
  EXPECT_EQ(-16, f.api.SegmentPageBlocks(&f.instance, nullptr, 0, 0));
  EXPECT_EQ(-16, f.api.AnalyzeRegions(&f.instance, 0, 0));
  EXPECT_EQ(-16, f.api.SegmentZone(&f.instance, nullptr, nullptr, nullptr, 0, 0));
  EXPECT_EQ(-16, f.api.SegmentSingleBlock(&f.instance, nullptr));
  EXPECT_EQ(-16, f.api.CollectAnalysisResults(&f.instance, 0, nullptr));
  EXPECT_EQ(-16, f.api.CollectBlobsInRect(nullptr, nullptr, nullptr, 50));
  // This one answers 0 rather than -16, so a caller cannot tell a missing entry from a rectangle
  // without blocks.
  EXPECT_EQ(0, f.api.HasBlocksInRect(nullptr, nullptr));
  EXPECT_EQ(1, f.api.GetBlobImages(&f.instance));  // no entries: nothing to do
}

TEST(BaseApiLayout, PageSizeCheckReportsOnlyARealMismatch) {
  set_error_log_hook(Log);
  // The page is 64 wide. A shrink of 1 leaves 63, which is tolerated; a shrink of 2 leaves 62,
  // which is logged. The request returns 1 either way, so the log is the only sign of the
  // mismatch.
  for (int shrink : {1, 2}) {
    Fixture f;
    g.shrink = shrink;
    // Cleared after the Fixture is built, so that lines logged during setup are not counted.
    g_log.clear();
    EXPECT_EQ(1, f.api.AnalyzeRegions(&f.instance, 0, 0));
    if (shrink == 1) {
      EXPECT_TRUE(g_log.empty());
    } else {
      ASSERT_EQ(1u, g_log.size());
      EXPECT_NE(std::string::npos, g_log[0].find("Assert failed"));
      EXPECT_NE(std::string::npos, g_log[0].find("get_xsize() == rect_width_"));
    }
  }
  // The hook is global and would otherwise go on collecting lines from later tests.
  set_error_log_hook(nullptr);
}

TEST(BaseApiLayout, ZoneRequests) {
  {  // without a request the blocks go to the caller
    Fixture f;
    TEXT_BLOCK_LIST* handed = nullptr;
    int32_t status = -1;
    ASSERT_EQ(1, f.api.GetZoneBlocks(&f.instance, nullptr, &status, nullptr, &handed, 0, 0));
    ASSERT_NE(nullptr, handed);
    EXPECT_EQ(0, f.instance.zone_layout);
    EXPECT_EQ(1, f.engine.zone_request_count);
    delete handed;
    EXPECT_EQ(11, f.api.GetZoneBlocks(&f.instance, nullptr, &status, nullptr, nullptr, 0, 0));
  }
  {  // a cached zone: the five values come back without segmenting
    Fixture f;
    ZONE_REQUEST request;
    request.zone_status = 5;
    request.skew_gradient = 0.1f;
    request.zone_size_scaled = 20.0f;
    request.x_scale = 1.5f;
    request.y_scale = 2.0f;
    TEXT_BLOCK_LIST* handed = nullptr;
    int32_t status = -1;
    ASSERT_EQ(1, f.api.GetZoneBlocks(&f.instance, nullptr, &status, &request, &handed, 0, 0));
    EXPECT_EQ(nullptr, handed);
    EXPECT_EQ(0, g.segment);
    EXPECT_EQ(5, status);
    EXPECT_EQ(1, f.instance.zone_layout);
    EXPECT_FLOAT_EQ(0.1f, f.instance.page_skew_gradient);
    // The scaled size times each scale: 20 x 1.5 = 30 here and 20 x 2 = 40 for zone_size_2.
    EXPECT_FLOAT_EQ(30.0f, f.instance.zone_size);
    EXPECT_FLOAT_EQ(40.0f, f.instance.zone_size_2);
  }
  {  // a layout cache: the zone is ordered and its values stored back
    Fixture f;
    int cache = 0;
    ZONE_REQUEST request;
    request.layout_cache = &cache;
    g_cache_frees = 0;
    TEXT_BLOCK_LIST* handed = nullptr;
    int32_t status = -1;
    ASSERT_EQ(1, f.api.GetZoneBlocks(&f.instance, nullptr, &status, &request, &handed, 0, 0));
    EXPECT_EQ(nullptr, handed);
    EXPECT_EQ(1, g_cache_frees);
    // The 3, 0.25 and 12 that ZoneCache left in status and the instance are now in the request,
    // which is the form the cached case above starts from.
    EXPECT_EQ(3, request.zone_status);
    EXPECT_FLOAT_EQ(0.25f, request.skew_gradient);
    EXPECT_FLOAT_EQ(12.0f, request.zone_size_scaled);
  }
  {  // a failing zone: 12 and the recogniser is gone
    Fixture f;
    g.result = -3;
    TEXT_BLOCK_LIST* handed = nullptr;
    int32_t status = 0;
    EXPECT_EQ(12, f.api.GetZoneBlocks(&f.instance, nullptr, &status, nullptr, &handed, 0, 0));
    EXPECT_EQ(nullptr, handed);
    EXPECT_EQ(nullptr, f.api.recognizer());
  }
  {  // zone status 10 to 16 resets the page
    Fixture f;
    g.zone_status = 13;
    TEXT_BLOCK_LIST* handed = nullptr;
    int32_t status = 0;
    ASSERT_EQ(1, f.api.GetZoneBlocks(&f.instance, nullptr, &status, nullptr, &handed, 0, 0));
    delete handed;
    EXPECT_FALSE(f.api.is_binarized());
    // After a plain hand-over by GetPageBlocks this pointer is null; after the reset the API holds
    // a list again.
    EXPECT_NE(nullptr, f.api.page_blocks());
  }
}

int g_spans = 0;
// Succeeds on the first call and fails with -7 from the second on, counting each call.
int Spans(sdk_instance*, void*, SLINK*) { return ++g_spans < 2 ? 1 : -7; }
void DeleteLink(SLINK* p) { delete p; }

TEST(BaseApiLayout, ForwardedServices) {
  Fixture f;
  f.instance.blob_count_total = 9;
  f.instance.blob_count_excluded = 2;
  EXPECT_EQ(9, f.api.GetBlobCounter(&f.instance));
  EXPECT_EQ(2, f.api.GetSetAsideBlobCounter(&f.instance));
  f.instance.small_blobs.append_element(new C_BLOB);
  f.api.ClearPageLists(&f.instance);
  EXPECT_TRUE(f.instance.small_blobs.is_empty());

  SLINK_LIST entries;
  for (int i = 0; i < 3; ++i) entries.append_element(new SLINK);
  f.instance.blob_entries = &entries;
  f.engine.layout_entries.make_blob_spans = Spans;
  g_spans = 0;
  EXPECT_EQ(-7, f.api.GetBlobImages(&f.instance));  // stops at the first failure
  // Three links are queued, so a count of 2 shows that the third was never tried.
  EXPECT_EQ(2, g_spans);
  // The list is local and is destroyed before the Fixture, whose destructor still calls End on the
  // instance, so the pointer must be dropped first.
  f.instance.blob_entries = nullptr;
  entries.internal_clear(DeleteLink);
}

}  // namespace
