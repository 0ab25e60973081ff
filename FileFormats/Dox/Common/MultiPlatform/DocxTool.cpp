/*
 * Turns document formatting into the data text drawing needs: colours, script classes, font
 * descriptions and metrics. Small stateless helpers classify faces, UTF-8 text and code points.
 * MakeFontDesc resolves a run to a face, weight and pixel height, leaving the font table lookup to
 * Docx_DescribeFace; MeasureFont and GetFontMetrics build on it before asking the drawing library.
 * GetFontMetrics also keeps the last result in the document, while MakeGridFontDesc takes a
 * finished description and changes only its height.
 */
#include "DocxTool.h"

#include <strings.h>

#include <cmath>
#include <cstring>

#include "DocxFont.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DrawText.h"
#include "vkkrn.h"
#include "vkstatus.h"

// GetFontMetrics copies and compares raw bytes between these types and the cache members, so a
// grown struct must stop the build rather than overrun them.
static_assert(sizeof(DrawFontDesc) <= sizeof(DocxDocument::metricsCacheDesc), "cache holds a description");
static_assert(sizeof(DrawTextMetrics) == sizeof(DocxDocument::metricsCacheValues), "nine metrics");

namespace docx_tool_detail {

constexpr char kDefaultFace[] = "Times New Roman";

// At most 31 characters of the face.
void CopyFace(char* destination, const char* face) {
  // strnlen stops at 31, so the terminator lands at index 31 at the latest and destination needs
  // 32 bytes. Neither pointer may be null.
  const size_t length = strnlen(face, 31);
  std::memcpy(destination, face, length);
  destination[length] = 0;
}

}  // namespace docx_tool_detail

// The stored pixel height stays unrounded, while the result is rounded and negated: 12 points at
// 96 dpi store 16.0 and return -16. A null pixels skips the store.
int32_t DocxFontHeightFromPoints(double* pixels, double points, double resolution) {
  const double height = points * resolution / 72.0;
  if (pixels) *pixels = height;
  return -static_cast<int32_t>(height + 0.5);
}

// Indexes count from 1, and anything outside 1 to 16 gives the same yellow as index 6. The bytes
// run alpha, blue, green, red from the top, so 0xFF0000FF is red.
uint32_t DocxHighlightColor(uint32_t index) {
  static const uint32_t kColours[16] = {0xFFFF0000u, 0xFFFFFF00u, 0xFF00FF00u, 0xFFFF00FFu, 0xFF0000FFu, 0xFF00FFFFu,
                                        0xFFFFFFFFu, 0xFF8B0000u, 0xFF8B8B00u, 0xFF006400u, 0xFF800080u, 0xFF00008Bu,
                                        0xFF008080u, 0xFFA9A9A9u, 0xFFD3D3D3u, 0xFF000000u};
  return index >= 1 && index <= 16 ? kColours[index - 1] : 0xFF00FFFFu;
}

// Matching ignores case. A null or unknown name gives opaque black.
uint32_t DocxColorFromName(const char* name) {
  struct NamedColour {
    const char* name;
    uint32_t colour;
  };
  static const NamedColour kNames[] = {
      {"black", 0xFF000000u},  {"silver", 0xFFC0C0C0u}, {"gray", 0xFF808080u},    {"white", 0xFFFFFFFFu},
      {"maroon", 0xFF000080u}, {"red", 0xFF0000FFu},    {"purple", 0xFF800080u},  {"fuchsia", 0xFFFF00FFu},
      {"green", 0xFF008000u},  {"lime", 0xFF00FF00u},   {"olive", 0xFF008080u},   {"yellow", 0xFF00FFFFu},
      {"navy", 0xFF800000u},   {"blue", 0xFFFF0000u},   {"teal", 0xFF808000u},    {"aqua", 0xFFFFFF00u},
      {"window", 0xFFFFFFFFu}};
  if (name)
    for (const NamedColour& entry : kNames)
      if (strcasecmp(entry.name, name) == 0) return entry.colour;
  return 0xFF000000u;
}

// Exact, case-sensitive match, unlike the colour names. GetFontMetrics uses it to decide whether
// to enlarge the descent.
int32_t DocxIsEastAsianFont(const char* face) {
  static const char* const kFaces[] = {"MS Gothic", "MS Mincho", "MS PGothic", "MS PMincho", "Microsoft JhengHei"};
  if (!face) return 0;
  for (const char* known : kFaces)
    if (std::strcmp(face, known) == 0) return 1;
  return 0;
}

int32_t DocxIsMangalFont(const char* face) { return face && std::strcmp(face, "Mangal") == 0; }

// Returns 1 for null or exhausted text, so a caller stepping by the result still advances.
int32_t DocxUtf8CharLengthChecked(const char* text, int32_t remaining) {
  return !text || remaining <= 0 ? 1 : DocxUtf8CharLength(text, remaining);
}

int32_t DocxHasEastAsianTextChecked(const char* text, int32_t length) {
  return text ? DocxHasEastAsianText(text, length) : 0;
}

