// The minimum filter against OpenCV's erosion, an independent imaging
// library: a 3 x 3 minimum of an 8-bit grey 300 dpi letter page must take at
// most twice OpenCV's time for the same page, and the 1-bit page (eight
// pixels a byte) at most OpenCV's time on the 8-bit one. Zoning of the page
// is reported beside them. Results are compared pixel for pixel, so neither
// side can skip work. Exits 1 when a goal is missed, 2 when the sides
// disagree or a call fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../BenchTiming.h"
#include "vkbitmap.h"
#include "vkimgcor.h"

namespace {

constexpr int kWidth = 2550, kHeight = 3300, kRounds = 9;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(2);
}

// Lines of letter-sized dark blobs on white, like a page of text.
void Draw(cv::Mat& page) {
  page.setTo(255);
  unsigned v = 1;
  for (int y = 150; y + 40 < kHeight - 150; y += 50)
    for (int x = 150; x + 30 < kWidth - 150;) {
      v = v * 1103515245u + 12345u;
      const int w = 12 + int((v >> 16) % 18), h = 20 + int((v >> 8) % 12);
      cv::rectangle(page, cv::Rect(x, y + 30 - h, w, h), cv::Scalar(int((v >> 4) % 90)), 3);
      x += w + 4 + ((v >> 20) % 5 == 0 ? 20 : 0);
    }
}

void ToBitmap(const cv::Mat& page, int bpp, BITMAPHANDLE* b) {
  std::memset(b, 0, sizeof(*b));
  VK_RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = VK_RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  b->XResolution = b->YResolution = 300;
  if (V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, bpp, VK_ORDER_BGR,
                     bpp == 8 ? grey : bw, VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS)
    Fail("cannot create the page");
  b->XResolution = b->YResolution = 300;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* dst = b->Data + int64_t(y) * b->BytesPerLine;
    const uint8_t* src = page.ptr<uint8_t>(y);
    if (bpp == 8) {
      std::memcpy(dst, src, kWidth);
    } else {
      std::memset(dst, 0, size_t(b->BytesPerLine));
      for (int x = 0; x < kWidth; ++x)
        if (src[x] >= 128) dst[x >> 3] = uint8_t(dst[x >> 3] | (0x80 >> (x & 7)));
    }
  }
}

bool Same(const BITMAPHANDLE& b, const cv::Mat& m) {
  for (int y = 0; y < kHeight; ++y) {
    const uint8_t* row = b.Data + int64_t(y) * b.BytesPerLine;
    const uint8_t* want = m.ptr<uint8_t>(y);
    for (int x = 0; x < kWidth; ++x) {
      const int got = b.BitsPerPixel == 8 ? row[x] : ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255;
      if (got != (b.BitsPerPixel == 8 ? want[x] : (want[x] >= 128 ? 255 : 0))) return false;
    }
  }
  return true;
}

}  // namespace

int main() {
  cv::setNumThreads(1);  // the library's filter runs on one thread
  cv::Mat page(kHeight, kWidth, CV_8UC1);
  Draw(page);
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  cv::Mat eroded;
  const double anchor = vkbench::Best(kRounds, [&] { cv::erode(page, eroded, kernel); });

  bool ok = true;
  for (int bpp : {8, 1}) {
    BITMAPHANDLE b{};
    double ours = 1e9;
    for (int i = 0; i < kRounds; ++i) {
      ToBitmap(page, bpp, &b);
      const auto t0 = vkbench::Clock::now();
      if (V_MinFilterBitmap(&b, 3) != VK_SUCCESS) Fail("minimum filter failed");
      ours = std::min(ours, vkbench::Seconds(t0));
      if (i == 0 && !Same(b, eroded)) Fail("the minimum filter and the erosion disagree");
      if (i + 1 < kRounds) V_FreeBitmap(&b);
    }
    const double goal = bpp == 8 ? 2.0 : 1.0;
    const double ratio = ours / anchor;
    std::printf("minimum filter 3x3, %d-bit %dx%d page: %.2f ms; anchor OpenCV cv::erode(8-bit, 3x3 rect, one thread) "
                "%.2f ms; ratio %.2f (goal <= %.1f) %s\n",
                bpp, kWidth, kHeight, ours * 1e3, anchor * 1e3, ratio, goal, ratio <= goal ? "ok" : "MISSED");
    ok = ok && ratio <= goal;
    if (bpp == 1) {
      pVKZONEAREA areas = nullptr;
      int32_t count = 0;
      const double zoning = vkbench::Best(3, [&] {
        V_FreeZoneData(areas, count);
        if (V_IntAutoZoneBitmap(&b, VK_AZ_TEXT | VK_AZ_GRAPHICS | VK_AZ_TABLE | VK_AZ_CHECKBOX, &areas, &count,
                                nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) != VK_SUCCESS)
          Fail("zoning failed");
      });
      std::printf("zoning of the same 1-bit page: %.1f ms, %d areas (reported, no goal)\n", zoning * 1e3, count);
      V_FreeZoneData(areas, count);
    }
    V_FreeBitmap(&b);
  }
  return ok ? 0 : 1;
}
