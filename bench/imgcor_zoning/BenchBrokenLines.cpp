// bench_imgcor_broken_lines [-n ROUNDS] [--dpi D] --ocr VKDOC PAGE...: rule removal
// and the search for white-on-dark text together (the solid rules kept
// where paper lies alongside and erased, then the dashed and dotted ones
// found, on the page's ink as zoning runs them; and the inverted text
// regions that recognition looks for on the page) beside the whole page's OCR (`VKDOC ocr
// PAGE`, in a process of its own, all of them included), best of ROUNDS
// alternating rounds; the image library's zoning of the page is shown too.
// Together they may take at most a tenth of the page's OCR. Answers 1 when
// a page misses it. --dpi gives pages stored without a resolution theirs
// (the bench corpus's pages), for the search and for vkdoc alike.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../BenchTiming.h"
#include "PageInk.h"
#include "RulingLines.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkimgcor.h"
#include "vkkrn_memory.h"

namespace {

constexpr uint32_t kZoningFlags = VK_AZ_TEXT | VK_AZ_GRAPHICS | VK_AZ_TABLE | VK_AZ_CHECKBOX | VK_AZ_VERTICAL_ZONES;

bool ZoneOnce(const BITMAPHANDLE& page) {
  pVKZONEAREA areas = nullptr;
  VK_RECT* boxes = nullptr;
  VK_RECT* lines = nullptr;
  int32_t areaCount = 0, boxCount = 0, lineCount = 0, minFilter = 0;
  BITMAPHANDLE cleaned{};
  const int status = V_IntAutoZoneBitmap(&page, kZoningFlags, &areas, &areaCount, &boxes, &boxCount, &cleaned, &lines,
                                         &lineCount, &minFilter);
  V_FreeZoneData(areas, areaCount);
  V_GlobalFree(boxes);
  V_GlobalFree(lines);
  V_FreeBitmap(&cleaned);
  return status == VK_SUCCESS;
}

// `vkdoc ocr page -o out` in a process of its own; false when it fails.
bool OcrOnce(const char* vkdoc, const char* page, const char* out, const char* dpi) {
  const char* args[] = {vkdoc, "ocr", page, "-o", out, dpi ? "--dpi" : nullptr, dpi, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, vkdoc, nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, first = 1;
  const char* vkdoc = nullptr;
  const char* dpiArg = nullptr;
  for (; first + 1 < argc; first += 2) {
    if (std::strcmp(argv[first], "-n") == 0)
      rounds = std::max(1, std::atoi(argv[first + 1]));
    else if (std::strcmp(argv[first], "--dpi") == 0)
      dpiArg = argv[first + 1];
    else if (std::strcmp(argv[first], "--ocr") == 0)
      vkdoc = argv[first + 1];
    else
      break;
  }
  if (first >= argc || !vkdoc) {
    std::fprintf(stderr, "usage: %s [-n ROUNDS] [--dpi D] --ocr VKDOC PAGE...\n", argv[0]);
    return 2;
  }
  char out[] = "/tmp/bench_broken_lines_XXXXXX.txt";
  const int fd = mkstemps(out, 4);
  if (fd < 0) return 2;
  close(fd);
  int missed = 0;
  for (int i = first; i < argc; ++i) {
    BITMAPHANDLE page{};
    if (V_LoadBitmapA(argv[i], &page, sizeof page, 0, VK_ORDER_BGR, nullptr, nullptr) != VK_SUCCESS) {
      std::fprintf(stderr, "cannot load %s\n", argv[i]);
      return 2;
    }
    if (dpiArg) page.XResolution = page.YResolution = std::atoi(dpiArg);
    const int32_t dpi = page.XResolution >= 72 && page.XResolution <= 2400 ? page.XResolution : 150;
    const vkimgcor::LineLimits limits{std::max(20, dpi * 35 / 100), std::max(3, dpi / 40)};
    vkimgcor::InkMask ink;
    vkimgcor::BuildInkMask(page, vkimgcor::InkThreshold(page), ink);
    // The solid rules' own search was there before the paper check, the
    // broken rules and the white-on-dark search came: it is not counted.
    const std::vector<vkimgcor::RulingLine> solid = vkimgcor::FindRulingLines(ink, limits);
    // A fresh mask for each round, copied beforehand (zoning searches its own).
    std::vector<vkimgcor::InkMask> copies(size_t(rounds), ink);
    size_t used = 0, found = 0;
    int32_t inverted = 0;
    double search = 1e9, whole = 1e9;
    bool ok = true;
    vkbench::BestAlternating(
        rounds,
        [&] {
          vkimgcor::InkMask& copy = copies[used++];
          std::vector<vkimgcor::RulingLine> lines = solid;
          vkimgcor::KeepLinesAlongPaper(copy, limits, lines);
          vkimgcor::EraseLines(copy, lines);
          found = lines.size() + vkimgcor::FindBrokenLines(copy, limits, std::max(2, dpi / 24)).size();
          VK_RECT* regions = nullptr;
          ok = V_FindInvertedTextRegions(&page, &regions, &inverted) == VK_SUCCESS && ok;
          V_GlobalFree(regions);
        },
        [&] { ok = OcrOnce(vkdoc, argv[i], out, dpiArg) && ok; }, &search, &whole);
    const double zoning = vkbench::Best(rounds, [&] { ok = ZoneOnce(page) && ok; });
    // The white-on-dark search's part of it.
    const double inverse = vkbench::Best(rounds, [&] {
      VK_RECT* regions = nullptr;
      int32_t n = 0;
      ok = V_FindInvertedTextRegions(&page, &regions, &n) == VK_SUCCESS && ok;
      V_GlobalFree(regions);
    });
    if (!ok) {
      std::fprintf(stderr, "zoning or OCR failed on %s\n", argv[i]);
      unlink(out);
      return 2;
    }
    const bool met = search <= 0.10 * whole;
    missed += !met;
    std::printf("%s: rules and white-on-dark search %.2f ms (%zu rules; %d inverted regions in %.2f ms), page OCR "
                "%.1f ms, share %.2f%% (goal at most 10%%); zoning alone %.2f ms%s\n",
                argv[i], search * 1e3, found, int(inverted), inverse * 1e3, whole * 1e3, 100 * search / whole,
                zoning * 1e3, met ? "" : "  MISSED");
    V_FreeBitmap(&page);
  }
  unlink(out);
  return missed ? 1 : 0;
}
