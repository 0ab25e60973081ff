// What the walk does around a shape's geometry: sp or cxnSp, the engine
// transform of shape and group flips and rotation (with the "upArrow"
// rewrite), unblurred outer shadows, and the arrowheads of lines and
// connectors.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DmlShape.h"
#include "DrawObjects.h"
#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxShape.h"
#include "PptxView.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

constexpr double kPi = 3.14159265;
constexpr double kWingAngle = 0.436332;  // 25 degrees

// Owns one pen or brush for the length of a scope, so the several return paths below need no
// dispose calls of their own. A null object is skipped, and the engine has to outlive the holder.
struct ConnectorReleased {
  vkdrw::Engine* engine;
  vkdrw::Disposable* object;
  ~ConnectorReleased() {
    if (object) DrawObjs_DisposeObject(engine, object);
  }
};

}  // namespace

// Returns 1 for both element names and tells them apart through kind: 0 for sp, 1 for cxnSp. Kind
// is also 0 for an element that is neither, so the return value has to be checked first.
int PptxView_ShapeElementKind(pugi::xml_node element, int32_t* kind) {
  if (kind) *kind = 0;
  const char* name = Xml_LocalName(element.name());
  if (Pptx_EqualsNoCaseSafe(name, "sp")) return 1;
  if (Pptx_EqualsNoCaseSafe(name, "cxnSp")) {
    if (kind) *kind = 1;
    return 1;
  }
  return 0;
}

// Without an xfrm the flips and the angle stay zero and the transform is still applied. The rot
// attribute counts 60000ths of a degree, so 5400000 becomes 90.
int PptxView_TransformForGroup(vkdrw::Engine* engine, pugi::xml_node xfrm, double cx, double cy) {
  int32_t flipH = 0, flipV = 0;
  double angle = 0;
  if (xfrm) {
    flipH = Pptx_IsTrue(xfrm.attribute("flipH").value());
    flipV = Pptx_IsTrue(xfrm.attribute("flipV").value());
    angle = std::strtod(xfrm.attribute("rot").value(), nullptr) / 60000.0;
  }
  return PptxView_ApplyShapeTransform(engine, flipH, flipV, angle, cx, cy);
}

int PptxView_TransformForShape(vkdrw::Engine* engine, PptxShape* shape, const GroupXfrm* group) {
  if (!shape) return 0;
  // The shape itself is changed: a left arrow with 90 degrees added stands in for the up arrow. As
  // the name changes too, a second call finds "leftArrow" and does not add another 90. The name
  // buffer must hold the ten bytes of the longer name with its terminator.
  if (shape->geometryKind == 1 && std::strcmp(shape->presetName, "upArrow") == 0) {
    std::strcpy(shape->presetName, "leftArrow");
    shape->rotation += 90;
  }
  double angle = shape->rotation;
  // A mirrored group turns its children the other way round. One flip negates the angle, so 30
  // becomes -30, and two flips cancel out to 30 again.
  if (group && group->valid) {
    if (group->flipV) angle = -angle;
    if (group->flipH) angle = -angle;
  }
  // Flips and rotation are about the centre of the shape's box, which is why the half sizes are
  // added.
  return PptxView_ApplyShapeTransform(engine, shape->flipH, shape->flipV, angle, shape->x + shape->width * 0.5,
                                      shape->y + shape->height * 0.5);
}

// Draws only shadows with zero blur. A blurred shadow, a null shape or a null engine counts as
// success with nothing drawn.
int PptxView_DrawShapeShadow(vkdrw::Engine* engine, const PptxShape* shape, double x, double y, double width,
                             double height, const int32_t* adj) {
  if (!shape || !engine || shape->shadowBlur != 0) return VK_SUCCESS;
  const double direction = shape->shadowDirection * 0.0174532925;
  // The extra 1 here and the 1 taken off the size below keep the far edge where it belongs. With x
  // 100, width 50, distance 10, direction 0 and scale 1, the shadow starts at 111, is 49 wide and
  // ends at 160, which is the shape's right edge moved by 10.
  const double sx = x + shape->shadowDistance * std::cos(direction) + 1;
  const double sy = y + shape->shadowDistance * std::sin(direction) + 1;
  const double sw = width * shape->shadowScaleX - 1, sh = height * shape->shadowScaleY - 1;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, shape->shadowColor, 0, 0, &brush);
  ConnectorReleased release{engine, brush};
  // A rounded rectangle whose first adjustment is 0 has square corners, so it is drawn as a plain
  // rectangle.
  if (std::strcmp(shape->presetName, "roundRect") == 0 && adj && adj[0] == 0)
    return DrawObjs_Rectangle(engine, nullptr, brush, sx, sy, sw, sh);
  return DmlShape_DrawPreset(shape->presetName, engine, brush, nullptr, adj, 0, 0, sx, sy, sw, sh, 0);
}

