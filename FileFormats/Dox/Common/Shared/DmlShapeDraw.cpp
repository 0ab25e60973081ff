// Turns the paths of a DmlGeometry into engine paths: placed in the shape's
// box, mirrored and rotated about its centre, filled and stroked.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include <pugixml.hpp>

#include "DmlGeometry.h"
#include "DmlPresetDefinitions.h"
#include "DmlPresetProgram.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

constexpr double kPi = 3.14159265;
// Arc angles in the definitions are always 60000ths of a degree.
constexpr double kAngleUnitsPerDegree = 60000.0;

using vkdrw::PointD;

double Radians(double degrees) { return degrees * kPi / 180.0; }

// Parameter t of the ellipse point (rx cos t, ry sin t) that lies in the
// direction `degrees` from the centre: arc angles name directions, not
// parameters.
double DirectionToParameter(double degrees, double rx, double ry) {
  const double a = Radians(degrees);
  return std::atan2(rx * std::sin(a), ry * std::cos(a));
}

// Reads the colour of a solid brush as 0xAABBGGRR; false for other brushes.
bool SolidBrushColor(vkdrw::Brush* brush, uint32_t* color) {
  auto* solid = dynamic_cast<vkdrw::SolidBrush*>(brush);
  if (solid == nullptr) return false;
  const uint32_t v = solid->GetColor();  // a | r<<8 | g<<16 | b<<24
  *color = (v & 0xFF) << 24 | (v >> 24) << 16 | ((v >> 16) & 0xFF) << 8 | ((v >> 8) & 0xFF);
  return true;
}

}  // namespace

uint32_t DmlShape_ShadedColor(uint32_t color, int32_t mode) {
  const uint8_t alpha = static_cast<uint8_t>(color >> 24);
  if (mode == DmlFillDarken || mode == DmlFillDarkenLess) {
    const double factor = mode == DmlFillDarken ? 0.6 : 0.8;
    uint32_t out = static_cast<uint32_t>(alpha) << 24;
    for (int shift = 0; shift < 24; shift += 8)
      out |= static_cast<uint32_t>(((color >> shift) & 0xFF) * factor) << shift;
    return out;
  }
  double h = 0, s = 0, l = 0;
  DmlColor_RgbToHsl(color, &h, &s, &l);
  if (mode == DmlFillLighten) l += l > 60 ? 0.2 * l : 0.4 * l;
  else l += 0.2 * l;
  uint32_t out = 0;
  DmlColor_HslToRgb(&out, h, s, l, alpha);
  return out;
}

namespace {

// Where a shape goes: its box, mirroring and rotation, and its picture.
struct Placement {
  double x, y, width, height;
  int32_t flipH, flipV;
  float rotation;
  BITMAPHANDLE* picture;
  bool hasPicture;
};

using Command = DmlPathCommand;

class PathBuilder {
 public:
  PathBuilder(const Placement& g, double pathWidth, double pathHeight, vkdrw::GraphicsPath* out,
              bool closeWithLine)
      : g_(g), out_(out), closeWithLine_(closeWithLine) {
    sx_ = pathWidth != 0 ? g.width / pathWidth : 1;
    sy_ = pathHeight != 0 ? g.height / pathHeight : 1;
  }

  // The placed current point after each command goes to trail[i].
  void RecordPoints(vkdrw::PointD* trail) { trail_ = trail; }

  // The placed figures. A figure with a curve keeps its segments: 0 a line
  // to the next point, 1 a Bezier through the next three.
  struct Figure {
    std::vector<PointD> points;
    std::vector<uint8_t> segments;  // empty while every segment is a line
    bool closed = false;
  };
  const std::vector<Figure>* Figures() const { return strokeAsIs_ ? nullptr : &figures_; }

