// SPLINE, MLINE and LEADER.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "EntityRecord.h"

namespace vfdxf {

namespace {

// Lists grow as their elements arrive, so a count read from the file never
// sizes an allocation; this bound keeps a hostile file's lists in reach.
constexpr size_t kMaxListElements = 1u << 22;

// Appends one element without letting an exception escape. Once the list is full, further elements
// are dropped and kOk comes back, so an oversized entity is cut short instead of failing the whole
// read. Only a failed allocation is an error.
template <typename T>
int Append(std::vector<T>& list, const T& value) {
  if (list.size() >= kMaxListElements) return kOk;
  try {
    list.push_back(value);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return kOk;
}

}  // namespace

// Evaluates the curve at evenly spaced parameters from knots[p] to knots[n], both ends included.
// Fewer than two control points or samples is an error. Bad knots or weights are not: the first
// fall back to the control polygon, the second to a curve without weights.
int SampleBSpline(const std::vector<VecPoint>& control, const std::vector<double>& weights,
                  const std::vector<double>& knots, int degree, int sampleCount, std::vector<VecPoint>* out) {
  out->clear();
  const int n = (int)control.size();
  if (n < 2 || sampleCount < 2) return VK_ERR_INVALID_PARAMETER;
  // The degree can be at most one less than the number of control points: 3 points with degree 3
  // are drawn with p = 2.
  int p = std::min(std::max(degree, 1), std::min(n - 1, kMaxSplineDegree));
  // The evaluation indexes knots up to n + p, so n + p + 1 sorted values must be there. With n = 4
  // and p = 3 that is 8 knots, and 0 0 0 0 1 1 1 1 gives the range knots[3] = 0 to knots[4] = 1.
  // An empty range is refused.
  const bool knotsUsable = knots.size() >= (size_t)(n + p + 1) && degree >= 1 && degree <= kMaxSplineDegree &&
                           std::is_sorted(knots.begin(), knots.begin() + n + p + 1) && knots[n] > knots[p];
  try {
    if (!knotsUsable) {
      // Without the knots the curve needs, its control polygon stands in.
      *out = control;
      // Sampled points carry a zero word, so the copied ones must too.
      for (VecPoint& q : *out) q.word = 0;
      return kOk;
    }
    // Weights count only if there is one per control point and all are positive and finite;
    // otherwise every point weighs 1.
    const bool rational = weights.size() == (size_t)n &&
                          std::all_of(weights.begin(), weights.end(), [](double w) { return w > 0 && std::isfinite(w); });
    const double t0 = knots[p], t1 = knots[n];
    out->reserve((size_t)sampleCount);
    std::vector<double> d((size_t)(p + 1) * 4);
    for (int s = 0; s < sampleCount; s++) {
      // The last sample takes t1 itself, so rounding can't make the curve stop short of its end.
      const double t = s == sampleCount - 1 ? t1 : t0 + (t1 - t0) * s / (sampleCount - 1);
      // The knot span holding t, the last non-empty one at the end.
      int k = p;
      while (k < n - 1 && !(t < knots[k + 1])) k++;
      // de Boor: iterative, degree + 1 points in homogeneous form.
      for (int j = 0; j <= p; j++) {
        // k lies between p and n - 1, so j + k - p stays within the control points.
        const VecPoint& c = control[(size_t)(j + k - p)];
        const double w = rational ? weights[(size_t)(j + k - p)] : 1;
        d[(size_t)j * 4 + 0] = c.x * w;
        d[(size_t)j * 4 + 1] = c.y * w;
        d[(size_t)j * 4 + 2] = c.z * w;
        d[(size_t)j * 4 + 3] = w;
      }
      // Each round blends neighbours, and after p rounds the point is in d[p]. j runs downwards
      // because d[j] needs d[j - 1] from the round before. With p = 1, knots 0 0 1 1 and t = 0.5,
      // a is 0.5 and the result is the midpoint of the two control points.
      for (int r = 1; r <= p; r++)
        for (int j = p; j >= r; j--) {
          const double den = knots[(size_t)(j + 1 + k - r)] - knots[(size_t)(j + k - p)];
          // Repeated knots can make the interval empty; a = 0 then avoids dividing by zero.
          const double a = den > 0 ? (t - knots[(size_t)(j + k - p)]) / den : 0;
          for (int c = 0; c < 4; c++)
            d[(size_t)j * 4 + c] = (1 - a) * d[(size_t)(j - 1) * 4 + c] + a * d[(size_t)j * 4 + c];
        }
      // Dividing by the blended weight leads back from homogeneous to plain coordinates.
      const double w = d[(size_t)p * 4 + 3] != 0 ? d[(size_t)p * 4 + 3] : 1;
      out->push_back(VecPoint{d[(size_t)p * 4] / w, d[(size_t)p * 4 + 1] / w, d[(size_t)p * 4 + 2] / w, 0});
    }
  } catch (...) {
    // A partly sampled curve is never handed out on failure.
    out->clear();
    return VK_ERR_NO_MEMORY;
  }
  return kOk;
}

// Asks for ten samples per control point, but at least 16 and at most kMaxSplineSamples: one point
// gives 10, raised to 16.
int SplineSampleCount(size_t controlCount) {
  const size_t n = controlCount * 10;
  return (int)std::min<size_t>(std::max<size_t>(n, 16), kMaxSplineSamples);
}

// Collects the points, knots and weights first, then picks the shape: three or more control points
// are sampled into a polyline, otherwise three or more fit points become a spline object,
// otherwise two points become a line.
int ReadSplineEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  std::vector<VecPoint> control, fit;
  std::vector<double> knots, weights;
  int16_t degree = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    VecPoint p = {};
    double v = 0;
    int s;
    switch (code) {
      case 10:
      case 11:
        s = ReadValue(lr, code, &p, sizeof(p));
        // The read is given the whole struct, word included, so word is cleared afterwards.
        p.word = 0;
        return s != kOk ? s : Append(code == 10 ? control : fit, p);
      case 40:
      case 41:
        s = ReadValue(lr, code, &v, sizeof(v));
        return s != kOk ? s : Append(code == 40 ? knots : weights, v);
      case 71: return ReadValue(lr, code, &degree, sizeof(degree));
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn) return st;
  if (control.size() >= 3) {
    std::vector<VecPoint> pts;
    st = SampleBSpline(control, weights, knots, degree, SplineSampleCount(control.size()), &pts);
    if (st != kOk) return st;
    return MakePolyline(reader, &props, pts.data(), (int)pts.size(), nullptr, 1);
  }
  if (fit.size() >= 3) {
    VecSplineObject s;
    std::memset(&s, 0, sizeof(s));
    InitHeader(&s.header, sizeof(s), VEC_KIND_SPLINE);
    // The object borrows the points, so fit must outlive the call that adds it.
    s.points = fit.data();
    s.count = (int32_t)fit.size();
    st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &s.pen, nullptr);
    if (st != kOk || props.invisible) return st;
    return AddEntityObject(reader, &props, &s.header, nullptr, nullptr);
  }
  // Two points make a line; a single point draws nothing.
  const std::vector<VecPoint>& two = fit.size() == 2 ? fit : control;
  // Exactly two fit points win over the control points.
  if (two.size() != 2) return kOk;
  return MakeLine(reader, &props, &two[0], &two[1], nullptr);
}

