#include "FontAvailability.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "DrawText.h"
#include "SymbolFaceCodes.h"

namespace {

// Answers of the drawing library by face name, for the whole process: the
// installed faces do not change while it runs, and asking costs a font
// lookup per font-table entry on every load. Bounded: past the bound faces
// are asked every time.
constexpr size_t kMaxCachedFaces = 8192;

struct FaceAvailabilityCache {
  std::mutex lock;
  std::unordered_map<std::string, int> answers;
};

FaceAvailabilityCache& FaceCache() {
  // Destroyed with the plug-in that holds it, which the host may unload
  // before the process ends.
  static FaceAvailabilityCache cache;
  return cache;
}

// 1 or 0 when known, -1 otherwise.
int CachedAnswer(const char* face) {
  try {
    FaceAvailabilityCache& cache = FaceCache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    const auto found = cache.answers.find(face);
    return found == cache.answers.end() ? -1 : found->second;
  } catch (...) {
    return -1;
  }
}

void RememberAnswer(const char* face, int answer) {
  try {
    FaceAvailabilityCache& cache = FaceCache();
    const std::lock_guard<std::mutex> hold(cache.lock);
    if (cache.answers.size() < kMaxCachedFaces) cache.answers.emplace(face, answer);
  } catch (...) {
    // Not remembered: asked again next time.
  }
}

// The metric-compatible faces the drawing library puts in the place of the
// core Windows faces: same widths, so text breaks as with the face itself.
struct MetricAlias {
  const char* face;
  const char* standIn;
};

const MetricAlias kMetricAliases[] = {
    {"Times New Roman", "Liberation Serif"}, {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},      {"Arial Narrow", "Liberation Sans Narrow"},
    {"Calibri", "Carlito"},                  {"Cambria", "Caladea"},
    {"Helvetica", "Liberation Sans"},        {"Times", "Liberation Serif"},
};

bool IsMetricStandIn(const char* face, const char* resolved) {
  for (const MetricAlias& alias : kMetricAliases)
    if (std::strcmp(alias.face, face) == 0 && std::strcmp(alias.standIn, resolved) == 0) return true;
  return false;
}

}  // namespace

int DocxFont_IsFontAvailable(vkdrw::Engine* engine, const char* face, double resolution) {
  if (!engine || !face) return 1;
  const int known = CachedAnswer(face);
  if (known >= 0) return known;
  DrawFontDesc desc;
  std::memset(&desc, 0, sizeof desc);
  // The description holds 31 bytes of face: a longer name is tested by its
  // first 31 bytes and compared whole below, so it counts as unavailable.
  std::strncpy(desc.faceName, face, sizeof desc.faceName - 1);
  // A 6.67-point face at the resolution, its height rounded and negated.
  desc.height = 6.666666666666667 * (resolution > 0 ? resolution : 150) / 72.0;
  desc.logHeight = -static_cast<int32_t>(desc.height + 0.5);
  desc.weight = 400;
  desc.pitchAndFamily = 2;
  char resolved[32] = {};
  // No answer (no font made) is not remembered.
  if (DrawObjs_GetResolvedFaceName(engine, &desc, resolved, sizeof resolved) != 1 || !resolved[0]) return 1;
  const int answer = std::strcmp(resolved, face) == 0 || IsMetricStandIn(face, resolved);
  RememberAnswer(face, answer);
  return answer;
}


const char* DocxFont_SymbolStandIn(vkdrw::Engine* engine, double resolution) {
  static const char kOpenSymbol[] = "OpenSymbol";
  // No engine, no answer: the stand-in every machine here has.
  if (!engine) return kSymbolFaceStandIn;
  return DocxFont_IsFontAvailable(engine, kOpenSymbol, resolution) ? kOpenSymbol : kSymbolFaceStandIn;
}
