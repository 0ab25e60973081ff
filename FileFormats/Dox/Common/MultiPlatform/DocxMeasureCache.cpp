#include "DocxMeasureCache.h"

#include <cstring>

#include "DocxStructs.h"
#include "DrawText.h"
#include "vkkrn.h"

// One block (the context frees it without the layout): the fonts met, then
// an open-addressed table of (font, text) -> size.
struct DocxMeasureCache {
  static constexpr int32_t kFonts = 64;
  static constexpr int32_t kSlots = 16384;  // a power of two (1.2 MB)
  static constexpr int32_t kTextBytes = 38;
  struct Slot {
    uint64_t hash;
    double width, height;
    uint16_t font;
    uint8_t length;  // 0: empty
    char text[kTextBytes + 1];
  };
  const void* engine;  // the measure engine the sizes came from
  int32_t fontCount, slotCount, lastFont;
  int64_t hits;
  DrawFontDesc fonts[kFonts];
  DrawTextMetrics metrics[kFonts];
  uint8_t hasMetrics[kFonts];
  Slot slots[kSlots];
  // The breaking grid's excess of ASCII characters, kept across runs by
  // font, scale and grid step (filled as runs meet the characters).
  static constexpr int32_t kExcessSets = 8;
  struct ExcessSet {
    DrawFontDesc desc;
    double scale, perPixel;
    uint8_t known[128];
    double excess[128];
  };
  int32_t excessCount, excessNext;
  ExcessSet excessSets[kExcessSets];
};

namespace docx_measure_cache_detail {

using Cache = DocxMeasureCache;

void Clear(Cache* cache, const void* engine) {
  std::memset(cache->slots, 0, sizeof cache->slots);
  cache->slotCount = cache->fontCount = cache->lastFont = 0;
  cache->excessCount = cache->excessNext = 0;
  cache->engine = engine;
}

// Descriptions are compared as the drawing compares them: the face name up
// to its end, whatever the bytes after it and the padding hold.
int32_t FontIndex(Cache* cache, const DrawFontDesc& desc) {
  if (cache->lastFont < cache->fontCount && DrawObjs_SameFontDesc(cache->fonts[cache->lastFont], desc))
    return cache->lastFont;
  for (int32_t i = 0; i < cache->fontCount; ++i)
    if (DrawObjs_SameFontDesc(cache->fonts[i], desc)) return cache->lastFont = i;
  if (cache->fontCount == Cache::kFonts) Clear(cache, cache->engine);  // many faces: start again
  cache->fonts[cache->fontCount] = desc;
  cache->hasMetrics[cache->fontCount] = 0;
  return cache->lastFont = cache->fontCount++;
}

uint64_t Hash(int32_t font, const char* text, int32_t length) {
  uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(font);
  for (int32_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(text[i])) * 1099511628211ull;
  return h ^ (h >> 29);
}

__attribute__((noinline, cold)) Cache* NewCache(DocxDocument* d, vkdrw::Engine* engine) {
  auto* cache = static_cast<Cache*>(V_LocalAlloc(1, sizeof(Cache), VK_SRC));
  if (!cache) return nullptr;
  Clear(cache, engine);
  cache->hits = 0;
  d->measureCache = cache;
  return cache;
}

// Every measure asks it: kept inline, the allocation out of line.
inline __attribute__((always_inline)) Cache* CacheOf(DocxDocument* d, vkdrw::Engine* engine) {
  Cache* cache = d->measureCache;
  if (!cache) return NewCache(d, engine);
  if (cache->engine != engine) Clear(cache, engine);
  return cache;
}

// The kept excess set of (desc, scale, perPixel), or null: descriptions
// compared as the font index compares them.
Cache::ExcessSet* FindExcessSet(Cache* cache, const DrawFontDesc& desc, double scale, double perPixel) {
  for (int32_t i = 0; i < cache->excessCount; ++i) {
    Cache::ExcessSet& set = cache->excessSets[i];
    if (set.scale == scale && set.perPixel == perPixel && DrawObjs_SameFontDesc(set.desc, desc)) return &set;
  }
  return nullptr;
}

}  // namespace docx_measure_cache_detail

