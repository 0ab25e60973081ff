// Baseline sequential encoding: MCU rows of the caller's rows, through the
// codec's forward transform and Huffman code tables, into one byte vector.
#include "Ici/EncodeRun.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>

#include <emmintrin.h>

#include "Jfif/JFIFWRIT.h"
#include "Ici/Sse2Transpose.h"
#include "Swcu/CUBUILD.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Packs codes most significant bit first and appends them to out as entropy-coded bytes. Between
// calls of Put fewer than 32 bits are pending, so a code of up to 16 bits brings count to 47 at
// most and fits the 64-bit acc. Bits already written stay in the upper part of acc; the narrowing
// casts drop them, so they need no clearing.
struct BitSink {
  std::vector<uint8_t>* out;
  uint64_t acc = 0;
  int32_t count = 0;  // bits pending in acc; drained once 32 gather
  void Put(uint32_t code, int32_t length) {
    // The mask keeps the low length bits, so callers may pass a negative value cast to unsigned
    // and get its two's complement tail. A length of 0 adds nothing.
    acc = (acc << length) | (code & ((1u << length) - 1));
    count += length;
    if (count < 32)
      return;
    // Four bytes at once when none of them needs a stuffed zero.
    const uint32_t word = static_cast<uint32_t>(acc >> (count - 32));
    // A single 0xFF among the four bytes sends the whole word to Flush, which works byte by byte
    // and so can put a zero after it.
    if ((word & 0xFF) != 0xFF && ((word >> 8) & 0xFF) != 0xFF && ((word >> 16) & 0xFF) != 0xFF &&
        (word >> 24) != 0xFF) {
      const uint8_t bytes[4] = {static_cast<uint8_t>(word >> 24), static_cast<uint8_t>(word >> 16),
                                static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
      out->insert(out->end(), bytes, bytes + 4);
      // The remainder stays pending: with count at 40 the word is bits 8 to 39 of acc, and the low
      // 8 bits wait for the next call.
      count -= 32;
    } else {
      Flush();
    }
  }
  // Every whole byte pending, with its stuffed zero after 0xFF.
  void Flush() {
    while (count >= 8) {
      uint8_t b = static_cast<uint8_t>(acc >> (count - 8));
      out->push_back(b);
      if (b == 0xFF)
        out->push_back(0);
      count -= 8;
    }
  }
  // Fills the last partial byte with one bits, as JPEG asks before a marker, then writes
  // everything. With 3 bits pending, 5 ones are added. An already aligned sink gets no padding,
  // and count is 0 afterwards, so a marker can be pushed straight into out.
  void Pad() {
    if (count & 7) {
      const int32_t n = 8 - (count & 7);
      acc = (acc << n) | ((1u << n) - 1);
      count += n;
    }
    Flush();
  }
};

// The number of bits in the magnitude, which is JPEG's size category: -5 has magnitude 5, clz
// gives 29, and the result is 3. Zero is answered apart because __builtin_clz is undefined for it.
int32_t Category(int32_t v) {
  const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
  return a ? 32 - __builtin_clz(a) : 0;
}

// Owns the code arrays that BuildEncodeCodes hands out through these pointers and frees them on
// any way out of the encoder, early returns included. Symbol s has its length at index 2 * s and
// its code at 2 * s + 1. A copy would free the same arrays twice, so it is passed by pointer.
struct CodeTables {
  uint32_t* dc[2] = {nullptr, nullptr};  // (length, code) pairs
  uint32_t* ac[2] = {nullptr, nullptr};
  ~CodeTables() {
    for (int i = 0; i < 2; i++) {
      if (dc[i])
        V_LocalFree(dc[i], __LINE__, __FILE__);
      if (ac[i])
        V_LocalFree(ac[i], __LINE__, __FILE__);
    }
  }
};

// Symbol counts per table number. The extra entry 256 matches the slot that BuildHuffmanFromCounts
// keeps for its reserved symbol; no coder counts into it.
struct Stats {
  int64_t dc[2][257];
  int64_t ac[2][257];
};

// One non-zero AC coefficient after a run of zeros: the run's ZRL codes,
// then the run/size symbol and the value's bits (or their counts when
// gathering statistics).
void CodeAcCoefficient(int32_t v, int32_t run, int32_t table, const uint32_t* a, Stats* stats, BitSink* sink) {
  // Each ZRL stands for 16 zeros. A run of 35 gives two of them and leaves 3 for the symbol
  // proper; with v = 5 that symbol is 0x33. In counting mode a may be null, as it is read only on
  // the coding side.
  for (; run > 15; run -= 16) {
    if (stats)
      stats->ac[table][0xF0]++;
    else
      sink->Put(a[2 * 0xF0 + 1], static_cast<int32_t>(a[2 * 0xF0]));
  }
  const int32_t c = Category(v), symbol = run << 4 | c;
  if (stats) {
    stats->ac[table][symbol]++;
  } else {
    sink->Put(a[2 * symbol + 1], static_cast<int32_t>(a[2 * symbol]));
    // JPEG writes a negative value as value - 1 in its low c bits. For -3, c is 2 and -4 ends in
    // 00; for 3 the bits are 11. The leading bit thus tells the sign.
    sink->Put(static_cast<uint32_t>(v < 0 ? v - 1 : v), c);
  }
}

// One block of zig-zag coefficients: counted (stats) or coded (sink).
void CodeBlock(const int16_t* zz, int32_t* predictor, int32_t table, const CodeTables* codes, Stats* stats,
               BitSink* sink) {
  // The predictor moves on in both modes, so a counting pass meets the same differences as the
  // coding pass that follows, provided the caller resets it between the two.
  int32_t diff = zz[0] - *predictor;
  *predictor = zz[0];
  int32_t cat = Category(diff);
  if (stats)
    stats->dc[table][cat]++;
  else {
    const uint32_t* t = codes->dc[table];
    sink->Put(t[2 * cat + 1], static_cast<int32_t>(t[2 * cat]));
    if (cat)
      sink->Put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), cat);
  }
  const uint32_t* a = codes ? codes->ac[table] : nullptr;
  // The non-zero coefficients by a mask, visited in order: most are zero.
  uint64_t mask = 0;
  const __m128i zero = _mm_setzero_si128();
  for (int k = 0; k < 64; k += 16) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + k)), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zz + k + 8)), zero);
    // The comparison leaves all ones in lanes that are zero; packing narrows each lane to a byte
    // and movemask takes one bit from it. Inverted, bit k of mask says that zz[k] is non-zero.
    mask |= static_cast<uint64_t>(static_cast<uint16_t>(~_mm_movemask_epi8(_mm_packs_epi16(a, b)))) << k;
  }
  // The DC value is already coded as a difference, so its bit leaves the mask. With last starting
  // at 0, a non-zero zz[1] then gets run 1 - 0 - 1 = 0.
  mask &= ~uint64_t{1};
  int32_t last = 0;
  while (mask) {
    const int32_t k = __builtin_ctzll(mask);
    // Clears the lowest set bit, so the loop runs once for each non-zero coefficient in rising
    // zig-zag order.
    mask &= mask - 1;
    CodeAcCoefficient(zz[k], k - last - 1, table, a, stats, sink);
    last = k;
  }
  // The end-of-block symbol stands for trailing zeros. A block whose coefficient 63 is non-zero
  // has none, and the decoder stops there by itself, so the symbol must not be written.
  if (last != 63) {
    if (stats)
      stats->ac[table][0]++;
    else
      sink->Put(a[1], static_cast<int32_t>(a[0]));
  }
}

// The EOB run of a progressive AC scan: EOBn symbol and its extra bits.
void FlushEobRun(int32_t* eobRun, int32_t table, const CodeTables* codes, Stats* stats, BitSink* sink) {
  // Nothing pending must write nothing: the code below would otherwise emit symbol 0, which states
  // a run of one block.
  if (*eobRun == 0)
    return;
  int32_t n = 0;
  // Finds n with 2^n <= run < 2^(n+1). A run of 5 gives n = 2, symbol 0x20 and the two low bits
  // 01, which the decoder reads as 4 + 1; Put's mask drops the implied top bit.
  while ((*eobRun >> (n + 1)) != 0)
    n++;
  const int32_t symbol = n << 4;
  if (stats)
    stats->ac[table][symbol]++;
  else {
    const uint32_t* a = codes->ac[table];
    sink->Put(a[2 * symbol + 1], static_cast<int32_t>(a[2 * symbol]));
    if (n)
      sink->Put(static_cast<uint32_t>(*eobRun), n);
  }
  *eobRun = 0;
}

// Coefficients Ss..Se of one block in a first AC scan at point transform
// Al: magnitudes shifted, signs kept.
void CodeAcFirst(const int16_t* zz, int32_t ss, int32_t se, int32_t al, int32_t* eobRun, int32_t table,
                 const CodeTables* codes, Stats* stats, BitSink* sink) {
  int32_t run = 0;
  const uint32_t* a = codes ? codes->ac[table] : nullptr;
  for (int k = ss; k <= se; k++) {
    // The shift works on the magnitude and so rounds towards zero: -3 at al = 1 becomes -1, where
    // shifting the signed value would give -2. Refinement relies on this, since it later sends the
    // lower bit of the magnitude.
    const int32_t magnitude = (zz[k] < 0 ? -zz[k] : zz[k]) >> al;
    if (magnitude == 0) {
      run++;
      continue;
    }
    // Blocks that ended earlier come first in the stream, so their run has to be written before
    // any symbol of this block. Further calls within the block find the run at zero and do
    // nothing.
    FlushEobRun(eobRun, table, codes, stats, sink);
    CodeAcCoefficient(zz[k] < 0 ? -magnitude : magnitude, run, table, a, stats, sink);
    run = 0;
  }
  // Trailing zeros make this block part of the pending run instead of giving it an end of its own.
  // 0x7FFF is the longest run a symbol can state (n = 14 with 14 extra bits), so the run is
  // written on reaching it.
  if (run && ++*eobRun == 0x7FFF)
    FlushEobRun(eobRun, table, codes, stats, sink);
}

// Correction bits of an AC refinement scan waiting for the symbol they
// follow: those of the blocks in the pending EOB run, then this block's.
struct RefineBits {
  // The bits belong to the pending EOB run: they are added together with its count and cleared
  // when it is written, so they are non-empty only while the run is above zero.
  std::vector<uint8_t> earlier;
  // One entry per correction bit, at most one for each coefficient of the block, hence 64.
  uint8_t current[64];
  int32_t count = 0;
  void Write(const uint8_t* bits, size_t n, BitSink* sink) {
    for (size_t i = 0; i < n; i++)
      sink->Put(bits[i], 1);
  }
};

