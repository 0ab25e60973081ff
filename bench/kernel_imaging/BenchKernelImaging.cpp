// Kernel imaging against OpenCV, an independent imaging library: quarter
// turns, flips and halving of 8- and 24-bit 5000 x 7000 pages must each take
// at most as long as OpenCV's own call for the same work, a cubic reduction
// to a hundredth at most twice as long as OpenCV's area average (both read
// the page once); grey conversion is reported beside them. Both sides run on one thread (the kernel's bitmap
// operations are single-threaded), alternate run by run, and keep their best
// time. The results are compared, so neither side can skip work. Exits 1
// when a goal is missed, 2 when the two sides disagree or a call fails.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "vkbitmap.h"

namespace {

// Runs per side: at least kRuns, more for quick calls until each side has
// run for kBudget seconds (a busy machine shows in single runs), at most kMaxRuns.
constexpr int kWidth = 5000, kHeight = 7000, kRuns = 7, kMaxRuns = 60;
constexpr double kBudget = 0.4;

struct Result {
  double kernel = 1e30, anchor = 1e30;
};

// Runs the two sides in turn, each after its own untimed setup.
Result Alternate(const std::function<void()>& kernelSetup, const std::function<void()>& kernelWork,
                 const std::function<void()>& anchorSetup, const std::function<void()>& anchorWork) {
  Result r;
  auto time = [](const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  };
  double spent = 0;
  for (int i = 0; i < kMaxRuns && (i < kRuns || spent < kBudget); ++i) {
    kernelSetup();
    const double k = time(kernelWork);
    anchorSetup();
    const double a = time(anchorWork);
    r.kernel = std::min(r.kernel, k);
    r.anchor = std::min(r.anchor, a);
    spent += std::min(k, a);
  }
  return r;
}

void Fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::exit(2);
}

void MakePage(BITMAPHANDLE* b, int bpp) {
  std::memset(b, 0, sizeof(*b));
  VK_RGBQUAD grey[256];
  for (int i = 0; i < 256; ++i) grey[i] = VK_RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
  if (V_CreateBitmap(b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, kWidth, kHeight, bpp, VK_ORDER_BGR,
                     bpp == 8 ? grey : nullptr, VK_VIEW_TOPLEFT, nullptr, 0) != VK_SUCCESS)
    Fail("cannot create the page");
  for (int64_t i = 0; i < b->DataSize; ++i) b->Data[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
}

// The kernel's pixels seen as an OpenCV matrix (no copy).
cv::Mat View(const BITMAPHANDLE& b) {
  return cv::Mat(b.Height, b.Width, b.BitsPerPixel == 8 ? CV_8UC1 : CV_8UC3, b.Data,
                 static_cast<size_t>(b.BytesPerLine));
}

// Largest difference of any sample; -1 when the sizes differ.
int MaxDifference(const BITMAPHANDLE& b, const cv::Mat& m) {
  const cv::Mat k = View(b);
  if (k.size() != m.size() || k.type() != m.type()) return -1;
  double worst = 0;
  cv::Mat diff;
  cv::absdiff(k, m, diff);
  cv::minMaxLoc(diff.reshape(1), nullptr, &worst);
  return static_cast<int>(worst);
}

struct Goal {
  std::string name;
  const char* call;
  double allowed;  // ratio kernel / OpenCV; 0 = reported only
  int tolerance;   // largest sample difference the two may show
};

bool Report(const Goal& g, const Result& r, int difference) {
  if (difference < 0 || difference > g.tolerance) {
    std::fprintf(stderr, "%s: the kernel and OpenCV disagree (difference %d)\n", g.name.c_str(), difference);
    std::exit(2);
  }
  const double ratio = r.kernel / r.anchor;
  const bool ok = g.allowed == 0 || ratio <= g.allowed;
  std::printf("%-30s kernel %.4f s  OpenCV %.4f s [%s]  ratio %.2f (goal %s)  %s\n", g.name.c_str(), r.kernel,
              r.anchor, g.call, ratio, g.allowed ? ("<= " + std::to_string(g.allowed).substr(0, 4)).c_str() : "none",
              ok ? "ok" : "MISSED");
  return ok;
}

}  // namespace

