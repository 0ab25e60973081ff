// What the XLSX benches share: a python3 helper (fixtures and the openpyxl
// anchor), one fltInfo call of the plug-in, and its peak memory measured in
// a child process so the parent's earlier parses do not hide it.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../BenchTiming.h"
#include "../OfficePdfAnchor.h"
#include "vkfil.h"
#include "vkkrn.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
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

// Pages of one workbook through fltLoad at 96 dpi on letter paper, the
// workbook cached by one fltInfo call (flags: 0x1 the print set-up's pages).
struct PageRun {
  uint32_t flags = 0x1;
  xlsx_bench_run::InfoRun info;
  FilterDataSlot slot{};
  static int Rows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }
  int Describe(const std::string& path) {
    info.info.uStructSize = VK_FILEINFO_SIZE;
    info.options.uStructSize = VK_LOADOPTIONS_SIZE;
    info.options.PageNumber = 1;
    FilterInfoRecord& r = info.record;
    r.FileName = path.c_str();
    r.FileInfo = &info.info;
    r.Slot = &slot;
    r.Options = &info.options;
    r.RenderFlags = flags;
    r.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    r.Settings.Unit = 1;
    r.Settings.XResolution = r.Settings.YResolution = 96;
    r.Settings.PageSizeMode = 1;
    r.Settings.PageWidth = 8.5;
    r.Settings.PageHeight = 11;
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
    r.File = file;
    const int status = fltInfo(&r);
    V_RedirectedClose(file);
    return status;
  }
  int Page(const std::string& path, int32_t page) {
    FilterFileInfo fileInfo = info.info;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = page;
    BITMAPHANDLE templ{};
    V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, fileInfo.Width, fileInfo.Height, 24);
    FilterLoadRecord load{};
    load.FileName = path.c_str();
    load.Bitmap = &templ;
    load.Callback = Rows;
    load.FileInfo = &fileInfo;
    load.Slot = &slot;
    load.Options = &options;
    load.Settings = info.record.Settings;
    load.RenderFlags = info.record.RenderFlags;
    return fltLoad(&load);
  }
  // The best of three rounds over every page, in seconds per page; negative
  // (the failing page's number, negated) when a page fails.
  double SecondsPerPage(const std::string& path) {
    const int32_t pages = info.info.TotalPages;
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      const auto started = vkbench::Clock::now();
      for (int32_t page = 1; page <= pages; ++page)
        if (Page(path, page) != 1) return -page;
      best = std::min(best, vkbench::Seconds(started) / pages);
    }
    return best;
  }
  ~PageRun() {
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
};

// Seconds per copy of `soffice --headless --convert-to pdf` over `copies`
// copies of path converted in one call (its start-up spread over them; the
// profile is made by a first, untimed call); negative when it fails.
inline double SofficeSecondsPerCopy(const std::string& dir, const std::string& path, int copies) {
  const double seconds = vkbench::SofficePdfSeconds(dir, path, ".xlsx", copies);
  return seconds < 0 ? seconds : seconds / copies;
}

}  // namespace xlsx_bench_run
