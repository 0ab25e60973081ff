// Display texts of number cells.
#include "XlsxNumberText.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "NumFmt.h"
#include "vkstatus.h"

namespace VuviVodurezeduzov {

namespace xlsx_number_text_detail {

// Widths of any size and any text length stay inside these bounds.
constexpr int kMaxHashes = 255;
constexpr double kMaxDigits = 400;

void StripZeros(char* text) {
  if (!std::strchr(text, '.')) return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == '0') text[--n] = '\0';
  if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
}

double Measure(XlsxCharMeasure* measure, const char* text) {
  double w = measure ? measure->Width(text) : 0.0;
  return std::isfinite(w) ? w : 0.0;
}

int64_t RoundHalfAway(double v) {
  if (v > kMaxDigits) return static_cast<int64_t>(kMaxDigits);
  if (v < -kMaxDigits) return -static_cast<int64_t>(kMaxDigits);
  return static_cast<int64_t>(std::round(v));
}

// Below 2^53 every whole double is exact, so integer digits give the same
// text as "%.0f" and "%lld" without the formatter.
constexpr double kExactWhole = 9007199254740992.0;

// Decimal digits of a whole value below kExactWhole, written to out
// (at least 20 bytes) with a leading '-' when negative; the length.
size_t WriteWhole(double v, char* out) {
  uint64_t u = static_cast<uint64_t>(std::fabs(v));
  char digits[24];
  size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  size_t at = 0;
  if (v < 0) out[at++] = '-';
  while (n) out[at++] = digits[--n];
  out[at] = '\0';
  return at;
}

// A code of one text section ("@", "\"Note: \"@"): a number under it shows
// as General, sign and all.
bool TextOnlyCode(const char* code) {
  bool quoted = false, text = false;
  for (const char* p = code; *p; ++p) {
    if (quoted) {
      quoted = *p != '"';
    } else if (*p == '"') {
      quoted = true;
    } else if (*p == '\\' && p[1]) {
      ++p;
    } else if (*p == ';') {
      return false;
    } else if (*p == '@') {
      text = true;
    }
  }
  return text;
}

}  // namespace xlsx_number_text_detail

void XlsxSheet_FitGeneral(double v, double w, XlsxCharMeasure* measure, char* out, size_t outSize) {
  namespace d = xlsx_number_text_detail;
  if (!std::isfinite(w)) w = 0;
  const double dw = d::Measure(measure, "0");
  // No digit width (no font to measure): the plain text.
  if (!(dw > 0)) {
    NumFmt_FormatGeneral(v, out, static_cast<int>(outSize));
    return;
  }
  const int64_t avail = d::RoundHalfAway((w - 4) / dw);
  char whole[400];
  const double magnitude = std::floor(std::fabs(v));
  if (magnitude < d::kExactWhole)
    d::WriteWhole(magnitude, whole);
  else
    std::snprintf(whole, sizeof(whole), "%.0f", magnitude);
  int64_t n = std::fabs(v) < 1 ? 1 : static_cast<int64_t>(std::strlen(whole));
  if (v < 0) ++n;
  if (avail < n) {
    if (avail < 7) {
      const double hw = d::Measure(measure, "#");
      int64_t count = hw > 0 ? d::RoundHalfAway((w - 4) / hw) - 1 : 0;
      if (count > d::kMaxHashes) count = d::kMaxHashes;
      if (count > static_cast<int64_t>(outSize) - 1) count = static_cast<int64_t>(outSize) - 1;
      if (count < 0) count = 0;
      std::memset(out, '#', static_cast<size_t>(count));
      out[count] = '\0';
      return;
    }
    int precision = avail >= 12 ? 4 : (avail >= 9 ? static_cast<int>(avail - 8) : 0);
    NumFmt_FormatMantissa(v, precision, out, static_cast<int>(outSize));
    return;
  }
  if (v == std::floor(v)) {
    // A whole number that fits is shown whole while its digits are exact.
    if (std::fabs(v) < 1e15 && outSize >= 20)
      d::WriteWhole(v, out);
    else
      NumFmt_FormatGeneral(v, out, static_cast<int>(outSize));
    return;
  }
  int64_t decimals;
  if (avail >= 12 && std::fabs(v) <= 1e-10) {
    // Too small for its digits to show as decimals: mantissa and exponent.
    NumFmt_FormatGeneral(v, out, static_cast<int>(outSize));
    return;
  }
  if (avail >= 12) {
    // Up to the value's 15 significant digits, as far as the column holds them.
    decimals = std::min<int64_t>(std::max<int64_t>(0, 15 - n), avail - n - 1);
  } else if (n == 1) {
    const double pw = d::Measure(measure, ".");
    decimals = static_cast<int64_t>(std::floor((w - pw) / dw)) - 2;
    if (decimals == 3) decimals = 2;
    if (decimals < 0) decimals = 6;
  } else if (n < avail) {
    // Integer pixel division, as the column's digit count is read elsewhere.
    int64_t digit = static_cast<int64_t>(dw) < 1 ? 1 : static_cast<int64_t>(dw);
    int64_t m = static_cast<int64_t>(w) / digit - 2;
    char t[400];
    std::snprintf(t, sizeof(t), "%f", v);
    d::StripZeros(t);
    int64_t last = static_cast<int64_t>(std::strlen(t)) - 1;
    decimals = m <= last ? m - n - 1 : last - n;
    if (decimals < 0) decimals = 0;
  } else {
    decimals = 0;
  }
  if (decimals > 20) decimals = 20;
  std::snprintf(out, outSize, "%*.*f", static_cast<int>(n), static_cast<int>(decimals), v);
  d::StripZeros(out);
}

