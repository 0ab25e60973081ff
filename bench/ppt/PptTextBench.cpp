// Slide text at 96 dpi: the 30 slides of five-level outlines of
// make_ppt_text_fixtures.py --bench (LibreOffice's PPT) drawn through
// fltLoad, side by side in one run with pdftoppm -r 96 on LibreOffice's PDF
// of the same PPT. Goal: at most 1.5x. Exits 1 when the goal is missed, 2
// when the deck or the anchor cannot be had.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "PptBenchRender.h"
#include "vkbitmap_handle.h"
#include "vkfil.h"


namespace ppt_text_bench {

int Shell(const std::string& command) { return std::system(command.c_str()); }

using ppt_bench_render::Render;

}  // namespace ppt_text_bench

int main() {
  using namespace ppt_text_bench;
  char pattern[] = "/tmp/ppt_text_bench_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 2;
  const std::string dir = made;
  if (Shell(std::string("/usr/bin/python3 '") + PPT_TEXT_BENCH_SCRIPT + "' '" + dir + "' --bench >/dev/null 2>&1") !=
          0 ||
      Shell("command -v pdftoppm >/dev/null") != 0) {
    std::printf("the deck or pdftoppm could not be had\n");
    Shell("rm -rf '" + dir + "'");
    return 2;
  }
  const std::string deck = dir + "/bench.ppt";
  bool ok = true;
  double ours = 1e300, anchor = 1e300;
  vkbench::BestAlternating(
      3,
      [&] {
        for (int32_t page = 1; page <= 30; ++page) ok = Render(deck, page) && ok;
      },
      [&] { ok = Shell("pdftoppm -r 96 -png '" + dir + "/bench.pdf' '" + dir + "/page'") == 0 && ok; }, &ours,
      &anchor);
  Shell("rm -rf '" + dir + "'");
  if (!ok) {
    std::printf("a call failed\n");
    return 2;
  }
  const double ratio = ours / anchor;
  std::printf("ppt text 30 outline slides at 96 dpi: %.3f s, pdftoppm %.3f s, ratio %.3f (goal 1.5)\n", ours, anchor,
              ratio);
  return ratio <= 1.5 ? 0 : 1;
}
