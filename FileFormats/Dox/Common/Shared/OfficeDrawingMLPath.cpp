// Custom geometry of DrawingML shapes drawn as engine paths with the fill
// modes of paths and pictures clipped to them, and the arrowheads of paths,
// preset lines and connectors.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "DmlPresetProgram.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "OfficeDrawingML.h"
#include "vkstatus.h"

namespace office_dml_path_detail {

constexpr double kEmuPerInch = 914400.0;
constexpr double kHalfTurn = 3.14159265;

int32_t ShapeCommandKind(int32_t kind) {
  switch (kind) {
    case kOfficeDmlCmdArcTo: return DmlCmdArcTo;
    case kOfficeDmlCmdClose: return DmlCmdClose;
    case kOfficeDmlCmdCubicBezTo: return DmlCmdCubicTo;
    case kOfficeDmlCmdLnTo: return DmlCmdLineTo;
    case kOfficeDmlCmdMoveTo: return DmlCmdMoveTo;
    case kOfficeDmlCmdQuadBezTo: return DmlCmdQuadTo;
    default: return DmlCmdOther;
  }
}

DmlPathCommand ToDrawCommand(const OfficeDmlPathCommand& c) {
  DmlPathCommand out{ShapeCommandKind(c.kind), {0, 0, 0, 0, 0, 0}};
  if (c.kind == kOfficeDmlCmdArcTo) {
    out.v[0] = c.widthRadius;
    out.v[1] = c.heightRadius;
    out.v[2] = c.startAngle;
    out.v[3] = c.sweepAngle;
  } else {
    for (int i = 0; i < 3; ++i) {
      out.v[2 * i] = std::isfinite(c.points[i][0]) ? c.points[i][0] : 0;
      out.v[2 * i + 1] = std::isfinite(c.points[i][1]) ? c.points[i][1] : 0;
    }
  }
  return out;
}

// Half-angle and arm length of an arrowhead for its width and length classes.
void ArrowShape(bool triangle, int32_t length, int32_t width, double* f, double* arm) {
  *f = width == kOfficeDmlEndLarge ? 0.6981312000000001
       : width == kOfficeDmlEndSmall ? 0.2727075
                                     : 0.436332;
  if (length == kOfficeDmlEndLarge) {
    *arm = triangle ? 19 : 23;
    *f *= triangle ? 0.5789473684210527 : 0.782608695652174;
  } else if (length == kOfficeDmlEndSmall) {
    *arm = triangle ? 7 : 12;
    *f *= triangle ? 1.5714285714285714 : 1.5;
  } else {
    *arm = triangle ? 11 : 18;
  }
}

bool SameOrBroken(vkdrw::PointD a, vkdrw::PointD b) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
    return true;
  return a.x == b.x && a.y == b.y;
}

// The arm ends of an arrowhead at b pointing away from a, found from the
// arccosine of the direction.
void ArmsByArccosine(vkdrw::PointD a, vkdrw::PointD b, double f, double arm, vkdrw::PointD* left,
                     vkdrw::PointD* right) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const double theta = kHalfTurn + std::acos(std::max(-1.0, std::min(1.0, (b.x - a.x) / length)));
  const double sign = a.y <= b.y ? 1 : -1;
  *left = vkdrw::PointD{b.x + arm * std::cos(theta - f), b.y + sign * arm * std::sin(theta - f)};
  *right = vkdrw::PointD{b.x + arm * std::cos(theta + f), b.y + sign * arm * std::sin(theta + f)};
}

// 1 to draw with the half-angle and arm length set, 0 when there is
// nothing to draw with, -9 when the two points give no direction.
int32_t ArrowSetUp(vkdrw::Engine* engine, vkdrw::Pen* pen, bool triangle, int32_t length,
                   int32_t width, vkdrw::PointD from, vkdrw::PointD to, double* f, double* arm) {
  if (engine == nullptr || pen == nullptr) return 0;
  if (SameOrBroken(from, to)) return VK_ERR_FORMAT;
  ArrowShape(triangle, length, width, f, arm);
  return 1;
}

uint32_t PenColor(vkdrw::Pen* pen) {
  const uint32_t v = pen->GetColor();  // a | r<<8 | g<<16 | b<<24
  return (v & 0xFF) << 24 | (v >> 24) << 16 | ((v >> 16) & 0xFF) << 8 | ((v >> 8) & 0xFF);
}

}  // namespace office_dml_path_detail

void OfficeDrawingML_TransformPoints(int32_t flipH, int32_t flipV, vkdrw::PointD* points,
                                     int32_t count, double degrees, OfficeDmlBounds bounds) {
  DmlShape_TransformPoints(flipH, flipV, points, count, float(degrees), bounds.x, bounds.y,
                           bounds.width, bounds.height);
}

