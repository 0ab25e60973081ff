// A 7.75 MB HP-GL/2 plot (pen-down runs of 40 points, circles, pen changes)
// through fltInfo and fltLoad at 100 dpi and 24 bits, against hp2xx -m png
// -d 100 of the same plot, in one run, side by side. Goal: ours at most 1.0
// times hp2xx. Exits 1 when it is missed.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "pcl/PclBenchPages.h"

namespace {

constexpr double kGoal = 1.0;

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_pcl_plot_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_hpgl_plots.py --bench " + dir) !=
      0) {
    std::fprintf(stderr, "pcl_plot_render: the fixture script cannot write the plot\n");
    return 1;
  }
  if (vkbench::RunShell("command -v hp2xx > /dev/null") != 0) {
    std::fprintf(stderr, "pcl_plot_render: hp2xx is not installed\n");
    vkbench::RunShell("rm -rf " + dir);
    return 1;
  }
  int status = 0;
  double ours = 1e9, theirs = 1e9;
  bool ok = true;
  vkbench::BestAlternating(
      3, [&] { ok = (status = pcl_bench::AllPages(dir + "/bench.plt", 100)) == 1 && ok; },
      [&] {
        ok = vkbench::RunShell("hp2xx -q -m png -d 100 -f " + dir + "/out.png " + dir + "/bench.plt > /dev/null 2>&1") ==
                 0 &&
             ok;
      },
      &ours, &theirs);
  vkbench::RunShell("rm -rf " + dir);
  if (!ok || pcl_bench::Counted().dark < 100000) {
    std::fprintf(stderr, "pcl_plot_render: a run failed (status %d, %lld dark pixels)\n", status,
                 static_cast<long long>(pcl_bench::Counted().dark));
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("pcl_plot_render: ours %.3f s, hp2xx %.3f s, ratio %.3f (goal %.1f)\n", ours, theirs, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
