// VML primitive shapes (v:line, v:arc, v:curve, v:polyline, v:roundrect)
// and the open and block arrowheads of lines and paths.
#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxDrawingObject.h"
#include "DocxHdrFtr.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkkrn_memory.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace docx_vml_shapes_detail {

// A polyline keeps at most this many points (about 32 MB of doubles).
constexpr int32_t kVmlMaxPolylinePoints = 1 << 21;

// NaN and infinity become 0 here, so one malformed length cannot spread through the sums that
// later build page coordinates.
double FiniteValue(double v) { return std::isfinite(v) ? v : 0; }

// "x,y" as two lengths; false (outputs untouched) without the attribute.
bool ReadVmlPoint(const DocxDocument* document, pugi::xml_node node, const char* name, double* x, double* y) {
  // Callers lean on the untouched outputs: DocxVml_DrawLine fills x2 and y2 with an end computed
  // from the style size first, and that end stays in force when "to" is absent.
  pugi::xml_attribute a = node.attribute(name);
  if (!a) return false;
  // The text is copied because the comma is overwritten with a terminator below, and the
  // attribute's own characters belong to the XML tree. Text longer than the buffer is cut.
  char copy[kDocxVmlTextCapacity];
  std::strncpy(copy, a.value(), sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  char* comma = std::strchr(copy, ',');
  // "10,20" becomes the two texts "10" and "20". Without a comma the whole text is x and y is 0.
  if (comma) *comma = 0;
  *x = FiniteValue(DocxDrawing_ParseVmlLength(document, copy));
  *y = comma ? FiniteValue(DocxDrawing_ParseVmlLength(document, comma + 1)) : 0;
  return true;
}

// The handlers still read the style and update the object without an engine; only the drawing
// itself depends on this test.
bool Drawable(const DocxDocument* document) { return document->pageEngine != nullptr; }

// The visibility rule shared by the handlers.
bool ShapeIsDrawn(DocxDocument* document, const DocxVmlShapeProps& props, DocxFlowContext* flow, bool fits) {
  // Two routes lead to drawing. A shape with z-index 0 or more is drawn whenever the flow is in
  // its object pass, whatever fits says. An in-flow shape (position 0) is also drawn while the
  // document is drawing, provided it fits. A positioned shape with a negative z-index passes
  // neither, which is why the handlers set zIndex to 1 for inFront before asking.
  if (!Drawable(document)) return false;
  if (props.zIndex >= 0 && flow && flow->drawObjectsNow) return true;
  return props.position == 0 && flow && document->drawing && fits;
}

double VmlResolution(const DocxDocument* document) {
  return document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
}

// "strokeweight": the text before the first comma as a length, default 1.
double StrokeWeightOf(const DocxDocument* document, pugi::xml_node node) {
  // The buffer is cut at the comma because only the first part is a length. A missing attribute
  // gives 1, the same result as an unusable value.
  pugi::xml_attribute a = node.attribute("strokeweight");
  if (!a) return 1;
  char copy[64];
  std::strncpy(copy, a.value(), sizeof copy - 1);
  copy[sizeof copy - 1] = 0;
  if (char* comma = std::strchr(copy, ',')) *comma = 0;
  const double w = DocxDrawing_ParseVmlLength(document, copy);
  // Negative, non-finite and huge weights (1000 or more) fall back to 1. Zero passes, so callers
  // that need a visible pen raise it to 1 after truncating.
  return std::isfinite(w) && w >= 0 && w < 1000 ? w : 1;
}

// Every w10:wrap child is visited, so the last recognised type wins. Other types leave wrapSet at
// 0 and wrapKind at the value from Init, and the handlers then skip WrapObject.
void ReadWrap(pugi::xml_node node, DocxVmlShapeProps* props) {
  for (pugi::xml_node wrap = node.child("w10:wrap"); wrap; wrap = wrap.next_sibling("w10:wrap")) {
    const char* type = wrap.attribute("type").value();
    if (std::strcmp(type, "topAndBottom") == 0) props->wrapSet = 1, props->wrapKind = 2;
    else if (std::strcmp(type, "square") == 0) props->wrapSet = 1, props->wrapKind = 0;
  }
}

int ReadStyle(DocxDocument* document, DocxFlowContext* flow, pugi::xml_node node, DocxVmlShapeProps* props,
              DocxDrawingObject* object) {
  // Init has to come first: props is an uninitialised local in the callers, and the style parser
  // writes just the fields its text names.
  DocxVmlShapeProps::Init(props);
  return DocxVml_ParseStyle(document, flow, node.attribute("style").value(), node.internal_object(), props, 0, object);
}

// Hands the text layout the box to keep clear of: position, size and the four distances. The
// caller passes coordinates already placed on the page, and a null object means there is nothing
// to record.
void WrapObject(DocxDrawingObject* object, const DocxVmlShapeProps& props, double x, double y, double width,
                double height) {
  if (!object) return;
  object->wrapsText = 1;
  object->wrapText = props.wrapKind;
  object->width = width;
  object->height = height;
  object->x = x;
  object->y = y;
  object->wrapDistTop = props.wrapDistTop;
  object->wrapDistBottom = props.wrapDistBottom;
  object->wrapDistLeft = props.wrapDistLeft;
  object->wrapDistRight = props.wrapDistRight;
}

// The style's z-index is a signed 64-bit number while the object's order is unsigned 32-bit, so it
// is clamped instead of wrapped: -5 gives 0 and 5000000000 gives 0xFFFFFFFF.
uint32_t ZOrderOf(int64_t zIndex) {
  if (zIndex < 0) return 0;
  return zIndex > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(zIndex);
}

// A wing point of an arrowhead; false for a NaN coordinate.
bool WingPoint(double x1, double y1, double x2, double y2, double length, double alpha, vkdrw::PointD* out) {
  // For ordinary numbers one of the two comparisons holds; both fail only when a y coordinate is
  // NaN.
  if (!(y2 >= y1) && !(y2 < y1)) return false;
  out->x = x2 + length * std::cos(alpha);
  // The heading comes from an arc cosine, which loses the sign of dy. The sine is therefore added
  // for a segment running down the page and subtracted for one running up, which mirrors the wing
  // to the correct side.
  out->y = y2 >= y1 ? y2 + length * std::sin(alpha) : y2 - length * std::sin(alpha);
  return std::isfinite(out->x) && std::isfinite(out->y);
}

// Heading of the segment, or false when it has no direction (length 0).
bool ArrowAngle(double x1, double y1, double x2, double y2, double* theta) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double len = std::hypot(dx, dy);
  // Rejecting a zero length here prevents a division by zero below. The negated comparison also
  // catches NaN, which would slip through a plain len <= 0.
  if (!(len > 0) || !std::isfinite(len)) return false;
  *theta = 3.14159265 + std::acos(dx / len);
  return std::isfinite(*theta);
}

