// Row and pixel access, and page-to-bitmap coordinate conversion.
#include <algorithm>
#include "BitmapGeometry.h"
#include "BitmapPixels.h"

using namespace vkimg;

namespace {

// Reads and writes rows, parts of rows and single pixels, and converts page coordinates to stored
// ones. Each pixel call validates the handle and position first, then either copies bytes directly
// or goes through the bit-level helpers when pixels do not start on a byte. Transfers return the
// number of bytes moved, or a status when they fail. The coordinate calls need only a described
// bitmap, not one with pixels, and work in 64 bits until the result is stored.
bool RowInside(const BITMAPHANDLE& b, int32_t row) { return row >= 0 && row < b.Height; }

// Bytes a whole-row transfer from row moves (cut at the bitmap's end), or a
// negative status.
int RowBytes(const BITMAPHANDLE* b, const uint8_t* buffer, int32_t row, uint32_t bytes) {
  const int status = CheckPixels(b);
  if (status != VK_SUCCESS) return status;
  if (!buffer || bytes == 0) return VK_ERR_INVALID_PARAMETER;
  if (!RowInside(*b, row)) return VK_ERR_BAD_POSITION;
  // A transfer may run on into the following rows. With 100 rows of 300 bytes, a request for 1000
  // bytes from row 98 is cut to 600, the two rows that remain.
  const int64_t available = static_cast<int64_t>(b->Height - row) * b->BytesPerLine;
  // INT32_MAX is among the limits because the byte count shares an int return value with the
  // negative statuses.
  return static_cast<int>(std::min<int64_t>({static_cast<int64_t>(bytes), available, INT32_MAX}));
}

// Shifts count bits starting at bit position bitOffset of src to bit 0 of
// dst (MSB first), byte by byte.
void ExtractBits(const uint8_t* src, int64_t bitOffset, uint8_t* dst, int64_t bytes, int64_t availableBits) {
  const int shift = static_cast<int>(bitOffset & 7);
  const uint8_t* p = src + (bitOffset >> 3);
  const int64_t availableBytes = (availableBits + 7) / 8;
  for (int64_t i = 0; i < bytes; ++i) {
    // Each output byte joins the low bits of one source byte with the high bits of the next.
    // Starting at bit 3, the first output byte is p[0] shifted left by 3 with the top 3 bits of
    // p[1] behind it.
    const unsigned hi = i < availableBytes ? p[i] : 0;
    // The next byte is read only if the row's pixels reach into it, which keeps the last step from
    // reading past the row. At shift 0 lo is moved out by 8 bits and adds nothing.
    const unsigned lo = (i + 1) * 8 < availableBits + shift ? p[i + 1] : 0;
    dst[i] = static_cast<uint8_t>((hi << shift | lo >> (8 - shift)) & 0xFF);
  }
}

}  // namespace

VK_API(int) V_IntAccessBitmap(pBITMAPHANDLE bitmap, uint32_t flags) {
  (void)flags;
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  // Page threads may open the same bitmap at once.
  __atomic_add_fetch(&bitmap->AccessCount, 1, __ATOMIC_RELAXED);
  return VK_SUCCESS;
}

VK_API(int) V_IntReleaseBitmap(pBITMAPHANDLE bitmap, uint32_t flags, int status) {
  (void)flags;
  if (!bitmap || bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return status;
  int32_t count = __atomic_load_n(&bitmap->AccessCount, __ATOMIC_RELAXED);
  // The weak exchange may fail, and then reloads count, so the loop tests again for zero. An extra
  // release therefore leaves the counter at 0 and never makes it negative.
  while (count > 0 &&
         !__atomic_compare_exchange_n(&bitmap->AccessCount, &count, count - 1, true, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
  }
  // The caller's status is handed back untouched, even for an invalid handle, so a function can
  // end by returning this call.
  return status;
}

VK_API(int) V_GetBitmapRow(const BITMAPHANDLE* bitmap, uint8_t* buffer, int32_t row, uint32_t bytes) {
  const int n = RowBytes(bitmap, buffer, row, bytes);
  // A zero or negative n is a status and must not reach memcpy as a size.
  if (n > 0) std::memcpy(buffer, RowPtr(*bitmap, row), static_cast<size_t>(n));
  return n;
}

VK_API(int) V_PutBitmapRow(pBITMAPHANDLE bitmap, const uint8_t* buffer, int32_t row, uint32_t bytes) {
  const int n = RowBytes(bitmap, buffer, row, bytes);
  if (n > 0) std::memcpy(RowPtr(*bitmap, row), buffer, static_cast<size_t>(n));
  return n;
}

VK_API(int) V_GetBitmapRowCol(const BITMAPHANDLE* bitmap, uint8_t* buffer, int32_t row, int32_t col, uint32_t bytes) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!buffer || bytes == 0) return VK_ERR_INVALID_PARAMETER;
  if (!RowInside(*bitmap, row) || col < 0 || col >= bitmap->Width) return VK_ERR_BAD_POSITION;
  const int bpp = bitmap->BitsPerPixel;
  const int64_t bitOffset = static_cast<int64_t>(col) * bpp;
  const int64_t availableBits = static_cast<int64_t>(bitmap->Width) * bpp - bitOffset;
  // Five pixels at 4 bits, read from column 1, leave 16 bits, so at most 2 bytes are delivered
  // however many were asked for.
  const int64_t n = std::min<int64_t>(bytes, (availableBits + 7) / 8);
  ExtractBits(RowPtr(*bitmap, row), bitOffset, buffer, n, availableBits);
  return static_cast<int>(n);
}

