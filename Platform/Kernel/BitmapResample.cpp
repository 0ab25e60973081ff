// Resizing: nearest pixel, area average / bilinear, and cubic, done as two
// separable passes over whole rows with fixed-point weights.
#include <algorithm>
#include <cmath>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include "BitmapPixels.h"
#include "BitmapRegion.h"
#include "vkcpu.h"

using namespace vkimg;

namespace {

constexpr int kWeightBits = 14;
constexpr int32_t kWeightOne = 1 << kWeightBits;

// Source taps of every destination index along one axis, packed one
// destination index after the other.
struct Taps {
  std::vector<int32_t> first;   // first source index per destination index
  std::vector<int32_t> count;   // taps per destination index
  std::vector<size_t> offset;   // where its weights start
  std::vector<int32_t> weight;
  int32_t maxCount = 0;
};

double Cubic(double x) {  // Catmull-Rom
  x = std::fabs(x);
  if (x < 1) return 1.5 * x * x * x - 2.5 * x * x + 1;
  if (x < 2) return -0.5 * x * x * x + 2.5 * x * x - 4 * x + 2;
  return 0;
}

// Weights of one destination index over consecutive source indices. Taps
// arrive with non-decreasing indices (clamping only repeats the edges), so
// they are summed in place.
class TapRow {
 public:
  void Clear() { weights_.clear(); }
  void Add(int64_t j, double w) {
    if (w == 0) return;
    if (weights_.empty()) first_ = j;
    if (j - first_ >= static_cast<int64_t>(weights_.size())) weights_.resize(static_cast<size_t>(j - first_ + 1), 0.0);
    weights_[static_cast<size_t>(j - first_)] += w;
  }
  bool Empty() const { return weights_.empty(); }
  int64_t First() const { return first_; }
  const std::vector<double>& Weights() const { return weights_; }