  int32_t Run(const Command* commands, size_t count) {
    bool figureDue = true;
    for (size_t i = 0; i < count; ++i) {
      const Command& command = commands[i];
      if (figureDue) {
        out_->StartFigure();
        figureDue = false;
        NewFigure();
      }
      int32_t status = 1;
      switch (command.kind) {
        case DmlCmdMoveTo:
          current_ = start_ = Point(command.v[0], command.v[1]);
          status = out_->StartFigure();
          NewFigure();
          break;
        case DmlCmdLineTo: {
          const PointD p = Point(command.v[0], command.v[1]);
          status = Line(current_, p);
          current_ = p;
          break;
        }
        case DmlCmdQuadTo: {
          const PointD c = Point(command.v[0], command.v[1]), e = Point(command.v[2], command.v[3]);
          // The same curve as a cubic: control points two thirds of the way
          // from each end to the quadratic's control point.
          const PointD c1{current_.x + 2.0 / 3 * (c.x - current_.x),
                          current_.y + 2.0 / 3 * (c.y - current_.y)};
          const PointD c2{e.x + 2.0 / 3 * (c.x - e.x), e.y + 2.0 / 3 * (c.y - e.y)};
          status = Bezier(current_, c1, c2, e);
          current_ = e;
          break;
        }
        case DmlCmdCubicTo: {
          const PointD c1 = Point(command.v[0], command.v[1]);
          const PointD c2 = Point(command.v[2], command.v[3]);
          const PointD e = Point(command.v[4], command.v[5]);
          status = Bezier(current_, c1, c2, e);
          current_ = e;
          break;
        }
        case DmlCmdArcTo:
          status = Arc(command.v[0], command.v[1], command.v[2], command.v[3]);
          break;
        case DmlCmdClose:
          if (closeWithLine_) {
            Line(current_, start_);  // not checked: the figure is complete either way
          } else {
            status = out_->CloseFigure();
            if (!figures_.empty()) figures_.back().closed = true;
          }
          figureDue = true;
          break;
        default:
          break;
      }
      if (status != 1) return status;
      if (trail_ != nullptr) trail_[i] = Placed(current_);
    }
    return 1;
  }

 private:
  // A point of the path in page units, before mirroring and rotation.
  PointD Point(double x, double y) const { return PointD{x * sx_ + g_.x, y * sy_ + g_.y}; }

  PointD Placed(PointD p) const {
    DmlShape_TransformPoints(g_.flipH, g_.flipV, &p, 1, g_.rotation, g_.x, g_.y, g_.width,
                             g_.height);
    return p;
  }

  int32_t Line(PointD a, PointD b) {
    const PointD pa = Placed(a), pb = Placed(b);
    Keep(pa, pb);
    return out_->AddLine(pa.x, pa.y, pb.x, pb.y);
  }

  void NewFigure() {
    if (strokeAsIs_ || (!figures_.empty() && figures_.back().points.empty())) return;
    try {
      figures_.emplace_back();
    } catch (const std::bad_alloc&) {
      strokeAsIs_ = true;
      figures_.clear();
    }
  }

  // A line joins the figure's last point, as the engine path joins it.
  void Keep(PointD a, PointD b) {
    if (strokeAsIs_ || figures_.empty()) return;
    std::vector<PointD>& points = figures_.back().points;
    if (kept_ + 2 > kMaxStraightPoints) {
      strokeAsIs_ = true;  // too many to keep
      figures_.clear();
      return;
    }
    try {
      std::vector<uint8_t>& segments = figures_.back().segments;
      if (points.empty() || points.back().x != a.x || points.back().y != a.y) {
        if (!segments.empty()) segments.push_back(0);
        points.push_back(a);
        ++kept_;
      }
      if (!segments.empty()) segments.push_back(0);
      points.push_back(b);
      ++kept_;
    } catch (const std::bad_alloc&) {
      strokeAsIs_ = true;
      figures_.clear();
    }
  }

  // A curve joins the figure as its points; the lines before it become
  // segments of their own.
  void KeepBezier(const PointD p[4]) {
    if (strokeAsIs_ || figures_.empty()) return;
    Figure& figure = figures_.back();
    if (kept_ + 4 > kMaxStraightPoints) {
      strokeAsIs_ = true;
      figures_.clear();
      return;
    }
    try {
      if (figure.segments.empty()) figure.segments.assign(figure.points.empty() ? 0 : figure.points.size() - 1, 0);
      if (figure.points.empty() || figure.points.back().x != p[0].x || figure.points.back().y != p[0].y) {
        if (!figure.points.empty()) figure.segments.push_back(0);
        figure.points.push_back(p[0]);
        ++kept_;
      }
      figure.points.insert(figure.points.end(), p + 1, p + 4);
      figure.segments.push_back(1);
      kept_ += 3;
    } catch (const std::bad_alloc&) {
      strokeAsIs_ = true;
      figures_.clear();
    }
  }

