// Bullets of the Symbol and Wingdings faces, which are not installed here:
// their codes (U+F0xx or the low byte) become the Unicode characters they
// show, drawn in a face that has them.
#include <cstring>

#include "DocList.h"
#include "DocTextInternal.h"

const char kDocBulletFace[] = "DejaVu Sans";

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

enum BulletFace { kNotBullet, kSymbol, kWingdings };

BulletFace FaceKind(const char* face) {
  char lower[32] = {};
  for (size_t i = 0; i + 1 < sizeof lower && face[i]; ++i) {
    const char c = face[i];
    lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (std::strcmp(lower, "symbol") == 0) return kSymbol;
  if (std::strcmp(lower, "wingdings") == 0) return kWingdings;
  return kNotBullet;
}

}  // namespace

uint32_t DocList_BulletCodePoint(uint32_t code, int32_t wingdings) {
  if (code >= 0x100 && (code & 0xFF00) != 0xF000) return 0;
  const uint8_t low = static_cast<uint8_t>(code & 0xFF);
  if (wingdings) {
    for (const BulletCode& b : kWingdingsBullets)
      if (b.code == low) return b.unicode;
  } else {
    for (const BulletCode& b : kSymbolBullets)
      if (b.code == low) return b.unicode;
  }
  return 0;
}

int32_t DocList_MapBulletFont(const DocReader*, const DocFont* entry, DocListLabel* label) {
  if (!entry || !label || !label->levelText) return 1;
  // The face by its main name: Word stores Symbol and Wingdings under their own names.
  char face[32] = {};
  const uint16_t* name = entry->name;
  for (int32_t i = 0; name && i < entry->nameLength && i < 31 && name[i]; ++i)
    face[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
  const BulletFace kind = FaceKind(face);
  if (kind == kNotBullet) return 1;
  bool mapped = false;
  for (int32_t i = 0; i < label->textLength; ++i) {
    const uint32_t unicode = DocList_BulletCodePoint(label->levelText[i], kind == kWingdings);
    if (!unicode) continue;
    label->levelText[i] = static_cast<uint16_t>(unicode);
    mapped = true;
  }
  if (mapped) {
    std::memset(label->bulletFace, 0, sizeof label->bulletFace);
    std::strncpy(label->bulletFace, kDocBulletFace, sizeof label->bulletFace - 1);
  }
  return 1;
}
