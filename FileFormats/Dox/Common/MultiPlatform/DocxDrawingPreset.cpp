// The five preset shapes diagram drawings draw themselves, their adjust
// guide, and the Bezier chains of elliptic arcs.
#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace docx_drawing_preset_detail {

constexpr double kRadiansPerDegree = 0.0174532925;

struct ArcPoint {
  double x, y;
};

ArcPoint EllipsePoint(double cx, double cy, double rx, double ry, double degrees) {
  ArcPoint p;
  Docx_PointAtAngle(cx, cy, &p.x, &p.y, degrees, rx, ry);
  return p;
}

}  // namespace docx_drawing_preset_detail

// Walks the sibling nodes starting at the given one and stops at the first a:gd named adj,
// whatever its formula holds. "val 25000" stores 25000; a formula that does not start with "val "
// leaves presetAdjust as it was. A null first node ends the loop at once.
void DocxDrawing_ReadAdjustGuide(pugi::xml_node_struct* first, DocxDrawingObject* shape) {
  if (!shape) return;
  for (pugi::xml_node guide(first); guide; guide = guide.next_sibling()) {
    if (std::strcmp(guide.name(), "a:gd") != 0 || std::strcmp(guide.attribute("name").value(), "adj") != 0) continue;
    const char* formula = guide.attribute("fmla").value();
    if (std::strncmp(formula, "val ", 4) == 0) shape->presetAdjust = std::strtod(formula + 4, nullptr);
    return;
  }
}

// The adjust value is in 1/100000 of the shorter side, and -1 stands for no value, which gives a
// quarter of that side. For a 200 by 100 box, 25000 and -1 both inset the top and bottom corners
// by 25.
int DocxDrawing_DrawHexagon(vkdrw::Engine* engine, vkdrw::Pen* pen, vkdrw::Brush* brush, double x, double y,
                            double width, double height, double adjust) {
  const double m = width < height ? width : height;
  const double g = adjust != -1 ? adjust * m / 100000.0 : 0.25 * m;
  // The seventh point repeats the first, so the outline ends where it began.
  const vkdrw::PointD points[7] = {{x + g, y},          {x + width - g, y}, {x + width, y + height / 2},
                                   {x + width - g, y + height}, {x + g, y + height}, {x, y + height / 2},
                                   {x + g, y}};
  return DrawObjs_Polygon(engine, pen, brush, points, 7, 1);
}

int DocxDrawing_DrawSimplePreset(DocxDocument* document, const DocxDrawingObject* shape, const char* preset,
                                 uint32_t fillColour, int32_t fillType, uint32_t lineColour, int32_t lineStyle,
                                 double x, double y, double lineWidth) {
  if (!document || !shape || !preset || !document->pageEngine) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Engine* engine = document->pageEngine;
  const double width = shape->width, height = shape->height;
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(x) || !std::isfinite(y))
    return VK_ERR_INVALID_PARAMETER;
  vkdrw::Brush* brush = nullptr;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakeBrush(engine, fillColour, fillType, 0, &brush);
  // Line style 5 means no outline: pen stays null and the shape is drawn with the brush alone.
  if (lineStyle != 5) DrawObjs_MakePen(engine, lineColour, lineStyle, &pen, nullptr, lineWidth);
  vkdrw::Matrix kept{}, turned{};
  // Read twice on purpose: kept stays untouched for the restore after drawing, while turned takes
  // the rotation.
  engine->GetTransform(&kept);
  engine->GetTransform(&turned);
  // The rotation applies at the output resolution: its centre is scaled.
  const double k = document->outputResolution > 0 && document->resolution > 0
                       ? document->outputResolution / document->resolution
                       : 1;
  // With resolution 96 and output resolution 192, k is 2, so a box at x 10 of width 100 turns
  // about x 120 rather than 60.
  V_Matrix_RotateAt(&turned, std::fmod(shape->rotation, 360.0), k * (x + width / 2), k * (y + height / 2));
  engine->SetTransform(&turned);
  // A preset matching no branch draws nothing and keeps this 1, so it ends in the status callback
  // just as a drawn shape returning 1 does.
  int status = 1;
  if (std::strcmp(preset, "roundRect") == 0) {
    // The corner is a tenth of the shorter side, 5 for a 200 by 50 box; presetAdjust is read only
    // for the hexagon.
    const double corner = 0.1 * (width < height ? width : height);
    status = DrawObjs_RoundRectangle(engine, pen, brush, x, y, width, height, corner, corner);
  } else if (std::strcmp(preset, "rect") == 0) {
    status = DrawObjs_Rectangle(engine, pen, brush, x, y, width, height);
  } else if (std::strcmp(preset, "ellipse") == 0) {
    status = DrawObjs_Ellipse(engine, pen, brush, x, y, width, height);
  } else if (std::strcmp(preset, "hexagon") == 0) {
    status = DocxDrawing_DrawHexagon(engine, pen, brush, x, y, width, height, shape->presetAdjust);
  } else if (std::strcmp(preset, "line") == 0) {
    status = DrawObjs_Line(engine, pen, x, y, x + width, y + height);
  }
  engine->ResetTransform();
  engine->SetTransform(&kept);
  if (pen) DrawObjs_DisposeIfSet(engine, pen);
  if (brush) DrawObjs_DisposeIfSet(engine, brush);
  return status == 1 ? DocxCallStatusCallback(document->status) : status;
}

