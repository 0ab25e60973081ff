// Every page of a 50-page PCL job that downloads one 200-glyph TrueType
// soft font and prints with it, through fltInfo and fltLoad at 150 dpi,
// against pdftoppm -r 150 of the same text as a PDF with the font embedded,
// in one run, side by side. Goal: ours at most 1.5 times pdftoppm. Also
// reports the memory the run keeps: the page list (records and the log of
// downloads they share) and the process growth, which holds the font data
// every refreshed soft-font name leaves in the drawing library.
#include <sys/resource.h>

#include <cstdio>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "PclState.h"
#include "pcl/PclBenchPages.h"
#include "vkkrn_io.h"

namespace {

constexpr double kGoal = 1.5;

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Bytes of the page list that the scan builds for the job.
size_t PageListBytes(const std::string& path, size_t* pages, size_t* events) {
  const VKRHANDLE h = V_RedirectedOpenA(path.c_str(), 0, 256);
  PageList list;
  BuildPageList(h, PclLoadOptions{}, &list, 0);
  V_RedirectedClose(h);
  *pages = list.size();
  *events = list.empty() || !list.back().resources ? 0 : list.back().resources->size();
  return list.size() * sizeof(PageStartRecord) + *events * sizeof(PclResourceEvent);
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_pcl_softfont_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS +
                        "/make_pcl_softfont_fixtures.py --bench " + dir) != 0) {
    std::fprintf(stderr, "pcl_softfont: the fixture script cannot write the job\n");
    return 1;
  }
  const std::string job = dir + "/bench_tt.pcl";
  size_t listPages = 0, events = 0;
  const size_t listBytes = PageListBytes(job, &listPages, &events);
  const long before = MaxRssKb();
  int pages = 0;
  double ours = 1e9, theirs = 1e9;
  bool ok = true;
  vkbench::BestAlternating(
      3, [&] { ok = (pages = pcl_bench::AllPages(job, 150)) == 50 && ok; },
      [&] {
        ok = vkbench::RunShell("pdftoppm -r 150 " + dir + "/bench_tt.pdf " + dir + "/out && rm -f " + dir + "/out*") ==
                 0 &&
             ok;
      },
      &ours, &theirs);
  const long after = MaxRssKb();
  vkbench::RunShell("rm -rf " + dir);
  if (pcl_bench::Counted().dark < 50LL * 2000) ok = false;
  if (!ok) {
    std::fprintf(stderr, "pcl_softfont: a run failed (%d pages, %lld dark pixels)\n", pages,
                 static_cast<long long>(pcl_bench::Counted().dark));
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("pcl_softfont: %d pages, ours %.3f s, pdftoppm %.3f s, ratio %.3f (goal %.1f)\n", pages, ours, theirs,
              ratio, kGoal);
  std::printf("pcl_softfont: page list %zu records + %zu logged downloads = %zu bytes; process grew %ld KB over "
              "the runs (fonts left registered by every refreshed name)\n",
              listPages, events, listBytes, after - before);
  return ratio <= kGoal ? 0 : 1;
}
