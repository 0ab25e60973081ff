// Refinement of grown lines: towering nodes, stroke-change cuts, statistics.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/layout_bands.h"
#include "layout/line_refinement.h"
#include "layout_builders.h"

namespace {

// One grown line of letters 10 wide, 15 apart, bottoms on 100, with the
// given blob heights and strokes; the record array has a spare per node.
struct GrownLine {
  // Nodes, blobs and the line point at each other by raw address. A deque keeps its elements in
  // place while it grows at the end; in a vector the first regrowth would leave those pointers
  // dangling.
  std::deque<BLOBNBOX> blobs;
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_LINE* records;
  std::vector<LAYOUT_LINE*> lines;
  // Passed to refine_grown_lines by pointer and comes back as the number of lines after the cuts.
  int32_t count = 1;
  GrownLine(const std::vector<int>& heights, const std::vector<float>& strokes) {
    records = new_layout_lines(static_cast<int32_t>(heights.size()) + 1);
    for (size_t i = 0; i <= heights.size(); ++i) lines.push_back(&records[i]);
    LAYOUT_NODE* prev = nullptr;
    for (size_t i = 0; i < heights.size(); ++i) {
      const int x = 15 * static_cast<int>(i);
      blobs.emplace_back();
      blobs.back().box = BOX16(static_cast<int16_t>(x), 100, static_cast<int16_t>(x + 10),
                               static_cast<int16_t>(100 + heights[i]));
      blobs.back().stroke_width = strokes[i];
      nodes.emplace_back();
      LAYOUT_NODE* n = &nodes.back();
      *n = LAYOUT_NODE{};
      n->blob = &blobs.back();
      SetNodeBox(n, x, 100, x + 10, 100 + heights[i]);
      n->stroke_width = strokes[i];
      n->line = &records[0];
      if (prev)
        prev->next_in_line = n;
      else
        records[0].first_node = n;
      prev = n;
    }
    records[0].last_node = prev;
    records[0].node_count = static_cast<int32_t>(heights.size());
  }
  ~GrownLine() { free_layout_lines(records); }
};

// Sorting the heights shows where the jumps lie. The second case gives 10, 10, 30, 30, 31, 80:
// there is a jump right below 80, so that letter is cut out although 10 to 30 is a jump too. The
// fourth gives 10, 10, 11, 11, 40, 41: the jump lies under two tall letters of nearly equal
// height, and the line stays whole.
TEST(LineRefinement, ToweringNodeTable) {
  struct {
    const char* what;
    std::vector<int> heights;
    bool split;
  } cases[] = {
      {"one jump below the tallest", {10, 11, 40, 10, 12, 11}, true},
      {"two jumps, the first two below", {30, 10, 80, 31, 10, 30}, true},
      {"five nodes never", {10, 11, 40, 10, 12}, false},
      {"jump not at the tallest", {10, 11, 40, 41, 10, 11}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    // Equal strokes rule out a cut at a stroke change, so the heights alone decide the outcome.
    GrownLine g(c.heights, std::vector<float>(c.heights.size(), 2.0f));
    double strokes = 0;
    ASSERT_EQ(refine_grown_lines(&instance, g.lines.data(), &g.count, 6, nullptr, nullptr, 400, 400, false, &strokes),
              1);
    // The sum takes one stroke per node whether or not the line was cut: 12.0 for six nodes, 10.0
    // for five.
    EXPECT_DOUBLE_EQ(strokes, 2.0 * c.heights.size());
    ASSERT_EQ(g.count, c.split ? 2 : 1);
    if (c.split) {
      // Sorted by bottom: both start at 100; find the one-node line.
      LAYOUT_LINE* single = g.lines[0]->node_count == 1 ? g.lines[0] : g.lines[1];
      LAYOUT_LINE* rest = single == g.lines[0] ? g.lines[1] : g.lines[0];
      EXPECT_EQ(single->node_count, 1);
      EXPECT_EQ(single->max_height, *std::max_element(c.heights.begin(), c.heights.end()));
      EXPECT_EQ(single->first_node->line, single);
      EXPECT_EQ(rest->node_count, static_cast<int32_t>(c.heights.size()) - 1);
      EXPECT_EQ(rest->parent_index, -1);
      EXPECT_GE(single->parent_index, 0);
    } else {
      EXPECT_EQ(g.lines[0]->node_count, static_cast<int32_t>(c.heights.size()));
    }
  }
}

// The cases pin the limit from both sides: ten letters before the change leave the line whole,
// eleven allow the cut, and three letters after the change are enough. Heights are all 20, so no
// towering letter interferes.
TEST(LineRefinement, StrokeChangeCutsLongPiecesOnly) {
  struct {
    const char* what;
    int thin, heavy;
    int lines;
  } cases[] = {
      {"12 then 12", 12, 12, 2},
      {"10 then 14: the first piece would be short", 10, 14, 1},
      {"11 then 3: the last piece may be short", 11, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    std::vector<int> heights(c.thin + c.heavy, 20);
    std::vector<float> strokes(c.thin, 2.0f);
    strokes.insert(strokes.end(), c.heavy, 5.0f);
    GrownLine g(heights, strokes);
    ASSERT_EQ(refine_grown_lines(&instance, g.lines.data(), &g.count, c.thin + c.heavy, nullptr, nullptr, 800, 400,
                                 false, nullptr),
              1);
    ASSERT_EQ(g.count, c.lines);
    if (c.lines == 2) {
      LAYOUT_LINE* first = g.lines[0]->box.left == 0 ? g.lines[0] : g.lines[1];
      LAYOUT_LINE* second = first == g.lines[0] ? g.lines[1] : g.lines[0];
      EXPECT_EQ(first->node_count, c.thin);
      EXPECT_EQ(second->node_count, c.heavy);
      // Exact means show that the cut fell on the change itself: one heavy letter among eleven
      // thin ones would already give (11 x 2 + 5) / 12 = 2.25.
      EXPECT_DOUBLE_EQ(first->mean_stroke_width, 2.0);
      EXPECT_DOUBLE_EQ(second->mean_stroke_width, 5.0);
      for (const LAYOUT_NODE* x = second->first_node; x; x = x->next_in_line) EXPECT_EQ(x->line, second);
    }
  }
}

TEST(LineRefinement, BadArguments) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  int32_t count = 1;
  // The first call has neither instance nor lines, the second has an instance but no count; both
  // are refused with -13. Further down, a count of zero makes the null line array acceptable.
  EXPECT_EQ(refine_grown_lines(nullptr, nullptr, &count, 0, nullptr, nullptr, 10, 10, false, nullptr), -13);
  EXPECT_EQ(refine_grown_lines(&instance, nullptr, nullptr, 0, nullptr, nullptr, 10, 10, false, nullptr), -13);
  count = 0;
  EXPECT_EQ(refine_grown_lines(&instance, nullptr, &count, 0, nullptr, nullptr, 10, 10, false, nullptr), 1);
}

// Many grown lines of jittered letters with descenders, a few towering
// pieces and stroke changes: the record array has a spare per node.
struct GrownPage {
  std::deque<BLOBNBOX> blobs;
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_LINE* records = nullptr;
  std::vector<LAYOUT_LINE*> lines;
  int32_t count = 0;
  GrownPage(int line_count, int per_line, uint32_t seed) {
    // The seed makes two pages with equal arguments identical within one build, which the threaded
    // test relies on. The order of the draws matters too: width, coin, then jitter.
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> jitter(-2, 2), coin(0, 19), width(6, 12);
    const int total = line_count * per_line;
    records = new_layout_lines(total + 1);
    for (int i = 0; i <= total; ++i) lines.push_back(&records[i]);
    for (int k = 0; k < line_count; ++k) {
      LAYOUT_LINE* l = &records[count++];
      LAYOUT_NODE* prev = nullptr;
      const int base = 60 + 40 * k;
      for (int i = 0; i < per_line; ++i) {
        const int x = 14 * i, w = width(rng), c = coin(rng);
        // Lines with k % 3 of 0 are level apart from jitter. The others climb in steps of the
        // integer division, at the fiftieth letter by 49 / 20 = 2 or 98 / 20 = 4. Coin 0 hangs the
        // letter 6 lower as a descender.
        const int bottom = base + (k % 3) * i / 20 + jitter(rng) - (c == 0 ? 6 : 0);
        // Coin 1 gives a letter 45 high, taller than the 40 between lines; coins 0, 2, 3 and 4
        // give 21 and the rest 14.
        const int h = c == 1 ? 45 : 14 + (c < 5 ? 7 : 0);
        blobs.emplace_back();
        blobs.back().box = BOX16(static_cast<int16_t>(x), static_cast<int16_t>(bottom), static_cast<int16_t>(x + w),
                                 static_cast<int16_t>(bottom + h));
        // With fifty letters, every fourth line has 26 thinner ones before the heavy stroke
        // starts, enough for a cut by the limits tested above.
        const float stroke = i > per_line / 2 && k % 4 == 0 ? 5.0f : 2.0f + 0.25f * (c % 3);
        blobs.back().stroke_width = stroke;
        nodes.emplace_back();
        LAYOUT_NODE* n = &nodes.back();
        *n = LAYOUT_NODE{};
        n->blob = &blobs.back();
        SetNodeBox(n, x, bottom, x + w, bottom + h);
        n->stroke_width = stroke;
        AppendToLine(l, n, prev);
      }
      l->last_node = prev;
      l->node_count = per_line;
    }
  }
  ~GrownPage() { free_layout_lines(records); }
};

// Lines settled and fitted in bands on threads come out as the one walk's:
// the same lines in the same order, measures, baselines and stroke sum.
TEST(LineRefinement, BandedFitsGiveTheOneWalksLines) {
  double sums[2] = {};
  std::vector<std::vector<double>> seen(2);
  for (int t = 0; t < 2; ++t) {
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.crack_scan_threads = t == 1;
    GrownPage g(60, 50, 7);
    // The page has 60 x 50 = 3000 letters. A single core may leave nothing to divide, so the band
    // count is checked from two cores up, while the comparison of the two runs applies either way.
    if (t == 1 && VKThreadToolsManaged::GetCoreCount() > 1) {
      EXPECT_GT(layout_band_count(&instance, 3000), 1);
    }
    ASSERT_EQ(refine_grown_lines(&instance, g.lines.data(), &g.count, 50, nullptr, nullptr, 800, 2600, false,
                                 &sums[t]),
              1);
    EXPECT_GT(g.count, 60);  // towering pieces and stroke changes split some lines
    for (int32_t i = 0; i < g.count; ++i) {
      const LAYOUT_LINE* l = g.lines[i];
      const LAYOUT_NODE* first = l->first_node;
      // Values are appended in line order, so two swapped lines fail just as a wrong measure does.
      // A line without nodes gives -1 for its first letter.
      seen[t].insert(seen[t].end(),
                     {static_cast<double>(first ? first->blob->box.left : -1), static_cast<double>(first ? first->blob->box.bottom : -1),
                      static_cast<double>(l->box.left), static_cast<double>(l->box.bottom),
                      static_cast<double>(l->box.right), static_cast<double>(l->box.top),
                      static_cast<double>(l->node_count), static_cast<double>(l->mean_height),
                      static_cast<double>(l->max_height), static_cast<double>(l->min_height), l->mean_stroke_width,
                      l->min_stroke_width, l->max_stroke_width, static_cast<double>(l->stacked_column),
                      l->baseline_left, l->baseline_right, l->baseline_middle, l->flat_fit_offset,
                      l->flat_fit_score, l->flat_fit_slope});
    }
  }
  // No tolerance is allowed: sums, baselines and fits must be equal as doubles, so even a rounding
  // difference between the two runs would show.
  EXPECT_EQ(sums[1], sums[0]);
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_GT(sums[0], 0);
}

}  // namespace