// Returns 0 when text starts with the character, 1 when it does not, and -1 for a code other than
// 32, 45 or 160. Null text counts as not matching.
int32_t DocxIsNotChar(const char* text, int32_t code) {
  if (!text) return code == 32 || code == 45 || code == 160 ? 1 : -1;
  switch (code) {
    case 32: return text[0] != ' ';
    case 45: return text[0] != '-';
    // U+00A0 is the two bytes C2 A0 in UTF-8. The second is read only after the first matches, so
    // an empty string is not read past its terminator.
    case 160: return !(static_cast<uint8_t>(text[0]) == 0xC2 && static_cast<uint8_t>(text[1]) == 0xA0);
    default: return -1;
  }
}

int32_t DocxNoOpZero(const DocxRunProps*, const char*) { return 0; }

namespace {

struct CodeRange {
  uint32_t first, last;
};

template <size_t N>
bool InRanges(const CodeRange (&ranges)[N], uint32_t c) {
  for (const CodeRange& r : ranges)
    if (c >= r.first && c <= r.last) return true;
  return false;
}

// Hebrew, Arabic, Syriac, Thaana, NKo and their presentation forms.
constexpr CodeRange kRightToLeft[] = {{0x0590, 0x08FF}, {0xFB1D, 0xFDFF}, {0xFE70, 0xFEFF}};
// The other complex scripts: Indic, Thai, Lao, Tibetan, Myanmar, Khmer, Mongolian.
constexpr CodeRange kOtherComplex[] = {{0x0900, 0x0DFF}, {0x0E00, 0x0FFF}, {0x1000, 0x109F}, {0x1780, 0x18AF}};

}  // namespace

bool DocxIsRightToLeftLetter(uint32_t c) { return InRanges(kRightToLeft, c); }

bool DocxHasRightToLeftText(const char* text, int32_t length) {
  if (!text) return false;
  for (int32_t at = 0; at < length;) {
    if (static_cast<uint8_t>(text[at]) < 0x80) {  // ASCII: never right to left
      ++at;
      continue;
    }
    // The length left is passed along so a sequence cut off at the end can be recognised. The loop
    // relies on a step of at least 1 to finish.
    const int32_t step = DocxUtf8CharLength(text + at, length - at);
    if (DocxIsRightToLeftLetter(DocxUtf8Decode(text + at, step))) return true;
    at += step;
  }
  return false;
}

// Returns 1 for complex scripts, -1 for neutral characters and 0 for the rest. Digits, spaces,
// ASCII punctuation and U+2000 to U+206F are neutral: '7' gives -1, 'a' gives 0 and U+05D0 gives
// 1.
int32_t DocxScriptClassOf(uint32_t c) {
  if (DocxIsRightToLeftLetter(c) || InRanges(kOtherComplex, c)) return 1;
  const bool asciiLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if ((c < 0x80 && !asciiLetter) || c == 0xA0 || (c >= 0x2000 && c <= 0x206F)) return -1;
  return 0;
}

// The East Asian face gives way to the ASCII one when it is empty, or when it is the default face
// and the ASCII and HAnsi faces agree. The run must not be null.
const char* DocxEastAsianFaceOf(const DocxRunProps* run) {
  using docx_tool_detail::kDefaultFace;
  const char* face = run->fontEastAsia;
  if (!face[0] || (std::strcmp(face, kDefaultFace) == 0 && std::strcmp(run->fontAscii, run->fontHAnsi) == 0))
    return run->fontAscii;
  return face;
}

DrawFontDesc* DocxDocument::MakeFontDesc(DrawFontDesc* out, DocxDocument* document, DocxRunProps* run,
                                         const DocxLinkRecord* link, int32_t reduced, int32_t sizeOverride,
                                         double resolution, int32_t eastAsianFace, int32_t thirdFace) {
  using namespace docx_tool_detail;
  // Clears padding as well as fields, which lets GetFontMetrics compare descriptions with memcmp.
  // A null run returns this zeroed description.
  std::memset(out, 0, sizeof *out);
  if (!run) return out;
  out->underline = run->underline != 0 && !(document && document->inTocField && link && link->isHyperlink);
  out->strikeout = (run->strike != 0 || run->doubleStrike != 0);
  // Later choices win: fontAlternate replaces the East Asian face, and the complex-script face
  // below replaces both.
  const char* face = run->fontAscii;
  if (eastAsianFace) face = DocxEastAsianFaceOf(run);
  if (thirdFace) face = run->fontAlternate;
  int32_t bold = run->bold, italic = run->italic;
  // Sizes, the override included, are in half-points. The first nonzero one counts, with the
  // default run's size as the next resort and 20, or 10 points, as the last.
  int32_t size = sizeOverride ? sizeOverride : run->size ? run->size : run->sizeCs;
  // A right-to-left run is complex-script text too: Word and LibreOffice
  // give it the complex-script size, bold and italic, not only the face.
  if (run->complexScript || run->rightToLeft) {
    bold = run->boldCs;
    italic = run->italicCs;
    size = sizeOverride ? sizeOverride : run->sizeCs ? run->sizeCs : run->size;
    face = run->fontCs;
  }
  if (!size && document && document->defaultRun) size = document->defaultRun->size;
  // Sizes come from the file: bound them before they reach the drawing library.
  if (size <= 0) size = 20;
  if (size > kDocxLargestFontHalfPoints) size = kDocxLargestFontHalfPoints;
  Docx_DescribeFace(document, face, out);
  out->outPrecision = out->clipPrecision = 1;
  // With size 24 at 96 dpi, full is 16 pixels; reduced text takes two thirds, 10.67, giving a
  // logHeight of -11.
  const double full = resolution * (size * 0.5) / 72.0;
  out->height = reduced ? size * 0.5 * 2.0 / 3.0 * resolution / 72.0 : full;
  out->logHeight = -static_cast<int32_t>(out->height + 0.5);
  // Writes back into the caller's run, and from the full height even when the description is
  // reduced.
  run->pixelSize = std::abs(static_cast<int32_t>(full + 0.5));
  out->italic = italic != 0;
  out->weight = bold ? 700 : 400;
  return out;
}

