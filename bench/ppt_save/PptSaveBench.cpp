// The PPT writer's road through the host: 50 A4 pages at 150 dpi (24 bits)
// saved as PNG slides of one presentation, one fltSave call a page (each
// append rewrites the document stream and carries the pictures over), against
// the host saving the same 50 bitmaps as PNG files (V_SaveFileA, format 75),
// side by side in one run. Goal: at most 1.3x the anchor's time. Exits 1
// when the goal is missed.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

constexpr int kPages = 50, kRounds = 3;
constexpr int32_t kWidth = 1240, kHeight = 1754;  // A4 at 150 dpi
constexpr double kGoal = 1.3;

// A page of text lines (dark word blocks on white) with a photo-like
// gradient block, different on every page.
bool MakePage(int index, BITMAPHANDLE* b) {
  if (V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS)
    return false;
  b->XResolution = b->YResolution = 150;
  uint32_t seed = 12345u + static_cast<uint32_t>(index) * 7919u;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = b->Data + static_cast<size_t>(y) * b->BytesPerLine;
    const bool photo = y > 900 && y < 1300;
    const bool text = !photo && y > 150 && y < 1600 && (y % 30) < 18;
    int32_t word = 0;
    bool ink = false;
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = row + 3 * x;
      if (photo && x > 150 && x < 1090) {
        p[0] = static_cast<uint8_t>((x * 3 + y) & 255);
        p[1] = static_cast<uint8_t>((x + y * 2) & 255);
        p[2] = static_cast<uint8_t>(((x ^ y) + index * 13) & 255);
        continue;
      }
      if (text && x > 150 && x < 1090) {
        if (--word <= 0) {
          ink = !ink;
          word = ink ? 8 + static_cast<int32_t>(next() % 60) : 6 + static_cast<int32_t>(next() % 8);
        }
        const uint8_t v = ink && (next() % 5) ? 20 : 255;
        p[0] = p[1] = p[2] = v;
        continue;
      }
      p[0] = p[1] = p[2] = 255;
    }
  }
  return true;
}

}  // namespace

int main() {
  std::vector<BITMAPHANDLE> pages(kPages);
  for (int i = 0; i < kPages; ++i)
    if (!MakePage(i, &pages[i])) return 2;
  char folder[] = "/tmp/vk_ppt_save_bench_XXXXXX";
  if (!mkdtemp(folder)) return 2;
  const std::string ppt = std::string(folder) + "/pages.ppt";
  int failures = 0;
  const auto presentation = [&] {
    for (int i = 0; i < kPages; ++i)
      if (V_SaveFileA(ppt.c_str(), &pages[i], VK_FMT_PPT_PNG, 0, 0, i ? VK_SAVE_APPEND : 0) != VK_SUCCESS) ++failures;
  };
  const auto pictures = [&] {
    for (int i = 0; i < kPages; ++i) {
      const std::string png = std::string(folder) + "/page" + std::to_string(i) + ".png";
      if (V_SaveFileA(png.c_str(), &pages[i], VK_FMT_PNG, 0, 0, 0) != VK_SUCCESS) ++failures;
    }
  };
  double ours = 1e9, anchor = 1e9;
  vkbench::BestAlternating(kRounds, presentation, pictures, &ours, &anchor);
  std::system((std::string("rm -rf '") + folder + "'").c_str());
  for (BITMAPHANDLE& b : pages) V_FreeBitmap(&b);
  if (failures) {
    std::fprintf(stderr, "ppt_save: %d saves failed: %s\n", failures, V_FileHostLastError());
    return 1;
  }
  const double ratio = ours / anchor;
  std::printf("ppt_save: 50 A4 pages as PNG slides %.3f s, as PNG files %.3f s: %.2fx (goal %.1fx)\n", ours, anchor,
              ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