// The pending EOB run and the correction bits of its blocks.
void FlushRefineRun(int32_t* eobRun, RefineBits* bits, int32_t table, const CodeTables* codes, Stats* stats,
                    BitSink* sink) {
  // Remembered beforehand because FlushEobRun sets the run to zero. The correction bits follow the
  // run's symbol and extra bits. A counting pass drops them unwritten, as raw bits need no
  // statistics; in a first AC scan there are none and this is a plain FlushEobRun.
  const bool pending = *eobRun != 0;
  FlushEobRun(eobRun, table, codes, stats, sink);
  if (pending && !stats)
    bits->Write(bits->earlier.data(), bits->earlier.size(), sink);
  if (pending)
    bits->earlier.clear();
}

// Coefficients Ss..Se of one block in an AC refinement scan (Ah = Al + 1):
// bit Al of coefficients already significant as correction bits, the
// newly significant ones (magnitude 1 at Al) as run/size symbols of size 1
// with their sign.
void EncodeAcRefine(const int16_t* zz, int32_t ss, int32_t se, int32_t al, int32_t* eobRun, RefineBits* bits,
                    int32_t table, const CodeTables* codes, Stats* stats, BitSink* sink) {
  const uint32_t* a = codes ? codes->ac[table] : nullptr;
  // lastNew is the last position that becomes significant in this scan, and 0 when there is none.
  // It has to be known before coding starts, because it decides whether a long run of zeros needs
  // ZRL codes.
  int32_t magnitude[64], lastNew = 0;
  for (int k = ss; k <= se; k++) {
    magnitude[k] = (zz[k] < 0 ? -zz[k] : zz[k]) >> al;
    if (magnitude[k] == 1)
      lastNew = k;
  }
  // Counts or writes a bare symbol. The table pointer is read only when coding, as it is null
  // while counting.
  auto put = [&](int32_t symbol) {
    if (stats)
      stats->ac[table][symbol]++;
    else
      sink->Put(a[2 * symbol + 1], static_cast<int32_t>(a[2 * symbol]));
  };
  // run counts only coefficients that are still zero at this level. Those already significant are
  // passed over without breaking the run, since the decoder knows where they are.
  int32_t run = 0;
  bits->count = 0;
  for (int k = ss; k <= se; k++) {
    if (magnitude[k] == 0) {
      run++;
      continue;
    }
    // A ZRL only before a newly significant coefficient: after the last one
    // the zeros go into the end of block.
    while (run > 15 && k <= lastNew) {
      FlushRefineRun(eobRun, bits, table, codes, stats, sink);
      put(0xF0);
      run -= 16;
      // The correction bits gathered while passing these 16 zeros follow the ZRL directly, because
      // the decoder reads them as it steps over the same positions. They are then dropped, so a
      // second ZRL does not repeat them.
      if (!stats)
        bits->Write(bits->current, static_cast<size_t>(bits->count), sink);
      bits->count = 0;
    }
    if (magnitude[k] > 1) {
      // Only the newest bit is sent, the higher ones being known from earlier scans. A magnitude
      // of 3 at this level adds a 1, a magnitude of 2 a 0.
      bits->current[bits->count++] = static_cast<uint8_t>(magnitude[k] & 1);
      continue;
    }
    FlushRefineRun(eobRun, bits, table, codes, stats, sink);
    put(run << 4 | 1);
    if (!stats) {
      // The order is fixed by the format: symbol, sign bit (1 for positive), then the correction
      // bits of the coefficients passed on the way here.
      sink->Put(zz[k] > 0 ? 1 : 0, 1);
      bits->Write(bits->current, static_cast<size_t>(bits->count), sink);
    }
    bits->count = 0;
    run = 0;
  }
  // What remains after the last new coefficient, zeros or correction bits, joins the EOB run. With
  // magnitudes 1, 0, 3 and then zeros, position 1 gives symbol 0x01 and its sign, and the bit 1 of
  // the 3 goes to earlier with the run raised by one.
  if (run > 0 || bits->count > 0) {
    ++*eobRun;
    // Collected in the counting pass too: the size check below decides where runs break, and both
    // passes have to break them at the same blocks or the statistics would miss symbols that are
    // coded.
    bits->earlier.insert(bits->earlier.end(), bits->current, bits->current + bits->count);
    bits->count = 0;
    // The run stays open across blocks while its bits fit the buffer.
    if (*eobRun == 0x7FFF || bits->earlier.size() > 1935)
      FlushRefineRun(eobRun, bits, table, codes, stats, sink);
  }
}

// Bit Al of one block's DC value (a DC refinement scan).
void EncodeDcRefine(const int16_t* zz, int32_t al, BitSink* sink) { sink->Put((zz[0] >> al) & 1, 1); }

// The DC difference of one block at point transform Al (a progressive DC
// scan).
void CodeBlockDc(const int16_t* zz, int32_t al, int32_t* predictor, int32_t table, const CodeTables* codes,
                 Stats* stats, BitSink* sink) {
  // Unlike the AC values, DC is shifted with its sign: -3 at al = 1 gives -2. EncodeDcRefine later
  // supplies the dropped low bit, here 1, and -2 * 2 + 1 is -3 again. The predictor is kept in the
  // shifted scale as well.
  const int32_t value = zz[0] >> al;
  const int32_t diff = value - *predictor;
  *predictor = value;
  const int32_t cat = Category(diff);
  if (stats) {
    stats->dc[table][cat]++;
    return;
  }
  const uint32_t* t = codes->dc[table];
  sink->Put(t[2 * cat + 1], static_cast<int32_t>(t[2 * cat]));
  if (cat)
    sink->Put(static_cast<uint32_t>(diff < 0 ? diff - 1 : diff), cat);
}

// The accurate integer forward DCT (the Loeffler-Ligtenberg-Moschytz
// factorisation in 13-bit fixed point): 64 level-shifted samples in, 64
// coefficients scaled by 8 out, both in natural order.
void ForwardDctIslow(int32_t* d) {
  constexpr int32_t kBits = 13, kPass = 2;
  // Each constant is a factor times 8192, as 4433 / 8192 = 0.541. The same integers are used in
  // ForwardPass; the two have to change together to stay equal.
  constexpr int32_t F0298 = 2446, F0390 = 3196, F0541 = 4433, F0765 = 6270, F0899 = 7373, F1175 = 9633,
                    F1501 = 12299, F1847 = 15137, F1961 = 16069, F2053 = 16819, F2562 = 20995, F3072 = 25172;
  for (int pass = 0; pass < 2; pass++) {
    // The first pass goes along the rows and the second down the columns, both in place over the
    // same 64 values.
    const int32_t step = pass == 0 ? 1 : 8, next = pass == 0 ? 8 : 1;
    // The first pass keeps two extra fraction bits, which the second takes away. For a block of
    // all 127, each row gives 8 * 127 * 4 = 4064, and the column gives 8 * 4064 / 4 = 8128, eight
    // times the true DC value of 1016.
    const int32_t shiftOdd = pass == 0 ? kBits - kPass : kBits + kPass;
    for (int line = 0; line < 8; line++) {
      int32_t* p = d + line * next;
      const int64_t tmp0 = p[0] + p[7 * step], tmp7 = p[0] - p[7 * step];
      const int64_t tmp1 = p[step] + p[6 * step], tmp6 = p[step] - p[6 * step];
      const int64_t tmp2 = p[2 * step] + p[5 * step], tmp5 = p[2 * step] - p[5 * step];
      const int64_t tmp3 = p[3 * step] + p[4 * step], tmp4 = p[3 * step] - p[4 * step];
      const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
      // Shifts right by n with half added first, so the result is rounded and not cut. The terms
      // are 64 bits wide, which keeps the products with the 13-bit constants from overflowing.
      auto descale = [](int64_t x, int32_t n) { return static_cast<int32_t>((x + (int64_t{1} << (n - 1))) >> n); };
      if (pass == 0) {
        p[0] = static_cast<int32_t>((tmp10 + tmp11) * (1 << kPass));
        p[4 * step] = static_cast<int32_t>((tmp10 - tmp11) * (1 << kPass));
      } else {
        p[0] = descale(tmp10 + tmp11, kPass);
        p[4 * step] = descale(tmp10 - tmp11, kPass);
      }
      // The product with F0541 is shared by outputs 2 and 6, saving a multiplication; z5 below
      // plays the same part for the four odd outputs.
      int64_t z1 = (tmp12 + tmp13) * F0541;
      p[2 * step] = descale(z1 + tmp13 * F0765, shiftOdd);
      p[6 * step] = descale(z1 - tmp12 * F1847, shiftOdd);
      z1 = tmp4 + tmp7;
      int64_t z2 = tmp5 + tmp6, z3 = tmp4 + tmp6, z4 = tmp5 + tmp7;
      const int64_t z5 = (z3 + z4) * F1175;
      const int64_t t4 = tmp4 * F0298, t5 = tmp5 * F2053, t6 = tmp6 * F3072, t7 = tmp7 * F1501;
      z1 *= -F0899;
      z2 *= -F2562;
      z3 = z3 * -F1961 + z5;
      z4 = z4 * -F0390 + z5;
      p[7 * step] = descale(t4 + z1 + z3, shiftOdd);
      p[5 * step] = descale(t5 + z2 + z4, shiftOdd);
      p[3 * step] = descale(t6 + z2 + z3, shiftOdd);
      p[step] = descale(t7 + z1 + z4, shiftOdd);
    }
  }
}

// a * c0 + b * c1 a lane in 32 bits, rounded and shifted right by n, packed
// back to 16 bits: the sums are formed in 32 bits so no 16-bit lane overflows.
inline __m128i Rotate2(__m128i a, __m128i b, int16_t c0, int16_t c1, __m128i extra, __m128i extraHi, int n) {
  // _mm_set_epi16 names the highest lane first, so c0 meets the lanes of a and c1 those of b once
  // the two are interleaved. extra and extraHi are added before rounding, so a sum in several
  // parts is rounded only once, as in the scalar code.
  const __m128i k = _mm_set_epi16(c1, c0, c1, c0, c1, c0, c1, c0);
  const __m128i round = _mm_set1_epi32(1 << (n - 1));
  __m128i lo = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), k), extra);
  __m128i hi = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), k), extraHi);
  lo = _mm_srai_epi32(_mm_add_epi32(lo, round), n);
  hi = _mm_srai_epi32(_mm_add_epi32(hi, round), n);
  return _mm_packs_epi32(lo, hi);
}

