// Point arithmetic, line angles, three-point arcs and Bezier flattening.
#include <cmath>

#include "VecInternal.h"

VK_API(void) V_VecPointReset(VecPoint* p) {
  if (p) std::memset(p, 0, sizeof(*p));
}
// Copies the coordinates only; the target keeps its own `word`.
VK_API(void) V_VecPointCopy(VecPoint* d, const VecPoint* s) {
  if (!d || !s) return;
  d->x = s->x;
  d->y = s->y;
  d->z = s->z;
}
// The comparison is exact, without a tolerance, and a null pointer equals nothing, not even
// another null.
VK_API(int) V_VecPointIsEqual(const VecPoint* a, const VecPoint* b) {
  return a && b && a->x == b->x && a->y == b->y && a->z == b->z;
}
// With fmin a NaN coordinate gives way to the other point's number.
VK_API(void) V_VecPointMin(VecPoint* r, const VecPoint* a, const VecPoint* b) {
  r->x = std::fmin(a->x, b->x);
  r->y = std::fmin(a->y, b->y);
  r->z = std::fmin(a->z, b->z);
}
VK_API(void) V_VecPointMax(VecPoint* r, const VecPoint* a, const VecPoint* b) {
  r->x = std::fmax(a->x, b->x);
  r->y = std::fmax(a->y, b->y);
  r->z = std::fmax(a->z, b->z);
}
VK_API(void) V_VecPointAdd(VecPoint* r, const VecPoint* a, const VecPoint* b) {
  r->x = a->x + b->x;
  r->y = a->y + b->y;
  r->z = a->z + b->z;
}
VK_API(void) V_VecPointSubtract(VecPoint* r, const VecPoint* a, const VecPoint* b) {
  r->x = a->x - b->x;
  r->y = a->y - b->y;
  r->z = a->z - b->z;
}
VK_API(double) V_VecPointDot(const VecPoint* a, const VecPoint* b) { return a->x * b->x + a->y * b->y + a->z * b->z; }
VK_API(void) V_VecPointCross(VecPoint* r, const VecPoint* a, const VecPoint* b) {
  // All three components are computed before any is written, so that `r` may be the same point as
  // `a` or `b`.
  double x = a->y * b->z - a->z * b->y, y = a->z * b->x - a->x * b->z, z = a->x * b->y - a->y * b->x;
  r->x = x;
  r->y = y;
  r->z = z;
}
VK_API(double) V_VecPointMagnitude(const VecPoint* a) { return std::sqrt(a->x * a->x + a->y * a->y + a->z * a->z); }
VK_API(void) V_VecPointNormalize(VecPoint* a) {
  double m = V_VecPointMagnitude(a);
  // A zero vector has no direction and is left as it is, which also avoids dividing by zero.
  if (m == 0) return;
  a->x /= m;
  a->y /= m;
  a->z /= m;
}

VK_API(double) V_VecPointFindAngle(const VecPoint* a, const VecPoint* b) {
  double dy = b->y - a->y, dx = b->x - a->x;
  // Directions along an axis are answered in exact degrees without atan2. Two equal points also
  // end here and give 180.
  if (dy == 0) return b->x > a->x ? 0.0 : 180.0;
  if (dx == 0) return b->y > a->y ? 90.0 : 270.0;
  return std::atan2(dy, dx) * 180.0 / M_PI;
}

// Tells in which quadrant around `r` the point `p` lies: 1 for greater x and y, then 2, 3 and 4
// counterclockwise with y pointing up. A point level with `r` on either axis gives 0.
VK_API(int) V_VecGetLineQuadNum(const VecPoint* p, const VecPoint* r) {
  if (p->x == r->x || p->y == r->y) return 0;
  if (p->y > r->y) return p->x > r->x ? 1 : 2;
  return p->x < r->x ? 3 : 4;
}

// Turns an angle between 0 and 90, measured from the x axis, into a full-circle one: 30 degrees in
// quadrant 3 becomes 210.
VK_API(double) V_VecGetLineAngle(int quadrant, double a) {
  switch (quadrant) {
    case 1: return a;
    case 2: return 180 - a;
    case 3: return 180 + a;
    case 4: return 360 - a;
    default: return 0;
  }
}

