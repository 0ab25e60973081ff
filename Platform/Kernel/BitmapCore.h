// Internal helpers shared by the kernel's bitmap operations: handle checks,
// storage, raw pixel access for every depth, the error guard.
#ifndef VKKRN_BITMAPCORE_H
#define VKKRN_BITMAPCORE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include "vkbitmap.h"
#include "vkguard.h"

namespace vkimg {

constexpr int kMaxPaletteEntries = 256;

// Runs an exported call body: no exception leaves the kernel.
using vk::Guard;

inline bool IsSupportedDepth(int bpp) {
  switch (bpp) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: case 48: case 64: return true;
    default: return false;
  }
}
inline bool IsIndexedDepth(int bpp) { return bpp <= 8; }
inline bool HasAlphaChannel(int bpp) { return bpp == 32 || bpp == 64; }

// Stride of a row, or -1 when the width makes it exceed 31 bits.
int64_t StrideFor(int64_t width, int bpp);

// Checks the record itself (size field, sizes, depth, stride consistency).
int CheckHandle(const BITMAPHANDLE* b);
// CheckHandle plus pixel storage present and large enough.
int CheckPixels(const BITMAPHANDLE* b);
// Checks width/height/depth for a new bitmap; VK_ERR_INVALID_PARAMETER when
// the row or total size cannot be represented.
int CheckGeometry(int32_t width, int32_t height, int bpp);

// Pixel and palette storage owned by handles.
uint8_t* AllocatePixels(size_t bytes, bool zero = true);  // null on failure
void FreePixels(uint8_t* p);
VK_RGBQUAD* AllocatePalette();          // 256 zeroed entries; null on failure
void FreePalette(VK_RGBQUAD* p);

// Ordered grey ramp of 2^bpp entries (index 0 black).
void FillGrayRamp(VK_RGBQUAD* pal, int bpp);

// Describes a bitmap in a zeroed record (no storage, default palette when
// indexed). The palette is allocated; on failure the record stays empty.
int DescribeBitmap(BITMAPHANDLE* b, int32_t width, int32_t height, int bpp);
// Allocates zero-filled storage for a described record. Callers that write
// every pixel of every row pass whole = false: only the bytes past each
// row's pixels are cleared (byte-sized pixels only; others are all cleared).
int AllocateStorage(BITMAPHANDLE* b, bool whole = true);
// Releases everything the record owns and clears the owned pointers.
void ReleaseOwned(BITMAPHANDLE* b);
// Moves src's ownership into dst (dst's owned parts released first); src
// is zeroed. dst keeps its resolutions, and its region when src has none
// and the geometry is unchanged.
void ReplaceBitmap(BITMAPHANDLE* dst, BITMAPHANDLE* src);
// New bitmap with src's description (depth, order, palette, view, flags
// for grey-16, resolutions) at another size, allocated.
int CreateLike(BITMAPHANDLE* dst, const BITMAPHANDLE& src, int32_t width, int32_t height, int bpp,
               bool zeroed = true);
// As CreateLike, but no byte of the storage is written: for a caller that
// writes every byte of every row, padding included.
int CreateUnfilledLike(BITMAPHANDLE* dst, const BITMAPHANDLE& src, int32_t width, int32_t height, int bpp);

// A working bitmap released on every path unless handed over.
struct ScopedBitmap {
  BITMAPHANDLE h{};
  ScopedBitmap() = default;
  ScopedBitmap(const ScopedBitmap&) = delete;
  ScopedBitmap& operator=(const ScopedBitmap&) = delete;
  ~ScopedBitmap() { ReleaseOwned(&h); }
  // Moves the bitmap into dst (an uninitialised record) and forgets it.
  void MoveTo(BITMAPHANDLE* dst) {
    std::memcpy(dst, &h, sizeof(h));
    std::memset(&h, 0, sizeof(h));
  }
};

inline uint8_t* RowPtr(const BITMAPHANDLE& b, int64_t row) {
  return b.Data + row * static_cast<int64_t>(b.BytesPerLine);
}
inline int ColorCount(const BITMAPHANDLE& b) {
  return IsIndexedDepth(b.BitsPerPixel) ? (1 << b.BitsPerPixel) : 0;
}

// Raw pixel value at column x of a stored row (index, packed 16-bit, or
// little-endian channel bytes up to 64 bits).
inline uint64_t GetRaw(const uint8_t* row, int bpp, int64_t x) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3u;
    case 4: return (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15u;
    case 8: return row[x];
    default: {
      uint64_t v = 0;
      const int n = bpp / 8;
      std::memcpy(&v, row + x * n, static_cast<size_t>(n));
      return v;
    }
  }
}
inline void PutRaw(uint8_t* row, int bpp, int64_t x, uint64_t v) {
  switch (bpp) {
    case 1: {
      const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
      row[x >> 3] = static_cast<uint8_t>((v & 1) ? (row[x >> 3] | m) : (row[x >> 3] & ~m));
      return;
    }
    case 2: {
      const int s = 6 - 2 * static_cast<int>(x & 3);
      row[x >> 2] = static_cast<uint8_t>((row[x >> 2] & ~(3u << s)) | ((v & 3u) << s));
      return;
    }
    case 4: {
      const int s = (x & 1) ? 0 : 4;
      row[x >> 1] = static_cast<uint8_t>((row[x >> 1] & ~(15u << s)) | ((v & 15u) << s));
      return;
    }
    case 8: row[x] = static_cast<uint8_t>(v); return;
    default: std::memcpy(row + x * (bpp / 8), &v, static_cast<size_t>(bpp / 8)); return;
  }
}

// Copies count pixels between rows of the same depth at any bit position.
void CopyPixels(const uint8_t* src, int64_t srcX, uint8_t* dst, int64_t dstX, int64_t count, int bpp);

// Clips (x, y, w, h) to a width x height area; false when empty.
bool ClipRect(int32_t& x, int32_t& y, int32_t& w, int32_t& h, int32_t width, int32_t height);

}  // namespace vkimg

#endif
