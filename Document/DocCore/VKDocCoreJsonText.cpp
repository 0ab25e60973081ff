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
  char buffer[40];
  int n = std::snprintf(buffer, sizeof buffer, "%g", value);
  for (int i = 0; i < n; ++i)
    if (buffer[i] == ',') buffer[i] = '.';  // whatever the locale, a full stop
  out.append(buffer, n);
}

}  // namespace vkjson
