// Page segmentation speed goals; prints the measures and exits non-zero on
// a miss:
//  - SegmentPage in mode 0 without words (English: the grown-line pass) on
//    an A4 300-dpi two-column page at most 30x OpenCV's single-threaded
//    findContours(RETR_CCOMP, CHAIN_APPROX_NONE) on the same page;
//  - the threaded layout pass's pool form at most 0.6x its in-line form on
//    the same page (20 or more regions);
//  - the process's peak memory after the threaded pass at most 400 MB.
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <algorithm>
#include <vector>

#include "../BenchTiming.h"
#include "engine_bench_pages.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/text_block.h"
#include "layout/threaded_layout_pass.h"
#include "textord/component_finding.h"
#include "textord/page_segmentation.h"

namespace {

// Word making is measured elsewhere: rows stay without words.
int NoWords(sdk_instance*, TEXT_BLOCK_LIST*, TO_TEXT_BLOCK_LIST*, TO_TEXT_BLOCK_LIST*, void*, float) { return 1; }

void ClearSideLists(sdk_instance* instance) {
  instance->small_blobs.clear();
  instance->rejected_blobs.clear();
  instance->line_blobs.clear();
}

}  // namespace

int main() {
  cv::Mat ink = DrawBenchPage("segmentation-bench",
                              "{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":10,\"dpi\":300"
                              ",\"columns\":2,\"page_in\":[8.27,11.69],\"specks\":40}",
                              7);
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.language_code = 2;
  instance.recognition_module_type = 0;
  instance.size_statistics = false;
  instance.make_words_hook = NoWords;
  BITMAP_IMAGE image(&instance);
  FillBilevelImage(&instance, &image, ink);
  instance.page_image = &image;
  SEGMENTATION_CONTEXT context;
  context.segmentation_mode = 0;

  size_t blocks_made = 0;
  double ours = 1e9;
  for (int round = 0; round < 5; ++round) {
    TEXT_BLOCK_LIST blocks;
    ClearSideLists(&instance);
    const auto started = vkbench::Clock::now();
    if (SegmentPage(&context, &instance, nullptr, &image, &blocks, nullptr) != 1) BenchFail("SegmentPage failed");
    ours = std::min(ours, vkbench::Seconds(started));
    blocks_made = size_t(blocks.length());
  }
  cv::setNumThreads(1);
  double theirs = vkbench::Best(5, [&]() {
    std::vector<std::vector<cv::Point>> contours;
    std::vector<cv::Vec4i> hierarchy;
    cv::findContours(ink, contours, hierarchy, cv::RETR_CCOMP, cv::CHAIN_APPROX_NONE);
  });
  const double ratio = ours / theirs;
  const bool mode0_ok = ratio <= 30.0;
  printf("SegmentPage mode 0 without words, English, A4 300 dpi two columns %dx%d (%zu blocks left: rows without words are tidied away) %.4f s, anchor OpenCV "
         "findContours(RETR_CCOMP, CHAIN_APPROX_NONE) single thread %.4f s, ratio %.2f (goal <= 30.00) %s\n",
         ink.cols, ink.rows, blocks_made, ours, theirs, ratio, mode0_ok ? "ok" : "MISSED");

  // The threaded pass, both forms, on the page's block in progress.
  double forms[2] = {1e9, 1e9};
  size_t form_blocks[2] = {0, 0};
  for (int round = 0; round < 3; ++round)
    for (int threads = 0; threads < 2; ++threads) {
      TEXT_BLOCK_LIST blocks;
      auto* block = new TEXT_BLOCK;
      block->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
      blocks.append_element(block);
      TO_TEXT_BLOCK_LIST side, working;
      BOX16 box;
      ClearSideLists(&instance);
      if (find_components(&instance, &blocks, &side, &working, &box) != 1) BenchFail("find_components failed");
      const BOX16 page(0, 0, int16_t(ink.cols), int16_t(ink.rows));
      TEXT_BLOCK_LIST out;
      TO_TEXT_BLOCK_LIST out_working;
      const auto started = vkbench::Clock::now();
      if (layout_segment_block_threaded(&instance, working.first_block(), &page, &out, &out_working,
                                        static_cast<uint8_t>(threads), nullptr, nullptr, nullptr, nullptr) != 1)
        BenchFail("layout_segment_block_threaded failed");
      forms[threads] = std::min(forms[threads], vkbench::Seconds(started));
      form_blocks[threads] = size_t(out_working.length());
    }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const bool memory_ok = usage.ru_maxrss <= 400 * 1024;
  printf("layout_segment_block_threaded peak memory %.1f MB (goal <= 400 MB) %s\n", usage.ru_maxrss / 1024.0,
         memory_ok ? "ok" : "MISSED");
  const double pool_ratio = forms[1] / forms[0];
  const bool pool_ok = pool_ratio <= 0.6;
  printf("layout_segment_block_threaded pool form %.4f s (%zu blocks), anchor its in-line form %.4f s (%zu blocks), "
         "ratio %.2f (goal <= 0.60) %s\n",
         forms[1], form_blocks[1], forms[0], form_blocks[0], pool_ratio, pool_ok ? "ok" : "MISSED");
  return mode0_ok && pool_ok && memory_ok ? 0 : 1;
}
