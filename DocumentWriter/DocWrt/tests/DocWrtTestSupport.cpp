/*
 * Builds the inputs and comparisons the writer engine tests share: scratch files, an OCR page with
 * predictable contents, a patterned bitmap and a word sent to a writer. A TestPage owns its data
 * in vectors and its record points into them, so the record is good only while that object lives
 * and its vectors keep their storage. A test can write the record to a document, read it back and
 * hand both to ExpectSamePage, which compares stored values and not pointers. Files are handled as
 * raw bytes, so a test can also damage a document and write it back.
 */
#include "DocWrtTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <iterator>

#include "../../../Common/tests/ProcessScratch.h"
#include "vkkrn.h"

std::string TempPath(const std::string& name) {
  return ProcessScratchDir("docwrt_test") + "/" + name;
}

// A path that cannot be opened gives an empty vector, just as an empty file does, so a test that
// must tell them apart checks for the file itself.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A copied TestPage would have a record that still points at the first object's vectors, so hand
// pages over by pointer or reference.
TestPage::TestPage(int zoneCount, int cellsPerZone, int charsPerList, int fontCount) {
  std::memset(&record, 0, sizeof record);
  record.Info = {28, 0, LD_ENTRY_OCRPAGE, 1000, 800, 300, 300};
  record.bRecognized = 1;
  zones.resize(zoneCount);
  cells.resize(zoneCount);
  chars.resize(zoneCount);
  lists.resize(zoneCount);
  // Sizes of the blocks in the file: a 4-byte count, then 404 bytes a zone and 80 a cell, or 4 a
  // list and 184 a character. TestPage(2, 1, 3, 2) gives 4 + 2 * 484 = 972 and 4 + 2 * 556 = 1116.
  uint32_t zoneBytes = 4, charBytes = 4;
  for (int z = 0; z < zoneCount; ++z) {
    std::memset(&zones[z], 0, sizeof zones[z]);
    zones[z].Zone.uStructSize = 400;
    zones[z].Zone.Id = z;
    std::snprintf(zones[z].Zone.Name, sizeof zones[z].Zone.Name, "Zone %d", z);
    zones[z].Zone.Bounds = {10 * z, 20 * z, 10 * z + 100, 20 * z + 50};
    // Differs from zone to zone, so zones that were exchanged fail the byte compare in
    // ExpectSamePage.
    zones[z].Zone.EngineData[251] = static_cast<uint8_t>(0xA0 + z);
    cells[z].resize(cellsPerZone);
    for (int c = 0; c < cellsPerZone; ++c) {
      std::memset(&cells[z][c], 0, sizeof cells[z][c]);
      cells[z][c].uStructSize = 80;
      cells[z][c].Bounds = {c, c + 1, c + 2, c + 3};
      cells[z][c].BackgroundFillStyle = 7 + c;
    }
    zones[z].CellCount = cellsPerZone;
    zones[z].Cells = cellsPerZone ? cells[z].data() : nullptr;
    chars[z].resize(charsPerList);
    for (int c = 0; c < charsPerList; ++c) {
      LdCharacterRecord& ch = chars[z][c];
      std::memset(&ch, 0, sizeof ch);
      ch.uStructSize = 180;
      ch.Code = 'A' + (c % 26);
      ch.Bounds = {c * 10, 5, c * 10 + 8, 20};
      // 15 is the flags 1, 2, 4 and 8 together: the last character ends its word, line, paragraph
      // and zone.
      ch.Positions = c + 1 == charsPerList ? 15 : 0;
      ch.FontSize = 10.5f + z;
      ch.FontIndex = c % 3;
      ch.Reserved82[97] = static_cast<uint8_t>(c);
    }
    lists[z].Count = charsPerList;
    lists[z].Characters = charsPerList ? chars[z].data() : nullptr;
    zoneBytes += 404 + 80 * cellsPerZone;
    charBytes += 4 + 184 * charsPerList;
  }
  // The zero fill ends each name and makes the unused slots equal in a byte compare.
  fonts.assign(static_cast<size_t>(fontCount) * LD_FONTNAME_CHARS, 0);
  for (int f = 0; f < fontCount; ++f) {
    const char* name = f % 2 ? "Times New Roman" : "Arial";
    for (size_t k = 0; name[k]; ++k) fonts[f * LD_FONTNAME_CHARS + k] = static_cast<uint32_t>(name[k]);
  }
  record.nZoneCount = zoneCount;
  record.pZones = zoneCount ? zones.data() : nullptr;
  record.nCharListCount = zoneCount;
  record.pCharLists = zoneCount ? lists.data() : nullptr;
  record.nFontCount = fontCount;
  record.pFontNames = fontCount ? fonts.data() : nullptr;
  record.uZoneBlockBytes = zoneBytes;
  record.uCharBlockBytes = charBytes;
  record.uFontBlockBytes = 4 + 512 * fontCount;
  record.uPageFlags = 24;
  record.nMarginLeft = 40;
  record.nMarginTop = 30;
  record.nMarginRight = 100;
  record.nMarginBottom = 50;
  record.BackgroundColor = 0xFFFFFF;
}

