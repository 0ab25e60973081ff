// DrawingML shapes and connectors of a sheet's drawing part: placement,
// preset and custom geometries, fills, lines, rotation and flips.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ChartColor.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "OfficeDrawingML.h"
#include "XlsxDrawing.h"
#include "XlsxModel.h"
#include "pugixml.hpp"
#include "vkdrw.h"
#include "vkstatus.h"

namespace xlsx_view_shape_detail {

// More path commands than this in one shape are refused (the shape is
// skipped): no page needs them and each costs engine work.
constexpr size_t kMaxPathCommands = 200000;

// Gives a null node when the workbook has no theme. pugixml lookups on a null node give null
// again, so callers can pass the result on without a check.
pugi::xml_node ColorScheme(const XlsxWorkbook* workbook) {
  if (!workbook || !workbook->package || !workbook->package->themeXml) return pugi::xml_node();
  return workbook->package->themeXml->child("a:theme").child("a:themeElements").child("a:clrScheme");
}

// Exchanges the lowest and third bytes and keeps alpha and green: 0x00112233 becomes 0x00332211.
// Applying it twice restores the value.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF); }

// The file stores hue in 60000ths of a degree and the other two in 100000ths. A hue of 7200000 is
// 120 degrees, passed on as a third of a turn; a sat of 50000 is passed as 0.5.
uint32_t HslColor(const pugi::xml_node& hsl) {
  return Chart_HslToColor(hsl.attribute("hue").as_int() / 60000.0 / 360.0, hsl.attribute("sat").as_int() / 100000.0,
                          hsl.attribute("lum").as_int() / 100000.0, 1);
}

// The colour of a style reference (a:fillRef, a:lnRef); 0 without a choice.
uint32_t StyleReferenceColor(const XlsxWorkbook* workbook, const pugi::xml_node& ref) {
  // The kinds of colour are tried in a fixed order and the first one present wins, whatever its
  // place in the XML.
  if (pugi::xml_node c = ref.child("a:hslClr")) return HslColor(c);
  if (pugi::xml_node c = ref.child("a:prstClr")) return Chart_ReadPresetColor(c);
  if (pugi::xml_node c = ref.child("a:srgbClr")) return SwapRedBlue(Chart_ReadArgbHex(c.attribute("val"))) | 0xFF000000u;
  if (pugi::xml_node c = ref.child("a:scrgbClr")) return Chart_ReadScRgb(c);
  if (pugi::xml_node c = ref.child("a:schemeClr")) return Chart_ReadSchemeColor(ColorScheme(workbook), c);
  if (pugi::xml_node c = ref.child("a:sysClr")) {
    const int v = c.attribute("val").as_int();
    return v == 5 || v == 17 ? 0xFFFFFFFFu : 0xFF000000u;
  }
  return 0;
}

// Several presets share one index, so "dkUpDiag" and "ltUpDiag" both give 2. The match is exact,
// case included, and a name not in the table, the empty one too, gives 0.
int32_t HatchIndex(const char* preset) {
  static const struct {
    const char* name;
    int32_t index;
  } kHatches[] = {{"dkVert", 1},   {"dashVert", 1}, {"ltVert", 1},   {"dkUpDiag", 2},
                  {"ltUpDiag", 2}, {"dashUpDiag", 2}, {"dkDnDiag", 3}, {"ltDnDiag", 3},
                  {"DashedDownwardDiagonal", 3}, {"cross", 4}, {"dotGrid", 4}, {"smGrid", 4},
                  {"lgGrid", 4}, {"diagCross", 5}};
  for (const auto& h : kHatches)
    if (std::strcmp(h.name, preset) == 0) return h.index;
  return 0;
}

// Reads one EMU attribute as whole pixels: half a pixel is added before the fraction is dropped,
// so 10.4 gives 10 and 10.5 gives 11. A missing attribute or node reads as 0. The callers here
// pass vertical as 0 for x and cx, 1 for y and cy.
double Px(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& node, const char* name,
          int vertical) {
  return std::trunc(XlsxView_EmuToPixels(workbook, sheet, node.attribute(name).as_double(), vertical) + 0.5);
}

// The pen's width unrounded, at least one pixel: a 1-point line is 1.33
// pixels at 96 dpi, and drawn as one or two it loses or gains a third.
double ExactPenWidth(const XlsxWorkbook* workbook, double scale, const pugi::xml_node& ln) {
  // There are 914400 EMUs to the inch, so a w of 38100 at 96 dpi and scale 1 gives a pen 4 pixels
  // wide.
  const double w = scale * workbook->resolutionX * ln.attribute("w").as_double() / 914400;
  // An infinite or NaN width, as a broken number in the file could give, becomes one pixel; others
  // are held between 1 and 1000.
  return std::isfinite(w) ? std::fmin(std::fmax(w, 1.0), 1000.0) : 1.0;
}

// Fills the fill and line fields of s from the shape's own properties, then from its style
// reference. The preset name must already be in s, because two branches compare it. Fill type 0 is
// a plain colour, 1 no fill and 2 a pattern; line style 5 is no line.
void ReadFillAndLine(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& shape,
                     const pugi::xml_node& spPr, XlsxDrawingShape* s) {
  const pugi::xml_node scheme = ColorScheme(workbook);
  const pugi::xml_node style = shape.child("xdr:style");
  const bool preset = static_cast<bool>(spPr.child("a:prstGeom"));
  // Assigned inside the conditions below, so each branch that tests it works on the element it has
  // just found.
  pugi::xml_node f;
  if (spPr.child("a:noFill")) {
    s->fillType = 1;
  } else if ((f = spPr.child("a:solidFill"))) {
    ChartFill fill{};
    Chart_ReadColorChoice(scheme, f, &fill);
    s->fillType = fill.kind;
    s->fillColor = fill.colour;
  } else if ((f = spPr.child("a:pattFill"))) {
    s->fillType = 2;
    s->patternBackColor = XlsxView_ReadDmlColor(workbook, f.child("a:bgClr"));
    s->fillColor = XlsxView_ReadDmlColor(workbook, f.child("a:fgClr"));
    s->hatchIndex = HatchIndex(f.attribute("prst").as_string());
  } else if ((f = spPr.child("a:gradFill"))) {
    ChartFill fill{};
    Chart_ReadGradientFill(scheme, f, &fill);
    s->fillType = fill.kind;
    s->fillColor = fill.colour;
    // Two stops or more shade from the first to the last, as drawn elsewhere.
    pugi::xml_node last;
    int stops = 0;
    // Leaves last on the final stop in document order; the stops' own positions are not looked at.
    for (pugi::xml_node gs = f.child("a:gsLst").child("a:gs"); gs; gs = gs.next_sibling("a:gs"), ++stops) last = gs;
    // With a single stop the shape keeps the plain fill read above, since there is no second
    // colour to shade to.
    if (stops >= 2) {
      ChartFill end{};
      // A stop holds its colour as a direct child, as a:solidFill does, so the same reader serves
      // for both.
      Chart_ReadColorChoice(scheme, last, &end);
      s->gradient = 1;
      s->gradientColor = end.colour;
      // Angles are in 60000ths of a degree: 5400000 is 90. Without a:lin the angle is 0.
      s->gradientAngle = f.child("a:lin").attribute("ang").as_double(0) / 60000.0;
    }
  } else if (style.child("a:fillRef") && preset && std::strcmp(s->preset, "arc") != 0) {
    // A fill from the style is taken just for preset shapes other than "arc". Custom geometry and
    // arcs that name no fill of their own end in the last branch, unfilled.
    s->fillType = 0;
    s->fillColor = StyleReferenceColor(workbook, style.child("a:fillRef"));
  } else {
    s->fillType = 1;
  }
  // The sheet's scale counts only while its geometry is marked as scaled; otherwise lines keep
  // their size.
  const double scale = sheet && sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
  if (pugi::xml_node ln = spPr.child("a:ln")) {
    int32_t widthAuto = 0, lineAuto = 0;
    const ChartLineResult line = Chart_ReadLineProps(scheme, ln, &widthAuto, &lineAuto);
    s->lineStyle = line.style;
    s->lineColor = line.colour;
    // Lines that name no join are drawn with round joins, as Office draws them.
    s->lineJoin = ln.child("a:miter") ? vkdrw::JoinMiter : ln.child("a:bevel") ? vkdrw::JoinBevel : vkdrw::JoinRound;
    // Dash lengths are read for line styles 1 to 4 with a named preset. Otherwise dashCount stays
    // as it was and ShapeTools makes the pen from the line style alone.
    if (line.style >= 1 && line.style <= 4 && ln.child("a:prstDash"))
      s->dashCount = OfficeDrawingML_PresetDashLengths(
          OfficeDrawingML_PresetDashIndex(ln.child("a:prstDash").attribute("val").value()), s->dash);
    // A line without its own colour takes the style's.
    if (lineAuto && line.style != 5 && style.child("a:lnRef"))
      s->lineColor = StyleReferenceColor(workbook, style.child("a:lnRef"));
    if (line.style != 5) {
      // Whole pixels, rounded before scaling: 12700 EMUs at 96 dpi are 1.33 and give 1, 19050 give
      // 2. A line without w counts as one pixel.
      const double w = ln.attribute("w") ? std::trunc(workbook->resolutionX * ln.attribute("w").as_double() / 914400 + 0.5)
                                         : 1.0;
      // The clamp comes before the cast, because converting a double outside the int range is
      // undefined. fmax returns its other operand for a NaN, so that ends as 0.
      s->lineWidth = static_cast<int32_t>(std::fmin(std::fmax(std::trunc(scale * w), 0.0), 1000.0));
      // Set only when the file gives a width. ShapeTools prefers penWidth when it is above 0 and
      // otherwise falls back on the whole-pixel lineWidth.
      if (ln.attribute("w")) s->penWidth = ExactPenWidth(workbook, scale, ln);
    }
  } else if (style.child("a:lnRef") && std::strcmp(s->preset, "rect") != 0) {
    // Reached when the shape has no a:ln but its style refers to a line. A preset "rect" is kept
    // out of this branch and so gets no outline from its style.
    s->lineStyle = 0;
    s->lineJoin = vkdrw::JoinRound;
    s->lineColor = StyleReferenceColor(workbook, style.child("a:lnRef"));
    // The width of the theme's line style that the reference names.
    const long long idx = style.child("a:lnRef").attribute("idx").as_llong(0);
    // The index counts from 1. For 0, an index above 3 or a workbook without a theme, the width of
    // 1 set by XlsxDrawingShape_Init stays.
    if (idx >= 1 && idx <= 3 && workbook->package && workbook->package->themeXml) {
      pugi::xml_node ln = workbook->package->themeXml->child("a:theme").child("a:themeElements").child("a:fmtScheme")
                              .child("a:lnStyleLst").child("a:ln");
      // Takes idx - 1 steps from the first entry, so an idx of 2 moves on once. If the list is
      // shorter, ln becomes null and the default width is kept.
      for (long long k = 1; k < idx && ln; ++k) ln = ln.next_sibling("a:ln");
      if (ln && ln.attribute("w")) {
        const double w = std::trunc(workbook->resolutionX * ln.attribute("w").as_double() / 914400 + 0.5);
        s->lineWidth = static_cast<int32_t>(std::fmin(std::fmax(std::trunc(scale * w), 1.0), 1000.0));
        s->penWidth = ExactPenWidth(workbook, scale, ln);
      }
    }
  } else {
    s->lineStyle = 5;
  }
}

// The gradient's direction on the page: it turns and mirrors with the shape
// (mirrored first, then turned, as the shape's points are).
double GradientAngle(const XlsxDrawingShape& s) {
  double a = std::isfinite(s.gradientAngle) ? s.gradientAngle : 0.0;
  if (s.flipH) a = 180.0 - a;
  if (s.flipV) a = -a;
  a = std::fmod(a + s.rotation, 360.0);
  // fmod keeps the sign of its operand, so a full turn is added to bring negatives into range: -60
  // becomes 300.
  return a < 0 ? a + 360.0 : a;
}

// Holds the pen, brush and path of one shape and gives them back to the engine when it goes out of
// scope, so callers can return early on a failure. It has to be built after the shape is placed,
// because the gradient brush is made for the final box.
struct ShapeTools {
  vkdrw::Engine* engine;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  vkdrw::GraphicsPath* path = nullptr;
  explicit ShapeTools(vkdrw::Engine* e, const XlsxDrawingShape& s) : engine(e) {
    // Never below one pixel, which also keeps the division of the dash lengths further down away
    // from zero.
    const double width = s.penWidth > 0 ? s.penWidth : s.lineWidth < 1 ? 1 : s.lineWidth;
    // The pen maker and the engine each scale the lengths by the width: the
    // lengths given are the line widths over the width.
    double lengths[6];
    // The array above holds six lengths. A count outside 1 to 6 is treated as no dashes, which
    // keeps the loop inside it.
    const int32_t count = s.dashCount > 0 && s.dashCount <= 6 ? s.dashCount : 0;
    // A dash of 3 with a width of 1.5 is passed as 2.
    for (int32_t i = 0; i < count; ++i) lengths[i] = s.dash[i] / width;
    const DrawDashPattern dash{lengths, count};
    // A pattern is drawn by the custom dash style (1).
    DrawObjs_MakePen(engine, s.lineColor, count > 0 ? 1 : s.lineStyle, &pen, count > 0 ? &dash : nullptr, width);
    if (pen && s.lineJoin != vkdrw::JoinMiter) pen->SetLineJoin(s.lineJoin);
    if (s.fillType == 2)
      DrawObjs_MakePatternBrush(engine, s.fillColor, s.patternBackColor, 2, s.hatchIndex, &brush);
    else if (s.gradient && s.fillType == 0 && s.width > 0 && s.height > 0)
      DrawObjs_CreateGradientBrush(engine, s.fillColor, s.gradientColor, &brush, nullptr, GradientAngle(s), 0,
                                   vkdrw::RectD{s.x, s.y, s.width, s.height});
    // Also the fallback when the gradient maker yields no brush: the shape is then filled with its
    // first colour. A pattern fill is left out, so it gets no substitute.
    if (!brush && s.fillType != 2)
      DrawObjs_MakeBrush(engine, s.fillColor, s.fillType, s.hatchIndex, &brush);
  }
  // Frees path too, for the case that drawing ended before DrawCustomPath did so itself.
  ~ShapeTools() {
    DrawObjs_DisposeIfSet(engine, path);
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
    DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  }
  // A copy would hold the same pointers, and both destructors would then free them.
  ShapeTools(const ShapeTools&) = delete;
  ShapeTools& operator=(const ShapeTools&) = delete;
};

// A page coordinate of a path as an int: points a file puts absurdly far
// (or not at all, NaN) are held at the edge of what an int holds.
int32_t PathInt(double v) {
  // This is 2 to the power 30, half of what a 32-bit int can reach, so the casts below stay in
  // range.
  constexpr double kLimit = 1073741824.0;
  // Written as a negated comparison on purpose: each comparison with NaN is false, so NaN lands
  // here and not in the cast below.
  if (!(v > -kLimit)) return static_cast<int32_t>(-kLimit);
  return static_cast<int32_t>(v < kLimit ? v : kLimit);
}

// Without a node the outputs are left untouched, so callers load them with the current point first
// and a missing point falls back on that. A point that lacks an attribute reads it as 0.
bool ReadPoint(const pugi::xml_node& pt, double* x, double* y) {
  if (!pt) return false;
  *x = pt.attribute("x").as_double();
  *y = pt.attribute("y").as_double();
  return true;
}

// One a:path of a custom geometry, in the shape's box.
int DrawCustomPath(const XlsxDrawingShape& s, ShapeTools& tools, const pugi::xml_node& path, double pathW,
                   double pathH, bool* closed) {
  // Kept in tools rather than in a local, so the destructor of ShapeTools can reach it.
  tools.path = DrawObjs_CreatePath(tools.engine);
  if (!tools.path) return VK_ERR_NO_MEMORY;
  // Turns path units into page pixels by way of the fraction across the path's box. With pathW
  // 200, width 80 and x 10, a px of 50 gives 0.25 * 80 + 10 = 30. A path size of 0 would divide by
  // zero, so such points go to the left or top edge.
  auto map = [&](double px, double py, double out[2]) {
    const float qx = pathW != 0 ? static_cast<float>(px) / static_cast<float>(pathW) : 0.0f;
    const float qy = pathH != 0 ? static_cast<float>(py) / static_cast<float>(pathH) : 0.0f;
    out[0] = std::trunc(qx * s.width + s.x);
    out[1] = std::trunc(qy * s.height + s.y);
  };
  // The current point, kept in the path's own units. Mapping and rotation are applied to copies,
  // so no point is transformed twice as it passes from one command to the next.
  double cx = 0, cy = 0;
  int status = VK_SUCCESS;
  for (pugi::xml_node c = path.first_child(); c && status == VK_SUCCESS; c = c.next_sibling()) {
    const char* name = c.name();
    if (std::strcmp(name, "a:moveTo") == 0) {
      // Adds nothing to the path yet: each later segment hands over its own start point, taken
      // from cx and cy.
      ReadPoint(c.child("a:pt"), &cx, &cy);
      tools.path->StartFigure();
    } else if (std::strcmp(name, "a:lnTo") == 0) {
      double nx = cx, ny = cy;
      ReadPoint(c.child("a:pt"), &nx, &ny);
      double p[4];
      map(cx, cy, p);
      map(nx, ny, p + 2);
      // Needs both ends in page coordinates, since the shape turns about its centre on the page.
      XlsxDrawingShape_TransformPoints(&s, p, 2);
      status = DrawObjs_PathAddLineInt(tools.engine, tools.path, nullptr, PathInt(p[0]), PathInt(p[1]), PathInt(p[2]),
                                       PathInt(p[3]));
      cx = nx;
      cy = ny;
    } else if (std::strcmp(name, "a:cubicBezTo") == 0) {
      // Four x, y pairs: the current point, two control points and the end point.
      double q[8];
      map(cx, cy, q);
      double bx = cx, by = cy;
      pugi::xml_node pt = c.child("a:pt");
      // If the command has fewer than three points, the last one read is repeated. With two, the
      // second serves as the end point as well.
      for (int k = 1; k <= 3; ++k) {
        ReadPoint(pt, &bx, &by);
        map(bx, by, q + 2 * k);
        if (pt) pt = pt.next_sibling("a:pt");
      }
      XlsxDrawingShape_TransformPoints(&s, q, 4);
      const vkdrw::PointD points[4] = {{q[0], q[1]}, {q[2], q[3]}, {q[4], q[5]}, {q[6], q[7]}};
      status = DrawObjs_PathAddBeziers(tools.engine, tools.path, points, 4);
      cx = bx;
      cy = by;
    } else if (std::strcmp(name, "a:close") == 0) {
      tools.path->CloseFigure();
      *closed = true;
    }
  }
  if (status == VK_SUCCESS) {
    // A path that asks for no outline is filled only.
    const pugi::xml_attribute stroke = path.attribute("stroke");
    // A missing stroke attribute means that the path is outlined.
    const bool outline = !stroke || stroke.as_bool(true);
    const bool fill = std::strcmp(path.attribute("fill").as_string(""), "none") != 0;
    // With neither an outline nor a fill there is nothing to draw, which counts as success.
    if (!outline) status = fill && tools.brush ? DrawObjs_FillPath(tools.engine, tools.path, tools.brush) : VK_SUCCESS;
    else if (*closed && fill) status = DrawObjs_DrawAndFillPath(tools.engine, tools.path, tools.pen, tools.brush);
    else status = DrawObjs_StrokePath(tools.engine, tools.path, tools.pen);
  }
  // The pointer is cleared right after, or the destructor of ShapeTools would dispose of the path
  // a second time. The next a:path makes a new one.
  DrawObjs_DisposeIfSet(tools.engine, tools.path);
  tools.path = nullptr;
  return status;
}

int DrawCustomGeometry(const XlsxWorkbook* workbook, const XlsxSheet* sheet, vkdrw::Engine* engine,
                       const XlsxDrawingShape& s, const pugi::xml_node& geometry) {
  const pugi::xml_node list = geometry.child("a:pathLst");
  // The commands of the whole geometry are counted before anything is drawn, so a shape over the
  // limit is left out entirely rather than cut off halfway.
  size_t commands = 0;
  for (pugi::xml_node p = list.child("a:path"); p; p = p.next_sibling("a:path"))
    for (pugi::xml_node c = p.first_child(); c; c = c.next_sibling())
      if (++commands > kMaxPathCommands) return VK_SUCCESS;
  const double scale = sheet && sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
  // A path without w or h of its own is measured in EMUs across the shape's box. At scale 1 and 96
  // dpi, a shape 96 pixels wide gives 914400.
  double pathW = std::trunc(914400 * s.width / workbook->resolutionX * scale + 0.5);
  double pathH = std::trunc(914400 * s.height / workbook->resolutionY * scale + 0.5);
  ShapeTools tools(engine, s);
  bool closed = false;
  for (pugi::xml_node p = list.child("a:path"); p; p = p.next_sibling("a:path")) {
    if (p.attribute("w")) pathW = p.attribute("w").as_double();
    if (p.attribute("h")) pathH = p.attribute("h").as_double();
    const int status = DrawCustomPath(s, tools, p, pathW, pathH, &closed);
    // Negative statuses are errors and go back to the caller. A positive one ends this shape but
    // is reported as success, so the rest of the drawing can go on.
    if (status != VK_SUCCESS) return status < 0 ? status : VK_SUCCESS;
  }
  return VK_SUCCESS;
}

}  // namespace xlsx_view_shape_detail

