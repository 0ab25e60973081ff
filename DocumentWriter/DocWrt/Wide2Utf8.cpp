/*
 * Converts wide text to UTF-8 in two ways: a whole string at once into an owned buffer, or one
 * code point at a time onto a std::string. The buffer is filled in the constructor alone, so
 * callers test Ok() before they use c_str().
 */
#include "Wide2Utf8.h"

#include <cwchar>

#include "vkkrn.h"

namespace {
constexpr uint32_t kUtf8CodePage = 65001;
}

WIDE_2_UTF8::WIDE_2_UTF8(const wchar_t* source, int length) {
  if (!source || length < -1) return;
  size_t count = length == -1 ? std::wcslen(source) : static_cast<size_t>(length);
  // Empty text still gets a one-byte buffer, so Ok() tells it apart from a failure while Size()
  // stays 0.
  if (count == 0) {
    text_ = static_cast<char*>(V_LocalAllocInit(1, 1, VK_SRC));
    return;
  }
  int units = static_cast<int>(count);
  // The first call only measures. With an explicit length no NUL is counted, hence the extra byte
  // allocated below.
  int needed = WideCharToMultiByte(kUtf8CodePage, 0, source, units, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return;
  text_ = static_cast<char*>(V_LocalAllocInit(static_cast<size_t>(needed) + 1, 1, VK_SRC));
  if (!text_) return;
  int written = WideCharToMultiByte(kUtf8CodePage, 0, source, units, text_, needed, nullptr, nullptr);
  if (written <= 0) {
    V_LocalFree(text_, VK_SRC);
    text_ = nullptr;
    return;
  }
  size_ = static_cast<size_t>(written);
  text_[size_] = 0;
}

WIDE_2_UTF8::~WIDE_2_UTF8() {
  if (text_) V_LocalFree(text_, VK_SRC);
}

void AppendUtf8(std::string& out, uint32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // U+20AC gives E2 82 AC: 2 from the top bits, then two groups of six.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
