#include "SymbolFaceCodes.h"

#include <cstring>

const char kSymbolFaceStandIn[] = "DejaVu Sans";

namespace {

struct BulletCode {
  uint8_t code;
  uint16_t unicode;
};

constexpr BulletCode kSymbolBullets[] = {
    {0xB7, 0x2022}, {0xA7, 0x2663}, {0xA8, 0x2666}, {0xA9, 0x2665}, {0xAA, 0x2660},
    {0xAE, 0x2192}, {0xDE, 0x21D2}, {0xD7, 0x22C5}, {0x2D, 0x2212}, {0xB0, 0x00B0},
};

constexpr BulletCode kWingdingsBullets[] = {
    {0xA7, 0x25AA}, {0x6C, 0x25CF}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751}, {0x75, 0x25C6},
    {0x76, 0x2756}, {0xD8, 0x27A2}, {0xE8, 0x2794}, {0xFC, 0x2713}, {0xFB, 0x2717}, {0x9F, 0x2022},
};

}  // namespace

SymbolFaceKind SymbolFace_Kind(const char* face) {
  if (!face) return kSymbolFaceNone;
  char lower[32] = {};
  for (size_t i = 0; i + 1 < sizeof lower && face[i]; ++i) {
    const char c = face[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (std::strcmp(lower, "symbol") == 0) return kSymbolFaceSymbol;
  if (std::strcmp(lower, "wingdings") == 0) return kSymbolFaceWingdings;
  return kSymbolFaceNone;
}

uint32_t SymbolFace_BulletCodePoint(uint32_t code, SymbolFaceKind kind) {
  if (kind == kSymbolFaceNone || (code >= 0x100 && (code & 0xFF00) != 0xF000)) return 0;
  const uint8_t low = static_cast<uint8_t>(code & 0xFF);
  if (kind == kSymbolFaceWingdings) {
    for (const BulletCode& b : kWingdingsBullets)
      if (b.code == low) return b.unicode;
  } else {
    for (const BulletCode& b : kSymbolBullets)
      if (b.code == low) return b.unicode;
  }
  return 0;
}
