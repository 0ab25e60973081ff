// The document side of DrawingML drawings for the tests: pictures made in
// memory by relationship id, and text boxes that report the rectangle,
// clip and transform they were handed.
#ifndef VK_DOX_SHARED_TESTS_DRAWINGML_TEST_HOST_H
#define VK_DOX_SHARED_TESTS_DRAWINGML_TEST_HOST_H

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "OfficeDrawingML.h"
#include "vkbitmap.h"
#include "vkdrw.h"

// A 24-bit picture of width x height pixels, each from a function of x, y
// giving 0xRRGGBB.
template <typename Pixel>
BITMAPHANDLE DrawingMLTestPicture(int width, int height, int dpi, Pixel pixel) {
  BITMAPHANDLE b{};
  V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height, 24, VK_ORDER_BGR,
                 nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
  b.XResolution = b.YResolution = dpi;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const uint32_t rgb = pixel(x, y);
      V_PutPixelColor(&b, y, x, (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
    }
  return b;
}

class DrawingMLTestHost : public OfficeDmlHost {
 public:
  struct TextCall {
    bool measure;
    double x, y, width, height;
    uint32_t color;
    vkdrw::Matrix transform;
    vkdrw::RectD clip;
  };

  ~DrawingMLTestHost() override {
    for (auto& p : pictures) V_FreeBitmap(&p.second);
  }

  std::map<std::string, BITMAPHANDLE> pictures;
  std::vector<std::string> loads;
  std::vector<TextCall> text;
  double measuredHeight = 20;
  int32_t loadStatus = 1;
  vkdrw::Engine* engine = nullptr;

  int32_t LoadPicture(const char* id, BITMAPHANDLE* bitmap, int32_t, int32_t) override {
    loads.push_back(id);
    if (loadStatus != 1) return loadStatus;
    const auto it = pictures.find(id);
    if (it == pictures.end()) return 1;
    return V_CopyBitmap(bitmap, &it->second, VK_BITMAPHANDLE_SIZE, 0);
  }
  int32_t MeasureTextBox(pugi::xml_node, double width, double* height) override {
    text.push_back(Call(true, 0, 0, width, 0, 0));
    *height = measuredHeight;
    return 1;
  }
  int32_t DrawTextBox(pugi::xml_node, uint32_t color, double x, double y, double width,
                      double height) override {
    text.push_back(Call(false, x, y, width, height, color));
    return 1;
  }

 private:
  TextCall Call(bool measure, double x, double y, double w, double h, uint32_t color) {
    TextCall c{measure, x, y, w, h, color, {}, {}};
    if (engine != nullptr) {
      engine->GetTransform(&c.transform);
      engine->GetClipBounds(&c.clip);
    }
    return c;
  }
};

#endif
