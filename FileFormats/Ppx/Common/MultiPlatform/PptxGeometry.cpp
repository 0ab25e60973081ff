// Custom geometry paths (moveTo, lnTo, cubicBezTo, close) with the tail
// arrowhead, pictures clipped to custom paths, shape boxes, and the point
// flips and rotation of shapes whose engine transform does not carry them.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DrawObjects.h"
#include "DrawPicture.h"
#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxShape.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

// Paths hold at most this many commands; the rest are not read.
constexpr int32_t kMaxPathCommands = 1 << 16;

// Drops the fraction toward zero and keeps the result in int32 range: -2.7 gives -2, 3e9 gives
// 2147483647 and NaN gives 0. The limits are tested before the cast because converting an
// out-of-range double to int32_t is undefined.
double GeometryTrunc(double v) {
  if (!(v == v)) return 0;
  if (v >= INT_MAX) return INT_MAX;
  if (v <= INT_MIN) return INT_MIN;
  return static_cast<double>(static_cast<int32_t>(v));
}

// A missing attribute and a literal "0" both return 0; a caller that must tell them apart passes
// present. Parsing stops at the first character that is no digit, so "12.7" reads as 12.
int64_t GeometryInt(pugi::xml_node element, const char* name, bool* present) {
  const pugi::xml_attribute a = Xml_AttributeNoCase(element, name);
  if (present) *present = a;
  if (!a) return 0;
  const long long v = std::strtoll(a.value(), nullptr, 10);
  return v;
}

// Extent of the path's own coordinates. Both members must be above 0 because GeometryMapPoint
// divides by them; PptxView_ReadCustomPath ensures it.
struct GeometryPathSpace {
  double w, h;
};

// A point of the path's space in pixels, truncated toward zero.
vkdrw::PointD GeometryMapPoint(const PptxShape* shape, const GeometryPathSpace& space, pugi::xml_node pt) {
  // The position becomes a fraction of the path space and then of the shape's box: x 50 in a space
  // 200 wide is 0.25, which on a shape at 10 with width 100 lands on pixel 35. A missing
  // coordinate reads as 0, the left or top edge.
  const float qx = static_cast<float>(static_cast<double>(GeometryInt(pt, "x", nullptr)) / space.w);
  const float qy = static_cast<float>(static_cast<double>(GeometryInt(pt, "y", nullptr)) / space.h);
  return vkdrw::PointD{GeometryTrunc(shape->x + qx * shape->width), GeometryTrunc(shape->y + qy * shape->height)};
}

// Scope guard that disposes a pen, brush or path on every way out of a function, early returns
// included. A copy would dispose the same object again, so instances stay where they are declared.
struct GeometryReleased {
  vkdrw::Engine* engine;
  vkdrw::Disposable* object;
  ~GeometryReleased() {
    if (object) DrawObjs_DisposeObject(engine, object);
  }
};

// Packs alpha into the top byte: color 0x123456 with alpha 0x80 gives 0x80123456. A stop without
// its own alpha is opaque.
uint32_t GeometryStopColor(const PptxFill& fill, int32_t index) {
  const uint32_t rgb = fill.stopColor[index] & 0x00FFFFFFu;
  const uint32_t alpha = fill.stopHasAlpha[index] ? fill.stopAlpha[index] : 0xFFu;
  return rgb | alpha << 24;
}

// Gradients are reduced to their first and last stops; a gradient fill without stops takes the
// plain brush path below. The caller owns the result, which stays null when no brush was made.
vkdrw::Brush* GeometryBrush(vkdrw::Engine* engine, const PptxFill& fill, const PptxShape* shape) {
  vkdrw::Brush* brush = nullptr;
  if (fill.isGradient && fill.stopCount > 0) {
    // A fill that does not rotate with its shape has the shape's rotation taken off: angle 90 on a
    // shape turned by 30 becomes 60.
    const double angle = fill.angle - (fill.rotWithShape ? 0 : shape->rotation);
    // stopCount may exceed the limit, so the index is held to the last permitted stop.
    const int32_t last = fill.stopCount > kPptxMaxStops ? kPptxMaxStops - 1 : fill.stopCount - 1;
    DrawObjs_CreateGradientBrush(engine, GeometryStopColor(fill, 0), GeometryStopColor(fill, last), &brush, nullptr, angle, 1,
                                 vkdrw::RectD{shape->x, shape->y, shape->width, shape->height});
    return brush;
  }
  DrawObjs_MakeBrush(engine, fill.color, fill.kind, fill.patternIndex, &brush);
  return brush;
}

}  // namespace

