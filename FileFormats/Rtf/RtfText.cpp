/*
 * Turns the text of RTF runs into measured, wrapped lines in device units of the layout
 * resolution. For each run, RtfText_FillRunLines builds a font description, takes the text word by
 * word through RtfText_MeasureWord, and places each word on the last line of the current layout,
 * cutting it with RtfText_FitCharacters or opening a line with RtfText_NewLine when the room runs
 * out. The layout context carries the state between calls: the width cache, the current section,
 * the slice size for long words and the pending tab whose gap later text uses up. A line must be
 * open before text or a tab is laid out, and RtfText_NewLine closes the previous line first
 * because the new top depends on its final height. Widths of codes below 0x100 come from a cache
 * keyed by face, height and style, while other text is measured directly by the drawing engine.
 */
#include "RtfText.h"

#include <cmath>
#include <cstring>

#include <algorithm>
#include "FontKerning.h"
#include "OfficeUtf8Text.h"
#include "RtfFilter.h"
#include "RtfMemory.h"
#include "RtfStrings.h"
#include "vkstatus.h"

namespace {

constexpr double kTextTwips = 1440.0;
// Advances are rounded to the units of the reference device word processors
// lay text out on (six per twip): a line of equal letters then holds as many
// as theirs, where unrounded sums spill the last one by a hair.
constexpr double kAdvanceUnits = 8640.0;
// A word is measured in slices of at most this many bytes, so that a
// hostile word of millions of letters costs linear time.
constexpr int32_t kMaxWordBytes = 4096;

// A missing context or a resolution that is not positive gives 150 units per inch, so the
// divisions and conversions built on this never see zero.
double Res(const RtfLayoutContext* context) {
  return context && context->layoutResolution > 0 ? context->layoutResolution : 150.0;
}

// A negative number never matches, and among fonts sharing a number the first in the list wins.
const RtfFont* FindFont(const RtfDocument* document, int32_t number) {
  if (!document || number < 0) return nullptr;
  for (const RtfFont* font = document->fonts; font; font = font->next)
    if (static_cast<int32_t>(font->number) == number) return font;
  return nullptr;
}

// The face in UTF-8, cut to 31 bytes on a character boundary.
void CopyFace(char* out, const char* name, uint32_t length, int32_t codePage) {
  // The result is emptied first, so a name of no length leaves an empty face and
  // RtfText_MakeFontDesc can fall back to its default. The out buffer needs room for 32 bytes.
  out[0] = 0;
  const size_t n = std::min<size_t>(length, 127);
  if (n == 0 || !name[0]) return;
  bool ascii = true;
  for (size_t i = 0; i < n; ++i) ascii = ascii && static_cast<uint8_t>(name[i]) < 0x80;
  char buffer[128];
  const char* text = name;
  size_t bytes = std::strlen(name) < n ? std::strlen(name) : n;
  char* decoded = nullptr;
  // Only names with a byte of 0x80 or above are decoded from the code page. When decoding gives
  // nothing, the raw bytes are used as they are.
  if (!ascii) {
    size_t outLength = 0;
    decoded = RtfText_DecodeBytes(codePage, reinterpret_cast<const uint8_t*>(name), bytes, &outLength);
    if (decoded) {
      text = decoded;
      bytes = outLength;
    }
  }
  // text[cut] is the first byte left out; while it is a UTF-8 continuation byte the cut moves back
  // to the start of that character. Twenty two-byte letters are 40 bytes: the cut starts at 31, in
  // the middle of the sixteenth letter, and moves to 30, keeping fifteen whole letters. When
  // everything fits, cut equals bytes and nothing is read past the end.
  size_t cut = bytes < 31 ? bytes : 31;
  while (cut > 0 && cut < bytes && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
  std::memcpy(buffer, text, cut);
  buffer[cut] = 0;
  std::memcpy(out, buffer, cut + 1);
  if (decoded) RtfStr_Free(decoded);
}

// An index outside the section array falls back to the first section, so a null result means that
// the document has no sections at all.
const RtfSectionProps* CurrentSection(const RtfDocument* document, const RtfLayoutContext* context) {
  if (!document || !document->sections || document->sectionCount <= 0) return nullptr;
  int32_t index = context ? context->curSection : 0;
  if (index < 0 || index >= document->sectionCount) index = 0;
  return &document->sections[index].props;
}

int32_t GridKind(const RtfDocument* document, const RtfLayoutContext* context) {
  const RtfSectionProps* section = CurrentSection(document, context);
  return section ? section->gridKind : 0;
}

bool IsEastAsianChar(const char* text, int32_t bytes) { return DocxHasEastAsianText(text, bytes) != 0; }

bool LineEmpty(const RtfLine* line) { return line->lastChar < line->firstChar; }

// The letter spacing in device units. A nonzero expandTwips wins over expand, whose unit counts as
// 5 twips: expand 4 is 20 twips, or about 2.08 units at a resolution of 150.
double ExtraSpacing(const RtfCharProps* props, double resolution) {
  const double twips = props->expandTwips != 0 ? props->expandTwips : props->expand * 5.0;
  return twips * resolution / kTextTwips;
}

// The cache is made on first use and kept in the context. Null means either no context or no
// memory, and callers must check for it.
RtfCharWidthCache* CacheOf(RtfLayoutContext* context) {
  if (!context) return nullptr;
  if (!context->widthCache) context->widthCache = RtfMem_New<RtfCharWidthCache>(__LINE__);
  return context->widthCache;
}

// Passing the context's resolution on makes the advances round to the reference units, so a text
// measured in one call and in pieces adds up alike as long as all of it is below 0x100 and
// unkerned.
int MeasureText(RtfLayoutContext* context, const char* text, int32_t length, const DrawFontDesc* desc,
                DrawTextSize* out, bool kern = false) {
  out->width = out->height = 0;
  RtfCharWidthCache* cache = CacheOf(context);
  if (!cache) return RtfMem_Failed(sizeof(RtfCharWidthCache));
  return RtfText_MeasureRunAt(cache, context->engine, text, length, desc, Res(context), kern, out);
}

int32_t CharLength(const char* text, int32_t remaining) { return DocxUtf8CharLength(text, remaining); }

// The width of an em space (U+2003) stands for one East-Asian character. That code lies above the
// cached range, so each call asks the engine; callers therefore measure once and multiply.
double EmWidth(RtfLayoutContext* context, const DrawFontDesc* desc) {
  DrawTextSize size{};
  RtfCharWidthCache* cache = CacheOf(context);
  if (!cache) return desc->height;
  RtfText_CharWidth(cache, context->engine, 0x2003, desc, &size);
  return size.width;
}

// Ordinary and positional tabs share pendingTabEntry as their index; which kind field is positive
// decides the array it points into. The bounds check makes a stale or unset index give null.
RtfTabResult* PendingEntry(RtfLayoutContext* context, RtfParaLayout* layout) {
  const int32_t e = context->pendingTabEntry;
  if (context->pendingTabKind > 0 && layout->tabs && e >= 0 && e < layout->tabCount) return &layout->tabs[e];
  if (context->pendingPtabKind > 0 && layout->ptabs && e >= 0 && e < layout->ptabCount) return &layout->ptabs[e];
  return nullptr;
}

// Both kinds are reset together with the index, since a leftover positive kind would make
// PendingEntry read the shared index against the wrong array.
void ClearPending(RtfLayoutContext* context) {
  context->pendingTabKind = -1;
  context->pendingPtabKind = -1;
  context->pendingTabEntry = -1;
}
}  // namespace

// Builds the description from nothing; with null props it stays all zero, with an empty face name.
void RtfText_MakeFontDesc(DrawFontDesc* out, const RtfDocument* document, const RtfCharProps* props,
                          double resolution) {
  std::memset(out, 0, sizeof *out);
  if (!props) return;
  // fontSize is in half points, so 24 is 12 points, or 25 units at a resolution of 150. As
  // superscript this becomes about 16.7, and as small capitals 20; the two reductions multiply
  // when both apply.
  double height = props->fontSize / 2.0 * resolution / 72.0;
  if (props->subscript || props->superscript) height = height * 2.0 / 3.0;
  // Small capitals: capital letters at four fifths of the size.
  if (props->smallCaps && !props->caps) height = height * 0.8;
  // Written as a negated comparison so that NaN becomes 0 as well as negative heights.
  if (!(height > 0)) height = 0;
  out->height = height;
  // Negative as in a Windows logical font, where a negative height asks for the character height
  // rather than the cell height.
  out->logHeight = -static_cast<int32_t>(height + 0.5);
  out->weight = props->bold ? 700 : 400;
  out->italic = props->italic ? 1 : 0;
  out->underline = props->underline || props->underlineKind ? 1 : 0;
  out->strikeout = props->strike || props->doubleStrike ? 1 : 0;
  out->outPrecision = 1;
  out->clipPrecision = 1;
  const RtfFont* font = FindFont(document, props->font);
  if (font) {
    out->charSet = static_cast<uint8_t>(font->charset);
    out->pitchAndFamily = static_cast<uint8_t>(font->pitch | static_cast<uint32_t>(font->family));
    // Font names are stored in the document's code page, with Western 1252 standing in when none
    // is set.
    const int32_t codePage = document->codePage > 0 ? document->codePage : 1252;
    CopyFace(out->faceName, font->name, font->nameLength ? font->nameLength : 127, codePage);
    // The alternative name replaces the face only when the font asks for it and the main name gave
    // something. If the copy comes out empty, the default below still applies.
    if (out->faceName[0] && font->useAltName && font->altName[0])
      CopyFace(out->faceName, font->altName, font->altNameLength ? font->altNameLength : 127, codePage);
  } else {
    out->pitchAndFamily = 2;
  }
  // Sixteen bytes are the fifteen letters and spaces plus the terminator. With non-null props the
  // face is therefore never empty on return.
  if (!out->faceName[0]) std::memcpy(out->faceName, "Times New Roman", 16);
}

// Entries go before the bucket that points to them, and the buckets before the cache. Anything
// that still holds an entry pointer must not use it after this call.
void RtfCharWidthCache_Free(RtfCharWidthCache* cache) {
  if (!cache) return;
  for (RtfCharWidthBucket*& bucket : cache->buckets) {
    if (!bucket) continue;
    RtfMem_Free(bucket->entries, __LINE__);
    RtfMem_Free(bucket, __LINE__);
    bucket = nullptr;
  }
  cache->last = nullptr;
  RtfMem_Free(cache, __LINE__);
}

// Codes below 0x100 try the cache first; status 2 means only that the face has no place there, so
// the character is measured directly instead. Other statuses, success included, go straight back
// to the caller.
int RtfText_CharWidth(RtfCharWidthCache* cache, vkdrw::Engine* engine, uint32_t code, const DrawFontDesc* desc,
                      DrawTextSize* out) {
  if (!out || !desc) return VK_ERR_INVALID_PARAMETER;
  out->width = out->height = 0;
  if (code < 0x100 && cache) {
    const int status = RtfText_CachedCharWidth(cache, engine, code, desc, out);
    if (status != 2) return status;
  }
  const wchar_t wide = static_cast<wchar_t>(code);
  DrawObjs_MeasureTextW(engine, &wide, 1, desc, out);
  // A width that is negative, infinite or NaN becomes 0; otherwise a single bad glyph would spoil
  // the sum of the whole line.
  if (!std::isfinite(out->width) || out->width < 0) out->width = 0;
  if (!std::isfinite(out->height) || out->height < 0) out->height = 0;
  return VK_SUCCESS;
}

namespace {

// The cache entry of desc's face, size and style, made when new: 2 when the
// face cannot be cached (it does not begin with a letter).
int CacheEntry(RtfCharWidthCache* cache, const DrawFontDesc* desc, RtfCharWidthEntry** out) {
  // Entries are spread over 26 buckets by the first letter of the face, upper and lower case
  // together, so \"arial\" and \"Arial\" share a bucket but keep separate entries.
  const char first = desc->faceName[0];
  const char upper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
  if (upper < 'A' || upper > 'Z') return 2;
  // Weight is reduced to bold or not at 700, and italic is the second bit: a bold italic face has
  // style 3.
  const int32_t style = (desc->weight >= 700 ? 1 : 0) | (desc->italic ? 2 : 0);
  // Successive words mostly use the same font, so the last entry is tried before the bucket is
  // searched. Heights are compared exactly, which gives every size, superscripts included, its own
  // entry.
  RtfCharWidthEntry* entry = cache->last;
  if (!(entry && entry->height == desc->height && entry->style == style &&
        std::strncmp(entry->face, desc->faceName, sizeof desc->faceName) == 0)) {
    entry = nullptr;
    RtfCharWidthBucket*& bucket = cache->buckets[upper - 'A'];
    if (!bucket) {
      bucket = RtfMem_New<RtfCharWidthBucket>(__LINE__);
      if (!bucket) return RtfMem_Failed(sizeof(RtfCharWidthBucket));
    }
    for (int32_t i = 0; i < bucket->count; ++i) {
      RtfCharWidthEntry& e = bucket->entries[i];
      if (e.height == desc->height && e.style == style && std::strncmp(e.face, desc->faceName, sizeof desc->faceName) == 0) {
        entry = &e;
        break;
      }
    }
    if (!entry) {
      // Growing may move the array, which makes earlier entry pointers into this bucket invalid.
      // The new entry's address is taken only afterwards and cache->last is overwritten before
      // returning. If the allocation fails, entries, count and capacity keep their old values and
      // the bucket stays usable.
      if (bucket->count >= bucket->capacity) {
        // Room for twenty faces first, then one more face at a time.
        const int32_t grown = bucket->capacity == 0 ? kRtfBucketFirstRoom : bucket->capacity + 1;
        const size_t bytes = sizeof(RtfCharWidthEntry) * static_cast<size_t>(grown);
        void* bigger = bucket->entries ? RtfMem_Realloc(bucket->entries, bytes, __LINE__) : RtfMem_Alloc(bytes, __LINE__);
        if (!bigger) return RtfMem_Failed(bytes);
        bucket->entries = static_cast<RtfCharWidthEntry*>(bigger);
        bucket->capacity = grown;
      }
      entry = &bucket->entries[bucket->count++];
      // Clearing the entry marks all its slots as not yet measured, which CachedSlot relies on,
      // and also provides the terminator after the face name.
      std::memset(entry, 0, sizeof *entry);
      std::strncpy(entry->face, desc->faceName, sizeof desc->faceName);
      entry->height = desc->height;
      entry->style = style;
    }
    cache->last = entry;
  }
  *out = entry;
  return VK_SUCCESS;
}

// The slot of a Latin-1 code in entry, measured when first asked.
RtfCharSlot& CachedSlot(RtfCharWidthEntry* entry, vkdrw::Engine* engine, uint32_t code, const DrawFontDesc* desc) {
  // The code must be below 0x100, which both callers check. The valid flag is kept apart from the
  // width because 0 is a proper measured width and would otherwise be measured again each time.
  RtfCharSlot& slot = entry->slots[code];
  if (!slot.valid) {
    const wchar_t wide = static_cast<wchar_t>(code);
    DrawTextSize size{};
    DrawObjs_MeasureTextW(engine, &wide, 1, desc, &size);
    slot.width = std::isfinite(size.width) && size.width > 0 ? size.width : 0;
    slot.height = std::isfinite(size.height) && size.height > 0 ? size.height : 0;
    slot.valid = 1;
  }
  return slot;
}

}  // namespace

// 2 when the face cannot be cached (it does not begin with a letter).
int RtfText_CachedCharWidth(RtfCharWidthCache* cache, vkdrw::Engine* engine, uint32_t code,
                            const DrawFontDesc* desc, DrawTextSize* out) {
  // Tested before the entry is looked up, as the code becomes an index into its slots.
  if (code >= 0x100) return 2;
  RtfCharWidthEntry* entry = nullptr;
  const int status = CacheEntry(cache, desc, &entry);
  if (status != VK_SUCCESS) return status;
  const RtfCharSlot& slot = CachedSlot(entry, engine, code, desc);
  out->width = slot.width;
  out->height = slot.height;
  return VK_SUCCESS;
}

// The plain form: a resolution of 0 turns off the rounding of advances, and pairs are not kerned.
int RtfText_MeasureRun(RtfCharWidthCache* cache, vkdrw::Engine* engine, const char* text, int32_t length,
                       const DrawFontDesc* desc, DrawTextSize* out) {
  return RtfText_MeasureRunAt(cache, engine, text, length, desc, 0, false, out);
}

double RtfText_RoundAdvance(double width, double resolution) {
  if (!(resolution > 0)) return width;
  return std::round(width * kAdvanceUnits / resolution) * resolution / kAdvanceUnits;
}

// Adds up the run letter by letter, with each advance rounded before it joins the sum, and reports
// the tallest letter as the height. Empty or null text measures 0 and succeeds.
int RtfText_MeasureRunAt(RtfCharWidthCache* cache, vkdrw::Engine* engine, const char* text, int32_t length,
                         const DrawFontDesc* desc, double resolution, bool kern, DrawTextSize* out) {
  if (!out || !desc) return VK_ERR_INVALID_PARAMETER;
  out->width = out->height = 0;
  if (!text || length <= 0) return VK_SUCCESS;
  double width = 0, height = 0;
  // The pair table is fetched only when kerning is asked for and the run has at least two bytes,
  // since a single letter has no pair.
  const FontKerningFace* pairs = kern && length > 1 ? FontKerning_Find(engine, desc) : nullptr;
  uint32_t previous = 0;
  // One run is one face: its cache entry is looked up once, not per letter.
  RtfCharWidthEntry* entry = nullptr;
  // Status 2 is not an error here: entry stays null and the loop measures each letter through
  // RtfText_CharWidth. The entry remains valid through the loop because nothing in it adds entries
  // while one is held.
  if (cache) {
    const int status = CacheEntry(cache, desc, &entry);
    if (status != VK_SUCCESS && status != 2) return status;
  }
  for (int32_t i = 0; i < length;) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const int32_t n = lead < 0x80 ? 1 : CharLength(text + i, length - i);
    const uint32_t code = lead < 0x80 ? lead : DocxUtf8Decode(text + i, n);
    // One character at or above 0x100 drops the sum so far and hands the full text to the engine.
    // Such a result carries neither the rounding nor the pair kerning of this loop.
    if (code >= 0x100) {
      // Text beyond Latin-1 is measured whole.
      DrawObjs_MeasureText(engine, text, length, desc, out);
      if (!std::isfinite(out->width) || out->width < 0) out->width = 0;
      if (!std::isfinite(out->height) || out->height < 0) out->height = 0;
      return VK_SUCCESS;
    }
    DrawTextSize size{};
    if (entry) {
      const RtfCharSlot& slot = CachedSlot(entry, engine, code, desc);
      size.width = slot.width;
      size.height = slot.height;
    } else {
      const int status = RtfText_CharWidth(cache, engine, code, desc, &size);
      if (status != VK_SUCCESS) return status;
    }
    // The pair adjustment is added before rounding, so a kerned advance also lands on a whole
    // reference unit. For the first letter previous is 0.
    const double pair = pairs ? FontKerning_PairPx(pairs, previous, code, desc->height) : 0;
    previous = code;
    width += RtfText_RoundAdvance(size.width + pair, resolution);
    if (size.height > height) height = size.height;
    i += n;
  }
  out->width = width;
  out->height = height;
  return VK_SUCCESS;
}