// Draws the path as a polyline, then a filled triangle with its tip on the first vertex, pointing
// back along the first segment.
int ReadLeaderEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  std::vector<VecPoint> vertices;
  VecPoint extrusion = {0, 0, 1, 0};
  // These defaults hold when the entity has no 1040 groups.
  double arrowSize = 0.18, arrowScale = 1;
  int16_t arrowFlag = 1;
  int reals = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    VecPoint p = {};
    int s;
    switch (code) {
      case 10:
        s = ReadValue(lr, code, &p, sizeof(p));
        p.word = 0;
        return s != kOk ? s : Append(vertices, p);
      case 71: return ReadValue(lr, code, &arrowFlag, sizeof(arrowFlag));
      case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      case 1040: {
        double v = 0;
        s = ReadValue(lr, code, &v, sizeof(v));
        // The 1040 groups are told apart only by order: the first is the size, the second the
        // scale, and later ones are read and ignored.
        if (reals == 0) arrowSize = v;
        else if (reals == 1) arrowScale = v;
        reals++;
        return s;
      }
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  // A path needs two vertices: fewer draw nothing.
  if (st != kOk || !drawn || vertices.size() < 2) return st;
  st = MakePolyline(reader, &props, vertices.data(), (int)vertices.size(), &extrusion, 1);
  if (st != kOk || arrowFlag == 0) return st;
  const VecPoint a = vertices[0], b = vertices[1];
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double len = std::hypot(vx, vy);
  const double L = arrowSize * arrowScale;
  // The arrow is left out if its length isn't positive or exceeds half the first segment: a length
  // of 0.18 needs a segment of at least 0.36. The zero test also protects the divisions below.
  if (!(L > 0) || len == 0 || L > len / 2) return kOk;
  const double ux = vx / len, uy = vy / len;
  const VecPoint base = {a.x + L * ux, a.y + L * uy, a.z, 0};
  // The base corners lie L / 6 to either side of the path. For a segment from (0, 0) to (10, 0)
  // and L = 0.18 they are (0.18, 0.03) and (0.18, -0.03).
  VecPoint tri[4] = {a,
                     {base.x - L / 6 * uy, base.y + L / 6 * ux, a.z, 0},
                     {base.x + L / 6 * uy, base.y - L / 6 * ux, a.z, 0},
                     a};
  VecPolygonObject poly;
  std::memset(&poly, 0, sizeof(poly));
  InitHeader(&poly.header, sizeof(poly), VEC_KIND_POLYGON);
  poly.header.flags = 0x80;
  poly.points = tri;
  poly.count = 3;
  poly.pen.u.log.widthX = 1;
  poly.fillMode = 1;
  st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &poly.pen, &poly.brush);
  if (st != kOk || props.invisible) return st;
  return AddEntityObject(reader, &props, &poly.header, nullptr, &extrusion);
}