// Fills a row-major 3x3 matrix that turns by shape->rotation degrees about (cx, cy). The bottom
// row stays 0 0 1, and a null or unrotated shape gives the identity.
void PptxView_RotationMatrix(const PptxShape* shape, double m[9], double cx, double cy) {
  for (int i = 0; i < 9; ++i) m[i] = (i % 4 == 0) ? 1 : 0;
  if (!shape || shape->rotation == 0) return;
  const float theta = static_cast<float>(shape->rotation * 3.142857 / 180.0);
  const double c = std::cos(theta), s = std::sin(theta);
  m[0] = c;
  m[1] = -s;
  // The third column shifts the result so that the center maps onto itself: c*cx - s*cy + (1-c)*cx
  // + s*cy is cx.
  m[2] = (1 - c) * cx + s * cy;
  m[3] = s;
  m[4] = c;
  m[5] = (1 - c) * cy - s * cx;
}

// Rewrites the points in place, first flipped and then rotated, both about the center of the box.
// The order matters: a flip on one axis after the rotation would turn the shape the other way. A
// second call on the same points would transform them twice.
void PptxView_FlipRotatePoints(const PptxShape* shape, vkdrw::PointD* points, int32_t count) {
  if (!shape || !points) return;
  const double cx = shape->x + shape->width * 0.5, cy = shape->y + shape->height * 0.5;
  double m[9];
  PptxView_RotationMatrix(shape, m, cx, cy);
  for (int32_t i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    // Mirrors about the center line: with cx 60, x 35 becomes 85.
    if (shape->flipH) x = 2 * cx - x;
    if (shape->flipV) y = 2 * cy - y;
    // Truncation happens after the flip and again after the rotation, so the results are whole
    // pixels within int32 range.
    x = GeometryTrunc(x);
    y = GeometryTrunc(y);
    points[i].x = GeometryTrunc(m[0] * x + m[1] * y + m[2]);
    points[i].y = GeometryTrunc(m[3] * x + m[4] * y + m[5]);
  }
}

// The angle is in radians here, and unlike PptxView_FlipRotatePoints the result keeps its
// fraction. Both offsets are computed before the point is written, since dy still needs the old x.
void PptxView_RotatePoint(vkdrw::PointD* point, double cx, double cy, float angle) {
  if (!point) return;
  const float s = std::sin(angle), c = std::cos(angle);
  const float dx = static_cast<float>((point->x - cx) * c - (point->y - cy) * s);
  const float dy = static_cast<float>((point->x - cx) * s + (point->y - cy) * c);
  point->x = cx + dx;
  point->y = cy + dy;
}

