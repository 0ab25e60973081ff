// Operations of a set-up instance wrapper over layout entries that stand in
// for the page layout: image hand-over, orientation, layout skew and noise
// verdicts, block lists kept or handed back, aborts, zone rectangles.
#include <gtest/gtest.h>
#include <string.h>

#include <vector>

#include "Engine/preproc_instance.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/language_setup.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/text_block.h"
#include "layout/layout_result.h"
#include "wrapper_test_support.h"

using namespace wrapper_test;

namespace {

struct Calls {
  int segment = 0;
  int result = 1;
  float gradient = 0.0f;
  int32_t verdict = 0;
  int32_t zone_status = 0;
  // Negative on purpose: the orientation test expects 50 for -0.5, so the sign is dropped and the
  // value scaled to percent.
  float confidence = -0.5f;
  void* hand_over_seen = nullptr;
};
// The entries are plain functions installed as pointers, so the tests steer them through this
// global. Fixture resets it, because values left by one test would otherwise reach the next.
Calls g;

void AfterEntry(sdk_instance* instance, void* blocks) {
  ++g.segment;
  // One new block for each pass, so a kept list of length 1 shows that a single entry filled it.
  // The list may be null, and then nothing is allocated.
  if (blocks) static_cast<TEXT_BLOCK_LIST*>(blocks)->append_element(new TEXT_BLOCK);
  instance->page_skew_gradient = g.gradient;
  instance->noise_page_verdict = g.verdict;
  // Has to be captured while the entry runs: the wrapper has set the instance's pointer back to
  // null by the time the test can look.
  g.hand_over_seen = instance->hand_over;
}
// The status goes out separately from the return value, so a zone call can succeed with 1 and
// still report a non-zero count.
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
int ForBlocks(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void* blocks, const BOX16*, int32_t,
              uint8_t) {
  AfterEntry(instance, blocks);
  return g.result;
}
// The angle is fixed at 270 degrees, while the confidence and the result come from the script.
int Orientation(CommonBase*, sdk_instance* instance, const char*, BITMAP_IMAGE*, void* blocks, int32_t, float* angle,
                float* confidence, int32_t, uint8_t) {
  AfterEntry(instance, blocks);
  *angle = 270.0f;
  *confidence = g.confidence;
  return g.result;
}
int Area(CommonBase*, sdk_instance* instance, BITMAP_IMAGE*, void* blocks, void*, uint8_t) {
  AfterEntry(instance, blocks);
  return g.result;
}
int Simple(CommonBase*, sdk_instance* instance, BITMAP_IMAGE*, void* blocks, void*) {
  AfterEntry(instance, blocks);
  return g.result;
}
// Kept outside Calls, so Fixture does not reset it; a test that counts releases has to zero it
// first.
int g_freed = 0;
void FreeResult(void*) { ++g_freed; }
int Templates(CommonBase*, sdk_instance*) { return 1; }

// A blank page at one bit per pixel: 64 pixels make a stride of 8 bytes, and 30 rows make 240
// bytes. Set bits are paper.
struct Page {
  int32_t width = 64, height = 30, stride = 8;
  std::vector<uint8_t> rows = std::vector<uint8_t>(8 * 30, 0xff);
};
// Row callback of the image descriptor. A row outside 0 to 29 or a buffer shorter than the 8-byte
// stride gives -13 with nothing copied.
int ReadRow(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  Page* page = static_cast<Page*>(context);
  if (row < 0 || row >= page->height || length < page->stride) return -13;
  memcpy(buffer, &page->rows[size_t(row) * size_t(page->stride)], size_t(page->stride));
  return 1;
}

// A started engine with every layout entry used here replaced, and a wrapper set up over it. The
// wrapper is declared after the engine whose data it uses, so it is destroyed first. The
// descriptor points at this object's own page, so a copied Fixture would still refer to the
// original's page.
struct Fixture {
  PreProcEngine engine;
  PreProcInstance wrapper;
  Page page;
  ENGINE_IMAGE_DESCRIPTOR d;
  Fixture() {
    g = Calls();
    EXPECT_EQ(StartEnglish(engine), 1);
    // The entry table belongs to the engine record, which exists only once the engine has been
    // started.
    API_LAYOUT_ENTRIES& e = engine.engine->layout_entries;
    e.segment_page_zoned = Zoned;
    e.segment_page_for_layout = ForLayout;
    e.segment_page_for_orientation = Orientation;
    e.segment_page_for_blocks = ForBlocks;
    e.analyse_page_layout = Area;
    e.segment_page_simple = Simple;
    e.free_layout_result = FreeResult;
    e.load_templates = Templates;
    EXPECT_EQ(wrapper.SetupDefault(&engine, 0, MODE_TEXT), 1);
    d = {page.width, page.height, 300, 300, page.stride, &page, nullptr, nullptr, &ReadRow, nullptr};
  }
};

// Inclusive corners of the whole 64 x 30 page: 64 - 1 = 63 and 30 - 1 = 29.
const int32_t kZone[4] = {0, 0, 63, 29};

}  // namespace

