// Bullets of the Symbol and Wingdings faces, which are not installed here:
// their codes (U+F0xx or the low byte) become the Unicode characters they
// show, drawn in a face that has them.
#include <cstring>

#include "DocList.h"
#include "DocTextInternal.h"
#include "FontAvailability.h"
#include "SymbolFaceCodes.h"

const char kDocBulletFace[] = "DejaVu Sans";

uint32_t DocList_BulletCodePoint(uint32_t code, int32_t wingdings) {
  return SymbolFace_BulletCodePoint(code, wingdings ? kSymbolFaceWingdings : kSymbolFaceSymbol);
}

int32_t DocList_MapBulletFont(const DocReader* reader, const DocFont* entry, DocListLabel* label) {
  if (!entry || !label || !label->levelText) return 1;
  // The face by its main name: Word stores Symbol and Wingdings under their own names.
  char face[32] = {};
  const uint16_t* name = entry->name;
  for (int32_t i = 0; name && i < entry->nameLength && i < 31 && name[i]; ++i)
    face[i] = name[i] < 0x80 ? static_cast<char>(name[i]) : '?';
  const SymbolFaceKind kind = SymbolFace_Kind(face);
  if (kind == kSymbolFaceNone) return 1;
  bool mapped = false;
  for (int32_t i = 0; i < label->textLength; ++i) {
    const uint32_t unicode = SymbolFace_BulletCodePoint(label->levelText[i], kind);
    if (!unicode) continue;
    label->levelText[i] = static_cast<uint16_t>(unicode);
    mapped = true;
  }
  if (mapped) {
    std::memset(label->bulletFace, 0, sizeof label->bulletFace);
    vkdrw::Engine* engine = reader && reader->layout ? reader->layout->engine : nullptr;
    const double dpi = reader && reader->units.dpi > 0 ? reader->units.dpi : kDocLayoutDpi;
    std::strncpy(label->bulletFace, DocxFont_SymbolStandIn(engine, dpi), sizeof label->bulletFace - 1);
  }
  return 1;
}
