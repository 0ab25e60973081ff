// Line chains on hand-made lines: pool growth, right edges, the edge fit,
// joining chains that continue each other and cutting where the edge jumps.
#include <gtest/gtest.h>

#include <vector>

#include "grown_block_builders.h"
#include "layout/line_chains.h"

namespace {

// Walks the next links from first instead of indexing the pool, so a test that compares this list
// also checks the links themselves. An empty chain gives an empty vector.
std::vector<LAYOUT_NODE*> Entries(const LINE_CHAIN& c) {
  std::vector<LAYOUT_NODE*> v;
  for (const LINE_CHAIN_NODE* e = c.first; e; e = e->next) v.push_back(e->node);
  return v;
}

TEST(LineChains, EleventhEntryDoublesThePoolAndKeepsOrder) {
  GrownPage p;
  std::vector<LAYOUT_LINE*> lines;
  for (int i = 0; i < 11; ++i) lines.push_back(p.Line(100, 100 + 30 * i, 3));
  // Trails the loop by one line. The lowest line gets a null chain_next and the topmost is given
  // no chain_prev, which is where following the links upward from lines[0] has to stop.
  LAYOUT_NODE* below = nullptr;
  for (LAYOUT_LINE* l : lines) {
    l->first_node->chain_flag = 1;
    l->first_node->chain_next = below;
    if (below) below->chain_prev = l->first_node;
    below = l->first_node;
  }
  LINE_CHAIN c{};
  ASSERT_EQ(line_chain_follow_links(lines[0], &c), 1);
  EXPECT_EQ(c.count, 11);
  EXPECT_EQ(c.capacity, 20);
  EXPECT_EQ(c.side, 0);
  const auto nodes = Entries(c);
  ASSERT_EQ(nodes.size(), 11u);
  for (int i = 0; i < 11; ++i) EXPECT_EQ(nodes[i], lines[i]->first_node) << i;
  // Growing the pool has to keep the prev links valid as well. Entries reads only next, so this
  // steps back from the eleventh entry to the tenth.
  EXPECT_EQ(c.last->prev->node, lines[9]->first_node);
  line_chain_release(&c);
  EXPECT_EQ(c.capacity, 0);
  EXPECT_EQ(c.pool, nullptr);
}

TEST(LineChains, OneLineChainAndRightEdgesTakeTheFirstOfEqualRights) {
  GrownPage p;
  LAYOUT_LINE* a = p.Line(100, 100, 4);
  LAYOUT_LINE* b = p.Line(100, 130, 3);
  // b's last two nodes end at one right edge.
  LAYOUT_NODE* second = b->first_node->next_in_line;
  LAYOUT_NODE* third = second->next_in_line;
  // Makes a tie: the second and third node now end at the same x. The right chain must then hold
  // the second, so a later node replaces the pick only when it reaches strictly further.
  second->own_box.right = third->own_box.right;
  GrownPage::Chain({a, b});
  LINE_CHAIN one{};
  ASSERT_EQ(line_chain_follow_links(b, &one), 1);  // b has no chain_prev
  EXPECT_EQ(one.count, 1);
  LINE_CHAIN left{}, right{};
  ASSERT_EQ(line_chain_follow_links(a, &left), 1);
  // Works from the left chain, so that one has to be followed first. The entries of one line are
  // tied through partner in both directions.
  ASSERT_EQ(line_chain_right_edges(&left, &right), 1);
  EXPECT_EQ(right.side, 1);
  const auto r = Entries(right);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0], a->last_node);
  EXPECT_EQ(r[1], second);
  EXPECT_EQ(left.first->partner, right.first);
  EXPECT_EQ(right.last->partner, left.last);
  line_chain_release(&one);
  line_chain_release(&left);
  line_chain_release(&right);
}

