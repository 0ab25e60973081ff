// Raster fonts: code pages and font character sets read from the stream's
// resources, the current selection, glyph rendering (cached per pattern and
// colour) and the glyph-by-glyph path of text runs.
#include "AfpRasterFonts.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

// DrawRasterTextRun reports this when a character has no index entry or its index points past the
// pattern map.
constexpr int kAfpGlyphNotFound = VK_ERR_DUMP_CHUNKS;
// RenderGlyph reports this for every refusal made before it allocates: pattern bytes out of range,
// no usable resolution, or too large a result.
constexpr int kAfpPatternShort = kAfpPageNotFound;
// Fields one resource load reads, and the largest rendered glyph side.
constexpr int32_t kMaxResourceFields = 100000;
// Caps the sum of the pattern fields of one character set, not each field.
constexpr int64_t kMaxPatternData = 64 * 1024 * 1024;
constexpr double kMaxGlyphPixels = 16.0 * 1024 * 1024;

// Counts glyphs actually rendered; a hit in the glyph cache leaves it unchanged.
std::atomic<int64_t> g_renderings{0};

enum : uint16_t {
  kRfBeginCodePage = 0xA887,
  kRfBeginResource = 0xA8CE,
  kRfCodePageDescriptor = 0xA687,
  kRfCodePageControl = 0xA787,
  kRfCodePageIndex = 0x8C87,
  kRfEndCodePage = 0xA987,
  kRfEndResource = 0xA9CE,
  kRfBeginFont = 0xA889,
  kRfFontDescriptor = 0xA689,
  kRfFontControl = 0xA789,
  kRfFontPosition = 0xAC89,
  kRfFontOrientation = 0xAE89,
  kRfFontPatternMap = 0xA289,
  kRfFontIndex = 0x8C89,
  kRfFontPatterns = 0xEE89,
  kRfEndFont = 0xA989,
};

int32_t RfBe16(const uint8_t* p) { return p[0] << 8 | p[1]; }
uint32_t RfBe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// Every space becomes a zero, because names are compared over all 9 bytes: "C0AB    " must equal a
// name padded with zeros, so nothing may follow the text.
void RfEntryName(const char field[8], char name[9]) {
  for (int i = 0; i < 8; ++i) name[i] = field[i] == ' ' ? '\0' : field[i];
  name[8] = '\0';
}

// Needs 9 readable bytes. The code point and Unicode value stay 0 for the caller to fill in. A
// flag byte of 0xC0 gives kCpInvalid and kCpNoPresentation.
CodePageEntry ReadCodePageEntry(const uint8_t* p) {
  CodePageEntry e{};
  CopyResourceName(p, 8, e.gcgid);
  const uint8_t f = p[8];
  e.flags = static_cast<uint8_t>((f & 0x80 ? kCpInvalid : 0) | (f & 0x40 ? kCpNoPresentation : 0) |
                                 (f & 0x20 ? kCpNoIncrement : 0));
  return e;
}

// The second hex digit decides the entry layout in the code page index: 1 means one-byte code
// points, 2 means two-byte ones.
bool AcceptableScheme(int32_t s) {
  return s == 0x0100 || s == 0x2100 || s == 0x0200 || s == 0x8200 || s == 0x6100 || s == 0x6200;
}

// Doubles from 64, so 65 wanted elements give room for 128. The added part is zeroed, and callers
// rely on that for fields they don't set. On failure the array and its capacity stay as they were,
// still owned by the caller. The elements may move, so keep indexes rather than pointers across a
// call.
template <typename T>
bool RfGrowArray(T*& items, int32_t& capacity, int32_t wanted) {
  if (wanted <= capacity) return true;
  int64_t next = capacity ? capacity : 64;
  while (next < wanted) next *= 2;
  if (next > (1 << 24)) return false;
  void* p = V_LocalRealloc(items, static_cast<size_t>(next) * sizeof(T), VK_SRC);
  if (!p) return false;
  items = static_cast<T*>(p);
  std::memset(items + capacity, 0, static_cast<size_t>(next - capacity) * sizeof(T));
  capacity = static_cast<int32_t>(next);
  return true;
}

