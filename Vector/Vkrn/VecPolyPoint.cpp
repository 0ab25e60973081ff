// Point lists: curved and composite objects flattened into points with one
// drawing type per point.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "VecText.h"
#include "VecInternal.h"
#include "vkkrn_memory.h"

// Flattens shapes into point lists with one drawing type per point. V_VecCreatePolyPoint picks a
// builder by the object's kind, and the builders here size both arrays through VecPolyPointAlloc
// before filling them. Ellipses and arcs stay cubic Beziers, while Bezier chains and splines are
// sampled into short lines. The builders overwrite the list they are given without freeing it, so
// a list that owns arrays must be cleared first. The caller owns the result and returns it through
// V_VecFreePolyPoint.
void VecPolyPointInit(VecPolyPoint* l) {
  l->count = 0;
  l->points = nullptr;
  l->types = nullptr;
}

void VecPolyPointClear(VecPolyPoint* l) {
  if (!l) return;
  V_LocalFree(l->points, VK_SRC);
  V_LocalFree(l->types, VK_SRC);
  // Resetting the list means that a second clear no longer sees the freed pointers.
  VecPolyPointInit(l);
}

// The count is set only once both arrays exist, so a failed call leaves an empty list. A count of
// zero or less is a success with null arrays.
int VecPolyPointAlloc(int count, VecPolyPoint* l) {
  VecPolyPointInit(l);
  if (count <= 0) return VK_SUCCESS;
  l->points = static_cast<VecPoint*>(V_LocalAllocInit(static_cast<size_t>(count), sizeof(VecPoint), VK_SRC));
  l->types = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(count), 1, VK_SRC));
  if (!l->points || !l->types) {
    VecPolyPointClear(l);
    return VK_ERR_NO_MEMORY;
  }
  l->count = count;
  return VK_SUCCESS;
}

// The copy is completed in a local list before dst is cleared, so dst survives a failed allocation
// and may even be the same list as src. dst must already be initialised, because its old arrays
// are freed.
int VecPolyPointCopy(VecPolyPoint* dst, const VecPolyPoint* src) {
  VecPolyPoint made;
  int r = VecPolyPointAlloc(src->count, &made);
  if (r != VK_SUCCESS) return r;
  if (made.count > 0) {
    std::memcpy(made.points, src->points, sizeof(VecPoint) * size_t(made.count));
    std::memcpy(made.types, src->types, size_t(made.count));
  }
  VecPolyPointClear(dst);
  *dst = made;
  return VK_SUCCESS;
}

int VecPolyPointFromEllipse(VecPolyPoint* l, const VecPoint* c, double rx, double ry) {
  int r = VecPolyPointAlloc(13, l);
  if (r != VK_SUCCESS) return r;
  // The control points lie about 0.5523 of the radius from the quarter points, the usual cubic fit
  // of a quarter circle. A radius of 100 gives about 55.23.
  const double kx = 0.2761423749154 * (2 * rx), ky = 0.2761423749154 * (2 * ry);
  // One start point and four cubics of three points each make 13. Entries 0, 3, 6, 9 and 12 lie on
  // the ellipse, the others are control points, and the last repeats the first to close the
  // figure.
  const double off[13][2] = {{-rx, 0},  {-rx, -ky}, {-kx, -ry}, {0, -ry}, {kx, -ry},  {rx, -ky}, {rx, 0},
                             {rx, ky},  {kx, ry},   {0, ry},    {-kx, ry}, {-rx, ky}, {-rx, 0}};
  for (int i = 0; i < 13; i++) {
    l->points[i] = {c->x + off[i][0], c->y + off[i][1], c->z, 0};
    l->types[i] = i == 0 ? VEC_PT_MOVETO : (i == 12 ? VEC_PT_BEZIERTO | VEC_PT_CLOSE : VEC_PT_BEZIERTO);
  }
  return VK_SUCCESS;
}