  int32_t Bezier(PointD a, PointD b, PointD c, PointD d) {
    const PointD p[4] = {Placed(a), Placed(b), Placed(c), Placed(d)};
    KeepBezier(p);
    return out_->AddBezier(p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
  }

  int32_t Arc(double wR, double hR, double startAngle, double sweepAngle) {
    const double rx = wR * sx_, ry = hR * sy_;
    if (rx == 0 || ry == 0) return 1;
    const double start = startAngle / kAngleUnitsPerDegree;
    const double sweep = sweepAngle / kAngleUnitsPerDegree;
    // Formulas can yield infinities or not-a-number (a square root of a
    // negative value); such an arc has no place to go.
    if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(start) ||
        !std::isfinite(sweep) || !std::isfinite(wR * hR))
      return 1;
    // The angles are directions on the ellipse of the path's own space;
    // scaling to the box keeps the ellipse parameter, not the direction.
    const double t0 = DirectionToParameter(start, wR, hR);
    double t1 = DirectionToParameter(start + sweep, wR, hR);
    if (std::fabs(sweep) >= 360) {
      t1 = t0 + (sweep > 0 ? 2 * M_PI : -2 * M_PI);
    } else if (sweep > 0) {
      while (t1 < t0) t1 += 2 * M_PI;
    } else if (sweep < 0) {
      while (t1 > t0) t1 -= 2 * M_PI;
    } else {
      t1 = t0;
    }
    // The arc starts at the current point, so the centre sits back along
    // the start direction.
    const PointD c{current_.x - rx * std::cos(t0), current_.y - ry * std::sin(t0)};
    // Drawn as cubic segments placed point by point, so that mirroring and
    // rotation turn the ellipse with the shape.
    const double total = t1 - t0;
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::fabs(total) / (M_PI / 2) - 1e-9)));
    const double step = total / segments;
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
      const double a0 = t0 + i * step, a1 = a0 + step;
      const double c0 = std::cos(a0), s0 = std::sin(a0), c1 = std::cos(a1), s1 = std::sin(a1);
      const PointD p0{c.x + rx * c0, c.y + ry * s0};
      const PointD p1{c.x + rx * (c0 - k * s0), c.y + ry * (s0 + k * c0)};
      const PointD p2{c.x + rx * (c1 + k * s1), c.y + ry * (s1 - k * c1)};
      const PointD p3{c.x + rx * c1, c.y + ry * s1};
      const int32_t status = Bezier(p0, p1, p2, p3);
      if (status != 1) return status;
    }
    current_ = PointD{c.x + rx * std::cos(t1), c.y + ry * std::sin(t1)};
    return 1;
  }

  const Placement& g_;
  vkdrw::GraphicsPath* out_;
  bool closeWithLine_;
  vkdrw::PointD* trail_ = nullptr;
  static constexpr size_t kMaxStraightPoints = 4096;
  std::vector<Figure> figures_;
  size_t kept_ = 0;
  bool strokeAsIs_ = false;  // a curve, or too many points: no figures kept
  double sx_ = 1, sy_ = 1;
  PointD current_{0, 0}, start_{0, 0};
};

void FillShaded(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, vkdrw::Brush* brush,
                int32_t mode) {
  uint32_t color = 0;
  // A gradient or pattern has no one colour to shade: its area is filled
  // with the brush itself rather than left empty.
  if (!SolidBrushColor(brush, &color)) {
    DrawObjs_FillPath(engine, path, brush);
    return;
  }
  vkdrw::Brush* shaded = nullptr;
  DrawObjs_MakeBrush(engine, DmlShape_ShadedColor(color, mode), 0, 0, &shaded);
  if (shaded == nullptr) return;
  DrawObjs_FillPath(engine, path, shaded);
  DrawObjs_DisposeHeld(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&shaded));
}

// The shape's picture, sized to its box and clipped to the path.
int32_t DrawPicture(const Placement& g, vkdrw::Engine* engine, vkdrw::GraphicsPath* path) {
  return DmlShape_DrawPictureInPath(engine, path, g.picture, g.x, g.y, g.width, g.height);
}

Placement PlacementOf(const DmlGeometry& g) {
  return Placement{g.x, g.y, g.width, g.height, g.flipH, g.flipV, g.rotation, g.picture,
                   g.hasPicture != 0};
}

