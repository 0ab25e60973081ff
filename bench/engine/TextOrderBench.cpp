// Text ordering speed goals; prints the measures and exits non-zero on a
// miss: page orientation of 5,000 components at most 100 ms, and the whole
// text ordering (components, rows, words, tidying) of an A4 300-dpi page
// carrying 30,000 specks at most 2 s, with the engine's word making.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../BenchTiming.h"
#include "engine_bench_pages.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "textord/component_finding.h"
#include "textord/page_orientation.h"
#include "textord/page_text_order.h"
#include "textord/row_lists.h"

namespace {

// A rectangle traced anticlockwise on the crack lattice from its top-left.
C_BLOB* Rect(int l, int b, int r, int t) {
  // Four runs of direction codes, stored as multiples of 32, go down, right, up and left, so the
  // path closes where it began. A 10 by 20 rectangle takes 2 * (10 + 20) = 60 steps; the count
  // must fit in an int16_t.
  std::vector<uint8_t> steps;
  auto run = [&](int code, int n) { steps.insert(steps.end(), size_t(n), uint8_t(32 * code)); };
  run(1, t - b);
  run(2, r - l);
  run(3, t - b);
  run(0, r - l);
  CHAIN_OUTLINE* outline = new CHAIN_OUTLINE;
  if (outline->from_directions(ICOORD(int16_t(l), int16_t(t)), steps.data(), int16_t(steps.size())) != 1)
    BenchFail("no outline");
  CHAIN_OUTLINE_LIST list;
  list.append_element(outline);
  return new C_BLOB(&list, 1.0f, 1.0f);
}

// Rows of letters: x-height 20, every third letter an ascender.
double OrientationSeconds(int components) {
  // The engine is built once, outside the measured lambda, while the instance and the components
  // are made afresh in each run and so count towards the time.
  sdk_engine engine;
  return vkbench::Best(5, [&]() {
    sdk_instance instance;
    instance.init(&engine);
    TO_TEXT_BLOCK_LIST blocks;
    TO_TEXT_BLOCK* block = new TO_TEXT_BLOCK;
    block->block_x_height = 20;
    blocks.append_element(block);
    for (int i = 0; i < components; ++i) {
      // A hundred components a row, so 5,000 fill 50 rows. Component 102 lands in row 1, column 2:
      // x = 48, y = 160, height 30. Boxes 10 wide every 14 leave gaps of 4.
      int row = i / 100, column = i % 100;
      int x = 20 + column * 14, y = 100 + row * 60, h = column % 3 == 2 ? 30 : 20;
      block->blob_list.append_element(new BLOBNBOX(Rect(x, y, x + 10, y + h)));
    }
    float orientation = 0, skew = 0;
    int32_t confidence = 0;
    if (estimate_page_orientation(&instance, &blocks, &orientation, &skew, &confidence) != 1) BenchFail("orientation");
    for_each_blob(block->blob_list, release_box_blobs);
  });
}

double SpeckPageSeconds(int specks, size_t* rows_out) {
  cv::Mat ink(3508, 2480, CV_8U, cv::Scalar(0));
  // Baselines run from 300 to 300 + 39 * 75 = 3225, inside the 3508 rows.
  for (int line = 0; line < 40; ++line)
    cv::putText(ink, "many quick brown foxes jump over lazy dogs at noon", cv::Point(200, 300 + line * 75),
                cv::FONT_HERSHEY_DUPLEX, 1.3, cv::Scalar(1), 2, cv::LINE_8);
  // The fixed seed gives the same specks on every execution, which keeps results comparable.
  cv::RNG rng(7);
  for (int i = 0; i < specks; ++i) {
    // The upper bound of uniform is exclusive: s is 1 or 2, and x is at most 2476, so a speck
    // stays on the page. Specks may overlap one another or the text.
    int x = rng.uniform(0, ink.cols - 3), y = rng.uniform(0, ink.rows - 3), s = rng.uniform(1, 3);
    cv::rectangle(ink, cv::Rect(x, y, s, s), cv::Scalar(1), cv::FILLED);
  }
  sdk_engine engine;
  return vkbench::Best(3, [&]() {
    sdk_instance instance;
    instance.init(&engine);
    BITMAP_IMAGE image(&instance);
    FillBilevelImage(&instance, &image, ink);
    instance.page_image = &image;
    TEXT_BLOCK_LIST blocks;
    TO_TEXT_BLOCK_LIST side, working;
    FindPageComponents(&instance, ink, &blocks, &side, &working);
    if (textord_page(&instance, &blocks, &side, &working, nullptr) != 1) BenchFail("textord_page failed");
    *rows_out = 0;
    // Each run starts the count again, so the caller gets the last run's rows, not a sum.
    for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) { *rows_out += size_t(b->rows.length()); });
    cleanup_blocks(&working);
  });
}

}  // namespace

int main() {
  double orientation = OrientationSeconds(5000);
  size_t rows = 0;
  double page = SpeckPageSeconds(30000, &rows);
  bool ok1 = orientation <= 0.1, ok2 = page <= 2.0;
  printf("page orientation, 5,000 components: %.4f s (goal <= 0.1000) %s\n", orientation, ok1 ? "ok" : "MISSED");
  printf("text ordering of an A4 300-dpi page with 30,000 specks (%zu text rows kept): %.3f s (goal <= 2.000) %s\n",
         rows, page, ok2 ? "ok" : "MISSED");
  // A missed goal exits with 1, whereas BenchFail exits with 2 when a step could not run.
  return ok1 && ok2 ? 0 : 1;
}
