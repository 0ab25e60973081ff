/*
 * Reads the redirected file through a window: position says where the next byte comes from and
 * remaining how many may still be read. The read functions take their bytes from the read-ahead
 * buffer, which Fill renews, and keep those two fields in step. CallMacroStream saves both and
 * points them at a macro body; once that body is used up, ReturnFromMacro puts them back, one
 * level per call. OpenPageStream has to come first, as it sets the handle. PackBitsEncode stands
 * apart and uses no stream state.
 */
#include "PclStream.h"

#include <cstring>

#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Fills the read-ahead buffer from the current position; false at the end or
// on a failed seek or read.
bool Fill(PclStream* s) {
  // Each refill seeks first, so the handle may have been moved by others since the last one. A
  // failed seek keeps the old buffer, a failed read empties it.
  if (V_RedirectedSeek(s->handle, s->position, VK_SEEK_SET) != s->position) return false;
  const int32_t got = V_RedirectedRead(s->handle, s->buffer, static_cast<int32_t>(sizeof s->buffer));
  s->bufferStart = s->position;
  s->bufferLength = got > 0 ? got : 0;
  return got > 0;
}

bool Buffered(const PclStream* s) {
  return s->position >= s->bufferStart && s->position < s->bufferStart + s->bufferLength;
}

}  // namespace

int OpenPageStream(PclStream* s, VKRHANDLE handle, int64_t start) {
  s->handle = handle;
  // Must come before the memset, which would wipe the only pointer to the saved outer frames.
  CloseMacroFrames(s);
  std::memset(&s->frame, 0, sizeof s->frame);
  // Bytes buffered from an earlier file must not be served for this one; with length 0 Buffered is
  // false until the next Fill.
  s->bufferLength = 0;
  const int64_t end = V_RedirectedSeek(handle, 0, VK_SEEK_END);
  if (end >= 0) s->streamEnd = end;
  if (start >= 0 && start < s->streamEnd) {
    s->remaining = s->streamEnd - start;
    s->position = start;
  } else {
    s->remaining = s->streamEnd;
    s->position = 0;
  }
  return VK_SUCCESS;
}

int ReadStreamByte(PclStream* s, uint8_t* out) {
  if (s->remaining <= 0) return VK_ERR_END_OF_DATA;
  s->lastPosition = s->position;
  if (!Buffered(s) && !Fill(s)) {
    // At the end of the file the window is closed too, so that a macro whose length runs past the
    // file can still be left through ReturnFromMacro.
    if (s->position >= s->streamEnd) s->remaining = 0;
    return VK_ERR_END_OF_DATA;
  }
  *out = s->buffer[s->position - s->bufferStart];
  ++s->position;
  --s->remaining;
  return VK_SUCCESS;
}

void UnreadStreamByte(PclStream* s) {
  if (s->position > 0) --s->position;
  ++s->remaining;
}

int ReadStreamBlock(PclStream* s, void* buffer, int64_t count) {
  if (count <= 0) return VK_SUCCESS;
  if (s->remaining <= 0) return VK_ERR_END_OF_DATA;
  // With 40 bytes remaining, a count of 100 copies 40, moves past them and still returns
  // VK_ERR_END_OF_DATA.
  const int64_t want = count < s->remaining ? count : s->remaining;
  auto* dst = static_cast<uint8_t*>(buffer);
  int64_t done = 0;
  while (done < want) {
    if (!Buffered(s) && !Fill(s)) break;
    const int64_t avail = s->bufferStart + s->bufferLength - s->position;
    const int64_t n = avail < want - done ? avail : want - done;
    // A null buffer is allowed: the bytes are passed over but not kept.
    if (dst) std::memcpy(dst + done, s->buffer + (s->position - s->bufferStart), static_cast<size_t>(n));
    s->position += n;
    done += n;
  }
  s->remaining -= done;
  return done == count ? VK_SUCCESS : VK_ERR_END_OF_DATA;
}

int ReadStreamUntil(PclStream* s, uint8_t stop, std::string* out, bool* ink) {
  for (;;) {
    if (s->remaining <= 0) return VK_ERR_END_OF_DATA;
    s->lastPosition = s->position;
    if (!Buffered(s) && !Fill(s)) {
      if (s->position >= s->streamEnd) s->remaining = 0;
      return VK_ERR_END_OF_DATA;
    }
    const uint8_t* p = s->buffer + (s->position - s->bufferStart);
    int64_t avail = s->bufferStart + s->bufferLength - s->position;
    // The buffer may hold bytes beyond the window; without this cap a stop byte behind the macro
    // body would be found.
    if (avail > s->remaining) avail = s->remaining;
    const auto* hit = static_cast<const uint8_t*>(std::memchr(p, stop, static_cast<size_t>(avail)));
    const int64_t n = hit ? hit - p : avail;
    for (int64_t i = 0; i < n && !*ink; ++i) *ink = p[i] > ' ';
    if (out) out->append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    s->position += n;
    s->remaining -= n;
    if (hit) {
      s->lastPosition = s->position;
      return VK_SUCCESS;
    }
  }
}