// Rounds a size in half points up to a whole multiple of the character grid's pitch. With no
// layout the base is 24; a gridExpand of 4096 adds 2, giving a pitch of 26, so size 24 becomes 26
// and size 28 becomes 52.
int32_t RtfText_GridFontSize(const RtfDocument* document, const RtfSectionProps* section, int32_t fontSize) {
  if (!document || !section) return fontSize;
  const double pitch = document->layout ? document->layout->normalFontSize + 2.0 * section->gridExpand / 4096.0
                                        : 24.0 + 2.0 * section->gridExpand / 4096.0;
  // A grid of no size leaves the run's own size.
  if (!(pitch > 0)) return fontSize;
  // The cap matters because callers store the result in a 16-bit field; the negated test also
  // catches NaN.
  const double size = std::ceil(fontSize / pitch) * pitch;
  if (!(size < 32767.0)) return 32767;
  return static_cast<int32_t>(size);
}

// Measures mixed text by splitting it into stretches of East-Asian and other characters. The grid
// kind decides the fonts: kind 2 uses the grid size for everything, kind 3 only for East-Asian
// characters, and any other kind uses the run's own font throughout.
int RtfText_MeasureEastAsian(RtfDocument* document, RtfLayoutContext* context, const char* text, int32_t length,
                             double extra, const DrawFontDesc* desc, const RtfCharProps* props, double* width,
                             double* widthNoTrail) {
  *width = 0;
  const int32_t grid = GridKind(document, context);
  const bool eastAsian = DocxHasEastAsianText(text, length) != 0;
  // Text without East-Asian characters needs no splitting unless grid kind 2 resizes it too. Here
  // widthNoTrail is filled only if it is still 0, so a value the caller measured before stays.
  if (!eastAsian && grid != 2) {
    DrawTextSize size{};
    const int status = MeasureText(context, text, length, desc, &size);
    if (status != VK_SUCCESS) return status;
    *width = length * extra + size.width;
    if (widthNoTrail && *widthNoTrail == 0 && length > 0 && text[length - 1] != ' ') *widthNoTrail = *width;
    return VK_SUCCESS;
  }
  DrawFontDesc gridDesc = *desc;
  const bool useGrid = (eastAsian && (grid == 2 || grid == 3)) || grid == 2;
  if (useGrid) {
    // The copy of the properties changes only the size, so the grid font keeps the run's face,
    // weight and raised or small-capital scaling.
    RtfCharProps gridProps = *props;
    gridProps.fontSize = static_cast<int16_t>(RtfText_GridFontSize(document, CurrentSection(document, context), props->fontSize));
    RtfText_MakeFontDesc(&gridDesc, document, &gridProps, Res(context));
  }
  const DrawFontDesc& chosen = useGrid ? gridDesc : *desc;
  const DrawFontDesc& eaFont = grid == 3 ? gridDesc : chosen;
  const DrawFontDesc& otherFont = grid == 3 ? *desc : chosen;
  const double em = EmWidth(context, &eaFont);
  DrawTextSize space{};
  double total = 0;
  // Each pass takes the longest stretch of one sort, from i up to j. An East-Asian stretch is its
  // character count times the em width, so three characters at an em of 25 take 75; other
  // stretches are measured as text.
  for (int32_t i = 0; i < length;) {
    const int32_t first = CharLength(text + i, length - i);
    const bool ea = IsEastAsianChar(text + i, first);
    int32_t j = i, chars = 0;
    while (j < length) {
      const int32_t n = CharLength(text + j, length - j);
      if (IsEastAsianChar(text + j, n) != ea) break;
      j += n;
      ++chars;
    }
    double segment = 0;
    if (ea) {
      segment = chars * em;
    } else {
      DrawTextSize size{};
      const int status = MeasureText(context, text + i, j - i, &otherFont, &size);
      if (status != VK_SUCCESS) return status;
      segment = size.width;
    }
    total += segment + (j - i) * extra;
    if (widthNoTrail) {
      double less = 0;
      if (text[j - 1] == ' ') {
        if (space.width == 0) MeasureText(context, " ", 1, ea ? &eaFont : &otherFont, &space);
        less = space.width;
      }
      *widthNoTrail = total - less;
    }
    i = j;
  }
  *width = total;
  return VK_SUCCESS;
}

