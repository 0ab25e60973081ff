// The skew search's edge pixels, found eight mask bytes at a time, against
// the pixel-by-pixel rule; its profile scores, counted a run of edge pixels
// at a time, against the point-by-point count.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "Preprocess.h"

namespace {

// One random row shape. When along is set, the reference rule looks at neither the row below nor
// lastRow.
struct SkewEdgesCase {
  int32_t width;
  int inkPercent;
  bool along;      // right edges (the transposed search) rather than lower ones
  bool lastRow;    // no row below
};

// Reference for RowEdges, giving x positions in rising order. For the row 1 1 0 1 with 1 0 0 1
// below, the right edges are 1 and 3, and the only lower edge is 1.
std::vector<int32_t> SkewEdgesByPixel(const std::vector<uint8_t>& row, const std::vector<uint8_t>& below,
                                      const SkewEdgesCase& c) {
  std::vector<int32_t> edges;
  for (int32_t x = 0; x < c.width; ++x) {
    if (!row[size_t(x)]) continue;
    // The margin tests come first, so neither the pixel past the right end nor a missing row below
    // is read; both count as paper.
    const bool clearNext = c.along ? x + 1 == c.width || !row[size_t(x) + 1] : c.lastRow || !below[size_t(x)];
    if (clearNext) edges.push_back(x);
  }
  return edges;
}

}  // namespace

TEST(SkewEdges, RowEdgesEqualThePixelRule) {
  // Widths sit around multiples of eight to exercise the leftover bytes: 2551 is 318 * 8 + 7. With
  // solid ink, width 16 along has the single edge 15, width 17 has none over an inked row, and all
  // 17 on the last row.
  const SkewEdgesCase cases[] = {{1, 50, false, false},  {8, 50, false, false},  {9, 50, true, false},
                                 {15, 90, false, false}, {16, 100, true, false}, {17, 100, false, false},
                                 {17, 100, false, true}, {33, 10, true, false},  {64, 0, false, false},
                                 {100, 50, false, true}, {2551, 5, false, false}, {2551, 95, true, false},
                                 {2551, 60, false, false}};
  std::mt19937 random(80);
  for (const SkewEdgesCase& c : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<uint8_t> row(size_t(c.width)), below(size_t(c.width));
      for (uint8_t& v : row) v = int(random() % 100) < c.inkPercent ? 1 : 0;
      for (uint8_t& v : below) v = int(random() % 100) < c.inkPercent ? 1 : 0;
      std::vector<int32_t> found;
      // A null row below stands for the last row. The callback collects positions as they are
      // reported, so the comparison checks their order as well as their values.
      vkimgcor::skew_edge_detail::RowEdges(row.data(), c.lastRow ? nullptr : below.data(), c.width, c.along,
                                           [&](int32_t x) { found.push_back(x); });
      ASSERT_EQ(found, SkewEdgesByPixel(row, below, c))
          << "width " << c.width << " ink " << c.inkPercent << "% along " << c.along << " last " << c.lastRow;
    }
  }
}

namespace {

// Reference score: each point is moved back along the slope to a row bin, and the squared bin
// counts are summed. Points lining up at the right slope pile into few bins and score high.
double ScoreByPoint(const std::vector<vkimgcor::skew_edge_detail::EdgePoint>& points, int32_t width, int32_t height,
                    double maxSlope, double slope) {
  // A point shifts by at most about width * maxSlope rows either way, so the profile has this
  // margin at both ends, with 2 spare for rounding. The slope must lie within maxSlope or the
  // index leaves the profile.
  const int32_t offset = int32_t(std::ceil(width * maxSlope)) + 2;
  std::vector<uint32_t> profile(size_t(height) + 2 * size_t(offset) + 2, 0);
  // Slope in 1/65536ths; adding 32768 before the shift rounds to the nearest row. At 0.02 degrees
  // this is 23, so the shift becomes 1 from x = 1425, where 23 * 1425 = 32775 passes one half.
  const int32_t fixed = int32_t(std::lround(slope * 65536.0));
  for (const auto& p : points) ++profile[size_t(int64_t(p.y) - ((int64_t(p.x) * fixed + 32768) >> 16) + offset)];
  double sum = 0;
  for (uint32_t v : profile) sum += double(v) * double(v);
  return sum;
}

}  // namespace

