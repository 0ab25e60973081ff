// Any bytes asked for their drawing properties: a negative status or
// fields that are zero-terminated UTF-8 of at most 127 bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dxf.h"
#include "../RedirectedInput.h"
#include "vkkrn_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
    if (h == VK_INVALID_RHANDLE) return;
    vfdxf::DxfMetadata m;
    if (vfdxf::GetDXFMetadata(h, &m) == VK_SUCCESS) {
      const char* fields[] = {m.title, m.subject, m.author, m.keywords, m.revisionNumber, m.lastSavedBy,
                              m.createDate, m.modifiedDate};
      for (const char* f : fields)
        if (std::memchr(f, 0, 128) == nullptr || std::strlen(f) > 127) std::abort();
    }
    V_RedirectedClose(h);
  });
  return 0;
}
