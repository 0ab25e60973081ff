// A zone's recognised characters: the list made from the engine's result
// characters or from marked boxes, the character filter, and the small edits
// every post-processing rule makes (remove, insert, append, put, replace).
#ifndef VKOCR_ZONECHARACTERS_H
#define VKOCR_ZONECHARACTERS_H

#include <cstdint>

#include "vkocr.h"

struct PreProcCharacter;

namespace vkocr {

struct OcrZoneEntry;

// The page's record of one zone with the capacity of its array; the record
// belongs to the page's results, the handle to whoever grows the list.
struct OcrZoneCharactersHandle {
  OcrZoneCharactersRecord* list;
  uint32_t capacity;
};

// What the conversion needs of the zone's work item.
struct ZoneConversion {
  double scale = 1.0;       // recognition-image pixels -> page pixels
  double fontFactor = 1.0;  // engine font size -> points at that scale
};

// Marked boxes of a zone that is not read but only marked, in
// recognition-image pixels; perBoxBase may be null (a common base line).
struct ZoneMarkedBoxes {
  const OcrRect* boxes = nullptr;
  const uint8_t* perBoxBase = nullptr;
  int32_t count = 0;
};

// The character's turn (0, 90, 180, 270), kept in the record's reserved bytes.
int32_t OcrCharacter_Rotation(const OcrCharacterRecord& c);
void OcrCharacter_SetRotation(OcrCharacterRecord& c, int32_t degrees);

// Rectangle helpers of the zone work item.
OcrRect OcrRect_Scale(const OcrRect& rect, double factor);
OcrRect OcrRect_Intersect(const OcrRect& a, const OcrRect& b);
// The smallest rectangle holding both.
OcrRect OcrRect_Union(const OcrRect& a, const OcrRect& b);

int32_t PagesHelper_ConvertEngineCharacters(const ZoneConversion& work, int32_t lastZone, uint32_t styleMask,
                                            const PreProcCharacter* engine, int32_t count,
                                            OcrZoneCharactersHandle* handle, OcrZoneEntry* zone, int32_t language);
int32_t PagesHelper_ConvertBoxesToCharacters(const ZoneConversion& work, int32_t lastZone, uint32_t styleMask,
                                             OcrZoneCharactersHandle* handle, OcrZoneEntry* zone,
                                             const ZoneMarkedBoxes& boxes, int32_t language);
// previous may be null; lineBox is the running line box (all zero = empty).
void PagesHelper_SetCharacterFlags(OcrCharacterRecord* c, OcrCharacterRecord* previous, int32_t width,
                                   const OcrRect& lineBox, int32_t engineStyles, uint32_t styleMask,
                                   int32_t enginePositions, int32_t noWrap);
int32_t PagesHelper_ApplyCharacterFilter(OcrZoneCharactersHandle* handle, const OcrZoneEntry* zone);

int32_t OcrCharacters_Remove(OcrZoneCharactersHandle* handle, int32_t index);
int32_t OcrCharacters_Insert(OcrZoneCharactersHandle* handle, int32_t index, const OcrCharacterRecord& c);
int32_t OcrCharacters_Append(OcrZoneCharactersHandle* handle, const OcrCharacterRecord& c);
// Into slot index (0 to the count) without moving others or growing.
int32_t OcrCharacters_Put(OcrZoneCharactersHandle* handle, int32_t index, const OcrCharacterRecord& c);
// A new code; the old one is kept as a guess (first free or equal guess slot).
void OcrCharacters_ReplaceCode(OcrCharacterRecord* characters, int32_t index, int32_t code);
// Codes of first..last into text (room for last - first + 2), terminated.
void OcrCharacters_CopyCodes(const OcrCharacterRecord* characters, int32_t first, int32_t last, wchar_t* text);
int32_t IsCurrencyOrOperatorSymbol(int32_t code);

}  // namespace vkocr

#endif
