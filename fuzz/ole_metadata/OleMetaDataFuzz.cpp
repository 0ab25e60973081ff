// A compound file's document properties as the host asks for them (through
// the compound-file reader), or, for other input, the bytes parsed as one
// summary property set.
#include <cstdint>
#include <cstring>
#include <vector>

#include "../RedirectedInput.h"
#include "OLEFormatMetaData.h"
#include "vkfil.h"

namespace ole_metadata_fuzz {

struct FuzzHolder {
  uint8_t bytes[24] = {};
  std::vector<MetaDataItem> items;
};

int Allocate(void* holder, int32_t count) {
  auto* self = static_cast<FuzzHolder*>(holder);
  if (count < 0 || count > 8) return -1;
  self->items.assign(static_cast<size_t>(count), MetaDataItem{});
  MetaDataItem* at = self->items.data();
  std::memcpy(self->bytes + 12, &at, sizeof at);
  return 1;
}

}  // namespace ole_metadata_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool compound = size >= 8 && data[0] == 0xD0 && data[1] == 0xCF && data[2] == 0x11 && data[3] == 0xE0;
  if (!compound) {
    OleSummaryItems items;
    OLEFormatMetaData_Parse(data, size, &items);
    return 0;
  }
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    ole_metadata_fuzz::FuzzHolder holder;
    MetaDataRequest request{};
    request.FileName = name;
    request.Holder = &holder;
    request.Callback = ole_metadata_fuzz::Allocate;
    MetaData_ReadSummaryInformation(&request, nullptr);
  });
  return 0;
}
