/* The arithmetic (QM-coder) entropy decoder of sequential and progressive
 * DCT frames (SOF9, SOF10): the adaptive binary decoder over the codec's
 * byte window, the DC and AC statistics areas and the block decoders. */
#ifndef VK_CMP_ARITHMETICDECODE_H
#define VK_CMP_ARITHMETICDECODE_H

#include <stdint.h>

struct DctCodec;

struct ArithmeticDecoder {
  uint32_t code = 0;      // the code register: the 16 bits compared with the interval at 16-31
  uint32_t interval = 0;  // A
  int32_t bitsLeft = 0;   // bits of the last byte not yet shifted up
  // Each bin: bit 7 the more probable symbol, bits 0-6 the state.
  uint8_t dc[4][64] = {};
  uint8_t ac[4][256] = {};
  int32_t dcContext[4] = {};  // the statistics offset of the component's last DC difference
};

/* Statistics, DC contexts and the code register of a scan's start or of a
 * restart interval: the first two bytes are read. */
int32_t ArithmeticStart(DctCodec* codec, ArithmeticDecoder* d);
/* At the end of a restart interval: the interval's bytes the decoder did
 * not need are passed over up to the marker after them. */
int32_t ArithmeticEndInterval(DctCodec* codec);
/* One block of a sequential scan, or of a progressive first or refinement
 * scan (Ss, Se, Ah, Al of the codec's scan), for frame component ci; the
 * block is zig-zag ordered. -37 for data no coefficient can come from. */
int32_t ArithmeticDecodeSequential(DctCodec* codec, ArithmeticDecoder* d, int16_t* block, int32_t* predictor,
                                   int32_t ci);
int32_t ArithmeticDecodeFirst(DctCodec* codec, ArithmeticDecoder* d, int16_t* block, int32_t* predictor,
                              int32_t ci);
int32_t ArithmeticDecodeRefine(DctCodec* codec, ArithmeticDecoder* d, int16_t* block, int32_t ci);
/* The DAC segment in the codec's segment buffer: conditioning of the DC
 * tables (L, U) and AC tables (Kx). */
int32_t JpegParseDac(DctCodec* codec);
/* The conditioning every frame starts with (L 0, U 1, Kx 5). */
void ArithmeticDefaultConditioning(DctCodec* codec);

#endif
