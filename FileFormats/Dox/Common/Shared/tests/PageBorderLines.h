// The four lines of a page border as a page's pixels show them: on each
// side the outermost band of rows or columns holding an unbroken dark run
// over 40 % of the page (text lines and words never make one), with its
// first pixel, its thickness and its colour. For solid borders.
#ifndef VK_DOX_SHARED_TESTS_PAGE_BORDER_LINES_H
#define VK_DOX_SHARED_TESTS_PAGE_BORDER_LINES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace page_border_lines {

struct Line {
  bool found = false;
  int32_t at = 0, width = 0;  // first row or column, and how many
  int32_t rgb[3] = {0, 0, 0};
};

struct Lines {
  Line top, left, right, bottom;
};

// pixel(x, y, rgb) fills rgb with the page's red, green and blue there.
template <typename Pixel>
Lines Find(int32_t width, int32_t height, Pixel pixel) {
  Lines out;
  if (width <= 0 || height <= 0) return out;
  std::vector<uint8_t> dark(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t c[3];
      pixel(x, y, c);
      dark[static_cast<size_t>(y) * width + x] = c[0] + c[1] + c[2] < 650;
    }
  const auto longRow = [&](int32_t y) {
    int32_t run = 0, most = 0;
    for (int32_t x = 0; x < width; ++x) most = std::max(most, run = dark[static_cast<size_t>(y) * width + x] ? run + 1 : 0);
    return most * 10 > width * 4;
  };
  const auto longColumn = [&](int32_t x) {
    int32_t run = 0, most = 0;
    for (int32_t y = 0; y < height; ++y) most = std::max(most, run = dark[static_cast<size_t>(y) * width + x] ? run + 1 : 0);
    return most * 10 > height * 4;
  };
  // The band met first walking from `from` by `step` within half the page.
  const auto band = [&](int32_t from, int32_t step, int32_t size, bool rows) {
    Line line;
    int32_t i = from;
    const auto hit = [&](int32_t k) { return rows ? longRow(k) : longColumn(k); };
    while (i >= 0 && i < size && (i - from) * step < size / 2 && !hit(i)) i += step;
    if (i < 0 || i >= size || (i - from) * step >= size / 2) return line;
    int32_t j = i;
    while (j + step >= 0 && j + step < size && hit(j + step)) j += step;
    line.found = true;
    line.at = std::min(i, j);
    line.width = std::abs(j - i) + 1;
    // The colour of the band's darkest pixel over its middle half (the
    // line's core, where smoothing leaves its own colour).
    int32_t least = 766;
    const int32_t length = rows ? width : height;
    for (int32_t k = length / 4; k < length * 3 / 4; ++k)
      for (int32_t w = line.at; w < line.at + line.width; ++w) {
        uint8_t c[3];
        pixel(rows ? k : w, rows ? w : k, c);
        if (c[0] + c[1] + c[2] >= least) continue;
        least = c[0] + c[1] + c[2];
        for (int n = 0; n < 3; ++n) line.rgb[n] = c[n];
      }
    return line;
  };
  out.top = band(0, 1, height, true);
  out.bottom = band(height - 1, -1, height, true);
  out.left = band(0, 1, width, false);
  out.right = band(width - 1, -1, width, false);
  return out;
}

// Each side drawn where theirs is, its first pixel within 2 px at 96 dpi
// (k = dpi / 96) plus half its thickness (ours is centred on its place),
// its thickness within 2 px at 96 dpi and, when 3 px or more there, its
// colour within 48 a channel (thinner lines are smoothed over their
// neighbours' pixels). Without topAndBottom only the side lines count.
inline void ExpectLike(const Lines& ours, const Lines& theirs, double k, bool topAndBottom = true) {
  const Line* mine[] = {&ours.top, &ours.left, &ours.right, &ours.bottom};
  const Line* lo[] = {&theirs.top, &theirs.left, &theirs.right, &theirs.bottom};
  for (int side = 0; side < 4; ++side) {
    if (!topAndBottom && (side == 0 || side == 3)) continue;
    SCOPED_TRACE("side " + std::to_string(side));
    ASSERT_EQ(mine[side]->found, lo[side]->found);
    if (!lo[side]->found) continue;
    EXPECT_NEAR(mine[side]->at, lo[side]->at, 2 * k + lo[side]->width / 2.0 + 1);
    EXPECT_NEAR(mine[side]->width, lo[side]->width, 2 * k);
    if (lo[side]->width >= 3 * k)
      for (int n = 0; n < 3; ++n) EXPECT_NEAR(mine[side]->rgb[n], lo[side]->rgb[n], 48);
  }
}

}  // namespace page_border_lines

#endif
