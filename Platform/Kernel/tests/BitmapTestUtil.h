// Helpers for the kernel imaging tests.
#ifndef VKKRN_BITMAPTESTUTIL_H
#define VKKRN_BITMAPTESTUTIL_H

#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "vkbitmap.h"

// A handle that frees what it owns.
struct TestBitmap {
  BITMAPHANDLE h;
  TestBitmap() { std::memset(&h, 0, sizeof(h)); h.uStructSize = VK_BITMAPHANDLE_SIZE; }
  ~TestBitmap() { V_FreeBitmap(&h); }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;
  BITMAPHANDLE* operator->() { return &h; }
  BITMAPHANDLE* get() { return &h; }
  int Create(int w, int h_, int bpp, int order = VK_ORDER_BGR, int view = VK_VIEW_TOPLEFT,
             const VK_RGBQUAD* pal = nullptr) {
    return V_CreateBitmap(&h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h_, bpp, order, pal, view, nullptr, 0);
  }
  uint8_t* Row(int y) { return h.Data + static_cast<int64_t>(y) * h.BytesPerLine; }
  // COLORREF at (x, y) in bitmap coordinates.
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)); }
  void Put(int x, int y, uint32_t c) { ASSERT_EQ(V_PutPixelColor(&h, y, x, c), VK_SUCCESS); }
};

inline uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16); }

// Deterministic bytes for a w x h bitmap of bpp bits, padding zero.
inline std::vector<uint8_t> PatternRows(int w, int h, int bpp, int stride, unsigned seed = 1) {
  std::vector<uint8_t> data(static_cast<size_t>(stride) * h, 0);
  unsigned s = seed;
  const int64_t bits = static_cast<int64_t>(w) * bpp;
  for (int y = 0; y < h; ++y) {
    for (int64_t i = 0; i < bits / 8; ++i) { s = s * 1103515245u + 12345u; data[y * stride + i] = static_cast<uint8_t>(s >> 16); }
    if (bits % 8) { s = s * 1103515245u + 12345u; data[y * stride + bits / 8] = static_cast<uint8_t>((s >> 16) & (0xFF00 >> (bits % 8))); }
  }
  return data;
}

#endif
