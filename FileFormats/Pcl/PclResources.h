// Downloaded PCL 5 resources: soft fonts and their characters, macros, user
// patterns and palettes. Downloads are kept as file references (offset and
// length) and decoded when first used; the page scan logs every download so
// that a page start carries the resources it inherits as a count of log
// entries, not as a copy.
#ifndef VK_PCL_PCLRESOURCES_H
#define VK_PCL_PCLRESOURCES_H

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vkdocwrt_ttf.h"
#include "vkvkrn.h"

namespace vkdrw {
class Engine;
class FontCollection;
}  // namespace vkdrw

// Fixed limits that keep memory bounded by the file whatever it claims.
constexpr int32_t kPclMaxSoftFonts = 4096;
constexpr int32_t kPclMaxGlyphs = 65536;         // glyph entries per interpreter state
constexpr int32_t kPclMaxGlyphSide = 4096;       // pixels of a glyph bitmap side
constexpr int64_t kPclMaxDecodedBytes = 64 << 20;  // decoded glyph bitmaps per state
constexpr int32_t kPclMaxMacros = 32768;
constexpr int32_t kPclMaxMacroDepth = 16;        // nested calls and executes
constexpr int32_t kPclMaxPushedPositions = 4096;
constexpr int32_t kPclMaxPatterns = 4096;
constexpr int32_t kPclMaxPalettes = 4096;

struct PclGlyph {
  int32_t code = 0;
  int32_t deltaX = 0;  // quarter dots; 0: advance by the bitmap width
  int32_t leftOffset = 0, topOffset = 0;
  int32_t width = 0, height = 0;
  uint8_t flags = 0;  // bit 0 bitmap, bit 1 blank, bit 2 TrueType
  uint8_t decoded = 0;
  int64_t offset = 0;  // first descriptor block in the file
  int32_t length = 0;
  std::vector<uint8_t> bits;  // rows of (width + 7) / 8 bytes, MSB leftmost
  // TrueType characters: the descriptor blocks (first, then continuations).
  std::vector<std::pair<int64_t, int32_t>> blocks;
};

// A rendered TrueType glyph: 1-bit ink cut to its columns.
struct PclTrueTypeGlyphImage {
  int32_t code = 0;
  double points = 0;
  uint32_t colour = 0;
  int32_t ascent = 0, advance = 0, left = 0;
  int32_t width = 0, height = 0;
  std::vector<uint8_t> bits;
};

// The TrueType part of a format 15 soft font.
struct PclTrueTypeFont {
  std::vector<uint8_t> headerCopy, panose;
  std::vector<uint8_t> gt;     // global tables as downloaded
  std::vector<uint8_t> saved;  // the complete font as last saved
  TtfFontHandle font{};
  uint32_t serial = 0;
  uint32_t dirty = 0;
  char name[32] = {};
  std::deque<PclTrueTypeGlyphImage> cache;  // stable references while a run is drawn
  vkdrw::FontCollection* collection = nullptr;
  std::string collectionName;
  vkdrw::Engine* engine = nullptr;
  PclTrueTypeFont() = default;
  PclTrueTypeFont(const PclTrueTypeFont&) = delete;
  PclTrueTypeFont& operator=(const PclTrueTypeFont&) = delete;
  ~PclTrueTypeFont();
};

struct PclSoftFont {
  int32_t id = 0;
  int32_t format = 0;  // header format (0 bitmap, 20 resolution-specified, 15 TrueType)
  int32_t fontType = 0;
  int32_t spacing = 0;  // 0 fixed, 1 proportional
  int32_t pitch = 0;    // quarter dots
  int32_t height = 0;   // quarter dots
  int32_t cellWidth = 0, cellHeight = 0;
  int32_t typeface = 0;
  int32_t symbolSet = 0;
  int32_t permanent = 0;
  int32_t glyphState = 0;
  VecLogFont logFont{};
  std::vector<PclGlyph> glyphs;
  int32_t currentGlyph = -1;
  std::shared_ptr<PclTrueTypeFont> tt;
};

struct PclSoftFontTable {
  std::map<int32_t, PclSoftFont> fonts;
  int32_t glyphCount = 0;
  int64_t decodedBytes = 0;
};

struct PclMacroRecord {
  int64_t start = 0;  // 0: no body recorded
  int64_t resumePosition = 0;
  int64_t length = 0;
  int32_t id = 0;
  uint8_t flags = 0;  // bit 2 automatic overlay
  int32_t callerId = 0;
};

struct PclUserPattern {
  int32_t id = 0;
  int64_t offset = 0;
  int32_t length = 0;
};

// Palette of a colour state: bits per index, encoding, space, entries B G R 0.
struct PclPalette {
  int32_t bitsPerIndex = 1;
  int32_t encoding = 0;
  int32_t colourSpace = 0;
  uint8_t entries[256][4] = {};
};

struct PclColourState {
  PclPalette palette;
  int32_t width = 0, height = 0;  // raster size carried over push and pop
  int32_t colourMode = 0;
  int32_t bitsPerPixel = 1;
  uint8_t a = 0, b = 0, c = 0;  // ESC * v A/B/C components
  uint32_t foreground = 0;      // 0x00RRGGBB
  uint8_t foregroundSet = 0, paletteAssigned = 0;
};

enum PclResourceKind : uint8_t {
  kResFontHeader = 1,
  kResCharacter = 2,
  kResFontControl = 3,
  kResPattern = 4,
  kResMacroDefine = 5,
  kResMacroOverlay = 6,
  kResMacroClearOverlays = 7,
  kResMacroSelect = 8,
  kResFontEnsure = 9
};

struct PclResourceEvent {
  uint8_t kind = 0;
  int32_t a = 0, b = 0, c = 0, d = 0;
  int64_t offset = 0;
  int64_t length = 0;
  double unitFactor = 1;
};

using PclResourceLog = std::vector<PclResourceEvent>;

#endif
