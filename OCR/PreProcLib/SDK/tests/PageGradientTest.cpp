#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "row_builders.h"
#include "textord/page_gradient.h"

namespace {

struct RowWords {
  int blobs;
  float gradient;
  float error;
};

struct Page {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK_LIST blocks;
  explicit Page(const std::vector<RowWords>& rows) {
    instance.init(&engine);
    TO_TEXT_BLOCK* block = new TO_TEXT_BLOCK;
    for (const RowWords& r : rows) {
      TO_ROW* row = new TO_ROW;
      for (int i = 0; i < r.blobs; ++i) row->blob_list.append_element(MakeBox(10 * i, 0, 10 * i + 5, 10));
      row->line_gradient = r.gradient;
      row->line_error = r.error;
      block->row_list.append_element(row);
    }
    blocks.append_element(block);
  }
};

}  // namespace

TEST(PageGradient, Table) {
  struct Case {
    const char* name;
    std::vector<RowWords> rows;
    float gradient;
  } cases[] = {
      {"rows of three boxes are too small", {{3, 0.1f, 0}, {3, 0.1f, 0}}, 0.0f},
      // Error 0.3 counts 12 times, error 2.5 (ceiling 3) 12 / 3 / 3 = 1 time.
      {"weighted by fit error", {{12, 0.01f, 0.3f}, {12, 0.05f, 2.5f}}, 0.01f},
      // Weighted counts 0 everywhere: every row once; of four entries the third smallest.
      {"every row once when no weight", {{4, 0.04f, 9}, {4, 0.01f, 9}, {4, 0.03f, 9}, {4, 0.02f, 9}}, 0.03f},
      {"no rows", {}, 0.0f},
  };
  for (const Case& c : cases) {
    Page page(c.rows);
    float g = 7, e = 7;
    ASSERT_EQ(1, estimate_page_gradient(&page.instance, &page.blocks, &g, &e)) << c.name;
    EXPECT_FLOAT_EQ(c.gradient, g) << c.name;
  }
}

TEST(PageGradient, EastAsianSteepQuantileIsEstimatedAgainWithHalvedErrors) {
  // Quantile 0.05 over means 0.01 and 0.02; with halved errors the rows of
  // error 1.8 (ceiling 1 after halving) outweigh the steep ones.
  Page page({{9, 0.05f, 0}, {9, 0.05f, 0}, {40, 0.0f, 1.8f}});
  page.instance.cjk_mode = 0;
  float g = 0, e = 0;
  ASSERT_EQ(1, estimate_page_gradient(&page.instance, &page.blocks, &g, &e));
  EXPECT_FLOAT_EQ(0.05f, g);
  page.instance.cjk_mode = 1;
  ASSERT_EQ(1, estimate_page_gradient(&page.instance, &page.blocks, &g, &e));
  EXPECT_FLOAT_EQ(0.0f, g);
}

// Without a row of two or more blob boxes the second list of the blended
// estimate is empty; the plain estimate stands instead of an undefined value.
TEST(PageGradient, BlendedWithNoMultiBlobRowKeepsThePlainEstimate) {
  Page page({{1, 0.02f, 0}, {1, 0.02f, 0}, {1, 0.02f, 0}, {1, 0.02f, 0}});
  page.engine.gradient_min_row_blobs = 1;
  float g = 7, e = 7;
  ASSERT_EQ(1, estimate_page_gradient_blended(&page.instance, &page.blocks, &g, &e));
  EXPECT_FLOAT_EQ(0.02f, g);
  EXPECT_FLOAT_EQ(0.0f, e);
}

TEST(PageGradient, BlendedWeighsSteadyLongRows) {
  Page page({{30, 0.01f, 0.5f}, {30, 0.01f, 0.5f}, {2, 0.2f, 0.1f}, {2, 0.2f, 0.1f}});
  float g = 0, e = 0;
  ASSERT_EQ(1, estimate_page_gradient_blended(&page.instance, &page.blocks, &g, &e));
  EXPECT_NEAR(0.01f, g, 1e-6);
}
