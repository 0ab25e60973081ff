#include <gtest/gtest.h>

#include <set>

#include "Engine/sdk_instance.h"
#include "layout/layout_graph.h"
#include "layout/layout_settings.h"
#include "layout_builders.h"

namespace {

struct GraphFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  LAYOUT_PASS pass;
  BOX16 page{0, 0, 2000, 2000};
  void SetUp() override {
    instance.init(&engine);
    instance.language_code = 0;  // the line-finder mode unless a test asks
  }
  void TearDown() override {
    layout_pass_restore(&pass);
  }
  BLOBNBOX* Add(int l, int b, int r, int t, BLOBNBOX_LIST* list = nullptr) {
    BLOBNBOX* x = RectBox(l, b, r, t);
    (list ? list : &block.blob_list)->append_element(x);
    return x;
  }
  // A line of `count` glyphs 8 wide, 20 high with gaps of `gap`.
  void Line(int x, int y, int count, int gap) {
    for (int i = 0; i < count; ++i) Add(x + i * (8 + gap), y, x + i * (8 + gap) + 8, y + 20);
  }
  LAYOUT_NODE* NodeOf(BLOBNBOX* b) { return b->layout_node; }
  int DistanceBetween(LAYOUT_NODE* a, LAYOUT_NODE* b) {
    for (int i = 0; i < a->neighbour_count; ++i)
      if (a->neighbours[i] == b) return a->neighbour_distances[i];
    return -1000;
  }
};

TEST(LayoutSettings, PageResolutionScales) {
  LAYOUT_INSTANCE_FIELDS f;
  EXPECT_EQ(f.layout_min_blob_height, 6);
  EXPECT_TRUE(f.page_content_box.null_box());
  set_layout_page_resolution(&f, 200, 400, 1700, 4400);
  EXPECT_EQ(f.page_resolution, 400);
  EXPECT_EQ(f.scale_x, 2.0f);
  EXPECT_EQ(f.scale_y, 1.0f);
  set_layout_page_resolution(&f, 200, 400, 16000, 4400);
  EXPECT_EQ(f.scale_x, 1.0f);
  EXPECT_EQ(f.scale_y, 1.0f);
}

TEST_F(GraphFixture, SmallBandFactorTouchesNothing) {
  Line(0, 0, 5, 4);
  EXPECT_EQ(layout_build_graph(&instance, &block, &page, 2, &pass), 1);
  EXPECT_EQ(block.blob_list.length(), 5);
  EXPECT_EQ(pass.node_count, 0);
  EXPECT_EQ(layout_build_graph(nullptr, &block, &page, 30, &pass), -13);
}

TEST_F(GraphFixture, SideBySideGapsGiveHalfTheGapAndGuttersSplitRegions) {
  instance.cjk_mode = 1;  // no stroke filter: every blob becomes a node
  Line(100, 100, 6, 5);   // gap 5: d = (1 + 5) / 2 = 3
  Line(400, 100, 6, 5);   // a gutter of 226 pixels
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_TRUE(block.blob_list.is_empty());
  ASSERT_EQ(pass.node_count, 12);
  EXPECT_EQ(DistanceBetween(&pass.nodes[0], &pass.nodes[1]), 3);
  EXPECT_EQ(pass.region_count, 2);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pass.nodes[i].region, &pass.regions[i < 6 ? 0 : 1]) << i;
  int chained = 0;
  for (LAYOUT_NODE* n = pass.regions[0].first_node; n; n = n->region_next) ++chained;
  EXPECT_EQ(chained, 6);
  EXPECT_EQ(pass.mean_height, 20);
}

TEST_F(GraphFixture, DiagonalNeighboursUseTheCornerGap) {
  instance.cjk_mode = 1;
  BLOBNBOX* a = Add(0, 0, 10, 10);
  BLOBNBOX* b = Add(16, 18, 26, 28);  // hov -6, vov -8: sqrt(49 + 81) = 11, / 2 = 5
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_EQ(DistanceBetween(NodeOf(a), NodeOf(b)), 5);
}

TEST_F(GraphFixture, IdenticalBoxesContainEachOtherAndOverlapAtZero) {
  instance.cjk_mode = 1;
  BLOBNBOX* a = Add(0, 0, 10, 10);
  BLOBNBOX* b = Add(0, 0, 10, 10);
  BLOBNBOX* frame = Add(100, 0, 200, 100);
  BLOBNBOX* dot = Add(140, 40, 150, 50);   // inside the frame's box
  BLOBNBOX* outside = Add(215, 40, 225, 50);
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_EQ(NodeOf(b)->container, NodeOf(a));
  EXPECT_EQ(DistanceBetween(NodeOf(a), NodeOf(b)), 0);
  EXPECT_EQ(NodeOf(dot)->container, NodeOf(frame));
  EXPECT_EQ(DistanceBetween(NodeOf(dot), NodeOf(outside)), -1000);  // different containers
  EXPECT_EQ(DistanceBetween(NodeOf(dot), NodeOf(frame)), 0);
}

