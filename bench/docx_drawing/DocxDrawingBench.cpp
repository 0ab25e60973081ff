// One page of 20 anchored 1000 x 1000 PNG pictures and 20 preset shapes
// (make_docx_drawing_fixtures.py --bench): open plus the render of page 1 at
// 150 dpi, per document, against LibreOffice converting 20 copies to PDF in
// one call, less its start-up (a call converting one copy), per document.
// Goals: ours at most half of LibreOffice's; a render holds at most its page
// bitmap plus three decoded pictures. Exits 1 when a goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace docx_drawing_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.5;
constexpr int64_t kThreePictures = 3ll * 1000 * 1000 * 4;

std::string g_dir;

}  // namespace docx_drawing_bench

int main() {
  using namespace docx_drawing_bench;
  char pattern[] = "/tmp/bench_docx_drawing_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  const std::string script = "/usr/bin/python3 " VK_FIXTURE_SCRIPTS "/make_docx_drawing_fixtures.py ";
  if (vkbench::RunShell(script + g_dir + " --bench") != 0) {
    std::fprintf(stderr, "the fixture script cannot write the package\n");
    return 1;
  }
  const double theirs = vkbench::SofficePerDocumentSeconds(g_dir, g_dir + "/bench.docx", ".docx", kCopies);

  int64_t held = 0;
  bool ok = true;
  const double ours = vkbench::BestPerCopy(g_dir, ".docx", kCopies, &ok, [&](const std::string& copy) {
    return vkbench::FileHostRenderFirstPage(copy, &held, [](const BITMAPHANDLE&) { return true; });
  });
  vkbench::RunShell("rm -rf " + g_dir);
  if (!ok) {
    std::fprintf(stderr, "docx_drawing: a package did not open or render\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_drawing: ours %.4f s per page, LibreOffice %.4f s, ratio %.3f (goal %.2f); render holds %lld bytes "
              "beyond its page (goal %lld)\n",
              ours, theirs, ratio, kGoal, static_cast<long long>(held), static_cast<long long>(kThreePictures));
  return theirs > 0 && ratio <= kGoal && held <= kThreePictures ? 0 : 1;
}