// A command of a working record, its operands resolved from their text.
Command ReadCommand(const DmlGeometry& g, pugi::xml_node command) {
  Command out{DmlCmdOther, {0, 0, 0, 0, 0, 0}};
  const char* name = command.name();
  auto point = [&](pugi::xml_node pt, int slot) {
    out.v[slot] = g.Operand(pt.attribute("x").value(), 1);
    out.v[slot + 1] = g.Operand(pt.attribute("y").value(), 1);
  };
  if (std::strcmp(name, "moveTo") == 0 || std::strcmp(name, "lnTo") == 0) {
    out.kind = name[0] == 'm' ? DmlCmdMoveTo : DmlCmdLineTo;
    point(command.child("pt"), 0);
  } else if (std::strcmp(name, "quadBezTo") == 0) {
    out.kind = DmlCmdQuadTo;
    pugi::xml_node q = command.child("pt");
    point(q, 0);
    point(q.next_sibling("pt"), 2);
  } else if (std::strcmp(name, "cubicBezTo") == 0) {
    out.kind = DmlCmdCubicTo;
    pugi::xml_node p1 = command.child("pt");
    pugi::xml_node p2 = p1.next_sibling("pt");
    point(p1, 0);
    point(p2, 2);
    point(p2.next_sibling("pt"), 4);
  } else if (std::strcmp(name, "arcTo") == 0) {
    out.kind = DmlCmdArcTo;
    out.v[0] = g.Operand(command.attribute("wR").value(), 1);
    out.v[1] = g.Operand(command.attribute("hR").value(), 1);
    out.v[2] = g.Operand(command.attribute("stAng").value(), 1);
    out.v[3] = g.Operand(command.attribute("swAng").value(), 1);
  } else if (std::strcmp(name, "close") == 0) {
    out.kind = DmlCmdClose;
  }
  return out;
}