// The wing points of a head `length` long at (x2, y2), 25 degrees either
// side of the last segment; false when it has no heading.
bool ArrowWings(double x1, double y1, double x2, double y2, double length, vkdrw::PointD* w1, vkdrw::PointD* w2) {
  // For a segment from (0,0) to (10,0) the heading is pi, pointing back from the tip. A head of
  // length 100 then has its wings near (-80.6, 42.3) and (-80.6, -42.3). 0.436332 is 25 degrees in
  // radians.
  double theta = 0;
  // A last segment of zero length has no heading: no head.
  return ArrowAngle(x1, y1, x2, y2, &theta) && WingPoint(x1, y1, x2, y2, length, theta - 0.436332, w1) &&
         WingPoint(x1, y1, x2, y2, length, theta + 0.436332, w2);
}

// Moves the pen position past an in-flow shape. An installed area callback takes over completely
// and its status is returned; otherwise document->x is moved directly and the call succeeds.
int Advance(DocxDocument* document, double width) {
  const DocxAreaCalls* areas = DocxArea_Calls(document);
  if (areas && areas->AdvanceX) return areas->AdvanceX(areas->user, document, width);
  document->x += width;
  return VK_SUCCESS;
}

// draw(pen) with a pen made for it and disposed after; its status.
template <typename Draw>
int DrawWithPen(vkdrw::Engine* engine, uint32_t colour, int32_t lineStyle, double width, Draw draw) {
  // The pen starts as null so that the disposal below has a defined value to test. The draw status
  // is held until the pen is released, so an abort does not leak it.
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, colour, lineStyle, &pen, nullptr, width);
  const int status = draw(pen);
  DrawObjs_DisposeIfSet(engine, pen);
  return status;
}

// The element's own stroke ("strokecolor", "strokeweight" truncated to whole
// pixels, "stroked"): a coloured polyline, curve or arc is not drawn black.
template <typename Draw>
int DrawWithOwnPen(DocxDocument* document, pugi::xml_node node, Draw draw) {
  const pugi::xml_attribute stroked = node.attribute("stroked");
  // stroked="f" ends here before a pen is made, and counts as success. A missing attribute means
  // the outline is drawn.
  if (stroked && !DocxVml_ParseBool(stroked.value())) return VK_SUCCESS;
  const uint32_t colour = DocxConv_ParseColor(node.attribute("strokecolor").as_string(nullptr), 0xFF000000u);
  // A weight of 2.9 draws 2 wide. One of 0.75 truncates to 0 and is raised to 1, so a stroked
  // element keeps a visible line.
  const double weight = std::trunc(StrokeWeightOf(document, node));
  return DrawWithPen(document->pageEngine, colour, 0, weight > 0 ? weight : 1, draw);
}