// One 8-point pass of the accurate forward DCT across the lanes: d[k] holds
// sample k of eight lines. Exactly ForwardDctIslow's integer arithmetic for
// 8-bit samples (every intermediate fits its lane).
inline void ForwardPass(__m128i* d, bool first) {
  constexpr int32_t kBits = 13, kPass = 2;
  constexpr int16_t F0298 = 2446, F0390 = 3196, F0541 = 4433, F0765 = 6270, F0899 = 7373, F1175 = 9633,
                    F1501 = 12299, F1847 = 15137, F1961 = 16069, F2053 = 16819, F2562 = 20995, F3072 = 25172;
  const int n = first ? kBits - kPass : kBits + kPass;
  // All sums and differences are taken before any d[k] is overwritten, which allows the pass to
  // work in place.
  const __m128i tmp0 = _mm_add_epi16(d[0], d[7]), tmp7 = _mm_sub_epi16(d[0], d[7]);
  const __m128i tmp1 = _mm_add_epi16(d[1], d[6]), tmp6 = _mm_sub_epi16(d[1], d[6]);
  const __m128i tmp2 = _mm_add_epi16(d[2], d[5]), tmp5 = _mm_sub_epi16(d[2], d[5]);
  const __m128i tmp3 = _mm_add_epi16(d[3], d[4]), tmp4 = _mm_sub_epi16(d[3], d[4]);
  const __m128i tmp10 = _mm_add_epi16(tmp0, tmp3), tmp13 = _mm_sub_epi16(tmp0, tmp3);
  const __m128i tmp11 = _mm_add_epi16(tmp1, tmp2), tmp12 = _mm_sub_epi16(tmp1, tmp2);
  const __m128i zero = _mm_setzero_si128();
  if (first) {
    d[0] = _mm_slli_epi16(_mm_add_epi16(tmp10, tmp11), kPass);
    d[4] = _mm_slli_epi16(_mm_sub_epi16(tmp10, tmp11), kPass);
  } else {
    // In the second pass the sum is rounded down by two bits through 32-bit lanes, with 1 and 1
    // (or 1 and -1) as plain add and subtract factors.
    d[0] = Rotate2(tmp10, tmp11, 1, 1, zero, zero, kPass);
    d[4] = Rotate2(tmp10, tmp11, 1, -1, zero, zero, kPass);
  }
  // The scalar z1 is multiplied out so that one madd does the work: (a + b) * F0541 + b * F0765
  // equals a * 4433 + b * 10703. The same is done for output 6 and for the odd outputs, and it
  // gives identical integers because rounding comes last.
  d[2] = Rotate2(tmp12, tmp13, F0541, F0541 + F0765, zero, zero, n);
  d[6] = Rotate2(tmp12, tmp13, F0541 - F1847, F0541, zero, zero, n);
  // z3 and z4 with z5 folded in, in 32 bits: lo and hi halves.
  const __m128i z34lo = _mm_unpacklo_epi16(_mm_add_epi16(tmp4, tmp6), _mm_add_epi16(tmp5, tmp7));
  const __m128i z34hi = _mm_unpackhi_epi16(_mm_add_epi16(tmp4, tmp6), _mm_add_epi16(tmp5, tmp7));
  // The even lanes hold tmp4 + tmp6 and the odd ones tmp5 + tmp7. Both factors of k3 include
  // F1175, which is the scalar z5, and the first also takes off F1961; k4 does the same for the
  // other sum with F0390.
  const __m128i k3 = _mm_set_epi16(F1175, F1175 - F1961, F1175, F1175 - F1961, F1175, F1175 - F1961, F1175,
                                   F1175 - F1961);
  const __m128i k4 = _mm_set_epi16(F1175 - F0390, F1175, F1175 - F0390, F1175, F1175 - F0390, F1175,
                                   F1175 - F0390, F1175);
  const __m128i z3lo = _mm_madd_epi16(z34lo, k3), z3hi = _mm_madd_epi16(z34hi, k3);
  const __m128i z4lo = _mm_madd_epi16(z34lo, k4), z4hi = _mm_madd_epi16(z34hi, k4);
  d[7] = Rotate2(tmp4, tmp7, F0298 - F0899, -F0899, z3lo, z3hi, n);
  d[1] = Rotate2(tmp4, tmp7, -F0899, F1501 - F0899, z4lo, z4hi, n);
  d[5] = Rotate2(tmp5, tmp6, F2053 - F2562, -F2562, z4lo, z4hi, n);
  d[3] = Rotate2(tmp5, tmp6, -F2562, F3072 - F2562, z3lo, z3hi, n);
}

// Indexed by natural position, giving the place in zig-zag order; ForwardQuantise8 scatters its
// results through it.
constexpr uint8_t kZigZagLocal[64] = {0,  1,  5,  6,  14, 15, 27, 28, 2,  4,  7,  13, 16, 26, 29, 42,
                                      3,  8,  12, 17, 25, 30, 41, 43, 9,  11, 18, 24, 31, 40, 44, 53,
                                      10, 19, 23, 32, 39, 45, 52, 54, 20, 22, 33, 38, 46, 51, 55, 60,
                                      21, 34, 37, 47, 50, 56, 59, 61, 35, 36, 48, 49, 57, 58, 62, 63};

// One 8-bit block: eight rows of level-shifted samples (stride apart) to
// quantised, clamped coefficients in zig-zag order, as the scalar road makes
// them. floor(a / step) comes from a reciprocal product corrected by one
// step, exact for every a.
void ForwardQuantise8(const int16_t* at, size_t stride, const int16_t* step, const int16_t* half,
                      const int16_t* recip, int16_t* zz) {
  __m128i d[8];
  for (int y = 0; y < 8; y++)
    d[y] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + y * stride));
  // ForwardPass wants sample k of all eight lines in d[k], while the load puts one row in each
  // register. The first transpose turns the rows into lanes, the second turns the half-done block
  // back for the column pass, and d[y] then holds row y of the coefficients in natural order.
  vk_ici::Transpose8x8Epi16(d);
  ForwardPass(d, true);
  vk_ici::Transpose8x8Epi16(d);
  ForwardPass(d, false);
  alignas(16) int16_t natural[64];
  // The larger DC limit sits in lane 0, and this vector is used for row 0 only, so the other 63
  // coefficients all get 1023.
  const __m128i acMax = _mm_set1_epi16(1023), dcMax = _mm_set_epi16(1023, 1023, 1023, 1023, 1023, 1023, 1023, 2047);
  for (int y = 0; y < 8; y++) {
    const __m128i v = d[y];
    const __m128i sign = _mm_srai_epi16(v, 15);
    const __m128i s = _mm_load_si128(reinterpret_cast<const __m128i*>(step + 8 * y));
    // Xor and subtract with the sign mask give the magnitude, and half a step is added so that the
    // division rounds to nearest. The sign comes back by the same two operations at the end, which
    // makes rounding symmetric around zero.
    const __m128i a = _mm_add_epi16(_mm_sub_epi16(_mm_xor_si128(v, sign), sign),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(half + 8 * y)));
    __m128i q = _mm_mulhi_epu16(a, _mm_load_si128(reinterpret_cast<const __m128i*>(recip + 8 * y)));
    const __m128i rest = _mm_sub_epi16(a, _mm_mullo_epi16(q, s));
    // The reciprocal is rounded down, so q can be one too small. With step 24 the reciprocal is
    // 2730; v = 36 gives a = 48, and 48 * 2730 >> 16 is 1 with a rest of 24. As 24 > 23 the
    // comparison yields -1, and subtracting it makes q the right 2.
    q = _mm_sub_epi16(q, _mm_cmpgt_epi16(rest, _mm_sub_epi16(s, _mm_set1_epi16(1))));
    const __m128i limit = y == 0 ? dcMax : acMax;
    q = _mm_min_epi16(q, limit);
    q = _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
    _mm_store_si128(reinterpret_cast<__m128i*>(natural + 8 * y), q);
  }
  // kZigZagIndex with its values known here, so the 64 moves unroll to
  // fixed offsets (the libjpeg coefficient test holds the two equal).
#pragma GCC unroll 64
  for (int k = 0; k < 64; k++)
    zz[kZigZagLocal[k]] = natural[k];
}

// Eight RGB pixels to Y, Cb and Cr in 32-bit lanes: the scalar road's
// 16-bit fixed-point sums exactly (a factor of 32768 by shifting, as madd's
// factors stop at 32767).
inline void YccEight(const uint8_t* p, uint16_t* py, uint16_t* pb, uint16_t* pr) {
  // Reads exactly 24 bytes, so eight whole pixels have to remain in the row; the caller does the
  // rest one by one.
  const __m128i R = _mm_setr_epi16(p[0], p[3], p[6], p[9], p[12], p[15], p[18], p[21]);
  const __m128i G = _mm_setr_epi16(p[1], p[4], p[7], p[10], p[13], p[16], p[19], p[22]);
  const __m128i B = _mm_setr_epi16(p[2], p[5], p[8], p[11], p[14], p[17], p[20], p[23]);
  const __m128i zero = _mm_setzero_si128();
  // The green factor 38470 does not fit a signed 16-bit lane, so 5702 is multiplied here and the
  // other 32768 is added as green shifted left by 15.
  const __m128i kY = _mm_set_epi16(38470 - 32768, 19595, 38470 - 32768, 19595, 38470 - 32768, 19595,
                                   38470 - 32768, 19595);
  const __m128i kYb = _mm_set_epi16(0, 7471, 0, 7471, 0, 7471, 0, 7471);
  const __m128i kCb = _mm_set_epi16(-21709, -11059, -21709, -11059, -21709, -11059, -21709, -11059);
  const __m128i kCr = _mm_set_epi16(-5329, -27439, -5329, -27439, -5329, -27439, -5329, -27439);
  // Chroma rounds with 32767 and not 32768 to stay within a byte. Pure blue gives 32768 * 255 +
  // (128 << 16) + 32767 = 16777215, which shifts down to 255; one more would give 256.
  const __m128i yRound = _mm_set1_epi32(32768), cRound = _mm_set1_epi32((128 << 16) + 32767);
  __m128i y[2], cb[2], cr[2];
  for (int h = 0; h < 2; h++) {
    const __m128i rg = h ? _mm_unpackhi_epi16(R, G) : _mm_unpacklo_epi16(R, G);
    const __m128i gb = h ? _mm_unpackhi_epi16(G, B) : _mm_unpacklo_epi16(G, B);
    const __m128i r32 = h ? _mm_unpackhi_epi16(R, zero) : _mm_unpacklo_epi16(R, zero);
    const __m128i g32 = h ? _mm_unpackhi_epi16(G, zero) : _mm_unpacklo_epi16(G, zero);
    const __m128i b32 = h ? _mm_unpackhi_epi16(B, zero) : _mm_unpacklo_epi16(B, zero);
    y[h] = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(rg, kY), _mm_madd_epi16(b32, kYb)),
                         _mm_add_epi32(_mm_slli_epi32(g32, 15), yRound));
    cb[h] = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(rg, kCb), _mm_slli_epi32(b32, 15)), cRound);
    cr[h] = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(gb, kCr), _mm_slli_epi32(r32, 15)), cRound);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(py),
                   _mm_packs_epi32(_mm_srli_epi32(y[0], 16), _mm_srli_epi32(y[1], 16)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pb),
                   _mm_packs_epi32(_mm_srai_epi32(cb[0], 16), _mm_srai_epi32(cb[1], 16)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(pr),
                   _mm_packs_epi32(_mm_srai_epi32(cr[0], 16), _mm_srai_epi32(cr[1], 16)));
}

