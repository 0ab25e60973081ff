/*
 * Keeps a growable byte buffer in a heap block with its length and capacity. Appending a byte or a
 * string goes through pdfwrt_memBufAppend, which grows the block in steps and writes a zero after
 * the last byte. If reallocation fails, the content travels through a temporary file. Append
 * returns 0 for success, but pdfwrt_memBufSave returns 1. A pointer from pdfwrt_memBufGet should
 * not be kept across an append or a destroy, since either may free the block.
 */
#include "PdfMemBuf.h"

#include <cstring>

#include "vkkrn.h"
#include "vkstatus.h"

namespace {

constexpr uint64_t kTwoMiB = 0x200000;
constexpr uint64_t kLinearLimit = 100000000;
constexpr uint64_t kLargeStep = 0x3200000;
constexpr int kTempKind = 2;
constexpr int kOpenCreateTruncRw = 0x8242;  // O_LARGEFILE | O_TRUNC | O_CREAT | O_RDWR
constexpr int kOpenCreateTruncW = 0x8241;  // the same, write only
constexpr int kPermOwnerRw = 0600;

// Leaves the struct usable: the null data pointer makes the next append allocate afresh.
void Empty(pdfwrtMemBuf* s) {
  if (s->data) V_LocalFree(s->data, __LINE__, __FILE__);
  s->data = nullptr;
  s->length = 0;
  s->capacity = 0;
}

// Doubles below 2 MiB, then adds 2 MiB up to 100,000,000 bytes and 50 MiB beyond: from 0x200000, a
// need of 0x200001 gives 0x400000.
uint64_t GrownCapacity(uint64_t capacity, uint64_t needed) {
  if (capacity == 0) capacity = kPdfMemBufInitial;
  while (capacity < needed) {
    if (capacity < kTwoMiB)
      capacity *= 2;
    else if (capacity <= kLinearLimit)
      capacity += kTwoMiB;
    else
      capacity += kLargeStep;
  }
  return capacity;
}

// A handle of -1 is ignored and a closed one is set to -1, so a call after a failed open or a
// second call does nothing.
void CloseByKind(int kind, VKRHANDLE* handle) {
  if (*handle == -1) return;
  if (kind >= 0 && kind <= 2)
    V_RedirectedClose(*handle);
  else if (kind == 3)
    V_OsClose(*handle, 0);
  else
    return;
  *handle = -1;
}

// The reallocation failed: move the bytes through a temporary file so the old
// block is released before the larger one is taken.
int SpillAndGrow(pdfwrtMemBuf* s, uint64_t wanted) {
  // Returns 0 on success. Without a temporary name the buffer is still intact; a later failure
  // empties it, since its block may already be gone.
  char name[VK_MAX_PATH + 64] = {};
  int rc = V_GetTempFileNameA(name, "bmp");
  if (rc != 1) return rc;
  VKRHANDLE h = V_RedirectedTempFileOpenA(name, kOpenCreateTruncRw, kPermOwnerRw);
  int status = 0;
  if (h == -1 || h == 0) {
    status = VK_ERR_FILE_CREATE;
    h = -1;
  } else if (V_RedirectedTempFileWriteBig(h, s->data, s->length) != s->length) {
    status = V_OsGetLastError(VK_ERR_FILE_WRITE);
  }
  const int32_t length = s->length;
  if (status == 0) {
    V_LocalFree(s->data, __LINE__, __FILE__);
    s->data = nullptr;
    uint64_t capacity = wanted;
    char* block = static_cast<char*>(V_LocalAlloc(capacity, 1, __LINE__, __FILE__));
    if (!block) {
      // If the larger size fails, the old size is taken so that the content can at least be read
      // back; the caller then checks whether it suffices.
      capacity = s->capacity;
      block = static_cast<char*>(V_LocalAlloc(capacity, 1, __LINE__, __FILE__));
    }
    if (!block) {
      status = VK_ERR_NO_MEMORY;
    } else {
      s->data = block;
      s->capacity = capacity;
      if (V_RedirectedTempFileSeek(h, 0, VK_SEEK_SET) != 0 ||
          V_RedirectedTempFileReadBig(h, block, length) != length)
        status = VK_ERR_FILE_READ;
    }
  }
  CloseByKind(kTempKind, &h);
  V_DeleteTempFileA(name);
  if (status != 0) {
    Empty(s);
    return status;
  }
  s->length = length;
  return 0;
}

}  // namespace

