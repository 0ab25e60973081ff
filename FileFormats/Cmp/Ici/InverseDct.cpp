// The scaled integer inverse DCT: the cosine factors live in the
// dequantisation multipliers, so each 8-point pass needs five products.
#include "Ici/InverseDct.h"

#include <math.h>
#include <string.h>

#include <emmintrin.h>
#include <tmmintrin.h>

#include "Ici/Sse2Transpose.h"
#include "Swcu/CUBUILD.h"

namespace {

// Products in 64 bits: clamped hostile values stay defined.
inline int32_t Rotate(int32_t a, int32_t factor) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * factor + 4096) >> 13);
}

// One 8-point pass over x[0], x[stride], ... x[7 * stride], in place.
inline void Pass(int32_t* x, int stride) {
  const int32_t x0 = x[0], x1 = x[stride], x2 = x[2 * stride], x3 = x[3 * stride];
  const int32_t x4 = x[4 * stride], x5 = x[5 * stride], x6 = x[6 * stride], x7 = x[7 * stride];
  const int32_t f = x2 + x6;
  const int32_t g = x1 + x3 + x5 + x7;
  const int32_t h = Rotate((x1 - x7) >> 1, 30274) - x1 - x7;
  const int32_t i = Rotate((x3 - x5) >> 1, 12540) - x3 - x5;
  const int32_t l = Rotate((x2 - x6) >> 1, 23170) - f;
  const int32_t j = h + i;
  const int32_t p = (h - i) >> 1;
  const int32_t q = x1 + x7 - x3 - x5;
  const int32_t k = x0 + x4 - f;
  const int32_t d = x0 - x4;
  x[0] = x0 + x4 + f + g;
  x[7 * stride] = x0 + x4 + f - g;
  x[stride] = l + d + j;
  x[6 * stride] = l + d - j;
  const int32_t r = Rotate(q >> 1, 23170) - j;
  x[2 * stride] = d - l + r;
  x[5 * stride] = d - l - r;
  const int32_t n = Rotate(p, 23170) - g;
  x[3 * stride] = k + n;
  x[4 * stride] = k - n;
}

template <bool kTwelve>
void Inverse(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  alignas(32) int32_t work[64];
  // Stores rather than the string instruction the compiler picks for a
  // cleared array, whose start-up costs as much as the block's transform.
  __m128i* lanes = reinterpret_cast<__m128i*>(work);
  const __m128i zero = _mm_setzero_si128();
  lanes[0] = zero, lanes[1] = zero, lanes[2] = zero, lanes[3] = zero, lanes[4] = zero, lanes[5] = zero;
  lanes[6] = zero, lanes[7] = zero, lanes[8] = zero, lanes[9] = zero, lanes[10] = zero, lanes[11] = zero;
  lanes[12] = zero, lanes[13] = zero, lanes[14] = zero, lanes[15] = zero;
  const int32_t* multipliers = decoderTable + 128;
  // Zero coefficients give zero: most of a block is skipped four at a time.
  uint32_t magnitude = 0;
  for (int zz = 0; zz < 64; zz += 4) {
    uint64_t four;
    memcpy(&four, coefficients + zz, sizeof(four));
    if (four == 0)
      continue;
    // The four without tests: a zero among them costs less than a branch.
    for (int k = zz; k < zz + 4; k++) {
      const int natural = kZigZagToNatural[k];
      int64_t product = static_cast<int64_t>(coefficients[k]) * multipliers[natural];
      int32_t value;
      if (kTwelve && (product > INT32_MAX || product < INT32_MIN)) {
        value = coefficients[k] > 0 ? 65535 : -65536;
      } else {
        // Large 8-bit products are kept within 32 bits too, so nothing wraps.
        if (product > INT32_MAX - 16384)
          product = INT32_MAX - 16384;
        else if (product < INT32_MIN)
          product = INT32_MIN;
        value = static_cast<int32_t>((product + 16384) >> 15);
      }
      work[natural] = value;
      magnitude |= static_cast<uint32_t>(value < 0 ? -static_cast<int64_t>(value) : value);
    }
  }
  // Hostile tables can make the passes overflow: they run on values limited
  // to what valid coefficients give. A pass grows values by less than 32
  // times, so below 2^17 neither limit can act.
  const bool small = magnitude < (1u << 17);
  if (!small)
    for (int i = 0; i < 64; i++)
      work[i] = work[i] > (1 << 20) ? (1 << 20) : work[i] < -(1 << 20) ? -(1 << 20) : work[i];
  for (int column = 0; column < 8; column++) {
    int32_t* x = work + column;
    // A column of only its first value gives that value eight times (what
    // the pass computes, without its products).
    if ((x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56]) == 0) {
      x[8] = x[16] = x[24] = x[32] = x[40] = x[48] = x[56] = x[0];
      continue;
    }
    Pass(x, 8);
  }
  if (!small)
    for (int i = 0; i < 64; i++)
      work[i] = work[i] > (1 << 23) ? (1 << 23) : work[i] < -(1 << 23) ? -(1 << 23) : work[i];
  for (int row = 0; row < 8; row++) {
    int32_t* x = work + 8 * row;
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
      x[1] = x[2] = x[3] = x[4] = x[5] = x[6] = x[7] = x[0];
      continue;
    }
    Pass(x, 1);
  }
  for (int i = 0; i < 64; i++) {
    const int32_t y = work[i];
    if (kTwelve)
      output[i] = y > 65535 ? 32767 : y < -65536 ? -32768 : y >> 1;
    else
      output[i] = y > 4095 ? 32760 : y < -4096 ? -32768 : 8 * y;
  }
}

}  // namespace