void XlsxDrawingShape_Init(XlsxDrawingShape* shape) {
  if (!shape) return;
  *shape = XlsxDrawingShape{};
  // The values below differ from the zeros that the assignment above leaves in plain fields: a
  // black line one pixel wide, a white pattern background and no fill.
  shape->lineWidth = 1;
  shape->lineColor = 0xFF000000u;
  shape->patternBackColor = 0xFFFFFFFFu;
  shape->fillType = 1;
  // -1 marks an adjustment that the file does not give. XlsxView_ReadAdjustValue returns the same
  // value for a formula it cannot read.
  for (int32_t& a : shape->adjust) a = -1;
}

// Changes count points in place, stored as x, y pairs, so points needs 2 * count doubles.
void XlsxDrawingShape_TransformPoints(const XlsxDrawingShape* shape, double* points, int32_t count) {
  if (!shape || !points || count <= 0) return;
  // Turning and mirroring both work about the centre of the box. With a centre x of 50, a
  // horizontal flip takes 20 to 80.
  const double centre[2] = {shape->x + shape->width / 2, shape->y + shape->height / 2};
  for (int32_t i = 0; i < count; ++i) {
    double* p = points + 2 * i;
    if (shape->rotation != 0) XlsxView_RotatePoint(centre, p, shape->rotation);
    if (shape->flipH) p[0] = std::trunc(2 * centre[0] - p[0]);
    if (shape->flipV) p[1] = std::trunc(2 * centre[1] - p[1]);
  }
}

