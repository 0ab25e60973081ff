// Shared constants and small helpers of the compound-file (OLE2) storage.
#ifndef VK_DOX_COMPOUND_FILE_TYPES_H
#define VK_DOX_COMPOUND_FILE_TYPES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "vkkrn_memory.h"

// Special sector numbers, compared as 32-bit values.
constexpr uint64_t kCfbFreeSect = 0xFFFFFFFFu;
constexpr uint64_t kCfbEndOfChain = 0xFFFFFFFEu;
constexpr uint64_t kCfbFatSect = 0xFFFFFFFDu;
constexpr uint64_t kCfbDifSect = 0xFFFFFFFCu;
constexpr uint64_t kCfbNoStream = 0xFFFFFFFFu;
constexpr uint64_t kCfbMaxRegularSector = 0xFFFFFFFAu;

constexpr size_t kCfbHeaderBytes = 512;
constexpr size_t kCfbDirEntryBytes = 128;
constexpr size_t kCfbHeaderFatSlots = 109;

// Outcome of the last open or create of a compound file.
enum class CfbResult : uint64_t {
  Ok = 0,
  OpenFailed = 1,
  NotCompound = 2,
  BadCompound = 3,
};

// Kind of document; selects the CLSID of the root entry when written.
enum class CfbDocKind : int32_t {
  None = 0,
  WordProcessing = 1,
  Spreadsheet = 2,
  Presentation = 3,
};

// The kernel's redirected-file handle.
using CfbIoHandle = VKRHANDLE;

// Bounds-checked little-endian reads over bytes that came from a file.
// Out-of-range reads yield 0 instead of touching memory past the end.
class CfbByteReader {
public:
  CfbByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint8_t U8(size_t offset) const { return offset < size_ ? data_[offset] : 0; }
  uint16_t U16(size_t offset) const {
    return Fits(offset, 2) ? static_cast<uint16_t>(data_[offset] | data_[offset + 1] << 8) : 0;
  }
  uint32_t U32(size_t offset) const {
    if (!Fits(offset, 4)) return 0;
    return static_cast<uint32_t>(data_[offset]) | static_cast<uint32_t>(data_[offset + 1]) << 8 |
           static_cast<uint32_t>(data_[offset + 2]) << 16 |
           static_cast<uint32_t>(data_[offset + 3]) << 24;
  }
  size_t size() const { return size_; }

private:
  bool Fits(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  const uint8_t* data_;
  size_t size_;
};

inline void CfbPutLe16(uint8_t* out, uint64_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
}

inline void CfbPutLe32(uint8_t* out, uint64_t value) {
  out[0] = static_cast<uint8_t>(value);
  out[1] = static_cast<uint8_t>(value >> 8);
  out[2] = static_cast<uint8_t>(value >> 16);
  out[3] = static_cast<uint8_t>(value >> 24);
}

#endif
