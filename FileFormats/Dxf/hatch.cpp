// HATCH: pattern lines and boundary paths into one filled polydraw, or a
// circle when the only boundary is a bulged two-vertex polyline.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "EntityRecord.h"

namespace vfdxf {

namespace {

// 1u << 22 is 4,194,304 entries. A list that has reached this size takes no more, while the reader
// goes on consuming the values, so its place in the file stays right.
constexpr size_t kMaxElements = 1u << 22;
constexpr double kDeg = kPi / 180;

struct PatternLine {
  double angle = 0, baseX = 0, baseY = 0, offsetX = 0, offsetY = 0;
  std::vector<double> dashes;
};

// One struct serves four kinds of edge. Type 1 uses only a and b, type 2 takes a as centre with
// radius, start and end, type 3 reads b as the major axis relative to a and radius as the axis
// ratio, and type 4 uses only degree, knots, weights and control.
struct Edge {
  int16_t type = 0;
  VecPoint a = {}, b = {};  // line start and end; arc and ellipse centre, major axis
  double radius = 0, start = 0, end = 0;  // radius or axis ratio; angles in degrees
  int32_t ccw = 1;
  int16_t degree = 3;
  std::vector<double> knots, weights;
  std::vector<VecPoint> control;
};

// Bit 2 of flags decides which half is filled: vertices and bulges for a polyline, edges
// otherwise. ReadHatchGroups resizes bulges with each vertex, so both lists keep the same length.
struct Path {
  int32_t flags = 0;
  int32_t hasBulge = 0, closed = 0;
  std::vector<VecPoint> vertices;
  std::vector<double> bulges;  // one per vertex
  std::vector<Edge> edges;
  bool Polyline() const { return (flags & 2) != 0; }
};

// Without a group 210 the extrusion stays (0, 0, 1). Pattern lines count only while solid is 0.
struct Hatch {
  int16_t solid = 0, style = 0;
  VecPoint extrusion = {0, 0, 1, 0};
  std::vector<Path> paths;
  std::vector<PatternLine> lines;
};

// Appends a default element for the caller to fill through back(), or returns false when the list
// is full. Running out of memory throws instead, which ReadHatchGroups turns into an error code.
template <typename T>
bool Grow(std::vector<T>& v) {
  if (v.size() >= kMaxElements) return false;
  v.emplace_back();
  return true;
}

// Points of an arc about c of radius r from angle a0 (radians) through sweep.
void ArcPoints(double cx, double cy, double rx, double ry, double rot, double a0, double sweep,
               std::vector<VecPoint>* out) {
  // Steps of at most 2.5 degrees: a quarter turn gives about 36 segments, a full turn about 144.
  // The lower bound of 2 keeps a middle point in very short arcs. The loop below adds n + 1
  // points, both ends included.
  const int n = std::max(2, std::min(720, (int)std::ceil(std::fabs(sweep) / (2.5 * kDeg))));
  const double cr = std::cos(rot), sr = std::sin(rot);
  for (int i = 0; i <= n; i++) {
    const double t = a0 + sweep * i / n;
    const double x = rx * std::cos(t), y = ry * std::sin(t);
    out->push_back({cx + x * cr - y * sr, cy + x * sr + y * cr, 0, 0});
  }
}

// A positive sweep in (0, 2 pi] from s to e, both in radians.
double Span(double s, double e) {
  // fmod keeps the sign of e - s, so a negative difference is lifted by a full turn: 350 to 10
  // degrees gives -340, then 20. Equal angles give 0 and so become a whole circle, not an empty
  // arc.
  double d = std::fmod(e - s, 2 * kPi);
  if (d <= 1e-12) d += 2 * kPi;
  return d;
}

// The bulged segment from s to e (points after s, e included).
void BulgePoints(const VecPoint& s, const VecPoint& e, double bulge, std::vector<VecPoint>* out) {
  const double dx = e.x - s.x, dy = e.y - s.y, chord = std::hypot(dx, dy);
  // A zero chord would be divided by below, and a zero bulge makes the tangent zero. Such segments
  // become a straight line to e.
  if (chord == 0 || bulge == 0 || !std::isfinite(bulge)) {
    out->push_back({e.x, e.y, 0, 0});
    return;
  }
  // The bulge is the tangent of a quarter of the included angle, its sign giving the direction.
  // From (0, 0) to (2, 0) with bulge 0.4142, theta is 90 degrees, h is 1, the centre is (1, 1) and
  // r is 1.414.
  const double theta = 4 * std::atan(bulge);
  const double h = chord / 2 / std::tan(theta / 2);
  const double cx = (s.x + e.x) / 2 - dy / chord * h, cy = (s.y + e.y) / 2 + dx / chord * h;
  const double r = std::hypot(s.x - cx, s.y - cy);
  std::vector<VecPoint> arc;
  ArcPoints(cx, cy, r, r, 0, std::atan2(s.y - cy, s.x - cx), theta, &arc);
  // The last computed point is replaced by e itself, so rounding does not build up from segment to
  // segment. The first is left out because the caller already holds s.
  arc.back() = {e.x, e.y, 0, 0};
  out->insert(out->end(), arc.begin() + 1, arc.end());
}

std::vector<VecPoint> EdgePoints(const Edge& e) {
  std::vector<VecPoint> pts;
  // The result is empty for an unknown type, an ellipse without a major axis or a spline with
  // fewer than two control points. ChainEdges drops such edges.
  switch (e.type) {
    case 1: pts = {{e.a.x, e.a.y, 0, 0}, {e.b.x, e.b.y, 0, 0}}; break;
    case 2: {
      const double s = e.start * kDeg, sweep = Span(s, e.end * kDeg);
      if (e.ccw) ArcPoints(e.a.x, e.a.y, e.radius, e.radius, 0, s, sweep, &pts);
      else ArcPoints(e.a.x, e.a.y, e.radius, e.radius, 0, -s, -sweep, &pts);
      break;
    }
    case 3: {
      const double major = std::hypot(e.b.x, e.b.y), ratio = e.radius;
      if (major == 0) break;
      // Turns an angle seen from the centre into the ellipse's parameter, which ArcPoints steps
      // through. With ratio 0.5, 45 degrees becomes about 63.4. Since atan2 may return a negative
      // value, Span is applied to the parameters and not to the file's angles.
      auto param = [&](double deg) { return std::atan2(std::sin(deg * kDeg) / (ratio != 0 ? ratio : 1), std::cos(deg * kDeg)); };
      const double p0 = param(e.start), sweep = Span(p0, param(e.end));
      const double rot = std::atan2(e.b.y, e.b.x);
      if (e.ccw) ArcPoints(e.a.x, e.a.y, major, major * ratio, rot, p0, sweep, &pts);
      else ArcPoints(e.a.x, e.a.y, major, major * ratio, rot, -p0, -sweep, &pts);
      break;
    }
    case 4:
      if (e.control.size() >= 2)
        SampleBSpline(e.control, e.weights, e.knots, e.degree, SplineSampleCount(e.control.size()), &pts);
      break;
    default: break;
  }
  return pts;
}

double Dist(const VecPoint& a, const VecPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Edges given in any order and direction, linked end to end: from the
// first edge on, the edge whose nearer end lies nearest the chain's end is
// taken next, turned when its far end is the nearer one. Beyond a few
// thousand edges (quadratic work) they are taken in the file's order.
void ChainEdges(const Path& path, std::vector<VecPoint>* pts, std::vector<uint8_t>* types) {
  std::vector<std::vector<VecPoint>> pieces;
  for (const Edge& e : path.edges) {
    std::vector<VecPoint> p = EdgePoints(e);
    // Empty pieces must not get in, because the search calls front() and back() on each piece.
    if (!p.empty()) pieces.push_back(std::move(p));
  }
  if (pieces.empty()) return;
  // At 4096 pieces the search makes about 16.8 million passes through its inner loop. Above that
  // only the direction of each piece is chosen, not its place.
  constexpr size_t kSearched = 4096;
  const bool search = pieces.size() <= kSearched;
  std::vector<VecPoint> chain = std::move(pieces[0]);
  std::vector<bool> used(pieces.size(), false);
  used[0] = true;
  for (size_t k = 1; k < pieces.size(); k++) {
    size_t best = k;
    bool reversed = false;
    if (search) {
      double nearest = INFINITY;
      for (size_t i = 1; i < pieces.size(); i++) {
        if (used[i]) continue;
        const double d1 = Dist(chain.back(), pieces[i].front()), d2 = Dist(chain.back(), pieces[i].back());
        // Both comparisons are strict, so on a tie the earlier piece wins, and forward wins over
        // reversed. With the chain ending at (5, 0), a piece from (9, 0) to (5, 0) has d1 = 4 and
        // d2 = 0 and is taken reversed.
        if (d1 < nearest) nearest = d1, best = i, reversed = false;
        if (d2 < nearest) nearest = d2, best = i, reversed = true;
      }
    } else {
      reversed = Dist(chain.back(), pieces[k].back()) < Dist(chain.back(), pieces[k].front());
    }
    used[best] = true;
    // Where two pieces meet, the shared point is kept twice. The side between the copies has no
    // length, and PatternStrokes finds no crossing on it.
    const std::vector<VecPoint>& p = pieces[best];
    if (reversed) chain.insert(chain.end(), p.rbegin(), p.rend());
    else chain.insert(chain.end(), p.begin(), p.end());
  }
  // pts may already hold earlier paths, so the ring's start is noted before the insert. One type
  // is added per point: 6 starts the ring, 2 continues it, and bit 1 on the last closes it.
  const size_t first = pts->size();
  pts->insert(pts->end(), chain.begin(), chain.end());
  types->insert(types->end(), chain.size(), 2);
  (*types)[first] = 6;
  types->back() |= 1;
}

void PolylinePoints(const Path& path, std::vector<VecPoint>* pts, std::vector<uint8_t>* types) {
  const auto& v = path.vertices;
  if (v.empty()) return;
  const size_t first = pts->size();
  pts->push_back({v[0].x, v[0].y, 0, 0});
  // Bulge i belongs to the segment that leaves vertex i. Without hasBulge, values that were read
  // are ignored and every segment is straight.
  auto bulge = [&](size_t i) { return path.hasBulge && i < path.bulges.size() ? path.bulges[i] : 0.0; };
  for (size_t i = 1; i < v.size(); i++) BulgePoints(v[i - 1], v[i], bulge(i - 1), pts);
  // The closing segment: bulged or straight, back to the first vertex.
  if (v.size() > 1 && (path.closed || bulge(v.size() - 1) != 0)) BulgePoints(v.back(), v[0], bulge(v.size() - 1), pts);
  types->push_back(6);
  // BulgePoints adds one point or many, so the number of types is taken from how far pts has
  // grown. The two lists have to stay equal in length.
  types->insert(types->end(), pts->size() - first - 1, 2);
  // The ring is closed here whatever path.closed says. That flag only decides whether the closing
  // segment gets points of its own above.
  types->back() |= 1;
}

// Reads the record's groups by the context they come in: before the paths,
// inside a polyline or edge path, and after them (style, pattern, seeds).
int ReadHatchGroups(DxfReader* reader, DxfEntityProps* props, Hatch* h) {
  DxfLineReader* lr = &reader->lineReader;
  // The same code means different things by position, so where only moves forward: group 91 enters
  // the paths and group 75 leaves them.
  enum { kTop, kPaths, kAfter } where = kTop;
  return ReadEntityGroups(reader, props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    // These pointers are fetched anew for every group, since growing a vector may move its
    // elements. edge stays null within a polyline path, and line stays null until the first group
    // 53.
    Path* path = h->paths.empty() ? nullptr : &h->paths.back();
    Edge* edge = path && !path->Polyline() && !path->edges.empty() ? &path->edges.back() : nullptr;
    PatternLine* line = h->lines.empty() ? nullptr : &h->lines.back();
    VecPoint p = {};
    double d = 0;
    int32_t i32 = 0;
    int16_t i16 = 0;
    int st;
    // Clears z and word after the read, so boundary points are flat whatever the file gives.
    auto readPoint = [&]() { st = ReadValue(lr, code, &p, sizeof(p)); p.word = 0; p.z = 0; return st; };
    auto readDouble = [&]() { return st = ReadValue(lr, code, &d, sizeof(d)); };
    try {
      if (code == 210) return ReadValue(lr, code, &h->extrusion, sizeof(h->extrusion));
      if (where == kTop) {
        if (code == 70) return ReadValue(lr, code, &h->solid, sizeof(h->solid));
        if (code == 91) {
          where = kPaths;
          // The number of paths is read only to get past it. Paths are made by the 92 groups that
          // really come.
          return ReadValue(lr, code, &i32, sizeof(i32));
        }
        *mine = false;
        return kOk;
      }
      if (where == kPaths) {
        if (code == 92) {
          if ((st = ReadValue(lr, code, &i32, sizeof(i32))) != kOk) return st;
          if (Grow(h->paths)) h->paths.back().flags = i32;
          return kOk;
        }
        if (code == 75) {
          where = kAfter;
          return ReadValue(lr, code, &h->style, sizeof(h->style));
        }
        if (!path) {
          *mine = false;
          return kOk;
        }
        if (path->Polyline()) {
          switch (code) {
            case 72: return ReadValue(lr, code, &path->hasBulge, sizeof(int32_t));
            case 73: return ReadValue(lr, code, &path->closed, sizeof(int32_t));
            case 10:
              if (readPoint() != kOk) return st;
              if (Grow(path->vertices)) {
                path->vertices.back() = p;
                // The new vertex starts with bulge 0, and a following group 42 overwrites it.
                // Three vertices with a 42 after the second give {0, b, 0}.
                path->bulges.resize(path->vertices.size(), 0);
              }
              return kOk;
            case 42:
              if (readDouble() != kOk) return st;
              if (!path->bulges.empty()) path->bulges.back() = d;
              return kOk;
            default: *mine = false; return kOk;
          }
        }
        // In an edge path group 72 opens a new edge of the given type; in a polyline path, handled
        // above, it is the bulge flag.
        if (code == 72) {
          if ((st = ReadValue(lr, code, &i16, sizeof(i16))) != kOk) return st;
          if (Grow(path->edges)) path->edges.back().type = i16;
          return kOk;
        }
        if (!edge) {
          *mine = false;
          return kOk;
        }
        // Splines are handled apart because codes 10 and 40 repeat for them, as control points and
        // knots, where the other edges have a single centre and radius.
        if (edge->type == 4) {
          switch (code) {
            case 94: return ReadValue(lr, code, &edge->degree, sizeof(edge->degree));
            case 40:
              if (readDouble() != kOk) return st;
              if (edge->knots.size() < kMaxElements) edge->knots.push_back(d);
              return kOk;
            case 42:
              if (readDouble() != kOk) return st;
              if (edge->weights.size() < kMaxElements) edge->weights.push_back(d);
              return kOk;
            case 10:
              if (readPoint() != kOk) return st;
              if (edge->control.size() < kMaxElements) edge->control.push_back(p);
              return kOk;
            default: *mine = false; return kOk;
          }
        }
        switch (code) {
          case 10: if (readPoint() == kOk) edge->a = p; return st;
          case 11: if (readPoint() == kOk) edge->b = p; return st;
          case 40: return ReadValue(lr, code, &edge->radius, sizeof(double));
          case 50: return ReadValue(lr, code, &edge->start, sizeof(double));
          case 51: return ReadValue(lr, code, &edge->end, sizeof(double));
          case 73: return ReadValue(lr, code, &edge->ccw, sizeof(int32_t));
          default: *mine = false; return kOk;
        }
      }
      // After the paths: the pattern definition; seed points are passed over.
      switch (code) {
        // Group 53 opens a pattern line, and groups 43 to 46 and 49 fill the latest one.
        case 53:
          if (readDouble() != kOk) return st;
          if (Grow(h->lines)) h->lines.back().angle = d;
          return kOk;
        case 43: case 44: case 45: case 46:
          // The value is read before line is tested, so a group that comes ahead of any 53 is
          // consumed and dropped without an error.
          if (readDouble() != kOk || !line) return st;
          (code == 43 ? line->baseX : code == 44 ? line->baseY : code == 45 ? line->offsetX : line->offsetY) = d;
          return kOk;
        case 49:
          if (readDouble() != kOk || !line) return st;
          if (line->dashes.size() < 64) line->dashes.push_back(d);
          return kOk;
        default: *mine = false; return kOk;
      }
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
  });
}

// Pattern lines cut by the boundary rings (even-odd), in drawing units, as
// moves and lines; their spacing and dashes are the entity's own, already
// scaled. False when they would exceed the budget.
constexpr size_t kMaxPatternSegments = 1u << 19;

bool PatternStrokes(const std::vector<PatternLine>& lines, const std::vector<VecPoint>& ring,
                    const std::vector<uint8_t>& ringTypes, std::vector<VecPoint>* out, std::vector<uint8_t>* outTypes) {
  struct Side {
    VecPoint a, b;
  };
  std::vector<Side> sides;
  size_t start = 0;
  for (size_t i = 0; i < ring.size(); i++) {
    // The low bit is masked off because a ring of a single point carries 6 | 1. Each ring's last
    // point is joined to its start, so types 6, 2, 2, 3 give the sides 0-1, 1-2, 2-3 and 3-0.
    if ((ringTypes[i] & ~1) == 6) start = i;
    const bool last = i + 1 == ring.size() || (ringTypes[i + 1] & ~1) == 6;
    sides.push_back({ring[i], last ? ring[start] : ring[i + 1]});
  }
  size_t segments = 0;
  std::vector<double> cuts;
  auto emit = [&](const VecPoint& o, double dx, double dy, double t0, double t1) {
    // The budget is shared by all pattern lines of the hatch, not counted for each.
    if (++segments > kMaxPatternSegments) return false;
    out->push_back({o.x + dx * t0, o.y + dy * t0, 0, 0});
    out->push_back({o.x + dx * t1, o.y + dy * t1, 0, 0});
    outTypes->push_back(6);
    outTypes->push_back(2);
    return true;
  };
  for (const PatternLine& l : lines) {
    const double dx = std::cos(l.angle * kDeg), dy = std::sin(l.angle * kDeg);
    const double nx = -dy, ny = dx;
    // The offset is split into a part across the lines and a part along them: at angle 0, offset
    // (1, 3) gives spacing 3 and shift 1.
    const double spacing = l.offsetX * nx + l.offsetY * ny, shift = l.offsetX * dx + l.offsetY * dy;
    // Written as a negated comparison so that NaN is rejected too. Spacing is a divisor below.
    if (!(std::fabs(spacing) > 1e-12) || !std::isfinite(spacing) || !std::isfinite(shift)) continue;
    double lo = INFINITY, hi = -INFINITY;
    for (const VecPoint& p : ring) {
      const double d = (p.x - l.baseX) * nx + (p.y - l.baseY) * ny;
      lo = std::fmin(lo, d), hi = std::fmax(hi, d);
    }
    // Line k lies at distance k * spacing from the base. For distances 2 to 10 and spacing 3, k
    // runs from 1 to 3, at 3, 6 and 9. Negative spacing reverses the bounds, hence the swap. A
    // swap may also take in lines just outside the ring, which get no cuts.
    double k0 = std::ceil(lo / spacing), k1 = std::floor(hi / spacing);
    if (k0 > k1) std::swap(k0, k1);
    if (k1 - k0 > (double)kMaxPatternSegments) return false;
    double period = 0;
    for (double d : l.dashes) period += std::fabs(d);
    // The period must be positive, or the dash loop below would never advance; dashes that are all
    // zero are therefore drawn as an unbroken line.
    const bool dashed = l.dashes.size() >= 1 && period > 1e-12;
    for (double k = k0; k <= k1; k++) {
      const double s = k * spacing;
      // The origin moves by the whole offset, so its part along the line staggers the dashes from
      // one line to the next.
      const VecPoint o = {l.baseX + k * l.offsetX, l.baseY + k * l.offsetY, 0, 0};
      cuts.clear();
      for (const Side& e : sides) {
        const double sa = (e.a.x - l.baseX) * nx + (e.a.y - l.baseY) * ny;
        const double sb = (e.b.x - l.baseX) * nx + (e.b.y - l.baseY) * ny;
        // A point exactly on the line counts as below it. A line through a corner is thus cut once
        // where the boundary crosses and not twice, sides lying along the line are skipped, and sb
        // - sa cannot be zero in the division.
        if ((sa <= s) == (sb <= s)) continue;
        const double u = (s - sa) / (sb - sa);
        const double x = e.a.x + (e.b.x - e.a.x) * u, y = e.a.y + (e.b.y - e.a.y) * u;
        cuts.push_back((x - o.x) * dx + (y - o.y) * dy);
      }
      std::sort(cuts.begin(), cuts.end());
      // Sorted cuts are taken in pairs: 1, 4, 6, 9 draws 1 to 4 and 6 to 9, leaving the hole
      // between 4 and 6 empty.
      for (size_t c = 0; c + 1 < cuts.size(); c += 2) {
        const double t0 = cuts[c], t1 = cuts[c + 1];
        if (!dashed) {
          if (!emit(o, dx, dy, t0, t1)) return false;
          continue;
        }
        // Dashes run from the line's origin: positive drawn, negative gaps, 0 a dot.
        double t = std::floor(t0 / period) * period;
        // t starts at the last whole period at or before t0, so dashes keep their phase across
        // holes. With dashes {2, -1}, t0 = 4 and t1 = 8, t starts at 3 and the strokes are 4 to 5
        // and 6 to 8.
        while (t < t1) {
          for (double d : l.dashes) {
            const double a = t, b = t + std::fabs(d);
            t = b;
            if (d < 0 || b < t0 || a > t1) continue;
            const double from = std::fmax(a, t0), to = d == 0 ? from + period * 1e-3 : std::fmin(b, t1);
            if (from <= t1 && !emit(o, dx, dy, from, to)) return false;
          }
        }
      }
    }
  }
  return true;
}

bool IsCircleShortcut(const Hatch& h) {
  if (h.paths.size() != 1 || !h.paths[0].Polyline()) return false;
  const Path& p = h.paths[0];
  // A bulge of 1 or -1 is a half circle, so two of them over the same chord make a full one. The
  // vertex count is tested first, which makes both bulge indexes valid.
  return p.hasBulge && p.vertices.size() == 2 && std::fabs(std::fabs(p.bulges[0]) - 1) < 1e-9 &&
         std::fabs(std::fabs(p.bulges[1]) - 1) < 1e-9;
}

}  // namespace

int ReadHatchEntity(DxfReader* reader) {
  DxfEntityProps props;
  InitEntityProps(&props);
  Hatch h;
  int st = ReadHatchGroups(reader, &props, &h);
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn) return st;
  // Tested after the groups have been read, so a hatch that is not filled is still consumed.
  // Without the variable the hatch is drawn.
  if (reader->header && reader->header->Found("$FILLMODE") && reader->header->Var("$FILLMODE").i16 == 0) return kOk;
  VecPenDesc pen;
  VecBrushDesc brush;
  std::memset(&pen, 0, sizeof(pen));
  std::memset(&brush, 0, sizeof(brush));
  pen.u.log.widthX = 1;
  st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &pen, &brush);
  if (st != kOk || props.invisible) return st;
  std::vector<double> slots;
  const bool pattern = h.solid == 0 && !h.lines.empty();
  if (pattern) {
    try {
      for (const PatternLine& l : h.lines) {
        double head = 0;
        // The count covers the angle, base, offset and dashes that follow the head. Two dashes
        // give 7, written as an integer into the first bytes of a slot that is otherwise zero.
        const int32_t c = (int32_t)l.dashes.size() + 5;
        std::memcpy(&head, &c, sizeof(c));
        auto clean = [](double v) { return std::fabs(v) < 1e-5 ? 0.0 : v; };
        slots.insert(slots.end(), {head, l.angle * kDeg, clean(l.baseX), clean(l.baseY), clean(l.offsetX),
                                   clean(l.offsetY)});
        slots.insert(slots.end(), l.dashes.begin(), l.dashes.end());
      }
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    // The colour is saved first because the memset wipes the resolved brush.
    const uint32_t colour = brush.u.plain.colour;
    std::memset(&brush, 0, sizeof(brush));
    brush.uStructSize = sizeof(brush);
    brush.kind = 3;
    brush.u.pattern.patternKind = 0xFFFFFF;
    brush.u.pattern.linePen.colour = colour;
    brush.u.pattern.linePen.widthX = 1;
    brush.u.pattern.background.style = 1;
    brush.u.pattern.cellSize = 10;
    brush.u.pattern.count = (int32_t)slots.size();
    // The brush only points into slots, which therefore is declared outside this block and must
    // not grow from here on.
    brush.u.pattern.slots = slots.data();
  }
  // Taken before the style filter and before any strokes are cut, so a patterned circle relies on
  // the brush's pattern.
  if (IsCircleShortcut(h)) {
    // The two vertices are the ends of a diameter, in whatever direction.
    const VecPoint& a = h.paths[0].vertices[0];
    const VecPoint& b = h.paths[0].vertices[1];
    VecCircleObject c;
    std::memset(&c, 0, sizeof(c));
    InitHeader(&c.header, sizeof(c), VEC_KIND_CIRCLE);
    c.centre = {(a.x + b.x) / 2, (a.y + b.y) / 2, 0, 0};
    c.radius = Dist(a, b) / 2;
    c.pen = pen;
    c.brush = brush;
    return AddEntityObject(reader, &props, &c.header, nullptr, &h.extrusion);
  }
  std::vector<VecPoint> pts;
  std::vector<uint8_t> types;
  try {
    for (const Path& p : h.paths) {
      // With bit 1 of style set, only paths whose own flag bit 1 is set take part.
      if ((h.style & 1) && !(p.flags & 1)) continue;
      if (p.Polyline()) PolylinePoints(p, &pts, &types);
      else ChainEdges(p, &pts, &types);
    }
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  if (pts.empty() || pts.size() > (size_t)INT32_MAX) return kOk;
  if (pattern) {
    std::vector<VecPoint> strokes;
    std::vector<uint8_t> strokeTypes;
    bool fits = false;
    try {
      fits = PatternStrokes(h.lines, pts, types, &strokes, &strokeTypes);
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
    if (fits) {
      // No strokes means that no pattern line or dash meets the area. That is a finished result,
      // so the brush pattern is not used instead.
      if (strokes.empty()) return kOk;
      VecPolyDrawObject lines;
      std::memset(&lines, 0, sizeof(lines));
      InitHeader(&lines.header, sizeof(lines), VEC_KIND_POLYDRAW);
      lines.points = strokes.data();
      lines.types = strokeTypes.data();
      lines.count = (int32_t)strokes.size();
      lines.pen = pen;
      lines.pen.u.log.style = 0;
      lines.brush.uStructSize = sizeof(lines.brush);
      lines.brush.u.plain.style = 1;
      return AddEntityObject(reader, &props, &lines.header, nullptr, &h.extrusion);
    }
    // Too many lines to draw one by one: the brush's own pattern stands in.
    double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
    for (const VecPoint& p : pts) {
      x0 = std::fmin(x0, p.x), x1 = std::fmax(x1, p.x), y0 = std::fmin(y0, p.y), y1 = std::fmax(y1, p.y);
    }
    // If any dash or gap is longer than the boundary's diagonal, the hatch is not drawn at all: in
    // a 3 by 4 box, a dash of 6 or -6 exceeds 5.
    const double diagonal = std::hypot(x1 - x0, y1 - y0);
    for (const PatternLine& l : h.lines)
      for (double dash : l.dashes)
        if (std::fabs(dash) > diagonal) return kOk;
  }
  VecPolyDrawObject pd;
  std::memset(&pd, 0, sizeof(pd));
  InitHeader(&pd.header, sizeof(pd), VEC_KIND_POLYDRAW);
  pd.header.flags = 0x20;
  pd.points = pts.data();
  pd.types = types.data();
  pd.count = (int32_t)pts.size();
  pd.pen = pen;
  pd.brush = brush;
  // A patterned hatch shows its pattern lines, not its boundary.
  if (pattern) {
    // Clearing the pen also clears its size field, so that is put back from the resolved pen.
    std::memset(&pd.pen, 0, sizeof(pd.pen));
    pd.pen.uStructSize = pen.uStructSize;
    pd.pen.u.log.style = 5;
  }
  // A pattern hatch without pattern lines: the outline only.
  if (!pattern && h.solid == 0) {
    pd.brush.kind = 0;
    pd.brush.u.plain.style = 1;
  }
  return AddEntityObject(reader, &props, &pd.header, nullptr, &h.extrusion);
}

}  // namespace vfdxf