// Expects the element that wraps the colour choice, such as a:fgClr. Unlike StyleReferenceColor,
// it takes a system colour from the stored lastClr and has a fallback other than 0 when there is
// no choice.
uint32_t XlsxView_ReadDmlColor(const XlsxWorkbook* workbook, const pugi::xml_node& parent) {
  namespace d = xlsx_view_shape_detail;
  if (pugi::xml_node c = parent.child("a:hslClr")) return d::HslColor(c);
  if (pugi::xml_node c = parent.child("a:prstClr")) return Chart_ReadPresetColor(c);
  if (pugi::xml_node c = parent.child("a:srgbClr")) return d::SwapRedBlue(Chart_ReadArgbHex(c.attribute("val"))) | 0xFF000000u;
  if (pugi::xml_node c = parent.child("a:scrgbClr")) return Chart_ReadScRgb(c);
  if (pugi::xml_node c = parent.child("a:schemeClr")) return Chart_ReadSchemeColor(d::ColorScheme(workbook), c);
  if (pugi::xml_node c = parent.child("a:sysClr"))
    return d::SwapRedBlue(Chart_ReadArgbHex(c.attribute("lastClr"))) | 0xFF000000u;
  // With no colour given, the sheet's background is used, or white when there is no workbook to
  // ask.
  return workbook ? workbook->CurrentSheetBackground() : 0xFFFFFFFFu;
}

