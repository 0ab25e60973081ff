// Shapes: pens and brushes turned into Cairo sources and strokes, drawn
// tile by tile into the target.
#include "CairoLibrary.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "BrushSource.h"
#include "GraphicsPathImpl.h"
#include "Guard.h"
#include "RenderTiles.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

void AppendPath(cairo_t* cr, const PathGeometry& g) {
  const size_t n = g.points.size();
  for (size_t i = 0; i < n; ++i) {
    const int32_t t = g.types[i];
    const PointD& p = g.points[i];
    if (PathGeometry::IsStart(t)) {
      cairo_move_to(cr, p.x, p.y);
    } else if (PathGeometry::IsBezier(t) && i + 2 < n) {
      const PointD& p2 = g.points[i + 1];
      const PointD& p3 = g.points[i + 2];
      cairo_curve_to(cr, p.x, p.y, p2.x, p2.y, p3.x, p3.y);
      i += 2;
    } else {
      cairo_line_to(cr, p.x, p.y);
    }
    if (PathGeometry::IsClose(g.types[i])) cairo_close_path(cr);
  }
}

struct PenSetup {
  bool visible = false;
  bool hairline = false;
  double width = 0;  // world units, or device pixels for a hairline
};

PenSetup ReadPen(Pen* pen) {
  PenSetup s;
  if (!pen) return s;
  const Color c = ColorFromWord(pen->GetColor());
  if (c.a == 0) return s;  // invisible pen
  const double w = pen->GetWidth();
  if (!std::isfinite(w) || w < 0) return s;
  s.visible = true;
  s.hairline = w == 0;
  s.width = w == 0 ? 1.0 : w;
  return s;
}

// Strokes g in pieces of a bounded number of segments: the stroker's outline
// of a whole self-crossing path crosses itself about segments^2 times, each
// crossing a cost of the scan conversion; pieces keep that linear. The
// pieces' coverage joins in one mask, so overlaps are not blended twice.
void StrokeInPieces(cairo_t* cr, const PathGeometry& g, const cairo_matrix_t& cm, bool hairline) {
  const size_t n = g.points.size();
  size_t inPiece = 0;
  PointD start{}, current{};
  auto flush = [&] {
    if (hairline) cairo_identity_matrix(cr);
    cairo_stroke(cr);
    cairo_set_matrix(cr, &cm);
    inPiece = 0;
  };
  cairo_set_matrix(cr, &cm);
  cairo_new_path(cr);
  for (size_t i = 0; i < n; ++i) {
    const int32_t t = g.types[i];
    const PointD& p = g.points[i];
    if (PathGeometry::IsStart(t)) {
      cairo_move_to(cr, p.x, p.y);
      start = current = p;
    } else if (PathGeometry::IsBezier(t) && i + 2 < n) {
      cairo_curve_to(cr, p.x, p.y, g.points[i + 1].x, g.points[i + 1].y, g.points[i + 2].x, g.points[i + 2].y);
      current = g.points[i + 2];
      i += 2;
      ++inPiece;
    } else {
      cairo_line_to(cr, p.x, p.y);
      current = p;
      ++inPiece;
    }
    if (PathGeometry::IsClose(g.types[i])) {
      cairo_line_to(cr, start.x, start.y);
      current = start;
      ++inPiece;
    }
    if (inPiece >= kStrokePieceSegments) {
      flush();
      cairo_move_to(cr, current.x, current.y);
    }
  }
  if (inPiece) flush();
  cairo_new_path(cr);
}