// Strokes the figures made only of horizontal and vertical lines with both
// edges of every line on whole device pixels, as print rasterisers adjust
// such strokes: a 2.67-pixel outline comes out 2 or 3 pixels wide and
// sharp instead of smeared over four. Only raster engines, in a transform
// that keeps the axes, and dashed pens only where the width stays. Other
// figures of the path (curves, slants) are stroked as they are, apart,
// which only an opaque pen allows. False: nothing drawn, stroke the path.
bool StrokeAxisAligned(vkdrw::Engine* engine, const std::vector<PathBuilder::Figure>* figures, vkdrw::Pen* pen) {
  if (figures == nullptr || figures->empty()) return false;
  if (engine->GetEngineKind() == 10) return false;
  const bool dashed = pen->GetDashStyle() != 0;
  vkdrw::Matrix m{};
  if (engine->GetTransform(&m) != 1) return false;
  const bool straight = m.m12 == 0 && m.m21 == 0, turned = m.m11 == 0 && m.m22 == 0;
  if (!straight && !turned) return false;
  const double sx = std::fabs(m.m11 + m.m21), sy = std::fabs(m.m12 + m.m22);
  if (!(sx > 0) || std::fabs(sx - sy) > 1e-9 * sx) return false;
  const double width = pen->GetWidth() * sx;
  if (!(width >= 1.5 && width <= 16)) return false;
  std::vector<PathBuilder::Figure> device = *figures;
  // Every segment of an adjusted figure, the closing one too, is horizontal
  // or vertical; a vertical one puts its x on the pixel grid, a horizontal
  // one its y.
  std::vector<std::vector<uint8_t>> across(device.size());  // bit 0: x, bit 1: y
  std::vector<uint8_t> adjusted(device.size(), 0);
  size_t kept = 0, others = 0;
  for (size_t f = 0; f < device.size(); ++f) {
    std::vector<PointD>& points = device[f].points;
    if (points.empty()) continue;
    V_Matrix_TransformPoints(&m, points.data(), static_cast<int32_t>(points.size()));
    bool axes = device[f].segments.empty();
    across[f].assign(points.size(), 0);
    const size_t n = points.size(), segments = device[f].closed ? n : n - 1;
    for (size_t i = 0; i < segments && axes; ++i) {
      const size_t j = (i + 1) % n;
      const bool vertical = std::fabs(points[i].x - points[j].x) < 1e-6;
      const bool horizontal = std::fabs(points[i].y - points[j].y) < 1e-6;
      if (vertical && horizontal) continue;  // no length
      if (!vertical && !horizontal) {
        axes = false;
        break;
      }
      const uint8_t bit = vertical ? 1 : 2;
      across[f][i] |= bit;
      across[f][j] |= bit;
    }
    adjusted[f] = axes && points.size() >= 2;
    (adjusted[f] ? kept : others) += points.size() >= 2;
  }
  if (kept == 0) return false;
  if (others > 0 && (pen->GetColor() & 0xFF) != 0xFF) return false;  // overlaps would be inked twice
  // Each line's edges rounded to pixels; the widths that gives are the
  // whole width below or above the pen's, and the more common one is used.
  const double lower = std::floor(width);
  auto edges = [&](double c, double* lo, double* hi) {
    *lo = std::floor(c - width / 2 + 0.5);
    *hi = std::max(std::floor(c + width / 2 + 0.5), *lo + 1);
  };
  int32_t narrow = 0, wide = 0;
  for (size_t f = 0; f < device.size(); ++f) {
    if (!adjusted[f]) continue;
    for (size_t i = 0; i < device[f].points.size(); ++i)
      for (int axis = 0; axis < 2; ++axis) {
        if (!(across[f][i] & (1 << axis))) continue;
        double lo, hi;
        edges(axis == 0 ? device[f].points[i].x : device[f].points[i].y, &lo, &hi);
        (hi - lo <= lower ? narrow : wide) += 1;
      }
  }
  if (narrow + wide == 0) return false;
  const double snapped = std::max(narrow >= wide ? lower : lower + 1, 1.0);
  // Dash lengths are in pen widths: a dashed pen keeps them only when its
  // width stays as it is.
  if (dashed && std::fabs(snapped - width) > 1e-6) return false;
  vkdrw::GraphicsPath* path = DrawObjs_CreatePath(engine);
  vkdrw::GraphicsPath* rest = others > 0 ? DrawObjs_CreatePath(engine) : nullptr;
  bool built = path != nullptr && (others == 0 || rest != nullptr);
  for (size_t f = 0; f < device.size() && built; ++f) {
    std::vector<PointD>& points = device[f].points;
    if (points.size() < 2) continue;
    if (!adjusted[f]) {
      built = rest->StartFigure() == 1;
      const std::vector<uint8_t>& segments = device[f].segments;
      size_t at = 0;
      for (size_t k = 0; built && (segments.empty() ? at + 1 < points.size() : k < segments.size()); ++k) {
        if (!segments.empty() && segments[k] == 1 && at + 3 < points.size()) {
          built = rest->AddBezier(points[at].x, points[at].y, points[at + 1].x, points[at + 1].y, points[at + 2].x,
                                  points[at + 2].y, points[at + 3].x, points[at + 3].y) == 1;
          at += 3;
        } else if (at + 1 < points.size()) {
          built = rest->AddLine(points[at].x, points[at].y, points[at + 1].x, points[at + 1].y) == 1;
          at += 1;
        }
      }
      if (built && device[f].closed) built = rest->CloseFigure() == 1;
      continue;
    }
    for (size_t i = 0; i < points.size(); ++i)
      for (int axis = 0; axis < 2; ++axis) {
        if (!(across[f][i] & (1 << axis))) continue;
        double* c = axis == 0 ? &points[i].x : &points[i].y;
        double lo, hi;
        edges(*c, &lo, &hi);
        *c = lo + snapped / 2;
      }
    built = path->StartFigure() == 1 && path->AddLines(points.data(), static_cast<int32_t>(points.size())) == 1 &&
            (!device[f].closed || path->CloseFigure() == 1);
  }
  bool drawn = false;
  const double saved = pen->GetWidth();
  if (built && pen->SetWidth(snapped) == 1) {
    engine->ResetTransform();
    drawn = DrawObjs_StrokePath(engine, path, pen) == 1;
    if (drawn && rest != nullptr) drawn = pen->SetWidth(width) == 1 && DrawObjs_StrokePath(engine, rest, pen) == 1;
    engine->SetTransform(&m);
    pen->SetWidth(saved);
  }
  DrawObjs_DisposeIfSet(engine, path);
  DrawObjs_DisposeIfSet(engine, rest);
  return drawn;
}