VK_API(int) V_PutBitmapRowCol(pBITMAPHANDLE bitmap, const uint8_t* buffer, int32_t row, int32_t col, uint32_t bytes) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!buffer || bytes == 0) return VK_ERR_INVALID_PARAMETER;
  if (!RowInside(*bitmap, row) || col < 0 || col >= bitmap->Width) return VK_ERR_BAD_POSITION;
  const int bpp = bitmap->BitsPerPixel;
  // Whole pixels only: the bytes given, cut at the row's end.
  const int64_t pixels = std::min<int64_t>(static_cast<int64_t>(bytes) * 8 / bpp, bitmap->Width - col);
  // Fewer bytes than one pixel needs is an error: 2 bytes at 24 bits give 16 / 24, which is 0
  // pixels.
  if (pixels <= 0) return VK_ERR_INVALID_PARAMETER;
  CopyPixels(buffer, 0, RowPtr(*bitmap, row), col, pixels, bpp);
  // Reports the bytes used, not those offered: 7 bytes at 24 bits hold 2 whole pixels, so the
  // result is 6.
  return static_cast<int>((pixels * bpp + 7) / 8);
}

VK_API(int32_t) V_GetPixelColor(const BITMAPHANDLE* bitmap, int32_t row, int32_t col) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!RowInside(*bitmap, row) || col < 0 || col >= bitmap->Width) return VK_ERR_BAD_POSITION;
  const PixelFormat f = FormatOf(*bitmap);
  const uint8_t* p = RowPtr(*bitmap, row);
  // Callers ask pixel by pixel: the common depths are read in place.
  if (f.bpp <= 8 && f.palette) {
    const VK_RGBQUAD& q = f.palette[f.bpp == 8 ? p[col] : GetRaw(p, f.bpp, col)];
    // Red sits in the lowest byte whatever the stored order: red 255, green 128, blue 0 gives
    // 0x0080FF.
    return static_cast<int32_t>(q.rgbRed | q.rgbGreen << 8 | q.rgbBlue << 16);
  }
  if (f.bpp == 24) {
    p += static_cast<int64_t>(col) * 3;
    return f.order == VK_ORDER_BGR ? static_cast<int32_t>(p[2] | p[1] << 8 | p[0] << 16)
                                   : static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16);
  }
  // Takes the remaining depths, and also indexed bitmaps that have no palette.
  return static_cast<int32_t>(ColorFromRaw(f, GetRaw(p, f.bpp, col)));
}

VK_API(int) V_PutPixelColor(pBITMAPHANDLE bitmap, int32_t row, int32_t col, uint32_t colour) {
  const int status = CheckPixels(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!RowInside(*bitmap, row) || col < 0 || col >= bitmap->Width) return VK_ERR_BAD_POSITION;
  return Guard([&] {
    const PixelFormat f = FormatOf(*bitmap);
    PutRaw(RowPtr(*bitmap, row), f.bpp, col, RawFromColor(f, nullptr, colour, 255));
    return static_cast<int>(VK_SUCCESS);
  });
}

namespace {

// Saturates instead of wrapping, so a point far outside the page keeps its direction and does not
// jump to the opposite side.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

VK_API(int) V_PointToBitmap(const BITMAPHANDLE* bitmap, VK_POINT* point) {
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!point) return VK_ERR_INVALID_PARAMETER;
  int64_t c, r, dw, dh;
  // The size as displayed is needed because DisplayToStored undoes the view perspective relative
  // to it. Points outside the page are converted too, not refused.
  DisplaySize(*bitmap, dw, dh);
  DisplayToStored(bitmap->ViewPerspective, dw, dh, point->x, point->y, c, r);
  point->x = Clamp32(c);
  point->y = Clamp32(r);
  return VK_SUCCESS;
}

VK_API(int) V_RectToBitmap(const BITMAPHANDLE* bitmap, VK_RECT* rect) {
  const int status = CheckHandle(bitmap);
  if (status != VK_SUCCESS) return status;
  if (!rect) return VK_ERR_INVALID_PARAMETER;
  // Convert the first and last pixels covered, then rebuild exclusive edges.
  int64_t c0, r0, c1, r1, dw, dh;
  DisplaySize(*bitmap, dw, dh);
  DisplayToStored(bitmap->ViewPerspective, dw, dh, rect->left, rect->top, c0, r0);
  // The exclusive corner is stepped back to the last covered pixel before converting. On a view
  // mirrored across 100 columns, 10 to 20 maps its pixels 10 and 19 to 89 and 80, giving 80 to 90;
  // converting edge 20 itself would give 79. Widening first keeps the subtraction from
  // overflowing.
  DisplayToStored(bitmap->ViewPerspective, dw, dh, static_cast<int64_t>(rect->right) - 1,
                  static_cast<int64_t>(rect->bottom) - 1, c1, r1);
  // A turned or mirrored view can swap the corners, so min and max put them back in order.
  rect->left = Clamp32(std::min(c0, c1));
  rect->top = Clamp32(std::min(r0, r1));
  rect->right = Clamp32(std::max(c0, c1) + 1);
  rect->bottom = Clamp32(std::max(r0, r1) + 1);
  return VK_SUCCESS;
}