namespace {

// The accurate integer inverse DCT: the Loeffler-Ligtenberg-Moschytz 8-point
// network with its cosines in 13-bit fixed point, the first pass keeping
// kPass1 fractional bits, each pass rounding half up, and the result wrapped
// into four sample ranges before it is limited (what the reference decoder
// does, so that its samples come out unchanged). 64-bit sums: no input can
// overflow them.
constexpr int kConstBits = 13;
constexpr int64_t kC0298 = 2446, kC0390 = 3196, kC0541 = 4433, kC0765 = 6270, kC0899 = 7373, kC1175 = 9633,
                  kC1501 = 12299, kC1847 = 15137, kC1961 = 16069, kC2053 = 16819, kC2562 = 20995,
                  kC3072 = 25172;

// One 8-point pass: x[0..7 * stride] in, the eight sums before their final
// shift out (even part in e, odd part in o: out[k] = e[k] + o[k],
// out[7 - k] = e[k] - o[k]).
inline void Network(const int64_t* x, int stride, int64_t e[4], int64_t o[4]) {
  int64_t z2 = x[2 * stride], z3 = x[6 * stride];
  const int64_t z1 = (z2 + z3) * kC0541;
  const int64_t t2 = z1 - z3 * kC1847, t3 = z1 + z2 * kC0765;
  z2 = x[0], z3 = x[4 * stride];
  const int64_t t0 = (z2 + z3) * (int64_t{1} << kConstBits), t1 = (z2 - z3) * (int64_t{1} << kConstBits);
  e[0] = t0 + t3, e[3] = t0 - t3, e[1] = t1 + t2, e[2] = t1 - t2;
  int64_t a0 = x[7 * stride], a1 = x[5 * stride], a2 = x[3 * stride], a3 = x[stride];
  int64_t w1 = a0 + a3, w2 = a1 + a2, w3 = a0 + a2, w4 = a1 + a3;
  const int64_t w5 = (w3 + w4) * kC1175;
  a0 *= kC0298, a1 *= kC2053, a2 *= kC3072, a3 *= kC1501;
  w1 *= -kC0899, w2 *= -kC2562, w3 *= -kC1961, w4 *= -kC0390;
  w3 += w5, w4 += w5;
  o[3] = a0 + w1 + w3, o[2] = a1 + w2 + w4, o[1] = a2 + w2 + w3, o[0] = a3 + w1 + w4;
}

template <bool kTwelve>
void Exact(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  constexpr int kPass1 = kTwelve ? 1 : 2;
  constexpr int32_t kCentre = kTwelve ? 2048 : 128, kMax = kTwelve ? 4095 : 255, kRange = kMax + 1;
  constexpr int32_t kScale = kTwelve ? 16 : 256;
  const int32_t* steps = decoderTable + 192;
  int64_t work[64];
  for (int64_t& w : work)
    w = 0;
  for (int zz = 0; zz < 64; zz += 4) {
    uint64_t four;
    memcpy(&four, coefficients + zz, sizeof(four));
    if (four == 0)
      continue;
    for (int k = zz; k < zz + 4; k++) {
      const int natural = kZigZagToNatural[k];
      work[natural] = static_cast<int64_t>(coefficients[k]) * steps[natural];
    }
  }
  for (int column = 0; column < 8; column++) {
    int64_t* x = work + column;
    if ((x[8] | x[16] | x[24] | x[32] | x[40] | x[48] | x[56]) == 0) {
      const int64_t dc = x[0] * (1 << kPass1);
      x[8] = x[16] = x[24] = x[32] = x[40] = x[48] = x[56] = x[0] = dc;
      continue;
    }
    int64_t e[4], o[4];
    Network(x, 8, e, o);
    constexpr int kShift = kConstBits - kPass1;
    constexpr int64_t kHalf = int64_t{1} << (kShift - 1);
    for (int k = 0; k < 4; k++) {
      x[8 * k] = (e[k] + o[k] + kHalf) >> kShift;
      x[8 * (7 - k)] = (e[k] - o[k] + kHalf) >> kShift;
    }
  }
  // The wrap of the reference's limit table: four ranges of samples, the
  // first half limited upwards, the second downwards.
  auto limit = [](int64_t v) -> int32_t {
    const int32_t i = static_cast<int32_t>(v & (4 * kRange - 1));
    int32_t s;
    if (i < kRange - kCentre)
      s = i + kCentre;
    else if (i < 2 * kRange)
      s = kMax;
    else if (i < 4 * kRange - kCentre)
      s = 0;
    else
      s = i - 4 * kRange + kCentre;
    return (s - kCentre) * kScale;
  };
  for (int row = 0; row < 8; row++) {
    const int64_t* x = work + 8 * row;
    int32_t* out = output + 8 * row;
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
      const int32_t v = limit((x[0] + (int64_t{1} << (kPass1 + 2))) >> (kPass1 + 3));
      for (int k = 0; k < 8; k++)
        out[k] = v;
      continue;
    }
    int64_t e[4], o[4];
    Network(x, 1, e, o);
    constexpr int kShift = kConstBits + kPass1 + 3;
    constexpr int64_t kHalf = int64_t{1} << (kShift - 1);
    for (int k = 0; k < 4; k++) {
      out[k] = limit((e[k] + o[k] + kHalf) >> kShift);
      out[7 - k] = limit((e[k] - o[k] + kHalf) >> kShift);
    }
  }
}

}  // namespace

