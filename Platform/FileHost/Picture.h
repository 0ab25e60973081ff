// In-memory raster the codecs decode into and encode from. Rows are
// top-down, 4-byte aligned like kernel bitmaps; 24/32-bit pixels are B,G,R[,A],
// 48/64-bit ones the same with 16-bit little-endian samples, 16-bit ones 5-5-5.
#pragma once

#include <cstdint>
#include <vector>

#include "vkbitmap_handle.h"
#include "vkfil.h"

namespace vkfil {

// Pixel bytes held in one kernel block, so a finished picture can hand them
// to a kernel bitmap instead of being copied into one. The part of
// std::vector's interface the codecs use; allocation failure throws
// std::bad_alloc as the vector did.
class PixelStore {
 public:
  PixelStore() = default;
  PixelStore(const PixelStore& other);
  PixelStore(PixelStore&& other) noexcept
      : m_data(other.m_data), m_size(other.m_size), m_borrowed(other.m_borrowed) {
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_borrowed = false;
  }
  PixelStore& operator=(const PixelStore& other);
  PixelStore& operator=(PixelStore&& other) noexcept;
  ~PixelStore() { clear(); }

  uint8_t* data() { return m_data; }
  const uint8_t* data() const { return m_data; }
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  uint8_t* begin() { return m_data; }
  uint8_t* end() { return m_data + m_size; }
  const uint8_t* begin() const { return m_data; }
  const uint8_t* end() const { return m_data + m_size; }
  uint8_t& operator[](size_t i) { return m_data[i]; }
  const uint8_t& operator[](size_t i) const { return m_data[i]; }
  void clear();
  // n bytes of value v (fresh zero pages when v is 0).
  void assign(size_t n, uint8_t v);
  // Keeps the first bytes; new ones are zero.
  void resize(size_t n);
  // n bytes for a decoder that writes every one: the bytes are not zeroed.
  void AssignUninitialised(size_t n);
  // The kernel block (V_LocalFree releases it), now the caller's; the store
  // is left empty. A borrowed store hands over a copy.
  uint8_t* Release();
  // Reads n bytes that stay the owner's (a bitmap being saved), so that a
  // save codes a page without a second copy of it; the store never frees
  // or writes them, and resize/assign make it an owned copy first.
  void Borrow(const uint8_t* data, size_t n);
  bool Borrowed() const { return m_borrowed; }

 private:
  void Own();
  // A fresh owned block of n bytes (zero pages when zeroed) in place of the
  // old one; false when n is 0 and the store is left empty.
  bool Replace(size_t n, bool zeroed);
  uint8_t* m_data = nullptr;
  size_t m_size = 0;
  bool m_borrowed = false;
};

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;
  int32_t stride = 0;
  PixelStore pixels;
  std::vector<VK_RGBQUAD> palette;  // bpp <= 8 only
  int32_t xdpi = 0;
  int32_t ydpi = 0;
  int32_t transparentIndex = -1;  // palette index shown transparent, or -1
  bool hasAlpha = false;          // 32/64-bit pixels carry alpha
  // Set before a decode to learn only what the header says: sizes, depth,
  // palette, resolution; no pixels are allocated or decoded.
  bool headerOnly = false;

  static int32_t StrideFor(int32_t width, int32_t bpp) {
    return static_cast<int32_t>(((static_cast<int64_t>(width) * bpp + 31) / 32) * 4);
  }
  // VK_SUCCESS, or VK_ERR_NO_MEMORY / VK_ERR_BAD_POSITION for absurd sizes.
  // With headerOnly the sizes are checked and set, the pixels left empty.
  int Allocate(int32_t w, int32_t h, int32_t depth);
  uint8_t* Row(int32_t y) { return pixels.data() + static_cast<size_t>(y) * stride; }
  const uint8_t* Row(int32_t y) const { return pixels.data() + static_cast<size_t>(y) * stride; }
  bool IsGreyPalette() const;
  void SetGreyPalette();
};

// Largest picture the host decodes: keeps hostile headers from asking for
// absurd allocations.
constexpr int64_t kMaxPixels = VK_FILEHOST_MAX_PIXELS;

// Sets pixel x of a packed row of bpp bits a pixel (1, 2, 4 or 8) to index
// v, the other pixels of its byte kept.
inline void PutIndex(uint8_t* row, int32_t x, int32_t bpp, int v) {
  switch (bpp) {
    case 1: {
      const uint8_t m = static_cast<uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>(v ? row[x >> 3] | m : row[x >> 3] & ~m);
      break;
    }
    case 2: {
      const int s = 6 - 2 * (x & 3);
      row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3 << s)) | ((v & 3) << s));
      break;
    }
    case 4: {
      const int s = x & 1 ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15 << s)) | ((v & 15) << s));
      break;
    }
    default: row[x] = static_cast<uint8_t>(v);
  }
}

bool IsSupportedDepth(int32_t bpp);
// One row to 8-bit B,G,R,A (width * 4 bytes).
void RowToBgra(const Picture& pic, int32_t y, uint8_t* out);
// Converts pic to depth bpp (1 and 4 become grey, 8 keeps a palette when the
// source has one that fits, else grey). Same depth: copy.
int ConvertDepth(const Picture& in, int32_t bpp, Picture& out);
// To an indexed depth with a palette of exactly the picture's colours;
// VK_ERR_FORMAT when there are more than the depth holds.
int ConvertToExactPalette(const Picture& in, int32_t bpp, Picture& out);
// Indexed to indexed depth, indices unchanged (narrowing needs every index to
// fit); the palette is cut or padded.
int ConvertDepthIndexed(const Picture& in, int32_t bpp, Picture& out);
// Swaps the first and third sample of 24/32/48/64-bit pixels in place.
void SwapRedBlue(Picture& pic);
void SwapRedBlueRow(uint8_t* row, int32_t width, int32_t bpp);

}  // namespace vkfil
