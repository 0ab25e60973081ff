// A whole language-data file from outside meeting engine start-up: the bytes
// are the English data ("VORK.en.bin") of an engine directory of their own.
// An engine that starts must then recognise a small page and shut down.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vkbitmap.h"
#include "vkocr.h"

namespace {

void RecognizeSmallPage(VKOCRENGINE engine) {
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 96, 32, 8, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    return;
  // A dark bar on white: something for zoning and recognition to find.
  uint8_t row[96];
  for (int32_t y = 0; y < 32; ++y) {
    for (int x = 0; x < 96; ++x) row[x] = (y > 10 && y < 22 && x > 8 && x < 88 && x % 12 < 8) ? 0 : 255;
    V_PutBitmapRow(&bitmap, row, y, sizeof row);
  }
  VKOCRPAGE page = nullptr;
  if (V_OcrPage_FromBitmap(engine, &page, &bitmap, 1, nullptr, nullptr) != 1 || !page) {
    V_FreeBitmap(&bitmap);
    return;
  }
  if (V_OcrPage_AutoZone(page, nullptr, nullptr) == 1) V_OcrPage_Recognize(page, nullptr, nullptr);
  V_OcrPage_Destroy(page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char dir[] = "/tmp/fuzzldstartXXXXXX";
  if (!mkdtemp(dir)) return 0;
  const std::string path = std::string(dir) + "/VORK.en.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f && (size == 0 || std::fwrite(data, 1, size, f) == size);
  if (f) std::fclose(f);
  if (written) {
    VKOCRENGINE engine = nullptr;
    if (V_OcrEngineManager_CreateEngine(0, &engine) == 1 && engine) {
      if (V_OcrEngine_StartupA(engine, nullptr, dir) == 1) {
        RecognizeSmallPage(engine);
        V_OcrEngine_Shutdown(engine);
      }
      V_OcrEngine_Destroy(engine);
    }
  }
  unlink(path.c_str());
  rmdir(dir);
  return 0;
}
