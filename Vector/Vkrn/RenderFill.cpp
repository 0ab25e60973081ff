// Fill styles: plain brushes go to the engine; bitmap tiles, gradients and
// patterns are drawn here over the outline's box, clipped to the outline
// that the kind left in the point buffer.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "Render.h"
#include "vkkrn_memory.h"

namespace {

// Degrees to radians as the stored patterns were made: with 22/7 for pi.
constexpr double kPatternPi = 3.142857142857143;
// Lines of one pattern or hatch family; more cannot be seen on any device.
constexpr double kMaxLines = 1 << 20;
// Pieces of one dashed hatch line.
constexpr int kMaxDashPieces = 1 << 20;
// Dash pieces one pattern fill draws at most, over all its lines.
constexpr int64_t kMaxPatternDashPieces = int64_t(1) << 22;

double Radians(double degrees) { return degrees * kPatternPi / 180; }

// The first grid position at or after `from` that keeps the grid's phase
// from `origin`; lets huge outlines cover only what the device shows.
int64_t GridStart(int64_t origin, int64_t from, int64_t step) {
  if (from <= origin) return origin;
  return origin + ((from - origin) / step) * step;
}

struct Grid {
  int64_t x0, x1, y0, y1;
};

// Keeps [lo, hi) of the grid to the cells that touch [from, to), one step of
// slack each side; an empty range when nothing is left.
void Limit(int64_t& lo, int64_t& hi, double from, double to, int64_t step) {
  if (!(from == from) || !(to == to)) return;
  from = std::max(from, -9.0e15), to = std::min(to, 9.0e15);
  const int64_t start = static_cast<int64_t>(std::floor(from)) - step;
  const int64_t end = static_cast<int64_t>(std::ceil(to)) + step;
  lo = GridStart(lo, start, step);
  hi = std::min(hi, end);
  if (hi < lo) hi = lo;
}

// Cells of `stepX` x `stepY` from the box's top left corner, limited to the
// viewport of the drawing and to what the target shows (the clip hides the
// rest anyway). The viewport comes from the drawing alone, so a dump with a
// huge one must not make the work huge on a small target.
Grid CellGrid(Render* r, const double min[2], const double max[2], int64_t stepX, int64_t stepY) {
  Grid g{static_cast<int64_t>(std::trunc(min[0])), static_cast<int64_t>(std::trunc(max[0])),
         static_cast<int64_t>(std::trunc(min[1])), static_cast<int64_t>(std::trunc(max[1]))};
  if (r->drawing) {
    const VecRect& v = r->drawing->viewport;
    Limit(g.x0, g.x1, double(std::min(v.left, v.right)), double(std::max(v.left, v.right)), stepX);
    Limit(g.y0, g.y1, double(std::min(v.top, v.bottom)), double(std::max(v.top, v.bottom)), stepY);
  }
  double lo[2], hi[2];
  if (r->VisibleBounds(lo, hi) == VK_SUCCESS) {
    Limit(g.x0, g.x1, lo[0], hi[0], stepX);
    Limit(g.y0, g.y1, lo[1], hi[1], stepY);
  }
  return g;
}

int Trunc(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int>(v);
}

struct PointD {
  double x, y;
};

// Where a point of the drawing lands on the device, as the kinds' points do.
bool WorldToDevice(const Render* r, double x, double y, PointD* out) {
  const VecPoint in{x, y, 0, 0};
  VecPoint t;
  VecTransformPoint(&r->viewTransform, &t, &in);
  return VecProjectPoint(&r->viewProjection, &t, &out->x, &out->y) != 0;
}

// Lines of a hatch, two columns of end points turned about the centre.
struct HatchLines {
  std::vector<PointD> left, right;
};

}  // namespace

int Render::OutlineBounds(double min[2], double max[2]) {
  const int n = PointCount();
  const VecDevicePoint* p = Points();
  if (n <= 0 || !p) return VK_ERR_INVALID_PARAMETER;
  min[0] = max[0] = p[0].x;
  min[1] = max[1] = p[0].y;
  for (int i = 1; i < n; i++) {
    min[0] = std::min(min[0], double(p[i].x));
    min[1] = std::min(min[1], double(p[i].y));
    max[0] = std::max(max[0], double(p[i].x));
    max[1] = std::max(max[1], double(p[i].y));
  }
  return VK_SUCCESS;
}

