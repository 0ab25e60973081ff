// A block of 8-bit coverage blended into 24-bit pixels: the colour mixed in
// by coverage x alpha / 255, each byte rounded as dst + (src - dst) * a / 255.
#ifndef VKDRW_COVERAGEROWS_H
#define VKDRW_COVERAGEROWS_H

#include <cstddef>
#include <cstdint>

namespace vkdrw {

struct CoverageBlock24 {
  uint8_t* first;     // leftmost pixel of the block's first row
  int64_t rowStep;    // bytes from one row to the next (negative bottom-up)
  const uint8_t* coverage;
  int32_t coverageStride;  // 0 repeats one coverage row
  int32_t width, height;
  // Optional, per block row: the coverage columns [first, end) outside
  // which the row is all zero, counted from `spanShift` columns left of the
  // block (a clipped glyph keeps its image's spans). Only the inside is
  // blended; the result is the same.
  const int32_t* spans = nullptr;
  int32_t spanShift = 0;
  // Sixteen bytes can be read from the coverage of any pixel of the block
  // (a padded image); the bytes past a row are read but never used.
  bool paddedCoverage = false;
};

// `c0..c2` are the colour's bytes in memory order, `alpha` its opacity.
// Touches only the block's pixels.
void BlendCoverage24(const CoverageBlock24& block, uint8_t c0, uint8_t c1, uint8_t c2, uint32_t alpha);
// The blocks one after another, as BlendCoverage24 of each in turn; the
// colour's vectors are made once for all of them.
void BlendCoverage24Many(const CoverageBlock24* blocks, size_t count, uint8_t c0, uint8_t c1, uint8_t c2,
                         uint32_t alpha);
// The same one pixel at a time; what the vector form must equal byte for byte.
void BlendCoverage24Scalar(const CoverageBlock24& block, uint8_t c0, uint8_t c1, uint8_t c2, uint32_t alpha);

}  // namespace vkdrw

#endif
