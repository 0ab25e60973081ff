/*
 * Holds the memory handling of the byte buffers, which take their storage from the kernel
 * allocator and release it there. New memory is obtained before the old is given up, so a failed
 * allocation leaves the previous contents in place. A formatted append that fails also blocks the
 * later ones through a flag kept in the buffer.
 */
#include "PstBuffers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "vkkrn_memory.h"
#include "vkstatus.h"

int PstText::Append(const void* bytes, int64_t n) {
  if (!bytes) n = 0;
  // A negative n measures the bytes up to their first zero.
  const uint64_t add = n < 0 ? strlen(static_cast<const char*>(bytes)) : static_cast<uint64_t>(n);
  uint64_t old = length;
  if (old > 0 && data[old - 1] == 0) --old;  // the counted zero comes back at the end
  if (add == 0 && old == length) return VK_SUCCESS;
  auto* grown = static_cast<uint8_t*>(V_LocalRealloc(data, old + add + 1, VK_SRC));
  if (!grown) return VK_ERR_NO_MEMORY;
  data = grown;
  if (add) memcpy(data + old, bytes, add);
  length = old + add;
  // Adds the closing zero unless the new bytes brought one. Appending "cd" to "ab" (length 3 with
  // its zero) writes at offset 2 and ends with length 5.
  if (length == 0 || data[length - 1] != 0) data[length++] = 0;
  return VK_SUCCESS;
}

void PstText::Free() {
  if (data) V_LocalFree(data, VK_SRC);
  data = nullptr;
  length = 0;
}

int PlainBuffer::Assign(const void* bytes, uint64_t n) {
  if (n == 0) {
    length = 0;
    return VK_SUCCESS;
  }
  if (!bytes) return VK_ERR_NULL_POINTER;
  // Assigning nothing sets the length to 0 but keeps the memory, so the next non-empty call comes
  // through here and replaces it.
  if (n > length || !data) {
    // The source may lie inside the old data: copy before letting it go.
    auto* fresh = static_cast<uint8_t*>(V_LocalAlloc(n, 1, VK_SRC));
    if (!fresh) return VK_ERR_NO_MEMORY;
    memcpy(fresh, bytes, n);
    if (data) V_LocalFree(data, VK_SRC);
    data = fresh;
  } else {
    memmove(data, bytes, n);
  }
  length = n;
  return VK_SUCCESS;
}

void PlainBuffer::Free() {
  if (data) V_LocalFree(data, VK_SRC);
  data = nullptr;
  length = 0;
}

int FormatGrowBuffer::AppendFormat(const char* format, ...) {
  if (!format || !success) return 0;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // The first pass only measures. For "%d" with 42, n is 2 and three more bytes are reserved; the
  // length then grows by 2, leaving the zero uncounted.
  if (n < 0 || Reserve(length + static_cast<uint64_t>(n) + 1) != VK_SUCCESS) {
    va_end(again);
    success = 0;
    return 0;
  }
  vsnprintf(reinterpret_cast<char*>(Bytes()) + length, static_cast<size_t>(n) + 1, format, again);
  va_end(again);
  length += static_cast<uint64_t>(n);
  success = 1;
  return 1;
}

void GrowBuffer_Detach(AccountedBuffer* buffer, PlainBuffer* out) {
  if (!buffer || !out) return;
  out->Free();
  // The size is read before Detach gives the memory away.
  const uint64_t n = buffer->Size();
  out->data = static_cast<uint8_t*>(buffer->Detach());
  out->length = out->data ? n : 0;
}

uint8_t* ByteBlock_Reserve(ByteBlock* block, uint64_t size, bool zeroFill) {
  if (!block) return nullptr;
  if (block->data && block->capacity >= size) return block->data;
  auto* grown = static_cast<uint8_t*>(V_LocalRealloc(block->data, size ? size : 1, VK_SRC));
  if (!grown) return nullptr;
  // Clears just the part beyond the old capacity, so the earlier contents survive.
  if (zeroFill && size > block->capacity) memset(grown + block->capacity, 0, size - block->capacity);
  block->data = grown;
  block->capacity = size;
  return grown;
}

void ByteBlock_Free(ByteBlock* block) {
  if (!block) return;
  if (block->data) V_LocalFree(block->data, VK_SRC);
  block->data = nullptr;
  block->capacity = 0;
}