// Measures one word with the spaces after it and returns the index of its last byte; the caller
// takes a negative result as an error status. For \"Hello  world\" from 0 the word ends at 5, two
// spaces follow and the result is 6. widthNoTrail covers the word alone and width includes the
// spaces. The start must lie before length.
int32_t RtfText_MeasureWord(RtfDocument* document, RtfLayoutContext* context, const DrawFontDesc* desc,
                            const char* text, int32_t length, int32_t start, double* width,
                            double* widthNoTrail, const RtfCharProps* props, int32_t* spaces) {
  *width = *widthNoTrail = 0;
  // A hyphen ends the word and stays with it: \"well-known\" gives \"well-\" first. With an
  // East-Asian body font and expandedJustify off, the hyphen is an ordinary letter.
  const bool hyphenBreaks = !(document && document->eastAsianBodyFont && !document->settings.expandedJustify);
  // The context may ask for shorter slices, as RtfText_FillRunLines does after cutting a word, but
  // never for longer ones than the maximum.
  int32_t slice = context && context->wordSliceBytes > 0 ? context->wordSliceBytes : kMaxWordBytes;
  if (slice > kMaxWordBytes) slice = kMaxWordBytes;
  // Comparing the difference with the slice keeps start + slice from being computed when it would
  // run past the text.
  const int32_t limit = length - start > slice ? start + slice : length;
  int32_t i = start;
  while (i < limit && text[i] != ' ') {
    if (text[i] == '-' && hyphenBreaks) {
      ++i;
      break;
    }
    const int32_t n = CharLength(text + i, length - i);
    // The test on i > start lets at least one character through even when it is longer than the
    // slice, so the caller always moves on.
    if (i + n > limit && i > start) break;  // the slice ends on a character boundary
    i += n;
  }
  const int32_t wordEnd = i;
  // Spaces are taken up to the end of the text, even beyond the slice limit. Text that starts with
  // a space gives a word of no letters and only spaces.
  while (i < length && text[i] == ' ') {
    ++i;
    if (spaces) ++*spaces;
  }
  const double resolution = Res(context);
  const double extra = ExtraSpacing(props, resolution);
  DrawTextSize size{};
  const bool kern = RtfText_KerningOn(props);
  int status = MeasureText(context, text + start, wordEnd - start, desc, &size, kern);
  if (status != VK_SUCCESS) return status;
  *widthNoTrail = size.width + (wordEnd - start) * extra;
  const int32_t bytes = i - start;
  const int32_t grid = GridKind(document, context);
  // Grid sections and East-Asian text are measured by the splitting routine, which is given the
  // bare width found above and may replace it.
  if (DocxHasEastAsianText(text + start, bytes) || grid == 2 || grid == 3) {
    status = RtfText_MeasureEastAsian(document, context, text + start, bytes, extra, desc, props, width, widthNoTrail);
    if (status != VK_SUCCESS) return status;
  } else {
    status = MeasureText(context, text + start, bytes, desc, &size, kern);
    if (status != VK_SUCCESS) return status;
    *width = bytes * extra + size.width;
    if (*widthNoTrail == 0 && text[i - 1] != ' ') *widthNoTrail = *width;
  }
  return i - 1;
}

