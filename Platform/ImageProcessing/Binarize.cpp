// Binarisation in place (global, local mean, Sauvola), bicubic resampling
// to grey and the background colour of a rectangle.
#include <immintrin.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "BicubicResample.h"
#include "PageInk.h"
#include "vkworkthreads.h"
#include "vkbitmap.h"
#include "vkcpu.h"
#include "vkguard.h"
#include "vkimgcor.h"
#include "vkkrn_threads.h"

namespace {

// A few bytes per pixel are held at once; beyond this a page is refused.
constexpr int64_t kMaxPixels = int64_t(1) << 30;

int CheckPage(const BITMAPHANDLE* bitmap) {
  const int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  if (int64_t(bitmap->Width) * bitmap->Height > kMaxPixels) return VK_ERR_NO_MEMORY;
  return VK_SUCCESS;
}

// Luminance of the whole bitmap, one byte per pixel, rows in storage order.
struct Grey {
  int32_t w = 0, h = 0;
  std::vector<uint8_t> px;
  const uint8_t* Row(int32_t y) const { return px.data() + size_t(y) * size_t(w); }
};

void ReadGrey(const BITMAPHANDLE& b, Grey& g) {
  g.w = b.Width;
  g.h = b.Height;
  g.px.resize(size_t(g.w) * size_t(g.h));
  vkimgcor::LuminanceReader reader(b);
  for (int32_t y = 0; y < g.h; ++y) reader.Row(y, g.px.data() + size_t(y) * size_t(g.w));
}

// Otsu's level as OpenCV computes it: pixels above it are paper.
int OtsuLevel(const uint64_t (&hist)[256], uint64_t count) {
  const double scale = 1.0 / double(count);
  double mu = 0;
  for (int i = 0; i < 256; ++i) mu += i * double(hist[i]);
  mu *= scale;
  double mu1 = 0, q1 = 0, maxSigma = 0;
  int level = 0;
  for (int i = 0; i < 256; ++i) {
    const double p = double(hist[i]) * scale;
    mu1 *= q1;
    q1 += p;
    const double q2 = 1.0 - q1;
    if (std::min(q1, q2) < FLT_EPSILON || std::max(q1, q2) > 1.0 - FLT_EPSILON) continue;
    mu1 = (mu1 + i * p) / q1;
    const double mu2 = (mu - q1 * mu1) / q2;
    const double sigma = q1 * q2 * (mu1 - mu2) * (mu1 - mu2);
    if (sigma > maxSigma) {
      maxSigma = sigma;
      level = i;
    }
  }
  return level;
}

int OtsuLevel(const Grey& g) {
  uint64_t hist[256] = {};
  for (uint8_t v : g.px) ++hist[v];
  return OtsuLevel(hist, g.px.size());
}

// Window sums over a (2 half + 1) square clipped to the image, row by row:
// column sums are kept running down the page and prefix-summed along each
// row, so a window costs the same whatever its size.
class WindowSums {
 public:
  WindowSums(const Grey& g, int32_t half, bool squares)
      : g_(g), half_(half), squares_(squares), col_(size_t(g.w), 0), colSq_(squares ? size_t(g.w) : 0, 0),
        pre_(size_t(g.w) + 1, 0), preSq_(squares ? size_t(g.w) + 1 : 0, 0) {}

  // Moves the window to centre row y (called with y = 0, 1, 2, ...).
  void Row(int32_t y) {
    const int32_t top = std::max(0, y - half_), bottom = std::min(g_.h - 1, y + half_);
    if (y == 0) {
      for (int32_t r = top; r <= bottom; ++r) Add(r, +1);
    } else {
      if (y - half_ - 1 >= 0) Add(y - half_ - 1, -1);
      if (y + half_ < g_.h) Add(y + half_, +1);
    }
    rows_ = bottom - top + 1;
    for (int32_t x = 0; x < g_.w; ++x) {
      pre_[size_t(x) + 1] = pre_[size_t(x)] + col_[size_t(x)];
      if (squares_) preSq_[size_t(x) + 1] = preSq_[size_t(x)] + colSq_[size_t(x)];
    }
  }
  // Sum, sum of squares and pixel count of the window centred on column x.
  void At(int32_t x, uint64_t& sum, uint64_t& sq, uint64_t& n) const {
    const int32_t l = std::max(0, x - half_), r = std::min(g_.w - 1, x + half_);
    sum = pre_[size_t(r) + 1] - pre_[size_t(l)];
    sq = squares_ ? preSq_[size_t(r) + 1] - preSq_[size_t(l)] : 0;
    n = uint64_t(r - l + 1) * uint64_t(rows_);
  }

 private:
  void Add(int32_t row, int sign) {
    const uint8_t* p = g_.Row(row);
    for (int32_t x = 0; x < g_.w; ++x) {
      const uint64_t v = p[x];
      if (sign > 0) {
        col_[size_t(x)] += v;
        if (squares_) colSq_[size_t(x)] += v * v;
      } else {
        col_[size_t(x)] -= v;
        if (squares_) colSq_[size_t(x)] -= v * v;
      }
    }
  }

