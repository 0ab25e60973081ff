// fltInfo (a page size given) of a 300,000-cell XLSB workbook written by
// scripts/fixtures/make_xlsb.py, against fltInfo of the XLSX that LibreOffice
// makes of it, run side by side. Goal: the binary form at most 0.7 of the
// XLSX form's time. Exits 1 when the goal is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "../xlsx/XlsxBenchRun.h"

namespace xlsb_bench {

constexpr double kTimeGoal = 0.7;

const char* const kMake = R"(
import os, subprocess, sys
out = sys.argv[1]
subprocess.run([sys.executable, os.path.join(os.environ["VK_ROOT"], "scripts/fixtures/make_xlsb.py"), out, "--big",
                "300000"], check=True)
subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", out, os.path.join(out, "xlsb_big.xlsb")],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(1)
)";

double BestInfo(const std::string& path) {
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    FilterDataSlot slot{};
    xlsx_bench_run::InfoRun run;
    run.pageWidth = 8.27;
    run.pageHeight = 11.69;
    const auto started = vkbench::Clock::now();
    if (run.Run(path, &slot) != 1) return -1;
    best = std::min(best, vkbench::Seconds(started));
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
  return best;
}

}  // namespace xlsb_bench

int main() {
  using namespace xlsb_bench;
  char dir[] = "/tmp/xlsb_bench_dir_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  setenv("VK_ROOT", VK_SOURCE_ROOT, 1);
  if (xlsx_bench_run::Python(kMake, dir).find('1') == std::string::npos) {
    std::printf("could not make the workbooks (make_xlsb.py, LibreOffice)\n");
    return 1;
  }
  const std::string binary = std::string(dir) + "/xlsb_big.xlsb", twin = std::string(dir) + "/xlsb_big.xlsx";
  // Alternated, so both forms see the same machine load.
  double ours = 1e9, anchor = 1e9;
  for (int round = 0; round < 2; ++round) {
    const double b = BestInfo(binary), x = BestInfo(twin);
    if (b < 0 || x < 0) {
      std::printf("fltInfo failed\n");
      return 1;
    }
    ours = std::min(ours, b);
    anchor = std::min(anchor, x);
  }
  const double ratio = ours / anchor;
  std::printf("fltInfo, XLSB, 300000 cells: %.4f s\nanchor: fltInfo of LibreOffice's XLSX of it: %.4f s\n", ours,
              anchor);
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  std::remove(binary.c_str());
  std::remove(twin.c_str());
  for (const char* name : {"/xlsb_basic.xlsb"}) std::remove((std::string(dir) + name).c_str());
  rmdir(dir);
  return ratio <= kTimeGoal ? 0 : 1;
}
