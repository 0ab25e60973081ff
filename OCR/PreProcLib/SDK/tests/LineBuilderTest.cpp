// The line-and-block builder on small drawn regions: lines, blocks,
// columns, turned regions, skew, small parts, and its node and line
// services.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/layout_graph.h"
#include "layout/layout_line.h"
#include "layout/line_baseline.h"
#include "layout/line_block_builder.h"
#include "layout_builders.h"

namespace unit_LineBuilderTest {

namespace {

BLOBNBOX* Glyph(int l, int b, int w, int h) { return StrokeGlyph(l, b, w, h); }

// Tests follow a fixed order: Line and Add fill block, Graph turns its blobs into the nodes and
// regions of pass, and Build runs the builder over those regions into outputs and blocks. A blob
// added after Graph has no node.
struct BuilderFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  LAYOUT_PASS pass;
  BOX16 page{0, 0, 3000, 3000};
  // The builder writes through raw pointers into this vector and the next one, so neither may be
  // resized between Build and the checks.
  std::vector<LAYOUT_REGION> outputs;
  std::vector<LAYOUT_REGION*> blocks;
  int32_t output_count = 0, block_count = 0;
  BLOBNBOX_LIST small_parts;

  void SetUp() override {
    instance.init(&engine);
    instance.language_code = 0;  // the line-finder mode
  }
  void TearDown() override { ReleaseBuiltRegions(&outputs, &small_parts, &pass); }
  // Returns the blob so that a test can follow it later through its layout_node.
  BLOBNBOX* Add(BLOBNBOX* b) {
    block.blob_list.append_element(b);
    return b;
  }
  // A text line of glyphs 8 wide and h high, spaced by gap, rising by
  // slope per pixel.
  std::vector<BLOBNBOX*> Line(int x, int y, int count, int gap = 4, int h = 20, double slope = 0) {
    std::vector<BLOBNBOX*> v;
    for (int i = 0; i < count; ++i) {
      int l = x + i * (8 + gap);
      // The rise is taken from the start of the line and then truncated, so rounding does not add
      // up. At slope 0.035 the glyph at offset 24 is still level, the one at 36 is 1 px up, and
      // the last of thirty, at 348, is 12 px up.
      v.push_back(Add(Glyph(l, y + int(slope * (l - x)), 8, h)));
    }
    return v;
  }
  int Graph() { return layout_build_graph(&instance, &block, &page, 30, &pass); }
  // Runs the builder over every region as the layout pass does.
  int Build(bool small = true) {
    // Both arrays are sized from the node count, with one entry to spare, so Graph must have run.
    // Build starts them afresh.
    outputs.assign(size_t(pass.node_count) + 1, LAYOUT_REGION{});
    blocks.assign(size_t(pass.node_count) + 1, nullptr);
    // The marks are cleared once for the whole run, not per region. The two counters are likewise
    // shared by the calls, so each region carries on where the previous one stopped.
    memset(pass.visited, 0, size_t(pass.node_count));
    for (int32_t k = 0; k < pass.region_count; ++k) {
      // Passing null for the last argument runs the builder without a list for small parts. The
      // first status other than 1 ends the loop and becomes the result.
      int status = build_region_lines_and_blocks(&instance, &pass.regions[k], outputs.data(), &output_count,
                                                 pass.stack, pass.visited, pass.node_count, pass.page_height,
                                                 blocks.data(), &block_count, small ? &small_parts : nullptr);
      if (status != 1) return status;
    }
    return 1;
  }
  // Goes from blob to node to region. The node's region is the finished block only once Build has
  // run.
  LAYOUT_REGION* BlockOf(BLOBNBOX* b) { return b->layout_node->region; }
};

TEST_F(BuilderFixture, ParagraphBecomesOneBlockOfItsLines) {
  std::vector<std::vector<BLOBNBOX*>> lines;
  for (int row = 0; row < 4; ++row) lines.push_back(Line(100, 1000 - row * 30, 20));
  ASSERT_EQ(Graph(), 1);
  ASSERT_EQ(Build(), 1);
  ASSERT_EQ(block_count, 1);
  LAYOUT_REGION* b = blocks[0];
  EXPECT_EQ(b->blob_count, 80);
  EXPECT_EQ(b->line_count, 4);
  ASSERT_NE(b->block, nullptr);
  EXPECT_EQ(b->block->blob_list.length(), 80);
  for (auto& line : lines)
    for (BLOBNBOX* g : line) EXPECT_EQ(BlockOf(g), b);
  // The chain of the block holds every node once.
  std::set<LAYOUT_NODE*> seen;
  // next_in_line links the nodes of one line during the build; afterwards it runs on through the
  // four lines of the block, 80 nodes in all. A node met twice makes insert report false.
  for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) EXPECT_TRUE(seen.insert(n).second);
  EXPECT_EQ(seen.size(), 80u);
  EXPECT_EQ(b->last_node->next_in_line, nullptr);
}

