// Any bytes read as a DXF drawing and, when that succeeds, written as both
// DXF forms into memory and read back: no crash, no leak, and the output of
// a drawing that was read is always readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dxf.h"
#include "../RedirectedInput.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

int ReadInto(const char* name, VecDrawing* drawing) {
  VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
  if (h == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  vfdxf::DxfReader reader;
  vfdxf::InitReader(&reader);
  const int st = vfdxf::ReadDrawing(&reader, drawing, h);
  vfdxf::ReleaseReader(&reader);
  V_RedirectedClose(h);
  return st;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    VecDrawing drawing;
    std::memset(&drawing, 0, sizeof(drawing));
    V_VecInit(&drawing);
    if (ReadInto(name, &drawing) == VK_SUCCESS) {
      for (bool older : {true, false}) {
        std::string text;
        if (vfdxf::DxfWriteDrawing(&drawing, older, &text) != VK_SUCCESS) continue;
        FuzzWithRedirectedFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), [&](const char* again) {
          VecDrawing second;
          std::memset(&second, 0, sizeof(second));
          V_VecInit(&second);
          const int st = ReadInto(again, &second);
          V_VecFree(&second);
          if (st != VK_SUCCESS) std::abort();
        });
      }
    }
    V_VecFree(&drawing);
  });
  return 0;
}
