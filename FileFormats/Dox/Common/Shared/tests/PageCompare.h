// Page comparison helpers of the painters' tests against LibreOffice's
// pages: a page as rows of B, G, R bytes read from a picture file, a
// blurred structural similarity and the CIE76 colour difference.
#ifndef VK_DOX_SHARED_TESTS_PAGE_COMPARE_H
#define VK_DOX_SHARED_TESTS_PAGE_COMPARE_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "BlurredSsim.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace page_compare {

// A page as rows of B, G, R bytes.
struct PagePixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
  const uint8_t* At(int32_t x, int32_t y) const { return &bgr[(static_cast<size_t>(y) * width + x) * 3]; }
};

// The blurred similarity of the shared header, for these pages.
using ::BlurredGray;
using ::Ssim;
using ::ShiftedSsim;

// CIE76 difference of two B, G, R pixels.
inline double DeltaE(const uint8_t* a, const uint8_t* b) {
  auto lab = [](const uint8_t* p, double out[3]) {
    double rgb[3] = {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0};
    for (double& c : rgb) c = c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
    const double x = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    out[0] = 116 * f(y) - 16;
    out[1] = 500 * (f(x) - f(y));
    out[2] = 200 * (f(y) - f(z));
  };
  double la[3], lb[3];
  lab(a, la);
  lab(b, lb);
  return std::sqrt((la[0] - lb[0]) * (la[0] - lb[0]) + (la[1] - lb[1]) * (la[1] - lb[1]) +
                   (la[2] - lb[2]) * (la[2] - lb[2]));
}

// A 24-bit B, G, R bitmap's rows as a page.
inline void CopyBitmap(BITMAPHANDLE* bitmap, PagePixels* page) {
  page->width = bitmap->Width;
  page->height = bitmap->Height;
  page->bgr.assign(static_cast<size_t>(bitmap->Width) * bitmap->Height * 3, 0);
  for (int32_t y = 0; y < bitmap->Height; ++y)
    V_GetBitmapRow(bitmap, &page->bgr[static_cast<size_t>(y) * bitmap->Width * 3], y,
                   static_cast<uint32_t>(bitmap->Width * 3));
}

// A picture file (the file host's codecs) as a page.
inline int LoadReference(const std::string& path, PagePixels* page) {
  BITMAPHANDLE bitmap{};
  int status = V_LoadBitmapA(path.c_str(), &bitmap, VK_BITMAPHANDLE_SIZE, 24, VK_ORDER_BGR, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  CopyBitmap(&bitmap, page);
  V_FreeBitmap(&bitmap);
  return VK_SUCCESS;
}

}  // namespace page_compare

#endif
