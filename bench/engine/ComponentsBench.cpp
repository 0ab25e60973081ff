// Component finding speed and memory goals; prints the measures and exits
// non-zero on a miss:
//  - find_components on an A4 300-dpi text page at most 5x OpenCV's
//    single-threaded findContours(RETR_CCOMP, CHAIN_APPROX_NONE) on the same
//    page;
//  - the process's peak memory after it at most 150 MB.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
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
#include "ccstruct/text_block.h"
#include "textord/component_finding.h"

namespace {

// Draws a text page as an OpenCV matrix, copies it into a bilevel engine image, and times five
// runs of find_components and then five of findContours on the same ink. The peak comes from
// ru_maxrss, which Linux gives in kilobytes and which never falls during a process's life. It
// therefore has to be read before the contour search, yet it still includes drawing the page. The
// exit code is 0 only when both the speed and the memory goal hold.
long PeakKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  // 255 ink for OpenCV
  cv::Mat ink = DrawBenchPage("components-bench",
                              "{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":10,\"dpi\":300"
                              ",\"page_in\":[8.27,11.69],\"specks\":40}",
                              3);

  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  BITMAP_IMAGE image(&instance);
  FillBilevelImage(&instance, &image, ink);
  instance.page_image = &image;
  size_t boxes = 0;
  auto ours_once = [&]() {
    TEXT_BLOCK_LIST blocks;
    TEXT_BLOCK* block = new TEXT_BLOCK;
    // One block spans the whole page. The casts fit: 8.27 by 11.69 inches at 300 dpi is about 2481
    // by 3507 pixels, far below the 32767 limit of int16_t.
    block->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
    blocks.append_element(block);
    TO_TEXT_BLOCK_LIST side, working;
    BOX16 page_box;
    // These lists belong to the instance and outlive a run, so they are emptied to give each run
    // the same start; the block lists are local and begin empty anyway.
    instance.small_blobs.clear();
    instance.rejected_blobs.clear();
    instance.line_blobs.clear();
    if (find_components(&instance, &blocks, &side, &working, &page_box) != 1) BenchFail("find_components failed");
    // Reset per run, so the report shows the boxes of the last run, summed over five size classes
    // of the first block.
    boxes = 0;
    for (int i = 0; i < 5; ++i) boxes += size_t(working.first_block()->size_class_lists(i)->length());
  };
  double ours = vkbench::Best(5, ours_once);
  long peak = PeakKilobytes();

  // Holds OpenCV to one thread, as the goal is set against its single-threaded time.
  cv::setNumThreads(1);
  size_t contours_found = 0;
  double theirs = vkbench::Best(5, [&]() {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(ink, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    contours_found = contours.size();
  });

  double ratio = ours / theirs;
  bool speed_ok = ratio <= 5.0;
  // Compared in kilobytes: 150 MB is 153600.
  bool memory_ok = peak <= 150 * 1024;
  printf("find_components A4 300 dpi %dx%d (%zu blob boxes) %.4f s, anchor OpenCV findContours(RETR_CCOMP, "
         "CHAIN_APPROX_NONE) single thread %.4f s (%zu contours), ratio %.2f (goal <= 5.00) %s\n",
         ink.cols, ink.rows, boxes, ours, theirs, contours_found, ratio, speed_ok ? "ok" : "MISSED");
  printf("find_components peak memory %.1f MB (goal <= 150 MB) %s\n", peak / 1024.0, memory_ok ? "ok" : "MISSED");
  return speed_ok && memory_ok ? 0 : 1;
}
