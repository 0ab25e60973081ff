// Annotation extraction: the items of one page or of a range of pages.
#ifndef VK_PDF_ANNOT_EXTRACTION_H
#define VK_PDF_ANNOT_EXTRACTION_H

#include "vkpdfpsengine_annot.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct fz_page fz_page;
typedef struct pdf_document pdf_document;
}

namespace pdfengine {

struct PdfAppearanceSession;

// Appends the markup annotations of a loaded page to list: 1 or a negative
// status (the page's own items are then released again). With a session and
// flag 0x2000 the items get appearance handles on it.
int AppendPageAnnotations(fz_context* ctx, pdf_document* doc, fz_page* page, int pageNumber,
                          PdfEngineAnnotationList* list, int flags, PdfAppearanceSession* session);
int ExtractAnnotations(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                       PdfEngineAnnotationList* list, int firstPage, int lastPage, int flags);
void FreeAnnotations(PdfEngineAnnotationList* list);

int DrawPolyLineCloudy(PdfEnginePathPrinter print, void* user, const double* points, int32_t count,
                       const PdfEngineBorderStyle* border, const PdfEngineInteriorColor* interior, int32_t intensity,
                       double* bbox);

}  // namespace pdfengine

#endif
