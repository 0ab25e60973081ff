// The bit reader of the entropy decoders and the sequential block decoders
// for 8- and 12-bit samples.
#include <emmintrin.h>

#include "Ici/DctCodec.h"
#include "Swcu/CUBUILD.h"
#include "vkstatus.h"

namespace {

// The reader state is kept in locals while a block decodes. The codec
// holds at most 32 bits; here the buffer is 64 bits wide, and the refills
// of the sequential blocks fill it past 32 bits with bytes that need no
// unstuffing. Those can be handed back to the window, so the state stored
// is the one refills to 32 bits would leave.
struct BitState {
  uint64_t buffer;
  int32_t count;
  int32_t free;  // of 64 bits
  uint8_t* cursor;
  uint8_t* end;
  int32_t marker;
  int32_t input;
  int32_t plain = 0;  // the last bytes loaded that were neither 0xFF nor behind a window change

  explicit BitState(const DctCodec* c)
      : buffer(static_cast<uint64_t>(c->BitBuffer) << 32), count(c->DecBitCount), free(c->DecBitsFree + 32),
        cursor(c->ByteCursor), end(c->ByteEnd), marker(c->MarkerSeen), input(c->InputState) {}

  // The first 32 bits.
  uint32_t Top() const { return static_cast<uint32_t>(buffer >> 32); }

  void Store(DctCodec* c) {
    if (count > 32) {
      // Whole bytes beyond the least count of at least 25 go back: a
      // 32-bit fill leaves no more than 32 bits, so they are plain ones.
      int32_t back = (count - 25) >> 3;
      back = back < plain ? back : plain;
      cursor -= back;
      count -= 8 * back;
      free += 8 * back;
      plain -= back;
      buffer &= ~uint64_t{0} << (64 - count);
    }
    c->BitBuffer = Top();
    c->DecBitCount = count;
    c->DecBitsFree = free - 32;
    c->ByteCursor = cursor;
    c->ByteEnd = end;
    c->MarkerSeen = marker;
    c->InputState = input;
  }

  // n is at most 32: a code, a magnitude, or both.
  void Take(int32_t n) {
    buffer <<= n;
    count -= n;
    free += n;
  }

