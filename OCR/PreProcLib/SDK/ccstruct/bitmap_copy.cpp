/*
 * Moves rectangles of pixels between bitmap images, changing depth, size or coding on the way, and
 * runs a window filter over a whole image. The transfers first cut the rectangle to what both
 * images can hold; nothing left to do counts as success and returns 1. Rows then pass one at a
 * time through a PIXEL_LINE, apart from shortcuts that work on image rows directly. Failure
 * statuses from the images are handed on at once, so a destination may be left partly written.
 */
#include "ccstruct/bitmap_copy.h"

#include <stdlib.h>
#include <string.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif


#include "ccstruct/bitmap_image.h"
#include "vkcpu.h"
#include "vkstatus.h"

namespace {

const uint8_t kGreyCodes[32] = {0,   255, 76,  227, 151, 179, 28,  104, 149, 72,  215, 67,  53,  44,  156, 137,
                                110, 153, 79,  181, 166, 218, 55,  81,  129, 105, 179, 149, 168, 69,  84,  126};

bool valid_pair(const BITMAP_IMAGE* a, const BITMAP_IMAGE* b) { return a && b && a->bpp && b->bpp; }

// Cuts a rectangle to fit both images; false when nothing is left.
bool cut(const BITMAP_IMAGE& s, int32_t x, int32_t y, int32_t* width, int32_t* height, const BITMAP_IMAGE& d,
         int32_t dx, int32_t dy, int32_t factor) {
  if (x < 0 || y < 0 || dx < 0 || dy < 0) return false;
  // A width or height below 1 asks for everything from the start point to the image's edge.
  int64_t w = *width < 1 ? s.xsize - x : *width, h = *height < 1 ? s.ysize - y : *height;
  if (w > s.xsize - x) w = s.xsize - x;
  if (h > s.ysize - y) h = s.ysize - y;
  // The room in the destination is counted in source pixels: 10 free columns at factor 2 take 20
  // source columns. The product is formed in 64 bits so that a large factor cannot overflow it.
  if (w > static_cast<int64_t>(factor) * (d.xsize - dx)) w = static_cast<int64_t>(factor) * (d.xsize - dx);
  if (h > static_cast<int64_t>(factor) * (d.ysize - dy)) h = static_cast<int64_t>(factor) * (d.ysize - dy);
  if (w <= 0 || h <= 0) return false;
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return true;
}

int copy_rows(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d, int32_t dx,
              int32_t dy, bool adjust, bool top_down) {
  if (!valid_pair(s, d)) return VK_ERR_INVALID_PARAMETER;
  if (!cut(*s, x, y, &width, &height, *d, dx, dy, 1)) return 1;
  int32_t d_bits = adjust ? d->bps - s->bps : 0;
  bool raw = false;
  if (s->bpp == d->bpp && d_bits == 0 && s->image && d->image) {
    // Whole bytes can be moved when both runs start on a byte boundary. At 1 bit per pixel, x =
    // 16, dx = 8 and width 24 qualify, while x = 3 does not. A width that ends inside a byte is
    // accepted just at the destination's right edge, where the rest of that byte holds no pixels.
    int per_byte = s->bpp >= 8 ? 1 : 8 / s->bpp;
    raw = s->bpp == 24 || (x % per_byte == 0 && dx % per_byte == 0 &&
                           (width % per_byte == 0 || dx + width == d->xsize));
  }
  PIXEL_LINE line;
  for (int32_t i = 0; i < height; ++i) {
    int32_t r = top_down ? height - 1 - i : i;
    int status;
    if (raw) {
      status = s->check_legal_access(x, y + r, width);
      if (status == 1) status = d->check_legal_access(dx, dy + r, width);
      if (status != 1) return status;
      int64_t from = s->bpp >= 8 ? static_cast<int64_t>(x) * s->bytespp : x / (8 / s->bpp);
      int64_t to = d->bpp >= 8 ? static_cast<int64_t>(dx) * d->bytespp : dx / (8 / d->bpp);
      // Rounded up to whole bytes: 10 pixels of 1 bit need 2.
      int64_t bytes = (static_cast<int64_t>(width) * s->bpp + 7) / 8;
      memmove(d->row_of(dy + r) + to, s->row_of(y + r) + from, static_cast<size_t>(bytes));
      continue;
    }
    if (d_bits == 0) {
      status = s->fast_get_line(x, y + r, width, &line);
      if (status == 1) {
        // A line read in place from the same image must not be overwritten
        // while it is written: put_line moves its bytes with memmove.
        status = d->put_line(dx, dy + r, width, &line, 0);
      }
      if (status != 1) return status;
      continue;
    }
    // The samples are changed in the line buffer below. fast_get_line may hand out the image's own
    // row, and editing that would alter the source.
    status = s->get_line(x, y + r, width, &line, 0);
    if (status != 1) return status;
    int32_t n = width * (s->bpp == 24 ? 3 : 1);
    if (d_bits > 0) {
      for (int32_t k = 0; k < n; ++k) {
        uint8_t v = line.pixels[k];
        // One-bit pixels become 0 or 255. Four-bit values are repeated in the upper bits, so 9
        // becomes 9 + 144 = 153 at 8 bits and 15 reaches the full 255. Other depths are just
        // shifted.
        if (s->bpp == 1 && d_bits >= 1)
          v = v ? 255 : 0;
        else if (s->bpp == 4 && d_bits >= 4)
          v = static_cast<uint8_t>(v | v << d_bits);
        else
          v = static_cast<uint8_t>(v << d_bits);
        line.pixels[k] = v;
      }
    } else if (s->bpp == 24) {
      // Just the middle sample of each pixel is narrowed; the outer two go to put_line as they
      // were read.
      for (int32_t k = 0; k < width; ++k) line.pixels[3 * k + 1] = static_cast<uint8_t>(line.pixels[3 * k + 1] >> -d_bits);
    } else {
      for (int32_t k = 0; k < n; ++k) line.pixels[k] = static_cast<uint8_t>(line.pixels[k] >> -d_bits);
    }
    status = d->put_line(dx, dy + r, width, &line, 0);
    if (status != 1) return status;
  }
  return 1;
}

#if defined(__x86_64__)
// The SSE2 loop's sums on 32-byte registers where the machine has them: 32
// output pixels a step. Hands back the pairs done; the caller finishes.
__attribute__((target("avx2"))) int32_t halve_pairs_avx2(const uint8_t* a, const uint8_t* b, uint8_t* o,
                                                          int32_t pairs) {
  const __m256i low_bytes = _mm256_set1_epi16(0x00FF), two = _mm256_set1_epi16(2);
  int32_t i = 0;
  for (; i + 32 <= pairs; i += 32) {
    __m256i sums[2];
    for (int half = 0; half < 2; ++half) {
      const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + 2 * i + 32 * half));
      const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2 * i + 32 * half));
      const __m256i sa = _mm256_add_epi16(_mm256_and_si256(va, low_bytes), _mm256_srli_epi16(va, 8));
      const __m256i sb = _mm256_add_epi16(_mm256_and_si256(vb, low_bytes), _mm256_srli_epi16(vb, 8));
      // Four bytes plus the rounding 2 come to at most 1022, which fits a 16-bit lane. After the
      // shift the result is at most 255, so the pack has nothing to clip.
      sums[half] = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(sa, sb), two), 2);
    }
    // The pack works per 16-byte lane; the permute puts the quarters in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i),
                        _mm256_permute4x64_epi64(_mm256_packus_epi16(sums[0], sums[1]), 0xD8));
  }
  return i;
}

