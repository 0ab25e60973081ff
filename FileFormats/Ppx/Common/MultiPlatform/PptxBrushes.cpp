// Brushes of fills and the rectangle gradients: apart from the backgrounds,
// so the shape drawers do not pull the background drawing in.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawObjects.h"
#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxView.h"
#include "vkdrw.h"
#include "vkstatus.h"

using pptx_fill_detail::Text;

namespace {


// The engine's colour word of a 0xAABBGGRR colour: the bytes {a, r, g, b}.
uint32_t ColorWord(uint32_t color) {
  // 0x80332211 becomes a 0x80, r 0x11, g 0x22, b 0x33. The word is copied from the struct's bytes,
  // so their order in memory holds on any byte order of the machine.
  const vkdrw::Color c{static_cast<uint8_t>(color >> 24), static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
                       static_cast<uint8_t>(color >> 16)};
  uint32_t word = 0;
  std::memcpy(&word, &c, sizeof word);
  return word;
}

// A brush along the gradient line over the rectangle through the stops
// (colours 0xAABBGGRR, positions 0-1); none without stops.
int GradientBrush(vkdrw::Engine* engine, const uint32_t* colors, const double* positions, int32_t count, double x,
                  double y, double width, double height, double angle, vkdrw::Brush** out) {
  *out = nullptr;
  // Written as a negated comparison so that a NaN size is turned away as well. The caller gets
  // success with a null brush.
  if (count < 1 || !(width > 0) || !(height > 0)) return VK_SUCCESS;
  double line[4];
  Pptx_GradientLine(x, y, width, height, angle, line);
  const vkdrw::PointD points[2] = {{line[0], line[1]}, {line[2], line[3]}};
  std::vector<uint32_t> words(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) words[static_cast<size_t>(i)] = ColorWord(colors[i]);
  vkdrw::LinearGradientBrush* brush = nullptr;
  const int status = engine->CreateLinearGradientBrushBlend(&brush, points, words.data(), positions, count);
  if (status != VK_SUCCESS) return status;
  *out = brush;
  return VK_SUCCESS;
}

// Stop colours with their alpha: opaque unless the stop carried one.
void StopColors(const PptxFill* fill, uint32_t* colors) {
  // A stop colour of 0x40112233 becomes 0x80112233 when the stop has its own alpha of 0x80;
  // otherwise its top byte, 0x40, is kept. The output array must hold stopCount entries.
  for (int32_t i = 0; i < fill->stopCount; ++i)
    colors[i] = (fill->stopColor[i] & 0x00FFFFFFu) |
                static_cast<uint32_t>(fill->stopHasAlpha[i] ? fill->stopAlpha[i] : (fill->stopColor[i] >> 24)) << 24;
}

}  // namespace

// Takes over the brush and the pen: both are disposed after the drawing, whether it succeeded or
// not, so a caller must not use them again. Either may be null.
int PptxFill_PaintRect(vkdrw::Engine* engine, vkdrw::Brush* brush, vkdrw::Pen* pen, double x, double y, double w, double h) {
  const int status = DrawObjs_Rectangle(engine, pen, brush, x, y, w, h);
  DrawObjs_DisposeIfSet(engine, brush);
  DrawObjs_DisposeIfSet(engine, pen);
  return status;
}



// The line runs through the centre, and its half length is the rectangle's half extent along the
// angle, so the first and last stops fall on the outermost corners. For 200 by 100 at 0,0, angle 0
// gives (0,50) to (200,50), and 45 gives about (25,-25) to (175,125).
void Pptx_GradientLine(double x, double y, double width, double height, double angle, double points[4]) {
  const double radians = angle * 3.14159265358979323846 / 180.0;
  const double dx = std::cos(radians), dy = std::sin(radians);
  const double half = (std::fabs(width * dx) + std::fabs(height * dy)) / 2;
  const double cx = x + width / 2, cy = y + height / 2;
  points[0] = cx - dx * half;
  points[1] = cy - dy * half;
  points[2] = cx + dx * half;
  points[3] = cy + dy * half;
  if (points[0] == points[2] && points[1] == points[3]) points[2] += 1;  // a line of no length
}

