// A letter page holding a 2,480 x 3,508 G4 IOCA image, 200 GOCA areas and
// 2,000 raster-font glyphs, drawn by fltLoad (with the host's decoder) at
// 96 and 300 dpi against `mutool draw` of its PDF twin at the same
// resolutions, side by side. Goal: at most 1.5x.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AfpBenchLoad.h"
#include "BenchTiming.h"

int main() {
  char dir[] = "/tmp/afp_objects_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::string make = "/usr/bin/python3 '" VK_AFP_BENCH_DIR "/make_objects_twin.py' '" + folder + "'";
  if (std::system(make.c_str()) != 0) {
    std::printf("the twin could not be made (python3-fitz, tiffcp?)\n");
    return 1;
  }
  const std::string afp = folder + "/objects.afp", pdf = folder + "/objects.pdf", png = folder + "/objects.png";
  int failed = 0;
  for (int dpi : {96, 300}) {
    int status = 1;
    auto ours = [&] { status = AfpBench_LoadPage(afp, 1, dpi, 11 * dpi / 2, nullptr, V_LoadBitmapMemoryA) == 1 ? status : -1; };
    auto anchor = [&] {
      const std::string draw = "mutool draw -q -r " + std::to_string(dpi) + " -o '" + png + "' '" + pdf + "' 2>/dev/null";
      if (std::system(draw.c_str()) != 0) status = -2;
    };
    double mine = 1e9, theirs = 1e9;
    vkbench::BestAlternating(5, ours, anchor, &mine, &theirs);
    if (status != 1) {
      std::printf("a run at %d dpi failed: %d\n", dpi, status);
      failed = 1;
      continue;
    }
    const double ratio = mine / theirs;
    std::printf("image, 200 areas, 2000 glyphs at %d dpi: %.1f ms, mutool draw %.1f ms, ratio %.2f (goal <= 1.5)\n", dpi,
                mine * 1000, theirs * 1000, ratio);
    if (ratio > 1.5) failed = 1;
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return failed;
}