// Strokes in the cairo source already set (the pen's colour is blended by
// the solid-colour path).
void StrokePath(cairo_t* cr, Pen* pen, const PenSetup& ps, const PathGeometry& g, const Affine& base,
                bool smoothing, bool inPieces = false) {
  auto* impl = dynamic_cast<PenImpl*>(pen);
  const cairo_matrix_t cm = CairoMatrix(base);
  cairo_set_matrix(cr, &cm);
  cairo_new_path(cr);
  AppendPath(cr, g);
  if (impl && impl->alignment == PenAlignInset && !ps.hairline) {
    // Inset: only the inner half of a doubled stroke, for closed figures.
    cairo_save(cr);
    cairo_set_fill_rule(cr, g.fillMode == FillWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip_preserve(cr);
  }
  if (ps.hairline) cairo_identity_matrix(cr);  // one device pixel whatever the transform
  double width = ps.width;
  if (impl && impl->alignment == PenAlignInset && !ps.hairline) width *= 2;
  cairo_set_line_width(cr, width);
  const int32_t cap = impl ? impl->lineCap : CapFlat;
  const int32_t join = impl ? impl->lineJoin : JoinMiter;
  cairo_set_line_cap(cr, cap == CapRound ? CAIRO_LINE_CAP_ROUND : cap == CapSquare ? CAIRO_LINE_CAP_SQUARE
                                                                                 : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(cr, join == JoinRound ? CAIRO_LINE_JOIN_ROUND : join == JoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                                                      : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, 10.0);
  double dashes[64];
  int nd = 0;
  double sum = 0;
  if (impl) {
    const std::vector<double>& d = impl->Dashes();
    for (size_t i = 0; i < d.size() && nd < 64; ++i) {
      dashes[nd++] = d[i] * ps.width;  // lengths are in pen widths
      sum += d[i];
    }
  } else {
    static const double kPreset[5][6] = {{0}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
    static const int kCount[5] = {0, 2, 2, 4, 6};
    const int32_t style = pen->GetDashStyle();
    if (style > 0 && style < 5)
      for (int i = 0; i < kCount[style]; ++i) {
        dashes[nd++] = kPreset[style][i] * ps.width;
        sum += kPreset[style][i];
      }
  }
  if (nd > 0 && sum > 0) cairo_set_dash(cr, dashes, nd, 0);
  else cairo_set_dash(cr, nullptr, 0, 0);
  if (!smoothing || ps.hairline) cairo_set_antialias(cr, smoothing ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  if (inPieces && g.points.size() > kStrokePieceSegments) StrokeInPieces(cr, g, cm, ps.hairline);
  else cairo_stroke(cr);
  if (impl && impl->alignment == PenAlignInset && !ps.hairline) cairo_restore(cr);
}

}  // namespace

bool EngineImpl::PrepareTile(int32_t w, int32_t h) {
  if (w <= tileW_ && h <= tileH_) return true;
  w = std::max(w, tileW_);
  h = std::max(h, tileH_);
  try {
    tile_.assign(size_t(w) * size_t(h), 0);
  } catch (...) {
    tileW_ = tileH_ = 0;
    return false;
  }
  tileW_ = w;
  tileH_ = h;
  return true;
}

void EngineImpl::ApplyClip(cairo_t* cr, int32_t tileX, int32_t tileY) const {
  if (!state_.hasClip) return;
  cairo_identity_matrix(cr);
  cairo_translate(cr, -tileX, -tileY);
  RectD r{};
  if (state_.clip.IsRect(r)) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
  } else {
    for (const Polygon& p : state_.clip.Polygons()) {
      cairo_move_to(cr, p[0].x, p[0].y);
      for (size_t i = 1; i < p.size(); ++i) cairo_line_to(cr, p[i].x, p[i].y);
      cairo_close_path(cr);
    }
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  cairo_identity_matrix(cr);
}

namespace {
// Set while geometry already cut to the target is drawn: a pen wide enough
// to reach out of range again must not send it round once more.
thread_local bool inClippedDraw = false;

// Edges times device rows past which a path loses its antialiasing.
constexpr double kSmoothingWorkBudget = double(1 << 22);

// Edges times device rows past which a path is thinned to fewer points.
constexpr double kThinningWorkBudget = double(1 << 26);

// Edges per row past which crossings, not rows, are the work (see DrawGeometry).
constexpr double kCrossingShare = 32;

// Points a far-reaching path is flattened into, at most (about).
constexpr size_t kClippedPointBudget = size_t(1) << 20;
}  // namespace

namespace {

// Device-space rectangle, edges in pixels.
struct PixelBox {
  double x0, y0, x1, y1;
};

// The axis-aligned rectangle of a figure of four corners (a fifth may repeat
// the first), in device space; false for any other figure.
bool FigureRect(const PathGeometry& g, const PathGeometry::Figure& f, const Affine& m, PixelBox& out) {
  size_t n = f.end - f.begin;
  if (n != 4 && n != 5) return false;
  PointD p[5];
  for (size_t i = 0; i < n; ++i) {
    if (PathGeometry::IsBezier(g.types[f.begin + i])) return false;
    p[i] = m.Apply(g.points[f.begin + i]);
  }
  if (n == 5 && (p[4].x != p[0].x || p[4].y != p[0].y)) return false;
  const bool across = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
  const bool down = p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y;
  if (!across && !down) return false;
  out = {std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x), std::max(p[0].y, p[2].y)};
  return true;
}

// A box edge on a half pixel (false otherwise); without antialiasing the
// pixel edge that pixel centres give (a centre on the edge belongs to the
// box below or to the right).
bool PixelEdge(double v, bool antialias, double& out) {
  if (!(std::fabs(v) < 1e6)) return false;
  const double twice = v * 2;
  if (twice != std::floor(twice)) return false;
  out = antialias ? v : std::ceil(v - 0.5);
  return true;
}

}  // namespace

bool EngineImpl::WholePixelClip(double& x0, double& y0, double& x1, double& y1) const {
  x0 = 0, y0 = 0, x1 = target_->Width(), y1 = target_->Height();
  if (!state_.hasClip) return true;
  RectD c{};
  if (!state_.clip.IsRect(c)) return false;
  if (c.x != std::floor(c.x) || c.y != std::floor(c.y) || c.width != std::floor(c.width) ||
      c.height != std::floor(c.height))
    return false;
  x0 = std::max(x0, c.x), y0 = std::max(y0, c.y);
  x1 = std::min(x1, c.x + c.width), y1 = std::min(y1, c.y + c.height);
  return true;
}

// Solid fills of axis-aligned rectangles and solid strokes of single
// axis-aligned segments or rectangles, under an axis-aligned transform: the
// coverage Cairo's box rasteriser would give, blended straight into the
// bitmap without a Cairo surface. False (nothing drawn) for anything else.
bool EngineImpl::DrawPixelBoxes(const PathGeometry& g, Pen* pen, bool stroke, const Color& color, RectD b) {
  if (!exactBoxes_ || !target_) return false;
  const Affine device = DeviceTransform();
  if (device.b != 0 || device.c != 0) return false;
  for (int32_t t : g.types)
    if (PathGeometry::IsBezier(t)) return false;
  std::vector<PathGeometry::Figure> figures;
  g.Figures(figures);
  if (figures.size() != 1) return false;
  const PathGeometry::Figure& f = figures[0];
  PixelBox boxes[4];
  int count = 0;
  if (!stroke) {
    if (!FigureRect(g, f, device, boxes[0])) return false;
    count = 1;
  } else {
    auto* impl = dynamic_cast<PenImpl*>(pen);
    if (!impl || impl->alignment == PenAlignInset || impl->lineCap != CapFlat || impl->lineJoin != JoinMiter ||
        impl->dashStyle != 0 || !impl->Dashes().empty())
      return false;
    const double w = impl->width;
    if (!std::isfinite(w) || w < 0) return false;
    // Half the pen across a vertical line (hx) and a horizontal one (hy).
    const double hx = w == 0 ? 0.5 : w * std::fabs(device.a) / 2, hy = w == 0 ? 0.5 : w * std::fabs(device.d) / 2;
    const size_t n = f.end - f.begin;
    if (n == 2 && !f.closed) {
      const PointD a = device.Apply(g.points[f.begin]), b = device.Apply(g.points[f.begin + 1]);
      if (a.y == b.y && a.x != b.x)
        boxes[0] = {std::min(a.x, b.x), a.y - hy, std::max(a.x, b.x), a.y + hy};
      else if (a.x == b.x && a.y != b.y)
        boxes[0] = {a.x - hx, std::min(a.y, b.y), a.x + hx, std::max(a.y, b.y)};
      else
        return false;
      count = 1;
    } else if (n == 4 && f.closed) {
      PixelBox r{};
      if (!FigureRect(g, f, device, r) || !(r.x1 > r.x0) || !(r.y1 > r.y0)) return false;
      const PixelBox outer{r.x0 - hx, r.y0 - hy, r.x1 + hx, r.y1 + hy};
      const PixelBox inner{r.x0 + hx, r.y0 + hy, r.x1 - hx, r.y1 - hy};
      if (!(inner.x1 > inner.x0) || !(inner.y1 > inner.y0)) {
        boxes[0] = outer;
        count = 1;
      } else {
        boxes[0] = {outer.x0, outer.y0, outer.x1, inner.y0};
        boxes[1] = {outer.x0, inner.y1, outer.x1, outer.y1};
        boxes[2] = {outer.x0, inner.y0, inner.x0, inner.y1};
        boxes[3] = {inner.x1, inner.y0, outer.x1, inner.y1};
        count = 4;
      }
    } else {
      return false;
    }
  }
  const bool antialias = state_.smoothing == SmoothingOn;
  double cx0, cy0, cx1, cy1;
  if (!WholePixelClip(cx0, cy0, cx1, cy1)) return false;
  // Every edge is checked before anything is drawn.
  PixelBox pixels[4];
  bool whole = true;
  for (int i = 0; i < count && whole; ++i) {
    PixelBox& p = pixels[i];
    whole = PixelEdge(boxes[i].x0, antialias, p.x0) && PixelEdge(boxes[i].y0, antialias, p.y0) &&
            PixelEdge(boxes[i].x1, antialias, p.x1) && PixelEdge(boxes[i].y1, antialias, p.y1) &&
            p.x0 == std::floor(p.x0) && p.y0 == std::floor(p.y0) && p.x1 == std::floor(p.x1) &&
            p.y1 == std::floor(p.y1);
  }
  if (!whole) {
    // Other edges: the pixels Cairo's box rasteriser gives, from the 24.8
    // fixed-point coordinates it makes in the one tile RenderTiles would
    // use. With antialiasing one box only (strips of a framed rectangle
    // would share their edge pixels); without, edges round to the nearest
    // pixel edge, halves down.
    if (count != 1 && antialias) return false;
    if (state_.hasClip) {
      RectD c{};
      state_.clip.Bounds(c);
      const double bx0 = std::max(b.x, c.x), by0 = std::max(b.y, c.y);
      b = {bx0, by0, std::min(b.x + b.width, c.x + c.width) - bx0, std::min(b.y + b.height, c.y + c.height) - by0};
    }
    if (!(b.width > 0) || !(b.height > 0)) return true;
    const double fx0 = std::max(0.0, std::floor(b.x)), fy0 = std::max(0.0, std::floor(b.y));
    const double fx1 = std::min(double(target_->Width()), std::ceil(b.x + b.width));
    const double fy1 = std::min(double(target_->Height()), std::ceil(b.y + b.height));
    if (!(fx1 > fx0) || !(fy1 > fy0)) return true;
    if (fx1 - fx0 > tileLimit_ || fy1 - fy0 > tileLimit_) return false;
    const int32_t lx0 = std::max(0, int32_t(fx0) - 2), ly0 = std::max(0, int32_t(fy0) - 2);
    const Affine base = device.Then(Affine::Translate(-lx0, -ly0));
    auto fixed = [](double v) { return int64_t(std::nearbyint(v * 256)); };
    auto tx = [&](const PointD& p) { return fixed((base.a * p.x + base.c * p.y) + base.e); };
    auto ty = [&](const PointD& p) { return fixed((base.b * p.x + base.d * p.y) + base.f); };
    int64_t X0, Y0, X1, Y1;
    int64_t fixedBoxes[4][4];
    int fixedCount = 1;
    const PointD p0 = g.points[f.begin];
    if (!stroke) {
      const PointD p2 = g.points[f.begin + 2];
      X0 = std::min(tx(p0), tx(p2)), X1 = std::max(tx(p0), tx(p2));
      Y0 = std::min(ty(p0), ty(p2)), Y1 = std::max(ty(p0), ty(p2));
    } else {
      const double w = pen->GetWidth();
      // Half the pen in fixed point: the transform's scale for a pen of
      // world width, one device pixel for a hairline.
      const int64_t hx = fixed(w == 0 ? 0.5 : std::fabs(base.a) * w / 2.0);
      const int64_t hy = fixed(w == 0 ? 0.5 : std::fabs(base.d) * w / 2.0);
      if (count == 4) {
        const PointD p2 = g.points[f.begin + 2];
        const int64_t r0 = std::min(tx(p0), tx(p2)), r1 = std::max(tx(p0), tx(p2));
        const int64_t s0 = std::min(ty(p0), ty(p2)), s1 = std::max(ty(p0), ty(p2));
        if (r1 <= r0 || s1 <= s0) return false;
        if (r0 + hx >= r1 - hx || s0 + hy >= s1 - hy) {
          X0 = r0 - hx, X1 = r1 + hx, Y0 = s0 - hy, Y1 = s1 + hy;
        } else {
          const int64_t strips[4][4] = {{r0 - hx, s0 - hy, r1 + hx, s0 + hy},
                                        {r0 - hx, s1 - hy, r1 + hx, s1 + hy},
                                        {r0 - hx, s0 + hy, r0 + hx, s1 - hy},
                                        {r1 - hx, s0 + hy, r1 + hx, s1 - hy}};
          std::memcpy(fixedBoxes, strips, sizeof strips);
          fixedCount = 4;
          X0 = Y0 = X1 = Y1 = 0;
        }
      } else {
        if (f.end - f.begin != 2 || f.closed) return false;
        const PointD p1 = g.points[f.begin + 1];
        X0 = std::min(tx(p0), tx(p1)), X1 = std::max(tx(p0), tx(p1));
        Y0 = std::min(ty(p0), ty(p1)), Y1 = std::max(ty(p0), ty(p1));
        if (Y0 == Y1 && X0 != X1) {
          Y0 -= hy, Y1 += hy;
        } else if (X0 == X1 && Y0 != Y1) {
          X0 -= hx, X1 += hx;
        } else {
          return false;
        }
      }
    }
    if (fixedCount == 1) {
      const int64_t one[4] = {X0, Y0, X1, Y1};
      std::memcpy(fixedBoxes[0], one, sizeof one);
    }
    if (!antialias) {
      // Whole pixels: an edge rounds to the nearest pixel edge, halves down.
      auto edge = [](int64_t v) { return int32_t((v + 127) >> 8); };
      for (int i = 0; i < fixedCount; ++i) {
        const int64_t* q = fixedBoxes[i];
        const int32_t x0 = std::max(edge(q[0]) + lx0, int32_t(cx0)), x1 = std::min(edge(q[2]) + lx0, int32_t(cx1));
        const int32_t y0 = std::max(edge(q[1]) + ly0, int32_t(cy0)), y1 = std::min(edge(q[3]) + ly0, int32_t(cy1));
        if (x1 <= x0 || y1 <= y0) continue;
        if (ones_.size() < size_t(x1 - x0)) ones_.assign(size_t(x1 - x0), 255);
        target_->BlendMask(x0, y0, x1 - x0, y1 - y0, ones_.data(), 0, color);
      }
      return true;
    }
    if (X1 <= X0 || Y1 <= Y0) return true;
    // Pixels of the box in page coordinates, cut to the clip and the page.
    const int32_t px0 = int32_t(X0 >> 8), px1 = int32_t((X1 + 255) >> 8);
    const int32_t py0 = int32_t(Y0 >> 8), py1 = int32_t((Y1 + 255) >> 8);
    auto overlap = [](int64_t a, int64_t z, int32_t pixel) {
      return std::max<int64_t>(0, std::min<int64_t>(z, int64_t(pixel + 1) * 256) - std::max<int64_t>(a, int64_t(pixel) * 256));
    };
    const int32_t x0 = std::max(px0 + lx0, int32_t(cx0)), x1 = std::min(px1 + lx0, int32_t(cx1));
    const int32_t y0 = std::max(py0 + ly0, int32_t(cy0)), y1 = std::min(py1 + ly0, int32_t(cy1));
    if (x1 <= x0 || y1 <= y0) return true;
    if (row_.size() < size_t(x1 - x0)) row_.resize(size_t(x1 - x0));
    int32_t y = y0;
    while (y < y1) {
      const int64_t oy = overlap(Y0, Y1, y - ly0);
      int32_t end = y + 1;  // rows of one coverage go in one call
      while (end < y1 && overlap(Y0, Y1, end - ly0) == oy) ++end;
      for (int32_t x = x0; x < x1; ++x)
        row_[size_t(x - x0)] = uint8_t(std::min<int64_t>(255, (overlap(X0, X1, x - lx0) * oy) >> 8));
      target_->BlendMask(x0, y, x1 - x0, end - y, row_.data(), 0, color);
      y = end;
    }
    return true;
  }
  for (int i = 0; i < count; ++i) {
    const PixelBox& p = pixels[i];
    const int32_t x0 = int32_t(std::max(p.x0, cx0)), y0 = int32_t(std::max(p.y0, cy0));
    const int32_t x1 = int32_t(std::min(p.x1, cx1)), y1 = int32_t(std::min(p.y1, cy1));
    if (x1 <= x0 || y1 <= y0) continue;
    if (ones_.size() < size_t(x1 - x0)) ones_.assign(size_t(x1 - x0), 255);
    target_->BlendMask(x0, y0, x1 - x0, y1 - y0, ones_.data(), 0, color);
  }
  return true;
}

int32_t EngineImpl::DrawGeometry(Pen* pen, Brush* brush, const PathGeometry& g) {
  return Guard([&]() -> int32_t {
    if (g.Empty()) return 1;
    const bool fill = brush && !IsHollowBrush(brush);
    const PenSetup ps = ReadPen(pen);
    if (!fill && !ps.visible) return 1;
    const Affine device = DeviceTransform();
    if (!device.IsInvertible()) return 1;
    RectD b{};
    g.Bounds(device, b);
    // Room for the pen: width, miter joins and square caps.
    double pad = 2;
    if (ps.visible) pad += ps.hairline ? 1 : ps.width * device.MaxScale() * 5;
    b = {b.x - pad, b.y - pad, b.width + 2 * pad, b.height + 2 * pad};
    if (target_ && !inClippedDraw && !WithinCairoRange(b)) return DrawClippedToTarget(pen, brush, g, pad);
    // Antialiased coverage costs every edge on every sub-row it crosses, and
    // more where edges cross each other: a path whose edges times rows pass
    // the budget is drawn with whole-pixel coverage.
    // Edges of a self-crossing path cross about edges^2 times in all, each
    // crossing a step of the scan conversion: past rows * kCrossingShare
    // edges the crossings count, not the rows.
    const double rows = std::max(1.0, std::min(b.height, target_ ? double(target_->Height()) : b.height));
    auto workOf = [rows](double edges) { return edges * std::max(rows, edges / kCrossingShare); };
    const double work = workOf(double(g.points.size()));
    if (work > kThinningWorkBudget) {
      // Past what whole-pixel coverage draws in a few seconds: every k-th
      // point of each flattened figure, so the work stays at the budget.
      const double most = std::min(kThinningWorkBudget / rows, std::sqrt(kThinningWorkBudget * kCrossingShare));
      std::vector<Polygon> polys;
      std::vector<PathGeometry::Figure> figs;
      g.Figures(figs);
      g.Flatten(Affine(), 0.1 / std::max(device.MaxScale(), 1e-9), polys, 8);
      size_t flat = 0;
      for (const Polygon& p : polys) flat += p.size();
      const size_t keep = size_t(std::ceil(double(flat) / std::max(most, 1.0)));
      auto thinned = [&](size_t figureStep) {
        PathGeometry thin;
        thin.fillMode = g.fillMode;
        for (size_t f = 0; f < polys.size(); f += figureStep) {
          Polygon kept;
          for (size_t i = 0; i < polys[f].size(); i += keep) kept.push_back(polys[f][i]);
          if (kept.back().x != polys[f].back().x || kept.back().y != polys[f].back().y)
            kept.push_back(polys[f].back());
          thin.StartFigure();
          if (figs[f].closed) thin.AddPolygon(kept.data(), int32_t(kept.size()));
          else thin.AddLines(kept.data(), int32_t(kept.size()));
        }
        return thin;
      };
      PathGeometry thin = thinned(1);
      // Figures of a few points each keep their ends: past the budget
      // still, every j-th figure is drawn.
      if (workOf(double(thin.points.size())) > kThinningWorkBudget)
        thin = thinned(size_t(std::ceil(double(thin.points.size()) / std::max(most, 1.0))));
      if (workOf(double(thin.points.size())) <= kThinningWorkBudget) return DrawGeometry(pen, brush, thin);
    }
    const bool costly = work > kSmoothingWorkBudget;
    const int32_t keptSmoothing = state_.smoothing;
    if (costly) state_.smoothing = SmoothingOff;
    struct Restore {
      GraphicsState& state;
      int32_t smoothing;
      ~Restore() { state.smoothing = smoothing; }
    } restore{state_, keptSmoothing};
    const bool smoothing = state_.smoothing == SmoothingOn;
    auto fillPath = [&](cairo_t* cr, const Affine& base) {
      const cairo_matrix_t cm = CairoMatrix(base);
      cairo_set_matrix(cr, &cm);
      cairo_new_path(cr);
      AppendPath(cr, g);
      cairo_set_fill_rule(cr, g.fillMode == FillWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
      cairo_fill(cr);
    };
    int32_t rc = 1;
    Color solid{};
    if (fill && SolidColor(brush, solid)) {
      if (!DrawPixelBoxes(g, nullptr, false, solid, b))
        rc = RenderSolid(b, solid, [&](cairo_t* cr, const Affine& base, int32_t, int32_t) { fillPath(cr, base); });
    } else if (fill) {
      rc = Render(b, [&](cairo_t* cr, const Affine& base, int32_t tx, int32_t ty) {
        SetBrushSource(cr, brush, base, tx, ty);
        fillPath(cr, base);
      });
    }
    if (rc == 1 && ps.visible && !DrawPixelBoxes(g, pen, true, ColorFromWord(pen->GetColor()), b) &&
        !DrawSampledStroke(g, pen, ColorFromWord(pen->GetColor()), costly)) {
      rc = RenderSolid(b, ColorFromWord(pen->GetColor()), [&](cairo_t* cr, const Affine& base, int32_t, int32_t) {
        StrokePath(cr, pen, ps, g, base, smoothing, costly);
      });
    }
    return rc;
  });
}

// Cairo keeps device coordinates in 24.8 fixed point: far beyond a few
// million pixels they wrap, and shapes reaching that far would vanish.
bool EngineImpl::WithinCairoRange(const RectD& b) const {
  constexpr double kLimit = 4e6;
  return b.x > -kLimit && b.y > -kLimit && b.x + b.width < kLimit && b.y + b.height < kLimit;
}

namespace {

// Liang-Barsky: the part of segment a-b inside r, if any.
bool ClipSegment(PointD& a, PointD& b, const RectD& r) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.x, r.x + r.width - a.x, a.y - r.y, r.y + r.height - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const PointD a0 = a;
  a = {a0.x + t0 * dx, a0.y + t0 * dy};
  b = {a0.x + t1 * dx, a0.y + t1 * dy};
  return true;
}

// Sutherland-Hodgman: the closed polygon p cut to r, one edge of r at a time.
Polygon ClipPolygonToRect(const Polygon& p, const RectD& r) {
  Polygon in = p, out;
  const double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
  for (int edge = 0; edge < 4 && !in.empty(); ++edge) {
    auto inside = [&](const PointD& q) {
      switch (edge) {
        case 0: return q.x >= x0;
        case 1: return q.x <= x1;
        case 2: return q.y >= y0;
        default: return q.y <= y1;
      }
    };
    auto cross = [&](const PointD& a, const PointD& b) {
      const double t = edge == 0   ? (x0 - a.x) / (b.x - a.x)
                       : edge == 1 ? (x1 - a.x) / (b.x - a.x)
                       : edge == 2 ? (y0 - a.y) / (b.y - a.y)
                                   : (y1 - a.y) / (b.y - a.y);
      PointD c{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      // The crossing lies on the edge exactly.
      if (edge == 0) c.x = x0;
      else if (edge == 1) c.x = x1;
      else if (edge == 2) c.y = y0;
      else c.y = y1;
      return c;
    };
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
      const PointD& a = in[i];
      const PointD& b = in[(i + 1) % in.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cross(a, b));
    }
    in.swap(out);
  }
  return in;
}

}  // namespace

// Geometry reaching far outside the bitmap is cut to the bitmap (plus the
// pen's reach) in device space first, then drawn without a transform.
int32_t EngineImpl::DrawClippedToTarget(Pen* pen, Brush* brush, const PathGeometry& g, double pad) {
  const Affine device = DeviceTransform();
  // A pen wider than the page reaches no further than the page itself.
  pad = std::min(pad, 2.0 * std::max(target_->Width(), target_->Height()));
  const RectD keep{-pad - 16, -pad - 16, target_->Width() + 2 * pad + 32, target_->Height() + 2 * pad + 32};
  PathGeometry fill, stroke;
  // Curves reaching this far are halved no deeper than the budget allows.
  size_t curves = 0;
  for (int32_t t : g.types) curves += PathGeometry::IsBezier(t) ? 1 : 0;
  int depth = 16;
  while (depth > 2 && curves / 3 * (size_t(1) << depth) > kClippedPointBudget) --depth;
  std::vector<Polygon> polys;
  std::vector<PathGeometry::Figure> figs;
  g.Figures(figs);
  g.Flatten(device, 0.1, polys, depth);
  if (brush) {
    // Each figure cut to the kept box keeps the fill inside the box under
    // either fill rule, in time linear in its points.
    fill.fillMode = g.fillMode;
    for (const Polygon& p : polys) {
      const Polygon cut = ClipPolygonToRect(p, keep);
      if (cut.size() >= 3) fill.AddPolygon(cut.data(), int32_t(cut.size()));
    }
  }
  if (pen) {
    for (size_t f = 0; f < polys.size(); ++f) {
      Polygon& p = polys[f];
      if (figs[f].closed && p.size() > 1) p.push_back(p.front());
      for (size_t i = 0; i + 1 < p.size(); ++i) {
        PointD a = p[i], z = p[i + 1];
        if (ClipSegment(a, z, keep)) stroke.AddLine(a, z);  // consecutive pieces join
      }
      stroke.StartFigure();
    }
  }
  // Draw in device pixels: the pen's width and gradients go to device space.
  std::unique_ptr<PenImpl> devicePen;
  if (pen) {
    devicePen.reset(new PenImpl(ColorFromWord(pen->GetColor()), pen->GetDashStyle(), 0));
    const double w = pen->GetWidth();
    devicePen->width = w > 0 ? w * std::sqrt(std::fabs(device.Det())) : 0;
    if (auto* impl = dynamic_cast<PenImpl*>(pen)) {
      devicePen->customDashes = impl->customDashes;
      devicePen->lineCap = impl->lineCap;
      devicePen->lineJoin = impl->lineJoin;
    }
  }
  std::unique_ptr<GradientBrushImpl> deviceGradient;
  if (auto* grad = dynamic_cast<GradientBrushImpl*>(brush)) {
    deviceGradient.reset(new GradientBrushImpl(*grad));
    deviceGradient->start = device.Apply(grad->start);
    deviceGradient->end = device.Apply(grad->end);
    brush = deviceGradient.get();
  }
  const GraphicsState saved = state_;
  state_.world = Affine();
  state_.pageUnit = PagePixel;
  state_.pageScale = 1.0;
  inClippedDraw = true;
  int32_t rc = fill.Empty() ? 1 : DrawGeometry(nullptr, brush, fill);
  if (rc == 1 && !stroke.Empty()) rc = DrawGeometry(devicePen.get(), nullptr, stroke);
  inClippedDraw = false;
  state_ = saved;
  return rc;
}

int32_t EngineImpl::Slot7(const Color* color) {
  return Guard([&]() -> int32_t {
    if (!color) return VK_ERR_INVALID_PARAMETER;
    const Color c = *color;
    return Render({-1e9, -1e9, 2e9, 2e9}, [&](cairo_t* cr, const Affine&, int32_t, int32_t) {
      cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
      cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0);
      cairo_paint(cr);
    });
  });
}

int32_t EngineImpl::DrawLine(Pen* pen, double x1, double y1, double x2, double y2) {
  return Guard([&]() -> int32_t {
    if (!pen) return VK_ERR_INVALID_PARAMETER;
    PathGeometry g;
    if (!g.AddLine({x1, y1}, {x2, y2})) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, nullptr, g);
  });
}