#endif

// Halving, the common case: two rows at once, straight into the output line.
int halve_rows(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d, int32_t dx,
               int32_t dy, int32_t out_width) {
  PIXEL_LINE low, high, out;
  if (out.reserve(out_width) != 1) return 2;
  out.pixels = out.buffer;
  out.bpp = 8;
  int32_t pairs = width / 2;
  // An odd height leaves a last block of one row, which the else branch below averages by itself.
  for (int32_t block_row = 0; 2 * block_row < height; ++block_row) {
    int32_t first = 2 * block_row;
    int status = s->fast_get_line(x, y + first, width, &low);
    if (status != 1) return status;
    const uint8_t* a = low.pixels;
    // Straight into a distinct 8-bit destination's row; else through put_line.
    bool direct = d != s && d->image && d->bpp == 8;
    if (direct) {
      // The loops write through a bare pointer in this case, so the row must be checked before
      // row_of is used.
      status = d->check_legal_access(dx, dy + block_row, out_width);
      if (status != 1) return status;
    }
    uint8_t* o = direct ? d->row_of(dy + block_row) + dx : out.pixels;
    if (first + 1 < height) {
      status = s->fast_get_line(x, y + first + 1, width, &high);
      if (status != 1) return status;
      const uint8_t* b = high.pixels;
      int32_t i = 0;
#if defined(__x86_64__)
      // The loops continue from each other's i. Of 100 pairs this one does 96, the SSE2 loop finds
      // no room for 16 more, and the scalar loop does the last 4.
      if (vk::HasAvx2()) i = halve_pairs_avx2(a, b, o, pairs);
#endif
#ifdef __SSE2__
      // Pair sums in 16-bit lanes: even bytes masked, odd bytes shifted down.
      const __m128i low_bytes = _mm_set1_epi16(0x00FF), two = _mm_set1_epi16(2);
      for (; i + 16 <= pairs; i += 16) {
        __m128i sums[2];
        for (int half = 0; half < 2; ++half) {
          __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 2 * i + 16 * half));
          __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 2 * i + 16 * half));
          __m128i sa = _mm_add_epi16(_mm_and_si128(va, low_bytes), _mm_srli_epi16(va, 8));
          __m128i sb = _mm_add_epi16(_mm_and_si128(vb, low_bytes), _mm_srli_epi16(vb, 8));
          sums[half] = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(sa, sb), two), 2);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_packus_epi16(sums[0], sums[1]));
      }
