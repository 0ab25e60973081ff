// Vectors and 4 x 4 matrices (row vectors, p' = p M) for placing DXF
// geometry, the arbitrary axis algorithm, arc angles and rounding.
#include <cmath>
#include <cstring>

#include "dxf.h"

namespace vfdxf {

// Supplies the matrix and vector arithmetic that places objects, and a few helpers for arcs,
// rounding and drawing objects. Matrices act on row vectors, so in a product a b the matrix a is
// applied first, and the translation sits in row 3. The functions keep no state: they write
// through their pointers, and many return the output pointer, or null when an input is missing or
// unusable. ArbitraryAxisMatrix and CoordinateSystemAngles are built from the cross product and
// Normalize.
VecMatrix* MatrixMultiply(VecMatrix* out, const VecMatrix* a, const VecMatrix* b) {
  if (!out || !a || !b) return nullptr;
  // The product is built in a local, so out may be the same matrix as a or b.
  VecMatrix r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double s = 0;
      for (int k = 0; k < 4; k++) s += a->m[i][k] * b->m[k][j];
      r.m[i][j] = s;
    }
  *out = r;
  return out;
}

VecMatrix* MatrixIdentity(VecMatrix* m) {
  std::memset(m, 0, sizeof(*m));
  for (int i = 0; i < 4; i++) m->m[i][i] = 1;
  return m;
}

VecMatrix* MatrixCopy(VecMatrix* dst, const VecMatrix* src) {
  *dst = *src;
  return dst;
}

VecMatrix* MatrixTranslation(VecMatrix* m, double tx, double ty, double tz) {
  MatrixIdentity(m);
  m->m[3][0] = tx;
  m->m[3][1] = ty;
  m->m[3][2] = tz;
  return m;
}

VecMatrix* MatrixScale(VecMatrix* m, double sx, double sy, double sz) {
  MatrixIdentity(m);
  m->m[0][0] = sx;
  m->m[1][1] = sy;
  m->m[2][2] = sz;
  return m;
}

// Angles are in radians. A positive one turns y toward z: at a quarter turn (0, 1, 0) becomes (0,
// 0, 1).
VecMatrix* MatrixRotationX(VecMatrix* m, double angle) {
  MatrixIdentity(m);
  const double c = std::cos(angle), s = std::sin(angle);
  m->m[1][1] = c;
  m->m[1][2] = s;
  m->m[2][1] = -s;
  m->m[2][2] = c;
  return m;
}

// A positive angle turns x toward z: at a quarter turn (1, 0, 0) becomes (0, 0, 1).
VecMatrix* MatrixRotationY(VecMatrix* m, double angle) {
  MatrixIdentity(m);
  const double c = std::cos(angle), s = std::sin(angle);
  m->m[0][0] = c;
  m->m[0][2] = s;
  m->m[2][0] = -s;
  m->m[2][2] = c;
  return m;
}

// A positive angle turns x toward y: at a quarter turn (1, 0, 0) becomes (0, 1, 0).
VecMatrix* MatrixRotationZ(VecMatrix* m, double angle) {
  MatrixIdentity(m);
  const double c = std::cos(angle), s = std::sin(angle);
  m->m[0][0] = c;
  m->m[0][1] = s;
  m->m[1][0] = -s;
  m->m[1][1] = c;
  return m;
}

// Takes the upper left 3 x 3 part and ignores the translation. Null gives minus infinity, which
// fails a test for a positive determinant.
double MatrixDeterminant3(const VecMatrix* m) {
  if (!m) return -INFINITY;
  const auto& a = m->m;
  return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
         a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
}

