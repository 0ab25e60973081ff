// Document and page information of the engine.
#ifndef VK_PDF_ENGINE_INFO_H
#define VK_PDF_ENGINE_INFO_H

#include "vkpdfpsengine.h"

namespace pdfengine {

int IsLinearized(fz_context* ctx, pdf_document* doc, int* flag);
int GetInfo(PdfEngineFileObject* file, int32_t pageNumber, int32_t* bitsPerPixel, int32_t* pageCount,
            double* widthPoints, double* heightPoints, PdfEnginePasswordCallback password, void* passwordUser,
            int32_t* grey, PdfEngineDocument** address, int32_t* pageRect, int32_t* embeddedFileCount,
            int32_t* portfolio, int32_t* objectCount, int32_t* needsPassword);
int GetDocumentInformation(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* passwordUser,
                           PdfEngineDocumentProperties* properties, PdfEngineList* pages, int32_t* pageCount,
                           int32_t* pdfA, int32_t* needsPassword, int32_t* linearized, int32_t* portfolio,
                           int32_t* hasEmbeddedFiles, int32_t* objectCount);
void FreeDocumentProperties(PdfEngineDocumentProperties* properties);
void FreePages(PdfEngineList* pages);

}  // namespace pdfengine

#endif
