// Office document properties over hostile bytes. The first byte picks the
// reader: 0 the date conversion of a property text, anything else a whole
// package read through a file handle (encryption check, zip listing,
// docProps/core.xml, dates).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Decrypter.h"
#include "OfficeMetaData.h"
#include "vkfil.h"
#include "vkkrn_io.h"

namespace {

struct Holder {
  uint8_t head[12] = {};
  MetaDataItem* items = nullptr;
} __attribute__((packed));

struct Items {
  Holder holder;
  std::vector<MetaDataItem> storage;
};

int MakeRoom(void* holder, int32_t count) {
  auto* items = static_cast<Items*>(holder);
  if (count < 0 || count > 64) return -1;
  items->storage.assign(static_cast<size_t>(count), MetaDataItem{});
  items->holder.items = items->storage.data();
  return 1;
}

void Package(const uint8_t* data, size_t size) {
  static const char kName[] = "fuzz-core-props.docx";
  VKRHANDLE redirect = 0;
  if (V_StartRedirectToBuffer(&redirect, kName, VK_RTB_INITIAL_DATA, data, int64_t(size), int64_t(size)) !=
      VK_SUCCESS)
    return;
  Items items;
  MetaDataRequest request = {};
  request.FileName = kName;
  request.Holder = &items;
  request.Callback = MakeRoom;
  MetaData_ReadCoreXml(&request, 0, kAnyPackage);
  V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (4u << 20)) return 0;
  if (data[0] == 0) {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    char out[128];
    std::memset(out, 'x', sizeof out);
    MetaData_FormatDate(out, sizeof out, text.c_str());
    char tiny[4];
    MetaData_FormatDate(tiny, sizeof tiny, text.c_str());
    return 0;
  }
  Package(data + 1, size - 1);
  return 0;
}
