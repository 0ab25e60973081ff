// Ruling lines of a page-sized mask: the rows' lines come first, then the
// columns', and the lines are the same whether the columns are searched on
// a thread of their own (several cores) or after the rows (one core), and
// the same as the components of a page-sized mask of the long runs give.
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <random>
#include <vector>

#include "RulingLines.h"

namespace {

// 1500 x 1000 mask: three rules across, two down (one crossing two rules),
// a thick bar that is no line, and specks of text-sized ink.
vkimgcor::InkMask DrawnMask() {
  vkimgcor::InkMask m;
  m.width = 1500;
  m.height = 1000;
  m.px.assign(size_t(m.width) * size_t(m.height), 0);
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) m.px[size_t(y) * size_t(m.width) + size_t(x)] = 1;
  };
  fill(100, 100, 1400, 103);  // across
  fill(100, 500, 1400, 502);
  fill(300, 900, 1200, 904);
  fill(700, 50, 702, 950);    // down, through the first two
  fill(1450, 200, 1453, 800);
  fill(200, 600, 1000, 660);  // too thick to be a line
  std::mt19937 random(7);
  for (int i = 0; i < 400; ++i) {
    const int x = int(random() % 1480), y = int(random() % 980);
    fill(x, y, x + 1 + int(random() % 12), y + 1 + int(random() % 15));
  }
  return m;
}

std::vector<vkimgcor::RulingLine> FindOn(int cpus, const vkimgcor::InkMask& mask) {
  cpu_set_t before, chosen;
  EXPECT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  CPU_ZERO(&chosen);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
    if (CPU_ISSET(cpu, &before)) CPU_SET(cpu, &chosen), ++taken;
  EXPECT_EQ(sched_setaffinity(0, sizeof chosen, &chosen), 0);
  const std::vector<vkimgcor::RulingLine> lines =
      vkimgcor::FindRulingLines(mask, vkimgcor::LineLimits{105, 7});
  sched_setaffinity(0, sizeof before, &before);
  return lines;
}

// The lines as a page-sized mask of the long runs finds them: the mask of
// pixels on a run of at least minLength along x or y, its 8-connected
// components labelled in order of their first run, kept where long and thin.
std::vector<vkimgcor::RulingLine> MaskedLines(const vkimgcor::InkMask& mask, const vkimgcor::LineLimits& limits) {
  const int32_t w = mask.width, h = mask.height;
  std::vector<vkimgcor::RulingLine> lines;
  for (bool horizontal : {true, false}) {
    std::vector<uint8_t> on(mask.px.size(), 0);
    const int32_t along = horizontal ? w : h, across = horizontal ? h : w;
    for (int32_t a = 0; a < across; ++a)
      for (int32_t i = 0; i < along;) {
        auto at = [&](int32_t k) { return horizontal ? size_t(a) * w + size_t(k) : size_t(k) * w + size_t(a); };
        if (!mask.px[at(i)]) { ++i; continue; }
        int32_t j = i;
        while (j < along && mask.px[at(j)]) ++j;
        if (j - i >= limits.minLength)
          for (int32_t k = i; k < j; ++k) on[at(k)] = 1;
        i = j;
      }
    std::vector<vkimgcor::Run> runs;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w;) {
        if (!on[size_t(y) * w + size_t(x)]) { ++x; continue; }
        int32_t e = x;
        while (e < w && on[size_t(y) * w + size_t(e)]) ++e;
        runs.push_back(vkimgcor::Run{y, x, e, 0});
        x = e;
      }
    std::vector<int32_t> parent(runs.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int32_t i) { while (parent[size_t(i)] != i) i = parent[size_t(i)]; return i; };
    for (size_t a = 0; a < runs.size(); ++a)
      for (size_t b = a + 1; b < runs.size() && runs[b].y <= runs[a].y + 1; ++b)
        if (runs[b].y == runs[a].y + 1 && runs[b].x0 <= runs[a].x1 && runs[a].x0 <= runs[b].x1) {
          const int32_t ra = root(int32_t(a)), rb = root(int32_t(b));
          parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
        }
    std::vector<int32_t> label(runs.size(), -1), first;
    for (size_t i = 0; i < runs.size(); ++i) {
      const int32_t r = root(int32_t(i));
      if (label[size_t(r)] < 0) label[size_t(r)] = int32_t(first.size()), first.push_back(int32_t(i));
      runs[i].label = label[size_t(r)];
    }
    std::vector<vkimgcor::Component> comps(first.size());
    for (const vkimgcor::Run& r : runs) {
      comps[size_t(r.label)].box.Add(vkimgcor::Rect{r.x0, r.y, r.x1, r.y + 1});
      comps[size_t(r.label)].pixels += r.x1 - r.x0;
    }
    std::vector<int32_t> slot(comps.size(), -1);
    const size_t before = lines.size();
    for (size_t i = 0; i < comps.size(); ++i) {
      const vkimgcor::Component& c = comps[i];
      const int32_t length = horizontal ? c.box.W() : c.box.H(), thick = horizontal ? c.box.H() : c.box.W();
      if (length < limits.minLength) continue;
      if ((c.pixels + length - 1) / length > limits.maxThickness || thick > limits.maxThickness + length / 28) continue;
      slot[i] = int32_t(lines.size() - before);
      vkimgcor::RulingLine line;
      line.box = c.box;
      line.horizontal = horizontal;
      line.thickness = int32_t(std::max<int64_t>(1, c.pixels / length));
      lines.push_back(line);
    }
    for (const vkimgcor::Run& r : runs)
      if (slot[size_t(r.label)] >= 0) lines[before + size_t(slot[size_t(r.label)])].pixels.push_back(r);
  }
  return lines;
}

