// Goal: display texts of 200,000 cells (20 codes, dates included) take at
// most 0.5x the time ssconvert -O format=preserve needs to turn a workbook
// of those cells into CSV, both less their time on a one-row workbook,
// side by side in one run. Only the formatting is ours here: the workbook
// loader that would read the cells comes later, so this is the formatter's
// share of the goal. Prints the numbers; non-zero exit when missed.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "Common/CellFrmt.h"
#include "Workbook.h"
#include "vkkrn_memory.h"

namespace xls_cellfrmt_bench {

constexpr double kGoal = 0.5;
constexpr int kRows = 10000;
constexpr int kCodes = 20;
constexpr int kRounds = 3;

// The fixture script's bench codes, in its order.
const char* const kBenchCodes[kCodes] = {"0", "0.00", "#,##0", "#,##0;(#,##0)", "0;-0;\"zero\"", "???", "00000",
                                         "0%", "0.00%", "0.00E+00", "d-mmm-yy", "mm/dd/yyyy", "h:mm AM/PM",
                                         "mm:ss", "ddd", "dddd", "mmmm", "yyyy-mm-dd", "m/d/yy", "h:mm"};
const double kValues[] = {44260.5208333333, 1234.5678, 0.0, -1234.0, 7.0, 0.1234, 36526.75, 2.005, 45000.0};

int Run(const std::string& command) { return std::system(command.c_str()); }

}  // namespace xls_cellfrmt_bench

int main() {
  namespace b = xls_cellfrmt_bench;
  const std::string dir = "/tmp/bench_xls_cellfrmt_" + std::to_string(long(getpid()));
  const std::string big = dir + "/cells_big.xls", small = dir + "/cells_small.xls";
  b::Run("mkdir -p " + dir);
  if (b::Run("/usr/bin/python3 " XLS_NUMFMT_SCRIPT " --bench " + big + " " + std::to_string(b::kRows)) != 0 ||
      b::Run("/usr/bin/python3 " XLS_NUMFMT_SCRIPT " --bench " + small + " 1") != 0) {
    std::printf("fixture not made\n");
    return 2;
  }
  auto ssconvert = [&](const std::string& path) {
    return vkbench::Best(b::kRounds, [&] {
      b::Run("LC_ALL=en_US.UTF-8 ssconvert -O format=preserve --export-type=Gnumeric_stf:stf_assistant " + path + " " +
          dir + "/out.csv >/dev/null 2>&1");
    });
  };
  const double anchor = ssconvert(big) - ssconvert(small);

  std::vector<std::vector<int32_t>> codes;
  XlsGlobals globals;
  XlsFont font;
  std::vector<XlsXf> xfs(b::kCodes);
  for (int i = 0; i < b::kCodes; ++i) {
    const std::string code = b::kBenchCodes[i];
    codes.emplace_back(code.begin(), code.end());
    codes.back().push_back(0);
  }
  for (int i = 0; i < b::kCodes; ++i) {
    xfs[i].format = 200 + i;
    globals.formats[200 + i] = codes[i].data();
  }
  globals.fonts = &font;
  globals.fontCount = 1;
  globals.xfs = xfs.data();
  globals.xfCount = b::kCodes;
  XlsWorkbook workbook;
  workbook.globals = &globals;
  setenv("LC_ALL", "en_US.UTF-8", 1);
  const int cells = b::kRows * b::kCodes;
  std::vector<double> values(cells);
  for (int r = 0; r < b::kRows; ++r)
    for (int c = 0; c < b::kCodes; ++c) values[r * b::kCodes + c] = b::kValues[r % 9] + r;
  volatile size_t sink = 0;
  const double ours = vkbench::Best(b::kRounds, [&] {
    XlsTextArena texts;
    for (int i = 0; i < cells; ++i) {
      XlsCell cell;
      cell.xfIndex = i % b::kCodes;
      cell.value = values[i];
      XlsFormatCellValue(&workbook, &cell, 40 * 0.67 * font.height, nullptr, &texts);
      if (const char* text = XlsCellText(&texts, cell)) sink = sink + size_t(text[0]);
    }
    texts.Free();
  });
  globals.formats.clear();
  globals.fonts = nullptr;
  globals.xfs = nullptr;
  workbook.globals = nullptr;
  b::Run("rm -rf " + dir);
  const double ratio = anchor > 0 ? ours / anchor : 1e9;
  std::printf("cells %d: ours %.3f s, ssconvert %.3f s (less one row), ratio %.3f (goal %.2f)\n", cells, ours, anchor,
              ratio, b::kGoal);
  return ratio <= b::kGoal ? 0 : 1;
}
