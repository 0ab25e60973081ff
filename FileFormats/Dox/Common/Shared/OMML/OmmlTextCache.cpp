// Text metrics and short-text sizes of one zone's measuring engine, kept for
// one measure or draw of the zone.
#include <cmath>
#include <cstring>
#include <limits>

#include "OmmlLayout.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace omml_text_cache_detail {

struct MetricsSlot {
  uint64_t font;
  DrawTextMetrics metrics;
  bool used;
};

struct SizeSlot {
  uint64_t font;
  char text[8];
  int32_t length;
  DrawTextSize size;
  bool used;
};

struct TextCache {
  MetricsSlot metrics[16];
  SizeSlot sizes[2048];
};

uint64_t HashFont(const DrawFontDesc* desc) {
  uint64_t h = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const uint8_t*>(desc);
  // The face is hashed up to its NUL: bytes after it may be anything.
  const size_t fixed = offsetof(DrawFontDesc, faceName);
  for (size_t i = 0; i < fixed; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  for (size_t i = 0; i < sizeof desc->faceName && desc->faceName[i]; ++i)
    h = (h ^ uint8_t(desc->faceName[i])) * 1099511628211ull;
  return h;
}

TextCache* CacheOf(vkdrw::Engine* engine, const OmmlZone* zone) {
  if (!zone || !zone->workspace || engine != zone->measureEngine) return nullptr;
  return static_cast<TextCache*>(zone->workspace);
}

}  // namespace omml_text_cache_detail

// Each entry makes its own cache; what the zone held before (garbage in a
// record the caller did not zero, or an outer entry's cache) is put back.
OmmlWorkspace::OmmlWorkspace(OmmlZone* zone) : zone_(zone), previous_(zone->workspace) {
  // Without memory for it the walkers measure without a cache.
  zone_->workspace = V_LocalAllocInit(1, sizeof(omml_text_cache_detail::TextCache), VK_SRC);
}

OmmlWorkspace::~OmmlWorkspace() {
  if (zone_->workspace) V_LocalFree(zone_->workspace, VK_SRC);
  zone_->workspace = previous_;
}

namespace omml_text_cache_detail {

// The stand-in math face reaches far lower below the baseline than the face
// documents ask for; its typographic ascent and descent are taken in the
// asked face's proportions, as the shared metrics do for other stand-ins.
void ReadMetrics(vkdrw::Engine* engine, const DrawFontDesc* desc, DrawTextMetrics* out) {
  DrawObjs_GetTextMetricsEx(engine, desc, out);
  if (std::strncmp(desc->faceName, kOmmlMathFaceStandIn, sizeof desc->faceName) != 0) return;
  out->typoAscent = int32_t(desc->height * kOmmlMathFaceAscent + 0.5);
  out->typoDescent = int32_t(desc->height * kOmmlMathFaceDescent + 0.5);
}

}  // namespace omml_text_cache_detail

void Omml_GetTextMetrics(vkdrw::Engine* engine, const OmmlZone* zone, const DrawFontDesc* desc,
                         DrawTextMetrics* out) {
  *out = DrawTextMetrics{};
  if (desc->height <= 0) return;
  using namespace omml_text_cache_detail;
  TextCache* cache = CacheOf(engine, zone);
  if (!cache) {
    ReadMetrics(engine, desc, out);
    return;
  }
  const uint64_t font = HashFont(desc);
  MetricsSlot& slot = cache->metrics[font % 16];
  if (!slot.used || slot.font != font) {
    ReadMetrics(engine, desc, &slot.metrics);
    slot.font = font;
    slot.used = true;
  }
  *out = slot.metrics;
}

int32_t Omml_MeasureChar(vkdrw::Engine* engine, const char* text, const DrawFontDesc* desc,
                         DrawTextSize* out, const OmmlZone* zone) {
  *out = DrawTextSize{0, 0};
  if (!text || !*text || desc->height <= 0) return VK_SUCCESS;
  const size_t length = std::strlen(text);
  using namespace omml_text_cache_detail;
  TextCache* cache = CacheOf(engine, zone);
  if (!cache || length > sizeof SizeSlot::text)
    return DrawObjs_MeasureText(engine, text, int32_t(length), desc, out);
  const uint64_t font = HashFont(desc);
  uint64_t key = font;
  for (size_t i = 0; i < length; ++i) key = (key ^ uint8_t(text[i])) * 1099511628211ull;
  SizeSlot& slot = cache->sizes[key % 2048];
  if (!slot.used || slot.font != font || slot.length != int32_t(length) ||
      std::memcmp(slot.text, text, length) != 0) {
    DrawTextSize measured{0, 0};
    DrawObjs_MeasureText(engine, text, int32_t(length), desc, &measured);
    slot.font = font;
    std::memcpy(slot.text, text, length);
    slot.length = int32_t(length);
    slot.size = measured;
    slot.used = true;
  }
  *out = slot.size;
  return VK_SUCCESS;
}

double Omml_TextWidth(vkdrw::Engine* engine, const OmmlZone* zone, const char* text,
                      int32_t length, const DrawFontDesc* desc) {
  char piece[9];
  if (length <= 0) return 0;
  if (length > 8) {
    DrawTextSize size{0, 0};
    if (desc->height > 0) DrawObjs_MeasureText(engine, text, length, desc, &size);
    return size.width;
  }
  std::memcpy(piece, text, size_t(length));
  piece[length] = '\0';
  DrawTextSize size{0, 0};
  Omml_MeasureChar(engine, piece, desc, &size, zone);
  return size.width;
}

double Omml_VisibleRight(vkdrw::Engine* engine) {
  vkdrw::RectD bounds{};
  if (engine->GetClipBounds(&bounds) != VK_SUCCESS || !std::isfinite(bounds.x + bounds.width))
    return std::numeric_limits<double>::infinity();
  return bounds.x + bounds.width;
}
