#include "CoverageRows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VKDRW_COVERAGE_SSSE3 1
#endif

namespace vkdrw {

namespace coverage_rows {

// x * a / 255 rounded, as pixman computes it.
inline uint32_t Mul255(uint32_t x, uint32_t a) {
  const uint32_t t = x * a + 0x80;
  return (t + (t >> 8)) >> 8;
}

// dst + (src - dst) * a / 255, rounded, with one multiplication.
inline uint8_t Lerp(uint32_t dst, uint32_t src, uint32_t a) {
  const int32_t t = (int32_t(src) - int32_t(dst)) * int32_t(a) + 128;
  return uint8_t(int32_t(dst) + ((t + (t >> 8)) >> 8));
}

#ifdef VKDRW_COVERAGE_SSSE3

// Lerp in unsigned 16-bit lanes, the rise (src above dst) and the fall
// (src below dst) apart, with n = difference x a: a rise adds
// (t + t / 256) / 256 for t = n + 128, a fall takes away the same for
// t = n + 127. That equals Lerp's signed form for every dst, src and a, and
// no sum passes 65,407.
__attribute__((target("ssse3"))) inline __m128i Scaled(__m128i n, __m128i bias) {
  const __m128i t = _mm_add_epi16(n, bias);
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Black text, the usual case, only ever falls: the rise half is left out.
template <bool kBlack>
__attribute__((target("ssse3"))) inline __m128i Mix16(__m128i dst, __m128i src, __m128i alpha) {
  const __m128i zero = _mm_setzero_si128();
  if (kBlack) {
    const __m128i down = _mm_set1_epi16(127);
    const __m128i aLo = _mm_unpacklo_epi8(alpha, zero), aHi = _mm_unpackhi_epi8(alpha, zero);
    return _mm_subs_epu8(dst, _mm_packus_epi16(Scaled(_mm_mullo_epi16(_mm_unpacklo_epi8(dst, zero), aLo), down),
                                               Scaled(_mm_mullo_epi16(_mm_unpackhi_epi8(dst, zero), aHi), down)));
  }
  const __m128i rise = _mm_subs_epu8(src, dst), fall = _mm_subs_epu8(dst, src);
  const __m128i aLo = _mm_unpacklo_epi8(alpha, zero), aHi = _mm_unpackhi_epi8(alpha, zero);
  const __m128i up = _mm_set1_epi16(128), down = _mm_set1_epi16(127);
  const __m128i riseBy = _mm_packus_epi16(Scaled(_mm_mullo_epi16(_mm_unpacklo_epi8(rise, zero), aLo), up),
                                          Scaled(_mm_mullo_epi16(_mm_unpackhi_epi8(rise, zero), aHi), up));
  const __m128i fallBy = _mm_packus_epi16(Scaled(_mm_mullo_epi16(_mm_unpacklo_epi8(fall, zero), aLo), down),
                                          Scaled(_mm_mullo_epi16(_mm_unpackhi_epi8(fall, zero), aHi), down));
  // One of the two is zero in each byte and the result lies between dst and
  // src, so the saturating steps are exact.
  return _mm_subs_epu8(_mm_adds_epu8(dst, riseBy), fallBy);
}

// Sixteen coverage bytes times the colour's alpha, rounded as Mul255.
__attribute__((target("ssse3"))) inline __m128i WithAlpha(__m128i cover, __m128i alpha16) {
  const __m128i zero = _mm_setzero_si128(), up = _mm_set1_epi16(128);
  return _mm_packus_epi16(Scaled(_mm_mullo_epi16(_mm_unpacklo_epi8(cover, zero), alpha16), up),
                          Scaled(_mm_mullo_epi16(_mm_unpackhi_epi8(cover, zero), alpha16), up));
}

struct Pattern {
  __m128i colour[3];  // 48 bytes: c0 c1 c2 sixteen times
  __m128i spread[3];  // which coverage byte each of the 48 bytes takes
  __m128i alpha16;
  bool opaque;
};

// Sixteen pixels (48 bytes) at p: left alone when uncovered, filled when
// wholly covered by an opaque colour, else mixed byte by byte.
template <bool kBlack>
__attribute__((target("ssse3"))) inline void Group(uint8_t* p, __m128i a, const Pattern& pat) {
  for (int k = 0; k < 3; ++k) {
    __m128i* at = reinterpret_cast<__m128i*>(p + 16 * k);
    const __m128i d = _mm_loadu_si128(at);
    _mm_storeu_si128(at, Mix16<kBlack>(d, pat.colour[k], _mm_shuffle_epi8(a, pat.spread[k])));
  }
}

__attribute__((target("ssse3"))) inline bool None(__m128i a) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_setzero_si128())) == 0xFFFF;
}

