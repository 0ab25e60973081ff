// The page painter's object pass: a BIFF8 sheet's OfficeArt shapes in
// stream order with their groups' frames, each in its own line and fill,
// turned and flipped, with its text; then a BIFF5 sheet's objects. Form
// controls, pictures and charts go to their painters. Only the loaded model
// is read, so pages of one sheet may be painted at once.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Common/XlsViwer.h"
#include "Common/XlsViwerObjects.h"
#include "Common/XlsViwerShapeStyle.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "FilterContract.h"
#include "PresetShape.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace xls_viwer_drawing_detail {

// One open group: where its children are drawn and how many were.
struct ShapeGroupFrame {
  VK_MATRIX sheet;  // the group's transform in sheet space
  // Points into the loaded drawing and is not owned; childCount is read through it to tell when
  // the group is complete.
  const XlsShape* group = nullptr;
  // Kept so that the parent's coordinates can be put back into the shared style once a nested
  // group ends.
  XlsShapeGroupCoords coords;
  // Counts direct children only. A nested group counts as one, whatever it contains.
  int32_t done = 0;
};

// Pen and brush of an object from its line and fill.
void MakeObjectTools(XlsObjectTools* tools, uint32_t lineColour, int32_t dash, double width, uint32_t fillColour,
                     int32_t fillKind, int32_t hatch) {
  // A missing line or fill leaves its tool unset, and code that calls the engine directly tests
  // for that.
  if (dash != kDrawLineNone) DrawObjs_MakePen(tools->engine, lineColour, dash, &tools->pen, nullptr, width);
  if (fillKind != kDrawFillNone) DrawObjs_MakeBrush(tools->engine, fillColour, fillKind, hatch, &tools->brush);
}

// No page reaches this far: a hostile group scale or anchor could otherwise
// hand the engine shapes of astronomical size.
constexpr double kFarthestPixel = 1e7;

bool Finite(double x, double y, double w, double h) {
  // The finite tests come first, then the limit applies to both signs, so a far negative position
  // is refused like a far positive one.
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h) &&
         std::fabs(x) <= kFarthestPixel && std::fabs(y) <= kFarthestPixel && std::fabs(w) <= kFarthestPixel &&
         std::fabs(h) <= kFarthestPixel;
}

LoadFromMemoryFunction PictureLoader(const XlsWorkbook* wb) {
  // infoRecord wins whenever it exists, even if its loader is null. Callers must therefore test
  // the result before using it.
  if (wb->infoRecord) return wb->infoRecord->LoadFromMemory;
  return wb->loadRecord ? wb->loadRecord->LoadFromMemory : nullptr;
}

double SheetScale(const XlsWorkbook* wb, const XlsSheet* sheet) {
  // Only layout mode 2 uses the sheet's print scale; in other modes, or without a positive scale,
  // charts and text keep their size.
  return wb->layoutMode == 2 && sheet->printScale > 0 ? sheet->printScale : 1.0;
}

// A chart whose model the renderer refuses (no values in range, no series
// for its axes) leaves what it drew so far; the page goes on without it.
int DrawChartObject(const XlsWorkbook* wb, vkdrw::Engine* engine, const ChartSpace* chart, const XlsObjectRect& rect,
                    double scale) {
  const int status = XlsView_DrawChart(wb, engine, chart, &rect, scale);
  return status == VK_ERR_INVALID_PARAMETER ? VK_SUCCESS : status;
}

// Everything is drawn for a fitted whole sheet; else what meets the page.
bool ObjectVisible(const XlsWorkbook* wb, const VK_MATRIX* sheetMatrix, double x, double y, double w, double h) {
  if (wb->layoutMode != 2 && wb->fitFlag != 0) return true;
  VK_POINTD corners[2] = {{x, y}, {x + w, y + h}};
  // The matrix is null for BIFF5 objects, whose anchor needs no further transform.
  if (sheetMatrix) V_Matrix_TransformPoints(sheetMatrix, corners, 2);
  // A flip in the matrix can swap the two corners, so their minimum and maximum are taken again
  // before the test.
  const XlsViewPoint a{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)};
  const XlsViewPoint b{std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
  return XlsView_IsVisible(wb, a, b) != 0;
}

