#include "DrawObjects.h"

#include <cmath>
#include <new>
#include <vector>

#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

// Windows arcs: the directions of two points seen from the box's centre.
struct ArcAngles {
  double start;
  double end;
};

ArcAngles AnglesFromPoints(double left, double top, double width, double height, double startX,
                           double startY, double endX, double endY) {
  const double cx = left + 0.5 * width;
  const double cy = top + 0.5 * height;
  return {std::atan2(startY - cy, startX - cx) * kDegreesPerRadian,
          std::atan2(endY - cy, endX - cx) * kDegreesPerRadian};
}

// Counter-clockwise on the y-down page, so never positive.
double SweepBetween(const ArcAngles& a) {
  double sweep = a.end - a.start;
  if (a.start < a.end) sweep -= 360.0;
  return sweep;
}

int32_t WindingFlag(int32_t fillMode) {
  return fillMode == 2 ? vkdrw::FillWinding : vkdrw::FillAlternate;
}

}  // namespace

vkdrw::Color DrawObjs_ColorRecord(uint32_t color) {
  return vkdrw::Color{static_cast<uint8_t>(color >> 24), static_cast<uint8_t>(color),
                      static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color >> 16)};
}

vkdrw::Pen* DrawObjs_CreatePen(vkdrw::Engine* engine, uint32_t color, int32_t lineStyle,
                               const DrawDashPattern* dash, double width) {
  if (engine == nullptr || lineStyle == kDrawLineNone) return nullptr;
  const vkdrw::Color record = DrawObjs_ColorRecord(color);
  const bool custom = lineStyle == 1 && dash != nullptr && dash->count != 0 &&
                      dash->values != nullptr;
  int32_t dashStyle = vkdrw::DashSolid;
  if (lineStyle >= 2 && lineStyle <= 4) dashStyle = lineStyle;
  else if (lineStyle == 1) dashStyle = custom ? vkdrw::DashCustom : vkdrw::DashDash;
  vkdrw::Pen* pen = nullptr;
  if (engine->CreatePen(&pen, &record, dashStyle, width) != 1) return nullptr;
  if (custom && dash->count > 0 && dash->count <= INT32_MAX) {
    const int32_t count = static_cast<int32_t>(dash->count);
    // The pen takes lengths in its widths; the styles give them for a pen
    // one unit wide.
    std::vector<double> scaled;
    const double* values = dash->values;
    if (std::fabs(width - 1.0) > 0.01) {
      try {
        scaled.assign(dash->values, dash->values + count);
        for (double& v : scaled) v *= width;
        values = scaled.data();
      } catch (const std::bad_alloc&) {
        values = dash->values;
      }
    }
    pen->SetDashPattern(values, count);
  }
  return pen;
}

int32_t DrawObjs_MakePen(vkdrw::Engine* engine, uint32_t color, int32_t lineStyle,
                         vkdrw::Pen** out, const DrawDashPattern* dash, double width) {
  if (out != nullptr) *out = DrawObjs_CreatePen(engine, color, lineStyle, dash, width);
  return 0;
}

vkdrw::Brush* DrawObjs_CreateBrush(vkdrw::Engine* engine, uint32_t color, int32_t fillType,
                                   int32_t patternIndex) {
  if (engine == nullptr || fillType == kDrawFillNone) return nullptr;
  const vkdrw::Color record = DrawObjs_ColorRecord(color);
  if (fillType == kDrawFillHatch) {
    static const int32_t kHatch[] = {vkdrw::HatchVertical, vkdrw::HatchBackwardDiagonal,
                                     vkdrw::HatchForwardDiagonal, vkdrw::HatchCross,
                                     vkdrw::HatchDiagonalCross};
    const int32_t style =
        patternIndex >= 1 && patternIndex <= 5 ? kHatch[patternIndex - 1] : vkdrw::HatchHorizontal;
    vkdrw::HatchBrush* hatch = nullptr;
    if (engine->CreateHatchBrush(&hatch, style, &record, &record) != 1) return nullptr;
    return hatch;
  }
  vkdrw::SolidBrush* solid = nullptr;
  if (engine->CreateSolidBrush(&solid, &record) != 1) return nullptr;
  return solid;
}

