// Outside bytes as a vector dump: load them into a drawing through a memory
// redirection; a drawing that loads is drawn, hit-tested, saved again and
// freed.
#include <fcntl.h>

#include <cstdint>
#include <cstring>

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

#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkvkrn.h"

namespace {

void Exercise(VecDrawing* d) {
  BITMAPHANDLE bm{};
  if (V_CreateBitmap(&bm, sizeof(bm), VK_MEMORY_CONVENTIONAL, 16, 16, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT,
                     nullptr, 0) == VK_SUCCESS) {
    V_VecRealize(&bm, d, 1);
    V_FreeBitmap(&bm);
  }
  VecDevicePoint p{4, 4};
  VecObject hit{};
  V_VecHitTest(d, &p, &hit);
  VKRHANDLE redirect = 0;
  if (V_StartRedirectToBuffer(&redirect, "fuzz-vecdump-out", VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0) == VK_SUCCESS) {
    VKRHANDLE h = V_RedirectedOpenA("fuzz-vecdump-out", O_RDWR | O_CREAT, 0600);
    if (h != -1) {
      V_VecDumpSaveVector(h, d);
      V_RedirectedClose(h);
    }
    void* buffer = nullptr;
    V_StopRedirectToBuffer(redirect, &buffer, nullptr, nullptr);
    V_GlobalFree(buffer);
  }
}

void WarmUpFonts() {
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &engine) != 1 || !engine) return;
  vkdrw::Font* font = nullptr;
  if (engine->CreateFont(&font, nullptr, "DejaVu Sans", 0, 12.0) == 1 && font) {
    double size[4] = {};
    // Latin, Cyrillic and CJK: the last ones go through the fallback lookup.
    engine->MeasureStringW(L"Aa\u0416\u4E2D", 4, font, size);
    engine->DisposeObject(font);
  }
  V_Drw_Destroy(engine);
}

}  // namespace

// The first font lookup loads fontconfig's configuration and font list once
// for the whole process, and fontconfig's configuration parser loses a few
// bytes on the way. Done here with leak checking off, that one-time load is
// neither repeated per input nor reported at every restart.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef VK_FUZZ_LSAN
  __lsan_disable();
#endif
  WarmUpFonts();
#ifdef VK_FUZZ_LSAN
  __lsan_enable();
#endif
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data || size > (16u << 20)) return 0;
  VKRHANDLE redirect = 0;
  if (V_StartRedirectToBuffer(&redirect, "fuzz-vecdump-in", VK_RTB_INITIAL_DATA, data, int64_t(size), int64_t(size)) !=
      VK_SUCCESS)
    return 0;
  VKRHANDLE h = V_RedirectedOpenA("fuzz-vecdump-in", O_RDONLY, 0);
  VecDrawing d;
  V_VecInit(&d);
  if (h != -1) {
    if (V_VecDumpLoadVector(h, &d) == VK_SUCCESS) Exercise(&d);
    V_RedirectedClose(h);
  }
  // A dump may carry a locked drawing; freeing refuses locked ones.
  V_VecSetLocked(&d, 0);
  V_VecFree(&d);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return 0;
}