TEST(PreProcOperations, NothingRunsBeforeSetUp) {
  PreProcInstance bare;
  // The count starts at 7 to show that the refused zone call still writes 0 to it.
  int32_t angle = 0, confidence = 0, skew = 0, count = 7;
  EXPECT_EQ(bare.SetImage(nullptr), -13);
  EXPECT_EQ(bare.DetectOrientation(&angle, &confidence, 0, 0, 0), -13);
  EXPECT_EQ(bare.AnalyzeLayout(&skew, 0, 0, nullptr), -13);
  EXPECT_EQ(bare.GetZoneBlocksAuto(kZone, 0, nullptr, 0, nullptr, &count, 0, nullptr), -13);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bare.Recognize(nullptr), -13);
  EXPECT_EQ(bare.GetPageScale(), 1.0);
  EXPECT_EQ(bare.HasBlocksInRect(kZone, nullptr), 0);
}

TEST(PreProcOperations, OrientationAndLayoutSkew) {
  Fixture f;
  ASSERT_EQ(f.wrapper.SetImage(&f.d), 1);
  EXPECT_EQ(f.wrapper.image_set, 1);
  int32_t angle = 0, confidence = 0;
  ASSERT_EQ(f.wrapper.DetectOrientation(&angle, &confidence, 0, 0, 0), 1);
  EXPECT_EQ(angle, 270);
  EXPECT_EQ(confidence, 50);
  // The pass marker is back at 0 after the call, while the orientation request stays set on the
  // instance.
  EXPECT_EQ(f.wrapper.instance->layout_pass, 0);
  EXPECT_EQ(f.wrapper.instance->orientation_request, 1);

  // The skew is the gradient's angle in hundredths of a degree: 1.0 is 45 degrees, hence 4500, and
  // the sign is kept. Verdict 1 turns the result into 4; verdict 2 leaves it at 1.
  struct Case {
    float gradient;
    int32_t verdict;
    int32_t skew;
    int32_t result;
  } cases[] = {{0.0f, 0, 0, 1}, {1.0f, 0, 4500, 1}, {-1.0f, 0, -4500, 1}, {0.0f, 1, 0, 4}, {0.0f, 2, 0, 1}};
  for (const Case& c : cases) {
    g.gradient = c.gradient;
    g.verdict = c.verdict;
    int32_t skew = -1;
    EXPECT_EQ(f.wrapper.AnalyzeLayout(&skew, 1, 0, nullptr), c.result) << c.gradient;
    EXPECT_EQ(skew, c.skew) << c.gradient;
    EXPECT_EQ(f.wrapper.instance->noise_page_request, 1);
    // Mode 2 belongs to the call without a zone list.
    EXPECT_EQ(f.wrapper.instance->zone_request_mode, 2);
    EXPECT_EQ(f.wrapper.instance->layout_pass, 0);
  }
  // The zone-list form needs list records the layout does not make yet.
  void* list = &f;
  // A null skew pointer is accepted here. The list pointer starts non-null, so the next check
  // proves that the call clears it even when it fails.
  EXPECT_EQ(f.wrapper.AnalyzeLayout(nullptr, 0, 0, &list), -16);
  EXPECT_EQ(list, nullptr);
  // A failing entry comes back as the API's failed-segmentation status.
  g.result = -7;
  EXPECT_EQ(f.wrapper.DetectOrientation(&angle, &confidence, 0, 0, 0), 12);
}

