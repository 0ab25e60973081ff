// Dashed and dotted rules: found with their pieces bridged, erased from the
// mask; letters whose strokes bridge into thin layers, or line up in a
// column across rows, are no line.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "RulingLines.h"

namespace {

struct Mask {
  vkimgcor::InkMask m;
  Mask(int w, int h) {
    m.width = w;
    m.height = h;
    m.px.assign(size_t(w) * size_t(h), 0);
  }
  void Fill(int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) m.px[size_t(y) * size_t(m.width) + size_t(x)] = 1;
  }
  // A rule of dashes `dash` long, `gap` apart, `thick` across.
  void Dashed(bool horizontal, int at, int from, int to, int dash, int gap, int thick) {
    for (int p = from; p < to; p += dash + gap) {
      const int e = std::min(to, p + dash);
      if (horizontal) Fill(p, at, e, at + thick);
      else Fill(at, p, at + thick, e);
    }
  }
  // A line of "text": letters of stems and bars, stem x-height tall.
  void Text(int x0, int y0, int letters, int xHeight) {
    for (int i = 0; i < letters; ++i) {
      const int x = x0 + i * 9;
      Fill(x, y0, x + 2, y0 + xHeight);
      Fill(x + 5, y0, x + 7, y0 + xHeight);
      Fill(x, y0, x + 7, y0 + 2);
    }
  }
  int64_t Ink() const {
    int64_t n = 0;
    for (uint8_t v : m.px) n += v;
    return n;
  }
};

const vkimgcor::LineLimits kLimits{52, 3};  // 150 dpi
const int kGap = 6;

TEST(BrokenLines, DashedAndDottedRulesAreFoundAndErased) {
  struct Case {
    const char* name;
    int dash, gap, thick;
  } cases[] = {{"dashed", 16, 5, 1}, {"dotted", 1, 2, 1}, {"dots of two", 2, 4, 2}, {"broken hairline", 3, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mask k(600, 400);
    k.Dashed(true, 50, 40, 560, c.dash, c.gap, c.thick);
    k.Dashed(true, 250, 40, 560, c.dash, c.gap, c.thick);
    k.Dashed(false, 40, 50, 252, c.dash, c.gap, c.thick);
    k.Dashed(false, 300, 50, 252, c.dash, c.gap, c.thick);
    k.Text(60, 120, 20, 11);  // a cell's text stays
    Mask alone(600, 400);
    alone.Text(60, 120, 20, 11);
    std::vector<vkimgcor::RulingLine> lines = vkimgcor::FindBrokenLines(k.m, kLimits, kGap);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_TRUE(lines[0].horizontal);
    EXPECT_EQ(lines[0].box.t, 50);
    EXPECT_EQ(lines[0].box.l, 40);
    EXPECT_FALSE(lines[3].horizontal);
    EXPECT_EQ(lines[3].box.l, 300);
    EXPECT_EQ(k.Ink(), alone.Ink());
  }
}

TEST(BrokenLines, TextAndAlignedLettersAreNoLine) {
  Mask k(800, 400);
  for (int row = 0; row < 5; ++row) k.Text(20, 20 + row * 20, 60, 11);  // tight lines of text
  // An "N" in one column from row to row, 6 pixels apart (left-aligned
  // serial numbers): its stems line up, its diagonal lies beside them.
  for (int row = 0; row < 6; ++row) {
    const int y = 20 + row * 22;
    k.Fill(700, y, 702, y + 16);
    k.Fill(710, y, 712, y + 16);
    for (int d = 0; d < 16; ++d) k.Fill(702 + d / 2, y + d, 704 + d / 2, y + d + 1);
  }
  const int64_t before = k.Ink();
  EXPECT_TRUE(vkimgcor::FindBrokenLines(k.m, kLimits, kGap).empty());
  EXPECT_EQ(k.Ink(), before);
}

TEST(BrokenLines, RuleAlongADarkBandIsFound) {
  Mask k(600, 300);
  k.Fill(0, 0, 560, 54);                   // the band at the top edge
  k.Dashed(true, 54, 0, 560, 16, 5, 1);    // the table's top rule touching it
  k.Dashed(false, 0, 0, 250, 16, 5, 1);    // a rule down from inside the band
  k.Dashed(true, 120, 0, 560, 16, 5, 1);
  std::vector<vkimgcor::RulingLine> lines = vkimgcor::FindBrokenLines(k.m, kLimits, kGap);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].box.t, 54);
  EXPECT_EQ(lines[1].box.t, 120);
  EXPECT_FALSE(lines[2].horizontal);
  EXPECT_EQ(lines[2].box.t, 54);  // it begins where the band ends
  EXPECT_EQ(k.m.At(0, 10), 1);    // and the band keeps its ink
}

// A hairline drawn solid in stretches and broken between them (as a
// renderer's thin rule falls on the pixel grid): one line, its pixels the
// ink only, the gaps left as paper.
TEST(BrokenLines, RuleSolidInStretchesIsOneLine) {
  Mask k(600, 300);
  k.Fill(40, 100, 200, 101);
  k.Dashed(true, 100, 200, 230, 1, 1, 1);  // shorter than a rule on its own
  k.Fill(230, 100, 560, 101);
  std::vector<vkimgcor::RulingLine> lines = vkimgcor::FindBrokenLines(k.m, kLimits, kGap);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].box.l, 40);
  EXPECT_EQ(lines[0].box.r, 560);
  int64_t pixels = 0;
  for (const vkimgcor::Run& r : lines[0].pixels) pixels += r.x1 - r.x0;
  EXPECT_EQ(pixels, 160 + 15 + 330);
  EXPECT_EQ(k.Ink(), 0);
}

