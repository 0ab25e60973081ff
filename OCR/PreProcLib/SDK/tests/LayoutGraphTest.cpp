/*
 * Builds small synthetic pages from rectangles, runs layout_build_graph on them and checks the
 * nodes, links, containers and regions left in the LAYOUT_PASS. A build moves the blobs out of the
 * block's lists into nodes, and layout_pass_restore moves them back, so each test reads the graph
 * between those two calls. The first tests use hand-computed distances. The later ones draw larger
 * random pages and compare the whole graph, slot by slot, with a second result: plain reference
 * loops run over copied nodes, or a build without threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <math.h>
#include <random>
#include <set>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/layout_bands.h"
#include "layout/layout_graph.h"
#include "layout/layout_settings.h"
#include "layout/node_links.h"
#include "layout/stroke_filter.h"
#include "layout_builders.h"

namespace {

// Holds one block and one pass for a test. The pass borrows the block's blobs after a build, so
// TearDown restores it while both members still exist.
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
    // This also runs after tests that built no nodes or already restored the pass themselves, so a
    // restore has to accept an empty pass.
    layout_pass_restore(&pass);
  }
  // Takes left, bottom, right, top, with y growing upwards. The returned pointer stays usable
  // after the build has emptied the list, which is how tests find the node of a given box.
  BLOBNBOX* Add(int l, int b, int r, int t, BLOBNBOX_LIST* list = nullptr) {
    BLOBNBOX* x = RectBox(l, b, r, t);
    (list ? list : &block.blob_list)->append_element(x);
    return x;
  }
  // A line of `count` glyphs 8 wide, 20 high with gaps of `gap`.
  void Line(int x, int y, int count, int gap) {
    // The pitch is 8 + gap: with x = 100 and gap = 5 the glyphs span 100 to 108, 113 to 121, and
    // so on.
    for (int i = 0; i < count; ++i) Add(x + i * (8 + gap), y, x + i * (8 + gap) + 8, y + 20);
  }
  // Meaningful between a build and its restore; the restore sets layout_node back to null.
  LAYOUT_NODE* NodeOf(BLOBNBOX* b) { return b->layout_node; }
  // Looks at the links of `a` alone, so a one-sided link shows up in one argument order and not in
  // the other. Zero is a real distance, given to overlapping boxes, so "not linked" needs the
  // out-of-range value -1000.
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
  // The finer resolution, 400, becomes the page resolution and the coarser axis is scaled up to
  // it: 400 / 200 = 2 and 400 / 400 = 1.
  set_layout_page_resolution(&f, 200, 400, 1700, 4400);
  EXPECT_EQ(f.page_resolution, 400);
  EXPECT_EQ(f.scale_x, 2.0f);
  EXPECT_EQ(f.scale_y, 1.0f);
  // Only the third argument differs from the call above, and at 16000 the enlargement is dropped:
  // both scales stay 1.
  set_layout_page_resolution(&f, 200, 400, 16000, 4400);
  EXPECT_EQ(f.scale_x, 1.0f);
  EXPECT_EQ(f.scale_y, 1.0f);
}

TEST_F(GraphFixture, SmallBandFactorTouchesNothing) {
  Line(0, 0, 5, 4);
  // A factor of 2 still returns 1, the success status, but makes no nodes and leaves the five
  // blobs in their list. A caller can't take status 1 as proof that a graph exists.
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
  // The blobs now belong to the nodes. Code that walks the block's lists between build and restore
  // sees nothing.
  EXPECT_TRUE(block.blob_list.is_empty());
  ASSERT_EQ(pass.node_count, 12);
  EXPECT_EQ(DistanceBetween(&pass.nodes[0], &pass.nodes[1]), 3);
  EXPECT_EQ(pass.region_count, 2);
  // With one source list the nodes keep the order of insertion, so the first six are the left
  // line, and regions are numbered from the first node on.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pass.nodes[i].region, &pass.regions[i < 6 ? 0 : 1]) << i;
  int chained = 0;
  // The region_next chain has to end in null and visit each member once; a chain running on into
  // the other region would count more than six.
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
  // Equal boxes satisfy the containment test in both directions. The scan in this mode looks from
  // an earlier box to later ones, so the first one added becomes the holder of the second.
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
  // The dot and its frame have different containers too, yet they are linked: overlapping boxes
  // are joined at distance 0 by a scan that compares polarity and not containers.
  EXPECT_EQ(DistanceBetween(NodeOf(dot), NodeOf(frame)), 0);
}

TEST_F(GraphFixture, ReachFollowsStrokeHeightAndResolution) {
  for (int cjk : {0, 1}) {
    TO_TEXT_BLOCK b;
    LAYOUT_PASS p;
    // The stroke estimate is area over half the perimeter: 36 / 12 = 3 for a 6 by 6 square.
    for (int i = 0; i < 4; ++i) b.blob_list.append_element(RectBox(100 * i, 0, 100 * i + 6, 6));  // stroke 3
    instance.cjk_mode = cjk;
    instance.layout_discard_isolated_specks = 1;
    instance.scale_x = 2.0f;
    ASSERT_EQ(layout_build_graph(&instance, &b, &page, 30, &p), 1);
    EXPECT_EQ(p.link_distance, cjk ? 60 : 48);  // max(9, 30) or max(8, 24), times 2
    // TearDown knows only the fixture's pass, so this local one must be restored by hand before
    // its block goes out of scope.
    layout_pass_restore(&p);
    // The four squares come back in both modes, even with the setting for isolated specks switched
    // on.
    EXPECT_EQ(b.blob_list.length(), 4);
  }
}

TEST_F(GraphFixture, PolaritySeparatesInverseComponents) {
  instance.cjk_mode = 1;
  BLOBNBOX* a = Add(0, 0, 10, 10);
  BLOBNBOX* b = Add(14, 0, 24, 10);
  // Bit 0 of the outline flags marks the inverse polarity. Without it the two boxes, 4 pixels
  // apart, would get the distance (1 + 4) / 2 = 2 and be linked.
  b->outline_blob->outlines.first_outline()->flags |= 1;
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_EQ(NodeOf(a)->neighbour_count, 0);
  EXPECT_EQ(pass.region_count, 2);
}

TEST_F(GraphFixture, RestorePutsEveryBlobBackInNodeOrder) {
  instance.cjk_mode = 1;
  // Added first but into large_list. Nodes are made list by list, with blob_list first, so `main`
  // still comes before it.
  BLOBNBOX* big = Add(0, 500, 300, 800, &block.large_list);
  BLOBNBOX* main = Add(0, 0, 10, 10);
  BLOBNBOX* noise = Add(50, 0, 52, 2, &block.noise_list);
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  // source_list records which list a blob came from: 0 for blob_list, 1 for large_list and 3 for
  // noise_list.
  EXPECT_EQ(NodeOf(main)->source_list, 0);
  EXPECT_EQ(NodeOf(big)->source_list, 1);
  EXPECT_EQ(NodeOf(noise)->source_list, 3);
  layout_pass_restore(&pass);
  // The restore does not sort blobs back into their source lists. The three end up in blob_list in
  // node order: main, big, noise.
  ASSERT_EQ(block.blob_list.length(), 3);
  EXPECT_EQ(block.blob_list.first_box(), main);
  EXPECT_EQ(static_cast<BLOBNBOX*>(block.blob_list.last), noise);
  EXPECT_EQ(main->layout_node, nullptr);
  EXPECT_TRUE(block.large_list.is_empty());
}

TEST_F(GraphFixture, GrownLineModeKeepsFourteenNeighbours) {
  instance.language_code = 2;
  instance.cjk_mode = 1;
  // Two rows with gaps of 12 along the row and 4 between the rows, which gives distances of (1 +
  // 12) / 2 = 6 and (1 + 4) / 2 = 2. Nodes in the middle so have many candidates within reach.
  for (int i = 0; i < 20; ++i) Add(20 * i, 0, 20 * i + 8, 20);
  for (int i = 0; i < 20; ++i) Add(20 * i, 24, 20 * i + 8, 44);
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  EXPECT_TRUE(pass.grown_line_mode);
  int most = 0;
  for (int i = 0; i < pass.node_count; ++i) most = std::max(most, pass.nodes[i].neighbour_count);
  // More than 8 shows that the wider limit of this mode is in force, as the other mode stops at 8.
  EXPECT_GT(most, 8);
  EXPECT_LE(most, 14);
  for (int i = 0; i < pass.node_count; ++i)  // links stay mutual
    for (int k = 0; k < pass.nodes[i].neighbour_count; ++k) {
      // Dropping a neighbour on one side must drop the link back as well. A link left on one side
      // would give -1000 here.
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
    // The remainder keeps x inside the 16-bit box coordinates; positions repeat, which is harmless
    // because boxes without width never overlap under the strict comparisons.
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
  // The single box with a higher bottom sorts behind the 70000 others. A 16-bit counter would have
  // wrapped to 70000 - 65536 = 4464.
  EXPECT_EQ(high->layout_node->sorted_index, 70000);
  // Boxes with equal bottoms keep their node order, so the last box of the row stays at its own
  // index.
  EXPECT_EQ(pass.nodes[69999].sorted_index, 69999);
  // No box links to another, so each node forms a region of its own.
  EXPECT_EQ(pass.region_count, 70001);
}

TEST_F(GraphFixture, RegionScaleEstimate) {
  instance.cjk_mode = 1;
  // Area over half the perimeter is 80 / 42 = 40/21, and height over stroke is 40 / (40/21) = 21.
  // The estimate expected below is an eighth of that, 2.625.
  for (int i = 0; i < 5; ++i) Add(10 * i, 0, 10 * i + 2, 40);  // stroke 40/21, ratio 21
  ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1);
  ASSERT_EQ(pass.region_count, 1);
  EXPECT_NEAR(region_scale_estimate(&instance, &pass.regions[0]), 21.0f / 8, 1e-3);
  // A region without nodes has nothing to average and gives the neutral scale 1.
  LAYOUT_REGION empty{};
  EXPECT_EQ(region_scale_estimate(&instance, &empty), 1.0f);
}

}  // namespace

namespace {

// The pair scans as plain loops over the nodes in bottom order, run on a
// copy of the built nodes: the graph a faster scan must give exactly.
struct ReferenceGraph {
  std::vector<LAYOUT_NODE> nodes;
  // Copies the built nodes for their boxes, blobs and polarity, then clears the results. The
  // copied neighbour and container pointers still aim into the pass, so they must be wiped before
  // links into this vector are made. The vector must not grow afterwards, because the links are
  // addresses of its elements.
  explicit ReferenceGraph(const LAYOUT_PASS& pass) : nodes(pass.nodes, pass.nodes + pass.node_count) {
    for (LAYOUT_NODE& n : nodes) {
      n.neighbour_count = 0;
      for (int i = 0; i < kLayoutMaxNeighbours; ++i) {
        n.neighbours[i] = nullptr;
        n.neighbour_distances[i] = 0;
      }
      n.search_box = n.own_box;
      n.links_changed = 1;
      n.container = nullptr;
    }
    std::vector<LAYOUT_NODE*> s;
    for (LAYOUT_NODE& n : nodes) s.push_back(&n);
    // The sort has to be stable. Containers and neighbour slots depend on the visiting order, so
    // boxes with equal bottoms must stay in node order to match the built graph.
    std::stable_sort(s.begin(), s.end(),
                     [](const LAYOUT_NODE* a, const LAYOUT_NODE* b) { return a->own_box.bottom < b->own_box.bottom; });
    const int32_t n = pass.node_count;
    // The edges are inclusive, so a box holds an identical one and also itself.
    auto holds = [](const LAYOUT_BOX& o, const LAYOUT_BOX& i) {
      return i.top <= o.top && i.right <= o.right && i.bottom >= o.bottom && i.left >= o.left;
    };
    // Finds holders. Normally box k - 1 is tried against the boxes after it. In grown-line mode
    // box k is tried, and the walk starts back at the first box with the same bottom, since a held
    // box may be sorted before its holder. A later holder overwrites an earlier one, so with
    // nested boxes of different bottoms the innermost, having the highest bottom, wins.
    for (int32_t k = pass.grown_line_mode ? 0 : 1; k < n; ++k) {
      LAYOUT_NODE* a = s[pass.grown_line_mode ? k : k - 1];
      int32_t start = k;
      if (pass.grown_line_mode)
        while (start > 0 && s[start - 1]->own_box.bottom == a->own_box.bottom) --start;
      // Bottoms ascend along s, so the first box starting at or above the top of `a` ends the
      // search.
      for (int32_t j = start; j < n && s[j]->own_box.bottom < a->own_box.top; ++j) {
        LAYOUT_NODE* m = s[j];
        if (pass.grown_line_mode && j == k) continue;
        if (pass.grown_line_mode && j < k) {
          float lo = std::min(m->blob->stroke_width, a->blob->stroke_width);
          float hi = std::max(m->blob->stroke_width, a->blob->stroke_width);
          // An earlier box counts only if the thinner stroke is more than half the thicker: 2
          // against 3 passes (2 > 1.5), 1 against 2 does not (1 > 1 is false).
          if (!(lo > 0.5f * hi)) continue;
        }
        if (m->polarity == a->polarity && holds(a->own_box, m->own_box)) m->container = a;
      }
    }
    const bool small = pass.link_limit == 8;
    for (int32_t k = 1; k < n; ++k)
      for (int32_t j = k; j < n && s[j]->own_box.bottom < s[k - 1]->own_box.top; ++j) {
        LAYOUT_NODE *a = s[k - 1], *m = s[j];
        // The loop condition and the sort already ensure that the two overlap vertically, so only
        // the horizontal overlap is tested. Each pair is seen once, as j starts behind a.
        if (m->polarity == a->polarity && m->own_box.left < a->own_box.right && m->own_box.right > a->own_box.left)
          link_nodes(nullptr, a, m, 0, small);
      }
    // Both boxes of a pair grow, so a box needs about half the gap. With a reach of 30 each side
    // grows by 29: boxes 57 apart then overlap, boxes 58 apart just touch and are not paired.
    const int32_t grow = pass.link_distance - 1;
    for (LAYOUT_NODE& x : nodes) {
      // Computed in int and clamped to the 16-bit range; a plain narrowing near the edge would
      // wrap to the opposite side. An equal shift with a clamp also keeps the bottoms ascending,
      // which the early loop exit below relies on.
      x.search_box.bottom = static_cast<int16_t>(std::max(-32768, x.search_box.bottom - grow));
      x.search_box.left = static_cast<int16_t>(std::max(-32768, x.search_box.left - grow));
      x.search_box.top = static_cast<int16_t>(std::min(32767, x.search_box.top + grow));
      x.search_box.right = static_cast<int16_t>(std::min(32767, x.search_box.right + grow));
    }
    for (int32_t k = 1; k < n; ++k)
      for (int32_t j = k; j < n && s[j]->search_box.bottom < s[k - 1]->search_box.top; ++j) {
        LAYOUT_NODE *a = s[k - 1], *m = s[j];
        if (m->polarity != a->polarity || m->container != a->container) continue;
        if (!(m->search_box.left < a->search_box.right && m->search_box.right > a->search_box.left)) continue;
        // Both values are signed: positive for an overlap, negative for a gap. With an overlap of
        // at least 2 along one axis the gap along the other counts; otherwise it is the diagonal
        // between the corners. The result is halved, as the boxes grew from both sides.
        const int32_t hov = node_hov(a, m), vov = node_vov(a, m);
        const int32_t d = (hov >= 2 ? 1 - vov
                           : vov >= 2 ? 1 - hov
                                      : static_cast<int32_t>(sqrt(static_cast<double>(hov - 1) * (hov - 1) +
                                                                  static_cast<double>(vov - 1) * (vov - 1)))) /
                          2;
        // Grown boxes can meet at a corner and still be too far apart: with gaps of 50 both ways
        // the diagonal is 72, half of it 36, which a reach of 30 refuses.
        if (d >= pass.link_distance) continue;
        if (!pass.grown_line_mode) {
          // A full node is pruned before the new link is offered, and only while its links_changed
          // flag is set. The comparison also checks the final flags, so this condition is part of
          // the result.
          if (a->neighbour_count == 8 && a->links_changed) prune_shadowed_neighbour(a);
          if (m->neighbour_count == 8 && m->links_changed) prune_shadowed_neighbour(m);
          link_nodes(nullptr, a, m, d, true);
        } else {
          // Either side can refuse the pair, and both are asked before any pruning, so a refused
          // pair does not trigger the two prunes.
          if (link_blocked(a, m, d, false) || link_blocked(m, a, d, false)) continue;
          prune_shadowed_neighbour_wide(a);
          prune_shadowed_neighbour_wide(m);
          link_nodes(nullptr, a, m, d, false);
        }
      }
  }
};

// Columns of text lines with jittered glyphs, descenders, framed dots and
// a skew, as blobs.
void DrawPage(TO_TEXT_BLOCK* block, std::mt19937* rng, int columns, double skew, bool frames) {
  std::uniform_int_distribution<int> jitter(-2, 2), width(5, 14), gap(1, 7), coin(0, 9);
  const int column_width = 1500 / columns;
  for (int c = 0; c < columns; ++c)
    for (int line = 0; line < 10; ++line) {
      int x = 40 + c * (column_width + 60);
      const int base = 1800 - line * 30;
      // Tests the left edge of a glyph, so the last glyph of a line may reach up to 14 pixels into
      // the 60-pixel gutter.
      while (x < 40 + c * (column_width + 60) + column_width) {
        // The declarators are evaluated from left to right, which fixes the order of the random
        // draws. Reordering them changes the page that a seed produces.
        const int w = width(*rng), drop = coin(*rng) == 0 ? 6 : 0, tall = coin(*rng) < 3 ? 7 : 0;
        const int y = base + static_cast<int>(skew * x) + jitter(*rng);
        BLOBNBOX* b = RectBox(x, y - drop, x + w, y + 14 + tall);
        // Replaces the blob's stroke with 1 to 4, so that the stroke comparison of the grown-line
        // containment meets both outcomes.
        b->stroke_width = static_cast<float>(1 + coin(*rng) % 4);
        // Some glyphs white on black: links join only the same polarity.
        if (coin(*rng) < 2) b->outline_blob->outlines.first_outline()->flags |= 1;
        block->blob_list.append_element(b);
        x += w + (coin(*rng) == 0 ? 12 : gap(*rng));
      }
    }
  // Rules: one across every column, one thin and upright beside the text.
  block->blob_list.append_element(RectBox(40, 1850, 1700, 1854));
  block->blob_list.append_element(RectBox(20, 1300, 22, 1800));
  if (!frames) return;
  for (int f = 0; f < 3; ++f) {
    const int l = 100 + 400 * f, b = 200;
    block->blob_list.append_element(RectBox(l, b, l + 300, b + 250));
    // Six dots lie strictly inside each of the three boxes, the last at 245 to 255 of 300. That
    // makes the 18 contained nodes the test asks for.
    for (int d = 0; d < 6; ++d) block->blob_list.append_element(RectBox(l + 20 + 45 * d, b + 100, l + 30 + 45 * d, b + 110));
  }
}

}  // namespace

TEST(LayoutGraphPages, PairScansGiveThePlainLoopsGraph) {
  struct Case {
    const char* name;
    int columns;
    double skew;
    bool frames;
    int language;
  } cases[] = {
      {"one column", 1, 0, false, 0},       {"two columns", 2, 0, true, 0},
      {"three columns", 3, 0, false, 0},    {"skewed 2 degrees", 2, 0.035, true, 0},
      {"grown lines, one column", 1, 0, true, 2}, {"grown lines, three columns", 3, 0.035, true, 2},
  };
  int seed = 1;
  for (const Case& c : cases) {
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.language_code = c.language;
    instance.recognition_module_type = 0;
    instance.cjk_mode = 1;  // every blob a node
    TO_TEXT_BLOCK block;
    LAYOUT_PASS pass;
    std::mt19937 rng(seed++);
    DrawPage(&block, &rng, c.columns, c.skew, c.frames);
    const BOX16 page{0, 0, 2000, 2000};
    ASSERT_EQ(layout_build_graph(&instance, &block, &page, 30, &pass), 1) << c.name;
    ASSERT_GT(pass.node_count, 500) << c.name;
    EXPECT_EQ(pass.grown_line_mode, c.language == 2) << c.name;
    // Must be made before the restore, as it copies the nodes and still reads their blobs'
    // strokes.
    ReferenceGraph ref(pass);
    // The two graphs live in separate arrays, so pointers are compared as indices, with -1 for
    // null.
    auto index_of = [&](const LAYOUT_NODE* x) -> long { return x ? x - pass.nodes : -1; };
    auto ref_index_of = [&](const LAYOUT_NODE* x) -> long { return x ? x - ref.nodes.data() : -1; };
    int links = 0, contained = 0;
    for (int32_t i = 0; i < pass.node_count; ++i) {
      const LAYOUT_NODE &got = pass.nodes[i], &want = ref.nodes[static_cast<size_t>(i)];
      EXPECT_EQ(index_of(got.container), ref_index_of(want.container)) << c.name << " node " << i;
      ASSERT_EQ(got.neighbour_count, want.neighbour_count) << c.name << " node " << i;
      for (int k = 0; k < got.neighbour_count; ++k) {
        // The slots are compared in order, so the same set of neighbours in another order also
        // fails.
        EXPECT_EQ(index_of(got.neighbours[k]), ref_index_of(want.neighbours[k])) << c.name << " node " << i;
        EXPECT_EQ(got.neighbour_distances[k], want.neighbour_distances[k]) << c.name << " node " << i;
      }
      EXPECT_EQ(got.links_changed, want.links_changed) << c.name << " node " << i;
      links += got.neighbour_count;
      contained += got.container != nullptr;
    }
    // Keeps the comparison from passing on two nearly empty graphs.
    EXPECT_GT(links, pass.node_count) << c.name;
    if (c.frames) {
      EXPECT_GE(contained, 18) << c.name;
    }
    layout_pass_restore(&pass);
  }
}

namespace {

// A grid of glyph-like blobs of many strokes: solid bars and blocks, frames
// with holes of several borders, and glyphs of two pieces.
void DrawStrokeGrid(TO_TEXT_BLOCK* block, std::mt19937* rng, int count) {
  std::uniform_int_distribution<int> side(3, 24), border(1, 4), kind(0, 3);
  for (int i = 0; i < count; ++i) {
    // Cells of 29 by 36, 64 to a row. For 3000 glyphs the last row starts at 40 + 46 * 36 = 1696
    // and ends by 1730, below the boxes that the test puts at 1800. Wide glyphs may overrun their
    // cell and overlap the next one.
    const int l = 20 + (i % 64) * 29, b = 40 + (i / 64) * 36, w = side(*rng), h = side(*rng) + 10;
    BLOBNBOX* x = nullptr;
    switch (kind(*rng)) {
      case 0: {
        const int e = border(*rng);
        CHAIN_OUTLINE_LIST list;
        CHAIN_OUTLINE* outer = MakeRect(l, b, l + w + 2 * e + 2, b + h);
        // The hole is inset by e on each side. Even at e = 4 and the least height of 13 it stays
        // 13 - 8 = 5 high, so the ring never closes up.
        outer->children.append_element(MakeRect(l + e, b + e, l + w + e + 2, b + h - e, true));
        list.append_element(outer);
        x = new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
        break;
      }
      case 1:
        x = RectsBox({BOX16(l, b, l + 3, b + h), BOX16(l + 5, b, l + 5 + w, b + 3)});
        break;
      default:
        // A second draw picks the width: three times in four a bar 3 wide, otherwise a block of
        // width w.
        x = RectBox(l, b, l + (kind(*rng) ? 3 : w), b + h);
    }
    block->blob_list.append_element(x);
  }
}

}  // namespace

// Nodes made in bands on threads: the same nodes, strokes, sums, reach and
// links as one walk; also where the banded search finds more pairs than it
// may keep and the one scan links instead.
TEST(LayoutGraphPages, BandedNodesGiveTheOneWalksGraph) {
  const int32_t kept = layout_reach_pairs_per_node;
  // The limit is a global, and a failed ASSERT leaves the test early. The destructor puts the
  // value back for later tests on that path too.
  struct Restore {
    int32_t value;
    ~Restore() { layout_reach_pairs_per_node = value; }
  } restore{kept};
  // A limit of 0 lets the banded search keep no pairs, which forces the path where the one scan
  // does the linking.
  for (int32_t limit : {kept, 0})
  for (int language : {0, 2}) {
    layout_reach_pairs_per_node = limit;
    sdk_engine engines[2];
    sdk_instance instances[2];
    TO_TEXT_BLOCK blocks[2];
    LAYOUT_PASS passes[2];
    const BOX16 page{0, 0, 2000, 2000};
    for (int t = 0; t < 2; ++t) {
      instances[t].init(&engines[t]);
      instances[t].language_code = language;
      instances[t].recognition_module_type = 0;
      instances[t].crack_scan_threads = t == 1;
      // Seeded anew for each run, so both blocks receive the same glyphs in the same order; a
      // generator shared by the two would draw different grids.
      std::mt19937 rng(80 + language);
      DrawStrokeGrid(&blocks[t], &rng, 3000);
      // Solid boxes above the grid, each holding dots: nodes with holders.
      for (int f = 0; f < 6; ++f) {
        const int l = 40 + 300 * f;
        blocks[t].blob_list.append_element(RectBox(l, 1800, l + 200, 1960));
        for (int d = 0; d < 4; ++d)
          blocks[t].blob_list.append_element(RectBox(l + 20 + 40 * d, 1850, l + 30 + 40 * d, 1860));
      }
      ASSERT_EQ(layout_build_graph(&instances[t], &blocks[t], &page, 30, &passes[t]), 1) << language;
    }
    layout_reach_pairs_per_node = kept;
    const LAYOUT_PASS &one = passes[0], &banded = passes[1];
    ASSERT_GT(banded.node_count, 2500) << language;
    EXPECT_EQ(layout_band_count(&instances[0], banded.node_count), 1);
    // On a single core the node count may not be split, so more than one band is demanded only
    // where there are more cores.
    if (VKThreadToolsManaged::GetCoreCount() > 1) {
      EXPECT_GT(layout_band_count(&instances[1], banded.node_count), 1);
    }
    ASSERT_EQ(banded.node_count, one.node_count) << language;
    EXPECT_EQ(banded.scale, one.scale) << language;
    // Compared exactly, without a tolerance: summing over bands must not change the rounding.
    EXPECT_EQ(banded.mean_stroke, one.mean_stroke) << language;
    EXPECT_EQ(banded.link_distance, one.link_distance) << language;
    EXPECT_EQ(banded.region_count, one.region_count) << language;
    std::set<double> strokes;
    int held = 0;
    for (int32_t i = 0; i < one.node_count; ++i) {
      const LAYOUT_NODE &got = banded.nodes[i], &want = one.nodes[i];
      ASSERT_EQ(got.blob->box, want.blob->box) << language << " node " << i;
      const long got_holder = got.container ? got.container - banded.nodes : -1;
      EXPECT_EQ(got_holder, want.container ? want.container - one.nodes : -1) << language << " node " << i;
      held += got.container != nullptr;
      EXPECT_EQ(got.stroke_width, want.stroke_width) << language << " node " << i;
      EXPECT_EQ(got.blob->stroke_width, want.blob->stroke_width) << language << " node " << i;
      // The stored stroke must equal a fresh estimate, so a value written to the wrong blob by a
      // band shows up here.
      EXPECT_EQ(got.blob->stroke_width, blob_stroke_estimate(got.blob)) << language << " node " << i;
      // The outline area the line fits read back is the outlines' own.
      ASSERT_TRUE(got.outline_area_known && want.outline_area_known) << language << " node " << i;
      EXPECT_EQ(got.outline_area, got.blob->outline_blob->area()) << language << " node " << i;
      EXPECT_EQ(got.outline_area, want.outline_area) << language << " node " << i;
      ASSERT_EQ(got.neighbour_count, want.neighbour_count) << language << " node " << i;
      for (int k = 0; k < got.neighbour_count; ++k) {
        EXPECT_EQ(got.neighbours[k] - banded.nodes, want.neighbours[k] - one.nodes) << language << " node " << i;
        EXPECT_EQ(got.neighbour_distances[k], want.neighbour_distances[k]) << language << " node " << i;
      }
      strokes.insert(got.stroke_width);
    }
    // Many distinct strokes are needed, or nodes with swapped values could still compare equal.
    EXPECT_GT(strokes.size(), 20u) << language;
    // Six boxes with four dots each give at least 24 nodes with a holder.
    EXPECT_GE(held, 24) << language;
    for (LAYOUT_PASS& p : passes) layout_pass_restore(&p);
  }
}
