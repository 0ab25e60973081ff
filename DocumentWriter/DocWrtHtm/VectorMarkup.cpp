/*
 * Turns one shape at a time into inline SVG. A Write call measures the shape, opens a positioned
 * div and an svg element through Wrapper, and writes the start tag with the current pen and, where
 * the shape can be filled, the brush. The matching End call closes shape, svg and div, so the two
 * must be paired. Text gathers in a 512-byte buffer that Flush hands to the derived class when it
 * fills up and when a shape ends. Pen and brush persist between shapes, so set them before the
 * Write call they are meant for.
 */
#include "VectorMarkup.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// SVG user units are CSS pixels: 96 per inch against 72 points.
constexpr double kPxPerPt = 4.0 / 3.0;

// Reads p[0] before looping, so n must be at least 1; WritePolyline turns away empty input before
// it gets here.
void Bounds(const VmlPoint* p, int n, double* minX, double* minY, double* maxX, double* maxY) {
  *minX = *maxX = p[0].x;
  *minY = *maxY = p[0].y;
  for (int i = 1; i < n; ++i) {
    *minX = std::min<double>(*minX, p[i].x);
    *maxX = std::max<double>(*maxX, p[i].x);
    *minY = std::min<double>(*minY, p[i].y);
    *maxY = std::max<double>(*maxY, p[i].y);
  }
}

}  // namespace

VML::VML() { buffer_[0] = 0; }

void VML::Append(const char* text) {
  size_t n = std::strlen(text);
  while (n > 0) {
    size_t used = 512 - static_cast<size_t>(free_);
    // One byte stays reserved for the terminating zero, so at most 511 characters fit. With free_
    // at 1 the room is 0: nothing is copied, Flush empties the buffer and the loop goes on with
    // the rest.
    size_t room = static_cast<size_t>(free_) - 1;
    size_t take = std::min(n, room);
    std::memcpy(buffer_ + used, text, take);
    buffer_[used + take] = 0;
    free_ -= static_cast<int32_t>(take);
    text += take;
    n -= take;
    if (n > 0) Flush();
  }
}