  // One byte below the loaded bits.
  void Load(uint8_t b) {
    free -= 8;
    buffer |= static_cast<uint64_t>(b) << free;
    count += 8;
  }
};

int32_t FetchWindow(DctCodec* c, BitState& s) {
  c->ByteCursor = s.cursor;
  c->ByteEnd = s.end;
  int32_t status = c->LoadNextWindow();
  if (status != 0)
    return status;
  s.cursor = c->ByteCursor;
  s.end = c->ByteEnd;
  s.input = c->InputState;
  return 0;
}

// Loads whole bytes until at most 7 bits are free, stopping at a marker or
// the end of the input.
int32_t Refill(DctCodec* c, BitState& s) {
  while (s.free > 39 && !s.marker) {
    s.plain = 0;
    if (s.cursor == s.end) {
      if (s.input == 1)
        return 0;
      int32_t status = FetchWindow(c, s);
      if (status != 0)
        return status;
      if (s.cursor == s.end)
        return 0;
    }
    uint8_t b = *s.cursor++;
    if (b == 0xFF) {
      if (s.cursor == s.end) {
        if (s.input == 1)
          return 0;  // a last lone 0xFF is dropped
        int32_t status = FetchWindow(c, s);
        if (status != 0)
          return status;
        if (s.cursor == s.end)
          return 0;
      }
      uint8_t next = *s.cursor;
      if (next == 0x00) {
        s.cursor++;
      } else if (next == 0xFF) {
        if (s.cursor + 1 < s.end && s.cursor[1] == 0x00)
          s.cursor += 2;
      } else {
        s.marker = 1;  // the cursor stays on the marker code
        return 0;
      }
    }
    s.Load(b);
    if (s.cursor == s.end && s.input != 1) {
      int32_t status = FetchWindow(c, s);
      if (status != 0)
        return status;
    }
  }
  return 0;
}

// Without per-byte window tests while a refill cannot run out of the window:
// at most four data bytes of up to three stream bytes each, and one look-ahead.
inline int32_t RefillFast(DctCodec* c, BitState& s) {
  if (s.free <= 39 || s.marker)
    return 0;
  if (s.end - s.cursor < 16)
    return Refill(c, s);
  // Whole bytes at once when none of the next four is 0xFF.
  uint32_t word = (static_cast<uint32_t>(s.cursor[0]) << 24) | (s.cursor[1] << 16) | (s.cursor[2] << 8) | s.cursor[3];
  if ((((~word) - 0x01010101u) & word & 0x80808080u) == 0) {
    int32_t n = (s.free - 32) >> 3;
    s.free -= 8 * n;
    s.buffer |= static_cast<uint64_t>(word >> (32 - 8 * n)) << s.free;
    s.count += 8 * n;
    s.cursor += n;
    s.plain += n;
    return 0;
  }
  while (s.free > 39) {
    uint8_t b = *s.cursor++;
    s.plain = b == 0xFF ? 0 : s.plain + 1;
    if (b == 0xFF) {
      uint8_t next = *s.cursor;
      if (next == 0x00) {
        s.cursor++;
      } else if (next == 0xFF) {
        if (s.cursor[1] == 0x00)
          s.cursor += 2;
      } else {
        s.marker = 1;
        return 0;
      }
    }
    s.Load(b);
  }
  return 0;
}

// The sequential blocks' refill: up to 64 bits while the next eight bytes
// hold no 0xFF, else as RefillFast.
inline int32_t RefillWide(DctCodec* c, BitState& s) {
  if (s.free <= 7 || s.marker)
    return 0;
  if (s.end - s.cursor >= 16) {
    uint64_t word = 0;
    for (int i = 0; i < 8; i++)
      word = word << 8 | s.cursor[i];
    if ((((~word) - 0x0101010101010101ull) & word & 0x8080808080808080ull) == 0) {
      const int32_t n = s.free >> 3;
      s.free -= 8 * n;
      s.buffer |= (word >> (64 - 8 * n)) << s.free;
      s.count += 8 * n;
      s.cursor += n;
      s.plain += n;
      return 0;
    }
  }
  return RefillFast(c, s);
}

// The run of a run-and-value entry that stands for the end of the block.
constexpr int32_t kRunEndOfBlock = 64;

inline uint32_t Lookup(const uint32_t* table, int32_t width, uint32_t buffer) {
  uint32_t e = table[buffer >> (32 - width)];
  if (e & kDecodeLink) {
    uint32_t index = (1u << width) + ((e & 0x7FF) << (16 - width)) + ((buffer >> 16) & ((1u << (16 - width)) - 1));
    e = table[index & 0xFFFF];
  }
  return e;
}

inline int32_t Extend(uint32_t v, int32_t s) {
  return v >= (1u << (s - 1)) ? static_cast<int32_t>(v) : static_cast<int32_t>(v) - (1 << s) + 1;
}

// Natural positions of zig-zag positions 0 to 79: a run past the block's
// end (at most 15 beyond it) lands on its last coefficient without a test.
struct PaddedNaturalOrder {
  uint8_t at[80];
  PaddedNaturalOrder() {
    for (int32_t k = 0; k < 80; k++)
      at[k] = kZigZagToNatural[k < 64 ? k : 63];
  }
};
const PaddedNaturalOrder kPaddedNatural;

template <bool kFast, bool kTwelve, bool kNatural = false>
int32_t DecodeBlockT(DctCodec* c, int16_t* block, int32_t* predictor, const uint32_t* dcTable,
                     const uint32_t* acTable, const uint32_t* runValues = nullptr) {
  BitState s(c);
  auto refill = [&]() -> int32_t { return kFast ? RefillFast(c, s) : Refill(c, s); };
  // A run past the block's end lands on its last coefficient, as libjpeg
  // decodes such data: damaged bits still give a picture.
  auto at = [](int32_t k) -> int32_t { return kNatural ? kPaddedNatural.at[k] : k > 63 ? 63 : k; };
  // Code and magnitude come from the buffer together when it holds both;
  // otherwise the code is taken and the buffer refilled first.
  auto magnitude = [&](int32_t length, int32_t size, int32_t* value) -> int32_t {
    if (length + size > s.count) {
      s.Take(length);
      int32_t status = refill();
      if (status != 0)
        return status;
      length = 0;
    }
    uint32_t bits = size ? static_cast<uint32_t>((s.buffer << length) >> (64 - size)) : 0;
    *value = size ? Extend(bits, size) : 0;
    s.Take(length + size);
    return 0;
  };

  uint32_t e = Lookup(dcTable, kDecodeLookupDc, s.Top());
  int32_t size = static_cast<int32_t>(e & 0xFF);
  if ((e & kDecodeNoCode) || size > (kTwelve ? 16 : 15))
    return VK_ERR_CODEC_DAMAGED;
  int32_t difference = 0;
  int32_t status = magnitude(static_cast<int32_t>(e >> 8) & 0xFF, size, &difference);
  if (status != 0)
    return status;
  *predictor = static_cast<int32_t>(static_cast<uint32_t>(*predictor) + static_cast<uint32_t>(difference));
  block[0] = static_cast<int16_t>(static_cast<uint16_t>(*predictor));
  // Within the block the buffer is refilled only below 16 bits (a code's
  // longest); the refill at its end, or before damage is reported, leaves
  // the reader as a refill after every code would.
  auto refillLow = [&]() -> int32_t { return s.count >= 16 ? 0 : kFast ? RefillWide(c, s) : Refill(c, s); };
  if ((status = refillLow()) != 0)
    return status;
  for (int32_t k = 1; k <= 63;) {
    if (kFast && runValues) {
      // The codes the run-and-value table holds, with the buffer and its
      // count in registers (the reader is written back around refills).
      // Bits past the loaded ones are zeros in the buffer as the refill
      // leaves it, so the value is what the two-step path would extract.
      uint64_t buffer = s.buffer;
      int32_t count = s.count;
      auto writeBack = [&]() {
        s.free += s.count - count;
        s.count = count;
        s.buffer = buffer;
      };
      bool ended = false;
      while (k <= 63) {
        const uint32_t f = runValues[buffer >> (64 - kDecodeLookupAc)];
        if (f == 0)
          break;
        const int32_t n = static_cast<int32_t>(f & 0xFF);
        buffer <<= n;
        count -= n;
        const int32_t run = static_cast<int32_t>((f >> 8) & 0xFF);
        if (run == kRunEndOfBlock) {
          ended = true;
          break;
        }
        block[at(k + run)] = static_cast<int16_t>(static_cast<uint16_t>(f >> 16));
        k += run + 1;
        if (count < 16) {
          writeBack();
          if ((status = RefillWide(c, s)) != 0)
            return status;
          buffer = s.buffer;
          count = s.count;
        }
      }
      writeBack();
      if (ended || k > 63)
        break;
    }
    e = Lookup(acTable, kDecodeLookupAc, s.Top());
    if (e & kDecodeNoCode) {
      if ((status = refill()) != 0)
        return status;
      s.Store(c);
      return VK_ERR_CODEC_DAMAGED;
    }
    int32_t length = static_cast<int32_t>(e >> 8) & 0xFF;
    int32_t symbol = static_cast<int32_t>(e & 0xFF);
    if (symbol == 0) {
      s.Take(length);
      break;
    }
    int32_t run = symbol >> 4;
    size = symbol & 0x0F;
    if (size != 0) {
      int32_t value = 0;
      if (length + size <= s.count) {
        uint32_t bits = static_cast<uint32_t>((s.buffer << length) >> (64 - size));
        value = Extend(bits, size);
        s.Take(length + size);
      } else if ((status = magnitude(length, size, &value)) != 0) {
        return status;
      }
      block[at(k + run)] = static_cast<int16_t>(value);
      k += run + 1;
    } else {
      s.Take(length);
      k += 16;
    }
    if ((status = refillLow()) != 0)
      return status;
  }
  if ((status = refill()) != 0)
    return status;
  s.Store(c);
  return 0;
}

}  // namespace

