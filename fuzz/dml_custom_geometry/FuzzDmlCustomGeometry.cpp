// DrawingML custom geometry from outside: the bytes are one shape's geometry
// (adjust values, guides, text rectangle, paths), drawn into a small bitmap
// at two sizes; each line of the bytes is also evaluated as a guide formula.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "DmlGeometry.h"
#include "DmlShape.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"

namespace {

struct Canvas {
  BITMAPHANDLE h{};
  vkdrw::Engine* engine = nullptr;
  vkdrw::SolidBrush* brush = nullptr;
  vkdrw::Pen* pen = nullptr;
  Canvas() {
    // A failure in either call leaves the engine null, which the entry point tests before it
    // draws.
    if (V_CreateBitmap(&h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 64, 48, 24, VK_ORDER_BGR, nullptr,
                       VK_VIEW_TOPLEFT, nullptr, 0) != 1 ||
        V_Drw_FromBitmap(1, &engine, &h) != 1)
      engine = nullptr;
    if (!engine) return;
    const vkdrw::Color ink{255, 20, 40, 60};
    engine->CreateSolidBrush(&brush, &ink);
    engine->CreatePen(&pen, &ink, 0, 1.5);
  }
  // Brush and pen are disposed through the engine that made them, so they go before it is
  // destroyed; the bitmap it was made from goes last.
  ~Canvas() {
    if (engine) {
      if (brush) engine->DisposeObject(brush);
      if (pen) engine->DisposeObject(pen);
      V_Drw_Destroy(engine);
    }
    V_FreeBitmap(&h);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Canvas canvas;
  if (!canvas.engine || size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  pugi::xml_document doc;
  // The input becomes the content of a probe element, the name passed to the geometry lookup
  // below. If the wrapped text does not parse, only the formula part runs.
  const std::string wrapped = "<presetShapeDefinitons><probe>" + text + "</probe></presetShapeDefinitons>";
  if (doc.load_buffer(wrapped.data(), wrapped.size())) {
    const int32_t adjusts[8] = {-1, 25000, -1, 100000, -1, -1, -1, -1};
    // The first box lies inside the 64 x 48 bitmap; the second has a negative start, a fraction
    // below one and a value of a million.
    const double boxes[2][4] = {{4, 4, 56, 40}, {-3, 2, 0.5, 1e6}};
    for (const auto& box : boxes) {
      DmlGeometry g;
      if (DmlShape_PrepareGeometry(&g, doc, "probe", adjusts, 1, 0, 30.0f, box[0], box[1], box[2], box[3],
                                   nullptr) == 1)
        DmlShape_DrawCustomGeometry(&g, canvas.engine, canvas.brush, canvas.pen);
      // This runs also when preparing failed, and each box starts with a new geometry.
      g.Free();
    }
  }
  // Lines as formulas over a fixed scope.
  const DmlAdjust named[2] = {{"adj", 50000}, {"adj2", -1}};
  DmlAdjust adjustList[kDmlAdjustCount];
  for (int i = 0; i < kDmlAdjustCount; ++i) adjustList[i] = i < 2 ? named[i] : DmlAdjust{"", -1};
  const DmlGuide guides[2] = {{"g0", 12.5}, {"g1", -3}};
  DmlOperandScope scope{adjustList, guides, 2, nullptr, 0, 0, 640, 480};
  size_t start = 0;
  // For "ab", a newline and "cd", end is 2, start moves to 3, end becomes 5, and start 6 ends the
  // walk. A blank line is evaluated as an empty formula; lines after the 64th are ignored.
  for (int lines = 0; start < text.size() && lines < 64; ++lines) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string formula = text.substr(start, end - start);
    (void)DmlShape_EvalFormula(formula.c_str(), scope);
    start = end + 1;
  }
  return 0;
}
