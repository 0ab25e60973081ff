// Cloud bumps along polygons and the line-ending shapes.
#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PdfAnnotShapes.h"
#include "vkmatrix.h"

namespace annot_shapes_detail {

// Single-precision pi; the arc code below works in float radians, and draw_line_ending also uses
// it for the half turn of the reversed arrows.
constexpr float kPi = 3.14159265358979f;

// One circle of the cloud outline: its centre, and the angles in radians where its visible arc
// begins and stops. The centres are filled in first, with both angles zero, and AddBumpArcs then
// sets the angles once all the neighbours are known.
struct Bump {
  float x, y, start, end;
};

fz_point OnCircle(float x, float y, float r, float angle) { return {x + r * std::cos(angle), y + r * std::sin(angle)}; }

using pdfannot::LinePoint;
using pdfannot::LineDrawOps;

// The box is ordered x0, y0, x1, y1 and can only grow, so it must hold a meaningful start value.
// There is no null test here, unlike in include_points_in_box.
void GrowBox(double* bbox, double x0, double y0, double x1, double y1) {
  if (x0 < bbox[0]) bbox[0] = x0;
  if (y0 < bbox[1]) bbox[1] = y0;
  if (x1 > bbox[2]) bbox[2] = x1;
  if (y1 > bbox[3]) bbox[3] = y1;
}

// The shape is given in local units with the line's end at the origin and +x running towards the
// neighbour, so one set of points serves every line direction. The local arrays hold three points,
// so count must not exceed 3.
void DrawRotatedShape(const LineDrawOps* ops, void* data, const LinePoint* shape, int count, LinePoint endPoint,
                      LinePoint neighbour, double extraAngle, double width, int closed, int fill, double* bbox) {
  // For a line from (0,0) to (10,0) with its end at (10,0), the angle is pi, so a shape point
  // (5,0) lands at (5,0) on the line, not beyond its end.
  const double angle = std::atan2(neighbour.y - endPoint.y, neighbour.x - endPoint.x) + extraAngle;
  VK_MATRIX m;
  V_Matrix_Set(&m, std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), endPoint.x, endPoint.y);
  VK_POINTD turned[3];
  for (int i = 0; i < count; ++i) turned[i] = {shape[i].x, shape[i].y};
  V_Matrix_TransformPoints(&m, turned, count);
  LinePoint points[3];
  for (int i = 0; i < count; ++i) points[i] = {turned[i].x, turned[i].y};
  pdfannot::emit_polyline(ops, data, points, count, closed, fill, width, 0, bbox);
}

// The bumps' arcs onto the path (its calls may throw).
void AddBumpArcs(fz_context* ctx, fz_path* path, Bump* bumps, size_t n, float radius);

}  // namespace annot_shapes_detail

namespace pdfannot {

namespace ash = annot_shapes_detail;

// Returns 1 once arcs were added and 0 when there is no cloud, in which case the path is
// untouched. The points are taken as a closed ring, and an error while the arcs are added is
// rethrown with the path partly extended.
int add_cloudy_border_path(fz_context* ctx, fz_path* path, const float* xy, int count, float radius) {
  // Written as !(radius > 0) so that a NaN radius is refused along with zero and negative ones.
  if (!xy || count < 2 || !(radius > 0)) return 0;
  static_assert(sizeof(fz_point) == 2 * sizeof(float), "points are float pairs");
  const auto* points = reinterpret_cast<const fz_point*>(xy);
  // Centres sit 1.666 radii apart, less than a diameter, so neighbouring circles overlap and their
  // arcs can meet.
  const float spacing = 2 * radius * 0.833f;
  std::vector<ash::Bump> bumps;
  try {
  for (int j = 0; j < count; ++j) {
    const fz_point from = points[j == 0 ? count - 1 : j - 1];
    const fz_point to = points[j];
    const float dx = to.x - from.x, dy = to.y - from.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Repeated points give a zero-length edge, which would divide by zero below; NaN lengths are
    // skipped too.
    if (!(length > 0)) continue;
    // The spacing is adjusted so a whole number of bumps fits the edge. With radius 10 the spacing
    // is 16.66, so an edge of 100 gives k = 6 and a step of 16.67. An edge too short for one step
    // rounds to 0 and gets a single bump.
    const float k = std::round(length / spacing);
    const float step = k < 1 ? length : length / k;
    // Bounded by the edge's own count: a vast edge with a tiny radius would
    // otherwise ask for millions of bumps.
    if (length / step > 100000 || bumps.size() > 1000000) return 0;
    // Each edge places a bump on its first corner but none on its last, which the next edge
    // supplies. The tenth of a step absorbs float drift: for an edge of 100, t stops at 83.3 and
    // 100 is not taken.
    for (float t = 0; length > t + 0.1f * step; t += step)
      bumps.push_back({from.x + dx * t / length, from.y + dy * t / length, 0, 0});
  }
  } catch (...) {
    return 0;  // no room for the bumps: no cloud
  }
  const size_t n = bumps.size();
  if (n == 0) return 0;
  // The path calls below may throw (a long jump past C++ destructors): the
  // bumps move into the library's own memory, freed whatever happens.
  ash::Bump* owned = nullptr;
  // owned is changed inside fz_try and read after it, so it must be kept out of a register that
  // the long jump would restore.
  fz_var(owned);
  fz_try(ctx) { owned = fz_malloc_array(ctx, n, ash::Bump); }
  fz_catch(ctx) { owned = nullptr; }
  if (!owned) return 0;
  std::copy(bumps.begin(), bumps.end(), owned);
  // Frees the vector's storage now, because the rethrow below jumps past its destructor; an
  // emptied vector has nothing left to leak.
  std::vector<ash::Bump>().swap(bumps);
  fz_try(ctx) { ash::AddBumpArcs(ctx, path, owned, n, radius); }
  fz_always(ctx) { fz_free(ctx, owned); }
  fz_catch(ctx) { fz_rethrow(ctx); }
  return 1;
}

}  // namespace pdfannot