int32_t DctCodec::RefillBits() {
  BitState s(this);
  int32_t status = Refill(this, s);
  if (status == 0)
    s.Store(this);
  return status;
}

int32_t DctCodec::SkipBits(int32_t count) {
  BitState s(this);
  while (count > 16) {
    s.Take(16);
    count -= 16;
  }
  s.Take(count);
  int32_t status = Refill(this, s);
  if (status == 0)
    s.Store(this);
  return status;
}

int32_t DctCodec::DecodeBlockNatural(int16_t* block, int32_t* predictor, const uint32_t* dcTable,
                                     const uint32_t* acTable, const uint32_t* runValues) {
  return DecodeBlockT<true, false, true>(this, block, predictor, dcTable, acTable, runValues);
}

void BuildAcRunValues(const uint32_t* acTable, uint32_t* runValues) {
  constexpr int32_t width = kDecodeLookupAc;
  for (uint32_t i = 0; i < (1u << width); i++) {
    runValues[i] = 0;
    const uint32_t e = acTable[i];
    if (e & (kDecodeLink | kDecodeNoCode))
      continue;
    const int32_t length = static_cast<int32_t>(e >> 8) & 0xFF, symbol = static_cast<int32_t>(e & 0xFF);
    const int32_t run = symbol >> 4, size = symbol & 0x0F;
    if (symbol == 0) {
      runValues[i] = static_cast<uint32_t>(kRunEndOfBlock) << 8 | static_cast<uint32_t>(length);
    } else if (size != 0 && length + size <= width) {
      const uint32_t bits = (i >> (width - length - size)) & ((1u << size) - 1);
      const uint32_t value = static_cast<uint16_t>(static_cast<int16_t>(Extend(bits, size)));
      runValues[i] = value << 16 | static_cast<uint32_t>(run) << 8 | static_cast<uint32_t>(length + size);
    }
  }
}