namespace {

// The same 8-bit transform on eight lanes of 16-bit values: each output of
// a pass is an integer combination of its eight inputs, so products summed
// in pairs (pmaddwd) give the network's sums exactly. Inputs and the first
// pass's results must fit 16 bits, which the caller checks; the sums of
// such inputs stay below 2^31.
inline __m128i Pair(int a, int b) {
  return _mm_set_epi16(static_cast<int16_t>(b), static_cast<int16_t>(a), static_cast<int16_t>(b),
                       static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(a),
                       static_cast<int16_t>(b), static_cast<int16_t>(a));
}

// One pass over eight lanes: x[j] holds input j of each lane; lo/hi[k] get
// output k of lanes 0-3 and 4-7, rounded and shifted.
template <int kShift>
inline void LanePass(const __m128i x[8], __m128i lo[8], __m128i hi[8]) {
  const __m128i round = _mm_set1_epi32(1 << (kShift - 1));
  const __m128i k3 = Pair(kC0541 + kC0765, kC0541), k2 = Pair(kC0541, kC0541 - kC1847);
  const __m128i k0 = Pair(8192, 8192), k1 = Pair(8192, -8192);
  // The odd outputs as combinations of (x1, x3) and (x5, x7).
  const __m128i o0a = Pair(kC1501 - kC0899 - kC0390 + kC1175, kC1175), o0b = Pair(kC1175 - kC0390, kC1175 - kC0899);
  const __m128i o1a = Pair(kC1175, kC3072 - kC2562 - kC1961 + kC1175), o1b = Pair(kC1175 - kC2562, kC1175 - kC1961);
  const __m128i o2a = Pair(kC1175 - kC0390, kC1175 - kC2562), o2b = Pair(kC2053 - kC2562 - kC0390 + kC1175, kC1175);
  const __m128i o3a = Pair(kC1175 - kC0899, kC1175 - kC1961), o3b = Pair(kC1175, kC0298 - kC0899 - kC1961 + kC1175);
  for (int half = 0; half < 2; half++) {
    auto pair = [half](__m128i a, __m128i b) { return half ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b); };
    const __m128i p26 = pair(x[2], x[6]), p04 = pair(x[0], x[4]), p13 = pair(x[1], x[3]), p57 = pair(x[5], x[7]);
    const __m128i t3 = _mm_madd_epi16(p26, k3), t2 = _mm_madd_epi16(p26, k2);
    const __m128i t0 = _mm_add_epi32(_mm_madd_epi16(p04, k0), round);
    const __m128i t1 = _mm_add_epi32(_mm_madd_epi16(p04, k1), round);
    const __m128i e[4] = {_mm_add_epi32(t0, t3), _mm_add_epi32(t1, t2), _mm_sub_epi32(t1, t2), _mm_sub_epi32(t0, t3)};
    const __m128i o[4] = {_mm_add_epi32(_mm_madd_epi16(p13, o0a), _mm_madd_epi16(p57, o0b)),
                          _mm_add_epi32(_mm_madd_epi16(p13, o1a), _mm_madd_epi16(p57, o1b)),
                          _mm_add_epi32(_mm_madd_epi16(p13, o2a), _mm_madd_epi16(p57, o2b)),
                          _mm_add_epi32(_mm_madd_epi16(p13, o3a), _mm_madd_epi16(p57, o3b))};
    __m128i* out = half ? hi : lo;
    for (int k = 0; k < 4; k++) {
      out[k] = _mm_srai_epi32(_mm_add_epi32(e[k], o[k]), kShift);
      out[7 - k] = _mm_srai_epi32(_mm_sub_epi32(e[k], o[k]), kShift);
    }
  }
}

