/*
 * Converts zone fields between numbers and text, and manages the memory that hangs on a zone
 * entry. One set of name tables serves both directions: a name's position is its value, or its bit
 * number for character filters. An entry has to go through OcrZoneEntry_Init before use, because
 * OcrZoneEntry_Release frees whatever pointers it finds set. Release also clears them, so an entry
 * can be released twice or filled again. The two exported functions at the end give zone and cell
 * records their default values.
 */
#include "OcrZone.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

#include "OcrMemory.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

// Order is part of the meaning in all these tables: "Graphic" is value 2 because it stands third.
// Inserting or moving a name changes the value of those after it.
const char* const kZoneTypes[] = {"Text", "Table", "Graphic", "OMR", "Micr", "Icr",
                                  "Mrz",  "Barcode", "None", "FieldData", "Cmc7", "OcrA"};
// Here the position is a bit number: "Alpha" at position 7 is the mask 0x80.
const char* const kFilters[] = {"Digit", "Uppercase", "Lowercase", "Punctuation", "Miscellaneous",
                                "Plus",  "All",       "Alpha",     "Numbers"};
const char* const kViews[] = {"None",         "TopLeft",   "BottomLeft", "TopRight",     "BottomLeft180",
                              "BottomRight",  "TopLeft180", "RightTop",  "TopLeft90",    "LeftBottom",
                              "TopLeft270",   "LeftTop",   "BottomLeft90", "RightBottom", "BottomLeft270"};
const char* const kDirections[] = {"LeftToRight", "RightToLeft", "TopToBottom", "BottomToTop"};
const char* const kStyles[] = {"Normal", "Header", "Footer", "Heading"};
const char* const kBorders[] = {"None", "Solid", "Double", "Dashed", "Dotted"};
const char* const kFills[] = {"None", "Solid", "Hatch"};

template <size_t N>
constexpr ZoneNameTable Table(const char* const (&names)[N]) {
  // The count comes from the array's own type, so it follows when a name is added.
  return {names, static_cast<int32_t>(N)};
}

