// Page 1 of a long sheet as printed: `vkdoc render --sheet-pages printed`
// of a 1,000,000-cell XLSX (100,000 rows of ten cells, half numbers, half
// shared strings, written by python3-openpyxl) beside LibreOffice exporting
// page 1 of the same file to PDF; each the best of three runs, taken in turn,
// after an untimed LibreOffice run that makes its profile. Goals: our time at
// most 1.0x LibreOffice's, our peak memory at most 300 MB. Exits 1 when a
// goal is missed. VK_BENCH_VKDOC runs another build's vkdoc instead.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "BinaryFolder.h"

namespace {

constexpr int kRuns = 3;
constexpr double kTimeGoal = 1.0;
constexpr long kMemoryGoalKb = 300 * 1024;

const char* kWriter =
    "import openpyxl, sys\n"
    "wb = openpyxl.Workbook(write_only=True)\n"
    "ws = wb.create_sheet('Data')\n"
    "for r in range(100000):\n"
    "    ws.append([('t%d' % (r % 5000)) if c % 2 else r * 10 + c + 0.5 for c in range(10)])\n"
    "wb.save(sys.argv[1])\n";

struct Side {
  double seconds = 1e9;
  long peakKb = 0;
  bool ok = true;
};

void Take(const std::string& command, Side* side) {
  const auto started = vkbench::Clock::now();
  const vkbench::ChildResult r = vkbench::RunChild(command);
  const double seconds = vkbench::Seconds(started);
  if (!r.ok) {
    side->ok = false;
    std::fprintf(stderr, "failed: %s\n%s", command.c_str(), r.output.c_str());
    return;
  }
  side->seconds = std::min(side->seconds, seconds);
  side->peakKb = std::max(side->peakKb, r.peakKb);
}

}  // namespace

int main() {
  char folder[] = "/tmp/bench-vkdoc-sheet-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  const std::string vkdoc = getenv("VK_BENCH_VKDOC") ? getenv("VK_BENCH_VKDOC") : BinaryFolder() + "/vkdoc";
  const std::string book = dir + "/cells.xlsx", script = dir + "/write.py";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    std::fputs(kWriter, f);
    std::fclose(f);
  }
  if (!vkbench::RunChild("/usr/bin/python3 " + script + " " + book).ok) {
    std::fprintf(stderr, "openpyxl could not write the workbook\n");
    return 1;
  }
  const std::string ours = vkdoc + " render --sheet-pages printed --page 1 " + book + " -o " + dir + "/page1.png";
  const std::string anchor = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                             "/profile --headless --convert-to "
                             "'pdf:calc_pdf_Export:{\"PageRange\":{\"type\":\"string\",\"value\":\"1\"}}' --outdir " +
                             dir + "/pdf " + book;
  vkbench::RunChild(anchor);  // makes the profile
  Side us, them;
  for (int i = 0; i < kRuns; ++i) {
    if (i % 2) {
      Take(anchor, &them);
      Take(ours, &us);
    } else {
      Take(ours, &us);
      Take(anchor, &them);
    }
  }
  vkbench::RunChild("rm -rf " + dir);
  if (!us.ok || !them.ok) return 1;
  const double ratio = us.seconds / them.seconds;
  std::printf("page 1 of a 1,000,000-cell sheet, printed pages\n");
  std::printf("  ours:        %.3f s, peak %ld MB\n", us.seconds, us.peakKb / 1024);
  std::printf("  LibreOffice: %.3f s (page 1 to PDF), peak %ld MB\n", them.seconds, them.peakKb / 1024);
  std::printf("  time %.2fx (goal <= %.1fx), memory %s (goal <= %ld MB)\n", ratio, kTimeGoal,
              us.peakKb <= kMemoryGoalKb ? "met" : "MISSED", kMemoryGoalKb / 1024);
  return ratio <= kTimeGoal && us.peakKb <= kMemoryGoalKb ? 0 : 1;
}