void VML::AppendF(const char* format, ...) {
  // vsnprintf cuts the result at 255 characters, so longer markup has to be split over several
  // calls or go through Append.
  char work[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(work, sizeof work, format, args);
  va_end(args);
  Append(work);
}

void VML::Flush() {
  if (free_ == 512) return;
  // The buffer is reused as soon as this returns, so an override must have consumed the text by
  // then.
  FlushMarkup(buffer_);
  buffer_[0] = 0;
  free_ = 512;
}

void VML::WriteProlog() {
  Append("<!DOCTYPE html>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\r\n");
  Flush();
}

void VML::Wrapper(double left, double top, double width, double height, double svgWidth, double svgHeight) {
  AppendF("<div style=\"left:%.2fpt;top:%.2fpt;width:%.2fpt;height:%.2fpt;\">\r\n", left, top, std::fabs(width),
          std::fabs(height));
  AppendF("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.2fpt\" height=\"%.2fpt\" >\r\n", std::fabs(svgWidth),
          std::fabs(svgHeight));
}

void VML::End(const char* endTag) {
  Append(endTag);
  Append("</svg>\r\n</div>\r\n");
  Flush();
}

void VML::WriteLine(VmlPoint a, VmlPoint b) {
  VmlPoint pts[2] = {a, b};
  double minX, minY, maxX, maxY;
  Bounds(pts, 2, &minX, &minY, &maxX, &maxY);
  double w = pen_.width, dx = maxX - minX, dy = maxY - minY;
  // The stroke reaches half the pen width beyond the points, so the box starts that much earlier
  // and the coordinates move in by the same amount. A line from (10,20) to (30,20) with a pen of 2
  // gives left 9, top 19, x1 1 and x2 21.
  Wrapper(minX - w / 2, minY - w / 2, dx + 2 * w, dy + 2 * w, dx + 2 * w, dy + 2 * w);
  Append("<line ");
  AppendF("x1=\"%.2fpt\" y1=\"%.2fpt\" ", a.x - minX + w / 2, a.y - minY + w / 2);
  AppendF("x2=\"%.2fpt\" y2=\"%.2fpt\" ", b.x - minX + w / 2, b.y - minY + w / 2);
  WriteStroke();
  Append(">");
}

void VML::WritePolyline(const VmlPoint* points, int count) {
  if (!points || count <= 0) {
    // Still opens the div, svg and polyline, because EndPolyline will close all three.
    Wrapper(0, 0, 0, 0, 0, 0);
    Append("<polyline points=\"\" ");
    WriteStroke();
    WriteFill();
    Append(">\r\n");
    return;
  }
  double minX, minY, maxX, maxY;
  Bounds(points, count, &minX, &minY, &maxX, &maxY);
  double w = pen_.width, dx = maxX - minX, dy = maxY - minY;
  Wrapper(minX, minY, dx + w, dy + w, (dx + w) * kPxPerPt, (dy + w) * kPxPerPt);
  Append("<polyline points=\"");
  // The points attribute takes bare numbers, which SVG reads as pixels, hence the scaling; the
  // last pair also closes the quote.
  for (int i = 0; i < count; ++i)
    AppendF(i + 1 < count ? "%.2f,%.2f " : "%.2f,%.2f\" ", (points[i].x - minX + w / 2) * kPxPerPt,
            (points[i].y - minY + w / 2) * kPxPerPt);
  WriteStroke();
  WriteFill();
  Append(">\r\n");
}

void VML::WriteRect(VmlPoint a, VmlPoint b) {
  VmlPoint pts[2] = {a, b};
  double minX, minY, maxX, maxY;
  Bounds(pts, 2, &minX, &minY, &maxX, &maxY);
  double w = pen_.width, dx = maxX - minX, dy = maxY - minY;
  Wrapper(minX, minY, dx, dy, dx + w, dy + w);
  AppendF("<rect x=\"%.2fpt\" y=\"%.2fpt\" width=\"%.2fpt\" height=\"%.2fpt\" ", w / 2, w / 2, dx, dy);
  WriteStroke();
  WriteFill();
  Append(">\r\n");
}

void VML::WriteCircle(VmlPoint topLeft, VmlPoint bottomRight) {
  VmlPoint pts[2] = {topLeft, bottomRight};
  double minX, minY, maxX, maxY;
  Bounds(pts, 2, &minX, &minY, &maxX, &maxY);
  double w = pen_.width, dx = maxX - minX, dy = maxY - minY;
  Wrapper(minX, minY, dx, dy, dx + w, dy + w);
  // An ellipse, so that unequal radii keep their shape.
  AppendF("<ellipse cx=\"%.2fpt\" cy=\"%.2fpt\" rx=\"%.2fpt\" ry=\"%.2fpt\" ", dx / 2 + w / 2, dy / 2 + w / 2, dx / 2,
          dy / 2);
  WriteStroke();
  WriteFill();
  Append(">\r\n");
}

void VML::WriteArcPath(VmlPoint topLeft, VmlPoint bottomRight, float radius, double fromAngle, double toAngle) {
  VmlPoint pts[2] = {topLeft, bottomRight};
  double minX, minY, maxX, maxY;
  Bounds(pts, 2, &minX, &minY, &maxX, &maxY);
  double w = pen_.width;
  Wrapper(minX, minY, maxX - minX, maxY - minY, (bottomRight.x - topLeft.x) + w, (bottomRight.y - topLeft.y) + w);
  // Angles run clockwise from twelve o'clock (screen y grows downwards).
  double r = std::fabs(radius) * kPxPerPt, c = (std::fabs(radius) + w / 2) * kPxPerPt;
  double span = toAngle - fromAngle;
  auto at = [&](double degrees, double* x, double* y) {
    // At 0 degrees this is the top of the circle, at 90 the right-hand side. Radius 30 with a zero
    // pen gives r = c = 40, so they are (40,0) and (80,40).
    double a = degrees * M_PI / 180.0;
    *x = c + r * std::sin(a);
    *y = c - r * std::cos(a);
  };
  double x0, y0, x1, y1, xm, ym;
  at(fromAngle, &x0, &y0);
  Append("<path d=\"");
  AppendF("M %.2f %.2f ", x0, y0);
  if (std::fabs(span) >= 360.0) {
    // SVG draws nothing for an arc that ends where it starts, so a full turn is made of two half
    // circles.
    at(fromAngle + 180.0, &xm, &ym);
    AppendF("A %.2f %.2f 0 0 1 %.2f %.2f A %.2f %.2f 0 0 1 %.2f %.2f", r, r, xm, ym, r, r, x0, y0);
  } else {
    at(toAngle, &x1, &y1);
    // The two flags are large-arc and sweep: 0 to 270 gives 1 and 1, while 90 to 0 gives 0 and 0,
    // which runs counter-clockwise.
    AppendF("A %.2f %.2f 0 %d %d %.2f %.2f", r, r, std::fabs(span) > 180.0 ? 1 : 0, span >= 0 ? 1 : 0, x1, y1);
  }
  Append("\" fill=\"none\" ");
  WriteStroke();
  Append(">\r\n");
}

void VML::WriteStroke() {
  if (pen_.visible != 1) return;
  uint32_t c = pen_.color;
  // The low byte is red: 0x000000FF comes out as #ff0000.
  AppendF("stroke=\"#%02x%02x%02x\" ", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  if (pen_.width != 0) AppendF("stroke-width=\"%fpt\" ", pen_.width);
  if (static_cast<int>(pen_.opacity) != 100) AppendF("stroke-opacity=\"%f\" ", pen_.opacity / 100.0);
  if (pen_.lineCap == 1) Append("stroke-linecap=\"butt\" ");
  if (pen_.lineCap == 2) Append("stroke-linecap=\"square\" ");
  static const char* const kDashes[] = {nullptr, "1,1", "5,5", "5,1,5", "10,10", "10,1,10", "10,1,5,1,10"};
  if (pen_.dashStyle >= 1 && pen_.dashStyle <= 6) AppendF("stroke-dasharray=\"%s\" ", kDashes[pen_.dashStyle]);
  Flush();
}

void VML::WriteFill() {
  if (brush_.visible != 1) return;
  uint32_t c = brush_.color;
  AppendF("fill=\"#%02x%02x%02x\" ", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  AppendF("fill-opacity=\"%f\" ", brush_.opacity / 100.0);
}