// Walks the commands and appends each segment to out with its own start point. On entry points[0]
// is the position for a path that does not open with moveTo; on return points holds the last
// segment as drawn, from which PptxView_DrawCustGeom aims the arrowhead.
int PptxView_ReadCustomPath(PptxShape* shape, vkdrw::Engine* engine, pugi::xml_node path, vkdrw::GraphicsPath* out,
                            vkdrw::PointD points[4], int32_t dpiX, int32_t dpiY, int32_t* lastLine,
                            int32_t* lastCurve) {
  if (!shape || !out || !points) return VK_ERR_NULL_POINTER;
  // A size of 0 or below is taken as absent: x / 0 has no pixel.
  bool hasW = false, hasH = false;
  const int64_t w = GeometryInt(path, "w", &hasW), h = GeometryInt(path, "h", &hasH);
  GeometryPathSpace space;
  // Without a usable size the shape's pixel box is converted to path units: 96 pixels at 96 dpi
  // give 914400. The product needs 64 bits, as int32 would overflow from 2349 pixels on.
  space.w = hasW && w > 0 ? static_cast<double>(w)
                          : static_cast<double>(static_cast<int64_t>(GeometryTrunc(shape->width)) * 914400 /
                                                (dpiX > 0 ? dpiX : 96));
  space.h = hasH && h > 0 ? static_cast<double>(h)
                          : static_cast<double>(static_cast<int64_t>(GeometryTrunc(shape->height)) * 914400 /
                                                (dpiY > 0 ? dpiY : 96));
  // A box less than one pixel wide truncates to 0, which would leave a division by zero in
  // GeometryMapPoint.
  if (space.w <= 0) space.w = 1;
  if (space.h <= 0) space.h = 1;
  // The position before flip and rotation. points is transformed in place, so taking the next
  // start from there would turn it a second time.
  vkdrw::PointD current = points[0];
  // Kind of the last segment. moveTo clears it, so a path that ends in a bare moveTo reports
  // neither line nor curve.
  int32_t report = 0;  // 1 line, 2 curve
  int32_t commands = 0;
  // Only elements count toward the limit, including those with names not handled below; text and
  // comments between them are skipped.
  for (pugi::xml_node command = path.first_child(); command && commands < kMaxPathCommands;
       command = command.next_sibling()) {
    if (command.type() != pugi::node_element) continue;
    ++commands;
    const char* name = Xml_LocalName(command.name());
    if (std::strcmp(name, "moveTo") == 0) {
      // Nothing is added to out yet: the start point goes in with the next segment, so a lone
      // moveTo draws nothing.
      points[0] = GeometryMapPoint(shape, space, Xml_ChildByLocalName(command, "pt"));
      current = points[0];
      // With pointsFinal set, the coordinates stay as mapped into the box, without flip or
      // rotation.
      if (!shape->pointsFinal) PptxView_FlipRotatePoints(shape, points, 1);
      report = 0;
    } else if (std::strcmp(name, "lnTo") == 0) {
      points[0] = current;
      points[1] = GeometryMapPoint(shape, space, Xml_ChildByLocalName(command, "pt"));
      current = points[1];
      if (!shape->pointsFinal) PptxView_FlipRotatePoints(shape, points, 2);
      // The casts lose nothing, because GeometryTrunc has already made the coordinates whole and
      // within int32 range.
      const int status = DrawObjs_PathAddLineInt(
          engine, out, nullptr, static_cast<int32_t>(points[0].x), static_cast<int32_t>(points[0].y),
          static_cast<int32_t>(points[1].x), static_cast<int32_t>(points[1].y));
      if (status != VK_SUCCESS) return status;
      report = 1;
    } else if (std::strcmp(name, "cubicBezTo") == 0) {
      points[0] = current;
      pugi::xml_node pt = Xml_ChildByLocalName(command, "pt");
      for (int i = 1; i <= 3 && pt; ++i) {
        points[i] = GeometryMapPoint(shape, space, pt);
        pt = pt.next_sibling();
      }
      // points[1] and points[2] are the control points and points[3] the end. The end is saved
      // here, before the flip below changes it.
      current = points[3];
      if (!shape->pointsFinal) PptxView_FlipRotatePoints(shape, points, 4);
      const int status = DrawObjs_PathAddBeziers(engine, out, points, 4);
      if (status != VK_SUCCESS) return status;
      report = 2;
    } else if (std::strcmp(name, "close") == 0) {
      // Closing leaves current and report alone, so a path ending in lnTo and close still reports
      // a line.
      out->CloseFigure();
    }
  }
  if (lastLine) *lastLine = report == 1;
  if (lastCurve) *lastCurve = report == 2;
  return VK_SUCCESS;
}

