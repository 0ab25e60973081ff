// Zone nesting of framed word-processing output: zones nested in other zones
// are merged with them and their characters re-laid into lines.
#ifndef VK_DOCWRT_OCRZONENESTING_H
#define VK_DOCWRT_OCRZONENESTING_H

#include <vector>

#include "vkdocwrt.h"

// Zones and character lists built for one text pass; page points at them.
struct OcrZoneLayout {
  std::vector<LdZoneItem> zones;
  std::vector<std::vector<LdCharacterRecord>> chars;
  std::vector<LdCharacterList> lists;
  LdPageRecord page;
};

// True when the page's zones were nested into layout (framed DOC/DOCX output
// of pages that were not prepared for camera images); false leaves the page
// as it is, also when memory runs out.
bool OcrNestZones(const LdPageRecord* page, int format, int framedText, int cameraPages, OcrZoneLayout* layout);
// Sorts a section of characters into lines: each line gets one top and base
// and its last character the line-end bit.
void OcrRelayoutLines(std::vector<LdCharacterRecord>& section);
// Hands the group's characters back to its zones in order: each text zone
// takes the characters up to one that ends a zone; the last one takes the rest.
void OcrSplitZones(const std::vector<LdCharacterRecord>& characters, const std::vector<int>& textZones,
                   std::vector<std::vector<LdCharacterRecord>>* perZone);

#endif
