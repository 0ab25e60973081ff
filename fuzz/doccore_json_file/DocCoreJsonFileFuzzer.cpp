// The JSON import as a caller meets it: a named file (here a redirection over
// the fuzz bytes) opened, sized, read and rebuilt through the C API; what
// imports is exported again. Every input must leave the resource tracker as
// it found it. Seeds are copies of the text fuzzer's smaller ones.
#include <cstdint>
#include <cstdlib>

#include "vkdoccore.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  static const char kIn[] = "fuzz-doccore-in.json";
  static const char kOut[] = "fuzz-doccore-out.json";
  const int64_t before = V_ResourceCount(0);
  VKRHANDLE in = 0;
  if (V_StartRedirectToBuffer(&in, kIn, VK_RTB_INITIAL_DATA, data, int64_t(size), int64_t(size)) != VK_SUCCESS)
    return 0;
  DocCoreHandle doc = nullptr;
  const int status = V_DCE_ImportJSON(kIn, &doc);
  if ((status == 1) != (doc != nullptr)) std::abort();
  if (doc) {
    VKRHANDLE out = 0;
    if (V_StartRedirectToBuffer(&out, kOut, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 0) == VK_SUCCESS) {
      V_DCE_ExportJSON(doc, kOut);
      void* buffer = nullptr;
      V_StopRedirectToBuffer(out, &buffer, nullptr, nullptr);
      V_GlobalFree(buffer);
    }
    V_DC_DeleteHandle(doc);
  }
  V_StopRedirectToBuffer(in, nullptr, nullptr, nullptr);
  if (V_ResourceCount(0) != before) std::abort();
  return 0;
}
