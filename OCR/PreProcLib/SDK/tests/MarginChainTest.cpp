// Multi-line detection and splitting, and margin chains of line starts, on
// hand-made lines of letter-sized nodes.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/line_merge_test.h"
#include "layout/margin_chains.h"
#include "layout/multi_line.h"
#include "layout_builders.h"

namespace {

// The link is entered on both sides. The distance is written first because the line after it
// raises the count, and both arrays must use the same index.
void LinkNodes(LAYOUT_NODE* a, LAYOUT_NODE* b, int distance) {
  a->neighbour_distances[a->neighbour_count] = distance;
  a->neighbours[a->neighbour_count++] = b;
  b->neighbour_distances[b->neighbour_count] = distance;
  b->neighbours[b->neighbour_count++] = a;
}

// One record holding rows of letters (10 wide, `h` high, 5 apart), as line
// growth leaves them when the leading is tight. Letters of a row are linked
// at distance 5; `break_at` > 0 gives the second row's letters from there a
// heavier stroke and a link of 7, which ends a text line.
struct StackedRows {
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_LINE* records;
  std::vector<LAYOUT_LINE*> lines;
  // Each pair in `rows` is the bottom of a row and its number of letters.
  StackedRows(const std::vector<std::pair<int, int>>& rows, int h = 20, int break_at = 0) {
    records = new_layout_lines(64);
    for (int i = 0; i < 64; ++i) lines.push_back(&records[i]);
    LAYOUT_LINE* l = lines[0];
    LAYOUT_NODE* prev = nullptr;
    for (size_t r = 0; r < rows.size(); ++r) {
      // Starts afresh with each row, so letters are linked as neighbours within their row alone.
      // `prev` runs on across rows and puts all letters into the one line.
      LAYOUT_NODE* before = nullptr;
      for (int j = 0; j < rows[r].second; ++j) {
        nodes.emplace_back();
        LAYOUT_NODE* n = &nodes.back();
        *n = LAYOUT_NODE{};
        SetNodeBox(n, 15 * j, rows[r].first, 15 * j + 10, rows[r].first + h);
        n->stroke_width = (r == 1 && break_at > 0 && j >= break_at) ? 3.5 : 2;
        if (before) LinkNodes(n, before, (r == 1 && break_at > 0 && j == break_at) ? 7 : 5);
        before = n;
        AppendToLine(l, n, prev);
      }
    }
    l->last_node = prev;
    l->node_count = static_cast<int32_t>(nodes.size());
    l->mean_stroke_width = 2;
    line_node_box_update(l);
  }
  ~StackedRows() { free_layout_lines(records); }
};

// Besides the distance between rows, the cases test how much each row holds and how high the whole
// is. Bottoms 0 and 23 with letters 20 high leave a gap of 3, too little, while bottoms 0 and 30
// leave 10. Four letters do not make a second row. Letters 6 high at 0 and 8 give a box from 0 to
// 14, too low to be taken as two lines.
TEST(MultiLine, TestModeTable) {
  struct {
    const char* what;
    std::vector<std::pair<int, int>> rows;
    int h;
    bool multi;
  } cases[] = {
      {"two rows 1.4 line heights apart", {{0, 10}, {30, 10}}, 20, true},
      {"two rows 1.1 line heights apart", {{0, 10}, {23, 10}}, 20, false},
      {"second row of four letters", {{0, 10}, {30, 4}}, 20, false},
      {"one row", {{0, 10}}, 20, false},
      {"box 14 rows high", {{0, 10}, {8, 10}}, 6, false},
      {"three rows", {{0, 10}, {30, 10}, {60, 10}}, 20, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StackedRows s(c.rows, c.h);
    EXPECT_EQ(line_is_multi_line(s.lines[0]), c.multi);
  }
  EXPECT_FALSE(line_is_multi_line(nullptr));
}

TEST(MultiLine, SplitGivesOneLinePerRowAndTakesOutTheDropCapital) {
  StackedRows s({{0, 10}, {30, 10}}, 20, 5);
  // A drop capital spanning both rows, in front of them.
  s.nodes.emplace_back();
  LAYOUT_NODE* cap = &s.nodes.back();
  *cap = LAYOUT_NODE{};
  SetNodeBox(cap, -30, 0, -5, 50);
  cap->stroke_width = 6;
  cap->line = s.lines[0];
  // The capital is put in front of the chain by hand, so the first node, the count and the box all
  // have to be brought up to date before the split. The box then reaches from -30 to 145 and from
  // 0 to 50.
  cap->next_in_line = s.lines[0]->first_node;
  s.lines[0]->first_node = cap;
  s.lines[0]->node_box = BOX16();
  line_node_box_update(s.lines[0]);
  int32_t count = 1;
  const int32_t h1 = 52, w1 = 200;
  // The lengths given in the call must match these vectors. The line box is 50 high and 175 wide,
  // so 54 rows and 200 columns are enough; the next test passes 20 for both and is refused.
  std::vector<int32_t> rows(h1 + 2), cols(w1), hist(h1 + 2), peaks(4);
  std::vector<LAYOUT_NODE*> scratch(32), removed(32);
  int32_t removed_count = 0;
  ASSERT_TRUE(split_multi_line(s.lines.data(), 0, &count, scratch.data(), 32, rows.data(), cols.data(), hist.data(),
                               removed.data(), &removed_count, peaks.data(), h1 + 2, w1, false));
  // The source record is emptied and keeps its place, and the pieces go into the records behind
  // it. That is why the count ends at 4 for three lines of text.
  EXPECT_EQ(s.lines[0]->first_node, nullptr);
  ASSERT_EQ(removed_count, 1);
  EXPECT_EQ(removed[0], cap);
  // A node taken out is reported in the array, flagged, and detached from its line, so nothing
  // leads from it back to the emptied record.
  EXPECT_EQ(cap->removed, 1);
  EXPECT_EQ(cap->line, nullptr);
  // Row one whole; row two cut where stroke and spacing change.
  ASSERT_EQ(count, 4);
  const int expect_nodes[] = {10, 5, 5};
  const int expect_bottom[] = {0, 30, 30};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    LAYOUT_LINE* l = s.lines[1 + i];
    int n = 0;
    // Lower than the left edge of any letter here, so the first comparison passes and the later
    // ones prove that lefts strictly increase.
    int16_t prev_left = -32767;
    for (LAYOUT_NODE* x = l->first_node; x; x = x->next_in_line) {
      EXPECT_EQ(x->line, l);
      EXPECT_EQ(x->own_box.bottom, expect_bottom[i]);
      EXPECT_GT(x->own_box.left, prev_left);
      prev_left = x->own_box.left;
      if (!x->next_in_line) {
        EXPECT_EQ(l->last_node, x);
      }
      ++n;
    }
    EXPECT_EQ(n, expect_nodes[i]);
    EXPECT_EQ(l->node_box.bottom, expect_bottom[i]);
    EXPECT_EQ(l->node_box.top, expect_bottom[i] + 20);
  }
  // The cut lies before letter 5 of the second row, where the stroke goes from 2 to 3.5 and the
  // link from 5 to 7. Letter 4 ends at 15 x 4 + 10 = 70 and letter 5 starts at 75.
  EXPECT_EQ(s.lines[2]->node_box.right, 70);
  EXPECT_EQ(s.lines[3]->node_box.left, 75);
}

TEST(MultiLine, ShortBuffersAreRefused) {
  StackedRows s({{0, 10}, {30, 10}});
  int32_t count = 1;
  std::vector<int32_t> rows(20), cols(20), hist(20), peaks(4);
  std::vector<LAYOUT_NODE*> scratch(32);
  EXPECT_FALSE(split_multi_line(s.lines.data(), 0, &count, scratch.data(), 32, rows.data(), cols.data(),
                                hist.data(), nullptr, nullptr, peaks.data(), 20, 20, false));
  // A refused call must leave the line as it was: same count, nodes still in place.
  EXPECT_EQ(count, 1);
  EXPECT_NE(s.lines[0]->first_node, nullptr);
  EXPECT_FALSE(split_multi_line(nullptr, 0, &count, scratch.data(), 32, rows.data(), cols.data(), hist.data(),
                                nullptr, nullptr, peaks.data(), 20, 20, false));
}

// The chain is given out of order with lefts 50, 10, 30 and must come out as 10, 30, 50. The mark
// is 3 high and sits near the top of the letters, so it is anchored on the letter behind it and
// left out of the tall mean: (20 + 20) / 2 = 20, where counting it would give about 14.
TEST(LineServices, SortAnchorsFrontMarks) {
  LAYOUT_LINE line{};
  LAYOUT_NODE a{}, b{}, quote{};
  SetNodeBox(&a, 50, 0, 60, 20);
  SetNodeBox(&quote, 10, 16, 14, 19);
  SetNodeBox(&b, 30, 0, 40, 20);
  line.first_node = &a;
  a.next_in_line = &quote;
  quote.next_in_line = &b;
  line.mean_stroke_width = 2;
  line_sort_nodes(&line);
  EXPECT_EQ(line.first_node, &quote);
  EXPECT_EQ(quote.next_in_line, &b);
  EXPECT_EQ(b.next_in_line, &a);
  EXPECT_EQ(line.last_node, &a);
  EXPECT_EQ(line.tall_mean_height, 20);
  EXPECT_EQ(quote.anchor_node, &b);
  EXPECT_EQ(b.anchor_node, nullptr);
  LAYOUT_LINE empty{};
  // Old values are planted in a line without nodes to show that the sort resets them rather than
  // returning early.
  empty.last_node = &a;
  empty.tall_mean_height = 5;
  line_sort_nodes(&empty);
  EXPECT_EQ(empty.last_node, nullptr);
  EXPECT_EQ(empty.tall_mean_height, 0);
}

// A link of 5 is accepted and one of 13 refused; at 11 the two letters must also agree in height,
// stroke and bottom. A ratio of 18 / 30 = 0.6 passes as a small letter beside a capital, while 24
// / 30 = 0.8 fits neither that nor equal height.
TEST(LineServices, NodesContinueLine) {
  struct {
    const char* what;
    int link;  // 0: not linked
    int ha, hb;
    double stroke_b;
    int bottom_b;
    bool same;
  } cases[] = {
      {"close link", 5, 30, 30, 2, 0, true},
      {"no link", 0, 30, 30, 2, 0, false},
      {"link past the threshold + 2", 13, 30, 30, 2, 0, false},
      {"near the threshold, same height", 11, 30, 30, 2, 0, true},
      {"near the threshold, x-height beside a capital", 11, 30, 18, 2, 0, true},
      {"near the threshold, 0.8 of the height", 11, 30, 24, 2, 0, false},
      {"near the threshold, strokes 1.5 apart", 11, 30, 30, 3.5, 0, false},
      {"near the threshold, bottoms 4 apart", 11, 30, 30, 2, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BLOBNBOX ba, bb;
    ba.box = BOX16(0, 0, 10, static_cast<int16_t>(c.ha));
    bb.box = BOX16(20, static_cast<int16_t>(c.bottom_b), 30, static_cast<int16_t>(c.bottom_b + c.hb));
    LAYOUT_NODE a{}, b{};
    a.blob = &ba;
    b.blob = &bb;
    a.stroke_width = 2;
    b.stroke_width = c.stroke_b;
    // The distance that counts is the one stored in the link: the boxes stay 10 apart in every
    // case, and without a link the answer is no.
    if (c.link) LinkNodes(&a, &b, c.link);
    EXPECT_EQ(nodes_continue_line(&b, &a), c.same);
  }
}

// Two columns of lines of five letters (10 x 20, 5 apart), lines 30 apart;
// the right column starts `gutter` past the left one's last letter.
struct Columns {
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_LINE* records;
  int lines_per_column;
  Columns(int n_lines, int gutter) : lines_per_column(n_lines) {
    // The records must exist before Line() is called, as it computes addresses in this array: the
    // left column's lines come first, then the right column's.
    records = new_layout_lines(2 * n_lines);
    const int x0[2] = {0, 70 + gutter};
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i < n_lines; ++i) {
        LAYOUT_LINE* l = Line(c, i);
        const int y = 1000 - 30 * i;
        LAYOUT_NODE* prev = nullptr;
        for (int j = 0; j < 5; ++j) {
          nodes.emplace_back();
          LAYOUT_NODE* n = &nodes.back();
          *n = LAYOUT_NODE{};
          SetNodeBox(n, x0[c] + 15 * j, y, x0[c] + 15 * j + 10, y + 20);
          n->line = l;
          n->left_gap = kNoMarginGap;
          if (prev) {
            prev->next_in_line = n;
            LinkNodes(prev, n, 5);
          } else {
            l->first_node = n;
          }
          prev = n;
        }
        l->last_node = prev;
        l->node_count = 5;
        l->mean_height = 20;
        l->line_height = 20;
        l->box = l->node_box = BOX16(x0[c], y, x0[c] + 70, y + 20);
      }
    for (int c = 0; c < 2; ++c)
      for (int i = 0; i + 1 < n_lines; ++i) {
        LAYOUT_LINE *a = Line(c, i), *b = Line(c, i + 1);
        // Lines one above the other are joined in three ways: by the lists of lines, by the link
        // to the other line's start, and by a neighbour link between the starts of 30 - 20 = 10.
        a->below_lines[a->below_count++] = b;
        b->above_lines[b->above_count++] = a;
        a->below_link = b->first_node;
        b->above_link = a->first_node;
        LinkNodes(a->first_node, b->first_node, 10);
      }
    // Gives each right-hand start a neighbour on its left at the gutter's distance; the margin gap
    // is measured from this link.
    for (int i = 0; i < n_lines; ++i) LinkNodes(Line(0, i)->last_node, Line(1, i)->first_node, gutter);
  }
  ~Columns() { free_layout_lines(records); }
  LAYOUT_LINE* Line(int c, int i) { return &records[c * lines_per_column + i]; }
  LAYOUT_NODE* Start(int c, int i) { return Line(c, i)->first_node; }
};

// The flag depends on length and gap together. With letters 20 high, four lines at a gap of 40
// miss it and at 45 get it, since the gap must exceed 2 x 20. Five lines get it at 40 but not at
// 25, and three lines miss it even at 60.
TEST(MarginChains, ChainLengthGapAndColumnEdgeFlag) {
  struct {
    const char* what;
    int lines, gutter;
    int16_t length, gap;
    uint8_t flag;
  } cases[] = {
      {"five lines, gutter 40", 5, 40, 5, 40, 1},
      {"five lines, gutter 25", 5, 25, 5, 25, 0},
      {"four lines, gutter twice the height", 4, 40, 4, 40, 0},
      {"four lines, gutter past twice the height", 4, 45, 4, 45, 1},
      {"three lines never", 3, 60, 3, 60, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Columns page(c.lines, c.gutter);
    int16_t length = 0;
    // Measuring from the second start covers the chain in both directions, and the results are
    // written to each of its starts, not just the one passed in.
    EXPECT_EQ(measure_margin_chain(nullptr, page.Start(1, 1), &length, true), c.gap);
    EXPECT_EQ(length, c.length);
    for (int i = 0; i < c.lines; ++i) {
      const LAYOUT_NODE* s = page.Start(1, i);
      EXPECT_EQ(s->chain_length, c.length);
      EXPECT_EQ(s->chain_min_gap, c.gap);
      EXPECT_EQ(s->chain_flag, c.flag);
      EXPECT_EQ(s->chain_prev, i ? page.Start(1, i - 1) : nullptr);
      EXPECT_EQ(s->chain_next, i + 1 < c.lines ? page.Start(1, i + 1) : nullptr);
    }
    EXPECT_EQ(count_chain_lines_with_gap(nullptr, page.Start(1, 0), static_cast<int16_t>(c.gutter - 1)), c.lines);
  }
}

TEST(MarginChains, NarrowGapIsNoLineStart) {
  Columns page(5, 20);  // 20 < 1.1 x 20
  // Set to a wrong value beforehand, so the 1 below proves that the call writes the length even
  // when it finds no line start and returns 0.
  int16_t length = 7;
  EXPECT_EQ(measure_margin_chain(nullptr, page.Start(1, 2), &length, true), 0);
  EXPECT_EQ(length, 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(page.Start(1, i)->chain_prev, nullptr);
    EXPECT_EQ(page.Start(1, i)->chain_next, nullptr);
  }
  EXPECT_EQ(measure_margin_chain(nullptr, nullptr, &length, true), 0);
}

TEST(MarginChains, MutualStartNamesTheNodeItMet) {
  Columns page(3, 40);
  // Starts out naming an unrelated node; each call must overwrite it, with null when there is no
  // line on that side, as above the top line.
  LAYOUT_NODE* met = page.Start(0, 0);
  EXPECT_EQ(find_mutual_line_start(page.Start(1, 1), true, true, &met), page.Start(1, 0));
  EXPECT_EQ(met, page.Start(1, 0));
  EXPECT_EQ(find_mutual_line_start(page.Start(1, 1), false, true, &met), page.Start(1, 2));
  EXPECT_EQ(met, page.Start(1, 2));
  EXPECT_EQ(find_mutual_line_start(page.Start(1, 0), true, true, &met), nullptr);
  EXPECT_EQ(met, nullptr);
}

TEST(MarginChains, LineBetweenCoveringTheSpanBlocksTheChain) {
  // The line starts of lines 0 and 2 are linked directly, but line 1 (an
  // indented line whose letters cover the span between the two lefts) lies
  // between them.
  Columns page(3, 60);
  LAYOUT_NODE *top = page.Start(1, 0), *bottom = page.Start(1, 2);
  LAYOUT_LINE* mid = page.Line(1, 1);
  // The top start stands 15 further left; the middle line reaches out past
  // it.
  SetNodeBox(top, 115, 1000, 125, 1020);
  // The middle line's box now runs from 100 to 200 and covers the span between the lefts 115 and
  // 130.
  mid->node_box.left = 100;
  LinkNodes(top, bottom, 40);
  // Take the middle line's start out of the graph; the line itself stays.
  LAYOUT_NODE* m0 = mid->first_node;
  // With its start excluded the middle line cannot join the chain itself. It still stands in the
  // top line's below list, and that entry is what blocks the direct link between top and bottom.
  m0->excluded = 1;
  page.Line(1, 0)->below_link = bottom;
  page.Line(1, 2)->above_link = top;
  EXPECT_EQ(find_line_start_across(bottom, true, true), nullptr);
  // Without the middle line in top's below list the two chain directly.
  page.Line(1, 0)->below_count = 0;
  EXPECT_EQ(find_line_start_across(bottom, true, true), top);
}

TEST(MarginChains, CutBothWaysLeavesThreePieces) {
  Columns page(5, 40);
  int16_t length = 0;
  // The chain links come from this measurement, so it has to run before the cut.
  measure_margin_chain(nullptr, page.Start(1, 0), &length, true);
  ASSERT_EQ(length, 5);
  LAYOUT_NODE* mid = page.Start(1, 2);
  EXPECT_EQ(margin_chain_cut(mid, true, true), mid);
  EXPECT_EQ(mid->chain_prev, nullptr);
  EXPECT_EQ(mid->chain_next, nullptr);
  EXPECT_EQ(mid->chain_length, 1);
  EXPECT_EQ(mid->chain_flag, 0);
  EXPECT_EQ(page.Start(1, 1)->chain_next, nullptr);
  EXPECT_EQ(page.Start(1, 3)->chain_prev, nullptr);
  for (int i : {0, 1, 3, 4}) {
    // The pieces are measured anew: five starts cut at the third leave 2, 1 and 2, and the flag
    // that five lines at 40 had earned is cleared everywhere.
    EXPECT_EQ(page.Start(1, i)->chain_length, 2);
    EXPECT_EQ(page.Start(1, i)->chain_flag, 0);
  }
  int16_t len = 0, gap = 0;
  LAYOUT_NODE *end = nullptr, *min_node = nullptr;
  int32_t mean = 0;
  // A null start gives length 0 and the no-gap value rather than a gap of 0, which would read as a
  // measured one.
  margin_chain_stats(nullptr, &len, &end, &min_node, &gap, &mean);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(gap, kNoMarginGap);
  EXPECT_EQ(end, nullptr);
}

// The node starts at 15 and the neighbour ends at -20, hence the gap of 35 across the two small
// marks in between. The marks are passed over if both are anchored on the node. With one left
// unanchored the node is not the start of its line and the gap is 0, unlike a node with nothing on
// its left, which gives kNoMarginGap.
TEST(MarginChains, LeftGapOfANodeBehindFrontMarks) {
  struct {
    const char* what;
    bool both_anchored;
    int16_t gap;
  } cases[] = {
      {"both front marks anchored on it", true, 35},
      {"one front mark not anchored", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LAYOUT_LINE line{};
    LAYOUT_NODE m1{}, m2{}, n{}, left{};
    SetNodeBox(&m1, 0, 16, 4, 20);
    SetNodeBox(&m2, 6, 16, 10, 20);
    SetNodeBox(&n, 15, 0, 35, 20);
    SetNodeBox(&left, -40, 0, -20, 20);
    for (LAYOUT_NODE* x : {&m1, &m2, &n}) x->line = &line;
    line.first_node = &m1;
    m1.next_in_line = &m2;
    m2.next_in_line = &n;
    line.node_count = 3;
    m2.anchor_node = &n;
    m1.anchor_node = c.both_anchored ? &n : nullptr;
    LinkNodes(&n, &left, 35);
    const LAYOUT_NODE* out = nullptr;
    EXPECT_EQ(node_left_gap(&n, &out), c.gap);
    if (c.gap) {
      EXPECT_EQ(out, &left);
    }
  }
  LAYOUT_NODE alone{};
  SetNodeBox(&alone, 0, 0, 10, 20);
  const LAYOUT_NODE* out = &alone;
  EXPECT_EQ(node_left_gap(&alone, &out), kNoMarginGap);
  EXPECT_EQ(out, nullptr);
}

// An anchor counts while both nodes name the same line. Otherwise the call returns null and also
// clears the field, so reading the link can change the node.
TEST(MarginChains, StaleAnchorLinkIsCleared) {
  LAYOUT_LINE a{}, b{};
  LAYOUT_NODE f{}, t{};
  f.line = &a;
  t.line = &b;
  a.first_node = &f;
  f.anchor_node = &t;
  EXPECT_EQ(line_anchor_link(&f), nullptr);
  EXPECT_EQ(f.anchor_node, nullptr);
  t.line = &a;
  f.anchor_node = &t;
  EXPECT_EQ(line_anchor_link(&f), &t);
}

TEST(MarginChains, ColumnEdgeIsNeverBridged) {
  // Line boxes 30 high over nodes 20 high, gutter 25: a line start of each
  // right-hand line. Nine lines form a chain; three do not.
  struct {
    int lines;
    int merged;
  } cases[] = {{9, 0}, {3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    Columns page(c.lines, 25);
    for (int col = 0; col < 2; ++col)
      for (int i = 0; i < c.lines; ++i) {
        LAYOUT_LINE* l = page.Line(col, i);
        // Boxes grow by 5 on both sides, so those of successive lines, 30 apart, just touch.
        l->box.bottom = static_cast<int16_t>(l->box.bottom - 5);
        l->box.top = static_cast<int16_t>(l->box.top + 5);
        l->core_box = l->node_box;
        l->max_height = 20;
        l->mean_stroke_width = 2;
      }
    const int mid = c.lines / 2;
    // The two middle lines are 25 apart in both cases, and the length of the right column's chain
    // decides: nine line starts mark a column edge and refuse the merge, three do not, and then
    // the right record is left without nodes.
    EXPECT_EQ(try_merge_lines_horizontally(&instance, page.Line(0, mid), page.Line(1, mid), 0, 300, 1.0, 2.0),
              c.merged);
    EXPECT_EQ(page.Line(1, mid)->first_node == nullptr, c.merged == 1);
  }
}

}  // namespace
