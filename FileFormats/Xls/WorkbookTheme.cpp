// The THEME record: the default-theme marker or a zipped theme package whose
// colour scheme sets the twelve theme colours. The theme is optional: a
// package that cannot be read keeps the default colours and the workbook
// loads on.
#include <pugixml.hpp>

#include <cstring>

#include "ChartColor.h"
#include "Workbook.h"
#include "ZipFiles.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace workbook_theme_detail {

constexpr uint32_t kDefaultThemeVersion = 124226;
constexpr uint16_t kContinueFrt12 = 0x087F;
constexpr uint32_t kThemeHead = 1140;  // only the colour scheme at the start is read
constexpr int kMaxEntries = 4096;

class KernelBytes {
public:
  ~KernelBytes() {
    if (data) V_LocalFree(data, __LINE__, __FILE__);
  }
  uint8_t* data = nullptr;
  size_t size = 0;
};

int SetName(XlsGlobals* globals, const char* text) {
  if (globals->themeName) V_LocalFree(globals->themeName, __LINE__, __FILE__);
  const size_t n = std::strlen(text);
  globals->themeName = static_cast<char*>(V_LocalAlloc(n + 1, 1, __LINE__, __FILE__));
  if (!globals->themeName) return VK_ERR_NO_MEMORY;
  std::memcpy(globals->themeName, text, n + 1);
  return VK_SUCCESS;
}

// The record's package and the ContinueFrt12 records after it (each after
// its 12-byte header) joined; the stream ends after the last of them.
int ReadPackage(VKRHANDLE stream, const BiffHeader& header, KernelBytes* out) {
  size_t capacity = header.length - 16u;
  out->data = static_cast<uint8_t*>(V_LocalAlloc(capacity + 1, 1, __LINE__, __FILE__));
  if (!out->data) return VK_ERR_NO_MEMORY;
  if (V_RedirectedRead(stream, out->data, static_cast<int32_t>(capacity)) != static_cast<int32_t>(capacity))
    return VK_ERR_FILE_READ;
  out->size = capacity;
  for (;;) {
    const int64_t at = V_RedirectedSeek(stream, 0, VK_SEEK_CUR);
    uint8_t h[4];
    if (V_RedirectedRead(stream, h, 4) != 4) {
      V_RedirectedSeek(stream, at, VK_SEEK_SET);
      return VK_SUCCESS;
    }
    const uint16_t type = static_cast<uint16_t>(h[0] | h[1] << 8), length = static_cast<uint16_t>(h[2] | h[3] << 8);
    if (type != kContinueFrt12 || length < 12) {
      V_RedirectedSeek(stream, at, VK_SEEK_SET);
      return VK_SUCCESS;
    }
    if (V_RedirectedSeek(stream, 12, VK_SEEK_CUR) < 0) return VK_ERR_FILE_SEEK;
    const size_t part = length - 12u;
    if (out->size + part > capacity) {
      capacity = (out->size + part) * 2;
      void* grown = V_LocalRealloc(out->data, capacity + 1, __LINE__, __FILE__);
      if (!grown) return VK_ERR_NO_MEMORY;
      out->data = static_cast<uint8_t*>(grown);
    }
    if (V_RedirectedRead(stream, out->data + out->size, static_cast<int32_t>(part)) != static_cast<int32_t>(part))
      return VK_ERR_FILE_READ;
    out->size += part;
  }
}

