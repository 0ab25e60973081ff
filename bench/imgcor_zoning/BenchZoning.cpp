// bench_imgcor_zoning [-n ROUNDS] [--reuse] [PAGE...]: zones each page image (a
// drawn page of text-like boxes when none is named) as the OCR does (areas,
// check boxes, ruling lines, the cleaned bitmap) ROUNDS times and prints the
// median and best time, then a digest of all the outputs, which two builds
// must print alike.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../BenchTiming.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkimgcor.h"
#include "vkkrn_memory.h"

namespace {

// Zones each page under three sets of flags and folds the outputs into one running hash, then
// times further zonings that skip the hashing. Each byte is xored in and the hash multiplied, so
// order counts as well as content: the same boxes in another order give another digest. Integers
// are widened to eight bytes first, whatever their own type. The digest passes come before the
// timed rounds and end the run if one fails.
struct ZoningDigest {
  uint64_t h = 1469598103934665603ull;
  void Add(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  void Add(int64_t v) { Add(&v, sizeof v); }
  void Add(const VK_RECT& r) { Add(r.left); Add(r.top); Add(r.right); Add(r.bottom); }
};

constexpr uint32_t kZoningFlags = VK_AZ_TEXT | VK_AZ_GRAPHICS | VK_AZ_TABLE | VK_AZ_CHECKBOX | VK_AZ_VERTICAL_ZONES;

// A null digest skips the hashing, which keeps it out of the timed rounds. On failure the status
// goes back before any output is read.
int ZoneOnce(const BITMAPHANDLE& page, uint32_t flags, ZoningDigest* digest) {
  pVKZONEAREA areas = nullptr;
  VK_RECT* boxes = nullptr;
  VK_RECT* lines = nullptr;
  int32_t areaCount = 0, boxCount = 0, lineCount = 0, minFilter = 0;
  BITMAPHANDLE cleaned{};
  const int status = V_IntAutoZoneBitmap(&page, flags, &areas, &areaCount, &boxes, &boxCount, &cleaned, &lines,
                                         &lineCount, &minFilter);
  if (status != VK_SUCCESS) return status;
  if (digest) {
    digest->Add(areaCount);
    for (int32_t i = 0; i < areaCount; ++i) {
      const VKZONEAREA& a = areas[i];
      digest->Add(a.Kind);
      digest->Add(a.Rect);
      // An area may lack text lines, a table or both, so each pointer is tested before use.
      if (a.TextData)
        for (int32_t k = 0; k < a.TextData->LineCount; ++k) digest->Add(a.TextData->Lines[k]);
      if (a.Table) {
        const VKZONETABLE& t = *a.Table;
        digest->Add(t.Rows);
        digest->Add(t.Columns);
        // The cell arrays run in parallel, with index c meaning the same cell in each; Orientation
        // may be absent.
        for (int32_t c = 0; c < t.CellCount; ++c) {
          digest->Add(t.CellRects[c]);
          digest->Add(t.CellKinds[c]);
          digest->Add(t.ExtraRects[c]);
          if (t.Orientation) digest->Add(t.Orientation[c]);
          for (int32_t k = 0; k < t.LineCounts[c]; ++k) digest->Add(t.LineRects[c][k]);
        }
      }
    }
    for (int32_t i = 0; i < boxCount; ++i) digest->Add(boxes[i]);
    for (int32_t i = 0; i < lineCount; ++i) digest->Add(lines[i]);
    digest->Add(minFilter);
    digest->Add(cleaned.Width);
    digest->Add(cleaned.Height);
    // Only the bytes that hold pixels are hashed, at one bit a pixel, because padding up to
    // BytesPerLine is no part of the result. A width of 2550 gives 2557 / 8 = 319 bytes.
    const int64_t rowBytes = (int64_t(cleaned.Width) + 7) / 8;
    for (int32_t y = 0; y < cleaned.Height; ++y)
      digest->Add(cleaned.Data + int64_t(y) * cleaned.BytesPerLine, size_t(rowBytes));
  }
  // The caller owns the outputs, and giving them back counts in the round's time.
  V_FreeZoneData(areas, areaCount);
  V_GlobalFree(boxes);
  V_GlobalFree(lines);
  V_FreeBitmap(&cleaned);
  return VK_SUCCESS;
}

// Without pages named: a 1-bit letter page of lines of letter-sized
// outlined boxes, like a page of text.
bool DrawTextLikePage(BITMAPHANDLE* page) {
  // Index 1 is white, so filling with 0xFF gives blank paper and ink is made by clearing bits.
  const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (V_CreateBitmap(page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 2550, 3300, 1, VK_ORDER_BGR, bw,
                     VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS)
    return false;
  page->XResolution = page->YResolution = 300;
  for (int32_t y = 0; y < page->Height; ++y)
    std::memset(page->Data + int64_t(y) * page->BytesPerLine, 0xFF, size_t(page->BytesPerLine));
  auto ink = [&](int32_t x, int32_t y) {
    // The leftmost pixel is the highest bit: x = 150 lies in byte 18 under mask 0x02.
    page->Data[int64_t(y) * page->BytesPerLine + x / 8] &= uint8_t(~(0x80 >> (x & 7)));
  };
  unsigned v = 1;
  for (int32_t top = 150; top + 40 < page->Height - 150; top += 50)
    for (int32_t x = 150; x + 30 < page->Width - 150;) {
      // The fixed seed gives the same page on each run, without which digests could not be
      // compared. The first step gives v = 1103527590, so w = 20, h = 22 and t = 158; the next box
      // starts at x = 174. Boxes in a line all end at top + 30, as letters stand on a baseline.
      v = v * 1103515245u + 12345u;
      const int32_t w = 12 + int32_t((v >> 16) % 18), h = 20 + int32_t((v >> 8) % 12), t = top + 30 - h;
      for (int32_t yy = t; yy < t + h; ++yy)
        for (int32_t xx = x; xx < x + w; ++xx)
          if (yy < t + 3 || yy >= t + h - 3 || xx < x + 3 || xx >= x + w - 3) ink(xx, yy);
      x += w + 4 + ((v >> 20) % 5 == 0 ? 20 : 0);
    }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  int first = 1;
  bool reuse = false;  // --reuse: blocks the last round gave back serve the next
  for (; first < argc; ++first) {
    // A count that is not a number reads as 0 and is raised to 1, so the list of times is never
    // empty. The first argument that is no option starts the pages.
    if (std::strcmp(argv[first], "-n") == 0 && first + 1 < argc)
      rounds = std::max(1, std::atoi(argv[++first]));
    else if (std::strcmp(argv[first], "--reuse") == 0)
      reuse = true;
    else
      break;
  }
  // Page-sized blocks come fresh from the system each round, as in a process
  // that zones one page.
  if (!reuse) mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const bool drawn = first >= argc;
  // With no page named, first equals argc, and the second condition lets the body run once for the
  // drawn page.
  for (int i = first; i < argc || (drawn && i == first); ++i) {
    BITMAPHANDLE page{};
    if (drawn ? !DrawTextLikePage(&page)
              : V_LoadBitmapA(argv[i], &page, sizeof page, 0, VK_ORDER_BGR, nullptr, nullptr) != VK_SUCCESS) {
      std::fprintf(stderr, "cannot %s %s\n", drawn ? "draw" : "load", drawn ? "a page" : argv[i]);
      return 2;
    }
    ZoningDigest digest;
    // One digest runs through all three passes, so a change under any of these flag sets shows in
    // the printed value.
    for (uint32_t flags : {kZoningFlags, kZoningFlags | VK_AZ_FAVOR_GRAPHICS | VK_AZ_ONE_CELL_TABLE,
                           kZoningFlags | VK_AZ_SINGLE_THREADED})
      if (ZoneOnce(page, flags, &digest) != VK_SUCCESS) {
        std::fprintf(stderr, "zoning failed on %s\n", drawn ? "the drawn page" : argv[i]);
        return 2;
      }
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
      const auto t0 = vkbench::Clock::now();
      ZoneOnce(page, kZoningFlags, nullptr);
      times.push_back(vkbench::Seconds(t0));
    }
    // Once sorted, the best time is first and the median is at size / 2: the eighth of 15, or the
    // upper of the middle two for an even count.
    std::sort(times.begin(), times.end());
    std::printf("%s %dx%d %d-bit: median %.2f ms, best %.2f ms, digest %016llx\n", drawn ? "drawn page" : argv[i],
                page.Width, page.Height, page.BitsPerPixel, times[times.size() / 2] * 1e3, times[0] * 1e3,
                static_cast<unsigned long long>(digest.h));
    V_FreeBitmap(&page);
  }
  // Times never affect the exit code; only a page that cannot be had or zoned gives 2.
  return 0;
}
