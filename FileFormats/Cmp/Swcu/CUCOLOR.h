/* Decode colour conversion: the decoded blocks of one MCU into the caller's
 * pixel rows (grey, YCbCr with replicated chroma, RGB without transform),
 * with the fixed-point chroma tables and the dither matrix. */
#ifndef VK_CMP_CUCOLOR_H
#define VK_CMP_CUCOLOR_H

#include <stdint.h>

struct DctCodec;

/* Additions for a chroma value in quarter steps: blue (of Cb) and red (of
 * Cr) in 1/64 of a level with the rounding half in; green in 1/262144 of a
 * level, the two summed, shifted by 12 and added likewise. On whole levels
 * the sums round as the reference decoder's. */
struct ChromaTables {
  int16_t blue[1024];
  int16_t red[1024];
  int32_t greenCb[1024];
  int32_t greenCr[1024];
};
const ChromaTables& DecodeChromaTables();
extern const uint8_t kDitherMatrix[8][8];
/* The 16 colours of pixel code 10 (blue, green, red, 0). */
extern const uint8_t kStandardPalette16[16][4];

/* One MCU (blocks component after component, h x v each, row-major) into
 * McuHeightPx rows of McuWidthPx pixels of the codec's PixelCode. */
typedef void (*DecodeConverter)(const DctCodec* codec, const int32_t* blocks, uint8_t** rows);
/* The converter of the codec's ConvertLayout and Flags, or null when the
 * frame needs one this build does not have (four components, CIELab). */
DecodeConverter ChooseDecodeConverter(const DctCodec* codec);

void RowsFromBlocksGrey(const DctCodec* codec, const int32_t* blocks, uint8_t** rows);
void RowsFromBlocksYCbCr(const DctCodec* codec, const int32_t* blocks, uint8_t** rows);
void RowsFromBlocksRgb(const DctCodec* codec, const int32_t* blocks, uint8_t** rows);

#endif