__attribute__((target("ssse3"))) inline bool Full(__m128i a) {
  return _mm_movemask_epi8(_mm_cmpeq_epi8(a, _mm_set1_epi8(char(0xFF)))) == 0xFFFF;
}

// Partial vectors: the first n (1..15) bytes at p, read or written with
// two overlapping moves of 8 or 4 bytes (or bytes), so nothing outside the
// n is touched, and put in place by one shuffle. Register to register: a
// local buffer would stall on store forwarding.
struct PartialTables {
  int8_t gather[16][16] = {};   // load: lane j takes byte j, zero past n
  int8_t scatter[16][16] = {};  // store: the second move's bytes to lane 0
  constexpr PartialTables() {
    for (int n = 1; n < 16; ++n) {
      const int half = n >= 8 ? 8 : 4;  // size of the two moves
      for (int j = 0; j < 16; ++j) {
        int from = -1;
        if (n < 4) from = j < n ? j : -1;
        else if (j < n) from = j < half ? j : j + 2 * half - n;
        gather[n][j] = int8_t(from < 0 ? -128 : from);
        scatter[n][j] = int8_t(n >= 4 && j < half ? n - half + j : -128);
      }
    }
  }
};

// Built by the compiler: no start-up work and nothing shared to set up.
alignas(16) constexpr PartialTables kTables{};

__attribute__((target("ssse3"))) inline __m128i LoadPartial(const uint8_t* p, int n, const PartialTables& t) {
  __m128i v;
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    v = _mm_set_epi64x(int64_t(b), int64_t(a));
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    v = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(a)), _mm_cvtsi32_si128(int32_t(b)));
  } else {
    uint32_t a = p[0];
    if (n > 1) a |= uint32_t(p[1]) << 8;
    if (n > 2) a |= uint32_t(p[2]) << 16;
    v = _mm_cvtsi32_si128(int32_t(a));
  }
  return _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.gather[n])));
}

__attribute__((target("ssse3"))) inline void StorePartial(uint8_t* p, __m128i v, int n, const PartialTables& t) {
  if (n >= 4) {
    const __m128i tail = _mm_shuffle_epi8(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t.scatter[n])));
    if (n >= 8) {
      const uint64_t a = uint64_t(_mm_cvtsi128_si64(v)), b = uint64_t(_mm_cvtsi128_si64(tail));
      std::memcpy(p + n - 8, &b, 8);
      std::memcpy(p, &a, 8);
    } else {
      const uint32_t a = uint32_t(_mm_cvtsi128_si32(v)), b = uint32_t(_mm_cvtsi128_si32(tail));
      std::memcpy(p + n - 4, &b, 4);
      std::memcpy(p, &a, 4);
    }
    return;
  }
  const uint32_t a = uint32_t(_mm_cvtsi128_si32(v));
  p[0] = uint8_t(a);
  if (n > 1) p[1] = uint8_t(a >> 8);
  if (n > 2) p[2] = uint8_t(a >> 16);
}

