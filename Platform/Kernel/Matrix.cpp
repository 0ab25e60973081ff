// The 56-byte matrix record. Row vectors: p' = p x M, so A x B applies A
// first. Elements are the truth; Type is refreshed after every change.
#include <algorithm>
#include <cmath>
#include "vkmatrix.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void Refresh(VK_MATRIX* m) {
  uint32_t t = VK_MTX_IDENTITY;
  if (m->dx != 0 || m->dy != 0) t |= VK_MTX_TRANSLATE;
  if (m->m11 != 1 || m->m22 != 1) t |= VK_MTX_SCALE;
  if (m->m12 != 0 || m->m21 != 0) t |= VK_MTX_ROTATE;
  m->Type = t;
}

VK_MATRIX Make(double m11, double m12, double m21, double m22, double dx, double dy) {
  VK_MATRIX m{m11, m12, m21, m22, dx, dy, 0, 0};
  Refresh(&m);
  return m;
}

// a x b
VK_MATRIX Product(const VK_MATRIX& a, const VK_MATRIX& b) {
  return Make(a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22, a.m21 * b.m11 + a.m22 * b.m21,
              a.m21 * b.m12 + a.m22 * b.m22, a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy);
}

// Exact values at multiples of 90 degrees keep rotated pages free of
// rounding noise.
void SinCos(double degrees, double& s, double& c) {
  const double r = std::fmod(degrees, 360.0);
  if (r == 0) { s = 0; c = 1; return; }
  if (r == 90 || r == -270) { s = 1; c = 0; return; }
  if (r == 180 || r == -180) { s = 0; c = -1; return; }
  if (r == 270 || r == -90) { s = -1; c = 0; return; }
  s = std::sin(r * kPi / 180.0);
  c = std::cos(r * kPi / 180.0);
}

VK_MATRIX RotationAbout(double degrees, double cx, double cy) {
  double s, c;
  SinCos(degrees, s, c);
  // T(-c) x R x T(c)
  return Make(c, s, -s, c, cx - cx * c + cy * s, cy - cx * s - cy * c);
}

int Append(VK_MATRIX* m, const VK_MATRIX& after) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  *m = Product(*m, after);
  return VK_SUCCESS;
}

int Prepend(VK_MATRIX* m, const VK_MATRIX& before) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  *m = Product(before, *m);
  return VK_SUCCESS;
}

void Apply(const VK_MATRIX& m, double& x, double& y, bool translate) {
  const double nx = m.m11 * x + m.m21 * y + (translate ? m.dx : 0);
  const double ny = m.m12 * x + m.m22 * y + (translate ? m.dy : 0);
  x = nx;
  y = ny;
}

int SetElement(VK_MATRIX* m, double VK_MATRIX::*field, double value) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  m->*field = value;
  Refresh(m);
  return VK_SUCCESS;
}

double GetElement(const VK_MATRIX* m, double VK_MATRIX::*field) { return m ? m->*field : 0.0; }

}  // namespace

VK_API(int) V_Matrix_Identity(VK_MATRIX* m) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  *m = Make(1, 0, 0, 1, 0, 0);
  return VK_SUCCESS;
}

VK_API(int) V_Matrix_IsIdentity(const VK_MATRIX* m) {
  if (!m) return 0;
  constexpr double e = 1e-12;
  return std::fabs(m->m11 - 1) <= e && std::fabs(m->m12) <= e && std::fabs(m->m21) <= e &&
                 std::fabs(m->m22 - 1) <= e && std::fabs(m->dx) <= e && std::fabs(m->dy) <= e
             ? 1
             : 0;
}

VK_API(int) V_Matrix_Set(VK_MATRIX* m, double m11, double m12, double m21, double m22, double dx, double dy) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  *m = Make(m11, m12, m21, m22, dx, dy);
  return VK_SUCCESS;
}

VK_API(double) V_Matrix_GetM11(const VK_MATRIX* m) { return GetElement(m, &VK_MATRIX::m11); }
VK_API(double) V_Matrix_GetM12(const VK_MATRIX* m) { return GetElement(m, &VK_MATRIX::m12); }
VK_API(double) V_Matrix_GetM21(const VK_MATRIX* m) { return GetElement(m, &VK_MATRIX::m21); }
VK_API(double) V_Matrix_GetM22(const VK_MATRIX* m) { return GetElement(m, &VK_MATRIX::m22); }
VK_API(double) V_Matrix_GetOffsetX(const VK_MATRIX* m) { return GetElement(m, &VK_MATRIX::dx); }
VK_API(double) V_Matrix_GetOffsetY(const VK_MATRIX* m) { return GetElement(m, &VK_MATRIX::dy); }
VK_API(int) V_Matrix_SetM11(VK_MATRIX* m, double v) { return SetElement(m, &VK_MATRIX::m11, v); }
VK_API(int) V_Matrix_SetM12(VK_MATRIX* m, double v) { return SetElement(m, &VK_MATRIX::m12, v); }
VK_API(int) V_Matrix_SetM21(VK_MATRIX* m, double v) { return SetElement(m, &VK_MATRIX::m21, v); }
VK_API(int) V_Matrix_SetM22(VK_MATRIX* m, double v) { return SetElement(m, &VK_MATRIX::m22, v); }
VK_API(int) V_Matrix_SetOffsetX(VK_MATRIX* m, double v) { return SetElement(m, &VK_MATRIX::dx, v); }
VK_API(int) V_Matrix_SetOffsetY(VK_MATRIX* m, double v) { return SetElement(m, &VK_MATRIX::dy, v); }

