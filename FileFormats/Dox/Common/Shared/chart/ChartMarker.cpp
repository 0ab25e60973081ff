// Marker symbols of line, radar and scatter series and of legend keys.
#include <cmath>

#include <pugixml.hpp>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkmatrix.h"

// Resolves which marker symbol a point gets and paints it centred on (x, y) through the DrawObjs
// helpers. An automatic symbol is first mapped to a concrete one by index, then the size is
// clamped and a single switch picks the shape. Stroke-only symbols need the pen, while the closed
// shapes hand both pen and brush on. A status of 1 means drawn or nothing to draw; other values
// come from a null engine or the first helper that failed.
int Chart_ResolveMarkerSymbol(int symbol, int index) {
  static const int kAutomatic[9] = {2, 1, 3, 4, 5, 8, 9, 6, 7};
  if (symbol != 11) return symbol;
  // The remainder is taken before the sign flips, so even the smallest int cannot overflow: -10
  // gives remainder -1, then slot 1.
  if (index < 0) index = -(index % 9);
  return kAutomatic[index % 9];
}

int Chart_DrawMarker(vkdrw::Engine* engine, const ChartMarker* marker, int index, int size, vkdrw::Pen* pen,
                     vkdrw::Brush* brush, double x, double y) {
  if (!engine) return -13;
  if (!marker) return 1;
  const int symbol = Chart_ResolveMarkerSymbol(marker->symbol, index);
  if (symbol == 0) return 1;
  // A negative size asks for the marker's own size; zero or more overrides it.
  int s = size < 0 ? marker->size : size;
  // A marker larger than any page is a hostile size, not a shape.
  if (s < 0) s = 0;
  if (s > 4096) s = 4096;
  // Integer halves truncate: s = 7 gives s2 = 3, s4 = 1 and s8 = 0.
  const int s2 = s / 2, s4 = s / 4, s8 = s / 8;
  // These symbols are only strokes, so an explicit fill is painted first as a box without outline
  // and the lines go on top.
  if ((symbol == 4 || symbol == 5 || symbol == 9) && !marker->lineFill.fillAuto) {
    const int status = DrawObjs_Rectangle(engine, nullptr, brush, x - s2, y - s2, s, s);
    if (status != 1) return status;
  }
  auto cross = [&]() {
    int status = 1;
    if (!pen) return status;
    status = DrawObjs_Line(engine, pen, x - s2, y - s2, x + s2, y + s2);
    if (status == 1) status = DrawObjs_Line(engine, pen, x - s2, y + s2, x + s2, y - s2);
    return status;
  };
  switch (symbol) {
    case 1:
      return DrawObjs_Rectangle(engine, pen, brush, x - s2, y - s2, s, s);
    case 2: {
      VK_MATRIX saved{};
      engine->GetTransform(&saved);
      auto sign = [](double v) { return v < 0 ? -1.0 : 1.0; };
      // The length of a matrix row is the scale of that axis, and the diagonal element supplies
      // its sign: m11 = -2 with m12 = 0 gives sx = -2.
      const double sx = sign(saved.m11) * std::sqrt(saved.m11 * saved.m11 + saved.m12 * saved.m12);
      const double sy = sign(saved.m22) * std::sqrt(saved.m21 * saved.m21 + saved.m22 * saved.m22);
      VK_MATRIX turned = saved;
      V_Matrix_RotateAt(&turned, 45, sx * x, sy * y);
      engine->SetTransform(&turned);
      // Side of the square whose diagonal is s, so the turned shape is as wide as the others: s =
      // 10 gives about 7.07.
      const double a = std::sqrt(double(s) * s / 2);
      const int status = DrawObjs_Rectangle(engine, pen, brush, x - a / 2, y - a / 2, a, a);
      // The engine's transform is put back before the status is returned, so a failed rectangle
      // does not leave later drawing rotated.
      engine->SetTransform(&saved);
      return status;
    }
    case 3: {
      // Half the height of an equilateral triangle of side s: s = 10 gives 8.66 / 2 = 4.33, placed
      // above and below y.
      const double h = std::sqrt(double(s) * s - (0.5 * s) * (0.5 * s)) / 2;
      const vkdrw::PointD points[3] = {{x, y - h}, {x + s2, y + h}, {x - s2, y + h}};
      return DrawObjs_Polygon(engine, pen, brush, points, 3, 1);
    }
    case 4:
      return cross();
    case 5: {
      if (!pen) return 1;
      const int status = DrawObjs_Line(engine, pen, x, y - s2, x, y + s2);
      return status == 1 ? cross() : status;
    }
    case 6:
      // A bar from the centre to the right only; with s = 16 it is 8 wide and 4 high, starting at
      // y - 2.
      return DrawObjs_Rectangle(engine, pen, brush, x, y - s8, s2, s4);
    case 7:
      return DrawObjs_Rectangle(engine, pen, brush, x - s2, y - s8, s, s4);
    case 8:
    case 10:
      return DrawObjs_Ellipse(engine, pen, brush, x - s2, y - s2, s, s);
    case 9: {
      if (!pen) return 1;
      const int status = DrawObjs_Line(engine, pen, x, y - s2, x, y + s2);
      return status == 1 ? DrawObjs_Line(engine, pen, x - s2, y, x + s2, y) : status;
    }
    default:
      return 1;
  }
}

// An absent val attribute reads as 0 in pugixml and so gives zero alpha; a nonzero number gives
// the opaque alpha byte with empty colour bits.
uint32_t Chart_ValFlagToAlpha(const pugi::xml_node& element) {
  return element.attribute("val").as_int() != 0 ? 0xFF000000u : 0;
}
