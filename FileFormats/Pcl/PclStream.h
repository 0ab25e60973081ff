// The PCL stream reader over the host's redirected file: a count of the
// bytes still readable in the current window, so that a macro body can be
// read as a window of the file and the reader returns to its caller after.
// Bytes come through a read-ahead buffer; positions stay exact.
#ifndef VK_PCL_PCLSTREAM_H
#define VK_PCL_PCLSTREAM_H

#include <cstdint>
#include <string>

#include "vkkrn_io.h"

struct PclMacroFrame {
  int32_t macroId;
  int64_t windowStart, windowLength;
  int64_t returnPosition;
  int64_t savedRemaining;
  int32_t environmentSaved;
  uint64_t environment[67];
  PclMacroFrame* outer;
};

struct PclStream {
  VKRHANDLE handle = 0;
  int64_t remaining = 0;
  int64_t streamEnd = 0;
  int64_t lastPosition = 0;
  PclMacroFrame frame{};  // macroId 0 outside macros
  // Read-ahead: buffer holds the file bytes [bufferStart, bufferStart + bufferLength).
  int64_t position = 0;
  int64_t bufferStart = 0;
  int32_t bufferLength = 0;
  uint8_t buffer[8192];
};

int OpenPageStream(PclStream* s, VKRHANDLE handle, int64_t start);
int ReadStreamByte(PclStream* s, uint8_t* out);
void UnreadStreamByte(PclStream* s);
int ReadStreamBlock(PclStream* s, void* buffer, int64_t count);
// Reads up to the next stop byte (left unread) or the window's end, appending
// to out when given; *ink becomes true once a byte above space is passed.
int ReadStreamUntil(PclStream* s, uint8_t stop, std::string* out, bool* ink);
// Passes over count bytes (as ReadStreamBlock without keeping them).
int SkipStreamBytes(PclStream* s, int64_t count);
int SetStreamPosition(PclStream* s, int64_t position);
int64_t StreamPosition(const PclStream* s);
int CallMacroStream(PclStream* s, int32_t macroId, int64_t start, int64_t length, const uint64_t* environment);
int ReturnFromMacro(PclStream* s, uint64_t* environment);
void CloseMacroFrames(PclStream* s);

// TIFF PackBits (PCL compression 2); *out is V_LocalAlloc'ed for the caller.
int PackBitsEncode(const uint8_t* in, int32_t count, uint8_t** out, int32_t* outLength);

#endif