// Finds how many characters from start fit into the available width and returns the index of the
// last byte that does. Both widths describe just the part that fits, and widthNoTrail stops at its
// last character that is not a space.
int32_t RtfText_FitCharacters(RtfDocument* document, RtfLayoutContext* context, const DrawFontDesc* desc,
                              const char* text, int32_t length, int32_t start, double available, double* width,
                              double* widthNoTrail, const RtfCharProps* props, int32_t atLineStart) {
  *width = *widthNoTrail = 0;
  if (start >= length) return start;
  const int32_t grid = GridKind(document, context);
  DrawFontDesc eaDesc = *desc;
  if (grid == 2 || grid == 3) {
    RtfCharProps gridProps = *props;
    gridProps.fontSize = static_cast<int16_t>(RtfText_GridFontSize(document, CurrentSection(document, context), props->fontSize));
    RtfText_MakeFontDesc(&eaDesc, document, &gridProps, Res(context));
  }
  const double extra = ExtraSpacing(props, Res(context));
  // A negative em means not measured yet, so text without East-Asian characters never pays for the
  // measurement.
  double em = -1;
  double total = 0, noTrail = 0;
  int32_t end = start;  // one past the last byte that fits
  bool lastEastAsian = false, afterEastAsian = false;
  int32_t latinAfter = -1;  // first non-space after East-Asian characters
  double latinWidth = 0, latinNoTrail = 0;
  for (int32_t i = start; i < length;) {
    const int32_t n = CharLength(text + i, length - i);
    const bool ea = IsEastAsianChar(text + i, n);
    double w = 0;
    if (ea) {
      if (em < 0) em = EmWidth(context, &eaDesc);
      w = em;
    } else {
      DrawTextSize size{};
      const int status = MeasureText(context, text + i, n, desc, &size);
      if (status != VK_SUCCESS) return status;
      w = size.width;
    }
    w += n * extra;
    // The first character goes on the line even when it does not fit.
    if (total + w > available && end > start) break;
    if (ea) {
      afterEastAsian = true;
      // Where other letters follow East-Asian ones, the position and both widths before the first
      // such letter are kept as a place to fall back to. The next East-Asian character cancels it,
      // since a break is then possible later on.
      latinAfter = -1;
    } else if (text[i] != ' ' && afterEastAsian) {
      afterEastAsian = false;
      latinAfter = i;
      latinWidth = total;
      latinNoTrail = noTrail;
    }
    total += w;
    if (text[i] != ' ') noTrail = total;
    lastEastAsian = ea;
    end = i + n;
    i += n;
  }
  // If the line would end inside such a word, it is cut before the word instead. Two three-byte
  // ideographs followed by \"word\", with room up to \"wo\", would end at 8; the end goes back to
  // 6 and \"word\" moves on whole. This happens only when the caller asks for it and some text is
  // left over.
  if (atLineStart && !lastEastAsian && latinAfter > start && end < length) {
    end = latinAfter;
    total = latinWidth;
    noTrail = latinNoTrail;
  }
  *width = total;
  *widthNoTrail = noTrail;
  return end - 1;
}