// 1 go on, 0 the end field accepted the object, -1 fail.
int CodePageField(RasterCodePage* cp, uint16_t code, const uint8_t* p, int32_t n, const char name[9]) {
  switch (code) {
    case kRfBeginCodePage:
    case kRfBeginResource: {
      char got[9];
      CopyResourceName(p, n, got);
      return std::memcmp(got, name, 9) == 0 ? 1 : -1;
    }
    // Must come before the index field, which is refused unless an acceptable encoding scheme is
    // already set. The scheme is read only when both of its bytes are present.
    case kRfCodePageDescriptor:
      if (n <= 42) return -1;
      cp->codedCharacters = RfBe32(p + 34);
      if (n > 43) cp->encodingScheme = RfBe16(p + 42);
      return 1;
    // Also has to precede the index, which checks the entry length. The character read here is
    // what EntryFor returns for codes without an entry.
    case kRfCodePageControl:
      if (n <= 12) return -1;
      cp->defaultCharacter = ReadCodePageEntry(p);
      cp->entryLength = p[9];
      cp->spaceCodePoint = p[11];
      if (n > 15) cp->defaultCharacter.unicode = static_cast<uint32_t>(p[13] << 16 | p[14] << 8 | p[15]);
      return 1;
    case kRfCodePageIndex: {
      const int32_t len = cp->entryLength;
      // The entry length only admits or refuses the field; the real step through the entries
      // follows from the scheme.
      if ((len != 10 && len != 11 && len != 254 && len != 255) || !AcceptableScheme(cp->encodingScheme)) return -1;
      // Every field fills the array from its start: the last one counts. The
      // array grows with the data, whatever the descriptor declared.
      cp->entryCount = 0;
      // 0x2100 & 0x0F00 is 0x0100, so an entry takes 10 bytes: 8 of name, 1 of flags and 1 of code
      // point. Otherwise the code point takes 2 bytes and the entry 11.
      const bool single = (cp->encodingScheme & 0x0F00) == 0x0100;
      // An entry cut short ends the loop without failing the field; the count comparison at the
      // end field then decides whether the code page is complete.
      for (int32_t at = 0; n - at >= 9;) {
        CodePageEntry e = ReadCodePageEntry(p + at);
        int32_t step = single ? 10 : 11;
        if (at + step > n) break;
        e.codePoint = single ? p[at + 9] : RfBe16(p + at + 9);
        // Entries of this scheme carry a tail: a count of 0 to 3, then that many bytes of Unicode
        // value, high byte first. The tail 02 00 41 gives 0x0041 and a step of 11 + 1 + 2 = 14.
        if (cp->encodingScheme == 0x8200) {
          if (at + step >= n) break;
          const int32_t count = p[at + step];
          if (count > 3 || at + step + 1 + count > n) break;
          for (int32_t k = 0; k < count; ++k) e.unicode = e.unicode << 8 | p[at + step + 1 + k];
          step += 1 + count;
        }
        if (!RfGrowArray(cp->entries, cp->entryCapacity, cp->entryCount + 1)) return -1;
        cp->entries[cp->entryCount++] = e;
        at += step;
      }
      return 1;
    }
    case kRfEndCodePage:
    case kRfEndResource:
      // Accepts only when the number of entries read equals the number declared, so a truncated
      // index is rejected here.
      return AcceptableScheme(cp->encodingScheme) && cp->codedCharacters != 0 &&
                     cp->codedCharacters == cp->entryCount
                 ? 0
                 : -1;
    default: return 1;
  }
}