TEST_F(BuilderFixture, NothingPointsIntoTheFreedLineRecords) {
  Line(100, 1000, 20);
  Line(100, 970, 20);
  ASSERT_EQ(Graph(), 1);
  ASSERT_EQ(Build(), 1);
  // Covers every output region, not just those listed as blocks, since a stale line pointer in any
  // of them would refer to freed memory.
  for (int32_t k = 0; k < output_count; ++k) {
    EXPECT_EQ(outputs[size_t(k)].first_line, nullptr);
    EXPECT_EQ(outputs[size_t(k)].last_line, nullptr);
  }
  for (int32_t i = 0; i < pass.node_count; ++i) EXPECT_EQ(pass.nodes[i].line, nullptr);
}

TEST_F(BuilderFixture, BlocksKeepToTheirColumns) {
  // Two columns of five lines with a gutter of 60 px (three line heights).
  for (int row = 0; row < 5; ++row) {
    Line(100, 1000 - row * 30, 15);
    // The right column starts at 100 + 180 + 60 = 340.
    Line(100 + 15 * 12 + 60, 1000 - row * 30, 15);
  }
  // The last glyph on the left ends at 100 + 14 x 12 + 8 = 276, so the empty strip runs from 276
  // to 340.
  const int gutter_left = 100 + 15 * 12 - 4, gutter_right = 100 + 15 * 12 + 60;
  ASSERT_EQ(Graph(), 1);
  ASSERT_EQ(Build(), 1);
  // A column may come out as several blocks. What matters is that no block spans the strip and
  // that the 2 x 5 x 15 = 150 glyphs are all accounted for.
  ASSERT_GE(block_count, 2);
  int total = 0;
  for (int32_t i = 0; i < block_count; ++i) {
    const BOX16& box = blocks[size_t(i)]->box;
    EXPECT_FALSE(box.left < gutter_left && box.right > gutter_right) << "block crosses the gutter";
    total += blocks[size_t(i)]->blob_count;
  }
  EXPECT_EQ(total, 150);
}

TEST_F(BuilderFixture, TurnedRegionComesBackUpright) {
  // A column of vertical text: glyphs stacked upwards, lines side by side.
  for (int col = 0; col < 3; ++col)
    for (int i = 0; i < 15; ++i) Add(Glyph(500 + col * 30, 200 + i * 12, 20, 8));
  ASSERT_EQ(Graph(), 1);
  std::map<BLOBNBOX*, BOX16> before;
  // Taken after Graph, which makes the nodes, and before Build, which turns the boxes and back.
  // The blob boxes are keyed by blob, the own boxes by node index.
  for (int32_t i = 0; i < pass.node_count; ++i) before[pass.nodes[i].blob] = pass.nodes[i].blob->box;
  std::vector<LAYOUT_BOX> own;
  for (int32_t i = 0; i < pass.node_count; ++i) own.push_back(pass.nodes[i].own_box);
  // The regions are marked as turned by hand. This must happen between the graph and the build,
  // because the builder reads the marks.
  for (int32_t k = 0; k < pass.region_count; ++k) {
    pass.regions[k].vertical = 1;
    pass.regions[k].rotation_angle = 90;
    pass.regions[k].rotation_confidence = 70;
  }
  ASSERT_EQ(Build(), 1);
  ASSERT_GE(block_count, 1);
  for (int32_t i = 0; i < pass.node_count; ++i) {
    LAYOUT_NODE& n = pass.nodes[i];
    // The turn must be undone exactly: the flag is clear and the boxes equal the saved ones, with
    // no rounding left over.
    EXPECT_EQ(n.turned, 0);
    EXPECT_TRUE(n.blob->box == before[n.blob]);
    EXPECT_EQ(n.own_box.left, own[size_t(i)].left);
    EXPECT_EQ(n.own_box.top, own[size_t(i)].top);
  }
  for (int32_t i = 0; i < block_count; ++i) {
    EXPECT_EQ(blocks[size_t(i)]->vertical, 1);
    EXPECT_EQ(blocks[size_t(i)]->rotation_angle, 90);
    EXPECT_EQ(blocks[size_t(i)]->rotation_confidence, 70);
    // Block boxes are page boxes again: taller than wide for a column.
    EXPECT_GT(blocks[size_t(i)]->box.top - blocks[size_t(i)]->box.bottom,
              blocks[size_t(i)]->box.right - blocks[size_t(i)]->box.left);
  }
  // The input region keeps its orientation too, not just the blocks made from it.
  EXPECT_EQ(pass.regions[0].vertical, 1);
  EXPECT_EQ(pass.regions[0].rotation_angle, 90);
}

