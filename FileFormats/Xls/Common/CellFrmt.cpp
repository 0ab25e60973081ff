// Numeric cell display texts: General fitted to the cell, sectioned codes,
// percentages, fractions and scientific notation.
#include "CellFrmt.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <cwchar>
#include <climits>
#include <string>
#include <string_view>

#include "DrawText.h"
#include "Workbook.h"
#include "chart/NumFmt.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace cellfrmt_detail {

// The longest text in characters; the last place of a buffer is kept for the terminator.
constexpr int kMax = kXlsTextBuffer - 1;

// A missing cell or an index past the table falls back to the first entry. Null comes back when
// the workbook has no such table, and callers must allow for that.
const XlsXf* CellXf(const XlsWorkbook* wb, const XlsCell* cell) {
  const XlsGlobals* g = wb ? wb->globals : nullptr;
  if (!g || !g->xfs || g->xfCount <= 0) return nullptr;
  const int32_t i = cell && cell->xfIndex < g->xfCount ? cell->xfIndex : 0;
  return &g->xfs[i];
}

DrawFontDesc CellFont(const XlsWorkbook* wb, const XlsCell* cell) {
  DrawFontDesc d{};
  XlsXfFont(wb, CellXf(wb, cell), &d);
  return d;
}

}  // namespace cellfrmt_detail

void XlsXfFont(const XlsWorkbook* wb, const XlsXf* xf, DrawFontDesc* out) {
  DrawFontDesc& d = *out;
  // Defaults are written first, so the description is complete even when the workbook has no
  // fonts.
  d = DrawFontDesc{};
  d.height = 14.666666666666666;
  d.logHeight = -15;
  std::strcpy(d.faceName, "Calibri");
  const XlsGlobals* g = wb ? wb->globals : nullptr;
  if (!g || !g->fonts || g->fontCount <= 0) return;
  // BIFF font indexes skip 4.
  int32_t f = xf ? xf->font : 0;
  // Index 5 therefore means entry 4 of the table, and 4 itself is read as 0. An index that is
  // still out of range also ends at entry 0.
  if (f == 4) f = 0;
  else if (f > 4) f -= 1;
  if (f < 0 || f >= g->fontCount) f = 0;
  const XlsFont& font = g->fonts[f];
  d.height = font.height;
  d.logHeight = font.cellHeight;
  d.weight = font.weight;
  d.italic = font.italic;
  d.underline = font.underline;
  d.strikeout = font.strikeOut;
  d.charSet = font.charSet;
  d.pitchAndFamily = font.family;
  std::memcpy(d.faceName, font.face, sizeof d.faceName);
  // The name is copied at full size, so the last byte is forced to zero in case it came without a
  // terminator.
  d.faceName[sizeof d.faceName - 1] = 0;
}

