// A deck made by one of our fixture scripts (PPTX_BENCH_SCRIPT) rendered
// through the file host at 150 dpi (or PPTX_BENCH_DPI), every slide, against
// pdftoppm at the same resolution
// rasterising LibreOffice's PDF of the same slides, both timed in this run,
// per page. Goal: at most 1.5x the anchor. Built once per deck:
// bench_pptx_backgrounds (100 slides, one background each) and
// bench_pptx_shapes (10 slides of 300 shapes and 20 pictures each) and
// bench_pptx_table (one slide with a 20 x 50 table at 96 dpi) and
// bench_pptx_text (100 slides of six paragraphs of 40 words, at 96 dpi).
// Exits 1 when the goal is missed, 2 when the deck or the anchor cannot be made.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchTiming.h"
#include "../OfficePdfAnchor.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace pptx_deck_bench {

constexpr double kGoal = 1.5;
constexpr int kSlides = PPTX_BENCH_SLIDES;
#ifndef PPTX_BENCH_DPI
#define PPTX_BENCH_DPI 150
#endif
constexpr int kDpi = PPTX_BENCH_DPI;

bool RenderAll(const std::string& path) {
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != 1) return false;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  bool ok = V_FileHostGetInfo(document, &info, sizeof info) == 1 && info.TotalPages == kSlides;
  for (int32_t page = 1; ok && page <= kSlides; ++page) {
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.uStructSize = sizeof request;
    request.Page = page;
    request.Settings.uStructSize = sizeof request.Settings;
    request.Settings.XResolution = request.Settings.YResolution = kDpi;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    ok = V_FileHostLoadPage(document, &request, &bitmap) == 1 && bitmap.Width == 10 * kDpi;
    V_FreeBitmap(&bitmap);
  }
  V_FileHostClose(document);
  return ok;
}

}  // namespace pptx_deck_bench

int main() {
  using namespace pptx_deck_bench;
  char pattern[] = "/tmp/pptx_deck_bench_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 2;
  const std::string dir = made;
  const std::string make = std::string(PPTX_BENCH_PYTHON) + " '" + PPTX_BENCH_SCRIPT + "' '" + dir + "' " +
                           PPTX_BENCH_COUNT_FLAG + " " +
                           std::to_string(kSlides);
  const std::string name = PPTX_BENCH_DECK;
  const std::string deck = dir + "/" + name + ".pptx";
  if (vkbench::RunShell(make) != 0 ||
      vkbench::RunShell("cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
                        "/profile --headless --convert-to pdf " + name + ".pptx >/dev/null 2>&1") != 0) {
    std::printf("the deck or LibreOffice's PDF could not be made\n");
    return 2;
  }
  bool ok = true;
  double ours = 1e300, theirs = 1e300;
  vkbench::BestAlternating(
      3, [&] { ok = RenderAll(deck) && ok; },
      [&] { ok = vkbench::RunShell("pdftoppm -r " + std::to_string(kDpi) + " -png '" + dir + "/" + name + ".pdf' '" + dir + "/page'") == 0 && ok; },
      &ours, &theirs);
  vkbench::RunShell("rm -rf '" + dir + "'");
  if (!ok) {
    std::printf("a render failed\n");
    return 2;
  }
  const double ratio = ours / theirs;
  std::printf("pptx " PPTX_BENCH_TITLE ": ours %.4f s per page, pdftoppm %.4f s per page, ratio %.3f (goal %.2f)\n",
              ours / kSlides, theirs / kSlides, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
