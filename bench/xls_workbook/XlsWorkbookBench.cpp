// Loading a workbook of 40 sheets and 400,000 cells (compound file, stream
// copy, globals, every sheet with geometry, display texts and pages) against
// python3-xlrd's open_workbook(formatting_info=True) on the same file in the
// same run: ours may take at most 0.2 of xlrd's time and grow the peak
// resident memory by at most 0.5 of what xlrd's grows. Best of five runs;
// the release of the model is not timed. Exits non-zero on a miss.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "MultiRedirectIO.h"
#include "Workbook.h"

namespace {

constexpr int kRuns = 5;
constexpr double kTimeGoal = 0.2;
constexpr double kMemoryGoal = 0.5;

double NowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds the load took, or -1.
double LoadOnce(const std::string& path) {
  MultiRedirectIO io;
  io.Start();
  XlsWorkbook wb;
  wb.redirect = &io;
  wb.layoutMode = 2;
  std::snprintf(wb.fileName, sizeof wb.fileName, "%s", path.c_str());
  const double start = NowSeconds();
  const int status = wb.Load();
  const double seconds = NowSeconds() - start;
  wb.FreeModel();
  return status == 1 ? seconds : -1;
}

// Peak resident growth of one load, in a child process.
long LoadPeakKb(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    const double seconds = LoadOnce(path);
    getrusage(RUSAGE_SELF, &after);
    std::FILE* out = std::fopen((path + ".peak").c_str(), "w");
    if (out) {
      std::fprintf(out, "%ld\n", seconds >= 0 ? after.ru_maxrss - before.ru_maxrss : -1);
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

}  // namespace

int main() {
  const char* python = std::getenv("VK_PYTHON");
  const std::string py = python ? python : "/usr/bin/python3";
  char dir[] = "/tmp/vk-bench-xlswb-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  const std::string path = std::string(dir) + "/bench.xls";
  if (std::system((py + " " XLS_WORKBOOK_BENCH_SCRIPT " " + path).c_str()) != 0) return 2;
  const long oursKb = LoadPeakKb(path);
  double ours = 1e9;
  for (int run = 0; run < kRuns; ++run) {
    const double seconds = LoadOnce(path);
    if (seconds < 0) return 2;
    ours = std::min(ours, seconds);
  }
  double theirs = 0;
  long theirsKb = 0;
  FILE* pipe =
      popen((py + " " XLS_WORKBOOK_BENCH_SCRIPT " " + path + " --time " + std::to_string(kRuns)).c_str(), "r");
  if (!pipe || std::fscanf(pipe, "%lf %ld", &theirs, &theirsKb) != 2) return 2;
  pclose(pipe);
  std::remove(path.c_str());
  rmdir(dir);
  if (oursKb < 0 || theirsKb <= 0 || theirs <= 0) return 2;
  const double ratio = ours / theirs, memory = static_cast<double>(oursKb) / static_cast<double>(theirsKb);
  std::printf("xls_workbook: ours %.1f ms, xlrd %.1f ms, ratio %.4f (goal <= %.2f); peak growth ours %ld kB, "
              "xlrd %ld kB, ratio %.3f (goal <= %.2f)\n",
              ours * 1e3, theirs * 1e3, ratio, kTimeGoal, oursKb, theirsKb, memory, kMemoryGoal);
  return ratio <= kTimeGoal && memory <= kMemoryGoal ? 0 : 1;
}