int32_t EngineImpl::DrawLinePoints(Pen* pen, const PointD* p1, const PointD* p2) {
  if (!p1 || !p2) return VK_ERR_INVALID_PARAMETER;
  return DrawLine(pen, p1->x, p1->y, p2->x, p2->y);
}

int32_t EngineImpl::DrawPath(Pen* pen, Brush* brush, GraphicsPath* path) {
  return Guard([&]() -> int32_t {
    if (!path) return VK_ERR_INVALID_PARAMETER;
    if (auto* p = dynamic_cast<GraphicsPathImpl*>(path)) return DrawGeometry(pen, brush, p->geometry);
    PathData* data = nullptr;
    const int32_t rc = path->GetPathData(&data);
    if (rc <= 0 || !data) return rc <= 0 ? rc : VK_ERR_INVALID_PARAMETER;
    const int32_t result = DrawPathData(pen, brush, data, path->GetFillMode());
    DisposeObject(data);
    return result;
  });
}

int32_t EngineImpl::DrawRectangle(Pen* pen, Brush* brush, double x, double y, double w, double h) {
  return Guard([&]() -> int32_t {
    PathGeometry g;
    if (!g.AddRectangle({x, y, w, h})) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, brush, g);
  });
}

int32_t EngineImpl::DrawRectangleRect(Pen* pen, Brush* brush, const RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawRectangle(pen, brush, r->x, r->y, r->width, r->height);
}