  const Grey& g_;
  int32_t half_;
  bool squares_;
  int32_t rows_ = 0;
  std::vector<uint64_t> col_, colSq_, pre_, preSq_;
};

// Writes the decision back: mask 1 takes colour `on`, 0 colour `off`
// (COLORREFs). Indexed depths get the grey ramp with the darker of the two
// at index 0 and the other at the last index.
int WriteBack(BITMAPHANDLE& b, const std::vector<uint8_t>& mask, uint32_t on, uint32_t off) {
  const int bpp = b.BitsPerPixel;
  const int32_t w = b.Width;
  if (bpp <= 8) {
    if (!b.Palette) {
      const int status = V_CreateBitmapGrayPalette(&b);
      if (status != VK_SUCCESS) return status;
      if (!b.Palette) return VK_ERR_NO_MEMORY;
    }
    auto luma = [](uint32_t c) { return (c & 0xFF) * 77 + ((c >> 8) & 0xFF) * 150 + ((c >> 16) & 0xFF) * 29; };
    const int last = (1 << bpp) - 1;
    const bool onDark = luma(on) <= luma(off);
    const uint8_t onIndex = uint8_t(onDark ? 0 : last), offIndex = uint8_t(onDark ? last : 0);
    for (int i = 0; i <= last; ++i) {
      const uint8_t v = uint8_t(i * 255 / last);
      b.Palette[i] = VK_RGBQUAD{v, v, v, 0};
    }
    auto quad = [](uint32_t c) { return VK_RGBQUAD{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0}; };
    b.Palette[onIndex] = quad(on);
    b.Palette[offIndex] = quad(off);
    b.ColorCount = last + 1;
    const int perByte = 8 / bpp;
    for (int32_t y = 0; y < b.Height; ++y) {
      uint8_t* p = b.Data + int64_t(y) * b.BytesPerLine;
      const uint8_t* m = mask.data() + size_t(y) * size_t(w);
      if (bpp == 8) {
        for (int32_t x = 0; x < w; ++x) p[x] = m[x] ? onIndex : offIndex;
        continue;
      }
      for (int32_t x = 0; x < w; ++x) {
        const int shift = 8 - bpp * (x % perByte + 1);
        uint8_t& byte = p[x / perByte];
        const uint8_t idx = m[x] ? onIndex : offIndex;
        byte = uint8_t((byte & ~(last << shift)) | ((idx & last) << shift));
      }
    }
    return VK_SUCCESS;
  }
  const int step = bpp / 8;
  const bool rgb = b.Order == VK_ORDER_RGB;
  uint8_t onPx[3], offPx[3];
  auto bytes = [rgb](uint32_t c, uint8_t* o) {
    const uint8_t r = uint8_t(c), g = uint8_t(c >> 8), bl = uint8_t(c >> 16);
    o[0] = rgb ? r : bl;
    o[1] = g;
    o[2] = rgb ? bl : r;
  };
  bytes(on, onPx);
  bytes(off, offPx);
  for (int32_t y = 0; y < b.Height; ++y) {
    uint8_t* p = b.Data + int64_t(y) * b.BytesPerLine;
    const uint8_t* m = mask.data() + size_t(y) * size_t(w);
    for (int32_t x = 0; x < w; ++x, p += step) std::memcpy(p, m[x] ? onPx : offPx, 3);
  }
  return VK_SUCCESS;
}

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// Mask 1 = black: luminance at or below Otsu's level.
void OtsuMask(const Grey& g, std::vector<uint8_t>& ink) {
  const int level = OtsuLevel(g);
  ink.resize(g.px.size());
  for (size_t i = 0; i < g.px.size(); ++i) ink[i] = g.px[i] <= level;
}

void SauvolaMask(const Grey& g, int32_t window, double k, double r, std::vector<uint8_t>& ink) {
  ink.assign(g.px.size(), 0);
  WindowSums sums(g, window / 2, true);
  for (int32_t y = 0; y < g.h; ++y) {
    sums.Row(y);
    const uint8_t* p = g.Row(y);
    uint8_t* m = ink.data() + size_t(y) * size_t(g.w);
    for (int32_t x = 0; x < g.w; ++x) {
      uint64_t s, q, n;
      sums.At(x, s, q, n);
      const double mean = double(s) / double(n);
      const double var = std::max(0.0, double(q) / double(n) - mean * mean);
      const double t = mean * (1.0 + k * (std::sqrt(var) / r - 1.0));
      m[x] = double(p[x]) <= t;
    }
  }
}

// Running minimum and maximum along rows, then down columns, of a
// (2 half + 1) square clipped to the image.
void WindowRange(const Grey& g, int32_t half, std::vector<uint8_t>& lo, std::vector<uint8_t>& hi) {
  std::vector<uint8_t> rowLo(g.px.size()), rowHi(g.px.size());
  for (int32_t y = 0; y < g.h; ++y) {
    const uint8_t* p = g.Row(y);
    const size_t o = size_t(y) * size_t(g.w);
    for (int32_t x = 0; x < g.w; ++x) {
      const int32_t l = std::max(0, x - half), r = std::min(g.w - 1, x + half);
      uint8_t a = 255, b = 0;
      for (int32_t i = l; i <= r; ++i) {
        a = std::min(a, p[i]);
        b = std::max(b, p[i]);
      }
      rowLo[o + size_t(x)] = a;
      rowHi[o + size_t(x)] = b;
    }
  }
  lo.assign(g.px.size(), 255);
  hi.assign(g.px.size(), 0);
  for (int32_t y = 0; y < g.h; ++y) {
    const int32_t t = std::max(0, y - half), bt = std::min(g.h - 1, y + half);
    uint8_t* a = lo.data() + size_t(y) * size_t(g.w);
    uint8_t* b = hi.data() + size_t(y) * size_t(g.w);
    for (int32_t i = t; i <= bt; ++i) {
      const uint8_t* ra = rowLo.data() + size_t(i) * size_t(g.w);
      const uint8_t* rb = rowHi.data() + size_t(i) * size_t(g.w);
      for (int32_t x = 0; x < g.w; ++x) {
        a[x] = std::min(a[x], ra[x]);
        b[x] = std::max(b[x], rb[x]);
      }
    }
  }
}

int32_t Resolution(const BITMAPHANDLE& b) {
  const int32_t r = std::max(b.XResolution, b.YResolution);
  return r > 0 ? r : 300;
}

// True when the paper's brightness differs across the page: the bright
// level (90th percentile) of tiles with enough paper spreads by more than
// a fifth of the range.
// Paper tiles, fed one row at a time: a band of tiles is judged when its
// last row has come.
class PaperTiles {
 public:
  // With page, the tiles' counts are added into it as each band of tiles
  // ends, and the rows of a band too short to be tiled are counted there
  // directly: page then holds the histogram of every row.
  PaperTiles(int32_t w, int32_t h, uint64_t* page = nullptr)
      : w_(w), h_(h), tile_(std::max<int32_t>(32, std::min(w, h) / 8)),
        hist_(size_t((w + tile_ - 1) / tile_) * kLanes * 256, 0), page_(page) {}
  void Row(int32_t y, const uint8_t* p) {
    const int32_t ty = y / tile_ * tile_, by = std::min(h_, ty + tile_);
    const bool tiled = (by - ty) * 2 >= tile_;
    if (tiled) {
      for (int32_t tx = 0; tx < w_; tx += tile_) {
        // Four counting tables a tile: paper repeats one value, and one
        // table's counter would wait on its own last store.
        uint32_t* hist = hist_.data() + size_t(tx / tile_) * kLanes * 256;
        vkimgcor::pageink_detail::CountBytes(p, tx, std::min(w_, tx + tile_), hist);
      }
    } else if (page_) {
      for (int32_t x = 0; x < w_; ++x) ++page_[p[x]];
    }
    if (y + 1 != by) return;
    for (int32_t tx = 0; tx < w_; tx += tile_) {
      uint32_t* lanes = hist_.data() + size_t(tx / tile_) * kLanes * 256;
      uint32_t hist[256];
      for (int v = 0; v < 256; ++v) hist[v] = lanes[v] + lanes[256 + v] + lanes[512 + v] + lanes[768 + v];
      if (tiled && page_)
        for (int v = 0; v < 256; ++v) page_[v] += hist[v];
      const int32_t bx = std::min(w_, tx + tile_);
      if ((bx - tx) * 2 >= tile_ && (by - ty) * 2 >= tile_) {
        const uint64_t n = uint64_t(bx - tx) * uint64_t(by - ty);
        uint64_t acc = 0;
        int level = 255;
        for (int v = 255; v >= 0; --v) {
          acc += hist[v];
          if (acc * 10 >= n) {
            level = v;
            break;
          }
        }
        lo_ = std::min(lo_, level);
        hi_ = std::max(hi_, level);
      }
      std::fill(lanes, lanes + kLanes * 256, 0u);
    }
  }
  bool Uneven() const { return hi_ - lo_ > 51; }