 private:
  int64_t first_ = 0;
  std::vector<double> weights_;
};

// `scale` is destination samples per source sample; it differs from
// dstN / srcN when the source is a box-reduced one. With `pad`, taps past
// either edge fall on one extra sample there (srcN + 2 * pad in all).
Taps BuildTaps(int64_t srcN, int64_t dstN, uint32_t mode, double scale, int64_t pad = 0) {
  const auto at = [&](int64_t j) { return std::clamp<int64_t>(j, -pad, srcN - 1 + pad) + pad; };
  Taps t;
  t.first.resize(static_cast<size_t>(dstN));
  t.count.resize(static_cast<size_t>(dstN));
  t.offset.resize(static_cast<size_t>(dstN));
  TapRow taps;
  for (int64_t i = 0; i < dstN; ++i) {
    taps.Clear();
    if (mode == VK_SIZE_BICUBIC) {
      const double support = scale < 1 ? 2 / scale : 2;
      const double stretch = scale < 1 ? scale : 1;
      const double centre = (i + 0.5) / scale - 0.5;
      const int64_t lo = static_cast<int64_t>(std::floor(centre - support)) + 1;
      const int64_t hi = static_cast<int64_t>(std::floor(centre + support));
      for (int64_t j = lo; j <= hi; ++j) taps.Add(at(j), Cubic((j - centre) * stretch));
    } else if (scale < 1) {
      // Area average: overlap of each source pixel with the destination's span.
      const double a = i / scale, b = (i + 1) / scale;
      for (int64_t j = static_cast<int64_t>(std::floor(a)); j < b && j < srcN; ++j) {
        const double w = std::min<double>(b, j + 1) - std::max<double>(a, j);
        if (w > 1e-9) taps.Add(j + pad, w);
      }
    } else {
      const double centre = (i + 0.5) / scale - 0.5;
      const double f = std::floor(centre);
      const double frac = centre - f;
      const int64_t j = static_cast<int64_t>(f);
      taps.Add(at(j), 1 - frac);
      if (frac > 1e-9) taps.Add(at(j + 1), frac);
    }
    if (taps.Empty()) taps.Add(at(static_cast<int64_t>(i / scale)), 1);
    const std::vector<double>& weights = taps.Weights();
    const int32_t count = static_cast<int32_t>(weights.size());
    t.first[static_cast<size_t>(i)] = static_cast<int32_t>(taps.First());
    t.count[static_cast<size_t>(i)] = count;
    t.offset[static_cast<size_t>(i)] = t.weight.size();
    t.maxCount = std::max(t.maxCount, count);
    double sum = 0;
    for (double w : weights) sum += w;
    t.weight.resize(t.weight.size() + weights.size());
    int32_t* w = &t.weight[t.offset[static_cast<size_t>(i)]];
    int32_t total = 0, biggest = 0;
    for (int32_t k = 0; k < count; ++k) {
      w[k] = static_cast<int32_t>(std::lround(weights[static_cast<size_t>(k)] / sum * kWeightOne));
      total += w[k];
      if (w[k] > w[biggest]) biggest = k;
    }
    w[biggest] += kWeightOne - total;  // weights sum to exactly one
  }
  return t;
}

// A cubic reduction of more than twice this ratio first averages whole
// boxes of source samples, down to between this many and twice as many
// samples per destination sample, so that its cost follows the source read
// and the output rather than the source times the ratio; milder ones are
// filtered directly.
constexpr int64_t kBoxedMultiple = 8;

// One axis of the box-reduced source: boxes of k source samples, with the
// two edge samples themselves on either side when boxed, since taps past
// an edge stand for the edge sample. A last box cut short by the edge is
// filled up with copies of the edge sample, so that its mean sits where the
// taps expect it, as the exact filter's clamped taps would see it.
struct BoxAxis {
  BoxAxis(int64_t src, int64_t dst, uint32_t mode)
      : src(src), k(mode == VK_SIZE_BICUBIC ? std::max<int64_t>(1, src / (kBoxedMultiple * dst)) : 1),
        boxes((src + k - 1) / k), pad(k > 1 ? 1 : 0) {}
  bool Boxed() const { return k > 1; }
  int64_t Size() const { return boxes + 2 * pad; }
  // Source samples [first, end) of reduced sample i.
  int64_t First(int64_t i) const { return !pad ? i : i == 0 ? 0 : i > boxes ? src - 1 : (i - 1) * k; }
  int64_t End(int64_t i) const { return !pad ? i + 1 : i == 0 ? 1 : i > boxes ? src : std::min(src, i * k); }
  // Samples reduced sample i averages: those of [First, End), then the edge
  // sample again up to a whole box.
  int64_t Width(int64_t i) const { return pad && i == boxes ? k : End(i) - First(i); }
  Taps Build(int64_t dst, uint32_t mode) const {
    return BuildTaps(boxes, dst, mode, static_cast<double>(dst) * k / static_cast<double>(src), pad);
  }
  int64_t src, k, boxes, pad;
};

// Separable resampler over rows of n channels of type T.
template <class T>
class Resampler {
 public:
  // Horizontal results keep extra bits: 8 for bytes, none for words.
  static constexpr int kKeep = sizeof(T) == 1 ? 8 : 0;
  using Acc = int64_t;

  Resampler(int64_t srcW, int64_t srcH, int64_t dstW, int64_t dstH, int n, uint32_t mode)
      : n_(n),
        dstW_(dstW),
        bx_(srcW, dstW, mode),
        by_(srcH, dstH, mode),
        h_(bx_.Build(dstW, mode)),
        v_(by_.Build(dstH, mode)) {
    if (bx_.Boxed() || by_.Boxed()) {
      sums_.resize(static_cast<size_t>(bx_.Size() * n));
      mid_.resize(static_cast<size_t>(bx_.Size() * n));
    }
    // The ring only caches rows shared by neighbouring destination rows; a
    // steep reduction would otherwise keep every source row of one span.
    const int64_t rowBytes = std::max<int64_t>(1, dstW * n * static_cast<int64_t>(sizeof(int32_t)));
    ringSize_ = static_cast<int32_t>(std::min<int64_t>(v_.maxCount, std::max<int64_t>(4, kRingBytes / rowBytes)));
    ring_.assign(static_cast<size_t>(ringSize_), std::vector<int32_t>(static_cast<size_t>(dstW * n)));
    ringRow_.assign(static_cast<size_t>(ringSize_), -1);
    acc_.resize(static_cast<size_t>(dstW * n));
  }

