// The code point coders of Utf.h, in the kernel's static helpers, so that
// plug-ins outside the kernel encode and decode with the same code.
#include "Utf.h"

namespace vkkrn {

// *code is written only on success, so callers must test the length first.
size_t DecodeUtf8(const unsigned char* s, size_t left, char32_t* code) {
  if (left == 0) return 0;
  const unsigned char b = s[0];
  if (b < 0x80) {
    *code = b;
    return 1;
  }
  size_t len;
  char32_t c, min;
  // The lead byte's top bits give the length. min is the smallest code point that needs that
  // length, so C0 80, which decodes to 0, is rejected below as less than 0x80.
  if ((b & 0xE0) == 0xC0) {
    len = 2, c = b & 0x1F, min = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    len = 3, c = b & 0x0F, min = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    len = 4, c = b & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (left < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
    c = c << 6 | (s[i] & 0x3F);
  }
  if (c < min || !IsScalar(c)) return 0;  // overlong, surrogate or beyond U+10FFFF
  *code = c;
  return len;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // The shift binds tighter than the OR: U+00E9 gives C3, then A9.
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool Utf8ToCodePoints(const char* text, size_t n, bool strict, std::u32string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  // Decoded text is appended to what out already holds. A byte yields at most one code point, so n
  // more are enough.
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n;) {
    char32_t c;
    const size_t len = DecodeUtf8(s + i, n - i, &c);
    if (len == 0) {
      // A strict failure leaves the code points decoded so far in out.
      if (strict) return false;
      out += kReplacement;
      // Skipping just one byte keeps valid text after a broken lead: E2 41 gives U+FFFD and then
      // A.
      ++i;
      continue;
    }
    out += c;
    i += len;
  }
  return true;
}

void UnitsToCodePoints(const char32_t* units, size_t n, std::u32string& out) {
  out.reserve(out.size() + n);
  for (size_t i = 0; i < n; ++i) {
    const char32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out += 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else {
      out += IsScalar(c) ? c : kReplacement;
    }
  }
}

}  // namespace vkkrn