TEST_F(BuilderFixture, LevelLinesKeepTheirBoxes) {
  for (int row = 0; row < 3; ++row) Line(100, 1000 - row * 40, 30);
  ASSERT_EQ(Graph(), 1);
  ASSERT_EQ(Build(), 1);
  // A level line must not be shifted by even one pixel, so the comparison is exact.
  for (int32_t i = 0; i < pass.node_count; ++i) EXPECT_TRUE(pass.nodes[i].deskewed_box == pass.nodes[i].blob->box);
}

TEST_F(BuilderFixture, SkewedLinesGetDeskewedBoxes) {
  // A slope of 0.035 is about two degrees.
  for (int row = 0; row < 3; ++row) Line(100, 1000 - row * 40, 30, 4, 20, 0.035);
  ASSERT_EQ(Graph(), 1);
  ASSERT_EQ(Build(), 1);
  int differ = 0;
  for (int32_t i = 0; i < pass.node_count; ++i)
    if (!(pass.nodes[i].deskewed_box == pass.nodes[i].blob->box)) ++differ;
  // With a node for each of the 90 glyphs, at least 46 boxes must differ; a glyph whose shift is
  // too small to show does not fail the test.
  EXPECT_GT(differ, pass.node_count / 2);
}

TEST_F(BuilderFixture, BandOfSmallDebrisLeavesALongLine) {
  // Ten glyphs 20 high, 20 apart, with 12 specks 4 high in between.
  for (int i = 0; i < 10; ++i) Add(Glyph(100 + i * 28, 500, 8, 20));
  for (int i = 0; i < 12; ++i) Add(RectsBox({BOX16(int16_t(110 + i * 23), 500, int16_t(114 + i * 23), 504)}));
  ASSERT_EQ(Graph(), 1);
  const int32_t nodes = pass.node_count;
  ASSERT_EQ(Build(), 1);
  int kept = 0;
  for (int32_t i = 0; i < block_count; ++i) kept += blocks[size_t(i)]->blob_count;
  // No node may vanish: what the blocks hold plus what was set aside must equal the count taken
  // before the build.
  EXPECT_EQ(kept + small_parts.length(), nodes);
  // The build may also keep every speck, in which case the sum above is the whole check.
  if (small_parts.length() > 0) {
    // Removed nodes leave every link list with their distances.
    for_each_element<BLOBNBOX>(small_parts, [&](BLOBNBOX* b) {
      LAYOUT_NODE* gone = b->layout_node;
      // A link is stored at both ends, so both are checked: the removed node lists no neighbours,
      // and no other node still lists it.
      EXPECT_EQ(gone->neighbour_count, 0);
      EXPECT_EQ(gone->region, nullptr);
      for (int32_t i = 0; i < pass.node_count; ++i)
        for (int k = 0; k < pass.nodes[i].neighbour_count; ++k) EXPECT_NE(pass.nodes[i].neighbours[k], gone);
    });
  }
}

// A copy of what a line looked like during the build. The line records are gone when the build
// returns, so the pointer serves for comparison alone; the nodes belong to the pass and can still
// be read.
struct SeenLine {
  const LAYOUT_LINE* line;
  std::vector<LAYOUT_NODE*> nodes;
  int parent;
  bool own_line;  // every node names this line
};