// Accepts just the constant form: "val 16667" gives 16667. A null pointer, another kind of formula
// or a missing number gives -1.
int32_t XlsxView_ReadAdjustValue(const char* formula) {
  if (!formula) return -1;
  while (*formula == ' ') ++formula;
  // The blank after "val" is required, so a longer word that begins with the same letters is not
  // taken for it.
  if (std::strncmp(formula, "val", 3) != 0 || formula[3] != ' ') return -1;
  const char* number = formula + 3;
  while (*number == ' ') ++number;
  if (!*number) return -1;
  char* end = nullptr;
  const long long v = std::strtoll(number, &end, 10);
  // strtoll leaves end at the start when it finds no digits, which tells "val x" from "val 0".
  if (end == number) return -1;
  // Held to the int range before the cast. strtoll has already limited numbers too long for a long
  // long.
  return static_cast<int32_t>(v < -2147483647LL ? -2147483647LL : v > 2147483647LL ? 2147483647LL : v);
}

// Reads the shape into s, places it through the group transform and then draws it. A shape with
// nothing to draw returns success, so the caller can go on to the next.
int XlsxView_DrawShape(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const pugi::xml_node& shape) {
  namespace d = xlsx_view_shape_detail;
  if (!workbook || !sheet || !engine) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node spPr = shape.child("xdr:spPr");
  // A null shape or one without properties is skipped and is not an error.
  if (!shape || !spPr) return VK_SUCCESS;
  XlsxDrawingShape s;
  XlsxDrawingShape_Init(&s);
  const pugi::xml_node xfrm = spPr.child("a:xfrm");
  s.x = d::Px(workbook, sheet, xfrm.child("a:off"), "x", 0);
  s.y = d::Px(workbook, sheet, xfrm.child("a:off"), "y", 1);
  s.width = d::Px(workbook, sheet, xfrm.child("a:ext"), "cx", 0);
  s.height = d::Px(workbook, sheet, xfrm.child("a:ext"), "cy", 1);
  const pugi::xml_node preset = spPr.child("a:prstGeom");
  // XlsxDrawingShape_Init has zeroed the buffer, so leaving out its last byte keeps the name
  // terminated. A longer name is cut.
  std::strncpy(s.preset, preset.attribute("prst").as_string(), sizeof s.preset - 1);
  for (pugi::xml_node gd = preset.child("a:avLst").child("a:gd"); gd; gd = gd.next_sibling("a:gd")) {
    const char* name = gd.attribute("name").as_string();
    int index = -1;
    // "adj" and "adj1" both mean the first value and "adj3" the third. Names such as "adj9" or
    // "adj10" keep index -1 and are ignored.
    if (std::strcmp(name, "adj") == 0) index = 0;
    else if (std::strncmp(name, "adj", 3) == 0 && name[3] >= '1' && name[3] <= '8' && !name[4]) index = name[3] - '1';
    if (index >= 0) s.adjust[index] = XlsxView_ReadAdjustValue(gd.attribute("fmla").as_string(nullptr));
  }
  const long long rot = xfrm.attribute("rot").as_llong(0);
  // In 60000ths of a degree: 5400000 is 90 and 27000000, which is 450 degrees, is 90 too. The
  // remainder is taken in double, before the cast to float loses digits.
  s.rotation = rot != 0 ? static_cast<float>(std::fmod(static_cast<double>(rot) / 60000.0, 360.0)) : 0.0f;
  s.flipH = xfrm.attribute("flipH").as_bool() ? 1 : 0;
  s.flipV = xfrm.attribute("flipV").as_bool() ? 1 : 0;
  // Has to follow the copy of the preset name above, which it reads from s.
  d::ReadFillAndLine(workbook, sheet, shape, spPr, &s);

  XlsxGroupTransform& t = workbook->groupTransform;
  // The group's rotation is saved here and put back at the end. The code in between has no early
  // return; one added there would leave this shape's rotation on the shapes after it.
  const double enclosing = t.rotation;
  t.rotation += s.rotation;
  // Passed in as the unplaced box and read back afterwards as the final one.
  double rect[4] = {s.x, s.y, s.width, s.height};
  XlsxView_PlaceObject(workbook, sheet, shape, xfrm, s.rotation, rect);
  s.x = rect[0];
  s.y = rect[1];
  s.width = rect[2];
  s.height = rect[3];
  int status = VK_SUCCESS;
  // A box that cannot be used is skipped with success, but the group's rotation below is still
  // restored.
  if (XlsxView_IsUsableBox(rect)) {
    // Inside a rotated group the shape turns by the total rotation about its
    // own centre, and the centre goes round the group's centre.
    if (enclosing != 0) {
      // The centre moves by the group's rotation alone, while the shape itself turns by the sum.
      // In a group turned by 30, a shape turned by 15 has its centre carried round by 30 and is
      // drawn at 45.
      double c[2] = {s.x + s.width / 2, s.y + s.height / 2};
      const double around[2] = {t.centreX, t.centreY};
      XlsxView_RotatePoint(around, c, enclosing);
      s.x = c[0] - s.width / 2;
      s.y = c[1] - s.height / 2;
      s.rotation = static_cast<float>(t.rotation);
    }
    if (preset) {
      d::ShapeTools tools(engine, s);
      status = DmlShape_DrawPreset(s.preset, engine, tools.brush, tools.pen, s.adjust, s.flipH, s.rotation, s.x, s.y,
                                   s.width, s.height, s.flipV);
      // A preset the table does not hold, or cannot draw, is skipped.
      if (status != VK_ERR_NO_MEMORY) status = VK_SUCCESS;
      // Text is drawn after the shape so that it lies on top of the fill. Connectors, whose
      // element name is not xdr:sp, get none.
      const pugi::xml_node body = shape.child("xdr:txBody");
      if (status == VK_SUCCESS && body && std::strcmp(shape.name(), "xdr:sp") == 0) {
        const pugi::xml_attribute idx = shape.child("xdr:style").child("a:fontRef").attribute("idx");
        // "none" stands in when the style names no font reference.
        status = XlsxView_DrawTextBody(workbook, sheet, engine, &s, body, idx ? idx.as_string() : "none");
      }
    } else if (pugi::xml_node custom = spPr.child("a:custGeom")) {
      status = d::DrawCustomGeometry(workbook, sheet, engine, s, custom);
    }
  }
  t.rotation = enclosing;
  return status;
}