// Vertices and segments as a path; drawn at its end entry only.
int DrawFreeForm(vkdrw::Engine* engine, const XlsShapeStyle& s, vkdrw::Pen* pen, vkdrw::Brush* brush) {
  const int32_t n = s.VertexCount();
  // Without vertices or segments there is no path to build, and the shape counts as drawn.
  if (n <= 0 || s.segments.empty()) return VK_SUCCESS;
  const double gw = static_cast<double>(s.geoRight) - s.geoLeft, gh = static_cast<double>(s.geoBottom) - s.geoTop;
  // An empty coordinate range would divide by zero, so the vertices then keep their own scale.
  const double sx = gw != 0 ? s.width / gw : 1, sy = gh != 0 ? s.height / gh : 1;
  // Maps a vertex to the anchor. With a range from 0 to 21600, a width of 108 and x at 50, the
  // scale is 0.005; vertex 10800 becomes (10800 + 10000) * 0.005 = 104, which is 50 plus half the
  // width.
  auto vertex = [&](int32_t i, double* x, double* y) {
    // Moved so that, once scaled, the geometry lands in the anchor.
    *x = (s.vertices[2 * i] + (sx != 0 ? s.x / sx : 0)) * sx;
    *y = (s.vertices[2 * i + 1] + (sy != 0 ? s.y / sy : 0)) * sy;
  };
  vkdrw::GraphicsPath* path = nullptr;
  if (engine->CreatePath(&path) != VK_SUCCESS || !path) return VK_ERR_NO_MEMORY;
  double cx, cy;
  // Gives the current point a value without using up the vertex: an opening move segment reads
  // vertex 0 again.
  vertex(0, &cx, &cy);
  int32_t next = 0;  // the cursor stands before the first vertex
  bool penUp = false;
  int status = VK_SUCCESS;
  for (const XlsShapeSegment& seg : s.segments) {
    // Types 3, 4 and 5 take no vertex, so they still run when the vertices are used up. Without
    // this exception, the end entry that draws the path would be missed.
    if (next >= n && seg.type != 3 && seg.type != 4 && seg.type != 5) break;
    switch (seg.type) {
      case 0: {
        double x, y;
        vertex(next++, &x, &y);
        // With penUp set nothing is added to the path, but the vertex is still used up and the
        // current point moves, so later segments stay in step with the vertex list.
        if (!penUp) path->AddLine(cx, cy, x, y);
        cx = x, cy = y;
        break;
      }
      case 1: {
        // A curve needs three vertices. If fewer are left they are given up, and the remaining
        // segments can only close, escape or end the path.
        if (next + 3 > n) {
          next = n;
          break;
        }
        double p[6];
        for (int k = 0; k < 3; ++k) vertex(next++, &p[2 * k], &p[2 * k + 1]);
        if (!penUp) path->AddBezier(cx, cy, p[0], p[1], p[2], p[3], p[4], p[5]);
        cx = p[4], cy = p[5];
        break;
      }
      // A move starts a new figure, so the next line is not joined to the previous outline.
      case 2:
        if (!penUp) path->StartFigure();
        vertex(next++, &cx, &cy);
        break;
      case 3:
        if (!penUp) path->CloseFigure();
        break;
      case 4:
        // The path is stroked and filled as a whole and then released; segments after this entry
        // are ignored.
        status = engine->DrawPath(pen, brush, path);
        DrawObjs_DisposeIfSet(engine, path);
        return status;
      case 5:
        if (seg.escape == 11) penUp = true;
        break;
      case 6:
        // Skips one vertex without moving the current point.
        ++next;
        break;
      default:
        break;
    }
  }
  // Reached when no end entry was met. The path is released undrawn and the status is still
  // success.
  DrawObjs_DisposeIfSet(engine, path);
  return status;
}

