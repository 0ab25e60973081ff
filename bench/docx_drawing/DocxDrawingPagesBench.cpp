// The drawing fixtures' pages (make_docx_drawing_fixtures.py --no-view:
// inline pictures in lines, spaced paragraphs and cells, anchored pictures,
// shapes, charts, an object anchored on a later page): open plus the render
// of every page at 96 dpi, against LibreOffice converting 20 copies of each
// package to PDF in one call, less a call converting one copy (its
// start-up), over the same pages. Goal: ours at most a tenth of
// LibreOffice's. Exits 1 when the goal is missed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"

namespace docx_drawing_pages_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.1;
const char* const kNames[] = {"inline", "inlineplaces", "anchored", "shapes", "chart", "chartaxes", "lateanchor"};

}  // namespace docx_drawing_pages_bench

int main() {
  using namespace docx_drawing_pages_bench;
  char pattern[] = "/tmp/bench_docx_drawing_pages_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string script = "/usr/bin/python3 " VK_FIXTURE_SCRIPTS "/make_docx_drawing_fixtures.py ";
  if (vkbench::RunShell(script + dir + " --no-view") != 0) {
    std::fprintf(stderr, "the fixture script cannot write the packages\n");
    return 1;
  }
  RenderSettings saved{};
  V_GetRasterizeDocOptions(&saved);
  RenderSettings settings = saved;
  settings.XResolution = settings.YResolution = 96;
  V_SetRasterizeDocOptions(&settings);
  double ours = 0, theirs = 0;
  int32_t pages = 0;
  bool ok = true;
  for (const char* name : kNames) {
    const std::string path = dir + "/" + name + ".docx";
    int32_t count = 0;
    ours += vkbench::Best(3, [&] {
      ok = vkbench::FileHostRenderAll(path, &count, [](const BITMAPHANDLE& b) { return b.Width > 0; }) && ok;
    });
    pages += count;
    const double their = vkbench::SofficePdfStartupLessSeconds(dir + "/" + name, path, ".docx", kCopies);
    if (their <= 0) ok = false;
    theirs += their;
  }
  V_SetRasterizeDocOptions(&saved);
  vkbench::RunShell("rm -rf " + dir);
  if (!ok) {
    std::fprintf(stderr, "docx_drawing_pages: a package did not open, render or convert\n");
    return 1;
  }
  const double ratio = ours / theirs;
  std::printf("docx_drawing_pages: %d pages, ours %.4f s per page, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n", pages,
              ours / pages, theirs / pages, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
