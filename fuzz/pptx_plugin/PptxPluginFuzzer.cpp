// Arbitrary bytes as a .pptx package in a memory redirection, through the
// file host: the open, the information, then pages 1-3 and the last at 24
// dpi, once with hidden slides left out and once with them. A protected
// package (a compound file) is tried without a password, with the seeds'
// own and with a wrong one.
#include <cstdint>
#include <cstring>
#include <string>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "../HostPage.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace pptx_plugin_fuzz {

void OpenAndRender(const char* name, PasswordSource* password, int32_t hidden) {
  V_SetHiddenSlides(hidden);
  VkFileHostDocument* document = nullptr;
  const int opened = V_FileHostOpenA(name, password, nullptr, &document);
  V_SetHiddenSlides(0);
  if (opened != 1 || !document) return;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  int32_t last = 1;
  if (V_FileHostGetInfo(document, &info, sizeof info) == 1 && info.TotalPages > 0) last = info.TotalPages;
  for (int32_t page : {1, 2, 3, last})
    if (page >= 1) FuzzLoadHostPage(document, page);
  MetaDataItem items[16];
  int32_t count = 0;
  V_FileHostGetMetaData(document, items, 16, &count);
  V_FileHostClose(document);
}

}  // namespace pptx_plugin_fuzz

// The drawing engine's fonts load once, before the first input (FontWarmUp.h).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  const bool compound = size >= 4 && data[0] == 0xD0 && data[1] == 0xCF && data[2] == 0x11 && data[3] == 0xE0;
  const char* const passwords[] = {nullptr, "Secret-42", "not-it"};
  for (int i = 0; i < (compound ? 3 : 1); ++i) {
    PasswordSource password;
    std::memset(&password, 0, sizeof password);
    password.Password = passwords[i];
    PasswordSource* source = password.Password ? &password : nullptr;
    FuzzWithRedirectedFile(data, size, [&](const char* name) {
      pptx_plugin_fuzz::OpenAndRender(name, source, 0);
      pptx_plugin_fuzz::OpenAndRender(name, source, 1);
    });
  }
  return 0;
}
