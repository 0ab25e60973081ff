// Word making speed goals on an A4 300-dpi prose page drawn by the OCR
// test-page tool: word making (pitch decision, spacing, words) at most 0.05x
// and the pitch decision alone at most 0.1x ocrad's whole-page time on the
// same page. Prints the measures and exits non-zero on a miss.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "../BenchTiming.h"
#include "engine_bench_pages.h"
#include "ccstruct/text_block.h"
#include "textord/component_finding.h"
#include "textord/fixed_pitch.h"
#include "textord/page_rows.h"
#include "textord/page_text_order.h"
#include "textord/row_lists.h"
#include "textord/word_making.h"

namespace {

// A steady clock is unaffected by changes to the system time; only differences between two
// readings mean anything.
double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Carries the time from the hook to Measure. Each call overwrites it, so it holds the latest call
// and no total.
double g_words_seconds = 0;
// Takes the arguments of make_words_of_page and returns its status unchanged, so timing does not
// alter what the caller of the hook sees.
int TimedWords(sdk_instance* i, TEXT_BLOCK_LIST* b, TO_TEXT_BLOCK_LIST* s, TO_TEXT_BLOCK_LIST* w, void* r, float g) {
  double start = Now();
  int status = make_words_of_page(i, b, s, w, r, g);
  g_words_seconds = Now() - start;
  return status;
}

// Components and rows of the page, then either the whole word making (timed
// through the hook) or the pitch decision alone.
double Measure(const cv::Mat& ink, bool pitch_only, int* words) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.make_words_hook = TimedWords;
  BITMAP_IMAGE image(&instance);
  FillBilevelImage(&instance, &image, ink);
  instance.page_image = &image;
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST side, working;
  FindPageComponents(&instance, ink, &blocks, &side, &working);
  double seconds = 0;
  if (pitch_only) {
    int32_t page_class = 0;
    float gradient = 0;
    // Rows are made before the clock starts, because the pitch decision needs them and the
    // gradient found here.
    if (make_rows(&instance, &working, nullptr, &page_class, nullptr, &gradient) != 1) BenchFail("make_rows failed");
    const int16_t size[2] = {int16_t(ink.cols), int16_t(ink.rows)};
    double start = Now();
    if (compute_fixed_pitch(&instance, size, &working, true, nullptr, gradient, 0) != 1) BenchFail("pitch failed");
    seconds = Now() - start;
  } else {
    // The whole ordering runs, but only the part inside the hook is reported.
    if (textord_page(&instance, &blocks, &side, &working, nullptr) != 1) BenchFail("textord_page failed");
    seconds = g_words_seconds;
    *words = 0;
    // Counting comes after the time was taken and adds nothing to it. This branch writes through
    // words, so null is acceptable only with pitch_only.
    for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) {
      for_each_element<TEXT_ROW>(b->rows, [&](TEXT_ROW* r) { *words += r->words.length(); });
    });
  }
  cleanup_blocks(&working);
  return seconds;
}

}  // namespace

int main() {
  std::string dir = "/tmp/bench-words-XXXXXX";
  // mkdtemp replaces the X characters in place, so dir holds the real folder name from here on.
  if (!mkdtemp(&dir[0])) BenchFail("no temporary folder");
  const std::string base = dir + "/page";
  const std::string draw = std::string(VK_PYTHON) + " " + VK_OCRTRUTH +
                           " page --design '{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":11,"
                           "\"dpi\":300,\"page_in\":[8.27,11.69]}' --seed 61 --out " + base + " > /dev/null";
  if (system(draw.c_str()) != 0) BenchFail("the OCR test-page tool failed");
  cv::Mat grey = cv::imread(base + ".png", cv::IMREAD_GRAYSCALE);
  if (grey.empty()) BenchFail("no page");
  // Yields 255 where grey is below 128 and 0 elsewhere: 127 is ink, 128 is paper.
  cv::Mat ink = grey < 128;
  const std::string ocrad = "ocrad -q " + base + ".png > /dev/null";
  // The anchor covers a whole ocrad process, with start-up and reading the PNG, while Measure
  // times calls inside this process.
  double anchor = vkbench::Best(3, [&] {
    if (system(ocrad.c_str()) != 0) BenchFail("ocrad failed");
  });
  int words = 0;
  double best_words = 1e9, best_pitch = 1e9;
  // The two measures take turns, and each keeps its lowest of three.
  for (int i = 0; i < 3; ++i) {
    double w = Measure(ink, false, &words), p = Measure(ink, true, nullptr);
    best_words = w < best_words ? w : best_words;
    best_pitch = p < best_pitch ? p : best_pitch;
  }
  (void)system(("rm -rf " + dir).c_str());
  // Ratios make the goals relative to this machine: with an anchor of 0.4 s, word making may take
  // 0.02 s and the pitch decision 0.04 s.
  const double r1 = best_words / anchor, r2 = best_pitch / anchor;
  const bool ok1 = r1 <= 0.05, ok2 = r2 <= 0.1;
  printf("  anchor: ocrad whole page: %.4f s  (%s)\n", anchor, "ocrad -q page.png, A4 300 dpi prose");
  printf("word making (make_words, %d words): %.4f s = %.3fx ocrad (goal <= 0.050x) %s\n", words, best_words, r1,
         ok1 ? "ok" : "MISSED");
  printf("pitch decision (compute_fixed_pitch): %.4f s = %.3fx ocrad (goal <= 0.100x) %s\n", best_pitch, r2,
         ok2 ? "ok" : "MISSED");
  return ok1 && ok2 ? 0 : 1;
}