  // Produces destination row y into out; source(j) answers row j of T.
  template <class Source>
  void Row(int64_t y, T* out, Source&& source) {
    const int32_t first = v_.first[static_cast<size_t>(y)], count = v_.count[static_cast<size_t>(y)];
    const int32_t* wv = &v_.weight[v_.offset[static_cast<size_t>(y)]];
    if (count == 1) {
      Finish(Horizontal(first, source), out);
      return;
    }
    std::fill(acc_.begin(), acc_.end(), 0);
    for (int32_t k = 0; k < count; ++k) {
      if (wv[k] == 0) continue;
      const int32_t* hrow = Horizontal(first + k, source);
      const Acc w = wv[k];
      Acc* a = acc_.data();
      for (size_t i = 0; i < acc_.size(); ++i) a[i] += w * hrow[i];
    }
    const int shift = kWeightBits + kKeep;
    const Acc round = Acc{1} << (shift - 1);
    const Acc maxV = static_cast<Acc>(static_cast<T>(~T{0}));
    for (size_t i = 0; i < acc_.size(); ++i) {
      const Acc v = (acc_[i] + round) >> shift;
      out[i] = static_cast<T>(v < 0 ? 0 : v > maxV ? maxV : v);
    }
  }

 private:
  void Finish(const int32_t* hrow, T* out) {
    const int32_t round = kKeep ? 1 << (kKeep - 1) : 0;
    const int32_t maxV = static_cast<int32_t>(static_cast<T>(~T{0}));
    for (size_t i = 0; i < acc_.size(); ++i) {
      const int32_t v = (hrow[i] + round) >> kKeep;
      out[i] = static_cast<T>(v < 0 ? 0 : v > maxV ? maxV : v);
    }
  }

  template <class Source>
  const int32_t* Horizontal(int32_t j, Source& source) {
    const size_t slot = static_cast<size_t>(j % ringSize_);
    std::vector<int32_t>& row = ring_[slot];
    if (ringRow_[slot] == j) return row.data();
    ringRow_[slot] = j;
    constexpr int down = kWeightBits - kKeep;
    constexpr int32_t round = down > 0 ? 1 << (down - 1) : 0;
    const bool boxed = bx_.Boxed() || by_.Boxed();
    switch (n_) {
      case 1: Pass<1>(boxed ? Boxed<1>(j, source) : source(j), row.data(), down, round); break;
      case 3: Pass<3>(boxed ? Boxed<3>(j, source) : source(j), row.data(), down, round); break;
      case 4: Pass<4>(boxed ? Boxed<4>(j, source) : source(j), row.data(), down, round); break;
      default: break;
    }
    return row.data();
  }

  // Row j of the box-reduced source: rounded means of its boxes.
  template <int N, class Source>
  const T* Boxed(int32_t j, Source& source) {
    const int64_t y0 = by_.First(j), y1 = by_.End(j), size = bx_.Size();
    constexpr int n = N;
    std::fill(sums_.begin(), sums_.end(), 0);
    const int64_t height = by_.Width(j);
    for (int64_t y = y0; y < y1; ++y) {
      const T* in = source(static_cast<int32_t>(y));
      const uint64_t times = y == y1 - 1 ? static_cast<uint64_t>(height - (y1 - y0) + 1) : 1;
      uint64_t* s = sums_.data();
      for (int64_t x = 0; x < size; ++x, s += n) {
        const T* end = in + bx_.End(x) * n;
        uint64_t box[N] = {};
        for (const T* p = in + bx_.First(x) * n; p < end; p += n)
          for (int c = 0; c < n; ++c) box[c] += p[c];
        const uint64_t fill = static_cast<uint64_t>(bx_.Width(x) - (bx_.End(x) - bx_.First(x)));
        for (int c = 0; c < n; ++c) s[c] += (box[c] + fill * end[c - n]) * times;
      }
    }
    for (int64_t x = 0; x < size; ++x) {
      const uint64_t area = static_cast<uint64_t>(height * bx_.Width(x));
      for (int c = 0; c < n; ++c) {
        const size_t i = static_cast<size_t>(x * n + c);
        mid_[i] = static_cast<T>((sums_[i] + area / 2) / area);
      }
    }
    return mid_.data();
  }

  template <int N>
  void Pass(const T* in, int32_t* out, int down, int32_t round) {
    for (int64_t x = 0; x < dstW_; ++x) {
      const int32_t* w = &h_.weight[h_.offset[static_cast<size_t>(x)]];
      const T* p = in + static_cast<int64_t>(h_.first[static_cast<size_t>(x)]) * N;
      const int32_t count = h_.count[static_cast<size_t>(x)];
      int64_t sum[N] = {};
      for (int32_t k = 0; k < count; ++k, p += N)
        for (int c = 0; c < N; ++c) sum[c] += static_cast<int64_t>(w[k]) * p[c];
      for (int c = 0; c < N; ++c) out[x * N + c] = static_cast<int32_t>((sum[c] + round) >> down);
    }
  }

