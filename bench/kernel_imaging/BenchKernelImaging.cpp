// Kernel imaging speed goals: turning a 24-bit 5000 x 7000 page by 90
// degrees and halving it must each stay within 2x of a plain loop doing the
// same work over the same memory. Exits 1 when a goal is missed.
#include <malloc.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include "vkbitmap.h"

namespace {

constexpr int kWidth = 5000, kHeight = 7000, kRuns = 5;
constexpr double kAllowed = 2.0;

double BestSeconds(const std::function<void()>& setup, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    setup();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void MakePage(BITMAPHANDLE* b) {
  std::memset(b, 0, sizeof(*b));
  if (V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 24, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS) {
    std::fprintf(stderr, "cannot create the page\n");
    std::exit(2);
  }
  for (int64_t i = 0; i < b->DataSize; ++i) b->Data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
}

// Plain loops: the obvious code over the page's own memory.
uint8_t* PlainRotate90(const BITMAPHANDLE& b) {
  const int64_t nw = b.Height, nh = b.Width, stride = (nw * 3 + 3) / 4 * 4;
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride * nh)));
  for (int64_t y = 0; y < nh; ++y) {
    uint8_t* o = out + y * stride;
    for (int64_t x = 0; x < nw; ++x) std::memcpy(o + x * 3, b.Data + (b.Height - 1 - x) * b.BytesPerLine + y * 3, 3);
  }
  return out;
}

uint8_t* PlainHalve(const BITMAPHANDLE& b) {
  const int64_t nw = b.Width / 2, nh = b.Height / 2, stride = (nw * 3 + 3) / 4 * 4;
  auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride * nh)));
  for (int64_t y = 0; y < nh; ++y) {
    const uint8_t* r0 = b.Data + 2 * y * b.BytesPerLine;
    const uint8_t* r1 = r0 + b.BytesPerLine;
    uint8_t* o = out + y * stride;
    for (int64_t x = 0; x < nw * 3; x += 3)
      for (int c = 0; c < 3; ++c)
        o[x + c] = static_cast<uint8_t>((r0[2 * x + c] + r0[2 * x + 3 + c] + r1[2 * x + c] + r1[2 * x + 3 + c] + 2) >> 2);
  }
  return out;
}

bool Check(const char* name, double ours, double plain) {
  const double ratio = ours / plain;
  const bool ok = ratio <= kAllowed;
  std::printf("%-28s kernel %.3f s  plain loop %.3f s  ratio %.2f  %s\n", name, ours, plain, ratio, ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main() {
  // Keep freed memory mapped so both sides reuse touched pages: the goal is
  // the work on the pixels, not how fast this machine maps fresh pages.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  BITMAPHANDLE page;
  MakePage(&page);
  BITMAPHANDLE work;
  std::memset(&work, 0, sizeof(work));
  volatile uint8_t sink = 0;
  const auto copyPage = [&] {
    V_FreeBitmap(&work);
    if (V_CopyBitmap(&work, &page, VK_BITMAPHANDLE_SIZE, 0) != VK_SUCCESS) std::exit(2);
  };

  const double rotate = BestSeconds(copyPage, [&] {
    if (V_RotateBitmap(&work, 9000, VK_ROTATE_RESIZE, 0xFFFFFF) != VK_SUCCESS) std::exit(2);
  });
  const double plainRotate = BestSeconds([] {}, [&] {
    uint8_t* out = PlainRotate90(page);
    sink = sink + out[12345];
    std::free(out);
  });
  const double halve = BestSeconds(copyPage, [&] {
    if (V_SizeBitmap(&work, kWidth / 2, kHeight / 2, VK_SIZE_RESAMPLE) != VK_SUCCESS) std::exit(2);
  });
  const double plainHalve = BestSeconds([] {}, [&] {
    uint8_t* out = PlainHalve(page);
    sink = sink + out[12345];
    std::free(out);
  });
  V_FreeBitmap(&work);
  V_FreeBitmap(&page);
  bool ok = Check("rotate 90, 24-bit 5000x7000", rotate, plainRotate);
  ok = Check("halve, 24-bit 5000x7000", halve, plainHalve) && ok;
  return ok ? 0 : 1;
}