// Returns the same values as CodePageField. The control field must precede the index fields, whose
// entry length it supplies.
int CharacterSetField(RasterCharacterSet* cs, uint16_t code, const uint8_t* p, int32_t n, const char name[9]) {
  switch (code) {
    case kRfBeginFont:
    case kRfBeginResource: {
      // Too short to hold a name, so there is nothing to compare and the load goes on.
      if (n < 8) return 1;
      char got[9];
      CopyResourceName(p, 8, got);
      return std::memcmp(got, name, 9) == 0 ? 1 : -1;
    }
    case kRfFontDescriptor:
      if (n < 80) return -1;
      // SetRasterFont falls back on this size when the caller gives none.
      cs->nominalSize = RfBe16(p + 36);
      return 1;
    case kRfFontControl:
      if (n < 22) return -1;
      cs->patternTechnology = p[1];
      cs->xUnitBase = p[4];
      cs->yUnitBase = p[5];
      cs->xUnits = static_cast<uint16_t>(RfBe16(p + 6));
      cs->yUnits = static_cast<uint16_t>(RfBe16(p + 8));
      cs->indexEntryLength = p[15];
      cs->patternAlignment = p[16];
      // Only tested for being positive at the end field; bounds checks use patternLength, the
      // bytes really collected.
      cs->patternDataCount = p[17] << 16 | p[18] << 8 | p[19];
      if (n >= 28) cs->xShapeResolution = static_cast<uint16_t>(RfBe16(p + 24));
      return 1;
    case kRfFontPosition:
      if (n < 22) return -1;
      // Groups of 22 bytes, at most four: 50 bytes count as 2 groups, and 200 bytes are cut to 88,
      // giving 4. Only the count is kept.
      cs->positionCount = (n < 88 ? n : 88) / 22;
      return 1;
    case kRfFontOrientation: {
      if (n < 26) return -1;
      cs->orientationCount = (n < 104 ? n : 104) / 26;
      for (int32_t i = 0; i < cs->orientationCount; ++i) {
        const uint8_t* g = p + 26 * i;
        // The byte holds half the angle in degrees: 45 stands for 90.
        cs->orientations[i].rotation = g[2] * 2;
        cs->orientations[i].spaceIncrement = static_cast<uint16_t>(RfBe16(g + 8));
      }
      return 1;
    }
    case kRfFontPatternMap: {
      // A second map would overwrite the pointer to the first and lose it, so it fails the load,
      // even if the first one was empty.
      if (cs->mapSeen) return -1;
      cs->mapSeen = 1;
      const int32_t count = n / 8;
      if (count <= 0) return 1;
      cs->map = static_cast<PatternMapEntry*>(V_LocalAllocInit(count, sizeof(PatternMapEntry), VK_SRC));
      if (!cs->map) return -1;
      cs->mapCount = count;
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* g = p + 8 * i;
        // The file stores sides less one, so 0 means one pixel and no pattern has an empty side.
        // The range is 1 to 65536.
        cs->map[i].width = static_cast<uint32_t>(RfBe16(g)) + 1;
        cs->map[i].height = static_cast<uint32_t>(RfBe16(g + 2)) + 1;
        cs->map[i].offset = RfBe32(g + 4);
      }
      return 1;
    }
    case kRfFontIndex: {
      // Each index field serves one orientation, in order of arrival; those after the fourth are
      // skipped.
      if (cs->indexOrientations >= 4) return 1;
      const int32_t len = cs->indexEntryLength;
      if (len != 10 && len != 28) return -1;
      const int32_t count = n / len;
      if (!RfGrowArray(cs->index, cs->indexCapacity, cs->indexCount + count)) return -1;
      // The ranges lie one after another in a single array and are kept as start and count, since
      // the array can move when a later field makes it grow.
      cs->rangeStart[cs->indexOrientations] = cs->indexCount;
      cs->rangeCount[cs->indexOrientations] = count;
      ++cs->indexOrientations;
      for (int32_t i = 0; i < count; ++i) {
        const uint8_t* g = p + len * i;
        CharacterIndexEntry& e = cs->index[cs->indexCount++];
        CopyResourceName(g, 8, e.gcgid);
        e.increment = static_cast<uint16_t>(RfBe16(g + 8));
        // A 10-byte entry has no pattern fields; they keep the zeros from RfGrowArray.
        if (len == 28) {
          e.patternIndex = static_cast<uint16_t>(RfBe16(g + 16));
          e.aSpace = static_cast<int16_t>(RfBe16(g + 18));
          e.baselineOffset = static_cast<int16_t>(RfBe16(g + 26));
        }
      }
      return 1;
    }
    // The data of successive fields is joined in stream order, and map offsets count from the
    // start of the joined block. Room doubles from 4096, so 10000 bytes take 16384.
    case kRfFontPatterns: {
      if (n <= 0) return 1;
      if (cs->patternLength + n > kMaxPatternData) return -1;
      if (cs->patternLength + n > cs->patternCapacity) {
        int64_t next = cs->patternCapacity ? cs->patternCapacity : 4096;
        while (next < cs->patternLength + n) next *= 2;
        void* grown = V_LocalRealloc(cs->patterns, static_cast<size_t>(next), VK_SRC);
        if (!grown) return -1;
        cs->patterns = static_cast<uint8_t*>(grown);
        cs->patternCapacity = next;
      }
      std::memcpy(cs->patterns + cs->patternLength, p, n);
      cs->patternLength += n;
      return 1;
    }
    case kRfEndFont:
    case kRfEndResource: {
      // Units of 0 would divide by zero when metrics become pixels.
      const bool units = cs->xUnits != 0 && cs->yUnits != 0;
      // These conditions let the drawing code use the map, the index and the patterns without
      // testing the pointers.
      return cs->patternLength > 0 && cs->patternTechnology == 5 && cs->patternDataCount > 0 && cs->mapCount > 0 &&
                     cs->positionCount > 0 && cs->indexOrientations > 0 && cs->indexCount > 0 && units
                 ? 0
                 : -1;
    }
    default: return 1;
  }
}

// Memory from here must be released through RfFreeTracked, which removes the registration before
// freeing.
void* RfNewTracked(size_t size) {
  void* p = V_LocalAllocInit(1, size, VK_SRC);
  if (p) V_ResourceAdd(VK_RESOURCE_HANDLE, p, VK_SRC);
  return p;
}

void RfFreeTracked(void* p) {
  V_ResourceRemove(VK_RESOURCE_HANDLE, p, VK_SRC);
  V_LocalFree(p, VK_SRC);
}

