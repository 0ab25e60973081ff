/*
 * Turns the path interface's calls into changes of one PathGeometry and answers questions about
 * its shape. Done turns the geometry's bool into a status, and overloads taking points or
 * rectangles forward to those taking coordinates. Bounds, hit tests and the combining modes other
 * than replace work on flattened polygons, so curves count there as short lines within a
 * tolerance. The inside test and combining also scale the path onto an integer grid with
 * GridScale, and combining scales its result back.
 */
#include "GraphicsPathImpl.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Guard.h"
#include "PolygonRegion.h"
#include "TextDrawing.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

int32_t Done(bool ok) { return ok ? 1 : VK_ERR_INVALID_PARAMETER; }

// Flattening tolerance for region work in path units: fine relative to the
// path's size, whatever unit the caller works in.
double Tolerance(const PathGeometry& g) {
  RectD b{};
  if (!g.Bounds(Affine(), b)) return 0.01;
  const double extent = std::max(b.width, b.height);
  // A path 200 wide gets 0.02; the lower limit keeps a tiny or zero extent from asking for endless
  // subdivision.
  return std::max(extent * 1e-4, 1e-6);
}

// Scale that maps the path into Clipper's integer grid with ample precision.
double GridScale(const PathGeometry& a, const PathGeometry* b) {
  RectD r{};
  // The farthest coordinate from the origin counts, not the width, because the grid must hold
  // positions as well as sizes.
  double extent = 0;
  if (a.Bounds(Affine(), r)) extent = std::max({extent, std::fabs(r.x), std::fabs(r.y), std::fabs(r.x + r.width), std::fabs(r.y + r.height)});
  if (b && b->Bounds(Affine(), r)) extent = std::max({extent, std::fabs(r.x), std::fabs(r.y), std::fabs(r.x + r.width), std::fabs(r.y + r.height)});
  if (!(extent > 0) || !std::isfinite(extent)) return 1.0;
  // Puts the farthest coordinate at about 1e6: an extent of 500 gives a scale of 2000. The cap at
  // 1e9 takes over for extents below 0.001.
  return std::min(1e6 / extent, 1e9);
}

}  // namespace

int32_t GraphicsPathImpl::Slot5() {
  geometry.StartFigure();
  return 1;
}

int32_t GraphicsPathImpl::Slot6() {
  geometry.CloseFigure();
  return 1;
}

int32_t GraphicsPathImpl::Slot7(int32_t mode) {
  if (mode != FillAlternate && mode != FillWinding) return VK_ERR_INVALID_PARAMETER;
  geometry.fillMode = mode;
  return 1;
}

int32_t GraphicsPathImpl::AddLine(double x1, double y1, double x2, double y2) {
  return Guard([&]() -> int32_t {
    return Done(geometry.AddLine({x1, y1}, {x2, y2}));
  });
}

int32_t GraphicsPathImpl::AddLinePoints(const PointD* p1, const PointD* p2) {
  if (!p1 || !p2) return VK_ERR_INVALID_PARAMETER;
  return AddLine(p1->x, p1->y, p2->x, p2->y);
}

int32_t GraphicsPathImpl::AddArc(double x, double y, double w, double h, double start, double sweep) {
  return Guard([&]() -> int32_t {
    return Done(geometry.AddArc({x, y, w, h}, start, sweep));
  });
}

int32_t GraphicsPathImpl::AddArcRect(const RectD* r, double start, double sweep) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return AddArc(r->x, r->y, r->width, r->height, start, sweep);
}

int32_t GraphicsPathImpl::Slot12(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                 double y4) {
  return Guard([&]() -> int32_t {
    return Done(geometry.AddBezier({x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}));
  });
}

// In these three the null test comes first, so the geometry is not called with a null array, and
// null is an error even when n is 0.
int32_t GraphicsPathImpl::Slot13(const PointD* p, int32_t n) { return Done(p && geometry.AddLines(p, n)); }
int32_t GraphicsPathImpl::Slot14(const PointD* p, int32_t n) { return Done(p && geometry.AddPolygon(p, n)); }
int32_t GraphicsPathImpl::Slot15(const PointD* p, int32_t n) { return Done(p && geometry.AddBeziers(p, n)); }

int32_t GraphicsPathImpl::Slot16(double x, double y, double w, double h) {
  return Guard([&]() -> int32_t {
    return Guard([&]() -> int32_t {
      return Guard([&]() -> int32_t {
        return Guard([&]() -> int32_t {
          return Done(geometry.AddEllipse({x, y, w, h}));
        });
      });
    });
  });
}

int32_t GraphicsPathImpl::Slot17(const RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return Slot16(r->x, r->y, r->width, r->height);
}

int32_t GraphicsPathImpl::AddRectangle(double x, double y, double w, double h) {
  return Guard([&]() -> int32_t {
    return Done(geometry.AddRectangle({x, y, w, h}));
  });
}