// The element's fill: "filled" (default on), "fillcolor" (default white),
// then the v:fill colour and opacity over it. False when unfilled.
bool FillColourOf(DocxDocument* document, pugi::xml_node node, uint32_t* colour) {
  const pugi::xml_attribute filled = node.attribute("filled");
  // Colours are layered: white, then "fillcolor", then the v:fill child. Each step hands the
  // colour so far to the parser as its fallback.
  uint32_t fillColour = DocxConv_ParseColor(node.attribute("fillcolor").as_string(nullptr), 0xFFFFFFFFu);
  if (pugi::xml_node fill = node.child("v:fill")) {
    if (pugi::xml_attribute c = fill.attribute("color")) fillColour = DocxConv_ParseColor(c.value(), fillColour);
    if (pugi::xml_attribute o = fill.attribute("opacity")) {
      // The parsed opacity is clamped to 0..1 before it replaces the alpha byte, since a larger
      // value would overflow those eight bits. Opacity 0.5 gives 127, so opaque white 0xFFFFFFFF
      // becomes 0x7FFFFFFF.
      double opacity = DocxDrawing_ParseVmlLength(document, o.value());
      if (!std::isfinite(opacity) || opacity < 0) opacity = 0;
      if (opacity > 1) opacity = 1;
      fillColour = (fillColour & 0x00FFFFFFu) | (static_cast<uint32_t>(std::trunc(opacity * 255)) << 24);
    }
  }
  *colour = fillColour;
  // The colour is written even when the answer is false, so callers must go by the return value
  // and not by the colour.
  return !filled || DocxVml_ParseBool(filled.value());
}

// Fills with the element's own brush before its stroke: polylines, curves
// and arcs are filled by default like every VML shape (closed by a line
// back to their start; an arc's fill is its pie).
template <typename Fill>
int FillWithOwnBrush(DocxDocument* document, pugi::xml_node node, Fill fill) {
  uint32_t colour = 0;
  // An unfilled element counts as success, so the caller goes on to its stroke.
  if (!FillColourOf(document, node, &colour)) return VK_SUCCESS;
  vkdrw::Engine* engine = document->pageEngine;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, colour, 0, 0, &brush);
  // Without a brush the fill is skipped and reported as success. The callback can therefore rely
  // on a non-null brush.
  const int status = brush ? fill(brush) : VK_SUCCESS;
  DrawObjs_DisposeIfSet(engine, brush);
  return status;
}

// An angle attribute, read in either spelling; the default when absent.
long long VmlAngleOf(pugi::xml_node node, const char* name, const char* lower, long long fallback) {
  // XML attribute names are case-sensitive, hence the second lookup; the first spelling wins when
  // both are present. Only leading whole degrees are read, so "90.5" gives 90 and text without
  // digits gives 0.
  pugi::xml_attribute a = node.attribute(name);
  if (!a) a = node.attribute(lower);
  return a ? std::strtoll(a.value(), nullptr, 10) : fallback;
}

}  // namespace docx_vml_shapes_detail

// Draws the head as two separate strokes from the tip (x2, y2) to the wing points. The point (x1,
// y1) only supplies the heading and is never drawn to.
int DocxVml_DrawOpenArrow(vkdrw::Engine* engine, const DocxVmlLineFill* lineFill, double x1, double y1, double x2,
                          double y2, double resolution) {
  using namespace docx_vml_shapes_detail;
  if (!engine || !lineFill) return VK_ERR_INVALID_PARAMETER;
  vkdrw::PointD w1, w2;
  // The head grows in whole steps of 150 dpi: 300 gives a length of 50, as does anything up to
  // 449, and 600 gives 100. A segment without a heading is reported as a format error before any
  // pen exists.
  if (!ArrowWings(x1, y1, x2, y2, 25.0 * std::trunc(resolution / 150.0), &w1, &w2)) return VK_ERR_FORMAT;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, lineFill->penColor, 0, &pen, nullptr, lineFill->penWidth > 0 ? lineFill->penWidth : 1);
  int status = DrawObjs_Line(engine, pen, x2, y2, w1.x, w1.y);
  // Only a user abort suppresses the second stroke; any other failure of the first still lets the
  // second be tried.
  if (status != VK_ERR_USER_ABORT) status = DrawObjs_Line(engine, pen, x2, y2, w2.x, w2.y);
  DrawObjs_DisposeIfSet(engine, pen);
  // Drawing failures other than an abort are turned into success, so callers see a missing head
  // only as VK_ERR_FORMAT from the heading test.
  return status == VK_ERR_USER_ABORT ? status : VK_SUCCESS;
}

