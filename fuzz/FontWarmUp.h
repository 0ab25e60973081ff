// The first font lookup loads fontconfig's configuration and font list once
// for the whole process, and fontconfig's configuration parser loses a few
// bytes on the way. Fuzz targets that reach fonts do that one-time load in
// LLVMFuzzerInitialize with leak checking off, so it is neither repeated per
// input nor reported as a leak at every restart.
#ifndef VK_FUZZ_FONTWARMUP_H
#define VK_FUZZ_FONTWARMUP_H

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VK_FUZZ_LSAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define VK_FUZZ_LSAN 1
#endif
#ifdef VK_FUZZ_LSAN
#include <sanitizer/lsan_interface.h>
#endif

#include "vkdrw.h"

inline void FuzzWarmUpFonts() {
#ifdef VK_FUZZ_LSAN
  __lsan_disable();
#endif
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) == 1 && engine) {
    vkdrw::Font* font = nullptr;
    if (engine->CreateFont(&font, nullptr, "DejaVu Sans", 0, 12.0) == 1 && font) {
      double size[4] = {};
      // Latin, Cyrillic and CJK: the last ones go through the fallback lookup.
      engine->MeasureStringW(L"Aa\u0416\u4E2D", 4, font, size);
      engine->DisposeObject(font);
    }
    V_Drw_Destroy(engine);
  }
#ifdef VK_FUZZ_LSAN
  __lsan_enable();
#endif
}

#endif
