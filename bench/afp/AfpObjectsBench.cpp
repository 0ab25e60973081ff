// A letter page holding a 2,480 x 3,508 G4 IOCA image, 200 GOCA areas and
// 2,000 raster-font glyphs, drawn by fltLoad (with the host's decoder) at
// 96 and 300 dpi against `mutool draw` of its PDF twin at the same
// resolutions, side by side. Goal: at most 1.5x.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchTiming.h"
#include "vkbitmap.h"
#include "vkfil.h"

extern "C" {
int fltLoad(FilterLoadRecord* record);
}

namespace {

int RowSink(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void* user) {
  for (int32_t i = 0; i < bitmap->Width * 3; ++i)
    if (row[i] != 0xFF) {
      ++*static_cast<int*>(user);
      break;
    }
  return 1;
}

int LoadPage(const std::string& path, int dpi) {
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = sizeof bitmap;
  bitmap.Width = static_cast<int32_t>(8.5 * dpi);
  bitmap.Height = 11 * dpi;
  FilterFileInfo info{};
  info.uStructSize = VK_FILEINFO_SIZE;
  info.Format = 252;
  FilterLoadOptions options{};
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  FilterDataSlot slot{};
  FilterLoadRecord load{};
  load.FileName = path.c_str();
  load.Bitmap = &bitmap;
  load.Callback = RowSink;
  load.FileInfo = &info;
  load.Slot = &slot;
  load.Options = &options;
  load.Settings.XResolution = load.Settings.YResolution = dpi;
  load.LoadFromMemory = V_LoadBitmapMemoryA;
  int inked = 0;
  load.UserData = &inked;
  const int status = fltLoad(&load);
  V_FreeBitmap(&bitmap);
  if (status != 1 || inked < bitmap.Height / 2) std::printf("fltLoad %d, %d inked rows\n", status, inked);
  return status == 1 && inked >= bitmap.Height / 2 ? 1 : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/afp_objects_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::string make = "/usr/bin/python3 '" VK_AFP_BENCH_DIR "/make_objects_twin.py' '" + folder + "'";
  if (std::system(make.c_str()) != 0) {
    std::printf("the twin could not be made (python3-fitz, tiffcp?)\n");
    return 1;
  }
  const std::string afp = folder + "/objects.afp", pdf = folder + "/objects.pdf", png = folder + "/objects.png";
  int failed = 0;
  for (int dpi : {96, 300}) {
    int status = 1;
    auto ours = [&] { status = LoadPage(afp, dpi) == 1 ? status : -1; };
    auto anchor = [&] {
      const std::string draw = "mutool draw -q -r " + std::to_string(dpi) + " -o '" + png + "' '" + pdf + "' 2>/dev/null";
      if (std::system(draw.c_str()) != 0) status = -2;
    };
    double mine = 1e9, theirs = 1e9;
    vkbench::BestAlternating(5, ours, anchor, &mine, &theirs);
    if (status != 1) {
      std::printf("a run at %d dpi failed: %d\n", dpi, status);
      failed = 1;
      continue;
    }
    const double ratio = mine / theirs;
    std::printf("image, 200 areas, 2000 glyphs at %d dpi: %.1f ms, mutool draw %.1f ms, ratio %.2f (goal <= 1.5)\n", dpi,
                mine * 1000, theirs * 1000, ratio);
    if (ratio > 1.5) failed = 1;
  }
  std::system(("rm -rf '" + folder + "'").c_str());
  return failed;
}