// Works like the open arrow but fills the triangle between the tip and the wings. The head is
// shorter, 15 per resolution step, so 300 dpi gives 30.
int DocxVml_DrawBlockArrow(vkdrw::Engine* engine, const DocxVmlLineFill* lineFill, double x1, double y1,
                           double x2, double y2, double resolution) {
  using namespace docx_vml_shapes_detail;
  if (!engine || !lineFill) return VK_ERR_INVALID_PARAMETER;
  vkdrw::PointD w1, w2;
  if (!ArrowWings(x1, y1, x2, y2, 15.0 * std::trunc(resolution / 150.0), &w1, &w2)) return VK_ERR_FORMAT;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakePen(engine, lineFill->penColor, 0, &pen, nullptr, lineFill->penWidth > 0 ? lineFill->penWidth : 1);
  // The brush takes the pen colour and not the fill colour, so the head matches the line it ends.
  DrawObjs_MakeBrush(engine, lineFill->penColor, 0, 0, &brush);
  // The first wing is repeated as the fourth point so that the outline is closed explicitly.
  const vkdrw::PointD points[4] = {w2, {x2, y2}, w1, w2};
  const int status = DrawObjs_Polygon(engine, pen, brush, points, 4, 0);
  DrawObjs_DisposeIfSet(engine, pen);
  DrawObjs_DisposeIfSet(engine, brush);
  return status == VK_ERR_USER_ABORT ? status : VK_SUCCESS;
}

// Settles the two ends first, then records wrapping and order on the object, registers it, and
// only then decides whether to draw. A pass that draws nothing must still run the earlier steps,
// as layout depends on the object's data.
int DocxVml_DrawLine(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                     DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group) {
  using namespace docx_vml_shapes_detail;
  if (!document || !element) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(element);
  DocxVmlShapeProps props;
  int status = ReadStyle(document, flow, node, &props, object);
  if (status != VK_SUCCESS) return status;
  ReadWrap(node, &props);
  double x1 = 0, y1 = 0;
  const bool hasFrom = ReadVmlPoint(document, node, "from", &x1, &y1);
  // The end defaults to the start plus the style size: from="10,20" with width 100 and height 0
  // ends at (110,20). A "to" attribute overwrites it.
  double x2 = x1 + props.width, y2 = y1 + props.height;
  const bool hasTo = ReadVmlPoint(document, node, "to", &x2, &y2);
  if (group) {
    if (hasFrom) DocxVml_MapGroupPoint(&x1, &y1, group, x1, y1);
    if (hasTo) DocxVml_MapGroupPoint(&x2, &y2, group, x2, y2);
  }
  // Swapping one coordinate between the ends mirrors the line inside its own box: (0,0)-(100,50)
  // with flipX becomes (100,0)-(0,50). It has to follow reading and group mapping, which both work
  // on the ends as written.
  if (props.flipX) std::swap(x1, x2);
  if (props.flipY) std::swap(y1, y2);
  const uint32_t colour = DocxConv_ParseColor(node.attribute("strokecolor").as_string(nullptr), 0xFF000000u);
  const double weight = std::trunc(StrokeWeightOf(document, node));
  if (props.position != 0) {
    if (!group && object) object->zOrder = ZOrderOf(props.zIndex);
    if (props.wrapSet && !group) {
      double px = 0, py = 0;
      DocxVml_LinePosition(document, &props, &px, &py, x1, y1, x2, y2);
      // The ends may run in either direction, so absolute differences are used to give the wrap
      // box a non-negative size.
      WrapObject(object, props, px, py, std::fabs(x2 - x1), std::fabs(y2 - y1));
    }
  } else if (object) {
    object->width = props.width;
    if (!group) object->zOrder = ZOrderOf(props.zIndex);
  }
  // Set after the object's order was stored, so the object keeps the z-index from the style while
  // the visibility rule sees a front shape.
  if (inFront) props.zIndex = 1;
  bool fits = true;
  // Only a line in the text flow is asked whether it fits. Positioned and grouped lines keep fits
  // true because they do not take room on the page's text line.
  if (props.position == 0 && !group) fits = DocxVml_FlowFitsOnPage(document, props.width) != 0;
  if (object) {
    // Registration precedes the visibility test, so a line that this pass does not draw is still
    // known to the document. A failure here ends the handler before any drawing.
    status = DocxVml_RegisterFloatingShape(document, &props, object, element, 0);
    if (status != VK_SUCCESS) return status;
  }
  if (ShapeIsDrawn(document, props, flow, fits)) {
    // The differences keep their sign. Only the start is placed below, and the end follows as
    // start plus (dx, dy), so the slope survives every alignment.
    const double dx = x2 - x1, dy = y2 - y1;
    double sx = x1, sy = y1;
    // Grouped ends have been mapped by the group already; adding margins or text positions to them
    // would shift them twice.
    if (!group) {
      const DocxSectionProps* section = document->currentSection;
      const double left = DocxSection_LeftMargin(document, section), top = section ? section->marginTop : 0;
      // Selects the origin for x1: 1 is the page with the style's margin-left, 3 is the current
      // text line. Everything else, including the default 2 from Init, starts at the cell edge
      // inside a table cell and at the left margin elsewhere.
      switch (props.horizontalRelative) {
        case 1: sx = x1 + props.marginLeft; break;
        case 3: sx = DocxVml_LineStartX(document, std::fabs(dx)) + x1; break;
        default: sx = x1 + (document->inTableCell ? document->cellX : left); break;
      }
      // Init leaves verticalRelative at 0, so a style that does not name it places the line at the
      // current text position plus the paragraph spacing still owed. Values without a case of
      // their own count from the top margin.
      switch (props.verticalRelative) {
        case 0:
        case 3: sy = document->y + document->para.spacingOwed + y1; break;
        case 1: sy = y1 + props.marginTop; break;
        default: sy = top + y1; break;
      }
      const double pageWidth = section ? section->pageWidth : 0;
      const bool absolute = props.position == 1;
      if (props.horizontalAlign == 2) sx = (pageWidth - std::fabs(dx)) / 2 + (absolute ? 0 : x1);
      if (props.horizontalAlign == 3 && props.horizontalRelative == 1)
        sx = pageWidth - std::fabs(dx) + (absolute ? 0 : x1);
    }
    const pugi::xml_attribute stroked = node.attribute("stroked");
    // An unstroked line still goes through the same pen path, but the callback below returns
    // success without drawing.
    const int32_t lineStyle = !stroked || DocxVml_ParseBool(stroked.value()) ? 0 : kDrawLineNone;
    vkdrw::Engine* engine = document->pageEngine;
    status = DrawWithPen(engine, colour, lineStyle, weight > 0 ? weight : 1, [&](vkdrw::Pen* pen) {
      return lineStyle == kDrawLineNone ? VK_SUCCESS : DrawObjs_Line(engine, pen, sx, sy, sx + dx, sy + dy);
    });
    // An abort is the one drawing status passed on. Other failures are dropped, and the result
    // then comes from the document's status callback.
    if (status == VK_ERR_USER_ABORT) return status;
  }
  return DocxCallStatusCallback(document->status);
}

