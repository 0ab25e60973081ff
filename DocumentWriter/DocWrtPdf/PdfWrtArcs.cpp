/*
 * Draws circular arcs and circles by issuing move, line and curve operators. An arc is cut into
 * equal pieces of at most 90 degrees; each piece is computed symmetric about the x axis, rotated
 * to its middle angle and shifted to the center. Angles are in degrees.
 */
#include "PdfWrtArcs.h"

#include <cmath>

#include "PdfWrtDoc.h"
#include "PdfWrtGraphics.h"

float pdfwrt_rotatePoint(float* outX, float* outY, float x, float y, float angle) {
  const float r = static_cast<float>(angle * kPdfDegreesToRadians);
  const float sn = std::sin(r), cs = std::cos(r);
  const float nx = cs * x - sn * y, ny = sn * x + cs * y;
  *outX = nx;
  *outY = ny;
  return ny;
}

// Mode 1 starts a subpath at the first point, -1 reaches it with a line, and 0 goes on from the
// current point. A negative direction swaps the two ends.
int pdfwrt_arcSegment(PDFWRTDoc* doc, int mode, float direction, float cx, float cy, float r, float middle,
                      float halfSweep) {
  const float phi = static_cast<float>(std::fabs(halfSweep) * kPdfDegreesToRadians);
  const float cs = std::cos(phi), sn = std::sin(phi);
  const double sign = direction < 0 ? -1.0 : 1.0;
  float x, y;
  pdfwrt_rotatePoint(&x, &y, r * cs, static_cast<float>(-sign * r * sn), middle);
  if (mode == 1)
    pdfwrt_moveto(doc, cx + x, cy + y);
  else if (mode == -1)
    pdfwrt_lineto(doc, cx + x, cy + y);
  // A zero sweep has no curve to draw (its control points would divide by zero).
  if (sn == 0) return 0;
  // With r 1 and a half sweep of 45 degrees, px is about 1.098 and py about 0.317.
  const float px = static_cast<float>((4.0 - cs) * r / 3.0);
  const float py = static_cast<float>((1.0 - cs) * (3.0 - cs) * r / (3.0 * sn));
  float x1, y1, x2, y2, x3, y3;
  pdfwrt_rotatePoint(&x1, &y1, px, static_cast<float>(-sign * py), middle);
  pdfwrt_rotatePoint(&x2, &y2, px, static_cast<float>(sign * py), middle);
  pdfwrt_rotatePoint(&x3, &y3, r * cs, static_cast<float>(sign * r * sn), middle);
  return pdfwrt_curveto(doc, cx + x1, cy + y1, cx + x2, cy + y2, cx + x3, cy + y3);
}

int pdfwrt_arc(PDFWRTDoc* doc, int newSubpath, float cx, float cy, float r, float start, float end) {
  const float sweep = end - start;
  int n = 1;
  // A sweep of 200 gives three pieces of about 66.7 degrees with middles near 33.3, 100 and 166.7;
  // exactly 90 stays one piece.
  if (std::fabs(sweep) > 90) {
    n = 2;
    while (std::fabs(sweep) / n > 90) ++n;
  }
  const float step = sweep / n;
  const float direction = start <= end ? 1.0f : -1.0f;
  float middle = start + step / 2;
  int rc = 0;
  for (int i = 0; i < n; ++i, middle += step)
    rc = pdfwrt_arcSegment(doc, i == 0 ? (newSubpath ? 1 : -1) : 0, direction, cx, cy, r, middle, step / 2);
  return rc;
}

int pdfwrt_circle(PDFWRTDoc* doc, float cx, float cy, float r) {
  // Control point distance that keeps a quarter curve close to the circle: r 100 gives 55.2.
  const float k = 0.552f * r;
  pdfwrt_moveto(doc, cx + r, cy);
  pdfwrt_curveto(doc, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
  pdfwrt_curveto(doc, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
  pdfwrt_curveto(doc, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
  pdfwrt_curveto(doc, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
  return pdfwrt_closepath(doc);
}