// Scores are compared for exact equality. That works because they are sums of squared whole
// counts, small enough here for a double to hold exactly, so the order of adding does not matter.
TEST(SkewEdges, ProfileScoresEqualThePointByPointCount) {
  constexpr int32_t kWidth = 2551, kHeight = 1703;
  const double maxSlope = std::tan(15.0 * 3.14159265358979323846 / 180.0);
  struct PointsCase {
    const char* name;
    int runLength;  // longest run of edge pixels along a row
    bool transposed;
  };
  const PointsCase cases[] = {{"single pixels", 1, false}, {"short runs", 12, false}, {"long runs", 2000, false},
                              {"transposed", 30, true}};
  // The tiny angles keep whole rows in one bin or split them once, the steep ones break runs
  // often, and -15 reaches the limit that maxSlope sets.
  const double degrees[] = {0, 0.004, -0.004, 0.02, -0.5, 1.37, -7.25, 14.999, -15};
  std::mt19937 random(20);
  for (const PointsCase& c : cases) {
    std::vector<vkimgcor::skew_edge_detail::EdgePoint> points;
    for (int32_t y = 0; y < kHeight; y += 1 + int32_t(random() % 9))
      for (int32_t x = int32_t(random() % 40); x < kWidth;) {
        // The run is cut at the right margin, and the step after it leaves at least one pixel of
        // paper, so runs never merge.
        const int32_t n = std::min<int32_t>(kWidth - x, 1 + int32_t(random() % uint32_t(c.runLength)));
        for (int32_t k = 0; k < n; ++k)
          points.push_back(c.transposed ? vkimgcor::skew_edge_detail::EdgePoint{y, x + k}
                                        : vkimgcor::skew_edge_detail::EdgePoint{x + k, y});
        x += n + 1 + int32_t(random() % 60);
      }
    // Transposed points swap x and y, so the extents swap too; successive points of a run then
    // share x and differ in y.
    const int32_t width = c.transposed ? kHeight : kWidth, height = c.transposed ? kWidth : kHeight;
    std::vector<double> slopes;
    for (double d : degrees) {
      const double slope = std::tan(d * 3.14159265358979323846 / 180.0);
      slopes.push_back(slope);
      EXPECT_EQ(vkimgcor::skew_edge_detail::ProfileScore(points, width, height, maxSlope, slope),
                ScoreByPoint(points, width, height, maxSlope, slope))
          << c.name << " at " << d << " degrees";
    }
    // Counted up to eight slopes a pass: every count from 1 to 9 (9 = 8 + 1).
    for (size_t n = 1; n <= slopes.size(); ++n) {
      // The first n slopes, so that each score must match whatever number of slopes is counted
      // along with it.
      const std::vector<double> some(slopes.begin(), slopes.begin() + long(n));
      const std::vector<double> scores =
          vkimgcor::skew_edge_detail::ProfileScores(points, width, height, maxSlope, some);
      ASSERT_EQ(scores.size(), n);
      for (size_t k = 0; k < n; ++k)
        EXPECT_EQ(scores[k], ScoreByPoint(points, width, height, maxSlope, some[k]))
            << c.name << " at " << degrees[k] << " degrees, " << n << " slopes";
    }
    // Past one pass's eight: 19 slopes (8 + 8 + 3), each scored, and none.
    std::vector<double> many;
    // Runs from -14.5 to 12.5 degrees, inside the 15 that maxSlope allows.
    for (int i = 0; i < 19; ++i) many.push_back(std::tan((-14.5 + 1.5 * i) * 3.14159265358979323846 / 180.0));
    const std::vector<double> manyScores =
        vkimgcor::skew_edge_detail::ProfileScores(points, width, height, maxSlope, many);
    ASSERT_EQ(manyScores.size(), many.size());
    for (size_t k = 0; k < many.size(); ++k)
      EXPECT_EQ(manyScores[k], ScoreByPoint(points, width, height, maxSlope, many[k])) << c.name << " slope " << k;
    EXPECT_TRUE(vkimgcor::skew_edge_detail::ProfileScores(points, width, height, maxSlope, {}).empty());
  }
}
