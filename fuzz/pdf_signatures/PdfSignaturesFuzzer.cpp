// A PDF through the signature records and the one-pass contents extraction
// with every list (annotation handles flattened at the end). Every file
// object is freed once and every list is given back empty.
#include <cstdint>
#include <cstdlib>

#include "../RedirectedInput.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"
#include "vkpdfpsengine.h"
#include "vkpdfpsengine_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool limited = [] {
    V_PdfHugeMemorySetFileThreshold(uint64_t(1) << 47);  // past the largest block
    V_SetMemoryLimit(int64_t(768) << 20);
    return true;
  }();
  (void)limited;
  FuzzWithRedirectedFile(data, size, [](const char* name) {
    const int64_t freed = V_PdfFileFreedCount();
    PdfEngineSignatureList signatures{};
    V_PdfEngineLoadAndVerifySignatures(V_PdfFileCreateFromPath(name), nullptr, nullptr, &signatures, 1, 8);
    V_PdfEngineFreeSignatures(&signatures);
    if (signatures.items || signatures.count) abort();
    PdfEngineList objects{}, bookmarks{}, links{};
    PdfEngineHyperlinkList hyperlinks{};
    PdfEngineAnnotationList annotations{};
    PdfEngineFormFieldList fields{};
    V_PdfEngineExtractDocumentContents(V_PdfFileCreateFromPath(name), nullptr, nullptr, 1, 4, &objects, &hyperlinks,
                                       nullptr, &bookmarks, &links, &annotations, &fields, &signatures,
                                       PDF_ENGINE_CONTENTS_PLAIN_PAGES | PDF_ENGINE_CONTENTS_FLATTEN);
    V_PdfEngineFreeObjects(&objects);
    V_PdfEngineFreeBookmarks(&bookmarks);
    V_PdfEngineFreeInternalLinks(&links);
    V_PdfEngineFreeHyperlinks(&hyperlinks);
    V_PdfEngineFreeAnnotations(&annotations);
    V_PdfEngineFreeFormFields(&fields);
    V_PdfEngineFreeSignatures(&signatures);
    if (hyperlinks.items || signatures.items || fields.items || annotations.items) abort();
    if (V_PdfFileFreedCount() != freed + 2) abort();
  });
  return 0;
}
