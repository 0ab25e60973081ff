// Specks in long grown lines and the linked-lines lists.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/grown_line_parts.h"
#include "layout/line_neighbourhoods.h"
#include "layout/line_window_merge.h"
#include "layout_builders.h"

namespace {

// One line of `tall` letters (10 x 31) with `specks` (3 x 3) between them,
// every node linked to the one before; the line box is `width` wide.
struct SpeckLine {
  // A deque keeps its elements in place while growing at the end, which the pointers between
  // nodes, blobs and line depend on. Since nodes also point to the line member, the struct must
  // not be copied or moved.
  std::deque<BLOBNBOX> blobs;
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_LINE line{};
  SpeckLine(int tall, int specks, int width) {
    LAYOUT_NODE* prev = nullptr;
    int x = 0;
    std::vector<bool> kinds;  // letters and specks alternating, then the rest
    // For 11 letters and 12 specks this gives eleven pairs and a last speck, 23 nodes in all.
    for (int t = tall, k = specks; t > 0 || k > 0;) {
      if (t > 0) kinds.push_back(false), --t;
      if (k > 0) kinds.push_back(true), --k;
    }
    for (const bool speck : kinds) {
      const int w = speck ? 3 : 10, h = speck ? 3 : 31;
      blobs.emplace_back();
      nodes.emplace_back();
      LAYOUT_NODE* n = &nodes.back();
      *n = LAYOUT_NODE{};
      n->blob = &blobs.back();
      SetNodeBox(n, x, 0, x + w, h);
      n->deskewed_box = BOX16(static_cast<int16_t>(x), 0, static_cast<int16_t>(x + w), static_cast<int16_t>(h));
      n->stroke_width = speck ? 1 : 3;
      n->line = &line;
      // The link goes into both neighbour lists, with the real gap of 5 as its distance.
      if (prev) {
        prev->next_in_line = n;
        prev->neighbours[prev->neighbour_count] = n;
        prev->neighbour_distances[prev->neighbour_count++] = 5;
        n->neighbours[n->neighbour_count] = prev;
        n->neighbour_distances[n->neighbour_count++] = 5;
      } else {
        line.first_node = n;
      }
      prev = n;
      x += w + 5;
    }
    line.last_node = prev;
    line.node_count = static_cast<int32_t>(nodes.size());
    line.max_height = 31;
    // The width is set apart from the nodes: 11 letters and 12 specks reach just 11 x 15 + 12 x 8
    // - 5 = 256, less than ten heights of 31, so a test of a wide line has to ask for more.
    line.box = BOX16(0, 0, static_cast<int16_t>(width), 31);
  }
};

// The blobs on the list are elements of SpeckLine's deque, so they are taken off it and not freed.
void Release(BLOBNBOX_LIST* list) {
  while (!list->is_empty()) {
    SLINK_ITERATOR it(list);
    it.extract();
  }
}

TEST(GrownLineSmallParts, Table) {
  // Ten heights are 310, so a width of 800 is examined and 300 is not. Of 23 nodes half is 11.5:
  // 12 specks are above that and are removed, 11 are below it and stay. Nine letters and ten
  // specks make the 19 nodes that are too few.
  struct {
    const char* what;
    int tall, specks, width;
    int removed;
  } cases[] = {
      {"half test: 11 letters, 12 specks", 11, 12, 800, 12},
      {"19 nodes are never examined", 9, 10, 800, 0},
      {"more letters than specks", 12, 11, 800, 0},
      {"a box under ten heights wide is not examined", 11, 12, 300, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    SpeckLine s(c.tall, c.specks, c.width);
    LAYOUT_LINE* lines[1] = {&s.line};
    int32_t n = 1;
    BLOBNBOX_LIST removed;
    ASSERT_EQ(remove_grown_line_small_parts(&instance, lines, &n, &removed), 1);
    EXPECT_EQ(removed.length(), c.removed);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(s.line.node_count, c.tall + c.specks - c.removed);
    int seen = 0;
    for (const LAYOUT_NODE* x = s.line.first_node; x; x = x->next_in_line) {
      ++seen;
      // A top of 31 tells a letter from a speck, whose top is 3.
      if (c.removed) {
        EXPECT_EQ(x->own_box.top, 31);
      }
    }
    EXPECT_EQ(seen, s.line.node_count);
    if (c.removed) {
      // Goes through the deque and not the line, since it still holds the nodes that were taken
      // out.
      for (const LAYOUT_NODE& x : s.nodes) {
        if (x.own_box.top == 31) {
          // Kept letters keep only links to letters.
          for (int32_t k = 0; k < x.neighbour_count; ++k) EXPECT_EQ(x.neighbours[k]->own_box.top, 31);
        } else {
          // A removed node belongs to no line, is marked with source_list 3 and has lost its
          // links, so nothing can reach the line through it.
          EXPECT_EQ(x.line, nullptr);
          EXPECT_EQ(x.source_list, 3);
          EXPECT_EQ(x.neighbour_count, 0);
        }
      }
      EXPECT_EQ(s.line.box.top, 31);
      // The smallest height is worked out again once the specks of 3 are gone.
      EXPECT_EQ(s.line.min_height, 31);
    }
    Release(&removed);
  }
}

// The same line that loses 12 specks in the table keeps all 23 nodes in CJK mode, and the call
// still returns 1. A null instance or a null count gives -13.
TEST(GrownLineSmallParts, CjkAndBadArguments) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.cjk_mode = 1;
  SpeckLine s(11, 12, 800);
  LAYOUT_LINE* lines[1] = {&s.line};
  int32_t n = 1;
  EXPECT_EQ(remove_grown_line_small_parts(&instance, lines, &n, nullptr), 1);
  EXPECT_EQ(s.line.node_count, 23);
  EXPECT_EQ(remove_grown_line_small_parts(nullptr, lines, &n, nullptr), -13);
  EXPECT_EQ(remove_grown_line_small_parts(&instance, lines, nullptr, nullptr), -13);
}

TEST(LinkedLines, NearestFirstFourteenAtMost) {
  LAYOUT_LINE line{};
  std::vector<LAYOUT_LINE> others(16);
  // Distances 15 down to 1: the fifteenth closest falls off.
  for (int i = 0; i < 15; ++i) add_linked_line(&line, &others[i], 15 - i);
  // others[i] was added at 15 - i, so others[0] at 15 is the one dropped, and entry i holds
  // others[14 - i] at distance i + 1.
  ASSERT_EQ(line.neighbour_count, 14);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(line.neighbour_distances[i], i + 1);
    EXPECT_EQ(line.neighbour_lines[i], &others[14 - i]);
  }
  // A nearer link moves a listed line forward; a farther one changes nothing.
  add_linked_line(&line, &others[5], 3);  // was at distance 10
  // others[12] is already listed at 3 in entry 2, so the moved line lands behind it in entry 3.
  EXPECT_EQ(line.neighbour_lines[3], &others[5]);
  EXPECT_EQ(line.neighbour_distances[3], 3);
  EXPECT_EQ(line.neighbour_count, 14);
  // The line is listed at 3, so offering it at 12 must neither move it back nor add a second
  // entry.
  add_linked_line(&line, &others[5], 12);
  int listed = 0;
  for (int i = 0; i < 14; ++i) listed += line.neighbour_lines[i] == &others[5];
  EXPECT_EQ(listed, 1);
  // Ties stay behind older entries.
  LAYOUT_LINE fresh{};
  add_linked_line(&fresh, &others[0], 4);
  add_linked_line(&fresh, &others[1], 4);
  EXPECT_EQ(fresh.neighbour_lines[0], &others[0]);
  EXPECT_EQ(fresh.neighbour_lines[1], &others[1]);
}

