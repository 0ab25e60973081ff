// The drawing operations of the PDF writer: page pixels to points, pens and
// brushes, shapes, the clip path, graphics state and opacity.
#include <clocale>
#include <cmath>
#include <cstdio>
#include <vector>

#include "PdfWriterData.h"
#include "PdfWriterDraw.h"
#include "PdfWrtArcs.h"
#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"
#include "vkkrn.h"
#include "vkmatrix.h"

namespace {

// Turns drawing calls given in page pixels into PDF path and graphics state operators on the
// record's document. A shape call first passes its record through Drawable, which yields null when
// shapes are off or no page resolution is set, and the call then succeeds without output.
// Otherwise coordinates become points with the y axis turned upward, pen and brush are applied,
// and the path is built and painted. The clipMode flag, switched by PdfWriter_ClipPath, makes
// polygons and rectangles add to the current path instead of painting it.
constexpr uint32_t kPenNone = 5;
constexpr uint32_t kBrushSolid = 0;
constexpr uint32_t kBrushNone = 1;
// Control point distance at which one cubic Bezier curve closely follows a quarter of the unit
// circle.
constexpr double kBezierCircle = 0.551915024494;

// The lowest byte is red, then green, then blue, so 0x0000FF gives 1, 0, 0 in SetStroke and
// SetFill.
float Component(uint32_t color, int shift) { return static_cast<float>(((color >> shift) & 0xFF) / 255.0); }

void SetStroke(PDFWRTDoc* doc, uint32_t color) {
  pdfwrt_setRGBColorStroke(doc, Component(color, 0), Component(color, 8), Component(color, 16));
}

void SetFill(PDFWRTDoc* doc, uint32_t color) {
  pdfwrt_setRGBColorFill(doc, Component(color, 0), Component(color, 8), Component(color, 16));
}

// A missing pen counts as solid, while a missing brush counts as no brush: by default shapes are
// outlined but not filled.
uint32_t PenStyle(const LOGPEN* pen) { return pen ? pen->lopnStyle : 0; }
uint32_t BrushStyle(const LOGBRUSH* brush) { return brush ? brush->lbStyle : kBrushNone; }

PdfWriterData* Drawable(void* record) {
  auto* data = static_cast<PdfWriterData*>(record);
  // The resolutions divide in every conversion, so a record on which no page has been begun must
  // not get past this test.
  if (!data || !data->drawShapes || !data->doc || data->xResolution <= 0 || data->yResolution <= 0) return nullptr;
  PdfWriter_DecimalGuard();
  return data;
}

// Points converted into a reusable buffer of x, y pairs.
struct Converted {
  // Holds count pairs as x0, y0, x1, y1 and so on, the layout PdfWriter_ConvertPoints writes.
  std::vector<float> xy;
  Converted(const PdfWriterData* data, const VK_POINT* points, int count) : xy(static_cast<size_t>(count) * 2) {
    PdfWriter_ConvertPoints(data, points, count, xy.data());
  }
  float x(int i) const { return xy[2 * static_cast<size_t>(i)]; }
  float y(int i) const { return xy[2 * static_cast<size_t>(i) + 1]; }
};

}  // namespace

// PDF numbers need a full stop as decimal point. A probe print of 1.2 shows what the current
// locale uses, and the locale is touched only when the second character is something else.
void PdfWriter_DecimalGuard() {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", 1.2);
  if (text[1] == '.') return;
  V_Setlocale(LC_NUMERIC, "C");
  std::snprintf(text, sizeof text, "%f", 1.2);
}

double PdfWriter_ConvertX(const PdfWriterData* data, double x) { return x * 72.0 / data->xResolution; }

double PdfWriter_ConvertY(const PdfWriterData* data, double y) {
  // Pixel rows count downward and PDF rows upward, so the value is taken from the page height: at
  // 300 dpi on a 792 point page, row 300 lands at 792 - 72 = 720.
  return data->pageBox[3] - y * 72.0 / data->yResolution;
}