// Values that pass through 16 bits unchanged: x + 2^15 within 0..65535.
inline __m128i Outside16(__m128i lo, __m128i hi) {
  const __m128i bias = _mm_set1_epi32(32768);
  return _mm_or_si128(_mm_srai_epi32(_mm_add_epi32(lo, bias), 16), _mm_srai_epi32(_mm_add_epi32(hi, bias), 16));
}

// The two passes over a dequantised block (natural order, rows in
// lanes[0..7]); false when the first pass leaves 16 bits.
bool LanePasses8(const __m128i* lanes, bool ac, int32_t* output) {
  const __m128i zero = _mm_setzero_si128();
  if (!ac) {
    // A flat block: both passes' shortcuts, which equal the full sums.
    const int32_t v = (static_cast<int16_t>(_mm_cvtsi128_si32(lanes[0])) * 4 + 16) >> 5;
    const int32_t i = v & 1023;
    const int32_t sample = i < 128 ? i + 128 : i < 512 ? 255 : i < 896 ? 0 : i - 896;
    const __m128i fill = _mm_set1_epi32((sample - 128) * 256);
    for (int k = 0; k < 16; k++)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(output) + k, fill);
    return true;
  }
  __m128i x[8], lo[8], hi[8];
  for (int j = 0; j < 8; j++)
    x[j] = lanes[j];
  LanePass<kConstBits - 2>(x, lo, hi);
  __m128i outside = zero;
  for (int k = 0; k < 8; k++) {
    outside = _mm_or_si128(outside, Outside16(lo[k], hi[k]));
    x[k] = _mm_packs_epi32(lo[k], hi[k]);
  }
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(outside, zero)) != 0xFFFF)
    return false;
  vk_ici::Transpose8x8Epi16(x);
  LanePass<kConstBits + 2 + 3>(x, lo, hi);
  // The limit table's wrap: u = (v + 128) mod 1024 is the sample below 256,
  // 255 below 640, else 0.
  const __m128i centre = _mm_set1_epi16(128), mask = _mm_set1_epi16(1023);
  const __m128i top = _mm_set1_epi16(255), wrap = _mm_set1_epi16(640);
  for (int k = 0; k < 8; k++) {
    const __m128i u = _mm_and_si128(_mm_add_epi16(_mm_packs_epi32(lo[k], hi[k]), centre), mask);
    x[k] = _mm_and_si128(_mm_min_epi16(u, top), _mm_cmplt_epi16(u, wrap));
  }
  vk_ici::Transpose8x8Epi16(x);
  for (int r = 0; r < 8; r++) {
    // (sample - 128) x 256, widened with its sign.
    const __m128i d = _mm_slli_epi16(_mm_sub_epi16(x[r], centre), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output + 8 * r), _mm_srai_epi32(_mm_unpacklo_epi16(d, d), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(output + 8 * r + 4), _mm_srai_epi32(_mm_unpackhi_epi16(d, d), 16));
  }
  return true;
}

