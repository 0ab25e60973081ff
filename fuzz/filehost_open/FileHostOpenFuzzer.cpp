// A file as the host meets it by name: the first byte picks the file's
// extension (its value mod 10) and the password given (its value / 16 mod 3:
// none, the encrypted seeds' own, a wrong one), the rest is its content. Detection and file information (page
// count included), then a document session that describes the file and loads
// its first pages, a page beyond the second, the last one and one past it,
// saves the first to a BMP or PNG file (the first byte's value / 48, odd for
// PNG) and reads the document properties.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "../PdfFontWarmUp.h"
#include "vkbitmap.h"
#include "vkfil.h"

namespace {

const char* const kExtensions[] = {".png", ".jpg", ".tif", ".bmp", ".gif", ".pdf", ".svg", ".vkd", ".docx", ".bin"};

void LoadPage(VkFileHostDocument* document, int32_t page) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = page;
  request.Order = VK_ORDER_BGR;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = 24;
  request.Settings.YResolution = 24;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_FileHostLoadPage(document, &request, &bitmap) == 1) V_FreeBitmap(&bitmap);
}

// The first page written as it is decoded or drawn, BMP or PNG as asked.
void SavePage(VkFileHostDocument* document, const std::string& path, int32_t format) {
  FileHostLoadRequest request;
  std::memset(&request, 0, sizeof request);
  request.uStructSize = sizeof request;
  request.Page = 1;
  request.Order = VK_ORDER_BGR;
  request.Settings.uStructSize = sizeof request.Settings;
  request.Settings.XResolution = 24;
  request.Settings.YResolution = 24;
  V_FileHostSavePageA(document, &request, path.c_str(), format, 0);
  std::remove(path.c_str());
}

}  // namespace

// The office plug-ins draw with the drawing engine's fonts and PDF pages
// with the PDF engine's: both load once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  VkPdfFuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4u << 20)) return 0;
  const char* extension = kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
  const std::string path = "/tmp/fuzz_filehost_open_" + std::to_string(getpid()) + extension;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);

  FilterFileInfo info;
  V_InitFileInfo(&info);
  V_FileInfoA(path.c_str(), &info, sizeof info, VK_INFO_TOTAL_PAGES, nullptr);

  const char* const passwords[] = {nullptr, "Secret-42", "not-it"};
  PasswordSource password;
  std::memset(&password, 0, sizeof password);
  password.Password = passwords[data[0] / 16 % 3];
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), password.Password ? &password : nullptr, nullptr, &document) == 1 && document) {
    FilterFileInfo described;
    V_InitFileInfo(&described);
    int32_t pages = 1;
    if (V_FileHostGetInfo(document, &described, sizeof described) == 1 && described.TotalPages > 0)
      pages = described.TotalPages;
    const int32_t wanted[] = {1, 2, 3, pages, pages + 1};
    for (int32_t page : wanted)
      if (page <= 64) LoadPage(document, page);
    SavePage(document, path + ".out", data[0] / 48 % 2 ? VK_FMT_PNG : VK_FMT_BMP);
    MetaDataItem items[16];
    int32_t count = 0;
    V_FileHostGetMetaData(document, items, 16, &count);
    V_FileHostClose(document);
  }
  std::remove(path.c_str());
  return 0;
}
