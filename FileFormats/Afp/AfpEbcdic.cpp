// The EBCDIC fallback table that names (resources, fonts, code pages) are
// read with, and the document's default code page.
#include <cstring>

#include "AfpDocument.h"

namespace {

// Translates EBCDIC name bytes to ASCII through one 256-entry table, either in place or into a
// nine-byte C string. The table is filled by its constructor during static initialization and only
// read afterwards. AfpDocument_Init gives a document its starting state, default code page
// included, and has to run before the field readers use it.
struct EbcdicTable {
  uint8_t map[256];
  EbcdicTable() {
    // Any byte without a mapping below reads as a space, except zero, which stays zero so that
    // zero padding survives conversion.
    std::memset(map, 0x20, sizeof map);
    map[0] = 0;
    static const uint8_t pairs[][2] = {
        {0x4A, 0x5B}, {0x4B, 0x2E}, {0x4C, 0x3C}, {0x4D, 0x28}, {0x4E, 0x2B}, {0x50, 0x26}, {0x5A, 0x5D},
        {0x5B, 0x24}, {0x5C, 0x2A}, {0x5D, 0x29}, {0x5E, 0x3B}, {0x5F, 0xBF}, {0x60, 0x2D}, {0x61, 0x2F},
        {0x6A, 0x5D}, {0x6B, 0x2C}, {0x6C, 0x25}, {0x6D, 0x5F}, {0x6E, 0x3E}, {0x6F, 0x3F}, {0x7A, 0x3A},
        {0x7B, 0x23}, {0x7C, 0x40}, {0x7D, 0x60}, {0x7E, 0x3D}, {0x7F, 0x22}, {0xA1, 0x7E}, {0xB0, 0x5B},
        {0xB4, 0x9F}, {0xC0, 0x7B}, {0xD0, 0x7D}, {0xE0, 0x5C}};
    for (const auto& p : pairs) map[p[0]] = p[1];
    Range(0x81, 0x89, 0x61);
    Range(0x91, 0x99, 0x6A);
    Range(0xA2, 0xA9, 0x73);
    Range(0xC1, 0xC9, 0x41);
    Range(0xD1, 0xD9, 0x4A);
    Range(0xE2, 0xE9, 0x53);
    Range(0xF0, 0xF9, 0x30);
  }
  // Both ends are inclusive: 0x83 in the first range becomes 0x61 + 2 = 0x63, 'c'.
  void Range(int from, int to, int first) {
    for (int c = from; c <= to; ++c) map[c] = static_cast<uint8_t>(first + c - from);
  }
};

const EbcdicTable kTable;

}  // namespace

void DefaultEbcdicTable(const uint8_t** table) { *table = kTable.map; }

void EbcdicToAscii(uint8_t* buffer, int32_t length) {
  for (int32_t i = 0; i < length; ++i) buffer[i] = kTable.map[buffer[i]];
}

void CopyResourceName(const uint8_t* data, int32_t length, char name[9]) {
  uint8_t bytes[8] = {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};
  std::memcpy(bytes, data, length < 8 ? (length > 0 ? length : 0) : 8);
  EbcdicToAscii(bytes, 8);
  // The name ends at its first space, so an unmapped byte cuts it short too.
  for (int i = 0; i < 8; ++i) name[i] = bytes[i] == 0x20 ? '\0' : static_cast<char>(bytes[i]);
  name[8] = '\0';
}

void SelectDefaultCodePage(AfpDocument* document) {
  // "T1D0BASE": code page 2063, wide output.
  document->codePage[0] = 'U';
  document->codePage[1] = 2063 >> 8;
  document->codePage[2] = 2063 & 0xFF;
  document->codePage[3] = 0;
}

void AfpDocument_Init(AfpDocument* document) {
  std::memset(document, 0, sizeof *document);
  document->file = VK_INVALID_RHANDLE;
  document->xScale = document->yScale = 1.0;
  document->xFactor = document->yFactor = 1.0;
  document->imageXFactor = document->imageYFactor = 1.0;
  // Zero would pass for a known size; -1 makes RemainingFileLength measure the file.
  document->fileSize = -1;
  SelectDefaultCodePage(document);
}