 private:
  static constexpr int kLanes = 4;
  int32_t w_, h_, tile_;
  std::vector<uint32_t> hist_;
  uint64_t* page_;
  int lo_ = 255, hi_ = 0;
};

// Bit k of a byte moved to bit 7 - k.
struct ReversedBits {
  uint8_t of[256];
  ReversedBits() {
    for (int b = 0; b < 256; ++b) {
      int r = 0;
      for (int k = 0; k < 8; ++k)
        if (b & (1 << k)) r |= 0x80 >> k;
      of[b] = uint8_t(r);
    }
  }
};
const ReversedBits kReversedBits;

// Row bytes of whole groups of eight pixels, the first pixel in the high bit:
// set (white) where the luminance is above the level. Returns the pixels done.
int32_t PackAboveLevel(const uint8_t* lum, int32_t w, int level, uint8_t* out) {
  const __m128i bias = _mm_set1_epi8(char(0x80));
  const __m128i above = _mm_set1_epi8(char(level ^ 0x80));  // unsigned order through the sign bit
  int32_t x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lum + x)), bias);
    const int bits = _mm_movemask_epi8(_mm_cmpgt_epi8(v, above));
    out[x >> 3] = kReversedBits.of[bits & 0xFF];
    out[(x >> 3) + 1] = kReversedBits.of[bits >> 8];
  }
  for (; x + 8 <= w; x += 8) {
    uint32_t byte = 0;
    for (int k = 0; k < 8; ++k) byte = (byte << 1) | (lum[x + k] > level ? 1u : 0u);
    out[x >> 3] = uint8_t(byte);
  }
  return x;
}

