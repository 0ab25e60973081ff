// Merge tests of the line-and-block builder on hand-made lines and blocks:
// side-by-side lines and the two block merges.
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "layout/line_block_builder.h"
#include "layout_builders.h"

namespace {

// One node stands for a whole line here: nodes_a and nodes_b only set node_count, so a line can
// count as "several nodes" without more being built. The nodes and lines point at each other
// inside the struct, so a copy would still point into the original.
struct TwoLines {
  LAYOUT_NODE na{}, nb{};
  LAYOUT_LINE a{}, b{};
  TwoLines(BOX16 box_a, BOX16 box_b, double stroke_a, double stroke_b, int nodes_a, int nodes_b) {
    SetNodeBox(&na, box_a.left, box_a.bottom, box_a.right, box_a.top);
    SetNodeBox(&nb, box_b.left, box_b.bottom, box_b.right, box_b.top);
    na.line = &a;
    nb.line = &b;
    Fill(&a, &na, box_a, stroke_a, nodes_a);
    Fill(&b, &nb, box_b, stroke_b, nodes_b);
  }
  static void Fill(LAYOUT_LINE* l, LAYOUT_NODE* n, BOX16 box, double stroke, int nodes) {
    l->box = box;
    l->first_node = l->last_node = n;
    l->node_count = nodes;
    l->max_height = box.top - box.bottom;
    l->mean_stroke_width = stroke;
    // The baseline is the bottom of the box, so moving a box down in a case lowers its baseline as
    // well.
    l->baseline_middle = box.bottom;
  }
};

// The left line stays at x 0..100, 20 high, with stroke 2 and five nodes, so the right line
// decides each case. Starting at 110 it leaves a gap of 10, which is within the height of 20;
// starting at 125 it leaves 25, which is not. Strokes 2 and 5 are too unlike for two longer lines,
// yet a single node 3 away still joins.
TEST(SideBySideLines, GapHeightStrokeAndBaseline) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  struct Case {
    const char* what;
    BOX16 b;
    double stroke_b;
    int nodes_b;
    int merged;
  } cases[] = {
      {"gap of 10 beside a line 20 high", BOX16(110, 0, 200, 20), 2, 5, 1},
      {"gap above the larger height", BOX16(125, 0, 200, 20), 2, 5, 0},
      {"strokes 2 and 4 with one baseline", BOX16(110, 0, 200, 20), 4, 5, 1},
      {"strokes 2 and 5, both lines of several nodes", BOX16(110, 0, 200, 20), 5, 5, 0},
      {"strokes 2 and 5, the right line a single node", BOX16(103, 0, 110, 20), 5, 1, 1},
      {"half a line lower with like strokes", BOX16(110, -12, 200, 8), 2, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoLines t(BOX16(0, 0, 100, 20), c.b, 2, c.stroke_b, 5, c.nodes_b);
    EXPECT_EQ(merge_side_by_side_lines(&instance, &t.a, &t.b, 0, 1.0, 1.0), c.merged);
    if (c.merged) {
      // A merge empties the right line instead of deleting it: its node now names the left line,
      // the counts add up (5 + 1 = 6 for the single node) and the left box grows to the right
      // line's edge.
      EXPECT_EQ(t.b.first_node, nullptr);
      EXPECT_EQ(t.nb.line, &t.a);
      EXPECT_EQ(t.a.node_count, 5 + c.nodes_b);
      EXPECT_EQ(t.a.box.right, c.b.right);
    } else {
      EXPECT_EQ(t.b.first_node, &t.nb);
    }
  }
}

// Two regions of one line and one node each. blob_count and node_count say 10 although one node is
// chained, so a merged count of 20 shows that the totals were added and not recounted from the
// nodes.
struct TwoBlocks {
  LAYOUT_NODE na{}, nb{};
  LAYOUT_LINE la{}, lb{};
  LAYOUT_REGION a{}, b{};
  TwoBlocks(BOX16 box_a, BOX16 box_b, double stroke_a, double stroke_b) {
    Fill(&a, &na, &la, box_a, stroke_a);
    Fill(&b, &nb, &lb, box_b, stroke_b);
  }
  static void Fill(LAYOUT_REGION* r, LAYOUT_NODE* n, LAYOUT_LINE* l, BOX16 box, double stroke) {
    SetNodeBox(n, box.left, box.bottom, box.right, box.top);
    n->region = r;
    l->box = box;
    l->first_node = l->last_node = n;
    l->node_count = 10;
    l->max_height = box.top - box.bottom;
    l->mean_stroke_width = stroke;
    r->box = box;
    r->first_node = r->last_node = n;
    r->first_line = r->last_line = l;
    r->blob_count = 10;
    r->stroke_width = stroke;
    r->max_blob_height = r->min_blob_height = box.top - box.bottom;
    // An unmerged region is the end of its own merge chain; a merge then hangs the other region on
    // next_merged.
    r->last_merged = r;
    r->line_count = 1;
  }
  // Writes the link into both regions with the same distance, so it is found from either side. It
  // fills slot 0 and sets the count to 1, so a second call would replace the first link.
  void Link(int distance) {
    b.neighbour_regions[0] = &a;
    b.neighbour_region_distances[0] = distance;
    b.neighbour_block_count = 1;
    a.neighbour_regions[0] = &b;
    a.neighbour_region_distances[0] = distance;
    a.neighbour_block_count = 1;
  }
};

// The boxes are 4 apart (top 20, bottom 24) in each case, so the outcome hangs on the link alone:
// 5 is within the limit, 11 is past it, and without a link even close blocks stay apart.
TEST(BlockMerges, AdjacentBlocksNeedALinkWithinTheLimit) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  struct Case {
    const char* what;
    int link;  // -1 none
    uint8_t merged;
  } cases[] = {{"linked at 5", 5, 1}, {"linked beyond the limit of 10", 11, 0}, {"not linked", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoBlocks t(BOX16(0, 0, 100, 20), BOX16(0, 24, 100, 44), 2, 2);
    if (c.link >= 0) t.Link(c.link);
    EXPECT_EQ(merge_adjacent_blocks(&instance, &t.a, &t.b, 0, 2, 20), c.merged);
    if (c.merged) {
      EXPECT_EQ(t.b.first_node, nullptr);
      EXPECT_EQ(t.b.merged_into, &t.a);
      EXPECT_EQ(t.a.blob_count, 20);
      EXPECT_EQ(t.a.line_count, 2);
      EXPECT_EQ(t.nb.region, &t.a);
      EXPECT_EQ(t.a.next_merged, &t.b);
      // The link distance can still be read between the two after the merge.
      EXPECT_EQ(block_link_distance(&instance, &t.a, &t.b), 5);
    } else {
      EXPECT_EQ(t.b.first_node, &t.nb);
    }
  }
}

// The blocks lie 20 apart (40 to 60) and are linked at 5 throughout. Strokes 1.5 apart merge and
// strokes 2.5 apart do not.
TEST(BlockMerges, SpacedBlocksKeepToLikeStrokesAndColumns) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  struct Case {
    const char* what;
    double stroke_b;
    bool left_edge;
    bool merged;
  } cases[] = {{"strokes 9 and 10.5", 10.5, false, true},
               {"strokes 9 and 11.5", 11.5, false, false},
               {"a left-edge column", 10.5, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TwoBlocks t(BOX16(0, 0, 400, 40), BOX16(0, 60, 400, 100), 9, c.stroke_b);
    t.Link(5);
    // The column case uses stroke 10.5, which merges without this mark, so the refusal can come
    // only from the mark on the first block.
    t.a.left_edge_column = c.left_edge ? 1 : 0;
    EXPECT_EQ(merge_spaced_blocks(&instance, &t.a, &t.b, 0, 2), c.merged);
    EXPECT_EQ(t.b.first_node == nullptr, c.merged);
  }
}

}  // namespace

