// Outside bytes as a vector dump: load them into a drawing through a memory
// redirection; a drawing that loads is drawn, hit-tested, saved again and
// freed.
#include <fcntl.h>

#include <cstdint>
#include <cstring>

#include "../FontWarmUp.h"
#include "vkbitmap.h"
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

}  // namespace

// Fonts are looked up once before the first input (see FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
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
