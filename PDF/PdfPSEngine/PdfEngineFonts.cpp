// Font data of installed faces from the drawing engine: the PDF library's
// system-font loader asks for a named face, the compatible-face search for
// whichever face covers a character.
#include <strings.h>

#include <cstring>

#include "CompatibleFonts.h"
#include "PdfEngineFonts.h"
#include "vkdrw.h"
#include "vkdrw_objects.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace pdf_engine_fonts_detail {

constexpr int kAliasGroups = 8;
constexpr int kAliasNames = 15;
constexpr size_t kFontNameBytes = 299;

// The first name of each row is the replacement for the others, and shorter rows are filled up
// with null pointers, which the search has to skip. Times-Bold becomes plain Times New Roman, so
// the weight must come from the caller's bold flag.
const char* const kAliases[kAliasGroups][kAliasNames] = {
    {"Arial", "ArialMT"},
    {"Courier New", "CourierNew", "CourierNewPSMT", "Courier"},
    {"Times New Roman", "TimesNewRomanPSMT", "TimesNewRoman", "TimesNewRomanPS", "Times-Roman", "Times",
     "Times-Bold", "Times-Italic", "Times-BoldItalic", "TimesNewRomanPS-BoldMT", " TimesLTStd-Bold",
     "TimesLTStd-Roman"},
    {"Arial Black", "Arial-Black"},
    {"Segoe UI", "SegoeUI"},
    {"Segoue UI Black", "SegoueUIBlack"},
    {"Droid Serif", "The Sans Mono Condensed", "TheSansMonoCondensed-Plain"},
    {"Arial", "Arial-MT", "Arial-BoldMT", "Arial,Bold"},
};

// The name through the alias groups in order; a match goes on with the
// replacement through the later groups.
void ApplyAliases(char* name, size_t capacity) {
  for (const auto& group : kAliases) {
    for (const char* alias : group) {
      if (alias && strcasecmp(name, alias) == 0) {
        // strncpy writes no terminator when the source fills the space, hence the explicit zero in
        // the last byte.
        strncpy(name, group[0], capacity - 1);
        name[capacity - 1] = 0;
        break;
      }
    }
  }
}

// UTF-16 of a character: units written (1 or 2), 0 for a character that is
// never covered.
int EncodeUtf16(uint32_t c, uint16_t units[2]) {
  const int32_t signedChar = static_cast<int32_t>(c);
  // Refused are zero, the surrogates D800 to DFFF, the private use area E000 to F8FF, the last two
  // code points of each plane and everything above 10FFFF.
  if (signedChar <= 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xF8FF) || (c & 0xFFFF) > 0xFFFD) return 0;
  if (c <= 0xFFFE) {
    units[0] = static_cast<uint16_t>(c);
    return 1;
  }
  // Above FFFF the offset from 10000 is split into two halves of 10 bits. 1F600 gives F600, whose
  // upper part 3D makes D83D and whose lower part 200 makes DE00.
  const uint32_t v = c - 0x10000;
  units[0] = static_cast<uint16_t>(0xD800 + (v >> 10));
  units[1] = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
  return 2;
}

void DisposeFont(vkdrw::Engine* engine, vkdrw::Font* font) {
  if (font) engine->DisposeObject(font);
}

}  // namespace pdf_engine_fonts_detail