TEST(FitEdgeLine, LongerAxisAndRobustRefit) {
  // A column edge: x over y.
  std::vector<int32_t> edge;
  // Points lie flat as x, y pairs, and the count passed is 10 points, not 20 numbers. Nine have x
  // = 100 and the one at y = 40 has 102; the mean of 100.2 still comes out as 100 at both ends.
  for (int y = 0; y <= 90; y += 10) edge.insert(edge.end(), {100 + (y == 40 ? 2 : 0), y});
  int32_t s[2], e[2];
  ASSERT_EQ(fit_edge_line(edge.data(), 10, s, e, false), 1);
  EXPECT_EQ(s[1], 0);
  EXPECT_EQ(e[1], 90);
  EXPECT_EQ(s[0], 100);
  EXPECT_EQ(e[0], 100);
  // A row with one point far off: the plain fit is pulled, the refit is not.
  std::vector<int32_t> row;
  for (int x = 0; x <= 80; x += 10) row.insert(row.end(), {x, x == 40 ? 30 : 10});
  ASSERT_EQ(fit_edge_line(row.data(), 9, s, e, false), 1);
  // The outlier sits at the middle x, so it lifts the fit without tilting it: (8 x 10 + 30) / 9 =
  // 12.2, stored as 12.
  EXPECT_EQ(s[1], 12);
  ASSERT_EQ(fit_edge_line(row.data(), 9, s, e, true), 1);
  EXPECT_EQ(s[0], 0);
  EXPECT_EQ(e[0], 80);
  EXPECT_EQ(s[1], 10);
  EXPECT_EQ(e[1], 10);
  // Five points: the plain fit stands even when robust.
  ASSERT_EQ(fit_edge_line(row.data() + 8, 5, s, e, true), 1);
  // Skipping eight numbers starts the row at the outlier, x = 40. The plain fit through 30, 10,
  // 10, 10, 10 has mean 14 and slope -0.4, so it starts near 22.
  EXPECT_NE(s[1], 10);
}

// A stack of lines with its left chain and the right chain derived from it, ready for
// segment_line_chain. The constructor checks with EXPECT because the ASSERT macros return from the
// function and cannot be used in a constructor.
struct Column {
  GrownPage p;
  std::vector<LAYOUT_LINE*> lines;
  LINE_CHAIN left{}, right{};
  // One line per right edge (lines `h` high, 30 apart, starting at x=100).
  // `gap_after`: an extra gap above that line (-1: none).
  Column(const std::vector<int>& rights, int h = 20, int gap_after = -1) {
    int bottom = 100;
    for (size_t i = 0; i < rights.size(); ++i) {
      // Nodes are counted at a pitch of 14, so a right edge of 500 gives 404 / 14 = 28 of them.
      // The division drops the remainder, hence the last node's right side is set to the exact
      // edge afterwards.
      const int count = (rights[i] - 100 + 4) / 14;
      LAYOUT_LINE* l = p.Line(100, bottom, count, 10, h);
      bottom += 30 + (static_cast<int>(i) == gap_after ? 15 : 0);
      l->last_node->own_box.right = static_cast<int16_t>(rights[i]);
      lines.push_back(l);
    }
    LAYOUT_NODE* below = nullptr;
    for (LAYOUT_LINE* l : lines) {
      l->first_node->chain_flag = 1;
      l->first_node->chain_next = below;
      if (below) below->chain_prev = l->first_node;
      below = l->first_node;
    }
    EXPECT_EQ(line_chain_follow_links(lines[0], &left), 1);
    EXPECT_EQ(line_chain_right_edges(&left, &right), 1);
  }
  ~Column() {
    line_chain_release(&left);
    line_chain_release(&right);
  }
};

TEST(SegmentLineChain, CutsAtParagraphGapsOnly) {
  struct Case {
    const char* what;
    std::vector<int> rights;
    int gap_after;
    std::vector<std::pair<int, int>> segments;
  } cases[] = {
      {"one edge", {500, 500, 500, 500}, -1, {{0, 3}}},
      {"a short line in the middle is a step out and back", {500, 500, 500, 300, 500, 500}, -1, {{0, 5}}},
      {"a ragged right edge", {500, 300, 480, 320, 500, 300}, -1, {{0, 5}}},
      {"narrower column above", {500, 500, 500, 300, 300, 300}, -1, {{0, 5}}},
      {"paragraph gap above a short last line", {500, 500, 500, 300, 500, 500}, 2, {{0, 2}, {3, 5}}},
      {"paragraph gap on one edge", {500, 500, 500, 500, 500}, 0, {{0, 0}, {1, 4}}},
      {"one line", {400}, -1, {{0, 0}}},
  };
  for (const Case& c : cases) {
    Column col(c.rights, 20, c.gap_after);
    ASSERT_EQ(segment_line_chain(&col.right), 1) << c.what;
    ASSERT_EQ(col.right.segment_count, static_cast<int>(c.segments.size())) << c.what;
    for (size_t i = 0; i < c.segments.size(); ++i) {
      // Segment bounds are inclusive, and entry pointers and indices must agree: entry k of the
      // chain is pool + k.
      EXPECT_EQ(col.right.segments[i].start_entry, col.right.pool + c.segments[i].first) << c.what;
      EXPECT_EQ(col.right.segments[i].end_entry, col.right.pool + c.segments[i].second) << c.what;
      EXPECT_EQ(col.right.segments[i].first, c.segments[i].first) << c.what;
      EXPECT_EQ(col.right.segments[i].last, c.segments[i].second) << c.what;
      EXPECT_EQ(col.right.segments[i].mark, -1);
    }
  }
}

