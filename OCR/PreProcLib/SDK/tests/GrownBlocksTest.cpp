// Blocks of the grown-line pass on hand-made lines: chain blocks, single-line
// blocks and their growth, and the block merge tests.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Engine/sdk_instance.h"
#include "grown_block_builders.h"
#include "layout/grown_blocks.h"

namespace {

// Owns the lines, the growth slots and the output regions that a GROWN_BLOCKS points to. A test
// adds its lines, calls Bind and then runs a pass; tests that start blocks one at a time through
// Block can do without Bind.
struct Blocks {
  sdk_engine engine;
  sdk_instance instance;
  GrownPage p;
  std::vector<LAYOUT_LINE*> lines;
  std::vector<LAYOUT_LINE*> growth;
  // The array size has to agree with output_capacity, which is set to the same 64 in the
  // constructor.
  std::unique_ptr<LAYOUT_REGION[]> outputs{new LAYOUT_REGION[64]};
  int32_t output_count = 0;
  GROWN_BLOCKS g;
  Blocks() {
    instance.init(&engine);
    g.instance = &instance;
    g.outputs = outputs.get();
    g.output_count = &output_count;
    g.output_capacity = 64;
  }
  // Pieces are 10 wide with gaps of 4, a step of 14, so a line of n pieces is 14n - 4 wide: ten
  // pieces starting at 100 end at 236.
  LAYOUT_LINE* Line(int left, int bottom, int count, int h = 20, double stroke = 2) {
    LAYOUT_LINE* l = p.Line(left, bottom, count, 10, h, 4, stroke);
    lines.push_back(l);
    return l;
  }
  // Call this after the last Line: g keeps raw pointers into the vectors, and a later push_back
  // could move the storage. growth gets one null slot per line.
  void Bind() {
    growth.assign(lines.size(), nullptr);
    g.lines = lines.data();
    g.line_count = static_cast<int32_t>(lines.size());
    g.growth = growth.data();
  }
  LAYOUT_REGION* Block(LAYOUT_LINE* l) { return start_line_block(&g, l, 0); }
};

// Line d stands between b and c in bottom order, so the block of a, b and c has to come from
// following the chain and not from taking lines in sequence.
TEST(ChainBlocks, EachChainBecomesABlockOfItsLines) {
  Blocks t;
  LAYOUT_LINE* a = t.Line(100, 100, 10);
  LAYOUT_LINE* b = t.Line(100, 130, 10);
  LAYOUT_LINE* d = t.Line(400, 145, 5);  // a one-line chain
  LAYOUT_LINE* c = t.Line(100, 160, 10);
  LAYOUT_LINE* e = t.Line(600, 300, 5);  // no chain
  GrownPage::Chain({a, b, c});
  GrownPage::Chain({d});
  // Two links to tell apart: b to a at 7 stays inside the block and is summed, c to d at 3 leads
  // into the other block and is left out.
  b->neighbour_count = 1;
  b->neighbour_lines[0] = a;
  b->neighbour_distances[0] = 7;
  c->neighbour_count = 1;
  c->neighbour_lines[0] = d;
  c->neighbour_distances[0] = 3;
  // Saved now, because the pass clears a->first_node when the nodes go over to the block.
  LAYOUT_NODE* a_first = a->first_node;
  t.Bind();
  ASSERT_EQ(make_chain_blocks(&t.g), 1);
  ASSERT_EQ(t.output_count, 2);
  LAYOUT_REGION& x = t.outputs[0];
  EXPECT_EQ(x.chain_block, 1);
  EXPECT_EQ(x.line_count, 3);
  EXPECT_EQ(x.line_group_count, 3);
  EXPECT_EQ(x.margin_line_count, 3);
  EXPECT_EQ(x.blob_count, 30);
  EXPECT_EQ(x.first_line, a);
  EXPECT_EQ(x.last_line, c);
  EXPECT_EQ(a->next_in_block, b);
  EXPECT_EQ(x.first_node, a_first);
  EXPECT_EQ(x.last_node, c->last_node);
  // The right edge is 100 + 9 x 14 + 10 = 236, and the top is that of c, 160 + 20.
  EXPECT_EQ(x.box, BOX16(100, 100, 236, 180));
  EXPECT_EQ(x.block_link_sum, 7);  // c's only neighbour is in another block
  EXPECT_EQ(x.block_link_count, 1);
  // The line gives up its nodes to the block but remembers its old first node in saved_first_node.
  EXPECT_EQ(a->first_node, nullptr);
  EXPECT_EQ(a->saved_first_node, a_first);
  EXPECT_EQ(a->in_block, 1);
  int nodes = 0;
  // The nodes of all three lines now form one list through next_in_line, each pointing back to the
  // block.
  for (LAYOUT_NODE* n = x.first_node; n; n = n->next_in_line, ++nodes) EXPECT_EQ(n->region, &x);
  EXPECT_EQ(nodes, 30);
  EXPECT_EQ(t.outputs[1].first_line, d);
  EXPECT_EQ(t.outputs[1].chain_block, 1);
  // A line in no chain is passed over and keeps its nodes.
  EXPECT_NE(e->first_node, nullptr);
}

// The seed covers 100 to 236, a width of 136. A line of ten from 121 shares 115 with it, 84.6% of
// both, and stays apart. A line of nine from 120 is 122 wide and shares 116, which is 85.3% of the
// seed and 95.1% of its own width, and joins. The line that dips starts at 116, 4 below the seed's
// top.
TEST(SingleLineBlocks, GrowthUpwards) {
  struct Case {
    const char* what;
    int c_left, c_bottom, c_count, c_height;
    double c_stroke;
    bool c_chain;
    int seed_height;
    bool cjk;
    bool joined;
  } cases[] = {
      {"line above continues", 100, 128, 10, 20, 2, false, 20, false, true},
      {"85% of both widths", 121, 128, 10, 20, 2, false, 20, false, false},
      {"85% of the block, 95% of its own", 120, 128, 9, 20, 2, false, 20, false, true},
      {"dips into the block", 100, 116, 10, 20, 2, false, 20, false, false},
      {"strokes 2.0 and 4.5", 100, 128, 10, 20, 4.5, false, 20, false, false},
      {"a chain start above a plain block", 100, 128, 10, 20, 2, true, 20, false, false},
      {"seed 9 high with stroke 2", 100, 112, 10, 9, 2, false, 9, false, false},
      {"seed 9 high in East Asian mode", 100, 112, 10, 9, 2, false, 9, true, true},
  };
  for (const Case& c : cases) {
    Blocks t;
    t.instance.cjk_mode = c.cjk ? 1 : 0;
    t.g.cjk = c.cjk;
    LAYOUT_LINE* s = t.Line(100, 100, 10, c.seed_height);
    LAYOUT_LINE* above = t.Line(c.c_left, c.c_bottom, c.c_count, c.c_height, c.c_stroke);
    // The flag on the first node is what marks the line as the start of a chain.
    if (c.c_chain) above->first_node->chain_flag = 1;
    t.Bind();
    ASSERT_EQ(make_single_line_blocks(&t.g), 1) << c.what;
    EXPECT_EQ(t.output_count, c.joined ? 1 : 2) << c.what;
    // The seed is the first line, so it opens outputs[0]; a line that does not join it opens
    // outputs[1].
    EXPECT_EQ(above->block, &t.outputs[0] + (c.joined ? 0 : 1)) << c.what;
    EXPECT_EQ(s->block, &t.outputs[0]) << c.what;
    EXPECT_EQ(t.outputs[0].chain_block, 0) << c.what;
    if (c.joined) {
      EXPECT_EQ(t.outputs[0].line_count, 2) << c.what;
      EXPECT_EQ(t.outputs[0].blob_count, 10 + c.c_count) << c.what;
      EXPECT_EQ(s->next_in_block, above) << c.what;
    }
    if (c.c_chain) {
      EXPECT_EQ(t.outputs[1].margin_line_count, 1) << c.what;
    }
  }
}

// The long line is 276 wide and the two above it 122 each. Either alone covers 44% of it, together
// they cover 88%, so they can join just as a pair.
TEST(SingleLineBlocks, TwoLinesSideBySideJoinInOneStep) {
  Blocks t;
  t.Line(100, 100, 20);
  LAYOUT_LINE* left = t.Line(100, 128, 9);
  LAYOUT_LINE* right = t.Line(240, 129, 9);
  t.Bind();
  ASSERT_EQ(make_single_line_blocks(&t.g), 1);
  ASSERT_EQ(t.output_count, 1);
  EXPECT_EQ(t.outputs[0].line_count, 3);
  // Three lines but two groups: the pair side by side counts as one row.
  EXPECT_EQ(t.outputs[0].line_group_count, 2);
  EXPECT_EQ(left->block, &t.outputs[0]);
  EXPECT_EQ(right->block, &t.outputs[0]);
  // A chain start among them keeps both out.
  Blocks u;
  u.Line(100, 100, 20);
  u.Line(100, 128, 9);
  u.Line(240, 129, 9)->first_node->chain_flag = 1;
  u.Bind();
  ASSERT_EQ(make_single_line_blocks(&u.g), 1);
  // The flag sits on the right line alone, yet the left one is not taken either.
  EXPECT_EQ(u.outputs[0].line_count, 1);
}

// Records the link on both sides, as the merge code may look at it from either region.
void Link(LAYOUT_REGION* a, LAYOUT_REGION* b, int d) {
  a->neighbour_regions[a->neighbour_block_count] = b;
  a->neighbour_region_distances[a->neighbour_block_count++] = d;
  b->neighbour_regions[b->neighbour_block_count] = a;
  b->neighbour_region_distances[b->neighbour_block_count++] = d;
}

// The first row is the plain case that merges; each later row changes one property of it and must
// be refused.
TEST(TryMergeRegions, Table) {
  struct Case {
    const char* what;
    double stroke_b;
    bool wide_flat;
    bool initial;
    bool merged;
  } cases[] = {
      {"the next line of a paragraph", 2, false, false, true},
      {"a wide flat first line", 2, true, false, false},
      {"strokes 2 and 5", 5, false, false, false},
      {"a large initial beside the paragraph", 2, false, true, false},
  };
  for (const Case& c : cases) {
    Blocks t;
    // The initial is a single piece 80 high from 100 to 180, and the other line runs from 122 to
    // 142 to its right, beside it and not above it.
    LAYOUT_LINE* la = c.initial ? t.Line(100, 100, 1, 80) : t.Line(100, 100, 10);
    LAYOUT_LINE* lb = t.Line(c.initial ? 112 : 100, 122, 10, 20, c.stroke_b);
    la->wide_flat = c.wide_flat ? 1 : 0;
    LAYOUT_REGION* a = t.Block(la);
    LAYOUT_REGION* b = t.Block(lb);
    Link(a, b, 5);
    // Kept because a merge clears b->first_node; through the saved pointer the test can see that
    // the node now belongs to a.
    LAYOUT_NODE* b_first = b->first_node;
    const bool merged = try_merge_regions(&t.instance, a, b, false, 2, false, 20);
    EXPECT_EQ(merged, c.merged) << c.what;
    if (merged) {
      EXPECT_EQ(b->first_node, nullptr);
      EXPECT_EQ(b->merged_into, a);
      EXPECT_EQ(a->line_count, 2);
      EXPECT_EQ(a->blob_count, 20);
      EXPECT_EQ(a->last_line, lb);
      // With a single region merged in, the list of merged regions starts and ends with b.
      EXPECT_EQ(a->last_merged, b);
      EXPECT_EQ(a->next_merged, b);
      EXPECT_EQ(b_first->region, a);
      EXPECT_EQ(a->box, BOX16(100, 100, 236, 142));
    } else {
      EXPECT_EQ(b->first_node, b_first) << c.what;
      EXPECT_EQ(a->line_count, 1) << c.what;
    }
  }
}

// Strokes of 9.0 and 10.5 differ by 1.5, a ratio of 1.167, and are accepted; 7.0 and 8.2 differ by
// just 1.2 but have a ratio of 1.171 and are refused. So a limit on the difference alone cannot
// explain the result.
TEST(TryAbsorbRegion, Table) {
  struct Case {
    const char* what;
    double stroke_a, stroke_b;
    int height;
    bool left_edge;
    bool two_rows;
    int absorbed;
  } cases[] = {
      {"one row, no recorded distance", 2, 2, 20, false, false, 1},
      {"strokes 9.0 and 10.5", 9, 10.5, 60, false, false, 1},
      {"strokes 7.0 and 8.2", 7, 8.2, 60, false, false, 0},
      {"a column edge block", 2, 2, 20, true, false, 0},
      {"one line facing two rows", 2, 2, 30, false, true, 0},
  };
  for (const Case& c : cases) {
    Blocks t;
    LAYOUT_LINE* la = t.Line(100, 100, 10, c.height, c.stroke_a);
    LAYOUT_REGION* a = t.Block(la);
    // Gives a two rows, from 100 to 130 and from 135 to 165, before b is offered to it.
    if (c.two_rows) {
      LAYOUT_LINE* upper = t.Line(100, 135, 10, c.height, c.stroke_a);
      LAYOUT_REGION* tmp = t.Block(upper);
      absorb_region(a, tmp);
    }
    LAYOUT_LINE* lb = t.Line(300, 100, 5, c.height, c.stroke_b);
    // Stretched to face both rows, and before the block is started from this line.
    if (c.two_rows) lb->box.top = 165;
    LAYOUT_REGION* b = t.Block(lb);
    a->left_edge_column = c.left_edge ? 1 : 0;
    EXPECT_EQ(try_absorb_region(&t.instance, a, b, false, 2), c.absorbed) << c.what;
    if (c.absorbed) {
      EXPECT_EQ(b->first_node, nullptr);
      EXPECT_EQ(b->merged_into, a);
      EXPECT_EQ(a->last_line, lb);
      EXPECT_EQ(a->blob_count, 15);
    } else {
      EXPECT_NE(b->first_node, nullptr) << c.what;
    }
  }
}

// Sets the counts by hand so that each change can be seen: a starts with one group and no margin
// lines.
TEST(AbsorbRegion, GroupCountsOnlyForPiecesOutsideTheBox) {
  Blocks t;
  LAYOUT_REGION* a = t.Block(t.Line(100, 100, 10));
  a->line_group_count = 1;
  a->margin_line_count = 0;
  // A one-node region inside a's box.
  LAYOUT_REGION* inside = t.Block(t.Line(150, 105, 1, 10));
  inside->margin_line_count = 1;
  inside->line_group_count = 1;
  ASSERT_EQ(absorb_region(a, inside), 1);
  // The piece at 150 to 160 lies inside a's 100 to 236, so its group is not added, while its
  // margin line and its blob are.
  EXPECT_EQ(a->line_group_count, 1);
  EXPECT_EQ(a->margin_line_count, 1);
  EXPECT_EQ(a->blob_count, 11);
  EXPECT_EQ(inside->merged_into, a);
  // A two-node line beside it adds its groups.
  LAYOUT_REGION* beside = t.Block(t.Line(300, 100, 2));
  ASSERT_EQ(absorb_region(a, beside), 1);
  EXPECT_EQ(a->line_group_count, 2);
  // Lines are counted wherever they lie: the first one, the one inside and the one beside.
  EXPECT_EQ(a->line_count, 3);
  EXPECT_EQ(a->last_merged, beside);
  // A box contains an equal box; one pixel more on the right is enough to fail.
  EXPECT_TRUE(box_contains_box(BOX16(0, 0, 10, 10), BOX16(0, 0, 10, 10)));
  EXPECT_FALSE(box_contains_box(BOX16(0, 0, 10, 10), BOX16(0, 0, 11, 10)));
}

}  // namespace

