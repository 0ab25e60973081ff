// The input is the fields of a page (and of a resource group before it):
// they are framed by a document and a letter page, and the page is drawn at
// 24 dpi with the host's decoder of images held in memory.
#include <cstdint>
#include <cstring>
#include <string>

#include "../RedirectedInput.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltLoad(FilterLoadRecord* record);
}

namespace {

int TakeRows(FilterFileInfo*, BITMAPHANDLE*, uint8_t*, uint32_t, int32_t, int32_t, void*) { return 1; }

void Field(std::string& out, uint16_t code, const std::string& data) {
  const size_t length = 8 + data.size();
  const char intro[9] = {'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\xD3',
                         static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0, 0, 0};
  out.append(intro, 9);
  out += data;
}

std::string Framed(const uint8_t* data, size_t size) {
  static const unsigned char kGeometry[] = {0, 0, 0x38, 0x40, 0x38, 0x40, 0x00, 0x2F, 0xD0, 0x00, 0x3D, 0xE0};
  const std::string name(8, '\x40');
  std::string s;
  Field(s, 0xA8A8, name);
  Field(s, 0xA8AF, name);
  Field(s, 0xA6AF, std::string(reinterpret_cast<const char*>(kGeometry), sizeof kGeometry));
  s.append(reinterpret_cast<const char*>(data), size);
  Field(s, 0xA9AF, name);
  Field(s, 0xA9A8, name);
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string stream = Framed(data, size);
  FuzzWithRedirectedFile(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(), [](const char* name) {
    BITMAPHANDLE bitmap{};
    bitmap.uStructSize = sizeof bitmap;
    bitmap.Width = 204;  // letter at 24 dpi
    bitmap.Height = 264;
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    info.Format = 252;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    FilterLoadRecord load{};
    load.FileName = name;
    load.Bitmap = &bitmap;
    load.Callback = TakeRows;
    load.FileInfo = &info;
    load.Options = &options;
    load.Settings.XResolution = load.Settings.YResolution = 24;
    load.LoadFromMemory = V_LoadBitmapMemoryA;
    fltLoad(&load);
    V_FreeBitmap(&bitmap);
  });
  return 0;
}
