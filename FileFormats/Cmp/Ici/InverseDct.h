/* Integer DCTs. The inverse with dequantisation: 64 zig-zag coefficients and the
 * decoder table of BuildQuantDecoder give 64 values in natural order,
 * (sample - 128) x 256 for 8-bit and (sample - 2048) x 16 for 12-bit data. */
#ifndef VK_CMP_INVERSEDCT_H
#define VK_CMP_INVERSEDCT_H

#include <stdint.h>

void InverseDct8(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable);
void InverseDct12(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable);
/* The same in, samples out exactly as the reference decoder's accurate
 * integer method gives them (its rounding and its range limiting), on whole
 * sample levels. */
void InverseDctExact8(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable);
void InverseDctExact12(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable);
/* InverseDctExact8 of coefficients in natural order, as the sequential
 * decoder leaves them. */
void InverseDctExact8Natural(const int16_t* coefficients, int32_t* output, const int32_t* decoderTable);
/* The forward transform and quantisation: 64 encoder samples in natural order
 * ((sample - 128) x 128, or (sample - 2048) x 8 with the wide flag) and the
 * encoder table of BuildQuantEncoder give 64 coefficients in zig-zag order. */
void ForwardDctQuantise(const int32_t* input, int32_t* output, const uint32_t* encoderTable, int32_t wide);

#endif