int32_t GraphicsPathImpl::AddRectangleRect(const RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return AddRectangle(r->x, r->y, r->width, r->height);
}

namespace {

template <class Char>
int32_t AddStringOutline(Engine* e, const Char* text, int32_t length, Font* font, const PointD* origin,
                  const RectD* layout, StringFormat* format, PathGeometry& geometry) {
  return Guard([&]() -> int32_t {
    DecodedText t;
    // The callers below pass either origin or layout and null for the other; with both null there
    // is no place for the text. Wide and narrow strings meet here, as both decode to DecodedText.
    if ((!origin && !layout) || !Decode(text, length, t)) return VK_ERR_INVALID_PARAMETER;
    return AddTextOutline(e, t, font, origin, layout, format, geometry);
  });
}

}  // namespace

int32_t GraphicsPathImpl::Slot20(Engine* e, const wchar_t* text, int32_t length, Font* font,
                                 const PointD* origin, StringFormat* format) {
  return AddStringOutline(e, text, length, font, origin, nullptr, format, geometry);
}

int32_t GraphicsPathImpl::Slot21(Engine* e, const char* text, int32_t length, Font* font,
                                 const PointD* origin, StringFormat* format) {
  return AddStringOutline(e, text, length, font, origin, nullptr, format, geometry);
}

int32_t GraphicsPathImpl::Slot22(Engine* e, const wchar_t* text, int32_t length, Font* font,
                                 const RectD* layout, StringFormat* format) {
  return AddStringOutline(e, text, length, font, nullptr, layout, format, geometry);
}

int32_t GraphicsPathImpl::Slot23(Engine* e, const char* text, int32_t length, Font* font,
                                 const RectD* layout, StringFormat* format) {
  return AddStringOutline(e, text, length, font, nullptr, layout, format, geometry);
}

int32_t GraphicsPathImpl::AddPoints(const PointD* points, const int32_t* types, int32_t count) {
  return Guard([&]() -> int32_t {
    if (!points || !types || count < 0) return VK_ERR_INVALID_PARAMETER;
    // A count of 0 succeeds without a change, but null arrays are refused before that even then.
    if (count == 0) return 1;
    return Done(geometry.AddPoints(points, types, count));
  });
}

int32_t GraphicsPathImpl::AddPathData(PathData* data) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  const int32_t count = data->GetCount();
  const int32_t* types = data->GetTypes();
  const PointD* points = data->GetPoints();
  return AddPoints(points, types, count);
}

int32_t GraphicsPathImpl::GetPathData(PathData** out) {
  return Guard([&]() -> int32_t {
    if (!out) return VK_ERR_INVALID_PARAMETER;
    // out is written only once the data is filled in, so on failure the caller's pointer keeps its
    // value; nothrow gives a lack of memory its own status.
    auto* data = new (std::nothrow) PathDataImpl;
    if (!data) return VK_ERR_NO_MEMORY;
    data->points = geometry.points;
    data->types = geometry.types;
    *out = data;
    return 1;
  });
}

int32_t GraphicsPathImpl::Slot27(RectD* bounds, const Matrix* matrix, Pen* pen) {
  return Guard([&]() -> int32_t {
    if (!bounds) return VK_ERR_INVALID_PARAMETER;
    const Affine m = matrix ? Affine::FromMatrix(*matrix) : Affine();
    if (!m.IsFinite()) return VK_ERR_INVALID_PARAMETER;
    std::vector<Polygon> polys;
    // The tolerance grows with the matrix: a scale of 5 gives 0.05, while scales below 1 keep
    // 0.01.
    geometry.Flatten(m, 0.01 * std::max(1.0, m.MaxScale()), polys);
    // Inverted limits mean that no point has been seen, so x0 > x1 below is the test for an empty
    // path.
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Polygon& p : polys)
      for (const PointD& q : p) {
        x0 = std::min(x0, q.x); y0 = std::min(y0, q.y);
        x1 = std::max(x1, q.x); y1 = std::max(y1, q.y);
      }
    if (x0 > x1) {
      *bounds = {0, 0, 0, 0};
      return 1;
    }
    if (pen) {
      // Half the pen width in output units goes on each side: width 4 at scale 3 adds 6. The
      // largest scale serves both axes, so under uneven scaling the box can be larger than needed.
      const double half = std::max(pen->GetWidth(), 0.0) * m.MaxScale() / 2;
      x0 -= half; y0 -= half; x1 += half; y1 += half;
    }
    *bounds = {x0, y0, x1 - x0, y1 - y0};
    return 1;
  });
}

int32_t GraphicsPathImpl::Slot28(double x, double y) {
  return Guard([&]() -> int32_t {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    const double s = GridScale(geometry, nullptr);
    // Point, path and tolerance are all scaled by s, so the tolerance keeps its size in path
    // units.
    const PolygonRegion r = PolygonRegion::FromPath(geometry, Affine::Scale(s, s), Tolerance(geometry) * s);
    return r.Contains(x * s, y * s) ? 1 : 0;
  });
}