// Sampling factors and table numbers per component. quant and huff index both the encoder's own
// tables and the ids written into the frame, so the two cannot drift apart.
struct Layout {
  int32_t comps, h[3], v[3], quant[3], huff[3];
  int32_t maxH, maxV;
};

// Types 1 and 3 double the first component horizontally, and type 3 vertically as well; the rest
// stay at 1x1. Type 6 keeps all three components on table 0, while the other colour types give
// table 1 to components 1 and 2. The first component has the largest factors, so maxH and maxV are
// taken from it.
Layout LayoutFor(int32_t pixelType) {
  Layout l{};
  l.comps = pixelType == 0 ? 1 : 3;
  for (int c = 0; c < 3; c++) {
    l.h[c] = l.v[c] = 1;
    l.quant[c] = l.huff[c] = (c > 0 && pixelType != 6) ? 1 : 0;
  }
  if (pixelType == 1 || pixelType == 3)
    l.h[0] = 2;
  if (pixelType == 3)
    l.v[0] = 2;
  l.maxH = l.h[0];
  l.maxV = l.v[0];
  return l;
}

}  // namespace

// Fills zigZag with 64 steps in zig-zag order; any non-zero chroma picks the second base table. A
// failed scaling is returned as it is. The upper limit also serves the 16-bit lanes of the
// encoder, where 8 * 255 = 2040 is the largest divisor.
int32_t EncoderQuantTable(int32_t chroma, int32_t quality, int32_t* zigZag) {
  int32_t status = ScaleQuantTable(kAnnexKQuant[chroma ? 1 : 0], quality, zigZag);
  if (status != 0)
    return status;
  // An 8-bit DQT holds at most 255: the divisors must be the declared steps.
  for (int k = 0; k < 64; k++)
    zigZag[k] = std::min(255, std::max(1, zigZag[k]));
  return 0;
}

// Turns 257 symbol counts into a DHT body: 16 counts of codes per length, then the symbols by
// rising length. It merges the two rarest entries until one tree is left, then limits the lengths
// to 16. At least one of the first 256 counts must be non-zero, otherwise no code length arises.
// Bytes of table beyond the last symbol are not written.
void BuildHuffmanFromCounts(const int64_t* counts, uint8_t* table) {
  int64_t freq[257];
  int32_t codesize[257], others[257];
  for (int i = 0; i < 257; i++) {
    freq[i] = counts[i];
    codesize[i] = 0;
    others[i] = -1;
  }
  freq[256] = 1;  // reserves the all-ones code
  for (;;) {
    int32_t c1 = -1, c2 = -1;
    int64_t v = INT64_MAX;
    // The <= lets the highest index win a tie. Entry 256, with its count of 1, is therefore merged
    // before a symbol of equal count and ends with a code of the greatest length, which the
    // removal further down depends on.
    for (int i = 0; i <= 256; i++)
      if (freq[i] && freq[i] <= v)
        v = freq[i], c1 = i;
    v = INT64_MAX;
    for (int i = 0; i <= 256; i++)
      if (freq[i] && freq[i] <= v && i != c1)
        v = freq[i], c2 = i;
    if (c2 < 0)
      break;
    freq[c1] += freq[c2];
    freq[c2] = 0;
    // Every symbol in the merged tree moves one level deeper. others links the members of a tree
    // as a chain; c1 walks to its end, where the chain of c2 is attached, so a later merge reaches
    // them all.
    codesize[c1]++;
    while (others[c1] >= 0) {
      c1 = others[c1];
      codesize[c1]++;
    }
    others[c1] = c2;
    codesize[c2]++;
    while (others[c2] >= 0) {
      c2 = others[c2];
      codesize[c2]++;
    }
  }
  // Skewed counts can make codes up to 256 bits long before the limit.
  int32_t bits[258] = {0};
  for (int i = 0; i <= 256; i++)
    if (codesize[i])
      bits[codesize[i]]++;
  for (int i = 257; i > 16; i--)
    while (bits[i] > 0) {
      // Two codes of length i go: one takes their shared prefix at i - 1, the other pairs with a
      // shorter code that is split in two. With two codes at 17 and one at 15, the result is three
      // codes at 16, filling the same code space. Working down from the longest length leaves
      // nothing above 16.
      int j = i - 2;
      while (bits[j] == 0)
        j--;
      bits[i] -= 2;
      bits[i - 1]++;
      bits[j + 1] += 2;
      bits[j]--;
    }
  int i = 16;
  // Finds the longest length still in use, where the reserved symbol stands. Taking that one code
  // away leaves the all-ones pattern unused, as JPEG requires.
  while (bits[i] == 0)
    i--;
  bits[i]--;  // the reserved symbol leaves
  for (int k = 1; k <= 16; k++)
    table[k - 1] = static_cast<uint8_t>(bits[k]);
  int32_t p = 16;
  // Symbols are listed by their lengths before limiting. That is still correct, because limiting
  // changes how many codes each length has but not the order of symbols from frequent to rare.
  for (int size = 1; size <= 257; size++)
    for (int s = 0; s < 256; s++)
      if (codesize[s] == size)
        table[p++] = static_cast<uint8_t>(s);
}

// Splits coefficients 1 to 63 into bands that widen quadratically, so the low frequencies come in
// small portions. Three bands end at 63 / 9 = 7, 63 * 4 / 9 = 28 and 63, giving 1-7, 8-28 and
// 29-63. The two clamps give each band at least one coefficient and leave one for each band still
// to come.
void ProgressiveBands(int32_t bands, int32_t* ss, int32_t* se) {
  int32_t start = 1;
  for (int32_t i = 1; i <= bands; i++) {
    int32_t end = i == bands ? 63 : static_cast<int32_t>((63.0 * i * i) / (bands * bands) + 0.5);
    end = std::max(end, start);
    end = std::min(end, 63 - (bands - i));
    ss[i - 1] = start;
    se[i - 1] = end;
    start = end + 1;
  }
}