// Called by the builder while its lines exist. It records phase 0 and ignores other phases, so a
// line reported in several phases is stored once.
void Observe(void* context, int phase, const LAYOUT_LINE* line) {
  if (phase != 0) return;
  SeenLine seen{line, {}, line->parent_index, true};
  for (LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line) {
    seen.nodes.push_back(n);
    // Compared here because the nodes' line pointers are cleared by the end of the build.
    if (n->line != line) seen.own_line = false;
  }
  static_cast<std::vector<SeenLine>*>(context)->push_back(seen);
}

TEST_F(BuilderFixture, TallOutlierLeavesItsLineAndKnowsItsNewLine) {
  std::vector<BLOBNBOX*> row;
  // Six boxes 12 px apart; the third is 51 high, the others 20.
  for (int i = 0; i < 6; ++i) row.push_back(Add(RectBox(100 + 12 * i, 500, 108 + 12 * i, i == 2 ? 551 : 520)));
  ASSERT_EQ(Graph(), 1);
  std::vector<SeenLine> seen;
  layout_line_observer = Observe;
  layout_line_observer_context = &seen;
  const int status = Build();
  // Removed before the first assertion, since a failed one leaves the test at once and the global
  // would keep pointing to a callback whose vector is gone.
  layout_line_observer = nullptr;
  ASSERT_EQ(status, 1);
  // Five boxes stay in one line and the tall one gets a line of its own.
  ASSERT_EQ(seen.size(), 2u);
  const LAYOUT_NODE* tall = row[2]->layout_node;
  int with_tall = 0;
  for (const SeenLine& l : seen) {
    EXPECT_TRUE(l.own_line);
    for (LAYOUT_NODE* n : l.nodes) {
      EXPECT_EQ(n->line, nullptr);  // cleared when the pass ended
      if (n == tall) {
        ++with_tall;
        EXPECT_EQ(l.nodes.size(), 1u);
        // The parent index names the line the tall node came from, so it must not be negative.
        EXPECT_GE(l.parent, 0);
      }
    }
  }
  EXPECT_EQ(with_tall, 1);
}

TEST_F(BuilderFixture, NullArgumentsAreRefused) {
  Line(100, 100, 3);
  ASSERT_EQ(Graph(), 1);
  int32_t count = 0, listed = 0;
  LAYOUT_REGION out[8] = {};
  LAYOUT_REGION* list[8] = {};
  EXPECT_EQ(build_region_lines_and_blocks(nullptr, &pass.regions[0], out, &count, pass.stack, pass.visited, 3, 1,
                                          list, &listed, nullptr),
            -13);
  EXPECT_EQ(build_region_lines_and_blocks(&instance, &pass.regions[0], nullptr, &count, pass.stack, pass.visited, 3,
                                          1, list, &listed, nullptr),
            -13);
  // A refused call must leave the output count alone.
  EXPECT_EQ(count, 0);
}

// Hand-made nodes for the node services.
struct Nodes {
  // Sized once in the constructor and not grown afterwards, because neighbour lists hold pointers
  // to its elements.
  std::vector<LAYOUT_NODE> n;
  explicit Nodes(size_t count) : n(count, LAYOUT_NODE{}) {}
  void Box(size_t i, int l, int b, int r, int t) { SetNodeBox(&n[i], l, b, r, t); }
  // Stores the link at both ends with the same distance. The count goes up in the second statement
  // of each pair, so that neighbour and distance land in the same slot.
  void Link(size_t a, size_t b, int d) {
    n[a].neighbours[n[a].neighbour_count] = &n[b];
    n[a].neighbour_distances[n[a].neighbour_count++] = d;
    n[b].neighbours[n[b].neighbour_count] = &n[a];
    n[b].neighbour_distances[n[b].neighbour_count++] = d;
  }
};

