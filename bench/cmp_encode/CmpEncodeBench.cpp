// Encoding a 24-megapixel bitmap as a baseline 4:2:0 JPEG at quality factor
// 25 through fltSaveCMP, against `cjpeg -dct int -quality 75 -sample 2x2`
// on the same pixels as a PPM, side by side in one run: ours may take at
// most 3 times as long (best of three each). Exits non-zero on a miss or a
// failed save.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "CmpBenchPhoto.h"
#include "CMP/CmpSave.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRuns = 3;
constexpr double kGoal = 3.0;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main() {
  const std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  const std::string base = dir + "/vk_cmp_encode_bench_" + std::to_string(getpid());
  const std::string ppm = base + ".ppm", jpg = base + ".jpg";
  // Gradients with texture and noise: photo-like entropy-coded data.
  const int stride = (kWidth * 3 + 3) & ~3;
  std::vector<uint8_t> pixels(static_cast<size_t>(stride) * kHeight);
  vkbench::WritePhotoPpm(ppm, kWidth, kHeight, [&](int y, const uint8_t* rgb) {
    for (int x = 0; x < kWidth; x++) {
      uint8_t* p = &pixels[static_cast<size_t>(y) * stride + 3 * x];
      p[0] = rgb[3 * x + 2], p[1] = rgb[3 * x + 1], p[2] = rgb[3 * x];
    }
  });
  BITMAPHANDLE bitmap = vkbench::BgrBitmap(pixels, stride, kWidth, kHeight);
  double anchor = 1e9, ours = 1e9;
  for (int run = 0; run < kRuns; run++) {
    double start = Seconds();
    const std::string cmd = "cjpeg -dct int -quality 75 -sample 2x2 -outfile /dev/null '" + ppm + "'";
    if (system(cmd.c_str()) != 0) {
      fprintf(stderr, "cjpeg failed\n");
      unlink(ppm.c_str());
      return 2;
    }
    anchor = std::min(anchor, Seconds() - start);
    start = Seconds();
    FilterSaveRecord record;
    memset(&record, 0, sizeof record);
    record.FileName = jpg.c_str();
    record.Bitmap = &bitmap;
    record.Format = 21;
    record.Quality = 25;
    if (fltSaveCMP(&record) != VK_SUCCESS) {
      fprintf(stderr, "fltSaveCMP failed\n");
      unlink(ppm.c_str());
      return 1;
    }
    ours = std::min(ours, Seconds() - start);
  }
  // A digest of the encoded file, so speed work can show it left the bytes alone.
  uint64_t digest = 1469598103934665603ull;
  size_t size = 0;
  {
    std::ifstream in(jpg, std::ios::binary);
    for (char ch; in.get(ch); size++)
      digest = (digest ^ static_cast<uint8_t>(ch)) * 1099511628211ull;
  }
  unlink(ppm.c_str());
  unlink(jpg.c_str());
  printf("cmp_encode: %zu bytes, FNV-1a %016llx\n", size, static_cast<unsigned long long>(digest));
  const double ratio = ours / anchor;
  printf("cmp_encode: %dx%d 4:2:0 quality factor 25; cjpeg %.3f s, fltSaveCMP %.3f s, ratio %.2f (goal %.2f)\n", kWidth,
         kHeight, anchor, ours, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