// Settles the height of a finished line and adds it to the layout's text height, so it must run
// once for each line. The spacing rule comes first, then the grid, and a taller object on the line
// overrides both.
void RtfText_CloseLine(RtfLayoutContext* context, const RtfParagraph* paragraph, RtfParaLayout* layout,
                       RtfLine* line) {
  double height = RtfText_LineHeight(context, &paragraph->props, line);
  height = RtfText_SnapToGrid(context, &paragraph->props, 0, height);
  if (line->objectFlag && line->objectHeight > height) height = line->objectHeight + line->multipleExtra;
  if (!std::isfinite(height) || height < 0) height = 0;
  // Where the baseline stands in a line of set height, as LibreOffice puts
  // it: an exact height shares itself between ascent and descent in their
  // proportion; the room an at-least height adds goes above the text.
  const int32_t n = paragraph->props.lineSpacing;
  const double natural = line->naturalHeight;
  // With an exact height the ascent shrinks or grows in proportion: natural 20, ascent 16 and
  // height 15 give an ascent of 12. With an at-least height of 30 the same line gets 10 added,
  // making 26. Multiple spacing and lines with an object keep their ascent.
  if (!line->objectFlag && paragraph->props.lineSpacingMultiple != 1 && natural > 0 && std::isfinite(natural)) {
    if (n < 0) line->ascent = line->ascent * height / natural;
    else if (n > 0 && height > natural) line->ascent += height - natural;
  }
  line->height = height;
  layout->textHeight += line->verticalGap + height;
}

// Appends a line to the current layout and fits it with limits, starting position and metrics. The
// allocation comes before the previous line is closed, so running out of memory leaves the layout
// as it was.
int RtfText_NewLine(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                    const RtfCharProps* props, RtfParaLayout* layout, int32_t continuing) {
  (void)continuing;
  RtfLine* previous = layout->lastLine;
  auto* line = RtfMem_New<RtfLine>(__LINE__);
  if (!line) return RtfMem_Failed(sizeof(RtfLine));
  if (previous) {
    // Closing must come first, because it sets the height from which the new line's top is
    // computed.
    RtfText_CloseLine(context, paragraph, layout, previous);
    line->top = previous->top + previous->height;
    previous->next = line;
  } else {
    line->top = layout->spaceBefore;
    layout->firstLine = line;
  }
  layout->lastLine = line;
  line->firstChar = layout->charCount;
  // -1 lies below every possible firstChar, which is how LineEmpty recognises a line that holds
  // nothing yet.
  line->lastChar = -1;
  if (layout->isPiece && layout->lineCount == layout->firstLineShown && layout->pieceColumnWidth > 0)
    layout->width = layout->pieceColumnWidth;
  // Read before the count goes up; only the first line of the layout receives the first-line
  // indent.
  const bool first = layout->lineCount == 0;
  ++layout->lineCount;
  // The tab and filling code reads a negative limit as no limit at all, so indents that use up the
  // column must end at 0 and not below it.
  line->rightLimit = layout->width - layout->rightIndent;
  // Indents wider than the column leave room for one character a line.
  if (!(line->rightLimit >= 0)) line->rightLimit = 0;
  // A hanging first line may start left of the column: an indent of 30 with a first indent of -40
  // would give -10, which is raised to 0.
  line->curX = layout->leftIndent + (first ? layout->firstIndent : 0);
  if (line->curX < 0) line->curX = 0;
  const int status = RtfText_UpdateLineMetrics(document, context, line, props);
  // Beside a frame the line is shorter.
  if (status == VK_SUCCESS) RtfPageCalc_ApplyWrapRects(context, layout, line, line->ascent + line->descent);
  return status;
}