namespace {

// The standard's Huffman tables of table number t (0 luminance).
void StandardHuffman(int32_t t, uint8_t* dc, uint8_t* ac) {
  // The luminance sizes serve both choices, so the chrominance tables have to be equally long. The
  // buffers given are larger than that, and their tails stay as they were.
  memcpy(dc, t ? kAnnexKDcChrominance : kAnnexKDcLuminance, sizeof kAnnexKDcLuminance);
  memcpy(ac, t ? kAnnexKAcChrominance : kAnnexKAcLuminance, sizeof kAnnexKAcLuminance);
}

// Writes what precedes the frame header. JFIF comes straight after the start marker, as that
// format demands. A restart of 0 means no interval and writes no DRI, and OmitTables leaves the
// quantisation tables to a separate stream such as EncodeJpegTables makes.
void WriteHeadMarkers(const EncodeRequest& rq, const int32_t (*quant)[64], int32_t tables, int32_t restart,
                      std::vector<uint8_t>& out) {
  JpegPutMarker(out, 0xD8);
  if (rq.Jfif)
    JpegWriteJfif(out, rq.DensityUnits, rq.XDensity, rq.YDensity);
  JpegWriteComment(out, rq.Comment, rq.CommentLength);
  if (rq.G3Fax)
    JpegWriteG3Fax(out, rq.XDensity);
  if (restart)
    JpegWriteDri(out, restart);
  if (!rq.OmitTables)
    JpegWriteDqt(out, quant, tables);
}

// Component ids are the letters R, G and B for pixel type 6 and 1, 2, 3 otherwise. Scan headers
// are written from the same frame, so they refer to the same ids and tables.
JpegFrameSpec FrameFor(const EncodeRequest& rq, const Layout& L) {
  JpegFrameSpec frame{};
  frame.Width = rq.Width;
  frame.Height = rq.Height;
  frame.Precision = rq.Precision;
  frame.Components = L.comps;
  for (int c = 0; c < L.comps; c++) {
    frame.H[c] = L.h[c];
    frame.V[c] = L.v[c];
    frame.QuantIndex[c] = L.quant[c];
    frame.DcIndex[c] = frame.AcIndex[c] = L.huff[c];
    frame.ComponentIds[c] = rq.PixelType == 6 ? "RGB"[c] : c + 1;
  }
  return frame;
}

// One scan of a progressive save: its components, spectral range and
// successive approximation.
struct ScanSpec {
  int32_t count;
  int32_t comps[3];
  // ss of 0 marks a DC scan. A non-zero ah marks a refinement, which sends bit al of values
  // already sent down to bit ah.
  int32_t ss, se, ah, al;
};

// The scans of n passes (2 to 10): with 2, the DC scan and the whole
// spectrum; with more, the DC and n - 2 spectral bands at point transform 1,
// then the refinement of the DC and of each component's spectrum.
std::vector<ScanSpec> ProgressiveScript(int32_t passes, int32_t comps) {
  std::vector<ScanSpec> script;
  const bool refine = passes >= 3;
  // The AC scans below take one component each, as progressive JPEG allows no interleaving there,
  // so passes is not the number of scans. Five passes of three components give 3 bands: 1 DC scan,
  // 9 band scans, 1 DC refinement and 3 AC refinements, 14 in all.
  const int32_t al = refine ? 1 : 0, bands = refine ? passes - 2 : passes - 1;
  script.push_back({comps, {0, 1, 2}, 0, 0, 0, al});
  int32_t ss[9], se[9];
  ProgressiveBands(bands, ss, se);
  for (int32_t b = 0; b < bands; b++)
    for (int32_t c = 0; c < comps; c++)
      script.push_back({1, {c, 0, 0}, ss[b], se[b], 0, al});
  if (refine) {
    script.push_back({comps, {0, 1, 2}, 0, 0, 1, 0});
    for (int32_t c = 0; c < comps; c++)
      script.push_back({1, {c, 0, 0}, 1, 63, 1, 0});
  }
  return script;
}

// Progressive frame of the script above; every scan that codes symbols
// gets tables of its own statistics (counted in a first round).
int32_t EncodeProgressive(const EncodeRequest& rq, const Layout& L, const int32_t (*quant)[64], int32_t tables,
                          const std::vector<int16_t>& store, int32_t mcusX, int32_t mcusY, int32_t blocksPerMcu,
                          std::vector<uint8_t>& out) {
  WriteHeadMarkers(rq, quant, tables, 0, out);
  JpegFrameSpec frame = FrameFor(rq, L);
  frame.Progressive = 1;
  int32_t status = JpegWriteSof(out, frame);
  if (status != 0)
    return status;
  // Where each component's blocks begin inside an MCU. With a 2x2 first component the offsets are
  // 0, 4 and 5.
  int32_t offset[3] = {0, 0, 0};
  for (int c = 1; c < L.comps; c++)
    offset[c] = offset[c - 1] + L.h[c - 1] * L.v[c - 1];
  // Finds a block by its column and row within one component, although the store runs MCU after
  // MCU. With 2x2 luma and 6 blocks per MCU, block (3, 1) lies in MCU 1 at place 1 * 2 + 1, which
  // is index 6 + 3 = 9.
  auto block = [&](int32_t c, int32_t bx, int32_t by) {
    const int32_t mx = bx / L.h[c], my = by / L.v[c];
    const size_t index = (static_cast<size_t>(my) * mcusX + mx) * blocksPerMcu + offset[c] + (by % L.v[c]) * L.h[c] +
                         (bx % L.h[c]);
    return store.data() + index * 64;
  };
  // Blocks of a component alone: its own sample area, not the MCU padding.
  auto blocksWide = [&](int32_t c) {
    // A width of 17 with horizontally doubled luma needs 3 luma blocks and 2 chroma blocks,
    // although the two MCUs store 4 luma blocks. A scan of one component must leave such padding
    // out, since the decoder works out the same number from the frame size.
    return ((rq.Width * L.h[c] + L.maxH - 1) / L.maxH + 7) / 8;
  };
  auto blocksHigh = [&](int32_t c) {
    return ((rq.Height * L.v[c] + L.maxV - 1) / L.maxV + 7) / 8;
  };
  std::vector<uint8_t> data;
  BitSink sink;
  sink.out = &data;
  std::unique_ptr<Stats> stats(new Stats());
  uint8_t huffman[2][16 + 257];
  RefineBits bits;
  for (const ScanSpec& scan : ProgressiveScript(rq.Passes, L.comps)) {
    const bool dc = scan.ss == 0;
    // A DC refinement codes bare bits: no statistics, no tables.
    const int32_t firstRound = dc && scan.ah ? 1 : 0;
    // Round 0 counts and round 1 writes; both walk the same blocks through the same functions.
    for (int round = firstRound; round < 2; round++) {
      // Made anew in each round, so the code arrays of one scan are freed before the next builds
      // its own.
      CodeTables codes;
      Stats* counting = round == 0 ? stats.get() : nullptr;
      if (round == 0) {
        memset(stats.get(), 0, sizeof(Stats));
      } else if (dc && !scan.ah) {
        for (int t = 0; t < tables; t++) {
          BuildHuffmanFromCounts(stats->dc[t], huffman[t]);
          if ((status = BuildEncodeCodes(huffman[t], 17, &codes.dc[t])) != 0)
            return status;
          JpegWriteDht(out, 0, t, huffman[t]);
        }
      } else if (!dc) {
        // The table number is used again by later scans with other contents. Its DHT therefore has
        // to go out directly before the scan that needs it.
        const int32_t table = L.huff[scan.comps[0]];
        BuildHuffmanFromCounts(stats->ac[table], huffman[table]);
        if ((status = BuildEncodeCodes(huffman[table], 256, &codes.ac[table])) != 0)
          return status;
        JpegWriteDht(out, 1, table, huffman[table]);
      }
      if (round == 1 &&
          (status = JpegWriteSos(out, frame, scan.comps, scan.count, scan.ss, scan.se, scan.ah, scan.al)) != 0)
        return status;
      const CodeTables* coding = round ? &codes : nullptr;
      // Predictors, EOB run, correction bits and sink all start over in each round. Anything
      // carried from counting into coding would produce symbols that have no code in the table
      // just built.
      int32_t predictors[3] = {0, 0, 0}, eobRun = 0;
      bits.earlier.clear();
      data.clear();
      sink.acc = 0;
      sink.count = 0;
      auto dcBlock = [&](int32_t c, const int16_t* b) {
        if (scan.ah)
          EncodeDcRefine(b, scan.al, &sink);
        else
          CodeBlockDc(b, scan.al, &predictors[c], L.huff[c], coding, counting, &sink);
      };
      // The interleaved DC scan covers whole MCUs, padding blocks included. Scans of one
      // component, and the DC scan of a grey image, take the other way and visit only the blocks
      // that the image covers.
      if (dc && scan.count > 1) {
        for (int32_t my = 0; my < mcusY; my++)
          for (int32_t mx = 0; mx < mcusX; mx++)
            for (int c = 0; c < L.comps; c++)
              for (int bv = 0; bv < L.v[c]; bv++)
                for (int bh = 0; bh < L.h[c]; bh++)
                  dcBlock(c, block(c, mx * L.h[c] + bh, my * L.v[c] + bv));
      } else {
        const int32_t c = scan.comps[0], table = L.huff[c];
        for (int32_t by = 0; by < blocksHigh(c); by++)
          for (int32_t bx = 0; bx < blocksWide(c); bx++) {
            const int16_t* b = block(c, bx, by);
            if (dc)
              dcBlock(c, b);
            else if (scan.ah)
              EncodeAcRefine(b, scan.ss, scan.se, scan.al, &eobRun, &bits, table, coding, counting, &sink);
            else
              CodeAcFirst(b, scan.ss, scan.se, scan.al, &eobRun, table, coding, counting, &sink);
          }
        // An EOB run may still be open when the blocks are used up. It must be counted in round 0
        // as well, or its symbol would have no code in round 1.
        if (!dc)
          FlushRefineRun(&eobRun, &bits, table, coding, counting, &sink);
      }
      if (round) {
        sink.Pad();
        out.insert(out.end(), data.begin(), data.end());
      }
    }
  }
  JpegPutMarker(out, 0xD9);
  return 0;
}

}  // namespace

// Writes a stream of tables alone: start marker, DQT, DHT and end marker. It goes with images
// encoded under OmitTables, whose decoder needs the same Quality or Quant and the same pixel
// type's tables.
int32_t EncodeJpegTables(const EncodeRequest& rq, std::vector<uint8_t>& out) {
  if (rq.PixelType != 0 && rq.PixelType != 1 && rq.PixelType != 2 && rq.PixelType != 3 && rq.PixelType != 6)
    return VK_ERR_CODEC_38;
  if (rq.Precision != 8 || rq.Optimise || rq.Passes >= 2)
    return VK_ERR_INVALID_PARAMETER;  // their tables come from the image
  const Layout L = LayoutFor(rq.PixelType);
  const int32_t tables = L.comps > 1 && rq.PixelType != 6 ? 2 : 1;
  int32_t quant[2][64];
  for (int t = 0; t < tables; t++) {
    int32_t status = 0;
    if (rq.Quant)
      memcpy(quant[t], rq.Quant[t], sizeof quant[t]);
    else if ((status = EncoderQuantTable(t, rq.Quality, quant[t])) != 0)
      return status;
  }
  JpegPutMarker(out, 0xD8);
  JpegWriteDqt(out, quant, tables);
  uint8_t dc[16 + 257], ac[16 + 257];
  for (int t = 0; t < tables; t++) {
    StandardHuffman(t, dc, ac);
    JpegWriteDht(out, 0, t, dc);
    JpegWriteDht(out, 1, t, ac);
  }
  JpegPutMarker(out, 0xD9);
  return 0;
}

