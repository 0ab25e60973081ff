// Page pixels from outside through the whole recognition path of a started
// engine: preparation (inversion, orientation, skew), automatic zoning and
// recognition, then the page's text. The first four bytes give the page's
// width (up to 400), height (up to 128), depth (1, 8 or 24 bits) and the
// preparation steps; the rest are the pixel rows, repeated to fill the page.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../FontWarmUp.h"
#include "OcrTestLangData.h"
#include "vkbitmap.h"
#include "vkocr.h"

namespace {

VKOCRENGINE Engine() {
  static VKOCRENGINE engine = [] {
    VKOCRENGINE e = nullptr;
    if (V_OcrEngineManager_CreateEngine(0, &e) != 1) return static_cast<VKOCRENGINE>(nullptr);
    if (V_OcrEngine_StartupA(e, nullptr, OcrTestEngineDirectory(nullptr, false).c_str()) != 1) {
      V_OcrEngine_Destroy(e);
      return static_cast<VKOCRENGINE>(nullptr);
    }
    return e;
  }();
  return engine;
}

}  // namespace

// Recognition looks fonts up; fontconfig loads once, before the first input
// (see FontWarmUp.h), and so does the engine.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  Engine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VKOCRENGINE engine = Engine();
  if (!engine || size < 4) return 0;
  const int32_t width = 1 + (data[0] | data[1] << 8) % 400;
  const int32_t height = 1 + data[2] % 128;
  static const int32_t kDepths[3] = {1, 8, 24};
  const int32_t depth = kDepths[(data[3] & 3) % 3];
  const int32_t steps = (data[3] >> 2) & (OCR_PREPROCESS_DESKEW | OCR_PREPROCESS_ROTATE | OCR_PREPROCESS_INVERT);
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, width, height, depth, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    return 0;
  bitmap.XResolution = bitmap.YResolution = 300;
  const uint8_t* pixels = data + 4;
  const size_t count = size - 4;
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine), 0xFF);
  size_t at = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < row.size() && count > 0; ++i) row[i] = pixels[at++ % count];
    V_PutBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
  }
  VKOCRPAGE page = nullptr;
  if (V_OcrPage_FromBitmap(engine, &page, &bitmap, 1, nullptr, nullptr) != 1 || !page) {
    V_FreeBitmap(&bitmap);
    return 0;
  }
  if (steps) V_OcrPage_AutoPreprocess(page, steps, nullptr, nullptr);
  if (V_OcrPage_AutoZone(page, nullptr, nullptr) == 1 && V_OcrPage_Recognize(page, nullptr, nullptr) == 1) {
    wchar_t* text = nullptr;
    int32_t length = 0;
    if (V_OcrPage_GetText(page, -1, &text, &length) == 1) {
      if (length < 0 || (length > 0 && !text)) __builtin_trap();
      V_OcrMemory_Free(text);
    }
  }
  V_OcrPage_Destroy(page);
  return 0;
}
