// Appearance sessions and the handles that keep them alive.
#ifndef VK_PDF_ANNOT_SESSION_H
#define VK_PDF_ANNOT_SESSION_H

#include <stddef.h>

#include "vkpdfpsengine_annot.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_document pdf_document;
typedef struct BITMAPHANDLE BITMAPHANDLE;
}

struct AccountedBuffer;

namespace pdfengine {

struct PdfAppearanceSession;

// The pdfmark text of a handle's appearance (object handles need session,
// whose list names the objects), of a flat handle, or with a null handle
// the deferred pass of session: 1, -814, or 0 / the buffer's failure.
int WriteExistingAnnotationStream(PdfAppearanceSession* session, AccountedBuffer* out, const char* name,
                                  void* handle);

// A session over ctx and doc (which it then owns), one reference; null without memory.
PdfAppearanceSession* NewAppearanceSession(fz_context* ctx, pdf_document* doc);
void RetainAppearanceSession(PdfAppearanceSession* session);
// The last release drops the document and the context.
void ReleaseAppearanceSession(PdfAppearanceSession* session);

// A tagged handle on an AP dictionary holding one session reference, or null.
void* NewAppearanceHandle(pdf_obj* ap, PdfAppearanceSession* session);
// Tagged handles give back their object and reference; text handles their memory.
void FreeAppearanceHandle(void* handle);
int CopyAppearanceHandle(void** out, void* handle);
// The object of a tagged handle (and its session), else null.
pdf_obj* AppearanceHandleObject(void* handle, PdfAppearanceSession** session);

// Replaces the object handles of a list by flat pdfmark texts (a status
// below 1 only releases them): 1 or the first failure.
int FlattenAnnotationAppearances(PdfEngineAnnotationList* list, int status);

// The bitmap as an image XObject of doc: JPEG (asJpeg) of 8-, 24- or 32-bit
// bitmaps, or raw 8- or 24-bit samples; a 32-bit bitmap's alpha becomes its
// SMask. 1 and *out the new reference, or a status and *out null.
int add_bitmap_image(fz_context* ctx, pdf_document* doc, const BITMAPHANDLE* bitmap, int asJpeg, pdf_obj** out);

int StartAppearanceSession(PdfAppearanceSession** out);
int StopAppearanceSession(PdfAppearanceSession* session);
int GenerateAppearance(PdfAppearanceSession* session, PdfEngineAnnotation* item, const char* text, size_t length);

}  // namespace pdfengine

#endif
