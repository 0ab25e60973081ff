// A million-cell sheet (50,000 rows of twenty cells written by
// python3-openpyxl: numbers and shared strings, and the same with a formula
// in every fourth column, stored without results), read and printed:
// `vkdoc info` beside python3-openpyxl's read-only load iterating every cell,
// and page 1 as printed (`vkdoc render --page 1`, the default sheet mode)
// beside LibreOffice exporting page 1 of the same file to PDF; each the best
// of three runs, taken in turn, after an untimed LibreOffice run that makes
// its profile. Goals: reading at most 0.2x openpyxl's time and 2x its peak
// memory; page 1 at most 0.2x LibreOffice's time and 1.0x its peak memory.
// Exits 1 when a goal is missed. VK_BENCH_VKDOC runs another build's vkdoc
// instead.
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
constexpr double kReadTimeGoal = 0.2, kReadMemoryGoal = 2.0;
constexpr double kPageTimeGoal = 0.2, kPageMemoryGoal = 1.0;

const char* kWriter =
    "import openpyxl, sys\n"
    "formulas = sys.argv[2] == '1'\n"
    "wb = openpyxl.Workbook(write_only=True)\n"
    "ws = wb.create_sheet('Cells')\n"
    "for r in range(50000):\n"
    "    row = [r * 20 + c if c % 4 else 't%d' % (r % 97) for c in range(20)]\n"
    "    if formulas:\n"
    "        for c in range(3, 20, 4): row[c] = '=B%d+C%d' % (r + 1, r + 1)\n"
    "    ws.append(row)\n"
    "wb.save(sys.argv[1])\n";

const char* kReader =
    "import openpyxl, sys\n"
    "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
    "n = 0\n"
    "for row in wb['Cells'].iter_rows():\n"
    "    for cell in row: n += cell.value is not None\n"
    "assert n == 1000000, n\n";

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

// Both commands kRuns times, in turn.
void Race(const std::string& ours, const std::string& anchor, Side* us, Side* them) {
  for (int i = 0; i < kRuns; ++i) {
    if (i % 2) {
      Take(anchor, them);
      Take(ours, us);
    } else {
      Take(ours, us);
      Take(anchor, them);
    }
  }
}

bool Report(const char* what, const char* anchorName, const Side& us, const Side& them, double timeGoal,
            double memoryGoal) {
  const double time = us.seconds / them.seconds;
  const double memory = static_cast<double>(us.peakKb) / static_cast<double>(them.peakKb);
  const bool met = us.ok && them.ok && time <= timeGoal && memory <= memoryGoal;
  std::printf("%s\n  ours:  %.3f s, peak %ld MB\n  %s: %.3f s, peak %ld MB\n", what, us.seconds, us.peakKb / 1024,
              anchorName, them.seconds, them.peakKb / 1024);
  std::printf("  time %.2fx (goal <= %.1fx), memory %.2fx (goal <= %.1fx): %s\n", time, timeGoal, memory, memoryGoal,
              met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main() {
  char folder[] = "/tmp/bench-vkdoc-sheet-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string dir = folder;
  const std::string vkdoc = getenv("VK_BENCH_VKDOC") ? getenv("VK_BENCH_VKDOC") : BinaryFolder() + "/vkdoc";
  const std::string writer = dir + "/write.py", reader = dir + "/read.py";
  for (const auto& script : {std::make_pair(writer, kWriter), std::make_pair(reader, kReader)})
    if (FILE* f = std::fopen(script.first.c_str(), "w")) {
      std::fputs(script.second, f);
      std::fclose(f);
    }
  bool met = true;
  for (const char* kind : {"plain", "formulas"}) {
    const std::string book = dir + "/" + kind + ".xlsx";
    if (!vkbench::RunChild("/usr/bin/python3 " + writer + " " + book + (kind[0] == 'f' ? " 1" : " 0")).ok) {
      std::fprintf(stderr, "openpyxl could not write the workbook\n");
      return 1;
    }
    Side readUs, readThem, pageUs, pageThem;
    Race(vkdoc + " info " + book, "/usr/bin/python3 " + reader + " " + book, &readUs, &readThem);
    const std::string anchor = "cd " + dir + " && soffice -env:UserInstallation=file://" + dir +
                               "/profile --headless --convert-to "
                               "'pdf:calc_pdf_Export:{\"PageRange\":{\"type\":\"string\",\"value\":\"1\"}}' --outdir " +
                               dir + "/pdf " + book;
    vkbench::RunChild(anchor);  // makes the profile
    Race(vkdoc + " render --page 1 " + book + " -o " + dir + "/page1.png", anchor, &pageUs, &pageThem);
    const std::string sheet = std::string("1,000,000-cell sheet, ") + kind;
    met = Report((sheet + ": read").c_str(), "openpyxl read-only", readUs, readThem, kReadTimeGoal, kReadMemoryGoal) &&
          met;
    met = Report((sheet + ": page 1 as printed").c_str(), "LibreOffice page 1 to PDF", pageUs, pageThem, kPageTimeGoal,
                 kPageMemoryGoal) &&
          met;
  }
  vkbench::RunChild("rm -rf " + dir);
  return met ? 0 : 1;
}