int32_t OfficeDrawingML_DrawOpenArrow(vkdrw::Engine* engine, vkdrw::Pen* pen, int32_t length,
                                      int32_t width, vkdrw::PointD from, vkdrw::PointD to) {
  double f = 0, arm = 0;
  const int32_t ready = office_dml_path_detail::ArrowSetUp(engine, pen, false, length, width, from, to, &f, &arm);
  if (ready != 1) return ready == 0 ? 1 : ready;
  vkdrw::PointD left{}, right{};
  office_dml_path_detail::ArmsByArccosine(from, to, f, arm, &left, &right);
  DrawObjs_Line(engine, pen, to.x, to.y, left.x, left.y);
  DrawObjs_Line(engine, pen, to.x, to.y, right.x, right.y);
  return 1;
}

int32_t OfficeDrawingML_DrawTriangleArrow(vkdrw::Engine* engine, vkdrw::Pen* pen, int32_t length,
                                          int32_t width, vkdrw::PointD from, vkdrw::PointD to) {
  double f = 0, arm = 0;
  const int32_t ready = office_dml_path_detail::ArrowSetUp(engine, pen, true, length, width, from, to, &f, &arm);
  if (ready != 1) return ready == 0 ? 1 : ready;
  vkdrw::PointD minus{}, plus{};
  if (from.y <= to.y) {
    const double theta = office_dml_path_detail::kHalfTurn + std::atan2(to.y - from.y, to.x - from.x);
    minus = vkdrw::PointD{to.x + arm * std::cos(theta - f), to.y + arm * std::sin(theta - f)};
    plus = vkdrw::PointD{to.x + arm * std::cos(theta + f), to.y + arm * std::sin(theta + f)};
  } else {
    office_dml_path_detail::ArmsByArccosine(from, to, f, arm, &minus, &plus);
  }
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, office_dml_path_detail::PenColor(pen), 0, 0, &brush);
  const vkdrw::PointD points[4] = {plus, to, minus, plus};
  DrawObjs_Polygon(engine, pen, brush, points, 4, 0);
  DrawObjs_DisposeIfSet(engine, brush);
  return 1;
}

int32_t OfficeDrawingML_DrawLineEnd(OfficeDmlGraphic* graphic, vkdrw::Pen* pen,
                                    const OfficeDmlLineEnd* end, vkdrw::PointD from,
                                    vkdrw::PointD to) {
  if (graphic == nullptr || end == nullptr || !end->present) return 1;
  int32_t status = 1;
  if (end->type == kOfficeDmlEndArrow)
    status = OfficeDrawingML_DrawOpenArrow(graphic->engine, pen, end->length, end->width, from, to);
  else if (end->type == kOfficeDmlEndTriangle)
    status = OfficeDrawingML_DrawTriangleArrow(graphic->engine, pen, end->length, end->width, from, to);
  // An end without a direction (a line of no length) is left out; the
  // shape it belongs to is still drawn.
  return status == VK_ERR_FORMAT ? 1 : status;
}

int32_t OfficeDrawingML_DrawConnectorEnds(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                          vkdrw::Pen* pen, OfficeDmlBounds bounds) {
  if (graphic == nullptr || shape == nullptr || pen == nullptr) return 1;
  if (!shape->line.tail.present && !shape->line.head.present) return 1;
  vkdrw::PointD s{bounds.x, bounds.y}, e{bounds.x + bounds.width, bounds.y + bounds.height};
  if (shape->xfrm.flipH) std::swap(s.x, e.x);
  if (shape->xfrm.flipV) std::swap(s.y, e.y);
  const char* name = shape->presetGeometry != nullptr ? shape->presetGeometry->name : "";
  const bool bent = std::strcmp(name, "bentConnector3") == 0 || std::strcmp(name, "curvedConnector3") == 0;
  const vkdrw::PointD tailFrom = bent ? vkdrw::PointD{s.x, e.y} : s;
  const vkdrw::PointD headFrom = bent ? vkdrw::PointD{e.x, s.y} : e;
  int32_t status = OfficeDrawingML_DrawLineEnd(graphic, pen, &shape->line.tail, tailFrom, e);
  if (status != 1) return status;
  return OfficeDrawingML_DrawLineEnd(graphic, pen, &shape->line.head, headFrom, s);
}

int32_t OfficeDrawingML_DrawPictureInPath(OfficeDmlGraphic* graphic, OfficeDmlBrush* brush,
                                          vkdrw::GraphicsPath* path, OfficeDmlBounds bounds) {
  if (graphic == nullptr || brush == nullptr || path == nullptr) return VK_ERR_INVALID_PARAMETER;
  if ((brush->picture.Flags & VK_BMF_ALLOCATED) == 0) return 1;
  return DmlShape_DrawPictureInPath(graphic->engine, path, &brush->picture, bounds.x, bounds.y,
                                    bounds.width, bounds.height);
}