int32_t EngineImpl::DrawRoundedRectangle(Pen* pen, Brush* brush, double x, double y, double w, double h,
                                         double cw, double ch) {
  return Guard([&]() -> int32_t {
    PathGeometry g;
    if (!g.AddRoundedRectangle({x, y, w, h}, cw, ch)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, brush, g);
  });
}

int32_t EngineImpl::DrawRoundedRectangleRect(Pen* pen, Brush* brush, const RectD* r, double cw, double ch) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawRoundedRectangle(pen, brush, r->x, r->y, r->width, r->height, cw, ch);
}

int32_t EngineImpl::DrawEllipse(Pen* pen, Brush* brush, double x, double y, double w, double h) {
  return Guard([&]() -> int32_t {
    PathGeometry g;
    if (!g.AddEllipse({x, y, w, h})) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, brush, g);
  });
}

int32_t EngineImpl::DrawEllipseRect(Pen* pen, Brush* brush, const RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawEllipse(pen, brush, r->x, r->y, r->width, r->height);
}

int32_t EngineImpl::DrawArc(Pen* pen, double x, double y, double w, double h, double start, double sweep) {
  return Guard([&]() -> int32_t {
    if (!pen) return VK_ERR_INVALID_PARAMETER;
    PathGeometry g;
    if (!g.AddArc({x, y, w, h}, start, sweep)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, nullptr, g);
  });
}