TEST(LeftGapChains, GapsAndStackedNeighbours) {
  Nodes s(4);
  s.Box(0, 100, 100, 110, 120);  // the node
  s.Box(1, 40, 102, 60, 118);    // left of it: gap 40
  s.Box(2, 100, 130, 110, 150);  // above it
  s.Box(3, 100, 60, 110, 90);    // below it
  // Neighbours are found through links, so without any the node beside it is not seen.
  EXPECT_EQ(left_neighbour_gap(&s.n[0]), kNoLeftGap);  // no links
  s.Link(0, 1, 20);
  s.Link(0, 2, 5);
  s.Link(0, 3, 5);
  // The gap comes from the boxes, 100 - 60 = 40, not from the link distance of 20.
  EXPECT_EQ(left_neighbour_gap(&s.n[0]), 40);
  // The flag picks the side: 1 looks above, 0 below.
  EXPECT_EQ(find_stacked_neighbour(&s.n[0], 1), &s.n[2]);
  EXPECT_EQ(find_stacked_neighbour(&s.n[0], 0), &s.n[3]);
  // This node's one link leads sideways, so it has nothing stacked on it.
  EXPECT_EQ(find_stacked_neighbour(&s.n[1], 1), nullptr);
}

TEST(LeftGapChains, ColumnEdgeChainIsMeasuredOnceAndKept) {
  // Five lines' first glyphs stacked at x = 100, each with a wide gap to a
  // glyph at x 20..40 on its left.
  Nodes s(10);
  for (size_t i = 0; i < 5; ++i) {
    s.Box(i, 100, int(100 + 30 * i), 110, int(120 + 30 * i));
    s.Box(5 + i, 20, int(100 + 30 * i), 40, int(120 + 30 * i));
    s.Link(i, 5 + i, 30);
    // Links each first glyph to the one below, which makes the five a single vertical chain.
    if (i > 0) s.Link(i, i - 1, 5);
  }
  int16_t length = 0;
  // The measurement starts in the middle and must reach both ends: five nodes, each with a gap of
  // 100 - 40 = 60.
  EXPECT_EQ(measure_left_gap_chain(&s.n[2], &length), 60);
  EXPECT_EQ(length, 5);
  // The result is stored on every member, so asking any of them later gives the same answer.
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(s.n[i].chain_length, 5);
    EXPECT_EQ(s.n[i].chain_flag, 1);  // 5 nodes and 20 x 3/2 < 60
  }
  // Chain data is read back unchanged.
  s.n[2].chain_min_gap = 77;
  // 77 and 9 do not fit the geometry, so getting them back shows that stored chain data is used
  // without measuring again. Boxes changed after the first call would therefore not alter the
  // answer.
  s.n[2].chain_length = 9;
  EXPECT_EQ(measure_left_gap_chain(&s.n[2], &length), 77);
  EXPECT_EQ(length, 9);
}

TEST(RuleRuns, RegularityOfDashRuns) {
  struct Case {
    // Each box is left, bottom, right, top.
    std::vector<std::array<int, 4>> boxes;
    bool regular, regular6;
  } cases[] = {
      // five equal dashes: regular, but not a rule of six
      {{{0, 0, 20, 3}, {30, 0, 50, 3}, {60, 0, 80, 3}, {90, 0, 110, 3}, {120, 0, 140, 3}}, true, false},
      {{{0, 0, 20, 3}, {30, 0, 50, 3}, {60, 0, 80, 3}, {90, 0, 110, 3}, {120, 0, 140, 3}, {150, 0, 170, 3}},
       true,
       true},
      // heights 3 and 5 still agree (difference 2)
      {{{0, 0, 20, 3}, {30, 0, 50, 5}, {60, 0, 80, 3}, {90, 0, 110, 5}, {120, 0, 140, 3}, {150, 0, 170, 5}},
       true,
       true},
      // largest gap 40 against smallest 10: 100 x 10 < 30 x 40
      {{{0, 0, 20, 3}, {30, 0, 50, 3}, {90, 0, 110, 3}, {120, 0, 140, 3}, {150, 0, 170, 3}, {180, 0, 200, 3}},
       false,
       false},
      // widths 20 and 15: 100 x 15 < 85 x 20
      {{{0, 0, 20, 3}, {30, 0, 45, 3}, {60, 0, 80, 3}, {90, 0, 110, 3}, {120, 0, 140, 3}, {150, 0, 170, 3}},
       false,
       false},
  };
  for (const Case& c : cases) {
    // Blobs and nodes are sized before their addresses are taken, so the pointers stay valid.
    std::vector<BLOBNBOX> blobs(c.boxes.size());
    std::vector<LAYOUT_NODE> nodes(c.boxes.size(), LAYOUT_NODE{});
    std::vector<LAYOUT_NODE*> ptrs;
    for (size_t i = 0; i < c.boxes.size(); ++i) {
      blobs[i].box = BOX16(int16_t(c.boxes[i][0]), int16_t(c.boxes[i][1]), int16_t(c.boxes[i][2]),
                           int16_t(c.boxes[i][3]));
      nodes[i].blob = &blobs[i];
      ptrs.push_back(&nodes[i]);
    }
    // Both ends of a run are inclusive.
    const int last = int(ptrs.size()) - 1;
    EXPECT_EQ(run_is_regular(ptrs.data(), 0, last), c.regular);
    EXPECT_EQ(run_is_regular_min6(ptrs.data(), 0, last), c.regular6);
    // A first index beyond the last is an empty run, which is not regular.
    EXPECT_FALSE(run_is_regular(ptrs.data(), 1, 0));
  }
}

