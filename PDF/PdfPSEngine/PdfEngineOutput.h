// Output helpers of the engine.
#ifndef VK_PDF_ENGINE_OUTPUT_H
#define VK_PDF_ENGINE_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

#include <mupdf/fitz/buffer.h>
#include <mupdf/fitz/output.h>

namespace pdfengine {

// Output callbacks over a redirected handle: a short write raises -5, a
// failed close -13, a failed tell -4 (statuses kept with the error).
void engine_output_write(fz_context* ctx, void* handle, const void* bytes, size_t n);
void engine_output_close(fz_context* ctx, void* handle);
int64_t engine_output_tell(fz_context* ctx, void* handle);
// A library output writing to the handle, which closing the output closes.
fz_output* NewRedirectedFileOutput(fz_context* ctx, intptr_t handle);
// A new buffer holding a copy of the bytes, or null when the library fails.
fz_buffer* buffer_from_bytes(fz_context* ctx, const void* bytes, size_t n);
// strcasecmp of the texts two pointers point to; 0 when either is null.
int compare_text_nocase(const void* a, const void* b);
int DoManageMemory5(size_t size);

}  // namespace pdfengine

#endif