TEST(SegmentLineChain, EndPointsMoveByAFifthOfTheLineHeight) {
  for (auto [h, v] : {std::pair{4, 1}, std::pair{20, 4}}) {
    Column col({500, 500, 500}, h);
    ASSERT_EQ(segment_line_chain(&col.right), 1);
    ASSERT_EQ(col.right.segment_count, 1);
    const CHAIN_SEGMENT& s = col.right.segments[0];
    // The start moves below the middle of the lowest line and the end above the middle of the
    // topmost. For h = 20 they are 100 + 10 - 4 = 106 and 160 + 10 + 4 = 174; for h = 4 the shift
    // is 1, where 4 / 5 in integers would give 0.
    EXPECT_EQ(s.start[1], 100 + h / 2 - v) << h;
    EXPECT_EQ(s.end[1], 160 + h / 2 + v) << h;
    EXPECT_EQ(s.mean_height, h);
    EXPECT_EQ(s.start_entry, col.right.first);
    EXPECT_EQ(s.end_entry, col.right.last);
  }
}

struct TwoChains {
  GrownPage p;
  LINE_CHAIN lower{}, upper{};
  // Three lines from y0 and three from y1, 30 apart, left edges at x0, x1.
  TwoChains(int y0, int y1, int x1 = 100, double stroke1 = 2, int h1 = 20) {
    LAYOUT_LINE* a[3];
    LAYOUT_LINE* b[3];
    for (int i = 0; i < 3; ++i) a[i] = p.Line(100, y0 + 30 * i, 10);
    for (int i = 0; i < 3; ++i) b[i] = p.Line(x1, y1 + 30 * i, 10, 10, h1, 4, stroke1);
    GrownPage::Chain({a[0], a[1], a[2]});
    GrownPage::Chain({b[0], b[1], b[2]});
    EXPECT_EQ(line_chain_follow_links(a[0], &lower), 1);
    EXPECT_EQ(line_chain_follow_links(b[0], &upper), 1);
  }
  ~TwoChains() {
    line_chain_release(&lower);
    line_chain_release(&upper);
  }
};

TEST(MergeLineChains, JoinsOnlyAContinuationAboutALineAbove) {
  struct Case {
    const char* what;
    int y1, x1;
    double stroke1;
    int h1;
    bool merged;
  } cases[] = {
      {"next line spacing above", 190, 100, 2, 20, true},
      {"overlapping chains", 161, 100, 2, 20, false},
      {"gap of two spacings", 220, 100, 2, 20, false},
      {"edge shifted by more than a spacing", 190, 140, 2, 20, false},
      {"much heavier strokes", 190, 100, 4, 20, false},
      {"twice as tall", 190, 100, 2, 41, false},
  };
  // The lower chain has bottoms 100, 130 and 160, so 190 continues its spacing of 30, while 161
  // falls inside its top line (160 to 180) and 220 leaves a step of 60.
  for (const Case& c : cases) {
    TwoChains t(100, c.y1, c.x1, c.stroke1, c.h1);
    ASSERT_EQ(merge_line_chains(&t.lower, &t.upper), 1) << c.what;
    // The call returns 1 whether or not the chains were joined, so absorbed and the counts tell
    // the outcome.
    EXPECT_EQ(t.upper.absorbed == &t.lower, c.merged) << c.what;
    EXPECT_EQ(t.lower.count, c.merged ? 6 : 3) << c.what;
    if (c.merged) {
      EXPECT_EQ(t.upper.count, 0);
      EXPECT_EQ(t.upper.pool, nullptr);
      const auto nodes = Entries(t.lower);
      // Entry 2 is the top of the lower chain and entry 3 the bottom of the upper one. The join
      // has to tie their nodes too, not just the entries.
      EXPECT_EQ(nodes[2]->chain_prev, nodes[3]);
      EXPECT_EQ(nodes[3]->chain_next, nodes[2]);
      EXPECT_EQ(t.lower.fit_needed, 1);
    }
  }
  // An absorbed chain takes no further part.
  TwoChains t(100, 190);
  // Set by hand on the same geometry as the first case, which does join, so the unchanged count of
  // 3 is due to absorbed alone.
  t.upper.absorbed = &t.lower;
  EXPECT_EQ(merge_line_chains_guarded(&t.lower, &t.upper), 1);
  EXPECT_EQ(t.lower.count, 3);
}

}  // namespace
