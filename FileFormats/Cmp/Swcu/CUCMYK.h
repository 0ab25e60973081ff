/* Decode colour for four-component (CMYK, YCCK) and CIELab frames, built in
 * or through the colour-converter library, and the ICC transform of an
 * embedded profile applied to delivered 24-bit rows. */
#ifndef VK_CMP_CUCMYK_H
#define VK_CMP_CUCMYK_H

#include <stdint.h>

#include "Swcu/CUCOLOR.h"

struct DctCodec;

/* The codec's APP2 hook: appends the profile bytes of an "ICC_PROFILE"
 * segment to IccProfile; -1 when the buffer cannot grow. */
int32_t CmpCollectIccChunk(DctCodec* codec, int32_t marker, int32_t length, const uint8_t* payload,
                           int32_t resync);

struct IccTransform {
  void* Handle;    // null when none
  int32_t Status;  // 1 working, else the first failing code
};

/* flag non-zero -918; no profile 2; library not bound -807; a profile that
 * is not RGB 2; else V_ClrInitA's answer (1 success). */
int32_t PrepareIccTransform(IccTransform* transform, int32_t flag, const void* profile, uint32_t size);
/* Converts one row of 3-byte pixels in place while the status is 1. */
void ApplyIccTransform(IccTransform* transform, uint8_t* row, int32_t width, int32_t bytesPerPixel);

/* The decode run's library set-up when Flags2 0x10 is set: the CIELab or
 * CMYK converter, else the ICC transform (whose answer goes to
 * IccOpenStatus and never fails the run). 0 or a negative status. */
int32_t OpenDecodeColourConverters(DctCodec* codec);
/* The embedded RGB profile's transform for a lossless frame, whose rows
 * take no other converter (as OpenDecodeColourConverters records it). */
int32_t OpenLosslessIccTransform(DctCodec* codec);
/* Frees the CMYK/CIELab handle (the ICC transform lives until
 * ReleaseIccTransform). */
void ReleaseDecodeColourConverter(DctCodec* codec);
void ReleaseIccTransform(DctCodec* codec);

/* Four-component and CIELab frames into pixel codes 3 and 4 (CIELab grey
 * into code 1); null for the other codes. */
DecodeConverter ChooseFourComponentConverter(const DctCodec* codec);
DecodeConverter ChooseLabConverter(const DctCodec* codec);

/* The built-in CIELab levels of one pixel (B, G, R out) and of grey L. */
void LabPixelToBgr(const DctCodec* codec, int32_t l, int32_t a, int32_t b, uint8_t* bgr);
int32_t LabGreyLevel(int32_t l);

#endif
