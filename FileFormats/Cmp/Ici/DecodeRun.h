/* The sequential decode run: after the header read, the rows of a frame one
 * band (one MCU row) at a time in the caller's pixel code. */
#ifndef VK_CMP_DECODERUN_H
#define VK_CMP_DECODERUN_H

#include <stdint.h>

struct DctCodec;

/* Converter layout, pixel code, MCU geometry and row bytes of the decode
 * side for the caller's pixel code (1-4, 10, 11). */
int32_t SelectLayout(DctCodec* codec, int32_t pixelCode);
/* Tables, converter and band buffers; 0, or -16 for frames this run does
 * not decode (progressive, lossless, several scans, four components). */
int32_t PrepareDecode(DctCodec* codec, int32_t pixelCode);
/* The next band: *rows its first row, *first its image row, *count its row
 * count (rows are RowBytes apart). 0 a band, 2 the last band, or a status;
 * a stream that ends early gives its last rows grey and DataEnded set. */
int32_t ReadRows(DctCodec* codec, uint8_t** rows, int32_t* first, int32_t* count, int32_t* rowBytes);
/* Frees what PrepareDecode allocated. */
void FinishDecode(DctCodec* codec);

#endif
