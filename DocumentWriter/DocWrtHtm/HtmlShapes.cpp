// Vector shapes of the HTML engine: inline SVG, script draw calls, or both.
#include <cmath>
#include <cstdio>

#include "HtmlEngine.h"

namespace {

// Degrees to radians with the engine's historic factor, kept so that pie
// edges sit where earlier documents put them.
constexpr double kRadiansPerDegree = 0.01746031746031746;

// Scales points to CSS pixels, 96 to the inch, and drops the fraction: 10 points give 13.
int Px(double points) { return static_cast<int>(points * 96.0 / 72.0); }

// Red sits in the lowest byte, so 0x0000FF becomes 255, 0, 0 and is later printed as "#ff0000".
void Rgb(uint32_t c, int* r, int* g, int* b) {
  *r = c & 0xFF;
  *g = (c >> 8) & 0xFF;
  *b = (c >> 16) & 0xFF;
}

}  // namespace

// Turns a pen measured in device pixels into a stroke in points. A width of 4 at 300 pixels per
// inch becomes 0.96.
VmlPen MyVML::StrokeFor(const LOGPEN* pen) const {
  VmlPen p{};
  p.visible = 1;
  p.color = pen->lopnColor;
  p.width = static_cast<float>(pen->lopnWidth.x * 72.0 / xResolution_);
  uint32_t style = pen->lopnStyle & 0xF;
  // Style 5 draws nothing: the stroke stays in the markup with zero opacity, and its dash and cap
  // keep their zero defaults.
  if (style == 5) {
    p.opacity = 0;
    return p;
  }
  p.opacity = static_cast<float>(opacity_);
  static const int kDash[] = {0, 2, 1, 3, 6};
  // Style 1 maps to 2 and style 2 to 1. Styles above 5 would run past the table, so they fall back
  // to 0.
  p.dashStyle = style < 5 ? kDash[style] : 0;
  uint32_t cap = pen->lopnStyle & 0xF00;
  p.lineCap = cap == 0x100 ? 2 : cap == 0x200 ? 1 : 0;
  return p;
}

// An odd lbStyle makes the fill fully transparent; DrawPolyline relies on this for its hollow
// brush. Other styles take the current opacity.
VmlBrush MyVML::FillFor(const LOGBRUSH* brush) const {
  VmlBrush b{};
  b.visible = 1;
  b.color = brush->lbColor;
  b.opacity = (brush->lbStyle & 1) ? 0.0f : static_cast<float>(opacity_);
  return b;
}

// Writes one call without script tags, so the caller must have opened a script block. The points
// must already include pageTop_, because only the unit changes here.
void MyVML::ScriptLine(HtmlPointF a, HtmlPointF b, uint32_t colour, int width) {
  int r, g, bl;
  Rgb(colour, &r, &g, &bl);
  char text[160];
  std::snprintf(text, sizeof text, "drawLine( %d, %d, %d, %d, \"#%02x%02x%02x\", %d );\r\n", Px(a.x), Px(a.y), Px(b.x),
                Px(b.y), r, g, bl, width);
  Out(text);
}

int MyVML::DrawLine(HtmlPointF a, HtmlPointF b, const LOGPEN* pen) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!pen) return VK_ERR_INVALID_PARAMETER;
  if (!options_.shapes) return 1;
  // Callers pass positions relative to the page, while the document is one long column. The points
  // are passed by value, so this shift never reaches the caller, which lets DrawPie use the same
  // centre repeatedly.
  a.y += static_cast<float>(pageTop_);
  b.y += static_cast<float>(pageTop_);
  // The greater y is the lower end, since y grows downwards.
  RaiseBottom(a.y > b.y ? a.y : b.y);
  if (options_.shapesMarkup) {
    SetPen(StrokeFor(pen));
    WriteLine({a.x, a.y}, {b.x, b.y});
    EndLine();
  }
  if (options_.shapesScript) {
    Out("\r\n<script type=\"text/javascript\">\r\n");
    ScriptLine(a, b, pen->lopnColor, pen->lopnWidth.x);
    Out("</script>\r\n");
  }
  return 1;
}

