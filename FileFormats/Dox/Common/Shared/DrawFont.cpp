/*
 * Creates engine fonts from a description and reads names, widths, metrics, line spacing and text
 * sizes from them. Each query makes its own font through DrawObjs_CreateFont, which swaps aliased
 * faces, and disposes it before returning. Text metrics and text sizes fall back to estimates from
 * the description where the font or engine gives none. Several queries return 1 even when no font
 * could be made, so callers must look at the output as well. Single-character sizes are kept in a
 * cache the caller holds, which DrawObjs_FreeFontMetricsCache empties.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "DrawText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// The first name of a group is the face the others are drawn with.
const char* const kFontAliases[][15] = {
    {"Courier New", "CourierNew", "CourierNewPSMT", "Courier", nullptr},
    {"Times New Roman", "Ubuntu", "TimesNewRomanPSMT", "TimesNewRoman", "TimesNewRomanPS",
     "Times-Roman", "Times", "Times-Bold", "Times-Italic", "Times-BoldItalic",
     "TimesNewRomanPS-BoldMT", "TimesLTStd-Bold", "TimesLTStd-Roman", nullptr},
    {"Arial Black", "Arial-Black", nullptr},
    {"Droid Serif", "The Sans Mono Condensed", "TheSansMonoCondensed-Plain", nullptr},
    {"Gill Sans MT", "Gill Sans", "GillSans", nullptr},
    {"Liberation Sans", "HelveticaNeue-Medium", nullptr},
    // The wide-coverage face the Office renderers substitute for missing ones.
    {"Droid Sans Fallback", "Droid Sans Fallback Full H", nullptr},
};

// A face name may fill the whole array without a terminator, so it is read with strnlen up to this
// bound and copied into buffers one byte larger.
constexpr size_t kFaceCapacity = sizeof(DrawFontDesc::faceName);

// Equal when the names agree once every space is skipped (case counts).
bool SameIgnoringSpaces(const char* a, size_t aLength, const char* b) {
  size_t i = 0;
  for (;;) {
    while (i < aLength && a[i] == ' ') ++i;
    while (*b == ' ') ++b;
    const bool aEnd = i >= aLength || a[i] == '\0';
    // The names match only when both end together: "Times New Roman" equals "TimesNewRoman", but
    // "Courier" does not equal "Courier New".
    if (aEnd || *b == '\0') return aEnd && *b == '\0';
    if (a[i] != *b) return false;
    ++i;
    ++b;
  }
}

// Returns a static string, or null for a face in no group. A group's first name yields itself, so
// it counts as substituted too. Bold or italic in an alias is lost here, as the style comes from
// the description alone: "Times-Bold" gives plain "Times New Roman".
const char* Substitute(const char* face, size_t length) {
  for (const auto& group : kFontAliases)
    for (const char* const* name = group; *name != nullptr; ++name)
      if (SameIgnoringSpaces(face, length, *name)) return group[0];
  return nullptr;
}

uint32_t StyleBits(const DrawFontDesc& d) {
  uint32_t style = 0;
  // A weight of 600 is already bold, 500 is not. The flags below count only when they are exactly
  // 1.
  if (d.weight > 500) style |= vkdrw::FontStyleBold;
  if (d.italic == 1) style |= vkdrw::FontStyleItalic;
  if (d.underline == 1) style |= vkdrw::FontStyleUnderline;
  if (d.strikeout == 1) style |= vkdrw::FontStyleStrikeout;
  return style;
}

bool AllZero(const DrawTextMetrics& m) {
  static const DrawTextMetrics kZero{};
  return std::memcmp(&m, &kZero, sizeof m) == 0;
}

// Copied byte for byte, so DrawTextMetrics must match the start of vkdrw::FontMetrics field by
// field and be no larger.
void CopyMetrics(vkdrw::Font* font, vkdrw::Engine* engine, DrawTextMetrics* out) {
  const vkdrw::FontMetrics m = font->GetTextMetrics(engine, engine->GetDpi());
  std::memcpy(out, &m, sizeof *out);
}

}  // namespace

// The caller owns the returned font and must dispose it through the same engine.
vkdrw::Font* DrawObjs_CreateFont(vkdrw::Engine* engine, DrawFontDesc desc) {
  if (engine == nullptr) return nullptr;
  // Pixels become points with the sign turned: a height of -16 at 96 dpi gives 12.
  const double emSize = -desc.height * 72.0 / engine->GetDpi();
  const uint32_t style = StyleBits(desc);
  const size_t faceLength = strnlen(desc.faceName, kFaceCapacity);
  char face[kFaceCapacity + 1];
  std::memcpy(face, desc.faceName, faceLength);
  face[faceLength] = '\0';
  vkdrw::Font* font = nullptr;
  // The face asked for has to be created before its alias is looked up; if that fails, no
  // substitute is tried.
  if (engine->CreateFont(&font, nullptr, face, style, emSize) != 1 || font == nullptr)
    return nullptr;
  const char* substitute = Substitute(face, faceLength);
  if (substitute == nullptr) return font;
  engine->DisposeObject(font);
  font = nullptr;
  if (engine->CreateFont(&font, nullptr, substitute, style, emSize) != 1) return nullptr;
  return font;
}

// Gives the name the engine reports after substitution. With no font the result is 1 and the
// buffer is left untouched.
int32_t DrawObjs_GetResolvedFaceName(vkdrw::Engine* engine, const DrawFontDesc* desc, char* buffer,
                                     int32_t size) {
  if (engine == nullptr || desc == nullptr || buffer == nullptr || size <= 0)
    return VK_ERR_INVALID_PARAMETER;
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  if (font == nullptr) return 1;
  const int32_t status = font->GetFaceName(buffer, size);
  // The name asked for stands in, cut to fit, but the engine's failing status is still returned.
  // With size 8, "Courier New" becomes "Courier" and a terminator.
  if (status != 1) {
    size_t n = strnlen(desc->faceName, kFaceCapacity);
    if (n > size_t(size) - 1) n = size_t(size) - 1;
    std::memcpy(buffer, desc->faceName, n);
    buffer[n] = '\0';
  }
  engine->DisposeObject(font);
  return status;
}

int32_t DrawObjs_GetFontCharWidths(vkdrw::Engine* engine, uint32_t first, uint32_t last,
                                   const DrawFontDesc* desc, DrawCharWidths* out, int32_t option) {
  // Cleared before the other checks, so every failure leaves a null pointer and a zero count.
  if (out != nullptr) *out = DrawCharWidths{nullptr, 0};
  if (engine == nullptr || desc == nullptr || out == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Both ends are included: 32 to 126 gives 95 widths. The upper limit is the last Unicode code
  // point, which also keeps the count within int32_t.
  if (last < first || last > 0x10FFFF) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  // Returns 1 without an array, so callers must test the pointer and not just the status.
  if (font == nullptr) return 1;
  const size_t count = size_t(last - first) + 1;
  auto* widths = static_cast<double*>(V_LocalAllocInit(count, sizeof(double), VK_SRC));
  int32_t status = VK_ERR_NO_MEMORY;
  if (widths != nullptr) {
    // On success the array passes to the caller, who must release it; on failure it is freed here.
    status = font->GetCharAdvances(engine, first, last, widths, option);
    if (status == 1) {
      *out = DrawCharWidths{widths, int32_t(count)};
    } else {
      V_LocalFree(widths, VK_SRC);
    }
  }
  engine->DisposeObject(font);
  return status;
}

void DrawObjs_EstimateFontMetrics(const DrawFontDesc* desc, DrawTextMetrics* out) {
  if (desc == nullptr || out == nullptr) return;
  const double a = std::fabs(double(desc->logHeight));
  *out = DrawTextMetrics{};
  // Each value is truncated by itself: a logical height of -20 gives height 20, ascent 13 and
  // descent 6, which add up to 19.
  out->height = int32_t(a);
  out->ascent = int32_t(a * 0.67);
  out->descent = int32_t(a * 0.33);
  out->typoAscent = int32_t(a * 0.67);
  out->typoDescent = int32_t(a * 0.33);
  // The renderers store the height negated: the width follows its size,
  // never its sign.
  if (desc->averageWidth != 0) out->averageWidth = int32_t(a * 0.67);
}

namespace {

// The font's metrics, estimated from the description where the font gives
// none. With `standInsAsAsked`, a raster engine's stand-in drawn as "Segoe
// UI" is drawn taller than the face asked for; its metrics are brought back
// to that face's proportions.
int32_t ReadTextMetrics(vkdrw::Engine* engine, const DrawFontDesc* desc, DrawTextMetrics* out,
                        bool standInsAsAsked) {
  if (out == nullptr) return VK_ERR_INVALID_PARAMETER;
  *out = DrawTextMetrics{};
  if (engine == nullptr || desc == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  // Without a font the zeroed metrics stand; the estimate is used only when a font exists but
  // reports nothing.
  if (font == nullptr) return 1;
  CopyMetrics(font, engine, out);
  if (standInsAsAsked && engine->GetEngineKind() == vkdrw::EngineKindRaster) {
    char resolved[50] = {};
    // Applies only when the engine fell back to this face, not when the description asked for it
    // by name. A height of 20 becomes 17.
    if (font->GetFaceName(resolved, sizeof resolved) == 1 && std::strcmp(resolved, "Segoe UI") == 0 &&
        std::strncmp(desc->faceName, "Segoe UI", kFaceCapacity) != 0) {
      out->height = int32_t(out->height * 0.851);
      out->typoAscent = int32_t(out->typoAscent * 0.836);
      out->typoDescent = int32_t(out->typoDescent * 0.854);
    }
  }
  // Zeros stay zero through the scaling above, so an empty answer is still recognised here.
  if (AllZero(*out)) DrawObjs_EstimateFontMetrics(desc, out);
  engine->DisposeObject(font);
  return 1;
}

}  // namespace

int32_t DrawObjs_GetTextMetrics(vkdrw::Engine* engine, const DrawFontDesc* desc,
                                DrawTextMetrics* out) {
  return ReadTextMetrics(engine, desc, out, false);
}

int32_t DrawObjs_GetTextMetricsEx(vkdrw::Engine* engine, const DrawFontDesc* desc,
                                  DrawTextMetrics* out) {
  return ReadTextMetrics(engine, desc, out, true);
}

namespace {

// Big-endian fields of one font table, 0 past its end.
struct FontTable {
  // Only the start of a table is kept; the furthest field read below ends at byte 78.
  uint8_t bytes[96] = {};
  uint32_t length = 0;
  // Asks for the table's size first, then fetches at most the buffer's worth. length is set only
  // after the second call succeeds, so after a failed read every field reads as 0.
  bool Read(vkdrw::Font* font, vkdrw::Engine* engine, uint32_t table) {
    uint32_t available = 0;
    length = 0;
    if (font->GetFontData(engine, table, 0, nullptr, &available) != 1) return false;
    uint32_t want = available < sizeof bytes ? available : uint32_t(sizeof bytes);
    if (font->GetFontData(engine, table, 0, bytes, &want) != 1) return false;
    length = want;
    return length > 0;
  }
  // Bytes 0x03 0xE8 read as 1000. A field that is only partly inside the table counts as missing.
  int32_t U16(uint32_t at) const { return at + 2 <= length ? bytes[at] << 8 | bytes[at + 1] : 0; }
  // The cast restores the sign: 0xFF38 becomes -200.
  int32_t S16(uint32_t at) const { return static_cast<int16_t>(U16(at)); }
};

}  // namespace

// Reads the line spacing from the font's own tables, in the unit of desc->height. Returns 1 with
// values or 0 with all three zero; callers then need another source.
int32_t DrawObjs_GetFontLineMetrics(vkdrw::Engine* engine, const DrawFontDesc* desc, double* ascent,
                                    double* descent, double* lineGap) {
  if (!engine || !desc || !ascent || !descent || !lineGap) return VK_ERR_INVALID_PARAMETER;
  *ascent = *descent = *lineGap = 0;
  if (!(desc->height > 0)) return 0;
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  if (!font) return 0;
  FontTable head, hhea, os2;
  const bool any = head.Read(font, engine, vkdrw::FontTableHead);
  // The results of these two reads are not checked: a missing table yields zeros, which the
  // choices below treat as absent.
  hhea.Read(font, engine, vkdrw::FontTableHhea);
  os2.Read(font, engine, vkdrw::FontTableOs2);
  // The tables have been copied, so the font is no longer needed and none of the returns below has
  // to dispose it.
  engine->DisposeObject(font);
  const int32_t upem = any ? head.U16(18) : 0;
  if (upem <= 0) return 0;
  // hhea stores the descender as a negative number below the baseline; it is negated to give a
  // positive depth.
  int32_t a = hhea.S16(4), d = -hhea.S16(6), gap = hhea.S16(8);
  if (a == 0 && d == 0) {
    // The Windows ascent and descent of OS/2 are both positive distances, so neither is negated,
    // and they bring no line gap.
    a = os2.U16(74);
    d = os2.U16(76);
    gap = 0;
  }
  // USE_TYPO_METRICS (fsSelection bit 7).
  if ((os2.U16(62) & 0x80) && (os2.S16(68) || os2.S16(70))) {
    a = os2.S16(68);
    d = -os2.S16(70);
    gap = os2.S16(72);
  }
  if (a < 0 || d < 0 || a + d <= 0) return 0;
  // With 2048 units per em and a height of 16, an ascender of 1536 becomes 12. A negative gap is
  // dropped to 0.
  const double scale = desc->height / upem;
  *ascent = a * scale;
  *descent = d * scale;
  *lineGap = gap > 0 ? gap * scale : 0;
  return 1;
}

// Rounds the three values in place to whole twips, by way of whole pixels at a fixed high
// resolution, so the result hardly depends on the dpi passed in.
void DrawObjs_RoundLineMetrics(double dpi, double* ascent, double* descent, double* gap) {
  if (!(dpi > 0) || !ascent || !descent || !gap) return;
  // 11 pt Liberation Sans: 246 + 7 = 253 twips a line, not 254 from the
  // ascent and descent rounded up apart; 10 pt Liberation Serif 222 + 9 = 231.
  constexpr double kReferenceDpi = 8640.0;
  // 8640 dpi divided by 1440 twips per inch.
  constexpr int64_t kPixelsPerTwip = 6;
  const auto pixels = [dpi](double v, int64_t* out) {
    // Negative, NaN or huge values are refused, and the caller's number then stays as it was.
    if (!(v >= 0) || !(v < 1e6)) return false;
    *out = std::llround(v * kReferenceDpi / dpi);
    return true;
  };
  // Adding half a twip before the division rounds to nearest, which works because the values are
  // never negative.
  const auto twips = [](int64_t px) { return (px + kPixelsPerTwip / 2) / kPixelsPerTwip; };
  const auto back = [dpi](int64_t tw) { return static_cast<double>(tw) * dpi / 1440.0; };
  int64_t a = 0, d = 0, g = 0;
  const bool hasAscent = pixels(*ascent, &a), hasDescent = pixels(*descent, &d);
  if (hasAscent) *ascent = back(twips(a));
  // The descent takes what is left of the rounded sum, so the line as a whole is rounded once. For
  // 1203 and 267 reference pixels, rounding apart gives 201 + 45 = 246 twips; the sum gives 245,
  // so the descent becomes 44.
  if (hasDescent) *descent = back(hasAscent ? twips(a + d) - twips(a) : twips(d));
  if (pixels(*gap, &g)) *gap = back(twips(g));
}

int32_t DrawObjs_SaveTextState(vkdrw::Engine*, const DrawFontDesc*) { return 1; }

void DrawObjs_RestoreTextState(vkdrw::Engine*, int32_t, const DrawFontDesc*) {}

// ---- measuring ----

void DrawObjs_EstimateTextSize(int32_t length, const DrawFontDesc* desc, DrawTextSize* out) {
  if (desc == nullptr || out == nullptr) return;
  // Ten characters at height -20 without an average width come to 134 wide and 20 high; fabs
  // removes the sign of negated heights.
  out->width = desc->averageWidth != 0 ? std::fabs(double(length) * desc->averageWidth)
                                       : std::fabs(double(length) * desc->height * 0.67);
  out->height = std::fabs(desc->height);
}

namespace {

// The run ends at its length or its first NUL, whichever comes first.
int32_t RunLength(const char* text, int32_t length) {
  // A negative length means an empty run, not "up to the terminator".
  return length > 0 ? int32_t(strnlen(text, size_t(length))) : 0;
}
int32_t RunLength(const wchar_t* text, int32_t length) {
  return length > 0 ? int32_t(wcsnlen(text, size_t(length))) : 0;
}

// The two overloads let MeasureRun pick the narrow or wide engine call from its character type.
int32_t MeasureOnEngine(vkdrw::Engine* engine, const char* text, int32_t n, vkdrw::Font* font,
                        double* size) {
  return engine->MeasureString(text, n, font, size);
}
int32_t MeasureOnEngine(vkdrw::Engine* engine, const wchar_t* text, int32_t n, vkdrw::Font* font,
                        double* size) {
  return engine->MeasureStringW(text, n, font, size);
}

// Where the engine cannot measure, the size is estimated: from the run's own
// length for narrow text, from the caller's length for wide text.
template <typename Char>
int32_t MeasureRun(vkdrw::Engine* engine, const Char* text, int32_t length,
                   const DrawFontDesc* desc, DrawTextSize* out, bool estimateFromCallerLength) {
  if (out == nullptr) return VK_ERR_INVALID_PARAMETER;
  out->width = 0;
  // Tested before the engine and description, so null text measures as zero and succeeds even
  // without them.
  if (text == nullptr) {
    *out = DrawTextSize{0, 0};
    return 1;
  }
  if (engine == nullptr || desc == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  // Only the width has been cleared at this point; the height keeps the caller's value, so callers
  // should start from a zeroed size.
  if (font == nullptr) return 1;
  const int32_t n = RunLength(text, length);
  double size[2] = {0, 0};
  const int32_t status = MeasureOnEngine(engine, text, n, font, size);
  engine->DisposeObject(font);
  if (status == 1) {
    *out = DrawTextSize{size[0], size[1]};
  } else {
    DrawObjs_EstimateTextSize(estimateFromCallerLength ? length : n, desc, out);
  }
  return 1;
}

}  // namespace

int32_t DrawObjs_MeasureText(vkdrw::Engine* engine, const char* text, int32_t length,
                             const DrawFontDesc* desc, DrawTextSize* out) {
  return MeasureRun(engine, text, length, desc, out, false);
}

int32_t DrawObjs_MeasureTextW(vkdrw::Engine* engine, const wchar_t* text, int32_t length,
                              const DrawFontDesc* desc, DrawTextSize* out) {
  return MeasureRun(engine, text, length, desc, out, true);
}

int32_t DrawObjs_MeasureTextPrecise(vkdrw::Engine* engine, const char* text, int32_t length,
                                    DrawTextSize* out, DrawFontDesc desc) {
  if (out == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Measured a hundred times larger, so whole-pixel rounding in the engine
  // costs a hundredth of a pixel.
  desc.height *= 100;
  // desc is a copy, so the caller's heights are not changed.
  desc.logHeight *= 100;
  DrawObjs_MeasureText(engine, text, length, &desc, out);
  out->width /= 100;
  out->height /= 100;
  return 1;
}

// ---- per-character sizes ----

struct DrawFontMetricsSlot {
  // valid is 0 until the size has been measured, which relies on the table being allocated zeroed.
  double width, height;
  int32_t valid;
};

// Face, height and style form the key; the height keeps its sign, so 12 and -12 are separate
// entries. The table is created on first use and owned by the entry.
struct DrawFontMetricsEntry {
  char face[256];
  double height;
  int32_t style;
  DrawFontMetricsSlot* table;
  int32_t tableLength;
};

struct DrawFontMetricsList {
  int32_t count;
  DrawFontMetricsEntry* entries;
};

namespace {

constexpr int32_t kCacheListRoom = 20;
constexpr int32_t kCacheTableLength = 256;

void FillEntry(DrawFontMetricsEntry* e, const DrawFontDesc& desc, int32_t style) {
  // An entry may lie in memory from a plain reallocation. Clearing it makes table null, which both
  // the lazy allocation and the final release test for, and terminates the face name.
  std::memset(e, 0, sizeof *e);
  std::memcpy(e->face, desc.faceName, strnlen(desc.faceName, kFaceCapacity));
  e->height = desc.height;
  e->style = style;
}

}  // namespace

int32_t DrawObjs_GetCachedCharSize(vkdrw::Engine* engine, DrawFontMetricsCache* cache,
                                   uint32_t code, DrawTextSize* out, DrawFontDesc desc) {
  // Such a byte has no size here; 2 tells the caller that nothing was written to out.
  if (code >= 0x80 && code <= 0xFF) return 2;
  return DrawObjs_GetCachedFontMetrics(engine, cache, code, out, desc);
}

int32_t DrawObjs_GetCachedFontMetrics(vkdrw::Engine* engine, DrawFontMetricsCache* cache,
                                      uint32_t code, DrawTextSize* out, DrawFontDesc desc) {
  if (cache == nullptr || out == nullptr) return VK_ERR_INVALID_PARAMETER;
  unsigned char initial = static_cast<unsigned char>(desc.faceName[0]);
  // Upper and lower case share a list, but the later comparison is exact, so "arial" and "Arial"
  // get separate entries. A name that does not begin with a Latin letter is not cached.
  if (initial >= 'a' && initial <= 'z') initial = static_cast<unsigned char>(initial - 'a' + 'A');
  if (initial < 'A' || initial > 'Z') return 2;
  // The table holds one slot per byte code; a code beyond it has no slot.
  if (code >= uint32_t(kCacheTableLength)) return 2;
  const int32_t style = (desc.italic == 1 ? 2 : 0) | (desc.weight == 700 ? 1 : 0);
  char face[kFaceCapacity + 1] = {};
  std::memcpy(face, desc.faceName, strnlen(desc.faceName, kFaceCapacity));

  // A reference into the cache, so assigning list below stores the new list there.
  DrawFontMetricsList*& list = cache->lists[initial - 'A'];
  DrawFontMetricsEntry* entry = nullptr;
  if (list == nullptr) {
    auto* made = static_cast<DrawFontMetricsList*>(V_LocalAllocInit(1, sizeof(DrawFontMetricsList), VK_SRC));
    if (made == nullptr) return VK_ERR_NO_MEMORY;
    made->entries = static_cast<DrawFontMetricsEntry*>(
        V_LocalAllocInit(kCacheListRoom, sizeof(DrawFontMetricsEntry), VK_SRC));
    if (made->entries == nullptr) {
      V_LocalFree(made, VK_SRC);
      return VK_ERR_NO_MEMORY;
    }
    // Attached only once both allocations have succeeded; a failure before this leaves the cache
    // as it was.
    list = made;
    entry = &list->entries[0];
    FillEntry(entry, desc, style);
    list->count = 1;
  } else {
    for (int32_t i = 0; i < list->count; ++i) {
      DrawFontMetricsEntry& e = list->entries[i];
      if (e.height == desc.height && std::strcmp(e.face, face) == 0 && e.style == style) {
        entry = &e;
        break;
      }
    }
    if (entry == nullptr) {
      // The first 20 entries fit the initial block; after that it grows by one entry at a time.
      // Growing may move the entries, so pointers to them must not be kept across calls.
      if (list->count >= kCacheListRoom) {
        auto* grown = static_cast<DrawFontMetricsEntry*>(V_LocalRealloc(
            list->entries, size_t(list->count + 1) * sizeof(DrawFontMetricsEntry), VK_SRC));
        if (grown == nullptr) return VK_ERR_NO_MEMORY;
        list->entries = grown;
      }
      entry = &list->entries[list->count];
      FillEntry(entry, desc, style);
      // Counted only after it is filled, so the search and the release never meet an unfinished
      // entry.
      ++list->count;
    }
  }

  if (entry->table == nullptr) {
    entry->table = static_cast<DrawFontMetricsSlot*>(
        V_LocalAllocInit(kCacheTableLength, sizeof(DrawFontMetricsSlot), VK_SRC));
    // The entry stays listed with a null table, and the next call for it tries the allocation
    // again.
    if (entry->table == nullptr) return VK_ERR_NO_MEMORY;
    entry->tableLength = kCacheTableLength;
  }
  DrawFontMetricsSlot& slot = entry->table[code];
  if (slot.valid == 0) {
    // One character as UTF-8: a byte below 0x80, two bytes above.
    char text[3] = {};
    int32_t n = 1;
    if (code < 0x80) {
      text[0] = char(code);
    } else {
      // Code 0xE9 becomes the bytes 0xC3 0xA9.
      text[0] = char(0xC0 | code >> 6);
      text[1] = char(0x80 | (code & 0x3F));
      n = 2;
    }
    // Measured a hundred times larger, as in DrawObjs_MeasureTextPrecise, and divided back before
    // it is stored.
    DrawFontDesc large = desc;
    large.height *= 100;
    large.logHeight *= 100;
    // Starts at zero because measuring can return without setting the height.
    DrawTextSize size{0, 0};
    DrawObjs_MeasureText(engine, text, n, &large, &size);
    slot.width = size.width / 100;
    slot.height = size.height / 100;
    slot.valid = 1;
  }
  *out = DrawTextSize{slot.width, slot.height};
  return 1;
}

// Releases each table before the entries that point to it, then the list. The pointers are reset,
// so the cache can be filled again or released twice; the cache object itself stays with the
// caller.
void DrawObjs_FreeFontMetricsCache(DrawFontMetricsCache* cache) {
  if (cache == nullptr) return;
  for (DrawFontMetricsList*& list : cache->lists) {
    if (list == nullptr) continue;
    for (int32_t i = 0; i < list->count; ++i)
      if (list->entries[i].table != nullptr) V_LocalFree(list->entries[i].table, VK_SRC);
    V_LocalFree(list->entries, VK_SRC);
    V_LocalFree(list, VK_SRC);
    list = nullptr;
  }
}
