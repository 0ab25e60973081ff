// The LibreOffice-written page of make_vml_docx.py (custom shapes, an ellipse
// and a group), opened and rendered at 96 dpi through its VML fallbacks
// (lo_vml.docx) and through its DrawingML form (lo_dml.docx), alternately.
// Goal: the VML road at most 1.3 times the DrawingML one. Exits 1 when missed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "FileHostPages.h"
#include "OfficePdfAnchor.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace docx_vml_bench {

constexpr double kGoal = 1.3;
constexpr int kRenders = 20;

bool RenderAt96(const std::string& path) {
  BITMAPHANDLE bitmap;
  if (!vkbench::FileHostRenderPage(path, 1, 96, &bitmap)) return false;
  V_FreeBitmap(&bitmap);
  return true;
}

}  // namespace docx_vml_bench

int main() {
  using namespace docx_vml_bench;
  char pattern[] = "/tmp/bench_docx_vml_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  const std::string script = "/usr/bin/python3 " VK_FIXTURE_SCRIPTS "/make_vml_docx.py ";
  if (vkbench::RunShell(script + dir) != 0) {
    std::fprintf(stderr, "the fixture script cannot write the packages\n");
    return 1;
  }
  bool ok = true;
  double vml = 1e30, dml = 1e30;
  vkbench::BestAlternating(
      5,
      [&] {
        for (int i = 0; i < kRenders; ++i) ok = RenderAt96(dir + "/lo_vml.docx") && ok;
      },
      [&] {
        for (int i = 0; i < kRenders; ++i) ok = RenderAt96(dir + "/lo_dml.docx") && ok;
      },
      &vml, &dml);
  vkbench::RunShell("rm -rf " + dir);
  if (!ok) {
    std::fprintf(stderr, "docx_vml: a package did not open or render\n");
    return 1;
  }
  const double ratio = dml > 0 ? vml / dml : 0;
  std::printf("docx_vml: VML %.4f s per page, DrawingML %.4f s, ratio %.3f (goal %.2f)\n", vml / kRenders,
              dml / kRenders, ratio, kGoal);
  return dml > 0 && ratio <= kGoal ? 0 : 1;
}
