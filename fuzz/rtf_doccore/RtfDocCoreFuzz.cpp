// The RTF plug-in emitting hostile files as document-core documents: a
// fltInfo with a document-core record whose chunks are dropped.
#include <cstdint>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
}

namespace {
int Drop(DocCoreOutputRecord*, void*, uint64_t) { return 1; }
}  // namespace

// Loads the fonts once, before the first input, so that no single input bears that cost.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DocCoreEngineObject* engine = nullptr;
  // Each input gets its own engine; without one the input is skipped.
  if (V_DC_CreateDocumentEngine(&engine) != 1) return 0;
  // The lambda copies only the engine pointer, so the engine must outlive the run and is destroyed
  // after it.
  FuzzWithRedirectedFile(data, size, [engine](const char* name) {
    DocCoreOutputRecord output{};
    output.uStructSize = sizeof output;
    output.Engine = engine;
    output.Callback = Drop;
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    FilterDataSlot slot{};
    FilterInfoRecord record{};
    record.FileName = name;
    // The handle is also kept in a local, so the close below does not depend on what fltInfo
    // leaves in record.File.
    const VKRHANDLE file = V_RedirectedOpenA(name, 0, 256);
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Resolution = 96;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    record.DocCore = &output;
    fltInfo(&record);
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  });
  V_DC_DestroyDocumentEngine(engine);
  return 0;
}
