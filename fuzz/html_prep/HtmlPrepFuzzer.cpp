// Outside bytes through the HTML preparation tools: the sniffer and the mail
// test, the UTF-16 conversion, and the whole pipeline on a memory file (with
// a host list, so the image filter's patterns run). Nothing may be read past
// the bytes and nothing may stay allocated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../RedirectedInput.h"
#include "HtmlPrepareTools.h"
#include "vkkrn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int64_t blocks = V_GetMemoryBlockCount();
  HtmlLoadOptions options{};
  options.uStructSize = sizeof options;
  std::strcpy(options.ImageHosts, "allowed.example|*.cdn.example|www.other.example");
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
    if (file != VK_INVALID_RHANDLE) {
      int verdict = HtmlPrep_SniffHtml(file);
      if (verdict != 1 && verdict != VK_ERR_FORMAT && verdict != VK_ERR_FILE_READ) std::abort();
      if (V_RedirectedSeek(file, 0, VK_SEEK_CUR) != 0) std::abort();
      V_RedirectedClose(file);
    }
    GrowBuffer buffer;
    int changed = 0;
    int local = 0;
    std::string path = std::string("/fuzz dir/") + name;
    int status = HtmlPrep_PrepareFile(name, &buffer, 0, &options, &changed, &local);
    if (status == 1 && buffer.length && buffer.Bytes()[buffer.length] != 0) std::abort();
    if (status == 1) {
      HtmlPrep_MakeReferencesAbsolute(path.c_str(), &buffer, 1, &local);
    }
  });
  HtmlPrep_IsMailMessage(reinterpret_cast<const char*>(data), size);
  {
    GrowBuffer text;
    if (size && text.AppendBytes(data, size) != 1) std::abort();
    int changed = 0;
    GrowBuffer_Utf16ToUtf8(&text, &changed);
    uint64_t length = text.length;
    if (length && HtmlPrep_KeepTerminated(&text) == 1) {
      char* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
      std::memcpy(copy, text.Bytes(), length + 1);
      HtmlPrep_EnsureCharsetMeta(&copy, &length);
      V_LocalFree(copy, VK_SRC);
    }
  }
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
