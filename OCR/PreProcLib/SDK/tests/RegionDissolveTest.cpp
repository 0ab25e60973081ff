/*
 * Tests the pass that dissolves crowds of small scattered regions, such as chart labels, and the
 * helpers for it: smoothing a profile, finding its peaks, counting region extents into buckets and
 * keeping block boxes up to date. The helpers run on small tables with hand-worked results. The
 * pass runs on whole pages built by DissolveFixture, where a dissolved region loses its block and
 * its blobs move to the discard list. The fixture frees both what stayed and what was discarded.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/text_block.h"
#include "layout/block_services.h"
#include "layout/region_dissolve.h"
#include "layout_builders.h"

namespace {

std::vector<int32_t> Smoothed(std::vector<int32_t> v, int w) {
  smooth_profile(v.data(), static_cast<int32_t>(v.size()), w);
  return v;
}

TEST(ProfileOps, SmoothingSumsAWindowReadingTheEnds) {
  // Positions outside the profile repeat the nearest end value: the first sum is 1 + 1 + 2 = 4 and
  // the last 4 + 5 + 5 = 14.
  EXPECT_EQ(Smoothed({1, 2, 3, 4, 5}, 3), (std::vector<int32_t>{4, 6, 9, 12, 14}));
  // An even window reaches one further back than forward.
  EXPECT_EQ(Smoothed({1, 2, 3, 4, 5}, 2), (std::vector<int32_t>{2, 3, 5, 7, 9}));
  EXPECT_EQ(Smoothed({7}, 5), (std::vector<int32_t>{35}));
  // Windows over 256 are cut to 256.
  std::vector<int32_t> ones(10, 1);
  EXPECT_EQ(Smoothed(ones, 1000)[0], 256);
}

TEST(ProfileOps, GuardedSmoothingLeavesShortOrUnitWindowsAlone) {
  struct Case {
    int window;
    std::vector<int32_t> expected;
  } cases[] = {{1, {1, 2, 3}}, {4, {1, 2, 3}}, {0, {1, 2, 3}}, {3, {4, 6, 8}}};
  for (const Case& c : cases) {
    std::vector<int32_t> v{1, 2, 3};
    smooth_profile_guarded(v.data(), 3, c.window);
    EXPECT_EQ(v, c.expected) << "window " << c.window;
  }
}

TEST(ProfileOps, PeaksTable) {
  // A peak is the flat top itself, as first and last index. In {0, 25, 30, 0} the 25 is above the
  // threshold of 20 but below the top, so the peak is index 2 alone. A top may also touch either
  // end of the profile.
  struct Case {
    std::vector<int32_t> profile;
    std::vector<std::pair<int, int>> peaks;
  } cases[] = {
      {{0, 0, 25, 25, 0}, {{2, 3}}},
      {{0, 25, 30, 0}, {{2, 2}}},
      {{0, 0, 25, 0}, {{2, 2}}},
      {{0, 21, 21}, {{1, 2}}},
      {{21, 21}, {{0, 1}}},
      {{30, 10, 19, 10, 40}, {{0, 0}, {4, 4}}},  // 19 is below the threshold
      {{5, 5, 5}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    const int32_t n = static_cast<int32_t>(c.profile.size());
    // The extra element keeps the output arrays non-empty for the empty profile.
    std::vector<int32_t> s(n + 1), e(n + 1);
    int32_t count = -1;
    find_profile_peaks(c.profile.data(), n, 20, s.data(), e.data(), &count);
    ASSERT_EQ(count, static_cast<int32_t>(c.peaks.size()));
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(s[i], c.peaks[i].first);
      EXPECT_EQ(e[i], c.peaks[i].second);
    }
  }
}

TEST(BlockServices, RegionExtentsCountIntoBuckets) {
  // Buckets are 10 wide and start at 0, so 20 to 39 covers buckets 2 and 3. The box has the same
  // extent on both axes, which lets one expected row serve the x and the y function.
  struct Case {
    int16_t low, high;
    std::vector<int32_t> expected;
  } cases[] = {
      {20, 39, {0, 0, 1, 1, 0}},
      {30, 500, {0, 0, 0, 1, 1}},   // beyond the last bucket: cut
      {-40, 5, {1, 0, 0, 0, 0}},    // left of bucket 0 counts from 0
      {-90, -40, {0, 0, 0, 0, 0}},  // wholly left of the profile
      {30, 20, {0, 0, 0, 0, 0}},    // last below first
  };
  for (const Case& c : cases) {
    LAYOUT_REGION r{};
    r.box = BOX16(c.low, c.low, c.high, c.high);
    std::vector<int32_t> px(5, 0), py(5, 0);
    add_region_x_extent_to_profile(px.data(), 5, &r, 0, 10);
    add_region_y_extent_to_profile(py.data(), 5, &r, 0, 10);
    EXPECT_EQ(px, c.expected) << c.low << ".." << c.high;
    EXPECT_EQ(py, c.expected) << c.low << ".." << c.high;
  }
  std::vector<int32_t> p(3, 0);
  LAYOUT_REGION r{};
  r.box = BOX16(0, 0, 100, 100);
  add_region_x_extent_to_profile(p.data(), 3, &r, 0, 0);  // no bucket width: nothing
  EXPECT_EQ(p, (std::vector<int32_t>{0, 0, 0}));
}

TEST(BlockServices, BlockBoxFollowsEveryBlobList) {
  TO_TEXT_BLOCK block(new TEXT_BLOCK);
  block.source_block->outline.box = BOX16(0, 0, 5, 5);
  update_block_box_from_blobs(&block);
  // With no blobs in any list the old box is not kept but becomes the null box.
  EXPECT_TRUE(block.source_block->outline.box.null_box());
  block.noise_list.append_element(RectBox(10, 20, 14, 24));
  block.noise_list.append_element(RectBox(40, 5, 44, 9));
  update_block_box_from_blobs(&block);
  // The union of both noise blobs: left 10 and top 24 come from the first, bottom 5 and right 44
  // from the second.
  EXPECT_EQ(block.source_block->outline.box, BOX16(10, 5, 44, 24));
  block.large_list.append_element(RectBox(0, 100, 200, 300));
  update_block_box_from_blobs(&block);
  EXPECT_EQ(block.source_block->outline.box, BOX16(0, 5, 200, 300));
  // The block under test is on the stack and cannot be destroyed this way, so its source block is
  // handed over inside a heap block. The pointer is then cleared because its target is gone.
  destroy_region_block(new TO_TEXT_BLOCK(block.source_block));
  block.source_block = nullptr;
}

TEST(BlockServices, CompareBySecondFieldAscends) {
  // The first fields of a and b are in the opposite order to the second, so comparing the wrong
  // field would show. For c and d a plain subtraction would wrap round to 1.
  int32_t a[2] = {9, 5}, b[2] = {1, 7}, c[2] = {0, -2147483647 - 1}, d[2] = {0, 2147483647};
  const int32_t *pa = a, *pb = b, *pc = c, *pd = d;
  EXPECT_LT(compare_by_second_field(&pa, &pb), 0);
  EXPECT_GT(compare_by_second_field(&pb, &pa), 0);
  EXPECT_EQ(compare_by_second_field(&pa, &pa), 0);
  EXPECT_LT(compare_by_second_field(&pc, &pd), 0);  // no overflow
  delete_list_head(nullptr);
  delete_list_head(new SLINK_LIST);
  no_operation();
}

// Regions with one blob each, in a block of their own, as the pass leaves them.
class DissolveFixture : public ::testing::Test {
 protected:
  // Regions are stored by value and may move when the vector grows, so pointers to them should be
  // taken after the last Add.
  std::vector<LAYOUT_REGION> regions;
  BLOBNBOX_LIST discard;

  void Add(int l, int b, int r, int t) {
    LAYOUT_REGION region{};
    region.box = BOX16(int16_t(l), int16_t(b), int16_t(r), int16_t(t));
    region.block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
    region.block->blob_list.append_element(RectBox(l, b, r, t));
    regions.push_back(region);
  }
  // A paragraph far away that makes the labels small against the page.
  void AddParagraph() { Add(0, 1000, 1000, 1300); }
  void TearDown() override {
    // Dissolved regions pass a null block here; their blobs are in the discard list and are freed
    // from there.
    for (LAYOUT_REGION& r : regions) destroy_region_block(r.block);
    FreeBlobs(&discard);
  }
  int Run() { return dissolve_region_grids(nullptr, regions.data(), int32_t(regions.size()), &discard); }
  int Dissolved() const {
    int n = 0;
    // A null block is the mark of a dissolved region.
    for (const LAYOUT_REGION& r : regions) n += r.block == nullptr;
    return n;
  }
};

// Labels of three characters scattered over a chart area.
void ScatteredLabels(DissolveFixture* f, int count, void (DissolveFixture::*add)(int, int, int, int)) {
  // The fixed seed makes the same layout on each run. The shift drops the low bits of the
  // generator, which repeat in short cycles; x falls in 100 to 309 and y in 100 to 247.
  uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = 100 + int((seed >> 8) % 210);
    seed = seed * 1103515245u + 12345u;
    const int y = 100 + int((seed >> 8) % 148);
    // Labels of differing widths and heights, as printed values are.
    static const int widths[] = {22, 30, 40}, heights[] = {9, 12, 16};
    (f->*add)(x, y, x + widths[i % 3], y + heights[(i / 3) % 3]);
  }
}

class ChartLabels : public DissolveFixture {
 public:
  // Add is protected, so the free function above cannot name it. This public wrapper can be passed
  // as a pointer to member; the cast to the base class type is valid because the object really is
  // a ChartLabels.
  void AddLabel(int l, int b, int r, int t) { Add(l, b, r, t); }
};

TEST_F(ChartLabels, ScatteredLabelsDissolveIntoRemovedArea) {
  AddParagraph();
  ScatteredLabels(this, 40, static_cast<void (DissolveFixture::*)(int, int, int, int)>(&ChartLabels::AddLabel));
  BOX16 labels;
  // Starts at 1 because region 0 is the paragraph.
  for (size_t i = 1; i < regions.size(); ++i) labels += regions[i].box;
  ASSERT_EQ(Run(), 1);
  EXPECT_NE(regions[0].block, nullptr);  // the paragraph stays
  // Labels at the fringe of the crowd, outside its widened peaks, stay.
  EXPECT_GE(Dissolved(), 36);
  EXPECT_EQ(discard.length(), Dissolved());
  BOX16 removed, gone;
  int removed_count = 0;
  for (const LAYOUT_REGION& r : regions) {
    if (r.removed) {
      removed += r.box;
      ++removed_count;
    }
  }
  for (size_t i = 1; i < regions.size(); ++i)
    if (!regions[i].block && !regions[i].removed) gone += regions[i].box;
  // Of the dissolved regions exactly one is flagged as removed and carries the box of the whole
  // area; the others just lose their block.
  EXPECT_EQ(removed_count, 1);
  // The removed area is the union box of the labels it took.
  EXPECT_EQ(removed.bounding_union(gone), removed);
  EXPECT_EQ(removed.bounding_union(labels), labels);
}

TEST_F(ChartLabels, NineteenRegionsAreNeverTouched) {
  AddParagraph();
  // 18 labels and the paragraph make the nineteen regions.
  ScatteredLabels(this, 18, static_cast<void (DissolveFixture::*)(int, int, int, int)>(&ChartLabels::AddLabel));
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Dissolved(), 0);
  EXPECT_TRUE(discard.is_empty());
}

TEST_F(DissolveFixture, TableCellsLineUpAndStay) {
  AddParagraph();
  // Forty cells and the paragraph, as many regions as in the scattered test, but in a grid with
  // steps of 50 and 14, so it is not their number that saves them.
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 8; ++r) Add(100 + c * 50, 100 + r * 14, 140 + c * 50, 112 + r * 14);
  ASSERT_EQ(Run(), 1);
  EXPECT_EQ(Dissolved(), 0);
  for (const LAYOUT_REGION& r : regions) EXPECT_FALSE(r.removed);
}

TEST_F(DissolveFixture, ClusterOfTwoOrSparseClusterStays) {
  Add(0, 0, 10, 10);
  Add(5, 0, 15, 10);
  Add(300, 300, 310, 310);  // far apart: the union box is mostly empty
  // These two overlap, so it is their small number and not empty space that keeps them. With the
  // third the union box is 310 by 310, 96100 in area, against 300 for the three boxes. Refusing a
  // cluster still returns 1.
  LAYOUT_REGION* two[2] = {&regions[0], &regions[1]};
  EXPECT_EQ(dissolve_region_cluster(two, 2, &discard), 1);
  LAYOUT_REGION* three[3] = {&regions[0], &regions[1], &regions[2]};
  EXPECT_EQ(dissolve_region_cluster(three, 3, &discard), 1);
  EXPECT_EQ(Dissolved(), 0);
}

}  // namespace
