// Node turning, side gaps and the upkeep of the above/below lists of grown
// lines, on hand-made nodes and lines.
#include <gtest/gtest.h>

#include <vector>

#include "layout/line_adjacency.h"
#include "layout/node_turning.h"
#include "layout_builders.h"

namespace {

// Builds small graphs of nodes and lines by hand and checks that each operation keeps both ends of
// a link in agreement. Link joins two nodes, and Lines with Stack does the same for lines. The
// turning tests follow one pair through its turns, the gap tests vary the neighbours of one node,
// and the line tests move, collect or cut links. Many expectations look at both ends, because a
// link dropped on one side only would leave a stale pointer on the other.
void Link(LAYOUT_NODE* a, LAYOUT_NODE* b, uint8_t code_ab, uint8_t code_ba) {
  // Codes and neighbour share one index, so the codes are stored before the count goes up. Each
  // end keeps its own code for the link.
  a->relation_codes[0][a->neighbour_count] = code_ab;
  a->relation_codes[1][a->neighbour_count] = code_ab;
  a->neighbours[a->neighbour_count++] = b;
  b->relation_codes[0][b->neighbour_count] = code_ba;
  b->relation_codes[1][b->neighbour_count] = code_ba;
  b->neighbours[b->neighbour_count++] = a;
}

// A turn exchanges x and y, so (10, 20, 30, 60) becomes (20, 10, 60, 30) and a second turn brings
// it back. The codes follow: 0 goes to 3 and back to 0, 1 goes to 2 and back to 1.
TEST(TurnNode, TwiceRestoresAndCodesRecodeOncePerTurn) {
  BLOBNBOX blob_a, blob_b;
  blob_a.box = BOX16(10, 20, 30, 60);
  blob_b.box = BOX16(40, 20, 50, 60);
  LAYOUT_NODE a{}, b{};
  a.blob = &blob_a;
  b.blob = &blob_b;
  SetNodeBox(&a, 10, 20, 30, 60);
  SetNodeBox(&b, 40, 20, 50, 60);
  a.deskewed_box = blob_a.box;
  b.deskewed_box = blob_b.box;
  Link(&a, &b, 0, 1);
  for (int turn = 1; turn <= 2; ++turn) {
    SCOPED_TRACE(turn);
    // Both flags go up before either call, because turn_node lowers the flag of its own node and
    // the first end to turn recodes the link for both.
    a.turned = b.turned = 1;
    turn_node(&a);
    turn_node(&b);
    EXPECT_EQ(a.turned, 0);
    EXPECT_EQ(b.turned, 0);
    // Each turn maps 0<->3 and 1<->2 exactly once on both ends.
    const uint8_t ab = turn == 1 ? 3 : 0, ba = turn == 1 ? 2 : 1;
    EXPECT_EQ(a.relation_codes[0][0], ab);
    EXPECT_EQ(a.relation_codes[1][0], ab);
    EXPECT_EQ(b.relation_codes[0][0], ba);
    EXPECT_EQ(b.relation_codes[1][0], ba);
  }
  // Own box, centre, blob box and deskewed box are checked apart, since each is stored separately
  // and could be missed by a turn.
  EXPECT_EQ(a.own_box.left, 10);
  EXPECT_EQ(a.own_box.bottom, 20);
  EXPECT_EQ(a.own_box.right, 30);
  EXPECT_EQ(a.own_box.top, 60);
  EXPECT_EQ(a.centre_x, 20);
  EXPECT_EQ(a.centre_y, 40);
  EXPECT_EQ(blob_a.box.left, 10);
  EXPECT_EQ(blob_a.box.top, 60);
  EXPECT_EQ(a.deskewed_box.right, 30);
}

// The nodes have no blob here, so turning must work with the node's own boxes alone.
TEST(TurnNode, OneTurnExchangesTheAxesAndKeepsOtherCodes) {
  LAYOUT_NODE a{}, b{};
  SetNodeBox(&a, 10, 20, 30, 60);
  SetNodeBox(&b, 40, 20, 50, 60);
  a.deskewed_box = BOX16(10, 20, 30, 60);
  Link(&a, &b, 7, 4);  // 7 is no relation code: it becomes "none"
  a.turned = b.turned = 1;
  turn_node(&a);
  EXPECT_EQ(a.own_box.left, 20);
  EXPECT_EQ(a.own_box.bottom, 10);
  EXPECT_EQ(a.own_box.right, 60);
  EXPECT_EQ(a.own_box.top, 30);
  EXPECT_EQ(a.deskewed_box.left, 20);
  EXPECT_EQ(a.deskewed_box.top, 30);
  // The centre moves with the box, from (20, 40) to (40, 20).
  EXPECT_EQ(a.centre_x, 40);
  EXPECT_EQ(a.centre_y, 20);
  EXPECT_EQ(a.relation_codes[0][0], 4);
  EXPECT_EQ(b.relation_codes[0][0], 4);
  // b's turn must not recode the pair again.
  a.relation_codes[0][0] = 1;
  // A second recoding would turn the 1 planted above into 2.
  turn_node(&b);
  EXPECT_EQ(a.relation_codes[0][0], 1);
  // A null node is accepted and ignored.
  turn_node(nullptr);
}

TEST(TurnNode, OverAndBackRestoresAndRecodesOncePerLink) {
  BLOBNBOX blob_a;
  blob_a.box = BOX16(10, 20, 30, 60);
  LAYOUT_NODE a{}, b{};
  a.blob = &blob_a;
  SetNodeBox(&a, 10, 20, 30, 60);
  SetNodeBox(&b, 40, 20, 50, 60);
  Link(&a, &b, 0, 1);
  // Unlike turn_node, this raises the flag itself, so the test sets none beforehand.
  turn_node_over(&a);
  EXPECT_EQ(a.turned, 1);
  EXPECT_EQ(blob_a.box.left, 20);
  EXPECT_EQ(blob_a.box.top, 30);
  EXPECT_EQ(a.relation_codes[0][0], 3);
  EXPECT_EQ(b.relation_codes[1][0], 2);
  turn_node_over(&b);  // a is turned already: the pair stays as it is
  EXPECT_EQ(b.turned, 1);
  EXPECT_EQ(a.relation_codes[0][0], 3);
  EXPECT_EQ(b.relation_codes[0][0], 2);
  // Both flags are up by now, so this first turn back recodes the pair and the one for b leaves it
  // alone.
  turn_node(&a);
  turn_node(&b);
  EXPECT_EQ(a.relation_codes[0][0], 0);
  EXPECT_EQ(b.relation_codes[0][0], 1);
  EXPECT_EQ(blob_a.box, BOX16(10, 20, 30, 60));
  EXPECT_EQ(a.own_box.right, 30);
  EXPECT_EQ(b.own_box.left, 40);
  turn_node_over(nullptr);
}

struct SideCase {
  const char* what;
  // 1 looks to the left and 0 to the right.
  int side;
  std::vector<BOX16> neighbours;
  // The expected distance between the facing edges; it is negative when the boxes overlap.
  int16_t gap;
};

// The left gap is 100 - 90 = 10 and the right one 125 - 110 = 15. A height of 18 is too short, as
// 22 * 18 = 396 stays below 10 * 40 = 400. An overlap of 20 of the 40 rows is exactly half, so the
// further box with 25 wins and gives 100 - 70 = 30. With 21 rows the near box wins at once,
// although the other covers all 40.
TEST(NodeSideGap, Table) {
  // The node: left 100, right 110, bottom 0, top 40 (q = 10, a tall node).
  const SideCase cases[] = {
      {"no neighbours, left", 1, {}, kNoSideGap},
      {"no neighbours, right", 0, {}, kNoSideGap},
      {"a neighbour on the left", 1, {BOX16(70, 0, 90, 40)}, 10},
      {"the left one seen from the right", 0, {BOX16(70, 0, 90, 40)}, kNoSideGap},
      {"a neighbour on the right", 0, {BOX16(125, 0, 145, 40)}, 15},
      {"right edge reaches the node's, left beyond the node's", 0, {BOX16(101, 0, 110, 40)}, -9},
      {"too short: 22 h < 10 H", 1, {BOX16(70, 0, 90, 18)}, kNoSideGap},
      {"half overlap does not win outright", 1, {BOX16(80, 20, 90, 60), BOX16(60, 15, 70, 55)}, 30},
      {"more than half wins outright", 1, {BOX16(80, 19, 90, 59), BOX16(60, 0, 70, 40)}, 10},
  };
  for (const SideCase& c : cases) {
    SCOPED_TRACE(c.what);
    BLOBNBOX nb;
    // All strokes are 3 wide, so stroke weight never decides a case in this table.
    nb.stroke_width = 3;
    LAYOUT_NODE node{};
    node.blob = &nb;
    SetNodeBox(&node, 100, 0, 110, 40);
    // Both vectors get their full size before linking, since the node keeps pointers to their
    // elements.
    std::vector<LAYOUT_NODE> others(c.neighbours.size());
    std::vector<BLOBNBOX> blobs(c.neighbours.size());
    for (size_t i = 0; i < c.neighbours.size(); ++i) {
      const BOX16& b = c.neighbours[i];
      SetNodeBox(&others[i], b.left, b.bottom, b.right, b.top);
      blobs[i].stroke_width = 3;
      others[i].blob = &blobs[i];
      Link(&node, &others[i], 4, 4);
    }
    EXPECT_EQ(node_side_gap(c.side, &node), c.gap);
  }
}

// One neighbour that normally counts is given a single reason to be passed over at a time.
TEST(NodeSideGap, SkippedNeighbours) {
  BLOBNBOX nb, xb;
  nb.stroke_width = 2;
  LAYOUT_NODE node{}, x{};
  node.blob = &nb;
  x.blob = &xb;
  SetNodeBox(&node, 100, 0, 110, 40);
  SetNodeBox(&x, 70, 0, 90, 40);
  Link(&node, &x, 4, 4);
  struct {
    const char* what;
    void (*set)(LAYOUT_NODE*, LAYOUT_NODE*, BLOBNBOX*);
  } cases[] = {
      {"removed", [](LAYOUT_NODE*, LAYOUT_NODE* x, BLOBNBOX*) { x->removed = 1; }},
      {"excluded", [](LAYOUT_NODE*, LAYOUT_NODE* x, BLOBNBOX*) { x->excluded = 1; }},
      {"held by the node", [](LAYOUT_NODE* n, LAYOUT_NODE* x, BLOBNBOX*) { x->container = n; }},
      {"anchored on the node", [](LAYOUT_NODE* n, LAYOUT_NODE* x, BLOBNBOX*) { x->anchor_node = n; }},
      {"much heavier strokes", [](LAYOUT_NODE*, LAYOUT_NODE*, BLOBNBOX* b) { b->stroke_width = 4.5f; }},
  };
  // Shows that the neighbour counts when nothing is set, so a missing gap below comes from the
  // case and not from the setup.
  EXPECT_EQ(node_side_gap(1, &node), 10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every mark is undone first, so no case inherits the reason of the one before.
    x.removed = 0;
    x.excluded = 0;
    x.container = x.anchor_node = nullptr;
    xb.stroke_width = 2;
    c.set(&node, &x, &xb);
    EXPECT_EQ(node_side_gap(1, &node), kNoSideGap);
  }
}

// Lines of one node each over a record array, as the pass keeps them.
struct Lines {
  // Gets its full size in the constructor and never grows, because the line records point at its
  // elements.
  std::vector<LAYOUT_NODE> nodes;
  LAYOUT_LINE* records;
  std::vector<LAYOUT_LINE*> ptrs;
  explicit Lines(const std::vector<BOX16>& boxes) : nodes(boxes.size()) {
    records = new_layout_lines(static_cast<int32_t>(boxes.size()));
    for (size_t i = 0; i < boxes.size(); ++i) {
      LAYOUT_LINE* l = &records[i];
      l->box = boxes[i];
      SetNodeBox(&nodes[i], boxes[i].left, boxes[i].bottom, boxes[i].right, boxes[i].top);
      // Node and line point at each other, and compaction has to keep that pair in step.
      nodes[i].line = l;
      l->first_node = l->last_node = &nodes[i];
      l->line_index = static_cast<int32_t>(i);
      ptrs.push_back(l);
    }
  }
  ~Lines() { free_layout_lines(records); }
  // Looks up by slot in the pointer array, so after compaction the same index can stand for
  // another line.
  LAYOUT_LINE* operator[](int i) { return ptrs[i]; }
  int32_t n() const { return static_cast<int32_t>(ptrs.size()); }
  // a lists b below; b lists a above.
  static void Stack(LAYOUT_LINE* a, LAYOUT_LINE* b) {
    // The upper line comes first in the call. Both lists are written together, as the code under
    // test expects matching ends.
    a->below_lines[a->below_count++] = b;
    b->above_lines[b->above_count++] = a;
  }
  static bool Has(LAYOUT_LINE* const* list, int32_t n, const LAYOUT_LINE* x) {
    for (int32_t i = 0; i < n; ++i)
      if (list[i] == x) return true;
    return false;
  }
};

TEST(CompactLines, AllKeptOnlyRenumbers) {
  Lines l({BOX16(0, 100, 50, 120), BOX16(0, 70, 50, 90), BOX16(0, 40, 50, 60)});
  Lines::Stack(l[0], l[1]);
  // Wrong on purpose, so the right numbers afterwards can only come from the call.
  for (int i = 0; i < 3; ++i) l[i]->line_index = 9;
  int32_t n = l.n();
  compact_lines(l.ptrs.data(), &n);
  EXPECT_EQ(n, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(l[i]->line_index, i);
    EXPECT_EQ(l[i]->first_node, &l.nodes[i]);
  }
  EXPECT_EQ(l[0]->below_lines[0], l[1]);
  EXPECT_EQ(l[1]->above_lines[0], l[0]);
}

TEST(CompactLines, LinksFollowMovedLinesAndDropEmptyOnes) {
  // Lines 0 and 2 are emptied; 1, 3 and 4 move to 0, 1 and 2.
  Lines l({BOX16(0, 160, 50, 180), BOX16(0, 130, 50, 150), BOX16(60, 130, 90, 150), BOX16(0, 100, 50, 120),
           BOX16(0, 70, 50, 90)});
  Lines::Stack(l[0], l[1]);
  Lines::Stack(l[1], l[3]);
  Lines::Stack(l[2], l[3]);
  Lines::Stack(l[3], l[4]);
  // Two neighbours with different distances show whether lines and distances are moved up together
  // when the first is dropped.
  l[3]->neighbour_lines[0] = l[2];
  l[3]->neighbour_distances[0] = 5;
  l[3]->neighbour_lines[1] = l[4];
  l[3]->neighbour_distances[1] = 7;
  l[3]->neighbour_count = 2;
  l[1]->next_in_block = l[3];
  // A line without a first node counts as empty. Its links are left in place, so the call has to
  // clear them.
  l[0]->first_node = nullptr;
  l[2]->first_node = nullptr;
  int32_t n = l.n();
  compact_lines(l.ptrs.data(), &n);
  ASSERT_EQ(n, 3);
  // Taken after the call, and each surviving line is then recognised by its node and not by its
  // old slot.
  LAYOUT_LINE *a = l[0], *b = l[1], *c = l[2];
  EXPECT_EQ(a->first_node, &l.nodes[1]);
  EXPECT_EQ(b->first_node, &l.nodes[3]);
  EXPECT_EQ(c->first_node, &l.nodes[4]);
  EXPECT_EQ(l.nodes[3].line, b);
  EXPECT_EQ(l.nodes[4].line, c);
  EXPECT_EQ(a->above_count, 0);  // the emptied line above is gone
  ASSERT_EQ(a->below_count, 1);
  EXPECT_EQ(a->below_lines[0], b);
  ASSERT_EQ(b->above_count, 1);
  EXPECT_EQ(b->above_lines[0], a);
  ASSERT_EQ(b->below_count, 1);
  EXPECT_EQ(b->below_lines[0], c);
  ASSERT_EQ(c->above_count, 1);
  EXPECT_EQ(c->above_lines[0], b);
  ASSERT_EQ(b->neighbour_count, 1);
  EXPECT_EQ(b->neighbour_lines[0], c);
  // Distance 7 belonged to the second entry, so it has moved to slot 0 along with its line.
  EXPECT_EQ(b->neighbour_distances[0], 7);
  EXPECT_EQ(a->next_in_block, b);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(l[i]->line_index, i);
  // The slots past the new count must hold neither nodes nor links.
  for (int i = 3; i < 5; ++i) {
    EXPECT_EQ(l[i]->first_node, nullptr);
    EXPECT_EQ(l[i]->above_count + l[i]->below_count, 0);
  }
}

TEST(LineLinks, LeftmostNeighbourNodes) {
  Lines l({BOX16(0, 100, 200, 120), BOX16(30, 70, 90, 90), BOX16(10, 70, 20, 90), BOX16(10, 40, 50, 60)});
  Lines::Stack(l[0], l[1]);
  Lines::Stack(l[0], l[2]);
  Lines::Stack(l[0], l[3]);
  l[3]->box.left = 10;  // equal left: the first listed wins
  link_lines_to_leftmost_neighbours(l.ptrs.data(), l.n());
  EXPECT_EQ(l[0]->above_link, nullptr);
  // The lines below start at 30, 10 and 10. The link leads to a node, here the one of the second
  // line listed, and not to a line.
  EXPECT_EQ(l[0]->below_link, &l.nodes[2]);
  EXPECT_EQ(l[1]->above_link, &l.nodes[0]);
  EXPECT_EQ(l[1]->below_link, nullptr);
}

// Twelve lines lie directly below the first, and one more hangs under the first of those.
TEST(LineLinks, CollectBelowStopsAtCapacity) {
  std::vector<BOX16> boxes(1 + 12 + 1, BOX16(0, 0, 10, 10));
  Lines l(boxes);
  for (int i = 1; i <= 12 && i <= kLineStackNeighbours; ++i) Lines::Stack(l[0], l[i]);
  Lines::Stack(l[1], l[13]);
  LAYOUT_LINE* out[16] = {};
  EXPECT_EQ(collect_lines_below(out, 10, l[0]), 10);
  // With room for ten, the result is the first ten direct lines in list order.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], l[i + 1]);
  // Capacity to spare: the next level follows.
  EXPECT_EQ(collect_lines_below(out, 16, l[0]), 13);
  // The twelve direct lines fill slots 0 to 11 before the next level starts, which makes 13 in
  // total. The starting line is not counted.
  EXPECT_EQ(out[12], l[13]);
  EXPECT_EQ(collect_lines_below(out, 16, l[13]), 0);
}

// L spans 100 to 110. A top of 101 gives C an overlap of 1 with L, below a third of 10, so P's
// link to U goes. A top of 104 gives 4, above 3.33, and the link stays.
TEST(PruneLinks, SkipLinkAboveIsRemovedUnlessCAndLOverlap) {
  struct {
    const char* what;
    int16_t c_top;  // C's top; L's bottom is 100
    bool removed;
  } cases[] = {
      {"C barely touches L", 101, true},
      {"C overlaps L by a third of the smaller height", 104, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // P at the bottom lists U (tall, reaching up into L) and C; C lists L.
    Lines l({BOX16(0, 0, 100, 10), BOX16(0, 20, 50, 120), BOX16(60, static_cast<int16_t>(c.c_top - 10), 100, c.c_top),
             BOX16(0, 100, 100, 110)});
    LAYOUT_LINE *p = l[0], *u = l[1], *cl = l[2], *top = l[3];
    // U is linked to P but not to L, so only its box shows that it reaches into L.
    Lines::Stack(u, p);
    Lines::Stack(cl, p);
    Lines::Stack(top, cl);
    // U overlaps L by 10 (> 2*10/3).
    prune_skip_links_above(l.ptrs.data(), l.n());
    EXPECT_EQ(Lines::Has(p->above_lines, p->above_count, u), !c.removed);
    // The link must go from both lists; either one left over would still lead to the other line.
    EXPECT_EQ(Lines::Has(u->below_lines, u->below_count, p), !c.removed);
    // The way from P through C to L stays in both cases.
    EXPECT_TRUE(Lines::Has(p->above_lines, p->above_count, cl));
  }
}

TEST(PruneLinks, ConvergingLinkBelowIsCut) {
  // P has two lines below: D directly (level 1) and F, which also reaches
  // D's descendant G (level 2 through E). P-D is the shortcut that goes.
  Lines l({BOX16(0, 100, 50, 110), BOX16(0, 80, 50, 90), BOX16(0, 60, 50, 70), BOX16(0, 40, 50, 50),
           BOX16(0, 20, 50, 30)});
  LAYOUT_LINE *p = l[0], *f = l[1], *e = l[2], *d = l[3], *g = l[4];
  Lines::Stack(p, f);
  Lines::Stack(f, e);
  Lines::Stack(p, d);
  Lines::Stack(e, g);
  Lines::Stack(d, g);
  // Levels grow upwards from the bottom: list the lines bottom first.
  std::vector<LAYOUT_LINE*> order = {g, d, e, f, p};
  // In this order G is level 0, D and E are 1 and F is 2, so the lines below P differ in level and
  // the lower one, D, loses its link. A line's level rests on those below it, hence the order.
  prune_converging_links_below(order.data(), 5);
  EXPECT_FALSE(Lines::Has(p->below_lines, p->below_count, d));
  EXPECT_FALSE(Lines::Has(d->above_lines, d->above_count, p));
  EXPECT_TRUE(Lines::Has(p->below_lines, p->below_count, f));
}

// Both lines below P are one level above the bottom line, so neither is a shortcut and the diamond
// stays whole.
TEST(PruneLinks, SameLevelBelowKeepsAllLinks) {
  Lines l({BOX16(0, 100, 50, 110), BOX16(0, 80, 20, 90), BOX16(30, 80, 50, 90), BOX16(0, 60, 50, 70)});
  LAYOUT_LINE *p = l[0], *a = l[1], *b = l[2], *c = l[3];
  Lines::Stack(p, a);
  Lines::Stack(p, b);
  Lines::Stack(a, c);
  Lines::Stack(b, c);
  // Bottom first again, so the levels below are known before P is reached.
  std::vector<LAYOUT_LINE*> order = {c, a, b, p};
  prune_converging_links_below(order.data(), 4);
  EXPECT_EQ(p->below_count, 2);
  EXPECT_EQ(c->above_count, 2);
}

TEST(LineMeanHeight, Table) {
  EXPECT_EQ(line_mean_height(nullptr), 0);
  Lines l({BOX16(0, 0, 10, 10)});
  LAYOUT_NODE second{};
  SetNodeBox(&second, 20, 0, 30, 15);
  // The second node is reached only through this chain, so the mean must come from walking the
  // nodes and not from the line box, which is 10 tall.
  l.nodes[0].next_in_line = &second;
  // The mean of 12.5 is cut down to 12.
  EXPECT_EQ(line_mean_height(l[0]), 12);  // (10 + 15) / 2
  l[0]->first_node = nullptr;
  // An empty line gives 0, so there is no division by a node count of zero.
  EXPECT_EQ(line_mean_height(l[0]), 0);
}

}  // namespace