int main() {
  // Keep freed memory mapped so both sides reuse touched pages: the goal is
  // the work on the pixels, not how fast this machine maps fresh pages.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  cv::setNumThreads(1);
  std::printf("anchor: OpenCV %s, cv::setNumThreads(1); best of %d to %d alternating runs per side\n", CV_VERSION,
              kRuns, kMaxRuns);
  bool ok = true;
  for (int bpp : {8, 24}) {
    BITMAPHANDLE page, work;
    MakePage(&page, bpp);
    std::memset(&work, 0, sizeof(work));
    const cv::Mat source = View(page);
    cv::Mat anchor;
    const std::string depth = std::to_string(bpp) + "-bit ";
    const auto copyPage = [&] {
      V_FreeBitmap(&work);
      if (V_CopyBitmap(&work, &page, VK_BITMAPHANDLE_SIZE, 0) != VK_SUCCESS) Fail("cannot copy the page");
    };
    const auto copyMat = [&] { source.copyTo(anchor); };

    Result r = Alternate(
        copyPage, [&] { if (V_RotateBitmap(&work, 9000, VK_ROTATE_RESIZE, 0) != VK_SUCCESS) Fail("rotate"); },
        [&] { anchor.release(); }, [&] { cv::rotate(source, anchor, cv::ROTATE_90_CLOCKWISE); });
    ok = Report({"rotate 90, " + depth + "5000x7000", "cv::rotate ROTATE_90_CLOCKWISE", 1.0, 0}, r,
                MaxDifference(work, anchor)) && ok;

    r = Alternate(copyPage, [&] { if (V_FlipBitmap(&work) != VK_SUCCESS) Fail("flip"); }, copyMat,
                  [&] { cv::flip(anchor, anchor, 0); });
    ok = Report({"flip top-bottom, " + depth + "5000x7000", "cv::flip in place, code 0", 1.0, 0}, r,
                MaxDifference(work, anchor)) && ok;

    r = Alternate(copyPage, [&] { if (V_ReverseBitmap(&work) != VK_SUCCESS) Fail("reverse"); }, copyMat,
                  [&] { cv::flip(anchor, anchor, 1); });
    ok = Report({"flip left-right, " + depth + "5000x7000", "cv::flip in place, code 1", 1.0, 0}, r,
                MaxDifference(work, anchor)) && ok;

    r = Alternate(
        copyPage,
        [&] { if (V_SizeBitmap(&work, kWidth / 2, kHeight / 2, VK_SIZE_RESAMPLE) != VK_SUCCESS) Fail("halve"); },
        [&] { anchor.release(); },
        [&] { cv::resize(source, anchor, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_AREA); });
    ok = Report({"halve, " + depth + "5000x7000", "cv::resize INTER_AREA", 1.0, 1}, r, MaxDifference(work, anchor)) &&
         ok;

    // A steep cubic reduction reads the page once, as the area average does.
    r = Alternate(
        copyPage,
        [&] { if (V_SizeBitmap(&work, kWidth / 100, kHeight / 100, VK_SIZE_BICUBIC) != VK_SUCCESS) Fail("cubic"); },
        [&] { anchor.release(); },
        [&] { cv::resize(source, anchor, cv::Size(kWidth / 100, kHeight / 100), 0, 0, cv::INTER_AREA); });
    ok = Report({"cubic to 1/100, " + depth + "5000x7000", "cv::resize INTER_AREA", 2.0, 16}, r,
                MaxDifference(work, anchor)) && ok;

    if (bpp == 24) {
      r = Alternate(copyPage, [&] { if (V_GrayScaleBitmap(&work, 8) != VK_SUCCESS) Fail("grey"); },
                    [&] { anchor.release(); }, [&] { cv::cvtColor(source, anchor, cv::COLOR_BGR2GRAY); });
      ok = Report({"grey 24 to 8-bit, 5000x7000", "cv::cvtColor COLOR_BGR2GRAY", 0, 2}, r,
                  MaxDifference(work, anchor)) && ok;
    }
    V_FreeBitmap(&work);
    V_FreeBitmap(&page);
  }
  return ok ? 0 : 1;
}