int32_t DctCodec::DecodeBlock12(int16_t* block, int32_t* predictor, const uint32_t* dcTable,
                                const uint32_t* acTable) {
  return DecodeBlockT<false, true>(this, block, predictor, dcTable, acTable);
}

// Progressive scans (the first scans and the refinement scans) and the
// lossless difference decoder. A code no table entry begins is -37; no
// coefficient position leaves the block.
namespace {

// Whole words where the window holds them, as the sequential decoder.
inline int32_t EnsureBits(DctCodec* c, BitState& s, int32_t n) {
  return s.count < n ? RefillFast(c, s) : 0;
}

// n (1 to 16) bits as an unsigned number; zeros past the data.
inline int32_t GetBits(DctCodec* c, BitState& s, int32_t n, uint32_t* value) {
  int32_t status = EnsureBits(c, s, n);
  if (status != 0)
    return status;
  *value = static_cast<uint32_t>(s.buffer >> (64 - n));
  s.Take(n);
  return 0;
}

// The symbol of the next code: 0 or -37 for a pattern no code begins.
inline int32_t NextSymbol(DctCodec* c, BitState& s, const uint32_t* table, int32_t width, int32_t* symbol) {
  int32_t status = EnsureBits(c, s, 16);
  if (status != 0)
    return status;
  uint32_t e = Lookup(table, width, s.Top());
  if (e & kDecodeNoCode)
    return VK_ERR_CODEC_DAMAGED;
  int32_t length = static_cast<int32_t>(e >> 8) & 0xFF;
  if (length < 1 || length > 16)
    return VK_ERR_CODEC_DAMAGED;
  s.Take(length);
  *symbol = static_cast<int32_t>(e & 0xFF);
  return 0;
}

inline int32_t SignedBits(DctCodec* c, BitState& s, int32_t size, int32_t* value) {
  if (size == 0) {
    *value = 0;
    return 0;
  }
  uint32_t bits = 0;
  int32_t status = GetBits(c, s, size, &bits);
  if (status == 0)
    *value = Extend(bits, size);
  return status;
}

// The buffer and its count in registers for the bit-by-bit scans; the
// reader state is written back around refills and at the end.
struct RegisterBits {
  DctCodec* c;
  BitState& s;
  uint64_t buffer;
  int32_t count;