int Render::ClipToOutline(int on, const uint8_t* types, uint32_t outlineFlags) {
  if (!on) return ResetClip();
  const int n = PointCount();
  if (types) {
    DrawPolyDraw(Points(), types, n, 1, 0, (outlineFlags >> 8) & 1, 1);
  } else {
    BeginPath();
    Polygon(Points(), static_cast<unsigned>(n));
    EndPath();
    SelectClipPath(0);
    // The clip holds the outline now; left open, the path would swallow the fill.
    AbortPath();
  }
  return VK_SUCCESS;
}

void Render::ResetFillBrush(int useOverride, const VecMarker* marker) {
  VecBrushDesc b;
  std::memset(&b, 0, sizeof(b));
  b.uStructSize = sizeof(b);
  b.kind = 0;
  b.u.plain = useOverride ? VecLogBrush{2, 0, 4} : VecLogBrush{1, 0, 0};
  SelectObjectBrush(&b, useOverride, marker);
}

int Render::DashAlongLine(const double start[2], const double end[2], const double* lengths, int count,
                          int64_t& budget) {
  if (!lengths || count < 1) return VK_SUCCESS;
  double period = 0;
  for (int i = 0; i < count; i++) period += std::fabs(lengths[i]);
  const double dx = end[0] - start[0], dy = end[1] - start[1], length = std::hypot(dx, dy);
  if (!(length > 0) || !std::isfinite(length)) return VK_SUCCESS;
  // A period under a pixel shows as a whole line, and so does every line
  // once the pattern has drawn its budget of pieces (lengths come from files).
  if (!(period >= 1.0) || !std::isfinite(period) || budget <= 0 || length / period > kMaxDashPieces) {
    MoveTo(VecClampRound(start[0]), VecClampRound(start[1]), nullptr);
    LineTo(VecClampRound(end[0]), VecClampRound(end[1]));
    return VK_SUCCESS;
  }
  const double ux = dx / length, uy = dy / length;
  auto at = [&](double t, int axis) { return axis == 0 ? start[0] + ux * t : start[1] + uy * t; };
  // Positive lengths are dashes, negative ones gaps, zero a dot.
  for (double t = 0; t < length && budget > 0;) {
    for (int g = 0; g < count && t < length; g++) {
      const double L = lengths[g];
      if (L >= 0) {
        const double to = std::min(t + std::max(L, 1.0), length);
        MoveTo(VecClampRound(at(t, 0)), VecClampRound(at(t, 1)), nullptr);
        LineTo(VecClampRound(at(to, 0)), VecClampRound(at(to, 1)));
        --budget;
      }
      t += std::fabs(L);
    }
    if (budget <= 0 && t < length) {
      MoveTo(VecClampRound(at(t, 0)), VecClampRound(at(t, 1)), nullptr);
      LineTo(VecClampRound(end[0]), VecClampRound(end[1]));
    }
  }
  return VK_SUCCESS;
}

namespace {

// Parallel lines `step` apart covering a square of side `side` about the
// centre, turned by `a`; the clip trims them to the outline.
bool TurnedLines(double cx, double cy, double side, double step, double a, HatchLines& out) {
  if (!(step > 0) || !std::isfinite(step) || !std::isfinite(side) || side / step > kMaxLines) return false;
  const double c = std::cos(a), s = std::sin(a);
  for (int column = 0; column < 2; column++) {
    const double X = column == 0 ? cx - side / 2 : cx + side / 2;
    std::vector<PointD>& v = column == 0 ? out.left : out.right;
    for (double y = cy - side / 2; y < cy + side / 2; y += step)
      v.push_back({(X - cx) * c - (y - cy) * s + cx, (X - cx) * s + (y - cy) * c + cy});
  }
  return true;
}

}  // namespace

