// Rendering the first 100 pages of a 300-page RTF file at 150 dpi from the
// cached parse, against pdftoppm -r 150 of LibreOffice's PDF of the same
// pages. Goal: at most 1.5x pdftoppm's time. Exits non-zero on a miss.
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
// Parses the RTF file once and then times rendering its pages from that parse, with pdftoppm on
// the matching PDF as the measure. The slot filled by RtfInfo goes into each fltLoad call and is
// freed only after the last timed round. Exit status 2 means that no valid comparison was made, 1
// that the goal was missed.
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {
constexpr double kGoal = 1.5;
constexpr int kPages = 100;

// Discards the rows, so the time does not include storing the pictures.
int Drop(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }
}  // namespace

int main() {
  char pattern[] = "/tmp/bench_rtf_render_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 2;
  const std::string dir = made;
  if (!vkbench::RunChild(std::string("/usr/bin/python3 ") + VK_FIXTURE_SCRIPTS + "/make_rtf_layout_fixtures.py " + dir).ok) {
    std::printf("rtf_render: fixtures not made (soffice missing?)\n");
    return 2;
  }
  const std::string rtf = dir + "/length_300.rtf";
  FilterDataSlot slot{};
  FilterFileInfo info{};
  const int status = vkbench::RtfInfo(rtf, &slot, &info);
  // A shorter document would leave the two sides with different amounts of work.
  if (status != VK_SUCCESS || info.TotalPages < kPages) return 2;
  bool ok = true;
  const double ours = vkbench::Best(3, [&] {
    // Pages are counted from 1. A failed page ends the loop, and as `ok` stays false the remaining
    // rounds render nothing.
    for (int p = 1; p <= kPages && ok; ++p) {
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
      ok = fltLoad(&load) == VK_SUCCESS;
    }
  });
  if (slot.Block) fltFreeData(slot.Block, 0);
  const std::string command = "pdftoppm -r 150 -f 1 -l " + std::to_string(kPages) + " " + dir + "/length_300.pdf " +
                              dir + "/anchor";
  bool anchored = true;
  // RunChild stands before `anchored`, so the command runs in both rounds, and a failure in the
  // first is not covered by success in the second.
  const double anchor = vkbench::Best(2, [&] { anchored = vkbench::RunChild(command).ok && anchored; });
  std::system(("rm -rf " + dir).c_str());
  if (!ok || !anchored) return 2;
  const double ratio = ours / anchor;
  std::printf("rtf_render: %d pages at 150 dpi in %.0f ms, pdftoppm %.0f ms: %.2fx (goal %.1fx)\n", kPages,
              ours * 1e3, anchor * 1e3, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
