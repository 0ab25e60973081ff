// The skew search's edge pixels, found eight mask bytes at a time, against
// the pixel-by-pixel rule.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Preprocess.h"

namespace {

struct SkewEdgesCase {
  int32_t width;
  int inkPercent;
  bool along;      // right edges (the transposed search) rather than lower ones
  bool lastRow;    // no row below
};

std::vector<int32_t> SkewEdgesByPixel(const std::vector<uint8_t>& row, const std::vector<uint8_t>& below,
                                      const SkewEdgesCase& c) {
  std::vector<int32_t> edges;
  for (int32_t x = 0; x < c.width; ++x) {
    if (!row[size_t(x)]) continue;
    const bool clearNext = c.along ? x + 1 == c.width || !row[size_t(x) + 1] : c.lastRow || !below[size_t(x)];
    if (clearNext) edges.push_back(x);
  }
  return edges;
}

}  // namespace

TEST(SkewEdges, RowEdgesEqualThePixelRule) {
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
      vkimgcor::skew_edge_detail::RowEdges(row.data(), c.lastRow ? nullptr : below.data(), c.width, c.along,
                                           [&](int32_t x) { found.push_back(x); });
      ASSERT_EQ(found, SkewEdgesByPixel(row, below, c))
          << "width " << c.width << " ink " << c.inkPercent << "% along " << c.along << " last " << c.lastRow;
    }
  }
}