// The head of the first theme part of the package; 1 with no bytes when
// there is none, -9 for a package that is no readable zip.
int ThemeHead(const KernelBytes& package, KernelBytes* head) {
  unzFile archive = Unzip_OpenMemory(package.data, package.size);
  if (!archive) return VK_ERR_FORMAT;
  int status = VK_SUCCESS;
  unz_global_info64 global;
  if (unzGetGlobalInfo64(archive, &global) != UNZ_OK || global.number_entry == 0) status = VK_ERR_FORMAT;
  bool found = false;
  int entry = unzGoToFirstFile(archive);
  for (int n = 0; status == VK_SUCCESS && entry == UNZ_OK && n < kMaxEntries; ++n) {
    char name[256] = {};
    unz_file_info64 info;
    if (unzGetCurrentFileInfo64(archive, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
        (info.flag & 1)) {
      status = VK_ERR_FORMAT;
      break;
    }
    if (std::strstr(name, "theme.xml") || std::strstr(name, "theme1.xml")) {
      found = true;
      break;
    }
    entry = unzGoToNextFile(archive);
  }
  if (status == VK_SUCCESS && found) {
    head->data = static_cast<uint8_t*>(V_LocalAlloc(kThemeHead + 1, 1, __LINE__, __FILE__));
    if (!head->data) {
      status = VK_ERR_NO_MEMORY;
    } else if (unzOpenCurrentFile(archive) != UNZ_OK) {
      status = VK_ERR_FORMAT;
    } else {
      // At most the head, whatever size the entry claims.
      size_t got = 0;
      while (got < kThemeHead) {
        const int n = unzReadCurrentFile(archive, head->data + got, static_cast<unsigned>(kThemeHead - got));
        if (n < 0) status = VK_ERR_FORMAT;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
      }
      head->size = got;
      unzCloseCurrentFile(archive);
    }
  }
  unzClose(archive);
  return status;
}

// 0xAARRGGBB of the attribute as 0xAABBGGRR with alpha FF.
uint32_t SchemeColour(const pugi::xml_attribute& attribute) {
  const uint32_t argb = Chart_ReadArgbHex(attribute);
  return 0xFF000000u | (argb & 0xFF) << 16 | (argb & 0xFF00) | (argb >> 16 & 0xFF);
}

int ApplyScheme(XlsGlobals* globals, const KernelBytes& head) {
  pugi::xml_document document;
  document.load_buffer(head.data, head.size);
  const pugi::xml_node scheme = document.first_child().child("a:themeElements").child("a:clrScheme");
  if (!scheme) return VK_SUCCESS;
  if (const pugi::xml_attribute name = scheme.attribute("name")) {
    const int status = SetName(globals, name.value());
    if (status != VK_SUCCESS) return status;
  }
  static const char* kSlots[12] = {"a:dk1", "a:lt1", "a:dk2", "a:lt2", "a:accent1", "a:accent2",
                                   "a:accent3", "a:accent4", "a:accent5", "a:accent6", "a:hlink", "a:folHlink"};
  for (int slot = 0; slot < 12; ++slot) {
    const pugi::xml_node element = scheme.child(kSlots[slot]);
    const pugi::xml_attribute value = slot < 2 ? element.child("a:sysClr").attribute("lastClr")
                                               : element.child("a:srgbClr").attribute("val");
    if (value) globals->theme[slot] = SchemeColour(value);
  }
  return VK_SUCCESS;
}

}  // namespace workbook_theme_detail

namespace wtd = workbook_theme_detail;

int XlsReadThemeRecord(XlsGlobals* globals, VKRHANDLE stream, const BiffHeader& header) {
  if (!globals) return VK_ERR_INVALID_PARAMETER;
  const int64_t end = V_RedirectedSeek(stream, 0, VK_SEEK_CUR) + header.length;
  // A record too short for its header carries no theme.
  if (header.length < 16) return V_RedirectedSeek(stream, end, VK_SEEK_SET) == end ? VK_SUCCESS : VK_ERR_FILE_SEEK;
  uint8_t head[16];
  if (V_RedirectedRead(stream, head, 16) != 16) return VK_ERR_FILE_READ;
  const uint32_t version = static_cast<uint32_t>(head[12]) | static_cast<uint32_t>(head[13]) << 8 |
                           static_cast<uint32_t>(head[14]) << 16 | static_cast<uint32_t>(head[15]) << 24;
  if (version == wtd::kDefaultThemeVersion) {
    V_RedirectedSeek(stream, end, VK_SEEK_SET);
    return wtd::SetName(globals, "Office");
  }
  if (header.length == 16) return VK_SUCCESS;
  wtd::KernelBytes package;
  int status = wtd::ReadPackage(stream, header, &package);
  if (status != VK_SUCCESS) return status;
  wtd::KernelBytes part;
  status = wtd::ThemeHead(package, &part);
  if (status == VK_ERR_NO_MEMORY) return status;
  // Any other failure of the optional theme keeps the colours it had.
  if (status != VK_SUCCESS || !part.data || part.size == 0) return VK_SUCCESS;
  return wtd::ApplyScheme(globals, part);
}