int32_t DrawObjs_MakeBrush(vkdrw::Engine* engine, uint32_t color, int32_t fillType,
                           int32_t patternIndex, vkdrw::Brush** out) {
  if (out != nullptr) *out = DrawObjs_CreateBrush(engine, color, fillType, patternIndex);
  return 0;
}

int32_t DrawObjs_MakePatternBrush(vkdrw::Engine* engine, uint32_t foreColor, uint32_t backColor,
                                  int32_t fillType, int32_t patternIndex, vkdrw::Brush** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  if (engine == nullptr || fillType == kDrawFillNone) return 0;
  const vkdrw::Color fore = DrawObjs_ColorRecord(foreColor);
  if (fillType == kDrawFillHatch) {
    static const int32_t kHatch[] = {vkdrw::HatchVertical, vkdrw::HatchForwardDiagonal,
                                     vkdrw::HatchBackwardDiagonal, vkdrw::HatchCross,
                                     vkdrw::HatchDiagonalCross};
    const int32_t style =
        patternIndex >= 1 && patternIndex <= 5 ? kHatch[patternIndex - 1] : vkdrw::HatchHorizontal;
    const vkdrw::Color back = DrawObjs_ColorRecord(backColor);
    vkdrw::HatchBrush* hatch = nullptr;
    if (engine->CreateHatchBrush(&hatch, style, &fore, &back) == 1) *out = hatch;
    return 0;
  }
  vkdrw::SolidBrush* solid = nullptr;
  if (engine->CreateSolidBrush(&solid, &fore) == 1) *out = solid;
  return 0;
}

vkdrw::Brush* DrawObjs_CreateGradientBrush(vkdrw::Engine* engine, uint32_t color1, uint32_t color2,
                                           vkdrw::Brush** holder, void*, double angle,
                                           int32_t option, vkdrw::RectD rect) {
  if (engine == nullptr) return nullptr;
  const vkdrw::Color first = DrawObjs_ColorRecord(color1);
  const vkdrw::Color second = DrawObjs_ColorRecord(color2);
  vkdrw::LinearGradientBrush* brush = nullptr;
  if (engine->CreateLinearGradientBrushFromRect(&brush, &rect, &first, &second, angle, option) != 1)
    brush = nullptr;
  if (holder != nullptr) *holder = brush;
  return brush;
}

int32_t DrawObjs_DisposeObject(vkdrw::Engine* engine, vkdrw::Disposable* object) {
  return engine->DisposeObject(object);
}

int32_t DrawObjs_DisposeIfSet(vkdrw::Engine* engine, vkdrw::Disposable* object) {
  return object != nullptr ? engine->DisposeObject(object) : 1;
}

int32_t DrawObjs_DisposeHeld(vkdrw::Engine* engine, void*, vkdrw::Disposable** holder) {
  return holder != nullptr && *holder != nullptr ? engine->DisposeObject(*holder) : 1;
}

int32_t DrawObjs_DisposeIfSetPtr(vkdrw::Engine* engine, void*, vkdrw::Disposable** object) {
  return object != nullptr && *object != nullptr ? engine->DisposeObject(*object) : 1;
}

int32_t DrawObjs_FreePathHolder(vkdrw::Engine* engine, vkdrw::GraphicsPath** holder) {
  return holder != nullptr && *holder != nullptr ? engine->DisposeObject(*holder) : 1;
}

