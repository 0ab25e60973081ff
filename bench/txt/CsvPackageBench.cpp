// Goal: converting a 10 MB CSV (500,000 cells) into the XLSX package at most
// 0.5x the time python3-openpyxl needs to write the same cells in
// write-only mode, side by side.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "CsvFilter.h"
#include "vkkrn_memory.h"

// Builds 50,000 rows of ten cells in memory, times CsvFilter_ConvertToXlsx on that text, then has
// a generated Python script time openpyxl on the same cells read from a temporary file. Both sides
// take the best of three rounds, in seconds. The exit code is 0 when the ratio meets the goal, 2
// when it misses and 1 when a run fails.
int main() {
  char dir[] = "/tmp/csv_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  std::string text;
  for (int r = 0; r < 50000; ++r) {
    for (int c = 0; c < 10; ++c) {
      if (c) text += ',';
      // Odd columns hold numbers and even ones text: row 1000 gives 10003.3 in column 3 and "text
      // 3 of column 2" in column 2.
      if (c % 2) text += std::to_string(r * 10 + c) + "." + std::to_string(c);
      else text += "text " + std::to_string(r % 997) + " of column " + std::to_string(c);
    }
    text += '\n';
  }
  const std::string csv = std::string(dir) + "/cells.csv";
  if (FILE* f = std::fopen(csv.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  CsvStyleOptions o = {};
  o.Fill1 = o.Fill2 = 0xFFFFFF;
  CsvOptions options;
  __builtin_memcpy(&options, &o, sizeof o);
  bool ok = true;
  uint64_t size = 0;
  const double ours = vkbench::Best(3, [&] {
    uint8_t* package = nullptr;
    ok = ok && CsvFilter_ConvertToXlsx(text, &package, &size, &options) == 1;
    V_LocalFree(package, VK_SRC);
  });
  const std::string script = std::string(dir) + "/write.py";
  if (FILE* f = std::fopen(script.c_str(), "w")) {
    // The script parses the CSV and converts its numbers before its clock starts, so its time
    // covers only building and saving the workbook.
    std::fprintf(f,
                 "import csv, sys, time\nimport openpyxl\nrows = list(csv.reader(open(sys.argv[1], newline='')))\n"
                 "def cell(v):\n    try:\n        return float(v)\n    except ValueError:\n        return v\n"
                 "rows = [[cell(v) for v in r] for r in rows]\nbest = 1e9\nfor _ in range(3):\n"
                 "    t = time.perf_counter()\n    wb = openpyxl.Workbook(write_only=True)\n    ws = wb.create_sheet()\n"
                 "    for r in rows: ws.append(r)\n    wb.save(sys.argv[2])\n    best = min(best, time.perf_counter() - t)\n"
                 "print(best)\n");
    std::fclose(f);
  }
  const std::string cmd = "/usr/bin/python3 " + script + " " + csv + " " + dir + "/out.xlsx";
  double anchor = -1;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    // A script that dies prints no number; the -1 then makes the check below report a failed run.
    if (std::fscanf(p, "%lf", &anchor) != 1) anchor = -1;
    pclose(p);
  }
  std::system(("rm -rf " + std::string(dir)).c_str());
  if (!ok || anchor <= 0) {
    std::printf("a run failed\n");
    return 1;
  }
  const double ratio = ours / anchor;
  std::printf("10 MB CSV, 500,000 cells: package %.0f ms (%.1f MB), openpyxl write-only %.0f ms, ratio %.2f (goal 0.5)\n",
              ours * 1000, size / 1e6, anchor * 1000, ratio);
  return ratio <= 0.5 ? 0 : 2;
}
