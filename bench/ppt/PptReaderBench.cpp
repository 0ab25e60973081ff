// The PPT plug-in on the 200-slide deck of make_ppt_fixtures.py
// (LibreOffice's PPT), side by side with its anchors in one run: fltInfo and
// the record reading of one fltLoad of slide 100 (every slide's drawing,
// slide 100 in full, its master) against catppt on the file, each at most
// its time; the load's peak memory at most 3x the file size; the first 50
// slides rendered at 96 dpi at most 1.5x pdftoppm -r 96 on LibreOffice's PDF
// of them, and slide 50 at most 2x slide 1; and the first 50 slides of the
// mixed deck of make_ppt_shape_fixtures.py (presets, custom geometry,
// groups, fills, pictures decoded by the host's decoder, backgrounds) at
// most 1.5x pdftoppm on LibreOffice's PDF of it. Exits 1 when a goal is
// missed, 2 when the deck or an anchor cannot be had.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchTiming.h"
#include "PptBenchRender.h"
#include "PptEntry.h"
#include "PptPresentation.h"
#include "vkbitmap_handle.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

namespace ppt_bench {

int Shell(const std::string& command) { return std::system(command.c_str()); }

bool Info(const std::string& path) {
  const VKRHANDLE handle = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (handle == VK_INVALID_RHANDLE) return false;
  FilterFileInfo info{};
  FilterLoadOptions options{};
  options.PageNumber = 1;
  FilterDataSlot slot{};
  FilterInfoRecord record{};
  record.FileName = path.c_str();
  record.File = handle;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &options;
  record.Settings.XResolution = record.Settings.YResolution = 96;
  const bool ok = fltInfo(&record) == 1 && info.TotalPages == 200;
  if (slot.Block) fltFreeData(slot.Block, 0);
  V_RedirectedClose(handle);
  return ok;
}

bool LoadRecords(const std::string& path, int32_t page) {
  const VKRHANDLE handle = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (handle == VK_INVALID_RHANDLE) return false;
  PptPresentation p{};
  p.handle = handle;
  p.requestedPage = page;
  const bool ok = PptReader_LoadSlides(&p) == 1 && p.slideCount == 200;
  PptPresentation_Release(&p);
  V_RedirectedClose(handle);
  return ok;
}

using ppt_bench_render::Render;

// Peak memory of a child that only loads, over the child's own start.
long LoadPeakKb(const std::string& path) {
  const pid_t pid = fork();
  if (pid == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const bool ok = LoadRecords(path, 100);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const long grown = after.ru_maxrss - before.ru_maxrss;
    _exit(ok ? static_cast<int>(std::min<long>(grown / 64, 250)) : 255);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
  return static_cast<long>(WEXITSTATUS(status)) * 64;
}

}  // namespace ppt_bench

int main() {
  using namespace ppt_bench;
  char pattern[] = "/tmp/ppt_bench_XXXXXX";
  const char* made = mkdtemp(pattern);
  if (!made) return 2;
  const std::string dir = made;
  if (Shell(std::string("/usr/bin/python3 '") + PPT_BENCH_SCRIPT + "' '" + dir + "' >/dev/null 2>&1") != 0 ||
      Shell("command -v catppt >/dev/null") != 0) {
    std::printf("the deck or catppt could not be had\n");
    return 2;
  }
  const std::string deck = dir + "/long.ppt";
  struct stat st{};
  stat(deck.c_str(), &st);
  const std::string anchor = "catppt '" + deck + "' >/dev/null 2>&1";
  bool ok = true;
  double info = 1e300, load = 1e300, cat1 = 1e300, cat2 = 1e300;
  vkbench::BestAlternating(5, [&] { ok = Info(deck) && ok; }, [&] { ok = Shell(anchor) == 0 && ok; }, &info, &cat1);
  vkbench::BestAlternating(5, [&] { ok = LoadRecords(deck, 100) && ok; }, [&] { ok = Shell(anchor) == 0 && ok; },
                           &load, &cat2);
  const long peakKb = LoadPeakKb(deck);
  // Rendering the first 50 slides against pdftoppm -r 96 on LibreOffice's
  // PDF of the same slides; and slide 50 against slide 1.
  const bool pdf = Shell("cd '" + dir + "' && soffice -env:UserInstallation=file://" + dir +
                         "/profile --headless --convert-to pdf long.ppt >/dev/null 2>&1") == 0;
  double render = 1e300, raster = 1e300, first = 1e300, fiftieth = 1e300;
  if (pdf) {
    vkbench::BestAlternating(
        3,
        [&] {
          for (int32_t page = 1; page <= 50; ++page) ok = Render(deck, page) && ok;
        },
        [&] { ok = Shell("pdftoppm -r 96 -f 1 -l 50 -png '" + dir + "/long.pdf' '" + dir + "/page'") == 0 && ok; },
        &render, &raster);
    vkbench::BestAlternating(5, [&] { ok = Render(deck, 1) && ok; }, [&] { ok = Render(deck, 50) && ok; }, &first,
                             &fiftieth);
  }
  // The mixed deck, its pictures decoded as the host decodes them.
  const std::string mixedDir = dir + "/mixed", mixed = mixedDir + "/shapes.ppt";
  const bool mixedPdf =
      Shell(std::string("/usr/bin/python3 '") + PPT_SHAPE_BENCH_SCRIPT + "' '" + mixedDir + "' >/dev/null 2>&1") == 0 &&
      Shell("cd '" + mixedDir + "' && soffice -env:UserInstallation=file://" + dir +
            "/profile --headless --convert-to pdf shapes.ppt >/dev/null 2>&1") == 0;
  double mixedRender = 1e300, mixedRaster = 1e300;
  if (mixedPdf) {
    vkbench::BestAlternating(
        3,
        [&] {
          for (int32_t page = 1; page <= 50; ++page) ok = Render(mixed, page, V_LoadBitmapMemoryA) && ok;
        },
        [&] {
          ok = Shell("pdftoppm -r 96 -f 1 -l 50 -png '" + mixedDir + "/shapes.pdf' '" + mixedDir + "/page'") == 0 && ok;
        },
        &mixedRender, &mixedRaster);
  }
  Shell("rm -rf '" + dir + "'");
  if (!ok || peakKb < 0) {
    std::printf("a call failed\n");
    return 2;
  }
  const double fileKb = st.st_size / 1024.0;
  std::printf("ppt 200 slides (%.0f KB): fltInfo %.4f s, catppt %.4f s, ratio %.3f (goal 1.0)\n", fileKb, info, cat1,
              info / cat1);
  std::printf("ppt load records of slide 100: %.4f s, catppt %.4f s, ratio %.3f (goal 1.0)\n", load, cat2, load / cat2);
  std::printf("ppt load peak growth about %ld KB, %.2fx the file (goal 3.0)\n", peakKb, peakKb / fileKb);
  if (!pdf) {
    std::printf("LibreOffice's PDF could not be made\n");
    return 2;
  }
  std::printf("ppt render 50 slides at 96 dpi: %.3f s, pdftoppm %.3f s, ratio %.3f (goal 1.5)\n", render, raster,
              render / raster);
  std::printf("ppt slide 50 %.4f s against slide 1 %.4f s, ratio %.2f (goal 2.0)\n", fiftieth, first, fiftieth / first);
  if (!mixedPdf) {
    std::printf("the mixed deck or its PDF could not be made\n");
    return 2;
  }
  std::printf("ppt render 50 mixed slides at 96 dpi: %.3f s, pdftoppm %.3f s, ratio %.3f (goal 1.5)\n", mixedRender,
              mixedRaster, mixedRender / mixedRaster);
  return info <= cat1 && load <= cat2 && peakKb <= 3 * fileKb && render <= 1.5 * raster && fiftieth <= 2 * first &&
                 mixedRender <= 1.5 * mixedRaster
             ? 0
             : 1;
}