bool UnevenPaper(const Grey& g) {
  PaperTiles tiles(g.w, g.h);
  for (int32_t y = 0; y < g.h; ++y) tiles.Row(y, g.Row(y));
  return tiles.Uneven();
}

int DocumentBinarize(pBITMAPHANDLE bitmap) {
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    Grey g;
    ReadGrey(*bitmap, g);
    std::vector<uint8_t> ink;
    if (bitmap->BitsPerPixel > 1 && UnevenPaper(g)) {
      const int32_t window = std::max<int32_t>(15, Resolution(*bitmap) / 6) | 1;
      SauvolaMask(g, window, 0.2, 128.0, ink);
    } else {
      OtsuMask(g, ink);
    }
    return WriteBack(*bitmap, ink, kBlack, kWhite);
  });
}

}  // namespace

VK_API(int) V_DynamicBinaryBitmap(pBITMAPHANDLE bitmap, int32_t dimension, int32_t localContrast) {
  if (dimension < 1 || dimension > 255 || localContrast < 0 || localContrast > 255) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    Grey g;
    ReadGrey(*bitmap, g);
    const int32_t half = dimension / 2;
    const int level = OtsuLevel(g);
    std::vector<uint8_t> lo, hi;
    WindowRange(g, half, lo, hi);
    std::vector<uint8_t> ink(g.px.size(), 0);
    WindowSums sums(g, half, false);
    for (int32_t y = 0; y < g.h; ++y) {
      sums.Row(y);
      const size_t o = size_t(y) * size_t(g.w);
      const uint8_t* p = g.Row(y);
      for (int32_t x = 0; x < g.w; ++x) {
        if (hi[o + size_t(x)] - lo[o + size_t(x)] < localContrast) {
          ink[o + size_t(x)] = p[x] <= level;
          continue;
        }
        uint64_t s, q, n;
        sums.At(x, s, q, n);
        ink[o + size_t(x)] = uint64_t(p[x]) * n < s;  // darker than the window's mean
      }
    }
    return WriteBack(*bitmap, ink, kBlack, kWhite);
  });
}

VK_API(int) V_IntensityDetectBitmap(pBITMAPHANDLE bitmap, int32_t low, int32_t high, uint32_t colour) {
  if (low < 0 || high > 255 || low > high || colour > 0xFFFFFFu) return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    Grey g;
    ReadGrey(*bitmap, g);
    std::vector<uint8_t> in(g.px.size());
    for (size_t i = 0; i < g.px.size(); ++i) in[i] = g.px[i] >= low && g.px[i] <= high;
    return WriteBack(*bitmap, in, colour, colour ^ 0xFFFFFFu);
  });
}

VK_API(int) V_SauvolaBinarize(pBITMAPHANDLE bitmap, const VKSAUVOLAOPTIONS* options) {
  if (!options || options->uStructSize != sizeof(VKSAUVOLAOPTIONS) || options->WindowSize < 1 ||
      options->WindowSize > 4096 || !std::isfinite(options->K) || options->R < 1 || options->R > 4096)
    return VK_ERR_INVALID_PARAMETER;
  const int status = CheckPage(bitmap);
  if (status != VK_SUCCESS) return status;
  const VKSAUVOLAOPTIONS o = *options;
  return vk::Guard([&] {
    Grey g;
    ReadGrey(*bitmap, g);
    std::vector<uint8_t> ink;
    SauvolaMask(g, o.WindowSize | 1, o.K, double(o.R), ink);
    return WriteBack(*bitmap, ink, kBlack, kWhite);
  });
}

VK_API(int) V_AutoDocumentBinarization(pBITMAPHANDLE bitmap) { return DocumentBinarize(bitmap); }

VK_API(int) V_ICRBinarize(pBITMAPHANDLE bitmap) { return DocumentBinarize(bitmap); }

