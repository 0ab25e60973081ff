// Reads back a page record of an intermediate document file. Kept apart:
// vkdocwrt.h and vkocr.h cannot meet in one file.
#include <cstdint>
#include <cstring>
#include <vector>

#include "vkdocwrt.h"

uint32_t ReadLdZoneIds(const char* path, uint32_t page, std::vector<int32_t>* ids) {
  DocumentWriterLD* object = nullptr;
  if (V_DocWriter_CreateLDObject(&object) != 1) return UINT32_MAX;
  LdPageRecord record = {};
  uint32_t count = UINT32_MAX;
  if (object->Open(path, 1, 0) == 1 && object->ReadPage(static_cast<int32_t>(page), &record, 0) == 1) {
    count = record.pZones ? record.nZoneCount : 0;
    for (uint32_t i = 0; i < count; ++i) ids->push_back(record.pZones[i].Zone.Id);
  }
  object->FreePage(&record);
  V_DocWriter_DestroyLDObject(object);
  return count;
}

// Font sizes and bases of a page record's characters, list after list.
uint32_t ReadLdCharacters(const char* path, uint32_t page, std::vector<float>* sizes, std::vector<int32_t>* bases) {
  DocumentWriterLD* object = nullptr;
  if (V_DocWriter_CreateLDObject(&object) != 1) return UINT32_MAX;
  LdPageRecord record = {};
  uint32_t count = UINT32_MAX;
  if (object->Open(path, 1, 0) == 1 && object->ReadPage(static_cast<int32_t>(page), &record, 0) == 1) {
    count = 0;
    for (uint32_t l = 0; record.pCharLists && l < record.nCharListCount; ++l)
      for (uint32_t c = 0; c < record.pCharLists[l].Count; ++c) {
        sizes->push_back(record.pCharLists[l].Characters[c].FontSize);
        bases->push_back(record.pCharLists[l].Characters[c].Base);
        ++count;
      }
  }
  object->FreePage(&record);
  V_DocWriter_DestroyLDObject(object);
  return count;
}

// The 400 bytes of one zone record of a page record.
bool ReadLdZoneBytes(const char* path, uint32_t page, uint32_t zone, uint8_t* bytes) {
  DocumentWriterLD* object = nullptr;
  if (V_DocWriter_CreateLDObject(&object) != 1) return false;
  LdPageRecord record = {};
  bool found = false;
  if (object->Open(path, 1, 0) == 1 && object->ReadPage(static_cast<int32_t>(page), &record, 0) == 1 &&
      record.pZones && zone < record.nZoneCount) {
    memcpy(bytes, &record.pZones[zone].Zone, 400);
    found = true;
  }
  object->FreePage(&record);
  V_DocWriter_DestroyLDObject(object);
  return found;
}
