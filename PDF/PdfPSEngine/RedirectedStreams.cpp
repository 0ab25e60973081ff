// Library streams and outputs over redirected PDF file handles, so that
// memory redirections and host-redirected files reach the library. Errors
// of the redirected calls carry their status to the engine's caller.
#include <mupdf/fitz.h>

#include <cstdio>

#include "PdfAdaptations.h"
#include "vkpdf.h"
#include "vkstatus.h"

namespace redirected_streams_detail {

// Wraps a redirected file handle as an fz_stream or fz_output by filling the library's callback
// slots with functions that forward to the V_PdfFileRedirected calls. Each wrapper carries a small
// heap state with the handle and a flag saying whether the wrapper must close it. Reads go a
// buffer at a time through the stream's rp and wp pointers, and writes arrive from the library's
// own output buffer. A negative result from read, write or seek is thrown as a status through
// ThrowRedirectedStatus. The drop callback frees the state.
constexpr int kReadBufferSize = 2048;
constexpr int kOutputBufferSize = 8192;

struct RedirectedReadState {
  intptr_t handle;
  bool ownsHandle;
  unsigned char buffer[kReadBufferSize];
};

[[noreturn]] void ThrowRedirectedStatus(fz_context* ctx, const char* call, int64_t status) {
  char message[96];
  snprintf(message, sizeof message, "%s failed %d", call, static_cast<int>(status));
  v_pdf_throw_status(ctx, static_cast<int>(status), message);
}

// Refill callback, called once rp has reached wp. It hands out the first byte itself, so after a
// read of 2048 bytes 2047 remain between rp and wp.
int NextFromHandle(fz_context* ctx, fz_stream* stm, size_t) {
  auto* state = static_cast<RedirectedReadState*>(stm->state);
  const int64_t got = V_PdfFileRedirectedReadBig(state->handle, state->buffer, kReadBufferSize);
  if (got < 0) ThrowRedirectedStatus(ctx, "V_PdfFileRedirectedReadBig", got);
  if (got == 0) return EOF;
  stm->rp = state->buffer;
  stm->wp = state->buffer + got;
  // The library takes pos as the file offset of wp, not of rp, so it grows by the whole block
  // read.
  stm->pos += got;
  return *stm->rp++;
}

void SeekHandleStream(fz_context* ctx, fz_stream* stm, int64_t offset, int whence) {
  auto* state = static_cast<RedirectedReadState*>(stm->state);
  const int64_t at = V_PdfFileRedirectedSeek(state->handle, offset, whence);
  if (at < 0) ThrowRedirectedStatus(ctx, "V_PdfFileRedirectedSeek", at);
  stm->pos = at;
  // Emptying the buffer forces the next read to refill from the new offset; bytes kept from the
  // old place would be served as if they stood at the new one.
  stm->rp = stm->wp = state->buffer;
}

void DropHandleStream(fz_context* ctx, void* opaque) {
  auto* state = static_cast<RedirectedReadState*>(opaque);
  if (state->ownsHandle) V_PdfFileRedirectedClose(state->handle);
  fz_free(ctx, state);
}

struct RedirectedOutputState {
  intptr_t handle;
  bool ownsHandle;
  bool closed;
};

void WriteToHandle(fz_context* ctx, void* opaque, const void* data, size_t n) {
  if (n == 0) return;
  auto* state = static_cast<RedirectedOutputState*>(opaque);
  const int64_t put = V_PdfFileRedirectedWriteBig(state->handle, data, static_cast<int64_t>(n));
  if (put < 0) ThrowRedirectedStatus(ctx, "V_PdfFileRedirectedWriteBig", put);
  // A short write is a failure too, but its count is not a status, so it goes out as a generic
  // error.
  if (put < static_cast<int64_t>(n))
    fz_throw(ctx, FZ_ERROR_GENERIC, "V_PdfFileRedirectedWriteBig failed %d", static_cast<int>(put));
}

void SeekOutputHandle(fz_context* ctx, void* opaque, int64_t offset, int whence) {
  auto* state = static_cast<RedirectedOutputState*>(opaque);
  const int64_t at = V_PdfFileRedirectedSeek(state->handle, offset, whence);
  if (at < 0) ThrowRedirectedStatus(ctx, "V_PdfFileRedirectedSeek", at);
}

int64_t TellOutputHandle(fz_context* ctx, void* opaque) {
  auto* state = static_cast<RedirectedOutputState*>(opaque);
  // A seek by zero from the current position moves nothing and returns the offset.
  const int64_t at = V_PdfFileRedirectedSeek(state->handle, 0, SEEK_CUR);
  if (at < 0) ThrowRedirectedStatus(ctx, "V_PdfFileRedirectedSeek(V_SEEK_CUR)", at);
  return at;
}

// Installed only for an owned handle; a failing close is not an error.
void CloseOutputHandle(fz_context*, void* opaque) {
  auto* state = static_cast<RedirectedOutputState*>(opaque);
  if (!state->closed) V_PdfFileRedirectedClose(state->handle);
  // Marks the handle as given back, so DropOutputHandle does not close it a second time.
  state->closed = true;
}

// An output dropped without being closed still gives its owned handle back.
void DropOutputHandle(fz_context* ctx, void* opaque) {
  auto* state = static_cast<RedirectedOutputState*>(opaque);
  if (state->ownsHandle && !state->closed) V_PdfFileRedirectedClose(state->handle);
  fz_free(ctx, state);
}

// The written file read back from its start; the output keeps the handle.
fz_stream* OutputAsStream(fz_context* ctx, void* opaque) {
  auto* state = static_cast<RedirectedOutputState*>(opaque);
  // The stream shares the handle and its file position with the output, so reading moves the place
  // where the next write lands.
  SeekOutputHandle(ctx, opaque, 0, SEEK_SET);
  return v_pdf_open_redirected_stream(ctx, state->handle, 0);
}

}  // namespace redirected_streams_detail