namespace annot_shapes_detail {

// The first pass finds where each circle cuts the one before it, and the second draws the arcs
// between those cuts. Two passes are needed because a bump's end angle is set only when its
// successor is visited, and the last bump's successor is the first.
void AddBumpArcs(fz_context* ctx, fz_path* path, Bump* bumps, size_t n, float radius) {
  for (size_t i = 0; i < n; ++i) {
    Bump& bump = bumps[i];
    Bump& previous = bumps[i == 0 ? n - 1 : i - 1];
    const float dx = bump.x - previous.x, dy = bump.y - previous.y;
    // Half the centre distance over the radius is the cosine of the angle between the centre line
    // and the crossing point. At the normal spacing it is 0.833, about 33.6 degrees.
    float c = std::sqrt(dx * dx + dy * dy) / 2 / radius;
    // Rounding can leave centres more than a diameter apart: radius 10 and an edge of 24 give one
    // step of 24 and a ratio of 1.2, for which acos would return NaN.
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    const float a = std::atan2(dy, dx), h = std::acos(c);
    bump.start = a + kPi - h;
    // The arc runs about 20 degrees past the crossing, leaving a short tail inside the next bump.
    // On a straight run to the right it goes from 146.4 down to 13.6 degrees.
    previous.end = a + h - 0.3490658503988659f;
  }
  for (size_t i = 0; i < n; ++i) {
    const Bump& bump = bumps[i];
    float end = bump.end;
    // Arcs are drawn with falling angles, so an end above the start is lowered by one turn;
    // otherwise the loop below would draw nothing.
    if (end > bump.start) end -= 6.2831855f;
    fz_point current = OnCircle(bump.x, bump.y, radius, bump.start);
    if (i == 0)
      fz_moveto(ctx, path, current.x, current.y);
    else
      fz_lineto(ctx, path, current.x, current.y);
    for (float c = bump.start; c > end;) {
      // A curve covers at most a quarter turn, which keeps the cubic close to the circle. A sweep
      // of 132.8 degrees becomes pieces of 90 and 42.8.
      const float e = std::fmax(c - kPi / 2, end);
      // The usual control-handle length for an arc, 4/3 tan(angle / 4) times the radius: about
      // 0.552 radii for a quarter turn.
      const float g = std::tan(std::fabs(c - e) / 4) * 1.333333f * radius;
      const fz_point c1 = OnCircle(current.x, current.y, g, c - kPi / 2);
      const fz_point p = OnCircle(bump.x, bump.y, radius, e);
      const fz_point c2 = OnCircle(p.x, p.y, g, e + kPi / 2);
      fz_curveto(ctx, path, c1.x, c1.y, c2.x, c2.y, p.x, p.y);
      current = p;
      c = e;
    }
  }
}

}  // namespace annot_shapes_detail

