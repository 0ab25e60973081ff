// Reader of the sfnt header, the collection header and one face's table
// directory, over a font file or a private copy of a font buffer.
#ifndef VK_DOCWRT_TTF_TTFPARSER_H
#define VK_DOCWRT_TTF_TTFPARSER_H

#include <cstdint>
#include <cstring>

#include "DocWrt/AccountedBuffer.h"
#include "vkkrn_memory.h"

struct TtfTableRecord {
  uint32_t tag;  // the four tag bytes in file order
  uint32_t checkSum;
  uint32_t offset;
  uint32_t length;
};
static_assert(sizeof(TtfTableRecord) == 16, "table record");

inline uint32_t TtfTag(const char* text) {
  uint32_t tag;
  std::memcpy(&tag, text, 4);
  return tag;
}

class TtfParser {
 public:
  AccountedBuffer buffer;
  VKRHANDLE file = VK_INVALID_RHANDLE;
  int64_t fileSize = 0;
  int32_t isCollection = 0;
  int32_t faceIndex = 0;
  int32_t faceCount = 0;
  AccountedArray<uint32_t> faceOffsets;
  uint32_t faceOffset = 0;
  AccountedArray<TtfTableRecord> records;

  ~TtfParser() { Clear(); }
  int OpenFile(const char* path, int32_t face);
  int OpenBuffer(const uint8_t* data, uint64_t length, int32_t face);
  int ReadDirectory();
  // Bytes read, the table's length for a null buffer, 0 for a missing table.
  int64_t ReadTable(uint32_t tag, uint32_t offset, void* out, uint32_t length) const;
  const TtfTableRecord* FindRecord(uint32_t tag) const;
  void Clear();
  bool HasSource() const { return buffer.length != 0 || file != VK_INVALID_RHANDLE; }

 private:
  int ReadFileAt(int64_t position, void* out, int32_t count) const;
  int64_t SourceSize() const { return buffer.length ? static_cast<int64_t>(buffer.length) : fileSize; }
};

#endif
