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
#include "../doc_plugin/DocInfoCall.h"
#include "../../FileFormats/Doc/tests/DocPictureServices.h"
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
    DocInfoCall call(name);
    call.record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
    call.record.DocCore = &output;
    doc_picture_services::Install(&call.record);  // turned and cropped pictures are drawn
    fltInfo(&call.record);
    call.CloseFile();
    if (call.slot.Block) std::abort();
  });
  V_DC_DestroyDocumentEngine(engine);
  std::remove(path.c_str());
  return 0;
}