// Builds one path, then fills it (brush, then picture) and strokes it.
int32_t DrawPath(const Placement& placement, double pathWidth, double pathHeight, int32_t fill,
                 int32_t fillMode, int32_t stroke, const Command* commands, size_t count,
                 vkdrw::Engine* engine, vkdrw::Brush* brush, vkdrw::Pen* pen) {
  const bool closeWithLine = V_Drw_GetDefaultEngine() == vkdrw::EngineKindRaster;
  vkdrw::GraphicsPath* out = DrawObjs_CreatePath(engine);
  if (out == nullptr) return -1;
  PathBuilder builder(placement, pathWidth, pathHeight, out, closeWithLine);
  const int32_t status = builder.Run(commands, count);
  if (status != 1) {
    DrawObjs_DisposeIfSet(engine, out);
    return status;
  }
  if (fill && fillMode != DmlFillNone && brush != nullptr) {
    if (fillMode == DmlFillNormal) DrawObjs_FillPath(engine, out, brush);
    else FillShaded(engine, out, brush, fillMode);
  }
  if (placement.hasPicture && fill && fillMode != DmlFillNone) {
    const int32_t pictureStatus = DrawPicture(placement, engine, out);
    if (pictureStatus != 1) {
      DrawObjs_DisposeIfSet(engine, out);
      return pictureStatus;
    }
  }
  if (stroke && pen != nullptr) {
    bool adjusted = false;
    try {
      adjusted = StrokeAxisAligned(engine, builder.Figures(), pen);
    } catch (const std::bad_alloc&) {
      adjusted = false;  // its copies are made before it draws: stroke as it is
    }
    if (!adjusted) DrawObjs_StrokePath(engine, out, pen);
  }
  DrawObjs_DisposeIfSet(engine, out);
  return 1;
}

}  // namespace

int32_t DmlShape_DrawPictureInPath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path,
                                   BITMAPHANDLE* picture, double x, double y, double width,
                                   double height) {
  if (engine == nullptr || path == nullptr || picture == nullptr) return VK_ERR_INVALID_PARAMETER;
  const struct {
    double x, y, width, height;
    BITMAPHANDLE* picture;
  } g{x, y, width, height, picture};
  int32_t status = DrawObjs_SetClip(engine, path, 2);
  if (status != 1) return status;
  BITMAPHANDLE copy{};
  status = V_CopyBitmap(&copy, g.picture, sizeof(BITMAPHANDLE), 0);
  if (status == 1 && engine->GetEngineKind() != 10) {
    // Boxes too large to hold as pixels are left to the engine's scaling.
    const bool sizable = g.width > 0 && g.height > 0 && g.width <= double(1 << 24) &&
                         g.height <= double(1 << 24) && g.width * g.height <= double(1 << 24);
    const int32_t w = sizable ? static_cast<int32_t>(g.width) : 0;
    const int32_t h = sizable ? static_cast<int32_t>(g.height) : 0;
    if (w > 0 && h > 0 && (copy.Width != w || copy.Height != h))
      status = V_SizeBitmap(&copy, w, h, VK_SIZE_BICUBIC);
  }
  if (status == 1)
    status = DrawObjs_DrawBitmapRect(engine, &copy, g.x, g.y, g.width, g.height, 0, 0,
                                     static_cast<double>(copy.Width),
                                     static_cast<double>(copy.Height));
  V_FreeBitmap(&copy);
  DrawObjs_ResetClipAlt(engine);
  return status;
}

int32_t DmlShape_AddPathCommands(vkdrw::GraphicsPath* path, const DmlPathBox& box,
                                 double pathWidth, double pathHeight,
                                 const DmlPathCommand* commands, int32_t count,
                                 int32_t closeWithLine, vkdrw::PointD* trail) {
  if (path == nullptr || (commands == nullptr && count > 0)) return VK_ERR_INVALID_PARAMETER;
  const Placement placement{box.x, box.y, box.width, box.height, box.flipH, box.flipV,
                            box.rotation, nullptr, false};
  PathBuilder builder(placement, pathWidth, pathHeight, path, closeWithLine != 0);
  builder.RecordPoints(trail);
  return builder.Run(commands, count > 0 ? size_t(count) : 0);
}

namespace {
// The first-quadrant angle with the signs that bring it back.
double FoldQuadrant(double a, int* quadrant) {
  if (a < 0) a += 360;
  if (a > 90 && a <= 180) {
    *quadrant = 2;
    return 180 - a;
  }
  if (a > 180 && a < 270) {
    *quadrant = 3;
    return a - 180;
  }
  if (a >= 270 && a < 360) {
    *quadrant = 4;
    return 360 - a;
  }
  *quadrant = 1;
  return a;
}
}  // namespace