void Docx_DescribeFace(const DocxDocument* document, const char* face, DrawFontDesc* out) {
  using namespace docx_tool_detail;
  // The font table gives charset, family and pitch; an unavailable face its alternative.
  out->charSet = 0;
  out->pitchAndFamily = 2;
  if (const DocxFontEntry* entry = document && face ? Docx_FindFont(document, face) : nullptr) {
    // These values stay those of the requested face even when altName replaces the name below.
    out->charSet = entry->charSet;
    out->pitchAndFamily = static_cast<uint8_t>(entry->family | entry->pitch);
    if (entry->notAvailable && entry->altName[0]) face = entry->altName;
  }
  CopyFace(out->faceName, face && *face ? face : kDefaultFace);
}

// Measures afresh without touching the cache. A null run means currentRun; a null out returns 1
// with nothing measured, and an exception becomes 0.
int32_t DocxDocument::MeasureFont(DocxRunProps* run, int32_t sizeOverride, DrawTextMetrics* out) {
  if (!out) return 1;
  try {
    DrawFontDesc desc;
    MakeFontDesc(&desc, this, run ? run : currentRun, nullptr, 0, sizeOverride, resolution, 0, 0);
    DrawObjs_GetTextMetrics(measureEngine, &desc, out);
    return 1;
  } catch (...) {
    return 0;
  }
}

int32_t DocxDocument::GetFontMetrics(DocxRunProps* run, int32_t sizeOverride, DrawTextMetrics* out) {
  if (!out) return 1;
  try {
    DrawFontDesc desc;
    MakeFontDesc(&desc, this, run ? run : currentRun, nullptr, 0, sizeOverride, resolution, 0, 0);
    // The cache holds one entry, keyed by the whole description, so a changed face, size or
    // resolution that alters it misses.
    if (metricsCacheValid && std::memcmp(metricsCacheDesc, &desc, sizeof desc) == 0) {
      std::memcpy(out, metricsCacheValues, sizeof *out);
      return 1;
    }
    std::memset(out, 0, sizeof *out);
    DrawObjs_GetTextMetricsEx(measureEngine, &desc, out);
    if (DocxIsEastAsianFont(desc.faceName)) {
      DrawTextSize size{};
      DrawObjs_MeasureText(measureEngine, "\r", 1, &desc, &size);
      // Adds 15% of the measured height to the descent, truncated: a height of 30 gives 4.
      // typoDescent moves the opposite way.
      const int32_t b = static_cast<int32_t>(0.3 * size.height * 0.5);
      out->descent += b;
      out->typoDescent -= b;
    }
    // Stored after the adjustment, so a hit returns corrected values. The calls that may throw
    // come earlier, so a failure leaves the previous entry intact.
    std::memcpy(metricsCacheDesc, &desc, sizeof desc);
    std::memcpy(metricsCacheValues, out, sizeof *out);
    metricsCacheValid = 1;
    return 1;
  } catch (...) {
    return 0;
  }
}

DrawFontDesc* DocxDocument::MakeGridFontDesc(DrawFontDesc* out, const DocxDocument* document,
                                             const DrawFontDesc* source) {
  *out = *source;
  if (!document) return out;
  const double defaultSize = document->defaultRun ? document->defaultRun->size : 0;
  const DocxSectionProps* section = document->currentSection;
  // gridCharSpace is in 4096ths of a point, doubled below to match the half-point sizes.
  const double pitch = section ? section->gridCharSpace / 4096.0 : 0;
  const double unit = defaultSize + 2 * pitch;
  // A negative w:charSpace can bring the unit to 0 or below: no grid then.
  if (!(unit > 0) || !document->currentRun) return out;
  // Rounds the run up to whole grid units. A default size of 20 with gridCharSpace 4096 gives a
  // unit of 22; a run of 24 then takes two units, 44 half-points, or 29.33 pixels at 96 dpi.
  const double n = std::ceil(document->currentRun->size / unit);
  const double height = n * unit * 0.5 * document->resolution / 72.0;
  // Sizes read from the file: a height past what an int holds keeps the source's.
  if (!std::isfinite(height) || std::fabs(height) > 1e8) return out;
  out->height = height;
  out->logHeight = -static_cast<int32_t>(out->height + 0.5);
  return out;
}
