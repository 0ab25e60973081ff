// Glyph images carry each row's nonzero span, and the span is exact: no
// covered pixel outside it, covered pixels at both of its ends.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "FontFace.h"
#include "GlyphCache.h"

namespace {

// Renders 16 characters at three sizes, in two styles, with and without antialiasing and at four
// phases, and holds the spans of each image against its coverage bytes row by row.
TEST(GlyphCache, RowSpansHoldExactlyTheCoveredColumns) {
  const vkdrw::Face* face =
      vkdrw::FaceTable::Instance().Resolve("Liberation Serif", 0, nullptr).face;
  ASSERT_NE(face, nullptr);
  const std::string text = "AWgjiQ%@|.,;_-~o";
  int rows = 0, emptyRows = 0;
  for (double size : {6.0, 25.0, 71.5}) {
    for (uint32_t style : {0u, uint32_t(vkdrw::FontStyleBold | vkdrw::FontStyleItalic)}) {
      for (bool antialias : {true, false}) {
        for (int32_t phase = 0; phase < 4; ++phase) {
          for (char ch : text) {
            const auto image = vkdrw::RenderGlyph(face, style, size, face->Glyph(uint8_t(ch)), phase, antialias);
            ASSERT_TRUE(image);
            if (image->width <= 0 || image->height <= 0) continue;
            // Two entries per row, the first covered column and the column after the last: a row
            // covered in columns 3 to 7 stores 3 and 8.
            ASSERT_EQ(image->spans.size(), size_t(image->height) * 2);
            for (int32_t y = 0; y < image->height; ++y) {
              const uint8_t* row = image->coverage.data() + size_t(y) * size_t(image->width);
              const int32_t first = image->spans[size_t(y) * 2], end = image->spans[size_t(y) * 2 + 1];
              ++rows;
              // A row without coverage has to be stored as 0, 0; equal ends at any other column
              // fail.
              if (first == end) {
                ++emptyRows;
                EXPECT_EQ(first, 0);
              } else {
                ASSERT_LT(first, end);
                ASSERT_LE(end, image->width);
                EXPECT_NE(row[first], 0) << ch << " row " << y;
                EXPECT_NE(row[end - 1], 0) << ch << " row " << y;
              }
              // With the nonzero ends checked above, this makes the span exact. Zeros between the
              // ends are allowed, as between the two legs of 'A'.
              for (int32_t x = 0; x < image->width; ++x)
                if (x < first || x >= end) ASSERT_EQ(row[x], 0) << ch << " row " << y << " column " << x;
            }
          }
        }
      }
    }
  }
  // Images without a size are skipped, so these counts keep the test from passing with nothing
  // compared.
  EXPECT_GT(rows, 1000);
  EXPECT_GT(emptyRows, 0);  // the gap of 'i', ';' and '%' at some size
}

}  // namespace

namespace {

TEST(GlyphCache, RoundHalfAwayMatchesTheLibraryRound) {
  // Ties, both zeros and the neighbours of 0.5. Adding 0.5 to 0.49999999999999994 gives 1.0 in
  // doubles, so a plain floor(x + 0.5) would answer 1 where lround answers 0.
  const double cases[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                          0.5000000000000001, 3.9999999999999996, 1e9 - 0.5, -1e9 + 0.5, 4503599627370495.5,
                          -4503599627370495.5, 1234.25, -1234.75};
  for (double x : cases) EXPECT_EQ(vkdrw::RoundHalfAway(x), std::lround(x)) << x;
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> wide(-2e6, 2e6);
  for (int i = 0; i < 200000; ++i) {
    // Random doubles hardly ever hit a tie, so every other value is a whole number of quarters: 6
    // becomes 1.5 and must round to 2. The cast to int64_t comes before the subtraction because
    // the generator is unsigned and would wrap below zero.
    const double x = i % 2 ? wide(rng) : std::ldexp(double(int64_t(rng() % 8000001) - 4000000), -2);  // quarters
    ASSERT_EQ(vkdrw::RoundHalfAway(x), std::lround(x)) << x;
  }
}

}  // namespace
