// Every page of a sheet of 1560 rows (printed pages, 96 dpi) rendered through
// the plug-in's fltInfo and fltLoad, the parse included, against `soffice
// --headless --convert-to pdf` per page (start-up spread over 20 copies
// converted in one call), run side by side: goal at most 0.2 of its time
// per page. Then page n loaded from the kept parse against page 1 loaded the
// same way (painting alone): goal at most 1.2, for page 3 and for the middle
// page. Exits 1 when a goal is missed.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../BenchTiming.h"
#include "../OfficePdfAnchor.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace xls_plugin_bench {

constexpr double kTimeGoal = 0.2, kLaterPageGoal = 1.2;
constexpr int kCopies = 20;

int TakeRow(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

// CPU seconds of this thread: the pages compared with each other are
// timed so, as other work on a busy machine does not count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// FNV-1a over every row, so that a change meant to be exact can be checked
// to leave the pages' pixels as they were (untimed pass).
int DigestRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t, int32_t, int32_t count, void* user) {
  auto* digest = static_cast<uint64_t*>(user);
  const size_t bytes = size_t(count) * ((size_t(bitmap->Width) * bitmap->BitsPerPixel + 7) / 8);
  for (size_t i = 0; i < bytes; ++i) *digest = (*digest ^ rows[i]) * 0x100000001B3ull;
  return 1;
}

RenderSettings At96() {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = 96;
  return s;
}

// fltInfo into the slot: the page count, or a status <= 0.
int Describe(const std::string& path, FilterDataSlot* slot) {
  FilterFileInfo info{};
  V_InitFileInfo(&info);
  FilterLoadOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = 1;
  FilterInfoRecord record{};
  record.FileName = path.c_str();
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0x8000, 0x100);
  record.File = file;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  record.RenderFlags = 1;  // printed pages
  record.Settings = At96();
  const int status = fltInfo(&record);
  V_RedirectedClose(file);
  return status == 1 ? info.TotalPages : (status < 0 ? status : -1);
}

int Load(const std::string& path, FilterDataSlot* slot, int32_t page, uint64_t* digest = nullptr) {
  FilterFileInfo info{};
  V_InitFileInfo(&info);
  FilterLoadOptions options{};
  options.uStructSize = sizeof options;
  options.PageNumber = page;
  FilterLoadRecord record{};
  record.FileName = path.c_str();
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  record.RenderFlags = 1;
  record.Settings = At96();
  record.Callback = digest ? DigestRow : TakeRow;
  record.UserData = digest;
  return fltLoad(&record);
}

void Free(FilterDataSlot* slot) {
  void* block = slot->Block;
  if (block) fltFreeData(block, 0);
  slot->Block = nullptr;
}

}  // namespace xls_plugin_bench

int main() {
  using namespace xls_plugin_bench;
  char dir[] = "/tmp/xls_plugin_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string script = std::string(VK_SOURCE_ROOT) + "/bench/xls_paint/make_pages.py";
  const std::string tests = std::string(VK_SOURCE_ROOT) + "/FileFormats/Xls/tests";
  if (std::system(("python3 " + script + " " + dir + " " + tests + " 1560").c_str()) != 0) {
    std::printf("fixture not made\n");
    return 1;
  }
  const std::string path = std::string(dir) + "/pages.xls";
  // For a profiler: VK_XLS_BENCH_PAGE=n loads page n from one parse ten times and stops.
  if (const char* only = std::getenv("VK_XLS_BENCH_PAGE")) {
    FilterDataSlot slot{};
    const int32_t pages = Describe(path, &slot);
    for (int i = 0; i < 10 && pages >= std::atoi(only); ++i) Load(path, &slot, std::atoi(only));
    Free(&slot);
    std::system(("rm -rf " + std::string(dir)).c_str());
    return 0;
  }
  double perPage = 1e9, first = 1e9, later = 1e9, middle = 1e9;
  int32_t pages = 0;
  for (int round = 0; round < 3; ++round) {
    FilterDataSlot slot{};
    const auto started = vkbench::Clock::now();
    pages = Describe(path, &slot);
    if (pages < 2) {
      std::printf("describe failed (%d)\n", pages);
      return 1;
    }
    for (int32_t p = 1; p <= pages; ++p)
      if (Load(path, &slot, p) != 1) {
        std::printf("page %d failed\n", p);
        return 1;
      }
    perPage = std::min(perPage, vkbench::Seconds(started) / pages);
    // Painting alone: page 1 and later pages from the kept parse, each the
    // best of a few loads in CPU time. With two column bands, pages / 2 - 1 is the last
    // full page of page 1's band: the cells before it are walked past.
    for (int repeat = 0; repeat < 3; ++repeat) {
      const int32_t probes[3] = {1, 3, pages / 2 - 1};
      double* best[3] = {&first, &later, &middle};
      for (int k = 0; k < 3; ++k) {
        const double t = ThreadSeconds();
        Load(path, &slot, probes[k]);
        *best[k] = std::min(*best[k], ThreadSeconds() - t);
      }
    }
    Free(&slot);
  }
  uint64_t digest = 0xCBF29CE484222325ull;
  {
    FilterDataSlot slot{};
    if (Describe(path, &slot) == pages)
      for (int32_t p = 1; p <= pages; ++p) Load(path, &slot, p, &digest);
    Free(&slot);
  }
  std::printf("pixels of every page: digest %016llx\n", static_cast<unsigned long long>(digest));
  const double seconds = vkbench::SofficePdfSeconds(dir, path, ".xls", kCopies);
  if (seconds < 0) {
    std::printf("soffice failed\n");
    return 1;
  }
  const double anchor = seconds / (kCopies * static_cast<double>(pages));
  const double ratio = perPage / anchor, laterRatio = later / first, middleRatio = middle / first;
  std::printf("plug-in per page (%d pages, 96 dpi, parse included): %.4f s\nanchor: soffice to PDF per page: %.4f s\n",
              pages, perPage, anchor);
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  std::printf("page 3 after page 1: %.3f of page 1's painting (goal <= %.2f) %s\n", laterRatio,
              kLaterPageGoal, laterRatio <= kLaterPageGoal ? "ok" : "MISSED");
  std::printf("page %d after page 1: %.3f of page 1's painting (goal <= %.2f) %s\n", pages / 2 - 1, middleRatio,
              kLaterPageGoal, middleRatio <= kLaterPageGoal ? "ok" : "MISSED");
  std::system(("rm -rf " + std::string(dir)).c_str());
  return ratio <= kTimeGoal && laterRatio <= kLaterPageGoal && middleRatio <= kLaterPageGoal ? 0 : 1;
}
