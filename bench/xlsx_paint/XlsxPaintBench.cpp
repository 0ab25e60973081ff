// Each page of a 20-page sheet painted through fltLoad (the print set-up's
// pages at 96 dpi, the workbook cached by one fltInfo call) against
// `soffice --headless --convert-to pdf` per page, its start-up spread over
// 20 copies converted in one call, run side by side. Goals: at most 0.25 of
// LibreOffice's time per page; peak memory of the painting at most the page
// bitmap plus twice the loaded workbook. Exits 1 when a goal is missed.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "../OfficePdfAnchor.h"
#include "../xlsx/XlsxBenchRun.h"
#include "vkbitmap.h"

extern "C" int fltLoad(FilterLoadRecord* record);

namespace xlsx_paint_bench {

constexpr double kTimeGoal = 0.25;
constexpr int kCopies = 20;

// 1040 rows of ten columns. Columns 0, 3, 6 and 9 hold numbers in a bordered fill that changes
// with the row, the others text: row 2 has 25 in column 3 and "text 2 4" in column 4.
const char* const kMake = R"(
import sys, xlsxwriter
wb = xlsxwriter.Workbook(sys.argv[1])
ws = wb.add_worksheet("Pages")
ws.set_paper(1)
ws.set_margins(0, 0, 0, 0)
ws.set_header("", {"margin": 0})
ws.set_footer("", {"margin": 0})
ws.set_column(0, 9, 10)
fills = [wb.add_format({"bg_color": c, "border": 1, "font_name": "Carlito"}) for c in ("#DDEBF7", "#FCE4D6", "#E2EFDA")]
wrap = wb.add_format({"text_wrap": True, "font_name": "Carlito"})
for r in range(1040):
    for c in range(10):
        if c % 3 == 0:
            ws.write_number(r, c, r * 11 + c, fills[r % 3])
        elif c == 9:
            ws.write(r, c, "row %d" % r, wrap)
        else:
            ws.write(r, c, "text %d %d" % (r, c))
wb.close()
)";

// Describe stores pointers to this object's own members and to the path's characters in the
// record, so the object must not be copied or moved afterwards, and path has to outlive its use.
struct LoadRun {
  xlsx_bench_run::InfoRun info;
  // Filled by fltInfo and handed to each fltLoad, which is how the pages share one loaded
  // workbook; the destructor frees it.
  FilterDataSlot slot{};
  // Takes the painted rows and drops them, so storing a page is not part of the measured time or
  // memory.
  static int Rows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }
  // Has to return 1 before Page is called, since Page reuses the file info, settings, flags and
  // slot left here.
  int Describe(const std::string& path) {
    info.info.uStructSize = VK_FILEINFO_SIZE;
    info.options.uStructSize = VK_LOADOPTIONS_SIZE;
    info.options.PageNumber = 1;
    FilterInfoRecord& r = info.record;
    r.FileName = path.c_str();
    r.FileInfo = &info.info;
    r.Slot = &slot;
    r.Options = &info.options;
    r.RenderFlags = 0x1;  // the print set-up's pages
    r.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    r.Settings.Unit = 1;
    r.Settings.XResolution = r.Settings.YResolution = 96;
    r.Settings.PageSizeMode = 1;
    // Letter paper in inches; at 96 dpi that is 816 by 1056 pixels.
    r.Settings.PageWidth = 8.5;
    r.Settings.PageHeight = 11;
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 256);
    r.File = file;
    const int status = fltInfo(&r);
    V_RedirectedClose(file);
    return status;
  }
  int Page(const std::string& path, int32_t page) {
    // A copy for each page, so whatever fltLoad writes to it does not reach the next page's call.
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
    // The same settings and flags as in Describe, so that a page number means the same page in
    // both calls.
    load.Settings = info.record.Settings;
    load.RenderFlags = info.record.RenderFlags;
    return fltLoad(&load);
  }
  ~LoadRun() {
    if (slot.Block) fltFreeData(slot.Block, 0);
  }
};