int Render::DrawPattern(const double min[2], const double max[2], const VecPatternBrush* pattern) {
  const int64_t size = pattern->cellSize;
  const double D = std::hypot(max[0] - min[0], max[1] - min[1]);
  const double cx = (min[0] + max[0]) / 2, cy = (min[1] + max[1]) / 2;
  switch (pattern->patternKind) {
    case 1:
    case 2:
    case 3:
    case 5: {
      if (size < 1) return VK_SUCCESS;
      const auto* shape = static_cast<const int32_t*>(pattern->slots);
      const int n = pattern->patternKind == 5 ? pattern->count : 0;
      if (pattern->patternKind == 5 && (n < 1 || !shape)) return VK_SUCCESS;
      std::unique_ptr<VecDevicePoint[]> moved;
      if (n > 0) {
        moved.reset(new (std::nothrow) VecDevicePoint[size_t(n)]);
        if (!moved) return VK_ERR_NO_MEMORY;
      }
      const Grid g = CellGrid(this, min, max, size, size);
      for (int64_t y = g.y0; y < g.y1; y += size) {
        for (int64_t x = g.x0; x < g.x1; x += size) {
          const int l = Trunc(double(x)), t = Trunc(double(y)), r = Trunc(double(x + size)),
                    b = Trunc(double(y + size));
          switch (pattern->patternKind) {
            case 1: Rectangle(l, t, r, b); break;
            case 2: Ellipse(l, t, r, b); break;
            case 3: {
              const VecDevicePoint tri[3] = {{l, b}, {Trunc(double(x) + std::trunc(size * 0.5)), t}, {r, b}};
              Polygon(tri, 3);
              break;
            }
            default:
              for (int i = 0; i < n; i++)
                moved[size_t(i)] = {Trunc(double(shape[2 * i]) + double(x)), Trunc(double(shape[2 * i + 1]) + double(y))};
              Polygon(moved.get(), static_cast<unsigned>(n));
              break;
          }
        }
      }
      return VK_SUCCESS;
    }
    case 4: {
      if (D == 0 || size < 1) return VK_SUCCESS;
      HatchLines lines;
      try {
        if (!TurnedLines(cx, cy, D, double(size), Radians(pattern->angle), lines))
          return VK_ERR_NO_MEMORY;
      } catch (const std::bad_alloc&) {
        return VK_ERR_NO_MEMORY;
      }
      for (size_t i = 0; i < lines.left.size() && i < lines.right.size(); i++) {
        MoveTo(Trunc(lines.left[i].x), Trunc(lines.left[i].y), nullptr);
        LineTo(Trunc(lines.right[i].x), Trunc(lines.right[i].y));
      }
      return VK_SUCCESS;
    }
    case 0xFFFFFF: break;
    default: return VK_SUCCESS;
  }
  return CustomHatch(min, max, pattern);
}