namespace {

// A region of two nodes joined by one link of a chosen distance, run
// through the builder; the lines are observed right after line finding.
struct LinkRegion {
  sdk_engine engine;
  sdk_instance instance;
  BLOBNBOX* blobs[2];
  LAYOUT_NODE nodes[2] = {};
  LAYOUT_REGION region{};
  bool joined = false;

  // The hook is a plain function pointer, so the result travels through the context. A line of two
  // nodes at phase 0 means that the link joined them; later phases are ignored, and the flag is
  // never set back to false.
  static void Observe(void* context, int phase, const LAYOUT_LINE* line) {
    if (phase == 0 && line->node_count == 2) *static_cast<bool*>(context) = true;
  }
  // The constructor does the whole run and its cleanup, so a test only reads joined afterwards.
  // The first box is fixed at x 100..108, y 100..120; b is the one that varies.
  LinkRegion(BOX16 b, int distance, int cjk) {
    instance.init(&engine);
    instance.language_code = 0;
    instance.cjk_mode = cjk;
    const BOX16 boxes[2] = {BOX16(100, 100, 108, 120), b};
    for (int i = 0; i < 2; ++i) {
      blobs[i] = RectBox(boxes[i].left, boxes[i].bottom, boxes[i].right, boxes[i].top);
      LAYOUT_NODE& n = nodes[i];
      n.index = i;
      n.blob = blobs[i];
      blobs[i]->layout_node = &n;
      n.stroke_width = 2;
      SetNodeBox(&n, boxes[i].left, boxes[i].bottom, boxes[i].right, boxes[i].top);
      n.region = &region;
      // 1 - i makes the two nodes each other's sole neighbour. The distance is given by hand and
      // need not match the gap between the boxes.
      n.neighbours[0] = &nodes[1 - i];
      n.neighbour_distances[0] = distance;
      n.neighbour_count = 1;
    }
    nodes[0].region_next = &nodes[1];
    region.first_node = &nodes[0];
    LAYOUT_REGION outputs[3] = {};
    LAYOUT_REGION* list[3] = {};
    LAYOUT_NODE* stack[2];
    uint8_t visited[2] = {};
    int32_t count = 0, listed = 0;
    // The observer is global state. It is set just before the build and cleared right after it,
    // since the context points into this object and would dangle in a later run.
    layout_line_observer = Observe;
    layout_line_observer_context = &joined;
    EXPECT_EQ(build_region_lines_and_blocks(&instance, &region, outputs, &count, stack, visited, 2, 1000, list,
                                            &listed, nullptr),
              1);
    layout_line_observer = nullptr;
    // The blobs are taken out of the block's list before the block is deleted, because both are
    // destroyed by hand below. source_block is reached through t and so has to go first.
    for (int32_t i = 0; i < count; ++i) {
      TO_TEXT_BLOCK* t = outputs[i].block;
      if (!t) continue;
      while (!t->blob_list.is_empty()) {
        SLINK_ITERATOR it(&t->blob_list);
        it.extract();
      }
      delete t->source_block;
      delete t;
    }
    for (BLOBNBOX* x : blobs) {
      C_BLOB::destroyer(x->outline_blob);
      BLOBNBOX::destroyer(x);
    }
  }
};

// The boxes of the first four cases are 10 apart, and the given distance moves from 10 to 13. In
// the fifth case the centres (104, 110) and (108, 120) differ by 4 across and 10 up, so even a
// distance of 2 does not join them. In the last, 12 fails although it passed with level bottoms.
TEST(LineGrowth, LinkDistanceNearAndFar) {
  struct Case {
    const char* what;
    BOX16 b;
    int distance, cjk;
    bool joined;
  } cases[] = {
      {"at the near distance", BOX16(118, 100, 126, 120), 10, 0, true},
      {"two past it: the far tests pass", BOX16(118, 100, 126, 120), 12, 0, true},
      {"three past it", BOX16(118, 100, 126, 120), 13, 0, false},
      {"three past it in CJK mode", BOX16(118, 100, 126, 120), 13, 1, true},
      {"centres further apart vertically", BOX16(104, 110, 112, 130), 2, 0, false},
      {"far link with bottoms 4 apart", BOX16(118, 104, 126, 124), 12, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LinkRegion r(c.b, c.distance, c.cjk);
    EXPECT_EQ(r.joined, c.joined);
  }
}

}  // namespace