// At 300 dpi a triangle is 30 long and an open head 40. The cast has to come before the division,
// since integer division would give 0 below 150 dpi.
double PptxView_ArrowheadLength(int32_t dpi, int32_t triangle) {
  // Proportional to the resolution, so arrowheads show below 150 dpi too.
  return static_cast<double>(dpi) / 150.0 * (triangle ? 15 : 20);
}

namespace {

// Takes the direction of the line from the two points, turns back by half a circle and opens 25
// degrees to either side. For a line running right at 150 dpi, an open head of length 20 has its
// wings about 18.1 behind the tip and 8.5 above and below it.
int ConnectorArrowhead(vkdrw::Engine* engine, const PptxLine* line, int32_t dpi, double fromX, double fromY, double tipX,
              double tipY, bool triangle) {
  if (!engine || !line) return VK_ERR_NULL_POINTER;
  // A value differs from itself only when it is not-a-number, so this refuses such coordinates
  // before they reach the trigonometry.
  if (!(fromY == fromY) || !(tipY == tipY) || !(fromX == fromX) || !(tipX == tipX)) return VK_ERR_FORMAT;
  // The alpha byte is forced to opaque, so arrowheads do not take over a line's transparency.
  const uint32_t color = line->color | 0xFF000000u;
  const double length = PptxView_ArrowheadLength(dpi, triangle);
  const double theta = std::atan2(tipY - fromY, tipX - fromX);
  if (!(theta == theta)) return VK_ERR_FORMAT;
  const vkdrw::PointD wing1{tipX + length * std::cos(theta + kPi + kWingAngle),
                            tipY + length * std::sin(theta + kPi + kWingAngle)};
  const vkdrw::PointD wing2{tipX + length * std::cos(theta + kPi - kWingAngle),
                            tipY + length * std::sin(theta + kPi - kWingAngle)};
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, color, 0, &pen, nullptr, line->width);
  ConnectorReleased penRelease{engine, pen};
  if (!triangle) {
    int status = DrawObjs_Line(engine, pen, tipX, tipY, wing1.x, wing1.y);
    status = DrawObjs_Line(engine, pen, tipX, tipY, wing2.x, wing2.y);
    return status;
  }
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, color, 0, 0, &brush);
  ConnectorReleased brushRelease{engine, brush};
  // The first wing is repeated as the fourth point to close the outline.
  const vkdrw::PointD polygon[4] = {wing1, {tipX, tipY}, wing2, wing1};
  // Filled only: a stroke of the line's width would carry the sharp tip
  // past the line's end by its mitre.
  DrawObjs_Polygon(engine, nullptr, brush, polygon, 4, 1);
  return VK_SUCCESS;
}

}  // namespace

int PptxView_DrawOpenArrowhead(vkdrw::Engine* engine, const PptxLine* line, int32_t dpi, double fromX, double fromY,
                               double tipX, double tipY) {
  return ConnectorArrowhead(engine, line, dpi, fromX, fromY, tipX, tipY, false);
}

int PptxView_DrawTriangleArrowhead(vkdrw::Engine* engine, const PptxLine* line, int32_t dpi, double fromX,
                                   double fromY, double tipX, double tipY) {
  return ConnectorArrowhead(engine, line, dpi, fromX, fromY, tipX, tipY, true);
}

// Works on the unflipped box: the tail end sits at the bottom right corner and the head end at the
// top left. The flip fields are not read here, so flips have to come from the engine's transform.
// Kinds other than 1 and 2 draw nothing.
int PptxView_DrawLineEnds(vkdrw::Engine* engine, PptxShape* shape, int32_t dpi) {
  if (!engine || !shape) return VK_ERR_NULL_POINTER;
  const double l = shape->x, t = shape->y, r = shape->x + shape->width, b = shape->y + shape->height;
  // The last leg of these connectors runs horizontally, so the from point is put level with the
  // tip. In a box of 100 by 50 at the origin, the tail arrow of a straight line comes from (0,0)
  // to (100,50), but that of an elbow from (0,50), which makes it point straight right.
  const bool elbow =
      std::strcmp(shape->presetName, "bentConnector3") == 0 || std::strcmp(shape->presetName, "curvedConnector3") == 0;
  struct End {
    int32_t kind;
    double fromX, fromY, tipX, tipY;
  };
  const End ends[2] = {
      {shape->tailEnd, l, elbow ? b : t, r, b},
      {shape->headEnd, r, elbow ? t : b, l, t},
  };
  int status = VK_SUCCESS;
  for (const End& end : ends) {
    if (end.kind == 1) status = PptxView_DrawOpenArrowhead(engine, &shape->line, dpi, end.fromX, end.fromY, end.tipX, end.tipY);
    else if (end.kind == 2)
      status = PptxView_DrawTriangleArrowhead(engine, &shape->line, dpi, end.fromX, end.fromY, end.tipX, end.tipY);
  }
  return status;
}