// An arc (shape type 19) from its adjust angles, vertices and anchor.
int DrawArc(vkdrw::Engine* engine, const XlsShapeStyle& s, vkdrw::Pen* pen, vkdrw::Brush* brush) {
  // The adjust value holds degrees times 65536, and -1 counts as 0. The direction is reversed: 90
  // degrees, stored as 5898240, becomes 270, and -90 becomes 90.
  auto angle = [](int32_t adjust) {
    const double a = adjust == -1 ? 0 : adjust / 65536.0;
    return a > 0 ? 360 - a : -a;
  };
  const double a1 = angle(s.adjust[0]), a2 = angle(s.adjust[1]);
  // Without vertices the arc is a quarter ellipse: from the bottom right to the top left corner,
  // around the bottom left one.
  double start[2] = {s.x + s.width, s.y + s.height}, end[2] = {s.x, s.y}, centre[2] = {s.x, s.y + s.height};
  // The three points are stored as end, start and centre, and scaled from the shape's coordinate
  // range into the anchor.
  if (s.VertexCount() > 2) {
    const double gw = static_cast<double>(s.geoRight) - s.geoLeft, gh = static_cast<double>(s.geoBottom) - s.geoTop;
    const double sx = gw != 0 ? s.width / gw : 1, sy = gh != 0 ? s.height / gh : 1;
    auto place = [&](int32_t i, double out[2]) {
      out[0] = s.vertices[2 * i] * sx + s.x;
      out[1] = s.vertices[2 * i + 1] * sy + s.y;
    };
    place(1, start);
    place(0, end);
    place(2, centre);
  }
  const double k = 3.142857 / 180;
  // Sines and cosines of both angles serve to recover the ellipse's radii from the points lying on
  // it.
  const float s1 = std::sin(static_cast<float>(a1 * k)), c1 = std::cos(static_cast<float>(a1 * k));
  const float s2 = std::sin(static_cast<float>(a2 * k)), c2 = std::cos(static_cast<float>(a2 * k));
  double rx, ry;
  if (std::fabs(s1) < 0.01f && std::fabs(s2) < 0.01f) {
    // Both ends lie level with the centre, so they say nothing about the vertical radius. It is
    // taken from the anchor edge farther from the centre: a half ellipse of 100 by 50 centred on
    // its bottom edge gets radii 50 and 50.
    rx = s.width / 2;
    ry = std::max(std::fabs(centre[1] - s.y), std::fabs(centre[1] - (s.y + s.height)));
  } else if (std::fabs(c1) < 0.01f && std::fabs(c2) < 0.01f) {
    // The same case turned by 90 degrees: both ends lie straight above or below the centre, and
    // the horizontal radius comes from the farther side edge.
    rx = std::max(std::fabs(centre[0] - s.x), std::fabs(centre[0] - (s.x + s.width)));
    ry = s.height / 2;
  } else {
    // A point's horizontal distance from the centre is the radius times the cosine, so 50 pixels
    // at 60 degrees give 100. The start point is used unless its cosine is too small. The end
    // point's is then large enough, since the branch above took the case where both are small.
    rx = std::fabs(c1) >= 0.01f ? std::fabs((start[0] - centre[0]) / c1) : std::fabs((end[0] - centre[0]) / c2);
    ry = std::fabs(s1) >= 0.01f ? std::fabs((start[1] - centre[1]) / s1) : std::fabs((end[1] - centre[1]) / s2);
  }
  // Bad coordinates can still give an infinite or undefined radius; such an arc is left out
  // without an error.
  if (!std::isfinite(rx) || !std::isfinite(ry)) return VK_SUCCESS;
  const double left = centre[0] - rx, top = centre[1] - ry, right = centre[0] + rx, bottom = centre[1] + ry;
  int status = VK_SUCCESS;
  // The fill is a pie without a pen and the outline a separate arc, so the straight sides to the
  // centre are not stroked. The arc comes second to lie over the fill.
  if (brush)
    status = DrawObjs_PieByPoints(engine, nullptr, brush, left, top, right, bottom, start[0], start[1], end[0], end[1]);
  if (status == VK_SUCCESS && pen)
    status = DrawObjs_ArcByPoints(engine, pen, left, top, right, bottom, start[0], start[1], end[0], end[1]);
  return status;
}

