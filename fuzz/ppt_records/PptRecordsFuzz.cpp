// The PPT reader over hostile files, from memory: fltInfo, then what a load
// of slide 1 reads (every slide's drawing, slide 1 in full and its master),
// and the shape properties of slide 1's shapes.
#include <cstdint>
#include <cstring>

#include "../PptFuzzInput.h"
#include "../RedirectedInput.h"
#include "PptEntry.h"
#include "PptPresentation.h"
#include "PptShapeContext.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

extern "C" int fltInfo(FilterInfoRecord* record);
extern "C" int fltFreeData(void* block, int32_t flag);

namespace {

void ShapeProperties(const ODrawRecord* records, int32_t count, int depth) {
  for (int32_t i = 0; i < count && depth < 80; ++i) {
    const ODrawRecord& r = records[i];
    if (r.IsContainer()) ShapeProperties(r.container.children, r.container.childCount, depth + 1);
    if (r.recType == kODrawFopt || r.recType == kODrawTertiaryFopt) {
      PptShapeContext c;
      PptViwer_ReadShapeProperties(nullptr, &r, &c);
      PptViwer_MergeTertiaryFill(nullptr, &r, &c);
      PptViwer_ReleaseShapeContext(&c);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    const VKRHANDLE handle = V_RedirectedOpenA(name, 0, 256);
    if (handle == VK_INVALID_RHANDLE) return;
    PptFuzzInfoCall call(name, handle, 96);
    fltInfo(&call.record);
    if (call.slot.Block) fltFreeData(call.slot.Block, 0);
    PptPresentation p{};
    p.handle = handle;
    p.requestedPage = 1;
    if (PptReader_LoadSlides(&p) == 1 && p.currentSlide)
      ShapeProperties(p.currentSlide->drawing.records, p.currentSlide->drawing.count, 0);
    PptPresentation_Release(&p);
    V_RedirectedClose(handle);
  });
  return 0;
}
