// Engine bitmap reduction speed goal; prints the measure and exits non-zero
// on a miss:
//  - reduce_sub_image by 2 of an 8-bit 4960x7016 page at most 1.5x the
//    kernel's V_SizeBitmap(page, 2480, 3508, VK_SIZE_RESAMPLE) on the same page.
#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "ccstruct/bitmap_copy.h"
#include "ccstruct/bitmap_image.h"
#include "vkbitmap.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }
constexpr int32_t kWidth = 4960, kHeight = 7016;

void Fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  exit(2);
}

}  // namespace

int main() {
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  BITMAPHANDLE page, work;
  memset(&page, 0, sizeof page);
  memset(&work, 0, sizeof work);
  VK_RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = VK_RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  if (V_CreateBitmap(&page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 8, VK_ORDER_BGR, grey,
                     VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS)
    Fail("cannot create the page");
  for (int64_t i = 0; i < page.DataSize; ++i) page.Data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));

  // The same pixels as an engine bitmap (top row first, unpadded rows).
  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight);
  for (int32_t y = 0; y < kHeight; ++y)
    memcpy(&pixels[static_cast<size_t>(y) * kWidth], page.Data + static_cast<int64_t>(y) * page.BytesPerLine, kWidth);
  BITMAP_IMAGE source(nullptr), reduced(nullptr);
  uint8_t invalid = 0;
  if (source.capture(nullptr, pixels.data(), kWidth, kHeight, 8) != 0) Fail("cannot capture the page");
  if (reduced.create(nullptr, kWidth / 2, kHeight / 2, 8, &invalid) != 1 || invalid) Fail("cannot make the target");

  double ours = 1e9, theirs = 1e9;
  for (int run = 0; run < 7; ++run) {
    // The anchor's fresh page is copied before our run: a copy just made
    // would leave the anchor's pixels in the cache and ours pushed out.
    V_FreeBitmap(&work);
    if (V_CopyBitmap(&work, &page, VK_BITMAPHANDLE_SIZE, 0) != VK_SUCCESS) Fail("cannot copy the page");
    auto t = Clock::now();
    if (reduce_sub_image(&source, 0, 0, 0, 0, &reduced, 0, 0, 2, false) != 1) Fail("reduce failed");
    ours = std::min(ours, Seconds(t));
    t = Clock::now();
    if (V_SizeBitmap(&work, kWidth / 2, kHeight / 2, VK_SIZE_RESAMPLE) != VK_SUCCESS) Fail("V_SizeBitmap failed");
    theirs = std::min(theirs, Seconds(t));
  }
  // Both average 2 x 2 blocks; rounding may differ by one.
  int worst = 0;
  for (int32_t y = 0; y < kHeight / 2; ++y)
    for (int32_t x = 0; x < kWidth / 2; ++x) {
      int a = reduced.image[static_cast<size_t>(y) * reduced.line_bytes + x];
      int b = work.Data[static_cast<int64_t>(y) * work.BytesPerLine + x];
      worst = std::max(worst, abs(a - b));
    }
  double ratio = ours / theirs;
  bool ok = ratio <= 1.5;
  printf("anchor: V_SizeBitmap(page, %d, %d, VK_SIZE_RESAMPLE), best of 7\n", kWidth / 2, kHeight / 2);
  printf("reduce_sub_image by 2, 8-bit %dx%d: ours %.4f s  anchor %.4f s  ratio %.2f (goal <= 1.50)  largest "
         "difference %d  %s\n",
         kWidth, kHeight, ours, theirs, ratio, worst, ok ? "ok" : "MISSED");
  V_FreeBitmap(&work);
  V_FreeBitmap(&page);
  return ok ? 0 : 1;
}
