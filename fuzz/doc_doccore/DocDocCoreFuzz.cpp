// The DOC plug-in's document-core output over hostile documents: fltInfo
// with a document-core record writing to a file, which is removed after.
// Nothing may stay in the slot and no kernel resource may be left.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkkrn_io.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltFreeData(void* block, int32_t flag);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/fuzz-doc-doccore-" + std::to_string(getpid()) + ".json";
  DocCoreEngineObject* engine = nullptr;
  if (V_DC_CreateDocumentEngine(&engine) != 1) return 0;
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    DocCoreOutputRecord output{};
    output.uStructSize = sizeof output;
    output.Engine = engine;
    output.OutputFile = path.c_str();
    FilterDataSlot slot{};
    FilterFileInfo info{};
    info.uStructSize = VK_FILEINFO_SIZE;
    FilterLoadOptions options{};
    options.uStructSize = VK_LOADOPTIONS_SIZE;
    options.PageNumber = 1;
    FilterInfoRecord record{};
    record.FileName = name;
    const VKRHANDLE file = V_RedirectedOpenA(name, 0x8000, 256);
    record.File = file;
    record.FileInfo = &info;
    record.Slot = &slot;
    record.Options = &options;
    record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    record.DocCore = &output;
    fltInfo(&record);
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
    if (slot.Block) std::abort();
  });
  V_DC_DestroyDocumentEngine(engine);
  std::remove(path.c_str());
  return 0;
}