  RegisterBits(DctCodec* codec, BitState& state) : c(codec), s(state), buffer(state.buffer), count(state.count) {}

  void WriteBack() {
    s.free += s.count - count;
    s.count = count;
    s.buffer = buffer;
  }

  // At least n (up to 16) bits, or all the data have.
  int32_t Ensure(int32_t n) {
    if (count >= n)
      return 0;
    WriteBack();
    const int32_t status = RefillWide(c, s);
    buffer = s.buffer;
    count = s.count;
    return status;
  }

  // n (1 to 16) bits taken; zeros past the data.
  uint32_t Take(int32_t n) {
    const uint32_t v = static_cast<uint32_t>(buffer >> (64 - n));
    buffer <<= n;
    count -= n;
    return v;
  }

  int32_t Bits(int32_t n, uint32_t* value) {
    const int32_t status = Ensure(n);
    *value = Take(n);
    return status;
  }

  // The symbol of the next code: 0, or -37 for a pattern no code begins.
  int32_t Symbol(const uint32_t* table, int32_t width, int32_t* symbol) {
    const int32_t status = Ensure(16);
    if (status != 0)
      return status;
    const uint32_t e = Lookup(table, width, static_cast<uint32_t>(buffer >> 32));
    const int32_t length = static_cast<int32_t>(e >> 8) & 0xFF;
    if ((e & kDecodeNoCode) || length < 1 || length > 16)
      return VK_ERR_CODEC_DAMAGED;
    Take(length);
    *symbol = static_cast<int32_t>(e & 0xFF);
    return 0;
  }

  // A magnitude of size bits (0 to 16) with its sign.
  int32_t Signed(int32_t size, int32_t* value) {
    if (size == 0) {
      *value = 0;
      return 0;
    }
    uint32_t bits = 0;
    const int32_t status = Bits(size, &bits);
    *value = Extend(bits, size);
    return status;
  }
};

int32_t FirstScanBlock(DctCodec* c, BitState& state, int16_t* block, int32_t* predictor, const uint32_t* dcTable,
                       const uint32_t* acTable) {
  RegisterBits b(c, state);
  const int32_t al = c->ScanAl, se = c->ScanSe > 63 ? 63 : c->ScanSe;
  int32_t status;
  if (c->ScanSs == 0) {
    int32_t size = 0, difference = 0;
    if ((status = b.Symbol(dcTable, kDecodeLookupDc, &size)) != 0)
      return status;
    if (size > 15)
      return VK_ERR_CODEC_DAMAGED;
    if ((status = b.Signed(size, &difference)) != 0)
      return status;
    *predictor = static_cast<int32_t>(static_cast<uint32_t>(*predictor) + static_cast<uint32_t>(difference));
    block[0] = static_cast<int16_t>(static_cast<uint32_t>(*predictor) << al);
    b.WriteBack();
    if (se == 0)
      return 0;
  }
  if (c->EobRun > 0) {
    c->EobRun--;
    return 0;
  }
  for (int32_t k = c->ScanSs == 0 ? 1 : c->ScanSs; k <= se;) {
    int32_t rs = 0;
    if ((status = b.Symbol(acTable, kDecodeLookupAc, &rs)) != 0)
      return status;
    const int32_t r = rs >> 4, size = rs & 0x0F;
    if (size != 0) {
      k += r;
      int32_t value = 0;
      if ((status = b.Signed(size, &value)) != 0)
        return status;
      // Past the block's end: its last coefficient, as in sequential blocks.
      block[k > 63 ? 63 : k] = static_cast<int16_t>(static_cast<uint32_t>(value) << al);
      k++;
    } else if (r == 15) {
      k += 16;
    } else {
      uint32_t extra = 0;
      if (r > 0 && (status = b.Bits(r, &extra)) != 0)
        return status;
      c->EobRun = static_cast<int32_t>((1u << r) + extra) - 1;
      break;
    }
  }
  b.WriteBack();
  return 0;
}

// Bit k set where coefficient k is not zero.
inline uint64_t NonZeroMask(const int16_t* block) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int i = 0; i < 4; i++) {
    const __m128i a = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), zero);
    const __m128i b = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8)), zero);
    const uint32_t zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
    mask |= static_cast<uint64_t>(~zeros & 0xFFFF) << (16 * i);
  }
  return mask;
}