VK_API(int) V_AutoDocumentBinarizeToBilevel(const BITMAPHANDLE* source, pBITMAPHANDLE destination) {
  if (!destination || destination == source) return VK_ERR_INVALID_PARAMETER;
  std::memset(destination, 0, sizeof(BITMAPHANDLE));
  const int status = CheckPage(source);
  if (status != VK_SUCCESS) return status;
  return vk::Guard([&] {
    const int32_t w = source->Width, h = source->Height;
    const VK_RGBQUAD blackWhite[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    BITMAPHANDLE made;
    std::memset(&made, 0, sizeof(made));
    made.XResolution = source->XResolution;
    made.YResolution = source->YResolution;
    const int answer = V_CreateBitmap(&made, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, w, h, 1, source->Order,
                                blackWhite, source->ViewPerspective, nullptr, 0);
    if (answer != VK_SUCCESS) return answer;
    struct Owned {
      BITMAPHANDLE& b;
      bool keep = false;
      ~Owned() {
        if (!keep) V_FreeBitmap(&b);
      }
    } owned{made};
    // Ink (index 0, black) where the luminance is at or below the level.
    auto pack = [&](int32_t y, const uint8_t* lum, auto&& inked, int32_t from = 0) {
      uint8_t* out = made.Data + int64_t(y) * made.BytesPerLine;
      for (int32_t x = from; x < w; x += 8) {
        uint8_t byte = 0;
        const int32_t n = std::min<int32_t>(8, w - x);
        for (int32_t k = 0; k < n; ++k)
          if (!inked(x + k, lum[x + k])) byte |= uint8_t(0x80u >> k);
        out[x >> 3] = byte;
      }
    };
    vkimgcor::LuminanceReader reader(*source);
    // A black-and-white page: every level Otsu can give lies between its
    // two luminances, so its bits are the answer (inverted when index 0 is
    // the white one); the bits past the width stay clear, as below.
    if (source->BitsPerPixel == 1) {
      const int dark = reader.IndexLuminance(0), light = reader.IndexLuminance(1);
      if ((dark == 0 && light == 255) || (dark == 255 && light == 0)) {
        const uint8_t flip = dark == 0 ? 0 : 0xFF;
        const int32_t whole = w / 8, rest = w % 8;
        for (int32_t y = 0; y < h; ++y) {
          const uint8_t* in = source->Data + int64_t(y) * source->BytesPerLine;
          uint8_t* out = made.Data + int64_t(y) * made.BytesPerLine;
          for (int32_t i = 0; i < whole; ++i) out[i] = uint8_t(in[i] ^ flip);
          if (rest) out[whole] = uint8_t((in[whole] ^ flip) & (0xFF00u >> rest));
        }
        owned.keep = true;
        *destination = made;
        return int(VK_SUCCESS);
      }
    }
    std::vector<uint8_t> row(static_cast<size_t>(w));
    // A grey-ramp page is its own luminance: its rows are read in place.
    bool ramp = source->BitsPerPixel == 8;
    for (int i = 0; ramp && i < 256; ++i) ramp = reader.IndexLuminance(i) == i;
    auto luminance = [&](int32_t y) -> const uint8_t* {
      if (ramp) return source->Data + int64_t(y) * source->BytesPerLine;
      reader.Row(y, row.data());
      return row.data();
    };
    uint64_t hist[256] = {};
    const bool deep = source->BitsPerPixel > 1;
    // A deeper page's tiles count every pixel for the page's histogram too.
    PaperTiles tiles(w, h, deep ? hist : nullptr);
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* lum = luminance(y);
      if (deep) {
        tiles.Row(y, lum);
      } else {
        for (int32_t x = 0; x < w; ++x) ++hist[lum[x]];
      }
    }
    if (deep && tiles.Uneven()) {
      // Shaded paper: the local rule needs the whole page at hand.
      Grey g;
      ReadGrey(*source, g);
      std::vector<uint8_t> ink;
      const int32_t window = std::max<int32_t>(15, Resolution(*source) / 6) | 1;
      SauvolaMask(g, window, 0.2, 128.0, ink);
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* m = ink.data() + size_t(y) * size_t(w);
        pack(y, g.Row(y), [m](int32_t x, uint8_t) { return m[x] != 0; });
      }
    } else {
      const int level = OtsuLevel(hist, uint64_t(w) * uint64_t(h));
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* lum = luminance(y);
        uint8_t* out = made.Data + int64_t(y) * made.BytesPerLine;
        const int32_t x = PackAboveLevel(lum, w, level, out);
        if (x < w) pack(y, lum, [level](int32_t, uint8_t v) { return v <= level; }, x);
      }
    }
    owned.keep = true;
    *destination = made;
    return int(VK_SUCCESS);
  });
}

namespace binarize_detail {
// A band is worth a thread from about half a million pixels (a 300-dpi
// page enlarged from 200 dpi has 8.4 million).
constexpr size_t kBicubicPixelsPerBand = size_t(1) << 19;
constexpr size_t kBicubicMaxBands = 4;
}  // namespace binarize_detail

namespace {

#if defined(__x86_64__)
// Eight pixels of a row a step: their 32 taps picked out of one 16-byte
// load by a shuffle (tap-major, eight bytes a tap), then the same products
// summed in the same order as the four-pixel and one-pixel loops.
__attribute__((target("avx2"))) void WideRowBlocks(const uint8_t* p, const int32_t* bases, const uint8_t* masks,
                                                   const float* weights, int32_t blocks, float* out) {
  for (int32_t b = 0; b < blocks; ++b) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + bases[b]));
    const __m256i picked = _mm256_shuffle_epi8(
        _mm256_broadcastsi128_si256(src), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(masks + size_t(b) * 32)));
    const __m128i low = _mm256_castsi256_si128(picked), high = _mm256_extracti128_si256(picked, 1);
    const float* w = weights + size_t(b) * 32;
    const __m256 t0 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(low));
    const __m256 t1 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(low, 8)));
    const __m256 t2 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(high));
    const __m256 t3 = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(high, 8)));
    __m256 v = _mm256_mul_ps(t0, _mm256_loadu_ps(w));
    v = _mm256_add_ps(v, _mm256_mul_ps(t1, _mm256_loadu_ps(w + 8)));
    v = _mm256_add_ps(v, _mm256_mul_ps(t2, _mm256_loadu_ps(w + 16)));
    v = _mm256_add_ps(v, _mm256_mul_ps(t3, _mm256_loadu_ps(w + 24)));
    _mm256_storeu_ps(out + size_t(b) * 8, v);
  }
}