// One pen and one brush serve all paths of the shape; the guards release them on every return,
// including the one for a shape without custGeom.
int PptxView_DrawCustGeom(PptxView* view, vkdrw::Engine* engine, PptxShape* shape, pugi::xml_node element) {
  if (!view || !engine || !shape) return VK_ERR_NULL_POINTER;
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, shape->line.color, shape->line.dashStyle, &pen, nullptr, shape->line.width);
  GeometryReleased penRelease{engine, pen};
  // When the fill carries an allocated picture, the overlay fill supplies the brush in place of
  // the fill itself.
  const bool picture = shape->fill.hasPicture && (shape->fill.picture.Flags & VK_BMF_ALLOCATED);
  GeometryReleased brushRelease{engine, GeometryBrush(engine, picture ? shape->overlayFill : shape->fill, shape)};
  vkdrw::Brush* brush = static_cast<vkdrw::Brush*>(brushRelease.object);
  const pugi::xml_node spPr = Xml_ChildByLocalName(element, "spPr");
  const pugi::xml_node custGeom = Xml_ChildByLocalName(spPr, "custGeom");
  if (!custGeom) return VK_SUCCESS;
  // Declared outside the loop because the arrowhead below needs the last segment of the last path.
  vkdrw::PointD points[4] = {};
  int32_t lastLine = 0, lastCurve = 0;
  for (pugi::xml_node path = Xml_ChildByLocalName(custGeom, "pathLst").first_child(); path;
       path = path.next_sibling()) {
    if (path.type() != pugi::node_element) continue;
    vkdrw::GraphicsPath* graphicsPath = DrawObjs_CreatePath(engine);
    if (!graphicsPath) return VK_ERR_NO_MEMORY;
    GeometryReleased pathRelease{engine, graphicsPath};
    int status = PptxView_ReadCustomPath(shape, engine, path, graphicsPath, points, view->xResolution,
                                         view->yResolution, &lastLine, &lastCurve);
    if (status != VK_SUCCESS) return status;
    if (shape->fill.kind == kPptxFillNone) DrawObjs_StrokePath(engine, graphicsPath, pen);
    else DrawObjs_DrawAndFillPath(engine, graphicsPath, pen, brush);
  }
  const pugi::xml_attribute tail = Xml_ChildByLocalName(Xml_ChildByLocalName(spPr, "ln"), "tailEnd").attribute("type");
  if (tail && std::strcmp(tail.value(), "arrow") == 0 && (lastLine || lastCurve)) {
    // The head follows the end of the segment: a line's own direction, or for a curve the
    // direction from its second control point to its end, which is the tangent there.
    const vkdrw::PointD start = lastLine ? points[0] : points[2];
    const vkdrw::PointD tip = lastLine ? points[1] : points[3];
    // arrowFloor keeps the head from shrinking with very thin lines.
    const double s = shape->line.width > shape->line.arrowFloor ? shape->line.width : shape->line.arrowFloor;
    const float theta = static_cast<float>(std::atan2(tip.y - start.y, tip.x - start.x));
    // The wings are laid out for a line pointing right and then turned about the tip. With s 2 and
    // the tip at (100, 50) they start at (94, 46.5) and (94, 53.5).
    vkdrw::PointD wings[2] = {{tip.x - 3 * s, tip.y - 1.75 * s}, {tip.x - 3 * s, tip.y + 1.75 * s}};
    if (theta == theta) {
      if (theta != 0) {
        PptxView_RotatePoint(&wings[0], tip.x, tip.y, theta);
        PptxView_RotatePoint(&wings[1], tip.x, tip.y, theta);
      }
      vkdrw::Pen* arrowPen = nullptr;
      // The head is drawn with dash style 0, whatever style the line has.
      DrawObjs_MakePen(engine, shape->line.color, 0, &arrowPen, nullptr, shape->line.width);
      GeometryReleased arrowRelease{engine, arrowPen};
      DrawObjs_Line(engine, arrowPen, tip.x, tip.y, wings[0].x, wings[0].y);
      DrawObjs_Line(engine, arrowPen, tip.x, tip.y, wings[1].x, wings[1].y);
    }
  }
  return VK_SUCCESS;
}