// Reads the resource of the name from its offset; 1 with the object made.
template <typename Object, typename Handler>
int LoadObject(AfpDocument* d, const char name[9], Object** out, Handler handle, void (*release)(Object*)) {
  *out = nullptr;
  // A missing resource leaves early, before the document's position or header has been touched.
  AfpResource* r = AfpFindResource(d, name);
  if (!r) return 0;
  // Fonts are loaded while the document is being read elsewhere. Position and current header are
  // put back below on success and failure alike, so the interrupted reading can go on.
  const int64_t back = AfpTell(d);
  const StructuredFieldHeader saved = d->header;
  auto* object = static_cast<Object*>(RfNewTracked(sizeof(Object)));
  if (!object) return 0;
  // The cache lookup finds the object by this name, not by anything in the resource data.
  std::memcpy(object->name, name, 9);
  // Stays -1 until a handler says otherwise, so leaving the loop through a read error, an
  // allocation failure or the field limit counts as a failed load.
  int result = -1;
  uint8_t* buffer = nullptr;
  int32_t capacity = 0;
  if (AfpSeek(d, r->offset) == 1) {
    for (int32_t fields = 0; fields < kMaxResourceFields; ++fields) {
      StructuredFieldHeader h{};
      if (ReadStructuredFieldHeader(d, &h) < 1) break;
      d->header = h;
      const int32_t n = h.DataLength();
      // A field without data also ends the load as failed.
      if (n <= 0) break;
      // The buffer only grows, with 1024 bytes to spare: a field of 3000 bytes makes 4024, which
      // then serves one of 3500 without a new allocation.
      if (n + 1024 > capacity) {
        void* grown = V_LocalRealloc(buffer, n + 1024, VK_SRC);
        if (!grown) break;
        buffer = static_cast<uint8_t*>(grown);
        capacity = n + 1024;
      }
      int32_t got = 0;
      if (AfpReadFieldData(d, buffer, n, &got) != 1 || got != n) break;
      const int step = handle(object, h.code, buffer, n, name);
      if (step <= 0) {
        result = step;
        break;
      }
      // The next header is read from the end given by this one, wherever reading the data left the
      // position.
      if (AfpSeek(d, h.End()) != 1) break;
    }
  }
  if (buffer) V_LocalFree(buffer, VK_SRC);
  d->header = saved;
  AfpSeek(d, back);
  // The object may be only partly filled here, so the release function has to cope with arrays
  // that were never allocated.
  if (result != 0) {
    release(object);
    return 0;
  }
  *out = object;
  return 1;
}

// Moves a hit to the tail, which keeps the list in order of last use: finding A in A, B, C leaves
// B, C, A. The tail must be the real last node, or the relinking would lose objects.
template <typename Object>
Object* FindCached(Object*& head, Object*& tail, const char name[9]) {
  Object* previous = nullptr;
  for (Object* o = head; o; previous = o, o = o->next) {
    if (std::memcmp(o->name, name, 9) != 0) continue;
    if (o->next) {
      if (previous) previous->next = o->next;
      else head = o->next;
      tail->next = o;
      o->next = nullptr;
      tail = o;
    }
    return o;
  }
  return nullptr;
}

// Expects an object whose next is null, and a null tail when the list is empty.
template <typename Object>
void RfAppend(Object*& head, Object*& tail, Object* o) {
  if (tail) tail->next = o;
  else head = o;
  tail = o;
}

// A loaded resource is never drawn as a page resource again.
void ForgetLoadedResource(AfpDocument* d, const char name[9]) {
  AfpResource* previous = nullptr;
  for (AfpResource* r = d->resources; r; previous = r, r = r->next) {
    if (std::memcmp(r->name, name, 9) != 0) continue;
    // One the walk still holds (a queued placement, an include under way)
    // stays: a stream may give a segment the name of a font resource.
    if (r->drawing || r->reading) return;
    for (const OverlayPlacement* p = d->placements; p; p = p->next)
      if (p->resource == r) return;
    if (previous) previous->next = r->next;
    else d->resources = r->next;
    // Falls back to the node before the removed one, which is null if the first was removed, so
    // the document never points at freed memory.
    if (d->currentResource == r) d->currentResource = previous;
    FreeResourceImage(r);
    if (r->raster) {
      V_FreeBitmap(r->raster);
      V_LocalFree(r->raster, VK_SRC);
    }
    V_LocalFree(r, VK_SRC);
    --d->resourceCount;
    return;
  }
}

// Pattern pixels per inch. The shape resolution is given in tenths, so 3000 means 300, and it
// takes precedence over the unit bases.
double PatternResolution(const RasterCharacterSet* cs) {
  if (cs->xShapeResolution != 0) return cs->xShapeResolution / 10.0;
  if (cs->xUnitBase == 2) return 240.0;
  if (cs->xUnitBase == 1) return cs->xUnits * 2.54;
  return cs->xUnits / 10.0;
}