int DocxVml_DrawArc(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                    DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group) {
  using namespace docx_vml_shapes_detail;
  (void)group;
  if (!document || !element) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(element);
  DocxVmlShapeProps props;
  int status = ReadStyle(document, flow, node, &props, object);
  if (status != VK_SUCCESS) return status;
  // The remainder keeps the sign in C++, so -90 stays -90 and 450 becomes 90. Both angles end up
  // within -359..359, and the sweep computation relies on that range.
  const long long startAngle = VmlAngleOf(node, "startAngle", "startangle", 0) % 360;
  const long long endAngle = VmlAngleOf(node, "endAngle", "endangle", 90) % 360;
  // This comes before the object's order is stored, so an in-front arc is recorded with order 1.
  if (inFront) props.zIndex = 1;
  bool fits = true;
  if (props.position != 0) {
    if (object) object->zOrder = ZOrderOf(props.zIndex);
  } else {
    if (object) {
      object->height = props.height;
      object->width = props.width;
      object->zOrder = ZOrderOf(props.zIndex);
    }
    fits = DocxVml_FlowFitsOnPage(document, props.width) != 0;
  }
  // An empty box is refused even when the shape is visible, since the ellipse needs two positive
  // radii.
  if (ShapeIsDrawn(document, props, flow, fits) && props.width > 0 && props.height > 0) {
    // The box is placed against its references like any shape (the margins
    // alone put a page-placed arc a margin off).
    double left = 0, top = 0;
    DocxVml_PositionShape(document, &props, flow, object, &left, &top, 1);
    // Angles count clockwise from the top of the ellipse.
    double sweep = static_cast<double>((endAngle - startAngle) % 360);
    // The sweep ends up in 1..360. From 0 to 90 it is 90; from 270 to 90 the difference -180
    // becomes 180. Equal angles give 0 and so a full ellipse.
    if (sweep <= 0) sweep += 360;
    const double start = static_cast<double>(startAngle % 360) - 90.0;
    // Room for 13 points of two doubles: a start point and three more for each of up to four cubic
    // curves.
    double points[26];
    const int32_t count = DocxDrawing_EllipticArcToBeziers(left + props.width / 2, top + props.height / 2, points,
                                                            props.width / 2, props.height / 2, start, sweep);
    vkdrw::Engine* engine = document->pageEngine;
    // The cast relies on PointD being exactly two doubles in x, y order.
    const auto* arcPoints = reinterpret_cast<const vkdrw::PointD*>(points);
    status = count > 1 ? FillWithOwnBrush(document, node, [&](vkdrw::Brush* brush) {
      // The pie: from the centre to the arc's start, along it, and back.
      vkdrw::PointD pie[14];
      int32_t types[14];
      pie[0] = vkdrw::PointD{left + props.width / 2, top + props.height / 2};
      types[0] = vkdrw::PathTypeStart;
      // Slot 0 holds the centre, so every arc point moves up by one. The first is reached by a
      // straight line, the rest are curve points, and the bound of 13 keeps both 14-element arrays
      // within range.
      for (int32_t i = 0; i < count && i < 13; ++i) {
        pie[i + 1] = arcPoints[i];
        types[i + 1] = i == 0 ? vkdrw::PathTypeLine : vkdrw::PathTypeBezier;
      }
      const int32_t n = std::min(count, 13) + 1;
      // The close bit is added to the last point's type with OR, because that point must also
      // remain a curve point.
      types[n - 1] |= vkdrw::PathTypeCloseBit;
      return DrawObjs_DrawPathPoints(engine, nullptr, brush, pie, types, n, 0);
    })
                       : VK_SUCCESS;
    // The outline goes over the fill, so it is drawn second. A failed fill does not prevent it,
    // but an abort does. It uses only the arc points, so no lines to the centre appear.
    if (status != VK_ERR_USER_ABORT) status = DrawWithOwnPen(document, node, [&](vkdrw::Pen* pen) {
      return count > 1 ? DrawObjs_Beziers(engine, pen, arcPoints, count) : VK_SUCCESS;
    });
    if (status == VK_ERR_USER_ABORT) return status;
    if (props.position == 0) {
      // Only a drawn in-flow arc takes up room on the text line; positioned arcs leave the text
      // position alone.
      status = Advance(document, props.width);
      if (status == VK_ERR_USER_ABORT) return status;
    }
  }
  return DocxCallStatusCallback(document->status);
}

