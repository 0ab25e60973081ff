// A device that prints the fills and strokes of annotation appearances
// straight into their content stream, with the operator text the library's
// PDF output device writes for the same calls, without recording a display
// list first; numbers are printed through a shortest-form writer instead of
// the library's general formatter, most of them by an exact fixed-point one.
#include <math.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <stdint.h>
#include <string.h>

#include <charconv>

#include "PdfAnnotAppearance.h"
#include "PdfAppearance.h"

namespace appearance_content_writer_detail {

constexpr int kMaxAlphas = 16;

struct ContentWriterDevice {
  fz_device super;
  fz_buffer* buf;
  fz_matrix top;
  // Current colours: component count (0 = none written yet) and values.
  int fill_n, stroke_n;
  float fill[4], stroke[4];
  float alpha[2];  // fill, stroke
  bool stroke_known;
  fz_stroke_state state;
  // Distinct (alpha, stroke) pairs, named Alp<index> in order of first use.
  int alpha_count;
  float alpha_value[kMaxAlphas];
  bool alpha_stroke[kMaxAlphas];
};

inline ContentWriterDevice* Writer(fz_device* dev) { return reinterpret_cast<ContentWriterDevice*>(dev); }

constexpr uint64_t kPow10[8] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
// floor(2^64 / 10^k) + 1: the high half of x * kDivide[k] is x / 10^k for
// every x below 2^40 (all the unit counts here are).
constexpr uint64_t kDivide[8] = {0, 0x199999999999999a, 0x28f5c28f5c28f5d, 0x4189374bc6a7f0,
                                 0x68db8bac710cc, 0xa7c5ac471b48, 0x10c6f7a0b5ee, 0x1ad7f29abcb};

inline uint64_t DivPow10(uint64_t x, int k) {
  return k ? uint64_t((static_cast<unsigned __int128>(x) * kDivide[k]) >> 64) : x;
}

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// "000" to "999", four bytes apart.
struct ThreeDigits {
  char text[4004];
  constexpr ThreeDigits() : text() {
    for (int i = 0; i < 1000; ++i) {
      text[4 * i] = char('0' + i / 100);
      text[4 * i + 1] = char('0' + i / 10 % 10);
      text[4 * i + 2] = char('0' + i % 10);
    }
  }
};
constexpr ThreeDigits kThree;

// Writes whole (below 100000; nothing when it is 0 and decimals follow),
// then a point and the first decimals of the seven digits of frac7, from
// out; may store up to 16 bytes. Returns the length.
size_t WriteFixed(char* out, uint32_t whole, uint32_t frac7, int decimals) {
  size_t digits;
  if (whole < 1000) {
    digits = whole >= 100 ? 3 : whole >= 10 ? 2 : whole || !decimals ? 1 : 0;
    memcpy(out, kThree.text + 4 * whole + (3 - digits), 4);
  } else {
    // 1000 to 99999: the leading one or two digits, then three.
    const uint32_t high = whole / 1000;
    digits = high >= 10 ? 5 : 4;
    memcpy(out, kDigitPairs + 2 * high + (5 - digits), 2);
    memcpy(out + digits - 3, kThree.text + 4 * (whole - high * 1000), 4);
  }
  if (!decimals) return digits;
  out[digits] = '.';
  const uint32_t high = frac7 / 10000, low = frac7 - high * 10000;
  const uint32_t a = low / 100;
  char* at = out + digits + 1;
  memcpy(at, kThree.text + 4 * high, 4);
  memcpy(at + 3, kDigitPairs + 2 * a, 2);
  memcpy(at + 5, kDigitPairs + 2 * (low - a * 100), 2);
  return digits + 1 + size_t(decimals);
}

// The shortest form of v when |v| < 2^16 and a number of at most 7 decimals
// reads back as v (most appearance numbers), found with exact integer
// arithmetic in units of 10^-7: drop as many trailing digits as the
// rounding interval allows (it still holds a multiple of 10^k), then take
// the nearest multiple. Below 2^16 the interval's ends are never multiples
// of 10^-7, so both ends are open. Returns the length, 0 when not found;
// out must have room for 32 characters.
size_t FormatShortDecimal(char* out, float v) {
  uint32_t bits = 0;
  memcpy(&bits, &v, sizeof bits);
  const uint32_t biased = (bits >> 23) & 0xffu;
  // Normal numbers from 2^-38 (smaller ones need more decimals) below 2^16.
  if (biased < 127 - 38 || biased >= 127 + 16) return 0;
  const uint32_t fraction = bits & 0x7fffffu;
  const uint64_t m = fraction | 0x800000u;
  const size_t sign = bits >> 31;
  out[0] = '-';
  if (biased >= 127 && !(m & ((uint64_t(1) << (150 - biased)) - 1)))
    return sign + WriteFixed(out + sign, uint32_t(m >> (150 - biased)), 0, 0);  // a whole number
  // v = m * 2^(biased - 150); the interval's ends are (4m -+ 2) * 2^(biased - 152),
  // the lower one (4m - 1) at a power of two.
  const unsigned shift = 152 - biased;  // 11..63
  constexpr uint64_t kUnits = 10000000;  // 10^7
  const uint64_t exact = 4 * m * kUnits;  // v * 10^7 * 2^shift
  // Integers c between the ends: below < c <= above.
  const uint64_t below = ((4 * m - (fraction ? 2 : 1)) * kUnits) >> shift;
  const uint64_t above = ((4 * m + 2) * kUnits) >> shift;
  if (above <= below) return 0;
  const uint64_t digits = exact >> shift;
  const uint64_t part = exact & ((uint64_t(1) << shift) - 1);
  // A width of at least 10^k holds a multiple of 10^k; one more digit may
  // still go when a multiple happens to fall inside.
  const uint64_t width = above - below;
  // k = min(7, floor(log10(width))) from the bit length (width >= 1).
  const int bitsUsed = 64 - __builtin_clzll(width);
  int k = (bitsUsed * 1233) >> 12;  // log10(2) = 1233 / 4096, at most one too big
  if (k > 7) k = 7;
  if (width < kPow10[k]) --k;
  while (k < 7 && DivPow10(above, k + 1) > DivPow10(below, k + 1)) ++k;
  const uint64_t kept = DivPow10(digits, k);
  // Round to the nearest; a tie is left to the general search.
  bool up;
  if (k == 0) {
    const uint64_t half = uint64_t(1) << (shift - 1);
    if (part == half) return 0;
    up = part > half;
  } else {
    const uint64_t rest = digits - kept * kPow10[k];
    const uint64_t halfUnit = 5 * kPow10[k - 1];
    if (rest == halfUnit && part == 0) return 0;
    up = rest >= halfUnit;
  }
  // below <= digits <= above, so the rounded multiple is at most one step
  // outside the interval.
  uint64_t units = (kept + up) * kPow10[k];
  if (units <= below)
    units += kPow10[k];
  else if (units > above)
    units -= kPow10[k];
  const uint32_t whole = uint32_t(units / kUnits);
  return sign + WriteFixed(out + sign, whole, uint32_t(units - uint64_t(whole) * kUnits), 7 - k);
}

// Writes v as the library's %g writes a float: the digits of its shortest
// form, no exponent, no leading zero before the point. Returns the length,
// 0 when v needs the library's own formatter.
size_t FormatNumber(char* out, size_t room, float v) {
  if (!isfinite(v)) return 0;
  if (room >= 32)
    if (const size_t len = FormatShortDecimal(out, v)) return len;
  const auto r = std::to_chars(out, out + room, v, std::chars_format::fixed);
  if (r.ec != std::errc()) return 0;
  size_t len = size_t(r.ptr - out);
  if (len >= 2 && out[0] == '0' && out[1] == '.') {
    memmove(out, out + 1, --len);
  } else if (len >= 3 && out[0] == '-' && out[1] == '0' && out[2] == '.') {
    memmove(out + 1, out + 2, len - 2);
    --len;
  }
  return len;
}

void AppendNumber(fz_context* ctx, fz_buffer* buf, float v) {
  char text[64];
  const size_t len = FormatNumber(text, sizeof text, v);
  if (len)
    fz_append_data(ctx, buf, text, len);
  else
    fz_append_printf(ctx, buf, "%g", v);
}

// Numbers separated by spaces, then op: one append per operator.
void AppendNumbers(fz_context* ctx, fz_buffer* buf, const float* v, int n, const char* op) {
  char text[6 * 64 + 8];
  size_t at = 0;
  for (int i = 0; i < n; ++i) {
    const size_t len = FormatNumber(text + at, 64, v[i]);
    if (!len) {
      fz_append_data(ctx, buf, text, at);
      at = 0;
      fz_append_printf(ctx, buf, "%g", v[i]);
    }
    at += len;
    text[at++] = ' ';
  }
  const size_t opLen = strlen(op);
  memcpy(text + at, op, opLen);
  fz_append_data(ctx, buf, text, at + opLen);
}

struct PathWalk {
  fz_buffer* buf;
};

void WalkMoveTo(fz_context* ctx, void* arg, float x, float y) {
  const float v[2] = {x, y};
  AppendNumbers(ctx, static_cast<PathWalk*>(arg)->buf, v, 2, "m\n");
}
void WalkLineTo(fz_context* ctx, void* arg, float x, float y) {
  const float v[2] = {x, y};
  AppendNumbers(ctx, static_cast<PathWalk*>(arg)->buf, v, 2, "l\n");
}
void WalkCurveTo(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  const float v[6] = {x1, y1, x2, y2, x3, y3};
  AppendNumbers(ctx, static_cast<PathWalk*>(arg)->buf, v, 6, "c\n");
}
void WalkClose(fz_context* ctx, void* arg) { fz_append_string(ctx, static_cast<PathWalk*>(arg)->buf, "h\n"); }

void WritePath(fz_context* ctx, ContentWriterDevice* w, const fz_path* path, fz_matrix ctm) {
  // Callers choose this writer only where their drawing space is the
  // stream's own.
  if (!fz_is_identity(fz_concat(ctm, w->top))) fz_throw(ctx, FZ_ERROR_GENERIC, "content writer draws in its own space only");
  static const fz_path_walker walker = {WalkMoveTo, WalkLineTo, WalkCurveTo, WalkClose,
                                        nullptr,    nullptr,    nullptr,     nullptr};
  PathWalk walk = {w->buf};
  fz_walk_path(ctx, path, &walker, &walk);
}

void WriteColor(fz_context* ctx, ContentWriterDevice* w, fz_colorspace* cs, const float* color, int stroke) {
  const int n = cs ? fz_colorspace_n(ctx, cs) : 0;
  if (n != 1 && n != 3 && n != 4) fz_throw(ctx, FZ_ERROR_GENERIC, "content writer colour space");
  int* have = stroke ? &w->stroke_n : &w->fill_n;
  float* current = stroke ? w->stroke : w->fill;
  if (*have == n && memcmp(current, color, sizeof(float) * size_t(n)) == 0) return;
  *have = n;
  memcpy(current, color, sizeof(float) * size_t(n));
  static const char* const kOps[2][5] = {{"", "g\n", "", "rg\n", "k\n"}, {"", "G\n", "", "RG\n", "K\n"}};
  AppendNumbers(ctx, w->buf, color, n, kOps[stroke][n]);
}

void WriteAlpha(fz_context* ctx, ContentWriterDevice* w, float alpha, int stroke) {
  if (w->alpha[stroke] == alpha) return;
  int i = 0;
  while (i < w->alpha_count && !(w->alpha_value[i] == alpha && w->alpha_stroke[i] == bool(stroke))) ++i;
  if (i == w->alpha_count) {
    if (i == kMaxAlphas) fz_throw(ctx, FZ_ERROR_GENERIC, "too many opacities in one appearance");
    w->alpha_value[i] = alpha;
    w->alpha_stroke[i] = stroke;
    ++w->alpha_count;
  }
  w->alpha[stroke] = alpha;
  fz_append_printf(ctx, w->buf, "/Alp%d gs\n", i);
}

void WriteStrokeState(fz_context* ctx, ContentWriterDevice* w, const fz_stroke_state* s) {
  fz_stroke_state* cur = &w->state;
  const bool all = !w->stroke_known;
  if (all || s->linewidth != cur->linewidth) {
    AppendNumbers(ctx, w->buf, &s->linewidth, 1, "w\n");
    cur->linewidth = s->linewidth;
  }
  if (all || s->start_cap != cur->start_cap) {
    fz_append_printf(ctx, w->buf, "%d J\n", int(s->start_cap));
    cur->start_cap = s->start_cap;
  }
  if (all || s->linejoin != cur->linejoin) {
    fz_append_printf(ctx, w->buf, "%d j\n", int(s->linejoin));
    cur->linejoin = s->linejoin;
  }
  if (all || s->miterlimit != cur->miterlimit) {
    AppendNumbers(ctx, w->buf, &s->miterlimit, 1, "M\n");
    cur->miterlimit = s->miterlimit;
  }
  const int len = s->dash_len < 0 ? 0 : (s->dash_len > 32 ? 32 : s->dash_len);
  const bool dashChanged = len != cur->dash_len || (len && s->dash_phase != cur->dash_phase) ||
                           memcmp(s->dash_list, cur->dash_list, sizeof(float) * size_t(len)) != 0;
  if ((all && len) || (!all && dashChanged)) {
    fz_append_byte(ctx, w->buf, '[');
    for (int i = 0; i < len; ++i) {
      if (i) fz_append_byte(ctx, w->buf, ' ');
      AppendNumber(ctx, w->buf, s->dash_list[i]);
    }
    fz_append_byte(ctx, w->buf, ']');
    AppendNumbers(ctx, w->buf, &s->dash_phase, 1, "d\n");
  }
  cur->dash_len = len;
  cur->dash_phase = s->dash_phase;
  memcpy(cur->dash_list, s->dash_list, sizeof(float) * size_t(len));
  w->stroke_known = true;
}

void WriterFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int evenOdd, fz_matrix ctm,
                    fz_colorspace* cs, const float* color, float alpha, fz_color_params) {
  ContentWriterDevice* w = Writer(dev);
  WriteAlpha(ctx, w, alpha, 0);
  WriteColor(ctx, w, cs, color, 0);
  WritePath(ctx, w, path, ctm);
  fz_append_string(ctx, w->buf, evenOdd ? "f*\n" : "f\n");
}

void WriterStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                      fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params) {
  ContentWriterDevice* w = Writer(dev);
  WriteAlpha(ctx, w, alpha, 1);
  WriteColor(ctx, w, cs, color, 1);
  WriteStrokeState(ctx, w, stroke);
  WritePath(ctx, w, path, ctm);
  fz_append_string(ctx, w->buf, "S\n");
}

void WriterDrop(fz_context* ctx, fz_device* dev) { fz_drop_buffer(ctx, Writer(dev)->buf); }

}  // namespace appearance_content_writer_detail

fz_device* new_appearance_content_writer(fz_context* ctx, fz_matrix top) {
  namespace acw = appearance_content_writer_detail;
  acw::ContentWriterDevice* w = fz_new_derived_device(ctx, acw::ContentWriterDevice);
  w->super.drop_device = acw::WriterDrop;
  w->top = top;
  w->super.fill_path = acw::WriterFillPath;
  w->super.stroke_path = acw::WriterStrokePath;
  // Anything else (text, images, clips, groups) is not the writer's: the
  // generators that draw them go through a display list.
  w->fill_n = w->stroke_n = 1;
  w->fill[0] = w->stroke[0] = 1;
  w->alpha[0] = w->alpha[1] = 1;
  w->stroke_known = false;
  w->alpha_count = 0;
  memset(&w->state, 0, sizeof w->state);
  fz_try(ctx) {
    // Most appearances are a few hundred bytes; below 1 KB the C library
    // serves the block from its small bins (a larger request first merges
    // every freed small block).
    w->buf = fz_new_buffer(ctx, 512);
    // The stream starts in the state the library's device assumes.
    fz_append_string(ctx, w->buf, "1 g\n1 G\n");
  }
  fz_catch(ctx) {
    fz_drop_device(ctx, &w->super);
    fz_rethrow(ctx);
  }
  return &w->super;
}