int MyVML::DrawArc(HtmlPointF centre, const LOGPEN* pen, float radius, double start, double sweep) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!pen) return VK_ERR_INVALID_PARAMETER;
  if (!options_.shapes) return 1;
  centre.y += static_cast<float>(pageTop_);
  RaiseBottom(centre.y + radius);
  if (options_.shapesMarkup) {
    SetPen(StrokeFor(pen));
    // The arc path gets the corners of the circle's bounding square. Its angles are mirrored
    // around 90, which also swaps the ends: a start of 0 with a sweep of 90 is passed as 0 to 90,
    // and a start of 30 with a sweep of 40 as 20 to 60.
    WriteArcPath({centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}, radius,
                 90 - (start + sweep), 90 - start);
    EndArcPath();
  }
  return 1;
}

// Builds the outline from one arc and two radii, each drawn by a method that adds pageTop_ itself.
// The centre must therefore stay relative to the page here, or the offset would count twice.
int MyVML::DrawPie(HtmlPointF centre, const LOGPEN* pen, float radius, double start, double sweep) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!pen) return VK_ERR_INVALID_PARAMETER;
  // Without markup the pie is skipped as a success, because DrawArc has no script form.
  if (!options_.shapes || !options_.shapesMarkup) return 1;
  int st = DrawArc(centre, pen, radius, start, sweep);
  if (st != 1) return st;
  for (double angle : {start, start + sweep}) {
    double a = angle * kRadiansPerDegree;
    // Angles run anticlockwise from the right, so the sine is subtracted from a y that grows
    // downwards: 0 degrees lies right of the centre and 90 above it.
    HtmlPointF edge{static_cast<float>(centre.x + radius * std::cos(a)),
                    static_cast<float>(centre.y - radius * std::sin(a))};
    st = DrawLine(centre, edge, pen);
    if (st != 1) return st;
  }
  return 1;
}

int MyVML::DrawVertex(HtmlPointF point, uint32_t colour) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!options_.shapes) return 1;
  LOGPEN pen{};
  pen.lopnWidth.x = 1;
  pen.lopnColor = colour;
  if (options_.shapesMarkup) {
    // A point has no length to stroke, so it is drawn as a line one point long.
    int st = DrawLine(point, {point.x + 1, point.y}, &pen);
    if (st != 1) return st;
  }
  if (options_.shapesScript) {
    int r, g, b;
    Rgb(colour, &r, &g, &b);
    char text[160];
    // DrawLine shifted its own copies only, so the page offset is added here.
    std::snprintf(text, sizeof text, "drawVertex( %d, %d, \"#%02x%02x%02x\", 1 );\r\n", Px(point.x),
                  Px(point.y + pageTop_), r, g, b);
    Out("\r\n<script type=\"text/javascript\">\r\n");
    Out(text);
    Out("</script>\r\n");
  }
  return 1;
}

int MyVML::DrawPolyline(const HtmlPointF* points, int count, const LOGPEN* pen) {
  // Style 1 gives zero opacity in FillFor, which keeps the open shape from being filled.
  LOGBRUSH hollow{1, 0xFFFFFF, 0};
  if (!open_) return VK_ERR_NO_OUTPUT;
  // A null array is accepted only with a count of zero.
  if (!pen || (count > 0 && !points) || count < 0) return VK_ERR_INVALID_PARAMETER;
  if (!options_.shapes) return 1;
  std::vector<VmlPoint> p(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    p[i] = {points[i].x, points[i].y + static_cast<float>(pageTop_)};
    RaiseBottom(p[i].y);
  }
  if (options_.shapesMarkup) {
    SetPen(StrokeFor(pen));
    SetBrush(FillFor(&hollow));
    WritePolyline(p.data(), count);
    EndPolyline();
  }
  // Script output joins neighbouring points, so fewer than two leave nothing to draw.
  if (options_.shapesScript && count >= 2) {
    Out("\r\n<script type=\"text/javascript\">\r\n");
    for (int i = 0; i + 1 < count; ++i)
      ScriptLine({p[i].x, p[i].y}, {p[i + 1].x, p[i + 1].y}, pen->lopnColor, pen->lopnWidth.x);
    Out("</script>\r\n");
  }
  return 1;
}

