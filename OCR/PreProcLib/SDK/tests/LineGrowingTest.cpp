// Line growing over node links on hand-made regions.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/line_growing.h"
#include "layout_builders.h"

namespace {

// Blobs and nodes live in deques because nodes point to their blobs and to each other:
// emplace_back on a deque leaves existing elements in place, where a vector could move them.
struct Region {
  std::deque<BLOBNBOX> blobs;
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_REGION region{};
  LAYOUT_NODE* Add(int l, int b, int r, int t, double stroke = 2) {
    blobs.emplace_back();
    blobs.back().box = BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r),
                             static_cast<int16_t>(t));
    blobs.back().stroke_width = static_cast<float>(stroke);
    nodes.emplace_back();
    LAYOUT_NODE* n = &nodes.back();
    *n = LAYOUT_NODE{};
    n->blob = &blobs.back();
    n->index = static_cast<int32_t>(nodes.size()) - 1;
    n->stroke_width = stroke;
    SetNodeBox(n, l, b, r, t);
    if (nodes.size() > 1) nodes[nodes.size() - 2].region_next = n;
    region.first_node = &nodes.front();
    return n;
  }
  static void Link(LAYOUT_NODE* a, LAYOUT_NODE* b, int d) {
    // The neighbour is written before the count moves on; the distance goes to the same index and
    // then raises the count, so the two arrays stay parallel. Both directions get the same
    // distance.
    a->neighbours[a->neighbour_count] = b;
    a->neighbour_distances[a->neighbour_count++] = d;
    b->neighbours[b->neighbour_count] = a;
    b->neighbour_distances[b->neighbour_count++] = d;
  }
};

// Line records for one growth run. One per node is enough, since at worst each node becomes a line
// of its own. The pointers in lines only borrow from records, which the destructor frees as one
// block.
struct Grown {
  LAYOUT_LINE* records;
  std::vector<LAYOUT_LINE*> lines;
  int32_t count = 0;
  int32_t largest = 0;
  explicit Grown(int n) {
    records = new_layout_lines(n);
    for (int i = 0; i < n; ++i) lines.push_back(&records[i]);
  }
  ~Grown() { free_layout_lines(records); }
};

TEST(LineGrowing, RowJoinsAndTheLetterAboveStaysApart) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  Region r;
  std::vector<LAYOUT_NODE*> row;
  for (int i = 0; i < 5; ++i) row.push_back(r.Add(15 * i, 0, 15 * i + 10, 20));
  for (int i = 0; i + 1 < 5; ++i) Region::Link(row[i], row[i + 1], 5);
  // The link upward is shorter than those in the row, 1 against 5, so growth by distance alone
  // would pull this letter into the line.
  LAYOUT_NODE* above = r.Add(30, 21, 40, 41);  // straight above, at distance 1
  Region::Link(row[2], above, 1);
  Grown g(static_cast<int>(r.nodes.size()));
  ASSERT_EQ(grow_region_lines(&instance, &r.region, g.lines.data(), &g.count, nullptr, nullptr, 400, &g.largest), 1);
  ASSERT_EQ(g.count, 2);
  EXPECT_EQ(g.largest, 5);
  EXPECT_EQ(row[0]->line, g.lines[0]);
  int n = 0;
  // Starts below the first left edge, 0, so that the strict comparison holds for the first node
  // too.
  int16_t prev = -1;
  for (const LAYOUT_NODE* x = g.lines[0]->first_node; x; x = x->next_in_line, ++n) {
    EXPECT_GT(x->own_box.left, prev);
    prev = x->own_box.left;
  }
  EXPECT_EQ(n, 5);
  EXPECT_EQ(above->line, g.lines[1]);
  EXPECT_EQ(g.lines[1]->first_node, above);
  EXPECT_EQ(above->next_in_line, nullptr);
}

TEST(LineGrowing, StrokeAndDistanceTable) {
  struct {
    const char* what;
    double stroke_b;
    int bottom_b, height_b, distance;
    int cjk;
    bool joined;
  } cases[] = {
      {"like letters, near", 2, 0, 20, 5, 0, true},
      {"strokes 2 and 5.5, one bottom, one height", 5.5, 0, 20, 5, 0, true},
      {"strokes 2 and 5.5, bottoms 4 apart", 5.5, 4, 20, 5, 0, false},
      {"strokes 2 and 5.5, height ratio 0.8", 5.5, 0, 16, 5, 0, false},
      {"far link", 2, 0, 20, 30, 0, false},
      {"far link in CJK mode", 2, 0, 20, 30, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.cjk_mode = c.cjk;
    Region r;
    LAYOUT_NODE* a = r.Add(0, 0, 10, 20);
    LAYOUT_NODE* b = r.Add(15, c.bottom_b, 25, c.bottom_b + c.height_b, c.stroke_b);
    // The boxes stand 5 apart in each case (10 to 15); only the stored link distance changes, so
    // the far cases are decided by the link and not by the boxes.
    Region::Link(a, b, c.distance);
    Grown g(2);
    ASSERT_EQ(grow_region_lines(&instance, &r.region, g.lines.data(), &g.count, nullptr, nullptr, 400, &g.largest), 1);
    EXPECT_EQ(a->line == b->line, c.joined);
    EXPECT_EQ(g.count, c.joined ? 1 : 2);
  }
}

TEST(LineGrowing, BadArgumentsAndEmptyRegion) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  LAYOUT_REGION empty{};
  Grown g(1);
  // A null instance is answered with -13. An empty region is a success with no lines, and a null
  // output for the largest line is accepted.
  EXPECT_EQ(grow_region_lines(nullptr, &empty, g.lines.data(), &g.count, nullptr, nullptr, 10, nullptr), -13);
  EXPECT_EQ(grow_region_lines(&instance, &empty, g.lines.data(), &g.count, nullptr, nullptr, 10, nullptr), 1);
  EXPECT_EQ(g.count, 0);
}

}  // namespace