// Relative units are fractions of the font size in inches: at 96 pixels per inch, size 1/6 and
// 1000 units, 500 becomes 96 / 6 * 500 / 1000 = 8 pixels. Otherwise the value counts pattern
// pixels: 20 at 240 per inch also gives 8. Values beyond 255 either way are taken as relative
// whatever the unit base.
double FontUnitsToPixels(const RasterFontSelection* f, double v) {
  const RasterCharacterSet* cs = f->characterSet;
  if (cs->xUnitBase == 2 || std::fabs(v) > 255) return f->resolution * f->size * v / cs->xUnits;
  const double d = PatternResolution(cs);
  return d > 0 ? f->resolution * v / d : 0;
}

// Vertical counterpart of FontUnitsToPixels, with the y unit base and y units. The two bases may
// differ; when only x is relative, 240 per inch applies.
double BaselineToPixels(const RasterFontSelection* f, double v) {
  const RasterCharacterSet* cs = f->characterSet;
  if (cs->yUnitBase == 2 || std::fabs(v) > 255) return f->resolution * f->size * v / cs->yUnits;
  const double d = cs->xUnitBase == 2 ? 240.0 : PatternResolution(cs);
  return d > 0 ? f->resolution * v / d : 0;
}

// Never returns null: a code without an entry gets the default character. With duplicate code
// points the first entry wins.
const CodePageEntry* EntryFor(const RasterCodePage* cp, int32_t code) {
  for (int32_t i = 0; i < cp->entryCount; ++i)
    if (cp->entries[i].codePoint == code) return &cp->entries[i];
  return &cp->defaultCharacter;
}

// Chooses which index range to search, preferring an unrotated orientation. The result is also
// used on rangeStart and rangeCount, so an orientation without an index field of its own falls
// back to 0.
int32_t OrientationIndex(const RasterCharacterSet* cs) {
  if (cs->orientationCount < 2 || cs->orientations[0].rotation == 0) return 0;
  const int32_t r0 = cs->orientations[0].rotation;
  const int32_t t = r0 > 180 ? std::abs(r0 - 360) : r0;
  int32_t pick = 0;
  for (int32_t i = 1; i < cs->orientationCount; ++i)
    if (cs->orientations[i].rotation == 0) return i < cs->indexOrientations ? i : 0;
  for (int32_t i = 1; i < cs->orientationCount; ++i) {
    int32_t ri = cs->orientations[i].rotation;
    if (ri > 270) ri = std::abs(ri - 360);
    if (ri < t) pick = i;
  }
  return pick < cs->indexOrientations ? pick : 0;
}

// Clearing the pointer makes a second call harmless. V_FreeBitmap releases the image, V_LocalFree
// the handle around it.
void FreeGlyph(PatternMapEntry* p) {
  if (!p->glyph) return;
  V_FreeBitmap(p->glyph);
  V_LocalFree(p->glyph, VK_SRC);
  p->glyph = nullptr;
}

}  // namespace

int64_t AfpRasterGlyphRenderings() { return g_renderings.load(); }

// Also the release function LoadObject uses for a load that failed midway, hence the test for
// entries.
void FreeRasterCodePage(RasterCodePage* cp) {
  if (!cp) return;
  if (cp->entries) V_LocalFree(cp->entries, VK_SRC);
  RfFreeTracked(cp);
}

void FreeRasterCharacterSet(RasterCharacterSet* cs) {
  if (!cs) return;
  // The cached glyphs hang on the map entries, so they go before the map.
  for (int32_t i = 0; i < cs->mapCount; ++i) FreeGlyph(&cs->map[i]);
  if (cs->map) V_LocalFree(cs->map, VK_SRC);
  if (cs->index) V_LocalFree(cs->index, VK_SRC);
  if (cs->patterns) V_LocalFree(cs->patterns, VK_SRC);
  RfFreeTracked(cs);
}

void FreeRasterFonts(AfpDocument* d) {
  // The selection points at a code page and a character set without owning them, so it is dropped
  // before they are freed.
  SetRasterFont(d, nullptr, nullptr, 0);
  while (d->codePages) {
    RasterCodePage* next = d->codePages->next;
    FreeRasterCodePage(d->codePages);
    d->codePages = next;
  }
  while (d->characterSets) {
    RasterCharacterSet* next = d->characterSets->next;
    FreeRasterCharacterSet(d->characterSets);
    d->characterSets = next;
  }
  // RfAppend decides by the tail whether a list is empty; a stale one would be written through.
  d->codePagesTail = nullptr;
  d->characterSetsTail = nullptr;
}

