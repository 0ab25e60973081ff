// Pages for the engine benchmarks: an OCR test page drawn by the test-page
// tool (ink 255 for OpenCV), and a page in the engine's bilevel form.
#ifndef VK_ENGINE_BENCH_PAGES_H
#define VK_ENGINE_BENCH_PAGES_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <opencv2/core.hpp>
#include <string>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/text_block.h"
#include "textord/component_finding.h"

#ifdef VK_OCRTRUTH
#include <opencv2/imgcodecs.hpp>
#endif

inline void BenchFail(const char* what) {
  fprintf(stderr, "%s\n", what);
  exit(2);
}

#ifdef VK_OCRTRUTH
// design: the test-page tool's JSON design.
inline cv::Mat DrawBenchPage(const char* prefix, const std::string& design, int seed) {
  std::string dir = std::string("/tmp/") + prefix + "-XXXXXX";
  if (!mkdtemp(&dir[0])) BenchFail("no temporary folder");
  std::string base = dir + "/page";
  std::string command = std::string(VK_PYTHON) + " " + VK_OCRTRUTH + " page --design '" + design + "' --seed " +
                        std::to_string(seed) + " --out " + base + " > /dev/null";
  if (system(command.c_str()) != 0) BenchFail("the OCR test-page tool failed");
  cv::Mat grey = cv::imread(base + ".png", cv::IMREAD_GRAYSCALE);
  (void)system(("rm -rf " + dir).c_str());
  if (grey.empty()) BenchFail("no page");
  return grey < 128;
}
#endif

// Ink (non-zero) becomes black; the engine's rows count from the bottom.
inline void FillBilevelImage(sdk_instance* instance, BITMAP_IMAGE* image, const cv::Mat& ink) {
  uint8_t invalid = 0;
  if (image->create(instance, ink.cols, ink.rows, 1, &invalid) != 1) BenchFail("no engine image");
  for (int r = 0; r < ink.rows; ++r) {
    uint8_t* row = image->row_of(ink.rows - 1 - r);
    memset(row, 0xFF, size_t(image->line_bytes));
    const uint8_t* in = ink.ptr<uint8_t>(r);
    for (int c = 0; c < ink.cols; ++c)
      if (in[c]) row[c / 8] &= uint8_t(~(0x80 >> (c % 8)));
  }
}

// The page's components: one block over the whole ink, then find_components
// (the instance's page image set beforehand).
inline void FindPageComponents(sdk_instance* instance, const cv::Mat& ink, TEXT_BLOCK_LIST* blocks,
                               TO_TEXT_BLOCK_LIST* side, TO_TEXT_BLOCK_LIST* working) {
  TEXT_BLOCK* block = new TEXT_BLOCK;
  block->init("", 1, 0, 0, 0, 0, int16_t(ink.cols), int16_t(ink.rows));
  blocks->append_element(block);
  BOX16 page_box;
  if (find_components(instance, blocks, side, working, &page_box) != 1) BenchFail("find_components failed");
}

#endif
