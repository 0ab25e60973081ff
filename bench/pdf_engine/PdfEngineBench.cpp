// The 20 pages of the LibreOffice fixture at 150 dpi in 128-row bands
// through V_PdfEngineGetBitmapBands and one kept document, against
// `mutool draw -r 150 -c rgb -F pnm` of the same pages, each in one run with
// start-up left out: time at most 1.3x; at most one band's pixels alive.
// A page of huge Type 3 glyphs (beyond the glyph cache) in 16-row bands
// against mutool drawing it whole: at most 1.5x.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"

namespace pdf_engine_bench {

constexpr int kPages = 20;
constexpr int kRounds = 7;
constexpr int kDpi = 150;

struct BandWatch {
  int64_t peakLive = 0;
};

int32_t TakeBand(PdfEngineBand* band, void* user) {
  auto* watch = static_cast<BandWatch*>(user);
  watch->peakLive = std::max(watch->peakLive, V_PdfHugeMemoryLiveBlocks());
  V_PdfEngineFreeImageHandle(band->pixels);
  return 1;
}

// Child: pages 1 to `pages` once at `dpi` in bands of `bandRows`; prints the
// milliseconds and the most pixel buffers alive at once.
int RenderAll(const char* file, int pages, int dpi, int bandRows) {
  PdfEngineDocument* record = nullptr;
  BandWatch watch;
  const auto started = vkbench::Clock::now();
  for (int page = 1; page <= pages; ++page) {
    int32_t bpp = 24, pages = 0, rect[4] = {0, 0, 0, 0};
    double w = 0, h = 0;
    if (V_PdfEngineGetInfo(V_PdfFileCreateFromPath(file), page, &bpp, &pages, &w, &h, nullptr, nullptr, nullptr,
                           &record, rect, nullptr, nullptr, nullptr, nullptr) != 1)
      return 3;
    int32_t band[4] = {0, 0, static_cast<int32_t>(std::ceil(rect[2] * dpi / 72.0 - 0.001)),
                       static_cast<int32_t>(std::ceil(rect[3] * dpi / 72.0 - 0.001))};
    if (V_PdfEngineGetBitmapBands(V_PdfFileCreateFromPath(file), &record, page, 0, dpi, dpi, nullptr, nullptr, band,
                                  bandRows, TakeBand, &watch, 0, nullptr) != 1)
      return 4;
  }
  printf("%.3f %lld\n", vkbench::Seconds(started) * 1000, static_cast<long long>(watch.peakLive));
  V_PdfEngineFreeDocument(record);
  return 0;
}

struct ChildRun {
  double ms = -1;
  long long live = 0;
};

ChildRun Run(const std::string& command, bool ours) {
  ChildRun run;
  const vkbench::ChildResult child = vkbench::RunChild(command);
  if (!child.ok) return run;
  if (ours) {
    if (sscanf(child.output.c_str(), "%lf %lld", &run.ms, &run.live) != 2) run.ms = -1;
  } else {
    const char* total = strstr(child.output.c_str(), "total ");
    run.ms = total ? atof(total + 6) : -1;
  }
  return run;
}

}  // namespace pdf_engine_bench

int main(int argc, char** argv) {
  if (argc == 6 && strcmp(argv[1], "--render") == 0)
    return pdf_engine_bench::RenderAll(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
  const std::string dir = VK_PDF_ENGINE_BENCH_DIR;
  if (system(("/usr/bin/python3 '" + std::string(VK_PDF_ENGINE_FIXTURE_SCRIPT) + "' '" + dir + "' >/dev/null 2>&1")
                 .c_str()) != 0) {
    fprintf(stderr, "fixtures could not be made\n");
    return 1;
  }
  const std::string file = dir + "/report.pdf";
  char exe[4096] = {0};
  if (readlink(("/proc/" + std::to_string(getpid()) + "/exe").c_str(), exe, sizeof exe - 1) <= 0) return 1;
  double ours = 1e9, theirs = 1e9, oursT3 = 1e9, theirsT3 = 1e9;
  long long live = 0;
  const std::string type3 = dir + "/type3huge.pdf";
  const std::string pages = std::to_string(pdf_engine_bench::kPages), dpi = std::to_string(pdf_engine_bench::kDpi);
  for (int round = 0; round < pdf_engine_bench::kRounds; ++round) {
    const auto a = pdf_engine_bench::Run(std::string("'") + exe + "' --render '" + file + "' " + pages + " " + dpi +
                                             " 128", true);
    const auto b = pdf_engine_bench::Run(
        "mutool draw -s t -r " + dpi + " -c rgb -F pnm -o /dev/null '" + file + "' 1-" + pages, false);
    // Huge Type 3 glyphs in the fuzz target's narrow bands.
    const auto c = pdf_engine_bench::Run(std::string("'") + exe + "' --render '" + type3 + "' 1 " + dpi + " 16", true);
    const auto d =
        pdf_engine_bench::Run("mutool draw -s t -r " + dpi + " -c rgb -F pnm -o /dev/null '" + type3 + "' 1", false);
    if (a.ms < 0 || b.ms < 0 || c.ms < 0 || d.ms < 0) {
      fprintf(stderr, "a run failed\n");
      return 1;
    }
    ours = std::min(ours, a.ms);
    theirs = std::min(theirs, b.ms);
    oursT3 = std::min(oursT3, c.ms);
    theirsT3 = std::min(theirsT3, d.ms);
    live = std::max(live, a.live);
  }
  const double ratio = ours / theirs, ratioT3 = oursT3 / theirsT3;
  printf("20 pages at 150 dpi in 128-row bands: engine %.1f ms, mutool %.1f ms, ratio %.3f (goal <= 1.3)\n", ours,
         theirs, ratio);
  printf("pixel buffers alive at once: %lld (goal 1)\n", live);
  printf("huge Type 3 glyphs at 150 dpi in 16-row bands: engine %.1f ms, mutool %.1f ms, ratio %.3f (goal <= 1.5)\n",
         oursT3, theirsT3, ratioT3);
  return ratio <= 1.3 && live == 1 && ratioT3 <= 1.5 ? 0 : 1;
}
