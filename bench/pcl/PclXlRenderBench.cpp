// Every page of Ghostscript's pxlcolor output of a 20-page LibreOffice
// document at 150 dpi and 24 bits through fltInfo and fltLoad (one slot),
// against gs -sDEVICE=png16m -r150 rendering the source PDF, in one run,
// side by side. Goal: ours at most 1.5 times Ghostscript. Exits 1 when missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "pcl/PclBenchPages.h"

namespace {

constexpr double kGoal = 1.5;

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_pclxl_render_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_pclxl_bench.py " + dir) != 0) {
    std::fprintf(stderr, "pclxl_render: the fixture script cannot write the stream (soffice, gs?)\n");
    vkbench::RunShell("rm -rf " + dir);
    return 1;
  }
  int pages = 0;
  double ours = 1e9, theirs = 1e9;
  bool ok = true;
  vkbench::BestAlternating(
      3, [&] { ok = (pages = pcl_bench::AllPages(dir + "/bench.pxl", 150)) == 20 && ok; },
      [&] {
        ok = vkbench::RunShell("gs -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=png16m -r150 -o " + dir + "/out%d.png " +
                               dir + "/bench.pdf && rm -f " + dir + "/out*") == 0 &&
             ok;
      },
      &ours, &theirs);
  vkbench::RunShell("rm -rf " + dir);
  if (pcl_bench::Counted().dark < 20LL * 2000) ok = false;
  if (!ok) {
    std::fprintf(stderr, "pclxl_render: a run failed (%d pages, %lld dark pixels)\n", pages,
                 static_cast<long long>(pcl_bench::Counted().dark));
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("pclxl_render: %d pages, ours %.3f s, gs png16m %.3f s, ratio %.3f (goal %.1f)\n", pages, ours, theirs,
              ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
