#include "DrawObjects.h"

#include <cmath>
#include <new>
#include <vector>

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

int32_t DrawObjs_DisposeObject(vkdrw::Engine* engine, vkdrw::Disposable* object) {
  return engine->DisposeObject(object);
}

int32_t DrawObjs_DisposeIfSet(vkdrw::Engine* engine, vkdrw::Disposable* object) {
  return object != nullptr ? engine->DisposeObject(object) : 1;
}

int32_t DrawObjs_DisposeHeld(vkdrw::Engine* engine, void*, vkdrw::Disposable** holder) {
  return holder != nullptr && *holder != nullptr ? engine->DisposeObject(*holder) : 1;
}

vkdrw::GraphicsPath* DrawObjs_CreatePath(vkdrw::Engine* engine) {
  vkdrw::GraphicsPath* path = nullptr;
  if (engine == nullptr || engine->CreatePath(&path) != 1) return nullptr;
  return path;
}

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
