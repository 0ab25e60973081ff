// bench_imgcor_broken_lines [-n ROUNDS] --ocr VKDOC PAGE...: the search for
// dashed and dotted rules (FindBrokenLines, on the page's ink with its solid
// lines erased, as zoning runs it) beside the whole page's OCR (`VKDOC ocr
// PAGE`, in a process of its own, the search included), best of ROUNDS
// alternating rounds; the image library's zoning of the page is shown too.
// The search may take at most a tenth of the page's OCR. Answers 1 when a
// page misses it.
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
bool OcrOnce(const char* vkdoc, const char* page, const char* out) {
  const char* args[] = {vkdoc, "ocr", page, "-o", out, nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, vkdoc, nullptr, nullptr, const_cast<char* const*>(args), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5, first = 1;
  const char* vkdoc = nullptr;
  for (; first + 1 < argc; first += 2) {
    if (std::strcmp(argv[first], "-n") == 0)
      rounds = std::max(1, std::atoi(argv[first + 1]));
    else if (std::strcmp(argv[first], "--ocr") == 0)
      vkdoc = argv[first + 1];
    else
      break;
  }
  if (first >= argc || !vkdoc) {
    std::fprintf(stderr, "usage: %s [-n ROUNDS] --ocr VKDOC PAGE...\n", argv[0]);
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
    const int32_t dpi = page.XResolution >= 72 && page.XResolution <= 2400 ? page.XResolution : 150;
    const vkimgcor::LineLimits limits{std::max(20, dpi * 35 / 100), std::max(3, dpi / 40)};
    vkimgcor::InkMask ink;
    vkimgcor::BuildInkMask(page, vkimgcor::InkThreshold(page), ink);
    vkimgcor::EraseLines(ink, vkimgcor::FindRulingLines(ink, limits));
    size_t found = 0;
    double search = 1e9, whole = 1e9;
    bool ok = true;
    vkbench::BestAlternating(
        rounds,
        [&] {
          vkimgcor::InkMask copy = ink;
          found = vkimgcor::FindBrokenLines(copy, limits, std::max(2, dpi / 24)).size();
        },
        [&] { ok = OcrOnce(vkdoc, argv[i], out) && ok; }, &search, &whole);
    const double zoning = vkbench::Best(rounds, [&] { ok = ZoneOnce(page) && ok; });
    if (!ok) {
      std::fprintf(stderr, "zoning or OCR failed on %s\n", argv[i]);
      unlink(out);
      return 2;
    }
    const bool met = search <= 0.10 * whole;
    missed += !met;
    std::printf("%s: broken rules %.2f ms (%zu found), page OCR %.1f ms, share %.2f%% (goal at most 10%%); "
                "zoning alone %.2f ms%s\n",
                argv[i], search * 1e3, found, whole * 1e3, 100 * search / whole, zoning * 1e3, met ? "" : "  MISSED");
    V_FreeBitmap(&page);
  }
  unlink(out);
  return missed ? 1 : 0;
}