// Returns 1 with both objects set, or 0 with the outputs untouched. The objects belong to the
// document's lists, so the caller must not free them. If only the character set fails, the code
// page stays cached.
int LoadRasterFont(AfpDocument* d, const CodedFontEntry* entry, RasterCodePage** codePage,
                   RasterCharacterSet** characterSet) {
  char pageName[9], setName[9];
  RfEntryName(entry->codePageName, pageName);
  RfEntryName(entry->characterSetName, setName);
  RasterCodePage* cp = FindCached(d->codePages, d->codePagesTail, pageName);
  if (!cp) {
    if (LoadObject(d, pageName, &cp, CodePageField, FreeRasterCodePage) != 1) {
      // Not read again at the next selection of the font.
      ForgetLoadedResource(d, pageName);
      return 0;
    }
    // The object holds its own copy of the data by now, so the resource entry is no longer needed.
    ForgetLoadedResource(d, pageName);
    RfAppend(d->codePages, d->codePagesTail, cp);
  }
  RasterCharacterSet* cs = FindCached(d->characterSets, d->characterSetsTail, setName);
  if (!cs) {
    if (LoadObject(d, setName, &cs, CharacterSetField, FreeRasterCharacterSet) != 1) {
      ForgetLoadedResource(d, setName);
      return 0;
    }
    ForgetLoadedResource(d, setName);
    RfAppend(d->characterSets, d->characterSetsTail, cs);
  }
  *codePage = cp;
  *characterSet = cs;
  return 1;
}

// Passing null for either object clears the selection. The objects are borrowed and must stay
// alive as long as they are selected.
int SetRasterFont(AfpDocument* d, RasterCharacterSet* cs, RasterCodePage* cp, double size) {
  auto* f = static_cast<RasterFontSelection*>(d->rasterFont);
  if (!cs || !cp) {
    if (f) RfFreeTracked(f);
    d->rasterFont = nullptr;
    return 1;
  }
  if (!f) {
    f = static_cast<RasterFontSelection*>(RfNewTracked(sizeof(RasterFontSelection)));
    if (!f) {
      d->rasterFont = nullptr;
      return -1;
    }
    // Taken once, when the selection is created; later calls change the font and size but not the
    // resolution.
    f->resolution = d->resolution > 0 ? d->resolution : 96;
    d->rasterFont = f;
  }
  f->characterSet = cs;
  f->codePage = cp;
  // Sizes are in inches and the nominal size is in 1/720 inch: 120 becomes about 0.167, or 12
  // points. Zero and negative sizes use it too.
  f->size = size < 0.0001 ? cs->nominalSize / 720.0 : size;
  return 1;
}