int MyVML::DrawPolygon(const HtmlPointF* points, int count, const LOGPEN* pen, const LOGBRUSH* brush) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!pen || !brush || (count > 0 && !points) || count < 0) return VK_ERR_INVALID_PARAMETER;
  if (!options_.shapes) return 1;
  std::vector<VmlPoint> p(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    p[i] = {points[i].x, points[i].y + static_cast<float>(pageTop_)};
    RaiseBottom(p[i].y);
  }
  if (options_.shapesMarkup) {
    // Repeating the first point closes the outline: a triangle goes out as four points. The size
    // is read from the vector afterwards, because count no longer matches it.
    if (count > 0) p.push_back(p[0]);
    SetPen(StrokeFor(pen));
    SetBrush(FillFor(brush));
    WritePolyline(p.data(), static_cast<int>(p.size()));
    EndPolyline();
  }
  if (options_.shapesScript && count >= 2) {
    Out("\r\n<script type=\"text/javascript\">\r\n");
    for (int i = 0; i + 1 < count; ++i)
      ScriptLine({p[i].x, p[i].y}, {p[i + 1].x, p[i + 1].y}, brush->lbColor, pen->lopnWidth.x);
    Out("</script>\r\n");
  }
  return 1;
}

int MyVML::DrawEllipse(HtmlPointF centre, const LOGPEN* pen, const LOGBRUSH* brush, float rx, float ry) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!pen || !brush) return VK_ERR_INVALID_PARAMETER;
  if (!options_.shapes) return 1;
  centre.y += static_cast<float>(pageTop_);
  if (options_.shapesMarkup) {
    RaiseBottom(centre.y + ry);
    SetPen(StrokeFor(pen));
    SetBrush(FillFor(brush));
    // The engine wants a bounding box, so the centre is widened by each radius: centre 50, 40 with
    // radii 20 and 10 gives 30, 30 to 70, 50.
    WriteCircle({centre.x - rx, centre.y - ry}, {centre.x + rx, centre.y + ry});
    EndCircle();
  }
  if (options_.shapesScript) {
    int r, g, b;
    Rgb(pen->lopnColor, &r, &g, &b);
    char text[200];
    std::snprintf(text, sizeof text, "drawEllipse( %d, %d, %d, %d, \"#%02x%02x%02x\", %d );\r\n", Px(centre.x),
                  Px(centre.y), Px(rx), Px(ry), r, g, b, pen->lopnWidth.x);
    Out("\r\n<script type=\"text/javascript\">\r\n");
    Out(text);
    Out("</script>\r\n");
  }
  return 1;
}

int MyVML::DrawRectangle(HtmlPointF a, HtmlPointF b, const LOGPEN* pen, const LOGBRUSH* brush) {
  if (!open_) return VK_ERR_NO_OUTPUT;
  if (!pen || !brush) return VK_ERR_INVALID_PARAMETER;
  if (!options_.shapes) return 1;
  a.y += static_cast<float>(pageTop_);
  b.y += static_cast<float>(pageTop_);
  if (options_.shapesMarkup) {
    // Either corner may be the lower one, as the caller need not order them.
    RaiseBottom(a.y > b.y ? a.y : b.y);
    SetPen(StrokeFor(pen));
    SetBrush(FillFor(brush));
    WriteRect({a.x, a.y}, {b.x, b.y});
    EndRect();
  }
  if (options_.shapesScript) {
    int r, g, bl, fr, fg, fb;
    Rgb(pen->lopnColor, &r, &g, &bl);
    Rgb(brush->lbColor, &fr, &fg, &fb);
    char text[220];
    // The outline colour and width come before the fill colour, which is the last argument.
    std::snprintf(text, sizeof text,
                  "drawRectangle( %d, %d, %d, %d, \"#%02x%02x%02x\", %d, \"#%02x%02x%02x\" );\r\n", Px(a.x),
                  Px(a.y), Px(b.x), Px(b.y), r, g, bl, pen->lopnWidth.x, fr, fg, fb);
    Out("\r\n<script type=\"text/javascript\">\r\n");
    Out(text);
    Out("</script>\r\n");
  }
  return 1;
}