TEST(RuleRuns, TallRunIsARuleWhenOnePieceStandsFree) {
  struct Case {
    int flag, mean, left, right;
    // A piece stands free when its flag is 0, when its mean height is 0, or when both side gaps
    // are large against that mean: 40 and 35 pass against 30, while 10 and 50 fail on the left
    // side.
    bool free;
  } cases[] = {{0, 30, 0, 0, true}, {1, 0, 0, 0, true}, {1, 30, 40, 35, true}, {1, 30, 10, 50, false}};
  for (const Case& c : cases) {
    std::vector<LAYOUT_NODE> nodes(4, LAYOUT_NODE{});
    std::vector<LAYOUT_NODE*> ptrs;
    for (auto& n : nodes) {
      n.outside_flag = c.flag;
      n.outside_mean_height = c.mean;
      n.side_gap_left = c.left;
      n.side_gap_right = c.right;
      ptrs.push_back(&n);
    }
    EXPECT_EQ(pick_tallest_in_run(ptrs.data(), 0, 3), c.free);
    EXPECT_EQ(pick_tallest_in_run_min4(ptrs.data(), 0, 3), c.free);
    // Indices 0 to 2 are three pieces, one short of the minimum, so even a free-standing run is
    // refused.
    EXPECT_FALSE(pick_tallest_in_run_min4(ptrs.data(), 0, 2));
  }
}

TEST(LineLinks, SmallestLinkDistanceBetweenTwoLines) {
  Nodes s(4);
  LAYOUT_LINE a{}, b{}, empty{};
  s.n[0].line = s.n[1].line = &a;
  s.n[2].line = s.n[3].line = &b;
  s.n[0].next_in_line = &s.n[1];
  s.n[2].next_in_line = &s.n[3];
  a.first_node = &s.n[0];
  a.node_count = 2;
  b.first_node = &s.n[2];
  b.node_count = 2;
  // With no link between the lines the result is this large number rather than zero, so it cannot
  // pass for a close pair.
  EXPECT_EQ(lines_min_link_distance(&a, &b), 9999999);
  s.Link(1, 2, 12);
  s.Link(0, 3, 7);
  s.Link(0, 1, 1);  // inside one line: not counted
  // Links of 12 and 7 join the two lines and the smaller counts. The link of 1 would win if both
  // its ends were not in the same line.
  EXPECT_EQ(lines_min_link_distance(&a, &b), 7);
  EXPECT_EQ(lines_min_link_distance(&b, &a), 7);
  EXPECT_EQ(lines_min_link_distance(&a, &empty), 9999999);
  EXPECT_EQ(lines_min_link_distance(nullptr, &a), 9999999);
}

// Lines of hand-made nodes over real blobs for the baseline fits.
struct FitLine {
  // Owned by this struct and released in its destructor. line points into nodes, so a copied
  // FitLine would still refer to the original's nodes.
  std::vector<BLOBNBOX*> blobs;
  std::vector<LAYOUT_NODE> nodes;
  LAYOUT_LINE line{};
  // bottom gives the lower edge of glyph i. count must be at least 1, since the first and last
  // node are taken below.
  FitLine(int count, std::function<int(int)> bottom) : nodes(size_t(count), LAYOUT_NODE{}) {
    for (int i = 0; i < count; ++i) {
      blobs.push_back(Glyph(i * 12, bottom(i), 8, 20));
      nodes[size_t(i)].blob = blobs.back();
      nodes[size_t(i)].next_in_line = i + 1 < count ? &nodes[size_t(i) + 1] : nullptr;
      line.box += blobs.back()->box;
    }
    line.first_node = &nodes[0];
    line.last_node = &nodes.back();
    line.node_count = count;
  }
  ~FitLine() {
    for (BLOBNBOX* b : blobs) {
      // The outline is released separately and first, because it is reached through the blob.
      C_BLOB::destroyer(b->outline_blob);
      BLOBNBOX::destroyer(b);
    }
  }
};