// The text of an object: laid out in the anchor (a check control's label
// from where its picture ends, reaching a little past the anchor), clipped.
int DrawObjectText(const XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine, const XlsTextBox* box,
                   const XlsObjectRect& anchor, int32_t objectType, const double* label,
                   const DrawFontDesc* font) {
  if (!box || !box->text || !box->text[0]) return VK_SUCCESS;
  const double scale = SheetScale(wb, sheet);
  XlsObjectRect rect = anchor;
  // Only a check box or option button whose picture position is known takes this path; other text
  // uses the anchor unchanged.
  if ((objectType == 11 || objectType == 12) && label) {
    XlsViewFont zeroFont;
    XlsFont_Lookup(&zeroFont, wb, 0);
    // The digit is measured at the sheet's scale, so the extra room grows with the caption.
    zeroFont.desc.height *= scale;
    zeroFont.desc.logHeight = -static_cast<int32_t>(std::lround(zeroFont.desc.height));
    const double zero = XlsView_MeasureWidth(wb, engine, "0", 1, zeroFont.desc);
    // An option button gets 2.5 digit widths past the anchor, a check box one. With an anchor
    // ending at 100 and a digit 7 wide, the right edges are 117.5 and 107.
    const double right = anchor.x + anchor.width + zero * (objectType == 12 ? 2.5 : 1);
    rect.x = label[0];
    // The left edge moves while the right one stays, so the width must be worked out again. It can
    // turn negative when the picture is wider than the anchor, and the test below then skips the
    // text.
    rect.width = right - label[0];
  }
  if (!(rect.width > 0) || !(rect.height > 0)) return VK_SUCCESS;
  return XlsView_DrawTextBox(wb, scale, engine, box, &rect, font);
}

