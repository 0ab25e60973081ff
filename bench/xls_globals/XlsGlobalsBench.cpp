// Reading the globals of a workbook of 50,000 shared strings and 4,000 XF
// records (compound file, stream copy, every globals record) against
// python3-xlrd's open_workbook(formatting_info=True, on_demand=True) on the
// same file in the same run: ours may take at most 0.05 of xlrd's time.
// Best of five each; the release of the model is not timed (nor is
// xlrd's). Exits non-zero on a miss.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "GlobalsWalk.h"
#include "MultiRedirectIO.h"

namespace {

constexpr int kRuns = 5;
constexpr double kGoal = 0.05;

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Seconds the reading took (the release afterwards not counted), or -1.
double ReadGlobals(const std::string& path) {
  const VKRHANDLE handle = V_RedirectedOpenA(path.c_str(), 0, 0);
  if (handle == VK_INVALID_RHANDLE) return -1;
  int status;
  double seconds = 0;
  {
    const double start = Now();
    MultiRedirectIO io;
    io.Start();
    XlsWorkbook wb;
    wb.input = handle;
    wb.redirect = &io;
    status = XlsCFile_Open(&wb);
    if (status == 1) {
      wb.stream = wb.cfile.workbookStream.handle;
      V_RedirectedSeek(wb.stream, wb.cfile.workbookStream.base, VK_SEEK_SET);
      status = globals_walk::WalkGlobalsInMemory(&wb);
    }
    seconds = Now() - start;
    globals_walk::FreeGlobals(&wb);
    XlsCFile_Close(&wb);
  }
  V_RedirectedClose(handle);
  return status == 1 ? seconds : -1;
}

}  // namespace

int main() {
  const char* python = std::getenv("VK_PYTHON");
  const std::string py = python ? python : "/usr/bin/python3";
  char dir[] = "/tmp/vk-bench-xls-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  const std::string path = std::string(dir) + "/bench.xls";
  if (std::system((py + " " XLS_BENCH_SCRIPT " " + path).c_str()) != 0) return 2;
  double ours = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const double seconds = ReadGlobals(path);
    if (seconds < 0) return 2;
    ours = std::min(ours, seconds);
  }
  double theirs = 0;
  FILE* pipe = popen((py + " " XLS_BENCH_SCRIPT " " + path + " --time " + std::to_string(kRuns)).c_str(), "r");
  if (!pipe || std::fscanf(pipe, "%lf", &theirs) != 1) return 2;
  pclose(pipe);
  std::remove(path.c_str());
  rmdir(dir);
  const double ratio = ours / theirs;
  std::printf("xls_globals: ours %.1f ms, xlrd %.1f ms, ratio %.4f (goal <= %.2f)\n", ours * 1e3, theirs * 1e3, ratio,
              kGoal);
  return ratio <= kGoal ? 0 : 1;
}
