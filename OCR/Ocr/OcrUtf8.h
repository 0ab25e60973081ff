// UTF-8 decoding shared by the page text and the writer bridge. Kept free of
// the OCR and writer API headers, whose records clash.
#ifndef VKOCR_OCRUTF8_H
#define VKOCR_OCRUTF8_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace vkocr {

// Appends the characters of UTF-8 bytes; false at bytes that are not UTF-8
// (what came before them stays appended).
inline bool OcrText_DecodeUtf8(const char* bytes, size_t size, std::wstring* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* end = p + size;
  while (p < end) {
    uint32_t c = *p++;
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || end - p < extra) return false;
    if (extra) c &= 0x3F >> extra;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p++ & 0x3F);
    }
    out->push_back(static_cast<wchar_t>(c));
  }
  return true;
}

}  // namespace vkocr

#endif
