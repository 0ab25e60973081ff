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
/* The inverse transform and colour conversion of MCUs [first, end) of a
 * sequential band (coefficients MCU after MCU, in the order the band decoder
 * leaves them; lost MCUs painted) into the band's rows;
 * samples (640 values) and scratchRows (32 rows of 136 bytes) belong to the
 * converting thread. */
int32_t ConvertBand(DctCodec* codec, const int16_t* coefficients, const uint8_t* lost, int64_t bandRow,
                        int64_t first, int64_t end, uint8_t** bandRows, int32_t* samples, uint8_t** scratchRows);
/* Whether the rows ReadRows gave last are those of the image's final pass
 * (a progressive decode may deliver the image several times). */
bool DecodeLastPass(DctCodec* codec);
/* Every scan of a frame prepared through the coefficient store (progressive,
 * or Flags kDctFlagMultiScan) decoded into it: MCU after MCU, zig-zag
 * quantised blocks; no pixels. The store stays the run's. */
int32_t DecodeAllCoefficients(DctCodec* codec, struct HugeMemory** store);
/* Frees what PrepareDecode allocated (Close frees it too). */
void FinishDecode(DctCodec* codec);

#endif
