// A kernel bitmap seen as rows of 32-bit xRGB pixels: loads a rectangle
// into a tile buffer and stores it back converted to the bitmap's depth,
// colour order and palette, one row at a time and without allocating.
#ifndef VKDRW_BITMAPTARGET_H
#define VKDRW_BITMAPTARGET_H

#include <cstdint>
#include <vector>

#include "vkbitmap_handle.h"
#include "vkdrw_objects.h"

namespace vkdrw {

// Rows an opaque colour is written into directly: the bytes blending it
// through full coverage gives, without a coverage mask.
struct SolidSpans {
  uint8_t* row0 = nullptr;  // first byte of row 0
  int64_t rowStep = 0;      // bytes from one row to the next
  int32_t bytes = 0;        // per pixel: 3 or 4
  uint8_t pixel[4] = {};
  void Fill(int32_t x, int32_t y, int32_t w) const {
    uint8_t* p = row0 + y * rowStep + int64_t(x) * bytes;
    // Locals: stores through p could otherwise alias the colour.
    const uint8_t b0 = pixel[0], b1 = pixel[1], b2 = pixel[2], b3 = pixel[3];
    if (bytes == 3) {
      for (int32_t i = 0; i < w; ++i, p += 3) p[0] = b0, p[1] = b1, p[2] = b2;
    } else {
      for (int32_t i = 0; i < w; ++i, p += 4) p[0] = b0, p[1] = b1, p[2] = b2, p[3] = b3;
    }
  }
};

class BitmapTarget {
 public:
  // Checks the handle; returns a status (1 when it can be drawn into).
  static int32_t Check(const BITMAPHANDLE* bitmap);
  explicit BitmapTarget(BITMAPHANDLE* bitmap);

  int32_t Width() const { return bitmap_->Width; }
  int32_t Height() const { return bitmap_->Height; }
  // 32-bit bitmaps keep straight alpha (255 opaque); tiles are then ARGB.
  bool HasAlpha() const { return bitmap_->BitsPerPixel == 32; }

  // Rectangle (x, y, w, h) inside the bitmap <-> dst rows of `stride` pixels.
  // A store must lie inside the rectangle loaded last.
  void Load(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t* dst, int32_t stride);
  void Store(int32_t x, int32_t y, int32_t w, int32_t h, const uint32_t* src, int32_t stride);
  void Prefetch(int32_t x, int32_t y, int32_t w, int32_t h) const;
  // Blends a colour through 8-bit coverage into the rectangle, touching
  // only covered pixels. `spans`, when given, bound each row's nonzero
  // coverage as CoverageBlock24's do; `paddedCoverage` as there.
  void BlendMask(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* mask, int32_t stride,
                 const Color& color, const int32_t* spans = nullptr, int32_t spanShift = 0,
                 bool paddedCoverage = false);
  // One of a run of coverage blocks of one colour (a line's glyphs), as
  // BlendMask's arguments.
  struct MaskBlock {
    int32_t x, y, w, h;
    const uint8_t* mask;
    int32_t stride;
    const int32_t* spans;
    int32_t spanShift;
  };
  static constexpr size_t kMaxMaskBlocks = 64;
  // BlendMask of each block in turn (at most kMaxMaskBlocks), the colour
  // prepared once for all of them.
  void BlendMasks(const MaskBlock* blocks, size_t count, const Color& color, bool paddedCoverage);
  // False unless the colour is opaque and the depth one SolidSpans writes.
  bool SolidSpansFor(const Color& color, SolidSpans& out) const;

 private:
  uint8_t* Row(int32_t y) const;
  uint8_t NearestIndex(uint32_t rgb);
  void WriteIndex(uint8_t* row, int32_t px, uint8_t index) const;

  BITMAPHANDLE* bitmap_;
  uint32_t lut_[256];  // palette index -> xRGB
  int32_t lutSize_ = 0;
  // Pixels as loaded, so palettised stores only touch what drawing changed.
  std::vector<uint32_t> loaded_;
  int32_t loadedStride_ = 0, loadedX_ = 0, loadedY_ = 0;
  struct CacheEntry { uint32_t rgb; uint8_t index; bool valid; };
  std::vector<CacheEntry> nearest_;
};

// Converts one source row of any drawable depth to premultiplied ARGB32.
// Used by DrawImage; returns false for depths it cannot read.
bool ReadableDepth(int32_t bitsPerPixel);
void SourcePalette(const BITMAPHANDLE& bitmap, uint32_t lut[256]);

}  // namespace vkdrw

#endif
