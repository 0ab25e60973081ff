/* The JPEG marker reader: frame, tables, first scan, restart interval and
 * application segments into the codec context. */
#ifndef VK_CMP_JFIFREAD_H
#define VK_CMP_JFIFREAD_H

#include <stdint.h>

struct DctCodec;

enum : uint32_t {
  kScanStateBit0 = 0x1,
  kScanComplete = 0x2,
};

int32_t JpegReadHeaders(DctCodec* codec, int32_t strict);
int32_t JpegReadTables(DctCodec* codec, int64_t position, int64_t length, int32_t* seenBits);
int32_t JpegReadEmbeddedMarkers(DctCodec* codec);
int32_t JpegParseSof(DctCodec* codec, int32_t check);
int32_t JpegParseSos(DctCodec* codec);
int32_t JpegParseDht(DctCodec* codec);
int32_t JpegParseDqt(DctCodec* codec);
int32_t JpegParseDri(DctCodec* codec, int32_t* field);
int32_t JpegFindMarker(DctCodec* codec, int32_t byteLimit, int32_t marker);
int32_t JpegResetComponentIds(DctCodec* codec);
int32_t JpegResync(DctCodec* codec);

#endif