// A full line over a short one (block A) and a short line beside the short
// one, well apart from it but inside A's box (block B), in a pass whose
// outputs start at first; a and b are the blocks.
struct OverlappingBlocks : Blocks {
  LAYOUT_REGION* a = nullptr;
  LAYOUT_REGION* b = nullptr;
  // Replaces the 64 outputs of the base, so capacity must leave room for two blocks from index
  // first on. Block A spans 100 to 516 across and 100 to 142 up, and the line beside, at 300 to
  // 366 and 100 to 120, falls within it.
  OverlappingBlocks(int32_t first, int32_t capacity) {
    outputs.reset(new LAYOUT_REGION[size_t(capacity)]);
    g.outputs = outputs.get();
    g.output_capacity = capacity;
    // Starting the count and first_output at the same index makes the slots before it count as
    // outputs of earlier regions and not as new ones.
    output_count = g.first_output = first;
    LAYOUT_LINE* full = Line(100, 122, 30);
    LAYOUT_LINE* shorter = Line(100, 100, 5);
    LAYOUT_LINE* beside = Line(300, 100, 5);
    a = Block(full);
    // A constructor cannot use ASSERT, so a failed start is left as null for the tests to report.
    if (a) join_line_to_block(a, shorter, 1);
    b = Block(beside);
  }
  int Sweep() {
    LAYOUT_REGION* order[] = {a, b};
    return merge_block_sweeps(&g, order, 2);
  }
};

