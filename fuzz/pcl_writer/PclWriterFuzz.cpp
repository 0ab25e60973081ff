// Outside bytes as a vector dump; a drawing that loads is written by the
// PCL writer (three ways) and the PLT writer into memory-redirected files,
// the last of them refusing writes after 4 KB.
#include <fcntl.h>

#include <cstdint>

#include "../FontWarmUp.h"
#include "PclState.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkvkrn.h"

namespace {

void WriteTo(VecDrawing* d, int64_t capacity, bool plot, int32_t format, uint32_t options) {
  char name[64] = {0};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  static const uint8_t kEmpty = 0;
  const int flags = VK_RTB_WRITE | (capacity > 0 ? 0 : VK_RTB_GROW);
  if (V_StartRedirectToBuffer(&redirect, name, flags, &kEmpty, 0, capacity > 0 ? capacity : 0) != VK_SUCCESS) return;
  if (plot) PltWriteDrawing(d, name);
  else PclWriteDrawing(d, format, name, options);
  void* buffer = nullptr;
  V_StopRedirectToBuffer(redirect, &buffer, nullptr, nullptr);
  if (buffer) V_GlobalFree(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!data || size > (16u << 20)) return 0;
  char in[64] = {0};
  V_GetUniqueRedirectFileNameA(in);
  VKRHANDLE redirect = 0;
  if (V_StartRedirectToBuffer(&redirect, in, VK_RTB_INITIAL_DATA, data, int64_t(size), int64_t(size)) != VK_SUCCESS)
    return 0;
  VKRHANDLE h = V_RedirectedOpenA(in, O_RDONLY, 0);
  VecDrawing d;
  V_VecInit(&d);
  if (h != -1) {
    if (V_VecDumpLoadVector(h, &d) == VK_SUCCESS) {
      WriteTo(&d, 0, false, 251, 0);
      WriteTo(&d, 0, false, 299, 8388608u);
      WriteTo(&d, 0, true, 137, 0);
      WriteTo(&d, 4096, false, 251, 0);
      WriteTo(&d, 4096, true, 137, 0);
    }
    V_RedirectedClose(h);
  }
  V_VecSetLocked(&d, 0);  // a dump may load locked; a locked drawing refuses to be freed
  V_VecFree(&d);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  return 0;
}