#endif
      for (; i < pairs; ++i)
        o[i] = static_cast<uint8_t>((a[2 * i] + a[2 * i + 1] + b[2 * i] + b[2 * i + 1] + 2) >> 2);
      // An odd last column has no partner, so its two pixels are averaged on their own.
      if (width & 1) o[pairs] = static_cast<uint8_t>((a[width - 1] + b[width - 1] + 1) >> 1);
    } else {  // the top edge: one row a block
      for (int32_t i = 0; i < pairs; ++i) o[i] = static_cast<uint8_t>((a[2 * i] + a[2 * i + 1] + 1) >> 1);
      if (width & 1) o[pairs] = a[width - 1];
    }
    if (!direct) {
      status = d->put_line(dx, dy + block_row, out_width, &out, 0);
      if (status != 1) return status;
    }
  }
  return 1;
}

template <bool kFast>
int reduce_rows(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d, int32_t dx,
                int32_t dy, int32_t f, int32_t shift, int32_t channels, int32_t out_width, uint32_t* sums,
                PIXEL_LINE* in_line, PIXEL_LINE* out_line);

template <bool kFast>
int reduce(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d, int32_t dx,
           int32_t dy, int32_t f, bool adjust) {
  if (!valid_pair(s, d) || f < 1) return VK_ERR_INVALID_PARAMETER;
  if (!cut(*s, x, y, &width, &height, *d, dx, dy, f)) return 1;
  int32_t channels = s->bpp == 24 ? 3 : 1;
  // Rounded up, so a narrower last block still gets a pixel: 10 columns at factor 4 make 3 output
  // pixels, the last from 2 columns.
  int32_t out_width = (width + f - 1) / f;
  int32_t shift = adjust ? d->bps - s->bps : 0;
  PIXEL_LINE in, out;
  if (out.reserve(out_width * channels) != 1) return 2;
  size_t sum_count = static_cast<size_t>(out_width) * channels;
  uint32_t* sums = static_cast<uint32_t*>(malloc(sum_count * sizeof(uint32_t)));
  if (!sums) return 2;
  // The rows are handled in a separate function so that its many early returns all come back here,
  // where sums is freed.
  int status = reduce_rows<kFast>(s, x, y, width, height, d, dx, dy, f, shift, channels, out_width, sums, &in, &out);
  free(sums);
  return status;
}