int VecCircleThrough(double* radius, double centre[2], const VecPoint& A, const VecPoint& B, const VecPoint& C) {
  double cx, cy;
  // With AB vertical and BC horizontal the right angle is at B, so AC is a diameter and the centre
  // is its midpoint.
  if (std::fabs(B.x - A.x) <= 1e-9 && std::fabs(C.y - B.y) <= 1e-9) {
    cx = (B.x + C.x) / 2;
    cy = (A.y + B.y) / 2;
  } else {
    // The centre is where the perpendicular bisectors of AB and BC meet. For (0,0), (1,1), (2,0)
    // the slopes are 1 and -1, giving centre (1,0) and radius 1. The divisions need AB and BC not
    // vertical and AB not horizontal; ArcOrderIsUsable filters for that.
    double l = (B.y - A.y) / (B.x - A.x), m = (C.y - B.y) / (C.x - B.x);
    // Equal slopes mean the points are in line, so there is no circle and the outputs stay
    // unwritten.
    if (std::fabs(l - m) <= 1e-9) return 0;
    cx = (l * m * (A.y - C.y) + (A.x + B.x) * m - (B.x + C.x) * l) / (2 * (m - l));
    cy = (A.y + B.y) / 2 - (cx - (A.x + B.x) / 2) / l;
  }
  centre[0] = cx;
  centre[1] = cy;
  *radius = std::sqrt((A.y - cy) * (A.y - cy) + (A.x - cx) * (A.x - cx));
  return 1;
}

static bool ArcOrderIsUsable(const VecPoint& P, const VecPoint& Q, const VecPoint& R) {
  if (std::fabs(Q.x - P.x) <= 1e-9 && std::fabs(R.y - Q.y) <= 1e-9) return true;
  return !(std::fabs(Q.y - P.y) <= 1e-7 || std::fabs(R.y - Q.y) <= 1e-7 || std::fabs(Q.x - P.x) <= 1e-9 ||
           std::fabs(R.x - Q.x) <= 1e-9);
}

static double AngleAround(const VecPoint& p, double cx, double cy) {
  // Points level with the centre must be handled first, since V_VecGetLineQuadNum gives them
  // quadrant 0, for which V_VecGetLineAngle answers 0.
  if (p.y == cy) return p.x > cx ? 0 : 180;
  if (p.x == cx) return p.y > cy ? 90 : 270;
  VecPoint c{cx, cy, 0, 0};
  return V_VecGetLineAngle(V_VecGetLineQuadNum(&p, &c), std::fabs(std::atan((cy - p.y) / (cx - p.x))) * 57.29577951308232);
}

VK_API(void) V_VecGetVorkArc(double* centre, double* radius, double* sweep, double* start, VecPoint p1, VecPoint p2,
                             VecPoint p3) {
  if (!centre || !radius || !sweep || !start) return;
  *radius = -1;
  // The circle does not depend on the order of its points, but the slope formula does, so the
  // first order it can handle is used. The sweep below still follows p1, p2, p3.
  const VecPoint* orders[6][3] = {{&p1, &p2, &p3}, {&p1, &p3, &p2}, {&p2, &p1, &p3},
                                  {&p2, &p3, &p1}, {&p3, &p2, &p1}, {&p3, &p1, &p2}};
  for (auto& o : orders) {
    if (!ArcOrderIsUsable(*o[0], *o[1], *o[2])) continue;
    if (!VecCircleThrough(radius, centre, *o[0], *o[1], *o[2])) return;
    break;
  }
  if (*radius < 0) return;
  double a1 = AngleAround(p1, centre[0], centre[1]), a2 = AngleAround(p2, centre[0], centre[1]),
         a3 = AngleAround(p3, centre[0], centre[1]);
  double d = a3 - a1;
  // The sweep runs from p1 to p3 by way of p2, and its sign is the direction. Angles 10, 50, 90
  // give 80; with p2 at 200 instead, the arc goes the other way round and gives -280. Angles 350,
  // 10, 40 cross zero and give 360 - 310 = 50.
  if (a3 > a1)
    *sweep = (a1 <= a2 && a2 <= a3) ? d : -(360 - d);
  else
    *sweep = (a3 < a2 && a2 <= a1) ? a3 - a1 : 360 - (a1 - a3);
  *start = a1;
}