  static constexpr int64_t kRingBytes = int64_t{32} << 20;
  int n_;
  int64_t dstW_;
  BoxAxis bx_, by_;  // a steep cubic reduction's boxes (none otherwise)
  Taps h_, v_;
  std::vector<uint64_t> sums_;
  std::vector<T> mid_;
  int32_t ringSize_ = 1;
  std::vector<std::vector<int32_t>> ring_;
  std::vector<int32_t> ringRow_;
  std::vector<Acc> acc_;
};

// Stored layout usable directly by the resampler: channels and word size.
bool DirectChannels(const BITMAPHANDLE& b, int& channels, bool& wide) {
  const int bpp = b.BitsPerPixel;
  wide = bpp == 48 || bpp == 64 || (bpp == 16 && (b.Flags & VK_BMF_GRAY16));
  if (bpp == 8) { channels = 1; return IsGrayRamp(b.Palette, 256); }
  if (bpp == 24 || bpp == 32) { channels = bpp / 8; return true; }
  if (bpp == 48) { channels = 3; return true; }
  if (bpp == 64) { channels = 4; return true; }
  if (wide) { channels = 1; return true; }
  return false;
}

bool SameFormat(const BITMAPHANDLE& a, const BITMAPHANDLE& b) {
  if (a.BitsPerPixel != b.BitsPerPixel || a.Order != b.Order) return false;
  if ((a.Flags & VK_BMF_GRAY16) != (b.Flags & VK_BMF_GRAY16)) return false;
  if (IsIndexedDepth(a.BitsPerPixel))
    return std::memcmp(a.Palette, b.Palette, sizeof(VK_RGBQUAD) * (size_t{1} << a.BitsPerPixel)) == 0;
  return true;
}

void Nearest(const BITMAPHANDLE& src, BITMAPHANDLE& dst, bool favourBlack) {
  const int64_t sw = src.Width, sh = src.Height, dw = dst.Width, dh = dst.Height;
  std::vector<int64_t> xs(static_cast<size_t>(dw));
  for (int64_t x = 0; x < dw; ++x) xs[static_cast<size_t>(x)] = (2 * x + 1) * sw / (2 * dw);
  const bool same = SameFormat(src, dst);
  const int bpp = src.BitsPerPixel;
  // Which 1-bit value is the darker one, for favour-black.
  uint64_t dark = 0;
  if (favourBlack && bpp == 1 && same && src.Palette) {
    const auto l = [&](int i) { return src.Palette[i].rgbRed + src.Palette[i].rgbGreen + src.Palette[i].rgbBlue; };
    dark = l(1) < l(0) ? 1 : 0;
  }
  favourBlack = favourBlack && bpp == 1 && same && sw > dw;
  std::unique_ptr<RowConverter> in, out;
  std::vector<uint8_t> work;
  if (!same) {
    in = std::make_unique<RowConverter>(src);
    out = std::make_unique<RowConverter>(dst);
    work.resize(static_cast<size_t>(dw) * 4);
  }
  for (int64_t y = 0; y < dh; ++y) {
    const int64_t sy = (2 * y + 1) * sh / (2 * dh);
    uint8_t* o = RowPtr(dst, y);
    if (same) {
      const uint8_t* r = RowPtr(src, sy);
      if (bpp >= 8) {
        const int n = bpp / 8;
        for (int64_t x = 0; x < dw; ++x) std::memcpy(o + x * n, r + xs[static_cast<size_t>(x)] * n, static_cast<size_t>(n));
      } else {
        for (int64_t x = 0; x < dw; ++x) PutRaw(o, bpp, x, GetRaw(r, bpp, xs[static_cast<size_t>(x)]));
      }
      if (favourBlack) {
        const int64_t y0 = y * sh / dh, y1 = std::max(y0 + 1, (y + 1) * sh / dh);
        for (int64_t x = 0; x < dw; ++x) {
          const int64_t x0 = x * sw / dw, x1 = std::max(x0 + 1, (x + 1) * sw / dw);
          bool any = false;
          for (int64_t yy = y0; yy < y1 && !any; ++yy)
            for (int64_t xx = x0; xx < x1 && !any; ++xx) any = GetRaw(RowPtr(src, yy), 1, xx) == dark;
          if (any) PutRaw(o, 1, x, dark);
        }
      }
    } else {
      const uint8_t* r = in->Read(sy);
      for (int64_t x = 0; x < dw; ++x) std::memcpy(&work[static_cast<size_t>(x) * 4], r + xs[static_cast<size_t>(x)] * 4, 4);
      out->Write(y, work.data(), 0, dw);
    }
  }
}

template <class T>
void Filter(const BITMAPHANDLE& src, BITMAPHANDLE& dst, int channels, uint32_t mode) {
  Resampler<T> r(src.Width, src.Height, dst.Width, dst.Height, channels, mode);
  for (int64_t y = 0; y < dst.Height; ++y)
    r.Row(y, reinterpret_cast<T*>(RowPtr(dst, y)),
          [&](int32_t j) { return reinterpret_cast<const T*>(RowPtr(src, j)); });
}

#if defined(__x86_64__)
// Rounded means of sixteen source bytes of two rows, paired by `order`.
__attribute__((target("ssse3"))) inline __m128i HalfStep(const uint8_t* r0, const uint8_t* r1, __m128i order) {
  const __m128i ones = _mm_set1_epi8(1);
  const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0)), order);
  const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1)), order);
  const __m128i sum = _mm_add_epi16(_mm_maddubs_epi16(a, ones), _mm_maddubs_epi16(b, ones));
  return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(2)), 2);
}