namespace pdfengine {

namespace efd = pdf_engine_fonts_detail;

int create_engine_font(vkdrw::Font** font, vkdrw::Engine* engine, const char* faceName, uint32_t style,
                       double height) {
  *font = nullptr;
  vkdrw::Font* made = nullptr;
  const int status = engine->CreateFont(&made, nullptr, faceName, style, height);
  // An engine can succeed with a different face in place of a missing one, so the made font must
  // also answer to the requested name; otherwise it is disposed of and the call counts as failed.
  if (status == 1 && made && made->HasFamilyName(faceName) == 1) {
    *font = made;
    return 1;
  }
  efd::DisposeFont(engine, made);
  return 0;
}

// Returns the font file in a block from V_LocalAlloc that the caller frees, with its length in
// size, or null with size 0 when no face or no data is found. A character of 0 means that coverage
// does not matter.
void* GetFontDataInfo(void* drawingEngine, void** fontMapper, const char* fontName, int bold, int italic,
                      uint32_t* size, uint32_t character) {
  if (!fontName || !size || !drawingEngine) return nullptr;
  *size = 0;
  auto* engine = static_cast<vkdrw::Engine*>(drawingEngine);
  char name[kFontNameBytesPublic + 1] = {};
  // A style after a comma is cut off, so Arial,Bold is looked up as Arial. The zeroed buffer is
  // one byte longer than the longest copy, which keeps the name terminated.
  const char* comma = strchr(fontName, ',');
  size_t length = comma ? static_cast<size_t>(comma - fontName) : strlen(fontName);
  if (length > efd::kFontNameBytes) length = efd::kFontNameBytes;
  memcpy(name, fontName, length);
  efd::ApplyAliases(name, sizeof name);
  const double dpi = engine->GetDpi();
  // This is 30 at 96 dpi and 40 at 72 dpi; a resolution that is not positive counts as 96.
  const double height = dpi > 0 ? 2880.0 / dpi : 2880.0 / 96.0;
  uint32_t style = (bold ? 1u : 0u) | (italic ? 2u : 0u);
  vkdrw::Font* font = nullptr;
  if (!create_engine_font(&font, engine, name, style, height)) {
    // The platform's font mapper could offer a substitute; here it has none.
    if (fontMapper && !*fontMapper) FontMapperCreate(fontMapper);
    char substitute[128] = {};
    if (!fontMapper || !*fontMapper || FontMapperGetSubstitute(*fontMapper, name, substitute, 128) != 1 ||
        !create_engine_font(&font, engine, substitute, style, height))
      return nullptr;
  }
  uint16_t units[2];
  const int count = character ? efd::EncodeUtf16(character, units) : -1;
  if (character) {
    // While the styled face lacks the character, italic is given up first and then bold: 3 becomes
    // 1 and then 0. The plain face ends the loop without a test, so its data is returned even if
    // it does not cover the character.
    while (style && (count == 0 || engine->Slot74(font, units, count) != 1)) {
      style &= (style & 2u) ? ~2u : ~1u;
      efd::DisposeFont(engine, font);
      font = nullptr;
      if (!create_engine_font(&font, engine, name, style, height)) return nullptr;
    }
  }
  void* data = nullptr;
  // The first call only asks for the length. The second must deliver exactly that many bytes, or
  // the block is freed and no data is returned.
  const uint32_t bytes = font->GetFontFile(nullptr, 0);
  if (bytes > 0 && bytes != 0xFFFFFFFFu) {
    data = V_LocalAlloc(bytes, 1, VK_SRC);
    if (data && font->GetFontFile(data, bytes) == bytes) {
      *size = bytes;
    } else {
      V_LocalFree(data, VK_SRC);
      data = nullptr;
    }
  }
  efd::DisposeFont(engine, font);
  return data;
}

void* FindCompatibleFontData(void* drawingEngine, void** fontMapper, uint32_t character, int bold, int italic,
                             uint32_t* size, char** faceName) {
  if (!size || !drawingEngine) return nullptr;
  *size = 0;
  if (faceName) *faceName = nullptr;
  auto* engine = static_cast<vkdrw::Engine*>(drawingEngine);
  uint32_t ignored = 0;
  if (!engine->Slot73(fontMapper ? *fontMapper : nullptr, character, bold, italic, &ignored)) return nullptr;
  uint16_t units[2];
  const int count = efd::EncodeUtf16(character, units);
  if (count == 0) return nullptr;
  char face[33] = {};
  if (engine->Slot75(units, count, face, sizeof face) != 1 || !face[0]) return nullptr;
  if (faceName) {
    const size_t n = strlen(face) + 1;
    *faceName = static_cast<char*>(V_LocalAlloc(n, 1, VK_SRC));
    // The name is copied before the data is fetched, and freed again below if the fetch fails: the
    // caller gets both or neither, and frees both.
    if (!*faceName) return nullptr;
    memcpy(*faceName, face, n);
  }
  // Passing the character on lets the lookup drop bold or italic when the styled face does not
  // cover it.
  void* data = GetFontDataInfo(drawingEngine, fontMapper, face, bold, italic, size, character);
  if (!data && faceName) {
    V_LocalFree(*faceName, VK_SRC);
    *faceName = nullptr;
  }
  return data;
}

}  // namespace pdfengine
