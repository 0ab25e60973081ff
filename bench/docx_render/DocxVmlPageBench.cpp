// A page of 1,000 VML shapes (rectangles, rounded rectangles, arrows from a
// shape type with formulas, lines, ovals and 20 text boxes) from the VML
// fixture script: open with information plus the render of page 1 at
// 150 dpi, per document, against LibreOffice converting 20 copies to PDF in
// one call, less its start-up. Goal: ours at most half of LibreOffice's.
// Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace docx_vml_page_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.5;

bool AnyPage(const BITMAPHANDLE& bitmap) { return bitmap.Width > 0; }

}  // namespace docx_vml_page_bench

int main() {
  using namespace docx_vml_page_bench;
  char pattern[] = "/tmp/bench_docx_vml_page_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string make = std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_docx_vml_fixtures.py " + dir +
                           " --bench";
  if (vkbench::RunShell(make) != 0) {
    std::fprintf(stderr, "the VML fixture script cannot write the page\n");
    return 1;
  }
  const double theirs = vkbench::SofficePerDocumentSeconds(dir, dir + "/bench.docx", ".docx", kCopies);
  int64_t held = 0;
  bool ok = true;
  const double ours = vkbench::BestPerCopy(dir, ".docx", kCopies, &ok, [&](const std::string& copy) {
    return vkbench::FileHostRenderFirstPage(copy, &held, AnyPage);
  });
  vkbench::RunShell("rm -rf " + dir);
  if (!ok) {
    std::fprintf(stderr, "docx_vml_page: a package did not open or render\n");
    return 1;
  }
  return vkbench::ReportPerDocument("docx_vml_page", ours, theirs, kGoal);
}