namespace cellfrmt_detail {

// Without a drawing engine the width is estimated from the character count and the font, so two
// texts of equal length measure the same.
double MeasureNarrow(const XlsWorkbook* wb, const char* text, const DrawFontDesc& font) {
  DrawTextSize size{0, 0};
  const int32_t n = int32_t(std::strlen(text));
  if (wb && wb->engine) DrawObjs_MeasureText(wb->engine, text, n, &font, &size);
  else DrawObjs_EstimateTextSize(n, &font, &size);
  return size.width;
}

double MeasureWide(const XlsWorkbook* wb, const wchar_t* text, const DrawFontDesc& font) {
  DrawTextSize size{0, 0};
  const int32_t n = int32_t(std::wcslen(text));
  if (wb && wb->engine) DrawObjs_MeasureTextW(wb->engine, text, n, &font, &size);
  else DrawObjs_EstimateTextSize(n, &font, &size);
  return size.width;
}

// Rounded half away from zero and kept inside int.
int32_t RoundToInt(double v) {
  // NaN gives 0. The limits below keep the final conversion within int32_t, since converting a
  // double outside its range is undefined.
  if (!(v == v)) return 0;
  v = std::round(v);
  if (v > 1e6) return 1000000;
  if (v < -1e6) return -1000000;
  return int32_t(v);
}

// "12.500" becomes "12.5" and "3.000" becomes "3". A text without a point is left alone, or "100"
// would lose its zeros.
void StripZeros(wchar_t* t) {
  if (!std::wcschr(t, L'.')) return;
  size_t n = std::wcslen(t);
  while (n > 0 && t[n - 1] == L'0') t[--n] = 0;
  if (n > 0 && t[n - 1] == L'.') t[--n] = 0;
}

bool Contains(const wchar_t* text, const wchar_t* part) { return std::wcsstr(text, part) != nullptr; }

// The first max non-empty pieces of text between separators.
int SplitPieces(const std::wstring& text, wchar_t separator, std::wstring* pieces, int max) {
  int count = 0;
  // Two separators in a row add no piece, so the result counts the non-empty ones. The <= lets a
  // start at the very end finish the loop in the normal way.
  for (size_t start = 0; start <= text.size() && count < max;) {
    size_t end = text.find(separator, start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) pieces[count++] = text.substr(start, end - start);
    start = end + 1;
  }
  return count;
}

bool IsPlaceholder(wchar_t c) { return c == L'0' || c == L'#' || c == L'?'; }

// Removes what is not shown of a section: escapes, quotes, date letters,
// fill marks and bracketed parts.
std::wstring CleanSection(const std::wstring& in) {
  std::wstring s = in;
  size_t i = 0;
  while (i < s.size()) {
    const wchar_t c = s[i];
    if (c == L'_') {
      // The underscore and the character whose width it stands for become one space.
      s[i] = L' ';
      if (i + 1 < s.size()) s.erase(i + 1, 1);
      ++i;
    } else if (c == L'\\') {
      s.erase(i, 1);
      // The escaped character is stepped over untested, so "\-" leaves a plain "-".
      if (i < s.size()) ++i;
    } else if (c == L'"') {
      s.erase(i, 1);
      const size_t close = s.find(L'"', i);
      // A quote that is not closed ends the cleaning, and the rest of the section stays as it is.
      if (close == std::wstring::npos) break;
      s.erase(close, 1);
      // Moves to the first character after the quoted text, so that nothing inside it is taken for
      // a format mark.
      i = close;
    } else if (std::wcschr(L",@DEHMSYdehmsy", c)) {
      s.erase(i, 1);
      if (i < s.size()) ++i;
    } else if (c == L'*') {
      s.erase(i, i + 1 < s.size() ? 2 : 1);
    } else if (c == L'[') {
      const size_t close = s.find(L']', i);
      // A bracket that is not closed removes the rest of the section.
      s.erase(i, close == std::wstring::npos ? std::wstring::npos : close - i + 1);
    } else {
      ++i;
    }
  }
  return s;
}

// Splits a sections format and cleans each section once: the work that
// depends on the format alone. False when the patterns would not fit.
bool PlanSections(const wchar_t* format, XlsFormatMemo::Format* plan) {
  const std::wstring text(format, wcsnlen(format, size_t(kMax)));
  std::wstring sections[3];
  plan->sectionCount = SplitPieces(text, L';', sections, 3);
  size_t used = 0;
  for (int i = 0; i < plan->sectionCount; ++i) {
    XlsFormatMemo::Format::Section& out = plan->sections[i];
    // Both facts are read from the raw section, because CleanSection removes "@" and the commas
    // that show them.
    out.textOnly = sections[i] == L"@";
    out.thousands = sections[i].find(L',') != std::wstring::npos;
    std::wstring patterns[2];
    SplitPieces(CleanSection(sections[i]), L'.', patterns, 2);
    // The pieces lie one after the other in a single buffer without terminators, found by start
    // and length. "#,##0.00" sets thousands and gives "###0" at 0 with length 4 and "00" at 4 with
    // length 2.
    if (used + patterns[0].size() + patterns[1].size() >= size_t(kXlsTextBuffer)) return false;
    int16_t* spans[2][2] = {{&out.integerAt, &out.integerLength}, {&out.fractionAt, &out.fractionLength}};
    for (int k = 0; k < 2; ++k) {
      std::wmemcpy(plan->patterns + used, patterns[k].data(), patterns[k].size());
      *spans[k][0] = int16_t(used);
      *spans[k][1] = int16_t(patterns[k].size());
      used += patterns[k].size();
    }
  }
  // Set last, so a plan that did not fit is not taken for a finished one.
  plan->parsed = 1;
  return true;
}

void FormatScientific(wchar_t* out, double value) {
  XlsFormatWide(out, kXlsTextBuffer, L"%.2E", value);
  wchar_t* plus = std::wcschr(out, L'+');
  // Drops one leading zero of a positive exponent: 123456 is printed as "1.23E+05" and becomes
  // "1.23E+5". The moved length includes the terminator. Negative exponents contain no plus and
  // stay as printed.
  if (plus && plus[1] == L'0') std::wmemmove(plus + 1, plus + 2, std::wcslen(plus + 2) + 1);
}

void FormatFraction(wchar_t* out, double value) {
  int numerator = 0, denominator = 0;
  NumFmt_ApproxFraction(&numerator, &denominator, value);
  // A denominator below 2 means a whole number; the spaces after it stand where a fraction would.
  if (denominator >= 2) XlsFormatWide(out, kXlsTextBuffer, L"%d/%d", numerator, denominator);
  else XlsFormatWide(out, kXlsTextBuffer, L"%d     ", numerator);
}

}  // namespace cellfrmt_detail