// One row of a 2 x 2 halving of 8-bit pixels with n channels (1, 3 or 4):
// the two samples of each horizontal pair are shuffled side by side and
// summed in one step, sixteen source bytes at a time. Hands back how many
// output pixels it made; the caller finishes the row.
__attribute__((target("ssse3"))) int64_t HalveRowSsse3(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                                                      int64_t dw, int n) {
  // Source bytes read and output bytes made per step (n = 3 reads 16, uses 12).
  const int64_t inStep = n == 3 ? 12 : 16, outStep = inStep / 2;
  const int64_t inBytes = 2 * dw * n, outBytes = dw * n;
  const __m128i order = n == 1   ? _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
                        : n == 3 ? _mm_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1)
                                 : _mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  int64_t i = 0, o = 0;
  // Two steps per round: one packed store of both halves.
  for (; i + inStep + 16 <= inBytes && o + 16 <= outBytes; i += 2 * inStep, o += 2 * outStep) {
    __m128i lo = HalfStep(r0 + i, r1 + i, order), hi = HalfStep(r0 + i + inStep, r1 + i + inStep, order);
    if (n == 3) {
      // Six samples in each half: close the gap before packing.
      lo = _mm_or_si128(lo, _mm_slli_si128(hi, 12));
      hi = _mm_srli_si128(hi, 4);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(lo, hi));
  }
  for (; i + 16 <= inBytes && o + 8 <= outBytes; i += inStep, o += outStep) {
    const __m128i sum = HalfStep(r0 + i, r1 + i, order);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(sum, sum));
  }
  return o / n;
}

__attribute__((target("avx2"))) inline __m256i Load256(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Pixels of one or four channels, 64 source bytes a time with 32-byte registers.
__attribute__((target("avx2"))) int64_t HalveRowAvx2(const uint8_t* r0, const uint8_t* r1, uint8_t* out, int64_t dw,
                                                    int n) {
  const __m256i order = n == 1 ? _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4,
                                                  5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)
                               : _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5,
                                                  2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  const int64_t inBytes = 2 * dw * n, outBytes = dw * n;
  int64_t i = 0, o = 0;
  for (; i + 64 <= inBytes && o + 32 <= outBytes; i += 64, o += 32) {
    __m256i lo = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(Load256(r0 + i), order), ones),
                                  _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load256(r1 + i), order), ones));
    __m256i hi = _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(Load256(r0 + i + 32), order), ones),
                                  _mm256_maddubs_epi16(_mm256_shuffle_epi8(Load256(r1 + i + 32), order), ones));
    lo = _mm256_srli_epi16(_mm256_add_epi16(lo, two), 2);
    hi = _mm256_srli_epi16(_mm256_add_epi16(hi, two), 2);
    // The pack works per 16-byte half; the permute puts the halves in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + o),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(lo, hi), 0xD8));
  }
  return o / n;
}