// The caller provides room for 2 * count floats; a count of zero writes nothing.
void PdfWriter_ConvertPoints(const PdfWriterData* data, const VK_POINT* points, int count, float* xy) {
  const double sx = 72.0 / data->xResolution, sy = 72.0 / data->yResolution, h = data->pageBox[3];
  for (int i = 0; i < count; ++i) {
    xy[2 * i] = static_cast<float>(points[i].x * sx);
    xy[2 * i + 1] = static_cast<float>(h - points[i].y * sy);
  }
}

void PdfWriter_ApplyPen(PdfWriterData* data, const LOGPEN* pen) {
  PDFWRTDoc* doc = data->doc;
  const uint32_t style = PenStyle(pen);
  if (style == kPenNone) {
    // This pen still sets a stroke colour, white, and does not suppress stroking by itself.
    // Callers that want no outline must choose a painting operator without a stroke.
    pdfwrt_setRGBColorStroke(doc, 1, 1, 1);
  } else {
    SetStroke(doc, pen ? pen->lopnColor : 0);
    switch (style) {
      // The dash pattern stays in the graphics state, so a solid pen has to reset what an earlier
      // dashed pen left there.
      case 0: pdfwrt_setSolidLine(doc); break;
      case 1: pdfwrt_setDash(doc, "[4 2 4 2] 0"); break;
      case 2: pdfwrt_setDash(doc, "[1 4 1 4] 0"); break;
      case 3: pdfwrt_setDash(doc, "[4 2 1 4] 0"); break;
      default: pdfwrt_setDash(doc, "[4 2 1 7] 0"); break;
    }
  }
  // A missing pen or a zero width draws one pixel wide. At 300 dpi a width of 3 becomes 3 * 72 /
  // 300 = 0.72 points.
  const int32_t width = pen && pen->lopnWidth.x ? pen->lopnWidth.x : 1;
  pdfwrt_setLineWidth(doc, static_cast<float>(width * 72.0 / data->xResolution));
}

void PdfWriter_ApplyBrush(PdfWriterData* data, const LOGBRUSH* brush) {
  // A brush that is missing or not solid selects white; whether anything is filled with it is up
  // to the calling shape.
  if (!brush || brush->lbStyle != kBrushSolid)
    pdfwrt_setRGBColorFill(data->doc, 1, 1, 1);
  else
    SetFill(data->doc, brush->lbColor);
}

void PdfWriter_RotatePoints(VK_POINT* points, int count, int cx, int cy, double degrees) {
  const double radians = degrees * 0.017453292522222223;
  const double c = std::cos(radians), s = std::sin(radians);
  for (int i = 0; i < count; ++i) {
    const double dx = points[i].x - cx, dy = points[i].y - cy;
    // Results are cut toward zero, not rounded. Turning (110, 50) about (100, 50) by 45 degrees
    // gives 107.07 and 57.07, stored as (107, 57); with y counting downward a positive angle turns
    // clockwise on the page.
    points[i].x = static_cast<int32_t>(cx + dx * c - dy * s);
    points[i].y = static_cast<int32_t>(cy + dx * s + dy * c);
  }
}

int PdfWriter_Polyline(void* record, const VK_POINT* points, int count, const LOGPEN* pen) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  // A single point makes no line, so it is accepted and draws nothing.
  if (!data || !points || count < 2) return VK_SUCCESS;
  Converted p(data, points, count);
  PDFWRTDoc* doc = data->doc;
  PdfWriter_ApplyPen(data, pen);
  pdfwrt_moveto(doc, p.x(0), p.y(0));
  for (int i = 1; i < count; ++i) pdfwrt_lineto(doc, p.x(i), p.y(i));
  pdfwrt_stroke(doc);
  return VK_SUCCESS;
}

