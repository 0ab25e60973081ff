// The walk over a container's child records that the document and text
// readers share.
#ifndef VK_PPT_RECORD_WALK_H
#define VK_PPT_RECORD_WALK_H

#include <cstdint>

#include "CompoundFileStream.h"
#include "PptPresentation.h"
#include "vkstatus.h"

// Reads the records from the stream's place to end, each within end: visit
// (header, the record's end) reads from the record's data, and the walk goes
// on at the record's end, then stops at end. -7 when a place passes the stream.
template <typename Visit>
int32_t PptPrser_ForEachChild(CfbStream* s, uint64_t end, Visit&& visit) {
  int32_t status;
  while (CfbStream_Tell(s) + 8 <= end) {
    PptRecordHeader h;
    if ((status = PptPrser_ReadHeader(s, &h)) != VK_SUCCESS) return status;
    const uint64_t childEnd = CfbStream_Tell(s) + h.recLen;
    if (childEnd > end) return VK_ERR_FILE_READ;
    if ((status = visit(h, childEnd)) != VK_SUCCESS) return status;
    if (childEnd > CfbStream::Size(s)) return VK_ERR_FILE_READ;
    CfbStream_Seek(s, childEnd);
  }
  if (end > CfbStream::Size(s)) return VK_ERR_FILE_READ;
  CfbStream_Seek(s, end);
  return VK_SUCCESS;
}

#endif