VK_API(int) V_Matrix_Multiply(VK_MATRIX* m, const VK_MATRIX* other) {
  return other ? Append(m, *other) : VK_ERR_INVALID_PARAMETER;
}
VK_API(int) V_Matrix_Append(VK_MATRIX* element, const VK_MATRIX* base) {
  return base ? Append(element, *base) : VK_ERR_INVALID_PARAMETER;
}
VK_API(int) V_Matrix_Prepend(VK_MATRIX* m, const VK_MATRIX* other) {
  return other ? Prepend(m, *other) : VK_ERR_INVALID_PARAMETER;
}

VK_API(double) V_Matrix_Determinant(const VK_MATRIX* m) { return m ? m->m11 * m->m22 - m->m12 * m->m21 : 0.0; }

VK_API(int) V_Matrix_Invert(VK_MATRIX* m) {
  if (!m) return VK_ERR_INVALID_PARAMETER;
  const double det = m->m11 * m->m22 - m->m12 * m->m21;
  if (!std::isfinite(det) || std::fabs(det) < 1e-300) return VK_ERR_INVALID_PARAMETER;
  const double i11 = m->m22 / det, i12 = -m->m12 / det, i21 = -m->m21 / det, i22 = m->m11 / det;
  const VK_MATRIX inv = Make(i11, i12, i21, i22, -(m->dx * i11 + m->dy * i21), -(m->dx * i12 + m->dy * i22));
  if (!std::isfinite(inv.m11) || !std::isfinite(inv.m12) || !std::isfinite(inv.m21) || !std::isfinite(inv.m22) ||
      !std::isfinite(inv.dx) || !std::isfinite(inv.dy))
    return VK_ERR_INVALID_PARAMETER;
  *m = inv;
  return VK_SUCCESS;
}

VK_API(int) V_Matrix_Rotate(VK_MATRIX* m, double degrees) { return Append(m, RotationAbout(degrees, 0, 0)); }
VK_API(int) V_Matrix_RotatePrepend(VK_MATRIX* m, double degrees) { return Prepend(m, RotationAbout(degrees, 0, 0)); }
VK_API(int) V_Matrix_RotateAt(VK_MATRIX* m, double degrees, double cx, double cy) {
  return Append(m, RotationAbout(degrees, cx, cy));
}
VK_API(int) V_Matrix_Scale(VK_MATRIX* m, double sx, double sy) { return Append(m, Make(sx, 0, 0, sy, 0, 0)); }
VK_API(int) V_Matrix_ScalePrepend(VK_MATRIX* m, double sx, double sy) { return Prepend(m, Make(sx, 0, 0, sy, 0, 0)); }
VK_API(int) V_Matrix_ScaleAt(VK_MATRIX* m, double sx, double sy, double cx, double cy) {
  return Append(m, Make(sx, 0, 0, sy, cx - sx * cx, cy - sy * cy));
}
VK_API(int) V_Matrix_Translate(VK_MATRIX* m, double dx, double dy) { return Append(m, Make(1, 0, 0, 1, dx, dy)); }
VK_API(int) V_Matrix_TranslatePrepend(VK_MATRIX* m, double dx, double dy) {
  return Prepend(m, Make(1, 0, 0, 1, dx, dy));
}

VK_API(int) V_Matrix_TransformPoint(const VK_MATRIX* m, VK_POINTD* point) {
  if (!m || !point) return VK_ERR_INVALID_PARAMETER;
  Apply(*m, point->x, point->y, true);
  return VK_SUCCESS;
}

VK_API(int) V_Matrix_TransformPoints(const VK_MATRIX* m, VK_POINTD* points, int32_t count) {
  if (!m || count < 0 || (!points && count > 0)) return VK_ERR_INVALID_PARAMETER;
  for (int32_t i = 0; i < count; ++i) Apply(*m, points[i].x, points[i].y, true);
  return VK_SUCCESS;
}

VK_API(int) V_Matrix_TransformVector(const VK_MATRIX* m, VK_POINTD* vector) {
  if (!m || !vector) return VK_ERR_INVALID_PARAMETER;
  Apply(*m, vector->x, vector->y, false);
  return VK_SUCCESS;
}

VK_API(int) V_Matrix_TransformRect(const VK_MATRIX* m, VK_RECTD* rect) {
  if (!m || !rect) return VK_ERR_INVALID_PARAMETER;
  const double xs[4] = {rect->x, rect->x + rect->width, rect->x, rect->x + rect->width};
  const double ys[4] = {rect->y, rect->y, rect->y + rect->height, rect->y + rect->height};
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    Apply(*m, x, y, true);
    minX = i ? std::min(minX, x) : x;
    maxX = i ? std::max(maxX, x) : x;
    minY = i ? std::min(minY, y) : y;
    maxY = i ? std::max(maxY, y) : y;
  }
  *rect = VK_RECTD{minX, minY, maxX - minX, maxY - minY};
  return VK_SUCCESS;
}

VK_API(int) V_RectD_Transform(VK_RECTD* rect, const VK_MATRIX* m) { return V_Matrix_TransformRect(m, rect); }
