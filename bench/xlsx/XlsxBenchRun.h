// What the XLSX benches share: a python3 helper (fixtures and the openpyxl
// anchor), one fltInfo call of the plug-in, and its peak memory measured in
// a child process so the parent's earlier parses do not hide it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "vkfil.h"
#include "vkkrn.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace xlsx_bench_run {

inline std::string Python(const std::string& program, const std::string& argument) {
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

// One info call at 150 dpi; with a page size (inches) in page mode 1,
// without one in page mode 0 (a page per sheet of its used size).
struct InfoRun {
  FilterInfoRecord record{};
  FilterFileInfo info{};
  FilterLoadOptions options{};
  double pageWidth = 0, pageHeight = 0;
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
    if (pageWidth > 0) {
      record.Settings.PageSizeMode = 1;
      record.Settings.PageWidth = pageWidth;
      record.Settings.PageHeight = pageHeight;
    }
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
    record.File = file;
    const int status = fltInfo(&record);
    V_RedirectedClose(file);
    return status;
  }
};

// Peak resident growth of one first info call, in a child process.
inline long PeakGrowthKb(const std::string& path, const InfoRun& shape) {
  const pid_t child = fork();
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    FilterDataSlot slot{};
    InfoRun run;
    run.pageWidth = shape.pageWidth;
    run.pageHeight = shape.pageHeight;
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

}  // namespace xlsx_bench_run
