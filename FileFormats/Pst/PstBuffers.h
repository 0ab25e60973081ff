// Small byte buffers the message readers and writers share: zero-ended
// texts, plain buffers, byte blocks and the formatted append of a growable
// buffer. Memory comes from the kernel allocator.
#pragma once
#include <cstdint>

#include "DocWrt/AccountedBuffer.h"

// Text whose non-empty form ends with one zero byte that the length counts.
struct PstText {
  uint8_t* data = nullptr;
  uint64_t length = 0;
  PstText() = default;
  ~PstText() { Free(); }
  PstText(const PstText&) = delete;
  PstText& operator=(const PstText&) = delete;
  // length -1: up to the first zero byte. 1, or -1 when out of memory.
  int Append(const void* bytes, int64_t length);
  void Free();
};

// Its length is also its allocated size.
struct PlainBuffer {
  uint8_t* data = nullptr;
  uint64_t length = 0;
  PlainBuffer() = default;
  ~PlainBuffer() { Free(); }
  PlainBuffer(const PlainBuffer&) = delete;
  PlainBuffer& operator=(const PlainBuffer&) = delete;
  int Assign(const void* bytes, uint64_t length);
  void Free();
};

struct ByteBlock {
  uint8_t* data = nullptr;
  uint64_t capacity = 0;
};

// A growable buffer that remembers whether every formatted append fitted.
struct FormatGrowBuffer : AccountedBuffer {
  explicit FormatGrowBuffer(uint64_t step = 1024) : AccountedBuffer(step) {}
  int32_t success = 1;
  // 1, or 0 for a null format, an earlier failure or a failed growth.
  int AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// Moves the data and length of a growable buffer into a plain buffer.
void GrowBuffer_Detach(AccountedBuffer* buffer, PlainBuffer* out);
// The block's data with at least size bytes, or null when out of memory.
uint8_t* ByteBlock_Reserve(ByteBlock* block, uint64_t size, bool zeroFill);
void ByteBlock_Free(ByteBlock* block);