// The column sums eight pixels a step, as the four-pixel loop computes them.
// Hands back the pixels done; the caller finishes the row.
__attribute__((target("avx2"))) int32_t WideColumn(const float* const r[4], const float* wy, uint8_t* o,
                                                   int32_t dw) {
  const __m256 w0 = _mm256_set1_ps(wy[0]), w1 = _mm256_set1_ps(wy[1]), w2 = _mm256_set1_ps(wy[2]),
               w3 = _mm256_set1_ps(wy[3]);
  int32_t x = 0;
  for (; x + 8 <= dw; x += 8) {
    __m256 v = _mm256_mul_ps(_mm256_loadu_ps(r[0] + x), w0);
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_loadu_ps(r[1] + x), w1));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_loadu_ps(r[2] + x), w2));
    v = _mm256_add_ps(v, _mm256_mul_ps(_mm256_loadu_ps(r[3] + x), w3));
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.f));
    __m256i whole = _mm256_cvttps_epi32(v);
    const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(v, _mm256_cvtepi32_ps(whole)), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
    whole = _mm256_sub_epi32(whole, _mm256_castps_si256(up));
    const __m128i words =
        _mm_packs_epi32(_mm256_castsi256_si128(whole), _mm256_extracti128_si256(whole, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o + x), _mm_packus_epi16(words, words));
  }
  return x;
}
#endif

}  // namespace

