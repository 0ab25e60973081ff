// Decode colour conversion in fixed point: luminance with six fractional
// bits plus chroma additions from tables, then packed per pixel code.
#include "Swcu/CUCOLOR.h"

#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>
#include <math.h>
#include <string.h>

#include "Ici/DctCodec.h"
#include "Swcu/CUCMYK.h"

// Turns the decoded blocks of one MCU into pixel rows. ChooseDecodeConverter picks a converter
// from layout and flags, and the caller then hands it the blocks and row pointers. Samples carry
// 256 units per level around zero; a converter finds them through McuSampler or an equivalent
// split of the address, brings them to output levels and mostly leaves the writing to Pack. YCbCr
// has direct loops for pixel codes 3 and 4, one of them on SIMD lanes. These loops share their
// arithmetic with the general one, so a change of rounding must go into both DecodeChromaTables
// and ChromaSumsEight.
const uint8_t kDitherMatrix[8][8] = {
    {0, 128, 32, 160, 8, 136, 40, 168},   {192, 64, 224, 96, 200, 72, 232, 104},
    {48, 176, 16, 144, 56, 184, 24, 152}, {236, 112, 208, 80, 244, 120, 216, 88},
    {12, 140, 44, 172, 4, 132, 36, 164},  {204, 76, 232, 108, 196, 68, 228, 100},
    {60, 188, 28, 156, 52, 180, 20, 148}, {248, 124, 220, 92, 240, 116, 212, 84},
};

// The VGA colours, indexed by red 1, green 2, blue 4, bright 8.
const uint8_t kStandardPalette16[16][4] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
};

// Built on the first call as a function-local static, which C++ initialises once even when threads
// race for it.
const ChromaTables& DecodeChromaTables() {
  static const ChromaTables tables = [] {
    ChromaTables t;
    // 16-bit factors of 1.402, 1.772, 0.34414 and 0.71414; arithmetic
    // shifts floor, so a whole-level chroma gives round(factor x chroma).
    for (int i = 0; i < 1024; i++) {
      // The index is a ten-bit two's complement count of quarter levels: 40 means +10 levels, 1023
      // means minus one quarter.
      const int32_t quarters = i < 512 ? i : i - 1024;
      // Quarters times a 16-bit factor are 1/262144 of a level, so the shift by 12 leaves 1/64.
      // For +10 levels, 116130 * 40 >> 12 is 1134, plus 32 is 1166, and 1166 >> 6 is 18, the
      // rounded 17.72.
      t.blue[i] = static_cast<int16_t>(((116130 * quarters) >> 12) + 32);
      t.red[i] = static_cast<int16_t>(((91881 * quarters) >> 12) + 32);
      // The rounding half (1 << 17, or 32 after the shift) sits in the Cb part alone, so the sum
      // of both parts rounds once. The parts stay unshifted because flooring each separately could
      // lose a unit.
      t.greenCb[i] = -22554 * quarters + (1 << 17);
      t.greenCr[i] = -46802 * quarters;
    }
    return t;
  }();
  return tables;
}

namespace {

// The functions marked with a target attribute use instructions the processor may lack, so calls
// to them must stay behind these two flags.
const bool kHaveSsse3 = __builtin_cpu_supports("ssse3");
const bool kHaveSse41 = __builtin_cpu_supports("sse4.1");

// The chroma sums of eight chroma columns (blue, green, red), as
// DecodeChromaTables' entries give them: the tables' products and shifts
// on lanes (a chroma value's ten bits from bit 6, sign-extended, are its
// table index's quarters).
__attribute__((target("sse4.1"))) void ChromaSumsEight(const int32_t* blue, const int32_t* red, int32_t (*sums)[8]) {
  const __m128i half = _mm_set1_epi32(32), bias = _mm_set1_epi32(1 << 17);
  for (int32_t h = 0; h < 2; h++) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + 4 * h));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + 4 * h));
    // The left shift drops what lies above bit 15, and the arithmetic shift by 22 brings bit 6
    // down to bit 0 with its sign: 2560 becomes 40 and -64 becomes -1.
    const __m128i qb = _mm_srai_epi32(_mm_slli_epi32(b, 16), 22), qr = _mm_srai_epi32(_mm_slli_epi32(r, 16), 22);
    const __m128i sb = _mm_add_epi32(_mm_srai_epi32(_mm_mullo_epi32(qb, _mm_set1_epi32(116130)), 12), half);
    const __m128i sr = _mm_add_epi32(_mm_srai_epi32(_mm_mullo_epi32(qr, _mm_set1_epi32(91881)), 12), half);
    // Both products and the bias are added before the single shift, as in the scalar sum, or some
    // columns would differ by one unit.
    const __m128i sg = _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(_mm_mullo_epi32(qb, _mm_set1_epi32(-22554)), bias),
                                                    _mm_mullo_epi32(qr, _mm_set1_epi32(-46802))),
                                      12);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[0][4 * h]), sb);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[1][4 * h]), sg);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&sums[2][4 * h]), sr);
  }
}

