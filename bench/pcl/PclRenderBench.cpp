// Every page of a 200-page PCL job at 150 dpi and 24 bits through fltInfo
// and fltLoad (one slot, so the page list is scanned once), against
// pdftoppm -r 150 of the same pages written as PDF, in one run, side by
// side. Goal: ours at most 1.5 times pdftoppm. Exits 1 when it is missed.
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

constexpr double kGoal = 1.5;

int AllPages(const std::string& path) { return pcl_bench::AllPages(path, 150); }

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_pcl_render_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_pcl_fixtures.py --bench " +
                        dir) != 0) {
    std::fprintf(stderr, "pcl_render: the fixture script cannot write the job\n");
    return 1;
  }
  int pages = 0;
  double ours = 1e9, theirs = 1e9;
  bool ok = true;
  vkbench::BestAlternating(
      3, [&] { ok = (pages = AllPages(dir + "/bench.pcl")) == 200 && ok; },
      [&] {
        ok = vkbench::RunShell("pdftoppm -r 150 " + dir + "/bench.pdf " + dir + "/out && rm -f " + dir + "/out*") ==
                 0 &&
             ok;
      },
      &ours, &theirs);
  vkbench::RunShell("rm -rf " + dir);
  // 40 lines a page: far more than a few hundred dark pixels per page.
  if (pcl_bench::Counted().dark < 200LL * 600) ok = false;
  if (!ok) {
    std::fprintf(stderr, "pcl_render: a run failed (%d pages, %lld dark pixels)\n", pages, static_cast<long long>(pcl_bench::Counted().dark));
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("pcl_render: %d pages, ours %.3f s, pdftoppm %.3f s, ratio %.3f (goal %.1f)\n", pages, ours, theirs,
              ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
