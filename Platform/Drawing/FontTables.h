// Reading the sfnt tables a face needs, through one bounds-checked reader,
// and rebuilding a stand-alone font for one face of a collection.
#ifndef VKDRW_FONTTABLES_H
#define VKDRW_FONTTABLES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vkdrw {

struct Face;

// Fills metrics, family name and style of a face from its tables.
void ReadFaceTables(Face& face);
// The 4-byte tag of a GetFontData table number, 0 for "whole font".
uint32_t FontTableTag(uint32_t table);
// Bytes of one table of the face (empty when absent).
std::vector<uint8_t> FontTableBytes(const Face& face, uint32_t tag);
// The face as a stand-alone sfnt: the file itself for a single-face file,
// else the face's tables under a new offset table.
bool StandaloneFont(const Face& face, std::vector<uint8_t>& out);

// Big-endian reader over bytes that never reads past the end.
class BeReader {
 public:
  BeReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Has(size_t offset, size_t count) const { return offset <= size_ && count <= size_ - offset; }
  uint16_t U16(size_t offset) const {
    return Has(offset, 2) ? uint16_t(data_[offset] << 8 | data_[offset + 1]) : 0;
  }
  int16_t S16(size_t offset) const { return int16_t(U16(offset)); }
  uint32_t U32(size_t offset) const {
    return Has(offset, 4) ? uint32_t(data_[offset]) << 24 | uint32_t(data_[offset + 1]) << 16 |
                                uint32_t(data_[offset + 2]) << 8 | data_[offset + 3]
                          : 0;
  }
  const uint8_t* At(size_t offset) const { return data_ + offset; }
  size_t Size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace vkdrw

#endif