namespace pdfannot {

void include_points_in_box(double* bbox, const LinePoint* points, int count, double width) {
  if (!bbox || !points || count < 1) return;
  double x0 = points[0].x, y0 = points[0].y, x1 = x0, y1 = y0;
  for (int i = 1; i < count; ++i) {
    x0 = std::fmin(x0, points[i].x);
    y0 = std::fmin(y0, points[i].y);
    x1 = std::fmax(x1, points[i].x);
    y1 = std::fmax(y1, points[i].y);
  }
  if (width > 0) {
    // Half the stroke lies outside the points, and any count other than two gets 5 units more.
    // With width 2 a plain line grows by 1 and a triangle by 6.
    const double margin = width / 2 + (count != 2 ? 5 : 0);
    x0 -= margin;
    y0 -= margin;
    x1 += margin;
    y1 += margin;
  }
  ash::GrowBox(bbox, x0, y0, x1, y1);
}

// Prefers the single polygon callback and falls back to moveTo, lineTo and paint. If neither set
// is complete nothing is drawn, yet the box still grows.
void emit_polyline(const LineDrawOps* ops, void* data, const LinePoint* points, int count, int closed, int fill,
                   double width, int noStroke, double* bbox) {
  if (!ops || !points || count < 1) return;
  if (ops->polygon) {
    ops->polygon(data, points, count, closed, fill, noStroke);
  } else if (ops->moveTo && ops->lineTo && ops->paint) {
    ops->moveTo(data, points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) ops->lineTo(data, points[i].x, points[i].y);
    // Fewer than three points enclose no area, so the fill is dropped on this route.
    ops->paint(data, closed, count >= 3 ? fill : 0, noStroke);
  }
  include_points_in_box(bbox, points, count, width);
}

// Sizes scale with the line width, and an unrecognised name draws nothing. Arrows, Butt and Slash
// turn with the line, while Diamond, Square and Circle stay upright and ignore the neighbour.
void draw_line_ending(const LineDrawOps* ops, void* data, const char* name, LinePoint endPoint, LinePoint neighbour,
                      double* bbox, double width, int fill) {
  if (!ops || !name) return;
  const double t = 3 * width, s = 9 * width;
  const double x = endPoint.x, y = endPoint.y;
  // The tip is the line's end, with two legs of length s at 30 degrees to either side. Width 2
  // gives s = 18 and leg ends at (15.6, 9) and (15.6, -9).
  const LinePoint arrow[3] = {{0.866 * s, 0.5 * s}, {0, 0}, {0.866 * s, -0.5 * s}};
  if (!strcmp(name, "OpenArrow") || !strcmp(name, "ClosedArrow") || !strcmp(name, "ROpenArrow") ||
      !strcmp(name, "RClosedArrow")) {
    const bool closed = !strcmp(name, "ClosedArrow") || !strcmp(name, "RClosedArrow");
    // The names starting with R turn the same arrow by half a turn, so its legs point away from
    // the line.
    const double extra = name[0] == 'R' ? ash::kPi : 0;
    ash::DrawRotatedShape(ops, data, arrow, 3, endPoint, neighbour, extra, width, closed, fill, bbox);
  } else if (!strcmp(name, "Butt")) {
    const LinePoint bar[2] = {{0, t}, {0, -t}};
    ash::DrawRotatedShape(ops, data, bar, 2, endPoint, neighbour, 0, width, 0, 0, bbox);
  } else if (!strcmp(name, "Slash")) {
    // h is s times the sine of 60 degrees, so the bar leans 60 degrees to the line and is 2s long,
    // centred on the end.
    const double h = 1.7320508075688772 / 2 * s;
    const LinePoint bar[2] = {{-0.5 * s, -h}, {0.5 * s, h}};
    ash::DrawRotatedShape(ops, data, bar, 2, endPoint, neighbour, 0, width, 0, 0, bbox);
  } else if (!strcmp(name, "Diamond")) {
    // These are page coordinates already, and four points would not fit DrawRotatedShape's arrays,
    // so they go straight to emit_polyline.
    const LinePoint diamond[4] = {{x - t, y}, {x, y + t}, {x + t, y}, {x, y - t}};
    emit_polyline(ops, data, diamond, 4, 1, fill, width, 0, bbox);
  } else if (!strcmp(name, "Square")) {
    if (ops->rectangle) ops->rectangle(data, {x - t, y - t}, fill, 2 * t, 2 * t);
    ash::GrowBox(bbox, x - t - width / 2, y - t - width / 2, x + t + width / 2, y + t + width / 2);
  } else if (!strcmp(name, "Circle")) {
    if (ops->circle) {
      ops->circle(data, {x, y}, fill, t, t);
    } else if (ops->moveTo && ops->curveTo && ops->paint) {
      // 5/9 is about 0.556, close to the 0.552 that makes four cubics approximate a circle.
      const double v = 5 * t / 9;
      ops->moveTo(data, x, y + t);
      ops->curveTo(data, x + v, y + t, x + t, y + v, x + t, y);
      ops->curveTo(data, x + t, y - v, x + v, y - t, x, y - t);
      ops->curveTo(data, x - v, y - t, x - t, y - v, x - t, y);
      ops->curveTo(data, x - t, y + v, x - v, y + t, x, y + t);
      ops->paint(data, 1, fill, 0);
    }
    ash::GrowBox(bbox, x - t - width / 2, y - t - width / 2, x + t + width / 2, y + t + width / 2);
  }
}

// The endings are painted after the line and so lie on top of it. noStroke affects the line alone,
// and a single point gets no endings.
void draw_line_with_endings(const LineDrawOps* ops, void* data, const LinePoint* points, int count, int closed,
                            int fill, double width, int noStroke, const char* startEnding, const char* endEnding,
                            double* bbox) {
  if (!ops || !points || count < 1) return;
  emit_polyline(ops, data, points, count, closed, fill, width, noStroke, bbox);
  if (count < 2) return;
  if (startEnding && strcmp(startEnding, "None"))
    draw_line_ending(ops, data, startEnding, points[0], points[1], bbox, width, fill);
  // The neighbour is the last point but one, so the ending follows the final segment rather than
  // the whole line.
  if (endEnding && strcmp(endEnding, "None"))
    draw_line_ending(ops, data, endEnding, points[count - 1], points[count - 2], bbox, width, fill);
}

}  // namespace pdfannot