// Dequantisation of a block's natural rows on lanes, then both passes (a
// product fits 16 bits when its high half is the sign of its low half);
// false when a product, a step or a first-pass sum leaves 16 bits, for the
// 64-bit path.
bool LanesFromNaturalRows(const __m128i* rows, int32_t* output, const int32_t* decoderTable) {
  const int32_t* steps = decoderTable + 192;
  __m128i lanes[8];
  __m128i wide = _mm_setzero_si128(), any = _mm_setzero_si128();
  for (int r = 0; r < 8; r++) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + 8 * r));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(steps + 8 * r + 4));
    wide = _mm_or_si128(wide, _mm_srli_epi32(_mm_or_si128(lo, hi), 15));
    const __m128i step = _mm_packs_epi32(lo, hi);
    const __m128i c = rows[r];
    const __m128i low = _mm_mullo_epi16(c, step), high = _mm_mulhi_epi16(c, step);
    wide = _mm_or_si128(wide, _mm_xor_si128(high, _mm_srai_epi16(low, 15)));
    lanes[r] = low;
    // The first row's DC lane leaves the test of AC coefficients.
    any = _mm_or_si128(any, r == 0 ? _mm_srli_si128(c, 2) : c);
  }
  const __m128i zero = _mm_setzero_si128();
  if (_mm_movemask_epi8(_mm_cmpeq_epi16(wide, zero)) != 0xFFFF)
    return false;
  return LanePasses8(lanes, _mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)) != 0xFFFF, output);
}

bool ExactLanes8Natural(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  __m128i rows[8];
  for (int r = 0; r < 8; r++)
    rows[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * r));
  return LanesFromNaturalRows(rows, output, decoderTable);
}

// Zig-zag blocks into natural rows by byte shuffles: for each natural row,
// the zig-zag registers that feed it and where each lane comes from.
struct ZigZagShuffles {
  int32_t count[8];
  int32_t source[8][8];
  alignas(16) int8_t pick[8][8][16];
  ZigZagShuffles() {
    for (int r = 0; r < 8; r++) {
      count[r] = 0;
      for (int g = 0; g < 8; g++) {
        int8_t bytes[16];
        bool used = false;
        for (int j = 0; j < 8; j++) {
          const int zz = kZigZagIndex[8 * r + j];
          const bool here = zz / 8 == g;
          bytes[2 * j] = static_cast<int8_t>(here ? 2 * (zz % 8) : -128);
          bytes[2 * j + 1] = static_cast<int8_t>(here ? 2 * (zz % 8) + 1 : -128);
          used = used || here;
        }
        if (!used)
          continue;
        source[r][count[r]] = g;
        memcpy(pick[r][count[r]], bytes, sizeof bytes);
        count[r]++;
      }
    }
  }
};
const ZigZagShuffles kZigZagShuffles;
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");