// Returns 1 and a bitmap owned by the pattern entry, so the caller must not free it. Each pattern
// caches one colour: a call with another colour frees the earlier bitmap.
int RenderGlyph(const RasterCharacterSet* cs, PatternMapEntry* p, int32_t resolution, uint32_t colour,
                BITMAPHANDLE** out) {
  *out = nullptr;
  if (p->glyph && p->colour == colour) {
    *out = p->glyph;
    return 1;
  }
  // The pattern must be there before any bitmap of its box is made.
  const int64_t row = (static_cast<int64_t>(p->width) + 7) / 8;
  // The alignment comes from the file: a shift past 31 finds no pattern.
  if (cs->patternAlignment > 31) return kAfpPatternShort;
  // An offset of 5 with alignment 3 starts at byte 40. A 32-bit offset shifted by at most 31 fits
  // in 64 bits, and the sum below fits as well, a pattern being at most 65536 * 8192 bytes.
  const int64_t from = static_cast<int64_t>(p->offset) << cs->patternAlignment;
  if (from < 0 || static_cast<int64_t>(p->height) * row + from > cs->patternLength) return kAfpPatternShort;
  const double l = PatternResolution(cs);
  if (!(l > 0)) return kAfpPatternShort;
  // Scales from pattern to output resolution, to the nearest pixel: 30 pixels at 300 per inch
  // become 9.6 at 96, so 10.
  int32_t tw = static_cast<int32_t>(std::trunc(resolution * static_cast<double>(p->width) / l + 0.5));
  int32_t th = static_cast<int32_t>(std::trunc(resolution * static_cast<double>(p->height) / l + 0.5));
  // A very small pattern would round to nothing, so each side keeps at least one pixel.
  if (tw < 1) tw = 1;
  if (th < 1) th = 1;
  // Multiplied as doubles, since the product of two 32-bit sides could overflow.
  if (static_cast<double>(tw) * th > kMaxGlyphPixels) return kAfpPatternShort;
  // The colour has red in its lowest byte, while the palettes below list blue first.
  const uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  const int32_t w = static_cast<int32_t>(p->width), h = static_cast<int32_t>(p->height);
  const bool same = tw == w && th == h;
  auto* glyph = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, sizeof(BITMAPHANDLE), VK_SRC));
  if (!glyph) return VK_ERR_NO_MEMORY;
  BITMAPHANDLE mask{};
  // Made at the pattern's size, not the target size. Without scaling the bits are copied as they
  // are; otherwise 8 bits per pixel give resampling room for shades between.
  int status = V_CreateBitmap(glyph, sizeof(BITMAPHANDLE), 1, w, h, same ? 1 : 8, 1, nullptr, 1, nullptr, 0);
  if (status > 0) {
    const uint8_t* bits = cs->patterns + from;
    for (int32_t y = 0; y < h; ++y) {
      // Rows of the bitmap can be longer than pattern rows, so each line start is computed
      // separately.
      uint8_t* line = glyph->Data + static_cast<size_t>(y) * glyph->BytesPerLine;
      if (same) {
        std::memcpy(line, bits + y * row, static_cast<size_t>(row));
      } else {
        // The highest bit is the leftmost pixel: x = 10 reads bit 5 of byte 1.
        for (int32_t x = 0; x < w; ++x) line[x] = (bits[y * row + x / 8] >> (7 - x % 8) & 1) ? 255 : 0;
      }
    }
    if (same) {
      // Pattern bits opaque in the colour, the rest transparent.
      const VK_RGBQUAD palette[2] = {{255, 255, 255, 0}, {blue, green, red, 0}};
      V_PutBitmapColors(glyph, 0, 2, palette);
      // The mask is the same bits under a second palette, in which a set bit is white and
      // therefore opaque.
      status = V_CopyBitmap(&mask, glyph, sizeof mask, 0);
      const VK_RGBQUAD maskPalette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
      if (status > 0) status = V_PutBitmapColors(&mask, 0, 2, maskPalette);
    } else {
      // Coverage resampled, then both colour (a ramp from white) and opacity.
      V_CreateBitmapGrayPalette(glyph);
      status = V_SizeBitmap(glyph, tw, th, VK_SIZE_RESAMPLE);
      // The copy must be taken before the colour ramp replaces the gray palette, or the mask would
      // carry colours instead of coverage.
      if (status > 0) status = V_CopyBitmap(&mask, glyph, sizeof mask, 0);
      if (status > 0) {
        VK_RGBQUAD ramp[256];
        // Index 0 is white and 255 the full colour. For a component of 55, index 128 gives 255 +
        // 128 * -200 / 255 = 155.
        for (int k = 0; k < 256; ++k)
          ramp[k] = VK_RGBQUAD{static_cast<uint8_t>(255 + k * (blue - 255) / 255),
                               static_cast<uint8_t>(255 + k * (green - 255) / 255),
                               static_cast<uint8_t>(255 + k * (red - 255) / 255), 0};
        status = V_PutBitmapColors(glyph, 0, 256, ramp);
      }
    }
    if (status > 0) status = V_SetBitmapAlpha(glyph, &mask);
  }
  V_FreeBitmap(&mask);
  if (status <= 0) {
    V_FreeBitmap(glyph);
    V_LocalFree(glyph, VK_SRC);
    // A status of 0 is a failure here too and is turned into an error code, so callers get either
    // 1 or a negative library status.
    return status < 0 ? status : VK_ERR_NO_MEMORY;
  }
  // The old glyph goes only once the new one is finished; after a failure the entry still holds
  // its previous bitmap and colour.
  FreeGlyph(p);
  p->glyph = glyph;
  p->colour = colour;
  g_renderings.fetch_add(1);
  *out = glyph;
  return 1;
}