// Reads the source once from top to bottom and handles one MCU row at a time: colour conversion,
// subsampling, transform, quantisation. With the standard tables the blocks are coded at once;
// with optimised or progressive output they are kept until the whole image has been read. Nothing
// is appended to out before that reading and the sequential coding are done, so a failing source
// leaves it untouched.
int32_t EncodeBaselineJpeg(const EncodeRequest& rq, std::vector<uint8_t>& out) {
  if (!rq.Source || rq.Width < 1 || rq.Height < 1 || rq.Width > 65535 || rq.Height > 65535)
    return VK_ERR_INVALID_PARAMETER;
  if (rq.PixelType != 0 && rq.PixelType != 1 && rq.PixelType != 2 && rq.PixelType != 3 && rq.PixelType != 6)
    return VK_ERR_CODEC_38;
  // 12-bit samples: grey only. The standard's tables code no DC category
  // above 11 nor AC sizes above 10, so such streams carry their own tables.
  if ((rq.Precision != 8 && rq.Precision != 12) || (rq.Precision == 12 && rq.PixelType != 0))
    return VK_ERR_INVALID_PARAMETER;
  const bool twelve = rq.Precision == 12;
  const bool optimise = rq.Optimise || twelve;
  const Layout L = LayoutFor(rq.PixelType);
  const int32_t mcuW = 8 * L.maxH, mcuH = 8 * L.maxV;
  // Rounded up, so a partial MCU at the right or bottom edge counts as a whole one and is filled
  // by repetition further down.
  const int32_t mcusX = (rq.Width + mcuW - 1) / mcuW, mcusY = (rq.Height + mcuH - 1) / mcuH;
  const int32_t padW = mcusX * mcuW;
  int32_t blocksPerMcu = 0;
  for (int c = 0; c < L.comps; c++)
    blocksPerMcu += L.h[c] * L.v[c];
  const bool progressive = rq.Passes >= 2;
  // OmitTables is refused wherever the tables depend on the image, because nothing outside the
  // stream could supply them.
  if ((progressive && rq.Passes > 10) || (rq.OmitTables && (progressive || optimise)))
    return VK_ERR_INVALID_PARAMETER;
  // Progressive scans carry no restart intervals here.
  const int32_t restart = progressive ? 0 : rq.RestartInterval < 0 ? mcusX : rq.RestartInterval;
  // The DRI marker holds the interval in 16 bits. A negative request was turned into one restart
  // per MCU row.
  if (restart > 65535)
    return VK_ERR_INVALID_PARAMETER;

  int32_t quant[2][64];
  const int32_t tables = L.comps > 1 && rq.PixelType != 6 ? 2 : 1;
  int32_t status = 0;
  // Rounded division by 8 x step through reciprocals, in natural order.
  // floor(x / step) = (x * ceil(2^32 / step)) >> 32 exactly for the x that occur (below 2^18).
  uint64_t reciprocal[2][64];
  int32_t half[2][64];
  // The same in 16-bit lanes for the vector road: floor(2^16 / step) is
  // at most one short of the quotient, which one step's check mends.
  alignas(16) int16_t step16[2][64], half16[2][64], recip16[2][64];
  for (int t = 0; t < tables && status == 0; t++) {
    if (rq.Quant)
      memcpy(quant[t], rq.Quant[t], sizeof quant[t]);
    else
      status = EncoderQuantTable(t, rq.Quality, quant[t]);
    for (int k = 0; k < 64 && status == 0; k++) {
      // The transform's output is 8 times too large, so the divisor takes that factor in: a table
      // entry of 16 gives step 128. The tables are in zig-zag order while k runs in natural order,
      // hence the index. A caller's table must hold no zero, as step is divided by.
      const int32_t step = 8 * quant[t][kZigZagIndex[k]];
      reciprocal[t][k] = ((uint64_t{1} << 32) + step - 1) / step;
      half[t][k] = step / 2;
      step16[t][k] = static_cast<int16_t>(step);
      half16[t][k] = static_cast<int16_t>(step / 2);
      // A step of at least 8 keeps this at 8192 or less, within a signed lane.
      recip16[t][k] = static_cast<int16_t>((1 << 16) / step);
    }
  }
  if (status != 0)
    return status;

  // Rows of one MCU row: samples, then full-resolution planes.
  std::vector<uint8_t> row(static_cast<size_t>(rq.Width) * L.comps * (twelve ? 2 : 1));
  std::vector<uint16_t> planes(static_cast<size_t>(padW) * mcuH * L.comps);
  std::vector<int16_t> levels(static_cast<size_t>(padW) * mcuH * L.comps);
  std::vector<int16_t> band(static_cast<size_t>(mcusX) * blocksPerMcu * 64);
  std::vector<int16_t> store;
  const bool keep = optimise || progressive;
  // Both kinds of output need the blocks twice, first for statistics and then for coding, so all
  // MCU rows are held in memory.
  if (keep)
    store.reserve(band.size() * mcusY);
  Stats* stats = nullptr;
  CodeTables codes;
  uint8_t dcSpec[2][16 + 257], acSpec[2][16 + 257];
  for (int t = 0; t < 2; t++)
    StandardHuffman(t, dcSpec[t], acSpec[t]);

  BitSink sink;
  std::vector<uint8_t> data;
  data.reserve(static_cast<size_t>(rq.Width) * rq.Height / 4 + 4096);
  sink.out = &data;
  int32_t predictors[3] = {0, 0, 0};
  int32_t mcusToRestart = restart, restartIndex = 0;
  // Codes or counts one MCU row, depending on whether stats is set at the time of the call.
  // Predictors and restart counters live outside and carry on from row to row, so the rows have to
  // come in order and the state has to be reset before a second walk.
  auto codeBand = [&](const int16_t* blocks, bool last) {
    for (int32_t mx = 0; mx < mcusX; mx++) {
      // The restart is made in front of the MCU that needs it, so none follows the last MCU of the
      // image.
      if (restart && mcusToRestart == 0) {
        if (!stats) {
          // The marker must begin on a byte boundary and goes around the sink, which would put a
          // zero after its 0xFF. The number cycles through 0 to 7.
          sink.Pad();
          data.push_back(0xFF);
          data.push_back(static_cast<uint8_t>(0xD0 + (restartIndex & 7)));
        }
        restartIndex++;
        // Done while counting too: the first differences after a restart are taken from 0, and the
        // statistics must contain them.
        predictors[0] = predictors[1] = predictors[2] = 0;
        mcusToRestart = restart;
      }
      const int16_t* b = blocks + static_cast<size_t>(mx) * blocksPerMcu * 64;
      for (int c = 0; c < L.comps; c++)
        for (int k = 0; k < L.h[c] * L.v[c]; k++, b += 64)
          CodeBlock(b, &predictors[c], L.huff[c], stats ? nullptr : &codes, stats, &sink);
      if (restart)
        mcusToRestart--;
    }
    (void)last;
  };

  std::unique_ptr<Stats> statsStore;
  if (keep) {
    statsStore.reset(new Stats());
    memset(statsStore.get(), 0, sizeof(Stats));
  } else {
    for (int t = 0; t < tables; t++) {
      if ((status = BuildEncodeCodes(dcSpec[t], 17, &codes.dc[t])) != 0 ||
          (status = BuildEncodeCodes(acSpec[t], 256, &codes.ac[t])) != 0)
        return status;
    }
  }

  int32_t input[64], coefficients[64];
  for (int32_t my = 0; my < mcusY; my++) {
    for (int32_t y = 0; y < mcuH; y++) {
      const int32_t src = std::min(my * mcuH + y, rq.Height - 1);
      // Below the image the source is not called and row still holds the last line read, which is
      // thereby repeated to fill the MCU.
      if (my * mcuH + y < rq.Height) {
        int32_t r = rq.Source(rq.Context, src, row.data());
        // 1 means a row was delivered. A negative value is passed on as the caller's own error,
        // anything else becomes a read error.
        if (r != 1)
          return r < 0 ? r : VK_ERR_FILE_READ;
      }
      const size_t plane = static_cast<size_t>(padW) * mcuH;
      if (!twelve && L.comps == 3 && rq.PixelType != 6 && !rq.G3Fax) {
        // The common case without a branch a pixel: the row, then its last
        // pixel repeated into the padding.
        uint16_t* py = planes.data() + static_cast<size_t>(y) * padW;
        uint16_t* pb = py + plane;
        uint16_t* pr = pb + plane;
        const uint8_t* p = row.data();
        int32_t x = 0;
        for (; x + 8 <= rq.Width; x += 8, p += 24)
          YccEight(p, py + x, pb + x, pr + x);
        // The last one to seven pixels use the same sums as YccEight, so a pixel's result does not
        // depend on its column.
        for (; x < rq.Width; x++, p += 3) {
          const int32_t R = p[0], G = p[1], B = p[2];
          py[x] = static_cast<uint8_t>((19595 * R + 38470 * G + 7471 * B + 32768) >> 16);
          pb[x] = static_cast<uint8_t>((-11059 * R - 21709 * G + 32768 * B + (128 << 16) + 32767) >> 16);
          pr[x] = static_cast<uint8_t>((32768 * R - 27439 * G - 5329 * B + (128 << 16) + 32767) >> 16);
        }
        for (int32_t x = rq.Width; x < padW; x++)
          py[x] = py[rq.Width - 1], pb[x] = pb[rq.Width - 1], pr[x] = pr[rq.Width - 1];
        continue;
      }
      for (int32_t x = 0; x < padW; x++) {
        // The index stops at the last pixel, which repeats it across the padding on the right.
        const uint8_t* p = row.data() + static_cast<size_t>(std::min(x, rq.Width - 1)) * L.comps;
        const size_t at = static_cast<size_t>(y) * padW + x;
        if (twelve) {
          uint16_t w;
          memcpy(&w, row.data() + 2 * static_cast<size_t>(std::min(x, rq.Width - 1)), 2);
          // Larger 16-bit values are cut to the 12-bit maximum, so the level shift below leaves
          // -2048 to 2047.
          planes[at] = std::min<uint16_t>(w, 4095);
        } else if (L.comps == 1) {
          planes[at] = p[0];
        } else if (rq.PixelType == 6 || rq.G3Fax) {
          for (int c = 0; c < 3; c++)
            planes[c * static_cast<size_t>(padW) * mcuH + at] = p[c];
        } else {
          const int32_t R = p[0], G = p[1], B = p[2];
          planes[at] = static_cast<uint8_t>((19595 * R + 38470 * G + 7471 * B + 32768) >> 16);
          planes[plane + at] =
              static_cast<uint8_t>((-11059 * R - 21709 * G + 32768 * B + (128 << 16) + 32767) >> 16);
          planes[2 * plane + at] =
              static_cast<uint8_t>((32768 * R - 27439 * G - 5329 * B + (128 << 16) + 32767) >> 16);
        }
      }
    }
    // Each component at its own resolution, level-shifted (subsampled
    // chroma averaged, with the alternating bias that keeps it unbiased).
    for (int c = 0; c < L.comps; c++) {
      const uint16_t* plane = planes.data() + static_cast<size_t>(c) * padW * mcuH;
      // How many full-resolution samples make one of this component: with 2x2 luma, chroma has sx
      // = sy = 2 and n = 4, and its plane is half as wide and high.
      const int32_t sx = L.maxH / L.h[c], sy = L.maxV / L.v[c], n = sx * sy;
      const int32_t w = padW / sx, h = mcuH / sy;
      int16_t* dst = levels.data() + static_cast<size_t>(c) * padW * mcuH;
      const int32_t shift = twelve ? 2048 : 128;
      if (n == 1 || n == 4) {
        // The usual layouts without a branch a sample.
        for (int32_t y = 0; y < h; y++) {
          int16_t* out = dst + static_cast<size_t>(y) * w;
          if (n == 1) {
            const uint16_t* in = plane + static_cast<size_t>(y) * padW;
            for (int32_t x = 0; x < w; x++)
              out[x] = static_cast<int16_t>(in[x] - shift);
          } else {
            const uint16_t* p0 = plane + static_cast<size_t>(2 * y) * padW;
            const uint16_t* p1 = p0 + padW;
            int32_t x = 0;
            if (!twelve) {
              // Eight averages at once: pair sums by madd, the bias alternating by lane.
              const __m128i ones = _mm_set1_epi16(1);
              // The lanes read 2, 1, 2, 1 from the lowest up on even rows and the reverse on odd
              // ones, equal to 2 - ((x + y) & 1) below. x moves by eight, so the parity of each
              // lane holds.
              const __m128i bias = (y & 1) ? _mm_set_epi32(2, 1, 2, 1) : _mm_set_epi32(1, 2, 1, 2);
              const __m128i level = _mm_set1_epi32(128);
              for (; x + 8 <= w; x += 8) {
                __m128i s[2];
                for (int h = 0; h < 2; h++) {
                  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p0 + 2 * x + 8 * h));
                  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + 2 * x + 8 * h));
                  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(a, ones), _mm_madd_epi16(b, ones));
                  s[h] = _mm_sub_epi32(_mm_srai_epi32(_mm_add_epi32(sum, bias), 2), level);
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packs_epi32(s[0], s[1]));
              }
            }
            for (; x < w; x++) {
              const int32_t sum = p0[2 * x] + p0[2 * x + 1] + p1[2 * x] + p1[2 * x + 1];
              // Samples 2, 2, 3, 3 sum to 10, an average of 2.5. Where x + y is even this gives 12
              // >> 2 = 3, elsewhere 11 >> 2 = 2, so halves go up and down in turn.
              out[x] = static_cast<int16_t>(((sum + 2 - ((x + y) & 1)) >> 2) - shift);
            }
          }
        }
        continue;
      }
      for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
          int32_t level;
          if (n == 1) {
            level = plane[static_cast<size_t>(y) * padW + x];
          } else {
            const uint16_t* p = plane + static_cast<size_t>(y * sy) * padW + x * sx;
            int32_t sum = p[0] + (sx > 1 ? p[1] : 0);
            if (sy > 1)
              sum += p[padW] + (sx > 1 ? p[padW + 1] : 0);
            // Reached for pairs side by side (n = 2): a sum of 5 gives 3 or 2 in turn.
            level = (sum + n / 2 - ((x + y) & 1)) >> (n == 4 ? 2 : 1);
          }
          dst[static_cast<size_t>(y) * w + x] = static_cast<int16_t>(level - (twelve ? 2048 : 128));
        }
    }
    // Blocks are laid down in MCU order, component by component and row by row within each.
    // CodeBlock's callers and the block lookup of the progressive encoder both count on this
    // order.
    int16_t* b = band.data();
    for (int32_t mx = 0; mx < mcusX; mx++)
      for (int c = 0; c < L.comps; c++) {
        const int32_t w = padW * L.h[c] / L.maxH;
        const int16_t* src = levels.data() + static_cast<size_t>(c) * padW * mcuH;
        for (int bv = 0; bv < L.v[c]; bv++)
          for (int bh = 0; bh < L.h[c]; bh++, b += 64) {
            // Steps to the block's top left sample: bv block rows down, then the blocks of the
            // MCUs to the left plus bh. The second MCU's first block of a doubled component starts
            // at column 16.
            const int16_t* at = src + static_cast<size_t>(bv * 8) * w + (mx * L.h[c] + bh) * 8;
            if (!twelve) {
              const int32_t t = L.quant[c];
              ForwardQuantise8(at, static_cast<size_t>(w), step16[t], half16[t], recip16[t], b);
              continue;
            }
            // Only 12-bit samples come this way, as their intermediate sums are too large for the
            // 16-bit lanes of the vector transform.
            for (int yy = 0; yy < 8; yy++)
              for (int xx = 0; xx < 8; xx++)
                input[yy * 8 + xx] = at[static_cast<size_t>(yy) * w + xx];
            ForwardDctIslow(input);
            const uint64_t* inv = reciprocal[L.quant[c]];
            const int32_t* hv = half[L.quant[c]];
            for (int k = 0; k < 64; k++) {
              const int32_t v = input[k];
              // Magnitude plus half a step, times the reciprocal, is a division rounded to
              // nearest. With step 128 and v = 300, a is 364 and q is 2. The sign is put back when
              // the result is stored at its zig-zag place.
              const uint64_t a = static_cast<uint64_t>(v < 0 ? -v : v) + static_cast<uint64_t>(hv[k]);
              const int32_t q = static_cast<int32_t>((a * inv[k]) >> 32);
              coefficients[kZigZagIndex[k]] = v < 0 ? -q : q;
            }
            // DC categories up to 11 (15 for 12 bits), AC sizes up to 10 (14).
            const int32_t dcMax = twelve ? 16383 : 2047, acMax = twelve ? 16383 : 1023;
            b[0] = static_cast<int16_t>(std::max(-dcMax, std::min(dcMax, coefficients[0])));
            for (int k = 1; k < 64; k++)
              b[k] = static_cast<int16_t>(std::max(-acMax, std::min(acMax, coefficients[k])));
          }
      }
    if (keep) {
      store.insert(store.end(), band.begin(), band.end());
    } else {
      codeBand(band.data(), my == mcusY - 1);
    }
  }

  if (progressive)
    return EncodeProgressive(rq, L, quant, tables, store, mcusX, mcusY, blocksPerMcu, out);
  if (optimise) {
    // Setting stats turns codeBand into a counter for one walk over the kept blocks. The tables
    // built from it replace the standard ones in dcSpec and acSpec, which are also what the DHT
    // markers write later.
    stats = statsStore.get();
    const size_t per = band.size();
    for (int32_t my = 0; my < mcusY; my++)
      codeBand(store.data() + per * my, my == mcusY - 1);
    for (int t = 0; t < tables; t++) {
      BuildHuffmanFromCounts(stats->dc[t], dcSpec[t]);
      BuildHuffmanFromCounts(stats->ac[t], acSpec[t]);
      if ((status = BuildEncodeCodes(dcSpec[t], 17, &codes.dc[t])) != 0 ||
          (status = BuildEncodeCodes(acSpec[t], 256, &codes.ac[t])) != 0)
        return status;
    }
    stats = nullptr;
    // The second walk has to start from the state the first one began with, or its differences and
    // restart points would not match the counts.
    predictors[0] = predictors[1] = predictors[2] = 0;
    mcusToRestart = restart;
    restartIndex = 0;
    for (int32_t my = 0; my < mcusY; my++)
      codeBand(store.data() + per * my, my == mcusY - 1);
  }
  // The data is finished before any marker is written, so the header can carry tables that were
  // known only after the whole image was seen.
  sink.Pad();

  // Markers, then the data.
  WriteHeadMarkers(rq, quant, tables, restart, out);
  for (int t = 0; t < tables && !rq.OmitTables; t++)
    JpegWriteDht(out, 0, t, dcSpec[t]);
  for (int t = 0; t < tables && !rq.OmitTables; t++)
    JpegWriteDht(out, 1, t, acSpec[t]);
  JpegFrameSpec frame{};
  frame.Width = rq.Width;
  frame.Height = rq.Height;
  frame.Precision = rq.Precision;
  frame.Components = L.comps;
  int32_t order[3] = {0, 1, 2};
  for (int c = 0; c < L.comps; c++) {
    frame.H[c] = L.h[c];
    frame.V[c] = L.v[c];
    frame.QuantIndex[c] = L.quant[c];
    frame.DcIndex[c] = frame.AcIndex[c] = L.huff[c];
    frame.ComponentIds[c] = rq.PixelType == 6 ? "RGB"[c] : c + 1;
  }
  if ((status = JpegWriteSof(out, frame)) != 0 || (status = JpegWriteSos(out, frame, order, L.comps, 0, 63, 0, 0)) != 0)
    return status;
  out.insert(out.end(), data.begin(), data.end());
  JpegPutMarker(out, 0xD9);
  return 0;
}

