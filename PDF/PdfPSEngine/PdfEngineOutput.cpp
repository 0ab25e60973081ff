// Small output helpers of the engine: the callbacks of a library output over
// a redirected file, library buffers from bytes, a text comparator and the
// report of a failed pixel allocation.
#include "PdfEngineOutput.h"

#include <mupdf/fitz.h>
#include <strings.h>

#include "PdfAdaptations.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace pdfengine {

// Connects library outputs to a redirected file by carrying the integer handle in the output's
// opaque pointer and casting it back in the callbacks. NewRedirectedFileOutput installs these
// callbacks, which raise failed results as library errors and so need an enclosing fz_try. The
// buffer builder instead catches errors and answers null; the other helpers stand alone.
void engine_output_write(fz_context* ctx, void* handle, const void* bytes, size_t n) {
  if (n == 0) return;
  const int64_t put = V_RedirectedWriteBig(reinterpret_cast<VKRHANDLE>(handle), bytes, static_cast<int64_t>(n));
  // The comparison is signed, so a negative result counts as a short write too, just as 100 of 200
  // bytes would.
  if (put < static_cast<int64_t>(n)) {
    char message[96];
    snprintf(message, sizeof message, "Error writing file: %lld < %lld", static_cast<long long>(put),
             static_cast<long long>(n));
    v_pdf_throw_status(ctx, VK_ERR_FILE_WRITE, message);
  }
}

void engine_output_close(fz_context* ctx, void* handle) {
  const int result = V_RedirectedClose(reinterpret_cast<VKRHANDLE>(handle));
  if (result < 0) {
    char message[64];
    snprintf(message, sizeof message, "Error closing file: %d", result);
    v_pdf_throw_status(ctx, VK_ERR_INVALID_PARAMETER, message);
  }
}

int64_t engine_output_tell(fz_context* ctx, void* handle) {
  const int64_t at = V_RedirectedSeek(reinterpret_cast<VKRHANDLE>(handle), 0, VK_SEEK_CUR);
  if (at == -1) v_pdf_throw_status(ctx, VK_ERR_FILE_SEEK, "Error getting the current position");
  return at;
}

fz_output* NewRedirectedFileOutput(fz_context* ctx, intptr_t handle) {
  // Small writes gather in 8192 bytes first, so a write error can surface later, at a flush or
  // close. The null is the drop callback: dropping the output without closing it does not close
  // the handle.
  fz_output* out = fz_new_output(ctx, 8192, reinterpret_cast<void*>(handle), engine_output_write,
                                 engine_output_close, nullptr);
  out->tell = engine_output_tell;
  return out;
}

fz_buffer* buffer_from_bytes(fz_context* ctx, const void* bytes, size_t n) {
  fz_buffer* buffer = nullptr;
  fz_var(buffer);
  fz_try(ctx) {
    // A capacity of at least 1 gives empty input a real buffer of length 0, keeping null for
    // failure.
    buffer = fz_new_buffer(ctx, n ? n : 1);
    if (n) fz_append_data(ctx, buffer, bytes, n);
  }
  fz_catch(ctx) {
    fz_drop_buffer(ctx, buffer);
    buffer = nullptr;
  }
  return buffer;
}

int compare_text_nocase(const void* a, const void* b) {
  if (!a || !b) return 0;
  const char* left = *static_cast<const char* const*>(a);
  const char* right = *static_cast<const char* const*>(b);
  if (!left || !right) return 0;
  return strcasecmp(left, right);
}

int DoManageMemory5(size_t size) { return V_ManageMemory(VK_MEM_REPORT_FAILURE, static_cast<intptr_t>(size), 0); }

}  // namespace pdfengine