// Sixteen pixels of three planes as 48 bytes of B, G, R triples: output
// vector v takes byte i from plane (16v + i) mod 3, pixel (16v + i) / 3.
alignas(16) const int8_t kInterleavePick[9][16] = {
    {0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128, -128, 5},
    {-128, 0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128, -128},
    {-128, -128, 0, -128, -128, 1, -128, -128, 2, -128, -128, 3, -128, -128, 4, -128},
    {-128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128, 10, -128},
    {5, -128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128, 10},
    {-128, 5, -128, -128, 6, -128, -128, 7, -128, -128, 8, -128, -128, 9, -128, -128},
    {-128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15, -128, -128},
    {-128, -128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15, -128},
    {10, -128, -128, 11, -128, -128, 12, -128, -128, 13, -128, -128, 14, -128, -128, 15}};

// The planes must be 16-byte aligned for the aligned loads; out may have any alignment but must
// have room for 48 bytes.
__attribute__((target("ssse3"))) void InterleaveSixteen(const uint8_t (*planes)[16], uint8_t* out) {
  const __m128i p[3] = {_mm_load_si128(reinterpret_cast<const __m128i*>(planes[0])),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(planes[1])),
                        _mm_load_si128(reinterpret_cast<const __m128i*>(planes[2]))};
  for (int32_t v = 0; v < 3; v++) {
    __m128i word = _mm_setzero_si128();
    // A pick of -128 makes the shuffle write zero, so the three shuffled planes can be merged with
    // OR. Output byte 16, for example, is green of pixel 5: vector 1, plane 1, first pick 5.
    for (int32_t k = 0; k < 3; k++)
      word = _mm_or_si128(word, _mm_shuffle_epi8(p[k], _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                          kInterleavePick[3 * v + k]))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * v), word);
  }
}

// Takes 1/64 levels with the rounding half already added. The upper limit is needed even for plain
// luminance: 16383 + 32 would shift to 256.
inline int32_t Level(int32_t sum) { return sum < 0 ? 0 : sum >= 16384 ? 255 : sum >> 6; }
// Scales to 64 units per level and moves zero to level 128: -7168 becomes -1792 + 8192 = 6400,
// which is level 100. The mask wraps a sample outside the signed 16-bit range instead of limiting
// it.
inline int32_t Y14(int32_t v) { return ((v >> 2) + 8192) & 16383; }
inline int32_t Clamp8(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Writes pixel x of a row in the codec's pixel code.
inline void Pack(int32_t code, bool colour, int32_t b, int32_t g, int32_t r, int32_t threshold, uint8_t* row,
                 int32_t x) {
  // A code without a case here leaves the row untouched.
  switch (code) {
  case 1:
    if (!colour) {
      row[x] = static_cast<uint8_t>(g);
    } else {
      // Thresholds run from 0 to 252, so the dither offset runs from -16 to 15, about half of the
      // 32-level step of red and green.
      int32_t e = (threshold >> 3) - 16;
      int32_t r2 = Clamp8(r + e), g2 = Clamp8(g + e), b2 = Clamp8(b + e);
      // Three bits of red, three of green, two of blue. With a zero offset, 200, 100, 50 (R, G, B)
      // gives 0xC0 | 0x0C | 0 = 0xCC.
      row[x] = static_cast<uint8_t>((r2 & 0xE0) | ((g2 >> 3) & 0x1C) | (b2 >> 6));
    }
    break;
  case 2: {
    // Five bits per colour with blue lowest and the top bit clear, stored low byte first.
    uint32_t word = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    row[2 * x] = static_cast<uint8_t>(word);
    row[2 * x + 1] = static_cast<uint8_t>(word >> 8);
    break;
  }
  case 3:
    row[3 * x] = static_cast<uint8_t>(b), row[3 * x + 1] = static_cast<uint8_t>(g),
    row[3 * x + 2] = static_cast<uint8_t>(r);
    break;
  case 4:
    // The fourth byte keeps whatever the caller's row held.
    row[4 * x] = static_cast<uint8_t>(b), row[4 * x + 1] = static_cast<uint8_t>(g),
    row[4 * x + 2] = static_cast<uint8_t>(r);
    break;
  case 10: {
    int32_t nibble;
    if (!colour) {
      nibble = threshold < g ? 15 : 0;
    } else {
      // The bits index kStandardPalette16. Adding 8 to a non-zero value selects the bright half,
      // while black stays 0. The comparison is strict, so level 0 is never lit and 255 is lit at
      // any threshold.
      nibble = (threshold < r ? 1 : 0) | (threshold < g ? 2 : 0) | (threshold < b ? 4 : 0);
      if (nibble)
        nibble += 8;
    }
    // The even pixel takes the low nibble and clears the high one, so pixels must be written left
    // to right or the odd neighbour would be lost.
    if (x & 1)
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & 0x0F) | (nibble << 4));
    else
      row[x >> 1] = static_cast<uint8_t>(nibble);
    break;
  }
  default:
    break;
  }
}

