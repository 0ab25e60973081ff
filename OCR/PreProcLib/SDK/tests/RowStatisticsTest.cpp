#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "row_builders.h"
#include "textord/old_baseline_fitter.h"
#include "textord/repeated_runs.h"
#include "textord/row_statistics.h"
#include "textord/row_xheight.h"

namespace unit_RowStatisticsTest {

namespace {

struct Instance {
  sdk_engine engine;
  sdk_instance instance;
  Instance() { instance.init(&engine); }
};

void AddRows(TO_TEXT_BLOCK* block, const std::vector<float>& offsets) {
  for (float o : offsets) {
    TO_ROW* row = new TO_ROW;
    row->parallel_offset = row->parallel_intercept = o;
    block->row_list.append_element(row);
  }
}

// A row on the baseline y = 0 whose boxes' tops stand at the heights given.
TO_ROW* RowOfHeights(const std::vector<std::pair<int, int>>& heights_and_counts) {
  TO_ROW* row = new TO_ROW;
  int x = 0;
  for (auto [h, n] : heights_and_counts)
    for (int i = 0; i < n; ++i, x += 20) row->blob_list.append_element(MakeBox(x, 0, x + 12, h));
  int32_t breaks[2] = {-1000, 30000};
  double coefficients[3] = {0, 0, 0};
  row->baseline.build(1, breaks, coefficients);
  return row;
}

}  // namespace

TEST(RowSpacing, Table) {
  struct Case {
    std::vector<float> offsets;
    float spacing, size_limit;
  } cases[] = {
      {{300, 260, 221, 180}, 40, 52},  // spacings 40, 39, 41: regular
      {{300, 280, 240, 180}, 33, 0},   // spacings 20, 40, 60: irregular, unchanged
      {{300}, 33, 0},                  // one row keeps the block's sizes
  };
  for (const Case& c : cases) {
    Instance i;
    TO_TEXT_BLOCK block;
    block.row_spacing = 33;
    block.row_size = 45;
    AddRows(&block, c.offsets);
    ASSERT_EQ(1, estimate_row_spacing(&i.instance, &block));
    EXPECT_FLOAT_EQ(c.spacing, block.row_spacing);
    EXPECT_FLOAT_EQ(c.size_limit, block.blob_size_limit);
    EXPECT_LE(block.row_size, c.size_limit ? c.spacing : 45.0f);
    if (c.offsets.size() == 1) {
      EXPECT_EQ(block.row_list.first_row(), block.median_row);
    }
  }
}

TEST(XHeight, PeaksOfXHeightAndAscenders) {
  struct Case {
    std::vector<std::pair<int, int>> heights;
    float x, a;
  } cases[] = {
      {{{20, 30}, {29, 10}}, 20, 9},  // ratio 1.45: a pair
      {{{20, 30}, {40, 10}}, 20, 0},  // ratio 2: no pair, the most frequent height
      {{{31, 25}}, 31, 0},            // capitals only
  };
  for (const Case& c : cases) {
    Instance i;
    i.instance.language_code = 1;  // the plain peak rule
    std::unique_ptr<TO_ROW> row(RowOfHeights(c.heights));
    HISTOGRAM tops, floating;
    ASSERT_EQ(1, tops.init(10, 91));
    ASSERT_EQ(1, floating.init(10, 91));
    fill_row_height_histograms(&i.instance, row.get(), 10, 90, &tops, &floating, 0);
    float x = 0, a = 0;
    EXPECT_GT(find_x_height(&i.instance, &tops, &floating, 10, 90, nullptr, 0, &x, &a, nullptr), 0);
    EXPECT_FLOAT_EQ(c.x, x);
    EXPECT_FLOAT_EQ(c.a, a);
    row->blob_list.clear();
  }
}

TEST(XHeight, DescenderDropNeedsEnoughEvidence) {
  // Evidence 100: ascender tops in range plus descenders at the modal depth
  // must reach 23.
  for (int descenders : {3, 2}) {
    Instance i;
    TO_ROW row;
    row.x_height = 20;
    HISTOGRAM tops;
    ASSERT_EQ(1, tops.init(10, 91));
    tops.add(20, 50);
    tops.add(29, 20);
    for (int k = 0; k < descenders; ++k) row.blob_list.append_element(MakeBox(30 * k, -7, 30 * k + 10, 20));
    int32_t drop = 1;
    ASSERT_EQ(1, find_descender_drop(&i.instance, &row, 100, &tops, &drop, 0));
    EXPECT_EQ(descenders == 3 ? -7 : 0, drop) << descenders;
  }
}

TEST(XHeight, BlockWithoutMeasuresTakesHalfTheRowSize) {
  Instance i;
  TO_TEXT_BLOCK block;
  block.row_size = 30;
  TO_ROW* row = new TO_ROW;  // no boxes: nothing to measure
  int32_t breaks[2] = {0, 100};
  double coefficients[3] = {0, 0, 0};
  row->baseline.build(1, breaks, coefficients);
  block.row_list.append_element(row);
  ASSERT_EQ(1, estimate_block_xheight(&i.instance, &block, nullptr, 0));
  EXPECT_FLOAT_EQ(15, block.block_x_height);
  EXPECT_FLOAT_EQ(15, row->x_height);
  EXPECT_FLOAT_EQ(7.5f, row->ascender_rise);
  EXPECT_FLOAT_EQ(-7.5f, row->descender_drop);
  EXPECT_EQ(-1, row->group_count);
}

TEST(RepeatedRuns, DotsAtAnEvenPitch) {
  struct Case {
    const char* name;
    std::vector<int> lefts;  // dots 4 wide, 4 high
    int groups;
    std::vector<int> ids;
  } cases[] = {
      {"three dots", {0, 10, 20}, 0, {0, 0, 0}},
      {"four dots", {0, 10, 20, 30}, 1, {1, 1, 1, 1}},
      {"two runs", {0, 10, 20, 30, 100, 110, 120, 130}, 2, {1, 1, 1, 1, 2, 2, 2, 2}},
      // Gap 6 with tolerance 3: a gap of 10 ends the run at three.
      {"fourth too far", {0, 10, 20, 34}, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Instance i;
    TO_ROW row;
    std::vector<C_BLOB*> blobs;
    for (int left : c.lefts) {
      BLOBNBOX* b = MakeBox(left, 0, left + 4, 4);
      b->outline_blob = new C_BLOB;  // a blob to compare; no outlines needed without a comparer
      blobs.push_back(b->outline_blob);
      row.blob_list.append_element(b);
    }
    row.group_count = -1;
    i.instance.compare_blobs = [](void*, sdk_instance*, POLY_BLOB*, TEXT_ROW*, POLY_BLOB*, TEXT_ROW*, float* r) {
      *r = 1;
      return 1;
    };
    ASSERT_EQ(1, mark_repeated_runs(&i.instance, &row, nullptr, 20));
    EXPECT_EQ(c.groups, row.group_count) << c.name;
    std::vector<int> ids;
    for (BLOBNBOX* b : Boxes(row.blob_list)) ids.push_back(b->group_id);
    EXPECT_EQ(c.ids, ids) << c.name;
    for (C_BLOB* b : blobs) C_BLOB::destroyer(b);
  }
}

TEST(RepeatedRuns, UnlikeShapesMakeNoRun) {
  Instance i;
  TO_ROW row;
  std::vector<C_BLOB*> blobs;
  for (int left : {0, 10, 20, 30}) {
    BLOBNBOX* b = MakeBox(left, 0, left + 4, 4);
    b->outline_blob = new C_BLOB;
    blobs.push_back(b->outline_blob);
    row.blob_list.append_element(b);
  }
  i.instance.compare_blobs = [](void*, sdk_instance*, POLY_BLOB*, TEXT_ROW*, POLY_BLOB*, TEXT_ROW*, float* r) {
    *r = 9;
    return 1;
  };
  ASSERT_EQ(1, mark_repeated_runs(&i.instance, &row, nullptr, 20));
  EXPECT_EQ(0, row.group_count);
  for (C_BLOB* b : blobs) C_BLOB::destroyer(b);
}

TEST(RepeatedRuns, EmptyRowHasNoRuns) {
  Instance i;
  TO_ROW row;
  row.group_count = -1;
  ASSERT_EQ(1, mark_repeated_runs(&i.instance, &row, nullptr, 20));
  EXPECT_EQ(0, row.group_count);
}

// Boxes that keep sitting a little above their partition's offset: the drift
// follows them and stays a weighted mean of their deltas instead of growing
// with every box.
TEST(OldBaselineFitter, PartitionDriftStaysBounded) {
  Instance i;
  float offsets[6] = {};
  int32_t count = 0;
  float jump = 4;  // deltas below 2 stay in the partition
  EXPECT_EQ(0, choose_partition(&i.instance, 0, -1, jump, offsets, &count));
  for (int k = 0; k < 200; ++k) EXPECT_EQ(0, choose_partition(&i.instance, 1.5f, 0, jump, offsets, &count));
  EXPECT_LE(i.instance.partition_drift, 1.5f);
  EXPECT_GT(i.instance.partition_drift, 1.4f);
  EXPECT_EQ(1, count);
  // A box a full jump and more below opens a new partition.
  EXPECT_EQ(1, choose_partition(&i.instance, -8, 0, jump, offsets, &count));
  EXPECT_EQ(2, count);
}

TEST(RowHeights, SetterTable) {
  struct Case {
    const char* name;
    float x, a, d;  // the row's own measure
    float rx, ra, rd;
    uint8_t flag;
  } cases[] = {
      {"not measured takes the block's", -1, 0, 0, 20, 10, -8, 0},
      {"near the x-height takes the block's", 21, 0, 0, 20, 10, -8, 0},
      {"near the cap height takes the block's, flagged", 30, 0, 0, 20, 10, -8, 1},
      {"a height far from both is a cap height", 45, 0, 0, 30, 15, -12, 1},
      {"an ascender rise scales the drop", 25, 9, 0, 25, 9, -10, 0},
  };
  for (const Case& c : cases) {
    Instance i;
    TO_ROW row;
    row.x_height = c.x;
    row.ascender_rise = c.a;
    row.descender_drop = c.d;
    set_row_heights(&i.instance, &row, 20, 10, -8);
    EXPECT_FLOAT_EQ(c.rx, row.x_height) << c.name;
    EXPECT_FLOAT_EQ(c.ra, row.ascender_rise) << c.name;
    EXPECT_FLOAT_EQ(c.rd, row.descender_drop) << c.name;
    EXPECT_EQ(c.flag, row.row_flags[1]) << c.name;
  }
}

TEST(XHeight, TopValuesKeepTheStrongest) {
  HISTOGRAM h;
  ASSERT_EQ(1, h.init(0, 20));
  int counts[] = {0, 5, 1, 7, 7, 2, 0, 9, 1, 3};
  for (int v = 0; v < 10; ++v) h.add(v, counts[v]);
  int32_t values[4];
  ASSERT_EQ(4, histogram_top_values(&h, 0, 19, values, 4));
  EXPECT_EQ((std::vector<int32_t>{1, 3, 4, 7}), std::vector<int32_t>(values, values + 4));
}

}  // namespace unit_RowStatisticsTest
