// A PDF through the engine's inventory entries: page objects of the first
// pages, resources, the document type, bookmarks and links, JavaScript and
// the embedded-file listing. Every file object is freed once, every list
// given back, and no pixel buffer left behind.
#include <cstdint>
#include <cstdlib>

#include "../PdfFuzzLimits.h"
#include "../RedirectedInput.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_facade.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VkPdfFuzzLimits();
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const int64_t freed = V_PdfFileFreedCount();
    const int64_t huge = V_PdfHugeMemoryLiveBlocks();
    PdfEngineList objects{sizeof(PdfEngineList), 0, nullptr};
    V_PdfEngineExtractObjects(V_PdfFileCreateFromPath(name), nullptr, nullptr, 1, 3, &objects);
    V_PdfEngineFreeObjects(&objects);
    PdfEngineList images{sizeof(PdfEngineList), 0, nullptr}, fonts{sizeof(PdfEngineList), 0, nullptr};
    int32_t reserved = 0;
    V_PdfEngineExtractResources(V_PdfFileCreateFromPath(name), nullptr, nullptr, &images, &fonts, 1, -1, &reserved);
    V_PdfEngineFreeImages(&images);
    V_PdfEngineFreeFonts(&fonts);
    int32_t type = 0;
    V_PdfEngineGetDocumentType(V_PdfFileCreateFromPath(name), nullptr, nullptr, 0, 0, &type);
    PdfEngineList marks{sizeof(PdfEngineList), 0, nullptr}, links{sizeof(PdfEngineList), 0, nullptr};
    V_PdfEngineExtractBookmarksAndLinks(V_PdfFileCreateFromPath(name), nullptr, nullptr, &marks, &links, 1, 3);
    V_PdfEngineFreeBookmarks(&marks);
    V_PdfEngineFreeInternalLinks(&links);
    PdfEngineJavaScriptList scripts{};
    V_PdfEngineExtractJavaScripts(V_PdfFileCreateFromPath(name), nullptr, nullptr, &scripts, 0);
    PdfEngineList files{sizeof(PdfEngineList), 0, nullptr};
    V_PdfEngineGetEmbeddedFilesInfo(V_PdfFileCreateFromPath(name), nullptr, nullptr, &files);
    V_PdfEngineFreeEmbeddedFiles(&files);
    PdfEngineSecurityInfo security{};
    V_PdfEngineExtractSecurityInformation(V_PdfFileCreateFromPath(name), nullptr, nullptr, &security);
    if (V_PdfFileFreedCount() != freed + 7) abort();
    if (V_PdfHugeMemoryLiveBlocks() != huge) abort();
    // The script list is given back through the facade, as callers do.
    PSEngine* engine = nullptr;
    if (V_PsEngine_Create(&engine) != 1) abort();
    reinterpret_cast<PDFEngine*>(engine)->FreeJavaScripts(&scripts);
    V_PsEngine_Destroy(engine);
    if (scripts.items) abort();
  });
  return 0;
}