// Returns 1 when the run is drawn or there is nothing to draw, otherwise the status of the
// character that stopped it.
int DrawRasterTextRun(AfpDocument* d, int32_t count, const uint8_t* text) {
  auto* f = static_cast<RasterFontSelection*>(d->rasterFont);
  vkdrw::Engine* engine = d->engine;
  if (!f || !engine || count <= 0) return 1;
  // Kept as a double along the run, so that fractions of a pixel add up instead of being rounded
  // at each character.
  double x = d->inlineOrigin + d->inlinePosition;
  const double y = d->baselineOrigin + d->baselinePosition + d->baselineShift;
  const double W = d->pageGeometry.width, H = d->pageGeometry.height;
  // The run is laid out along x as if unrotated, and this matrix turns it onto the page. With
  // inline 900, baseline 1800 and a page 600 wide, the point (100, 50) lands at (550, 100). An
  // inline rotation of 0 keeps the identity.
  double m[6] = {1, 0, 0, 1, 0, 0};
  const int32_t I = d->inlineRotation, B = d->baselineRotation;
  if (I == 900) {
    if (B == 0) m[0] = 0, m[1] = 1, m[2] = 1, m[3] = 0;
    else m[0] = 0, m[1] = 1, m[2] = -1, m[3] = 0, m[4] = W;
  } else if (I == 1800) {
    if (B == 900) m[0] = -1, m[1] = 0, m[2] = 0, m[3] = 1, m[4] = W;
    else m[0] = -1, m[1] = 0, m[2] = 0, m[3] = -1, m[4] = W, m[5] = H;
  } else if (I == 2700) {
    if (B == 0) m[0] = 0, m[1] = -1, m[2] = 1, m[3] = 0, m[5] = H;
    else m[0] = 0, m[1] = -1, m[2] = -1, m[3] = 0, m[4] = W, m[5] = H;
  }
  VK_MATRIX kept{}, turned{};
  // Put back after the loop. Errors inside the loop therefore break instead of returning, or later
  // drawing would inherit the turned transform.
  engine->GetTransform(&kept);
  V_Matrix_Set(&turned, m[0], m[1], m[2], m[3], m[4] + d->originX, m[5] + d->originY);
  engine->SetTransform(&turned);
  int status = 1;
  const RasterCharacterSet* cs = f->characterSet;
  const RasterCodePage* cp = f->codePage;
  for (int32_t i = 0; i < count && status == 1; ++i) {
    if (!cs || !cp) {
      status = VK_ERR_NULL_POINTER;
      break;
    }
    // Each text byte is taken as one character, so two-byte schemes are refused here although such
    // code pages load.
    if (cp->encodingScheme != 0x0100 && cp->encodingScheme != 0x6100) {
      status = kAfpNotSupported;
      break;
    }
    const CodePageEntry* e = EntryFor(cp, text[i]);
    // Neither drawn nor advanced, so it needs no glyph; testing this first keeps a missing one
    // from failing the run.
    if ((e->flags & kCpNoPresentation) && (e->flags & kCpNoIncrement)) continue;
    const int32_t k = OrientationIndex(cs);
    const CharacterIndexEntry* glyph = nullptr;
    for (int32_t j = 0; j < cs->rangeCount[k]; ++j) {
      const CharacterIndexEntry& c = cs->index[cs->rangeStart[k] + j];
      if (std::memcmp(c.gcgid, e->gcgid, 9) == 0) {
        glyph = &c;
        break;
      }
    }
    // Checked for undrawn characters too, since their advance also comes from the index entry. The
    // range test guards the map access below.
    if (!glyph || glyph->patternIndex >= cs->mapCount) {
      status = kAfpGlyphNotFound;
      break;
    }
    if (!(e->flags & kCpNoPresentation)) {
      PatternMapEntry* pattern = &cs->map[glyph->patternIndex];
      BITMAPHANDLE* bitmap = nullptr;
      status = RenderGlyph(cs, pattern, f->resolution, d->textColour, &bitmap);
      if (status != 1) break;
      const double dx = FontUnitsToPixels(f, glyph->aSpace);
      // When the pattern stands exactly on the baseline, the rendered height is used. A 30-pixel
      // pattern at 300 per inch is 9.6 pixels high at 96 but is rendered as 10; moving it up by
      // 9.6 would leave its foot 0.4 below the line.
      const double dy = pattern->height == static_cast<uint32_t>(glyph->baselineOffset) && cs->yUnitBase != 2
                            ? -static_cast<double>(bitmap->Height)
                            : -BaselineToPixels(f, glyph->baselineOffset);
      const vkdrw::RectD dest{x + dx, y + dy, static_cast<double>(bitmap->Width), static_cast<double>(bitmap->Height)};
      const vkdrw::RectD source{0, 0, static_cast<double>(bitmap->Width), static_cast<double>(bitmap->Height)};
      const int32_t drawn = engine->DrawImage(bitmap, &dest, &source, 1.0);
      if (drawn < 0) {
        status = drawn;
        break;
      }
      // The next character is drawn at the same position, over this one.
      if (e->flags & kCpNoIncrement) continue;
    }
    // The space is recognised by character name rather than code, so every code point with that
    // name advances by the space increment, without the character adjustment.
    const CodePageEntry* space = EntryFor(cp, cp->spaceCodePoint);
    if (std::memcmp(e->gcgid, space->gcgid, 9) == 0)
      x += FontUnitsToPixels(f, cs->orientations[0].spaceIncrement);
    else
      x += FontUnitsToPixels(f, glyph->increment) + d->charAdjustment;
  }
  // The print position goes to the end of the run, to the nearest pixel.
  d->inlinePosition = static_cast<int32_t>(std::trunc(x - d->inlineOrigin + 0.5));
  engine->SetTransform(&kept);
  return status;
}
