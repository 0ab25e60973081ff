// The first font lookup loads fontconfig's configuration and font list once
// for the whole process, and fontconfig's configuration parser loses a few
// bytes on the way. Fuzz targets that reach fonts do that one-time load in
// LLVMFuzzerInitialize with leak checking off, so it is neither repeated per
// input nor reported as a leak at every restart.
#ifndef VK_FUZZ_FONTWARMUP_H
#define VK_FUZZ_FONTWARMUP_H

// The seed-replaying harness is built without the sanitizers (the libraries
// it feeds keep them): the leak checker is found at run time, when the
// program carries one.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

inline void VkFuzzLeakCheckOff() {
  if (__lsan_disable) __lsan_disable();
}

inline void VkFuzzLeakCheckOn() {
  if (__lsan_enable) __lsan_enable();
}

#include "vkdrw.h"
#include "vkdrw_objects.h"

inline void FuzzWarmUpFonts() {
  VkFuzzLeakCheckOff();
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) == 1 && engine) {
    vkdrw::Font* font = nullptr;
    if (engine->CreateFont(&font, nullptr, "DejaVu Sans", 0, 12.0) == 1 && font) {
      double size[4] = {};
      // Latin, Cyrillic and CJK: the last ones go through the fallback lookup.
      engine->MeasureStringW(L"Aa\u0416\u4E2D", 4, font, size);
      // Glyph outlines: Cairo's font machinery is set up by the first one.
      vkdrw::GraphicsPath* path = nullptr;
      if (engine->CreatePath(&path) == 1 && path) {
        const vkdrw::PointD origin{0, 0};
        path->AddStringW(engine, L"Aa", 2, font, &origin, nullptr);
        engine->DisposeObject(path);
      }
      engine->DisposeObject(font);
    }
    V_Drw_Destroy(engine);
  }
  VkFuzzLeakCheckOn();
}

#endif
