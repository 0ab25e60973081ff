/*
 * Checks the score that compares two bilevel images, from 0 for equal images to 2 for inverse
 * ones. Small drawings with a score worked out by hand go through Score, which also verifies that
 * swapping the images changes nothing. The expected values follow 1 - (agreeing - differing) /
 * area of the larger image, with the smaller image centred on the larger.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ccmain/matrix_match.h"
#include "bilevel_art.h"
#include "ccstruct/bitmap_image.h"

namespace {

using bilevel_art::Draw;
using bilevel_art::Solid;

float Score(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  BITMAP_IMAGE x(nullptr), y(nullptr);
  Draw(&x, a);
  Draw(&y, b);
  float s1 = -1, s2 = -1;
  EXPECT_EQ(1, match_bitmaps(nullptr, &x, &y, &s1));
  EXPECT_EQ(1, match_bitmaps(nullptr, &y, &x, &s2));
  EXPECT_FLOAT_EQ(s1, s2) << "the order of the images changes the score";
  return s1;
}

}  // namespace

TEST(MatrixMatch, ScoresOfEqualInverseAndUnpartneredPixels) {
  std::vector<std::string> glyph = {"..##..", ".#..#.", "#....#", "######", "#....#", "#....#"};
  std::vector<std::string> inverse = glyph;
  for (std::string& row : inverse)
    for (char& c : row) c = c == '#' ? '.' : '#';
  // Pixels outside the overlap count only if they are ink. With 10 x 10 against 6 x 6, 36 pairs
  // agree; 64 ground pixels left over change nothing, giving 0.64, but 64 ink pixels are
  // subtracted, giving 1 + 28 / 100 = 1.28.
  struct Case {
    const char* what;
    std::vector<std::string> a, b;
    float want;
  } cases[] = {
      {"equal", glyph, glyph, 0.0f},
      {"inverse", glyph, inverse, 2.0f},
      {"ground against smaller ground", Solid(10, 10, '.'), Solid(6, 6, '.'), 1.0f - 36.0f / 100},
      {"ground against smaller ink", Solid(10, 10, '.'), Solid(6, 6, '#'), 1.0f + 36.0f / 100},
      {"ink outside the overlap counts against", Solid(10, 10, '#'), Solid(6, 6, '#'), 1.0f - (36.0f - 64) / 100},
  };
  for (const Case& c : cases) EXPECT_NEAR(Score(c.a, c.b), c.want, 1e-6) << c.what;
}

// 7 and 4 wide: x offset 1; 9 and 4 high: offset 2 rows, counted from the
// bottom row up (3 from the top).
TEST(MatrixMatch, CentresTheSmallerImage) {
  const std::vector<std::string> small = {"#...", "....", "....", "...#"};
  std::vector<std::string> big = Solid(7, 9, '.');
  // The corner marks of the small image, at (0, 0) and (3, 3), land on row 3, column 1 and row 6,
  // column 4, so all 16 pairs agree.
  big[3][1] = '#';
  big[6][4] = '#';
  EXPECT_NEAR(Score(big, small), 1.0f - 16.0f / 63, 1e-6);
  std::vector<std::string> shifted = Solid(7, 9, '.');
  // One row too high: this mark falls above the overlap, which covers rows 3 to 6. The sum is 13 -
  // 3 - 1 = 9.
  shifted[2][1] = '#';
  shifted[5][4] = '#';
  // 13 pairs agree, 3 differ, and one ink pixel is left above the overlap.
  EXPECT_NEAR(Score(shifted, small), 1.0f - 9.0f / 63, 1e-6);
}

TEST(MatrixMatch, BadArguments) {
  BITMAP_IMAGE a(nullptr);
  Draw(&a, Solid(3, 3, '#'));
  float score = 5;
  EXPECT_LT(match_bitmaps(nullptr, nullptr, &a, &score), 0);
  EXPECT_LT(match_bitmaps(nullptr, &a, &a, nullptr), 0);
  EXPECT_EQ(score, 5);
  // Two images without pixels have zero area to divide by, yet they must count as equal and score
  // 0.
  BITMAP_IMAGE empty(nullptr), empty2(nullptr);
  Draw(&empty, {});
  Draw(&empty2, {});
  EXPECT_EQ(1, match_bitmaps(nullptr, &empty, &empty2, &score));
  EXPECT_EQ(score, 0);
}
