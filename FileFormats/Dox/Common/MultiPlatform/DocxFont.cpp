/*
 * Reads the document's font table into a linked list of entries and looks faces up in it.
 * DocxFont_LoadFontTable drops the previous list, then appends one entry per w:font element and
 * has DocxFont_ParseFont fill it from the element's children. Docx_FindFont searches that list by
 * exact face name and keeps its last answer in the document's memo. The document owns the entries,
 * so a pointer from Docx_FindFont holds only until the table is loaded again or freed.
 */
#include "DocxFont.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "DocxConv.h"
#include "DocxLayout.h"
#include "DocxTool.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "DrawText.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_font_detail {

constexpr int kCancelled = -100;
constexpr uint8_t kFamilyBits[] = {0x00, 0x50, 0x30, 0x10, 0x40, 0x20};

bool Is(const char* name, const char* wanted) { return std::strcmp(name, wanted) == 0; }

}  // namespace docx_font_detail

// Children are matched by element name, so their order does not matter, and a field whose element
// is missing keeps the value the entry came with.
int DocxFont_ParseFont(DocxDocument* document, DocxNode font, DocxFontEntry* entry) {
  using namespace docx_font_detail;
  if (!document || !entry) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(font);
  DocxConv_CopyBounded(entry->faceName, sizeof entry->faceName, node.attribute("w:name").value());
  static const char* const kEmbedded[] = {"w:embedRegular", "w:embedBold", "w:embedItalic", "w:embedBoldItalic"};
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    const char* name = child.name();
    const pugi::xml_attribute value = DocxXml_Val(child);
    if (Is(name, "w:altName")) {
      if (value) DocxConv_CopyBounded(entry->altName, sizeof entry->altName, value.value());
    } else if (Is(name, "w:panose1")) {
      if (value) DocxConv_HexToBytes(value.value(), entry->panose, sizeof entry->panose);
    } else if (Is(name, "w:charset")) {
      // A value of fewer than two characters leaves charSet as it was.
      if (value && std::strlen(value.value()) >= 2) entry->charSet = DocxConv_HexByte(value.value());
    } else if (Is(name, "w:family")) {
      const int code = DocxParser_ParseFontFamily(value);
      // The parsed code indexes kFamilyBits: code 2 gives 0x30, while a code outside 0 to 5 gives
      // 0.
      entry->family = code >= 0 && code < 6 ? kFamilyBits[code] : 0;
    } else if (Is(name, "w:pitch")) {
      entry->pitch = static_cast<uint8_t>(DocxParser_ParseFontPitch(value));
    } else {
      for (int i = 0; i < 4; ++i)
        if (Is(name, kEmbedded[i]) && child.attribute("w:fontKey") && child.attribute("r:id")) {
          entry->embedded[i] = 0;
          // Only a cancel ends the parse here; other answers of the callback wait for the call at
          // the end.
          if (DocxCallStatusCallback(document->status) == kCancelled) return kCancelled;
        }
    }
  }
  return DocxCallStatusCallback(document->status);
}

// Runs mostly share one face, so the last answer is kept. The memo holds a
// position, not a pointer: a hit walks the live table to it and checks the
// name, so a table made again cannot hand out a freed entry.
const DocxFontEntry* Docx_FindFont(const DocxDocument* document, const char* face) {
  if (!document || !face) return nullptr;
  auto& memo = document->fontMemo;
  const size_t length = strnlen(face, sizeof memo.face);
  // A name that fills the memo's buffer without room for its terminator is never remembered; it is
  // searched for each time.
  const bool memorable = length < sizeof memo.face;
  // Head and count together tell whether the table is still the one the memo was made for. An
  // empty remembered name never counts as a hit, so a memo that was never filled cannot match.
  if (memorable && memo.head == document->fonts && memo.count == document->reader.fontCount && memo.face[0] &&
      std::memcmp(memo.face, face, length + 1) == 0) {
    // A negative index is a remembered miss, which spares the full walk for a face the table
    // lacks.
    if (memo.index < 0) return nullptr;
    const DocxFontEntry* entry = document->fonts;
    for (int32_t i = 0; entry && i < memo.index; ++i) entry = entry->next;
    if (entry && std::strcmp(entry->faceName, face) == 0) return entry;
  }
  const DocxFontEntry* found = nullptr;
  int32_t index = 0;
  for (const DocxFontEntry* entry = document->fonts; entry; entry = entry->next, ++index)
    if (std::strcmp(entry->faceName, face) == 0) {
      found = entry;
      break;
    }
  if (memorable) {
    memo.head = document->fonts;
    memo.count = document->reader.fontCount;
    memo.index = found ? index : -1;
    std::memcpy(memo.face, face, length + 1);
  }
  return found;
}

void DocxFont_FreeFontTable(DocxDocument* document) {
  if (!document) return;
  for (DocxFontEntry* entry = document->fonts; entry;) {
    DocxFontEntry* next = entry->next;
    V_ResourceRemove(VK_RESOURCE_ARRAY, entry, VK_SRC);
    V_LocalFree(entry, VK_SRC);
    entry = next;
  }
  // lastFont has to go with the list, because the loader appends through it whenever it is not
  // null.
  document->fonts = document->reader.lastFont = nullptr;
  document->reader.fontCount = 0;
}

int DocxFont_LoadFontTable(DocxDocument* document) {
  using namespace docx_font_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  DocxFont_FreeFontTable(document);
  DocxPart part;
  // A missing or unloaded part is no failure: the table just stays empty.
  if (!Docx_OpenPart(document, &part, "word/fontTable.xml") || !part.xmlPart ||
      part.xmlPart->loadStatus != kDocxPartLoaded)
    return VK_SUCCESS;
  const pugi::xml_node fonts = part.xmlPart->xml->child("w:fonts");
  const double dpi = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  DocxReaderState& reader = document->reader;
  for (pugi::xml_node font = fonts.child("w:font"); font && reader.fontCount < kDocxMaxFonts;
       font = font.next_sibling("w:font")) {
    auto* entry = static_cast<DocxFontEntry*>(V_LocalAllocInit(1, sizeof(DocxFontEntry), VK_SRC));
    if (!entry) return VK_ERR_NO_MEMORY;
    // The entry is linked in before it is parsed, so after a cancel the free function still
    // reaches it.
    V_ResourceAdd(VK_RESOURCE_ARRAY, entry, VK_SRC);
    (reader.lastFont ? reader.lastFont->next : document->fonts) = entry;
    reader.lastFont = entry;
    ++reader.fontCount;
    if (DocxFont_ParseFont(document, font.internal_object(), entry) == kCancelled) return kCancelled;
    // Availability is asked only for a face that has an alternative name; without one the entry
    // stays unmarked, even if the face is missing.
    if (entry->faceName[0] && entry->altName[0] && document->measureEngine &&
        !DocxFont_IsFontAvailable(document->measureEngine, entry->faceName, dpi))
      entry->notAvailable = 1;
  }
  return DocxCallStatusCallback(document->status);
}