int vkimgcor::BicubicResample(const BITMAPHANDLE* source, pBITMAPHANDLE destination, BicubicRoad road) {
  int status = CheckPage(source);
  if (status != VK_SUCCESS) return status;
  if (!destination || destination == source) return VK_ERR_INVALID_PARAMETER;
  status = CheckPage(destination);
  if (status != VK_SUCCESS) return status;
  if (destination->BitsPerPixel != 8) return VK_ERR_UNSUPPORTED_DEPTH;
  if (destination->Data == source->Data) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&] {
    // Source rows are read as they are needed: no full-page copy either side.
    struct {
      int32_t w, h;
    } g{source->Width, source->Height};
    vkimgcor::LuminanceReader reader(*source);
    const int32_t dw = destination->Width, dh = destination->Height;
    // OpenCV's cubic: a = -0.75, source centre (d + 0.5) x scale - 0.5.
    auto weights = [](double t, float* w) {
      constexpr double a = -0.75;
      const double x0 = 1 + t, x1 = t, x2 = 1 - t;
      w[0] = float(((a * x0 - 5 * a) * x0 + 8 * a) * x0 - 4 * a);
      w[1] = float(((a + 2) * x1 - (a + 3)) * x1 * x1 + 1);
      w[2] = float(((a + 2) * x2 - (a + 3)) * x2 * x2 + 1);
      w[3] = 1.f - w[0] - w[1] - w[2];
    };
    struct Tap {
      int32_t i[4];
      float w[4];
    };
    auto taps = [&](int32_t dn, int32_t sn) {
      std::vector<Tap> t(static_cast<size_t>(dn));
      const double scale = double(sn) / double(dn);
      for (int32_t d = 0; d < dn; ++d) {
        const double f = (d + 0.5) * scale - 0.5;
        const double fl = std::floor(f);
        const int32_t s = int32_t(fl);
        for (int k = 0; k < 4; ++k) t[size_t(d)].i[k] = std::clamp(s - 1 + k, 0, sn - 1);
        weights(f - fl, t[size_t(d)].w);
      }
      return t;
    };
    const std::vector<Tap> tx = taps(dw, g.w), ty = taps(dh, g.h);
    // The horizontal weights four pixels at a time, tap by tap, for the run
    // of pixels whose four taps are consecutive bytes (all but the edges,
    // whose taps are clamped), in whole blocks of four from its first.
    auto consecutive = [&](int32_t x) {
      const Tap& t = tx[size_t(x)];
      return t.i[1] == t.i[0] + 1 && t.i[2] == t.i[0] + 2 && t.i[3] == t.i[0] + 3;
    };
    int32_t runStart = 0;
    while (runStart < dw && !consecutive(runStart)) ++runStart;
    int32_t runEnd = runStart;
    while (runEnd + 4 <= dw && consecutive(runEnd) && consecutive(runEnd + 1) && consecutive(runEnd + 2) &&
           consecutive(runEnd + 3))
      runEnd += 4;
    std::vector<float> tw(size_t(dw) * 4);
    for (int32_t x = runStart; x < runEnd; x += 4)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) tw[size_t(x) * 4 + size_t(k) * 4 + size_t(j)] = tx[size_t(x + j)].w[k];
    // The wide road takes the run's leading blocks of eight whose taps lie
    // within 16 bytes (every block of an enlargement); the four-pixel loop
    // goes on from where it stops.
    const bool wide = road != vkimgcor::BicubicRoad::Plain && vk::HasAvx2();
    std::vector<int32_t> wideBases;
    std::vector<uint8_t> wideMasks;
    std::vector<float> wideWeights;
    int32_t wideEnd = runStart;
    while (wide && wideEnd + 8 <= runEnd && tx[size_t(wideEnd + 7)].i[3] - tx[size_t(wideEnd)].i[0] < 16) {
      const int32_t base = tx[size_t(wideEnd)].i[0];
      wideBases.push_back(base);
      for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 8; ++j) {
          wideMasks.push_back(uint8_t(tx[size_t(wideEnd + j)].i[k] - base));
          wideWeights.push_back(tx[size_t(wideEnd + j)].w[k]);
        }
      wideEnd += 8;
    }
    const int32_t wideBlocks = int32_t(wideBases.size());
    // Bands of destination rows on a few threads when the page is large.
    // Each band keeps its own four horizontally resampled source rows, so
    // every pixel is computed as the one-band loop computes it.
    const size_t bands = std::max<size_t>(
        1, std::min<size_t>({binarize_detail::kBicubicMaxBands, size_t(VKThreadToolsManaged::GetCoreCount()),
                             size_t(dw) * size_t(dh) / binarize_detail::kBicubicPixelsPerBand, size_t(dh) / 64}));
    struct Band {
      std::vector<uint8_t> sourceRow;
      std::vector<float> cache;  // four rows
      int32_t first, last;
    };
    std::vector<Band> work(bands);
    for (size_t b = 0; b < bands; ++b) {
      // Room for a 16-byte load at any tap of the row.
      work[b].sourceRow.resize(size_t(g.w) + 16);
      work[b].cache.resize(size_t(4) * size_t(dw));
      work[b].first = int32_t(int64_t(dh) * int64_t(b) / int64_t(bands));
      work[b].last = int32_t(int64_t(dh) * int64_t(b + 1) / int64_t(bands));
    }
    auto band = [&](Band& w) {
      int32_t cached[4] = {-1, -1, -1, -1};
      auto row = [&](int32_t sy) -> const float* {
        const int slot = sy & 3;
        float* out = w.cache.data() + size_t(slot) * size_t(dw);
        if (cached[slot] != sy) {
          reader.Row(sy, w.sourceRow.data());
          const uint8_t* p = w.sourceRow.data();
          for (int32_t x = 0; x < runStart; ++x) {
            const Tap& t = tx[size_t(x)];
            out[x] = p[t.i[0]] * t.w[0] + p[t.i[1]] * t.w[1] + p[t.i[2]] * t.w[2] + p[t.i[3]] * t.w[3];
          }
          int32_t x = runStart;
#if defined(__x86_64__)
          if (wideBlocks > 0) {
            WideRowBlocks(p, wideBases.data(), wideMasks.data(), wideWeights.data(), wideBlocks, out + x);
            x = wideEnd;
          }
#endif
          // Four pixels at a time where their taps are four bytes in a row:
          // the same products summed in the same order as the loops around.
          for (; x < runEnd; x += 4) {
            __m128 tap[4];
            for (int j = 0; j < 4; ++j) {
              uint32_t four;
              std::memcpy(&four, p + tx[size_t(x + j)].i[0], 4);
              const __m128i bytes = _mm_cvtsi32_si128(int(four));
              const __m128i words = _mm_unpacklo_epi8(bytes, _mm_setzero_si128());
              tap[j] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, _mm_setzero_si128()));
            }
            _MM_TRANSPOSE4_PS(tap[0], tap[1], tap[2], tap[3]);
            const float* wk = tw.data() + size_t(x) * 4;
            __m128 v = _mm_mul_ps(tap[0], _mm_loadu_ps(wk));
            v = _mm_add_ps(v, _mm_mul_ps(tap[1], _mm_loadu_ps(wk + 4)));
            v = _mm_add_ps(v, _mm_mul_ps(tap[2], _mm_loadu_ps(wk + 8)));
            v = _mm_add_ps(v, _mm_mul_ps(tap[3], _mm_loadu_ps(wk + 12)));
            _mm_storeu_ps(out + x, v);
          }
          for (; x < dw; ++x) {
            const Tap& t = tx[size_t(x)];
            out[x] = p[t.i[0]] * t.w[0] + p[t.i[1]] * t.w[1] + p[t.i[2]] * t.w[2] + p[t.i[3]] * t.w[3];
          }
          cached[slot] = sy;
        }
        return out;
      };
      for (int32_t y = w.first; y < w.last; ++y) {
        const Tap& t = ty[size_t(y)];
        // Four consecutive clamped rows never share a slot unless equal.
        const float* r[4];
        for (int k = 0; k < 4; ++k) r[k] = row(t.i[k]);
        uint8_t* o = destination->Data + int64_t(y) * destination->BytesPerLine;
        int32_t x = 0;
#if defined(__x86_64__)
        if (wide) x = WideColumn(r, t.w, o, dw);
#endif
        const __m128 w0 = _mm_set1_ps(t.w[0]), w1 = _mm_set1_ps(t.w[1]), w2 = _mm_set1_ps(t.w[2]),
                     w3 = _mm_set1_ps(t.w[3]);
        for (; x + 4 <= dw; x += 4) {
          __m128 v = _mm_mul_ps(_mm_loadu_ps(r[0] + x), w0);
          v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(r[1] + x), w1));
          v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(r[2] + x), w2));
          v = _mm_add_ps(v, _mm_mul_ps(_mm_loadu_ps(r[3] + x), w3));
          v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.f));
          // Half away from zero, as below: truncate, and one more from .5 up.
          __m128i whole = _mm_cvttps_epi32(v);
          const __m128 up = _mm_cmpge_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(whole)), _mm_set1_ps(0.5f));
          whole = _mm_sub_epi32(whole, _mm_castps_si128(up));
          const __m128i words = _mm_packs_epi32(whole, whole);
          const int32_t four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
          std::memcpy(o + x, &four, 4);
        }
        for (; x < dw; ++x) {
          const float v = std::clamp(r[0][x] * t.w[0] + r[1][x] * t.w[1] + r[2][x] * t.w[2] + r[3][x] * t.w[3],
                                     0.f, 255.f);
          // Rounds half away from zero, as lroundf does, without the call.
          const int32_t whole = int32_t(v);
          o[x] = uint8_t(whole + (v - float(whole) >= 0.5f ? 1 : 0));
        }
      }
    };
    vk::OnWorkThreads(bands, [&](size_t b) { band(work[b]); });
    if (!destination->Palette) {
      const int s = V_CreateBitmapGrayPalette(destination);
      if (s != VK_SUCCESS) return s;
    }
    if (!destination->Palette) return int(VK_ERR_NO_MEMORY);
    for (int i = 0; i < 256; ++i) destination->Palette[i] = VK_RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    destination->ColorCount = 256;
    return int(VK_SUCCESS);
  });
}

