/*
 * Builds figures as two parallel arrays, one type per point, and reduces every shape to straight
 * lines and cubic curves. A flag, newFigure_, links the calls: while it is down, a new segment
 * joins the current figure, and closing or appending raises it so that the next point starts
 * afresh. Input is checked before anything is stored, so a refused call changes neither the arrays
 * nor the flag. On the reading side, Figures cuts the arrays into index ranges, Flatten turns
 * those into polygons, and FlattenInPlace writes the polygons back as line figures.
 */
#include "PathGeometry.h"

#include <algorithm>
#include <cmath>

namespace vkdrw {

namespace {

bool Finite(const PointD* p, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!IsFinitePoint(p[i])) return false;
  return true;
}

// Parametric angle of the ellipse point that lies in the polar direction
// `deg` from the centre: arcs are given by directions, not parameters.
double PolarToParam(double deg, double rx, double ry) {
  const double r = deg * M_PI / 180.0;
  // A flat ellipse has no usable ratio of radii, and dividing by a zero radius is avoided.
  if (rx <= 0 || ry <= 0) return r;
  // With rx 2 and ry 1, direction 45 gives atan2(1, 0.5), about 63.4 degrees. The result lies
  // within half a turn either way, so ArcBeziers has to unwrap it.
  return std::atan2(std::sin(r) / ry, std::cos(r) / rx);
}

// Appends only end points, never p0, so the caller must already have put the start in out. The
// first half is processed before the second to keep the points in path order.
void FlattenCubic(PointD p0, PointD p1, PointD p2, PointD p3, double tol, Polygon& out, int depth, int maxDepth) {
  // Distance of the control points from the chord decides the split.
  const double dx = p3.x - p0.x, dy = p3.y - p0.y;
  // These cross products are distances multiplied by the chord length, which lets the test below
  // compare squares without a root or a division. For a chord of 10 with both control points 1
  // away, dd is 400 and len2 is 100, so a tolerance of 0.25 gives a limit of 6.25 and the curve is
  // split.
  const double d1 = std::fabs((p1.x - p3.x) * dy - (p1.y - p3.y) * dx);
  const double d2 = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
  const double dd = (d1 + d2) * (d1 + d2);
  const double len2 = dx * dx + dy * dy;
  bool flat;
  // When the curve ends where it began, the chord has no direction and the cross products vanish
  // even for a wide loop. Distances from p0 are used instead.
  if (len2 < 1e-18) {
    flat = std::hypot(p1.x - p0.x, p1.y - p0.y) + std::hypot(p2.x - p0.x, p2.y - p0.y) <= tol;
  } else {
    flat = dd <= tol * tol * len2;
  }
  if (flat || depth >= maxDepth) {
    out.push_back(p3);
    return;
  }
  // Halves the curve by repeated midpoints. Both halves share m, so no gap can appear between
  // them.
  const PointD p01{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, p12{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2},
      p23{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
  const PointD p012{(p01.x + p12.x) / 2, (p01.y + p12.y) / 2},
      p123{(p12.x + p23.x) / 2, (p12.y + p23.y) / 2};
  const PointD m{(p012.x + p123.x) / 2, (p012.y + p123.y) / 2};
  FlattenCubic(p0, p01, p012, m, tol, out, depth + 1, maxDepth);
  FlattenCubic(m, p123, p23, p3, tol, out, depth + 1, maxDepth);
}

}  // namespace

// A point equal to the last one is dropped, so a shape that begins where the previous one ended
// adds no zero-length joining line.
void PathGeometry::MoveOrLine(PointD p) {
  if (newFigure_ || points.empty()) {
    points.push_back(p);
    types.push_back(PathTypeMove);
    newFigure_ = false;
    return;
  }
  const PointD& last = points.back();
  if (last.x != p.x || last.y != p.y) {
    points.push_back(p);
    types.push_back(PathTypeLine);
  }
}

void PathGeometry::CloseFigure() {
  // The test of newFigure_ keeps a second close, or one right after StartFigure, from marking the
  // earlier figure.
  if (!points.empty() && !newFigure_) types.back() |= PathTypeCloseBit;
  newFigure_ = true;
}

bool PathGeometry::AddLine(PointD p1, PointD p2) {
  if (!IsFinitePoint(p1) || !IsFinitePoint(p2)) return false;
  MoveOrLine(p1);
  // The end point is stored even when it equals p1, so a zero-length line still leaves a segment.
  points.push_back(p2);
  types.push_back(PathTypeLine);
  return true;
}

bool PathGeometry::AddLines(const PointD* pts, int32_t count) {
  if (count <= 0 || !Finite(pts, count)) return false;
  MoveOrLine(pts[0]);
  for (int32_t i = 1; i < count; ++i) {
    points.push_back(pts[i]);
    types.push_back(PathTypeLine);
  }
  return true;
}

bool PathGeometry::AddPolygon(const PointD* pts, int32_t count) {
  if (count <= 0 || !Finite(pts, count)) return false;
  // Raised only after the checks, so a refused polygon does not break off the current figure.
  newFigure_ = true;
  AddLines(pts, count);
  CloseFigure();
  return true;
}

bool PathGeometry::AddBezier(PointD p1, PointD p2, PointD p3, PointD p4) {
  const PointD p[4] = {p1, p2, p3, p4};
  return AddBeziers(p, 4);
}

bool PathGeometry::AddBeziers(const PointD* pts, int32_t count) {
  // One start point plus three per curve: 4, 7 and 10 points are valid, 5 and 6 are not.
  if (count < 4 || (count - 1) % 3 != 0 || !Finite(pts, count)) return false;
  MoveOrLine(pts[0]);
  for (int32_t i = 1; i < count; ++i) {
    points.push_back(pts[i]);
    types.push_back(PathTypeBezier);
  }
  return true;
}

// Expects finite values and a box with no negative size, which the callers ensure. The curves take
// the last stored point as their start, so without connect that point must already be there.
void PathGeometry::ArcBeziers(const RectD& box, double startAngle, double sweepAngle, bool connect) {
  const double rx = box.width / 2, ry = box.height / 2;
  const double cx = box.x + rx, cy = box.y + ry;
  if (sweepAngle > 360) sweepAngle = 360;
  if (sweepAngle < -360) sweepAngle = -360;
  double t0 = PolarToParam(startAngle, rx, ry), t1;
  // A full turn is handled apart because both ends would convert to the same angle and look like
  // no sweep.
  if (std::fabs(sweepAngle) >= 360) {
    t1 = t0 + (sweepAngle > 0 ? 2 * M_PI : -2 * M_PI);
  } else {
    t1 = PolarToParam(startAngle + sweepAngle, rx, ry);
    // Brings the end angle to the correct side of the start. On a circle, start 170 with sweep 20
    // ends at 190, which comes back as -170, and adding a turn restores 190.
    if (sweepAngle > 0) {
      while (t1 < t0) t1 += 2 * M_PI;
      while (t1 - t0 > 2 * M_PI) t1 -= 2 * M_PI;
    } else if (sweepAngle < 0) {
      while (t1 > t0) t1 -= 2 * M_PI;
      while (t0 - t1 > 2 * M_PI) t1 += 2 * M_PI;
    } else {
      t1 = t0;
    }
  }
  auto at = [&](double t) { return PointD{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
  const PointD start = at(t0);
  if (connect) MoveOrLine(start);
  const double total = t1 - t0;
  // Each curve covers a quarter turn at most. The small subtraction keeps rounding from turning a
  // full circle's 4 pieces into 5, and a zero sweep still yields one curve.
  const int segs = std::max(1, int(std::ceil(std::fabs(total) / (M_PI / 2) - 1e-9)));
  const double step = total / segs;
  // Control point distance along the tangent, relative to the radius: about 0.5523 for a quarter
  // turn. A negative sweep makes it negative, which points the tangents the other way.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < segs; ++i) {
    const double a0 = t0 + i * step, a1 = a0 + step;
    const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
    points.push_back({cx + rx * (c0 - k * s0), cy + ry * (s0 + k * c0)});
    points.push_back({cx + rx * (c1 + k * s1), cy + ry * (s1 - k * c1)});
    points.push_back({cx + rx * c1, cy + ry * s1});
    types.insert(types.end(), 3, PathTypeBezier);
  }
}

// Keeps the covered area while making sizes positive: x 10 with width -4 becomes x 6 with width 4.
static RectD Normalized(const RectD& r) {
  RectD n = r;
  if (n.width < 0) { n.x += n.width; n.width = -n.width; }
  if (n.height < 0) { n.y += n.height; n.height = -n.height; }
  return n;
}

bool PathGeometry::AddArc(const RectD& box, double startAngle, double sweepAngle) {
  if (!IsFiniteRect(box) || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return false;
  ArcBeziers(Normalized(box), startAngle, sweepAngle, true);
  return true;
}

bool PathGeometry::AddPie(const RectD& box, double startAngle, double sweepAngle) {
  if (!IsFiniteRect(box) || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return false;
  const RectD n = Normalized(box);
  newFigure_ = true;
  // Starting at the centre makes ArcBeziers draw the first straight side as its joining line, and
  // CloseFigure supplies the second.
  MoveOrLine({n.x + n.width / 2, n.y + n.height / 2});
  ArcBeziers(n, startAngle, sweepAngle, true);
  CloseFigure();
  return true;
}

bool PathGeometry::AddEllipse(const RectD& box) {
  if (!IsFiniteRect(box)) return false;
  newFigure_ = true;
  ArcBeziers(Normalized(box), 0, 360, true);
  CloseFigure();
  return true;
}

// Stores four points even at zero width or height. Negative sizes are kept as given, and a single
// negative one reverses the direction of the outline.
bool PathGeometry::AddRectangle(const RectD& r) {
  if (!IsFiniteRect(r)) return false;
  const PointD p[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height},
                       {r.x, r.y + r.height}};
  newFigure_ = true;
  points.insert(points.end(), p, p + 4);
  types.push_back(PathTypeMove);
  types.push_back(PathTypeLine);
  types.push_back(PathTypeLine);
  types.push_back(PathTypeLine | PathTypeCloseBit);
  newFigure_ = true;
  return true;
}

bool PathGeometry::AddRoundedRectangle(const RectD& r0, double cw, double ch) {
  if (!IsFiniteRect(r0) || !std::isfinite(cw) || !std::isfinite(ch)) return false;
  const RectD r = Normalized(r0);
  // The corner sizes are full ellipse widths and heights, not radii: 10 gives a radius of 5.
  // Limiting them to the box keeps opposite corners from overlapping.
  cw = std::min(std::fabs(cw), r.width);
  ch = std::min(std::fabs(ch), r.height);
  if (cw <= 0 || ch <= 0) return AddRectangle(r);
  newFigure_ = true;
  // The straight edges come from the joins between consecutive arcs, so the corners must be added
  // in this order around the box.
  ArcBeziers({r.x + r.width - cw, r.y, cw, ch}, 270, 90, true);
  ArcBeziers({r.x + r.width - cw, r.y + r.height - ch, cw, ch}, 0, 90, true);
  ArcBeziers({r.x, r.y + r.height - ch, cw, ch}, 90, 90, true);
  ArcBeziers({r.x, r.y, cw, ch}, 180, 90, true);
  CloseFigure();
  return true;
}

bool PathGeometry::AddPoints(const PointD* pts, const int32_t* ts, int32_t count) {
  if (count <= 0 || !pts || !ts || !Finite(pts, count)) return false;
  // Check the whole run first so a malformed run adds nothing: a curve needs
  // an open figure and two more curve points.
  bool open = !(newFigure_ || points.empty());
  for (int32_t i = 0; i < count; ++i) {
    const int32_t t = ts[i];
    if (IsStart(t)) {
      open = t != 7;
    } else if (IsBezier(t)) {
      // A curve must bring all three of its points, and only the third may end the figure. On an
      // empty path, 6, 4, 4, 5 passes, while a run that begins with 4 is refused.
      if (!open || i + 2 >= count || !IsBezier(ts[i + 1]) || !IsBezier(ts[i + 2])) return false;
      i += 2;
      open = !IsClose(ts[i]);
    } else {
      open = !IsClose(t);
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    const int32_t t = ts[i];
    if (IsStart(t) || newFigure_ || points.empty()) {
      if (IsBezier(t)) return false;  // unreachable after the check above
      newFigure_ = false;
      points.push_back(pts[i]);
      // A line type with no open figure becomes a start here: 2 is stored as 6, and the next line
      // adds the close bit for a 3.
      types.push_back(t == 7 ? (PathTypeMove | PathTypeCloseBit) : PathTypeMove);
      if (!IsStart(t) && IsClose(t)) types.back() |= PathTypeCloseBit;
    } else if (IsBezier(t)) {
      for (int k = 0; k < 3; ++k) {
        points.push_back(pts[i + k]);
        types.push_back(PathTypeBezier);
      }
      i += 2;
      // Only the third point's close bit is kept, since a mark inside a curve would make Figures
      // cut it apart.
      if (IsClose(ts[i])) types.back() |= PathTypeCloseBit;
    } else {
      points.push_back(pts[i]);
      types.push_back(IsClose(t) ? (PathTypeLine | PathTypeCloseBit) : PathTypeLine);
    }
    if (IsClose(types.back())) newFigure_ = true;
  }
  return true;
}

void PathGeometry::Append(const PathGeometry& o) {
  if (o.points.empty()) return;
  points.insert(points.end(), o.points.begin(), o.points.end());
  types.insert(types.end(), o.types.begin(), o.types.end());
  // Keeps later segments from joining the last appended figure, even if that one was open. The
  // fill mode of the other path is not taken over.
  newFigure_ = true;
}

void PathGeometry::Transform(const Affine& m) {
  // Moving the control points moves the curves exactly, so nothing needs flattening first.
  for (PointD& p : points) p = m.Apply(p);
}

// Discards what out held before. Types 6, 2, 3, 6, 2 give the ranges 0 to 3, closed, and 3 to 5,
// open.
void PathGeometry::Figures(std::vector<Figure>& out) const {
  out.clear();
  size_t i = 0;
  const size_t n = points.size();
  while (i < n) {
    size_t j = i + 1;
    while (j < n && !IsStart(types[j])) {
      if (IsClose(types[j])) { ++j; break; }
      ++j;
    }
    // A close bit on the last point before j.
    const bool closed = IsClose(types[j - 1]) || (j - 1 == i && types[i] == 7);
    out.push_back({i, j, closed});
    i = j;
  }
}

// Points are transformed before they are split, so the tolerance applies to the result at any
// scale. Polygons are added after those already in out, one per figure and in the same order.
void PathGeometry::Flatten(const Affine& m, double tol, std::vector<Polygon>& out, int maxDepth) const {
  std::vector<Figure> figs;
  Figures(figs);
  for (const Figure& f : figs) {
    Polygon poly;
    poly.push_back(m.Apply(points[f.begin]));
    for (size_t k = f.begin + 1; k < f.end; ++k) {
      // A curve cut short by the end of its figure is not read past that end. Its remaining points
      // become line corners.
      if (IsBezier(types[k]) && k + 2 < f.end) {
        FlattenCubic(poly.back(), m.Apply(points[k]), m.Apply(points[k + 1]), m.Apply(points[k + 2]),
                     tol, poly, 0, maxDepth);
        k += 2;
      } else {
        poly.push_back(m.Apply(points[k]));
      }
    }
    out.push_back(std::move(poly));
  }
}

void PathGeometry::FlattenInPlace(double tol) {
  std::vector<Figure> figs;
  Figures(figs);
  std::vector<Polygon> polys;
  Flatten(Affine(), tol, polys);
  std::vector<PointD> np;
  std::vector<int32_t> nt;
  for (size_t f = 0; f < polys.size(); ++f) {
    for (size_t k = 0; k < polys[f].size(); ++k) {
      np.push_back(polys[f][k]);
      nt.push_back(k == 0 ? PathTypeMove : PathTypeLine);
    }
    // Polygon f matches figure f because polys started empty. Each polygon has at least its start
    // point, so the last type belongs to this figure.
    if (figs[f].closed) nt.back() |= PathTypeCloseBit;
  }
  points.swap(np);
  types.swap(nt);
  newFigure_ = true;
}

// A curve stays within the hull of its control points, so the box may be larger than the drawn
// shape but does not cut it off. On an empty path, out is left untouched.
bool PathGeometry::Bounds(const Affine& m, RectD& out) const {
  if (points.empty()) return false;
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const PointD& p0 : points) {
    const PointD p = m.Apply(p0);
    x0 = std::min(x0, p.x); y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x); y1 = std::max(y1, p.y);
  }
  out = {x0, y0, x1 - x0, y1 - y0};
  return true;
}

}  // namespace vkdrw