int PdfWriter_Polygon(void* record, const VK_POINT* points, int count, const LOGPEN* pen, const LOGBRUSH* brush,
                      void*) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  // A polygon without points has no path to build.
  if (!data || !points || count < 1) return VK_SUCCESS;
  Converted p(data, points, count);
  PDFWRTDoc* doc = data->doc;
  PdfWriter_ApplyPen(data, pen);
  // Outside clip mode a leftover path is dropped before the new one starts. In clip mode it must
  // survive, because several shapes together form the clip region.
  if (!data->clipMode) pdfwrt_endpath(doc);
  pdfwrt_moveto(doc, p.x(0), p.y(0));
  for (int i = 1; i < count; ++i) pdfwrt_lineto(doc, p.x(i), p.y(i));
  pdfwrt_lineto(doc, p.x(0), p.y(0));
  pdfwrt_closepath(doc);
  // The outline is left unpainted here for the clip that PdfWriter_ClipPath sets when it is
  // switched off.
  if (data->clipMode) return VK_SUCCESS;
  if (BrushStyle(brush) == kBrushNone) {
    pdfwrt_stroke(doc);
  } else {
    PdfWriter_ApplyBrush(data, brush);
    // Without a pen only the fill operator is used, which keeps the white stroke colour set by
    // PdfWriter_ApplyPen from showing as an outline.
    if (PenStyle(pen) == kPenNone)
      pdfwrt_fill(doc);
    else
      pdfwrt_fillStroke(doc);
  }
  return VK_SUCCESS;
}

int PdfWriter_Vertex(void* record, const VK_POINT* point, uint32_t color) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  if (!data || !point) return VK_SUCCESS;
  float xy[2];
  PdfWriter_ConvertPoints(data, point, 1, xy);
  // A solid pen one pixel wide in the vertex colour, so that a dash pattern from an earlier shape
  // does not affect the marker.
  const LOGPEN pen = {0, {1, 0}, color};
  PdfWriter_ApplyPen(data, &pen);
  pdfwrt_drawMarker(data->doc, 0, xy[0], xy[1], 1.0f);
  return VK_SUCCESS;
}

int PdfWriter_Line(void* record, const VK_POINT* start, const VK_POINT* end, const LOGPEN* pen) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  if (!data || !start || !end) return VK_SUCCESS;
  float a[2], b[2];
  PdfWriter_ConvertPoints(data, start, 1, a);
  PdfWriter_ConvertPoints(data, end, 1, b);
  PdfWriter_ApplyPen(data, pen);
  pdfwrt_moveto(data->doc, a[0], a[1]);
  pdfwrt_lineto(data->doc, b[0], b[1]);
  pdfwrt_stroke(data->doc);
  return VK_SUCCESS;
}

int PdfWriter_Arc(void* record, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, double start,
                  double sweep) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  if (!data || !centre) return VK_SUCCESS;
  float c[2];
  PdfWriter_ConvertPoints(data, centre, 1, c);
  // The radius is scaled by the horizontal resolution alone, so the arc stays circular even when
  // the two resolutions differ.
  const float r = static_cast<float>(radius * 72.0 / data->xResolution);
  PdfWriter_ApplyPen(data, pen);
  // The last argument is the end angle, not the sweep. The angles go through as given, unlike in
  // PdfWriter_Pie, which converts its own and passes a different first argument.
  pdfwrt_arc(data->doc, 1, c[0], c[1], r, static_cast<float>(start), static_cast<float>(start + sweep));
  pdfwrt_stroke(data->doc);
  return VK_SUCCESS;
}

int PdfWriter_Ellipse(void* record, const VK_POINT* centre, uint32_t xRadius, uint32_t yRadius, const LOGPEN* pen,
                      const LOGBRUSH* brush) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  if (!data || !centre) return VK_SUCCESS;
  PDFWRTDoc* doc = data->doc;
  PdfWriter_ApplyPen(data, pen);
  PdfWriter_ApplyBrush(data, brush);
  pdfwrt_endpath(doc);
  const double k = kBezierCircle;
  // The unit circle as four curves: one start point and three points for each curve, 13 in all,
  // with the last equal to the first.
  VK_POINTD p[13] = {{-1, 0}, {-1, k}, {-k, 1}, {0, 1}, {k, 1}, {1, k},  {1, 0},
                     {1, -k}, {k, -1}, {0, -1}, {-k, -1}, {-1, -k}, {-1, 0}};
  VK_MATRIX m, page;
  // The first matrix stretches the unit circle to the radii and moves it to the centre in pixels;
  // the second turns pixels into points and flips y. With centre x 300 and radius 150 at 300 dpi,
  // the leftmost point goes from -1 to pixel 150 and then to 36 points.
  V_Matrix_Set(&m, xRadius, 0, 0, yRadius, centre->x, centre->y);
  V_Matrix_Set(&page, 72.0 / data->xResolution, 0, 0, -72.0 / data->yResolution, 0, data->pageBox[3]);
  V_Matrix_Multiply(&m, &page);
  V_Matrix_TransformPoints(&m, p, 13);
  auto f = [](double v) { return static_cast<float>(v); };
  pdfwrt_moveto(doc, f(p[0].x), f(p[0].y));
  // Each step uses two control points and an end point, and that end point is where the next curve
  // starts.
  for (int i = 1; i < 13; i += 3)
    pdfwrt_curveto(doc, f(p[i].x), f(p[i].y), f(p[i + 1].x), f(p[i + 1].y), f(p[i + 2].x), f(p[i + 2].y));
  pdfwrt_closepath(doc);
  // Only a solid brush fills; with other styles the white chosen by PdfWriter_ApplyBrush is not
  // painted.
  if (BrushStyle(brush) == kBrushSolid)
    pdfwrt_fillStroke(doc);
  else
    pdfwrt_stroke(doc);
  return VK_SUCCESS;
}

