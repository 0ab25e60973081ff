// fltInfo in page mode 0 (one page per sheet of its used size) of a
// workbook with one 1,000,000-cell sheet, which runs the whole sheet load
// (cells, rows, geometry, pages), against python3-openpyxl's read-only load
// iterating every cell, run side by side. Goals: at most 0.15 of openpyxl's
// time; peak memory below 12 times the sheet part's uncompressed size. Exits
// 1 when a goal is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "../xlsx/XlsxBenchRun.h"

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

}  // namespace xlsx_sheet_bench

int main() {
  using namespace xlsx_sheet_bench;
  using namespace xlsx_bench_run;
  char dir[] = "/tmp/xlsx_sheet_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/million.xlsx";
  const double sheetBytes = std::atof(Python(kMake, path).c_str());
  if (sheetBytes <= 0) {
    std::printf("could not make the workbook with python3-openpyxl\n");
    return 1;
  }
  bool ok = true;
  const long peakKb = PeakGrowthKb(path, InfoRun());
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