// Draws one OfficeArt shape (not a group) by its type under its matrix.
int DrawOneShape(const XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine, const XlsShape& shape,
                 const XlsShapeStyle& s) {
  const XlsObjectRect anchor{s.x, s.y, s.width, s.height};
  // Controls, charts and preset shapes need an area. Straight lines are not held to this, because
  // a horizontal line has height 0.
  const bool sized = s.width > 0 && s.height > 0;
  XlsObjectTools tools(engine);
  MakeObjectTools(&tools, s.lineColour, s.dashStyle, s.strokeWidth, s.fillColour, s.fillKind, s.hatch);
  vkdrw::Pen* pen = tools.pen;
  vkdrw::Brush* brush = tools.brush;
  double label[2] = {s.x, s.y};
  bool labelled = false;
  XlsTextBox text{};
  const XlsTextBox* box = shape.textBox;
  if (box) {
    // The view borrows the model's text pointer, or the style's WordArt string, and must not
    // outlive either. box is pointed at it, so changes to the view reach the text drawing below.
    text = *box;  // a shallow view: the model is never written
    if (!text.text && !s.wordArtText.empty()) text.text = const_cast<char*>(s.wordArtText.c_str());
    box = &text;
  }
  int status = VK_SUCCESS;
  switch (shape.shapeType) {
    case 0:
    case 100:
      status = DrawFreeForm(engine, s, pen, brush);
      break;
    case 1:
      status = DrawObjs_Rectangle(engine, pen, brush, s.x, s.y, s.width, s.height);
      break;
    case 2: {
      const double side = std::min(s.width, s.height);
      const double geo = static_cast<double>(s.geoRight) - s.geoLeft;
      // Corner radius: a sixth of the shorter side when no adjust value is set, so 10 for 120 by
      // 60. An adjust of 5400 in a range of 21600 gives 60 * 5400 / 21600 = 15. The call below
      // takes it doubled.
      const double c = s.adjust[0] == -1 || geo == 0 ? side / 6 : s.adjust[0] * side / geo;
      status = DrawObjs_RoundRectangle(engine, pen, brush, s.x, s.y, s.width, s.height, 2 * c, 2 * c);
      break;
    }
    case 3:
      status = DrawObjs_Ellipse(engine, pen, brush, s.x, s.y, s.width, s.height);
      // Changes only the local view, so the loaded text box keeps its own alignment.
      if (box) text.horizontal = 2;
      break;
    case 19:
      status = DrawArc(engine, s, pen, brush);
      break;
    case 20:
    case 32: {
      // The line always runs from the top left to the bottom right; the other diagonal comes from
      // a flip in the shape's matrix.
      const vkdrw::PointD line[2] = {{s.x, s.y}, {s.x + s.width, s.y + s.height}};
      if (pen) status = engine->DrawLines(pen, line, 2);
      break;
    }
    case 75: {
      XlsPictureShape picture{};
      picture.x = s.x, picture.y = s.y, picture.width = s.width, picture.height = s.height;
      picture.propertyFlags = static_cast<uint16_t>(s.pictureFlags);
      picture.blipFlags = s.pictureBooleans;
      picture.blipIndex = s.pictureIndex;
      picture.contrast = s.contrast;
      picture.brightness = s.brightness;
      // The flips are in the matrix already.
      status = XlsView_DrawPicture(wb, PictureLoader(wb), engine, &picture);
      break;
    }
    case 201:
      // Skips only the object's picture; any text still goes to DrawObjectText below.
      if (!sized) break;
      switch (shape.objectType) {
        case 5:
          if (shape.chart) status = DrawChartObject(wb, engine, shape.chart, anchor, SheetScale(wb, sheet));
          break;
        case 7:
          status = XlsView_DrawButton(engine, &anchor);
          break;
        case 8: {
          XlsPictureShape picture{};
          XlsView_PictureShapeOf(&shape, &anchor, &picture);
          // Cleared because the shape's matrix already holds the flips; leaving the flags in would
          // apply them a second time.
          picture.shapeFlags = 0;
          status = XlsView_DrawPicture(wb, PictureLoader(wb), engine, &picture);
          break;
        }
        case 11:
        case 12:
          // Without the host's picture loader the control's picture is left out.
          if (shape.control && PictureLoader(wb)) {
            const XlsCheckData check{static_cast<int16_t>(shape.objectType), static_cast<int16_t>(shape.control->state),
                                     static_cast<uint32_t>(shape.control->look3d ? 1 : 0)};
            status = XlsView_DrawCheckControl(wb, PictureLoader(wb), engine, pen, brush, &check, &anchor, label);
            // From here the caption starts beside the picture. If the picture was left out, the
            // caption has the whole anchor.
            labelled = true;
          }
          break;
        case 20:
          if (shape.control) {
            const XlsListData list{shape.control->look3d, shape.control->listType};
            status = XlsView_DrawComboBox(sheet, engine, &list, &anchor);
          }
          break;
        default:
          break;
      }
      break;
    case 202:
      // A text box without text draws neither frame nor fill.
      if (box && box->text && box->text[0]) status = DrawObjs_Rectangle(engine, pen, brush, s.x, s.y, s.width, s.height);
      break;
    default:
      if (sized)
        status = PresetShape_Draw(engine, brush, pen, s.adjust, 0, shape.shapeType, s.x, s.y, s.width, s.height, nullptr,
                                  nullptr, nullptr, 150);
      break;
  }
  // Text is drawn last so that it lies over the fill, and only if the shape itself succeeded.
  if (status != VK_SUCCESS) return status;
  // The object type counts only for shape type 201. An ordinary shape that carries 11 or 12 there
  // must not have its text laid out as a check box caption.
  const int32_t controlType = shape.shapeType == 201 ? shape.objectType : 0;
  return DrawObjectText(wb, sheet, engine, box, anchor, controlType, labelled ? label : nullptr, nullptr);
}

