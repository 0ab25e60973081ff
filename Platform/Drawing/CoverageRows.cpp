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
// no sum passes 65,407. In whole numbers (t + t / 256) / 256 equals
// t x 257 / 65536: one high-half multiplication instead of shifts and adds.
__attribute__((target("ssse3"))) inline __m128i Scaled(__m128i n, __m128i bias) {
  return _mm_mulhi_epu16(_mm_add_epi16(n, bias), _mm_set1_epi16(257));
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
  __m128i halves;     // colour phase 0, then phase 1, eight bytes each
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

// A row of 6..15 pixels as whole vectors: bytes [0, 16), [16, 32) when
// there are 32, and the last 16, from 3n - 16, which overlap the others.
// `last[n]` spreads coverage lanes onto those last bytes, whose colour
// phase is always 2 (3n - 16 = 2 mod 3).
// A row of 3..5 pixels (9..15 bytes) as two overlapping halves in one
// vector, bytes [0, 8) and the last 8, from 3n - 8 (colour phase 1):
// `narrow[n]` spreads coverage onto both.
struct OverlapTables {
  int8_t last[16][16] = {};
  int8_t narrow[6][16] = {};
  constexpr OverlapTables() {
    for (int n = 6; n < 16; ++n)
      for (int j = 0; j < 16; ++j) last[n][j] = int8_t((3 * n - 16 + j) / 3);
    for (int n = 3; n < 6; ++n)
      for (int j = 0; j < 8; ++j) {
        narrow[n][j] = int8_t(j / 3);
        narrow[n][8 + j] = int8_t((3 * n - 8 + j) / 3);
      }
  }
};

// Built by the compiler: no start-up work and nothing shared to set up.
alignas(16) constexpr PartialTables kTables{};
alignas(16) constexpr OverlapTables kOverlap{};

// Keeps lanes [16 - n, 16) of a coverage vector: the last n pixels.
struct LastLanes {
  int8_t keep[16][16] = {};
  constexpr LastLanes() {
    for (int n = 1; n < 16; ++n)
      for (int j = 16 - n; j < 16; ++j) keep[n][j] = int8_t(-1);
  }
};
alignas(16) constexpr LastLanes kLastLanes{};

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

__attribute__((target("ssse3"))) inline __m128i Load16(const uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
__attribute__((target("ssse3"))) inline void Store16(uint8_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// kPadded: 16 coverage bytes can be read from any pixel of the row (the
// bytes past it are never used), so a tail needs no partial coverage load.
// Black over white (all bytes full), most of a page's text: 255 less
// 255 x a / 255 rounded is 255 - a exactly, one saturating subtraction.
template <bool kBlack, bool kPadded>
__attribute__((target("ssse3"), always_inline)) inline void Row(uint8_t* row, const uint8_t* m, int32_t w,
                                                                const Pattern& pat, const PartialTables& t) {
  if (kPadded && w >= 3 && w < 6) {
    // Stems and serifs: both halves are read before either is written, so
    // their overlap gets the same values twice.
    __m128i a = Load16(m);
    if (!pat.opaque) a = WithAlpha(a, pat.alpha16);
    uint8_t* last = row + 3 * w - 8;
    const __m128i d = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(last)));
    const __m128i spread = _mm_shuffle_epi8(a, _mm_load_si128(reinterpret_cast<const __m128i*>(kOverlap.narrow[w])));
    const __m128i r = kBlack && Full(d) ? _mm_subs_epu8(d, spread) : Mix16<kBlack>(d, pat.halves, spread);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row), r);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(last), _mm_unpackhi_epi64(r, r));
    return;
  }
  if (kPadded && w >= 6 && w < 16) {
    // Narrow rows, most of a glyph's: every destination vector is read
    // before any is written, so the overlapping last one mixes the same
    // original bytes to the same values as the vector it overlaps.
    __m128i a = Load16(m);
    if (!pat.opaque) a = WithAlpha(a, pat.alpha16);
    uint8_t* last = row + 3 * w - 16;
    const __m128i d0 = Load16(row), dl = Load16(last);
    const __m128i s0 = _mm_shuffle_epi8(a, pat.spread[0]);
    const __m128i sl = _mm_shuffle_epi8(a, _mm_load_si128(reinterpret_cast<const __m128i*>(kOverlap.last[w])));
    if (w >= 11) {
      const __m128i d1 = Load16(row + 16), s1 = _mm_shuffle_epi8(a, pat.spread[1]);
      if (kBlack && Full(_mm_and_si128(_mm_and_si128(d0, d1), dl))) {
        Store16(row + 16, _mm_subs_epu8(d1, s1));
        Store16(row, _mm_subs_epu8(d0, s0));
        Store16(last, _mm_subs_epu8(dl, sl));
        return;
      }
      Store16(row + 16, Mix16<kBlack>(d1, pat.colour[1], s1));
    } else if (kBlack && Full(_mm_and_si128(d0, dl))) {
      Store16(row, _mm_subs_epu8(d0, s0));
      Store16(last, _mm_subs_epu8(dl, sl));
      return;
    }
    const __m128i r0 = Mix16<kBlack>(d0, pat.colour[0], s0);
    const __m128i rl = Mix16<kBlack>(dl, pat.colour[2], sl);
    Store16(row, r0);
    Store16(last, rl);
    return;
  }
  int32_t i = 0;
  for (; i + 16 <= w; i += 16) {
    __m128i a = Load16(m + i);
    if (!pat.opaque) a = WithAlpha(a, pat.alpha16);
    if (None(a)) continue;
    uint8_t* p = row + int64_t(i) * 3;
    if (pat.opaque && Full(a)) {
      for (int k = 0; k < 3; ++k) Store16(p + 16 * k, pat.colour[k]);
      continue;
    }
    Group<kBlack>(p, a, pat);
  }
  if (i == w) return;
  const int n = w - i;
  if (kPadded && i > 0) {
    // The last 16 pixels again with the coverage of those already blended
    // cleared: a pixel of no coverage is left as it is.
    __m128i a = _mm_and_si128(Load16(m + w - 16), _mm_load_si128(reinterpret_cast<const __m128i*>(kLastLanes.keep[n])));
    if (!pat.opaque) a = WithAlpha(a, pat.alpha16);
    uint8_t* p = row + int64_t(w - 16) * 3;
    for (int k = (48 - 3 * n) / 16; k < 3; ++k) {
      uint8_t* at = p + 16 * k;
      Store16(at, Mix16<kBlack>(Load16(at), pat.colour[k], _mm_shuffle_epi8(a, pat.spread[k])));
    }
    return;
  }
  // The last 1..15 pixels: 3..45 bytes in up to three partial vectors.
  __m128i a = kPadded ? Load16(m + i) : LoadPartial(m + i, n, t);
  if (!pat.opaque) a = WithAlpha(a, pat.alpha16);
  if (!kPadded && None(a)) return;
  uint8_t* p = row + int64_t(i) * 3;
  for (int k = 0, left = 3 * n; left > 0; ++k, left -= 16) {
    uint8_t* at = p + 16 * k;
    const __m128i spread = _mm_shuffle_epi8(a, pat.spread[k]);
    if (left >= 16) {
      Store16(at, Mix16<kBlack>(Load16(at), pat.colour[k], spread));
    } else {
      StorePartial(at, Mix16<kBlack>(LoadPartial(at, left, t), pat.colour[k], spread), left, t);
    }
  }
}

