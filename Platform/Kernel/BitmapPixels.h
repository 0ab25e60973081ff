// Whole-row conversion between stored pixels of any depth and working rows
// of B,G,R,A channels (8 or 16 bits each), and nearest-colour matching
// against a palette.
#ifndef VKKRN_BITMAPPIXELS_H
#define VKKRN_BITMAPPIXELS_H

#include <cstdint>
#include <memory>
#include <vector>
#include "BitmapCore.h"

namespace vkimg {

// What a row's bytes mean.
struct PixelFormat {
  int bpp = 24;
  int order = VK_ORDER_BGR;
  bool gray16 = false;
  const VK_RGBQUAD* palette = nullptr;  // 2^bpp entries for indexed depths
};
PixelFormat FormatOf(const BITMAPHANDLE& b);

// Finds the closest palette entry (squared RGB distance, lowest index on a
// tie). Remembers recent answers; exact and fast for ordered grey ramps.
class PaletteMatcher {
 public:
  // remember: keep a table of answers (worth its set-up for whole rows, not
  // for one pixel).
  PaletteMatcher(const VK_RGBQUAD* palette, int count, bool remember = true);
  int Nearest(uint8_t r, uint8_t g, uint8_t b);

 private:
  int Search(uint8_t r, uint8_t g, uint8_t b) const;
  const VK_RGBQUAD* palette_;
  int count_;
  int rampLevels_ = 0;  // > 0 when the palette is the ordered grey ramp
  std::vector<uint32_t> cache_;  // key << 8 | index, key = rgb + 1
  uint32_t lastKey_ = 0;         // the last colour asked for (0: none)
  int lastIndex_ = 0;
};

// True when the palette is the ordered grey ramp of count entries.
bool IsGrayRamp(const VK_RGBQUAD* palette, int count);

// count pixels from column x0 of row into out as B,G,R,A bytes.
void ReadBGRA8(const PixelFormat& f, const uint8_t* row, int64_t x0, int64_t count, uint8_t* out);
// count B,G,R,A pixels into row from column x0. matcher: required for
// indexed depths (built on f.palette).
void WriteBGRA8(const PixelFormat& f, PaletteMatcher* matcher, const uint8_t* in, int64_t count, uint8_t* row,
                int64_t x0);
// The same with 16-bit channels (full precision for 48/64 bits and grey 16).
void ReadBGRA16(const PixelFormat& f, const uint8_t* row, int64_t x0, int64_t count, uint16_t* out);
void WriteBGRA16(const PixelFormat& f, PaletteMatcher* matcher, const uint16_t* in, int64_t count, uint8_t* row,
                 int64_t x0);

// Luminance of 8-bit B,G,R, rounded.
inline uint8_t Luma8(uint32_t b, uint32_t g, uint32_t r) {
  return static_cast<uint8_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}
inline uint16_t Luma16(uint64_t b, uint64_t g, uint64_t r) {
  return static_cast<uint16_t>((r * 299 + g * 587 + b * 114 + 500) / 1000);
}

// Raw stored value for a COLORREF colour (VK_PALETTEINDEX honoured for
// indexed depths) with the given alpha.
uint64_t RawFromColor(const PixelFormat& f, PaletteMatcher* matcher, uint32_t colour, uint8_t alpha);
// COLORREF of a raw stored value.
uint32_t ColorFromRaw(const PixelFormat& f, uint64_t raw);

// Reads whole stored rows as working rows and writes them back, owning the
// row buffers and the palette matcher of a bitmap.
class RowConverter {
 public:
  explicit RowConverter(const BITMAPHANDLE& b);
  const PixelFormat& Format() const { return format_; }
  // Working row of width pixels for stored row y (valid until next Read).
  uint8_t* Read(int64_t y);
  uint8_t* Read(int64_t y, int64_t x0, int64_t count);
  void Write(int64_t y, const uint8_t* bgra, int64_t x0, int64_t count);
  PaletteMatcher* Matcher() { return matcher_.get(); }

 private:
  const BITMAPHANDLE& b_;
  PixelFormat format_;
  std::vector<uint8_t> work_;
  std::unique_ptr<PaletteMatcher> matcher_;
};

}  // namespace vkimg

#endif
