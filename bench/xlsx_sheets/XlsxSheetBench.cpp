// fltInfo in page mode 0 (one page per sheet of its used size) of a
// workbook with one 1,000,000-cell sheet, which runs the whole sheet load
// (cells, rows, geometry, pages), against python3-openpyxl's read-only load
// iterating every cell, run side by side. Goals: at most 0.15 of openpyxl's
// time; peak memory below 12 times the sheet part's uncompressed size. Exits
// 1 when a goal is missed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "../BenchTiming.h"
#include "vkfil.h"
#include "vkkrn.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace xlsx_sheet_bench {

constexpr double kTimeGoal = 0.15;
constexpr double kMemoryGoal = 12.0;

const char* const kMake = R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Cells")
for r in range(50000):
    ws.append([r * 20 + c if c % 4 else "t%d" % (r % 97) for c in range(20)])
wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    print(z.getinfo("xl/worksheets/sheet1.xml").file_size)
)";

const char* const kAnchor = R"(
import sys, time, openpyxl
t = time.perf_counter()
wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
n = 0
for row in wb["Cells"].iter_rows():
    for cell in row:
        n += cell.value is not None
assert n == 1000000, n
print(time.perf_counter() - t)
)";

std::string Python(const std::string& program, const std::string& argument) {
  char script[] = "/tmp/xlsx_bench_XXXXXX.py";
  const int fd = mkstemps(script, 3);
  if (fd < 0) return "";
  if (write(fd, program.data(), program.size()) != static_cast<ssize_t>(program.size())) return "";
  close(fd);
  const std::string command = "/usr/bin/python3 " + std::string(script) + " " + argument;
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, pipe)) out += line;
    pclose(pipe);
  }
  unlink(script);
  return out;
}

struct InfoRun {
  FilterInfoRecord record{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  int Run(const std::string& path, FilterDataSlot* slot) {
    info.uStructSize = VK_FILEINFO_SIZE;
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    record.FileName = path.c_str();
    record.FileInfo = &info;
    record.Slot = slot;
    record.Options = &options;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    record.Settings.Unit = 1;
    record.Settings.XResolution = record.Settings.YResolution = 150;
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
    record.File = file;
    const int status = fltInfo(&record);
    V_RedirectedClose(file);
    return status;
  }
};

// Peak resident growth of one first info call, in a child process.
long PeakGrowthKb(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    FilterDataSlot slot{};
    InfoRun run;
    const int status = run.Run(path, &slot);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    std::FILE* out = std::fopen((path + ".peak").c_str(), "w");
    if (out) {
      std::fprintf(out, "%ld\n", status == 1 ? after.ru_maxrss - before.ru_maxrss : -1);
      std::fclose(out);
    }
    _exit(0);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  long kb = -1;
  std::ifstream in(path + ".peak");
  in >> kb;
  std::remove((path + ".peak").c_str());
  return kb;
}

}  // namespace xlsx_sheet_bench

int main() {
  using namespace xlsx_sheet_bench;
  char dir[] = "/tmp/xlsx_sheet_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/million.xlsx";
  const double sheetBytes = std::atof(Python(kMake, path).c_str());
  if (sheetBytes <= 0) {
    std::printf("could not make the workbook with python3-openpyxl\n");
    return 1;
  }
  bool ok = true;
  const long peakKb = PeakGrowthKb(path);
  double ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    FilterDataSlot slot{};
    InfoRun run;
    const auto started = vkbench::Clock::now();
    if (run.Run(path, &slot) != 1 || run.info.TotalPages != 1) {
      std::printf("fltInfo failed\n");
      return 1;
    }
    ours = std::min(ours, vkbench::Seconds(started));
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
  double anchor = 1e9;
  for (int round = 0; round < 2; ++round) anchor = std::min(anchor, std::atof(Python(kAnchor, path).c_str()));
  const double ratio = ours / anchor;
  std::printf("fltInfo, one sheet of 1000000 cells: %.4f s\nanchor: python3-openpyxl read-only iteration: %.4f s\n",
              ours, anchor);
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  ok = ok && ratio <= kTimeGoal;
  const double memory = peakKb * 1024.0 / sheetBytes;
  std::printf("peak growth %ld KB for a %.0f-byte sheet part: %.2f times (goal < %.1f) %s\n", peakKb, sheetBytes,
              memory, kMemoryGoal, peakKb >= 0 && memory < kMemoryGoal ? "ok" : "MISSED");
  ok = ok && peakKb >= 0 && memory < kMemoryGoal;
  std::remove(path.c_str());
  rmdir(dir);
  return ok ? 0 : 1;
}