// A column rule drawn solid a pixel wide in one row of cells and dotted
// in the next, its dots two pixels wide (as a renderer's dotted border
// falls on the pixel grid), the cells' text close beside it: one line,
// the dots' second pixel its own, not ink alongside. A row of the text
// beside it is no line.
TEST(BrokenLines, RuleWithDotsWiderThanItsSolidStretchesIsOneLine) {
  Mask k(400, 300);
  for (int y = 20; y < 260; y += 60) {
    k.Fill(100, y, 101, y + 30);
    for (int d = y + 30; d < y + 60; d += 2) k.Fill(100, d, 102, d + 1);
  }
  for (int row = 0; row < 4; ++row) k.Text(106, 30 + row * 60, 12, 11);
  Mask alone(400, 300);
  for (int row = 0; row < 4; ++row) alone.Text(106, 30 + row * 60, 12, 11);
  std::vector<vkimgcor::RulingLine> lines = vkimgcor::FindBrokenLines(k.m, kLimits, kGap);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].horizontal);
  EXPECT_EQ(lines[0].box.l, 100);
  EXPECT_EQ(lines[0].box.t, 20);
  EXPECT_EQ(lines[0].box.b, 259);
  EXPECT_EQ(k.Ink(), alone.Ink());
}

// The columns are searched down the page itself: each rule down a page is
// found as the same rule across the page turned about its diagonal, with
// the same box, thickness and pixels (rules at the page's edges, astride a
// word of 64 columns, in the last column, beside text).
TEST(BrokenLines, ColumnRulesAreTheRowRulesOfTheTurnedPage) {
  const int w = 331, h = 420;
  Mask k(w, h);
  k.Dashed(false, 0, 0, h, 16, 5, 1);        // down the left edge, top to bottom
  k.Dashed(false, 63, 30, 300, 1, 2, 2);     // dots of two astride a word's end
  k.Dashed(false, 128, 10, 400, 3, 1, 1);    // a broken hairline
  for (int y = 20; y < 380; y += 60) {       // solid and dotted by turns, text beside
    k.Fill(200, y, 201, y + 30);
    for (int d = y + 30; d < y + 60; d += 2) k.Fill(200, d, 202, d + 1);
  }
  k.Dashed(false, w - 1, 40, h, 16, 5, 1);   // the last column, to the bottom edge
  for (int row = 0; row < 5; ++row) k.Text(206, 30 + row * 60, 10, 11);
  Mask t(h, w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) t.m.px[size_t(x) * size_t(h) + size_t(y)] = k.m.At(x, y);
  const std::vector<vkimgcor::RulingLine> down = vkimgcor::FindBrokenLines(k.m, kLimits, kGap);
  const std::vector<vkimgcor::RulingLine> across = vkimgcor::FindBrokenLines(t.m, kLimits, kGap);
  ASSERT_EQ(down.size(), 5u);
  ASSERT_EQ(down.size(), across.size());
  using Pixels = std::set<std::pair<int, int>>;
  for (size_t i = 0; i < down.size(); ++i) {
    SCOPED_TRACE(i);
    const vkimgcor::RulingLine &d = down[i], &a = across[i];
    EXPECT_FALSE(d.horizontal);
    EXPECT_TRUE(a.horizontal);
    EXPECT_EQ(d.box.l, a.box.t);
    EXPECT_EQ(d.box.r, a.box.b);
    EXPECT_EQ(d.box.t, a.box.l);
    EXPECT_EQ(d.box.b, a.box.r);
    EXPECT_EQ(d.thickness, a.thickness);
    Pixels dp, ap;
    for (const vkimgcor::Run& r : d.pixels)
      for (int x = r.x0; x < r.x1; ++x) dp.insert({x, r.y});
    for (const vkimgcor::Run& r : a.pixels)
      for (int x = r.x0; x < r.x1; ++x) ap.insert({r.y, x});
    EXPECT_EQ(dp, ap);
    EXPECT_FALSE(dp.empty());
  }
  EXPECT_EQ(k.Ink(), t.Ink());
}

}  // namespace

// A table of solid rules a row apart with an "i" in every row at the same
// place: dot and stem bridge to the rules above and below, but the rules
// are no pieces of a line down the page, so the letters stay letters.
TEST(BrokenLines, StemsBetweenSolidRulesAreNoLine) {
  Mask k(520, 260);
  for (int row = 0; row < 9; ++row) {
    const int rule = 20 + 27 * row;
    k.Fill(10, rule, 500, rule + 1);
    if (row == 8) break;
    k.Fill(100, rule + 5, 102, rule + 7);   // the dot
    k.Fill(100, rule + 9, 102, rule + 22);  // the stem
  }
  const std::vector<vkimgcor::RulingLine> solid = vkimgcor::FindRulingLines(k.m, kLimits);
  ASSERT_EQ(solid.size(), 9u);
  const int64_t before = k.Ink();
  Mask without(520, 260);
  without.m.px = k.m.px;
  const std::vector<vkimgcor::RulingLine> joined = vkimgcor::FindBrokenLines(without.m, kLimits, kGap);
  EXPECT_FALSE(joined.empty()) << "without the solid rules the stems bridge through them";
  EXPECT_TRUE(vkimgcor::FindBrokenLines(k.m, kLimits, kGap, 0, &solid).empty());
  EXPECT_EQ(k.Ink(), before);  // the rules' ink is back
}