// Sample (x, y) of component c of an MCU, replicated from its sampling.
struct McuSampler {
  const int32_t* blocks;
  int32_t offset[4];
  int32_t h[4], v[4];
  int32_t hmax, vmax;

  // Lays out the component offsets within the MCU. Absent components and zero sampling factors
  // count as 1, and the maxima start at 1, so At never divides by zero.
  McuSampler(const DctCodec* codec, const int32_t* b) : blocks(b), hmax(1), vmax(1) {
    int32_t count = codec->ComponentsInFrame;
    int32_t at = 0;
    for (int c = 0; c < 4; c++) {
      h[c] = c < count && codec->HSampling[c] > 0 ? codec->HSampling[c] : 1;
      v[c] = c < count && codec->VSampling[c] > 0 ? codec->VSampling[c] : 1;
      offset[c] = at;
      if (c < count)
        at += 64 * h[c] * v[c];
      hmax = h[c] > hmax && c < count ? h[c] : hmax;
      vmax = v[c] > vmax && c < count ? v[c] : vmax;
    }
  }

  int32_t At(int c, int32_t x, int32_t y) const {
    // Scales the pixel position to the component's own grid, rounding down. With factors 2 and 1,
    // pixel x = 9 reads luminance column 9 (block 1, column 1) and chroma column 4.
    int32_t sx = x * h[c] / hmax, sy = y * v[c] / vmax;
    return blocks[offset[c] + ((sy >> 3) * h[c] + (sx >> 3)) * 64 + (sy & 7) * 8 + (sx & 7)];
  }
};

}  // namespace

void RowsFromBlocksGrey(const DctCodec* codec, const int32_t* blocks, uint8_t** rows) {
  McuSampler s(codec, blocks);
  const int32_t code = codec->PixelCode;
  const bool twelve = codec->BitsPerPixel == 12;
  for (int32_t y = 0; y < codec->McuHeightPx; y++) {
    uint8_t* row = rows[y];
    for (int32_t x = 0; x < codec->McuWidthPx; x++) {
      int32_t y14 = Y14(s.At(0, x, y));
      // These two codes keep 12 bits: code 2 as a 16-bit word, low byte first, and code 11 as two
      // pixels in three bytes.
      if (twelve && (code == 2 || code == 11)) {
        int32_t level = y14 + 2 < 0 ? 0 : y14 >= 16384 ? 4095 : (y14 + 2) >> 2;
        // Rounding can overshoot: (16383 + 2) >> 2 is 4096.
        level = level > 4095 ? 4095 : level;
        if (code == 2) {
          row[2 * x] = static_cast<uint8_t>(level);
          row[2 * x + 1] = static_cast<uint8_t>(level >> 8);
        } else if (x & 1) {
          // The pair shares the middle byte, and each pixel preserves the other's nibble. Levels
          // 0xABC and 0x123 are stored as BC 3A 12.
          uint8_t* p = row + 3 * (x >> 1);
          p[1] = static_cast<uint8_t>((p[1] & 0x0F) | ((level & 0x0F) << 4));
          p[2] = static_cast<uint8_t>(level >> 4);
        } else {
          uint8_t* p = row + 3 * (x >> 1);
          p[0] = static_cast<uint8_t>(level);
          p[1] = static_cast<uint8_t>((p[1] & 0xF0) | (level >> 8));
        }
        continue;
      }
      int32_t level = Level(y14 + 32);
      Pack(code, false, level, level, level, kDitherMatrix[y & 7][x & 7], row, x);
    }
  }
}

