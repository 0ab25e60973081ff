#include "OfficeUtf8Text.h"

#include <cstdint>

#include "vkkrn_text.h"

namespace {

bool InEastAsianRange(uint32_t c) {
  // The ideographs beyond the basic plane (extensions B to G) too; decoded
  // UTF-8 holds no surrogates.
  static const uint32_t kRanges[][2] = {{0x1100, 0x11FF}, {0x2F00, 0x2FDF}, {0x2FF0, 0x4DBF}, {0x4E00, 0x9FAF},
                                        {0xA000, 0xA4CF}, {0xAC00, 0xD7AF}, {0xF900, 0xFAFF}, {0xFE30, 0xFE6F},
                                        {0xFF00, 0xFFEF}, {0x20000, 0x3134F}};
  for (const auto& range : kRanges)
    if (c >= range[0] && c <= range[1]) return true;
  return false;
}

// The length of the character at text, as the Word layout steps through it.
int32_t CharLength(const char* text, int32_t remaining) {
  const char* next = V_CharNextUTF8(text, remaining);
  const intptr_t step = next ? next - text : 1;
  return step >= 1 && step <= remaining ? static_cast<int32_t>(step) : 1;
}

}  // namespace

int32_t DocxUtf8CharLength(const char* text, int32_t remaining) {
  return !text || remaining <= 0 ? 1 : CharLength(text, remaining);
}

uint32_t DocxUtf8Decode(const char* text, int32_t length) {
  if (!text) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(text);
  switch (length) {
    case 1: return b[0];
    case 2: return (b[0] & 0x1Fu) << 6 | (b[1] & 0x3Fu);
    case 3: return (b[0] & 0x0Fu) << 12 | (b[1] & 0x3Fu) << 6 | (b[2] & 0x3Fu);
    case 4: return (b[0] & 0x07u) << 18 | (b[1] & 0x3Fu) << 12 | (b[2] & 0x3Fu) << 6 | (b[3] & 0x3Fu);
    default: return 0;
  }
}

int32_t DocxHasEastAsianText(const char* text, int32_t length) {
  if (!text) return 0;
  for (int32_t at = 0; at < length;) {
    if (static_cast<uint8_t>(text[at]) < 0x80) {  // ASCII: never East Asian
      ++at;
      continue;
    }
    const int32_t step = CharLength(text + at, length - at);
    if (InEastAsianRange(DocxUtf8Decode(text + at, step))) return 1;
    at += step;
  }
  return 0;
}
