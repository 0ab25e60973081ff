// Protected presentations over hostile bytes, with the fixtures' password:
// the crypt session, the decryption of every persist object and picture
// record into the temporary compound file, and the encrypted summary.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../RedirectedInput.h"
#include "PptEntry.h"
#include "PptPresentation.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" int fltReadFileMetaDataItems(MetaDataRequest* request);

namespace {

struct Holder {
  uint8_t bytes[24] = {};
  MetaDataItem items[16];
  static int Allocate(void* holder, int32_t count) {
    auto* self = static_cast<Holder*>(holder);
    if (count > 16) return -1;
    MetaDataItem* at = self->items;
    std::memcpy(self->bytes + 12, &at, sizeof at);
    return 1;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    PasswordSource source{};
    source.Password = "Deck-Secret-7";
    FilterLoadRecord load{};
    load.Password = &source;
    const VKRHANDLE handle = V_RedirectedOpenA(name, 0, 256);
    if (handle == VK_INVALID_RHANDLE) return;
    PptPresentation p{};
    p.load = &load;
    p.handle = handle;
    p.requestedPage = 1;
    std::snprintf(p.fileName, sizeof p.fileName, "%s", name);
    PptReader_LoadSlides(&p);
    PptPresentation_Release(&p);
    V_RedirectedClose(handle);
    Holder holder;
    MetaDataRequest request{};
    request.FileName = name;
    request.Holder = &holder;
    request.Callback = Holder::Allocate;
    request.Password = &source;
    fltReadFileMetaDataItems(&request);
  });
  return 0;
}
