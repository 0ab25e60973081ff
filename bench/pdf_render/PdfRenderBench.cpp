// Rendering 20 pages of the mixed fixture at 150 dpi through the route
// against `mutool draw -r 150` of the same pages, each in one run with
// start-up left out: time at most 1.05x, peak memory at most 1.1x.
#include <mupdf/fitz.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "PdfAdaptations.h"

namespace pdf_render_bench {

constexpr int kPages = 20;
constexpr int kRounds = 9;

// Child: renders every page once and prints the milliseconds it took.
int RenderAll(const char* file) {
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 2;
  // Lets a run measure other thresholds for the huge-memory route.
  if (const char* threshold = getenv("VK_PDF_HUGE_THRESHOLD")) v_pdf_set_huge_threshold(ctx, strtoull(threshold, nullptr, 0));
  fz_document* doc = nullptr;
  fz_try(ctx) { doc = fz_open_document(ctx, file); }
  fz_catch(ctx) { doc = nullptr; }
  if (!doc) return 2;
  const auto started = vkbench::Clock::now();
  for (int page = 0; page < kPages; ++page) {
    fz_pixmap* pix = nullptr;
    if (v_render_page(ctx, doc, page, 150, nullptr, 0, &pix) != 1) return 3;
    fz_drop_pixmap(ctx, pix);
  }
  printf("%.3f\n", vkbench::Seconds(started) * 1000);
  fz_drop_document(ctx, doc);
  v_pdf_drop_context(ctx);
  return 0;
}

struct ChildRun {
  double ms = -1;
  long peakKb = 0;
};

// Runs a command; its render time (from parse) and its peak resident size.
ChildRun Run(const std::string& command, double (*parse)(const char*)) {
  ChildRun run;
  const vkbench::ChildResult child = vkbench::RunChild(command);
  if (child.ok) {
    run.ms = parse(child.output.c_str());
    run.peakKb = child.peakKb;
  }
  return run;
}

double ParseOurs(const char* out) { return atof(out); }

double ParseMutool(const char* out) {
  const char* total = strstr(out, "total ");
  return total ? atof(total + 6) : -1;
}

}  // namespace pdf_render_bench

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--render") == 0) return pdf_render_bench::RenderAll(argv[2]);
  const std::string dir = VK_PDF_BENCH_DIR;
  if (system(("/usr/bin/python3 '" + std::string(VK_PDF_FIXTURE_SCRIPT) + "' '" + dir + "' >/dev/null 2>&1").c_str()) != 0) {
    fprintf(stderr, "fixtures could not be made\n");
    return 1;
  }
  const std::string file = dir + "/mixed.pdf";
  const std::string self = "/proc/" + std::to_string(getpid()) + "/exe";
  char exe[4096] = {0};
  if (readlink(self.c_str(), exe, sizeof exe - 1) <= 0) return 1;
  double ours = 1e9, theirs = 1e9;
  long oursKb = 0, theirsKb = 0;
  for (int round = 0; round < pdf_render_bench::kRounds; ++round) {
    const auto a = pdf_render_bench::Run(std::string("'") + exe + "' --render '" + file + "'", pdf_render_bench::ParseOurs);
    const auto b = pdf_render_bench::Run("mutool draw -s t -r 150 '" + file + "' 1-20", pdf_render_bench::ParseMutool);
    if (a.ms < 0 || b.ms < 0) {
      fprintf(stderr, "a run failed\n");
      return 1;
    }
    ours = std::min(ours, a.ms);
    theirs = std::min(theirs, b.ms);
    oursKb = std::max(oursKb, a.peakKb);
    theirsKb = std::max(theirsKb, b.peakKb);
  }
  const double timeRatio = ours / theirs;
  const double memoryRatio = static_cast<double>(oursKb) / static_cast<double>(theirsKb);
  printf("render 20 pages at 150 dpi: route %.1f ms, mutool %.1f ms, ratio %.3f (goal <= 1.05)\n", ours, theirs,
         timeRatio);
  printf("peak memory: route %ld KB, mutool %ld KB, ratio %.3f (goal <= 1.10)\n", oursKb, theirsKb, memoryRatio);
  return timeRatio <= 1.05 && memoryRatio <= 1.10 ? 0 : 1;
}