TEST_F(GraphFixture, ReachFollowsStrokeHeightAndResolution) {
  for (int cjk : {0, 1}) {
    TO_TEXT_BLOCK b;
    LAYOUT_PASS p;
    for (int i = 0; i < 4; ++i) b.blob_list.append_element(RectBox(100 * i, 0, 100 * i + 6, 6));  // stroke 3
    instance.cjk_mode = cjk;
    instance.layout_discard_isolated_specks = 1;
    instance.scale_x = 2.0f;
    ASSERT_EQ(layout_build_graph(&instance, &b, &page, 30, &p), 1);
    EXPECT_EQ(p.link_distance, cjk ? 60 : 48);  // max(9, 30) or max(8, 24), times 2
    layout_pass_restore(&p);
    EXPECT_EQ(b.blob_list.length(), 4);
  }
}

TEST_F(GraphFixture, PolaritySeparatesInverseComponents) {
  instance.cjk_mode = 1;
  BLOBNBOX* a = Add(0, 0, 10, 10);
  BLOBNBOX* b = Add(14, 0, 24, 10);
  b->outline_blob->outlines.first_outline()->flags |= 1;
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_EQ(NodeOf(a)->neighbour_count, 0);
  EXPECT_EQ(pass.region_count, 2);
}

TEST_F(GraphFixture, RestorePutsEveryBlobBackInNodeOrder) {
  instance.cjk_mode = 1;
  BLOBNBOX* big = Add(0, 500, 300, 800, &block.large_list);
  BLOBNBOX* main = Add(0, 0, 10, 10);
  BLOBNBOX* noise = Add(50, 0, 52, 2, &block.noise_list);
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_EQ(NodeOf(main)->source_list, 0);
  EXPECT_EQ(NodeOf(big)->source_list, 1);
  EXPECT_EQ(NodeOf(noise)->source_list, 3);
  layout_pass_restore(&pass);
  ASSERT_EQ(block.blob_list.length(), 3);
  EXPECT_EQ(block.blob_list.first_box(), main);
  EXPECT_EQ(static_cast<BLOBNBOX*>(block.blob_list.last), noise);
  EXPECT_EQ(main->layout_node, nullptr);
  EXPECT_TRUE(block.large_list.is_empty());
}

TEST_F(GraphFixture, GrownLineModeKeepsFourteenNeighbours) {
  instance.language_code = 2;
  instance.cjk_mode = 1;
  for (int i = 0; i < 20; ++i) Add(20 * i, 0, 20 * i + 8, 20);
  for (int i = 0; i < 20; ++i) Add(20 * i, 24, 20 * i + 8, 44);
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_TRUE(pass.grown_line_mode);
  int most = 0;
  for (int i = 0; i < pass.node_count; ++i) most = std::max(most, pass.nodes[i].neighbour_count);
  EXPECT_GT(most, 8);
  EXPECT_LE(most, 14);
  for (int i = 0; i < pass.node_count; ++i)  // links stay mutual
    for (int k = 0; k < pass.nodes[i].neighbour_count; ++k) {
      LAYOUT_NODE* q = pass.nodes[i].neighbours[k];
      EXPECT_NE(DistanceBetween(q, &pass.nodes[i]), -1000);
    }
}

// More boxes on one row than 16 bits count: the bottom sort stays whole.
TEST_F(GraphFixture, OneRowHoldsMoreThanSixteenBitsOfBoxes) {
  instance.cjk_mode = 1;
  instance.scale_x = instance.scale_y = 0.1f;  // reach 1: no search box grows
  for (int i = 0; i < 70000; ++i) {
    auto* b = new BLOBNBOX;
    int16_t x = int16_t(i % 30000);
    b->box = BOX16(x, 0, x, 0);
    block.blob_list.append_element(b);
  }
  auto* high = new BLOBNBOX;
  high->box = BOX16(5, 5, 5, 5);
  block.blob_list.append_element(high);
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  ASSERT_EQ(pass.node_count, 70001);
  EXPECT_EQ(pass.link_distance, 1);
  EXPECT_EQ(high->layout_node->sorted_index, 70000);
  EXPECT_EQ(pass.nodes[69999].sorted_index, 69999);
  EXPECT_EQ(pass.region_count, 70001);
}

TEST_F(GraphFixture, RegionScaleEstimate) {
  instance.cjk_mode = 1;
  for (int i = 0; i < 5; ++i) Add(10 * i, 0, 10 * i + 2, 40);  // stroke 40/21, ratio 21
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  ASSERT_EQ(pass.region_count, 1);
  EXPECT_NEAR(region_scale_estimate(&instance, &pass.regions[0]), 21.0f / 8, 1e-3);
  LAYOUT_REGION empty{};
  EXPECT_EQ(region_scale_estimate(&instance, &empty), 1.0f);
}

}  // namespace
