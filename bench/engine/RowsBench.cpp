// Row making speed goal; prints the measures and exits non-zero on a miss:
// make_rows on an A4 300-dpi text page (its components found beforehand) at
// most 10x OpenCV's single-threaded findContours(RETR_CCOMP,
// CHAIN_APPROX_NONE) on the same page.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "engine_bench_pages.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/blob_box.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "textord/component_finding.h"
#include "textord/page_rows.h"
#include "textord/row_lists.h"

// Draws one page and times two passes over that same matrix, so the ratio compares equal input.
// Five rounds each set up an instance, image and block lists, find the components untimed, then
// time make_rows; OpenCV's contour tracing follows, and the two best times decide the exit status.
// The row, class and contour counts are printed but not judged.
int main() {
  // 255 ink for OpenCV
  cv::Mat ink = DrawBenchPage("rows-bench",
                              "{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":10,\"dpi\":300"
                              ",\"page_in\":[8.27,11.69],\"underline\":0.1,\"specks\":40}",
                              5);

  sdk_engine engine;
  // Starts far above a plausible time, so the first round's measure replaces it.
  double ours = 1e9;
  size_t rows = 0;
  int32_t page_class = -1;
  for (int round = 0; round < 5; ++round) {
    // Declared inside the loop so that no round reuses the rows or lists an earlier one filled.
    sdk_instance instance;
    instance.init(&engine);
    BITMAP_IMAGE image(&instance);
    FillBilevelImage(&instance, &image, ink);
    instance.page_image = &image;
    TEXT_BLOCK_LIST blocks;
    TO_TEXT_BLOCK_LIST side, working;
    FindPageComponents(&instance, ink, &blocks, &side, &working);
    float gradient = 0;
    page_class = 0;
    const auto started = vkbench::Clock::now();
    if (make_rows(&instance, &working, nullptr, &page_class, nullptr, &gradient) != 1) BenchFail("make_rows failed");
    ours = std::min(ours, vkbench::Seconds(started));
    // Counts the first block's rows only, and is read before cleanup_blocks gets the list.
    rows = size_t(working.first_block()->row_list.length());
    cleanup_blocks(&working);
  }

  cv::setNumThreads(1);
  size_t contours_found = 0;
  double theirs = vkbench::Best(5, [&]() {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(ink, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    contours_found = contours.size();
  });
  double ratio = ours / theirs;
  // For example, 0.030 s against 0.004 s gives 7.5 and passes, while 0.050 s gives 12.5 and
  // misses.
  bool ok = ratio <= 10.0;
  printf("make_rows A4 300 dpi %dx%d (%zu rows, page class %d) %.4f s, anchor OpenCV findContours(RETR_CCOMP, "
         "CHAIN_APPROX_NONE) single thread %.4f s (%zu contours), ratio %.2f (goal <= 10.00) %s\n",
         ink.cols, ink.rows, rows, page_class, ours, theirs, contours_found, ratio, ok ? "ok" : "MISSED");
  return ok ? 0 : 1;
}