TEST(LineBaselines, FlatLineGetsTheMedianBottom) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  // Nineteen bottoms lie at 100 and one at 94. A mean would give 99.7, the median stays at 100.
  FitLine f(20, [](int i) { return i == 7 ? 94 : 100; });  // one descender
  ASSERT_EQ(fit_line_baseline(&instance, &f.line, false), 1);
  EXPECT_FLOAT_EQ(f.line.flat_fit_intercept, 100.0f);
  EXPECT_FLOAT_EQ(f.line.baseline_left, 100.0f);
  EXPECT_FLOAT_EQ(f.line.baseline_right, 100.0f);
  EXPECT_DOUBLE_EQ(f.line.baseline_middle, 100.0);
  EXPECT_GT(f.line.line_height, 0.0f);
  // Upside down the fit follows the tops.
  ASSERT_EQ(fit_line_baseline(&instance, &f.line, true), 1);
  // The tops lie at 120, with the lowered glyph at 114 again outvoted.
  EXPECT_FLOAT_EQ(f.line.flat_fit_intercept, 120.0f);
}

TEST(LineBaselines, BentLinesGetFixedSegments) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  for (int count : {12, 13, 30, 40}) {
    SCOPED_TRACE(count);
    // A baseline that rises in its second half: a bend.
    FitLine f(count, [count](int i) { return i < count / 2 ? 100 : 100 + 3 * (i - count / 2); });
    // The flat fit comes first, then the segments are fitted to the same line.
    ASSERT_EQ(fit_line_flat(&instance, &f.line, false, 0.0f), 1);
    std::vector<int32_t> positions(size_t(count) + 1);
    double* coefficients = nullptr;
    int32_t segments = 0;
    ASSERT_EQ(fit_baseline_segments(&instance, &f.line, &segments, positions.data(), false, &coefficients), 1);
    // One segment for each full six nodes, and at least one: 12 and 13 give 2, 30 gives 5, 40
    // gives 6.
    EXPECT_EQ(segments, count / 6 > 0 ? count / 6 : 1);
    // Boundaries must strictly increase, so that no segment is empty. There is one more boundary
    // than segments.
    for (int32_t s = 1; s <= segments; ++s) EXPECT_GT(positions[size_t(s)], positions[size_t(s) - 1]);
    // The fit allocates the coefficients and the caller frees them.
    free(coefficients);
    ASSERT_EQ(fit_line_baseline(&instance, &f.line, false), 1);
    if (count >= 30) {  // short segments stay flat
      EXPECT_GT(f.line.baseline_right, f.line.baseline_left);
    }
  }
}

TEST(LineBaselines, SlopeNeedsThreeNodes) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  // Two nodes would suggest a slope of 5/12, but they are too few, so the result is level.
  FitLine two(2, [](int i) { return 100 + 5 * i; });
  LAYOUT_LINE* lines[1] = {&two.line};
  // Starting at 9 shows that the zeros are written by the call.
  float slope = 9, intercept = 9;
  ASSERT_EQ(fit_lines_slope(&instance, &slope, &intercept, lines, 1, false, 0), 1);
  EXPECT_EQ(slope, 0.0f);
  EXPECT_EQ(intercept, 0.0f);
  // Bottoms rise 1 px per 12 px step, so the slope is about 0.0833.
  FitLine many(10, [](int i) { return 100 + i; });  // one pixel per 12
  lines[0] = &many.line;
  ASSERT_EQ(fit_lines_slope(&instance, &slope, &intercept, lines, 1, false, 0), 1);
  EXPECT_NEAR(slope, 1.0 / 12, 1e-4);
}

}  // namespace

}  // namespace unit_LineBuilderTest