// Compares the item [begin, end) with name, blanks around the item ignored, case-blind.
bool ItemIs(const char* begin, const char* end, const char* name) {
  while (begin < end && isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && isspace(static_cast<unsigned char>(end[-1]))) --end;
  size_t length = static_cast<size_t>(end - begin);
  // Comparing lengths first keeps a mere prefix from matching: "Num" is not "Numbers".
  return strlen(name) == length && strncasecmp(begin, name, length) == 0;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const ZoneNameTable kZoneTypeNames = Table(kZoneTypes);
const ZoneNameTable kCharacterFilterNames = Table(kFilters);
const ZoneNameTable kViewPerspectiveNames = Table(kViews);
const ZoneNameTable kTextDirectionNames = Table(kDirections);
const ZoneNameTable kTextStyleNames = Table(kStyles);
const ZoneNameTable kBorderStyleNames = Table(kBorders);
const ZoneNameTable kFillStyleNames = Table(kFills);

int32_t ZoneEngineWord(const OcrZoneRecord& zone, int offset) {
  int32_t value;
  // Copied bytewise, since the offset counts bytes and the word need not be aligned. The offset is
  // not checked: four bytes from it must lie inside EngineData.
  memcpy(&value, zone.EngineData + offset, sizeof(value));
  return value;
}

void SetZoneEngineWord(OcrZoneRecord& zone, int offset, int32_t value) {
  memcpy(zone.EngineData + offset, &value, sizeof(value));
}

void OcrZoneEntry_Init(OcrZoneEntry* entry) {
  memset(entry, 0, sizeof(*entry));
  entry->zone.uStructSize = sizeof(OcrZoneRecord);
}

void OcrZoneWords_Free(OcrZoneWordsData* words) {
  if (!words) return;
  if (words->Inner) {
    if (words->Inner->Pairs) OCR_FREE(words->Inner->Pairs);
    OCR_FREE(words->Inner);
  }
  OCR_FREE(words);
}

void OcrZoneEntry_Release(OcrZoneEntry* entry) {
  if (!entry) return;
  // The block goes back through the function stored with it, not through OCR_FREE, so the two
  // fields must be set together.
  if (entry->analysisBlock && entry->analysisRelease) entry->analysisRelease(entry->analysisBlock);
  if (entry->workRects) OCR_FREE(entry->workRects);
  if (entry->lineRects) OCR_FREE(entry->lineRects);
  if (entry->cells) OCR_FREE(entry->cells);
  if (entry->extraRect) OCR_FREE(entry->extraRect);
  // A words record the entry does not own is only forgotten here; its owner still has to free it.
  if (entry->words && entry->wordsOwned) OcrZoneWords_Free(entry->words);
  if (entry->overlapRects) OCR_FREE(entry->overlapRects);
  entry->overlapRects = nullptr;
  entry->overlapCount = 0;
  entry->analysisBlock = nullptr;
  entry->analysisRelease = nullptr;
  entry->workRects = nullptr;
  entry->workCount = 0;
  entry->lineRects = nullptr;
  entry->lineRectCount = 0;
  entry->cells = nullptr;
  entry->cellCount = 0;
  entry->extraRect = nullptr;
  entry->words = nullptr;
  entry->wordsOwned = 0;
}

int32_t OcrZoneEntry_SetCells(OcrZoneEntry* entry, const OcrCellRecord* cells, uint32_t count) {
  OcrCellRecord* copy = nullptr;
  if (count) {
    // The copy is made before the old cells are freed. Without memory the entry keeps its previous
    // cells, and the source may even be the entry's own array.
    copy = static_cast<OcrCellRecord*>(OCR_ALLOC(count, sizeof(OcrCellRecord)));
    if (!copy) return VK_ERR_NO_MEMORY;
    memcpy(copy, cells, count * sizeof(OcrCellRecord));
  }
  if (entry->cells) OCR_FREE(entry->cells);
  entry->cells = copy;
  entry->cellCount = count;
  return 1;
}

const char* ZoneName(const ZoneNameTable& table, int32_t value) {
  return value >= 0 && value < table.count ? table.names[value] : "";
}

int32_t ZoneValueFromName(const ZoneNameTable& table, const char* text, int32_t fallback) {
  if (!text) return fallback;
  const char* end = text + strlen(text);
  // Empty or blank text matches no name and therefore ends in the fallback.
  for (int32_t i = 0; i < table.count; ++i)
    if (ItemIs(text, end, table.names[i])) return i;
  return fallback;
}

void CharacterFiltersToText(uint32_t filters, char* buffer, size_t size) {
  size_t used = 0;
  buffer[0] = '\0';
  for (int32_t bit = 0; bit < kCharacterFilterNames.count; ++bit) {
    if (!(filters & (1u << bit))) continue;
    int written = snprintf(buffer + used, size - used, "%s%s", used ? "," : "", kCharacterFilterNames.names[bit]);
    // snprintf returns the length it needed, so a result reaching the remaining room means the
    // name was cut. Stopping here keeps used below size; otherwise the next size - used would wrap
    // around.
    if (written < 0 || static_cast<size_t>(written) >= size - used) break;
    used += static_cast<size_t>(written);
  }
  // Also reached when only bits beyond the table are set.
  if (!used) snprintf(buffer, size, "None");
}

uint32_t CharacterFiltersFromText(const char* text) {
  uint32_t filters = 0;
  if (!text) return 0;
  for (const char* item = text;;) {
    const char* comma = strchr(item, ',');
    const char* end = comma ? comma : item + strlen(item);
    // Unknown items add nothing, and "None" is not in the table, so it reads back as 0. "digit,
    // Alpha" gives 0x01 | 0x80 = 0x81.
    for (int32_t bit = 0; bit < kCharacterFilterNames.count; ++bit)
      if (ItemIs(item, end, kCharacterFilterNames.names[bit])) filters |= 1u << bit;
    if (!comma) break;
    item = comma + 1;
  }
  return filters;
}

void ColorToText(uint32_t color, char* buffer, size_t size) {
  // Red sits in the low byte, so 0x00332211 becomes "#FF112233".
  snprintf(buffer, size, "#FF%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// The bytes come in the order they were written: red first, into the low byte.
uint32_t ColorFromText(const char* text) {
  if (!text || strlen(text) < 3) return 0;
  // The first three characters are skipped without being compared with "#FF".
  const char* digits = text + 3;
  size_t length = strlen(digits);
  for (size_t i = 0; i < length; ++i)
    if (HexDigit(digits[i]) < 0) return 0;
  uint32_t color = 0;
  for (size_t pair = 0; pair < 3 && pair * 2 < length; ++pair) {
    int value = HexDigit(digits[pair * 2]);
    // An odd last digit counts by itself: "#FF1" gives red 1, not 16. Digits after the sixth must
    // be hexadecimal but do not change the colour.
    if (pair * 2 + 1 < length) value = value * 16 + HexDigit(digits[pair * 2 + 1]);
    color |= static_cast<uint32_t>(value) << (8 * pair);
  }
  return color;
}

}  // namespace vkocr

VK_API(int32_t) V_OcrZone_DefaultA(OcrZoneRecord* zone) {
  if (!zone) return VK_ERR_INVALID_PARAMETER;
  memset(zone, 0, sizeof(*zone));
  zone->uStructSize = sizeof(OcrZoneRecord);
  zone->BackColor = 0x00FFFFFF;
  // Value 1 is "TopLeft" in the view names; the zero left by memset would mean "None".
  zone->ViewPerspective = 1;
  return 1;
}

VK_API(int32_t) V_OcrCell_Default(OcrCellRecord* cell) {
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  memset(cell, 0, sizeof(*cell));
  cell->uStructSize = sizeof(OcrCellRecord);
  cell->BackgroundColor = 0x00FFFFFF;
  // Style 1 is "Solid" in the border names, so a default cell has solid borders of width 1 on all
  // four sides.
  cell->LeftBorderStyle = cell->TopBorderStyle = cell->RightBorderStyle = cell->BottomBorderStyle = 1;
  cell->LeftBorderWidth = cell->TopBorderWidth = cell->RightBorderWidth = cell->BottomBorderWidth = 1;
  return 1;
}
