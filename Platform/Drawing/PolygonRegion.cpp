/*
 * Keeps an area either as a flag for the unbounded plane or as closed integer contours, and leaves
 * the boolean work to Clipper. Coordinates are multiplied by 256 on the way in and divided again
 * on the way out. Contours from paths, boolean operations and transforms come out of a Clipper
 * run, which gives outers and holes opposite directions; Contains and the nonzero fills in Combine
 * depend on that.
 */
#include "PolygonRegion.h"

#include <clipper.hpp>

#include <algorithm>
#include <climits>
#include <cmath>

namespace vkdrw {

namespace {

// A power of two, so dividing by it is exact in a double: 1.3 is stored as 333 and reads back as
// 1.30078125.
constexpr double kScale = 256.0;
// Far beyond any raster target, well inside Clipper's 62-bit range.
constexpr double kHuge = 1e12;

// Clamping comes before scaling, so the largest magnitude is 1e12 * 256 = 2.56e14 and the
// conversion to long long cannot overflow.
long long ToInt(double v) {
  if (v > kHuge) v = kHuge;
  if (v < -kHuge) v = -kHuge;
  return (long long)std::llround(v * kScale);
}

ClipperLib::Paths ToClipper(const std::vector<std::vector<PolygonRegion::IntPoint>>& polys) {
  ClipperLib::Paths out;
  out.reserve(polys.size());
  for (const auto& p : polys) {
    ClipperLib::Path cp;
    cp.reserve(p.size());
    for (const auto& q : p) cp.push_back({q.x, q.y});
    out.push_back(std::move(cp));
  }
  return out;
}

std::vector<std::vector<PolygonRegion::IntPoint>> FromClipper(const ClipperLib::Paths& paths) {
  std::vector<std::vector<PolygonRegion::IntPoint>> out;
  for (const auto& cp : paths) {
    // Fewer than three points enclose nothing. Dropping them keeps an empty list equal to an empty
    // region, which IsEmpty tests.
    if (cp.size() < 3) continue;
    std::vector<PolygonRegion::IntPoint> p;
    p.reserve(cp.size());
    for (const auto& q : cp) p.push_back({q.X, q.Y});
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

PolygonRegion PolygonRegion::Infinite() {
  PolygonRegion r;
  r.infinite_ = true;
  return r;
}

PolygonRegion PolygonRegion::FromRect(const RectD& r0) {
  PolygonRegion r;
  RectD n = r0;
  // A negative size extends to the left or upwards: x 10 with width -4 becomes x 6 with width 4.
  if (n.width < 0) { n.x += n.width; n.width = -n.width; }
  if (n.height < 0) { n.y += n.height; n.height = -n.height; }
  // A rectangle without area yields the empty region, not the infinite one.
  if (!IsFiniteRect(n) || n.width <= 0 || n.height <= 0) return r;
  r.polys_.push_back({{ToInt(n.x), ToInt(n.y)}, {ToInt(n.x + n.width), ToInt(n.y)},
                      {ToInt(n.x + n.width), ToInt(n.y + n.height)}, {ToInt(n.x), ToInt(n.y + n.height)}});
  return r;
}

PolygonRegion PolygonRegion::FromPath(const PathGeometry& path, const Affine& m, double tol) {
  PolygonRegion r;
  std::vector<Polygon> polys;
  path.Flatten(m, tol, polys);
  ClipperLib::Paths in;
  for (const Polygon& p : polys) {
    if (p.size() < 3) continue;
    ClipperLib::Path cp;
    for (const PointD& q : p) {
      // One non-finite point discards the whole path: r is still empty here.
      if (!IsFinitePoint(q)) return r;
      cp.push_back({ToInt(q.x), ToInt(q.y)});
    }
    in.push_back(std::move(cp));
  }
  if (in.empty()) return r;
  // Normalise overlaps and self-intersections under the path's fill rule.
  ClipperLib::Paths out;
  ClipperLib::Clipper c;
  c.AddPaths(in, ClipperLib::ptSubject, true);
  // Only the first fill type has an effect, as no clip paths are added. With two nested figures
  // running the same way, even-odd leaves a hole and nonzero swallows the inner one.
  c.Execute(ClipperLib::ctUnion, out,
            path.fillMode == FillWinding ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd,
            ClipperLib::pftNonZero);
  r.polys_ = FromClipper(out);
  return r;
}

bool PolygonRegion::IsRect(RectD& r) const {
  if (infinite_ || polys_.size() != 1 || polys_[0].size() != 4) return false;
  const auto& p = polys_[0];
  long long xs[4], ys[4];
  for (int i = 0; i < 4; ++i) { xs[i] = p[i].x; ys[i] = p[i].y; }
  for (int i = 0; i < 4; ++i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % 4];
    // An edge must keep its x or its y; one slanted edge disqualifies the polygon. r is written
    // only on success.
    if (a.x != b.x && a.y != b.y) return false;
  }
  const long long x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const long long y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  r = {x0 / kScale, y0 / kScale, (x1 - x0) / kScale, (y1 - y0) / kScale};
  return true;
}

bool PolygonRegion::Bounds(RectD& r) const {
  if (infinite_) {
    // Spans -1e12 to 1e12, so a caller can intersect with it as with any other bounds.
    r = {-kHuge, -kHuge, 2 * kHuge, 2 * kHuge};
    return true;
  }
  // False means there is nothing to bound, and r stays as it was.
  if (polys_.empty()) return false;
  long long x0 = LLONG_MAX, y0 = LLONG_MAX, x1 = LLONG_MIN, y1 = LLONG_MIN;
  for (const auto& p : polys_)
    for (const auto& q : p) {
      x0 = std::min(x0, q.x); y0 = std::min(y0, q.y);
      x1 = std::max(x1, q.x); y1 = std::max(y1, q.y);
    }
  r = {x0 / kScale, y0 / kScale, (x1 - x0) / kScale, (y1 - y0) / kScale};
  return true;
}

bool PolygonRegion::Contains(double x, double y) const {
  if (infinite_) return true;
  const ClipperLib::IntPoint pt(ToInt(x), ToInt(y));
  int winding = 0;
  for (const auto& p : polys_) {
    ClipperLib::Path cp;
    for (const auto& q : p) cp.push_back({q.x, q.y});
    const int in = ClipperLib::PointInPolygon(pt, cp);
    // A point on a contour counts as inside, even on the rim of a hole.
    if (in == -1) return true;  // on the outline
    // An outer adds 1 and a hole takes 1 away, so a point within a hole sums to 1 - 1 = 0 and lies
    // outside.
    if (in == 1) winding += ClipperLib::Orientation(cp) ? 1 : -1;
  }
  return winding != 0;
}

bool PolygonRegion::Combine(const PolygonRegion& o, int32_t mode) {
  switch (mode) {
    case CombineReplace:
      *this = o;
      return true;
    case CombineIntersect:
      if (o.infinite_) return true;
      if (infinite_) { *this = o; return true; }
      break;
    case CombineUnion:
      if (infinite_ || o.IsEmpty()) return true;
      if (o.infinite_) { *this = o; return true; }
      break;
    case CombineXor:
    case CombineExclude:
      // An unbounded left side is not short-cut here and goes through Clipper below.
      if (o.IsEmpty()) return true;
      break;
    default:
      return false;
  }
  // Unbounded operands become a huge rectangle; results stay finite.
  auto operand = [](const PolygonRegion& r) {
    // Runs from -5e11 to 5e11 on both axes, within the limit at which ToInt clamps.
    return r.infinite_ ? ToClipper(FromRect({-kHuge / 2, -kHuge / 2, kHuge, kHuge}).polys_)
                       : ToClipper(r.polys_);
  };
  ClipperLib::Clipper c;
  c.AddPaths(operand(*this), ClipperLib::ptSubject, true);
  c.AddPaths(operand(o), ClipperLib::ptClip, true);
  ClipperLib::ClipType type = ClipperLib::ctIntersection;
  if (mode == CombineUnion) type = ClipperLib::ctUnion;
  if (mode == CombineXor) type = ClipperLib::ctXor;
  if (mode == CombineExclude) type = ClipperLib::ctDifference;
  ClipperLib::Paths out;
  c.Execute(type, out, ClipperLib::pftNonZero, ClipperLib::pftNonZero);
  infinite_ = false;
  // Assigned only after both operands were copied into Clipper, so a region can be combined with
  // itself.
  polys_ = FromClipper(out);
  return true;
}

void PolygonRegion::Transform(const Affine& m) {
  if (infinite_) return;
  for (auto& p : polys_)
    for (auto& q : p) {
      const PointD r = m.Apply({q.x / kScale, q.y / kScale});
      q = {ToInt(r.x), ToInt(r.y)};
    }
  // A mirror flips orientation; renormalise so holes stay holes.
  ClipperLib::Paths out;
  ClipperLib::Clipper c;
  c.AddPaths(ToClipper(polys_), ClipperLib::ptSubject, true);
  // Even-odd ignores direction, so reversed contours still cover the same area, and the union
  // writes them back with outers positive.
  c.Execute(ClipperLib::ctUnion, out, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
  polys_ = FromClipper(out);
}

// An infinite region has no contours and gives an empty list, as an empty one does; test
// IsInfinite first.
std::vector<Polygon> PolygonRegion::Polygons() const {
  std::vector<Polygon> out;
  for (const auto& p : polys_) {
    Polygon q;
    q.reserve(p.size());
    for (const auto& v : p) q.push_back({v.x / kScale, v.y / kScale});
    out.push_back(std::move(q));
  }
  return out;
}

void PolygonRegion::ToPath(PathGeometry& out) const {
  out.Clear();
  // With alternate fill the holes stay open whatever direction their figures run.
  out.fillMode = FillAlternate;
  for (const Polygon& p : Polygons()) out.AddPolygon(p.data(), int32_t(p.size()));
}

}  // namespace vkdrw
