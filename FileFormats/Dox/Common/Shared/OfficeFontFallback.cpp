#include "OfficeFontFallback.h"

#include <cstring>

const char kOfficeFallbackFace[] = "Droid Sans Fallback Full H";

int PptxView_IsFallbackFont(vkdrw::Engine* engine, const char* face, DrawFontDesc desc) {
  if (!engine || !face || !*face) return 0;
  std::memset(desc.faceName, 0, sizeof desc.faceName);
  std::strncpy(desc.faceName, face, sizeof desc.faceName - 1);
  char resolved[32] = {};
  const bool read = DrawObjs_GetResolvedFaceName(engine, &desc, resolved, sizeof resolved) == 1;
  if (read && std::strcmp(resolved, desc.faceName) != 0 &&
      (std::strcmp(resolved, "Segoe UI") == 0 || std::strcmp(resolved, "DejaVu Sans") == 0))
    return 1;
  return std::strcmp(resolved, "Helvetica") == 0;
}