// Without a link between them, overlapping blocks merge in the bottom-order
// scan only once the pass has more than 1000 outputs, earlier regions' blocks
// counted; how many of them are new does not matter there.
TEST(MergeBlockSweeps, OverlappingBlocksMergeInTheScanOnlyWhenTheOutputsAreMany) {
  // The two new blocks count as well: 998 + 2 = 1000 is not yet more than 1000, 999 + 2 = 1001 is.
  struct Case {
    int32_t earlier;  // outputs of earlier regions
    bool merged;
  } cases[] = {{0, false}, {998, false}, {999, true}, {3000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.earlier);
    OverlappingBlocks t(c.earlier, c.earlier + 8);
    ASSERT_NE(t.a, nullptr);
    ASSERT_NE(t.b, nullptr);
    ASSERT_EQ(t.output_count, c.earlier + 2);
    ASSERT_TRUE(box_contains_box(t.a->box, t.b->box));
    EXPECT_EQ(t.Sweep(), 1);
    EXPECT_EQ(t.b->first_node == nullptr, c.merged);
    EXPECT_EQ(t.b->merged_into == t.a, c.merged);
    EXPECT_EQ(t.a->line_count, c.merged ? 3 : 2);
  }
}

// A far neighbour (40 pixels, beyond max(10, 10 x stroke)) is offered
// through the neighbour list; overlapping boxes stand in for a near link
// there only when more than 5000 blocks are new.
TEST(MergeBlockSweeps, FarOverlappingNeighboursMergeOnlyWhenTheNewBlocksAreVeryMany) {
  // first_output is 0 here, so the whole count is new. The case of 1001 shows that a total large
  // enough for unlinked blocks in the other test does not help a pair linked at 40.
  struct Case {
    int32_t fresh;
    bool merged;
  } cases[] = {{2, false}, {1001, false}, {5000, false}, {5001, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fresh);
    OverlappingBlocks t(0, c.fresh + 8);
    ASSERT_NE(t.a, nullptr);
    ASSERT_NE(t.b, nullptr);
    Link(t.a, t.b, 40);
    // Raised by hand to reach the limit without building thousands of lines; the capacity of fresh
    // + 8 covers the slots this claims.
    t.output_count = c.fresh;  // the rest are blocks merged away earlier
    EXPECT_EQ(t.Sweep(), 1);
    EXPECT_EQ(t.b->first_node == nullptr, c.merged);
    EXPECT_EQ(t.a->line_count, c.merged ? 3 : 2);
  }
}
