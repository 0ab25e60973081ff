#include "VKDocCoreJsonText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

namespace vkjson {

void Out::Grow(size_t n) {
  if (n > SIZE_MAX / 2 - len_) throw std::bad_alloc();
  size_t want = cap_ * 2;
  if (want < len_ + n) want = len_ + n;
  if (want < 4096) want = 4096;
  char* grown = static_cast<char*>(std::realloc(buf_, want));
  if (!grown) throw std::bad_alloc();
  buf_ = grown;
  cap_ = want;
}

void AppendString(std::string& out, const char* text, size_t length) {
  Out o(out);
  AppendString(o, text, length);
  o.Finish();
}

void AppendString(Out& out, const char* text, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + length;
  const unsigned char* run = p;  // bytes copied unchanged are appended in runs
  for (; p < end; ++p) {
    unsigned char c = *p;
    if (c >= 0x20 && c != '"' && c != '\\' && c != 0xE2) continue;  // the common byte
    const char* escape = nullptr;
    char unicode[7];
    if (c == '"') {
      escape = "\\\"";
    } else if (c == '\\') {
      escape = "\\\\";
    } else if (c < 0x20) {
      switch (c) {
        case 0x08: escape = "\\b"; break;
        case 0x0C: escape = "\\f"; break;
        case 0x0A: escape = "\\n"; break;
        case 0x0D: escape = "\\r"; break;
        case 0x09: escape = "\\t"; break;
        default:
          unicode[0] = '\\', unicode[1] = 'u', unicode[2] = '0', unicode[3] = '0';
          unicode[4] = kHex[c >> 4], unicode[5] = kHex[c & 15], unicode[6] = 0;
          escape = unicode;
      }
    } else if (c == 0xE2 && end - p >= 3 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
      escape = p[2] == 0xA8 ? "\\u2028" : "\\u2029";
      out.append(reinterpret_cast<const char*>(run), p - run);
      out += escape;
      p += 2;
      run = p + 1;
      continue;
    }
    if (escape) {
      out.append(reinterpret_cast<const char*>(run), p - run);
      out += escape;
      run = p + 1;
    }
  }
  out.append(reinterpret_cast<const char*>(run), end - run);
  out += '"';
}

void AppendUint(Out& out, uint64_t value) {
  if (value < 10) {
    out += static_cast<char>('0' + value);
    return;
  }
  char digits[24];
  int n = 24;
  do {
    digits[--n] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  out.append(digits + n, static_cast<size_t>(24 - n));
}

void AppendInt(Out& out, int64_t value) {
  if (value < 0) {
    out += '-';
    AppendUint(out, 0 - static_cast<uint64_t>(value));
  } else {
    AppendUint(out, static_cast<uint64_t>(value));
  }
}

namespace json_text_detail {

// "%g" (six significant digits, trailing zeros dropped) without the library
// for values it prints in fixed notation; false where the rounding is too
// close to a tie to decide from one product, or the exponent is not sure.
bool AppendFixedSix(Out& out, double value) {
  static const double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  static const double kNext[] = {1e-3, 1e-2, 1e-1, 1, 1e1, 1e2, 1e3, 1e4, 1e5};
  const double a = std::fabs(value);
  if (!(a >= 1e-4 && a < 1e6)) return false;
  // 10^exponent <= a as near as the doubles say; a wrong guess at a power's
  // edge gives six digits out of range below, and the library decides.
  int exponent = -4;
  while (exponent < 5 && a >= kNext[exponent + 4]) ++exponent;
  // Exact powers of ten up to 10^9: the product has one rounding.
  const double scaled = a * kPowers[5 - exponent];
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < 1e-6) return false;
  const int64_t digits = static_cast<int64_t>(whole) + (fraction > 0.5 ? 1 : 0);
  if (digits < 100000 || digits > 999999) return false;
  char text[24];
  char digitText[6];
  int64_t rest = digits;
  for (int i = 5; i >= 0; --i) {
    digitText[i] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  int n = 0;
  if (value < 0) text[n++] = '-';
  int last = 5;  // the last digit kept: trailing fraction zeros go
  const int point = exponent + 1;  // digits before the point (0 or fewer: "0.")
  const int lastIntegral = point - 1;
  while (last > lastIntegral && last > 0 && digitText[last] == '0') --last;
  if (point <= 0) {
    text[n++] = '0';
    text[n++] = '.';
    for (int z = 0; z < -point; ++z) text[n++] = '0';
    for (int i = 0; i <= last; ++i) text[n++] = digitText[i];
  } else {
    for (int i = 0; i < point; ++i) text[n++] = digitText[i];
    if (last >= point) {
      text[n++] = '.';
      for (int i = point; i <= last; ++i) text[n++] = digitText[i];
    }
  }
  out.append(text, static_cast<size_t>(n));
  return true;
}

}  // namespace json_text_detail

void AppendReal(Out& out, double value, bool nullForNonFinite) {
  if (nullForNonFinite && !std::isfinite(value)) {
    out += "null";
    return;
  }
  // Whole numbers that "%g" prints in full (six digits) print as integers;
  // negative zero keeps its sign through the formatted print.
  if (value == std::floor(value) && std::fabs(value) < 999999.5 && !(value == 0 && std::signbit(value))) {
    AppendInt(out, static_cast<int64_t>(value));
    return;
  }
  if (json_text_detail::AppendFixedSix(out, value)) return;
  char buffer[40];
  int n = std::snprintf(buffer, sizeof buffer, "%g", value);
  for (int i = 0; i < n; ++i)
    if (buffer[i] == ',') buffer[i] = '.';  // whatever the locale, a full stop
  out.append(buffer, n);
}

}  // namespace vkjson