void DmlShape_ArcPoint(vkdrw::PointD* out, double angle, double px, double py, double r0,
                       double r1) {
  if (out == nullptr) return;
  int quadrant = 1;
  const double a = FoldQuadrant(angle, &quadrant);
  const double r = r0 - (r0 - r1) / 90 * a;
  const double dy = r * std::sin(a * kPi / 180);
  const double dx = std::sqrt(std::max(0.0, r * r - dy * dy));
  const double sx[5] = {0, -1, 1, 1, -1}, sy[5] = {0, -1, -1, 1, 1};
  *out = vkdrw::PointD{px + sx[quadrant] * dx, py + sy[quadrant] * dy};
}

void DmlShape_EllipsePoint(vkdrw::PointD* out, double start, double sweep, double rx, double ry,
                           double cx, double cy) {
  if (out == nullptr) return;
  double b = start + sweep;
  if (b < 0) b += 360;
  int quadrant = 1;
  if (b > 90 && b <= 180) quadrant = 2;
  else if (b > 180 && b < 270) quadrant = 3;
  else if (b >= 270 && b < 360) quadrant = 4;
  const double t = std::tan(b * kPi / 180);
  double mx = rx * ry / std::sqrt(rx * rx * t * t + ry * ry);
  double my = t != 0 ? rx * ry / std::sqrt(ry * ry / (t * t) + rx * rx) : 0;
  if (!std::isfinite(mx)) mx = 0;
  if (!std::isfinite(my)) my = 0;
  const double sx[5] = {0, 1, -1, -1, 1}, sy[5] = {0, 1, 1, -1, -1};
  *out = vkdrw::PointD{cx + sx[quadrant] * mx, cy + sy[quadrant] * my};
}

void DmlMatrix_Identity(DmlMatrix* matrix) {
  static const DmlMatrix kIdentity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  *matrix = kIdentity;
}

void DmlMatrix_Flip(int32_t flipH, int32_t flipV, DmlMatrix* matrix, double x, double y) {
  DmlMatrix_Identity(matrix);
  if (flipH) {
    matrix->m[0] = -1;
    matrix->m[2] = 2 * x;
  }
  if (flipV) {
    matrix->m[4] = -1;
    matrix->m[5] = 2 * y;
  }
}

void DmlMatrix_Rotation(DmlMatrix* matrix, float degrees, double cx, double cy) {
  DmlMatrix_Identity(matrix);
  if (degrees == 0) return;
  const double a = static_cast<double>(degrees) * kPi / 180;
  const double sn = std::sin(a), cs = std::cos(a);
  matrix->m[0] = cs;
  matrix->m[1] = -sn;
  matrix->m[2] = (1 - cs) * cx + sn * cy;
  matrix->m[3] = sn;
  matrix->m[4] = cs;
  matrix->m[5] = (1 - cs) * cy - sn * cx;
}

void DmlShape_TransformPoints(int32_t flipH, int32_t flipV, vkdrw::PointD* points, int32_t count,
                              float rotation, double x, double y, double width, double height) {
  if (points == nullptr || count <= 0) return;
  const double cx = x + width / 2, cy = y + height / 2;
  DmlMatrix flip, rotate;
  DmlMatrix_Flip(flipH, flipV, &flip, cx, cy);
  DmlMatrix_Rotation(&rotate, rotation, cx, cy);
  for (int32_t i = 0; i < count; ++i) {
    vkdrw::PointD& p = points[i];
    const double fx = flip.m[0] * p.x + flip.m[1] * p.y + flip.m[2];
    const double fy = flip.m[3] * p.x + flip.m[4] * p.y + flip.m[5];
    p.x = rotate.m[0] * fx + rotate.m[1] * fy + rotate.m[2];
    p.y = rotate.m[3] * fx + rotate.m[4] * fy + rotate.m[5];
  }
}