VK_API(int) V_IntBicubicResampleBitmap(const BITMAPHANDLE* source, pBITMAPHANDLE destination) {
  return vkimgcor::BicubicResample(source, destination, vkimgcor::BicubicRoad::Wide);
}

VK_API(int) V_GetBitmapBackgroundColor(const BITMAPHANDLE* bitmap, const VK_RECT* rect, uint32_t* colour) {
  if (colour) *colour = 0;
  if (!rect || !colour) return VK_ERR_INVALID_PARAMETER;
  const int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  VK_RECT r = *rect;
  if (r.left >= r.right || r.top >= r.bottom || !vkimgcor::ClipToBitmap(*bitmap, r)) return VK_ERR_INVALID_PARAMETER;
  return vk::Guard([&] {
    const BITMAPHANDLE& b = *bitmap;
    // Cells of 8 levels per channel: count, and sums to average the winner.
    std::vector<uint64_t> count(32768, 0);
    std::vector<uint64_t> sum(size_t(32768) * 3, 0);
    auto add = [&](uint32_t red, uint32_t green, uint32_t blue, uint64_t n) {
      const size_t cell = size_t((red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3));
      count[cell] += n;
      sum[cell * 3] += red * n;
      sum[cell * 3 + 1] += green * n;
      sum[cell * 3 + 2] += blue * n;
    };
    const int bpp = b.BitsPerPixel;
    if (bpp <= 8) {
      uint64_t perIndex[256] = {};
      const int last = (1 << bpp) - 1, perByte = 8 / bpp;
      for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* p = b.Data + int64_t(y) * b.BytesPerLine;
        for (int32_t x = r.left; x < r.right; ++x)
          ++perIndex[(p[x / perByte] >> (8 - bpp * (x % perByte + 1))) & last];
      }
      for (int i = 0; i <= last; ++i) {
        if (!perIndex[i]) continue;
        if (b.Palette) {
          add(b.Palette[i].rgbRed, b.Palette[i].rgbGreen, b.Palette[i].rgbBlue, perIndex[i]);
        } else {
          const uint32_t v = uint32_t(i * 255 / last);
          add(v, v, v, perIndex[i]);
        }
      }
    } else {
      const int step = bpp / 8;
      const bool rgb = b.Order == VK_ORDER_RGB;
      for (int32_t y = r.top; y < r.bottom; ++y) {
        const uint8_t* p = b.Data + int64_t(y) * b.BytesPerLine + int64_t(r.left) * step;
        for (int32_t x = r.left; x < r.right; ++x, p += step)
          add(rgb ? p[0] : p[2], p[1], rgb ? p[2] : p[0], 1);
      }
    }
    size_t best = 0;
    for (size_t c = 1; c < count.size(); ++c)
      if (count[c] > count[best]) best = c;
    const uint64_t n = count[best];
    auto mean = [&](int k) { return uint32_t((sum[best * 3 + size_t(k)] + n / 2) / n); };
    *colour = mean(0) << 16 | mean(1) << 8 | mean(2);
    return VK_SUCCESS;
  });
}

VK_API(int) V_ReconstructCMC7(pBITMAPHANDLE bitmap, int32_t reserved0, int32_t reserved1, uint32_t flags) {
  (void)reserved0;
  (void)reserved1;
  (void)flags;
  const int status = vkimgcor::CheckReadable(bitmap);
  if (status != VK_SUCCESS) return status;
  return VK_ERR_NOT_AVAILABLE;
}
