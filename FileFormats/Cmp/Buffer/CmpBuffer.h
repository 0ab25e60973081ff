/* Memory-buffer load and save, incremental compression and the TIFF codec
 * binding of the CMP plug-in. */
#ifndef VK_CMP_CMPBUFFER_H
#define VK_CMP_CMPBUFFER_H

#include <stdint.h>

#include "vkbitmap.h"
#include "vkfil.h"

/* The 40-byte BITMAPINFOHEADER fltSaveBuffer reads. */
#pragma pack(push, 1)
struct CmpBitmapInfoHeader {
  uint32_t biSize;
  int32_t biWidth;
  int32_t biHeight;
  uint16_t biPlanes;
  uint16_t biBitCount;
  uint32_t biCompression;
  uint32_t biSizeImage;
  int32_t biXPelsPerMeter;
  int32_t biYPelsPerMeter;
  uint32_t biClrUsed;
  uint32_t biClrImportant;
};
#pragma pack(pop)
static_assert(sizeof(CmpBitmapInfoHeader) == 40, "BITMAPINFOHEADER is 40 bytes");

/* The caller's description of a frame-form CMP stream: each frame starts
 * with its length (header kind 16) or with the 8-byte frame header of
 * length, field flags, mode and quality factor (kind 32); the scrambled
 * entropy-coded data of one baseline scan follow, coded with the tables the
 * quality factor gives. Two-field modes (0x80) hold a frame per field, the
 * height being the whole frame's. Little-endian, 20 bytes. */
#pragma pack(push, 1)
struct CmpFrameDescriptor {
  uint32_t Size;  // at least 20
  uint32_t Width;
  int32_t Height;
  uint16_t Reserved;
  uint16_t Quality;
  uint8_t Mode;        // as the CMP header's: 0x60 grey, 0x00 4:2:2, 0x20 4:4:4, 0x10 4:2:0
  uint8_t HeaderKind;  // 16 or 32
  uint8_t FormatParameters[2];
};
#pragma pack(pop)
static_assert(sizeof(CmpFrameDescriptor) == 20, "the frame descriptor is 20 bytes");

typedef int (*CmpCompressOutput)(const BITMAPHANDLE* image, uint8_t* buffer, uint64_t count, uint64_t user);

/* Start record of an incremental compression (caller-owned). */
struct CmpCompressStart {
  const BITMAPHANDLE* Image;  // width, height, bits per pixel, view perspective, order, resolution
  CmpCompressOutput Output;
  uint64_t InputBufferSize;
  uint64_t OutputBufferSize;
  uint8_t* OutputBuffer;
  uint32_t Kind;     // 0 CMP, 1 JPEG 4:4:4, 3 4:2:0, 5 4:2:2; 2, 4, 6 JPEG in TIFF
  uint32_t Quality;  // in and out
  uint64_t OutputUser;
  uint64_t TiffIfdPosition;
  void* Handle;  // out
  uint64_t CodecUser;
  const FilterSaveOptions* Options;
};

struct CmpCompressRecord {
  const uint8_t* Input;
  void* Handle;
};

/* Where fltLoadBufferBands hands a band: count packed rows from row first
 * (top-down); a status other than VK_SUCCESS stops the decode with it. */
typedef int (*CmpBandOutput)(void* user, const uint8_t* rows, int32_t first, int32_t count);

extern "C" {
int fltLoadBuffer(const uint8_t* stream, int64_t streamSize, uint8_t* pixels, int32_t format, int32_t width,
                  int32_t height, int32_t bitsPerPixel, const CmpFrameDescriptor* frame, uint32_t flags);
/* The pixels fltLoadBuffer decodes from a JPEG stream of exactly width x
 * height (format 0, a top-down buffer, no fields), handed out band by band
 * as they are decoded; the same flags. -16 for streams it cannot hand out
 * once each top to bottom (CMP streams, other sizes before any band; a
 * progressive stream's early pass after bands). With the tolerant flag
 * *passedOver (may be null) gets the first damage the decode went on over,
 * -7 for data that ended early, 0 for none: what the same decode without
 * the flag would have failed with. */
int fltLoadBufferBands(const uint8_t* stream, int64_t streamSize, int32_t width, int32_t height,
                       int32_t bitsPerPixel, uint32_t flags, CmpBandOutput output, void* user, int32_t* passedOver);
int fltSaveBuffer(const uint8_t* pixels, const CmpBitmapInfoHeader* header, uint8_t* output, uint64_t* size,
                  int32_t quality, uint32_t flags, int32_t format, const uint8_t* rowSource, int32_t rowCount);
int fltStartCompressBufferCMP(CmpCompressStart* start);
int fltCompressBufferCMP(CmpCompressRecord* record);
int fltEndCompressBufferCMP(void** handle);
}

/* The TIFF plug-in's region functions, bound at run time. */
int32_t BindTifCodec();
void UnbindTifCodec();
int32_t CallTifLoadRegion(void* a, void* b, void* c);
int32_t CallTifSaveRegion(void* a, void* b, void* c, void* d, void* e);

#endif
