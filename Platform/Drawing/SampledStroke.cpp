// Solid strokes without antialiasing drawn without Cairo: the stroke's
// pieces (a quadrilateral per segment, a miter or bevel wedge per join)
// sampled at pixel centres, the outline and the sampling Cairo's
// whole-pixel scan conversion uses. A polyline then costs a few spans per
// row instead of a Cairo context, a stroker and a scan converter per call.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DrawEngine.h"

namespace vkdrw {

namespace {

// Cairo keeps device coordinates in 24.8 fixed point, rounded as its
// conversion rounds (to nearest, ties to even, by the same magic number).
double Fixed(double v) {
  constexpr double kMagic = 6755399441055744.0;  // 1.5 * 2^52
  return ((v * 256 + kMagic) - kMagic) / 256;
}

// ceil for the mask's coordinates (well inside int32_t), without a call.
int32_t CeilInt(double v) {
  const int32_t i = static_cast<int32_t>(v);
  return i + (static_cast<double>(i) < v ? 1 : 0);
}
PointD Fixed(const PointD& p) { return {Fixed(p.x), Fixed(p.y)}; }

// An edge's rows [y0, y1) and its x at a row's centre yc: x0 + yc * dxdy,
// from its upper end whichever way it runs.
struct Edge {
  double y0, y1, x0, dxdy;
  static Edge Between(const PointD& a, const PointD& b) {
    const PointD& top = a.y < b.y ? a : b;
    const PointD& bottom = a.y < b.y ? b : a;
    const double dxdy = (bottom.x - top.x) / (bottom.y - top.y);
    return {top.y, bottom.y, top.x - top.y * dxdy, dxdy};
  }
};

// The rows [r0, r1) of a grid whose pixel (0, 0) starts at (ox, oy) whose
// centres lie in [ymin, ymax), within [rowLo, rowHi).
void RowsOf(double ymin, double ymax, double oy, int32_t rowLo, int32_t rowHi, int32_t& r0, int32_t& r1) {
  r0 = std::max<int32_t>(rowLo, CeilInt(ymin - oy - 0.5));
  r1 = std::min<int32_t>(rowHi, CeilInt(ymax - oy - 0.5));
}

template <class Sink>
inline __attribute__((always_inline)) void SpanOf(double xl, double xr, double ox, int32_t r, int32_t colLo, int32_t colHi, Sink& sink) {
  if (!(xr > xl)) return;
  const int32_t c0 = std::max<int32_t>(colLo, CeilInt(xl - ox - 0.5));
  const int32_t c1 = std::min<int32_t>(colHi, CeilInt(xr - ox - 0.5));
  if (c1 > c0) sink(r, c0, c1);
}

// Any polygon: a row's span runs from the leftmost to the rightmost x of
// the edges across its centre.
template <class Sink>
void SampleAnyPiece(const SampledPiece& piece, double ox, double oy, int32_t rowLo, int32_t rowHi, int32_t colLo,
                    int32_t colHi, Sink& sink) {
  Edge edges[4];
  int ne = 0;
  double ymin = piece.p[0].y, ymax = ymin;
  for (int i = 0; i < piece.count; ++i) {
    const PointD& a = piece.p[i];
    const PointD& b = piece.p[i + 1 == piece.count ? 0 : i + 1];
    ymin = std::min(ymin, a.y);
    ymax = std::max(ymax, a.y);
    if (a.y != b.y) edges[ne++] = Edge::Between(a, b);
  }
  int32_t r0, r1;
  RowsOf(ymin, ymax, oy, rowLo, rowHi, r0, r1);
  for (int32_t r = r0; r < r1; ++r) {
    const double yc = oy + r + 0.5;
    double xl = 1e300, xr = -1e300;
    for (int i = 0; i < ne; ++i) {
      const Edge& e = edges[i];
      if (yc < e.y0 || yc >= e.y1) continue;
      const double x = e.x0 + yc * e.dxdy;
      xl = std::min(xl, x);
      xr = std::max(xr, x);
    }
    SpanOf(xl, xr, ox, r, colLo, colHi, sink);
  }
}

// Hands sink(row, c0, c1) the pixels [c0, c1) of each row whose centres lie
// in the piece, rows [rowLo, rowHi) and columns [colLo, colHi) of a grid
// whose pixel (0, 0) starts at (ox, oy); a centre on a top or left edge is
// inside, on a bottom or right one outside, so pieces sharing an edge leave
// no gap and the union is exact. A piece whose two sides from its top to
// its bottom vertex both run downwards (every convex one) is walked side by
// side, one edge of each across a row: the spans SampleAnyPiece gives,
// without testing every edge on every row.
template <class Sink>
void SampleConvex(const SampledPiece& piece, double ox, double oy, int32_t rowLo, int32_t rowHi, int32_t colLo,
                  int32_t colHi, Sink&& sink) {
  const int n = piece.count;
  const PointD* p = piece.p;
  int top = 0, bottom = 0;
  for (int i = 1; i < n; ++i) {
    if (p[i].y < p[top].y) top = i;
    if (p[i].y > p[bottom].y) bottom = i;
  }
  Edge sides[2][4];
  int count[2] = {0, 0};
  for (int side = 0; side < 2; ++side) {
    for (int k = top; k != bottom;) {
      const int next = side == 0 ? (k + 1 == n ? 0 : k + 1) : (k == 0 ? n - 1 : k - 1);
      if (p[next].y < p[k].y) return SampleAnyPiece(piece, ox, oy, rowLo, rowHi, colLo, colHi, sink);
      if (p[next].y != p[k].y) sides[side][count[side]++] = Edge::Between(p[k], p[next]);
      k = next;
    }
  }
  if (count[0] == 0 || count[1] == 0) return;  // no height
  int32_t r0, r1;
  RowsOf(p[top].y, p[bottom].y, oy, rowLo, rowHi, r0, r1);
  int a = 0, b = 0;
  for (int32_t r = r0; r < r1; ++r) {
    const double yc = oy + r + 0.5;
    while (a + 1 < count[0] && yc >= sides[0][a].y1) ++a;
    while (b + 1 < count[1] && yc >= sides[1][b].y1) ++b;
    const double xa = sides[0][a].x0 + yc * sides[0][a].dxdy, xb = sides[1][b].x0 + yc * sides[1][b].dxdy;
    SpanOf(std::min(xa, xb), std::max(xa, xb), ox, r, colLo, colHi, sink);
  }
}

}  // namespace

bool EngineImpl::DrawSampledStroke(const PathGeometry& g, Pen* pen, const Color& color, bool inPieces) {
  if (!exactBoxes_ || !target_ || state_.smoothing == SmoothingOn) return false;
  auto* impl = dynamic_cast<PenImpl*>(pen);
  if (!impl || impl->alignment == PenAlignInset || impl->lineCap != CapFlat ||
      (impl->lineJoin != JoinMiter && impl->lineJoin != JoinBevel) || impl->dashStyle != 0 ||
      !impl->Dashes().empty())
    return false;
  for (int32_t t : g.types)
    if (PathGeometry::IsBezier(t)) return false;
  // A pen that stays round under the transform; a hairline is one pixel.
  const Affine device = DeviceTransform();
  const double sx = std::hypot(device.a, device.b), sy = std::hypot(device.c, device.d);
  if (!(sx > 0) || std::fabs(sx - sy) > 1e-9 * sx || std::fabs(device.a * device.c + device.b * device.d) > 1e-9 * sx * sy)
    return false;
  const double w = impl->width;
  if (!std::isfinite(w) || w < 0) return false;
  const double half = w == 0 ? 0.5 : w * sx / 2;
  if (!(half > 0) || half > 8) return false;
  double cx0, cy0, cx1, cy1;
  if (!WholePixelClip(cx0, cy0, cx1, cy1)) return false;
  if (!(cx1 > cx0) || !(cy1 > cy0)) return true;

  // Nothing is drawn unless every point lands finite: the corners of the
  // points' box do when they all do.
  if (g.points.empty()) return true;
  double wx0 = g.points[0].x, wy0 = g.points[0].y, wx1 = wx0, wy1 = wy0;
  for (const PointD& p : g.points) {
    wx0 = std::min(wx0, p.x), wy0 = std::min(wy0, p.y);
    wx1 = std::max(wx1, p.x), wy1 = std::max(wy1, p.y);
  }
  for (const PointD& corner : {PointD{wx0, wy0}, PointD{wx1, wy0}, PointD{wx0, wy1}, PointD{wx1, wy1}})
    if (!IsFinitePoint(device.Apply(corner))) return false;
  // An opaque colour is written span by span (a pixel set twice where
  // pieces overlap is set to the same bytes); any other is blended once
  // through a mask of the pieces' union.
  SolidSpans solid;
  const bool direct = target_->SolidSpansFor(color, solid);
  const int32_t ix0 = int32_t(cx0), iy0 = int32_t(cy0), ix1 = int32_t(cx1), iy1 = int32_t(cy1);
  pieces_.clear();
  double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
  auto add = [&](const PointD* q, int n) {
    SampledPiece s;
    s.count = n;
    for (int i = 0; i < n; ++i) s.p[i] = Fixed(q[i]);
    if (direct) {
      SampleConvex(s, 0, 0, iy0, iy1, ix0, ix1, [&](int32_t r, int32_t c0, int32_t c1) { solid.Fill(c0, r, c1 - c0); });
      return;
    }
    for (int i = 0; i < n; ++i) {
      bx0 = std::min(bx0, s.p[i].x), by0 = std::min(by0, s.p[i].y);
      bx1 = std::max(bx1, s.p[i].x), by1 = std::max(by1, s.p[i].y);
    }
    pieces_.push_back(s);
  };
  // The wedge on the outer side of the turn at a, from direction d1 to d2.
  auto joinAt = [&](const PointD& a, const PointD& d1, const PointD& d2) {
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double dot = d1.x * d2.x + d1.y * d2.y;
    if (cross == 0) return;
    const double side = cross > 0 ? -half : half;
    const PointD n1{-d1.y * side, d1.x * side}, n2{-d2.y * side, d2.x * side};
    const PointD p1{a.x + n1.x, a.y + n1.y}, p2{a.x + n2.x, a.y + n2.y};
    // Cairo's miter limit of 10: a miter while 1 / sin(angle / 2) <= 10.
    if (impl->lineJoin == JoinMiter && 2 <= 100 * (1 + dot)) {
      const PointD m{a.x + (n1.x + n2.x) / (1 + dot), a.y + (n1.y + n2.y) / (1 + dot)};
      const PointD wedge[4] = {a, p1, m, p2};
      add(wedge, 4);
    } else {
      const PointD wedge[3] = {a, p1, p2};
      add(wedge, 3);
    }
  };
  // Cairo's stroker in pieces (see StrokeInPieces) starts a new piece after
  // every kStrokePieceSegments segments of the path as given, repeated
  // points and closing lines included: no join where a piece ends, a closed
  // figure closed by a line. Each kept point carries the piece of the
  // segment that reached it.
  const bool pieces = inPieces && g.points.size() > kStrokePieceSegments;
  size_t inPiece = 0, piece = 0;
  g.Figures(figures_);
  for (const PathGeometry::Figure& f : figures_) {
    points_.clear();
    pointPieces_.clear();
    size_t closing = piece;  // the piece of the line that closes the figure
    for (size_t i = f.begin; i < f.end; ++i) {
      const PointD p = Fixed(device.Apply(g.points[i]));
      const size_t at = piece;
      if (pieces) {
        // The closing line counts with the segment it follows.
        const int32_t t = g.types[i];
        if (!PathGeometry::IsStart(t)) ++inPiece;
        if (PathGeometry::IsClose(t)) closing = piece, ++inPiece;
        if (inPiece >= kStrokePieceSegments) inPiece = 0, ++piece;
      }
      if (points_.empty() || p.x != points_.back().x || p.y != points_.back().y) {
        points_.push_back(p);
        pointPieces_.push_back(at);
      }
    }
    const bool closed = f.closed && points_.size() > 2;
    if (closed && points_.back().x == points_.front().x && points_.back().y == points_.front().y) {
      // The kept line back to the start closes the figure.
      closing = pointPieces_.back();
      points_.pop_back();
      pointPieces_.pop_back();
    }
    if (points_.size() < 2) continue;
    const size_t segments = closed ? points_.size() : points_.size() - 1;
    auto pieceOf = [&](size_t s) { return s + 1 < points_.size() ? pointPieces_[s + 1] : closing; };
    PointD firstDir{}, prevDir{};
    for (size_t s = 0; s < segments; ++s) {
      const PointD a = points_[s], b = points_[(s + 1) % points_.size()];
      const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
      const PointD d{(b.x - a.x) / len, (b.y - a.y) / len};
      const PointD n{-d.y * half, d.x * half};
      const PointD quad[4] = {{a.x + n.x, a.y + n.y}, {b.x + n.x, b.y + n.y}, {b.x - n.x, b.y - n.y},
                              {a.x - n.x, a.y - n.y}};
      add(quad, 4);
      if (s > 0 && pieceOf(s - 1) == pieceOf(s)) joinAt(a, prevDir, d);
      if (s == 0) firstDir = d;
      prevDir = d;
    }
    // The join where the figure closes, at its first point.
    if (closed && !pieces) joinAt(points_[0], prevDir, firstDir);
  }
  if (direct || pieces_.empty()) return true;
  const double fx0 = std::max(cx0, std::floor(bx0)), fy0 = std::max(cy0, std::floor(by0));
  const double fx1 = std::min(cx1, std::ceil(bx1) + 1), fy1 = std::min(cy1, std::ceil(by1) + 1);
  if (!(fx1 > fx0) || !(fy1 > fy0)) return true;
  if (fx1 - fx0 > tileLimit_ || fy1 - fy0 > tileLimit_) return false;
  const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0), mw = int32_t(fx1 - fx0), mh = int32_t(fy1 - fy0);
  const size_t bytes = size_t(mw) * size_t(mh);
  if (mask_.size() < bytes) mask_.resize(bytes);
  std::memset(mask_.data(), 0, bytes);
  uint8_t* mask = mask_.data();
  for (const SampledPiece& s : pieces_)
    SampleConvex(s, x0, y0, 0, mh, 0, mw,
                 [&](int32_t r, int32_t c0, int32_t c1) { std::memset(mask + int64_t(r) * mw + c0, 255, size_t(c1 - c0)); });
  target_->BlendMask(x0, y0, mw, mh, mask_.data(), mw, color);
  return true;
}

}  // namespace vkdrw