namespace cellfrmt_detail {

// One conversion of a printf format: flags '-' and '0', a width and a
// precision (digits or '*'), and d/i (with l/ll), f/F, e/E, g/G.
struct PrintConversion {
  size_t literalStart = 0, literalEnd = 0;  // the text before it
  bool left = false, zero = false;
  int width = 0, precision = -1;
  bool widthArg = false, precisionArg = false;
  int length = 0;  // 0 int, 1 long, 2 long long
  char kind = 0;   // 0: literal text only (the tail)
};

constexpr int kMaxConversions = 6;
// Keeps a fixed number inside the 1024-byte work buffers: up to 309 integer digits, sign and point
// with 350 decimals come to 661 characters.
constexpr int kMaxFastPrecision = 350;

// A width or precision at format[*at]: '*' (from the arguments) or digits
// (added to *value); false past limit.
bool ReadPrintCount(const wchar_t* format, size_t* at, int limit, int* value, bool* fromArgument) {
  size_t i = *at;
  if (format[i] == L'*') {
    *fromArgument = true;
    *at = i + 1;
    return true;
  }
  // With no digit at all the value stays as passed in, so "%.f" gets precision 0. Testing the
  // limit after each digit stops the sum before it can overflow.
  for (; format[i] >= L'0' && format[i] <= L'9'; ++i) {
    *value = *value * 10 + int(format[i] - L'0');
    if (*value > limit) return false;
  }
  *at = i;
  return true;
}

// The conversions of format, or -1 when it needs printf.
int ParsePrintFormat(const wchar_t* format, PrintConversion* parts) {
  int count = 0;
  size_t i = 0, literal = 0;
  for (;;) {
    const wchar_t c = format[i];
    if (c == 0) break;
    // Text beyond ASCII is left to vswprintf.
    if (c >= 128) return -1;
    if (c != L'%') {
      ++i;
      continue;
    }
    if (format[i + 1] == L'%') return -1;  // rare: printf keeps it
    if (count == kMaxConversions) return -1;
    PrintConversion& p = parts[count++];
    p.literalStart = literal;
    p.literalEnd = i;
    ++i;
    // Flags may repeat and come in either order. Flags other than these two are not consumed, so
    // they reach the test of the conversion letter and give -1.
    for (;; ++i) {
      if (format[i] == L'-') p.left = true;
      else if (format[i] == L'0') p.zero = true;
      else break;
    }
    if (!ReadPrintCount(format, &i, 4096, &p.width, &p.widthArg)) return -1;
    if (format[i] == L'.') {
      ++i;
      p.precision = 0;
      if (!ReadPrintCount(format, &i, kMaxFastPrecision, &p.precision, &p.precisionArg)) return -1;
    }
    // Takes at most two l marks; a third one is then no valid letter and sends the format to
    // printf. Floating conversions accept none.
    for (; format[i] == L'l' && p.length < 2; ++i) ++p.length;
    const wchar_t k = format[i];
    if (k == L'd' || k == L'i') {
      p.kind = 'd';
    } else if ((k == L'f' || k == L'F' || k == L'e' || k == L'E' || k == L'g' || k == L'G') && p.length == 0) {
      p.kind = char(k);
    } else {
      return -1;
    }
    ++i;
    literal = i;
  }
  PrintConversion& tail = parts[count];
  // The entry after the last conversion carries the closing text, so parts needs kMaxConversions +
  // 1 places. For "%d/%d" the second conversion has "/" before it and the tail is empty.
  tail = PrintConversion{};
  tail.literalStart = literal;
  tail.literalEnd = i;
  return count;
}

// Pads text (n characters, at most cap) to width as printf does: spaces
// before, spaces after ('-'), or zeros after the sign ('0').
size_t PadToWidth(char* text, size_t n, size_t cap, int width, bool left, bool zero) {
  // A width larger than the buffer returns the text unpadded, so callers check the width against
  // cap beforehand.
  if (width <= 0 || size_t(width) <= n || size_t(width) > cap) return n;
  const size_t pad = size_t(width) - n;
  if (left) {
    std::memset(text + n, ' ', pad);
  } else if (zero) {
    // Zeros go between sign and digits: "-5" at width 4 becomes "-005".
    const size_t sign = n > 0 && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    std::memmove(text + sign + pad, text + sign, n - sign);
    std::memset(text + sign, '0', pad);
  } else {
    std::memmove(text + pad, text, n);
    std::memset(text, ' ', pad);
  }
  return size_t(width);
}

// Writes one conversion into text (cap bytes); its length, or -1.
int PrintInteger(char* text, size_t cap, const PrintConversion& p, int width, int precision, long long v) {
  const bool negative = v < 0;
  // Negated as unsigned, because the smallest long long has no positive counterpart and negating
  // it as signed would overflow.
  const unsigned long long magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  char digits[24];
  size_t n = 0;
  // printf prints no digits for 0 with precision 0, and this keeps to that rule.
  if (!(precision == 0 && magnitude == 0)) {
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, magnitude);
    n = size_t(r.ptr - digits);
  }
  const size_t zeros = precision > 0 && size_t(precision) > n ? size_t(precision) - n : 0;
  const size_t total = (negative ? 1 : 0) + zeros + n;
  // Adds width and length although the larger would do. The test is stricter than needed, and a
  // text refused here goes to vswprintf instead.
  if (total + size_t(width > 0 ? width : 0) >= cap) return -1;
  size_t at = 0;
  if (negative) text[at++] = '-';
  std::memset(text + at, '0', zeros);
  at += zeros;
  std::memcpy(text + at, digits, n);
  at += n;
  // An explicit precision switches the '0' flag off for integers, as in printf.
  return int(PadToWidth(text, at, cap, width, p.left, p.zero && precision < 0));
}

// Fills text with the lower-case form first and raises the letters afterwards, since std::to_chars
// writes lower case. -1 tells the caller that the buffer was too small.
int PrintFloating(char* text, size_t cap, const PrintConversion& p, int width, int precision, double v) {
  if (precision < 0) precision = 6;
  const bool upper = p.kind == 'F' || p.kind == 'E' || p.kind == 'G';
  size_t n = 0;
  bool finite = std::isfinite(v);
  if (!finite) {
    if (std::signbit(v)) text[n++] = '-';
    std::memcpy(text + n, std::isnan(v) ? "nan" : "inf", 3);
    n += 3;
  } else {
    // Setting this bit turns an ASCII capital into its small letter, so F, E and G share the three
    // styles.
    const char kind = char(p.kind | 0x20);
    const std::chars_format style = kind == 'f'   ? std::chars_format::fixed
                                    : kind == 'e' ? std::chars_format::scientific
                                                  : std::chars_format::general;
    const std::to_chars_result r = std::to_chars(text, text + cap, v, style, precision);
    if (r.ec != std::errc()) return -1;
    n = size_t(r.ptr - text);
  }
  if (upper)
    for (size_t i = 0; i < n; ++i)
      if (text[i] >= 'a' && text[i] <= 'z') text[i] = char(text[i] - 32);
  if (width > 0 && size_t(width) >= cap) return -1;
  // Infinity and NaN are padded with spaces even under the '0' flag.
  return int(PadToWidth(text, n, cap, width, p.left, p.zero && finite));
}

}  // namespace cellfrmt_detail