void ExpectSameLines(const std::vector<vkimgcor::RulingLine>& got, const std::vector<vkimgcor::RulingLine>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].horizontal, want[i].horizontal);
    EXPECT_EQ(got[i].thickness, want[i].thickness);
    EXPECT_EQ(got[i].box.l, want[i].box.l);
    EXPECT_EQ(got[i].box.t, want[i].box.t);
    EXPECT_EQ(got[i].box.r, want[i].box.r);
    EXPECT_EQ(got[i].box.b, want[i].box.b);
    ASSERT_EQ(got[i].pixels.size(), want[i].pixels.size());
    for (size_t k = 0; k < want[i].pixels.size(); ++k) {
      const vkimgcor::Run &a = got[i].pixels[k], &b = want[i].pixels[k];
      ASSERT_TRUE(a.y == b.y && a.x0 == b.x0 && a.x1 == b.x1 && a.label == b.label) << "run " << k;
    }
  }
}

TEST(RulingLines, SameLinesInTheSameOrderOnOneCoreAndOnSeveral) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "needs two cores";
  const vkimgcor::InkMask mask = DrawnMask();
  const std::vector<vkimgcor::RulingLine> one = FindOn(1, mask), several = FindOn(CPU_COUNT(&allowed), mask);
  ASSERT_EQ(one.size(), 5u);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(one[i].horizontal, i < 3) << i;
  EXPECT_EQ(one[0].box.t, 100);
  EXPECT_EQ(one[3].box.l, 700);
  ExpectSameLines(several, one);
}

struct MaskCase {
  const char* name;
  int32_t width, height;
  // x0, y0, x1, y1 of each inked block
  std::vector<std::array<int32_t, 4>> blocks;
  int specks;  // random text-sized ink
};

TEST(RulingLines, LinesAreThoseOfTheMaskOfLongRuns) {
  const vkimgcor::LineLimits limits{105, 7};
  std::vector<MaskCase> cases = {
      {"empty", 301, 203, {}, 0},
      {"rules and specks", 1500, 1000,
       {{100, 100, 1400, 103},
        {100, 500, 1400, 502},
        {700, 50, 702, 950},
        {1450, 200, 1453, 800},
        {200, 600, 1000, 660}},
       400},
      // Lines on every edge, in the last row and column, and a width that
      // is no multiple of eight.
      {"edges", 1003, 707, {{0, 0, 1003, 2}, {0, 705, 1003, 707}, {0, 0, 3, 707}, {1001, 0, 1003, 707}}, 50},
      // Just long enough and one short, both ways.
      {"lengths", 640, 480, {{10, 10, 115, 12}, {10, 30, 114, 32}, {200, 40, 202, 145}, {220, 40, 222, 144}}, 0},
      // A grid whose rules cross, touch end to end and run side by side.
      {"grid", 900, 900,
       {{50, 50, 850, 53}, {50, 250, 850, 253}, {50, 450, 850, 452}, {50, 850, 850, 853}, {50, 50, 53, 853},
        {300, 50, 302, 853}, {303, 50, 305, 853}, {849, 50, 852, 853}, {400, 600, 520, 603}, {520, 600, 700, 603}},
       100},
      // Solid ink: every row and column one long run.
      {"solid", 260, 240, {{0, 0, 260, 240}}, 0},
      // Columns whose long runs start and end on different rows (a stair).
      {"stair", 500, 600, {{100, 10, 101, 200}, {101, 20, 102, 210}, {102, 30, 103, 220}, {103, 5, 104, 400}}, 30},
  };
  // A rule drawn with a slight slope: steps of 60 pixels, one row down each.
  MaskCase sloped{"sloped", 1200, 500, {}, 80};
  for (int step = 0; step < 18; ++step) {
    sloped.blocks.push_back({40 + 60 * step, 100 + step, 100 + 60 * step, 102 + step});
    sloped.blocks.push_back({300 + step, 100 + 20 * step, 302 + step, 120 + 20 * step});
  }
  cases.push_back(sloped);
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    vkimgcor::InkMask m;
    m.width = c.width;
    m.height = c.height;
    m.px.assign(size_t(m.width) * size_t(m.height), 0);
    for (const auto& b : c.blocks) {
      ASSERT_TRUE(b[0] >= 0 && b[1] >= 0 && b[2] <= c.width && b[3] <= c.height) << b[0] << "," << b[1];
      for (int32_t y = b[1]; y < b[3]; ++y)
        std::fill(m.Row(y) + b[0], m.Row(y) + b[2], uint8_t(1));
    }
    std::mt19937 random(11);
    for (int i = 0; i < c.specks; ++i) {
      const int32_t x = int32_t(random() % uint32_t(c.width - 12)), y = int32_t(random() % uint32_t(c.height - 15));
      const int32_t x1 = x + 1 + int32_t(random() % 12), y1 = y + 1 + int32_t(random() % 15);
      for (int32_t yy = y; yy < y1; ++yy) std::fill(m.Row(yy) + x, m.Row(yy) + x1, uint8_t(1));
    }
    const std::vector<vkimgcor::RulingLine> want = MaskedLines(m, limits);
    ExpectSameLines(vkimgcor::FindRulingLines(m, limits), want);
    ExpectSameLines(FindOn(1, m), want);
    // Rows cut into bands, some edges through the lines.
    for (const size_t bands : {size_t(1), size_t(3), size_t(8), size_t(c.height)}) {
      SCOPED_TRACE(bands);
      ExpectSameLines(vkimgcor::FindRulingLines(m, limits, bands), want);
    }
  }
}

}  // namespace

