/*
 * Builds side profiles of small polygons and checks the segments kept for each side and the values
 * read back from them. A profile is made from one outline and a mask of sides, then queried by
 * position, either as an absolute coordinate or as a distance inwards from the outline's extreme
 * on that side. The cases cover flat, stepped, sloped and hidden edges, the segment limit, and
 * positions with no edge, which read 32767.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "decision_test_support.h"
#include "wordrec/outline_profile.h"

namespace {

using Points = std::vector<std::pair<int, int>>;

// Owns the blob and frees it on destruction, so the pointer from o() is valid only while this
// object lives.
struct Outline {
  CHOP_BLOB* blob;
  explicit Outline(const Points& points) : blob(decision_test::BoxedBlob({classify_test::Ring{points, {}}})) {}
  ~Outline() { classify_test::FreeBlob(blob); }
  const CHOP_OUTLINE* o() const { return blob->first_outline; }
};

TEST(OutlineProfile, RectangleHasOneFlatSegmentPerSide) {
  Outline r({{10, 64}, {50, 64}, {50, 192}, {10, 192}});
  OUTLINE_PROFILE p;
  outline_profile_make(&p, r.o(), PROFILE_LEFT | PROFILE_RIGHT | PROFILE_TOP | PROFILE_BOTTOM);
  // Left and right take a row as position, top and bottom a column. Both ends of an edge count, as
  // rows 64 and 192 show, while row 200 and column 9 lie outside and give 32767 in both forms.
  struct Row {
    int side, position, absolute, relative;
  } rows[] = {
      {PROFILE_LEFT, 100, 10, 0},    {PROFILE_RIGHT, 64, 50, 0},   {PROFILE_RIGHT, 192, 50, 0},
      {PROFILE_TOP, 30, 192, 0},     {PROFILE_BOTTOM, 10, 64, 0},  {PROFILE_BOTTOM, 50, 64, 0},
      {PROFILE_LEFT, 200, 32767, 32767}, {PROFILE_TOP, 9, 32767, 32767},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.absolute, outline_profile_value(&p, row.side, row.position, true)) << row.side << " " << row.position;
    EXPECT_EQ(row.relative, outline_profile_value(&p, row.side, row.position, false)) << row.side << " " << row.position;
  }
  for (int code : {PROFILE_LEFT, PROFILE_RIGHT, PROFILE_TOP, PROFILE_BOTTOM})
    EXPECT_EQ(1, outline_profile_side(&p, code)->count) << code;
}

TEST(OutlineProfile, OnlyMaskedSidesAreBuilt) {
  Outline r({{10, 64}, {50, 64}, {50, 192}, {10, 192}});
  OUTLINE_PROFILE p;
  outline_profile_make(&p, r.o(), PROFILE_RIGHT);
  EXPECT_EQ(1, outline_profile_side(&p, PROFILE_RIGHT)->count);
  EXPECT_EQ(0, outline_profile_side(&p, PROFILE_LEFT)->count);
  // A side left out of the mask reads just like a position outside the outline.
  EXPECT_EQ(32767, outline_profile_value(&p, PROFILE_LEFT, 100, true));
}

TEST(OutlineProfile, OutermostEdgeWinsWithoutSplitting) {
  // A 'c' seen from the right: the arms reach x = 40, the back x = 10.
  Outline c({{0, 0}, {40, 0}, {40, 10}, {10, 10}, {10, 90}, {40, 90}, {40, 100}, {0, 100}});
  OUTLINE_PROFILE p;
  outline_profile_make(&p, c.o(), PROFILE_RIGHT);
  const OUTLINE_PROFILE_SIDE* side = outline_profile_side(&p, PROFILE_RIGHT);
  ASSERT_EQ(3, side->count);
  EXPECT_EQ(0, side->segments[0].from);
  EXPECT_EQ(10, side->segments[0].to);
  EXPECT_EQ(11, side->segments[1].from);  // the back lost the shared rows to both arms
  EXPECT_EQ(89, side->segments[1].to);
  EXPECT_EQ(90, side->segments[2].from);
  EXPECT_EQ(0, outline_profile_value(&p, PROFILE_RIGHT, 5, false));
  // The outline reaches x = 40 and the back lies at x = 10, so the inward distance is 40 - 10 =
  // 30.
  EXPECT_EQ(30, outline_profile_value(&p, PROFILE_RIGHT, 50, false));
  EXPECT_EQ(10, outline_profile_value(&p, PROFILE_RIGHT, 50, true));
  EXPECT_EQ(0, outline_profile_value(&p, PROFILE_RIGHT, 95, false));
}

TEST(OutlineProfile, SlopedEdgesInterpolate) {
  // A triangle: the left side runs from (0, 0) up to (20, 100).
  Outline t({{0, 0}, {40, 0}, {20, 100}});
  OUTLINE_PROFILE p;
  outline_profile_make(&p, t.o(), PROFILE_LEFT | PROFILE_RIGHT);
  // Halfway up, the left edge is at 20 * 50 / 100 = 10 and the right edge at 40 - 10 = 30. Both
  // are 10 inside the extremes 0 and 40.
  EXPECT_EQ(10, outline_profile_value(&p, PROFILE_LEFT, 50, true));
  EXPECT_EQ(10, outline_profile_value(&p, PROFILE_LEFT, 50, false));
  EXPECT_EQ(30, outline_profile_value(&p, PROFILE_RIGHT, 50, true));
  EXPECT_EQ(10, outline_profile_value(&p, PROFILE_RIGHT, 50, false));
}

TEST(OutlineProfile, WidthsSampleEvenlySpacedRows) {
  Outline r({{10, 64}, {50, 64}, {50, 192}, {10, 192}});
  OUTLINE_PROFILE p;
  outline_profile_make(&p, r.o(), PROFILE_LEFT | PROFILE_RIGHT);
  // Each sample takes two entries, the row and then the width, so 20 samples fill 40.
  int32_t out[40];
  outline_profile_widths(&p, 20, out);
  EXPECT_EQ(65, out[0]);
  EXPECT_EQ(70, out[2]);
  // Rows are 128 / 20 = 6.4 apart and cut to whole numbers: sample 2 is 64 + 12.8, giving 76, and
  // sample 19 is 64 + 121.6, giving 185. The first sample is row 65, not the edge row 64.
  EXPECT_EQ(76, out[4]);
  EXPECT_EQ(83, out[6]);
  EXPECT_EQ(185, out[38]);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(40, out[2 * k + 1]) << k;
}

TEST(OutlineProfile, TenSegmentsAtMost) {
  // A staircase whose right side has twelve steps.
  Points ring = {{0, 0}};
  for (int k = 0; k < 12; ++k) {
    // Step k puts a vertical edge at x = 5 + k over rows 10k to 10k + 10.
    ring.push_back({5 + k, 10 * k});
    ring.push_back({5 + k, 10 * k + 10});
  }
  ring.push_back({0, 120});
  Outline s(ring);
  OUTLINE_PROFILE p;
  outline_profile_make(&p, s.o(), PROFILE_RIGHT);
  EXPECT_EQ(10, outline_profile_side(&p, PROFILE_RIGHT)->count);
  // Row 95 lies on step 9, the tenth and last one kept, at x = 5 + 9 = 14. Row 105 belongs to step
  // 10, which found no room, so it reads as having no edge.
  EXPECT_EQ(14, outline_profile_value(&p, PROFILE_RIGHT, 95, true));
  EXPECT_EQ(32767, outline_profile_value(&p, PROFILE_RIGHT, 105, true));
}

TEST(OutlineProfile, HorizontalEdgesAddNothingToUprightSides) {
  // The extra point at x = 30 cuts the bottom into two edges in line. They stay two segments on
  // the bottom side, and column 40 is answered by the second.
  Outline r({{10, 64}, {30, 64}, {50, 64}, {50, 192}, {10, 192}});
  OUTLINE_PROFILE p;
  outline_profile_make(&p, r.o(), PROFILE_LEFT | PROFILE_BOTTOM);
  EXPECT_EQ(1, outline_profile_side(&p, PROFILE_LEFT)->count);
  EXPECT_EQ(2, outline_profile_side(&p, PROFILE_BOTTOM)->count);
  EXPECT_EQ(64, outline_profile_value(&p, PROFILE_BOTTOM, 40, true));
}

}  // namespace