int32_t OfficeDrawingML_DrawGeometryPaths(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                          const OfficeDmlCustomGeometry* geometry,
                                          OfficeDmlBrush* brush, vkdrw::Pen* pen,
                                          double* textRect, OfficeDmlBounds bounds) {
  if (graphic == nullptr || shape == nullptr || brush == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (geometry == nullptr || geometry->pathCount == 0) return 1;
  vkdrw::Engine* engine = graphic->engine;
  const double r = graphic->layoutDpi > 0 ? graphic->layoutDpi : 96;
  const double gx = shape->groupScaleX, gy = shape->groupScaleY;
  const double unitX = gx / office_dml_path_detail::kEmuPerInch * r, unitY = gy / office_dml_path_detail::kEmuPerInch * r;
  if (textRect != nullptr) {
    textRect[0] = geometry->textRect[0] * unitX;
    textRect[1] = geometry->textRect[1] * unitY;
    textRect[2] = geometry->textRect[2] * unitX;
    textRect[3] = geometry->textRect[3] * unitY;
  }
  const int32_t closeWithLine = V_Drw_GetDefaultEngine() == vkdrw::EngineKindRaster ? 1 : 0;
  const DmlPathBox box{bounds.x, bounds.y, bounds.width, bounds.height, shape->xfrm.flipH,
                       shape->xfrm.flipV, 0};
  try {
    std::vector<DmlPathCommand> commands;
    std::vector<vkdrw::PointD> trail;
    for (int32_t p = 0; p < geometry->pathCount; ++p) {
      const OfficeDmlPath& path = geometry->paths[p];
      vkdrw::GraphicsPath* out = DrawObjs_CreatePath(engine);
      if (out == nullptr) return VK_ERR_NO_MEMORY;
      // A path without its own size is in EMU of the shape.
      const double pathW = path.w > 0 ? path.w : (unitX != 0 ? bounds.width / unitX : 0);
      const double pathH = path.h > 0 ? path.h : (unitY != 0 ? bounds.height / unitY : 0);
      commands.resize(size_t(path.commandCount));
      trail.assign(size_t(path.commandCount), vkdrw::PointD{0, 0});
      for (int32_t i = 0; i < path.commandCount; ++i) commands[i] = office_dml_path_detail::ToDrawCommand(path.commands[i]);
      int32_t status = DmlShape_AddPathCommands(out, box, pathW, pathH, commands.data(),
                                                path.commandCount, closeWithLine, trail.data());
      if (status != 1) {
        DrawObjs_DisposeIfSet(engine, out);
        return status;
      }
      const bool fills = path.filled != 0 && path.fillMode != DmlFillNone;
      if (fills && brush->kind == 3) {
        status = OfficeDrawingML_DrawPictureInPath(graphic, brush, out, bounds);
      } else if (fills && brush->kind != 0) {
        if (path.fillMode == DmlFillNormal) {
          if (brush->brush != nullptr) status = DrawObjs_FillPath(engine, out, brush->brush);
        } else if (brush->kind == 1) {
          vkdrw::Brush* shaded = nullptr;
          DrawObjs_MakeBrush(engine, DmlShape_ShadedColor(brush->color, path.fillMode), 0, 0, &shaded);
          if (shaded != nullptr) status = DrawObjs_FillPath(engine, out, shaded);
          DrawObjs_DisposeIfSet(engine, shaded);
        }
        if (status == 1 && brush->kind == 4 && path.fillMode == DmlFillNormal) {
          vkdrw::Brush* hatch = nullptr;
          DrawObjs_MakePatternBrush(engine, brush->foreground, 0, kDrawFillHatch, brush->hatch, &hatch);
          if (hatch != nullptr) status = DrawObjs_FillPath(engine, out, hatch);
          DrawObjs_DisposeIfSet(engine, hatch);
        }
      }
      if (status == 1 && path.stroke && pen != nullptr) {
        status = DrawObjs_StrokePath(engine, out, pen);
        const int32_t n = path.commandCount;
        if (status == 1 && n >= 2 && path.commands[n - 1].kind != kOfficeDmlCmdClose) {
          status = OfficeDrawingML_DrawLineEnd(graphic, pen, &shape->line.head, trail[1], trail[0]);
          if (status == 1)
            status = OfficeDrawingML_DrawLineEnd(graphic, pen, &shape->line.tail, trail[n - 2],
                                                 trail[n - 1]);
        }
      }
      DrawObjs_DisposeIfSet(engine, out);
      if (status != 1) return status;
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}
