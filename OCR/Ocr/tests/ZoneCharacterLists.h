// Hand-built character lists for the zone post-processing tests.
#ifndef VKOCR_TESTS_ZONECHARACTERLISTS_H
#define VKOCR_TESTS_ZONECHARACTERLISTS_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OcrMemory.h"
#include "OcrZone.h"
#include "ZoneCharacters.h"
#include "vkocr.h"

// Builds the records, lists and zone entries that the tests hand to the code under test.
// CharacterList lends out a vector's storage for steps that work in place, while KernelList owns
// memory grown through its handle and frees it at the end. Records start zeroed, so fields not set
// here read as 0.
inline OcrCharacterRecord MakeCharacter(int32_t code, int32_t left, int32_t top, int32_t right, int32_t bottom,
                                        uint32_t positions = 0, uint32_t styles = 0x20, float size = 12) {
  OcrCharacterRecord c;
  memset(&c, 0, sizeof(c));
  c.uStructSize = sizeof(c);
  c.Code = code;
  c.Confidence = 90;
  c.Bounds = {left, top, right, bottom};
  // The base is an offset from the box top, four fifths down: a box from 10 to 50 gets 32.
  c.Base = (bottom - top) * 4 / 5;
  c.Positions = positions;
  c.FontStyles = styles;
  c.FontSize = size;
  c.Language = 1;
  return c;
}

// A list over a vector the test owns.
struct CharacterList {
  std::vector<OcrCharacterRecord> characters;
  OcrZoneCharactersRecord record{16, nullptr, 0};
  // Taking the address refreshes pointer and count from the vector, so characters may be added
  // between calls. It yields the record's address, not the struct's.
  OcrZoneCharactersRecord* operator&() {
    record.Characters = characters.data();
    record.Count = static_cast<uint32_t>(characters.size());
    return &record;
  }
  // After a step that removed characters.
  void Sync() { characters.resize(record.Count); }
};

// A list in kernel memory, as the work item keeps it, grown through its
// handle.
struct KernelList {
  OcrZoneCharactersRecord record{16, nullptr, 0};
  // The handle points at this object's own record, which is why copying is deleted; a copy would
  // also free the same memory twice.
  vkocr::OcrZoneCharactersHandle handle{&record, 0};
  KernelList() = default;
  explicit KernelList(const std::vector<OcrCharacterRecord>& characters) {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    for (const OcrCharacterRecord& c : characters) EXPECT_EQ(vkocr::OcrCharacters_Append(&handle, c), 1);
  }
  KernelList(const KernelList&) = delete;
  KernelList& operator=(const KernelList&) = delete;
  ~KernelList() {
    if (record.Characters) OCR_FREE(record.Characters);
  }
  std::wstring Text() const {
    std::wstring text;
    for (uint32_t i = 0; i < record.Count; ++i) text += wchar_t(record.Characters[i].Code);
    return text;
  }
  OcrCharacterRecord& operator[](size_t i) { return record.Characters[i]; }
  const OcrCharacterRecord& operator[](size_t i) const { return record.Characters[i]; }
};

inline vkocr::OcrZoneEntry MakeEntry(int32_t direction = 0, int32_t view = 1, int32_t language = 1) {
  vkocr::OcrZoneEntry entry;
  vkocr::OcrZoneEntry_Init(&entry);
  entry.zone.TextDirection = direction;
  entry.zone.ViewPerspective = view;
  entry.zone.Language = language;
  return entry;
}

#endif