int PdfWriter_Rectangle(void* record, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen,
                        const LOGBRUSH* brush) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  if (!data || !a || !b) return VK_SUCCESS;
  if (data->clipMode) {
    float p[2], q[2];
    PdfWriter_ConvertPoints(data, a, 1, p);
    PdfWriter_ConvertPoints(data, b, 1, q);
    // The lower left corner: the first corner given is usually the top left,
    // which in PDF space would put the rectangle above its place.
    pdfwrt_rect(data->doc, std::fmin(p[0], q[0]), std::fmin(p[1], q[1]), std::fabs(q[0] - p[0]),
                std::fabs(q[1] - p[1]));
    return VK_SUCCESS;
  }
  const VK_POINT corners[5] = {{a->x, a->y}, {b->x, a->y}, {b->x, b->y}, {a->x, b->y}, {a->x, a->y}};
  // The fifth corner repeats the first, so the polyline closes the outline by itself when there is
  // nothing to fill.
  if (BrushStyle(brush) == kBrushNone) return PdfWriter_Polyline(record, corners, 5, pen);
  return PdfWriter_Polygon(record, corners, 5, pen, brush, nullptr);
}

int PdfWriter_Pie(void* record, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, const LOGBRUSH* brush,
                  double start, double sweep) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  if (!data || !centre) return VK_SUCCESS;
  PDFWRTDoc* doc = data->doc;
  float c[2];
  PdfWriter_ConvertPoints(data, centre, 1, c);
  const double r = radius * 72.0 / data->xResolution;
  // Start and sweep are in radians here: pdfwrt_arc gets them in degrees, while the cosine and
  // sine below use them directly.
  const double toDegrees = 180.0 / 3.141592654;
  PdfWriter_ApplyPen(data, pen);
  PdfWriter_ApplyBrush(data, brush);
  // Saved after pen and brush are set, so these remain in force when the state is restored at the
  // end.
  pdfwrt_save(doc);
  pdfwrt_endpath(doc);
  pdfwrt_moveto(doc, c[0], c[1]);
  pdfwrt_arc(doc, 0, c[0], c[1], static_cast<float>(r), static_cast<float>(start * toDegrees),
             static_cast<float>((start + sweep) * toDegrees));
  const double end = start + sweep;
  // Ends the arc exactly on its computed end point before closing back to the centre. With start 0
  // and a sweep of a quarter turn this is the point r above the centre.
  pdfwrt_lineto(doc, static_cast<float>(c[0] + r * std::cos(end)), static_cast<float>(c[1] + r * std::sin(end)));
  pdfwrt_closepath(doc);
  pdfwrt_fillStroke(doc);
  pdfwrt_restore(doc);
  return VK_SUCCESS;
}

