// Sauvola binarisation of an 8-bit grey A4 page at 300 dpi against OpenCV's
// ximgproc::niBlackThreshold(BINARIZATION_SAUVOLA), one thread each, same
// window, K and R. Goal: within OpenCV's time. The two results are
// compared away from the edges (OpenCV works in single precision, so a few
// pixels on the level may differ). Exits 1 when the goal is missed, 2 when
// the sides disagree or a call fails.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include "../BenchTiming.h"
#include "vkbitmap.h"
#include "vkimgcor.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3508, kRounds = 5, kWindow = 25;
constexpr double kK = 0.2;
constexpr int kR = 128;

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(2);
}

// Lines of dark letter-sized marks on paper shaded from left to right.
void Draw(cv::Mat& page) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) page.at<uint8_t>(y, x) = uint8_t(240 - 80 * x / kWidth);
  unsigned v = 1;
  for (int y = 150; y + 40 < kHeight - 150; y += 50)
    for (int x = 150; x + 30 < kWidth - 150;) {
      v = v * 1103515245u + 12345u;
      const int w = 12 + int((v >> 16) % 18), h = 20 + int((v >> 8) % 12);
      cv::rectangle(page, cv::Rect(x, y + 30 - h, w, h), cv::Scalar(int((v >> 4) % 90)), 3);
      x += w + 4 + ((v >> 20) % 5 == 0 ? 20 : 0);
    }
}

void ToBitmap(const cv::Mat& page, BITMAPHANDLE* b) {
  std::memset(b, 0, sizeof(*b));
  b->XResolution = b->YResolution = 300;
  if (V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, 8, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS)
    Fail("cannot create the page");
  for (int y = 0; y < kHeight; ++y) std::memcpy(b->Data + int64_t(y) * b->BytesPerLine, page.ptr<uint8_t>(y), kWidth);
}

}  // namespace

int main() {
  cv::setNumThreads(1);
  cv::Mat page(kHeight, kWidth, CV_8UC1);
  Draw(page);
  cv::Mat ref;
  const double anchor = vkbench::Best(kRounds, [&] {
    cv::ximgproc::niBlackThreshold(page, ref, 255, cv::THRESH_BINARY, kWindow, kK, cv::ximgproc::BINARIZATION_SAUVOLA,
                                   kR);
  });
  const VKSAUVOLAOPTIONS options{sizeof(VKSAUVOLAOPTIONS), kWindow, kK, kR};
  BITMAPHANDLE b{};
  double ours = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    ToBitmap(page, &b);
    const auto t0 = vkbench::Clock::now();
    if (V_SauvolaBinarize(&b, &options) != VK_SUCCESS) Fail("Sauvola failed");
    ours = std::min(ours, vkbench::Seconds(t0));
    if (i + 1 < kRounds) V_FreeBitmap(&b);
  }
  int64_t differ = 0, n = 0;
  for (int y = kWindow; y < kHeight - kWindow; ++y)
    for (int x = kWindow; x < kWidth - kWindow; ++x, ++n)
      differ += (b.Data[int64_t(y) * b.BytesPerLine + x] > 127) != (ref.at<uint8_t>(y, x) > 127);
  V_FreeBitmap(&b);
  if (differ * 1000 > n) Fail("Sauvola and OpenCV's Sauvola disagree on more than 0.1 % of the pixels");
  const double ratio = ours / anchor, goal = 1.0;
  std::printf("Sauvola %dx%d 8-bit page, window %d, K %.2f, R %d: %.1f ms; anchor OpenCV "
              "cv::ximgproc::niBlackThreshold(BINARIZATION_SAUVOLA, one thread) %.1f ms; ratio %.2f (goal <= %.1f) "
              "%s; %lld of %lld pixels differ\n",
              kWidth, kHeight, kWindow, kK, kR, ours * 1e3, anchor * 1e3, ratio, goal, ratio <= goal ? "ok" : "MISSED",
              (long long)differ, (long long)n);
  return ratio <= goal ? 0 : 1;
}