// Current resident size, unlike the high-water mark of getrusage. The second field of statm counts
// memory pages: with 4096-byte pages, 1000 of them give 4000 KB. Returns 0 when the file cannot be
// read.
long ResidentKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// In a child: the workbook's growth and the peak growth while painting.
bool MemoryGoal(const std::string& path, long* workbookKb, long* peakKb, long* bitmapKb) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // The baseline taken off both figures below, so what the child inherits from its parent is not
    // counted as growth.
    const long before = ResidentKb();
    LoadRun run;
    // Stays at -1 when Describe fails, which the parent reads as not measured.
    long values[3] = {-1, -1, -1};
    if (run.Describe(path) == 1) {
      values[0] = ResidentKb() - before;
      for (int32_t page = 1; page <= run.info.info.TotalPages; ++page) run.Page(path, page);
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      // The high-water mark covers the load as well as the painting, so it is the larger of the
      // two peaks.
      values[1] = usage.ru_maxrss - before;
      // Three bytes per pixel without row padding: 816*1056*3/1024 gives 2524 KB. The cast makes
      // the product a long before it can overflow an int.
      values[2] = static_cast<long>(run.info.info.Width) * run.info.info.Height * 3 / 1024;
    }
    if (write(fds[1], values, sizeof values) != static_cast<ssize_t>(sizeof values)) _exit(1);
    // Leaves without flushing stdio, so output the parent had buffered before the fork is not
    // printed twice.
    _exit(0);
  }
  // With the parent's write end still open, read would wait for ever if the child died without
  // writing.
  close(fds[1]);
  long values[3] = {-1, -1, -1};
  const bool read_ok = read(fds[0], values, sizeof values) == static_cast<ssize_t>(sizeof values);
  close(fds[0]);
  waitpid(child, nullptr, 0);
  *workbookKb = values[0];
  *peakKb = values[1];
  *bitmapKb = values[2];
  return read_ok && values[0] >= 0;
}

}  // namespace xlsx_paint_bench

int main() {
  using namespace xlsx_paint_bench;
  char dir[] = "/tmp/xlsx_paint_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string path = std::string(dir) + "/pages.xlsx";
  xlsx_bench_run::Python(kMake, path);
  LoadRun probe;
  // Fewer than two pages would mean the sheet was not split, and the per-page time would say
  // little.
  if (probe.Describe(path) != 1 || probe.info.info.TotalPages < 2) {
    std::printf("fltInfo failed\n");
    return 1;
  }
  const int32_t pages = probe.info.info.TotalPages;
  double ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto started = vkbench::Clock::now();
    for (int32_t page = 1; page <= pages; ++page)
      if (probe.Page(path, page) != 1) {
        std::printf("fltLoad of page %d failed\n", page);
        return 1;
      }
    // The mean over all pages of a round; the fastest round counts, which dampens noise from other
    // processes.
    ours = std::min(ours, vkbench::Seconds(started) / pages);
  }
  // The anchor: 20 copies in one conversion, so its start-up is spread.
  const double seconds = vkbench::SofficePdfSeconds(dir, path, ".xlsx", kCopies);
  if (seconds < 0) {
    std::printf("soffice failed\n");
    return 1;
  }
  // Copies times pages, as each copy is converted whole: 40 s for 20 copies of 20 pages is 0.1 s
  // per page.
  const double anchor = seconds / (kCopies * static_cast<double>(pages));
  const double ratio = ours / anchor;
  std::printf("fltLoad per page (%d pages, 96 dpi): %.4f s\nanchor: soffice to PDF per page: %.4f s\n", pages, ours,
              anchor);
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  // A missed time goal does not end the run, so the memory figures are still printed.
  bool ok = ratio <= kTimeGoal;
  long workbookKb = 0, peakKb = 0, bitmapKb = 0;
  if (MemoryGoal(path, &workbookKb, &peakKb, &bitmapKb)) {
    // With a 2524 KB bitmap and a 10000 KB workbook the limit is 22524 KB.
    const bool memoryOk = peakKb <= bitmapKb + 2 * workbookKb;
    std::printf("peak growth %ld KB; page bitmap %ld KB + twice the loaded workbook %ld KB = %ld KB %s\n", peakKb,
                bitmapKb, workbookKb, bitmapKb + 2 * workbookKb, memoryOk ? "ok" : "MISSED");
    ok = ok && memoryOk;
  } else {
    std::printf("memory not measured\n");
    // A measurement that could not be made counts as a missed goal.
    ok = false;
  }
  std::system(("rm -rf " + std::string(dir)).c_str());
  return ok ? 0 : 1;
}
