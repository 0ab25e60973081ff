#include "OfficeFontFallback.h"

#include <cstring>
#include <mutex>

const char kOfficeFallbackFace[] = "Droid Sans Fallback Full H";

namespace {

// A family no system carries: what the engine makes of it is its default face.
constexpr char kNoSuchFace[] = "Vk No Such Face 7f3a";

struct DefaultFace {
  vkdrw::Engine* engine;
  int32_t kind;
  char face[32];
};

// The default face of the engines seen last, one font creation per engine.
// An entry is keyed by address and kind, so a later engine at a reused address
// of another kind asks again.
bool EngineDefaultFace(vkdrw::Engine* engine, DrawFontDesc desc, char* out) {
  static std::mutex mutex;
  static DefaultFace cache[8];
  static int32_t next = 0;
  const int32_t kind = engine->GetEngineKind();
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (const DefaultFace& entry : cache)
      if (entry.engine == engine && entry.kind == kind) {
        std::memcpy(out, entry.face, sizeof entry.face);
        return out[0] != 0;
      }
  }
  std::memset(desc.faceName, 0, sizeof desc.faceName);
  std::memcpy(desc.faceName, kNoSuchFace, sizeof kNoSuchFace);
  char face[32] = {};
  if (DrawObjs_GetResolvedFaceName(engine, &desc, face, sizeof face) != 1 ||
      std::strcmp(face, kNoSuchFace) == 0)
    face[0] = 0;
  std::lock_guard<std::mutex> lock(mutex);
  DefaultFace& entry = cache[next];
  next = (next + 1) % 8;
  entry.engine = engine;
  entry.kind = kind;
  std::memcpy(entry.face, face, sizeof face);
  std::memcpy(out, face, sizeof face);
  return out[0] != 0;
}

}  // namespace

int PptxView_IsFallbackFont(vkdrw::Engine* engine, const char* face, DrawFontDesc desc) {
  if (!engine || !face || !*face) return 0;
  std::memset(desc.faceName, 0, sizeof desc.faceName);
  std::strncpy(desc.faceName, face, sizeof desc.faceName - 1);
  char resolved[32] = {};
  const bool read = DrawObjs_GetResolvedFaceName(engine, &desc, resolved, sizeof resolved) == 1;
  if (read && resolved[0] && std::strcmp(resolved, desc.faceName) != 0) {
    if (std::strcmp(resolved, "Segoe UI") == 0 || std::strcmp(resolved, "DejaVu Sans") == 0) return 1;
    // fontconfig hands its default family to any name it does not know.
    char fallback[32];
    if (EngineDefaultFace(engine, desc, fallback) && std::strcmp(resolved, fallback) == 0) return 1;
  }
  return std::strcmp(resolved, "Helvetica") == 0;
}