// Three-channel pixels, 48 source bytes a step: each 16-byte lane is loaded
// where an SSSE3 step would start (12 bytes apart), so a lane holds whole
// pixel pairs; the 12 output bytes of each lane are moved together and
// stored as two overlapping 16-byte writes, the second ending 4 bytes past
// the step's output (written again by the next step).
__attribute__((target("avx2"))) int64_t HalveRowAvx2Rgb(const uint8_t* r0, const uint8_t* r1, uint8_t* out,
                                                       int64_t dw) {
  const __m256i order = _mm256_setr_epi8(0, 3, 1, 4, 2, 5, 6, 9, 7, 10, 8, 11, -1, -1, -1, -1, 0, 3, 1, 4, 2, 5, 6,
                                         9, 7, 10, 8, 11, -1, -1, -1, -1);
  // The six samples of each 8-byte half side by side at the lane's start.
  const __m256i close = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, -1, -1, -1, -1, 0, 1, 2, 3, 4, 5, 8,
                                         9, 10, 11, 12, 13, -1, -1, -1, -1);
  const __m256i ones = _mm256_set1_epi8(1), two = _mm256_set1_epi16(2);
  const int64_t inBytes = 6 * dw, outBytes = 3 * dw;
  int64_t i = 0, o = 0;
  for (; i + 52 <= inBytes && o + 28 <= outBytes; i += 48, o += 24) {
    // Lanes of sums[0]: output pixels 0-1 and 2-3; of sums[1]: 4-5 and 6-7.
    __m256i sums[2];
    for (int half = 0; half < 2; ++half) {
      __m256i rows[2];
      for (int r = 0; r < 2; ++r) {
        const uint8_t* p = (r ? r1 : r0) + i + 24 * half;
        const __m256i lanes = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
        rows[r] = _mm256_maddubs_epi16(_mm256_shuffle_epi8(lanes, order), ones);
      }
      sums[half] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rows[0], rows[1]), two), 2);
    }
    const __m256i packed =
        _mm256_shuffle_epi8(_mm256_permute4x64_epi64(_mm256_packus_epi16(sums[0], sums[1]), 0xD8), close);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 12), _mm256_extracti128_si256(packed, 1));
  }
  return o / 3;
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// Area average at whole-number ratios is a plain box sum: a faster loop
// with exact rounding.
template <class T, int N>
void BoxReduce(const BITMAPHANDLE& src, BITMAPHANDLE& dst, int64_t kx, int64_t ky) {
  const int64_t dw = dst.Width, area = kx * ky;
  std::vector<uint32_t> sums(static_cast<size_t>(dw * N));
  for (int64_t y = 0; y < dst.Height; ++y) {
    T* out = reinterpret_cast<T*>(RowPtr(dst, y));
    if (kx == 2 && ky == 2) {
      const T* r0 = reinterpret_cast<const T*>(RowPtr(src, 2 * y));
      const T* r1 = reinterpret_cast<const T*>(RowPtr(src, 2 * y + 1));
      int64_t x = 0;
#if defined(__x86_64__)
      if constexpr (sizeof(T) == 1) {
        if (vk::HasAvx2()) {
          x = N == 3 ? HalveRowAvx2Rgb(r0, r1, out, dw) : HalveRowAvx2(r0, r1, out, dw, N);
          r0 += 2 * N * x, r1 += 2 * N * x, out += N * x;
        }
        if (HasSsse3()) {
          const int64_t more = HalveRowSsse3(r0, r1, out, dw - x, N);
          x += more;
          r0 += 2 * N * more, r1 += 2 * N * more, out += N * more;
        }
      }
#endif
      for (; x < dw; ++x, r0 += 2 * N, r1 += 2 * N, out += N)
        for (int c = 0; c < N; ++c) out[c] = static_cast<T>((r0[c] + r0[N + c] + r1[c] + r1[N + c] + 2u) >> 2);
      continue;
    }
    std::fill(sums.begin(), sums.end(), 0u);
    for (int64_t j = 0; j < ky; ++j) {
      const T* r = reinterpret_cast<const T*>(RowPtr(src, y * ky + j));
      for (int64_t x = 0; x < dw; ++x)
        for (int64_t i = 0; i < kx; ++i, r += N)
          for (int c = 0; c < N; ++c) sums[static_cast<size_t>(x * N + c)] += r[c];
    }
    for (size_t i = 0; i < sums.size(); ++i) out[i] = static_cast<T>((sums[i] + area / 2) / area);
  }
}