// Lets a run raise the line's natural height, never lower it. After a 12-point and an 18-point
// run, a 10-point run changes nothing, and ascent and descent always belong to the run that set
// the height.
int RtfText_UpdateLineMetrics(RtfDocument* document, RtfLayoutContext* context, RtfLine* line,
                              const RtfCharProps* props) {
  if (!line || !props) return VK_SUCCESS;
  DrawFontDesc desc;
  // Small capitals are smaller letters of the run's font: the line keeps
  // the font's full height.
  // Raised and lowered text keeps the line of its font's full size, as
  // LibreOffice lays it out.
  RtfCharProps full = *props;
  full.smallCaps = 0;
  full.superscript = full.subscript = 0;
  RtfText_MakeFontDesc(&desc, document, &full, Res(context));
  DrawTextSize size{};
  RtfCharWidthCache* cache = CacheOf(context);
  if (!cache) return RtfMem_Failed(sizeof(RtfCharWidthCache));
  // The width is not used here; the carriage return is measured only for the height of the font,
  // and goes through the cache.
  const int status = RtfText_CharWidth(cache, context->engine, 0x0D, &desc, &size);
  if (status != VK_SUCCESS) return status;
  // The font's own line metrics where its tables give them: the engine's
  // height takes the larger Windows values of some faces (Caladea 1.3 em
  // where documents lay it out at 1.15).
  double ascent = 0, descent = 0, gap = 0;
  const bool own = DrawObjs_GetFontLineMetrics(context->engine, &desc, &ascent, &descent, &gap) == 1;
  if (own) size.height = ascent + descent + gap;
  // A strict comparison, so the first of several equally tall fonts keeps its ascent and descent.
  if (size.height > line->naturalHeight) {
    line->naturalHeight = size.height;
    if (own) {
      // The line gap stands above the text, as LibreOffice sets it.
      line->ascent = ascent + gap;
      line->descent = descent;
      return VK_SUCCESS;
    }
    DrawTextMetrics metrics{};
    DrawObjs_GetTextMetricsEx(context->engine, &desc, &metrics);
    // The typographic values are used only when the engine reports a height but no descent. Their
    // descent counts downwards as negative, so its sign is turned to match the others.
    if (metrics.height < 1 || metrics.descent != 0) {
      line->ascent = metrics.ascent;
      line->descent = metrics.descent;
    } else {
      line->ascent = metrics.typoAscent;
      line->descent = -metrics.typoDescent;
    }
  }
  return VK_SUCCESS;
}

// Multiple spacing counts in 240ths of a line: 360 on a natural height of 20 gives 30, with 10
// kept in multipleExtra for RtfText_CloseLine. Otherwise the value is in twips: -240 is exactly 25
// units at a resolution of 150, +240 is at least 25, and 0 leaves the natural height.
double RtfText_LineHeight(RtfLayoutContext* context, const RtfParaProps* props, RtfLine* line) {
  const double r = Res(context) / kTextTwips;
  const double natural = line->naturalHeight;
  const int32_t n = props->lineSpacing;
  line->multipleExtra = 0;
  if (props->lineSpacingMultiple == 1 && n > 0) {
    const double height = natural * n / 240.0;
    line->multipleExtra = height - natural;
    return height;
  }
  if (n == 0) return natural;
  if (n < 0) return -n * r;
  return n * r > natural ? n * r : natural;
}

double RtfText_SnapToGrid(RtfLayoutContext* context, const RtfParaProps* props, int32_t flag, double height) {
  (void)flag;
  if (!context || !props || !context->curSectionProps) return height;
  const RtfSectionProps* section = context->curSectionProps;
  if (section->gridKind == 0 || props->noSnapLineGrid) return height;
  // Headers, footers and notes are not snapped, nor are cells when the
  // document asks so.
  if (context->noteMode == 3 || context->noteMode == 4) return height;
  if (context->inCellMeasure && context->noLineHeightAdjustInTable) return height;
  // At-least spacing is left off the grid; multiple, automatic and exact spacing are snapped.
  if (!(props->lineSpacingMultiple == 1 || (props->lineSpacingMultiple == 0 && props->lineSpacing <= 0))) return height;
  const double pitch = section->gridPitch * Res(context) / kTextTwips;
  // A grid of no pitch does not snap.
  if (!(pitch > 0)) return height;
  // Heights go up to the next whole grid row. A pitch of 312 twips is 32.5 units at a resolution
  // of 150, so a line of 40 takes two rows, or 65.
  return std::ceil(height / pitch) * pitch;
}

// Finds the nearest stop to the right of x, in device units from the column's left edge. The
// firstLine flag adds the first-line indent and is for an x that does not contain it yet;
// RtfText_LayoutTab passes 0 because curX already does.
void RtfText_NextTabStop(RtfDocument* document, RtfLayoutContext* context, const RtfParaLayout* layout,
                         const RtfTabStops* stops, RtfTabEntry* out, int32_t firstLine, double x, double offset) {
  (void)offset;
  const double r = Res(context) / kTextTwips;
  const double e = x + (firstLine ? layout->firstIndent : 0);
  out->kind = 0;
  out->leader = 0;
  out->position = -1;
  const RtfTabStop* best = nullptr;
  if (stops && stops->stops) {
    for (int32_t i = 0; i < stops->count; ++i) {
      const RtfTabStop& stop = stops->stops[i];
      const double position = stop.position * r;
      // Only stops strictly beyond the position count, so a tab standing on a stop goes to the
      // next one. The stops need not be sorted.
      if (position > e && (!best || position < best->position * r)) best = &stop;
    }
  }
  const double left = layout->leftIndent;
  if (best) {
    out->kind = best->alignment >= 0 && best->alignment <= 3 ? best->alignment : 0;
    out->leader = best->leader;
    out->position = best->position * r;
  } else {
    int32_t deftab = document ? document->settings.defaultTab : 720;
    // A default tab of no width would never advance.
    if (deftab <= 0) deftab = 720;
    const double d = deftab * r;
    // The added 1 keeps the tab from standing still. With default stops every 75 units, x = 75
    // gives 150; a position less than one unit before a stop skips it too.
    out->position = std::ceil((e + 1) / d) * d;
  }
  // Text that starts left of the paragraph's left indent treats the indent as a stop, as after the
  // label of a hanging paragraph. With the indent at 50, x = 20 and the next stop at 75, the tab
  // ends at 50.
  if (left > 0 && left > e && left < out->position) {
    out->position = left;
    out->kind = 0;
    out->leader = 0;
  }
}