// When this throws, the handle has not been closed, even with ownsHandle set, so it stays with the
// caller.
fz_stream* v_pdf_open_redirected_stream(fz_context* ctx, intptr_t handle, int ownsHandle) {
  using namespace redirected_streams_detail;
  if (handle == -1) fz_throw(ctx, FZ_ERROR_GENERIC, "no redirected file handle");
  auto* state = fz_malloc_struct(ctx, RedirectedReadState);
  state->handle = handle;
  state->ownsHandle = ownsHandle != 0;
  fz_stream* stm = nullptr;
  // The drop function is set only once the stream exists, so the state is
  // freed exactly once whichever way the constructor fails.
  fz_try(ctx) { stm = fz_new_stream(ctx, state, NextFromHandle, nullptr); }
  fz_catch(ctx) {
    fz_free(ctx, state);
    fz_rethrow(ctx);
  }
  stm->drop = DropHandleStream;
  stm->seek = SeekHandleStream;
  return stm;
}

fz_output* v_pdf_new_redirected_output(fz_context* ctx, intptr_t handle, int ownsHandle) {
  using namespace redirected_streams_detail;
  if (handle == -1) fz_throw(ctx, FZ_ERROR_GENERIC, "no redirected file handle");
  auto* state = fz_malloc_struct(ctx, RedirectedOutputState);
  state->handle = handle;
  state->ownsHandle = ownsHandle != 0;
  fz_output* out = nullptr;
  fz_try(ctx) {
    // As with the stream, no drop function is passed here, so a failure leaves the state to the
    // catch below.
    out = fz_new_output(ctx, kOutputBufferSize, state, WriteToHandle, ownsHandle ? CloseOutputHandle : nullptr,
                        nullptr);
  }
  fz_catch(ctx) {
    fz_free(ctx, state);
    fz_rethrow(ctx);
  }
  out->drop = DropOutputHandle;
  out->seek = SeekOutputHandle;
  out->tell = TellOutputHandle;
  out->as_stream = OutputAsStream;
  return out;
}