const char* const kOcrDefaultFaces[14] = {"Times New Roman", "Arial", "Courier New", "Roboto Mono",
                                          "DejaVu Serif", "Arial", "DejaVu Serif", "Verdana", "Courier New",
                                          "Roboto Mono", "Crimson Text", "PT Sans Narrow", "Courier New",
                                          "Roboto Mono"};

void SetDefaultFaces(TestPage* page) {
  // assign may move the vector's storage, so the record's pointer has to be set again afterwards.
  page->fonts.assign(14 * LD_FONTNAME_CHARS, 0);
  for (int f = 0; f < 14; ++f)
    for (int k = 0; kOcrDefaultFaces[f][k]; ++k)
      page->fonts[f * LD_FONTNAME_CHARS + k] = static_cast<uint8_t>(kOcrDefaultFaces[f][k]);
  page->record.nFontCount = 14;
  page->record.pFontNames = page->fonts.data();
  page->record.uFontBlockBytes = 4 + 7168;
}

// The counts are asserted first because the loops index both pages by a's count. A failed
// assertion returns from this helper only; the calling test runs on. The bitmaps are not compared.
void ExpectSamePage(const LdPageRecord& a, const LdPageRecord& b) {
  ASSERT_EQ(a.nZoneCount, b.nZoneCount);
  for (uint32_t z = 0; z < a.nZoneCount; ++z) {
    EXPECT_EQ(0, std::memcmp(&a.pZones[z].Zone, &b.pZones[z].Zone, 400)) << "zone " << z;
    ASSERT_EQ(a.pZones[z].CellCount, b.pZones[z].CellCount);
    if (a.pZones[z].CellCount) {
      EXPECT_EQ(0, std::memcmp(a.pZones[z].Cells, b.pZones[z].Cells, 80 * a.pZones[z].CellCount));
    }
  }
  ASSERT_EQ(a.nCharListCount, b.nCharListCount);
  for (uint32_t l = 0; l < a.nCharListCount; ++l) {
    ASSERT_EQ(a.pCharLists[l].Count, b.pCharLists[l].Count);
    if (a.pCharLists[l].Count) {
      EXPECT_EQ(0, std::memcmp(a.pCharLists[l].Characters, b.pCharLists[l].Characters, 184 * a.pCharLists[l].Count));
    }
  }
  ASSERT_EQ(a.nFontCount, b.nFontCount);
  if (a.nFontCount) {
    EXPECT_EQ(0, std::memcmp(a.pFontNames, b.pFontNames, 512 * a.nFontCount));
  }
  // Takes in the fields laid out behind uPageFlags as well, 28 bytes in all, so it depends on
  // their order and packing.
  EXPECT_EQ(0, std::memcmp(&a.uPageFlags, &b.uPageFlags, 28));
  EXPECT_EQ(a.bRecognized, b.bRecognized);
  EXPECT_EQ(a.uZoneBlockBytes, b.uZoneBlockBytes);
  EXPECT_EQ(a.uCharBlockBytes, b.uCharBlockBytes);
  EXPECT_EQ(a.uFontBlockBytes, b.uFontBlockBytes);
}

void MakeBitmap(BITMAPHANDLE* bitmap, int width, int height, int bits) {
  std::memset(bitmap, 0, sizeof *bitmap);
  ASSERT_EQ(VK_SUCCESS, V_CreateBitmap(bitmap, sizeof *bitmap, VK_MEMORY_CONVENTIONAL, width, height, bits, bits >= 24 ? 1 : 0,
                                       nullptr, 1, nullptr, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < bitmap->BytesPerLine; ++x)
      bitmap->Data[y * bitmap->BytesPerLine + x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
  // The two resolutions differ so that exchanged axes show up.
  bitmap->XResolution = 200;
  bitmap->YResolution = 100;
}

int AddZoneWord(DocWriterContext* writer, const wchar_t* text, double x, double y, int height, int flags) {
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = height;
  font.lfWeight = 400;
  std::strncpy(font.lfFaceName, "Liberation Serif", sizeof font.lfFaceName - 1);
  LOGPEN pen;
  std::memset(&pen, 0, sizeof pen);
  LOGBRUSH brush;
  std::memset(&brush, 0, sizeof brush);
  // Five characters at height 20 are 50 wide.
  const double width = height * 0.5 * std::wcslen(text);
  return V_DocWriterAddText(writer, text, &font, &pen, &brush, nullptr, x, y, width, height * 0.25, width, 1.0, 0,
                            flags);
}