// Places one tab as a single character whose width reaches to the stop. For a stop that is not
// left-aligned the gap stays open, and the text that follows draws it back through
// RtfText_AlignToTab.
int RtfText_LayoutTab(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph) {
  RtfParaLayout* layout = context->curLayout;
  if (!layout || !layout->lastLine) return VK_SUCCESS;
  RtfLine* line = layout->lastLine;
  RtfTabEntry entry{};
  RtfText_NextTabStop(document, context, layout, &paragraph->props.tabs, &entry, 0, line->curX, 0);
  // An empty line is never left for a new one, since a stop beyond the limit would be as far away
  // there.
  if (line->rightLimit >= 0 && entry.position > line->rightLimit && !LineEmpty(line)) {
    // A stop beyond the line starts the next one.
    const RtfCharProps* props = paragraph->runCount > 0 ? &paragraph->runs[0].charProps : &document->defaultCharProps;
    const int status = RtfText_NewLine(document, context, paragraph, props, layout, 1);
    if (status != VK_SUCCESS) return status;
    line = layout->lastLine;
    RtfText_NextTabStop(document, context, layout, &paragraph->props.tabs, &entry, 0, line->curX, 0);
  }
  double width = entry.position - line->curX;
  if (!(width > 0)) width = 0;
  // A new tab ends the alignment of the one before it, and this has to happen before its own
  // pending state is set.
  ClearPending(context);
  if (layout->tabs && layout->tabsDone < layout->tabCount) {
    // The results are stored in the order the tabs are met; once the array is full, a tab still
    // takes its width but leaves no record and cannot be pending.
    layout->tabs[layout->tabsDone] = RtfTabResult{entry.kind, entry.leader, 0, width};
    if (entry.kind > 0) {
      context->pendingTabKind = entry.kind;
      context->pendingTabEntry = layout->tabsDone;
    }
    ++layout->tabsDone;
  }
  // The tab counts in both widths and clears the trailing width, as it is no space that may be
  // dropped at the end of the line.
  line->curX += width;
  line->widthWithSpaces += width;
  line->widthWithoutSpaces += width;
  line->trailingWidth = 0;
  ++layout->charCount;
  line->lastChar = layout->charCount - 1;
  return VK_SUCCESS;
}

// Like RtfText_LayoutTab, but the goal comes from the line's own edges or centre instead of the
// tab stops. A run without tab data is treated as left-aligned to the margin.
int RtfText_LayoutPositionalTab(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                                int32_t runIndex) {
  RtfParaLayout* layout = context->curLayout;
  if (!layout || !layout->lastLine || runIndex < 0 || runIndex >= paragraph->runCount) return VK_SUCCESS;
  const RtfPositionalTab* ptab = paragraph->runs[runIndex].ptab;
  RtfLine* line = layout->lastLine;
  const int32_t alignment = ptab ? ptab->alignment : 1;
  const bool margin = !ptab || ptab->relativeTo != 2;
  // Takes the line as a parameter because the goal must be worked out again after a wrap. Relative
  // to the margin, a right-aligned goal gives back the right indent that the limit had taken off,
  // and a left-aligned one starts at 0 instead of the left indent.
  auto target = [&](const RtfLine* l) {
    const double limit = l->rightLimit < 0 ? layout->width : l->rightLimit;
    if (alignment == 2) return limit / 2;
    if (alignment == 3) return margin ? limit + layout->rightIndent : limit;
    return margin ? 0.0 : layout->leftIndent;
  };
  double goal = target(line);
  // A goal that is not ahead of the current position can be reached only on a new line; an empty
  // line stays and the tab gets no width.
  if (!(goal > line->curX) && !LineEmpty(line)) {
    const int status = RtfText_NewLine(document, context, paragraph, &paragraph->runs[runIndex].charProps, layout, 1);
    if (status != VK_SUCCESS) return status;
    line = layout->lastLine;
    goal = target(line);
  }
  double width = goal - line->curX;
  if (!(width > 0)) width = 0;
  ClearPending(context);
  // Translates the alignment into the kinds RtfText_AlignToTab understands: right becomes 1 and
  // centre 2, while left needs no later adjustment.
  const int16_t kind = alignment == 2 ? 2 : alignment == 3 ? 1 : 0;
  if (layout->ptabs && layout->ptabsDone < layout->ptabCount) {
    layout->ptabs[layout->ptabsDone] = RtfTabResult{kind, static_cast<int16_t>(ptab ? ptab->fill : 0), 0, width};
    if (kind > 0) {
      context->pendingPtabKind = kind;
      context->pendingTabEntry = layout->ptabsDone;
    }
    ++layout->ptabsDone;
  }
  line->curX += width;
  line->widthWithSpaces += width;
  line->widthWithoutSpaces += width;
  line->trailingWidth = 0;
  ++layout->charCount;
  line->lastChar = layout->charCount - 1;
  return VK_SUCCESS;
}

// Moves the pen past text that follows a tab. The pen already stands at the stop, so text that
// grows leftwards takes its width out of the tab's gap instead of advancing. Without a pending tab
// it simply adds the width.
void RtfText_AlignToTab(RtfLayoutContext* context, RtfParaLayout* layout, RtfLine* line, const char* text,
                        int32_t length, double width, const DrawFontDesc* desc) {
  RtfTabResult* entry = PendingEntry(context, layout);
  const int32_t kind = context->pendingTabKind > 0 ? context->pendingTabKind : context->pendingPtabKind;
  if (!entry || kind <= 0) {
    line->curX += width;
    return;
  }
  double& gap = entry->width;
  bool done = false;
  // With a gap of 100, a text of 30 leaves a gap of 70 and the pen where it is. With a gap of only
  // 20, the gap closes, the remaining 10 move the pen and the alignment ends.
  auto right = [&](double w) {
    if (gap > w) {
      gap -= w;
    } else {
      line->curX += w - gap;
      gap = 0;
      done = true;
    }
  };
  if (kind == 1) {
    right(width);
  } else if (kind == 2) {
    // Half the width goes left into the gap and half right: 30 units on a gap of 100 leave 85 and
    // move the pen by 15.
    if (gap > width / 2) {
      gap -= width / 2;
      line->curX += width / 2;
    } else {
      line->curX += width / 2 - gap;
      gap = 0;
      done = true;
    }
  } else {
    const char* dot = text ? static_cast<const char*>(std::memchr(text, '.', static_cast<size_t>(length))) : nullptr;
    if (!dot) {
      right(width);
    } else {
      // Only the part before the point goes into the gap. For \"12.50\" with 20 of its 42 units
      // before the point and a gap of 100, the gap becomes 80 and the pen moves by 22. Once the
      // point is placed, later text advances normally.
      DrawTextSize size{};
      MeasureText(context, text, static_cast<int32_t>(dot - text), desc, &size);
      if (gap > size.width) {
        gap -= size.width;
        line->curX += width - size.width;
      } else {
        line->curX += width - gap;
        gap = 0;
      }
      done = true;
    }
  }
  if (done) {
    entry->done = 1;
    ClearPending(context);
  }
}

