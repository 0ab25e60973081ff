// A MOBI book is a Palm database of records: record 0 holds the PalmDOC and
// MOBI headers (and maybe EXTH), records 1..T the text, then images and
// auxiliary records. All numbers in the file are big-endian.
#ifndef VK_MOB_MOBIREADER_H
#define VK_MOB_MOBIREADER_H

#include <cstdint>

#include "HtmlPrepareTools.h"
#include "vkkrn_io.h"

enum MobiRecordKind : int32_t {
  kMobiUnknown = 0,
  kMobiHeader = 1,
  kMobiText = 2,
  kMobiHuff = 3,
  kMobiCdic = 4,
  kMobiImage = 5,
  kMobiCover = 6,
  kMobiThumbnail = 7,
  kMobiEnd = 8,
  kMobiIndx = 9,
  kMobiTagx = 10,
  kMobiFlis = 11,
  kMobiFcis = 12,
  kMobiSrcs = 13,
  kMobiIdxt = 14,
  kMobiOrdt = 15,
  kMobiDatp = 17,
};

struct MobiReader {
  uint16_t recordCount = 0;
  uint32_t* recordOffsets = nullptr;  // kernel blocks
  int32_t* recordKinds = nullptr;
  int32_t compression = 0;  // 1 none, 2 PalmDOC, 3 HUFF/CDIC
  uint16_t textRecordCount = 0;
  int32_t utf8 = 0;
  int32_t firstImageIndex = 0;
  int32_t imageCount = 0;
  uint32_t huffCdicCount = 0;
  int32_t exthPresent = 0;
  int32_t coverOffset = -1;
  int32_t thumbnailOffset = -1;
  uint32_t textLength = 0;  // as the header says
  uint32_t version = 0;     // the MOBI header's file version (8: KF8)
  uint64_t fileSize = 0;    // the end of the last record
  GrowBuffer text;
};

inline uint32_t MobiBe32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 | static_cast<uint32_t>(b[2]) << 8 | b[3];
}
inline uint16_t MobiBe16(const uint8_t* b) { return static_cast<uint16_t>(b[0] << 8 | b[1]); }

int MobiReader_ReadHeader(VKRHANDLE file, MobiReader* reader);
int MobiReader_ClassifyRecords(VKRHANDLE file, MobiReader* reader);
int MobiReader_DecompressText(VKRHANDLE file, MobiReader* reader);
// KF8 books (version 8) keep their style sheets as further flows of the
// text, listed by the FDST record and linked from the markup as
// "kindle:flow:N?mime=text/css": the text becomes its first flow with each
// such link replaced by a style element holding the flow. Other books, and
// books without a usable FDST record, stay as they are. 1 or -1.
int MobiReader_InlineStyleFlows(VKRHANDLE file, MobiReader* reader);
void MobiReader_Free(MobiReader* reader);
// Bytes of record i: up to the next record's offset (the file's end for the
// last), never past the file's end; 0 or less for records out of order.
int64_t MobiReader_RecordLength(const MobiReader* reader, uint32_t index);
// Reads length bytes at offset: 1, or -7 on a short read or failed seek.
int MobiReader_ReadAt(VKRHANDLE file, uint64_t offset, void* buffer, int64_t length);

int Decompress_CopyRecords(VKRHANDLE file, MobiReader* reader);
int Decompress_PalmDoc(VKRHANDLE file, MobiReader* reader);
int Decompress_HuffCdic(VKRHANDLE file, MobiReader* reader);
// One PalmDOC record into out (position *p, limit S); exposed for tests.
void Decompress_PalmDocRecord(const uint8_t* record, int64_t length, uint8_t* out, uint64_t* p,
                              uint64_t S);

#endif
