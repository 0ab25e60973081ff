// A 50-page text stream (80 runs a page in Arial, Times New Roman and
// Courier New) drawn page by page by fltLoad at 96 dpi against
// `mutool draw -r 96` of its PDF twin (the same runs in the same Liberation
// fonts, made with python3-fitz), side by side. Goal: at most 1.5x per page.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AfpBenchLoad.h"
#include "BenchTiming.h"

int main() {
  char dir[] = "/tmp/afp_text_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::string make =
      "/usr/bin/python3 '" VK_AFP_FIXTURE_SCRIPTS "/make_afp_text_fixtures.py' '" + folder + "' --bench";
  if (std::system(make.c_str()) != 0) {
    std::printf("the twin could not be made (python3-fitz?)\n");
    std::system(("rm -rf '" + folder + "'").c_str());
    return 1;
  }
  const std::string afp = folder + "/text_bench.afp", pdf = folder + "/text_bench.pdf";
  const int pages = 50;
  int status = 1;
  auto ours = [&] {
    FilterDataSlot slot{};  // one document: the page index is kept between pages
    for (int page = 1; page <= pages && status == 1; ++page)
      if (AfpBench_LoadPage(afp, page, 96, 40, &slot) != 1) status = -1;
    if (slot.Block) fltFreeData(slot.Block, 0);
  };
  auto anchor = [&] {
    const std::string draw = "mutool draw -q -r 96 -F pnm -o /dev/null '" + pdf + "' 2>/dev/null";
    if (std::system(draw.c_str()) != 0) status = -2;
  };
  double mine = 1e9, theirs = 1e9;
  vkbench::BestAlternating(3, ours, anchor, &mine, &theirs);
  std::system(("rm -rf '" + folder + "'").c_str());
  if (status != 1) {
    std::printf("a run failed: %d\n", status);
    return 1;
  }
  const double ratio = mine / theirs;
  std::printf("50 text pages at 96 dpi: %.1f ms a page, mutool draw %.1f ms a page, ratio %.2f (goal <= 1.5)\n",
              mine * 1000 / pages, theirs * 1000 / pages, ratio);
  return ratio <= 1.5 ? 0 : 1;
}