// Positions lo to hi (lo up to 64, hi up to 63).
inline uint64_t Positions(int32_t lo, int32_t hi) {
  if (lo > hi)
    return 0;
  const uint64_t below = hi >= 63 ? ~uint64_t{0} : (uint64_t{1} << (hi + 1)) - 1;
  return below & (~uint64_t{0} << lo);
}

int32_t RefineScanBlock(DctCodec* c, BitState& state, int16_t* block, const uint32_t* acTable) {
  RegisterBits b(c, state);
  const int32_t plus = 1 << c->ScanAl, minus = -plus;
  const int32_t se = c->ScanSe > 63 ? 63 : c->ScanSe;
  int32_t status;
  int32_t k = c->ScanSs;
  // The correction bits of the coefficients with a history among the
  // positions of mask, in order.
  auto correct = [&](uint64_t mask) -> int32_t {
    for (; mask != 0; mask &= mask - 1) {
      int16_t* coefficient = block + __builtin_ctzll(mask);
      uint32_t bit = 0;
      const int32_t st = b.Bits(1, &bit);
      if (st != 0)
        return st;
      if (bit && (*coefficient & plus) == 0)
        *coefficient = static_cast<int16_t>(*coefficient + (*coefficient >= 0 ? plus : minus));
    }
    return 0;
  };
  if (k == 0) {
    uint32_t bit = 0;
    if ((status = b.Bits(1, &bit)) != 0)
      return status;
    if (bit)
      block[0] = static_cast<int16_t>(block[0] | plus);
    b.WriteBack();
    if (se == 0)
      return 0;
    k = 1;
  }
  // Which coefficients have a history: those set by earlier scans (the ones
  // this scan sets lie behind k from then on).
  const uint64_t history = NonZeroMask(block);
  if (c->EobRun == 0) {
    for (; k <= se; k++) {
      int32_t rs = 0;
      if ((status = b.Symbol(acTable, kDecodeLookupAc, &rs)) != 0)
        return status;
      int32_t r = rs >> 4, size = rs & 0x0F, value = 0;
      if (size != 0) {
        if (size != 1)
          return VK_ERR_CODEC_62;
        uint32_t bit = 0;
        if ((status = b.Bits(1, &bit)) != 0)
          return status;
        value = bit ? plus : minus;
      } else if (r != 15) {
        uint32_t extra = 0;
        if (r > 0 && (status = b.Bits(r, &extra)) != 0)
          return status;
        c->EobRun = static_cast<int32_t>((1u << r) + extra);
        break;
      }
      // Past the coefficients that have a history, taking their correction
      // bits, up to the r-th zero one (or past the band).
      uint64_t zeros = ~history & Positions(k, se);
      for (; r > 0 && zeros != 0; r--)
        zeros &= zeros - 1;
      const int32_t to = zeros != 0 ? __builtin_ctzll(zeros) : se + 1;
      if ((status = correct(history & Positions(k, to - 1))) != 0)
        return status;
      k = to;
      // A run past the band lands on the block's last coefficient, as in
      // libjpeg, so damaged scans decode to its picture.
      if (value != 0)
        block[k <= 63 ? k : 63] = static_cast<int16_t>(value);
    }
  }
  if (c->EobRun > 0) {
    if ((status = correct(history & Positions(k, se))) != 0)
      return status;
    c->EobRun--;
  }
  b.WriteBack();
  return 0;
}

}  // namespace