void RowsFromBlocksYCbCr(const DctCodec* codec, const int32_t* blocks, uint8_t** rows) {
  if (codec->ComponentsInFrame < 3) {
    // One or two components: the first is the stored grey sample.
    McuSampler s(codec, blocks);
    for (int32_t y = 0; y < codec->McuHeightPx; y++)
      for (int32_t x = 0; x < codec->McuWidthPx; x++) {
        // The plain shift floors, with no rounding half as in RowsFromBlocksGrey.
        int32_t level = Clamp8((s.At(0, x, y) >> 8) + 128);
        Pack(codec->PixelCode, false, level, level, level, kDitherMatrix[y & 7][x & 7], rows[y], x);
      }
    return;
  }
  const ChromaTables& t = DecodeChromaTables();
  McuSampler s(codec, blocks);
  const int32_t code = codec->PixelCode;
  if ((code == 3 || code == 4) && codec->McuWidthPx == 16 && codec->McuHeightPx == 16 && s.h[0] == 2 &&
      s.v[0] == 2 && s.h[1] == 1 && s.v[1] == 1 && s.h[2] == 1 && s.v[2] == 1) {
    // 4:2:0, the common case: each chroma pair serves a 2x2 square of
    // pixels, so its table sums are made once for four; the sums and their
    // limits run on SSE2 lanes, sixteen pixels of a row at once (the
    // saturating packs limit as Level does).
    const int32_t step = code;
    const __m128i mask = _mm_set1_epi32(16383), bias = _mm_set1_epi32(8192);
    for (int32_t y = 0; y < 16; y += 2) {
      // Two luminance blocks stand side by side, so the lower pair starts 128 values on. As y is
      // even, row y + 1 is in the same block, 8 values further.
      const int32_t* lum = blocks + (y >> 3) * 128 + (y & 7) * 8;
      const int32_t* blue = blocks + s.offset[1] + (y >> 1) * 8;
      const int32_t* red = blocks + s.offset[2] + (y >> 1) * 8;
      alignas(16) int32_t sums[3][8];
      if (kHaveSse41) {
        ChromaSumsEight(blue, red, sums);
      } else {
        for (int32_t cx = 0; cx < 8; cx++) {
          const int32_t cb = (blue[cx] >> 6) & 1023, cr = (red[cx] >> 6) & 1023;
          sums[0][cx] = t.blue[cb], sums[1][cx] = (t.greenCb[cb] + t.greenCr[cr]) >> 12, sums[2][cx] = t.red[cr];
        }
      }
      for (int32_t r = 0; r < 2; r++) {
        const int32_t* l = lum + 8 * r;
        __m128i luma[4];
        for (int32_t q = 0; q < 4; q++) {
          // The upper bit of q picks the left or right block, the lower bit its first or last four
          // columns.
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l + (q >> 1) * 64 + (q & 1) * 4));
          luma[q] = _mm_and_si128(_mm_add_epi32(_mm_srai_epi32(v, 2), bias), mask);
        }
        alignas(16) uint8_t levels[3][16];
        for (int32_t k = 0; k < 3; k++) {
          __m128i half[2];
          for (int32_t h = 0; h < 2; h++) {
            // Chroma columns 4h .. 4h + 3, each for two pixels.
            const __m128i c = _mm_load_si128(reinterpret_cast<const __m128i*>(&sums[k][4 * h]));
            // Unpacking a register with itself doubles each chroma sum for its two neighbouring
            // pixels.
            const __m128i left = _mm_srai_epi32(_mm_add_epi32(luma[2 * h], _mm_unpacklo_epi32(c, c)), 6);
            const __m128i right = _mm_srai_epi32(_mm_add_epi32(luma[2 * h + 1], _mm_unpackhi_epi32(c, c)), 6);
            half[h] = _mm_packs_epi32(left, right);
          }
          _mm_store_si128(reinterpret_cast<__m128i*>(levels[k]), _mm_packus_epi16(half[0], half[1]));
        }
        uint8_t* out = rows[y + r];
        // Code 4 must leave its fourth byte alone, so it takes the byte loop, as does code 3
        // without SSSE3.
        if (step == 3 && kHaveSsse3) {
          InterleaveSixteen(levels, out);
          continue;
        }
        for (int32_t x = 0; x < 16; x++, out += step) {
          out[0] = levels[0][x];
          out[1] = levels[1][x];
          out[2] = levels[2][x];
        }
      }
    }
    return;
  }
  // The limit of 32 is the size of the address tables; larger MCUs fall through to the general
  // loop.
  if ((code == 3 || code == 4) && codec->McuWidthPx <= 32 && codec->McuHeightPx <= 32) {
    // The sample address splits into a row part and a column part: both
    // from small tables, so the loop does no divisions.
    int32_t rowPart[3][32], columnPart[3][32];
    for (int c = 0; c < 3; c++) {
      for (int32_t y = 0; y < codec->McuHeightPx; y++) {
        int32_t sy = y * s.v[c] / s.vmax;
        // Together with columnPart this equals McuSampler::At's address. With h = 2 and full
        // resolution, x = 9, y = 3 gives 24 + 65 = 89: block 1, row 3, column 1.
        rowPart[c][y] = s.offset[c] + (sy >> 3) * s.h[c] * 64 + (sy & 7) * 8;
      }
      for (int32_t x = 0; x < codec->McuWidthPx; x++) {
        int32_t sx = x * s.h[c] / s.hmax;
        columnPart[c][x] = (sx >> 3) * 64 + (sx & 7);
      }
    }
    const int32_t step = code;
    for (int32_t y = 0; y < codec->McuHeightPx; y++) {
      uint8_t* out = rows[y];
      const int32_t* lum = blocks + rowPart[0][y];
      const int32_t* blue = blocks + rowPart[1][y];
      const int32_t* red = blocks + rowPart[2][y];
      for (int32_t x = 0; x < codec->McuWidthPx; x++, out += step) {
        int32_t y14 = Y14(lum[columnPart[0][x]]);
        // Dropping six bits leaves quarter levels, and the mask turns negative values into the
        // upper half of the tables.
        int32_t cb = (blue[columnPart[1][x]] >> 6) & 1023, cr = (red[columnPart[2][x]] >> 6) & 1023;
        out[0] = static_cast<uint8_t>(Level(y14 + t.blue[cb]));
        out[1] = static_cast<uint8_t>(Level(y14 + ((t.greenCb[cb] + t.greenCr[cr]) >> 12)));
        out[2] = static_cast<uint8_t>(Level(y14 + t.red[cr]));
      }
    }
    return;
  }
  for (int32_t y = 0; y < codec->McuHeightPx; y++) {
    uint8_t* row = rows[y];
    for (int32_t x = 0; x < codec->McuWidthPx; x++) {
      int32_t y14 = Y14(s.At(0, x, y));
      int32_t cb = (s.At(1, x, y) >> 6) & 1023, cr = (s.At(2, x, y) >> 6) & 1023;
      int32_t b = Level(y14 + t.blue[cb]);
      int32_t g = Level(y14 + ((t.greenCb[cb] + t.greenCr[cr]) >> 12));
      int32_t r = Level(y14 + t.red[cr]);
      // The dither position is counted within the MCU, so the pattern continues across neighbours
      // as long as MCU sides are multiples of 8.
      Pack(code, true, b, g, r, kDitherMatrix[y & 7][x & 7], row, x);
    }
  }
}