namespace {

// The column scan pixel by pixel: a run opens on ink and closes on paper or
// at the bottom.
std::vector<vkimgcor::rulinglines_detail::ColumnRun> ColumnRunsByPixel(const vkimgcor::InkMask& m, int32_t minLength) {
  std::vector<vkimgcor::rulinglines_detail::ColumnRun> found;
  for (int32_t x = 0; x < m.width; ++x) {
    int32_t start = -1;
    for (int32_t y = 0; y <= m.height; ++y) {
      const bool ink = y < m.height && m.Row(y)[x];
      if (ink && start < 0) start = y;
      if (!ink && start >= 0) {
        if (y - start >= minLength) found.push_back({x, start, y});
        start = -1;
      }
    }
  }
  return found;
}

}  // namespace

TEST(RulingLines, ColumnRunsEqualThePixelByPixelScan) {
  struct Case {
    int32_t w, h, minLength, inkPercent, streakPercent;
  };
  // Widths about the sixteen-column step, runs to the last row, lengths
  // exactly at the limit, bytes above 1, and limits of 0 and 1; a negative
  // streak share draws runs about the limit instead.
  const Case cases[] = {{1, 1, 1, 100, 0},     {1, 50, 5, 90, 0},     {15, 40, 3, 60, 0},   {16, 40, 3, 60, 10},
                        {17, 40, 4, 70, 10},   {33, 100, 20, 50, 30}, {64, 64, 0, 20, 0},   {47, 30, 1, 50, 5},
                        {1654, 300, 70, 8, 2}, {500, 400, 30, 97, 50}, {31, 2000, 1500, 99, 90},
                        {60, 300, 10, 0, -1},  {41, 97, 1, 0, -1},    {35, 250, 33, 0, -1}};
  std::mt19937 rng(11);
  for (const Case& c : cases) {
    vkimgcor::InkMask m;
    m.width = c.w;
    m.height = c.h;
    m.px.assign(size_t(c.w) * size_t(c.h), 0);
    for (int32_t x = 0; x < c.w; ++x) {
      // Some columns are streaks: long stretches of ink.
      const bool streak = int(rng() % 100) < c.streakPercent;
      for (int32_t y = 0; y < c.h; ++y)
        if (int(rng() % 100) < (streak ? 99 : c.inkPercent)) m.Row(y)[x] = uint8_t(1 + rng() % 3);
    }
    if (c.streakPercent < 0) {
      // Columns of runs around the limit, starting and ending on and near
      // the rows that are multiples of it, and runs to the last row.
      std::fill(m.px.begin(), m.px.end(), uint8_t(0));
      for (int32_t x = 0; x < c.w; ++x)
        for (int32_t y = x % 7; y < c.h;) {
          const int32_t length = std::max(1, c.minLength - 2 + x % 5 + (y % 3 == 0 ? c.minLength : 0));
          for (int32_t k = y; k < std::min(c.h, y + length); ++k) m.Row(k)[x] = 1;
          y += length + 1 + x % 2;
        }
    }
    std::vector<vkimgcor::rulinglines_detail::ColumnRun> got;
    vkimgcor::rulinglines_detail::LongColumnRunsFound(m, c.minLength, got);
    auto want = ColumnRunsByPixel(m, c.minLength);
    auto order = [](const auto& a, const auto& b) {
      return std::array<int32_t, 3>{a.x, a.y0, a.y1} < std::array<int32_t, 3>{b.x, b.y0, b.y1};
    };
    std::sort(got.begin(), got.end(), order);
    std::sort(want.begin(), want.end(), order);
    ASSERT_EQ(got.size(), want.size()) << c.w << "x" << c.h << " min " << c.minLength;
    for (size_t i = 0; i < got.size(); ++i)
      ASSERT_TRUE(got[i].x == want[i].x && got[i].y0 == want[i].y0 && got[i].y1 == want[i].y1)
          << c.w << "x" << c.h << " min " << c.minLength << " run " << i;
  }
}
