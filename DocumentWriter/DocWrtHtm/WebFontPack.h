// Web-font containers built in memory from an sfnt (TrueType) font: WOFF 1.0
// (zlib per table) and WOFF2 (transformed glyf/loca, one Brotli stream).
#ifndef VK_DOCWRTHTM_WEBFONTPACK_H
#define VK_DOCWRTHTM_WEBFONTPACK_H

#include <cstddef>
#include <cstdint>
#include <vector>

// 1 on success, 0 for a font that cannot be packed, -13 for no data, -1 memory.
int WrEngine_MakeWoff(const uint8_t* font, size_t length, std::vector<uint8_t>* out);
int WrEngine_MakeWoff2(const uint8_t* font, size_t length, std::vector<uint8_t>* out);
// Checksum of the table whose 16-byte directory entry is given.
uint32_t WrEngine_TableChecksum(const uint8_t* entry, const uint8_t* font, size_t length);

#endif
