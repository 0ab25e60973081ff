// UTF-8 and UTF-16 services without iconv: the hot and exact paths.
#include "Utf.h"

#include <cstring>
#include <cwchar>

#include "vkkrn_memory.h"
#include "vkkrn_text.h"

using namespace vkkrn;

// The converters below keep a whole code point in one wchar_t, which 16 bits could not hold.
static_assert(sizeof(wchar_t) == 4, "wide characters are 32-bit");

// Returns the UTF-8 length without the terminator, or an error code. A text that does not fit
// empties out instead of being cut.
int V_WideToUTF8(const wchar_t* text, int count, char* out, int outSize) {
  if (!text || !out || outSize <= 0 || count < -1) return VK_ERR_INVALID_PARAMETER;
  const size_t n = count == -1 ? wcslen(text) : static_cast<size_t>(count);
  std::string bytes;
  try {
    bytes.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      char32_t c = static_cast<char32_t>(text[i]);
      // A pair stored in two wide characters is joined: D83D DE00 gives 0x10000 + (0x3D << 10) +
      // 0x200 = 0x1F600.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[++i]) - 0xDC00);
      // One lone surrogate fails the whole conversion, while V_WideFromUTF8 replaces bad input and
      // goes on.
      if (!IsScalar(c)) {
        out[0] = 0;
        return VK_ERR_CONVERSION_EMPTY;
      }
      AppendUtf8(bytes, c);
    }
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  // The >= keeps a byte for the terminator: five bytes of text need an outSize of six.
  if (bytes.size() >= static_cast<size_t>(outSize)) {
    out[0] = 0;
    return VK_ERR_TEXT_TOO_LONG;
  }
  memcpy(out, bytes.c_str(), bytes.size() + 1);
  return static_cast<int>(bytes.size());
}

wchar_t* V_WideFromUTF8(const char* text) {
  if (!text) return nullptr;
  try {
    std::u32string codes;
    Utf8ToCodePoints(text, strlen(text), false, codes);
    // The block passes to the caller; the extra element holds the terminator.
    auto* out = static_cast<wchar_t*>(V_LocalAlloc(codes.size() + 1, sizeof(wchar_t), VK_SRC));
    if (!out) return nullptr;
    for (size_t i = 0; i < codes.size(); ++i) out[i] = static_cast<wchar_t>(codes[i]);
    out[codes.size()] = 0;
    return out;
  } catch (...) {
    return nullptr;
  }
}

// Decoding and encoding again repairs malformed text. Each bad byte becomes the three bytes of
// U+FFFD, so the result can be longer than the input.
int V_UTF8ToUTF8(const char* text, char* out, int outSize) {
  if (!text || !out || outSize <= 0) return VK_ERR_INVALID_PARAMETER;
  try {
    std::u32string codes;
    Utf8ToCodePoints(text, strlen(text), false, codes);
    std::string bytes;
    for (char32_t c : codes) AppendUtf8(bytes, c);
    if (bytes.size() >= static_cast<size_t>(outSize)) {
      out[0] = 0;
      return VK_ERR_TEXT_TOO_LONG;
    }
    memcpy(out, bytes.c_str(), bytes.size() + 1);
    return static_cast<int>(bytes.size());
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

const char* V_CharNextUTF8(const char* text, int bytesLeft) {
  if (!text || bytesLeft <= 0) return text;
  char32_t c;
  const size_t len = DecodeUtf8(reinterpret_cast<const unsigned char*>(text), bytesLeft, &c);
  // A bad or cut sequence counts as one byte, so a loop over the text keeps advancing.
  return text + (len ? len : 1);
}

const wchar_t* V_CharNextUTF16(const wchar_t* text, int unitsLeft) {
  if (!text || unitsLeft <= 0) return text;
  if (text[0] >= 0xD800 && text[0] <= 0xDBFF && unitsLeft >= 2 && text[1] >= 0xDC00 &&
      text[1] <= 0xDFFF)
    return text + 2;
  return text + 1;
}

char* V_A2THelper(const char* path) {
  if (!path) return nullptr;
  const size_t n = strlen(path) + 1;
  auto* copy = static_cast<char*>(V_LocalAlloc(n, 1, VK_SRC));
  if (copy) memcpy(copy, path, n);
  return copy;
}