int DocxVml_DrawCurve(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                      DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group) {
  using namespace docx_vml_shapes_detail;
  (void)flow, (void)object, (void)inFront, (void)group;
  if (!document || !element) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(element);
  // Zeroed first because ReadVmlPoint leaves missing points untouched: a curve without "control1"
  // gets (0,0) there.
  vkdrw::PointD p[4] = {};
  ReadVmlPoint(document, node, "from", &p[0].x, &p[0].y);
  ReadVmlPoint(document, node, "control1", &p[1].x, &p[1].y);
  ReadVmlPoint(document, node, "control2", &p[2].x, &p[2].y);
  ReadVmlPoint(document, node, "to", &p[3].x, &p[3].y);
  // No style is read in this handler, so the points reach the engine as parsed, and the shared
  // visibility rule with its z-index and fit tests does not apply.
  if (document->drawing && Drawable(document)) {
    vkdrw::Engine* engine = document->pageEngine;
    int status = FillWithOwnBrush(document, node, [&](vkdrw::Brush* brush) {
      // Only the fill path carries the close bit. The stroke below uses the same four points
      // without it, so the outline stays open between end and start.
      const int32_t types[4] = {vkdrw::PathTypeStart, vkdrw::PathTypeBezier, vkdrw::PathTypeBezier,
                                vkdrw::PathTypeBezier | vkdrw::PathTypeCloseBit};
      return DrawObjs_DrawPathPoints(engine, nullptr, brush, p, types, 4, 0);
    });
    if (status != VK_ERR_USER_ABORT)
      status = DrawWithOwnPen(document, node, [&](vkdrw::Pen* pen) { return DrawObjs_Beziers(engine, pen, p, 4); });
    if (status == VK_ERR_USER_ABORT) return status;
  }
  return DocxCallStatusCallback(document->status);
}