int32_t DocxMeasure_Text(DocxDocument* d, const char* text, int32_t length, const DrawFontDesc* desc,
                         DrawTextSize* out) {
  using namespace docx_measure_cache_detail;
  vkdrw::Engine* engine = d ? d->measureEngine : nullptr;
  // What the cache cannot key goes straight to the engine (which also
  // answers the argument errors); a span ends at its first NUL there.
  if (!d || !engine || !text || !desc || !out || length <= 0 || length > Cache::kTextBytes ||
      std::memchr(text, 0, static_cast<size_t>(length)))
    return DrawObjs_MeasureText(engine, text, length, desc, out);
  Cache* cache = CacheOf(d, engine);
  if (!cache) return DrawObjs_MeasureText(engine, text, length, desc, out);
  const int32_t font = FontIndex(cache, *desc);
  const uint64_t hash = Hash(font, text, length);
  constexpr uint32_t kMask = Cache::kSlots - 1;
  uint32_t at = static_cast<uint32_t>(hash) & kMask;
  for (;; at = (at + 1) & kMask) {
    Cache::Slot& slot = cache->slots[at];
    if (slot.length == 0) break;
    if (slot.hash == hash && slot.font == font && slot.length == length &&
        std::memcmp(slot.text, text, static_cast<size_t>(length)) == 0) {
      ++cache->hits;
      out->width = slot.width;
      out->height = slot.height;
      return 1;
    }
  }
  const int32_t status = DrawObjs_MeasureText(engine, text, length, desc, out);
  if (status != 1) return status;
  // Three quarters full: emptied, so probes stay short and memory fixed.
  if (cache->slotCount >= Cache::kSlots / 4 * 3) {
    std::memset(cache->slots, 0, sizeof cache->slots);
    cache->slotCount = 0;
    at = static_cast<uint32_t>(hash) & kMask;
  }
  Cache::Slot& slot = cache->slots[at];
  slot.hash = hash;
  slot.width = out->width;
  slot.height = out->height;
  slot.font = static_cast<uint16_t>(font);
  slot.length = static_cast<uint8_t>(length);
  std::memcpy(slot.text, text, static_cast<size_t>(length));
  ++cache->slotCount;
  return status;
}

int32_t DocxMeasure_Metrics(DocxDocument* d, const DrawFontDesc* desc, DrawTextMetrics* out) {
  using namespace docx_measure_cache_detail;
  vkdrw::Engine* engine = d ? d->measureEngine : nullptr;
  Cache* cache = d && engine && desc && out ? CacheOf(d, engine) : nullptr;
  if (!cache) return DrawObjs_GetTextMetrics(engine, desc, out);
  const int32_t font = FontIndex(cache, *desc);
  if (cache->hasMetrics[font]) {
    ++cache->hits;
    *out = cache->metrics[font];
    return 1;
  }
  const int32_t status = DrawObjs_GetTextMetrics(engine, desc, out);
  if (status == 1) {
    cache->metrics[font] = *out;
    cache->hasMetrics[font] = 1;
  }
  return status;
}

void DocxMeasure_LoadAsciiExcess(DocxDocument* d, const DrawFontDesc* desc, double scale, double perPixel,
                                 uint8_t known[128], double excess[128]) {
  using namespace docx_measure_cache_detail;
  std::memset(known, 0, 128);
  vkdrw::Engine* engine = d ? d->measureEngine : nullptr;
  Cache* cache = engine && desc ? CacheOf(d, engine) : nullptr;
  const Cache::ExcessSet* set = cache ? FindExcessSet(cache, *desc, scale, perPixel) : nullptr;
  if (!set) return;
  std::memcpy(known, set->known, 128);
  std::memcpy(excess, set->excess, sizeof set->excess);
}

void DocxMeasure_KeepAsciiExcess(DocxDocument* d, const DrawFontDesc* desc, double scale, double perPixel,
                                 unsigned char c, double excess) {
  using namespace docx_measure_cache_detail;
  vkdrw::Engine* engine = d ? d->measureEngine : nullptr;
  Cache* cache = engine && desc && c < 0x80 ? CacheOf(d, engine) : nullptr;
  if (!cache) return;
  Cache::ExcessSet* set = FindExcessSet(cache, *desc, scale, perPixel);
  if (!set) {
    int32_t at = cache->excessCount;
    if (at < Cache::kExcessSets) {
      ++cache->excessCount;
    } else {  // full: the oldest set gives way
      at = cache->excessNext;
      cache->excessNext = (at + 1) % Cache::kExcessSets;
    }
    set = &cache->excessSets[at];
    set->desc = *desc;
    set->scale = scale;
    set->perPixel = perPixel;
    std::memset(set->known, 0, sizeof set->known);
  }
  set->excess[c] = excess;
  set->known[c] = 1;
}

void DocxMeasure_TakeCache(DocxDocument* d, DocxLoadContext* context) {
  if (!d || !context || d->measureCache) return;
  d->measureCache = __atomic_exchange_n(&context->measureCache, nullptr, __ATOMIC_ACQ_REL);
}

void DocxMeasure_GiveCache(DocxDocument* d, DocxLoadContext* context) {
  if (!d || !d->measureCache) return;
  DocxMeasureCache* expected = nullptr;
  if (!context || !__atomic_compare_exchange_n(&context->measureCache, &expected, d->measureCache, false,
                                               __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE))
    DocxMeasure_FreeCache(d->measureCache);  // another render gave its own back first
  d->measureCache = nullptr;
}

void DocxMeasure_FreeCache(DocxMeasureCache* cache) { V_LocalFree(cache, VK_SRC); }

int32_t DocxMeasure_CachedCount(const DocxMeasureCache* cache) { return cache ? cache->slotCount : 0; }

int64_t DocxMeasure_HitCount(const DocxMeasureCache* cache) { return cache ? cache->hits : 0; }
