/*
 * Runs the stroke-width filter on hand-built blocks and checks which blobs stay in the block's
 * lists, which are set aside in `moved`, which are destroyed, and what scale comes back. The
 * fixture tests use small blocks with figures that can be worked out by hand. The later tests fill
 * a block with 3000 pseudo-random blobs and run the filter once in a single walk and once with
 * threads switched on, expecting equal results. Blobs change lists or die inside the filter, so a
 * test reads what it needs from the block before the call.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/layout_bands.h"
#include "layout/layout_blobs.h"
#include "layout/stroke_filter.h"
#include "layout_builders.h"

namespace {

struct StrokeFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  BLOBNBOX_LIST moved;
  void SetUp() override { instance.init(&engine); }
  // Blobs set aside by the filter leave the block's lists, so the test has to free them itself.
  void TearDown() override { FreeBlobs(&moved); }
  // A line of upright bars, 4 x 30: stroke 3.53, size ratio 8.5.
  void AddText(BLOBNBOX_LIST* list, int count, int w = 4, int h = 30) {
    // The step of 10 keeps bars up to 10 wide from overlapping. The stroke is twice the area over
    // the perimeter, 240 / 68 = 3.53, and the size ratio is (4 + 30) / 4 = 8.5.
    for (int i = 0; i < count; ++i) list->append_element(RectBox(10 * i, 0, 10 * i + w, h));
  }
  // A hollow rectangle with a border of `border` pixels.
  BLOBNBOX* Frame(int l, int b, int r, int t, int border) {
    // The hole hangs as a child of the outer outline, so the stroke comes out as the border. A 200
    // x 20 frame with border 2 has area 4000 - 3136 = 864 and perimeter 440 + 424 = 864, which
    // gives 2 * 864 / 864 = 2.
    CHAIN_OUTLINE_LIST list;
    CHAIN_OUTLINE* outer = MakeRect(l, b, r, t);
    outer->children.append_element(MakeRect(l + border, b + border, r - border, t - border, true));
    list.append_element(outer);
    return new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
  }
};

TEST_F(StrokeFixture, EmptyBlockAndArguments) {
  // Starts at 0 so that the 1.0 expected below proves the call wrote it even for an empty block.
  float scale = 0;
  EXPECT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, nullptr), -13);
}

TEST_F(StrokeFixture, NoAcceptedBlobLeavesEverything) {
  block.blob_list.append_element(RectBox(0, 0, 30, 30));  // ratio 2: not text-like
  // Ratio (20 + 30) / 20 = 2.5, refused like the square above.
  block.blob_list.append_element(RectBox(100, 100, 120, 130));
  float scale = 0;
  ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  EXPECT_EQ(scale, 1.0f);
  EXPECT_EQ(block.blob_list.length(), 2);
  EXPECT_TRUE(moved.is_empty());
  // The stroke is stored on the blob even when nothing is accepted: 2 * 900 / 120 = 15.
  EXPECT_NEAR(block.blob_list.first_box()->stroke_width, 15.0f, 1e-4);
}

TEST_F(StrokeFixture, FrameIsSetAsideAndWideLineExcused) {
  // The forty bars supply the accepted strokes and sizes against which the three frames are
  // judged.
  AddText(&block.blob_list, 40);
  BLOBNBOX* frame = Frame(1000, 1000, 1400, 1400, 3);
  BLOBNBOX* rule = Frame(0, 200, 200, 220, 2);  // stroke 2, 20 high
  block.blob_list.append_element(frame);
  block.blob_list.append_element(rule);
  BLOBNBOX* big = Frame(2000, 0, 2600, 600, 3);
  block.large_list.append_element(big);
  float scale = 0;
  ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  ASSERT_EQ(moved.length(), 2);
  EXPECT_EQ(moved.first_box(), frame);  // visit order: main before large
  EXPECT_EQ(static_cast<BLOBNBOX*>(moved.first()->next), big);
  // The forty bars and the rule remain: its stroke is as thin as the frames', but its height of 20
  // is close to the text's.
  EXPECT_EQ(block.blob_list.length(), 41);
  EXPECT_TRUE(block.large_list.is_empty());
}

TEST_F(StrokeFixture, ScaleFollowsTheMeanRatio) {
  // The scale is the mean ratio over 8, here 11 / 8 = 1.375.
  AddText(&block.blob_list, 20, 2, 20);  // ratio (2 + 20) / 2 = 11
  float scale = 0;
  ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &block, true, &scale, &moved), 1);
  EXPECT_NEAR(scale, 11.0f / 8, 1e-4);
}

TEST_F(StrokeFixture, ThinSpecksGoOnlyWhenIsolatedSpecksAreNotKept) {
  // Go by the effect and not by the switch's name: at 1 the thin specks stay, at 0 they are
  // dropped from both the main and the noise list. The oversized small blob goes either way.
  for (uint8_t keep : {1, 0}) {
    // The filter alters the lists, so each pass needs a fresh block.
    TO_TEXT_BLOCK b;
    AddText(&b.blob_list, 20);
    b.blob_list.append_element(RectBox(500, 0, 501, 10));   // 1 x 10: thin
    b.noise_list.append_element(RectBox(600, 0, 601, 10));
    b.small_list.append_element(Frame(700, 0, 1300, 600, 1));  // oversized small blob
    instance.layout_discard_isolated_specks = keep;
    float scale = 0;
    ASSERT_EQ(filter_blobs_by_stroke_width(&instance, &b, true, &scale, &moved), 1);
    EXPECT_EQ(b.blob_list.length(), keep ? 21 : 20);
    EXPECT_EQ(b.noise_list.length(), keep ? 1 : 0);
    EXPECT_TRUE(b.small_list.is_empty());  // destroyed, never moved
    EXPECT_TRUE(moved.is_empty());
  }
}

TEST_F(StrokeFixture, ModuleStatisticsUseTheContentBox) {
  instance.recognition_module_type = 2;
  AddText(&block.blob_list, 10, 10, 60);
  std::vector<float> widths(10);
  // The measuring functions are called directly here, without the filter that otherwise leaves a
  // stroke on each blob, so the test stores the strokes first.
  for_each_element<BLOBNBOX>(block.blob_list, [](BLOBNBOX* b) { b->stroke_width = blob_stroke_estimate(b); });
  // Starting at -1 shows that the zeros below were written by the call.
  float r = -1, s = -1;
  // The empty content box: with a module, no blob is a candidate.
  ASSERT_EQ(measure_blob_strokes(&instance, &block, true, widths.data(), 10, false, &r, &s), 1);
  EXPECT_EQ(r, 0.0f);
  EXPECT_EQ(s, 0.0f);
  // This box holds all ten bars, which span 0..100 by 0..60, so they now count: the ratio is (10 +
  // 60) / 10 = 7.
  instance.page_content_box = BOX16(0, 0, 200, 100);
  ASSERT_EQ(measure_blob_strokes_twice(&instance, &block, true, widths.data(), 10, &r, nullptr), 1);
  EXPECT_NEAR(r, 7.0f, 1e-3);
  EXPECT_NEAR(widths[0], 600.0f / 70, 1e-4);
}

// Boxes of each list in order, the moved ones, and each kept blob's stroke.
struct FILTERED_SHAPE {
  // In the order main, small, noise, large. Boxes are copied out, so two results can be compared
  // after their blobs are freed.
  std::vector<std::vector<BOX16>> lists;
  std::vector<BOX16> moved;
  // One run over all four lists, without a break between them.
  std::vector<float> strokes;
  float scale = 0;
};

// A block of several thousand blobs on every list: bars, hollow frames
// (set aside), thin specks (dropped) and blobs without outlines.
void FillCrowdedBlock(TO_TEXT_BLOCK* b, uint32_t seed) {
  // The same seed gives the same block, which the comparison of two separate runs depends on.
  std::mt19937 rng(seed);
  // One kind in twenty each for frames, specks and blobs without outlines; the other seventeen
  // make bars 2..9 wide and 6..27 high.
  std::uniform_int_distribution<int> kind(0, 19), size(2, 9);
  BLOBNBOX_LIST* lists[4] = {&b->blob_list, &b->small_list, &b->noise_list, &b->large_list};
  for (int i = 0; i < 3000; ++i) {
    // A grid of 150 columns by 20 rows. The last cell starts at 2980, 760, so even a frame 300
    // wide stays within 16 bits.
    const int16_t l = static_cast<int16_t>(20 * (i % 150)), bot = static_cast<int16_t>(40 * (i / 150));
    BLOBNBOX* x;
    const int k = kind(rng);
    if (k == 0) {
      CHAIN_OUTLINE_LIST list;
      CHAIN_OUTLINE* outer = MakeRect(l, bot, l + 300, bot + 300);
      outer->children.append_element(MakeRect(l + 2, bot + 2, l + 298, bot + 298, true));
      list.append_element(outer);
      x = new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
    } else if (k == 1) {
      x = RectBox(l, bot, l + 1, bot + 12);
    } else if (k == 2) {
      x = new BLOBNBOX(nullptr);
      // With no outline to take a box from, it is set by hand.
      x->box = BOX16(l, bot, static_cast<int16_t>(l + 5), static_cast<int16_t>(bot + 20));
    } else {
      x = RectBox(l, bot, l + size(rng), bot + 3 * size(rng));
    }
    // Every seventh blob goes to the small, noise and large lists in turn (0 to small, 7 to noise,
    // 14 to large); the rest go to the main list.
    lists[i % 7 == 0 ? 1 + (i / 7) % 3 : 0]->append_element(x);
  }
}

FILTERED_SHAPE FilterCrowdedBlock(bool bands) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.crack_scan_threads = bands;
  instance.layout_discard_isolated_specks = 0;
  TO_TEXT_BLOCK b;
  BLOBNBOX_LIST moved;
  FillCrowdedBlock(&b, 31);
  FILTERED_SHAPE out;
  EXPECT_EQ(filter_blobs_by_stroke_width(&instance, &b, true, &out.scale, &moved), 1);
  for (BLOBNBOX_LIST* l : {&b.blob_list, &b.small_list, &b.noise_list, &b.large_list}) {
    out.lists.emplace_back();
    for_each_element<BLOBNBOX>(*l, [&](BLOBNBOX* x) {
      out.lists.back().push_back(x->box);
      out.strokes.push_back(x->stroke_width);
      // Exact equality is meant: the stored stroke must be the very value a fresh estimate gives,
      // whichever way it was taken.
      EXPECT_EQ(x->stroke_width, blob_stroke_estimate(x));
    });
  }
  for_each_element<BLOBNBOX>(moved, [&](BLOBNBOX* x) { out.moved.push_back(x->box); });
  for (BLOBNBOX_LIST* l : {&b.blob_list, &b.small_list, &b.noise_list, &b.large_list, &moved}) FreeBlobs(l);
  return out;
}

// Strokes taken in bands on threads filter a large block as the one walk
// does: the same blobs kept, set aside (in order) and dropped, the same scale.
TEST(StrokeFilterBands, BandedStrokesFilterAsTheOneWalk) {
  const FILTERED_SHAPE one = FilterCrowdedBlock(false), banded = FilterCrowdedBlock(true);
  EXPECT_EQ(banded.scale, one.scale);
  EXPECT_EQ(banded.lists, one.lists);
  EXPECT_EQ(banded.moved, one.moved);
  EXPECT_EQ(banded.strokes, one.strokes);
  EXPECT_FALSE(one.moved.empty());
  size_t kept = 0;
  for (const auto& l : one.lists) kept += l.size();
  EXPECT_LT(kept + one.moved.size(), 3000u);  // specks went
  EXPECT_GT(kept, 2 * static_cast<size_t>(kLayoutItemsPerBand));  // enough for bands
}

// The measured filter hands back, only where it took the estimates in bands,
// each blob's outline measures in visit order from before the filtering.
TEST(StrokeFilterBands, MeasuresFollowTheVisitOrderOnlyInBands) {
  for (bool bands : {false, true}) {
    SCOPED_TRACE(bands ? "bands" : "one walk");
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.crack_scan_threads = bands;
    TO_TEXT_BLOCK b;
    BLOBNBOX_LIST moved;
    FillCrowdedBlock(&b, 5);
    std::vector<BLOBNBOX*> order;
    std::vector<int32_t> areas, perimeters;
    std::vector<bool> outlined;
    // Read before filtering, since afterwards some of these blobs are destroyed and the lists no
    // longer show the visit order.
    for_each_layout_blob(&b, true, [&](BLOBNBOX* x, int) {
      order.push_back(x);
      outlined.push_back(x->outline_blob != nullptr);
      areas.push_back(x->outline_blob ? x->outline_blob->area() : 0);
      perimeters.push_back(x->outline_blob ? x->outline_blob->perimeter() : 0);
    });
    float scale = 0;
    BLOB_OUTLINE_MEASURE* measures = nullptr;
    int32_t count = -1;
    // Either output pointer being null refuses the call. Both refusals must leave the block
    // untouched, because the valid call below is checked against the order recorded above.
    EXPECT_EQ(filter_blobs_by_stroke_width_measured(&instance, &b, true, &scale, &moved, &measures, nullptr), -13);
    EXPECT_EQ(filter_blobs_by_stroke_width_measured(&instance, &b, true, &scale, &moved, nullptr, &count), -13);
    ASSERT_EQ(filter_blobs_by_stroke_width_measured(&instance, &b, true, &scale, &moved, &measures, &count), 1);
    // On a single core the switch alone does not bring in the bands.
    const bool banded = bands && VKThreadToolsManaged::GetCoreCount() > 1;
    if (!banded) {
      EXPECT_EQ(measures, nullptr);
      EXPECT_EQ(count, 0);
    } else {
      ASSERT_NE(measures, nullptr);
      // Dropped and moved blobs are counted too, as the measures date from before the filtering.
      ASSERT_EQ(count, static_cast<int32_t>(order.size()));
      for (int32_t i = 0; i < count; ++i) {
        // Only the pointer values are compared; the blob behind one may already be destroyed.
        EXPECT_EQ(measures[i].blob, order[static_cast<size_t>(i)]) << i;
        // Filtered blobs are gone: only what was read before counts.
        EXPECT_EQ(measures[i].has_outlines, outlined[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(measures[i].area, areas[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(measures[i].perimeter, perimeters[static_cast<size_t>(i)]) << i;
      }
    }
    // The caller owns the array. Without bands it is null, which `free` accepts.
    free(measures);
    for (BLOBNBOX_LIST* l : {&b.blob_list, &b.small_list, &b.noise_list, &b.large_list, &moved}) FreeBlobs(l);
  }
}

}  // namespace