int32_t EngineImpl::DrawArcRect(Pen* pen, const RectD* r, double start, double sweep) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawArc(pen, r->x, r->y, r->width, r->height, start, sweep);
}

int32_t EngineImpl::DrawPie(Pen* pen, Brush* brush, double x, double y, double w, double h, double start,
                            double sweep) {
  return Guard([&]() -> int32_t {
    PathGeometry g;
    if (!g.AddPie({x, y, w, h}, start, sweep)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, brush, g);
  });
}

int32_t EngineImpl::DrawPieRect(Pen* pen, Brush* brush, const RectD* r, double start, double sweep) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return DrawPie(pen, brush, r->x, r->y, r->width, r->height, start, sweep);
}

int32_t EngineImpl::DrawPolygon(Pen* pen, Brush* brush, const PointD* points, int32_t count, int32_t fillMode) {
  return Guard([&]() -> int32_t {
    if (!points || count < 0 || (fillMode != FillAlternate && fillMode != FillWinding))
      return VK_ERR_INVALID_PARAMETER;
    if (count == 0) return 1;
    PathGeometry g;
    g.fillMode = fillMode;
    if (!g.AddPolygon(points, count)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, brush, g);
  });
}

int32_t EngineImpl::DrawLines(Pen* pen, const PointD* points, int32_t count) {
  return Guard([&]() -> int32_t {
    if (!pen || !points || count < 0) return VK_ERR_INVALID_PARAMETER;
    if (count < 2) return 1;
    PathGeometry g;
    if (!g.AddLines(points, count)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, nullptr, g);
  });
}

