/* Integer inverse DCT with dequantisation: 64 zig-zag coefficients and the
 * decoder table of BuildQuantDecoder give 64 values in natural order,
 * (sample - 128) x 256 for 8-bit and (sample - 2048) x 16 for 12-bit data. */
#ifndef VK_CMP_INVERSEDCT_H
#define VK_CMP_INVERSEDCT_H

#include <stdint.h>

void InverseDct8(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable);
void InverseDct12(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable);

#endif
