// Layout pass speed and memory goals; prints the measures and exits
// non-zero on a miss:
//  - layout_segment_block on an A4 300-dpi two-column text page at most 20x
//    OpenCV's single-threaded findContours(RETR_CCOMP, CHAIN_APPROX_NONE) on
//    the same page;
//  - the process's peak memory after it at most 250 MB.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "engine_bench_pages.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "layout/layout_pass.h"
#include "textord/component_finding.h"

namespace {

// On Linux ru_maxrss is in kilobytes. It is a high-water mark for the whole process and never
// falls, so it also holds what was used and released before the call.
long PeakKilobytes() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main() {
  // 255 ink for OpenCV
  cv::Mat ink = DrawBenchPage("layout-bench",
                              "{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":10,\"dpi\":300"
                              ",\"columns\":2"
                              ",\"page_in\":[8.27,11.69],\"specks\":40}",
                              5);

  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.language_code = 0;
  instance.recognition_module_type = 2;
  instance.size_statistics = false;
  BITMAP_IMAGE image(&instance);
  FillBilevelImage(&instance, &image, ink);
  instance.page_image = &image;
  // The box takes 16-bit coordinates. A4 at 300 dpi is about 2481 by 3507 pixels, well within the
  // limit of 32767, but a much larger page or resolution would have to be checked against it.
  instance.page_content_box = BOX16(0, 0, int16_t(ink.cols), int16_t(ink.rows));
  const BOX16 page(0, 0, int16_t(ink.cols), int16_t(ink.rows));
  size_t blobs = 0, out_blocks = 0;
  double ours = 1e9;
  for (int round = 0; round < 5; ++round) {
    TEXT_BLOCK_LIST blocks;
    TEXT_BLOCK* block = new TEXT_BLOCK;
    block->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
    blocks.append_element(block);
    TO_TEXT_BLOCK_LIST side, working;
    BOX16 page_box;
    // The instance lives through all the rounds while the block lists are made anew, so its own
    // blob lists are emptied to give each round the same start.
    instance.small_blobs.clear();
    instance.rejected_blobs.clear();
    instance.line_blobs.clear();
    if (find_components(&instance, &blocks, &side, &working, &page_box) != 1) BenchFail("find_components failed");
    TO_TEXT_BLOCK* b = working.first_block();
    blobs = 0;
    // The blobs are spread over five size-class lists. They are added up before the clock starts,
    // and only for the printed line.
    for (int i = 0; i < 5; ++i) blobs += size_t(b->size_class_lists(i)->length());
    TEXT_BLOCK_LIST out;
    TO_TEXT_BLOCK_LIST out_working;
    // The call hands back two arrays that the caller owns and releases with free(), once per
    // round. Starting them as null keeps that valid if one is left unset, since free(nullptr) does
    // nothing.
    BOX16 *areas = nullptr, *pictures = nullptr;
    int32_t area_count = 0, picture_count = 0;
    const auto started = vkbench::Clock::now();
    if (layout_segment_block(&instance, b, &page, &out, &out_working, 0, &areas, &area_count, &pictures,
                             &picture_count) != 1)
      BenchFail("layout_segment_block failed");
    // The time is taken before the arrays are freed and the round's lists are destroyed, so
    // clean-up is not charged to the layout pass.
    ours = std::min(ours, vkbench::Seconds(started));
    out_blocks = size_t(out_working.length());
    free(areas);
    free(pictures);
  }
  // The peak has to be read before the OpenCV runs: their contour vectors could raise it, and it
  // would not come down again.
  long peak = PeakKilobytes();

  // This holds OpenCV to one thread for the anchor, as the goal is stated against its
  // single-threaded time.
  cv::setNumThreads(1);
  size_t contours_found = 0;
  double theirs = vkbench::Best(5, [&]() {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    // RETR_CCOMP returns outer borders and holes, and CHAIN_APPROX_NONE keeps every border point,
    // so the anchor traces the full outlines of the ink.
    cv::findContours(ink, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
    contours_found = contours.size();
  });

  double ratio = ours / theirs;
  bool speed_ok = ratio <= 20.0;
  // The peak is in kilobytes, so the limit is 256000. A peak of 200000 passes and is printed as
  // 195.3 MB.
  bool memory_ok = peak <= 250 * 1024;
  printf("layout_segment_block A4 300 dpi two columns %dx%d (%zu blobs, %zu blocks) %.4f s, anchor OpenCV "
         "findContours(RETR_CCOMP, CHAIN_APPROX_NONE) single thread %.4f s (%zu contours), ratio %.2f (goal <= 20.00) "
         "%s\n",
         ink.cols, ink.rows, blobs, out_blocks, ours, theirs, contours_found, ratio, speed_ok ? "ok" : "MISSED");
  printf("layout_segment_block peak memory %.1f MB (goal <= 250 MB) %s\n", peak / 1024.0, memory_ok ? "ok" : "MISSED");
  // Both goals have been printed by now, so a miss in one does not hide the other; either miss
  // makes the exit code 1.
  return speed_ok && memory_ok ? 0 : 1;
}
