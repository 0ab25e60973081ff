// A picture page saved to BMP and PNG as it is decoded, against the same
// page decoded whole and then saved (the anchor: the road every picture
// took before, run side by side in the same build): a 6000 x 4000 RGB TIFF
// in LZW strips, the same picture as a BMP and in 256 colours as a GIF,
// from Pillow. Goals on each of the six: peak resident memory at most 0.15x
// the anchor's (0.20x for the GIF), processor time (which other work on a
// shared machine sways less than wall time) at most 1.05x. Each side runs
// in a child of its own, best of three rounds.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000;

double ProcessorMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The child: saves page 1 of in to out ("rows": as decoded; "whole": loaded,
// then saved) and prints the processor milliseconds it took, "ms 1".
int SaveChild(const char* road, const char* in, const char* out, const char* kind) {
  const int32_t format = std::strcmp(kind, "png") == 0 ? VK_FMT_PNG : VK_FMT_BMP;
  const double started = ProcessorMs();
  VkFileHostDocument* doc = nullptr;
  if (V_FileHostOpenA(in, nullptr, nullptr, &doc) != VK_SUCCESS) return 1;
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.Order = VK_ORDER_BGR;
  int st;
  if (std::strcmp(road, "whole") == 0) {
    BITMAPHANDLE page;
    std::memset(&page, 0, sizeof page);
    st = V_FileHostLoadPage(doc, &request, &page);
    if (st == VK_SUCCESS) st = V_SaveBitmapA(out, &page, format, 0, 0, nullptr);
    V_FreeBitmap(&page);
  } else {
    st = V_FileHostSavePageA(doc, &request, out, format, 0);
  }
  V_FileHostClose(doc);
  if (st != VK_SUCCESS) return 1;
  std::printf("%.3f 1\n", ProcessorMs() - started);
  return 0;
}

struct Run {
  double ms = 1e9;
  long peakKb = 0;
};

bool Measure(const std::string& command, Run* best) {
  const vkbench::ChildResult child = vkbench::RunChild(command);
  double ms = 0;
  int count = 0;
  if (!child.ok || !vkbench::FiguresLine(child.output, &ms, &count)) return false;
  best->ms = std::min(best->ms, ms);
  best->peakKb = best->peakKb ? std::min(best->peakKb, child.peakKb) : child.peakKb;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--save") == 0) return SaveChild(argv[2], argv[3], argv[4], argv[5]);
  const std::string self = vkbench::SelfExecutable();
  char folder[] = "/tmp/bench_picture_save-XXXXXX";
  if (self.empty() || !mkdtemp(folder)) return 1;
  const std::string dir = folder;
  const std::string make =
      "/usr/bin/python3 -c \"from PIL import Image\n"
      "w, h = " + std::to_string(kWidth) + ", " + std::to_string(kHeight) + "\n"
      "im = Image.merge('RGB', (Image.linear_gradient('L').resize((w, h)), "
      "Image.radial_gradient('L').resize((w, h)), Image.effect_noise((w, h), 40)))\n"
      "im.save('" + dir + "/page.tif', compression='tiff_lzw', dpi=(300, 300))\n"
      "im.save('" + dir + "/page.bmp')\n"
      "im.quantize(256).save('" + dir + "/page.gif', interlace=False)\"";
  if (std::system(make.c_str()) != 0) {
    std::printf("bench_picture_save: Pillow could not make the pictures\n");
    return 1;
  }
  std::printf("%d x %d RGB page (%.0f MiB of pixels); peak memory and processor time, saved as decoded / decoded "
              "whole\n",
              kWidth, kHeight, kWidth * 3.0 * kHeight / (1 << 20));
  bool met = true;
  for (const char* input : {"page.tif", "page.bmp", "page.gif"})
    for (const char* kind : {"bmp", "png"}) {
      Run rows, whole;
      const std::string in = dir + "/" + input, out = dir + "/out." + kind;
      for (int round = 0; round < 3; ++round) {
        if (!Measure("'" + self + "' --save rows '" + in + "' '" + out + "' " + kind, &rows) ||
            !Measure("'" + self + "' --save whole '" + in + "' '" + out + "' " + kind, &whole)) {
          std::printf("bench_picture_save: a save of %s failed\n", input);
          return 1;
        }
      }
      const double memory = static_cast<double>(rows.peakKb) / whole.peakKb, time = rows.ms / whole.ms;
      // A GIF's page is a third of the colour one (a byte a pixel): the
      // process's own few MiB (the BMP's saves) are 0.15 of its anchor.
      const double memoryGoal = std::strcmp(input, "page.gif") == 0 ? 0.20 : 0.15;
      const bool ok = memory <= memoryGoal && time <= 1.05;
      met = met && ok;
      std::printf("%s -> %s: %.0f / %.0f MiB = %.3f (goal <= %.2f), %.0f / %.0f ms = %.2f (goal <= 1.05) %s\n",
                  input, kind, rows.peakKb / 1024.0, whole.peakKb / 1024.0, memory, memoryGoal, rows.ms, whole.ms,
                  time, ok ? "met" : "MISSED");
    }
  std::system(("rm -rf '" + dir + "'").c_str());
  return met ? 0 : 1;
}