TEST(PreProcOperations, BlockListsKeptOrHandedBack) {
  Fixture f;
  ASSERT_EQ(f.wrapper.SetImage(&f.d), 1);
  int hand_over = 0;
  const int32_t inputs[3] = {1, 2, 3};
  ASSERT_EQ(f.wrapper.GetPageBlocksAuto(kZone, 5, nullptr, kZone, inputs, 0, &hand_over), 1);
  ASSERT_NE(f.wrapper.layout_blocks, nullptr);
  EXPECT_EQ(f.wrapper.layout_blocks->length(), 1);
  // The entry saw the caller's own pointer, and the instance no longer holds it after the call, so
  // it cannot outlive the caller's variable.
  EXPECT_EQ(g.hand_over_seen, &hand_over);
  EXPECT_EQ(f.wrapper.instance->hand_over, nullptr);
  EXPECT_EQ(f.wrapper.instance->zone_value, 5);
  EXPECT_EQ(f.wrapper.instance->zone_inputs[2], 3);

  // A zone whose engine count is non-zero: 1, and no block list kept.
  g.zone_status = 3;
  int32_t count = -1;
  ASSERT_EQ(f.wrapper.GetZoneBlocksAuto(kZone, 0, nullptr, 0, nullptr, &count, 0, nullptr), 1);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(f.wrapper.layout_blocks, nullptr);
  // Count 0: the list is kept.
  g.zone_status = 0;
  ASSERT_EQ(f.wrapper.GetZoneBlocksAuto(kZone, 0, nullptr, 1, nullptr, &count, 0, nullptr), 1);
  EXPECT_EQ(count, 0);
  // The zone call's noise flag of 1 is stored as request 2, whereas AnalyzeLayout stores its flag
  // of 1 as 1.
  EXPECT_EQ(f.wrapper.instance->noise_page_request, 2);
  ASSERT_NE(f.wrapper.layout_blocks, nullptr);
  // A noise verdict turns the answer into 4.
  g.verdict = 1;
  EXPECT_EQ(f.wrapper.GetZoneBlocksAuto(kZone, 0, nullptr, 1, nullptr, &count, 0, nullptr), 4);

  // Double zoning chooses the recogniser's layout mode by recognition mode.
  g.verdict = 0;
  f.wrapper.SetDoubleZoning(1);
  // Text mode without a zone record gives layout mode 0; MICR mode, or text mode with a zone
  // record, gives 2.
  ASSERT_EQ(f.wrapper.GetPageBlocksAuto(kZone, 0, nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(f.wrapper.api->recognizer()->layout_mode_, 0);
  f.wrapper.instance->recognition_mode = MODE_MICR;
  ASSERT_EQ(f.wrapper.GetPageBlocksAuto(kZone, 0, nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(f.wrapper.api->recognizer()->layout_mode_, 2);
  PREPROC_ZONE_RECORD zone;
  f.wrapper.instance->recognition_mode = MODE_TEXT;
  ASSERT_EQ(f.wrapper.GetPageBlocksAuto(kZone, 0, &zone, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(f.wrapper.api->recognizer()->layout_mode_, 2);

  // Recognition reads the kept blocks under the wrapper's own monitor, which
  // it takes away again, and keeps the page result.
  EXPECT_EQ(f.wrapper.Recognize(nullptr), 1);
  EXPECT_NE(f.wrapper.recognition, nullptr);
  EXPECT_EQ(f.wrapper.instance->progress_monitor, nullptr);
  EXPECT_EQ(f.wrapper.RecognizeBlockRows(0, 0), 1);
  EXPECT_NE(f.wrapper.recognition, nullptr);
  EXPECT_EQ(f.wrapper.GetPageRejectCount(), 0);
}

TEST(PreProcOperations, AnAbortStopsEveryOperationUntilANewHook) {
  Fixture f;
  ASSERT_EQ(f.wrapper.SetImage(&f.d), 1);
  // Captures nothing, so it converts to the plain function pointer the hook takes. A return of 1
  // asks for the abort.
  auto stop = [](PreProcInstance*, int32_t, int32_t, int32_t, void*) -> int32_t { return 1; };
  ASSERT_EQ(f.wrapper.SetProgressHook(3, stop, nullptr), 1);
  // Calls the trampoline directly, as a progress report would, so the abort is raised without a
  // long-running operation.
  EXPECT_EQ(PreProc_ProgressTrampoline(&f.wrapper, 10, 0), 1);
  EXPECT_EQ(f.wrapper.abort_flag, 1);
  int calls = g.segment;
  int32_t angle = 0, confidence = 0, skew = 0, count = 0;
  EXPECT_EQ(f.wrapper.DetectOrientation(&angle, &confidence, 0, 0, 0), -100);
  EXPECT_EQ(f.wrapper.AnalyzeLayout(&skew, 0, 0, nullptr), -100);
  EXPECT_EQ(f.wrapper.GetPageBlocksAuto(kZone, 0, nullptr, nullptr, nullptr, 0, nullptr), -100);
  EXPECT_EQ(f.wrapper.GetZoneBlocksAuto(kZone, 0, nullptr, 0, nullptr, &count, 0, nullptr), -100);
  EXPECT_EQ(f.wrapper.Recognize(nullptr), -100);
  // An unchanged count proves that the refused calls returned before reaching a layout entry.
  EXPECT_EQ(g.segment, calls);
  EXPECT_EQ(f.wrapper.ClearProgressHook(false), -100);
  // Setting a hook, even a null one, lifts the abort; ClearProgressHook does not, and answers -100
  // while the abort stands.
  ASSERT_EQ(f.wrapper.SetProgressHook(3, nullptr, nullptr), 1);
  EXPECT_EQ(f.wrapper.DetectOrientation(&angle, &confidence, 0, 0, 0), 1);
  EXPECT_EQ(f.wrapper.ClearProgressHook(false), 1);
}

TEST(PreProcOperations, AreaAndSimplePageSegmentation) {
  Fixture f;
  ASSERT_EQ(f.wrapper.SetImage(&f.d), 1);
  // The caller's area result is emptied before the layout fills it.
  AREA_RESULT result_record{7, reinterpret_cast<LAYOUT_RESULT**>(&f)};
  ASSERT_EQ(f.wrapper.SegmentArea(&result_record, 0, 11, 12), 1);
  EXPECT_EQ(result_record.count, 0);
  EXPECT_EQ(result_record.results, nullptr);
  EXPECT_EQ(f.wrapper.instance->zone_request_mode, 1);
  // The last two arguments, 11 and 12, are passed on through the instance in that order.
  EXPECT_EQ(f.wrapper.instance->area_values[0], 11);
  EXPECT_EQ(f.wrapper.instance->area_values[1], 12);
  EXPECT_EQ(f.wrapper.api->recognizer()->layout_mode_, 0);
  g_freed = 0;
  f.wrapper.FreeSegmentationResult(&result_record);
  EXPECT_EQ(g_freed, 1);
  // A null record is accepted and does not reach the engine's release entry, so the count stays at
  // 1.
  f.wrapper.FreeSegmentationResult(nullptr);
  EXPECT_EQ(g_freed, 1);
  int calls = g.segment;
  ASSERT_EQ(f.wrapper.SegmentPage(&result_record), 1);
  EXPECT_EQ(g.segment, calls + 1);
  PreProcInstance bare;
  EXPECT_EQ(bare.SegmentArea(nullptr, 0, 0, 0), -13);
  EXPECT_EQ(bare.SegmentPage(nullptr), -13);
}

TEST(PreProcOperations, ZoneRectanglesAreMovedCopies) {
  Fixture f;
  // A non-null marker that is never read through; with no rectangles the call has to replace it
  // with null and set the count to 0.
  WRAPPER_RECT* rects = reinterpret_cast<WRAPPER_RECT*>(&f);
  int32_t count = 9;
  ASSERT_EQ(f.wrapper.GetZoneRects(&rects, &count, 5, 7), 1);
  EXPECT_EQ(rects, nullptr);
  EXPECT_EQ(count, 0);
  f.wrapper.instance->zone_rects = new WRAPPER_RECT[2]{{1, 2, 3, 4}, {10, 20, 30, 40}};
  f.wrapper.instance->zone_rect_count = 2;
  ASSERT_EQ(f.wrapper.GetZoneRects(&rects, &count, 5, 7), 1);
  ASSERT_EQ(count, 2);
  // Offsets of 5 across and 7 down are added to both corners: 1 + 5 = 6 and 2 + 7 = 9, then 30 + 5
  // = 35 and 40 + 7 = 47.
  EXPECT_EQ(rects[0].left, 6);
  EXPECT_EQ(rects[0].top, 9);
  EXPECT_EQ(rects[1].right, 35);
  EXPECT_EQ(rects[1].bottom, 47);
  // The returned array is the caller's to release, through this function.
  PreProcInstance::FreeZoneRects(rects);
  EXPECT_EQ(f.wrapper.GetZoneRects(nullptr, &count, 0, 0), -13);
  EXPECT_EQ(f.wrapper.GetPageScale(), 1.0);
  PreProc_FreeBuffer(0, nullptr);
}

// With no rectangles from layout, GetZoneRects answers from the erased rule boxes, moved in the
// same way: offsets -10 and 20 turn 100, 200, 400, 204 into 90, 220, 390, 224.
TEST(PreProcOperations, RulesErasedFromTextAreTheZonesLineRectangles) {
  Fixture f;
  ASSERT_EQ(f.wrapper.instance->erased_rule_boxes.append(RULE_BOX{100, 200, 400, 204}), 1);
  ASSERT_EQ(f.wrapper.instance->erased_rule_boxes.append(RULE_BOX{50, 300, 90, 303}), 1);
  WRAPPER_RECT* rects = nullptr;
  int32_t count = 0;
  ASSERT_EQ(f.wrapper.GetZoneRects(&rects, &count, -10, 20), 1);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(rects[0].left, 90);
  EXPECT_EQ(rects[0].top, 220);
  EXPECT_EQ(rects[0].right, 390);
  EXPECT_EQ(rects[0].bottom, 224);
  EXPECT_EQ(rects[1].left, 40);
  EXPECT_EQ(rects[1].bottom, 323);
  // Released before the next call, which overwrites the pointer.
  PreProcInstance::FreeZoneRects(rects);
  // Rectangles that layout left take their place.
  f.wrapper.instance->zone_rects = new WRAPPER_RECT[1]{{1, 2, 3, 4}};
  f.wrapper.instance->zone_rect_count = 1;
  ASSERT_EQ(f.wrapper.GetZoneRects(&rects, &count, 0, 0), 1);
  // The two rule boxes are still stored, so a count of 1 shows that layout's rectangles replace
  // them and are not added to them.
  ASSERT_EQ(count, 1);
  EXPECT_EQ(rects[0].right, 3);
  PreProcInstance::FreeZoneRects(rects);
  PreProc_FreeBuffer(0, nullptr);
}