void store_appearance_content(fz_context* ctx, pdf_document* doc, pdf_obj* xobj, fz_device* dev) {
  namespace acw = appearance_content_writer_detail;
  acw::ContentWriterDevice* w = acw::Writer(dev);
  if (w->alpha_count) {
    pdf_obj* res = pdf_dict_get(ctx, xobj, PDF_NAME(Resources));
    if (!pdf_is_dict(ctx, res)) res = pdf_dict_put_dict(ctx, xobj, PDF_NAME(Resources), 1);
    pdf_obj* states = pdf_dict_get(ctx, res, PDF_NAME(ExtGState));
    if (!pdf_is_dict(ctx, states)) states = pdf_dict_put_dict(ctx, res, PDF_NAME(ExtGState), w->alpha_count);
    // Direct dictionaries: the appearance needs no objects of its own for
    // its opacities.
    for (int i = 0; i < w->alpha_count; ++i) {
      char name[16];
      fz_snprintf(name, sizeof name, "Alp%d", i);
      pdf_obj* gs = pdf_dict_puts_dict(ctx, states, name, 1);
      pdf_dict_put_real(ctx, gs, w->alpha_stroke[i] ? PDF_NAME(CA) : PDF_NAME(ca), w->alpha_value[i]);
    }
  }
  // The stream keeps the buffer: only the bytes written.
  fz_trim_buffer(ctx, w->buf);
  update_plain_stream(ctx, doc, xobj, w->buf);
}