// For each path, sets it as clip, draws the picture into the shape's box, lifts the clip and then
// strokes the outline if line is given. A picture without allocated data draws nothing, outline
// included.
int PptxView_DrawPictureCustGeom(PptxView* view, PptxShape* shape, vkdrw::Engine* engine, pugi::xml_node custGeom,
                                 BITMAPHANDLE* picture, pugi::xml_node line) {
  if (!view || !shape || !engine || !picture) return VK_ERR_NULL_POINTER;
  if (!(picture->Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
  for (pugi::xml_node path = Xml_ChildByLocalName(custGeom, "pathLst").first_child(); path;
       path = path.next_sibling()) {
    if (path.type() != pugi::node_element) continue;
    vkdrw::GraphicsPath* graphicsPath = DrawObjs_CreatePath(engine);
    if (!graphicsPath) return VK_ERR_NO_MEMORY;
    GeometryReleased pathRelease{engine, graphicsPath};
    vkdrw::PointD points[4] = {};
    int status = PptxView_ReadCustomPath(shape, engine, path, graphicsPath, points, view->xResolution,
                                         view->yResolution, nullptr, nullptr);
    if (status != VK_SUCCESS) return status;
    DrawObjs_SetClip(engine, graphicsPath, 2);
    BITMAPHANDLE copy;
    // Zeroed so that the Flags test before V_FreeBitmap holds even if creation fails.
    std::memset(&copy, 0, sizeof copy);
    status = V_CreateBitmap(&copy, sizeof copy, 1, picture->Width, picture->Height, picture->BitsPerPixel,
                            picture->Order, nullptr, picture->ViewPerspective, nullptr, 0);
    // The resize below works in place, so it runs on a copy; the caller's picture must keep its
    // size for the next path.
    if (status == VK_SUCCESS) status = V_CopyBitmapData(&copy, picture);
    double sourceWidth = picture->Width, sourceHeight = picture->Height;
    const int32_t boxWidth = static_cast<int32_t>(GeometryTrunc(shape->width));
    const int32_t boxHeight = static_cast<int32_t>(GeometryTrunc(shape->height));
    // For engines other than DocCore the copy is scaled to the box beforehand, so the draw call
    // maps it one to one.
    if (status == VK_SUCCESS && engine->GetEngineKind() != vkdrw::EngineKindDocCore && boxWidth > 0 && boxHeight > 0 &&
        (copy.Width != boxWidth || copy.Height != boxHeight)) {
      status = V_SizeBitmap(&copy, boxWidth, boxHeight, 4);
      if (status > 0) {
        status = VK_SUCCESS;
        // The source rectangle must follow the new size, or the draw would address the old
        // dimensions.
        sourceWidth = boxWidth;
        sourceHeight = boxHeight;
      }
    }
    if (status == VK_SUCCESS)
      status = DrawObjs_DrawBitmapRect(engine, &copy, shape->x, shape->y, shape->width, shape->height, 0, 0,
                                       sourceWidth, sourceHeight);
    if (copy.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&copy);
    // Runs before the status is returned, so that a failed draw does not leave the clip on the
    // engine.
    DrawObjs_ResetClipAlt(engine);
    if (status != VK_SUCCESS) return status;
    // Stroked after the clip is gone; the clip would cut off the half of the line outside the
    // path.
    if (line) {
      PptxLine record{0, 1, 1, 0xFF000000u};
      PptxView_ReadLine(view, line, &record);
      vkdrw::Pen* pen = nullptr;
      DrawObjs_MakePen(engine, record.color, record.dashStyle, &pen, nullptr, record.width);
      GeometryReleased penRelease{engine, pen};
      if (pen) {
        status = DrawObjs_StrokePath(engine, graphicsPath, pen);
        if (status != VK_SUCCESS) return status;
      }
    }
  }
  return VK_SUCCESS;
}

// Gradient boxes are painted upright under a turned engine; for other boxes the corners are
// transformed and drawn as a polygon, with the engine's transform left alone.
int PptxView_DrawShapeBox(PptxView* view, vkdrw::Engine* engine, pugi::xml_node element, PptxShape* shape) {
  if (!view || !engine || !shape) return VK_ERR_NULL_POINTER;
  if (shape->fill.isGradient && shape->fill.kind != kPptxFillNone) {
    // The painters draw the frame upright: turn the engine with the shape.
    vkdrw::Matrix saved{};
    engine->GetTransform(&saved);
    // True only if the transform was really applied, so the restore below runs just when there is
    // something to undo.
    const bool turned = (shape->rotation != 0 || shape->flipH || shape->flipV) &&
                        PptxView_ApplyShapeTransform(engine, shape->flipH, shape->flipV, shape->rotation,
                                                     shape->x + shape->width * 0.5,
                                                     shape->y + shape->height * 0.5) == VK_SUCCESS;
    int status = PptxView_DrawShapeGradient(view, engine, element, shape);
    // The angle gradient is the fallback when the first painter reports failure.
    if (status != VK_SUCCESS)
      status = Pptx_DrawAngleGradientRect(view, engine, shape, shape->fill.color, shape->gradientAngle,
                                          shape->line.color, shape->line.dashStyle);
    if (turned) {
      engine->ResetTransform();
      engine->SetTransform(&saved);
    }
    return status;
  }
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, shape->line.color, shape->line.dashStyle, &pen, nullptr, shape->line.width);
  GeometryReleased penRelease{engine, pen};
  GeometryReleased brushRelease{engine, GeometryBrush(engine, shape->fill, shape)};
  // The far edges start from the truncated near ones: x 10.6 with width 20.7 gives 10 and 30, not
  // 31.
  const double x0 = GeometryTrunc(shape->x), y0 = GeometryTrunc(shape->y);
  const double x1 = GeometryTrunc(x0 + shape->width), y1 = GeometryTrunc(y0 + shape->height);
  vkdrw::PointD corners[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  PptxView_FlipRotatePoints(shape, corners, 4);
  return DrawObjs_Polygon(engine, pen, static_cast<vkdrw::Brush*>(brushRelease.object), corners, 4, 1);
}

// Releases what the shape holds, not the struct itself, which stays with the caller.
void PptxShape_Free(PptxShape* shape) {
  if (!shape) return;
  Pptx_FreeText(shape->geometryName);
  shape->geometryName = nullptr;
  PptxFill_Release(&shape->fill);
  PptxFill_Release(&shape->overlayFill);
}