// Likeness decides just the chaining of the first nodes; the lists of neighbouring lines are
// filled in both cases.
TEST(GrownLineChains, StartsOfUnlikeLinesAreNotChained) {
  struct {
    const char* what;
    int lower_height;
    bool chained;
  } cases[] = {{"alike lines", 20, true}, {"half as tall below", 10, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    LAYOUT_NODE a{}, b{};
    LAYOUT_LINE la{}, lb{};
    // The upper node runs from 40 to 60. The lower one is 20 high when alike and 10 when not,
    // which leaves a gap of 20 or 30.
    SetNodeBox(&a, 0, 40, 10, 60);
    SetNodeBox(&b, 0, 0, 10, c.lower_height);
    a.neighbours[0] = &b;
    a.neighbour_distances[0] = 7;
    a.neighbour_count = 1;
    b.neighbours[0] = &a;
    b.neighbour_distances[0] = 7;
    b.neighbour_count = 1;
    struct {
      LAYOUT_NODE* n;
      LAYOUT_LINE* l;
    } pairs[] = {{&a, &la}, {&b, &lb}};
    for (auto& p : pairs) {
      p.n->line = p.l;
      p.l->first_node = p.l->last_node = p.n;
      p.l->node_count = 1;
      // Each line has one node, so its boxes, heights and strokes are all taken from that node.
      p.l->box = p.l->node_box = BOX16(p.n->own_box.left, p.n->own_box.bottom, p.n->own_box.right, p.n->own_box.top);
      p.l->max_height = p.l->mean_height = p.n->own_box.top - p.n->own_box.bottom;
      p.l->line_height = static_cast<float>(p.l->mean_height);
      p.l->mean_stroke_width = p.l->min_stroke_width = p.l->max_stroke_width = 2;
    }
    LAYOUT_LINE* lines[2] = {&la, &lb};
    prepare_grown_line_chains(&instance, lines, 2);
    EXPECT_EQ(a.chain_next == &b, c.chained);
    EXPECT_EQ(b.chain_prev == &a, c.chained);
    ASSERT_EQ(la.neighbour_count, 1);
    EXPECT_EQ(la.neighbour_lines[0], &lb);
    // The 7 is the distance of the node link, not the gap between the boxes.
    EXPECT_EQ(la.neighbour_distances[0], 7);
    EXPECT_EQ(lb.neighbour_lines[0], &la);
  }
}

// Lines of nodes for the window merge; every line sorted by bottom in `list`.
struct WindowLines {
  // Deques again for stable addresses; list holds the lines in the order they were added, so a
  // caller that needs them sorted by bottom must add them that way.
  std::deque<BLOBNBOX> blobs;
  std::deque<LAYOUT_NODE> nodes;
  std::deque<LAYOUT_LINE> lines;
  std::vector<LAYOUT_LINE*> list;
  // boxes must not be empty, because the means divide by the node count. Strokes are given to blob
  // and node alike.
  LAYOUT_LINE* Add(const std::vector<BOX16>& boxes, double stroke = 2) {
    lines.emplace_back();
    LAYOUT_LINE* l = &lines.back();
    *l = LAYOUT_LINE{};
    LAYOUT_NODE* prev = nullptr;
    int32_t sum = 0, sum_w = 0;
    // Starts far above real heights so that the first piece sets it.
    l->min_height = 1 << 20;
    for (const BOX16& b : boxes) {
      blobs.emplace_back();
      blobs.back().box = b;
      blobs.back().stroke_width = static_cast<float>(stroke);
      nodes.emplace_back();
      LAYOUT_NODE* n = &nodes.back();
      *n = LAYOUT_NODE{};
      n->blob = &blobs.back();
      SetNodeBox(n, b.left, b.bottom, b.right, b.top);
      n->deskewed_box = b;
      n->stroke_width = stroke;
      AppendToLine(l, n, prev);
      l->box = l->box.bounding_union(b);
      const int32_t h = b.top - b.bottom;
      sum += h;
      sum_w += b.right - b.left;
      l->max_height = std::max(l->max_height, h);
      l->min_height = std::min(l->min_height, h);
    }
    l->last_node = prev;
    l->node_count = static_cast<int32_t>(boxes.size());
    // Integer division: a Row of height 20 has heights 20, 21, 20, 21, 20, a sum of 102 and a mean
    // of 20.
    l->mean_height = sum / l->node_count;
    l->mean_width = sum_w / l->node_count;
    l->mean_stroke_width = stroke;
    list.push_back(l);
    return l;
  }
  static void Link(LAYOUT_NODE* a, LAYOUT_NODE* b, int d) {
    a->neighbours[a->neighbour_count] = b;
    a->neighbour_distances[a->neighbour_count++] = d;
    b->neighbours[b->neighbour_count] = a;
    b->neighbour_distances[b->neighbour_count++] = d;
  }
  // Letters 12 wide at a step of 20, so five of them end at 92. Every second one is a pixel
  // taller, which keeps a row from being pieces of one height.
  static std::vector<BOX16> Row(int bottom, int height, int count = 5) {
    std::vector<BOX16> r;
    for (int i = 0; i < count; ++i)
      r.push_back(BOX16(static_cast<int16_t>(20 * i), static_cast<int16_t>(bottom), static_cast<int16_t>(20 * i + 12),
                        static_cast<int16_t>(bottom + height + (i % 2))));
    return r;
  }
};

TEST(LineWindowMerge, Table) {
  // competitor adds a row from 26 to 46, which overlaps the dot at 24 to 28 by 2, while the line
  // under test ends below it. joined is the expected return value; with test_only set it is still
  // 1 although the lines stay as they were.
  struct {
    const char* what;
    std::vector<BOX16> q;
    bool competitor;
    int cjk;
    double q_stroke;
    uint8_t test_only;
    int joined;
  } cases[] = {
      {"a dot over the line joins", {BOX16(42, 24, 46, 28)}, false, 0, 2, 0, 1},
      {"test mode reports and changes nothing", {BOX16(42, 24, 46, 28)}, false, 0, 2, 1, 1},
      {"a single piece six times wider than tall", {BOX16(30, 22, 60, 26)}, false, 0, 2, 0, 0},
      {"four pieces of one height", {BOX16(0, 24, 4, 28), BOX16(10, 24, 14, 28), BOX16(20, 24, 24, 28),
                                     BOX16(30, 24, 34, 28)}, false, 0, 2, 0, 0},
      {"sticking out of the window", {BOX16(125, 24, 129, 28)}, false, 0, 2, 0, 0},
      {"CJK: a thicker stroke than the line", {BOX16(42, 24, 46, 28)}, false, 1, 3, 0, 0},
      {"CJK: a like stroke", {BOX16(42, 24, 46, 28)}, false, 1, 2, 0, 1},
      {"a line above overlaps the dot more", {BOX16(42, 24, 46, 28)}, true, 0, 2, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.cjk_mode = c.cjk;
    WindowLines w;
    LAYOUT_LINE* a = w.Add(WindowLines::Row(0, 20));
    LAYOUT_LINE* q = w.Add(c.q, c.q_stroke);
    if (c.competitor) w.Add(WindowLines::Row(26, 20));
    // Every piece of the candidate is linked to the line's third letter.
    LAYOUT_NODE* target = a->first_node->next_in_line->next_in_line;
    for (LAYOUT_NODE* x = q->first_node; x; x = x->next_in_line) WindowLines::Link(x, target, 4);
    // With h = 20 and a line box of 0 to 92 by 0 to 21, the window is -20 to 112 by -10 to 31. The
    // dot at 42 to 46 is inside, the piece at 125 to 129 outside.
    const int h = a->mean_height;
    const BOX16 window(static_cast<int16_t>(a->box.left - h), static_cast<int16_t>(a->box.bottom - h / 2),
                       static_cast<int16_t>(a->box.right + h), static_cast<int16_t>(a->box.top + h / 2));
    // Read before the call, since a merge empties the candidate line.
    const int32_t q_nodes = q->node_count;
    EXPECT_EQ(merge_lines_in_window(&instance, w.list.data(), static_cast<int32_t>(w.list.size()), 0, 1, window,
                                    3.0 * a->mean_stroke_width, 2, c.test_only),
              c.joined);
    if (c.joined && !c.test_only) {
      EXPECT_EQ(q->first_node, nullptr);
      EXPECT_EQ(a->node_count, 5 + q_nodes);
      EXPECT_EQ(a->last_node->line, a);
      int walked = 0;
      // Walking the list shows that the nodes are really linked in and that node_count was not
      // merely raised.
      for (const LAYOUT_NODE* x = a->first_node; x; x = x->next_in_line) ++walked;
      EXPECT_EQ(walked, 5 + q_nodes);
    } else {
      EXPECT_NE(q->first_node, nullptr);
      EXPECT_EQ(a->node_count, 5);
      EXPECT_EQ(q->first_node->line, q);
    }
  }
  // A null instance gives 0, the same as nothing merged, and not an error code.
  EXPECT_EQ(merge_lines_in_window(nullptr, nullptr, 0, 0, 1, BOX16(), 1, 2, 0), 0);
}

TEST(LineNeighbourhoods, RowPiecesJoinAndListsAreMutual) {
  // Three rows 30 apart, each grown as two pieces of five letters with a
  // word space of 10 between them; a fourth row far below (a gap outlier
  // is not tested here: too few gaps).
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  WindowLines w;
  std::vector<LAYOUT_LINE*> left, right;
  for (int r = 0; r < 3; ++r) {
    // Rows are added from the top down, with bottoms of 100, 70 and 40, so the pass has to put
    // them in order itself.
    const int bottom = 100 - 30 * r;
    left.push_back(w.Add(WindowLines::Row(bottom, 20)));
    std::vector<BOX16> boxes = WindowLines::Row(bottom, 20);
    for (BOX16& b : boxes) {
      // The left piece ends at 92, so a shift of 102 leaves the space of 10 that the links below
      // record.
      b.left = static_cast<int16_t>(b.left + 102);
      b.right = static_cast<int16_t>(b.right + 102);
    }
    right.push_back(w.Add(boxes));
  }
  for (LAYOUT_LINE* l : w.list) l->node_box = l->box;
  for (int r = 0; r < 3; ++r) WindowLines::Link(left[r]->last_node, right[r]->first_node, 10);
  // A copy, because the pass joins and reorders the lines in the array it is given and lowers n
  // from 6 to 3.
  std::vector<LAYOUT_LINE*> lines = w.list;
  int32_t n = static_cast<int32_t>(lines.size());
  int32_t hist[kLineGapBins];
  ASSERT_EQ(link_grown_line_neighbours(&instance, lines.data(), &n, 400, hist), 1);
  ASSERT_EQ(n, 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i]->node_count, 10);
    EXPECT_EQ(lines[i]->box.left, 0);
    // The left piece from 0 to 92 and the right one from 102 to 194 have become one line of ten
    // nodes.
    EXPECT_EQ(lines[i]->box.right, 194);
    if (i) {
      EXPECT_LT(lines[i - 1]->box.bottom, lines[i]->box.bottom);
    }
    for (int32_t k = 0; k < lines[i]->above_count; ++k) {
      const LAYOUT_LINE* m = lines[i]->above_lines[k];
      int back = 0;
      for (int32_t q = 0; q < m->below_count; ++q) back += m->below_lines[q] == lines[i];
      // Exactly one entry back: a missing one would make the lists one-sided, two would be a
      // duplicate.
      EXPECT_EQ(back, 1);
    }
  }
  // The bottom row lists just the next row up, not the top one 60 above it.
  EXPECT_EQ(lines[0]->above_count, 1);
  EXPECT_EQ(lines[0]->above_lines[0], lines[1]);
  EXPECT_EQ(lines[1]->below_count, 1);
  EXPECT_EQ(lines[1]->above_count, 1);
  EXPECT_EQ(lines[2]->above_count, 0);
  EXPECT_EQ(lines[2]->below_lines[0], lines[1]);
  // The link upwards is a node, the first one of the row above, and not the line itself.
  EXPECT_EQ(lines[1]->above_link, lines[2]->first_node);
  EXPECT_EQ(link_grown_line_neighbours(nullptr, lines.data(), &n, 400, nullptr), -13);
}

}  // namespace
