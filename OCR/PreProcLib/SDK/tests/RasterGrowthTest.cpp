// Growth of the page raster: the banded form makes the serial form's links,
// in the same order, on crowded and sparse rasters, with both list limits.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"
#include "layout/raster_growth.h"
#include "layout/threaded_layout_pass.h"

namespace {

// Nodes with blob boxes on a raster whose cell (0, 0) is the page's bottom
// left.
struct Raster {
  int32_t columns, rows;
  BOX16 page;
  std::vector<LAYOUT_NODE> nodes;
  std::vector<BLOBNBOX> blobs;
  std::vector<LAYOUT_NODE*> cells;
  std::vector<LAYOUT_NODE**> node_rows;
  Raster(int32_t c, int32_t r, const std::vector<std::array<int, 4>>& boxes)
      : columns(c), rows(r), page(0, 0, int16_t(c - 1), int16_t(r - 1)), nodes(boxes.size()), blobs(boxes.size()),
        cells(size_t(c) * r, nullptr) {
    for (size_t i = 0; i < boxes.size(); ++i) {
      nodes[i] = LAYOUT_NODE{};
      nodes[i].index = int32_t(i);
      const auto& b = boxes[i];
      blobs[i].box = BOX16(int16_t(b[0]), int16_t(b[1]), int16_t(b[2]), int16_t(b[3]));
      nodes[i].blob = &blobs[i];
    }
    for (int32_t y = 0; y < rows; ++y) node_rows.push_back(&cells[size_t(y) * columns]);
  }
  void Paint(bool limit8) {
    for (auto& n : nodes) paint_raster_node(nullptr, &n, page, node_rows.data(), columns, rows, limit8);
  }
  std::vector<std::vector<std::pair<int, int>>> Links() const {
    std::vector<std::vector<std::pair<int, int>>> v;
    for (const auto& n : nodes) {
      std::vector<std::pair<int, int>> l;
      for (int i = 0; i < n.neighbour_count; ++i) l.emplace_back(n.neighbours[i]->index, n.neighbour_distances[i]);
      v.push_back(l);
    }
    return v;
  }
};

std::vector<std::array<int, 4>> Boxes(int columns, int rows, int count, int size, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::array<int, 4>> boxes;
  for (int i = 0; i < count; ++i) {
    const int w = 1 + int(rng() % unsigned(size)), h = 1 + int(rng() % unsigned(size));
    const int x = int(rng() % unsigned(columns - w)), y = int(rng() % unsigned(rows - h));
    boxes.push_back({x, y, x + w, y + h});
  }
  return boxes;
}

}  // namespace

TEST(RasterGrowth, BandsMakeTheSerialLinksInOrder) {
  struct Case {
    int columns, rows, count, size, distance;
    bool limit8;
    int bands;
  } cases[] = {
      {300, 900, 400, 12, 12, false, 8},
      {300, 900, 3000, 4, 24, false, 5},  // crowded: lists fill up to 14
      {300, 900, 3000, 4, 24, true, 4},   // and to 8
      {200, 1200, 60, 20, 40, false, 6},  // sparse, far rings
      {120, 2000, 300, 6, 2, false, 16},  // one ring
      {120, 2000, 300, 6, 1, false, 16},  // seeding only
      {400, 2600, 900, 10, 64, false, 7},  // the longest path that fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    const auto boxes = Boxes(c.columns, c.rows, c.count, c.size, unsigned(c.count + c.distance));
    Raster serial(c.columns, c.rows, boxes), banded(c.columns, c.rows, boxes);
    serial.Paint(c.limit8);
    // The serial seeding takes its limit from the instance: none, 14.
    ASSERT_EQ(grow_raster_links_serial(nullptr, serial.node_rows.data(), c.columns, c.rows, c.distance, c.limit8), 1);
    bool used = false;
    ASSERT_EQ(grow_raster_links_banded(nullptr, banded.nodes.data(), int32_t(boxes.size()), banded.page, c.columns,
                                       c.rows, c.distance, c.limit8, false, c.bands, &used),
              1);
    ASSERT_TRUE(used);
    const auto a = serial.Links(), b = banded.Links();
    int links = 0;
    size_t longest = 0;
    for (const auto& l : a) {
      links += int(l.size());
      longest = std::max(longest, l.size());
    }
    EXPECT_GT(links, 10);
    printf("distance %d: %d links, longest list %zu\n", c.distance, links, longest);
    EXPECT_EQ(a, b);
  }
}

TEST(RasterGrowth, BandsDeclineWhatTheyCannotGrow) {
  Raster r(100, 150, {{10, 10, 20, 20}, {40, 100, 50, 110}, {10, 60, 90, 65}, {15, 15, 30, 30}});
  bool used = true;
  // Rings past 64 steps, bands under twice the overlap, one band.
  EXPECT_EQ(grow_raster_links_banded(nullptr, r.nodes.data(), 4, r.page, 100, 150, 65, false, false, 4, &used), 1);
  EXPECT_FALSE(used);
  EXPECT_EQ(grow_raster_links_banded(nullptr, r.nodes.data(), 4, r.page, 100, 150, 40, false, false, 8, &used), 1);
  EXPECT_FALSE(used);
  EXPECT_EQ(grow_raster_links_banded(nullptr, r.nodes.data(), 4, r.page, 100, 150, 10, false, false, 1, &used), 1);
  EXPECT_FALSE(used);
  for (const auto& l : r.Links()) EXPECT_TRUE(l.empty());
  EXPECT_EQ(grow_raster_links_banded(nullptr, r.nodes.data(), 4, r.page, 100, 150, 10, false, false, 8, &used), 1);
  EXPECT_TRUE(used);
  // The overlap of the first and the last box comes first, at distance 0.
  ASSERT_GE(r.nodes[0].neighbour_count, 1);
  EXPECT_EQ(r.nodes[0].neighbours[0], &r.nodes[3]);
  EXPECT_EQ(r.nodes[0].neighbour_distances[0], 0);
}