// Divides the cofactors of the 3 x 3 part by its determinant and takes the last column as 0, 0, 0,
// 1. A determinant of 1e-6 or less, negative ones included, gives null and leaves dst as it was,
// so callers must check the result.
VecMatrix* MatrixInvert(VecMatrix* dst, const VecMatrix* src) {
  if (!dst || !src) return nullptr;
  const double det = MatrixDeterminant3(src);
  if (!(det > 1e-6)) return nullptr;
  const auto& a = src->m;
  VecMatrix r;
  MatrixIdentity(&r);
  r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
  r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
  r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
  r.m[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
  r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
  r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
  r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
  r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
  // The inverse translation is the old one, negated and sent through the inverted 3 x 3 part. For
  // x' = 2x + 5 it is -5 / 2 = -2.5, which takes 9 back to 4.5 - 2.5 = 2.
  for (int j = 0; j < 3; j++) {
    double s = 0;
    for (int k = 0; k < 3; k++) s += a[3][k] * r.m[k][j];
    r.m[3][j] = -s;
  }
  *dst = r;
  return dst;
}

VecPoint* TransformPoint(VecPoint* p, const VecMatrix* m) {
  if (!p || !m) return nullptr;
  // All three coordinates are saved first, because each result needs the old values. The point's
  // word is not touched.
  const double x = p->x, y = p->y, z = p->z;
  p->x = x * m->m[0][0] + y * m->m[1][0] + z * m->m[2][0] + m->m[3][0];
  p->y = x * m->m[0][1] + y * m->m[1][1] + z * m->m[2][1] + m->m[3][1];
  p->z = x * m->m[0][2] + y * m->m[1][2] + z * m->m[2][2] + m->m[3][2];
  return p;
}

double VectorLength(const VecPoint* v) {
  // The -1 also makes Normalize return null for a null vector before it touches it.
  if (!v) return -1;
  return std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
}

// Tests each coordinate by itself, not the length. Null gives an error code instead of 0 or 1.
int VectorIsZero(const VecPoint* v) {
  if (!v) return VK_ERR_INVALID_PARAMETER;
  return std::fabs(v->x) < 1e-6 && std::fabs(v->y) < 1e-6 && std::fabs(v->z) < 1e-6;
}

int VectorsEqual(const VecPoint* a, const VecPoint* b) {
  if (!a || !b) return VK_ERR_INVALID_PARAMETER;
  return std::fabs(a->x - b->x) < 1e-6 && std::fabs(a->y - b->y) < 1e-6 && std::fabs(a->z - b->z) < 1e-6;
}

VecPoint* CrossProduct(VecPoint* out, const VecPoint* a, const VecPoint* b) {
  if (!out || !a || !b) return nullptr;
  // Computed in full before it is stored, so out may be a or b. out keeps its own word, which must
  // therefore be set before the call.
  const VecPoint r = {a->y * b->z - b->y * a->z, a->z * b->x - b->z * a->x, a->x * b->y - b->x * a->y, out->word};
  *out = r;
  return out;
}

// A vector of length 1e-6 or less has no usable direction: it stays as it is and the result is
// null.
VecPoint* Normalize(VecPoint* v) {
  const double len = VectorLength(v);
  if (!(len > 1e-6)) return nullptr;
  v->x /= len;
  v->y /= len;
  v->z /= len;
  return v;
}

int ArbitraryAxisMatrix(VecMatrix* out, const VecPoint* given, const VecPoint* origin) {
  if (!out || !given) return VK_ERR_INVALID_PARAMETER;
  // Files carry extrusions such as (1, 1, 1): the z axis is their
  // direction, so a point's elevation is not stretched by their length.
  VecPoint unit = *given;
  if (!Normalize(&unit)) unit = *given;
  const VecPoint* n = &unit;
  VecPoint ax = {}, ay = {};
  // Close to the world z axis a cross product with z would nearly vanish, so the world y axis is
  // used there. For (0, 0, 1) this gives the identity; for (0, 0, -1) the x axis becomes (-1, 0,
  // 0) and y stays, so (3, 4, 0) lands on (-3, 4, 0).
  if (std::fabs(n->x) < 1.0 / 64 && std::fabs(n->y) < 1.0 / 64) {
    const VecPoint wy = {0, 1, 0, 0};
    CrossProduct(&ax, &wy, n);
  } else {
    const VecPoint wz = {0, 0, 1, 0};
    CrossProduct(&ax, &wz, n);
  }
  Normalize(&ax);
  CrossProduct(&ay, n, &ax);
  Normalize(&ay);
  VecMatrix m;
  MatrixIdentity(&m);
  // With row vectors the axes are the rows: a point becomes x times ax plus y times ay plus z
  // times n.
  const VecPoint* rows[3] = {&ax, &ay, n};
  for (int i = 0; i < 3; i++) {
    m.m[i][0] = rows[i]->x;
    m.m[i][1] = rows[i]->y;
    m.m[i][2] = rows[i]->z;
  }
  // Moves origin to zero, turns, and moves back, so that origin itself stays where it is.
  if (origin) {
    VecMatrix a, b, t;
    MatrixTranslation(&a, -origin->x, -origin->y, -origin->z);
    MatrixTranslation(&b, origin->x, origin->y, origin->z);
    MatrixMultiply(&t, &a, &m);
    MatrixMultiply(&m, &t, &b);
  }
  *out = m;
  return kOk;
}

// Changes its inputs: z is computed from x and y, y is made perpendicular to x, and all three are
// normalized. The angles come from acos, in radians from 0 to pi.
int CoordinateSystemAngles(VecPoint* x, VecPoint* y, VecPoint* z, double* a1, double* a2, double* a3) {
  if (!x || !y || !z || !a1 || !a2 || !a3) return VK_ERR_INVALID_PARAMETER;
  CrossProduct(z, x, y);
  CrossProduct(y, z, x);
  Normalize(x);
  Normalize(y);
  Normalize(z);
  // The world z axis crossed with z, the line in which the two xy planes meet. It vanishes when z
  // is parallel to the world z axis, hence the separate case below.
  VecPoint v = {-z->y, z->x, 0, 0};
  // Rounding can push a cosine just past 1, for which acos would return nan.
  auto clamp = [](double c) { return c < -1 ? -1.0 : (c > 1 ? 1.0 : c); };
  if (std::fabs(z->y) < 1e-6 && std::fabs(z->x) < 1e-6) {
    *a1 = std::acos(clamp(x->x));
    *a2 = 0;
    *a3 = 0;
  } else {
    Normalize(&v);
    *a1 = std::acos(clamp(v.x));
    *a2 = std::acos(clamp(z->z));
    *a3 = std::acos(clamp(v.x * x->x + v.y * x->y));
  }
  return kOk;
}

// Works in degrees and leaves the sweep in *end, not the end angle. From 350 to 10 the end is
// raised to 370 and the sweep is 20. The end is kept above 0 and up to 360, so 0 to 360 stays a
// full circle.
void NormalizeArcAngles(double* start, double* end) {
  // fmod first, so a hostile angle of 1e99 does not loop for ever.
  if (std::fabs(*start) > 1e6) *start = std::fmod(*start, 360.0);
  if (std::fabs(*end) > 1e6) *end = std::fmod(*end, 360.0);
  while (*start < 0) *start += 360;
  while (*end <= 0) *end += 360;
  while (*start >= 360) *start -= 360;
  while (*end > 360) *end -= 360;
  *end = (*end >= *start ? *end : *end + 360) - *start;
}

// Treats the lines as endless and works in x and y by slope; z is taken from p1. Near-vertical or
// near-parallel lines return 0 and leave out unset. (0, 0)-(2, 2) and (0, 2)-(2, 0) have slopes 1
// and -1 and offsets 0 and 2, so they meet at x = 2 / 2 = 1, y = 1.
int IntersectLines(VecPoint* out, const VecPoint* p1, const VecPoint* p2, const VecPoint* p3, const VecPoint* p4) {
  if (std::fabs(p2->x - p1->x) < 1e-4 || std::fabs(p4->x - p3->x) < 1e-4) return 0;
  const double m1 = (p2->y - p1->y) / (p2->x - p1->x);
  const double m2 = (p4->y - p3->y) / (p4->x - p3->x);
  if (std::fabs(m1 - m2) < 1e-4) return 0;
  const double b1 = p1->y - m1 * p1->x, b2 = p3->y - m2 * p3->x;
  out->x = (b2 - b1) / (m1 - m2);
  out->y = b1 + m1 * out->x;
  out->z = p1->z;
  return 1;
}

static double Round4(double v) {
  const double w = v * 10000;
  // The negated test also hands nan back unchanged.
  if (!(std::fabs(w) < 9e18)) return v;  // beyond four decimals already
  double k = std::trunc(w);
  // 1.23456 scales to 12345.6, is cut to 12345 and raised to 12346, giving 1.2346.
  if (w - k > 0.5) k += 1;
  return k / 10000;
}

void RoundPoints(VecPoint* points, int count) {
  for (int i = 0; i < count; i++) {
    points[i].x = Round4(points[i].x);
    points[i].y = Round4(points[i].y);
    points[i].z = Round4(points[i].z);
  }
}

// The kind decides which struct the object is read as, so it must match how the object was made.
// The result points into the object: writing through it changes the object, and it is valid no
// longer than the object. Kinds not listed give null, which callers must expect.
VecPenDesc* PenOfObject(VecObject* o) {
  if (!o) return nullptr;
  switch (o->kind) {
    case VEC_KIND_VERTEX: return &reinterpret_cast<VecVertexObject*>(o)->pen;
    case VEC_KIND_LINE: return &reinterpret_cast<VecLineObject*>(o)->pen;
    case VEC_KIND_RECTANGLE: return &reinterpret_cast<VecRectangleObject*>(o)->pen;
    case VEC_KIND_POLYLINE:
    case VEC_KIND_BEZIER: return &reinterpret_cast<VecPolylineObject*>(o)->pen;
    case VEC_KIND_POLYGON: return &reinterpret_cast<VecPolygonObject*>(o)->pen;
    case VEC_KIND_ELLIPSE: return &reinterpret_cast<VecEllipseObject*>(o)->pen;
    case VEC_KIND_CIRCLE: return &reinterpret_cast<VecCircleObject*>(o)->pen;
    case VEC_KIND_ARC: return &reinterpret_cast<VecArcObject*>(o)->pen;
    case VEC_KIND_ELLIPTICAL_ARC: return &reinterpret_cast<VecEllipticalArcObject*>(o)->pen;
    case VEC_KIND_PIE:
    case VEC_KIND_CHORD: return &reinterpret_cast<VecPieObject*>(o)->pen;
    case VEC_KIND_POLYDRAW: return &reinterpret_cast<VecPolyDrawObject*>(o)->pen;
    case VEC_KIND_TEXT: return &reinterpret_cast<VecTextObject*>(o)->pen;
    case VEC_KIND_TYPED_BEZIER: return &reinterpret_cast<VecTypedBezierObject*>(o)->pen;
    case VEC_KIND_SPLINE: return &reinterpret_cast<VecSplineObject*>(o)->pen;
    default: return nullptr;
  }
}

// Adds to the count without resetting it, so the caller sets groupObjectCount beforehand. user
// must be a DxfReader or null.
int CountGroupObject(VecDrawing*, VecObject*, void* user) {
  if (user) static_cast<DxfReader*>(user)->groupObjectCount++;
  return kOk;
}

}  // namespace vfdxf
