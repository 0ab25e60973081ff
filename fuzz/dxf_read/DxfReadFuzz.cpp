// Any bytes read as a DXF drawing: a negative status or a drawing, nothing
// read or written past a buffer, nothing left allocated.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dxf.h"
#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    // Odd lengths read with the drawing-units option, so its conversions run too.
    FilterLoadOptions options;
    std::memset(&options, 0, sizeof(options));
    if (size & 1) reinterpret_cast<uint8_t*>(&options)[15] |= 0x10;
    FilterLoadRecord load;
    std::memset(&load, 0, sizeof(load));
    load.Options = &options;
    VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
    if (h != VK_INVALID_RHANDLE) {
      VecDrawing drawing;
      std::memset(&drawing, 0, sizeof(drawing));
      V_VecInit(&drawing);
      vfdxf::DxfReader reader;
      vfdxf::InitReader(&reader);
      reader.loadRecord = &load;
      vfdxf::ReadDrawing(&reader, &drawing, h);
      vfdxf::ReleaseReader(&reader);
      V_VecFree(&drawing);
      V_RedirectedClose(h);
    }
  });
  return 0;
}