int32_t DrawObjs_Line(vkdrw::Engine* engine, vkdrw::Pen* pen, double x1, double y1, double x2,
                      double y2) {
  if (pen == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawLine(pen, x1, y1, x2, y2);
}

int32_t DrawObjs_Rectangle(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush, double x,
                           double y, double width, double height) {
  if (pen == nullptr && brush == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawRectangle(pen, brush, x, y, width, height);
}

int32_t DrawObjs_RoundRectangle(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                                double x, double y, double width, double height,
                                double cornerWidth, double cornerHeight) {
  if (pen == nullptr && brush == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawRoundedRectangle(pen, brush, x, y, width, height, cornerWidth, cornerHeight);
}

int32_t DrawObjs_Ellipse(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush, double x,
                         double y, double width, double height) {
  if (pen == nullptr && brush == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawEllipse(pen, brush, x, y, width, height);
}

int32_t DrawObjs_Polygon(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                         const vkdrw::PointD* points, int32_t count, int32_t fillMode) {
  if (pen == nullptr && brush == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawPolygon(pen, brush, points, count, WindingFlag(fillMode));
}

int32_t DrawObjs_Polyline(vkdrw::Engine* engine, vkdrw::Pen* pen, const vkdrw::PointD* points,
                          int32_t count) {
  if (pen == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawLines(pen, points, count);
}

int32_t DrawObjs_Beziers(vkdrw::Engine* engine, vkdrw::Pen* pen, const vkdrw::PointD* points,
                         int32_t count) {
  if (pen == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawBeziers(pen, points, count);
}

int32_t DrawObjs_DrawPathPoints(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                                const vkdrw::PointD* points, const int32_t* types, int32_t count,
                                int32_t fillMode) {
  if (pen == nullptr && brush == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  return engine->DrawPointsWithTypes(pen, brush, points, types, count, WindingFlag(fillMode));
}

int32_t DrawObjs_DrawPointsWithTypes(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                                     const vkdrw::PointD* points, const uint8_t* types,
                                     int32_t count, int32_t fillMode) {
  if (pen == nullptr && brush == nullptr) return 1;
  if (engine == nullptr || (count > 0 && (points == nullptr || types == nullptr)))
    return VK_ERR_INVALID_PARAMETER;
  if (count <= 0) return engine->DrawPointsWithTypes(pen, brush, points, nullptr, count,
                                                     WindingFlag(fillMode));
  auto* codes = static_cast<int32_t*>(V_LocalAlloc(size_t(count), sizeof(int32_t), __LINE__, __FILE__));
  if (codes == nullptr) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    switch (types[i]) {
      case 4:
        // The engine takes a curve as three points all coded as curve points.
        for (int32_t k = i; k < count && k <= i + 2; ++k) codes[k] = vkdrw::PathTypeBezier;
        i += 2;
        break;
      case 6: codes[i] = vkdrw::PathTypeMove; break;
      case 1: codes[i] = vkdrw::PathTypeStart; break;
      default: codes[i] = vkdrw::PathTypeLine; break;
    }
  }
  const int32_t status =
      engine->DrawPointsWithTypes(pen, brush, points, codes, count, WindingFlag(fillMode));
  V_LocalFree(codes, __LINE__, __FILE__);
  return status;
}

int32_t DrawObjs_ArcByPoints(vkdrw::Engine* engine, vkdrw::Pen* pen, double left, double top,
                             double right, double bottom, double startX, double startY,
                             double endX, double endY) {
  if (pen == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  const double width = std::fabs(right - left);
  const double height = std::fabs(bottom - top);
  const ArcAngles a = AnglesFromPoints(left, top, width, height, startX, startY, endX, endY);
  return engine->DrawArc(pen, left, top, width, height, a.start, SweepBetween(a));
}

int32_t DrawObjs_PieByPoints(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush,
                             double left, double top, double right, double bottom, double startX,
                             double startY, double endX, double endY) {
  if (pen == nullptr && brush == nullptr) return 1;
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  const double width = right - left;
  const double height = bottom - top;
  const ArcAngles a = AnglesFromPoints(left, top, width, height, startX, startY, endX, endY);
  return engine->DrawPie(pen, brush, left, top, width, height, a.start, SweepBetween(a));
}

int32_t DrawObjs_DrawDoubleLine(vkdrw::Engine* engine, uint32_t color, double x, double y,
                                double width, double height, double thickness) {
  const double g = std::fabs(thickness) / 20.0;
  vkdrw::Pen* pen = DrawObjs_CreatePen(engine, color, 0, nullptr, std::trunc(g));
  if (pen == nullptr) return 1;
  const double middle = y + height / 1.75;
  int32_t status = engine->DrawLine(pen, x, middle + g, x + width, middle + g);
  if (status == 1) status = engine->DrawLine(pen, x, middle - g, x + width, middle - g);
  engine->DisposeObject(pen);
  return status;
}

int32_t DrawObjs_DrawCheckBox(vkdrw::Engine* engine, int32_t checked, uint32_t penColor,
                              uint32_t fillColor, double resolution, double x, double y,
                              double width, double height) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (vkdrw::Brush* fill = DrawObjs_CreateBrush(engine, fillColor, 0, 0)) {
    const int32_t status = engine->DrawRectangle(nullptr, fill, x, y, width, height);
    engine->DisposeObject(fill);
    if (status != 1) return status;
  }
  // One pixel at 96 dots per inch, whatever the rendering resolution.
  const double pw = resolution / 96.0;
  const double inset = 1.5 * pw;
  const double ix = x + inset, iy = y + inset;
  const double iw = width - 2 * inset, ih = height - 2 * inset;
  if (vkdrw::Pen* frame = DrawObjs_CreatePen(engine, penColor, 0, nullptr, pw)) {
    const int32_t status = engine->DrawRectangle(frame, nullptr, ix, iy, iw, ih);
    engine->DisposeObject(frame);
    if (status != 1) return status;
  }
  if (checked != 1) return 1;
  vkdrw::Pen* cross = DrawObjs_CreatePen(engine, penColor, 0, nullptr, pw / 2);
  if (cross == nullptr) return 1;
  int32_t status = engine->DrawLine(cross, ix, iy, ix + iw, iy + ih);
  if (status == 1) status = engine->DrawLine(cross, ix + iw, iy, ix, iy + ih);
  engine->DisposeObject(cross);
  return status;
}

vkdrw::GraphicsPath* DrawObjs_CreatePath(vkdrw::Engine* engine) {
  vkdrw::GraphicsPath* path = nullptr;
  if (engine == nullptr || engine->CreatePath(&path) != 1) return nullptr;
  return path;
}

int32_t DrawObjs_PathAddLineInt(vkdrw::Engine*, vkdrw::GraphicsPath* path, void*, int32_t x1,
                                int32_t y1, int32_t x2, int32_t y2) {
  if (path == nullptr) return VK_ERR_INVALID_PARAMETER;
  return path->AddLine(x1, y1, x2, y2);
}

int32_t DrawObjs_PathAddLine(void*, vkdrw::GraphicsPath* path, double x1, double y1, double x2,
                             double y2) {
  if (path == nullptr) return VK_ERR_INVALID_PARAMETER;
  return path->AddLine(x1, y1, x2, y2);
}

int32_t DrawObjs_PathAddRectInt(void*, vkdrw::GraphicsPath* path, int32_t x, int32_t y,
                                int32_t width, int32_t height) {
  if (path == nullptr) return VK_ERR_INVALID_PARAMETER;
  return path->AddRectangle(x, y, width, height);
}

int32_t DrawObjs_PathAddPointList(vkdrw::Engine*, vkdrw::GraphicsPath* path,
                                  const vkdrw::PointD* points, int32_t count) {
  if (path == nullptr) return VK_ERR_INVALID_PARAMETER;
  return path->AddLines(points, count);
}

int32_t DrawObjs_PathAddArcByPoints(void*, vkdrw::GraphicsPath* path, double left, double top,
                                    double right, double bottom, double startX, double startY,
                                    double endX, double endY) {
  if (path == nullptr) return VK_ERR_INVALID_PARAMETER;
  const double width = right - left;
  const double height = bottom - top;
  const ArcAngles a = AnglesFromPoints(left, top, width, height, startX, startY, endX, endY);
  // The same way round as the drawn arc, so the path ends where the arc does.
  return path->AddArc(std::trunc(left), std::trunc(top), std::trunc(width), std::trunc(height),
                      a.start, SweepBetween(a));
}

int32_t DrawObjs_DrawPathStyled(vkdrw::Engine* engine, vkdrw::GraphicsPath** holder,
                                int32_t lineStyle, int32_t width, uint32_t penColor,
                                int32_t fillType, uint32_t brushColor, int32_t patternIndex) {
  if (engine == nullptr || holder == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Pen* pen = DrawObjs_CreatePen(engine, penColor, lineStyle, nullptr, width);
  vkdrw::Brush* brush = DrawObjs_CreateBrush(engine, brushColor, fillType, patternIndex);
  int32_t status = 1;
  if (*holder != nullptr && (pen != nullptr || brush != nullptr))
    status = engine->DrawPath(pen, brush, *holder);
  // The path is gone once drawn; a cleared holder cannot be disposed twice.
  DrawObjs_FreePathHolder(engine, holder);
  *holder = nullptr;
  DrawObjs_DisposeIfSet(engine, pen);
  DrawObjs_DisposeIfSet(engine, brush);
  return status;
}

int32_t DrawObjs_PathMoveToHook(vkdrw::Engine*, vkdrw::GraphicsPath*, double, double) { return 1; }

void DrawObjs_PathCompleteHook(vkdrw::Engine*, vkdrw::GraphicsPath*, int32_t) {}

int32_t DrawObjs_StrokePath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, vkdrw::Pen* pen) {
  return engine->DrawPath(pen, nullptr, path);
}

int32_t DrawObjs_FillPath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, vkdrw::Brush* brush) {
  return engine->DrawPath(nullptr, brush, path);
}

int32_t DrawObjs_DrawAndFillPath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                                 vkdrw::Pen* pen, vkdrw::Brush* brush) {
  return engine->DrawPath(pen, brush, path);
}

int32_t DrawObjs_PathAddBeziers(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                                const vkdrw::PointD* points, int32_t count) {
  if (path == nullptr || (points == nullptr && count > 0)) return VK_ERR_INVALID_PARAMETER;
  int32_t status = 1;
  for (int32_t k = 3; k < count; k += 3)
    status = path->AddBezier(points[k - 3].x, points[k - 3].y, points[k - 2].x, points[k - 2].y,
                             points[k - 1].x, points[k - 1].y, points[k].x, points[k].y);
  return status;
}

int32_t DrawObjs_PathAddPoints(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                               const vkdrw::PointD* points, const uint8_t* types, int32_t count,
                               int32_t ignored) {
  if (count <= 0) return 1;
  if (path == nullptr || points == nullptr || types == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::PointD current = points[0];
  for (int32_t i = 0; i < count; ++i) {
    switch (types[i]) {
      case 1: current = points[i]; break;
      case 2: {
        const int32_t status = path->AddLine(current.x, current.y, points[i].x, points[i].y);
        if (status != 1) return status;
        current = points[i];
        break;
      }
      case 4: {
        // A curve cut short at the end of the list has no end point to go
        // to; it is left out rather than read past the points.
        if (i + 2 >= count) return 1;
        const vkdrw::PointD bezier[4] = {current, points[i], points[i + 1], points[i + 2]};
        const int32_t status = DrawObjs_PathAddBeziers(engine, path, bezier, 4);
        if (status != 1) return status;
        current = points[i + 2];
        i += 2;
        break;
      }
      case 6:
        path->StartFigure();
        current = points[i];
        break;
      default: break;
    }
  }
  return 1;
}

int32_t DrawObjs_SetClip(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, int32_t mode) {
  int32_t combine = vkdrw::CombineIntersect;
  switch (mode) {
    case 2: combine = vkdrw::CombineReplace; break;
    case 3: combine = vkdrw::CombineExclude; break;
    case 4: combine = vkdrw::CombineUnion; break;
    case 5: combine = vkdrw::CombineXor; break;
    default: break;
  }
  return engine->SetClipPath(path, combine);
}

int32_t DrawObjs_ResetClipAlt(vkdrw::Engine* engine) { return engine->ResetClip(); }

int32_t DrawObjs_SetClipRect(vkdrw::Engine* engine, double x1, double y1, double x2, double y2) {
  if (engine == nullptr) return 0;
  const vkdrw::RectD rect{x1, y1, x2 - x1, y2 - y1};
  engine->SetClipRect(&rect, vkdrw::CombineReplace);
  return 0;
}

int32_t DrawObjs_ResetClip(vkdrw::Engine* engine, int32_t) { return engine->ResetClip(); }

int32_t DrawObjs_SetHighQuality(vkdrw::Engine* engine) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  const int32_t status = engine->SetSmoothingMode(2);
  const int32_t hint = engine->SetRenderingHint(2);
  return status != 1 ? status : hint;
}

void DrawObjs_EndDrawingHook(vkdrw::Engine*) {}

uint32_t DrawObjs_RotateColour(uint32_t color) { return color << 8 | color >> 24; }
