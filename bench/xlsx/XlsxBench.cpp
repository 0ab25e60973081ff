// fltInfo of a 30-sheet, 300,000-cell workbook (a page size given) against
// python3-openpyxl's load_workbook of the same file, run side by side.
// Goals: our first info call at most 0.1 of openpyxl's time; a second call
// with the same settings at most 1% of the first; the first call's peak
// memory below 5 times the package's uncompressed XML. Exits 1 when a goal
// is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "../xlsx/XlsxBenchRun.h"

namespace xlsx_bench {

constexpr double kTimeGoal = 0.1;
constexpr double kCacheGoal = 0.01;
constexpr double kMemoryGoal = 5.0;

const char* const kMake = R"(
import sys, zipfile, openpyxl
wb = openpyxl.Workbook(write_only=True)
for s in range(30):
    ws = wb.create_sheet("Sheet%d" % (s + 1))
    for r in range(1000):
        ws.append([r * 10 + c if c % 3 else "text %d" % c for c in range(10)])
wb.save(sys.argv[1])
with zipfile.ZipFile(sys.argv[1]) as z:
    print(sum(i.file_size for i in z.infolist() if i.filename.endswith((".xml", ".rels"))))
)";

const char* const kAnchor = R"(
import sys, time, openpyxl
t = time.perf_counter()
openpyxl.load_workbook(sys.argv[1])
print(time.perf_counter() - t)
)";

// The info call with an A4 page given.
inline xlsx_bench_run::InfoRun A4Run() {
  xlsx_bench_run::InfoRun run;
  run.pageWidth = 8.27;
  run.pageHeight = 11.69;
  return run;
}

}  // namespace xlsx_bench

int main() {
  using namespace xlsx_bench;
  using namespace xlsx_bench_run;
  char dir[] = "/tmp/xlsx_bench_dir_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/cells.xlsx";
  const double xmlBytes = std::atof(Python(kMake, path).c_str());
  if (xmlBytes <= 0) {
    std::printf("could not make the workbook with python3-openpyxl\n");
    return 1;
  }
  bool ok = true;
  // Before any parse here, so the child starts from an unused high-water mark.
  const long peakKb = PeakGrowthKb(path, A4Run());
  FilterDataSlot slot{};
  double first = 1e9;
  for (int round = 0; round < 3; ++round) {
    if (slot.Block) fltFreeData(slot.Block, 0);
    slot.Block = nullptr;
    InfoRun run = A4Run();
    const auto started = vkbench::Clock::now();
    if (run.Run(path, &slot) != 1 || run.info.TotalPages != 30) {
      std::printf("fltInfo failed\n");
      return 1;
    }
    first = std::min(first, vkbench::Seconds(started));
  }
  const double second = vkbench::Best(5, [&] {
    InfoRun run = A4Run();
    run.Run(path, &slot);
  });
  fltFreeData(slot.Block, 0);
  double anchor = 1e9;
  for (int round = 0; round < 2; ++round) anchor = std::min(anchor, std::atof(Python(kAnchor, path).c_str()));
  const double ratio = first / anchor;
  std::printf("fltInfo, 30 sheets, 300000 cells: %.4f s\nanchor: python3-openpyxl load_workbook: %.4f s\n", first,
              anchor);
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  ok = ok && ratio <= kTimeGoal;
  const double cached = second / first;
  std::printf("second fltInfo, same settings: %.6f s, ratio %.4f of the first (goal <= %.2f) %s\n", second, cached,
              kCacheGoal, cached <= kCacheGoal ? "ok" : "MISSED");
  ok = ok && cached <= kCacheGoal;
  const double memory = peakKb * 1024.0 / xmlBytes;
  std::printf("peak growth %ld KB for %.0f bytes of XML: %.2f times (goal < %.1f) %s\n", peakKb, xmlBytes, memory,
              kMemoryGoal, peakKb >= 0 && memory < kMemoryGoal ? "ok" : "MISSED");
  ok = ok && peakKb >= 0 && memory < kMemoryGoal;
  std::remove(path.c_str());
  rmdir(dir);
  return ok ? 0 : 1;
}