int VecPolyPointFromArc(VecPolyPoint* l, const VecPoint* c, double rx, double ry, double start, double sweep) {
  VecPoint tmp[13];
  std::memset(tmp, 0, sizeof(tmp));
  // The number of points depends on the sweep, so the arc is built in scratch space first and the
  // list is then allocated to fit.
  int n = VecArcToBeziers(c, tmp, rx, ry, start, sweep);
  int r = VecPolyPointAlloc(n, l);
  if (r != VK_SUCCESS) return r;
  for (int i = 0; i < n; i++) {
    l->points[i] = {tmp[i].x, tmp[i].y, c->z, 0};
    l->types[i] = i == 0 ? VEC_PT_MOVETO : VEC_PT_BEZIERTO;
  }
  return VK_SUCCESS;
}

int VecPolyPointFromPieOrChord(VecPolyPoint* l, const VecPoint* c, uint32_t kind, double radius, double start,
                               double sweep) {
  VecPoint tmp[13];
  std::memset(tmp, 0, sizeof(tmp));
  int m = VecArcToBeziers(c, tmp, radius, radius, start, sweep);
  bool pie = kind == VEC_KIND_PIE;
  // A pie adds the centre and the return to the start, a chord only the return. With m = 4 that
  // makes 6 points for a pie and 5 for a chord.
  int r = VecPolyPointAlloc(m + (pie ? 2 : 1), l);
  if (r != VK_SUCCESS) return r;
  for (int i = 0; i < m; i++) {
    l->points[i] = {tmp[i].x, tmp[i].y, c->z, 0};
    l->types[i] = i == 0 ? VEC_PT_MOVETO : VEC_PT_BEZIERTO;
  }
  int k = m;
  if (pie) {
    l->points[k] = {c->x, c->y, c->z, 0};
    l->types[k++] = VEC_PT_LINETO;
  }
  l->points[k] = l->points[0];
  l->types[k] = VEC_PT_LINETO | VEC_PT_CLOSE;
  return VK_SUCCESS;
}

int VecPolyPointFromBezierChain(VecPolyPoint* l, int segments, const int32_t* degrees, const VecPoint* points) {
  if (segments <= 0) {
    VecPolyPointInit(l);
    return VK_SUCCESS;
  }
  // All degrees are checked before anything is allocated. The upper limit matches the cast to
  // uint16_t in the evaluation below.
  for (int j = 0; j < segments; j++)
    if (degrees[j] < 1 || degrees[j] > 65535) return VK_ERR_INVALID_PARAMETER;
  // Each segment yields 65 samples, so 2 segments give 130 points. The product is formed in 64
  // bits so that the range test sees its true value.
  int64_t total = static_cast<int64_t>(segments) * 65;
  if (total > INT32_MAX) return VK_ERR_NO_MEMORY;
  int r = VecPolyPointAlloc(static_cast<int>(total), l);
  if (r != VK_SUCCESS) return r;
  int64_t s = 0, k = 0;
  for (int j = 0; j < segments; j++) {
    const int d = degrees[j];
    // The buffer has two halves of n floats: the control points as x, y pairs, then a working
    // copy. A cubic has n = 8 and takes 16 floats.
    const size_t n = 2 * static_cast<size_t>(d + 1);
    std::unique_ptr<float[]> ctrl(new (std::nothrow) float[2 * n]);
    if (!ctrl) {
      VecPolyPointClear(l);
      return VK_ERR_NO_MEMORY;
    }
    float* work = ctrl.get() + n;
    for (int i = 0; i <= d; i++) {
      ctrl[2 * i] = static_cast<float>(points[s + i].x);
      ctrl[2 * i + 1] = static_cast<float>(points[s + i].y);
    }
    for (int i = 0; i < 65; i++) {
      // The evaluator leaves its result in the first pair of work, so the control points are
      // restored before each sample.
      std::memcpy(work, ctrl.get(), n * sizeof(float));
      VecBezierPointAt(work, static_cast<uint16_t>(d), static_cast<float>(65 - i), static_cast<float>(i));
      l->points[k] = {work[0], work[1], 0, 0};
      // k runs on across segments, so only the first point of the whole chain is a move and the
      // rest join up as one figure.
      l->types[k] = k == 0 ? VEC_PT_MOVETO : VEC_PT_LINETO;
      k++;
    }
    // Neighbouring segments share an end point, so the start advances by d and not d + 1. Degrees
    // 3 and 2 read points 0 to 3 and then 3 to 5.
    s += d;
  }
  return VK_SUCCESS;
}