int DocxVml_DrawPolyline(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                         DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group) {
  using namespace docx_vml_shapes_detail;
  (void)group;
  if (!document || !element) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(element);
  const pugi::xml_attribute allow = node.attribute("o:allowincell");
  // A missing attribute counts as allowed. The flag only matters to DocxVml_PositionShape.
  const int32_t allowInCell = !allow || DocxVml_ParseBool(allow.value());
  DocxVmlShapeProps props;
  int status = ReadStyle(document, flow, node, &props, object);
  if (status != VK_SUCCESS) return status;
  // Stored before inFront changes zIndex, so the object keeps the order given in the style.
  if (object) object->zOrder = ZOrderOf(props.zIndex);
  if (inFront) props.zIndex = 1;
  bool fits = true;
  if (props.position == 0) fits = DocxVml_FlowFitsOnPage(document, props.width) != 0;
  if (object) {
    status = DocxVml_RegisterFloatingShape(document, &props, object, element, 0);
    if (status != VK_SUCCESS) return status;
  }
  if (!ShapeIsDrawn(document, props, flow, fits)) return DocxCallStatusCallback(document->status);
  double x0 = 0, y0 = 0;
  DocxVml_PositionShape(document, &props, flow, object, &x0, &y0, allowInCell);
  // pugixml returns empty text for a missing attribute, never null, so the loop below simply does
  // not run.
  const char* text = node.attribute("points").value();
  // The scan is limited to 2^28 characters, which keeps the length and every later index within
  // int32.
  const int32_t length = static_cast<int32_t>(strnlen(text, 1 << 28));
  // Geometric growth: time and memory stay linear in the point count.
  int32_t capacity = 10, count = 0;
  auto* points = static_cast<vkdrw::PointD*>(V_LocalAlloc(static_cast<size_t>(capacity), sizeof(vkdrw::PointD), VK_SRC));
  if (!points) return VK_ERR_NO_MEMORY;
  int32_t at = 0;
  while (at < length && count < kVmlMaxPolylinePoints) {
    double v[2] = {0, 0};
    // Reads up to two numbers from the current index and returns the index after them. The array
    // is reset for each pair, so a missing y stays 0.
    const int32_t next = DocxVml_ReadPathParams(document, text, length, at, 2, v, nullptr, 0);
    // A call that consumes nothing would repeat forever; the forced step of one character
    // guarantees that the loop ends.
    if (next <= at) ++at;  // a command letter in a point list is skipped
    at = next > at ? next : at;
    // Capacity doubles from 10 to 20, 40 and so on. With the point limit it tops out at 2621440,
    // so the int32 doubling cannot overflow.
    if (count == capacity) {
      const int32_t grown = capacity * 2;
      auto* more = static_cast<vkdrw::PointD*>(V_LocalAlloc(static_cast<size_t>(grown), sizeof(vkdrw::PointD), VK_SRC));
      // The old block is still owned here and has to be released before leaving.
      if (!more) {
        V_LocalFree(points, VK_SRC);
        return VK_ERR_NO_MEMORY;
      }
      std::memcpy(more, points, static_cast<size_t>(count) * sizeof(vkdrw::PointD));
      V_LocalFree(points, VK_SRC);
      points = more;
      capacity = grown;
    }
    // The listed coordinates are relative to the shape, so the placed origin is added as each
    // point is stored.
    points[count++] = vkdrw::PointD{v[0] + x0, v[1] + y0};
  }
  vkdrw::Engine* engine = document->pageEngine;
  // An area needs at least three points and a stroke at least two; shorter lists are accepted and
  // draw nothing.
  status = count > 2 ? FillWithOwnBrush(document, node, [&](vkdrw::Brush* brush) {
    return DrawObjs_Polygon(engine, nullptr, brush, points, count, 0);
  })
                     : VK_SUCCESS;
  if (status != VK_ERR_USER_ABORT) status = DrawWithOwnPen(document, node, [&](vkdrw::Pen* pen) {
    return count > 1 ? DrawObjs_Polyline(engine, pen, points, count) : VK_SUCCESS;
  });
  // Both callbacks read this block, so it is released only after fill and stroke, and before the
  // abort check so that an abort does not leak it.
  V_LocalFree(points, VK_SRC);
  if (status == VK_ERR_USER_ABORT) return status;
  return DocxCallStatusCallback(document->status);
}

