// Raster fonts of an AFP stream: code pages (code point -> graphic
// character id) and font character sets (a raster pattern and metrics per
// character), read from the stream's resources and kept for the call.
#ifndef VK_AFP_RASTER_FONTS_H
#define VK_AFP_RASTER_FONTS_H

#include <cstdint>

#include "AfpDocument.h"

// Code-page entry flags.
constexpr uint8_t kCpInvalid = 1u << 0;
constexpr uint8_t kCpNoPresentation = 1u << 1;
constexpr uint8_t kCpNoIncrement = 1u << 2;

struct CodePageEntry {
  char gcgid[9];
  int32_t codePoint;
  uint8_t flags;
  uint32_t unicode;
};

struct RasterCodePage {
  char name[9];
  RasterCodePage* next;
  int32_t encodingScheme;
  int64_t codedCharacters;
  CodePageEntry defaultCharacter;
  int32_t entryLength;
  int32_t spaceCodePoint;
  CodePageEntry* entries;
  int32_t entryCapacity;
  int32_t entryCount;
};

struct PatternMapEntry {
  uint32_t width, height;  // box size (up to 65536)
  uint32_t offset;         // in units of the pattern alignment
  uint32_t colour;         // of the cached glyph
  BITMAPHANDLE* glyph;     // cached rendering, or null
};

struct FontOrientationEntry {
  int32_t rotation;  // degrees
  uint16_t spaceIncrement;
};

struct CharacterIndexEntry {
  char gcgid[9];
  uint16_t increment;
  uint16_t patternIndex;
  int16_t aSpace;
  int16_t baselineOffset;
};

struct RasterCharacterSet {
  char name[9];
  RasterCharacterSet* next;
  int32_t nominalSize;  // tenths of a point
  int32_t patternTechnology;
  int32_t xUnitBase, yUnitBase;
  uint16_t xUnits, yUnits;
  uint8_t indexEntryLength;
  uint8_t patternAlignment;
  int32_t patternDataCount;
  uint16_t xShapeResolution;
  PatternMapEntry* map;
  int32_t mapCount;
  int32_t mapSeen;
  FontOrientationEntry orientations[4];
  int32_t orientationCount;
  int32_t positionCount;
  int32_t rangeStart[4], rangeCount[4];
  int32_t indexOrientations;
  CharacterIndexEntry* index;
  int32_t indexCount, indexCapacity;
  uint8_t* patterns;
  int64_t patternLength, patternCapacity;
};

struct RasterFontSelection {
  int32_t resolution;
  RasterCharacterSet* characterSet;
  RasterCodePage* codePage;
  double size;  // em height in inches
};

int LoadRasterFont(AfpDocument* document, const CodedFontEntry* entry, RasterCodePage** codePage,
                   RasterCharacterSet** characterSet);
int SetRasterFont(AfpDocument* document, RasterCharacterSet* characterSet, RasterCodePage* codePage, double size);
int RenderGlyph(const RasterCharacterSet* characterSet, PatternMapEntry* pattern, int32_t resolution, uint32_t colour,
                BITMAPHANDLE** out);
int DrawRasterTextRun(AfpDocument* document, int32_t count, const uint8_t* text);
void FreeRasterCodePage(RasterCodePage* codePage);
void FreeRasterCharacterSet(RasterCharacterSet* characterSet);
void FreeRasterFonts(AfpDocument* document);
// Glyph renderings made in this process, for tests of the cache.
int64_t AfpRasterGlyphRenderings();

#endif