int VecPolyPointFromBezierPolyline(VecPolyPoint* l, int count, const VecPoint* points) {
  // A chain of m cubics has 3m + 1 points, and the division drops the extra one: 7 points give 2
  // segments.
  int segments = count / 3;
  std::vector<int32_t> degrees(static_cast<size_t>(segments > 0 ? segments : 0), 3);
  return VecPolyPointFromBezierChain(l, segments, degrees.data(), points);
}

int VecPolyPointFromSpline(VecPolyPoint* l, int n, const VecPoint* P, uint32_t flags) {
  if (n < 3) return VK_ERR_INVALID_PARAMETER;
  // There are 60 samples for each gap between points plus the first point, so 4 points give 181.
  int64_t total = 60 * static_cast<int64_t>(n - 1) + 1;
  if (total > INT32_MAX) return VK_ERR_NO_MEMORY;
  int r = VecPolyPointAlloc(static_cast<int>(total), l);
  if (r != VK_SUCCESS) return r;
  for (int i = 0; i < total; i++) l->types[i] = i == 0 ? VEC_PT_MOVETO : VEC_PT_LINETO;
  // Without this flag the curve is a natural cubic spline through every given point. With it, the
  // points are the control points of a quadratic B-spline that in general touches only the first
  // and last.
  if (!(flags & 0x20)) {
    std::vector<double> gamma(n), dx(n), dy(n), Dx(n), Dy(n);
    // The tangents solve a tridiagonal system with 2 on the diagonal at both ends and 4 between.
    // gamma holds the reciprocal pivots, for 3 points 0.5, 0.2857 and 0.5833. No gamma before the
    // last exceeds 0.5, so the divisors cannot reach zero.
    gamma[0] = 0.5;
    for (int i = 1; i <= n - 2; i++) gamma[i] = 1 / (4 - gamma[i - 1]);
    gamma[n - 1] = 1 / (2 - gamma[n - 2]);
    dx[0] = 3 * (P[1].x - P[0].x) * gamma[0];
    dy[0] = 3 * (P[1].y - P[0].y) * gamma[0];
    for (int i = 1; i <= n - 2; i++) {
      dx[i] = (3 * (P[i + 1].x - P[i - 1].x) - dx[i - 1]) * gamma[i];
      dy[i] = (3 * (P[i + 1].y - P[i - 1].y) - dy[i - 1]) * gamma[i];
    }
    dx[n - 1] = (3 * (P[n - 1].x - P[n - 2].x) - dx[n - 2]) * gamma[n - 1];
    dy[n - 1] = (3 * (P[n - 1].y - P[n - 2].y) - dy[n - 2]) * gamma[n - 1];
    Dx[n - 1] = dx[n - 1];
    Dy[n - 1] = dy[n - 1];
    // Back substitution must run from the last point down, since each tangent needs the next. For
    // x values 0, 1, 2 the forward pass gives 1.5, 1.2857, 1 and this loop turns them into 1, 1,
    // 1.
    for (int i = n - 2; i >= 0; i--) {
      Dx[i] = dx[i] - gamma[i] * Dx[i + 1];
      Dy[i] = dy[i] - gamma[i] * Dy[i + 1];
    }
    l->points[0] = {P[0].x, P[0].y, 0, 0};
    int k = 1;
    for (int i = 0; i <= n - 2; i++) {
      // These are the cubic's u squared and u cubed coefficients, chosen so that u = 0 gives point
      // i and u = 1 gives point i + 1 with the solved tangents.
      double k2x = 3 * (P[i + 1].x - P[i].x) - 2 * Dx[i] - Dx[i + 1], k2y = 3 * (P[i + 1].y - P[i].y) - 2 * Dy[i] - Dy[i + 1];
      double k3x = 2 * (P[i].x - P[i + 1].x) + Dx[i] + Dx[i + 1], k3y = 2 * (P[i].y - P[i + 1].y) + Dy[i] + Dy[i + 1];
      // j starts at 1 because the point at u = 0 is already in the list as the end of the previous
      // gap.
      for (int j = 1; j <= 60; j++) {
        double u = j / 60.0;
        l->points[k++] = {((k3x * u + k2x) * u + Dx[i]) * u + P[i].x, ((k3y * u + k2y) * u + Dy[i]) * u + P[i].y, 0, 0};
      }
    }
    return VK_SUCCESS;
  }
  std::vector<int> knots(static_cast<size_t>(n) + 3);
  // Tripled end knots make the curve begin and end on the outer control points. For n = 5 the
  // knots are 0, 0, 0, 1, 2, 3, 3, 3.
  for (int i = 0; i < n + 3; i++) knots[i] = i < 3 ? 0 : (i <= n - 1 ? i - 2 : n - 2);
  double step = static_cast<double>(n - 2) / (60.0 * (n - 1)), u = 0;
  for (int64_t k = 0; k < total - 1; k++, u += step) {
    double x = 0, y = 0;
    for (int i = 0; i < n; i++) {
      double w = VecBSplineBasis(static_cast<unsigned>(i), 3, knots.data(), u);
      x += w * P[i].x;
      y += w * P[i].y;
    }
    l->points[k] = {x, y, 0, 0};
  }
  // The last point is stored directly and not evaluated, so rounding built up in u cannot move the
  // end.
  l->points[total - 1] = {P[n - 1].x, P[n - 1].y, 0, 0};
  return VK_SUCCESS;
}