// The block and the pattern come in as copies the loop owns: the pixel
// stores could alias anything reached through a reference, and every row
// would reload them.
template <bool kBlack, bool kPadded>
__attribute__((target("ssse3"), always_inline)) inline void RowsOf(const CoverageBlock24 b, const Pattern& pat,
                                                                   const PartialTables& t) {
  uint8_t* row = b.first;
  const uint8_t* m = b.coverage;
  const int64_t rowStep = b.rowStep, coverageStride = b.coverageStride;
  const int32_t width = b.width, height = b.height;
  if (b.spans) {
    const int32_t* span = b.spans;
    const int32_t shift = b.spanShift;
    for (int32_t r = 0; r < height; ++r, span += 2) {
      const int32_t s = std::max(span[0] - shift, 0), e = std::min(span[1] - shift, width);
      if (e > s) Row<kBlack, kPadded>(row + r * rowStep + int64_t(s) * 3, m + r * coverageStride + s, e - s, pat, t);
    }
    return;
  }
  for (int32_t r = 0; r < height; ++r) Row<kBlack, kPadded>(row + r * rowStep, m + r * coverageStride, width, pat, t);
}

// Blocks of one colour, a text line's glyphs: the pattern is made once and
// stays in registers from one block to the next.
template <bool kBlack, bool kPadded>
__attribute__((target("ssse3"))) void RowsMany(const CoverageBlock24* blocks, size_t count, const Pattern pat,
                                                const PartialTables& t) {
  for (size_t i = 0; i < count; ++i)
    if (blocks[i].width > 0 && blocks[i].height > 0) RowsOf<kBlack, kPadded>(blocks[i], pat, t);
}

