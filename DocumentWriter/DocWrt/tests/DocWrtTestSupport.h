// Shared helpers of the writer engine tests: temporary paths, file bytes and
// OCR page records built in memory.
#ifndef VK_DOCWRT_TESTS_SUPPORT_H
#define VK_DOCWRT_TESTS_SUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "vkdocwrt.h"

std::string TempPath(const std::string& name);
std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// An OCR page held in vectors; Record() points an LdPageRecord at them.
struct TestPage {
  std::vector<LdZoneItem> zones;
  std::vector<std::vector<OcrZoneCellRecord>> cells;
  std::vector<LdCharacterList> lists;
  std::vector<std::vector<LdCharacterRecord>> chars;
  std::vector<uint32_t> fonts;
  LdPageRecord record;

  // zoneCount zones of cellsPerZone cells, one list of charsPerList characters per zone, fontCount names.
  TestPage(int zoneCount, int cellsPerZone, int charsPerList, int fontCount);
  LdPageRecord* Record() { return &record; }
};

// Expects two page records to carry the same zones, cells, characters, fonts and trailer.
void ExpectSamePage(const LdPageRecord& a, const LdPageRecord& b);

// The OCR library's default font set: the page font table of recognised pages.
extern const char* const kOcrDefaultFaces[14];
// Sets the page's font table to the default font set.
void SetDefaultFaces(TestPage* page);

// Adds a recognised word in Liberation Serif of the given height, as wide as
// half the height per character; flags carry the run marks and the zone
// (TxtOrg_BlockFlags). Returns the writer's status.
int AddZoneWord(DocWriterContext* writer, const wchar_t* text, double x, double y, int height, int flags);

// A small 24-bit bitmap with a gradient; free with V_FreeBitmap.
void MakeBitmap(BITMAPHANDLE* bitmap, int width, int height, int bits);

#endif