// Turns the angle at which a point is seen from the centre into the parameter that
// Docx_PointAtAngle needs when the radii differ. With a 200 and b 100, 45 degrees becomes atan(2),
// about 63.43. Whole turns are taken off first and added back, so the difference between two
// converted angles keeps its full circles.
double Docx_EllipseAngle(double a, double b, double angle) {
  if (!std::isfinite(angle) || !(b != 0)) return angle;
  const double turns = std::floor(angle / 360.0) * 360.0;
  const double reduced = angle - turns;
  // On the axes both angles agree, and returning early avoids the tangent's poles at 90 and 270.
  for (double exact : {0.0, 90.0, 180.0, 270.0})
    if (std::fabs(reduced - exact) < 0.0001) return angle;
  double f = std::atan(a / b * std::tan(reduced * docx_drawing_preset_detail::kRadiansPerDegree)) /
             docx_drawing_preset_detail::kRadiansPerDegree;
  // atan yields only -90 to 90, so the quadrant is rebuilt here. With equal radii, 135 gives -45,
  // then 45, then 135 again.
  if (f < 0) f += 90;
  if (reduced > 270) f += 270;
  else if (reduced > 180) f += 180;
  else if (reduced > 90) f += 90;
  return f + turns;
}

void Docx_PointAtAngle(double cx, double cy, double* x, double* y, double degrees, double rx, double ry) {
  const double r = degrees * docx_drawing_preset_detail::kRadiansPerDegree;
  if (x) *x = cx + rx * std::cos(r);
  if (y) *y = cy + ry * std::sin(r);
}

// Writes x, y pairs: a start point, then three points per segment. The caller's array needs room
// for 13 points, 26 doubles, as at most four segments are made. A sweep of 200 splits into 90, 90
// and 20 and returns 10; a zero sweep returns 1.
int32_t DocxDrawing_EllipticArcToBeziers(double cx, double cy, double* points, double rx, double ry, double start,
                                         double sweep) {
  using namespace docx_drawing_preset_detail;
  if (!points || !std::isfinite(start) || !std::isfinite(sweep)) return 0;
  double end = start + sweep;
  // Angles must rise for the loop below, so a negative sweep is drawn from its far end: start 90
  // with sweep -30 runs from 60 to 90.
  if (sweep <= 0) {
    const double t = start;
    start = end;
    end = t;
  }
  if (rx != ry) {
    start = Docx_EllipseAngle(rx, ry, start);
    end = Docx_EllipseAngle(rx, ry, end);
  }
  ArcPoint p0 = EllipsePoint(cx, cy, rx, ry, start);
  points[0] = p0.x;
  points[1] = p0.y;
  int32_t count = 1;
  for (int segment = 0; start < end && segment < 4; ++segment) {
    const double span = end - start < 90 ? end - start : 90;
    const ArcPoint p3 = EllipsePoint(cx, cy, rx, ry, start + span);
    const ArcPoint q1 = EllipsePoint(cx, cy, rx, ry, start + span / 4);
    const ArcPoint q2 = EllipsePoint(cx, cy, rx, ry, start + span * 3 / 4);
    // The cubic passes through the quarter points.
    const ArcPoint c2{(192 * q2.x + 24 * p0.x - 80 * p3.x - 64 * q1.x) / 72,
                      (192 * q2.y + 24 * p0.y - 80 * p3.y - 64 * q1.y) / 72};
    // c2 has to be solved first, because c1 comes from the curve's equation at one quarter with c2
    // put in.
    const ArcPoint c1{(64 * q1.x - 27 * p0.x - 9 * c2.x - p3.x) / 27, (64 * q1.y - 27 * p0.y - 9 * c2.y - p3.y) / 27};
    const ArcPoint out[3] = {c1, c2, p3};
    for (const ArcPoint& p : out) {
      points[count * 2] = p.x;
      points[count * 2 + 1] = p.y;
      ++count;
    }
    p0 = p3;
    start += span;
  }
  return count;
}