int DocxVml_DrawRoundRect(DocxDocument* document, pugi::xml_node_struct* element, DocxFlowContext* flow,
                          DocxDrawingObject* object, int32_t inFront, const DocxVmlGroupMapping* group) {
  using namespace docx_vml_shapes_detail;
  if (!document || !element) return VK_ERR_INVALID_PARAMETER;
  pugi::xml_node node(element);
  const pugi::xml_attribute allow = node.attribute("o:allowincell");
  const int32_t allowInCell = !allow || DocxVml_ParseBool(allow.value());
  DocxVmlShapeProps props;
  int status = ReadStyle(document, flow, node, &props, object);
  if (status != VK_SUCCESS) return status;
  const char* boxName = node.attribute("id").value();
  double arc = DocxDrawing_ParseVmlLength(document, node.attribute("arcsize").value());
  // "arcsize" is a fraction of the shorter side. At the limit of 0.5 the corners meet in the
  // middle and the short ends become half circles; a larger radius would make them overlap.
  if (!std::isfinite(arc) || arc < 0) arc = 0;
  if (arc > 0.5) arc = 0.5;
  if (!group && props.position == 0 && object) {
    object->width = props.width;
    object->height = props.height;
  }
  // This receives props by pointer and may resize the shape to its text, so it precedes the
  // placement, wrap and radius steps that use the size. Only an abort is acted on.
  status = DocxVml_FitShapeToTextBox(document, element, flow, &props);
  if (status == VK_ERR_USER_ABORT) return status;
  ReadWrap(node, &props);
  double x = 0, y = 0;
  if (!group) {
    if (object) object->zOrder = ZOrderOf(props.zIndex);
    if (props.wrapSet && props.position != 0) {
      // The wrap box needs the final position, so the shape is placed here as well as before
      // drawing; this branch runs even in passes that draw nothing.
      DocxVml_PositionShape(document, &props, flow, object, &x, &y, allowInCell);
      WrapObject(object, props, x, y, props.width, props.height);
    }
  }
  if (inFront) props.zIndex = 1;
  bool fits = true;
  if (props.position == 0 && !group) fits = DocxVml_FlowFitsOnPage(document, props.width) != 0;
  if (object) {
    status = DocxVml_RegisterFloatingShape(document, &props, object, element, 0);
    if (status != VK_SUCCESS) return status;
  }
  if (!ShapeIsDrawn(document, props, flow, fits)) return DocxCallStatusCallback(document->status);
  vkdrw::Engine* engine = document->pageEngine;
  uint32_t fillColour = 0;
  const bool hasFill = FillColourOf(document, node, &fillColour);
  const uint32_t strokeColour = DocxConv_ParseColor(node.attribute("strokecolor").as_string(nullptr), 0xFF000000u);
  const double weight = StrokeWeightOf(document, node);
  const pugi::xml_attribute stroked = node.attribute("stroked");
  const bool hasStroke = !stroked || DocxVml_ParseBool(stroked.value());
  const DocxSectionProps* section = document->currentSection;
  const double marginLeft = DocxSection_LeftMargin(document, section), marginTop = section ? section->marginTop : 0;
  // Picks one of four placements. A grouped shape maps its left and top through the group, an
  // absolute one uses the shared placement, a relative one adds margins and style offsets, and an
  // in-flow one sits at the current line.
  if (group) {
    DocxVml_MapGroupPoint(&x, &y, group, props.left, props.top);
  } else if (props.position == 1) {
    DocxVml_PositionShape(document, &props, flow, object, &x, &y, allowInCell);
  } else if (props.position == 2) {
    x = marginLeft + props.marginLeft + props.left;
    y = marginTop + props.marginTop + props.top;
    // Centring replaces the x just computed and ignores its offsets: a shape 200 wide on a page
    // 600 wide starts at 200.
    if (props.horizontalAlign == 2 && section) x = section->pageWidth / 2 - props.width / 2;
  } else {
    x = DocxVml_LineStartX(document, props.width);
    y = document->y;
  }
  // A box of 100 by 40 with an arc of 0.25 gets a radius of 10. The shorter side is used so that
  // the corners stay circular.
  const double radius = std::fmin(props.width, props.height) * arc;
  vkdrw::Matrix saved{};
  // Without a usable angle the engine's transform is left alone, and nothing has to be restored
  // later.
  const bool turned = props.rotation != 0 && std::isfinite(props.rotation);
  if (turned) {
    // From here on every exit must put this transform back, or whatever is drawn next would be
    // turned too.
    engine->GetTransform(&saved);
    const double scale = document->outputResolution > 0 && document->resolution > 0
                             ? document->outputResolution / document->resolution
                             : 1;
    // Inside a group too the shape turns by its own angle, as the walker's shapes do.
    vkdrw::Matrix rotated = saved;
    // The pivot is the shape's centre, converted from layout to output units: with 300 dpi layout
    // and 600 dpi output the scale is 2. Whole turns are dropped, so 450 degrees becomes 90.
    V_Matrix_RotateAt(&rotated, std::fmod(props.rotation, 360.0), scale * (x + props.width / 2),
                      scale * (y + props.height / 2));
    engine->SetTransform(&rotated);
  }
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakePen(engine, strokeColour, hasStroke ? 0 : kDrawLineNone, &pen, nullptr,
                   std::trunc(weight) > 0 ? std::trunc(weight) : 1);
  if (hasFill) DrawObjs_MakeBrush(engine, fillColour, 0, 0, &brush);
  // A null pen leaves out the outline and a null brush the fill, so one call covers all
  // combinations.
  status = DrawObjs_RoundRectangle(engine, hasStroke ? pen : nullptr, brush, x, y, props.width, props.height, radius,
                                   radius);
  DrawObjs_DisposeIfSet(engine, pen);
  DrawObjs_DisposeIfSet(engine, brush);
  if (status == VK_ERR_USER_ABORT) {
    if (turned) engine->SetTransform(&saved);
    return status;
  }
  // The text sits inside the rounded corners.
  const double savedX = document->x, savedBottom = document->bottomLimit;
  for (pugi::xml_node box = node.child("v:textbox"); box; box = box.next_sibling("v:textbox")) {
    // The text box moves in by a quarter of the radius on each side, which is why its size shrinks
    // by half of it: radius 20 shifts the box by 5 and takes 10 from each dimension.
    const double boxX = x + radius / 4, boxY = y + radius / 4;
    status = DocxVml_DrawTextBox(document, box.internal_object(), flow, &props, nullptr, boxName, boxX, boxY,
                                 props.width - radius / 2, props.height - radius / 2, 0, group ? 1 : 0);
    // Drawing the text may move the flow position and the bottom limit. Both are put back after
    // each box, before the abort test, so neither the next box nor the body text inherits them.
    document->x = savedX;
    document->bottomLimit = savedBottom;
    if (status == VK_ERR_USER_ABORT) break;
  }
  // Restored only after the text boxes, so that the text turns together with its frame.
  if (turned) engine->SetTransform(&saved);
  if (status == VK_ERR_USER_ABORT) return status;
  if (props.position == 0 && object) {
    status = Advance(document, object->width);
    if (status == VK_ERR_USER_ABORT) return status;
  }
  return DocxCallStatusCallback(document->status);
}