template <class T>
bool TryBoxReduce(const BITMAPHANDLE& src, BITMAPHANDLE& dst, int channels) {
  const int64_t kx = src.Width / dst.Width, ky = src.Height / dst.Height;
  if (kx * dst.Width != src.Width || ky * dst.Height != src.Height || kx * ky < 2) return false;
  // Sums must fit 32 bits.
  if (static_cast<uint64_t>(kx * ky) * static_cast<T>(~T{0}) > 0xFFFFFFFFull) return false;
  switch (channels) {
    case 1: BoxReduce<T, 1>(src, dst, kx, ky); return true;
    case 3: BoxReduce<T, 3>(src, dst, kx, ky); return true;
    case 4: BoxReduce<T, 4>(src, dst, kx, ky); return true;
    default: return false;
  }
}

// Through B,G,R,A working rows (palettes, 5-5-5, mixed formats).
void FilterWorking(const BITMAPHANDLE& src, BITMAPHANDLE& dst, uint32_t mode) {
  Resampler<uint8_t> r(src.Width, src.Height, dst.Width, dst.Height, 4, mode);
  RowConverter in(src), out(dst);
  std::vector<uint8_t> row(static_cast<size_t>(dst.Width) * 4);
  for (int64_t y = 0; y < dst.Height; ++y) {
    r.Row(y, row.data(), [&](int32_t j) { return static_cast<const uint8_t*>(in.Read(j)); });
    out.Write(y, row.data(), 0, dst.Width);
  }
}

int Resample(const BITMAPHANDLE& src, BITMAPHANDLE& dst, uint32_t mode) {
  if (mode == VK_SIZE_NORMAL || mode == VK_SIZE_FAVORBLACK) {
    Nearest(src, dst, mode == VK_SIZE_FAVORBLACK);
    return VK_SUCCESS;
  }
  int channels = 0;
  bool wide = false;
  if (SameFormat(src, dst) && DirectChannels(src, channels, wide)) {
    if (mode == VK_SIZE_RESAMPLE) {
      if (wide ? TryBoxReduce<uint16_t>(src, dst, channels) : TryBoxReduce<uint8_t>(src, dst, channels))
        return VK_SUCCESS;
    }
    if (wide) Filter<uint16_t>(src, dst, channels, mode);
    else Filter<uint8_t>(src, dst, channels, mode);
  } else {
    FilterWorking(src, dst, mode);
  }
  return VK_SUCCESS;
}

bool IsMode(uint32_t mode) {
  return mode == VK_SIZE_NORMAL || mode == VK_SIZE_FAVORBLACK || mode == VK_SIZE_RESAMPLE || mode == VK_SIZE_BICUBIC;
}

}  // namespace

VK_API(int) V_SizeBitmap(pBITMAPHANDLE bitmap, int32_t width, int32_t height, uint32_t mode) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!IsMode(mode)) return VK_ERR_INVALID_PARAMETER;
  const int geometry = CheckGeometry(width, height, bitmap->BitsPerPixel);
  if (geometry != VK_SUCCESS) return geometry;
  return Guard([&] {
    ScopedBitmap scoped;
    BITMAPHANDLE& tmp = scoped.h;
    int s = CreateLike(&tmp, *bitmap, width, height, bitmap->BitsPerPixel, false);
    if (s != VK_SUCCESS) return s;
    tmp.ColorCount = bitmap->ColorCount;
    s = Resample(*bitmap, tmp, mode);
    if (s != VK_SUCCESS) {
      ReleaseOwned(&tmp);
      return s;
    }
    ReplaceBitmap(bitmap, &tmp);
    return static_cast<int>(VK_SUCCESS);
  });
}

VK_API(int) V_ResizeBitmap(const BITMAPHANDLE* src, pBITMAPHANDLE dst, uint32_t mode) {
  int status = CheckPixels(src);
  if (status != VK_SUCCESS) return status;
  status = CheckHandle(dst);
  if (status != VK_SUCCESS) return status;
  if (!IsMode(mode) || src == dst) return VK_ERR_INVALID_PARAMETER;
  return Guard([&] {
    if (!dst->Data) {
      const int s = V_AllocateBitmap(dst, dst->MemoryKind == VK_MEMORY_DEFAULT ? VK_MEMORY_DEFAULT : VK_MEMORY_CONVENTIONAL);
      if (s != VK_SUCCESS) return s;
    }
    const int s = CheckPixels(dst);
    if (s != VK_SUCCESS) return s;
    return Resample(*src, *dst, mode);
  });
}