// Annex K.3's luminance DC table extended canonically to the lossless
// categories 12 to 16: one code a length from 10 to 14 bits, each taking the
// place of the all-ones code, which stays free.
const uint8_t kLosslessDcTable[16 + 17] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0,
                                           1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Codes each sample as its difference from the left neighbour, without loss for samples within the
// precision. With the fixed table this takes one pass; with Optimise the differences are kept and
// coded once their statistics are known. out is first touched after all rows have been read and
// coded.
int32_t EncodeLosslessJpeg(const EncodeRequest& rq, std::vector<uint8_t>& out) {
  if (!rq.Source || rq.Width < 1 || rq.Height < 1 || rq.Width > 65535 || rq.Height > 65535)
    return VK_ERR_INVALID_PARAMETER;
  if (rq.PixelType < 9 || rq.PixelType > 12)
    return VK_ERR_CODEC_38;
  const int32_t comps = rq.PixelType == 12 ? 3 : 1;
  const int32_t precision = rq.PixelType == 10 ? 12 : rq.PixelType == 11 ? 16 : 8;
  // start, half the range (128 for 8 bits), predicts the first sample of the image and of each
  // restart interval, where no earlier sample may be used.
  const int32_t maxValue = (1 << precision) - 1, start = 1 << (precision - 1);
  // Restarts open rows: there every decoder predicts alike.
  const int64_t interval = rq.RestartInterval < 0 ? rq.Width : rq.RestartInterval;
  // An interval must cover whole rows; with width 100, 300 is accepted as three rows and 250 is
  // refused. The upper limit is that of the DRI field.
  if (interval > 65535 || (interval > 0 && interval % rq.Width != 0))
    return VK_ERR_INVALID_PARAMETER;
  const int32_t rowsPerInterval = interval > 0 ? static_cast<int32_t>(interval / rq.Width) : 0;
  const size_t samplesPerRow = static_cast<size_t>(rq.Width) * comps;
  std::vector<uint8_t> row(samplesPerRow * (precision > 8 ? 2 : 1));
  std::vector<int32_t> samples(samplesPerRow), above(comps);
  // With optimised tables the differences (modulo 2^16) wait for the table.
  std::vector<uint16_t> kept;
  if (rq.Optimise)
    kept.reserve(samplesPerRow * rq.Height);
  int64_t counts[257] = {0};
  uint8_t dcTable[16 + 257];
  memcpy(dcTable, kLosslessDcTable, sizeof kLosslessDcTable);
  CodeTables codes;
  int32_t status = 0;
  if (!rq.Optimise && (status = BuildEncodeCodes(dcTable, 17, &codes.dc[0])) != 0)
    return status;
  std::vector<uint8_t> data;
  BitSink sink;
  sink.out = &data;
  auto code = [&](uint16_t d) {
    // Differences are taken modulo 2^16 and read as signed: a 16-bit sample of 65535 predicted as
    // 0 becomes -1, category 1 and not 16.
    const int32_t v = d >= 32768 ? d - 65536 : d;
    const int32_t cat = Category(v);
    const uint32_t* t = codes.dc[0];
    sink.Put(t[2 * cat + 1], static_cast<int32_t>(t[2 * cat]));
    // Category 16 stands for the single value 32768, so no bits follow it.
    if (cat > 0 && cat < 16)
      sink.Put(static_cast<uint32_t>(v < 0 ? v - 1 : v), cat);
  };
  auto restart = [&](int32_t y) {
    sink.Pad();
    data.push_back(0xFF);
    // y is the row that opens an interval. With two rows per interval, row 2 gets marker 0 and row
    // 4 marker 1.
    data.push_back(static_cast<uint8_t>(0xD0 + ((y / rowsPerInterval - 1) & 7)));
  };
  for (int32_t y = 0; y < rq.Height; y++) {
    const int32_t got = rq.Source(rq.Context, y, row.data());
    if (got != 1)
      return got < 0 ? got : VK_ERR_FILE_READ;
    for (size_t i = 0; i < samplesPerRow; i++) {
      int32_t v;
      if (precision > 8) {
        uint16_t w;
        memcpy(&w, row.data() + 2 * i, 2);
        v = w;
      } else {
        v = row[i];
      }
      samples[i] = std::min(v, maxValue);
    }
    const bool opens = y == 0 || (rowsPerInterval && y % rowsPerInterval == 0);
    if (opens && y > 0 && !rq.Optimise)
      restart(y);
    for (int32_t x = 0; x < rq.Width; x++)
      for (int32_t c = 0; c < comps; c++) {
        const size_t at = static_cast<size_t>(x) * comps + c;
        // Left neighbour of the same component, or in the first column the sample above. A row
        // that opens an interval takes start there, so it can be decoded without the rows before
        // it.
        const int32_t predicted = x > 0 ? samples[at - comps] : opens ? start : above[c];
        const uint16_t d = static_cast<uint16_t>(samples[at] - predicted);
        if (rq.Optimise) {
          kept.push_back(d);
          counts[Category(d >= 32768 ? d - 65536 : d)]++;
        } else {
          code(d);
        }
      }
    // Only the first pixel is kept, since the rest of a row is predicted from the left.
    for (int32_t c = 0; c < comps; c++)
      above[c] = samples[c];
  }
  if (rq.Optimise) {
    BuildHuffmanFromCounts(counts, dcTable);
    if ((status = BuildEncodeCodes(dcTable, 17, &codes.dc[0])) != 0)
      return status;
    size_t i = 0;
    for (int32_t y = 0; y < rq.Height; y++) {
      // The kept differences were already formed with these restart rows in mind, so the markers
      // must fall at exactly the same rows.
      if (y > 0 && rowsPerInterval && y % rowsPerInterval == 0)
        restart(y);
      for (size_t k = 0; k < samplesPerRow; k++)
        code(kept[i++]);
    }
  }
  sink.Pad();

  JpegPutMarker(out, 0xD8);
  // Colour samples are R, G, B as they are: an Adobe segment of transform 0
  // says so (JFIF would mean YCbCr). CIELab samples: JFIF and G3FAX.
  if ((comps == 1 || rq.G3Fax) && rq.Jfif)
    JpegWriteJfif(out, rq.DensityUnits, rq.XDensity, rq.YDensity);
  if (comps == 3 && !rq.G3Fax)
    JpegWriteAdobe(out, 0);
  JpegWriteComment(out, rq.Comment, rq.CommentLength);
  if (rq.G3Fax)
    JpegWriteG3Fax(out, rq.XDensity);
  if (interval)
    JpegWriteDri(out, static_cast<int32_t>(interval));
  JpegWriteDht(out, 0, 0, dcTable);
  JpegFrameSpec frame{};
  frame.Width = rq.Width;
  frame.Height = rq.Height;
  frame.Precision = precision;
  frame.Components = comps;
  frame.Lossless = 1;
  int32_t order[3] = {0, 1, 2};
  for (int32_t c = 0; c < comps; c++) {
    frame.H[c] = frame.V[c] = 1;
    frame.ComponentIds[c] = rq.RgbIds ? "RGB"[c] : c + 1;
  }
  // Ss names the predictor (1, the left sample), Al the point transform (0).
  if ((status = JpegWriteSof(out, frame)) != 0 || (status = JpegWriteSos(out, frame, order, comps, 1, 0, 0, 0)) != 0)
    return status;
  out.insert(out.end(), data.begin(), data.end());
  JpegPutMarker(out, 0xD9);
  return 0;
}