int32_t DctCodec::DecodeFirstScanBlock(int16_t* block, int32_t* predictor, const uint32_t* dcTable,
                                       const uint32_t* acTable) {
  BitState s(this);
  int32_t status = FirstScanBlock(this, s, block, predictor, dcTable, acTable);
  if (status == 0)
    s.Store(this);
  return status;
}

int32_t DctCodec::DecodeRefineScanBlock(int16_t* block, const uint32_t* acTable) {
  BitState s(this);
  int32_t status = RefineScanBlock(this, s, block, acTable);
  if (status == 0)
    s.Store(this);
  return status;
}

int32_t DctCodec::DecodeLosslessDifference(int32_t* difference, const uint32_t* table) {
  BitState s(this);
  int32_t size = 0;
  int32_t status = NextSymbol(this, s, table, kDecodeLookupDc, &size);
  if (status != 0)
    return status;
  if (size > 16)
    return VK_ERR_CODEC_DAMAGED;
  if (size == 16) {
    *difference = 32768;
  } else if ((status = SignedBits(this, s, size, difference)) != 0) {
    return status;
  }
  s.Store(this);
  return 0;
}

namespace {

// Pixels of kComponents samples, each whole or not at all: a pixel that
// meets anything unusual leaves the reader as it found it. Refills cannot
// reach the window's end while more than 96 bytes remain (a pixel of three
// samples takes at most 81 bits, each byte at most three stream bytes), so
// the saved reader state stays valid.
template <int kComponents>
int32_t LeftPredictedRun(DctCodec* c, int32_t* const* lines, const uint32_t* const* tables, int64_t from,
                         int64_t end, uint32_t mask, int64_t* reached) {
  BitState s(c);
  int64_t x = from;
  for (; x < end; x++) {
    if (s.marker || s.end - s.cursor < 96)
      break;
    RefillFast(c, s);
    if (s.marker || s.count <= 0)
      break;
    const BitState kept = s;
    int32_t difference[kComponents];
    bool plain = true;
    for (int ci = 0; ci < kComponents && plain; ci++) {
      if (s.count < 16)
        RefillFast(c, s);
      const uint32_t e = Lookup(tables[ci], kDecodeLookupDc, s.Top());
      const int32_t length = static_cast<int32_t>(e >> 8) & 0xFF, size = static_cast<int32_t>(e & 0xFF);
      if (s.marker || (e & kDecodeNoCode) || length < 1 || length > 16 || size > 15) {
        plain = false;
        break;
      }
      if (length + size > s.count) {
        s.Take(length);
        RefillFast(c, s);
        if (s.marker || size > s.count) {
          plain = false;
          break;
        }
        difference[ci] = size ? Extend(static_cast<uint32_t>(s.buffer >> (64 - size)), size) : 0;
        s.Take(size);
      } else {
        difference[ci] = size ? Extend(static_cast<uint32_t>((s.buffer << length) >> (64 - size)), size) : 0;
        s.Take(length + size);
      }
    }
    if (!plain) {
      s = kept;
      break;
    }
    for (int ci = 0; ci < kComponents; ci++)
      lines[ci][x] = static_cast<int32_t>(static_cast<uint32_t>(lines[ci][x - 1] + difference[ci]) & mask);
  }
  s.Store(c);
  *reached = x;
  return 0;
}

}  // namespace

int32_t DctCodec::DecodeLosslessLine8(int32_t* const* lines, const uint32_t* const* tables, int64_t from,
                                      int64_t end, uint32_t mask, int64_t* reached) {
  return LeftPredictedRun<1>(this, lines, tables, from, end, mask, reached);
}

int32_t DctCodec::DecodeLosslessLine16(int32_t* const* lines, const uint32_t* const* tables, int64_t from,
                                       int64_t end, uint32_t mask, int64_t* reached) {
  return LeftPredictedRun<1>(this, lines, tables, from, end, mask, reached);
}

int32_t DctCodec::DecodeLosslessLineBgr(int32_t* const* lines, const uint32_t* const* tables, int64_t from,
                                        int64_t end, uint32_t mask, int64_t* reached) {
  return LeftPredictedRun<3>(this, lines, tables, from, end, mask, reached);
}