template <bool kBlack>
__attribute__((target("ssse3"), always_inline)) inline void Row(uint8_t* row, const uint8_t* m, int32_t w,
                                                                const Pattern& pat, const PartialTables& t) {
  int32_t i = 0;
  for (; i + 16 <= w; i += 16) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i));
    if (!pat.opaque) a = WithAlpha(a, pat.alpha16);
    if (None(a)) continue;
    uint8_t* p = row + int64_t(i) * 3;
    if (pat.opaque && Full(a)) {
      for (int k = 0; k < 3; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), pat.colour[k]);
      continue;
    }
    Group<kBlack>(p, a, pat);
  }
  if (i == w) return;
  // The last 1..15 pixels: 3..45 bytes in up to three partial vectors.
  const int n = w - i;
  __m128i a = LoadPartial(m + i, n, t);
  if (!pat.opaque) a = WithAlpha(a, pat.alpha16);
  if (None(a)) return;
  uint8_t* p = row + int64_t(i) * 3;
  for (int k = 0, left = 3 * n; left > 0; ++k, left -= 16) {
    uint8_t* at = p + 16 * k;
    const __m128i spread = _mm_shuffle_epi8(a, pat.spread[k]);
    if (left >= 16) {
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), Mix16<kBlack>(d, pat.colour[k], spread));
    } else {
      StorePartial(at, Mix16<kBlack>(LoadPartial(at, left, t), pat.colour[k], spread), left, t);
    }
  }
}

__attribute__((target("ssse3"))) void Block(const CoverageBlock24& b, uint8_t c0, uint8_t c1, uint8_t c2,
                                             uint32_t alpha) {
  Pattern pat;
  const __m128i rgb = _mm_setr_epi8(char(c0), char(c1), char(c2), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  pat.colour[0] = _mm_shuffle_epi8(rgb, _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0));
  pat.colour[1] = _mm_shuffle_epi8(rgb, _mm_setr_epi8(1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1));
  pat.colour[2] = _mm_shuffle_epi8(rgb, _mm_setr_epi8(2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2));
  pat.spread[0] = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  pat.spread[1] = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  pat.spread[2] = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  pat.alpha16 = _mm_set1_epi16(int16_t(alpha));
  pat.opaque = alpha == 255;
  const PartialTables& t = kTables;
  const bool black = c0 == 0 && c1 == 0 && c2 == 0;
  if (b.spans) {
    for (int32_t r = 0; r < b.height; ++r) {
      const int32_t s = std::max(b.spans[2 * r] - b.spanShift, 0);
      const int32_t e = std::min(b.spans[2 * r + 1] - b.spanShift, b.width);
      if (e <= s) continue;
      uint8_t* row = b.first + r * b.rowStep + int64_t(s) * 3;
      const uint8_t* m = b.coverage + int64_t(r) * b.coverageStride + s;
      if (black) Row<true>(row, m, e - s, pat, t);
      else Row<false>(row, m, e - s, pat, t);
    }
    return;
  }
  for (int32_t r = 0; r < b.height; ++r)
    if (black)
      Row<true>(b.first + r * b.rowStep, b.coverage + int64_t(r) * b.coverageStride, b.width, pat, t);
    else
      Row<false>(b.first + r * b.rowStep, b.coverage + int64_t(r) * b.coverageStride, b.width, pat, t);
}

bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}

#endif

}  // namespace coverage_rows

void BlendCoverage24Scalar(const CoverageBlock24& b, uint8_t c0, uint8_t c1, uint8_t c2, uint32_t alpha) {
  for (int32_t r = 0; r < b.height; ++r) {
    uint8_t* d = b.first + r * b.rowStep;
    const uint8_t* m = b.coverage + int64_t(r) * b.coverageStride;
    for (int32_t i = 0; i < b.width; ++i) {
      if (!m[i]) continue;
      const uint32_t a = alpha == 255 ? m[i] : coverage_rows::Mul255(m[i], alpha);
      uint8_t* p = d + int64_t(i) * 3;
      if (a == 255) {
        p[0] = c0, p[1] = c1, p[2] = c2;
      } else {
        p[0] = coverage_rows::Lerp(p[0], c0, a);
        p[1] = coverage_rows::Lerp(p[1], c1, a);
        p[2] = coverage_rows::Lerp(p[2], c2, a);
      }
    }
  }
}

void BlendCoverage24(const CoverageBlock24& block, uint8_t c0, uint8_t c1, uint8_t c2, uint32_t alpha) {
  if (block.width <= 0 || block.height <= 0) return;
#ifdef VKDRW_COVERAGE_SSSE3
  if (coverage_rows::HasSsse3()) {
    coverage_rows::Block(block, c0, c1, c2, alpha);
    return;
  }
#endif
  BlendCoverage24Scalar(block, c0, c1, c2, alpha);
}

}  // namespace vkdrw
