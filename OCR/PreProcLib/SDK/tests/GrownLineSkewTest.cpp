// Skew of grown lines: the slope histogram, the two estimates and the
// deskewed boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/grown_line_skew.h"
#include "layout_builders.h"

namespace {

// Checks skew handling from the smallest step up: the histogram bin of one slope, the choice of
// pieces fitted together, then the whole estimate. The whole estimate runs on SlopedLines, which
// builds lines, nodes and blobs that point at each other and climb by a known slope. The estimate
// must report that slope, level the line boxes and keep the lines in order, or leave the boxes
// alone when no turn is due.
TEST(GrownLineSkew, SlopeBins) {
  // The pairs fit 100 bins per unit of slope with zero at bin 100, so 0.35 gives 100 + 35 = 135.
  // Slopes outside the range land in the end bins 0 and 199.
  const struct {
    float slope;
    int32_t bin;
  } cases[] = {{0.35f, 135}, {0.0f, 100}, {-1.5f, 0}, {-1.0f, 0}, {0.99f, 199}, {3.0f, 199}, {-0.2f, 80}};
  for (const auto& c : cases) EXPECT_EQ(skew_slope_bin(c.slope), c.bin) << c.slope;
}

TEST(GrownLineSkew, PiecesOfOneRowAreFittedTogether) {
  // Boxes read left, bottom, right, top, and the line is 20 tall. A height of 80 is exactly four
  // times that and still passes, while 84 does not. The last box is only about twice as tall but
  // shares a single pixel row.
  struct {
    const char* what;
    BOX16 f;
    bool shared;
  } cases[] = {
      {"beside it, same height", BOX16(200, 2, 300, 22), true},
      {"beside it, 1.5 times as tall", BOX16(200, 0, 300, 30), true},
      {"four times as tall", BOX16(200, 0, 300, 80), true},
      {"more than four times as tall", BOX16(200, 0, 300, 84), false},
      {"starting above the line's top", BOX16(200, 21, 300, 41), false},
      {"rising far above with a sliver shared", BOX16(200, 19, 300, 60), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LAYOUT_LINE l{}, f{};
    l.box = BOX16(0, 0, 100, 20);
    f.box = c.f;
    EXPECT_EQ(lines_share_row(&l, &f), c.shared);
  }
  EXPECT_FALSE(lines_share_row(nullptr, nullptr));
}

// Lines of ten letters (10 x 20, 30 apart) whose bottoms climb by `slope`.
struct SlopedLines {
  // Nodes point to blobs and lines point to nodes, so both are deques: adding at the end never
  // moves the elements already there.
  std::deque<BLOBNBOX> blobs;
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_LINE* records;
  std::vector<LAYOUT_LINE*> lines;
  SlopedLines(int count, double slope) {
    records = new_layout_lines(count);
    for (int i = 0; i < count; ++i) {
      LAYOUT_LINE* l = &records[i];
      LAYOUT_NODE* prev = nullptr;
      for (int j = 0; j < 10; ++j) {
        const int x = 100 + 30 * j;
        // The rise is rounded per letter. At slope 0.02 the first letter (x 100) is raised by 2
        // and the last (x 370) by 7, so the line box is 25 tall.
        const int y = 200 + 60 * i + static_cast<int>(std::lround(slope * x));
        blobs.emplace_back();
        blobs.back().box = BOX16(static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(x + 10),
                                 static_cast<int16_t>(y + 20));
        blobs.back().stroke_width = 2;
        nodes.emplace_back();
        LAYOUT_NODE* n = &nodes.back();
        *n = LAYOUT_NODE{};
        n->blob = &blobs.back();
        SetNodeBox(n, x, y, x + 10, y + 20);
        n->deskewed_box = blobs.back().box;
        n->stroke_width = 2;
        AppendToLine(l, n, prev);
        l->box = l->box.bounding_union(blobs.back().box);
      }
      // The loop never assigns `prev` itself; AppendToLine moves it on, and here it stands for the
      // last letter.
      l->last_node = prev;
      l->node_count = 10;
      l->max_height = l->min_height = l->mean_height = 20;
      l->line_height = 20;
      lines.push_back(l);
    }
  }
  // The records are owned here; `lines` only points into them.
  ~SlopedLines() { free_layout_lines(records); }
};

TEST(GrownLineSkew, EstimatesAndRotation) {
  struct {
    const char* what;
    double slope;
    int cjk;
    bool rotated;
  } cases[] = {
      {"slope 0.02", 0.02, 0, true},
      {"slope -0.03", -0.03, 0, true},
      {"slope 0.001 stays", 0.001, 0, false},
      {"CJK: nothing runs", 0.02, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.cjk_mode = c.cjk;
    SlopedLines s(5, c.slope);
    // Starts at a value no case expects, so the 0 checked below must have been written by the
    // call.
    float used = 99;
    // Five lines of ten letters are 50 nodes of stroke width 2, which matches the 2.0 * 50 and the
    // 50 passed in.
    ASSERT_EQ(estimate_grown_line_skew(&instance, s.lines.data(), 5, 2.0 * 50, 50, false, 3000, 3000, &used), 1);
    if (!c.rotated) {
      EXPECT_EQ(used, 0);
      // Without a turn, the deskewed boxes must still equal the blob boxes.
      for (const LAYOUT_NODE& n : s.nodes) {
        EXPECT_EQ(n.deskewed_box.left, n.blob->box.left);
        EXPECT_EQ(n.deskewed_box.bottom, n.blob->box.bottom);
      }
      continue;
    }
    EXPECT_NEAR(used, c.slope, 0.004);
    for (int i = 0; i < 5; ++i) {
      const LAYOUT_LINE* l = s.lines[i];
      // Before the turn the boxes are 25 tall at slope 0.02 and 28 at -0.03, so a limit of 22
      // fails unless the slope was taken out.
      EXPECT_LE(box_height0(l->box), 22) << i;  // level after the turn
      EXPECT_EQ(l->node_count, 10);
      EXPECT_NEAR(l->max_height, 20, 1);  // a turned box may round a row taller
      if (i) {
        EXPECT_LE(s.lines[i - 1]->box.bottom, l->box.bottom);
      }
    }
  }
}

TEST(GrownLineSkew, BadArguments) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  float used = 1;
  // The call is refused, yet the result is still set to 0, so a caller never reads an old slope.
  EXPECT_EQ(estimate_grown_line_skew(nullptr, nullptr, 0, 0, 0, false, 10, 10, &used), -13);
  EXPECT_EQ(used, 0);
  // Null lines are refused only with a count above zero. With a count of 0 the call succeeds, and
  // the result pointer may be null.
  EXPECT_EQ(estimate_grown_line_skew(&instance, nullptr, 3, 0, 0, false, 10, 10, nullptr), -13);
  EXPECT_EQ(estimate_grown_line_skew(&instance, nullptr, 0, 0, 0, false, 10, 10, nullptr), 1);
}

}  // namespace
