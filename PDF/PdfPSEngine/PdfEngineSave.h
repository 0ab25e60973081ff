// The engine's save of a whole document to a path, its option words, the
// PDF version argument of the writers, and shared helpers of the writers.
#ifndef VK_PDF_ENGINE_SAVE_H
#define VK_PDF_ENGINE_SAVE_H

#include <stddef.h>
#include <stdint.h>

#include "PdfEngineObjects.h"

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
}

namespace pdfengine {

// The save option words, in the order callers hand them over. The linked
// library's writer (and the linearised layout over it) has no object-stream,
// cross-reference-stream or continue-on-error form: those words are
// accepted and have no effect.
struct EngineSaveOptions {
  int32_t incremental;
  int32_t pretty;
  int32_t ascii;
  int32_t compress;
  int32_t compressImages;
  int32_t compressFonts;
  int32_t decompress;
  int32_t garbage;
  int32_t linearize;
  int32_t clean;
  int32_t sanitize;
  int32_t objectStreams;
  int32_t xrefStream;
  int32_t continueOnError;
  int32_t* errorCounter;
};

// Saves the document to path (null options: the library's defaults): 1,
// -13 without a document or path, -727 for an incremental save of a
// repaired document or with garbage collection or linearisation, -1490 when
// the output cannot be written, the linearised writer's statuses, other
// statuses from library errors. A plain file is written beside the target
// and renamed over it when complete, so a failure leaves no partial file
// (and the target as it was).
int SaveEngineDocument(fz_context* ctx, pdf_document* doc, const char* path, const EngineSaveOptions* options);

// An entry's context and document for a writer: the system-font loaders
// when asked, the document's regeneration marks forgotten before the drop.
struct WriterEntry : EntryDocument {
  bool fontsInstalled = false;
  // 1, or the loaders' status.
  int InstallFonts();
  // Open, the loaders, then the properties record written (null: none):
  // 1 or the first failure's status.
  int OpenWithProperties(PdfEngineFileObject* file, PdfEnginePasswordCallback password, void* user,
                         const PdfEngineDocumentProperties* properties);
  ~WriterEntry();
};

// The writers' version argument: 0 keeps the document's, 1-5 give 12, 13,
// 14, 14, 15, any other 15.
void ApplyVersionArgument(pdf_document* doc, int32_t version);

// Joins runs of small cross-reference subsections (from incremental
// updates) into one table per run, as the engine's loader does right after
// opening. Raises library errors; the tables are the library's allocations.
void merge_xref_subsections_all(fz_context* ctx, pdf_document* doc, int threshold);

}  // namespace pdfengine

#endif
