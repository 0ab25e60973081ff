// A letter page of 20 text fields with 4,000 rules drawn by fltLoad at
// 96 dpi against `mutool draw -r 96` of its PDF twin (the same rules as
// filled rectangles), side by side. Goal: at most 1.5x.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AfpBenchLoad.h"
#include "BenchTiming.h"

int main() {
  char dir[] = "/tmp/afp_rules_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::string make = "/usr/bin/python3 '" VK_AFP_BENCH_DIR "/make_rules_twin.py' '" + folder + "'";
  if (std::system(make.c_str()) != 0) {
    std::printf("the twin could not be made (python3-fitz?)\n");
    return 1;
  }
  const std::string afp = folder + "/rules.afp", pdf = folder + "/rules.pdf", png = folder + "/rules.png";
  int status = 1;
  auto ours = [&] { status = AfpBench_LoadPage(afp, 1, 96, 1) == 1 ? status : -1; };
  auto anchor = [&] {
    if (std::system(("mutool draw -q -r 96 -o '" + png + "' '" + pdf + "' 2>/dev/null").c_str()) != 0) status = -2;
  };
  double mine = 1e9, theirs = 1e9;
  vkbench::BestAlternating(5, ours, anchor, &mine, &theirs);
  std::system(("rm -rf '" + folder + "'").c_str());
  if (status != 1) {
    std::printf("a run failed: %d\n", status);
    return 1;
  }
  const double ratio = mine / theirs;
  std::printf("4000 rules at 96 dpi: %.1f ms, mutool draw %.1f ms, ratio %.2f (goal <= 1.5)\n", mine * 1000,
              theirs * 1000, ratio);
  return ratio <= 1.5 ? 0 : 1;
}