__attribute__((target("ssse3"))) void NaturalRows(const int16_t* coefficients, __m128i* rows) {
  __m128i zz[8];
  for (int g = 0; g < 8; g++)
    zz[g] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coefficients + 8 * g));
  const ZigZagShuffles& t = kZigZagShuffles;
  for (int r = 0; r < 8; r++) {
    __m128i row = _mm_setzero_si128();
    for (int i = 0; i < t.count[r]; i++)
      row = _mm_or_si128(row, _mm_shuffle_epi8(zz[t.source[r][i]],
                                               _mm_load_si128(reinterpret_cast<const __m128i*>(t.pick[r][i]))));
    rows[r] = row;
  }
}

}  // namespace

void InverseDctExact8(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  __m128i rows[8];
  if (kHaveSsse3) {
    NaturalRows(coefficients, rows);
  } else {
    alignas(16) int16_t natural[64];
    for (int k = 0; k < 64; k++)
      natural[kZigZagToNatural[k]] = coefficients[k];
    for (int r = 0; r < 8; r++)
      rows[r] = _mm_load_si128(reinterpret_cast<const __m128i*>(natural + 8 * r));
  }
  if (!LanesFromNaturalRows(rows, output, decoderTable))
    Exact<false>(coefficients, output, decoderTable);
}

void InverseDctExact8Natural(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  if (ExactLanes8Natural(coefficients, output, decoderTable))
    return;
  int16_t zigZag[64];
  for (int k = 0; k < 64; k++)
    zigZag[k] = coefficients[kZigZagToNatural[k]];
  Exact<false>(zigZag, output, decoderTable);
}

void InverseDctExact12(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  Exact<true>(coefficients, output, decoderTable);
}

void InverseDct8(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  Inverse<false>(coefficients, output, decoderTable);
}

void InverseDct12(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable) {
  Inverse<true>(coefficients, output, decoderTable);
}

namespace {

// The forward basis with each frequency's output scale folded in:
// C(u)/2 cos((2x+1)u pi/16) x 2^(2 - e_u) / c_u, in 13-bit fixed point.
struct ForwardBasis {
  int32_t m[8][8];
  ForwardBasis() {
    const double pi = 3.14159265358979323846;
    const int halvings[8] = {0, 2, 1, 2, 0, 2, 1, 2};
    for (int u = 0; u < 8; u++) {
      double cu = u == 0 ? cos(pi / 4) : cos(u * pi / 16);
      double scale = ldexp(1.0, 2 - halvings[u]) / cu;
      double norm = u == 0 ? sqrt(0.5) : 1.0;
      for (int x = 0; x < 8; x++)
        m[u][x] = static_cast<int32_t>(lround(norm / 2 * cos((2 * x + 1) * u * pi / 16) * scale * 8192));
    }
  }
};

}  // namespace

void ForwardDctQuantise(const int32_t* input, int32_t* output, const uint32_t* encoderTable, int32_t wide) {
  static const ForwardBasis basis;
  int64_t rows[64];
  for (int y = 0; y < 8; y++)
    for (int u = 0; u < 8; u++) {
      int64_t sum = 0;
      for (int x = 0; x < 8; x++)
        sum += static_cast<int64_t>(input[y * 8 + x]) * basis.m[u][x];
      rows[y * 8 + u] = sum;
    }
  for (int v = 0; v < 8; v++)
    for (int u = 0; u < 8; u++) {
      int64_t sum = 0;
      for (int y = 0; y < 8; y++)
        sum += rows[y * 8 + u] * basis.m[v][y];
      // Back from two 13-bit bases and the input scale of 128.
      // Bit 0 is kept: one unit in the last place finer than the halving network.
      int64_t x = (sum + (int64_t{1} << 32)) >> 33;
      const int natural = v * 8 + u;
      const int64_t multiplier = encoderTable[natural] >> 16, threshold = encoderTable[natural] & 0xFFFF;
      int64_t q = 0;
      // The threshold is where the 15-bit rounding gives 0; the 11-bit one
      // of wide samples reaches 0 at a sixteenth of it.
      const int64_t below = wide ? threshold >> 4 : threshold;
      if ((x < 0 ? -x : x) >= below && multiplier)
        q = wide ? (x * multiplier + 1024) >> 11 : (x * multiplier + 16384) >> 15;
      output[kZigZagIndex[natural]] = static_cast<int32_t>(q);
    }
}
