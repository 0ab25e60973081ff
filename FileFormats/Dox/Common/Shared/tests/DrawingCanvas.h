// A white 24-bit bitmap with a drawing engine over it, for the tests that
// check shapes on pixels.
#ifndef VK_DOX_SHARED_TESTS_DRAWING_CANVAS_H
#define VK_DOX_SHARED_TESTS_DRAWING_CANVAS_H

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "vkbitmap_handle.h"
#include "vkdrw.h"

// Rows of a top-down 24-bit BGR bitmap of this width, padded to four bytes.
inline int32_t Bgr24RowBytes(int width) { return ((width * 24 + 31) / 32) * 4; }

// A handle over `pixels` (Bgr24RowBytes(width) * height bytes) at 96 dpi.
inline BITMAPHANDLE Bgr24Handle(std::vector<uint8_t>& pixels, int width, int height) {
  BITMAPHANDLE h{};
  h.uStructSize = VK_BITMAPHANDLE_SIZE;
  h.Width = width;
  h.Height = height;
  h.BitsPerPixel = 24;
  h.BytesPerLine = Bgr24RowBytes(width);
  h.Data = pixels.data();
  h.DataSize = int64_t(pixels.size());
  h.ViewPerspective = VK_VIEW_TOPLEFT;
  h.Order = VK_ORDER_BGR;
  h.Flags = VK_BMF_ALLOCATED;
  h.XResolution = h.YResolution = 96;
  return h;
}

struct DrawingCanvas {
  BITMAPHANDLE h{};
  std::vector<uint8_t> bytes;
  vkdrw::Engine* engine = nullptr;

  DrawingCanvas(int width, int height, bool smooth) {
    bytes.assign(size_t(Bgr24RowBytes(width)) * height, 255);
    h = Bgr24Handle(bytes, width, height);
    EXPECT_EQ(V_Drw_FromBitmap(1, &engine, &h), 1);
    if (engine != nullptr && smooth) engine->SetSmoothingMode(vkdrw::SmoothingOn);
  }
  ~DrawingCanvas() { V_Drw_Destroy(engine); }
  DrawingCanvas(const DrawingCanvas&) = delete;
  DrawingCanvas& operator=(const DrawingCanvas&) = delete;

  // 0xRRGGBB
  uint32_t Rgb(int x, int y) const {
    const uint8_t* p = bytes.data() + size_t(y) * h.BytesPerLine + x * 3;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
};

#endif
