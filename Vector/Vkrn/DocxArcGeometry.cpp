// Ellipse angle helpers shared with the document drawing code, and the arc and
// B-spline routines the kinds build their outlines with.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "VecInternal.h"

// Turns elliptical arcs into cubic Bezier points and evaluates B-spline basis functions.
// VecArcToBeziers first converts its angles with Docx_EllipseAngle when the radii differ, then
// samples the ellipse through Docx_PointAtAngle and fits one cubic to each piece. Angles are in
// degrees throughout, and this factor converts them for the trigonometric calls.
static constexpr double kDeg = 0.0174532925;

// Converts an angle as seen from the centre into the ellipse's parameter angle, keeping whole
// turns. With rx = 2 and ry = 1, 45 becomes about 63.4.
double Docx_EllipseAngle(double rx, double ry, double angle) {
  double turns = std::floor(angle / 360.0) * 360.0;
  double a = angle - turns;
  for (double q : {0.0, 90.0, 180.0, 270.0})
    if (std::fabs(a - q) < 0.0001) return angle;
  double r = std::atan(rx / ry * std::tan(a * kDeg)) / kDeg;
  // atan is negative in the second and fourth quadrants. For 135 in the same ellipse, -63.4
  // becomes 26.6, and the quadrant offset makes it 116.6.
  if (r < 0) r += 90;
  if (a > 270)
    r += 270;
  else if (a > 180)
    r += 180;
  else if (a > 90)
    r += 90;
  return r + turns;
}

void Docx_PointAtAngle(double cx, double cy, double* x, double* y, double angle, double rx, double ry) {
  *x = cx + rx * std::cos(angle * kDeg);
  *y = cy + ry * std::sin(angle * kDeg);
}

// `out` needs room for 13 points: the start and three for each of up to four pieces. Returns the
// number written.
int VecArcToBeziers(const VecPoint* c, VecPoint* out, double rx, double ry, double start, double sweep) {
  double a = start, b = start + sweep;
  if (sweep <= 0) std::swap(a, b);
  if (rx != ry) {
    a = Docx_EllipseAngle(rx, ry, a);
    b = Docx_EllipseAngle(rx, ry, b);
  }
  auto P = [&](double ang, double* px, double* py) { Docx_PointAtAngle(c->x, c->y, px, py, ang, rx, ry); };
  int n = 0;
  P(a, &out[0].x, &out[0].y);
  n = 1;
  while (a < b && n < 13) {
    double rest = b - a;
    // Keeps pieces at 90 degrees or less and avoids a tiny last one: 135 is split into two of
    // 67.5.
    double s = rest <= 90 ? rest : (rest <= 180 ? rest / 2 : 90);
    double m = a + s;
    double p0x = out[n - 1].x, p0y = out[n - 1].y, p3x, p3y, q1x, q1y, q3x, q3y;
    P(m, &p3x, &p3y);
    P(a + (m - a) / 4, &q1x, &q1y);
    P(a + 3 * (m - a) / 4, &q3x, &q3y);
    // Solves for the two control points that make the cubic pass through the ellipse points
    // sampled at parameters 1/4 and 3/4.
    double c2x = (192 * q3x + 24 * p0x - 80 * p3x - 64 * q1x) / 72;
    double c2y = (192 * q3y + 24 * p0y - 80 * p3y - 64 * q1y) / 72;
    double c1x = (64 * q1x - 27 * p0x - 9 * c2x - p3x) / 27;
    double c1y = (64 * q1y - 27 * p0y - 9 * c2y - p3y) / 27;
    out[n].x = c1x;
    out[n].y = c1y;
    out[n + 1].x = c2x;
    out[n + 1].y = c2y;
    out[n + 2].x = p3x;
    out[n + 2].y = p3y;
    n += 3;
    a = m;
  }
  // The arc was built in rising angle order, so a negative sweep is reversed to begin at its own
  // start.
  if (sweep < 0)
    for (int i = 0, j = n - 1; i < j; i++, j--) std::swap(out[i], out[j]);
  return n;
}

// Cox-de Boor recursion of order k; it reads knots t[i] to t[i + k]. Repeated knots are skipped to
// avoid dividing by zero. With knots 0, 1, 2, i = 0, k = 2 and u = 0.5 the result is 0.5.
double VecBSplineBasis(unsigned i, unsigned k, const int* t, double u) {
  if (k == 1) return (t[i] <= u && u < t[i + 1]) ? 1.0 : 0.0;
  double r = 0;
  if (t[i + k - 1] != t[i]) r += (u - t[i]) / (t[i + k - 1] - t[i]) * VecBSplineBasis(i, k - 1, t, u);
  if (t[i + k] != t[i + 1]) r += (t[i + k] - u) / (t[i + k] - t[i + 1]) * VecBSplineBasis(i + 1, k - 1, t, u);
  return r;
}