// Returns the number of characters written, or -1 with an empty out. A text that does not fit
// counts as a failure and is not cut.
int XlsFormatWide(wchar_t* out, int count, const wchar_t* format, ...) {
  namespace d = cellfrmt_detail;
  if (!out || count <= 0) return -1;
  out[0] = 0;
  if (!format) return -1;
  va_list args, again;
  va_start(args, format);
  // The fast path may take arguments and then give up; vswprintf needs a list that still starts at
  // the first one.
  va_copy(again, args);
  // Every number cell of a sheet comes here: the conversions cell texts use
  // are printed by std::to_chars, which gives printf's digits exactly.
  d::PrintConversion parts[d::kMaxConversions + 1];
  const int conversions = d::ParsePrintFormat(format, parts);
  int n = -1;
  if (conversions >= 0) {
    int at = 0;
    bool fits = true;
    char text[1024];
    for (int k = 0; fits && k <= conversions; ++k) {
      const d::PrintConversion& p = parts[k];
      for (size_t i = p.literalStart; fits && i < p.literalEnd; ++i) {
        // Leaves one place for the terminator.
        fits = at + 1 < count;
        if (fits) out[at++] = format[i];
      }
      if (!fits || k == conversions) break;
      int width = p.width, precision = p.precision;
      bool left = p.left;
      if (p.widthArg) {
        width = va_arg(args, int);
        if (width < 0) {
          left = true;
          // A negative width argument means left alignment. INT_MIN cannot be negated, so it
          // becomes INT_MAX, which is then refused as too wide.
          width = width == INT_MIN ? INT_MAX : -width;
        }
      }
      if (p.precisionArg) {
        precision = va_arg(args, int);
        // A negative precision argument counts as none given.
        if (precision < 0) precision = -1;
      }
      d::PrintConversion q = p;
      q.left = left;
      int length = -1;
      if (p.kind == 'd') {
        // The argument must be read with the type that the length marks name, or the following
        // ones would be read wrongly.
        const long long v = p.length == 0 ? va_arg(args, int) : p.length == 1 ? va_arg(args, long) : va_arg(args, long long);
        // ParsePrintFormat limits a precision written as digits, but one from the arguments is
        // first seen here and needs the same limit.
        length = precision <= d::kMaxFastPrecision ? d::PrintInteger(text, sizeof text, q, width, precision, v) : -1;
      } else {
        const double v = va_arg(args, double);
        length = precision <= d::kMaxFastPrecision ? d::PrintFloating(text, sizeof text, q, width, precision, v) : -1;
      }
      fits = length >= 0 && at + length < count;
      for (int i = 0; fits && i < length; ++i) out[at++] = static_cast<wchar_t>(text[i]);
    }
    n = fits ? at : -1;
    // On failure the part already written is dropped before the second attempt.
    out[fits ? at : 0] = 0;
  }
  // Other conversions, and texts too long for the buffers, as printf has them.
  if (n < 0) n = std::vswprintf(out, size_t(count), format, again);
  va_end(again);
  va_end(args);
  if (n < 0) out[0] = 0;
  return n;
}