// Gathers each vertex with its miter and element offsets, then draws every element as its own
// polyline through all vertices.
int ReadMlineEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  struct Vertex {
    VecPoint position = {}, miter = {};
    std::vector<double> offsets;  // the first parameter of each element
  };
  std::vector<Vertex> vertices;
  int16_t flags = 0, elements = 0;
  int element = -1;  // the element whose parameters come next
  int16_t parametersLeft = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    VecPoint p = {};
    int s;
    switch (code) {
      case 71: return ReadValue(lr, code, &flags, sizeof(flags));
      case 73: return ReadValue(lr, code, &elements, sizeof(elements));
      case 11:
        s = ReadValue(lr, code, &p, sizeof(p));
        if (s != kOk) return s;
        if (vertices.size() >= kMaxListElements) return kOk;
        try {
          // Group 11 opens a vertex; the 13, 74 and 41 groups after it apply to the latest one.
          vertices.emplace_back();
        } catch (...) {
          return VK_ERR_NO_MEMORY;
        }
        vertices.back().position = p;
        element = -1;
        return kOk;
      case 13:
        s = ReadValue(lr, code, &p, sizeof(p));
        if (s == kOk && !vertices.empty()) vertices.back().miter = p;
        element = -1;
        return s;
      case 74:
        s = ReadValue(lr, code, &parametersLeft, sizeof(parametersLeft));
        element++;
        if (s == kOk && !vertices.empty() && element < 1024 && parametersLeft > 0) {
          // The offset of this element: its first 41 group.
          return Append(vertices.back().offsets, std::nan(""));
        }
        return s;
      case 41: {
        double v = 0;
        s = ReadValue(lr, code, &v, sizeof(v));
        if (s == kOk && !vertices.empty() && !vertices.back().offsets.empty() &&
            (int)vertices.back().offsets.size() == element + 1 && std::isnan(vertices.back().offsets.back()))
          vertices.back().offsets.back() = v;
        return s;
      }
      default: *mine = false; return kOk;
    }
  });
  if (st != kOk) return st;
  bool skip = false;
  st = CheckLayer(reader, &props, &skip);
  if (st != kOk || skip || vertices.empty() || elements <= 0) return st;
  const bool closed = (flags & 2) != 0;
  std::vector<VecPoint> line;
  try {
    // Room for every vertex plus the closing one means the push_back calls below, outside this
    // try, never need to allocate.
    line.reserve(vertices.size() + 1);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  for (int e = 0; e < elements && e < 1024 && st == kOk; e++) {
    line.clear();
    // A closed line takes one more step, and the modulo leads it back to the start: three vertices
    // give 0, 1, 2, 0.
    for (size_t i = 0; i < vertices.size() + (closed ? 1 : 0); i++) {
      const Vertex& v = vertices[i % vertices.size()];
      // An element without an offset at this vertex runs through the vertex position itself.
      double off = (size_t)e < v.offsets.size() && !std::isnan(v.offsets[(size_t)e]) ? v.offsets[(size_t)e] : 0;
      line.push_back({v.position.x + off * v.miter.x, v.position.y + off * v.miter.y,
                      v.position.z + off * v.miter.z, 0});
    }
    if (line.size() >= 2) st = MakePolyline(reader, &props, line.data(), (int)line.size(), nullptr, 1);
  }
  return st;
}

}  // namespace vfdxf
