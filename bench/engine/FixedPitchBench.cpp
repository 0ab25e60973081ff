// Fixed-pitch speed goal; prints the measures and exits non-zero on a miss:
// compute_fixed_pitch on an A4 300-dpi Liberation Mono page (components and
// rows found beforehand) at most 0.1x ocrad's whole-page time on the same
// page. The word making of its fixed rows (fixed_pitch_words) is printed
// beside it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "../BenchTiming.h"
#include "engine_bench_pages.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/blob_box.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "textord/component_finding.h"
#include "textord/fixed_pitch.h"
#include "textord/fixed_pitch_words.h"
#include "textord/page_rows.h"
#include "textord/pitch_fields.h"
#include "textord/row_lists.h"

namespace {

// The ocrad anchor goes through here too, so a missing or failing ocrad is reported to BenchFail
// and does not pass for a very fast run.
void Run(const std::string& command) {
  if (system(command.c_str()) != 0) BenchFail(("failed: " + command).c_str());
}

}  // namespace

int main() {
  std::string dir = "/tmp/fixed-pitch-bench-XXXXXX";
  // mkdtemp writes the real name over the X characters. The length stays the same, so the string
  // can serve as its buffer.
  if (!mkdtemp(&dir[0])) BenchFail("no temporary folder");
  const std::string base = dir + "/page";
  Run(std::string(VK_PYTHON) + " " + VK_OCRTRUTH +
      " page --design '{\"kind\":\"prose\",\"font\":\"liberation-mono\",\"size_pt\":10,\"dpi\":300,"
      "\"page_in\":[8.27,11.69]}' --seed 47 --out " +
      base + " > /dev/null");
  cv::Mat grey = cv::imread(base + ".png", cv::IMREAD_GRAYSCALE);
  if (grey.empty()) BenchFail("no page");
  // The comparison gives a mask with 255 where the page is darker than 128 and 0 elsewhere, so ink
  // is the non-zero part.
  cv::Mat ink = grey < 128;

  sdk_engine engine;
  double pitch_time = 1e9, words_time = 1e9;
  int rows = 0, fixed = 0, words = 0;
  // Each round builds its own instance, components and rows, so compute_fixed_pitch starts from
  // fresh rows and not from ones it has already worked on. That preparation stays outside the
  // timed part.
  for (int round = 0; round < 5; ++round) {
    sdk_instance instance;
    instance.init(&engine);
    instance.size_statistics = false;
    BITMAP_IMAGE image(&instance);
    FillBilevelImage(&instance, &image, ink);
    instance.page_image = &image;
    TEXT_BLOCK_LIST blocks;
    TO_TEXT_BLOCK_LIST side, working;
    FindPageComponents(&instance, ink, &blocks, &side, &working);
    float gradient = 0;
    int32_t page_class = 0;
    if (make_rows(&instance, &working, nullptr, &page_class, nullptr, &gradient) != 1) BenchFail("make_rows failed");
    const int16_t page_size[2] = {int16_t(ink.cols), int16_t(ink.rows)};
    auto started = vkbench::Clock::now();
    if (compute_fixed_pitch(&instance, page_size, &working, true, nullptr, gradient, 0) != 1)
      BenchFail("compute_fixed_pitch failed");
    pitch_time = std::min(pitch_time, vkbench::Seconds(started));
    // The counts start again each round, so the figures printed at the end are those of the last
    // round, while the times are the best of all five.
    rows = fixed = words = 0;
    double made = 0;
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) {
      for_each_row(b->row_list, [&](TO_ROW* row) {
        ++rows;
        int32_t d = row_pitch_decision(row);
        // Rows with another decision still count in rows but get no word making, which is what the
        // share of fixed rows is measured from.
        if (d != PITCH_FIXED && d != PITCH_CORRECTED_FIXED) return;
        ++fixed;
        TEXT_ROW* text_row = nullptr;
        auto t0 = vkbench::Clock::now();
        if (fixed_pitch_words(&instance, row, &text_row) != 1) BenchFail("fixed_pitch_words failed");
        // Only the fixed_pitch_words calls are summed, leaving out the row walk, the word count
        // and the release of the result. The round's total then competes for the best time.
        made += vkbench::Seconds(t0);
        // A call can succeed and leave text_row null; such a row adds no words. Otherwise the row
        // is released here, after its words are counted.
        if (text_row) {
          words += text_row->words.length();
          TEXT_ROW::destroyer(text_row);
        }
      });
    });
    words_time = std::min(words_time, made);
    cleanup_blocks(&working);
  }

  const std::string ocrad = "ocrad -q " + base + ".png > /dev/null";
  // This is the time of a whole ocrad process, including its start and the reading of the page,
  // while pitch_time covers a single call.
  double anchor = vkbench::Best(3, [&] { Run(ocrad); });
  Run("rm -rf " + dir);
  double ratio = pitch_time / anchor;
  // Speed alone does not pass: at least 95% of the rows must be found fixed, tested in integers.
  // With 60 rows, 57 are enough (1140 >= 1140) and 56 are not (1120).
  bool ok = ratio <= 0.1 && fixed * 20 >= rows * 19;
  printf("compute_fixed_pitch A4 300 dpi Liberation Mono %dx%d (%d rows, %d fixed) %.4f s; anchor ocrad whole page "
         "%.4f s (%s); ratio %.3f (goal <= 0.100) %s\n",
         ink.cols, ink.rows, rows, fixed, pitch_time, anchor, ocrad.c_str(), ratio, ok ? "ok" : "MISSED");
  printf("fixed_pitch_words over the fixed rows: %.4f s, %d words, ratio to ocrad %.3f (no goal of its own)\n",
         words_time, words, words_time / anchor);
  return ok ? 0 : 1;
}
