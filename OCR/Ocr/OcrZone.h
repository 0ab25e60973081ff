// Zone and cell records inside the library: the entry that carries a zone
// of a page's list with its cells and working data, and the name tables of
// the record fields.
#ifndef VKOCR_OCRZONE_H
#define VKOCR_OCRZONE_H

#include <cstdint>

#include "vkocr.h"

namespace vkocr {

// Engine-data words (byte offsets) that the zone code reads or writes.
enum { kEngineDataDetected = 24, kEngineDataResult = 72, kEngineDataCell = 76 };

int32_t ZoneEngineWord(const OcrZoneRecord& zone, int offset);
void SetZoneEngineWord(OcrZoneRecord& zone, int offset, int32_t value);

// The recognised-words record a zone may carry: {16, inner}, inner {16, count, pairs}.
struct OcrZoneWordsInner {
  uint32_t uStructSize;
  uint32_t Count;
  int32_t* Pairs;
};
struct OcrZoneWordsData {
  uint32_t uStructSize;
  OcrZoneWordsInner* Inner;
};

typedef void (*OcrAnalysisRelease)(void* block);

struct OcrZoneEntry {
  OcrZoneRecord zone;
  void* analysisBlock;  // owned, released through analysisRelease
  OcrRect* workRects;   // line rectangles of a table cell made into a zone (owned)
  int32_t workCount;
  int32_t workValues[2];
  OcrRect* lineRects;  // owned
  int32_t lineRectCount;
  OcrCellRecord* cells;  // owned
  uint32_t cellCount;
  OcrRect* extraRect;  // owned
  int32_t verticalCell;
  int32_t analysisKind;  // 0 page segmentation of the engine, 1 text data of the image library
  OcrAnalysisRelease analysisRelease;
  OcrZoneWordsData* words;
  int32_t wordsOwned;
  // Set by recognition: the characters stand for marked boxes, not text;
  // more than 90 % of the zone's characters were rejected.
  int32_t markedBoxes;
  int32_t mostlyRejected;
  // Other zones' content inside this engine zone (working-bitmap pixels),
  // listed by the page before a recognition run and freed after it.
  OcrRect* overlapRects;
  uint32_t overlapCount;
};

// Zeroed with the zone's size field set.
void OcrZoneEntry_Init(OcrZoneEntry* entry);
// Frees what the entry owns; the zone record stays.
void OcrZoneEntry_Release(OcrZoneEntry* entry);
// Replaces the entry's cells by a copy (count 0 removes them); -1 without memory.
int32_t OcrZoneEntry_SetCells(OcrZoneEntry* entry, const OcrCellRecord* cells, uint32_t count);
// Frees a words record with its inner record and pairs.
void OcrZoneWords_Free(OcrZoneWordsData* words);

// Name tables of the record fields: value = position.
struct ZoneNameTable {
  const char* const* names;
  int32_t count;
};
extern const ZoneNameTable kZoneTypeNames;
extern const ZoneNameTable kCharacterFilterNames;  // bit k is name k
extern const ZoneNameTable kViewPerspectiveNames;
extern const ZoneNameTable kTextDirectionNames;
extern const ZoneNameTable kTextStyleNames;
extern const ZoneNameTable kBorderStyleNames;
extern const ZoneNameTable kFillStyleNames;

// The name of value, "" when the table has none.
const char* ZoneName(const ZoneNameTable& table, int32_t value);
// Case-blind, blanks around ignored; fallback when no name matches.
int32_t ZoneValueFromName(const ZoneNameTable& table, const char* text, int32_t fallback);
// Names of the set bits joined by ","; "None" for no bit. buffer of at least 128 bytes.
void CharacterFiltersToText(uint32_t filters, char* buffer, size_t size);
uint32_t CharacterFiltersFromText(const char* text);

// Colour text "#FF" + red, green, blue; and back (bytes in that order, 0 for non-hex text).
void ColorToText(uint32_t color, char* buffer, size_t size);
uint32_t ColorFromText(const char* text);

}  // namespace vkocr

#endif