pdfwrtMemBuf* pdfwrt_memBufCreate() {
  auto* s = static_cast<pdfwrtMemBuf*>(V_LocalAllocInit(1, sizeof(pdfwrtMemBuf), __LINE__, __FILE__));
  if (!s) return nullptr;
  s->data = static_cast<char*>(V_LocalAlloc(kPdfMemBufInitial, 1, __LINE__, __FILE__));
  if (!s->data) {
    V_LocalFree(s, __LINE__, __FILE__);
    return nullptr;
  }
  s->magic = kPdfMemBufMagic;
  s->data[0] = 0;
  s->capacity = kPdfMemBufInitial;
  return s;
}

// Keeps the block and its capacity for reuse.
void pdfwrt_memBufReset(pdfwrtMemBuf* s) {
  if (!s) return;
  s->length = 0;
  if (s->data) s->data[0] = 0;
}

void pdfwrt_memBufDestroy(pdfwrtMemBuf* s) {
  if (!s) return;
  Empty(s);
  V_LocalFree(s, __LINE__, __FILE__);
}

void pdfwrt_memBufGet(const pdfwrtMemBuf* s, char** data, int32_t* length, uint64_t* capacity) {
  if (data) *data = s ? s->data : nullptr;
  if (length) *length = s ? s->length : 0;
  if (capacity) *capacity = s ? s->capacity : 0;
}

int pdfwrt_memBufAppend(pdfwrtMemBuf* s, const void* bytes, uint64_t count) {
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // One byte more than the content, for the closing zero.
  const uint64_t needed = static_cast<uint64_t>(s->length) + count + 1;
  // The length is a 32-bit count: refuse what it cannot hold.
  if (needed > 0x7FFFFFFFull) return VK_ERR_NO_MEMORY;
  if (!s->data) {
    const uint64_t capacity = GrownCapacity(0, needed);
    s->data = static_cast<char*>(V_LocalAlloc(capacity, 1, __LINE__, __FILE__));
    if (!s->data) {
      s->length = 0;
      s->capacity = 0;
      return VK_ERR_NO_MEMORY;
    }
    s->capacity = capacity;
    s->length = 0;
  } else if (needed > s->capacity) {
    const uint64_t capacity = GrownCapacity(s->capacity, needed);
    char* grown = static_cast<char*>(V_LocalRealloc(s->data, capacity, __LINE__, __FILE__));
    if (grown) {
      s->data = grown;
      s->capacity = capacity;
    } else {
      int rc = SpillAndGrow(s, capacity);
      if (rc != 0) return rc;
      if (needed > s->capacity) {
        Empty(s);
        return VK_ERR_NO_MEMORY;
      }
    }
  }
  // memcpy must not get a null pointer even for 0 bytes, which is what an append of null text
  // would pass.
  if (count) std::memcpy(s->data + s->length, bytes, count);
  s->length += static_cast<int32_t>(count);
  s->data[s->length] = 0;
  return 0;
}

int pdfwrt_memBufAppendByte(int byte, pdfwrtMemBuf* s) {
  const char c = static_cast<char>(byte);
  pdfwrt_memBufAppend(s, &c, 1);
  return 1;
}

int pdfwrt_memBufAppendString(const char* text, pdfwrtMemBuf* s) {
  const size_t n = text ? std::strlen(text) : 0;
  pdfwrt_memBufAppend(s, text, n);
  return static_cast<int>(n);
}

int pdfwrt_memBufSave(const pdfwrtMemBuf* s, const char* path) {
  if (!s || !path) return VK_ERR_INVALID_PARAMETER;
  // A document, not a private scratch file: the umask decides its mode.
  VKRHANDLE h = V_RedirectedOpenA(path, kOpenCreateTruncW, 0666);
  if (h == -1 || h == 0) return V_OsGetLastError(VK_ERR_FILE_CREATE);
  int64_t written = s->length ? V_RedirectedWriteBig(h, s->data, s->length) : 0;
  int rc = 1;
  if (written != s->length) rc = V_OsGetLastError(VK_ERR_FILE_WRITE);
  // Write errors can surface at close, so its result counts too; an earlier error is kept.
  if (V_RedirectedClose(h) != VK_SUCCESS && rc == 1) rc = V_OsGetLastError(VK_ERR_FILE_WRITE);
  return rc;
}
