/*
 * Collects written bytes in one buffer and passes them on when it is full, to a redirected file or
 * to a host's record and callback. The base class owns the buffer and the file handle and does the
 * copying, while the two sinks decide what counts as open and where Flush sends the filled part.
 * Open has to succeed before Write, and Close sends what is left before it gives up file and
 * buffer.
 */
#include "VKDocCoreOutput.h"

#include <cstdint>
#include <cstring>

#include "vkkrn_memory.h"

namespace {
constexpr uint32_t kDefaultChunk = 32768;
constexpr int kOpenReadWriteCreateTruncate = 0x242;
constexpr int kOpenMode = 256;
}  // namespace

CVKDocCoreEditDocumentOutput::~CVKDocCoreEditDocumentOutput() {
  // Only releases: the sinks' own destructors have already flushed through Close, since a virtual
  // Flush can no longer reach them from here.
  CloseFile();
  FreeBuffer();
}

int CVKDocCoreEditDocumentOutput::ObtainBuffer(uint32_t capacity) {
  // Replaces buffer_ without freeing it, so callers first make sure that none is held.
  buffer_ = static_cast<uint8_t*>(V_LocalAlloc(capacity, 1, VK_SRC));
  if (!buffer_) return VK_ERR_NO_MEMORY;
  capacity_ = capacity;
  fill_ = 0;
  return VK_SUCCESS;
}

void CVKDocCoreEditDocumentOutput::FreeBuffer() {
  if (buffer_) V_LocalFree(buffer_, VK_SRC);
  buffer_ = nullptr;
  fill_ = 0;
}

int CVKDocCoreEditDocumentOutput::ReserveBuffer(uint32_t size) {
  if (buffer_) return VK_ERR_FILE_OPEN;
  return ObtainBuffer(size ? size : kDefaultChunk);
}

int CVKDocCoreEditDocumentOutput::OpenFile(const char* name) {
  file_ = V_RedirectedOpenA(name, kOpenReadWriteCreateTruncate, kOpenMode);
  if (file_ == VK_INVALID_RHANDLE || file_ == 0) {
    // Both failure values become one, so that comparing with VK_INVALID_RHANDLE is enough
    // everywhere else.
    file_ = VK_INVALID_RHANDLE;
    return VK_ERR_FILE_OPEN;
  }
  return VK_SUCCESS;
}

void CVKDocCoreEditDocumentOutput::CloseFile() {
  if (file_ != VK_INVALID_RHANDLE) V_RedirectedClose(file_);
  file_ = VK_INVALID_RHANDLE;
}

int CVKDocCoreEditDocumentOutput::WriteBufferToFile() {
  int32_t written = V_RedirectedWrite(file_, buffer_, static_cast<int32_t>(fill_));
  return written == static_cast<int32_t>(fill_) ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

int CVKDocCoreEditDocumentOutput::Write(const void* bytes, uint32_t length) {
  if (!IsOpen()) return VK_ERR_NO_OUTPUT;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (length > 0) {
    // A full buffer waits until another byte arrives. With a capacity of 4, a write of 10 bytes
    // flushes twice and leaves 2 bytes for the next Flush or Close.
    if (fill_ == capacity_) {
      int status = Flush();
      if (status <= 0) return status;
    }
    uint32_t count = capacity_ - fill_ < length ? capacity_ - fill_ : length;
    std::memcpy(buffer_ + fill_, p, count);
    fill_ += count;
    p += count;
    length -= count;
  }
  return VK_SUCCESS;
}

// ---- file sink ----

CVKDocCoreEditDocumentOutputFile::~CVKDocCoreEditDocumentOutputFile() { Close(); }

int CVKDocCoreEditDocumentOutputFile::Open(const void* target) {
  const char* name = static_cast<const char*>(target);
  if (!name) return VK_ERR_NULL_POINTER;
  if (buffer_) return VK_ERR_FILE_OPEN;
  VK_CHECK(ObtainBuffer(kDefaultChunk));
  int status = OpenFile(name);
  if (status != VK_SUCCESS) FreeBuffer();
  return status;
}

int CVKDocCoreEditDocumentOutputFile::Write(const void* bytes, uint32_t length) {
  if (!IsOpen() || !buffer_ || length < capacity_ / 2 || length > static_cast<uint32_t>(INT32_MAX))
    return CVKDocCoreEditDocumentOutput::Write(bytes, length);
  // Bytes buffered earlier must reach the file first, or the output would be out of order. With
  // the default buffer this path starts at 16384 bytes.
  VK_CHECK(Flush());
  const int32_t written = V_RedirectedWrite(file_, bytes, static_cast<int32_t>(length));
  return written == static_cast<int32_t>(length) ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

int CVKDocCoreEditDocumentOutputFile::Flush() {
  if (!IsOpen()) return VK_ERR_NO_OUTPUT;
  if (fill_ == 0) return VK_SUCCESS;
  VK_CHECK(WriteBufferToFile());
  fill_ = 0;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocumentOutputFile::Close() {
  if (!IsOpen()) {
    FreeBuffer();
    return VK_SUCCESS;
  }
  int status = Flush();
  // File and buffer are released even when the flush failed; its status is still what the caller
  // gets.
  CloseFile();
  FreeBuffer();
  return status;
}

// ---- callback sink ----

CVKDocCoreEditDocumentOutputCallback::~CVKDocCoreEditDocumentOutputCallback() { Close(); }

int CVKDocCoreEditDocumentOutputCallback::Open(const void* target) {
  auto* record = static_cast<DocCoreOutputRecord*>(const_cast<void*>(target));
  if (!record) return VK_ERR_NULL_POINTER;
  if (buffer_) return VK_ERR_FILE_OPEN;
  uint32_t capacity = static_cast<uint32_t>(record->ChunkSize);
  VK_CHECK(ObtainBuffer(capacity ? capacity : kDefaultChunk));
  if (record->OutputFile) {
    int status = OpenFile(record->OutputFile);
    if (status != VK_SUCCESS) {
      FreeBuffer();
      return status;
    }
  }
  // Set last, because IsOpen tests it: a failed Open leaves the sink closed. The record is
  // borrowed and must live until Close.
  record_ = record;
  record_->Delivered = 0;
  record_->ChunkLength = 0;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocumentOutputCallback::Flush() {
  if (!IsOpen()) return VK_ERR_NO_OUTPUT;
  if (fill_ == 0) return VK_SUCCESS;
  if (file_ != VK_INVALID_RHANDLE) {
    VK_CHECK(WriteBufferToFile());
  } else {
    // Points into the buffer that the next writes refill, so the host has to use or copy the bytes
    // during the callback.
    record_->Chunk = buffer_;
  }
  record_->ChunkLength = fill_;
  if (record_->Callback) {
    int status = record_->Callback(record_, record_->UserData, fill_);
    if (status <= 0) return status;
  }
  // Counted only once the callback has accepted the chunk. For chunks of 4, 4 and 2 bytes the
  // callback sees Delivered as 0, 4 and 8.
  record_->Delivered += fill_;
  fill_ = 0;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocumentOutputCallback::Close() {
  if (!IsOpen()) {
    FreeBuffer();
    return VK_SUCCESS;
  }
  int status = Flush();
  record_ = nullptr;
  CloseFile();
  FreeBuffer();
  return status;
}