int DrawOfficeArtShapes(const XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine) {
  const XlsDrawing* drawing = sheet->drawing;
  // current is used as the index of the last shape and capped by the array's size. A capacity of 0
  // gives -1, and the pass ends at once.
  const int32_t last = std::min(drawing->current, drawing->capacity - 1);
  if (!drawing->shapes || last < 0) return VK_SUCCESS;
  VK_MATRIX page;
  V_Matrix_Identity(&page);
  // The page's own transform is kept, combined with each shape's matrix and put back after each
  // shape.
  engine->GetTransform(&page);
  // One style serves all shapes, because its group member carries the open group's coordinates
  // from one shape to the next.
  XlsShapeStyle style;
  std::vector<ShapeGroupFrame> frames;
  frames.reserve(5);
  int status = VK_SUCCESS;
  for (int32_t i = 0; i <= last && status == VK_SUCCESS; ++i) {
    const XlsShape& shape = drawing->shapes[i];
    status = XlsView_ReadShapeStyle(&style, wb, &shape);
    if (status != VK_SUCCESS) break;
    VK_MATRIX own;
    V_Matrix_Identity(&own);
    // A child starts from the matrix of its innermost open group, a top-level shape from the
    // identity.
    if (!frames.empty()) own = frames.back().sheet;
    if (shape.isGroup) {
      if (i == 0) continue;  // the patriarch
      // Counted in the parent before the new frame is pushed; afterwards back() would be the group
      // itself.
      if (!frames.empty()) ++frames.back().done;
      ShapeGroupFrame frame;
      frame.sheet = own;
      // Applied on top of the parent's matrix, so nested groups add up their turns and flips.
      XlsView_ApplyShapeTransform(&style, &frame.sheet);
      frame.group = &shape;
      frame.coords = style.group;
      frames.push_back(frame);
    } else {
      // Counted before the visibility tests. A hidden or off-page shape must still count, or its
      // group would never close and later shapes would be placed inside it.
      if (!frames.empty()) ++frames.back().done;
      XlsView_ApplyShapeTransform(&style, &own);
      // Type 25 is drawn only while its text box is marked as shown.
      const bool hidden = shape.objectType == 25 && (!shape.textBox || !shape.textBox->shown);
      if (!hidden && Finite(style.x, style.y, style.width, style.height) &&
          ObjectVisible(wb, &own, style.x, style.y, style.width, style.height)) {
        VK_MATRIX full = own;
        V_Matrix_Multiply(&full, &page);
        engine->SetTransform(&full);
        status = DrawOneShape(wb, sheet, engine, shape, style);
        // Put back before the status is looked at, so a shape that returns an error does not leave
        // its matrix on the engine.
        engine->SetTransform(&page);
      }
    }
    // One shape can close several groups. Take a group of two children whose second is a group of
    // three shapes: the third shape completes the inner group, already counted in the outer one,
    // so both are popped. A group without children closes at once, as 0 >= 0.
    while (!frames.empty() && frames.back().group && frames.back().done >= frames.back().group->childCount) {
      frames.pop_back();
      style.group = frames.empty() ? XlsShapeGroupCoords() : frames.back().coords;
    }
  }
  return status;
}

// A BIFF5 picture: a BMP file (a metafile the host cannot read draws nothing).
int DrawObject5Picture(const XlsWorkbook* wb, vkdrw::Engine* engine, const XlsPicture* picture, double x, double y,
                       double w, double h) {
  LoadFromMemoryFunction load = PictureLoader(wb);
  const double width = std::floor(w + 0.5), height = std::floor(h + 0.5);
  // Limits are checked before loading and before the casts to int: each side from 1 to 32767
  // pixels and at most 33554432 in all, which a picture of 8192 by 4096 just meets. Anything else
  // is left out.
  if (!load || !picture || !picture->data || picture->size <= 0 || !(width >= 1) || !(height >= 1) ||
      width > 0x7FFF || height > 0x7FFF || width * height > double(1 << 25))
    return VK_SUCCESS;
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  int status = load(picture->data, &bitmap, VK_BITMAPHANDLE_SIZE, 24, 1, static_cast<uint64_t>(picture->size), nullptr,
                    nullptr);
  if (status == VK_SUCCESS && (bitmap.Flags & VK_BMF_ALLOCATED)) {
    status = VK_SUCCESS;
    // Sized to the rounded target first, so that the picture is then drawn pixel for pixel at a
    // whole position.
    if (bitmap.Width != width || bitmap.Height != height)
      status = V_SizeBitmap(&bitmap, static_cast<int32_t>(width), static_cast<int32_t>(height), 4);
    if (status == VK_SUCCESS)
      status = DrawObjs_DrawBitmapRect(engine, &bitmap, static_cast<int32_t>(x + 0.5), static_cast<int32_t>(y + 0.5),
                                       bitmap.Width, bitmap.Height, 0, 0, bitmap.Width, bitmap.Height);
    else
      status = VK_SUCCESS;  // a picture that cannot be sized is left out
  } else {
    // A failed load is not passed on, so one unreadable picture does not end the page.
    status = VK_SUCCESS;
  }
  // Runs for loaded and failed pictures alike; the flag tells whether there are pixels to release.
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return status;
}

