// Rendering steps shared by the engine's entries.
#ifndef VK_PDF_ENGINE_RENDER_H
#define VK_PDF_ENGINE_RENDER_H

#include "vkpdfpsengine.h"

namespace pdfengine {

// The record's page (0-based) and its display list, made when another page
// or other flags are cached; a page that cannot be loaded gives -728.
int CachePageList(PdfEngineDocument* record, int index, int flags, int* interpretationStatus);
// A pixel buffer of width x height RGB pixels: 1, or -1905 / -1.
int NewPixelBuffer(int width, int height, void** block);
int InstallEngineFonts(fz_context* ctx);
// Context and document for an entry: the record's, or opened into it (or
// into local when the caller keeps none). The file object is the entry's.
int BeginRecord(PdfEngineFileObject* file, PdfEngineDocument** address, PdfEngineDocument* local,
                PdfEnginePasswordCallback password, void* passwordUser, PdfEngineDocument** record, bool* kept,
                int* needsPassword);
void FinishRecord(PdfEngineDocument* record, bool kept);

// What an entry works on: the record it opened (the caller's, or local).
struct EntryFrame {
  PdfEngineDocument local;
  PdfEngineDocument* record = nullptr;
  bool kept = false;
  // -814 without a file; argumentStatus other than 1 (the entry's own
  // checks) frees the file and is returned.
  int Open(PdfEngineFileObject* file, int argumentStatus, PdfEngineDocument** address,
           PdfEnginePasswordCallback password, void* passwordUser, int* needsPassword);
};

int GetBitmapBands(PdfEngineFileObject* file, PdfEngineDocument** address, int32_t pageNumber, int32_t xres,
                         int32_t yres, PdfEnginePasswordCallback password, void* passwordUser, int32_t* rect,
                         int32_t bandHeight, PdfEngineBandCallback callback, void* callbackUser, int32_t flags,
                         int32_t* interpretationStatus);
int LoadBitmapRect(PdfEngineFileObject* file, PdfEngineDocument** address, int32_t pageNumber,
                         PdfEnginePasswordCallback password, void* passwordUser, const int32_t* rect, double xres,
                         double yres, void** pixels, int32_t flags);

}  // namespace pdfengine

#endif