// Families of lines through base + i x offset, at the family's angle, in the
// drawing's own units like the object's points, so a hatch keeps its scale
// and phase whatever the outline's size; mapped to the device as the points
// are (view transformation, a clone's placement, projection).
int Render::CustomHatch(const double min[2], const double max[2], const VecPatternBrush* pattern) {
  if (!pattern->slots || pattern->count < 1) return VK_SUCCESS;
  // Only what the target shows needs lines; the clip hides the rest.
  double lo[2] = {min[0], min[1]}, hi[2] = {max[0], max[1]}, shown[2][2];
  if (VisibleBounds(shown[0], shown[1]) == VK_SUCCESS)
    for (int k = 0; k < 2; k++) lo[k] = std::max(lo[k], shown[0][k] - 1), hi[k] = std::min(hi[k], shown[1][k] + 1);
  if (!(lo[0] <= hi[0]) || !(lo[1] <= hi[1])) return VK_SUCCESS;
  const PointD corners[4] = {{lo[0], lo[1]}, {hi[0], lo[1]}, {hi[0], hi[1]}, {lo[0], hi[1]}};
  const double cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2;
  const auto* slots = static_cast<const uint64_t*>(pattern->slots);
  const int64_t count = pattern->count;
  double angle = Radians(pattern->angle), originX = 0, originY = 0, offsetX = 0, offsetY = 0;
  int64_t dashBudget = kMaxPatternDashPieces;
  try {
    for (int64_t index = 0; index < count;) {
      int32_t c;
      std::memcpy(&c, &slots[index], 4);
      if (c < 0 || c >= count - index) break;  // the family would run past the slots
      double v[5] = {angle, originX, originY, offsetX, offsetY};
      std::vector<double> dashes;
      for (int32_t i = 0; i < c; i++) {
        double value;
        std::memcpy(&value, &slots[index + 1 + i], 8);
        if (i < 5) v[i] = value;
        else dashes.push_back(value);
      }
      index += int64_t(c) + 1;
      angle = v[0], originX = v[1], originY = v[2], offsetX = v[3], offsetY = v[4];
      // Directions from the drawing's origin, so that a base point far out
      // does not swallow them in rounding.
      PointD zero, base, along, next;
      if (!WorldToDevice(this, 0, 0, &zero) || !WorldToDevice(this, originX, originY, &base) ||
          !WorldToDevice(this, std::cos(angle), std::sin(angle), &along) ||
          !WorldToDevice(this, offsetX, offsetY, &next))
        continue;
      // Device direction of one unit along the lines, and of one offset.
      const double ux = along.x - zero.x, uy = along.y - zero.y, unit = std::hypot(ux, uy);
      const double sx = next.x - zero.x, sy = next.y - zero.y;
      if (!(unit > 1e-12) || !std::isfinite(unit) || !std::isfinite(sx) || !std::isfinite(sy) ||
          !std::isfinite(base.x) || !std::isfinite(base.y))
        continue;
      const double ex = ux / unit, ey = uy / unit;
      for (double& d : dashes) d *= unit;
      double period = 0;
      for (double d : dashes) period += std::fabs(d);
      // The base slid along its line, by whole dash periods, to the box.
      double slide = (cx - base.x) * ex + (cy - base.y) * ey;
      if (period > 0) slide = std::floor(slide / period) * period;
      base.x += slide * ex, base.y += slide * ey;
      // Lines i whose band meets the box: i = cross(p - base, e) / cross(offset, e).
      const double across = sx * ey - sy * ex;
      int64_t first = 0, last = 0, stride = 1;
      if (std::fabs(across) > 1e-9) {
        double a = INFINITY, b = -INFINITY;
        for (const PointD& p : corners) {
          const double i = ((p.x - base.x) * ey - (p.y - base.y) * ex) / across;
          a = std::min(a, i), b = std::max(b, i);
        }
        // Lines under a pixel apart show as a tone: every line a pixel or
        // so apart draws it, keeping the phase.
        if (std::fabs(across) < 1) stride = static_cast<int64_t>(std::ceil(std::min(1 / std::fabs(across), 1e9)));
        const double s = double(stride);
        if (!(std::fabs(a) < 9e15 && std::fabs(b) < 9e15) || !((b - a) / s <= kMaxLines)) continue;
        first = static_cast<int64_t>(std::ceil(a / s)) * stride, last = static_cast<int64_t>(std::floor(b));
      }
      for (int64_t i = first; i <= last; i += stride) {
        const double qx = base.x + double(i) * sx, qy = base.y + double(i) * sy;
        double t0 = INFINITY, t1 = -INFINITY;
        for (const PointD& p : corners) {
          const double t = (p.x - qx) * ex + (p.y - qy) * ey;
          t0 = std::min(t0, t), t1 = std::max(t1, t);
        }
        // Dashes keep their phase from the line's own base point.
        if (dashes.size() >= 1 && period > 0) t0 = std::floor(t0 / period) * period;
        const double from[2] = {qx + t0 * ex, qy + t0 * ey}, to[2] = {qx + t1 * ex, qy + t1 * ey};
        if (!dashes.empty()) {
          DashAlongLine(from, to, dashes.data(), static_cast<int>(dashes.size()), dashBudget);
        } else {
          MoveTo(VecClampRound(from[0]), VecClampRound(from[1]), nullptr);
          LineTo(VecClampRound(to[0]), VecClampRound(to[1]));
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

bool Render::ClonePatternBrush(VecBrushDesc* brush) const {
  if (brush->kind != 3 || brush->u.pattern.patternKind != 0xFFFFFF) return false;
  // Only a clone brush that paints: a hollow one leaves the fill out.
  if (cloneBrush.kind != 0 || cloneBrush.u.plain.style == 1) return false;
  brush->u.pattern.linePen.colour = cloneBrush.u.plain.colour;
  return true;
}

void Render::RestoreCloneStyle() {
  if (!useObjectPen) SelectObjectPen(&clonePen, currentPass, &drawing->marker, 0);
  if (!useObjectBrush) SelectObjectBrush(&cloneBrush, currentPass, &drawing->marker);
}

int Render::FillObject(const VecBrushDesc* brush, int useOverride, const VecMarker* marker, uint32_t outlineFlags,
                       const uint8_t* types) {
  double min[2], max[2];
  switch (brush->kind) {
    case 0: SelectObjectBrush(brush, useOverride, marker); return VK_SUCCESS;
    case 1: {
      const BITMAPHANDLE& bm = brush->u.bitmap;
      if (!(bm.Flags & VK_BMF_ALLOCATED)) return VK_SUCCESS;
      const bool turned = bm.ViewPerspective >= 5 && bm.ViewPerspective <= 8;
      const int32_t w = turned ? bm.Height : bm.Width, h = turned ? bm.Width : bm.Height;
      if (w < 1 || h < 1 || OutlineBounds(min, max) != VK_SUCCESS) return VK_SUCCESS;
      ClipToOutline(1, types, outlineFlags);
      const Grid g = CellGrid(this, min, max, w, h);
      const VecRect source{0, 0, w, h};
      for (int64_t y = g.y0; y < g.y1; y += h)
        for (int64_t x = g.x0; x < g.x1; x += w) {
          const VecRect dst{Trunc(double(x)), Trunc(double(y)), Trunc(double(x + w)), Trunc(double(y + h))};
          DrawBitmap(const_cast<BITMAPHANDLE*>(&bm), &source, &dst);
        }
      break;
    }
    case 2: {
      if (OutlineBounds(min, max) != VK_SUCCESS) return VK_SUCCESS;
      const VecRect r{Trunc(std::ceil(min[0])), Trunc(std::ceil(min[1])), Trunc(std::ceil(max[0])),
                      Trunc(std::ceil(max[1]))};
      ClipToOutline(1, types, outlineFlags);
      const VecGradientBrush& gb = brush->u.gradient;
      GradientFill(&r, static_cast<int>(gb.style), gb.colour1, gb.colour2, gb.steps);
      break;
    }
    case 3: {
      const VecPatternBrush& p = brush->u.pattern;
      if (p.cellSize <= 1) {
        VecBrushDesc copy = *brush;
        copy.u.pattern.background.colour = p.linePen.colour;
        SelectObjectBrush(&copy, useOverride, marker);
        return VK_SUCCESS;
      }
      if (OutlineBounds(min, max) != VK_SUCCESS) return VK_SUCCESS;
      VecPenDesc line;
      std::memset(&line, 0, sizeof(line));
      line.uStructSize = sizeof(line);
      line.extended = 1;
      line.u.ext.style = p.linePen.style;
      line.u.ext.width = static_cast<uint32_t>(p.linePen.widthX);
      line.u.ext.colour = p.linePen.colour;
      // A figure that makes its clip is drawn as it does: filled with the
      // background, its outline left to its own pen, not the pattern's.
      VecPenDesc none;
      std::memset(&none, 0, sizeof(none));
      none.uStructSize = sizeof(none);
      none.u.log.style = 5;
      if (types) SelectObjectPen(&none, 0, nullptr, 1);
      SelectObjectBrush(brush, useOverride, marker);
      ClipToOutline(1, types, outlineFlags);
      SelectObjectPen(&line, currentPass, drawing ? &drawing->marker : nullptr, 1);
      DrawPattern(min, max, &p);
      break;
    }
    default: return VK_SUCCESS;
  }
  ResetFillBrush(useOverride, marker);
  ResetClip();
  return VK_SUCCESS;
}
