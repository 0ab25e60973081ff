// A 20-page document of one 1,000-row, five-column "Table Grid" table
// (scripts/fixtures/make_docx_table_fixtures.py --bench-package): open plus
// every page rendered at 150 dpi, per document, against LibreOffice
// converting 20 copies to PDF in one call, less its start-up (a call
// converting one copy), per document. Goal: ours at most a quarter of
// LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace docx_table_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.25;

std::string g_dir;

// The host renders at 150 dpi.
bool At150(const BITMAPHANDLE& bitmap) { return bitmap.XResolution == 150; }

}  // namespace docx_table_bench

int main() {
  using namespace docx_table_bench;
  char pattern[] = "/tmp/bench_docx_table_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_dir = pattern;
  // The fixture scripts of the source tree this bench was built from.
  const std::string script = std::string(VK_FIXTURE_SCRIPTS) + "/make_docx_table_fixtures.py";
  if (vkbench::RunShell("/usr/bin/python3 " + script + " " + g_dir + " --bench-package") != 0) {
    std::fprintf(stderr, "docx_table_render: the fixture script %s failed\n", script.c_str());
    return 1;
  }
  const std::string package = g_dir + "/bench.docx";
  const double one = vkbench::SofficePdfSeconds(g_dir, package, ".docx", 1);
  const double many = vkbench::SofficePdfSeconds(g_dir, package, ".docx", kCopies);
  const double theirs = one >= 0 && many >= 0 ? (many - one) / (kCopies - 1) : -1;
  bool ok = true;
  int32_t pages = 0;
  const double ours = vkbench::Best(2, [&] {
                        for (int i = 0; i < kCopies; ++i)
                          ok = vkbench::FileHostRenderAll(g_dir + "/copy" + std::to_string(i) + ".docx", &pages,
                                                          At150) &&
                               ok;
                      }) /
                      kCopies;
  vkbench::RunShell("rm -rf " + g_dir);
  if (!ok) {
    std::fprintf(stderr, "docx_table_render: a package did not open or render\n");
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_table_render: %d pages; ours %.4f s per document, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n",
              pages, ours, theirs, ratio, kGoal);
  return theirs > 0 && ratio <= kGoal ? 0 : 1;
}
