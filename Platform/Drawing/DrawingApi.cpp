// The library's C entry points.
#include <cmath>
#include <new>

#include "DrawEngine.h"
#include "FontConfigAhead.h"
#include "FontFace.h"
#include "FontMatchCache.h"
#include "Guard.h"
#include "vkdrw.h"
#include "vkstatus.h"

using vkdrw::EngineImpl;

VK_API(int32_t) V_Drw_GetDefaultEngine(void) { return vkdrw::EngineKindRaster; }

VK_API(void) V_Drw_PrepareFonts(void) {
  try {
    // Answers kept from earlier processes need no configuration at all.
    if (vkdrw::FontMatchCache::Instance().Valid()) return;
    vkdrw::StartFontConfigReadAhead();
  } catch (...) {  // the first font request reads it instead
  }
}

// out is written only after the engine has been built, so a failed call leaves the caller's
// pointer untouched.
VK_API(int32_t) V_Drw_Create(int32_t kind, vkdrw::Engine** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (kind != vkdrw::EngineKindRaster) return VK_ERR_NOT_AVAILABLE;
  return vkdrw::Guard([&]() -> int32_t {
    *out = new EngineImpl(nullptr);
    return 1;
  });
}

VK_API(int32_t) V_Drw_FromBitmap(int32_t kind, vkdrw::Engine** out, BITMAPHANDLE* bitmap) {
  if (!out || !bitmap) return VK_ERR_INVALID_PARAMETER;
  if (kind != vkdrw::EngineKindRaster) return VK_ERR_NOT_AVAILABLE;
  // The bitmap is checked before an engine exists, and the status from Check goes back to the
  // caller unchanged.
  const int32_t rc = vkdrw::BitmapTarget::Check(bitmap);
  if (rc != 1) return rc;
  return vkdrw::Guard([&]() -> int32_t {
    *out = new EngineImpl(bitmap);
    return 1;
  });
}

// Accepts null, since deleting a null pointer does nothing, and reports 1 in every case.
VK_API(int32_t) V_Drw_Destroy(vkdrw::Engine* engine) {
  try {
    delete engine;
  } catch (...) {
  }
  return 1;
}

// Hands out the one shared manager, which the caller must not delete.
VK_API(int32_t) V_Drw_GetFontManager(int32_t kind, vkdrw::FontManager** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (kind != vkdrw::EngineKindRaster) return VK_ERR_NOT_AVAILABLE;
  *out = &vkdrw::FontManagerImpl::Instance();
  return 1;
}

VK_API(int32_t) V_Drw_Engine_NewFontA(vkdrw::Engine* engine, vkdrw::Font** out, const char* name, uint32_t style,
                                      double pointSize, double resolution) {
  if (!engine || !out || !name || !std::isfinite(pointSize) || !std::isfinite(resolution) || pointSize <= 0 ||
      resolution <= 0)
    return VK_ERR_INVALID_PARAMETER;
  return vkdrw::Guard([&]() -> int32_t {
    // The size becomes pixels first and is then converted back with the engine's own dpi. With 72
    // units per inch, 12 at resolution 96 is 12 * 96 / 72 = 16 pixels; a 96 dpi engine then gets
    // 16 * 72 / 96 = 12, a 192 dpi engine 6.
    const double pixels = pointSize * resolution / vkdrw::FontManagerImpl::Instance().GetUnitsPerInch();
    double dpi = engine->GetDpi();
    if (!std::isfinite(dpi) || dpi <= 0) dpi = 96.0;
    return engine->CreateFont(out, nullptr, name, style, pixels * 72.0 / dpi);
  });
}
