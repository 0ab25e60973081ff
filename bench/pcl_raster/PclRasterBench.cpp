// The 20 pages of a Ghostscript ljet4 job at 300 dpi and 24 bits through
// fltInfo and fltLoad (one slot), against gs -sDEVICE=pngmono -r300 of the
// source PDF, in one run, side by side. Goal: ours at most 1.0 times
// Ghostscript. Exits 1 when it is missed.
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "pcl/PclBenchPages.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace {

constexpr double kGoal = 1.0;

int AllPages(const std::string& path) { return pcl_bench::AllPages(path, 300); }

}  // namespace

int main() {
  pcl_bench::Counted().stride = 4;  // the check must not weigh on the timing
  char pattern[] = "/tmp/bench_pcl_raster_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_pcl_fixtures.py --bench-raster " +
                        dir) != 0) {
    std::fprintf(stderr, "pcl_raster: the fixture script cannot write the job\n");
    return 1;
  }
  int pages = 0;
  double ours = 1e9, theirs = 1e9;
  bool ok = true;
  vkbench::BestAlternating(
      3, [&] { ok = (pages = AllPages(dir + "/raster.pcl")) == 20 && ok; },
      [&] {
        ok = vkbench::RunShell("gs -q -dBATCH -dNOPAUSE -dSAFER -r300 -sDEVICE=pngmono -sOutputFile=" + dir +
                               "/out%d.png " + dir + "/raster.pdf && rm -f " + dir + "/out*") == 0 &&
             ok;
      },
      &ours, &theirs);
  vkbench::RunShell("rm -rf " + dir);
  // 45 lines a page: far more than a few thousand dark bytes per page.
  if (pcl_bench::Counted().dark < 20LL * 1000) ok = false;
  if (!ok) {
    std::fprintf(stderr, "pcl_raster: a run failed (%d pages, %lld dark pixels)\n", pages, static_cast<long long>(pcl_bench::Counted().dark));
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("pcl_raster: %d pages, ours %.3f s, gs pngmono %.3f s, ratio %.3f (goal %.1f)\n", pages, ours, theirs,
              ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
