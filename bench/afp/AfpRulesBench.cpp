// A letter page of 20 text fields with 4,000 rules drawn by fltLoad at
// 96 dpi against `mutool draw -r 96` of its PDF twin (the same rules as
// filled rectangles), side by side. Goal: at most 1.5x.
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

// Counts the rows that carry ink, so a page drawn blank fails the run.
int RowSink(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t, int32_t, int32_t, void* user) {
  for (int32_t i = 0; i < bitmap->Width * 3; ++i)
    if (row[i] != 0xFF) {
      ++*static_cast<int*>(user);
      break;
    }
  return 1;
}

int LoadPage(const std::string& path) {
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = sizeof bitmap;
  bitmap.Width = 816;
  bitmap.Height = 1056;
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
  load.Settings.XResolution = load.Settings.YResolution = 96;
  int inked = 0;
  load.UserData = &inked;
  const int status = fltLoad(&load);
  V_FreeBitmap(&bitmap);
  if (status != 1 || inked == 0) std::printf("fltLoad %d, %d inked rows\n", status, inked);
  return status == 1 && inked > 0 ? 1 : -1;
}

}  // namespace

int main() {
  char dir[] = "/tmp/afp_rules_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string folder = dir;
  const std::string make = "/usr/bin/python3 '" VK_AFP_BENCH_DIR "/make_rules_twin.py' '" + folder + "'";
  if (std::system(make.c_str()) != 0) {
    std::printf("the twin could not be made (python3-fitz?)\n");
    return 1;
  }
  const std::string afp = folder + "/rules.afp", pdf = folder + "/rules.pdf", png = folder + "/rules.png";
  int status = 1;
  auto ours = [&] { status = LoadPage(afp) == 1 ? status : -1; };
  auto anchor = [&] {
    if (std::system(("mutool draw -q -r 96 -o '" + png + "' '" + pdf + "' 2>/dev/null").c_str()) != 0) status = -2;
  };
  double mine = 1e9, theirs = 1e9;
  vkbench::BestAlternating(5, ours, anchor, &mine, &theirs);
  std::system(("rm -rf '" + folder + "'").c_str());
  if (status != 1) {
    std::printf("a run failed: %d\n", status);
    return 1;
  }
  const double ratio = mine / theirs;
  std::printf("4000 rules at 96 dpi: %.1f ms, mutool draw %.1f ms, ratio %.2f (goal <= 1.5)\n", mine * 1000,
              theirs * 1000, ratio);
  return ratio <= 1.5 ? 0 : 1;
}
