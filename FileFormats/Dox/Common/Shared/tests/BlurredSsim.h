// Similarity of two renderings of one page: grey levels blurred by a 5 x 5
// box (two renderers differ in their strokes, not in their places), then the
// mean SSIM of 8 x 8 windows with a stride of 4. Pages are any type with
// width, height and At(x, y) giving a pixel's blue, green and red bytes.
#ifndef VK_BLURRED_SSIM_H
#define VK_BLURRED_SSIM_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

template <class Page>
std::vector<double> BlurredGray(const Page& p, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  std::vector<double> gray(static_cast<size_t>(w) * h), out(gray.size());
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* px = p.At(x0 + x, y0 + y);
      gray[static_cast<size_t>(y) * w + x] = 0.114 * px[0] + 0.587 * px[1] + 0.299 * px[2];
    }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      double sum = 0;
      int n = 0;
      for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) {
          const int32_t xx = x + dx, yy = y + dy;
          if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
          sum += gray[static_cast<size_t>(yy) * w + xx];
          ++n;
        }
      out[static_cast<size_t>(y) * w + x] = sum / n;
    }
  return out;
}

// Mean SSIM of 8 x 8 windows with a stride of 4 over two w x h grey planes.
inline double MeanWindowSsim8(const std::vector<double>& ga, const std::vector<double>& gb, int32_t w, int32_t h) {
  const double c1 = 6.5025, c2 = 58.5225;
  double total = 0;
  int windows = 0;
  for (int32_t y = 0; y + 8 <= h; y += 4)
    for (int32_t x = 0; x + 8 <= w; x += 4) {
      double ma = 0, mb = 0;
      for (int32_t j = 0; j < 8; ++j)
        for (int32_t i = 0; i < 8; ++i) {
          ma += ga[static_cast<size_t>(y + j) * w + x + i];
          mb += gb[static_cast<size_t>(y + j) * w + x + i];
        }
      ma /= 64;
      mb /= 64;
      double va = 0, vb = 0, cov = 0;
      for (int32_t j = 0; j < 8; ++j)
        for (int32_t i = 0; i < 8; ++i) {
          const double da = ga[static_cast<size_t>(y + j) * w + x + i] - ma;
          const double db = gb[static_cast<size_t>(y + j) * w + x + i] - mb;
          va += da * da;
          vb += db * db;
          cov += da * db;
        }
      va /= 63;
      vb /= 63;
      cov /= 63;
      total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
      ++windows;
    }
  return windows ? total / windows : 0;
}

// Mean SSIM over the same rectangle of both pages.
template <class Page>
double Ssim(const Page& a, const Page& b, int32_t x0, int32_t y0, int32_t w, int32_t h) {
  return MeanWindowSsim8(BlurredGray(a, x0, y0, w, h), BlurredGray(b, x0, y0, w, h), w, h);
}

// The best similarity of a rectangle of ours against the other page's moved
// by up to shift pixels either way (renderers lay columns out a few pixels apart).
template <class Page>
double ShiftedSsim(const Page& ours, const Page& theirs, int32_t x, int32_t y, int32_t w, int32_t h,
                   int32_t shift = 5) {
  struct Crop {
    int32_t width, height;
    std::vector<uint8_t> bgr;
    const uint8_t* At(int32_t cx, int32_t cy) const { return &bgr[(static_cast<size_t>(cy) * width + cx) * 3]; }
  };
  double best = 0;
  for (int32_t dy = -shift; dy <= shift; ++dy)
    for (int32_t dx = -shift; dx <= shift; ++dx) {
      if (x < 0 || y < 0 || x + w > ours.width || y + h > ours.height) continue;
      if (x + dx < 0 || y + dy < 0 || x + dx + w > theirs.width || y + dy + h > theirs.height) continue;
      Crop a{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 3)};
      Crop b = a;
      for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c)
          for (int k = 0; k < 3; ++k) {
            a.bgr[(static_cast<size_t>(r) * w + c) * 3 + k] = ours.At(x + c, y + r)[k];
            b.bgr[(static_cast<size_t>(r) * w + c) * 3 + k] = theirs.At(x + dx + c, y + dy + r)[k];
          }
      best = std::max(best, Ssim(a, b, 0, 0, w, h));
    }
  return best;
}

#endif
