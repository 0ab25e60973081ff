// The call frame every engine entry runs in: the stream over the caller's
// file object, the shared open with its password prompt, the page range and
// the page cache of a kept document.
#ifndef VK_PDF_ENGINE_FRAME_H
#define VK_PDF_ENGINE_FRAME_H

#include <stdint.h>

#include "vkpdfpsengine.h"

extern "C" {
typedef struct fz_stream fz_stream;
typedef struct pdf_obj pdf_obj;
}

namespace pdfengine {

constexpr size_t kEngineStoreBytes = size_t(64) << 20;

// A context for one entry (64 MiB store): null with *status.
fz_context* NewEngineContext(int* status);
void DropEngineContext(fz_context* ctx);

// The stream over the file object; raises a library error when the file
// cannot be opened (the object is then freed). Dropping the stream frees
// the file object.
fz_stream* OpenFileObjectStream(fz_context* ctx, PdfEngineFileObject* file);

// Opens (or, with *document set, re-attaches) the document. Page numbers
// are turned into clamped 0-based indexes when both are given.
int OpenEngineDocument(fz_context* ctx, PdfEngineFileObject* file, PdfEnginePasswordCallback callback, void* user,
                       pdf_document** document, int* firstPage, int* lastPage, int* needsPassword,
                       int dropContextOnFailure);
int PasswordPrompt(fz_context* ctx, pdf_document* doc, PdfEnginePasswordCallback callback, void* user,
                   int* needsPassword, char** accepted);
// Turns 1-based first and last page numbers into 0-based indexes of n pages.
void ClampPageRange(int pageCount, int* first, int* last);

// The kept document lets go of its file (which frees the file object).
void CloseDocumentFile(fz_context* ctx, pdf_document* doc);
void ReleaseCachedPage(PdfEngineDocument* record);

// The record an entry works on: the caller's kept one, or a new one stored
// at the address; null only without memory (or a null address: then the
// entry runs without a record).
PdfEngineDocument* TakeRecord(PdfEngineDocument** address, bool* madeHere);

int GetPageRotation(fz_context* ctx, pdf_obj* page);
char* DuplicateString(const char* text);
// Seconds since 1970 UTC of a date text without its "D:".
int64_t PdfDateToTime(const char* text);

// The page-load wrapper: the page with the flags kept beside it, or null.
fz_page* LoadPageWithFlags(fz_context* ctx, pdf_document* doc, int index, int flags);

}  // namespace pdfengine

#endif
