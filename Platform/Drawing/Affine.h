// Internal 2-D affine transform with the kernel's row-vector convention:
// x' = a x + c y + e, y' = b x + d y + f.
#ifndef VKDRW_AFFINE_H
#define VKDRW_AFFINE_H

#include <cmath>

#include "vkdrw_objects.h"

namespace vkdrw {

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static Affine Rotate(double degrees) {
    const double r = degrees * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
  }
  static Affine FromMatrix(const Matrix& m) { return {m.m11, m.m12, m.m21, m.m22, m.dx, m.dy}; }
  Matrix ToMatrix() const {
    Matrix m{};
    m.m11 = a; m.m12 = b; m.m21 = c; m.m22 = d; m.dx = e; m.dy = f;
    return m;
  }

  // This transform first, then `next`.
  Affine Then(const Affine& n) const {
    return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c,
            c * n.b + d * n.d, e * n.a + f * n.c + n.e, e * n.b + f * n.d + n.f};
  }
  PointD Apply(PointD p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  PointD ApplyVector(PointD p) const { return {a * p.x + c * p.y, b * p.x + d * p.y}; }
  double Det() const { return a * d - b * c; }
  bool IsFinite() const {
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
           std::isfinite(e) && std::isfinite(f);
  }
  bool IsInvertible() const { return IsFinite() && std::fabs(Det()) > 1e-300; }
  bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && e == 0 && f == 0; }
  Affine Inverse() const {
    const double det = Det();
    if (!(std::fabs(det) > 1e-300)) return {};
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(e * ia + f * ic), -(e * ib + f * id)};
  }
  // Largest stretch of a unit vector: converts world tolerances to device.
  double MaxScale() const {
    const double s1 = std::hypot(a, b), s2 = std::hypot(c, d);
    return s1 > s2 ? s1 : s2;
  }
};

inline bool IsFiniteRect(const RectD& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
inline bool IsFinitePoint(const PointD& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Colour record <-> 32-bit colour word (byte 0 alpha, then red, green, blue).
inline uint32_t ColorWord(const Color& c) {
  return uint32_t(c.a) | uint32_t(c.r) << 8 | uint32_t(c.g) << 16 | uint32_t(c.b) << 24;
}
inline Color ColorFromWord(uint32_t w) {
  return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

}  // namespace vkdrw

#endif