int SkipStreamBytes(PclStream* s, int64_t count) {
  if (count <= 0) return VK_SUCCESS;
  if (s->remaining <= 0) return VK_ERR_END_OF_DATA;
  // Past the data without reading it: the count is bounded by what remains.
  const int64_t n = count < s->remaining ? count : s->remaining;
  const int64_t fileLeft = s->streamEnd - s->position;
  // With count 400, remaining 500 and only 100 bytes left in the file, step is 100, remaining
  // drops to 0 and the call reports the end of the data.
  const int64_t step = n < fileLeft ? n : (fileLeft > 0 ? fileLeft : 0);
  s->position += step;
  s->remaining -= step;
  if (step < n) s->remaining = 0;
  return step == count ? VK_SUCCESS : VK_ERR_END_OF_DATA;
}

int SetStreamPosition(PclStream* s, int64_t position) {
  if (position < 0) return VK_ERR_FILE_SEEK;
  s->position = position;
  // Measured to the end of the file. A position beyond it makes remaining negative, which the
  // readers treat as end of data.
  s->remaining = s->streamEnd - position;
  return VK_SUCCESS;
}

int64_t StreamPosition(const PclStream* s) { return s->position; }

int CallMacroStream(PclStream* s, int32_t macroId, int64_t start, int64_t length, const uint64_t* environment) {
  if (macroId == 0) return VK_ERR_INVALID_PARAMETER;
  if (start < 0) return VK_ERR_FILE_SEEK;
  // A call from inside a macro moves the current frame to the heap, with its own outer link, so
  // the frames form a list from innermost to outermost. Allocating before any field changes leaves
  // the stream intact on failure.
  if (s->frame.macroId != 0) {
    auto* outer = static_cast<PclMacroFrame*>(V_LocalAlloc(1, sizeof(PclMacroFrame), VK_SRC));
    if (!outer) return VK_ERR_NO_MEMORY;
    std::memcpy(outer, &s->frame, sizeof *outer);
    s->frame.outer = outer;
  }
  s->frame.macroId = macroId;
  s->frame.windowStart = start;
  s->frame.windowLength = length;
  s->frame.savedRemaining = s->remaining;
  s->frame.returnPosition = s->position;
  if (environment) {
    s->frame.environmentSaved = 1;
    std::memcpy(s->frame.environment, environment, sizeof s->frame.environment);
  } else {
    s->frame.environmentSaved = 0;
    std::memset(s->frame.environment, 0, sizeof s->frame.environment);
  }
  s->position = start;
  s->remaining = length;
  return VK_SUCCESS;
}

int ReturnFromMacro(PclStream* s, uint64_t* environment) {
  // Returns 1 only when a window was left. The outer window may be used up as well, so a caller
  // has to ask again.
  if (s->remaining > 0 || s->frame.macroId == 0) return 0;
  s->position = s->frame.returnPosition;
  if (s->frame.environmentSaved && environment)
    std::memcpy(environment, s->frame.environment, sizeof s->frame.environment);
  s->remaining = s->frame.savedRemaining;
  if (PclMacroFrame* outer = s->frame.outer) {
    std::memcpy(&s->frame, outer, sizeof s->frame);
    V_LocalFree(outer, VK_SRC);
  } else {
    std::memset(&s->frame, 0, sizeof s->frame);
  }
  return 1;
}

void CloseMacroFrames(PclStream* s) {
  PclMacroFrame* f = s->frame.outer;
  while (f) {
    PclMacroFrame* next = f->outer;
    V_LocalFree(f, VK_SRC);
    f = next;
  }
  s->frame.outer = nullptr;
  s->frame.macroId = 0;
}

int PackBitsEncode(const uint8_t* in, int32_t count, uint8_t** out, int32_t* outLength) {
  if (!out || !outLength) return VK_ERR_NULL_POINTER;
  *outLength = 0;
  if (count <= 0) return VK_SUCCESS;
  // Enough for the worst case: each pass writes at most one header byte more than it consumes, and
  // consumes at least one.
  auto* o = static_cast<uint8_t*>(V_LocalAlloc(1, static_cast<size_t>(count) * 2 + 1, VK_SRC));
  if (!o) return VK_ERR_NO_MEMORY;
  *out = o;
  int32_t n = 0;
  int32_t i = 0;
  while (i < count) {
    int32_t run = 1;
    while (i + run < count && run < 128 && in[i + run] == in[i]) ++run;
    // The bytes A A A B C become FE A 01 B C: a run of 3 has the header 1 - 3 = -2, a literal of 2
    // the header 1. Runs stop at 128 because the header -128 means no operation in PackBits.
    if (run >= 2) {
      o[n++] = static_cast<uint8_t>(1 - run);
      o[n++] = in[i];
      i += run;
      continue;
    }
    // Literal: up to the first equal adjacent pair, at most 127 bytes.
    int32_t len = 1;
    while (i + len < count && len < 127 && !(i + len + 1 < count && in[i + len] == in[i + len + 1])) ++len;
    o[n++] = static_cast<uint8_t>(len - 1);
    std::memcpy(o + n, in + i, static_cast<size_t>(len));
    n += len;
    i += len;
  }
  *outLength = n;
  return VK_SUCCESS;
}
