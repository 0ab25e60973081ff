// A page bitmap filled with one colour and a drawing engine on it, for the
// presentation tests that paint and read pixels back.
#ifndef VK_PPX_TESTS_PPTXTESTPAGE_H
#define VK_PPX_TESTS_PPTXTESTPAGE_H

#include <gtest/gtest.h>

#include <cstdint>

#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkstatus.h"

struct PptxTestPage {
  BITMAPHANDLE bitmap{};
  vkdrw::Engine* engine = nullptr;
  PptxTestPage(int32_t w, int32_t h, uint32_t background) {
    EXPECT_EQ(V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, 24, 1, nullptr, 1, nullptr, 0),
              VK_SUCCESS);
    V_FillBitmap(&bitmap, background);
    EXPECT_EQ(V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &bitmap), VK_SUCCESS);
  }
  ~PptxTestPage() {
    V_Drw_Destroy(engine);
    V_FreeBitmap(&bitmap);
  }
  PptxTestPage(const PptxTestPage&) = delete;
  PptxTestPage& operator=(const PptxTestPage&) = delete;
  // 0x00BBGGRR
  uint32_t At(int32_t x, int32_t y) { return static_cast<uint32_t>(V_GetPixelColor(&bitmap, y, x)) & 0xFFFFFF; }
  int32_t Count(uint32_t colour) {
    int32_t n = 0;
    for (int32_t y = 0; y < bitmap.Height; ++y)
      for (int32_t x = 0; x < bitmap.Width; ++x) n += At(x, y) == colour;
    return n;
  }
};

#endif