__attribute__((target("ssse3"))) Pattern PatternOf(uint8_t c0, uint8_t c1, uint8_t c2, uint32_t alpha) {
  Pattern pat;
  // Built in a register: a vector assembled on the stack from narrower
  // stores stalls its load on every call, a glyph's worth of rows.
  const __m128i rgb = _mm_cvtsi32_si128(int32_t(uint32_t(c0) | uint32_t(c1) << 8 | uint32_t(c2) << 16));
  pat.colour[0] = _mm_shuffle_epi8(rgb, _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0));
  pat.colour[1] = _mm_shuffle_epi8(rgb, _mm_setr_epi8(1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1));
  pat.colour[2] = _mm_shuffle_epi8(rgb, _mm_setr_epi8(2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2));
  pat.spread[0] = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  pat.spread[1] = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  pat.spread[2] = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  pat.halves = _mm_unpacklo_epi64(pat.colour[0], pat.colour[1]);
  pat.alpha16 = _mm_set1_epi16(int16_t(alpha));
  pat.opaque = alpha == 255;
  return pat;
}

// Every block's paddedCoverage is the first's.
__attribute__((target("ssse3"))) void Blocks(const CoverageBlock24* blocks, size_t count, uint8_t c0, uint8_t c1,
                                              uint8_t c2, uint32_t alpha) {
  const Pattern pat = PatternOf(c0, c1, c2, alpha);
  const PartialTables& t = kTables;
  const bool black = c0 == 0 && c1 == 0 && c2 == 0;
  if (black) {
    if (blocks[0].paddedCoverage) RowsMany<true, true>(blocks, count, pat, t);
    else RowsMany<true, false>(blocks, count, pat, t);
  } else {
    if (blocks[0].paddedCoverage) RowsMany<false, true>(blocks, count, pat, t);
    else RowsMany<false, false>(blocks, count, pat, t);
  }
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
    coverage_rows::Blocks(&block, 1, c0, c1, c2, alpha);
    return;
  }
#endif
  BlendCoverage24Scalar(block, c0, c1, c2, alpha);
}

void BlendCoverage24Many(const CoverageBlock24* blocks, size_t count, uint8_t c0, uint8_t c1, uint8_t c2,
                         uint32_t alpha) {
  if (!blocks || count == 0) return;
#ifdef VKDRW_COVERAGE_SSSE3
  bool samePadding = true;
  for (size_t i = 1; i < count && samePadding; ++i) samePadding = blocks[i].paddedCoverage == blocks[0].paddedCoverage;
  if (samePadding && coverage_rows::HasSsse3()) {
    coverage_rows::Blocks(blocks, count, c0, c1, c2, alpha);
    return;
  }
#endif
  for (size_t i = 0; i < count; ++i) BlendCoverage24(blocks[i], c0, c1, c2, alpha);
}

}  // namespace vkdrw