// Success does not promise a brush: no fill, no engine or an empty stop list leaves it null, and
// callers have to test for that. A brush that is returned belongs to the caller.
int PptxFill_MakeBrush(vkdrw::Engine* engine, const PptxFill* fill, double x, double y, double width, double height,
                       double rotation, void** brush) {
  if (!brush) return VK_ERR_INVALID_PARAMETER;
  *brush = nullptr;
  if (!engine || !fill || fill->kind == kPptxFillNone) return VK_SUCCESS;
  if (fill->isGradient) {
    if (fill->stopCount < 1) return VK_SUCCESS;  // an empty stop list draws nothing
    uint32_t colors[kPptxMaxStops];
    StopColors(fill, colors);
    // A gradient that does not turn with its shape has the rotation taken off first: angle 90 at
    // rotation 30 becomes 60, which turning the drawing by 30 brings back to 90.
    const double angle = fill->angle - (fill->rotWithShape ? 0 : rotation);
    vkdrw::Brush* b = nullptr;
    const int status =
        GradientBrush(engine, colors, fill->stopPos, fill->stopCount, x, y, width, height, angle, &b);
    *brush = b;
    return status;
  }
  vkdrw::Brush* b = nullptr;
  const int status = fill->kind == kPptxFillPattern
                         ? DrawObjs_MakePatternBrush(engine, fill->color, fill->backColor, 2, fill->patternIndex, &b)
                         : DrawObjs_MakeBrush(engine, fill->color, fill->kind, fill->patternIndex, &b);
  *brush = b;
  // Both 0 and VK_SUCCESS count as success from the brush makers, and callers see only VK_SUCCESS.
  return status == 0 || status == VK_SUCCESS ? VK_SUCCESS : status;
}

int Pptx_DrawGradientRect(PptxView* view, vkdrw::Engine* engine, const PptxShape* shape, pugi::xml_node gsLst,
                          pugi::xml_node placeholder, double angle, uint32_t lineColor, int32_t lineStyle) {
  if (!engine || !shape) return VK_ERR_INVALID_PARAMETER;
  uint32_t colors[kPptxMaxStops];
  double positions[kPptxMaxStops];
  int32_t count = 0;
  // The cap keeps both fixed arrays in bounds; stops past it are dropped. Siblings with other
  // names are skipped without using up a place.
  for (pugi::xml_node gs = gsLst.first_child(); gs && count < kPptxMaxStops; gs = gs.next_sibling()) {
    if (std::strcmp(gs.name(), "a:gs") != 0) continue;
    // A stop without a colour child stays opaque white but still counts as a stop.
    uint32_t color = 0xFFFFFFFFu;
    const pugi::xml_node child = PptxView_FindColorChild(gs, true);
    if (child) {
      Text val(Xml_GetText(child, "val"));
      PptxView_ReadColorRule(view, child, placeholder, val.text, &color);
    }
    uint8_t alpha = 0xFF;
    PptxView_SplitAlpha(child, &color, &alpha);
    // The alpha is held apart from the colour until here, where it replaces the top byte:
    // 0x00332211 with alpha 0x80 is stored as 0x80332211.
    colors[count] = (color & 0x00FFFFFFu) | static_cast<uint32_t>(alpha) << 24;
    positions[count] = Pptx_ParseNumber(gs.attribute("pos").value());
    ++count;
  }
  if (count == 0) return VK_SUCCESS;  // without stops there is nothing to draw
  vkdrw::Brush* brush = nullptr;
  int status = GradientBrush(engine, colors, positions, count, shape->x, shape->y, shape->width, shape->height,
                             angle, &brush);
  if (status != VK_SUCCESS) return status;
  vkdrw::Pen* pen = nullptr;
  // With line style 5 the pen stays null and the rectangle is drawn without one. The pen is made
  // only after the brush succeeded, so the early return above has none to dispose.
  if (lineStyle != 5) DrawObjs_MakePen(engine, lineColor, 0, &pen, nullptr, 1);
  return PptxFill_PaintRect(engine, brush, pen, shape->x, shape->y, shape->width, shape->height);
}

int Pptx_DrawAngleGradientRect(PptxView*, vkdrw::Engine* engine, const PptxShape* shape, uint32_t color, double angle,
                               uint32_t lineColor, int32_t lineStyle) {
  if (!engine || !shape) return VK_ERR_INVALID_PARAMETER;
  // Whatever alpha the caller's colour carries is overridden: 0x40332211 becomes 0xFF332211.
  const uint32_t opaque = color | 0xFF000000u;
  const uint32_t colors[2] = {opaque, opaque};
  const double positions[2] = {0, 1};
  vkdrw::Brush* brush = nullptr;
  // The angle is measured from the vertical here: 0 becomes 90, a line from y to y + height, and
  // 90 becomes 0, a line from x to x + width.
  const int status = GradientBrush(engine, colors, positions, 2, shape->x, shape->y, shape->width, shape->height,
                                   90 - angle, &brush);
  if (status != VK_SUCCESS) return status;
  vkdrw::Pen* pen = nullptr;
  if (lineStyle != 5) DrawObjs_MakePen(engine, lineColor, 0, &pen, nullptr, 1);
  return PptxFill_PaintRect(engine, brush, pen, shape->x, shape->y, shape->width, shape->height);
}