int PdfWriter_Polydraw(void* record, const VK_POINT* points, const uint8_t* types, int count, const LOGPEN* pen,
                       const LOGBRUSH* brush) {
  if (!record) return VK_ERR_INVALID_PARAMETER;
  PdfWriterData* data = Drawable(record);
  if (!data || !points || !types || count < 2) return VK_SUCCESS;
  auto* xy = static_cast<float*>(V_LocalAlloc(static_cast<size_t>(count) * 2, sizeof(float), VK_SRC));
  if (!xy) return VK_ERR_NO_MEMORY;
  PdfWriter_ConvertPoints(data, points, count, xy);
  PDFWRTDoc* doc = data->doc;
  const bool penNone = PenStyle(pen) == kPenNone, brushNone = BrushStyle(brush) == kBrushNone;
  pdfwrt_setLineJoin(doc, 2);
  PdfWriter_ApplyPen(data, pen);
  PdfWriter_ApplyBrush(data, brush);
  // In clip mode, or when neither pen nor brush would paint, the path gathered so far is kept and
  // extended.
  if (!data->clipMode && !(penNone && brushNone)) pdfwrt_endpath(doc);
  for (int i = 0; i < count; ++i) {
    // Bits 1 and 2 of the type select the operation, 6 a move, 2 a line and 4 a curve, and bit 0
    // closes the figure. Type 3 is thus a line followed by a close; other kinds add no segment.
    const int kind = types[i] & 6;
    uint8_t closing = types[i];
    if (kind == 6) {
      pdfwrt_moveto(doc, xy[2 * i], xy[2 * i + 1]);
    } else if (kind == 2) {
      pdfwrt_lineto(doc, xy[2 * i], xy[2 * i + 1]);
    } else if (kind == 4) {
      // A curve needs its two further points; a truncated one is dropped.
      if (i + 2 >= count) break;
      pdfwrt_curveto(doc, xy[2 * i], xy[2 * i + 1], xy[2 * i + 2], xy[2 * i + 3], xy[2 * i + 4], xy[2 * i + 5]);
      i += 2;
      // The close bit of a curve is read from its last point, not from its first control point.
      closing = types[i];
    }
    if (closing & 1) pdfwrt_closepath(doc);
  }
  V_LocalFree(xy, VK_SRC);
  // With neither pen nor brush nothing is painted: the path is dropped outside clip mode, but in
  // clip mode it stays for PdfWriter_ClipPath.
  if (penNone) {
    if (!brushNone)
      pdfwrt_fill(doc);
    else if (!data->clipMode)
      pdfwrt_endpath(doc);
  } else if (brushNone) {
    pdfwrt_stroke(doc);
  } else {
    pdfwrt_fillStroke(doc);
  }
  return VK_SUCCESS;
}

// Called with on set, it starts an empty path that the following shapes extend; called with zero,
// it turns that path into the clip. The two calls must come as a pair around the clip shapes.
int PdfWriter_ClipPath(void* record, int on) {
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  if (!data->doc) return VK_SUCCESS;
  if (on) {
    data->clipMode = 1;
    pdfwrt_endpath(data->doc);
  } else {
    // The even-odd rule leaves areas enclosed twice outside the clip. The path has to be ended
    // after the clip operator, since PDF applies a clip only at the operator that ends the path.
    pdfwrt_eoclip(data->doc);
    data->clipMode = 0;
    pdfwrt_endpath(data->doc);
  }
  return VK_SUCCESS;
}

int PdfWriter_SaveRestoreState(void* record, int save) {
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  if (!data->doc) return VK_SUCCESS;
  PdfWriter_DecimalGuard();
  // Unlike the shapes this ignores drawShapes, so the nesting stays balanced for text and images
  // too.
  if (save)
    pdfwrt_save(data->doc);
  else
    pdfwrt_restore(data->doc);
  return VK_SUCCESS;
}

int PdfWriter_SetOpacity(void* record, int percent) {
  auto* data = static_cast<PdfWriterData*>(record);
  if (!data) return VK_ERR_INVALID_PARAMETER;
  if (!data->doc) return VK_SUCCESS;
  PdfWriter_DecimalGuard();
  const float alpha = static_cast<float>(percent / 100.0);
  // The same alpha is given for both opacity values, for example 0.5 for 50 percent. A negative
  // index leaves the graphics state as it was.
  const int index = pdfwrt_addExtGState(data->doc, "Normal", alpha, alpha);
  if (index >= 0) pdfwrt_setExtGState(data->doc, index);
  return VK_SUCCESS;
}