int32_t EngineImpl::DrawPointsWithTypes(Pen* pen, Brush* brush, const PointD* points, const int32_t* types,
                                        int32_t count, int32_t fillMode) {
  return Guard([&]() -> int32_t {
    if (!points || !types || count < 0 || (fillMode != FillAlternate && fillMode != FillWinding))
      return VK_ERR_INVALID_PARAMETER;
    if (count == 0) return 1;
    PathGeometry g;
    g.fillMode = fillMode;
    if (!g.AddPoints(points, types, count)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, brush, g);
  });
}

int32_t EngineImpl::DrawPathData(Pen* pen, Brush* brush, PathData* data, int32_t fillMode) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  return DrawPointsWithTypes(pen, brush, data->GetPoints(), data->GetTypes(), data->GetCount(), fillMode);
}

int32_t EngineImpl::DrawBezier(Pen* pen, const PointD* p1, const PointD* p2, const PointD* p3, const PointD* p4) {
  return Guard([&]() -> int32_t {
    if (!pen || !p1 || !p2 || !p3 || !p4) return VK_ERR_INVALID_PARAMETER;
    PathGeometry g;
    if (!g.AddBezier(*p1, *p2, *p3, *p4)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, nullptr, g);
  });
}

int32_t EngineImpl::DrawBeziers(Pen* pen, const PointD* points, int32_t count) {
  return Guard([&]() -> int32_t {
    if (!pen || !points || count < 0) return VK_ERR_INVALID_PARAMETER;
    if (count == 0) return 1;
    PathGeometry g;
    if (!g.AddBeziers(points, count)) return VK_ERR_INVALID_PARAMETER;
    return DrawGeometry(pen, nullptr, g);
  });
}

}  // namespace vkdrw
