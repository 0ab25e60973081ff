// Start-up: `vkdoc info` of a one-page DOCX, XLSX, XLS and PDF (written by
// python3-docx, openpyxl, xlwt and reportlab) against poppler's `pdfinfo`
// of the one-page PDF, each the best of many runs, alternating. Goal: every
// ratio at most 2.0. vkdoc opens the writer and the OCR library only when a
// command needs them, and a plug-in only for a file of its kind; the file
// host opens libtiff, OpenJPEG and giflib with the first picture of their
// kind, and the drawing library opens cairo (X11, XCB, pixman) with the first
// drawing. The office readers still need fonts to measure text, so
// fontconfig's configuration (about 7 ms here, more than half of an XLSX
// run) is read for them. Exits 1 when a goal is missed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "BenchChild.h"
#include "BinaryFolder.h"
#include "SampleDocuments.h"

namespace {

constexpr int kRounds = 25;
constexpr double kGoal = 2.0;

}  // namespace

int main() {
  const std::string dir = vkbench::MakeSampleDocuments(VK_FIXTURE_SCRIPTS);
  if (dir.empty()) return 1;
  const std::string vkdoc = BinaryFolder() + "/vkdoc";
  const std::vector<std::string> pdfinfo = {"pdfinfo", dir + "/sample.pdf"};
  if (!vkbench::RunArgv(pdfinfo)) return std::fprintf(stderr, "pdfinfo is not installed (apt package poppler-utils)\n"), 1;
  bool met = true;
  std::printf("%-14s %10s %10s %7s\n", "file", "vkdoc ms", "pdfinfo ms", "ratio");
  for (const char* kind : {"docx", "xlsx", "xls", "pdf"}) {
    const std::vector<std::string> ours = {vkdoc, "info", dir + "/sample." + kind};
    if (!vkbench::RunArgv(ours)) return std::fprintf(stderr, "vkdoc info sample.%s failed\n", kind), 1;
    double ourBest = 1e9, theirBest = 1e9;
    vkbench::BestAlternating(kRounds, [&] { vkbench::RunArgv(ours); }, [&] { vkbench::RunArgv(pdfinfo); }, &ourBest, &theirBest);
    const double ratio = ourBest / theirBest;
    std::printf("sample.%-7s %10.2f %10.2f %7.2f\n", kind, ourBest * 1e3, theirBest * 1e3, ratio);
    if (ratio > kGoal) met = false;
  }
  std::printf("goal: vkdoc info at most %.1fx pdfinfo of a one-page PDF: %s\n", kGoal, met ? "met" : "MISSED");
  std::system(("rm -rf '" + dir + "'").c_str());
  return met ? 0 : 1;
}
