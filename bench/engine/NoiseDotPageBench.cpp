// Text ordering of an A4 300-dpi prose page drawn by the OCR test-page tool
// with 30,000 noise dots (about 300 to the square inch): components, rows,
// word making and tidying at most 2 s, best of three; exits non-zero on a
// miss. Beside it, as figures, the noise dots cleaned and the letters lost
// against the same page drawn without the dots (the page test holds those
// goals on pages of ordinary noise). SPECK_DEBUG=1 also orders the page
// without junk-row removal, without word noise clean-up and without either,
// and prints the letters lost each way.
#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "../BenchTiming.h"
#include "engine_bench_pages.h"
#include "ocr_test_pages.h"
#include "text_order_checks.h"

namespace {

using namespace text_order_checks;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

struct Run {
  double seconds = 1e9;
  PageTruth truth;
  std::unique_ptr<OrderedPage> page;
  std::vector<FoundRow> rows;
};

Run Order(const OcrTestPages& pages, const std::string& name, int repeats,
          void (*setup)(sdk_engine*) = nullptr) {
  Run run;
  run.truth = ReadTruth(pages.path(name + ".txt"));
  cv::Mat ink = LoadInk(pages.path(name + ".png"));
  if (ink.empty()) BenchFail("no page");
  std::vector<uint8_t> pixels(ink.data, ink.data + ink.total());
  for (int i = 0; i < repeats; ++i) {
    double start = Now();
    auto page = std::make_unique<OrderedPage>(pixels, ink.cols, ink.rows, false, setup);
    double seconds = Now() - start;
    if (page->status != 1) BenchFail("text ordering failed");
    if (seconds < run.seconds) run.seconds = seconds;
    run.page = std::move(page);
  }
  run.rows = FoundRows(*run.page, run.truth);
  return run;
}

}  // namespace

int main() {
  setenv("ENGINE_PYTHON", VK_PYTHON, 0);
  OcrTestPages pages("text_order_pages.py bench", "speck-page-bench");
  if (!pages.ok()) BenchFail("the OCR test-page tool failed");
  Run noisy = Order(pages, "a4-specks", 3);
  Run clean = Order(pages, "a4-specks-clean", 1);
  SpeckFigures s = MeasureSpecks(noisy.truth, noisy.rows);
  std::vector<bool> a = LettersFound(noisy.truth, noisy.rows), b = LettersFound(clean.truth, clean.rows);
  int letters = 0, lost = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    letters += noisy.truth.glyphs[i].alnum;
    lost += b[i] && !a[i];
  }
  if (getenv("SPECK_DEBUG")) {
    for (auto setup : {&NoJunkRowRemoval, &NoWordCleanup, &Untidied}) {
      Run u = Order(pages, "a4-specks", 1, setup);
      std::vector<bool> c = LettersFound(u.truth, u.rows);
      int l = 0;
      for (size_t i = 0; i < c.size(); ++i) l += b[i] && !c[i];
      RowFigures f = MeasureRows(u.truth, u.rows, false);
      printf("%s: letters lost %d, text lines kept %d/%d, rows %d\n",
             setup == &NoJunkRowRemoval ? "no junk-row removal"
             : setup == &NoWordCleanup  ? "no word noise clean-up"
                                        : "neither",
             l, f.lines_kept, f.text_lines, f.rows);
    }
  }
  size_t rows = noisy.rows.size();
  bool fast = noisy.seconds <= 2.0;
  printf("text ordering (components, rows, words, tidying) of an A4 300-dpi page with %zu noise dots, %zu rows kept: "
         "%.3f s (goal <= 2.000, call: find_components + textord_page, best of 3) %s\n",
         noisy.truth.specks.size(), rows, noisy.seconds, fast ? "ok" : "MISSED");
  printf("the same page without the dots: %.3f s; ratio %.2f\n", clean.seconds, noisy.seconds / clean.seconds);
  RowFigures r = MeasureRows(noisy.truth, noisy.rows, false);
  printf("letters lost to the dots (figure): %d of %d; text lines kept %d of %d, rows not of text %d, rows emptied by "
         "the word clean-up %d\n",
         lost, letters, r.lines_kept, r.text_lines, r.junk_rows_kept, r.empty_rows);
  printf("noise dots cleaned (figure): %.4f (%d of %d isolated dots left in words)\n",
         1.0 - Share(s.left, s.isolated), s.left, s.isolated);
  return fast ? 0 : 1;
}