void RowsFromBlocksRgb(const DctCodec* codec, const int32_t* blocks, uint8_t** rows) {
  McuSampler s(codec, blocks);
  const bool three = codec->ComponentsInFrame >= 3;
  for (int32_t y = 0; y < codec->McuHeightPx; y++)
    for (int32_t x = 0; x < codec->McuWidthPx; x++) {
      // The 16-bit view of each value, as the run narrows them.
      int32_t r = Clamp8((static_cast<int16_t>(s.At(0, x, y)) >> 8) + 128);
      // With fewer than three components the first one fills all three colours, and Pack takes its
      // grey branch.
      int32_t g = three ? Clamp8((static_cast<int16_t>(s.At(1, x, y)) >> 8) + 128) : r;
      int32_t b = three ? Clamp8((static_cast<int16_t>(s.At(2, x, y)) >> 8) + 128) : r;
      Pack(codec->PixelCode, three, b, g, r, kDitherMatrix[y & 7][x & 7], rows[y], x);
    }
}

// The layout decides before the flags, so a grey layout ignores both flags tested below. The
// result can be null, which the caller must check before calling it.
DecodeConverter ChooseDecodeConverter(const DctCodec* codec) {
  switch (codec->ConvertLayout) {
  case 0:
  case 8:
    return RowsFromBlocksGrey;
  case 7:
  case 15:
  case 16:
    return ChooseFourComponentConverter(codec);
  case 13:
    return ChooseLabConverter(codec);
  default:
    break;
  }
  // Tested before the RGB flag, so a frame with both set gets null.
  if (codec->Flags & 0x20)
    return nullptr;  // the alternative transform is not built here
  if (codec->Flags & kDctFlagRgb)
    return RowsFromBlocksRgb;
  return RowsFromBlocksYCbCr;
}