int DrawObject5(const XlsWorkbook* wb, const XlsSheet* sheet, vkdrw::Engine* engine, const XlsObject5& o) {
  double r[4];
  // The far x offset is not capped here.
  if (!XlsView_CellAnchorRect(sheet->geometry, o.anchor, 0, r)) return VK_SUCCESS;
  const double x = r[0], y = r[1], w = r[2], h = r[3];
  if (!Finite(x, y, w, h) || !ObjectVisible(wb, nullptr, x, y, w, h)) return VK_SUCCESS;
  const XlsObjectRect anchor{x, y, w, h};
  const bool sized = w > 0 && h > 0;
  double label[2] = {x, y};
  bool labelled = false;
  int status = VK_SUCCESS;
  {
    // The surrounding scope releases the object's pen and brush before its text is drawn.
    XlsObjectTools tools(engine);
    MakeObjectTools(&tools, o.lineColour, o.lineStyle, o.lineWidth, o.fillColour, o.fillKind,
                    static_cast<int32_t>(o.fillHatch));
    switch (o.objectType) {
      case 1: {
        // The engine is called directly here, so a line without a pen must be skipped first.
        if (!tools.pen) break;
        // Directions 1 and 3 rise from the bottom-left corner.
        const bool rising = o.extra == 1 || o.extra == 3;
        // The y values change places for a rising line: in a box from y 10 to 30 it starts at 30
        // and ends at 10.
        const vkdrw::PointD line[2] = {{x, rising ? y + h : y}, {x + w, rising ? y : y + h}};
        status = engine->DrawLines(tools.pen, line, 2);
        break;
      }
      case 2:
      case 6:
        status = DrawObjs_Rectangle(engine, tools.pen, tools.brush, x, y, w, h);
        break;
      case 3:
        status = DrawObjs_Ellipse(engine, tools.pen, tools.brush, x, y, w, h);
        break;
      case 4: {
        // Either tool alone is enough for the quarter pie; it is skipped only when both are
        // missing.
        if (!tools.pen && !tools.brush) break;
        const vkdrw::RectD box{x, y, w, h};
        status = engine->DrawPieRect(tools.pen, tools.brush, &box, 0, 90);
        break;
      }
      case 5:
        if (o.chart && sized) status = DrawChartObject(wb, engine, o.chart, anchor, SheetScale(wb, sheet));
        break;
      case 7:
        if (sized) status = XlsView_DrawButton(engine, &anchor);
        break;
      case 8:
        status = DrawObject5Picture(wb, engine, o.picture, x, y, w, h);
        break;
      case 9:
        if (o.polygon && o.polygon->points && o.polygon->pointCount > 0) {
          // Points are x and y pairs in 16384ths of the anchor, so 8192 in a box 200 wide lies 100
          // from its left edge.
          std::vector<vkdrw::PointD> points(o.polygon->pointCount);
          for (uint32_t k = 0; k < o.polygon->pointCount; ++k)
            points[k] = {x + o.polygon->points[2 * k] * w / 16384, y + o.polygon->points[2 * k + 1] * h / 16384};
          status = DrawObjs_Polygon(engine, tools.pen, tools.brush, points.data(), o.polygon->pointCount, 1);
        }
        break;
      case 11:
      case 12:
        // A missing loader leaves out the picture but not the caption, which then starts at the
        // anchor's left edge.
        if (o.control && sized && PictureLoader(wb)) {
          const XlsCheckData check{static_cast<int16_t>(o.objectType), static_cast<int16_t>(o.control->state),
                                   static_cast<uint32_t>(o.control->look3d ? 1 : 0)};
          status = XlsView_DrawCheckControl(wb, PictureLoader(wb), engine, tools.pen, tools.brush, &check, &anchor,
                                            label);
          labelled = true;
        }
        break;
      case 20:
        if (o.control && sized) {
          const XlsListData list{o.control->look3d, o.control->listType};
          status = XlsView_DrawComboBox(sheet, engine, &list, &anchor);
        }
        break;
      default:
        break;
    }
  }
  if (status != VK_SUCCESS) return status;
  DrawFontDesc labelFont{};
  const DrawFontDesc* font = nullptr;
  if (o.objectType == 11 || o.objectType == 12) {
    // Check-box captions are in 8 points.
    XlsViewFont base;
    XlsFont_InitDefault(&base);
    labelFont = base.desc;
    const double dpi = wb->resolution > 0 ? wb->resolution : 96;
    // 160 twentieths of a point out of 1440 to the inch: at 96 dpi the height is 10.67 pixels and
    // logHeight -11.
    labelFont.height = dpi * 160 / 1440;
    labelFont.logHeight = -static_cast<int32_t>(std::lround(labelFont.height));
    font = &labelFont;
  }
  // Called for every object type; objects without text return at once.
  return DrawObjectText(wb, sheet, engine, &o.textBox, anchor, o.objectType, labelled ? label : nullptr, font);
}

}  // namespace xls_viwer_drawing_detail