template <bool kFast>
int reduce_rows(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d, int32_t dx,
                int32_t dy, int32_t f, int32_t shift, int32_t channels, int32_t out_width, uint32_t* sums,
                PIXEL_LINE* in_line, PIXEL_LINE* out_line) {
  PIXEL_LINE& in = *in_line;
  PIXEL_LINE& out = *out_line;
  size_t sum_count = static_cast<size_t>(out_width) * channels;
  out.pixels = out.buffer;
  out.bpp = static_cast<int8_t>(channels == 3 ? 24 : 8);
  int32_t last_block = width % f ? width % f : f;
  // halve_rows gives the same rounded averages as the general loop, but needs single-channel input
  // and no depth change.
  if (!kFast && f == 2 && channels == 1 && shift == 0) return halve_rows(s, x, y, width, height, d, dx, dy, out_width);
  int32_t columns_sampled = kFast ? (f + 1) / 2 : f;
  for (int32_t block_row = 0; block_row * f < height; ++block_row) {
    int32_t first = block_row * f, rows = height - first < f ? height - first : f;
    memset(sums, 0, sum_count * sizeof(uint32_t));
    int32_t rows_sampled = 0;
    for (int32_t r = 0; r < rows; ++r) {
      // Rows 0, 3, 6 and so on are sampled. Row 0 is among them even in a one-row block, so
      // rows_sampled is at least 1 and the division below cannot be by zero.
      if (kFast && r % 3) continue;
      ++rows_sampled;
      int status = s->fast_get_line(x, y + first + r, width, &in);
      if (status != 1) return status;
      const uint8_t* p = in.pixels;
      uint32_t* sum = sums;
      if (channels == 1 && !kFast) {
        // Factor 2 arrives here just when the depth changes; halve_rows has taken the other case.
        if (f == 2) {
          int32_t i = 0, pairs = width / 2;
          for (; i < pairs; ++i) sum[i] += static_cast<uint32_t>(p[2 * i]) + p[2 * i + 1];
          if (width & 1) sum[i] += p[2 * i];
        } else {
          for (int32_t i = 0, o = 0; i < width; o++) {
            uint32_t acc = 0;
            int32_t end = i + f < width ? i + f : width;
            for (; i < end; ++i) acc += p[i];
            sum[o] += acc;
          }
        }
      } else {
        for (int32_t o = 0; o < out_width; ++o) {
          int32_t start = o * f, span = o == out_width - 1 ? last_block : f;
          for (int32_t c = 0; c < span; c += kFast ? 2 : 1)
            for (int32_t ch = 0; ch < channels; ++ch) sum[o * channels + ch] += p[(start + c) * channels + ch];
        }
      }
    }
    for (int32_t o = 0; o < out_width; ++o) {
      int32_t span = o == out_width - 1 ? last_block : f;
      uint32_t n = kFast ? static_cast<uint32_t>((span < columns_sampled ? (span + 1) / 2 : columns_sampled) *
                                                 rows_sampled)
                         : static_cast<uint32_t>(span * rows);
      for (int32_t ch = 0; ch < channels; ++ch) {
        uint32_t v = sums[static_cast<size_t>(o) * channels + ch];
        uint32_t divisor = n;
        if (shift > 0) v <<= shift;
        // Narrowing is done through the divisor, so there is one rounding instead of two. Four
        // pixels of 200 sum to 800; with a shift of -4 the divisor is 64 and (800 + 32) / 64 gives
        // 13.
        if (shift < 0) divisor <<= -shift;
        // The fast version cuts the fraction off, the exact one rounds to nearest: a sum of 7 over
        // 4 samples gives 1 or 2.
        uint32_t result = kFast ? v / divisor : (v + divisor / 2) / divisor;
        out.pixels[o * channels + ch] = static_cast<uint8_t>(result > 255 ? 255 : result);
      }
    }
    int status = d->put_line(dx, dy + block_row, out_width, &out, 0);
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace

// Moving to higher rows starts with the last row. Within one image, copying row 0 to row 2 first
// would overwrite row 2 before it had been read.
int copy_sub_image(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d,
                   int32_t dx, int32_t dy, bool adjust) {
  return copy_rows(s, x, y, width, height, d, dx, dy, adjust, y < dy);
}

// Rows go upwards from the first whatever the two positions are, unlike copy_sub_image, which
// picks its direction from them.
int copy_sub_image_in_order(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d,
                            int32_t dx, int32_t dy, bool adjust) {
  return copy_rows(s, x, y, width, height, d, dx, dy, adjust, false);
}

int reduce_sub_image(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d,
                     int32_t dx, int32_t dy, int32_t factor, bool adjust) {
  return reduce<false>(s, x, y, width, height, d, dx, dy, factor, adjust);
}

// Trades accuracy for speed: at factor 4 a full block is averaged from rows 0 and 3 and columns 0
// and 2, 4 of its 16 pixels.
int fast_reduce_sub_image(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d,
                          int32_t dx, int32_t dy, int32_t factor, bool adjust) {
  return reduce<true>(s, x, y, width, height, d, dx, dy, factor, adjust);
}

// x, y, width and height are measured in enlarged pixels, so the area may begin inside a repeated
// source pixel. At factor 3, x = 4 starts in source column 1 with 2 of its 3 copies left. A width
// or height below 1 fills the destination.
int enlarge_sub_image(BITMAP_IMAGE* s, int32_t x, int32_t y, BITMAP_IMAGE* d, int32_t dx, int32_t dy, int32_t width,
                      int32_t height, int32_t f, bool adjust) {
  if (!valid_pair(s, d) || f < 1) return VK_ERR_INVALID_PARAMETER;
  if (x < 0 || y < 0 || dx < 0 || dy < 0) return 1;
  int64_t w = width < 1 ? d->xsize - dx : width, h = height < 1 ? d->ysize - dy : height;
  if (w > d->xsize - dx) w = d->xsize - dx;
  if (w > static_cast<int64_t>(f) * s->xsize - x) w = static_cast<int64_t>(f) * s->xsize - x;
  if (h > d->ysize - dy) h = d->ysize - dy;
  if (h > static_cast<int64_t>(f) * s->ysize - y) h = static_cast<int64_t>(f) * s->ysize - y;
  if (w <= 0 || h <= 0) return 1;
  int32_t in_bytes = s->bpp == 24 ? 3 : 1;
  bool wide_out = d->bpp == 24 && s->bpp == 24;
  int32_t shift = adjust ? d->bps - s->bps : 0;
  PIXEL_LINE in, out;
  int32_t out_bytes = wide_out ? 3 : 1;
  if (out.reserve(static_cast<int32_t>(w) * out_bytes) != 1) return 2;
  out.pixels = out.buffer;
  out.bpp = static_cast<int8_t>(wide_out ? 24 : 8);
  int32_t sx = x / f, sy = y / f;
  // Counts the source columns touched, including partial ones at both ends. For x = 4, a width of
  // 7 and factor 3 this is (1 + 7 + 2) / 3 = 3, giving 2, 3 and 2 copies.
  int32_t source_width = static_cast<int32_t>((x % f + w + f - 1) / f);
  if (source_width > s->xsize - sx) source_width = s->xsize - sx;
  int32_t written = 0, source_row = sy, repeat = f - y % f;
  while (written < h) {
    int status = s->get_line(sx, source_row, source_width, &in, 0);
    if (status != 1) return status;
    int32_t o = 0;
    for (int32_t i = 0; o < w; ++i) {
      int32_t times = i == 0 ? f - x % f : f;
      for (int32_t t = 0; t < times && o < w; ++t, ++o) {
        for (int32_t c = 0; c < out_bytes; ++c) {
          // When colour goes to a destination that is not 24-bit, the middle sample stands for the
          // whole pixel.
          int v = in_bytes == 3 && !wide_out ? in.pixels[3 * i + 1] : in.pixels[i * in_bytes + c];
          v = shift > 0 ? v << shift : v >> -shift;
          out.pixels[o * out_bytes + c] = static_cast<uint8_t>(v);
        }
      }
    }
    // The widened line is built once and written for each repeat. The first source row may have
    // fewer repeats, since y can start part of the way through it.
    for (int32_t t = 0; t < repeat && written < h; ++t, ++written) {
      status = d->put_line(dx, dy + written, static_cast<int32_t>(w), &out, 0);
      if (status != 1) return status;
    }
    ++source_row;
    repeat = f;
  }
  return 1;
}

// Replaces byte codes by grey values at the destination's depth, through a table built once per
// call. Codes 48 to 63 hold 16 levels and 64 to 127 hold 64 levels: at 8 bits, 50 becomes 2 x 16 =
// 32 and 70 becomes 6 x 4 = 24. Codes up to 31 come from kGreyCodes or, without grey_codes, are
// white for 0 and black otherwise. The remaining codes are white.
int convert_coded_pixels(BITMAP_IMAGE* s, int32_t x, int32_t y, int32_t width, int32_t height, BITMAP_IMAGE* d,
                         int32_t dx, int32_t dy, bool grey_codes) {
  if (!valid_pair(s, d)) return VK_ERR_INVALID_PARAMETER;
  if (!cut(*s, x, y, &width, &height, *d, dx, dy, 1)) return 1;
  int32_t depth = d->bpp == 24 ? 8 : d->bpp;
  uint8_t white = white_value(depth);
  uint8_t map[256];
  for (int u = 0; u < 256; ++u) {
    int v;
    if (u <= 31)
      v = grey_codes ? kGreyCodes[u] >> (8 - depth) : (u ? 0 : white);
    else if (u <= 47 || u >= 128)
      v = white;
    else if (u <= 63)
      v = depth >= 4 ? (u - 48) << (depth - 4) : (u - 48) >> (4 - depth);
    else
      v = depth >= 6 ? (u - 64) << (depth - 6) : (u - 64) >> (6 - depth);
    map[u] = static_cast<uint8_t>(v);
  }
  PIXEL_LINE line;
  // Same rule as copy_sub_image: going to higher rows, the last row is converted first, so an
  // overlap within one image is read before it is overwritten.
  bool top_down = y < dy;
  for (int32_t i = 0; i < height; ++i) {
    int32_t r = top_down ? height - 1 - i : i;
    int status = s->get_line(x, y + r, width, &line, 0);
    if (status != 1) return status;
    int32_t n = width * (s->bpp == 24 ? 3 : 1);
    for (int32_t k = 0; k < n; ++k) line.pixels[k] = map[line.pixels[k]];
    status = d->put_line(dx, dy + r, width, &line, 0);
    if (status != 1) return status;
  }
  return 1;
}

// Filters the image in place, from the top row down. The window sides must be odd, above 2 and at
// most half the image; with other sizes the image stays as it is and 1 is returned. Original rows
// are kept in a ring of h lines, because the filter needs rows that have already been overwritten
// in the image.
int convolve(BITMAP_IMAGE* image, int32_t w, int32_t h, CONVOLVE_FILTER filter) {
  if (!image || !image->bpp || !filter) return VK_ERR_INVALID_PARAMETER;
  if (!(w & 1) || !(h & 1) || w <= 2 || h <= 2 || h > image->ysize / 2 || w > image->xsize / 2) return 1;
  int32_t bpp_bytes = image->bytespp;
  int32_t half_w = w / 2, half_h = h / 2;
  int32_t line_len = (image->xsize + 2 * half_w) * bpp_bytes;
  uint8_t white = white_value(image->bpp);
  uint8_t* ring = static_cast<uint8_t*>(malloc(static_cast<size_t>(line_len) * h));
  // One allocation holds two arrays of h pointers: the starts of the ring lines, and from rows on,
  // the same pointers moved along to the current pixel.
  uint8_t** window = static_cast<uint8_t**>(malloc(sizeof(uint8_t*) * 2 * static_cast<size_t>(h)));
  PIXEL_LINE line, out;
  if (!ring || !window || out.reserve(image->xsize * bpp_bytes) != 1) {
    free(ring);
    free(window);
    return 2;
  }
  uint8_t** rows = window + h;
  out.pixels = out.buffer;
  out.bpp = static_cast<int8_t>(image->bpp == 24 ? 24 : 8);
  // Slot of row k counted from the top of the image (negative: above it).
  auto slot = [&](int32_t k) { return ring + static_cast<size_t>(((k % h) + h) % h) * line_len; };
  // Fills the line with 255 first, so the margins and the rows outside the image read as white. k
  // counts from the top while image rows count from the bottom, hence the flip. Samples are scaled
  // so that the image's white becomes 255.
  auto load = [&](int32_t k) -> int {
    uint8_t* dst = slot(k);
    memset(dst, 255, static_cast<size_t>(line_len));
    if (k < 0 || k >= image->ysize) return 1;
    int status = image->get_line(0, image->ysize - 1 - k, image->xsize, &line, 0);
    if (status != 1) return status;
    uint8_t* p = dst + half_w * bpp_bytes;
    int32_t n = image->xsize * bpp_bytes;
    if (white == 255)
      memcpy(p, line.pixels, static_cast<size_t>(n));
    else
      for (int32_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(line.pixels[i] * 255 / white);
    return 1;
  };
  int status = 1;
  for (int32_t k = -half_h; k < half_h && status == 1; ++k) status = load(k);
  for (int32_t k = 0; k < image->ysize && status == 1; ++k) {
    status = load(k + half_h);
    if (status != 1) break;
    for (int32_t i = 0; i < h; ++i) window[i] = slot(k - half_h + i);
    for (int32_t px = 0; px < image->xsize; ++px) {
      // The margin of half_w pixels at the left of each ring line makes this the window's left
      // column, so the window is centred on px without a special case at the edges.
      for (int32_t i = 0; i < h; ++i) rows[i] = window[i] + px * bpp_bytes;
      filter(rows, bpp_bytes, w, h, white, out.pixels + px * bpp_bytes);
    }
    // Row k may be overwritten now: it is already in the ring, and the rows still to be loaded lie
    // further down the image.
    status = image->put_line(0, image->ysize - 1 - k, image->xsize, &out, 0);
  }
  free(ring);
  free(window);
  return status;
}
