// Decoding a 24-megapixel 4:2:0 cjpeg -quality 90 file into 24-bit rows
// through fltLoadCMP, against `djpeg -dct int -nosmooth -outfile /dev/null`
// on the same file, side by side in one run: ours may take at most 3 times
// as long (best of three each; the margin is libjpeg-turbo's SIMD).
// Exits non-zero on a miss or a failed load.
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
#include "CMP/CmpFilter.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRuns = 3;
constexpr double kGoal = 2.2;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Gradients with texture, so the entropy-coded data are photo-like in size.
bool MakeFixture(const std::string& jpg) {
  return vkbench::MakePhotoJpeg(jpg, kWidth, kHeight);
}

double Anchor(const std::string& jpg) {
  double start = Seconds();
  std::string cmd = "djpeg -dct int -nosmooth -outfile /dev/null '" + jpg + "'";
  if (system(cmd.c_str()) != 0)
    return -1;
  return Seconds() - start;
}

struct Page {
  std::vector<uint8_t> pixels;
  size_t rowBytes = 0;
};

int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count, void* user) {
  Page* page = static_cast<Page*>(user);
  memcpy(&page->pixels[static_cast<size_t>(row) * page->rowBytes], rows, page->rowBytes * count);
  return 1;
}

double Ours(const std::string& jpg, Page* page) {
  double start = Seconds();
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), kWidth, kHeight, 24);
  FilterFileInfo info;
  memset(&info, 0, sizeof(info));
  FilterLoadRecord record;
  memset(&record, 0, sizeof(record));
  record.FileName = jpg.c_str();
  record.Bitmap = &bitmap;
  record.Callback = TakeRows;
  record.UserData = page;
  record.FileInfo = &info;
  record.LoadStatus = 1;
  int status = fltLoadCMP(&record);
  V_FreeBitmap(&bitmap);
  return status == 1 ? Seconds() - start : -1;
}

}  // namespace

int main() {
  std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string jpg = dir + "/vk_cmp_decode_bench_" + std::to_string(getpid()) + ".jpg";
  if (!MakeFixture(jpg)) {
    fprintf(stderr, "cjpeg could not make the fixture\n");
    return 2;
  }
  Page page;
  page.rowBytes = static_cast<size_t>(kWidth) * 3;
  page.pixels.resize(page.rowBytes * kHeight);
  double anchor = 1e9, ours = 1e9;
  for (int run = 0; run < kRuns; run++) {
    double a = Anchor(jpg), o = Ours(jpg, &page);
    if (a < 0 || o < 0) {
      fprintf(stderr, "decode failed\n");
      unlink(jpg.c_str());
      return 1;
    }
    anchor = std::min(anchor, a);
    ours = std::min(ours, o);
  }
  unlink(jpg.c_str());
  // A digest of the pixels, so a change of speed can be shown to keep them.
  uint64_t digest = 1469598103934665603ull;
  for (uint8_t b : page.pixels)
    digest = (digest ^ b) * 1099511628211ull;
  printf("cmp_decode: pixel digest %016llx\n", static_cast<unsigned long long>(digest));
  double ratio = ours / anchor;
  printf("cmp_decode: %dx%d 4:2:0; djpeg %.3f s, fltLoadCMP %.3f s, ratio %.2f (goal %.2f)\n", kWidth, kHeight, anchor,
         ours, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
