#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ccstruct/text_block.h"
#include "textord/size_classes.h"
#include "textord_fixture.h"
#include "vkkrn_memory.h"

namespace unit_SizeClassesTest {

namespace {

BLOBNBOX* Box(int l, int b, int r, int t, int area = -1) {
  BLOBNBOX* x = new BLOBNBOX;
  x->box = BOX16(int16_t(l), int16_t(b), int16_t(r), int16_t(t));
  int a = area >= 0 ? area : (r - l) * (t - b) / 3;  // not solid unless asked
  x->area = uint32_t(a) & 0x3FFFFFFF;
  return x;
}

struct Block {
  TEXT_BLOCK source;
  TO_TEXT_BLOCK block{&source};
  Block() { source.init("", 1, 0, 0, 0, 0, 1000, 1000); }
  void Add(BLOBNBOX* b) { block.blob_list.append_element(b); }
  // Text of the given height: n boxes in a row.
  void AddText(int n, int height, int y = 100) {
    for (int i = 0; i < n; ++i) Add(Box(10 + i * (height + 2), y, 10 + i * (height + 2) + height * 2 / 3, y + height));
  }
};

// A blank page `height` rows high at the given size scale with one exclusion
// rectangle, and a list of one block over a square source `extent` wide.
struct ExclusionPage {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  ENGINE_RECT rect;
  TEXT_BLOCK source;
  TO_TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK* block = nullptr;
  ExclusionPage(int height, float size_scale, ENGINE_RECT exclusion, int extent) : rect(exclusion) {
    image = MakeBilevelImage(&f.instance, 8, height, std::vector<uint8_t>(size_t(8) * size_t(height)));
    f.instance.page_image = image.get();
    f.instance.size_scale = size_scale;
    f.instance.exclusion_rects = &rect;
    f.instance.exclusion_rect_count = 1;
    source.init("", 1, 0, 0, 0, 0, int16_t(extent), int16_t(extent));
    block = new TO_TEXT_BLOCK(&source);
    blocks.append_element(block);
  }
};

int CountHeight(const BLOBNBOX_LIST& list, int height) {
  int n = 0;
  for_each_element<BLOBNBOX>(list, [&](BLOBNBOX* b) { n += b->box.top - b->box.bottom == height; });
  return n;
}

}  // namespace

TEST(SizeClasses, TwoStageSolidBoxesAndNoise) {
  TextordFixture f;
  Block b;
  b.AddText(40, 30);
  b.Add(Box(500, 500, 520, 520, 400));  // solid 20 x 20
  b.Add(Box(600, 500, 680, 580, 6400));  // solid 80 x 80
  b.Add(Box(700, 500, 706, 506));         // 6 high
  float line = 0;
  ASSERT_EQ(1, filter_blob_sizes(&f.instance, &b.block.blob_list, &b.block.noise_list, &b.block.small_list,
                                 &b.block.large_list, &line));
  EXPECT_EQ(41, b.block.blob_list.length());
  EXPECT_EQ(1, CountHeight(b.block.blob_list, 20));
  EXPECT_EQ(1, CountHeight(b.block.large_list, 80));
  EXPECT_EQ(1, CountHeight(b.block.noise_list, 6));
  EXPECT_NEAR(30.0f, line, 1.0f);
}

TEST(SizeClasses, NoiseLimitOfBothFiltersAndCjk) {
  struct Case {
    bool two_stage;
    bool cjk;
    int height;
    bool noise;
  } cases[] = {{true, false, 6, true}, {false, false, 6, true}, {true, true, 6, false},
               {true, true, 2, true},  {true, false, 7, false}};
  for (const Case& c : cases) {
    TextordFixture f;
    f.engine.two_stage_size_filter = c.two_stage;
    f.instance.cjk_mode = c.cjk;
    Block b;
    b.AddText(30, 8);
    b.Add(Box(900, 900, 902, 900 + c.height));
    float line;
    ASSERT_EQ(1, filter_blob_sizes(&f.instance, &b.block.blob_list, &b.block.noise_list, &b.block.small_list,
                                   &b.block.large_list, &line));
    EXPECT_EQ(c.noise ? 1 : 0, CountHeight(b.block.noise_list, c.height)) << c.two_stage << c.cjk << c.height;
  }
}

TEST(SizeClasses, PercentileFilter) {
  TextordFixture f;
  f.engine.two_stage_size_filter = false;
  Block b;
  b.AddText(50, 20);
  b.Add(Box(10, 300, 18, 309));    // 9 high: below the 20th percentile
  b.Add(Box(10, 400, 30, 460));    // 60 high
  b.Add(Box(10, 500, 400, 520));   // far too wide
  float line;
  ASSERT_EQ(1, filter_blob_sizes(&f.instance, &b.block.blob_list, &b.block.noise_list, &b.block.small_list,
                                 &b.block.large_list, &line));
  EXPECT_EQ(1, CountHeight(b.block.small_list, 9));
  EXPECT_EQ(2, b.block.large_list.length());
  EXPECT_EQ(50, b.block.blob_list.length());
  EXPECT_NEAR(20.0f, line, 1.0f);
}

// Runs of five or more evenly spaced small boxes of equal top and bottom go
// back to the blob list in English; four stay small; with eight or fewer
// near-size boxes nothing is rescued.
TEST(SizeClasses, EnglishRescueOfSmallRuns) {
  struct Case {
    int run;
    int others;  // further near-size small boxes, apart
    int language;
    int rescued;
  } cases[] = {{5, 4, 2, 5}, {4, 5, 2, 0}, {5, 3, 2, 0}, {5, 4, 3, 0}, {7, 4, 2, 7}};
  for (const Case& c : cases) {
    TextordFixture f;
    f.instance.language_code = c.language;
    Block b;
    b.AddText(40, 40);  // L0 = 40: small below 20, near size above 15
    for (int i = 0; i < c.run; ++i) b.Add(Box(100 + 14 * i, 300, 110 + 14 * i, 318));
    for (int i = 0; i < c.others; ++i) b.Add(Box(100 + 60 * i, 600, 110 + 60 * i, 617));
    float line;
    ASSERT_EQ(1, filter_blob_sizes(&f.instance, &b.block.blob_list, &b.block.noise_list, &b.block.small_list,
                                   &b.block.large_list, &line));
    EXPECT_EQ(c.rescued, CountHeight(b.block.blob_list, 18)) << c.run << " " << c.others << " " << c.language;
    EXPECT_EQ(c.run - c.rescued, CountHeight(b.block.small_list, 18));
  }
}

TEST(SizeClasses, FilterBlobsSetsBlockSizesAndSourceBox) {
  TextordFixture f;
  TO_TEXT_BLOCK_LIST blocks;
  TEXT_BLOCK empty_source, source;
  empty_source.init("", 1, 0, 0, 0, 0, 50, 50);
  source.init("", 1, 0, 0, 0, 0, 1000, 1000);
  auto* empty = new TO_TEXT_BLOCK(&empty_source);
  auto* block = new TO_TEXT_BLOCK(&source);
  for (int i = 0; i < 20; ++i) block->blob_list.append_element(Box(100 + 20 * i, 200, 112 + 20 * i, 230));
  block->noise_list.append_element(Box(5, 5, 7, 7));
  blocks.append_element(empty);
  blocks.append_element(block);
  ASSERT_EQ(1, filter_blobs(&f.instance, &blocks));
  EXPECT_TRUE(empty_source.outline.box.null_box());
  EXPECT_EQ(BOX16(5, 5, 492, 230), source.outline.box);
  EXPECT_NEAR(30.0f * 1.25f, block->row_size, 1.25f);
  EXPECT_NEAR(block->row_size * 1.3f, block->blob_size_limit, 1e-3);
  EXPECT_NEAR(2.5f * block->row_size / 1.25f, block->row_spacing, 1e-3);
  EXPECT_EQ(21, f.instance.blob_count_total);  // no rectangles: nothing removed, all counted
  EXPECT_EQ(0, f.instance.blob_count_excluded);
}

TEST(SizeClasses, ExclusionRectangles) {
  struct Case {
    const char* name;
    BOX16 box;         // y up on a page 1000 high
    ENGINE_RECT rect;  // y down
    float size_scale;
    bool removed;
  } cases[] = {
      {"centre inside", BOX16(20, 960, 40, 980), {10, 10, 50, 50}, 1.0f, true},
      {"centre on the left edge, corner outside", BOX16(0, 960, 20, 980), {10, 10, 50, 50}, 1.0f, false},
      {"top-left corner inside", BOX16(45, 900, 90, 985), {10, 10, 50, 50}, 1.0f, true},
      {"rectangle corner inside the box", BOX16(5, 900, 90, 995), {10, 10, 50, 50}, 1.0f, true},
      {"centre a row above the rectangle", BOX16(20, 987, 40, 995), {10, 10, 50, 50}, 1.0f, true},
      {"centre two rows above the rectangle", BOX16(20, 988, 40, 996), {10, 10, 50, 50}, 1.0f, false},
      {"apart", BOX16(200, 100, 220, 120), {10, 10, 50, 50}, 1.0f, false},
      // With size scale 2 the rectangle (10, 10, 50, 30) is used as (20, 20, 100, 60)
      // against the doubled page height 2000.
      {"scaled", BOX16(60, 1950, 70, 1960), {10, 10, 50, 30}, 2.0f, true},
      {"scaled, outside the unscaled one", BOX16(60, 1950, 70, 1960), {10, 10, 25, 30}, 2.0f, false},
  };
  for (const Case& c : cases) {
    ExclusionPage page(1000, c.size_scale, c.rect, 1000);
    page.block->large_list.append_element(Box(c.box.left, c.box.bottom, c.box.right, c.box.top));
    ASSERT_EQ(1, filter_blobs(&page.f.instance, &page.blocks)) << c.name;
    int left = 0;
    for (int i = 0; i < 5; ++i) left += page.block->size_class_lists(i)->length();
    EXPECT_EQ(c.removed ? 0 : 1, left) << c.name;
    EXPECT_EQ(c.removed ? 1 : 0, page.f.instance.blob_count_excluded) << c.name;
  }
}

// The page height times the size scale is not cut to 16 bits: a page 20000
// high at scale 2 flips rows about 40000.
TEST(SizeClasses, ExclusionFlipBaseBeyondSixteenBits) {
  // Scaled: rows 7300 .. 7400 from the top.
  ExclusionPage page(20000, 2.0f, ENGINE_RECT{0, 3650, 50, 3700}, 30000);
  TO_TEXT_BLOCK* block = page.block;
  block->large_list.append_element(Box(20, 32650, 40, 32700));  // rows 7300 .. 7350: inside
  block->large_list.append_element(Box(20, 100, 40, 120));      // rows 39880 ..: apart
  ASSERT_EQ(1, filter_blobs(&page.f.instance, &page.blocks));
  ASSERT_EQ(1, block->large_list.length());
  EXPECT_EQ(100, block->large_list.first_box()->box.bottom);
}

// Out of memory for the scaled rectangles is the engine's 2, after the size
// classes are set and before anything is removed.
TEST(SizeClasses, NoMemoryForScaledRectanglesIsTwo) {
  ExclusionPage page(1000, 2.0f, ENGINE_RECT{0, 0, 1000, 1000}, 1000);
  TO_TEXT_BLOCK* block = page.block;
  for (int i = 0; i < 10; ++i) block->blob_list.append_element(Box(20 * i, 100, 20 * i + 10, 120));
  int64_t old = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 1);
  int status = filter_blobs(&page.f.instance, &page.blocks);
  V_SetMemoryLimit(old);
  EXPECT_EQ(2, status);
  EXPECT_GT(block->row_size, 0.0f);
  EXPECT_EQ(10, block->blob_list.length());
}

}  // namespace unit_SizeClassesTest
