// Rendering every page of two RTF files at 150 dpi from the cached parse,
// against pdftoppm -r 150 of LibreOffice's PDF of the same files: 20 pages
// of 10 pictures and 30 shapes each, and 100 pages with a picture in the
// header (pictures are decoded again on every page that draws them). Goal:
// at most 1.5x pdftoppm's time for each. Exits non-zero on a miss.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "RtfBenchInfo.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {
constexpr double kGoal = 1.5;

int Drop(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// 0 met, 1 missed, 2 could not run.
int Measure(const std::string& dir, const std::string& stem, int32_t pages) {
  const std::string rtf = dir + "/" + stem + ".rtf";
  FilterDataSlot slot{};
  FilterFileInfo info{};
  const int status = vkbench::RtfInfo(rtf, &slot, &info);
  if (status != VK_SUCCESS) return 2;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] {
    for (int p = 1; p <= pages && ok; ++p) {
      FilterFileInfo page{};
      page.uStructSize = VK_FILEINFO_SIZE;
      page.PageNumber = p;
      page.XResolution = page.YResolution = 150;
      FilterLoadRecord load{};
      load.FileName = rtf.c_str();
      load.FileInfo = &page;
      load.Slot = &slot;
      load.Resolution = 150;
      load.Callback = Drop;
      load.LoadFromMemory = V_LoadBitmapMemoryA;
      ok = fltLoad(&load) == VK_SUCCESS;
    }
  });
  if (slot.Block) fltFreeData(slot.Block, 0);
  const std::string command = "pdftoppm -r 150 -f 1 -l " + std::to_string(pages) + " " + dir + "/" + stem + ".pdf " +
                              dir + "/anchor_" + stem;
  bool anchored = true;
  const double anchor = vkbench::Best(2, [&] { anchored = vkbench::RunChild(command).ok && anchored; });
  if (!ok || !anchored) return 2;
  const double ratio = ours / anchor;
  std::printf("rtf_objects %s: %d pages (LibreOffice %d) at 150 dpi in %.0f ms, pdftoppm %.0f ms: %.2fx (goal %.1fx)\n",
              stem.c_str(), static_cast<int>(info.TotalPages), pages, ours * 1e3, anchor * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
}  // namespace

int main() {
  char pattern[] = "/tmp/bench_rtf_objects_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 2;
  const std::string dir = made;
  if (!vkbench::RunChild(std::string("/usr/bin/python3 ") + VK_BENCH_SCRIPT + " " + dir).ok) {
    std::printf("rtf_objects: fixtures not made (soffice missing?)\n");
    std::system(("rm -rf " + dir).c_str());
    return 2;
  }
  const int objects = Measure(dir, "objects_20", 20);
  const int logo = Measure(dir, "logo_100", 100);
  std::system(("rm -rf " + dir).c_str());
  if (objects == 2 || logo == 2) return 2;
  return objects || logo ? 1 : 0;
}