int32_t RtfText_FindGap(const RtfLine* line, int32_t value, int32_t mode, int32_t second) {
  (void)value;
  (void)mode;
  (void)second;
  // Float gaps come with positioned frames; a line without a list has none.
  if (!line || line->gapCount <= 0) return -1;
  return -1;
}

// Lays out the text of one run on the current layout, starting at its last line and opening more
// as needed. Each pass of the loop handles one word or a cut part of one.
int RtfText_FillRunLines(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                         int32_t runIndex) {
  RtfParaLayout* layout = context->curLayout;
  if (!layout || runIndex < 0 || runIndex >= paragraph->runCount) return VK_SUCCESS;
  RtfRun& run = paragraph->runs[runIndex];
  const RtfCharProps* props = &run.charProps;
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, document, props, Res(context));
  // Done before the test for empty text, so a run without letters still gives its line the height
  // of its font.
  int status = RtfText_UpdateLineMetrics(document, context, layout->lastLine, props);
  if (status != VK_SUCCESS) return status;
  if (!run.text || !run.text->utf8 || run.text->length == 0) return VK_SUCCESS;
  const int32_t length = static_cast<int32_t>(run.text->length);
  char* copy = nullptr;
  const char* text = run.text->utf8;
  // Only ASCII letters are raised, byte for byte, so the copy has the same length and its offsets
  // match the run's text.
  if (props->caps || props->smallCaps) {
    copy = static_cast<char*>(RtfMem_Alloc(static_cast<size_t>(length) + 1, __LINE__));
    if (!copy) return RtfMem_Failed(static_cast<size_t>(length) + 1);
    for (int32_t i = 0; i < length; ++i) {
      const char c = text[i];
      copy[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    text = copy;
  }
  const int32_t scale = props->scaleX;
  // An earlier run may have left a short slice behind after a cut, so each run starts again with
  // the longest.
  context->wordSliceBytes = kMaxWordBytes;
  for (int32_t g = 0; g < length && status == VK_SUCCESS;) {
    int32_t spaces = 0;
    double full = 0, bare = 0;
    const int32_t last = RtfText_MeasureWord(document, context, &desc, text, length, g, &full, &bare, props, &spaces);
    if (last < 0) {
      status = last;
      break;
    }
    int32_t end = last + 1;
    RtfLine* line = layout->lastLine;
    auto countSpaces = [&]() {
      spaces = 0;
      for (int32_t i = end - 1; i >= g && text[i] == ' '; --i) ++spaces;
    };
    // Shortens the present word to what fits in the room left, updating its end, widths and
    // spaces. It reads line by reference and so sees a line opened meanwhile. With flag 0 it
    // always keeps at least one byte; with flag 1 a result of no width leaves the word whole.
    auto cut = [&](int32_t flag) {
      double fw = 0, fb = 0;
      const int32_t fit = RtfText_FitCharacters(document, context, &desc, text, end, g,
                                                line->rightLimit - line->curX, &fw, &fb, props, flag);
      if (fit < 0) {
        status = fit;
        return;
      }
      if (fw > 0 || flag == 0) {
        end = fit + 1 > g ? fit + 1 : g + 1;
        full = fw;
        bare = fb;
        countSpaces();
        // The rest of a cut word is measured in slices of about two lines.
        if (flag == 0) {
          // If 80 bytes fitted, the following slices are at most 176 bytes, so a very long word is
          // not measured in full again for each line it covers.
          const int32_t next = 2 * (end - g) + 16;
          context->wordSliceBytes = next < kMaxWordBytes ? next : kMaxWordBytes;
        }
      }
    };
    // East-Asian text breaks between its characters; other scripts (Hebrew,
    // Arabic, Cyrillic, accented Latin) only between words.
    const bool eastAsian = IsEastAsianChar(text + g, (end - g < 12 ? end - g : 12));
    // East-Asian text first fills the rest of the present line; what was cut off comes back as the
    // next word and wraps from there.
    if (length > 1 && eastAsian && line->rightLimit >= 0 && bare > line->rightLimit - line->curX) cut(1);
    if (status != VK_SUCCESS) break;
    // \charscalex widens or narrows the letters; the spaces after them keep
    // their width (as LibreOffice lays scaled text out).
    if (scale != 100 && scale > 0) {
      // full is computed first because it needs the unscaled bare width. With bare 41, full 47 and
      // a scale of 150, the letters take 61 and the total becomes 67.
      full = std::trunc(bare * scale / 100.0) + (full - bare);
      bare = std::trunc(bare * scale / 100.0);
    }
    RtfTabResult* pending = PendingEntry(context, layout);
    // Text before a right-aligned stop moves back into the gap and not past the limit, so it is
    // not wrapped while any gap remains.
    const bool intoGap = pending && context->pendingTabKind == 1 && pending->width > 0;
    if (!intoGap && line->rightLimit >= 0 && bare > line->rightLimit - line->curX) {
      // On an empty line a new one would give no more room, so the word is cut at once. Elsewhere
      // it moves to a new line and is cut only if it is still too wide there.
      if (LineEmpty(line)) {
        cut(0);
      } else {
        status = RtfText_NewLine(document, context, paragraph, props, layout, 1);
        if (status != VK_SUCCESS) break;
        line = layout->lastLine;
        if (bare > line->rightLimit - line->curX) cut(0);
      }
      if (status != VK_SUCCESS) break;
      if (scale != 100 && scale > 0) {
        full = std::trunc(bare * scale / 100.0) + (full - bare);
        bare = std::trunc(bare * scale / 100.0);
      }
      // A tab left pending belongs to text before the break, so the wrapped word must not be
      // aligned to it.
      ClearPending(context);
    }
    const int32_t bytes = end - g;
    layout->charCount += bytes;
    line->lastChar = layout->charCount - 1;
    line->spaceCount += spaces;
    line->trailingSpaces = spaces;
    line->widthWithSpaces += full;
    line->widthWithoutSpaces += bare;
    line->trailingWidth = full > bare ? full - bare : 0;
    // RtfText_AlignToTab moves the pen itself, so curX is advanced here only when no tab is
    // pending.
    if (PendingEntry(context, layout)) RtfText_AlignToTab(context, layout, line, text + g, bytes, full, &desc);
    else line->curX += full;
    g = end;
  }
  // Errors inside the loop break out of it instead of returning, so the capitalised copy is
  // released on every way out.
  RtfMem_Free(copy, __LINE__);
  return status;
}

// The kerning value is the smallest size, in the same half points as fontSize, at which pairs are
// kerned: with 28, a run of 24 is not kerned and one of 28 is. A value of 0 or less turns kerning
// off.
bool RtfText_KerningOn(const RtfCharProps* props) {
  return props && props->kerning > 0 && props->fontSize >= props->kerning;
}
