// Rendering helpers of the object kind tests.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "VecCurveTestUtil.h"
#include "vkbitmap.h"

// A 24-bit image the drawing is realised into.
struct KindImage {
  BITMAPHANDLE h{};
  KindImage(int w, int hh) {
    V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, hh, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr,
                   0);
  }
  ~KindImage() { V_FreeBitmap(&h); }
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF; }
  // Pixels of `colour` inside [x0, x1) x [y0, y1).
  int Count(uint32_t colour, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) n += At(x, y) == colour;
    return n;
  }
};

// A drawing of w x h logical units on as many pixels, white, with one layer.
inline void WhiteCanvas(VecDrawing* d, int w, int h) {
  FitView(d, w, h);
  AddLayer(d, "A");
  V_VecSetBackgroundColor(d, 0xFFFFFF);
}
