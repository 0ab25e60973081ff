// The 20 pages of a Ghostscript ljet4 job at 300 dpi and 24 bits through
// fltInfo and fltLoad (one slot), against gs -sDEVICE=pngmono -r300 of the
// source PDF, in one run, side by side. Goal: ours at most 1.0 times
// Ghostscript. Exits 1 when it is missed.
#include <cstdio>
#include <cstring>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {

constexpr double kGoal = 1.0;

// Dark bytes delivered: the pages must carry their text.
int64_t g_ink = 0;

// Every fourth pixel is looked at: the check must not weigh on the timing.
int Discard(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void*) {
  for (int32_t i = 0; i < bitmap->Width; i += 4) g_ink += row[i * 3] < 96;
  return 1;
}

int Reuse() { return 0; }
void* Services(int32_t n) { return n == VK_SVC_REUSE_DRAWINGS ? reinterpret_cast<void*>(&Reuse) : nullptr; }

// Pages rendered, or -1.
int AllPages(const std::string& path) {
  FilterDataSlot slot{};
  int pages = 1;
  for (int page = 1; page <= pages; ++page) {
    FilterFileInfo info{};
    info.uStructSize = sizeof info;
    FilterLoadOptions options{};
    options.uStructSize = sizeof options;
    options.PageNumber = page;
    options.XResolution = options.YResolution = 300;
    const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    FilterInfoRecord record{};
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.GetService = Services;
    const int st = fltInfo(&record);
    V_RedirectedClose(file);
    if (st != 1) return -1;
    pages = info.TotalPages;
    BITMAPHANDLE bitmap{};
    V_InitBitmap(&bitmap, sizeof bitmap, info.Width, info.Height, 24);
    FilterLoadRecord load{};
    load.FileName = path.c_str();
    load.Bitmap = &bitmap;
    load.Callback = Discard;
    load.PageWidth = info.Width;
    load.PageHeight = info.Height;
    load.FileInfo = &info;
    load.Slot = &slot;
    load.Options = &options;
    if (fltLoad(&load) != 1) return -1;
  }
  if (slot.Block) fltFreeData(slot.Block, 0);
  return pages;
}

}  // namespace

int main() {
  char pattern[] = "/tmp/bench_pcl_raster_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  if (vkbench::RunShell(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_pcl_fixtures.py --bench-raster " +
                        dir) != 0) {
    std::fprintf(stderr, "pcl_raster: the fixture script cannot write the job\n");
    return 1;
  }
  int pages = 0;
  double ours = 1e9, theirs = 1e9;
  bool ok = true;
  vkbench::BestAlternating(
      3, [&] { ok = (pages = AllPages(dir + "/raster.pcl")) == 20 && ok; },
      [&] {
        ok = vkbench::RunShell("gs -q -dBATCH -dNOPAUSE -dSAFER -r300 -sDEVICE=pngmono -sOutputFile=" + dir +
                               "/out%d.png " + dir + "/raster.pdf && rm -f " + dir + "/out*") == 0 &&
             ok;
      },
      &ours, &theirs);
  vkbench::RunShell("rm -rf " + dir);
  // 45 lines a page: far more than a few thousand dark bytes per page.
  if (g_ink < 20LL * 1000) ok = false;
  if (!ok) {
    std::fprintf(stderr, "pcl_raster: a run failed (%d pages, %lld dark bytes)\n", pages, static_cast<long long>(g_ink));
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("pcl_raster: %d pages, ours %.3f s, gs pngmono %.3f s, ratio %.3f (goal %.1f)\n", pages, ours, theirs,
              ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
