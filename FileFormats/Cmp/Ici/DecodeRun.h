/* The sequential decode run: after the header read, the rows of a frame one
 * band (one MCU row) at a time in the caller's pixel code, through
 * DctCodec::PrepareDecode and DctCodec::ReadRows. */
#ifndef VK_CMP_DECODERUN_H
#define VK_CMP_DECODERUN_H

#include <stdint.h>

struct DctCodec;

/* Converter layout, pixel code, MCU geometry and blocks per component of
 * the decode side for a pixel code (1-4, 10, 11). */
int32_t SelectDecodeLayout(DctCodec* codec, int32_t pixelCode);
/* Frees what PrepareDecode allocated (Close frees it too). */
void FinishDecode(DctCodec* codec);

#endif
