#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/gap_map.h"
#include "words14_builders.h"

namespace unit_GapMapTest {

namespace {

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

// Rows of a block: each row's words are runs of 8-pixel blobs 2 apart.
struct Block {
  TO_TEXT_BLOCK block;
  void AddRow(float x_height, const std::vector<std::pair<int, int>>& words) {
    std::vector<Span> spans;
    for (auto [x, count] : words)
      for (int i = 0; i < count; ++i) spans.push_back({x + 10 * i, x + 10 * i + 8});
    block.row_list.append_element(MakeSpanRow(spans, x_height));
  }
  ~Block() { FreeRowBlobs(&block.row_list); }
};

struct Query {
  int16_t left, right;
  bool table;
};

struct MapCase {
  const char* name;
  int gutter_rows;  // rows with a 40-pixel gutter at x = 98 .. 138
  int plain_rows;   // rows running straight across
  float x_height;
  bool any_tabs;
  std::vector<Query> queries;
};

TEST(GapMap, GuttersShowWhereMostRowsHaveThem) {
  const MapCase cases[] = {
      {"two rows give no map", 2, 0, 10, false, {{100, 130, false}}},
      {"three of four rows", 3, 1, 10, true, {{100, 130, true}, {118, 120, true}, {20, 30, false}, {200, 210, false}}},
      {"five of ten rows is not a majority", 5, 5, 10, false, {{100, 130, false}}},
      {"six of ten rows", 6, 4, 10, true, {{100, 130, true}, {40, 50, false}}},
      {"two of three rows", 2, 1, 10, true, {{100, 130, true}}},
      {"gap under 1.75 x-heights", 4, 0, 30, false, {{100, 130, false}}},
      {"tiny text still maps", 4, 0, 1, true, {{100, 130, true}, {50, 60, false}}},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    Block b;
    for (int i = 0; i < c.gutter_rows; ++i) b.AddRow(c.x_height, {{0, 10}, {138, 10}});
    for (int i = 0; i < c.plain_rows; ++i) b.AddRow(c.x_height, {{0, 24}});
    GAP_MAP map;
    ASSERT_EQ(map.build(&e.instance, &b.block), 1);
    EXPECT_EQ(map.any_tabs != 0, c.any_tabs);
    if (c.gutter_rows + c.plain_rows <= 2) {
      EXPECT_EQ(map.total_rows, 0);
    }
    if (map.map) {
      EXPECT_GE(map.bucket_size, 1);
    }
    for (const Query& q : c.queries) EXPECT_EQ(map.in_table_column(q.left, q.right), q.table) << q.left;
  }
}

TEST(GapMap, GapsOfTwoPixelsNeverCount) {
  Engine e;
  Block b;
  // x-height 0 makes every gap wide, but 2 pixels is a touching pair.
  for (int i = 0; i < 4; ++i) b.AddRow(0.0f, {{0, 5}, {50, 5}});
  GAP_MAP map;
  ASSERT_EQ(map.build(&e.instance, &b.block), 1);
  EXPECT_FALSE(map.any_tabs);
  EXPECT_FALSE(map.in_table_column(0, 100));
}

TEST(GapMap, RebuildingReleasesAndRowsWithoutBoxesAreSkipped) {
  Engine e;
  Block b;
  for (int i = 0; i < 3; ++i) b.AddRow(10, {{0, 10}, {138, 10}});
  b.block.row_list.append_element(new TO_ROW);  // no blob boxes
  GAP_MAP map;
  ASSERT_EQ(map.build(&e.instance, &b.block), 1);
  EXPECT_EQ(map.total_rows, 3);
  EXPECT_EQ(map.min_left, 0);
  EXPECT_EQ(map.max_right, 236);
  EXPECT_EQ(map.bucket_size, 5);
  EXPECT_TRUE(map.in_table_column(100, 101));
  ASSERT_EQ(map.build(&e.instance, &b.block), 1);  // no leak of the first map
  EXPECT_EQ(map.build(nullptr, &b.block), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(map.build(&e.instance, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace

}  // namespace unit_GapMapTest