// A baseline stream of given quantised coefficients (the lossless
// transforms' output): one scan, tables of the image's own statistics.
int32_t EncodeCoefficientJpeg(const CoefficientFrame& f, std::vector<uint8_t>& out) {
  if (f.Components != 1 && f.Components != 3 && f.Components != 4)
    return VK_ERR_FORMAT;
  if (f.Width < 1 || f.Height < 1 || f.Width > 65535 || f.Height > 65535 || (!f.Blocks && !f.Source) ||
      f.QuantCount < 1 ||
      f.QuantCount > 4)
    return VK_ERR_FORMAT;
  // Component 0 uses table pair 0 and all others share pair 1. The frame's table numbers further
  // down follow the same rule.
  const int32_t tables = f.Components > 1 ? 2 : 1;
  int32_t blockTable[64];
  int32_t blockComponent[64];
  int32_t perMcu = 0;
  for (int32_t c = 0; c < f.Components; c++)
    for (int32_t b = 0; b < f.H[c] * f.V[c]; b++, perMcu++) {
      // Checked before the write, as the sampling factors come from the caller and the arrays hold
      // 64 blocks. Factors 2x2, 1x1, 1x1 give the tables 0, 0, 0, 0, 1, 1.
      if (perMcu >= 64)
        return VK_ERR_FORMAT;
      blockTable[perMcu] = c == 0 ? 0 : 1;
      blockComponent[perMcu] = c;
    }
  // The walk below advances by BlocksPerMcu, so it has to agree with the sampling factors or
  // blocks would go to the wrong component.
  if (perMcu != f.BlocksPerMcu)
    return VK_ERR_FORMAT;
  const int64_t mcus = static_cast<int64_t>(f.McusX) * f.McusY;
  std::unique_ptr<Stats> stats(new Stats());
  memset(stats.get(), 0, sizeof(Stats));
  CodeTables codes;
  BitSink sink;
  std::vector<uint8_t> data;
  data.reserve(f.SizeHint + f.SizeHint / 8);
  sink.out = &data;
  // A value the coder cannot state (a DC difference above category 11, an
  // AC value above 1023, as a sign change of -32768 gives) is refused.
  // The standard's tables code every symbol in one pass; optimised tables
  // take a counting pass first.
  uint8_t dcSpec[2][16 + 257], acSpec[2][16 + 257];
  for (int32_t t = 0; t < 2; t++)
    StandardHuffman(t, dcSpec[t], acSpec[t]);
  // With Optimise a source is asked for every MCU twice, in the same order, and must deliver the
  // same blocks both times; otherwise a symbol without a code could turn up.
  for (int32_t pass = f.Optimise ? 0 : 1; pass < 2; pass++) {
    if (pass == 1) {
      for (int32_t t = 0; t < tables; t++) {
        if (f.Optimise) {
          BuildHuffmanFromCounts(stats->dc[t], dcSpec[t]);
          BuildHuffmanFromCounts(stats->ac[t], acSpec[t]);
        }
        int32_t status;
        if ((status = BuildEncodeCodes(dcSpec[t], 17, &codes.dc[t])) != 0 ||
            (status = BuildEncodeCodes(acSpec[t], 256, &codes.ac[t])) != 0)
          return status;
      }
    }
    int32_t predictors[4] = {0, 0, 0, 0};
    int16_t mcuBlocks[64 * 64];
    for (int64_t m = 0; m < mcus; m++) {
      // Blocks come from memory or from the source (no pointer offset from null).
      const int16_t* b = f.Blocks ? f.Blocks + m * f.BlocksPerMcu * 64 : nullptr;
      // A source takes precedence over Blocks when both are given, and any status but 0 ends the
      // encoding.
      if (f.Source) {
        const int32_t status = f.Source(f.Context, m, mcuBlocks);
        if (status != 0)
          return status;
        b = mcuBlocks;
      }
      for (int32_t k = 0; k < f.BlocksPerMcu; k++, b += 64) {
        int32_t* p = &predictors[blockComponent[k]];
        if (pass == 1) {
          // The DC test needs the running predictor, so it is made right before the block is
          // coded. The AC test folds both limits into one: -1024 + 1023 is -1, which as unsigned
          // is far above 2046. A refusal leaves out untouched.
          uint32_t outside = Category(b[0] - *p) > 11;
          for (int i = 1; i < 64; i++)
            outside |= static_cast<uint32_t>(b[i] + 1023) > 2046u;
          if (outside)
            return VK_ERR_FORMAT;
        }
        CodeBlock(b, p, blockTable[k], pass ? &codes : nullptr, pass ? nullptr : stats.get(), &sink);
      }
    }
  }
  sink.Pad();
  out.reserve(out.size() + data.size() + 1024);
  JpegPutMarker(out, 0xD8);
  // A negative transform means that no Adobe segment is wanted, and JFIF is written instead.
  if (f.AdobeTransform >= 0)
    JpegWriteAdobe(out, f.AdobeTransform);
  else
    JpegWriteJfif(out, f.DensityUnits, f.XDensity, f.YDensity);
  if (f.Segments && f.SegmentBytes)
    out.insert(out.end(), f.Segments, f.Segments + f.SegmentBytes);
  // DQT with 16-bit entries where a step needs them.
  for (int32_t t = 0; t < f.QuantCount; t++) {
    // One step above 255 makes the whole table 16 bits wide, as the width is stated per table.
    bool wide = false;
    for (int k = 0; k < 64; k++)
      wide = wide || f.Quant[t][k] > 255;
    JpegPutMarker(out, 0xDB);
    // The length counts its own two bytes, the byte with width and table number, and the entries:
    // 67 or 131.
    JpegPutWord(out, static_cast<uint32_t>(2 + 1 + (wide ? 128 : 64)));
    out.push_back(static_cast<uint8_t>((wide ? 0x10 : 0) | t));
    for (int k = 0; k < 64; k++) {
      // The entries go out in the order given, so Quant has to be in zig-zag order, as DQT
      // prescribes. Steps outside 1 to 65535 are brought to the nearest limit.
      const int32_t q = f.Quant[t][k] < 1 ? 1 : f.Quant[t][k] > 65535 ? 65535 : f.Quant[t][k];
      if (wide)
        out.push_back(static_cast<uint8_t>(q >> 8));
      out.push_back(static_cast<uint8_t>(q));
    }
  }
  JpegFrameSpec frame{};
  frame.Width = f.Width;
  frame.Height = f.Height;
  frame.Precision = 8;
  frame.Components = f.Components;
  int32_t order[4] = {0, 1, 2, 3};
  for (int32_t c = 0; c < f.Components; c++) {
    frame.H[c] = f.H[c];
    frame.V[c] = f.V[c];
    frame.QuantIndex[c] = f.QuantIndex[c];
    frame.DcIndex[c] = frame.AcIndex[c] = c == 0 ? 0 : 1;
    frame.ComponentIds[c] = f.ComponentIds[c];
  }
  int32_t status = JpegWriteSof(out, frame);
  if (status != 0)
    return status;
  for (int32_t t = 0; t < tables; t++) {
    JpegWriteDht(out, 0, t, dcSpec[t]);
    JpegWriteDht(out, 1, t, acSpec[t]);
  }
  if ((status = JpegWriteSos(out, frame, order, f.Components, 0, 63, 0, 0)) != 0)
    return status;
  out.insert(out.end(), data.begin(), data.end());
  JpegPutMarker(out, 0xD9);
  return 0;
}