namespace cellfrmt_detail {

// One floating conversion ('f', 'E', 'G') of the given width and precision
// into out, as XlsFormatWide prints it, without reading a format text.
int PrintNumber(wchar_t* out, int count, char kind, int width, int precision, double v) {
  // These are the parser's own limits. Beyond them the general function decides whether the text
  // can be printed at all.
  if (precision > kMaxFastPrecision || width > 4096) {
    const wchar_t* format = kind == 'f' ? L"%*.*f" : kind == 'E' ? L"%*.*E" : L"%*.*G";
    return XlsFormatWide(out, count, format, width, precision, v);
  }
  out[0] = 0;
  PrintConversion q;
  q.kind = kind;
  char text[1024];
  const int length = PrintFloating(text, sizeof text, q, width, precision, v);
  // A text too long for out gives -1 and leaves out empty.
  if (length < 0 || length >= count) return -1;
  for (int i = 0; i < length; ++i) out[i] = static_cast<wchar_t>(text[i]);
  out[length] = 0;
  return length;
}

// "%lld" of v into out.
int PrintWhole(wchar_t* out, int count, long long v) {
  out[0] = 0;
  PrintConversion q;
  q.kind = 'd';
  q.length = 2;
  // Enough for the 19 digits of a long long, its sign and the strict length test in PrintInteger.
  char text[32];
  const int length = PrintInteger(text, sizeof text, q, 0, -1, v);
  if (length < 0 || length >= count) return -1;
  for (int i = 0; i < length; ++i) out[i] = static_cast<wchar_t>(text[i]);
  out[length] = 0;
  return length;
}

// A text of at most kMax characters; characters past it are dropped.
struct SectionText {
  wchar_t s[kXlsTextBuffer];
  size_t n = 0;
  void Push(wchar_t c) {
    // s gets no terminator, so readers must go by n.
    if (n < size_t(kMax)) s[n++] = c;
  }
};

// The integer and fraction digits of a number text (a view of it).
void SplitDigits(const wchar_t* text, size_t length, std::wstring_view* i, std::wstring_view* f, bool* hasF) {
  // The views point into text, which must stay unchanged as long as they are in use. "12." counts
  // as having no fraction.
  const std::wstring_view all(text, length);
  const size_t dot = all.find(L'.');
  *i = dot == std::wstring_view::npos ? all : all.substr(0, dot);
  *f = dot == std::wstring_view::npos ? std::wstring_view() : all.substr(dot + 1);
  *hasF = !f->empty();
}

// A text of the shared General rules, widened.
void PutNarrow(const char* text, wchar_t* out, int count) {
  int i = 0;
  // Going through unsigned char keeps bytes above 127 from turning negative when widened.
  for (; text[i] && i < count - 1; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  out[i] = 0;
}

void PrintGeneral(wchar_t* out, int count, double x) {
  char text[64];
  NumFmt_FormatGeneral(x, text, int(sizeof text));
  PutNarrow(text, out, count);
}

void PrintMantissa(wchar_t* out, int count, int precision, double x) {
  char text[64];
  NumFmt_FormatMantissa(x, precision, text, int(sizeof text));
  PutNarrow(text, out, count);
}

}  // namespace cellfrmt_detail

// Returns 0 when the number was written plainly and 1 when out holds "#" marks, an exponent form
// or another shortened text. XlsFormatSections relies on this: after a 1 it leaves out as it is.
int XlsFormatGeneral(XlsWorkbook* workbook, const XlsCell* cell, double width, wchar_t* out, double x,
                     XlsFormatMemo* memo) {
  namespace d = cellfrmt_detail;
  if (!out) return 0;
  out[0] = 0;
  const XlsXf* xf = d::CellXf(workbook, cell);
  // Measured widths are remembered per font index, with -1 for a workbook without formats. An
  // index already in the memo saves building the font and measuring three texts.
  const int32_t fontKey = xf ? xf->font : -1;
  XlsFormatMemo::FontWidths* widths = nullptr;
  for (int k = 0; memo && !widths && k < XlsFormatMemo::kFonts; ++k)
    if (memo->fonts[k].fontKey == fontKey) widths = &memo->fonts[k];
  const bool known = widths != nullptr;
  const DrawFontDesc font = known ? DrawFontDesc{} : d::CellFont(workbook, cell);
  if (memo && !known) {
    widths = &memo->fonts[memo->nextFont];
    // The memo is refilled in turn, so the entry filled longest ago is replaced.
    memo->nextFont = (memo->nextFont + 1) % XlsFormatMemo::kFonts;
    widths->fontKey = fontKey;
    widths->zeroWidth = d::MeasureWide(workbook, L"0", font);
    widths->hashWidth = d::MeasureNarrow(workbook, "#", font);
    widths->pointWidth = d::MeasureNarrow(workbook, ".", font);
  }
  const double W = cell ? width : 0;
  double ip = std::fabs(std::trunc(x));  // x less fmod(x, 1), exactly
  // The conditions below are written as !(w0 > 0) and not as w0 <= 0 so that a NaN width is caught
  // as well.
  const double w0 = widths ? widths->zeroWidth : d::MeasureWide(workbook, L"0", font);
  // A font of height 0 or a cell without width: nothing to fit against.
  if (!(w0 > 0) || !(W > 0) || !std::isfinite(x)) {
    if (std::isfinite(x)) d::PrintGeneral(out, kXlsTextBuffer, x);
    else d::PrintNumber(out, kXlsTextBuffer, 'G', 0, 10, x);
    return 0;
  }
  // The number of zeros that fill the cell: a width of 64 with zeros 7 wide gives 9.
  const int32_t fit = d::RoundToInt(W / w0);
  int32_t digits = 0;
  // Counts integer digits by division: 12345 takes five rounds. A value below 1 counts as one
  // digit, for its leading zero.
  while (ip >= 1 && digits < 400) {
    ip /= 10;
    ++digits;
  }
  if (digits == 0) digits = 1;
  if (digits > fit) {
    if (fit <= 6) {
      const double wh = widths ? widths->hashWidth : d::MeasureNarrow(workbook, "#", font);
      // With room for at most 6 digits the cell shows marks: width 35 and marks 7 wide give 5 - 2
      // = 3 of them.
      int32_t k = wh > 0 ? d::RoundToInt(W / wh) - 2 : 0;
      if (k > d::kMax) k = d::kMax;
      int32_t n = 0;
      for (; n < k; ++n) out[n] = L'#';
      out[n > 0 ? n : 0] = 0;
      return 1;
    }
    // The room sets the decimals of the mantissa: fits of 7 and 8 give 0, 9 gives 1, 11 gives 3,
    // and 12 or more give 4.
    const int precision = fit > 11 ? 4 : (fit > 8 ? fit : 8) - 8;
    d::PrintMantissa(out, kXlsTextBuffer, precision, x);
    return 1;
  }
  const double ax = std::fabs(x);
  if (ax == std::floor(ax)) {
    // A whole number that fits is shown whole while its digits are exact.
    if (digits > 15) {
      d::PrintGeneral(out, kXlsTextBuffer, x);
      return 1;
    }
    // At most 15 digits get here, so the conversion to long long is in range and exact.
    d::PrintWhole(out, kXlsTextBuffer, static_cast<long long>(x));
    return 0;
  }
  if (fit > 10 && ax <= 1e-10) {
    // Too small for its digits to show as decimals: mantissa and exponent.
    d::PrintGeneral(out, kXlsTextBuffer, x);
    return 1;
  }
  int32_t p = 0;
  if (fit > 10) {
    // Up to the value's 15 significant digits, as far as the cell holds them.
    p = 15 - digits > 0 ? 15 - digits : 0;
    // One place is kept for the point. With one integer digit and a fit of 11, 14 decimals are
    // wanted and 11 - 1 - 1 = 9 are shown, so 3.14159265358979 becomes "3.141592654".
    if (fit - digits - 1 < p) p = fit - digits - 1;
    if (p < 0) p = 0;
  } else if (digits == 1) {
    const double wp = widths ? widths->pointWidth : d::MeasureNarrow(workbook, ".", font);
    const double q = std::trunc((W - wp) / w0);
    // q is held within 300 either way before the conversion to int. Width 64, a point 3 wide and
    // zeros 7 wide give 8, hence 6 decimals.
    p = q > 300 ? 300 : int32_t(q > -300 ? q : -300) - 2;
    if (p == 3) p = 2;
    if (p < 0) p = 0;
  } else if (digits < fit) {
    const double tw = std::trunc(W), t0 = std::trunc(w0);
    // Whole widths are divided here, with zero used when the divisor would be 0 or the width is
    // too large to convert.
    const long long q = t0 >= 1 && tw < 1e15 ? static_cast<long long>(tw) / static_cast<long long>(t0) : 0;
    wchar_t t[kXlsTextBuffer];
    d::PrintNumber(t, kXlsTextBuffer, 'f', 0, 6, x);
    d::StripZeros(t);
    const long long last = static_cast<long long>(std::wcslen(t)) - 1;
    // A short text keeps its own decimals: "12.5" in a width of 64 with zeros 7 wide has last = 3
    // and q = 9, so p = 3 - 2 = 1. A longer one such as 123.456789 gets 9 - 3 - 3 = 3 decimals and
    // shows "123.457".
    p = int32_t(last < q - 2 ? last - digits : q - 3 - digits);
    if (p < 0) p = 0;
  }
  if (p > 200) p = 200;
  d::PrintNumber(out, kXlsTextBuffer, 'f', int(digits), int(p), x);
  // Decimals the value did not need disappear again, so 2.5 printed with six decimals ends as
  // "2.5".
  d::StripZeros(out);
  return 0;
}

void XlsFormatSections(XlsWorkbook* workbook, const XlsCell* cell, double width, const wchar_t* format,
                       wchar_t* out, double value, XlsFormatMemo* memo) {
  namespace d = cellfrmt_detail;
  if (!out) return;
  out[0] = 0;
  if (!format) return;
  // The memo entry of this format keeps its sections between calls.
  XlsFormatMemo::Format* plan = nullptr;
  // Entries are matched by address and not by content: the memo helps when format is the text
  // buffer of one of its own entries, as XlsFormatCellValue passes it.
  for (int k = 0; memo && !plan && k < XlsFormatMemo::kFormats; ++k)
    if (memo->formats[k].text == format) plan = &memo->formats[k];
  XlsFormatMemo::Format local;
  if (!plan || !plan->parsed) {
    // Without a memo entry the plan lives on the stack and is worked out again on each call.
    if (!plan) plan = &local;
    if (!d::PlanSections(format, plan)) return;
  }
  const int count = plan->sectionCount;
  const XlsFormatMemo::Format::Section* sections = plan->sections;
  const XlsFormatMemo::Format::Section* section = nullptr;
  bool sign = false;
  // The number's digits: "0", or as printed (fixed buffers, no allocation per value).
  wchar_t n[kXlsTextBuffer];
  n[0] = 0;
  if (value == 0) {
    if (count >= 3) {
      // The third section formats zero with n left empty, so its "0" placeholders supply the
      // digits themselves.
      section = &sections[2];
    } else {
      section = count >= 1 ? &sections[0] : nullptr;
      n[0] = L'0';
      n[1] = 0;
    }
  } else {
    if (value < 0) {
      // A second section brings its own marks for negative numbers, so no minus is added: -5 gives
      // "(5)" under "0;(0)" and "-5" under "0".
      if (count >= 2) section = &sections[1];
      else {
        section = count >= 1 ? &sections[0] : nullptr;
        sign = true;
      }
      value = -value;
    } else {
      section = count >= 1 ? &sections[0] : nullptr;
    }
    // The General rules serve as the test of fit here. Non-zero means that their text in out is
    // final; otherwise out is cleared and the section is applied.
    if (XlsFormatGeneral(workbook, cell, width, out, value, memo) != 0) return;
    out[0] = 0;
    // The limit lies just below the largest long long, so the conversion cannot overflow.
    if (value == std::floor(value) && value < 9.2e18) {
      d::PrintWhole(n, kXlsTextBuffer, static_cast<long long>(value));
    } else {
      d::PrintNumber(n, kXlsTextBuffer, 'f', 9, 7, value);
      // Trimming stops at the point. A value that vanishes at seven decimals is left as "0.",
      // which SplitDigits reports as having no fraction.
      size_t len = std::wcslen(n);
      while (len > 0 && n[len - 1] == L'0') n[--len] = 0;
    }
  }
  if (!section) return;
  const size_t nLength = std::wcslen(n);
  if (section->textOnly) {
    // A number under "@" keeps its sign.
    size_t at = 0;
    if (sign && nLength + 1 < size_t(kXlsTextBuffer)) out[at++] = L'-';
    std::wmemcpy(out + at, n, nLength + 1);
    return;
  }
  const bool thousands = section->thousands != 0;
  std::wstring_view intPart, fracPart;
  bool hasF = false;
  d::SplitDigits(n, nLength, &intPart, &fracPart, &hasF);
  const std::wstring_view P(plan->patterns + section->integerAt, size_t(section->integerLength));
  const std::wstring_view Q(plan->patterns + section->fractionAt, size_t(section->fractionLength));
  size_t placesQ = 0;
  // Counts the decimals the section can show; literal characters among them do not count.
  for (wchar_t c : Q) placesQ += d::IsPlaceholder(c) ? 1 : 0;
  wchar_t rounded[kXlsTextBuffer];
  if (hasF && placesQ < fracPart.size()) {
    // Rounded by adding half of the last shown place before digits are cut.
    const double v = std::wcstod(n, nullptr) + 5.0 / std::pow(10.0, double(placesQ + 1));
    // Printing again carries into the integer part where needed: 1.996 under "0.00" becomes 2.001,
    // which is then shown as "2.00". rounded is declared outside the block because the views go on
    // pointing into it.
    d::PrintNumber(rounded, kXlsTextBuffer, 'f', 9, 7, v);
    const wchar_t* lead = rounded;
    while (*lead == L' ') ++lead;
    d::SplitDigits(*lead ? lead : rounded, std::wcslen(*lead ? lead : rounded), &intPart, &fracPart, &hasF);
  }
  // Integer pass, right to left.
  size_t leftmost = std::wstring_view::npos;
  // Finds the first placeholder, which must later take the integer digits that have no placeholder
  // of their own.
  for (size_t j = 0; j < P.size(); ++j) {
    if (d::IsPlaceholder(P[j])) {
      leftmost = j;
      break;
    }
  }
  d::SectionText reversed;
  size_t nextDigit = intPart.size();  // digits of I still to take lie before this
  size_t taken = 0;
  auto takeDigit = [&]() {
    // Digits arrive from the right, so a comma goes in before the 4th, the 7th and so on: 1234567
    // under "#,##0" gives "1,234,567".
    if (thousands && taken > 0 && taken % 3 == 0) reversed.Push(L',');
    reversed.Push(intPart[--nextDigit]);
    ++taken;
  };
  // Runs from the right so that units meet the last placeholder. When the digits are used up, "0"
  // adds a zero, "?" a space and "#" nothing, so 7 under "000" gives "007".
  for (size_t j = P.size(); j-- > 0;) {
    const wchar_t c = P[j];
    if (!d::IsPlaceholder(c)) {
      reversed.Push(c);
      continue;
    }
    if (nextDigit > 0) {
      takeDigit();
      if (j == leftmost)
        while (nextDigit > 0) takeDigit();
    } else if (c == L'0') {
      reversed.Push(L'0');
    } else if (c == L'?') {
      reversed.Push(L' ');
    }
  }
  d::SectionText fraction;
  size_t fi = 0;
  // Decimals are handed out from the left with the same padding rules: 2.5 gives "2.50" under
  // "0.00" and "2.5" under "0.0#".
  for (wchar_t c : Q) {
    if (!d::IsPlaceholder(c)) {
      fraction.Push(c);
    } else if (fi < fracPart.size() && hasF) {
      fraction.Push(fracPart[fi++]);
    } else if (c == L'0') {
      fraction.Push(L'0');
    } else if (c == L'?') {
      fraction.Push(L' ');
    }
  }
  // Sign, integer digits, point and fraction, cut at the buffer's size.
  size_t at = 0;
  auto put = [&](wchar_t c) {
    if (at < size_t(d::kMax)) out[at++] = c;
  };
  // The sign goes before the section's literals too, so -5 under "$0" reads "-$5".
  if (sign) put(L'-');
  for (size_t k = reversed.n; k-- > 0;) put(reversed.s[k]);
  // With no fraction characters the point is left out as well: 3 under "0.##" gives "3".
  if (fraction.n > 0) {
    put(L'.');
    for (size_t k = 0; k < fraction.n; ++k) put(fraction.s[k]);
  }
  out[at] = 0;
}

namespace cellfrmt_detail {

enum FormatKind { kFormatGeneral, kFormatJapanese, kFormatScientific, kFormatSections, kFormatPercent,
                  kFormatFraction, kFormatDate };

// Which formatter a code goes to (the first of its marks that decides).
FormatKind ClassifyFormat(const wchar_t* format, size_t n) {
  // The order of the tests matters. These first three look at the whole text, while the scan below
  // goes by the first deciding mark it meets.
  if (Contains(format, L"general") || Contains(format, L"GENERAL") || Contains(format, L"General"))
    return kFormatGeneral;
  if (Contains(format, L"ggg") || Contains(format, L"[$-411]")) return kFormatJapanese;
  if (Contains(format, L"E+") || Contains(format, L"e+") || Contains(format, L"E-") || Contains(format, L"e-"))
    return kFormatScientific;
  bool quoted = false;
  for (size_t i = 0;;) {
    const wchar_t c = i < n ? format[i] : 0;
    if (c == 0) return kFormatSections;
    if (c == L'[') {
      const wchar_t* close = std::wcschr(format + i, L']');
      // Brackets are skipped whole, so letters inside them do not make the code a date. One that
      // is not closed ends the scan as a sections format.
      i = close ? size_t(close - format) + 1 : n;
    } else if (c == L'\\') {
      // The character after a backslash is literal. The index may pass n here, which the test at
      // the top of the loop reads as the end.
      i += 2;
    } else if (c == L'"') {
      quoted = !quoted;
      i += 2;
    } else if (quoted) {
      i += 1;
    } else if (c == L'%') {
      return kFormatPercent;
    } else if (c == L'/' && i > 0 && std::wcschr(L"#?0123456789", format[i - 1]) &&
               (format[i + 1] == 0 || std::wcschr(L"#?0123456789", format[i + 1]))) {
      return kFormatFraction;
    } else if (std::wcschr(L"YyDdHhSsMm", c)) {
      return kFormatDate;
    } else {
      i += 1;
    }
  }
}

}  // namespace cellfrmt_detail

// Hands out bytes at the end of the block and reports their offset. The pointer holds until the
// next call that allocates or compacts, because the block may move; the offset stays valid and is
// what cells keep.
char* XlsTextArena::Allocate(size_t bytes, uint32_t* at) {
  // Offsets are 32 bits: a sheet's texts stay below 4 GB.
  constexpr size_t kLimit = UINT32_MAX;
  // Compared by subtraction, since start + bytes could overflow before a comparison.
  if (!at || bytes == 0 || bytes > kLimit - (used ? used : 1)) return nullptr;
  const size_t start = used ? used : 1;  // byte 0 names no text
  if (start + bytes > size) {
    constexpr size_t kFirst = 16384;
    size_t grown = size ? size_t(size) * 2 : kFirst;
    if (grown > kLimit) grown = kLimit;
    // Doubling may not be enough for one long text, so the block grows at least to what is asked.
    if (grown < start + bytes) grown = start + bytes;
    auto* block = static_cast<char*>(V_LocalAlloc(grown, 1, __LINE__, __FILE__));
    if (!block) return nullptr;
    if (data) std::memcpy(block, data, used);
    // Offset 0 thus reads as an empty text, which lets a cell without text be looked up like the
    // others.
    block[0] = 0;
    V_LocalFree(data, __LINE__, __FILE__);
    data = block;
    size = static_cast<uint32_t>(grown);
  }
  *at = static_cast<uint32_t>(start);
  used = static_cast<uint32_t>(start + bytes);
  return data + start;
}

// Copies bytes characters and adds a terminator. The source must lie outside the arena, since
// growing may free the old block before the copy. A result of 0 means that nothing was stored.
uint32_t XlsTextArena::Add(const char* text, size_t bytes) {
  if (!text || bytes == SIZE_MAX) return 0;
  uint32_t at = 0;
  char* room = Allocate(bytes + 1, &at);
  if (!room) return 0;
  std::memcpy(room, text, bytes);
  room[bytes] = 0;
  return at;
}

// Cuts the spare room once the texts are in. Offsets stay the same, but pointers into the old
// block end here.
void XlsTextArena::Compact() {
  if (!data || used == size) return;
  auto* block = static_cast<char*>(V_LocalAlloc(used, 1, __LINE__, __FILE__));
  if (!block) return;  // keeps the larger block
  std::memcpy(block, data, used);
  V_LocalFree(data, __LINE__, __FILE__);
  data = block;
  size = used;
}

void XlsTextArena::Free() {
  if (data) V_LocalFree(data, __LINE__, __FILE__);
  data = nullptr;
  // With used and size at 0 the arena can be filled again from the start.
  used = size = 0;
}

// Chooses a formatter for the cell's number format, prints into a local buffer and stores the text
// as UTF-8 in the arena. The format's text, kind and cleaned sections are kept in the memo, so
// cells that share a format skip that work.
int XlsFormatCellValue(XlsWorkbook* workbook, XlsCell* cell, double width, XlsFormatMemo* memo,
                       XlsTextArena* arena) {
  namespace d = cellfrmt_detail;
  if (!workbook || !cell || !arena) return VK_ERR_INVALID_PARAMETER;
  // A NaN value marks a cell with no number to print; the text it already has stays in place.
  if (std::isnan(cell->value)) return VK_SUCCESS;
  wchar_t out[kXlsTextBuffer];
  out[0] = 0;
  // The string work may throw when memory runs out. The cell then gets an empty text and the rest
  // of the sheet goes on.
  try {
    const XlsXf* xf = d::CellXf(workbook, cell);
    const int32_t id = xf ? xf->format : 0;
    XlsFormatMemo::Format local;
    XlsFormatMemo::Format* entry = nullptr;
    for (int k = 0; memo && !entry && k < XlsFormatMemo::kFormats; ++k)
      if (memo->formats[k].id == id && id != INT32_MIN) entry = &memo->formats[k];
    if (!entry) {
      entry = memo ? &memo->formats[memo->nextFormat] : &local;
      // Entries are reused in turn, so an older format may be pushed out and is looked up again
      // when it next occurs.
      if (memo) memo->nextFormat = (memo->nextFormat + 1) % XlsFormatMemo::kFormats;
      const int32_t* stored = workbook->GetNumberFormat(id);
      size_t n = 0;
      for (; stored && stored[n] != 0 && n < size_t(d::kMax); ++n) entry->text[n] = wchar_t(stored[n]);
      entry->text[n] = 0;
      entry->id = id;
      entry->kind = d::ClassifyFormat(entry->text, n);
      // The entry may still hold the sections of the format it had before, so they must be marked
      // as out of date.
      entry->parsed = 0;
      entry->utf8[0] = 0;
      // An empty utf8 text means that the full rules are skipped. Codes with none of these marks
      // go straight to the renderers below.
      if (std::wcspbrk(entry->text, L";[/Ee,") &&
          WideCharToMultiByte(65001, 0, entry->text, -1, entry->utf8, int(sizeof entry->utf8), nullptr, nullptr) <= 0)
        entry->utf8[0] = 0;
      // One section without tags takes the same road for every value: when
      // the full rules leave such a code to the renderers below ("General",
      // "#,##0"), they are not asked again for each cell.
      char probe[kXlsTextBuffer * 3];
      if (entry->utf8[0] && !std::wcspbrk(entry->text, L";[") &&
          NumFmt_FormatCode(entry->utf8, 1.0, probe, int(sizeof probe), nullptr) != 1)
        entry->utf8[0] = 0;
    }
    const wchar_t* format = entry->text;
    const double value = cell->value;
    // Sections, conditions, currency, scaling, fractions, exponents and
    // elapsed time by the code's full rules; the renderers below for the rest.
    char full[kXlsTextBuffer * 3];
    // A result of 1 means that the full rules wrote the text; otherwise the kind found for the
    // entry decides.
    if (entry->utf8[0] && NumFmt_FormatCode(entry->utf8, value, full, int(sizeof full), nullptr) == 1) {
      if (MultiByteToWideChar(65001, 0, full, -1, out, kXlsTextBuffer) <= 0) out[0] = 0;
    } else switch (entry->kind) {
      case d::kFormatGeneral: XlsFormatGeneral(workbook, cell, width, out, value, memo); break;
      case d::kFormatJapanese: XlsFormatJapaneseDate(workbook, format, out, value); break;
      case d::kFormatScientific: d::FormatScientific(out, value); break;
      case d::kFormatSections: XlsFormatSections(workbook, cell, width, format, out, value, memo); break;
      // The value is scaled here, and the percent sign passes through CleanSection as a literal:
      // 0.25 under "0%" gives "25%".
      case d::kFormatPercent: XlsFormatSections(workbook, cell, width, format, out, value * 100, memo); break;
      case d::kFormatFraction: d::FormatFraction(out, value); break;
      default: XlsFormatDate(workbook, format, out, value); break;
    }
  } catch (...) {
    out[0] = 0;
  }
  out[kXlsTextBuffer - 1] = 0;
  // Cleared before storing, so a failure below leaves the cell without text and not with an older
  // one.
  cell->textAt = 0;
  // Most display texts are ASCII: copied as they are.
  size_t ascii = 0;
  while (out[ascii] && out[ascii] < 128) ++ascii;
  uint32_t at = 0;
  // The scan stopped at the terminator, so one byte per character is enough. An empty text takes
  // this road too and uses one byte.
  if (!out[ascii]) {
    char* text = arena->Allocate(ascii + 1, &at);
    if (!text) return VK_ERR_NO_MEMORY;
    for (size_t i = 0; i <= ascii; ++i) text[i] = static_cast<char>(out[i]);
    cell->textAt = at;
    return VK_SUCCESS;
  }
  // The first call asks for the size. With a length of -1 it includes the terminator, so nothing
  // is added to the allocation.
  const int bytes = WideCharToMultiByte(65001, 0, out, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return 0;
  char* text = arena->Allocate(size_t(bytes), &at);
  if (!text) return VK_ERR_NO_MEMORY;
  std::memset(text, 0, size_t(bytes));
  const int written = WideCharToMultiByte(65001, 0, out, -1, text, bytes, nullptr, nullptr);
  if (written <= 0) return 0;
  cell->textAt = at;
  return VK_SUCCESS;
}
