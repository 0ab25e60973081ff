// Joining lines of the grown-line pass and the upkeep of their above/below
// lists: mutual links, sorting, row pruning.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/line_merge_test.h"
#include "layout/line_merging.h"
#include "layout/row_merging.h"
#include "layout_builders.h"

namespace {

// Lines of one node each (the node fills the line's box).
struct LinePool {
  // Deques keep the addresses stable while lines are added, which the links between nodes and
  // lines rely on. Each Add appends one node and one line, so nodes[k] belongs to the line of the
  // k-th Add, counted from 0; the tests index by this.
  std::deque<LAYOUT_NODE> nodes;
  std::deque<LAYOUT_LINE> lines;
  LAYOUT_LINE* Add(int l, int b, int r, int t) {
    nodes.emplace_back();
    lines.emplace_back();
    LAYOUT_NODE* n = &nodes.back();
    LAYOUT_LINE* line = &lines.back();
    *n = LAYOUT_NODE{};
    *line = LAYOUT_LINE{};
    SetNodeBox(n, l, b, r, t);
    n->line = line;
    line->first_node = line->last_node = n;
    line->box = line->node_box = line->core_box = BOX16(l, b, r, t);
    line->node_count = 1;
    line->max_height = line->mean_height = t - b;
    line->mean_stroke_width = line->min_stroke_width = line->max_stroke_width = 2;
    return line;
  }
  // a above b.
  static void Stack(LAYOUT_LINE* a, LAYOUT_LINE* b) {
    // Writes both directions at once, so the lists start out mutual. It does not check for room: a
    // test may stack at most kLineStackNeighbours lines on one side of a line.
    a->below_lines[a->below_count++] = b;
    b->above_lines[b->above_count++] = a;
  }
  // Counts occurrences instead of looking for the first one, so a test can tell a duplicate (2)
  // from a proper single link (1) and a removed one (0).
  static int Count(LAYOUT_LINE* const* list, int32_t n, const LAYOUT_LINE* x) {
    int c = 0;
    for (int32_t i = 0; i < n; ++i) c += list[i] == x;
    return c;
  }
};

// The engine is declared first because the instance is initialised with a pointer to it; members
// are destroyed in reverse order, so the engine also outlives the instance.
struct Instance {
  sdk_engine engine;
  sdk_instance instance;
  Instance() { instance.init(&engine); }
};

TEST(MergeLines, IntoItselfDoesNothing) {
  Instance in;
  LinePool p;
  LAYOUT_LINE* a = p.Add(0, 0, 50, 20);
  // A merge empties its source. With source and target the same line, that would lose the line's
  // own nodes, so the call has to leave it as it is.
  merge_lines(&in.instance, a, a, 100);
  EXPECT_EQ(a->first_node, &p.nodes[0]);
  EXPECT_EQ(a->node_count, 1);
}

TEST(MergeLines, SharedNeighbourKeptOnceAndNodesJoinedInOrder) {
  Instance in;
  LinePool p;
  LAYOUT_LINE* a = p.Add(0, 0, 50, 20);     // source, on the left
  LAYOUT_LINE* b = p.Add(60, 0, 110, 20);   // target
  LAYOUT_LINE* t = p.Add(0, 30, 110, 50);   // above both
  LAYOUT_LINE* u = p.Add(0, -30, 50, -10);  // below the source only
  // With one node on each side the joined mean is (4 + 2) / 2 = 3. The maximum stays 2, as it
  // comes from max_stroke_width, which is 2 on both lines.
  a->mean_stroke_width = 4;
  a->baseline_left = 3;
  b->baseline_left = 7;
  LinePool::Stack(t, a);
  LinePool::Stack(t, b);
  LinePool::Stack(a, u);
  merge_lines(&in.instance, a, b, 200);
  EXPECT_EQ(a->first_node, nullptr);
  // A merged source stays in memory as an empty record: no first node and no neighbours. A null
  // first_node is what compact_neighbour_lines goes by when it drops entries.
  EXPECT_EQ(a->above_count + a->below_count, 0);
  EXPECT_EQ(b->first_node, &p.nodes[0]);
  EXPECT_EQ(p.nodes[0].next_in_line, &p.nodes[1]);
  EXPECT_EQ(b->last_node, &p.nodes[1]);
  EXPECT_EQ(p.nodes[0].line, b);
  // The line above was linked to both parts. Simply renaming the source to the target in its list
  // would leave the target there twice, so both sides are checked for exactly one link.
  EXPECT_EQ(LinePool::Count(b->above_lines, b->above_count, t), 1);
  EXPECT_EQ(b->above_count, 1);
  EXPECT_EQ(LinePool::Count(t->below_lines, t->below_count, b), 1);
  EXPECT_EQ(LinePool::Count(t->below_lines, t->below_count, a), 0);
  EXPECT_EQ(LinePool::Count(b->below_lines, b->below_count, u), 1);
  EXPECT_EQ(LinePool::Count(u->above_lines, u->above_count, b), 1);
  EXPECT_EQ(LinePool::Count(u->above_lines, u->above_count, a), 0);
  // The quick links are refreshed from the merged lists and point to a node, not to a line.
  EXPECT_EQ(b->above_link, t->first_node);
  EXPECT_EQ(b->below_link, u->first_node);
  EXPECT_EQ(b->node_count, 2);
  EXPECT_DOUBLE_EQ(b->mean_stroke_width, 3);
  EXPECT_DOUBLE_EQ(b->max_stroke_width, 2);
  // The source forms the left end of the joined line, and its left baseline of 3 is the one that
  // stays, not the 7 of the target.
  EXPECT_FLOAT_EQ(b->baseline_left, 3);
  EXPECT_EQ(b->box.left, 0);
  EXPECT_EQ(b->box.right, 110);
  EXPECT_EQ(b->node_box.left, 0);
}

TEST(MergeLines, FullTargetListDropsTheNewLinkOnBothSides) {
  Instance in;
  LinePool p;
  LAYOUT_LINE* b = p.Add(0, 0, 200, 20);
  LAYOUT_LINE* a = p.Add(205, 0, 260, 20);
  // Fills the target's list to its last place, so the source's own upper neighbour finds no room
  // when the lists are joined.
  for (int k = 0; k < kLineStackNeighbours; ++k) LinePool::Stack(p.Add(12 * k, 30, 12 * k + 10, 50), b);
  LAYOUT_LINE* extra = p.Add(205, 30, 260, 50);
  LinePool::Stack(extra, a);
  merge_lines(&in.instance, a, b, 300);
  EXPECT_EQ(b->above_count, kLineStackNeighbours);
  EXPECT_EQ(LinePool::Count(b->above_lines, b->above_count, extra), 0);
  // The link is given up on both sides. Had the neighbour kept an entry for the target, or for the
  // emptied source, the lists would no longer be mutual.
  EXPECT_EQ(extra->below_count, 0);
  EXPECT_EQ(b->above_link, b->above_lines[0]->first_node);
  // A full list costs only the neighbour link; the nodes are joined all the same.
  EXPECT_EQ(b->node_count, 2);
  EXPECT_EQ(b->last_node, a->last_node);
}

TEST(PruneNeighbourLines, Table) {
  struct {
    const char* what;
    int s_top, s_max_height;
    std::vector<BOX16> above;  // in list order
    int kept;
  } cases[] = {
      {"one row over the line", 20, 20, {BOX16(0, 30, 40, 50), BOX16(50, 30, 90, 50)}, 2},
      {"two rows stacked: cut before the farther", 20, 20,
       {BOX16(0, 30, 40, 50), BOX16(50, 30, 90, 50), BOX16(0, 60, 40, 80), BOX16(50, 60, 90, 80)}, 2},
      {"band thinner than 0.43 of the line", 20, 20, {BOX16(0, 30, 90, 36)}, 0},
      {"tall box of one row measures by its tallest node", 40, 20, {BOX16(0, 50, 90, 60)}, 1},
      {"tall box of tall nodes", 40, 40, {BOX16(0, 50, 90, 60)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinePool p;
    LAYOUT_LINE* s = p.Add(0, 0, 90, c.s_top);
    // The tallest node is set apart from the box height, as in a slanted or stepped row. A band of
    // 10 is 0.5 of a tallest node of 20 and stays, but 0.25 of one of 40, under 0.43, and goes.
    s->max_height = c.s_max_height;
    s->mean_height = c.s_max_height;
    p.nodes[0].own_box.top = static_cast<int16_t>(c.s_max_height);
    std::vector<LAYOUT_LINE*> above;
    for (const BOX16& b : c.above) {
      above.push_back(p.Add(b.left, b.bottom, b.right, b.top));
      LinePool::Stack(above.back(), s);
    }
    LAYOUT_NODE* old_link = &p.nodes[0];
    // Preset to a node that no neighbour owns, so the final check can tell a link left alone from
    // one that was rewritten. When nothing is kept, the old value stays.
    s->above_link = old_link;
    LAYOUT_LINE* one[1] = {s};
    EXPECT_EQ(prune_neighbour_lines(one, 1, 50), 1);
    EXPECT_EQ(s->above_count, c.kept);
    for (size_t i = 0; i < above.size(); ++i) {
      // In each case the kept lines are the first ones in list order. The dropped ones must vanish
      // from the line's list and lose their own link back to it.
      const bool kept = static_cast<int>(i) < c.kept;
      EXPECT_EQ(LinePool::Count(s->above_lines, s->above_count, above[i]), kept ? 1 : 0);
      EXPECT_EQ(LinePool::Count(above[i]->below_lines, above[i]->below_count, s), kept ? 1 : 0);
    }
    EXPECT_EQ(s->above_link, c.kept ? above[0]->first_node : old_link);
  }
}

TEST(NeighbourLists, CompactSortAndLinkBack) {
  LinePool p;
  LAYOUT_LINE* l1 = p.Add(50, 30, 60, 50);
  LAYOUT_LINE* l2 = p.Add(0, 30, 10, 50);
  LAYOUT_LINE* l3 = p.Add(20, 30, 30, 50);
  l2->first_node = nullptr;
  LAYOUT_LINE* list[3] = {l1, l2, l3};
  int32_t n = 3;
  // The emptied l2 is dropped and the others keep their order. The result is the first node of l3,
  // the last entry left, not that of list[0]; an empty list gives null.
  EXPECT_EQ(compact_neighbour_lines(list, &n), l3->first_node);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(list[0], l1);
  EXPECT_EQ(list[1], l3);
  n = 0;
  EXPECT_EQ(compact_neighbour_lines(list, &n), nullptr);

  LAYOUT_LINE* q = p.Add(0, 0, 100, 20);
  LAYOUT_LINE* far = p.Add(0, 60, 10, 80);
  LAYOUT_LINE* near = p.Add(20, 30, 30, 50);
  LAYOUT_LINE* full = p.Add(40, 30, 50, 50);
  // Entered on one side only, without Stack, so that link_neighbour_lines_back has links to
  // complete.
  q->above_lines[0] = far;
  q->above_lines[1] = near;
  q->above_lines[2] = full;
  q->above_count = 3;
  line_sort_neighbours(q);
  // Nearest first: bottoms of 30 come before 60. The two at 30 come out left to right, which is
  // also the order they went in.
  EXPECT_EQ(q->above_lines[0], near);
  EXPECT_EQ(q->above_lines[1], full);
  EXPECT_EQ(q->above_lines[2], far);
  // With no room left in this list the link back cannot be made, so the one-sided entry has to
  // leave the other line's list instead: its count falls from 3 to 2.
  for (int k = 0; k < kLineStackNeighbours; ++k) full->below_lines[full->below_count++] = l1;
  LAYOUT_LINE* lines[1] = {q};
  link_neighbour_lines_back(lines, 1);
  EXPECT_EQ(q->above_count, 2);
  EXPECT_EQ(LinePool::Count(q->above_lines, 2, full), 0);
  EXPECT_EQ(LinePool::Count(near->below_lines, near->below_count, q), 1);
  EXPECT_EQ(LinePool::Count(far->below_lines, far->below_count, q), 1);
}

TEST(TryMergeLines, Table) {
  struct {
    const char* what;
    BOX16 q;
    double q_stroke;
    int q_max_height;
    float q_baseline;
    // A max_link of 0 switches the link test off. The nodes here have no neighbours at all, so
    // with 20 the test finds no link, and the pair with baselines 4 apart is refused unless the
    // test is off.
    int max_link;
    int cjk;
    int merged;
  } cases[] = {
      {"gap past the larger height", BOX16(125, 0, 200, 20), 2, 20, 0, 20, 0, 0},
      {"one baseline, near", BOX16(110, 0, 200, 20), 2, 20, 0, 20, 0, 1},
      {"baselines 8 apart, overlap 60%", BOX16(110, 8, 200, 28), 2, 20, 8, 20, 0, 0},
      {"baselines 4 apart, overlap 80%, no link within reach", BOX16(110, 4, 200, 24), 2, 20, 4, 20, 0, 0},
      {"the same with the link test off", BOX16(110, 4, 200, 24), 2, 20, 4, 0, 0, 1},
      {"CJK: baselines not compared", BOX16(110, 8, 200, 28), 2, 20, 8, 20, 1, 1},
      {"CJK: strokes 2 and 7", BOX16(110, 8, 200, 28), 7, 20, 8, 20, 1, 0},
      {"CJK: tallest nodes 30 apart", BOX16(110, 0, 200, 50), 2, 50, 0, 20, 1, 0},
      {"CJK: tallest nodes 24 apart", BOX16(110, 0, 200, 44), 2, 44, 0, 20, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instance in;
    in.instance.cjk_mode = c.cjk;
    LinePool pool;
    // Spans 0 to 100 across and 0 to 20 up. A second line from 125 leaves a gap of 25, over the
    // height of 20; one from 110 leaves 10. Bottoms 8 apart share 12 of 20, or 60%, and 4 apart
    // share 16, or 80%.
    LAYOUT_LINE* p = pool.Add(0, 0, 100, 20);
    LAYOUT_LINE* q = pool.Add(c.q.left, c.q.bottom, c.q.right, c.q.top);
    q->mean_stroke_width = c.q_stroke;
    q->max_height = c.q_max_height;
    q->baseline_left = q->baseline_right = c.q_baseline;
    EXPECT_EQ(try_merge_lines_horizontally(&in.instance, p, q, c.max_link, 300, 1.0, 2.0), c.merged);
    if (c.merged) {
      EXPECT_EQ(q->first_node, nullptr);
      EXPECT_EQ(pool.nodes[1].line, p);
      EXPECT_EQ(p->box.right, c.q.right);
    } else {
      // A refused merge must leave both lines as they were. In a successful one the second line is
      // the one emptied.
      EXPECT_EQ(q->first_node, &pool.nodes[1]);
      EXPECT_EQ(p->node_count, 1);
    }
  }
}

TEST(LineHeightClasses, Table) {
  struct {
    const char* what;
    std::vector<BOX16> nodes;
    int max_height;
    // Low, high and height of each class; all zeros mean the class was not found. For nodes 0..20
    // and 10..30 the first class is the band they share, 10..20. For capitals at 0..20 the other
    // two are 14 high, one from the bottom and one from the top.
    LINE_HEIGHT_CLASS expect[3];
  } cases[] = {
      {"x-height and capitals", {BOX16(0, 0, 10, 10), BOX16(20, 0, 30, 20)}, 20, {{0, 10, 10}, {0, 0, 0}, {0, 0, 0}}},
      {"x-height only", {BOX16(0, 0, 10, 10), BOX16(20, 0, 30, 12)}, 20, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"capitals in one band", {BOX16(0, 0, 10, 20), BOX16(20, 0, 30, 20)}, 20, {{0, 20, 20}, {0, 14, 14}, {6, 20, 14}}},
      {"capitals spread over 1.5 heights", {BOX16(0, 0, 10, 20), BOX16(20, 10, 30, 30)}, 20,
       {{10, 20, 10}, {0, 0, 0}, {0, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Sized before any node is linked, so the next_in_line pointers stay valid.
    std::vector<LAYOUT_NODE> nodes(c.nodes.size());
    LAYOUT_LINE line{};
    for (size_t i = 0; i < nodes.size(); ++i) {
      SetNodeBox(&nodes[i], c.nodes[i].left, c.nodes[i].bottom, c.nodes[i].right, c.nodes[i].top);
      if (i + 1 < nodes.size()) nodes[i].next_in_line = &nodes[i + 1];
    }
    line.first_node = &nodes[0];
    line.max_height = c.max_height;
    LINE_HEIGHT_CLASS got[3];
    line_height_classes(&line, got);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(got[i].low, c.expect[i].low) << i;
      EXPECT_EQ(got[i].high, c.expect[i].high) << i;
      EXPECT_EQ(got[i].height, c.expect[i].height) << i;
    }
  }
}

TEST(LineCompatibility, Table) {
  struct {
    const char* what;
    int s_nodes, o_nodes;
    int s_height, o_height;
    double s_stroke, o_stroke;
    bool o_left;  // o lies wholly left of s
    bool strict, lenient;
  } cases[] = {
      {"alike", 5, 5, 20, 20, 2, 2, false, true, true},
      {"mean heights 20 and 12: lenient finds capitals of 12 in the 20s", 5, 5, 20, 12, 2, 2, false, false, true},
      {"mean heights 20 and 10", 5, 5, 20, 10, 2, 2, false, false, false},
      {"strokes 2 and 5", 5, 5, 20, 20, 2, 5, false, false, false},
      {"two nodes left of a line of 31, strokes 2 and 5", 31, 2, 20, 20, 2, 5, true, false, true},
      {"the same on its right", 31, 2, 20, 20, 2, 5, false, false, false},
      {"strokes 2 and 9", 31, 2, 20, 20, 2, 9, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinePool pool;
    LAYOUT_LINE* s = pool.Add(100, 0, 400, c.s_height);
    LAYOUT_LINE* o = c.o_left ? pool.Add(0, 0, 60, c.o_height) : pool.Add(450, 0, 500, c.o_height);
    // Only the count is raised: a line of 31 still has one real node in its list. The cases
    // therefore depend on the length being read from node_count.
    s->node_count = c.s_nodes;
    o->node_count = c.o_nodes;
    s->mean_stroke_width = s->min_stroke_width = s->max_stroke_width = c.s_stroke;
    o->mean_stroke_width = o->min_stroke_width = o->max_stroke_width = c.o_stroke;
    EXPECT_EQ(line_compatible_with(s, o, false, false), c.strict);
    EXPECT_EQ(line_compatible_with(s, o, false, true), c.lenient);
  }
}

TEST(LineFitsOnTop, StrokesHeightsAndGap) {
  LinePool pool;
  LAYOUT_LINE* s = pool.Add(0, 0, 100, 20);
  LAYOUT_LINE* o = pool.Add(0, 30, 100, 50);
  EXPECT_TRUE(line_fits_on_top(s, o, true));
  o->mean_stroke_width = 5;  // 2 against 5
  EXPECT_FALSE(line_fits_on_top(s, o, false));
  o->mean_stroke_width = 2;
  // The box is now 36 - 30 = 6 high against 4 x 2 = 8.
  o->box.top = 36;  // shorter than 4 strokes
  EXPECT_FALSE(line_fits_on_top(s, o, false));
  // A height of 9 passes the limit of 8 but is still under five strokes, 10. For such a low line
  // the last argument decides whether the gap counts, so the next two calls differ in that alone.
  o->box = BOX16(0, 30, 100, 39);
  o->mean_stroke_width = 2;
  s->mean_stroke_width = 1;  // 9 < 5 x 2: the gap of 10 is past 4 x 1
  o->max_height = s->max_height = 4;
  EXPECT_FALSE(line_fits_on_top(s, o, true));
  EXPECT_TRUE(line_fits_on_top(s, o, false));
}

TEST(MergeNeighbourRows, Table) {
  struct Piece {
    int l, r, height;
  };
  struct {
    const char* what;
    std::vector<Piece> above;
    // Indexes into above, from 0. The first piece is the target of the merges and so is not listed
    // itself.
    std::vector<int> merged_into_first;  // pieces that end in the first
    std::vector<int> untouched;
    int column_rows = 0;  // rows above of two columns parted by a white band at x = 150 .. 170
  } cases[] = {
      {"three pieces over the line, one beside it", {{0, 90, 20}, {100, 190, 20}, {200, 290, 20}, {500, 580, 20}},
       {1, 2}, {3}},
      {"middle piece of another size cuts the run", {{0, 90, 20}, {100, 190, 10}, {200, 290, 20}}, {}, {1, 2}},
      {"far piece barely over the line", {{0, 90, 20}, {100, 190, 20}, {385, 475, 20}}, {1}, {2}},
      // The second piece stands beyond the gutter; its ink lies between the
      // first piece and the third, which is in the right column too.
      {"a gutter after the first piece ends the run", {{0, 150, 20}, {170, 250, 20}, {260, 330, 20}}, {}, {1, 2}, 4},
      {"pieces of one column beside the band merge", {{0, 60, 20}, {70, 140, 20}}, {1}, {}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Instance in;
    LinePool pool;
    LAYOUT_LINE* l = pool.Add(0, 0, 400, 20);
    std::vector<LAYOUT_LINE*> pieces;
    for (const Piece& pc : c.above) {
      pieces.push_back(pool.Add(pc.l, 30, pc.r, 30 + pc.height));
      LinePool::Stack(pieces.back(), l);
    }
    for (int k = 0; k < c.column_rows; ++k) {
      // These rows only give the region its two columns of ink with the white band between. They
      // are neither stacked on the line nor passed to the merge, so they must not turn up in a
      // result.
      pool.Add(0, 60 + 30 * k, 150, 80 + 30 * k);
      pool.Add(170, 60 + 30 * k, 330, 80 + 30 * k);
    }
    // One region over every node, read through their deskewed boxes.
    LAYOUT_REGION region{};
    // Built after the last Add so that each node is included, the column rows too. The deskewed
    // boxes are copied from the line boxes, as nothing is skewed here.
    region.first_node = &pool.nodes.front();
    for (size_t k = 0; k < pool.nodes.size(); ++k) {
      LAYOUT_NODE& n = pool.nodes[k];
      n.region = &region;
      n.region_next = k + 1 < pool.nodes.size() ? &pool.nodes[k + 1] : nullptr;
      n.deskewed_box = n.line->box;
    }
    std::vector<LAYOUT_LINE*> lines = {l};
    lines.insert(lines.end(), pieces.begin(), pieces.end());
    merge_neighbour_rows(&in.instance, lines.data(), 0, 600, static_cast<int32_t>(lines.size()));
    EXPECT_NE(pieces[0]->first_node, nullptr);
    EXPECT_EQ(pieces[0]->node_count, 1 + static_cast<int>(c.merged_into_first.size()));
    for (int i : c.merged_into_first) {
      EXPECT_EQ(pieces[i]->first_node, nullptr) << i;
      // Node 0 belongs to the line below, so piece i owns node 1 + i.
      EXPECT_EQ(pool.nodes[1 + i].line, pieces[0]) << i;
    }
    for (int i : c.untouched) {
      EXPECT_NE(pieces[i]->first_node, nullptr) << i;
      EXPECT_EQ(pieces[i]->node_count, 1) << i;
    }
    // The line's list stays mutual.
    for (int32_t k = 0; k < l->above_count; ++k)
      EXPECT_EQ(LinePool::Count(l->above_lines[k]->below_lines, l->above_lines[k]->below_count, l), 1);
  }
}

}  // namespace