int XlsView_DrawSheetObjects(const XlsWorkbook* workbook, vkdrw::Engine* engine) {
  namespace d = xls_viwer_drawing_detail;
  if (!workbook || !engine) return VK_ERR_INVALID_PARAMETER;
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (!sheet) return VK_SUCCESS;
  int status = VK_SUCCESS;
  try {
    // The shapes are drawn completely before the objects, so where a sheet has both, the objects
    // lie on top.
    if (sheet->drawing && sheet->drawing->shapes) status = d::DrawOfficeArtShapes(workbook, sheet, engine);
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  } catch (...) {
    status = VK_ERR_EXCEPTION;
  }
  // An error in the shape pass ends the page here, before any BIFF5 object is drawn.
  if (status != VK_SUCCESS || !sheet->objects) return status;
  try {
    for (int32_t i = 0; i < sheet->objectCount && status == VK_SUCCESS; ++i) {
      const XlsObject5& o = sheet->objects[i];
      // Hidden objects and group entries draw nothing; group members are separate entries in the
      // same list.
      if (!o.visible || o.isGroup) continue;
      status = d::DrawObject5(workbook, sheet, engine, o);
    }
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  } catch (...) {
    // Reported under another code than in the shape pass, which lets a caller tell the two passes
    // apart.
    status = VK_ERR_READER_EXCEPTION;
  }
  return status;
}

int XlsView_DrawChartSheet(const XlsWorkbook* workbook, vkdrw::Engine* engine) {
  if (!workbook || !engine) return VK_ERR_INVALID_PARAMETER;
  const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
  if (!sheet || !sheet->chart) return VK_SUCCESS;
  const double* v = workbook->viewRegion;
  // The view region holds left, top, right and bottom, so 10, 20, 810, 620 gives a page of 800 by
  // 600. An empty region ends in XlsView_DrawChart as success with nothing drawn.
  const XlsObjectRect page{v[0], v[1], v[2] - v[0], v[3] - v[1]};
  // The chart fills the whole region, and its fonts stay at scale 1 whatever the sheet's print
  // scale.
  return xls_viwer_drawing_detail::DrawChartObject(workbook, engine, sheet->chart, page, 1.0);
}
