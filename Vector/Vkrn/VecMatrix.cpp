// 4x4 matrices (points are row vectors) and the transform context.
#include <cmath>
#include <utility>

#include "VecInternal.h"

// Builds and combines 4x4 matrices and fills the transform context used to move points of a
// drawing. Points multiply from the left, so row 3 holds the translation and the matrix that acts
// first stands on the left of a product. VecBuildObjectMatrix, directly or through
// VecBuildViewTransform, sets the forward matrix; VecInvertTransform has to follow before
// VecUntransformPoint can undo it. The exported matrix calls do nothing on a null pointer, while
// the context functions expect a valid context.
VK_API(void) V_VecMatrixReset(VecMatrix* m) {
  if (m) std::memset(m, 0, sizeof(*m));
}

VK_API(void) V_VecMatrixIdentity(VecMatrix* m) {
  if (!m) return;
  V_VecMatrixReset(m);
  for (int i = 0; i < 4; i++) m->m[i][i] = 1;
}

VK_API(void) V_VecMatrixSet(VecMatrix* m, double m00, double m01, double m02, double m03, double m10, double m11,
                            double m12, double m13, double m20, double m21, double m22, double m23, double m30,
                            double m31, double m32, double m33) {
  if (!m) return;
  const double v[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
  std::memcpy(m->m, v, sizeof(v));
}

VK_API(void) V_VecMatrixCopy(VecMatrix* d, const VecMatrix* s) {
  if (d && s) std::memmove(d, s, sizeof(*d));
}

VK_API(void) V_VecMatrixScale(VecMatrix* m, const VecPoint* f) {
  if (!m || !f) return;
  V_VecMatrixIdentity(m);
  m->m[0][0] = f->x;
  m->m[1][1] = f->y;
  m->m[2][2] = f->z;
}

// Computes b times a, so with row vectors b acts on a point first and a second. The sum goes to a
// local because r may also be a or b, as in VecBuildObjectMatrix.
VK_API(void) V_VecMatrixMultiply(VecMatrix* r, const VecMatrix* a, const VecMatrix* b) {
  if (!r || !a || !b) return;
  VecMatrix t;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      t.m[i][j] = b->m[i][0] * a->m[0][j] + b->m[i][1] * a->m[1][j] + b->m[i][2] * a->m[2][j] + b->m[i][3] * a->m[3][j];
  *r = t;
}

VK_API(void) V_VecMatrixMulByPoint(VecPoint* r, const VecMatrix* m, const VecPoint* p) {
  if (!r || !m || !p) return;
  VecMulByPoint(*r, *m, *p);
}

// Gauss-Jordan elimination: the row steps that turn the copy w into the identity turn r, which
// starts as the identity, into the inverse. s is copied before r is written, so both may be the
// same matrix.
VK_API(void) V_VecMatrixInverse(VecMatrix* r, const VecMatrix* s) {
  if (!r || !s) return;
  VecMatrix w = *s;
  V_VecMatrixIdentity(r);
  for (int i = 0; i < 4; i++) {
    // A zero pivot of an invertible matrix (a quarter turn) takes the next
    // row that has one; a singular matrix still divides by zero.
    if (w.m[i][i] == 0) {
      // Rows above i already have their pivots, so the search goes downwards. With rows (0 1) and
      // (-1 0), column 0 finds its pivot in row 1; r needs the same swap to stay in step.
      for (int j = i + 1; j < 4; j++) {
        if (w.m[j][i] == 0) continue;
        for (int k = 0; k < 4; k++) {
          std::swap(w.m[i][k], w.m[j][k]);
          std::swap(r->m[i][k], r->m[j][k]);
        }
        break;
      }
    }
    double p = w.m[i][i];
    for (int k = 0; k < 4; k++) {
      w.m[i][k] /= p;
      r->m[i][k] /= p;
    }
    for (int j = 0; j < 4; j++) {
      if (j == i) continue;
      // Kept in a local because the loop below clears w.m[j][i] when k reaches i.
      double c = w.m[j][i];
      if (c == 0) continue;
      for (int k = 0; k < 4; k++) {
        w.m[j][k] -= c * w.m[i][k];
        r->m[j][k] -= c * r->m[i][k];
      }
    }
  }
}

VK_API(void) V_VecMatrixRotation(VecMatrix* m, const VecPoint* axis, double degrees) {
  if (!m || !axis) return;
  // The angle is negated and, for positive input, raised until it is not negative: 90 becomes 270,
  // so s is about -1 and c about 0, and a turn about z takes (1,0,0) to about (0,1,0).
  double a = -degrees;
  if (degrees > 0) {
    do a += 360;
    while (a < 0);
  }
  double rad = (3.141592 * a) / 180;
  double s = std::sin(rad), c = std::cos(rad), t = 1 - c;
  VecPoint n = *axis;
  V_VecPointNormalize(&n);
  double x = n.x, y = n.y, z = n.z;
  V_VecMatrixSet(m, x * x * t + c, x * y * t - s * z, x * z * t + s * y, 0,  //
                 x * y * t + s * z, y * y * t + c, y * z * t - s * x, 0,     //
                 x * z * t - s * y, y * z * t + s * x, z * z * t + c, 0,     //
                 0, 0, 0, 1);
}

void VecTransformationReset(VecTransformation* t) {
  std::memset(t, 0, sizeof(*t));
  t->uStructSize = sizeof(VecTransformation);
  t->scale.x = t->scale.y = t->scale.z = 1;
}

void VecTransformationCopy(VecTransformation* d, const VecTransformation* s) {
  d->uStructSize = sizeof(VecTransformation);
  V_VecPointCopy(&d->scale, &s->scale);
  V_VecPointCopy(&d->rotation, &s->rotation);
  V_VecPointCopy(&d->translation, &s->translation);
}

// A point is moved by minus the centre, scaled, turned about z, then y, then x, moved back and
// translated. With scale 2, centre x 10 and translation x 5, x 11 becomes 1, 2, 12 and finally 17.
// A null scale counts as one, the other null parts as zero.
void VecBuildObjectMatrix(VecTransformContext* ctx, const VecPoint* scale, const VecPoint* rotation,
                          const VecPoint* translation, const VecPoint* centre) {
  static const VecPoint kOne{1, 1, 1, 0}, kZero{0, 0, 0, 0};
  ctx->scale = scale ? *scale : kOne;
  ctx->rotation = rotation ? *rotation : kZero;
  ctx->translation = translation ? *translation : kZero;
  ctx->centre = centre ? *centre : kZero;
  const double k = 0.017453292519943295;
  double sx = std::sin(ctx->rotation.x * k), cx = std::cos(ctx->rotation.x * k);
  double sy = std::sin(ctx->rotation.y * k), cy = std::cos(ctx->rotation.y * k);
  double sz = std::sin(ctx->rotation.z * k), cz = std::cos(ctx->rotation.z * k);
  VecMatrix M, T;
  V_VecMatrixIdentity(&M);
  M.m[3][0] = -ctx->centre.x;
  M.m[3][1] = -ctx->centre.y;
  M.m[3][2] = -ctx->centre.z;
  V_VecMatrixScale(&T, &ctx->scale);
  V_VecMatrixMultiply(&M, &T, &M);  // M * S
  V_VecMatrixSet(&T, cz, sz, 0, 0, -sz, cz, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  V_VecMatrixMultiply(&M, &T, &M);
  V_VecMatrixSet(&T, cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1);
  V_VecMatrixMultiply(&M, &T, &M);
  V_VecMatrixSet(&T, 1, 0, 0, 0, 0, cx, sx, 0, 0, -sx, cx, 0, 0, 0, 0, 1);
  V_VecMatrixMultiply(&M, &T, &M);
  V_VecMatrixIdentity(&T);
  T.m[3][0] = ctx->centre.x;
  T.m[3][1] = ctx->centre.y;
  T.m[3][2] = ctx->centre.z;
  V_VecMatrixMultiply(&M, &T, &M);
  M.m[3][0] += ctx->translation.x;
  M.m[3][1] += ctx->translation.y;
  M.m[3][2] += ctx->translation.z;
  ctx->forward = M;
  // Until VecInvertTransform runs, VecUntransformPoint hands points back unmoved.
  V_VecMatrixIdentity(&ctx->inverse);
}

void VecBuildViewTransform(VecTransformContext* ctx, const VecDrawing* d) {
  VecBuildObjectMatrix(ctx, &d->view.scale, &d->view.rotation, &d->view.translation, &d->attribs.origin);
}

void VecTransformPoint(const VecTransformContext* ctx, VecPoint* out, const VecPoint* in) {
  VecMulByPoint(*out, ctx->forward, *in);
}

void VecInvertTransform(VecTransformContext* ctx) { V_VecMatrixInverse(&ctx->inverse, &ctx->forward); }

void VecUntransformPoint(const VecTransformContext* ctx, VecPoint* out, const VecPoint* in) {
  V_VecMatrixMulByPoint(out, &ctx->inverse, in);
}

int VecRotationIsOblique(const VecTransformContext* ctx, int zTest) {
  auto flat = [](double a) { return a == 0 || a == 360; };
  if (!flat(ctx->rotation.x) || !flat(ctx->rotation.y)) return 1;
  if (zTest == 0) return 0;
  double z = ctx->rotation.z;
  if (z == 0 || z == 90 || z == 270 || z == 360) return 0;
  // The answer is the caller's own zTest value, not 1, so it can differ from the answer for a turn
  // about x or y.
  return zTest;
}

// The result lies in 0 to 360 with both ends possible: 350 plus 30 gives 20, while 0 plus 360
// stays 360.
double VecAddZRotation(const VecTransformContext* ctx, double angle) {
  double a = angle + ctx->rotation.z;
  while (a < 0) a += 360;
  while (a > 360) a -= 360;
  return a;
}
