// A white 24-bit bitmap with a drawing engine over it, for the tests that
// check shapes on pixels.
#ifndef VK_DOX_SHARED_TESTS_DRAWING_CANVAS_H
#define VK_DOX_SHARED_TESTS_DRAWING_CANVAS_H

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "vkbitmap_handle.h"
#include "vkdrw.h"

struct DrawingCanvas {
  BITMAPHANDLE h{};
  std::vector<uint8_t> bytes;
  vkdrw::Engine* engine = nullptr;

  DrawingCanvas(int width, int height, bool smooth) {
    h.uStructSize = VK_BITMAPHANDLE_SIZE;
    h.Width = width;
    h.Height = height;
    h.BitsPerPixel = 24;
    h.BytesPerLine = ((width * 24 + 31) / 32) * 4;
    bytes.assign(size_t(h.BytesPerLine) * height, 255);
    h.Data = bytes.data();
    h.DataSize = int64_t(bytes.size());
    h.ViewPerspective = VK_VIEW_TOPLEFT;
    h.Order = VK_ORDER_BGR;
    h.Flags = VK_BMF_ALLOCATED;
    h.XResolution = h.YResolution = 96;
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