// Nothing is allocated: *buffer must already have room for 22 points, as eleven segments are
// written as pairs of start and end.
VK_API(int) V_VecBezierToLine(const VecPoint* p0, const VecPoint* p1, const VecPoint* p2, const VecPoint* p3,
                              VecPoint** buffer) {
  if (!p0 || !p1 || !p2 || !p3 || !buffer || !*buffer) return VK_ERR_INVALID_PARAMETER;
  auto coeffs = [](double c0, double c1, double c2, double c3, double k[4]) {
    k[0] = (3 * (c1 - c2) + c3 - c0) / 8;
    k[1] = 3 * (c3 - c2 - c1 + c0) / 8;
    k[2] = (c3 - c0) / 2 - k[0];
    k[3] = (c0 + c3) / 2 - k[1];
  };
  double kx[4], ky[4];
  coeffs(p0->x, p1->x, p2->x, p3->x, kx);
  coeffs(p0->y, p1->y, p2->y, p3->y, ky);
  VecPoint prev{p0->x, p0->y, p0->z, 0};
  VecPoint* out = *buffer;
  double t = 0;
  for (int k = 0; k <= 10; k++) {
    double u = 2 * t - 1;
    VecPoint next{((kx[0] * u + kx[1]) * u + kx[2]) * u + kx[3], ((ky[0] * u + ky[1]) * u + ky[2]) * u + ky[3], 0, 0};
    out[2 * k] = prev;
    out[2 * k + 1] = next;
    prev = next;
    t += 0.1;
  }
  return VK_SUCCESS;
}

// Repeated interpolation between neighbours, done in place. `pts` holds count + 1 pairs of x and
// y, the result ends up in the first pair, and the rest is overwritten. The weights are a/65 and
// b/65, so a and b must add up to 65 for a point on the curve.
void VecBezierPointAt(float* pts, uint16_t count, float a, float b) {
  for (int level = count; level >= 1; level--)
    for (int i = 0; i < level; i++) {
      pts[2 * i] = (pts[2 * i] * a + pts[2 * i + 2] * b) / 65;
      pts[2 * i + 1] = (pts[2 * i + 1] * a + pts[2 * i + 3] * b) / 65;
    }
}

int VecRoundPoints(const VecPoint* points, VecDevicePoint* out, int count) {
  auto r = [](double v) {
    double whole = std::trunc(v);
    // Only a fraction above one half rounds up: 2.5 gives 2, 2.6 gives 3, and -2.7 gives -2,
    // because its difference from the whole part is negative.
    return static_cast<int32_t>(v - whole > 0.5 ? whole + 1 : whole);
  };
  for (int i = 0; i < count; i++) {
    out[i].x = r(points[i].x);
    out[i].y = r(points[i].y);
  }
  return VK_SUCCESS;
}

int32_t VecRoundHalfAway(double v) { return VecClampRound(v); }

int32_t VecClampRound(double v) {
  // Only NaN differs from itself; it becomes 0. Halves then round away from zero, and the limits
  // are applied before the cast, which is undefined for values outside the integer range.
  if (!(v == v)) return 0;
  double r = std::round(v);
  if (r <= -2147483648.0) return INT32_MIN;
  if (r >= 2147483647.0) return INT32_MAX;
  return static_cast<int32_t>(r);
}

// Quarter turns up to 360 either way get exact values, because the cosine of 90 degrees computed
// through radians is a tiny number rather than 0. Other angles, including 450, use the library
// functions.
void VecExactSinCos(double* s, double* c, double deg) {
  if (deg == 90 || deg == -90) {
    *s = deg > 0 ? 1 : -1;
    *c = 0;
  } else if (deg == 180 || deg == -180) {
    *s = 0;
    *c = -1;
  } else if (deg == 270 || deg == -270) {
    *s = deg > 0 ? -1 : 1;
    *c = 0;
  } else if (deg == 360 || deg == -360) {
    *s = 0;
    *c = 1;
  } else {
    *s = std::sin(deg * 0.017453292519943295);
    *c = std::cos(deg * 0.017453292519943295);
  }
}

// Finds the largest scale at which W by H still fits into w by h. It tries the shorter side of the
// target first and corrects if the other overflows: for w = 100, h = 200, W = 50, H = 200 the
// width allows 2, but 400 exceeds 200, so the result is 1. W and H must not be zero.
double VecFitScale(double w, double h, double W, double H) {
  double s;
  if (w < h) {
    s = w / W;
    if (H * s > h) s = h / H;
  } else {
    s = h / H;
    if (W * s > w) s = w / W;
  }
  return s;
}