int XlsxSheet_NumberDisplayText(const XlsxNumberTextInput& input, char* out, size_t outSize, uint8_t* category) {
  if (!out || outSize < 32 || !std::isfinite(input.number)) return VK_ERR_INVALID_PARAMETER;
  const char* code = input.formatCode && *input.formatCode ? input.formatCode : "General";
  const double v = input.number;
  uint8_t kind = kNumFmtGeneral;
  NumFmt_Classify(code, &kind);
  if (xlsx_number_text_detail::TextOnlyCode(code)) {
    code = "General";
    kind = kNumFmtGeneral;
  }
  out[0] = '\0';
  // Sections, conditions, currency, scaling, fractions, exponents and
  // elapsed time by the code's full rules; the renderers below for the rest.
  // The plain General code has no section the full rules render (most cells
  // of a sheet carry it): its parse is skipped.
  const bool plainGeneral = kind == kNumFmtGeneral && !std::strcmp(code, "General");
  const bool full = !plainGeneral && NumFmt_FormatCode(code, v, out, static_cast<int>(outSize), nullptr) == 1;
  if (!full) {
    switch (kind) {
      case kNumFmtGeneral: XlsxSheet_FitGeneral(v, input.cellWidth, input.measure, out, outSize); break;
      case kNumFmtDateTime:
        NumFmt_FormatDateTime(input.dateSystem1904, code, out, static_cast<int>(outSize), v);
        break;
      case kNumFmtPercent: NumFmt_FormatNumber(code, out, static_cast<int>(outSize), v * 100); break;
      case kNumFmtFraction: {
        int numerator = 0, denominator = 1;
        NumFmt_ApproxFraction(&numerator, &denominator, v);
        if (denominator < 2)
          std::snprintf(out, outSize, "%d%s", numerator, "     ");
        else
          std::snprintf(out, outSize, "%d/%d", numerator, denominator);
        break;
      }
      case kNumFmtScientific: {
        std::snprintf(out, outSize, "%.2E", v);
        char* e = std::strstr(out, "E+0");
        if (e && e[3] >= '0' && e[3] <= '9') std::memmove(e + 2, e + 3, std::strlen(e + 3) + 1);
        break;
      }
      default: NumFmt_FormatNumber(code, out, static_cast<int>(outSize), v); break;
    }
  }
  out[outSize - 1] = '\0';
  if (category) *category = kind;
  if (v == 0.0 && !input.showZeros) out[0] = '\0';
  return 1;
}

}  // namespace VuviVodurezeduzov