int32_t GraphicsPathImpl::Slot29(Pen* pen, double x, double y) {
  return Guard([&]() -> int32_t {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    // A pen thinner than 1, or none, is tested as 1 wide, so a hit reaches at least 0.5 from the
    // line.
    const double half = std::max(pen ? pen->GetWidth() : 1.0, 1.0) / 2;
    std::vector<Polygon> polys;
    std::vector<PathGeometry::Figure> figs;
    geometry.Figures(figs);
    // figs and polys are walked by the same index, so Figures and Flatten must give the same
    // figures in the same order.
    geometry.Flatten(Affine(), Tolerance(geometry), polys);
    for (size_t f = 0; f < polys.size(); ++f) {
      const Polygon& p = polys[f];
      // An open figure has one segment fewer than points; a closed one also joins last to first
      // through the modulo. The size test in the loop keeps out figures of fewer than two points,
      // where the subtraction could wrap.
      const size_t segs = figs[f].closed ? p.size() : p.size() - 1;
      for (size_t i = 0; i < segs && p.size() > 1; ++i) {
        const PointD a = p[i], b = p[(i + 1) % p.size()];
        const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
        // t is where the perpendicular from the point meets the line, 0 at a and 1 at b; clamping
        // picks the nearer end beyond them. From (0,0) to (10,0), the point (12,1) gives 1.2, cut
        // to 1, and a distance of about 2.24. A segment of no length uses a.
        double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
        t = std::min(1.0, std::max(0.0, t));
        if (std::hypot(a.x + t * dx - x, a.y + t * dy - y) <= half) return 1;
      }
    }
    return 0;
  });
}

int32_t GraphicsPathImpl::CombinePath(Engine* engine, GraphicsPath* other, int32_t mode) {
  return Guard([&]() -> int32_t {
    if (mode < CombineReplace || mode > CombineExclude) return VK_ERR_INVALID_PARAMETER;
    auto* o = dynamic_cast<GraphicsPathImpl*>(other);
    if (other && !o) {
      // Another implementation: read its outline through the interface.
      PathData* data = nullptr;
      GraphicsPathImpl copy;
      if (other->GetPathData(&data) > 0 && data) {
        copy.AddPathData(data);
        copy.geometry.fillMode = other->GetFillMode();
        if (engine) engine->DisposeObject(data);
        else delete data;
      }
      // The copy is of this class, so the second call passes the cast and does not come back here.
      // The engine was needed only to release data.
      return CombinePath(nullptr, &copy, mode);
    }
    if (mode == CombineReplace) {
      // A copy keeps the outline exactly, curves included.
      PathGeometry copy;
      if (o) copy = o->geometry;
      geometry = std::move(copy);
      // Points added later begin a new figure instead of joining the last one copied.
      geometry.StartFigure();
      return 1;
    }
    const PathGeometry empty;
    const PathGeometry& b = o ? o->geometry : empty;
    // Both shapes need the same scale, or their coordinates would not match on the grid, so it is
    // taken from whichever reaches farther out.
    const double s = GridScale(geometry, &b);
    const Affine toGrid = Affine::Scale(s, s);
    PolygonRegion region = PolygonRegion::FromPath(geometry, toGrid, Tolerance(geometry) * s);
    const PolygonRegion with = PolygonRegion::FromPath(b, toGrid, Tolerance(b) * s);
    region.Combine(with, mode);
    // Back from the grid without a second rounding.
    geometry.Clear();
    geometry.fillMode = FillAlternate;
    for (Polygon& p : region.Polygons()) {
      // Dividing by the same s brings the points back to path units. The result holds straight
      // lines only, even where neither outline was cut.
      for (PointD& q : p) q = {q.x / s, q.y / s};
      geometry.AddPolygon(p.data(), int32_t(p.size()));
    }
    geometry.StartFigure();
    return 1;
  });
}

int32_t GraphicsPath::Flatten(const Matrix* matrix, double flatness) {
  return Guard([&]() -> int32_t {
    // Defined on the interface itself, so the object may be another implementation; that is
    // answered as not available.
    auto* path = dynamic_cast<GraphicsPathImpl*>(this);
    if (!path) return VK_ERR_NOT_AVAILABLE;
    const Affine m = matrix ? Affine::FromMatrix(*matrix) : Affine();
    if (!m.IsInvertible() || !std::isfinite(flatness)) return VK_ERR_INVALID_PARAMETER;
    if (flatness <= 0) flatness = 0.25;
    // The matrix goes first, so flatness is measured in transformed units.
    path->geometry.Transform(m);
    path->geometry.FlattenInPlace(flatness);
    return 1;
  });
}

}  // namespace vkdrw