int32_t DmlShape_DrawCustomGeometry(DmlGeometry* geometry, vkdrw::Engine* engine,
                                    vkdrw::Brush* brush, vkdrw::Pen* pen) {
  if (geometry == nullptr || engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (geometry->pathCount == 0) return 1;
  try {
    const Placement placement = PlacementOf(*geometry);
    std::vector<Command> commands;
    for (const DmlPath& path : geometry->paths) {
      commands.clear();
      for (pugi::xml_node command : path.commands) commands.push_back(ReadCommand(*geometry, command));
      const int32_t status = DrawPath(placement, path.width, path.height, path.fill, path.fillMode,
                                      path.stroke, commands.data(), commands.size(), engine,
                                      brush, pen);
      if (status != 1) return status;
    }
    return 1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t DmlShape_DrawPresetCore(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                                vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                                float rotation, double x, double y, double width, double height,
                                int32_t flipV, BITMAPHANDLE* picture, double* textRect) {
  if (textRect != nullptr) std::memset(textRect, 0, 4 * sizeof(double));
  if (name == nullptr || engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  try {
    if (DmlPresetDefinitions() == nullptr) return 2;
    const DmlPresetProgram* program = DmlPresetProgram_Find(name);
    if (program == nullptr) return 1;  // nothing to draw

    int32_t adjustValues[kDmlAdjustCount];
    for (int32_t i = 0; i < program->adjustCount; ++i) {
      adjustValues[i] = program->adjustDefaults[i];
      // The caller's values are in the order of the shape's own adjust list.
      if (adjusts != nullptr && adjusts[i] != -1) adjustValues[i] = adjusts[i];
    }
    const DmlOperandScope scope{nullptr, nullptr, 0, nullptr, 0, 0, width, height};
    const size_t guideCount = program->guides.size();
    double stackGuides[256];
    std::vector<double> heapGuides;
    double* guides = stackGuides;
    if (guideCount > sizeof stackGuides / sizeof stackGuides[0]) {
      heapGuides.resize(guideCount);
      guides = heapGuides.data();
    }
    auto value = [&](const DmlOperandRef& ref) {
      return DmlPresetProgram_Value(ref, adjustValues, guides, scope);
    };
    for (size_t i = 0; i < guideCount; ++i) {
      const DmlProgramGuide& g = program->guides[i];
      guides[i] = g.op == DmlOpNone ? 0
                                    : DmlShape_ApplyOperator(g.op, value(g.operands[0]),
                                                             value(g.operands[1]),
                                                             value(g.operands[2]));
    }

    const Placement placement{x, y, width, height, flipH, flipV, rotation, picture,
                              picture != nullptr && (picture->Flags & 1u) != 0};
    std::vector<Command> commands;
    for (const DmlProgramPath& path : program->paths) {
      commands.resize(path.commandCount);
      for (size_t i = 0; i < path.commandCount; ++i) {
        const DmlProgramCommand& c = program->commands[path.firstCommand + i];
        commands[i].kind = c.kind;
        for (int k = 0; k < 6; ++k) commands[i].v[k] = value(c.operands[k]);
      }
      const int32_t status =
          DrawPath(placement, path.hasWidth ? path.width : width,
                   path.hasHeight ? path.height : height, path.fill, path.fillMode, path.stroke,
                   commands.data(), commands.size(), engine, brush, pen);
      if (status != 1) return status;
    }

    if (textRect != nullptr && program->hasRect) {
      for (int i = 0; i < 4; ++i)
        if (program->rectHas[i]) textRect[i] = value(program->rect[i]);
      // The published "pie" names its corners out of order; a rectangle
      // turned inside out holds no text, so the whole box does.
      if (textRect[2] < textRect[0] || textRect[3] < textRect[1]) {
        textRect[0] = 0;
        textRect[1] = 0;
        textRect[2] = width;
        textRect[3] = height;
      }
    }
    return 1;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int32_t DmlShape_DrawPreset(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                            vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                            float rotation, double x, double y, double width, double height,
                            int32_t flipV) {
  return DmlShape_DrawPresetTextRect(name, engine, brush, pen, adjusts, flipH, rotation, x, y,
                                     width, height, flipV, nullptr);
}

int32_t DmlShape_DrawPresetTextRect(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                                    vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                                    float rotation, double x, double y, double width,
                                    double height, int32_t flipV, double* textRect) {
  return DmlShape_DrawPresetCore(name, engine, brush, pen, adjusts, flipH, rotation, x, y, width,
                                 height, flipV, nullptr, textRect);
}

int32_t DmlShape_DrawPresetFilled(const char* name, vkdrw::Engine* engine, vkdrw::Brush* brush,
                                  vkdrw::Pen* pen, const int32_t* adjusts, int32_t flipH,
                                  float rotation, double x, double y, double width,
                                  double height, int32_t flipV, BITMAPHANDLE* picture) {
  return DmlShape_DrawPresetCore(name, engine, brush, pen, adjusts, flipH, rotation, x, y, width,
                                 height, flipV, picture, nullptr);
}
