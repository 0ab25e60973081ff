// The cloudy border of a polygon printed as PDF path text for the caller's
// own content stream.
#include <mupdf/fitz.h>

#include <cmath>

#include "PdfAdaptations.h"
#include "PdfAnnotExtraction.h"
#include "PdfAnnotShapes.h"
#include "PdfEngineFrame.h"
#include "vkstatus.h"

namespace annot_cloudy_path_detail {

// State shared by the walker callbacks below. Each callback gets it as arg and sends one operator
// through print, with user handed back untouched. The closed field says whether the last drawing
// operator was an h, so that DrawPolyLineCloudy knows whether it must add one.
struct PathTextPrinter {
  PdfEnginePathPrinter print;
  void* user;
  int closed;
};

// A move leaves closed alone, since it draws nothing that would need an h.
void MoveTo(fz_context*, void* arg, float x, float y) {
  auto* p = static_cast<PathTextPrinter*>(arg);
  p->print(p->user, "%f %f m\n", double(x), double(y));
}
void LineTo(fz_context*, void* arg, float x, float y) {
  auto* p = static_cast<PathTextPrinter*>(arg);
  p->print(p->user, "%f %f l\n", double(x), double(y));
  p->closed = 0;
}
void CurveTo(fz_context*, void* arg, float x1, float y1, float x2, float y2, float x3, float y3) {
  auto* p = static_cast<PathTextPrinter*>(arg);
  p->print(p->user, "%f %f %f %f %f %f c\n", double(x1), double(y1), double(x2), double(y2), double(x3), double(y3));
  p->closed = 0;
}
void ClosePath(fz_context*, void* arg) {
  auto* p = static_cast<PathTextPrinter*>(arg);
  p->print(p->user, "h\n");
  p->closed = 1;
}
// The v operator leaves out the first control point because it equals the current point.
void CurveToV(fz_context*, void* arg, float x2, float y2, float x3, float y3) {
  auto* p = static_cast<PathTextPrinter*>(arg);
  p->print(p->user, "%f %f %f %f v\n", double(x2), double(y2), double(x3), double(y3));
  p->closed = 0;
}
// The y operator leaves out the second control point because it equals the end point.
void CurveToY(fz_context*, void* arg, float x1, float y1, float x3, float y3) {
  auto* p = static_cast<PathTextPrinter*>(arg);
  p->print(p->user, "%f %f %f %f y\n", double(x1), double(y1), double(x3), double(y3));
  p->closed = 0;
}
// The re operator takes a width and height, not a second corner: (10, 20)-(110, 70) is printed
// with the operands 10 20 100 50.
void RectTo(fz_context*, void* arg, float x0, float y0, float x1, float y1) {
  auto* p = static_cast<PathTextPrinter*>(arg);
  p->print(p->user, "%f %f %f %f re\n", double(x0), double(y0), double(x1 - x0), double(y1 - y0));
  p->closed = 0;
}

}  // namespace annot_cloudy_path_detail

namespace pdfengine {

namespace acp = annot_cloudy_path_detail;

// Shoelace sum over the edges, with the modulo joining the last point to the first. With y
// pointing up, a counterclockwise polygon is positive: (0,0) (10,0) (10,10) (0,10) gives 200 / 2 =
// 100.
double polygon_signed_area(const fz_point* points, int count) {
  double sum = 0;
  for (int i = 0; i < count; ++i) {
    const fz_point& a = points[i];
    const fz_point& b = points[(i + 1) % count];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return sum / 2;
}

void reverse_points(fz_point* points, int count) {
  for (int i = 0, j = count - 1; i < j; ++i, --j) {
    const fz_point t = points[i];
    points[i] = points[j];
    points[j] = t;
  }
}

int DrawPolyLineCloudy(PdfEnginePathPrinter print, void* user, const double* points, int32_t count,
                       const PdfEngineBorderStyle* border, const PdfEngineInteriorColor* interior, int32_t intensity,
                       double* bbox) {
  if (!border || !interior) return VK_ERR_NULL_POINTER;
  if (count < 2) return VK_ERR_INVALID_PARAMETER;
  const bool noBorder = border->style == PDF_ENGINE_BORDER_NONE, noInterior = interior->kind == 1;
  // Nothing to paint counts as success and is decided before print, points and bbox are checked,
  // so these may be null here and bbox stays as it was.
  if (noBorder && noInterior) return VK_SUCCESS;
  if (!print || !points || !bbox) return VK_ERR_NULL_POINTER;
  // PDF painting operators: f fills only, S strokes only, B does both.
  const char paint = noBorder ? 'f' : noInterior ? 'S' : 'B';
  int status = VK_ERR_NO_MEMORY;
  fz_context* ctx = NewEngineContext(&status);
  if (!ctx) return VK_ERR_NO_MEMORY;
  fz_point* work = nullptr;
  fz_path* path = nullptr;
  status = VK_SUCCESS;
  // These locals change inside fz_try and are read after a possible longjmp, so fz_var must keep
  // them out of registers.
  fz_var(work);
  fz_var(path);
  fz_var(status);
  fz_try(ctx) {
    const float radius = float(intensity) * 4.6f;
    work = static_cast<fz_point*>(fz_malloc(ctx, sizeof(fz_point) * size_t(count)));
    // The caller's x, y pairs are copied, so the reversal below never touches its array.
    for (int i = 0; i < count; ++i) work[i] = {float(points[2 * i]), float(points[2 * i + 1])};
    // The cloud generator wants a clockwise polygon for bumps facing out.
    if (polygon_signed_area(work, count) > 0) reverse_points(work, count);
    path = fz_new_path(ctx);
    // A result other than 1 only changes the returned status; the path is still walked and
    // painted.
    if (pdfannot::add_cloudy_border_path(ctx, path, &work[0].x, count, radius) != 1) status = 4;
    fz_rect extent = {work[0].x, work[0].y, work[0].x, work[0].y};
    for (int i = 1; i < count; ++i) extent = fz_include_point_in_rect(extent, work[i]);
    // The box is widened, not replaced, so the caller must fill bbox beforehand. Vertices from x =
    // 100 to 200 at intensity 1 (radius 4.6) need at least 95.4 to 204.6.
    bbox[0] = std::fmin(bbox[0], double(extent.x0) - radius);
    bbox[1] = std::fmin(bbox[1], double(extent.y0) - radius);
    bbox[2] = std::fmax(bbox[2], double(extent.x1) + radius);
    bbox[3] = std::fmax(bbox[3], double(extent.y1) + radius);
    // Starting with closed = 1 keeps an empty path from getting a stray h.
    acp::PathTextPrinter printer = {print, user, 1};
    // The null entry is the quadratic callback; MuPDF then passes such segments to CurveTo as
    // cubics.
    const fz_path_walker walker = {acp::MoveTo,  acp::LineTo,   acp::CurveTo,  acp::ClosePath,
                                   nullptr,      acp::CurveToV, acp::CurveToY, acp::RectTo};
    fz_walk_path(ctx, path, &walker, &printer);
    if (!printer.closed) print(user, "h\n");
    print(user, "%c\n", paint);
  }
  fz_always(ctx) {
    fz_drop_path(ctx, path);
    fz_free(ctx, work);
  }
  fz_catch(ctx) { status = v_pdf_status_from_error(ctx); }
  DropEngineContext(ctx);
  return status;
}

}  // namespace pdfengine