VK_API(int) V_VecCreatePolyPoint(const VecObject* object, VecPolyPoint* out) {
  if (!object || !out) return VK_ERR_INVALID_PARAMETER;
  // The header must be the start of a complete record of its kind, because each case casts it to
  // that record. Building a std::vector can throw, so the whole dispatch runs inside VecGuard.
  return VecGuard([&]() -> int {
    switch (object->kind) {
      case VEC_KIND_BEZIER: {
        auto* o = reinterpret_cast<const VecPolylineObject*>(object);
        if (o->count > 0 && !o->points) return VK_ERR_INVALID_PARAMETER;
        return VecPolyPointFromBezierPolyline(out, o->count, o->points);
      }
      case VEC_KIND_ELLIPSE: {
        auto* o = reinterpret_cast<const VecEllipseObject*>(object);
        return VecPolyPointFromEllipse(out, &o->centre, o->radiusX, o->radiusY);
      }
      case VEC_KIND_CIRCLE: {
        auto* o = reinterpret_cast<const VecCircleObject*>(object);
        return VecPolyPointFromEllipse(out, &o->centre, o->radius, o->radius);
      }
      case VEC_KIND_ARC: {
        auto* o = reinterpret_cast<const VecArcObject*>(object);
        return VecPolyPointFromArc(out, &o->centre, o->radius, o->radius, o->start, o->sweep);
      }
      case VEC_KIND_ELLIPTICAL_ARC: {
        auto* o = reinterpret_cast<const VecEllipticalArcObject*>(object);
        return VecPolyPointFromArc(out, &o->centre, o->radiusX, o->radiusY, o->start, o->sweep);
      }
      case VEC_KIND_PIE:
      case VEC_KIND_CHORD: {
        auto* o = reinterpret_cast<const VecPieObject*>(object);
        return VecPolyPointFromPieOrChord(out, &o->centre, object->kind, o->radius, o->start, o->sweep);
      }
      case VEC_KIND_TYPED_BEZIER: {
        auto* o = reinterpret_cast<const VecTypedBezierObject*>(object);
        if (o->segmentCount > 0 && (!o->points || !o->degrees)) return VK_ERR_INVALID_PARAMETER;
        // The clamp turns a negative segment count into an empty range, which then yields an empty
        // list.
        std::vector<int32_t> degrees(o->degrees, o->degrees + std::max(o->segmentCount, 0));
        return VecPolyPointFromBezierChain(out, o->segmentCount, degrees.data(), o->points);
      }
      case VEC_KIND_SPLINE: {
        auto* o = reinterpret_cast<const VecSplineObject*>(object);
        if (o->count < 3 || !o->points) return VK_ERR_INVALID_PARAMETER;
        return VecPolyPointFromSpline(out, o->count, o->points, o->flags);
      }
      case VEC_KIND_TEXT: return VecTextOutline(out, reinterpret_cast<const VecTextObject*>(object), nullptr, nullptr, 1);
      default: return VK_ERR_VEC_BAD_KIND;
    }
  });
}

// Frees the arrays but not the list structure itself, and accepts null.
VK_API(void) V_VecFreePolyPoint(VecPolyPoint* list) { VecPolyPointClear(list); }
