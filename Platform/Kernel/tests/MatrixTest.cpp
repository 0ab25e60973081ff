#include <gtest/gtest.h>
#include <climits>
#include <cmath>
#include <cstring>
#include "vkmatrix.h"

namespace {

void ExpectPoint(const VK_MATRIX& m, double x, double y, double ex, double ey) {
  VK_POINTD p{x, y};
  ASSERT_EQ(V_Matrix_TransformPoint(&m, &p), VK_SUCCESS);
  EXPECT_NEAR(p.x, ex, 1e-9);
  EXPECT_NEAR(p.y, ey, 1e-9);
}

TEST(Matrix, RecordLayout) {
  VK_MATRIX m;
  std::memset(&m, 0xFF, sizeof(m));
  ASSERT_EQ(V_Matrix_Set(&m, 2, 0, 0, 3, 5, 7), VK_SUCCESS);
  const double* d = reinterpret_cast<const double*>(&m);
  EXPECT_EQ(d[0], 2);
  EXPECT_EQ(d[3], 3);
  EXPECT_EQ(d[4], 5);
  EXPECT_EQ(d[5], 7);
  EXPECT_EQ(m.Type, VK_MTX_SCALE | VK_MTX_TRANSLATE);  // 3 for scale + translate
  ASSERT_EQ(V_Matrix_Identity(&m), VK_SUCCESS);
  EXPECT_EQ(m.Type, VK_MTX_IDENTITY);
  EXPECT_EQ(V_Matrix_IsIdentity(&m), 1);
  VK_MATRIX zero{};
  EXPECT_EQ(V_Matrix_IsIdentity(&zero), 0);
}

TEST(Matrix, RowVectorConventionAndOrder) {
  VK_MATRIX m;
  V_Matrix_Set(&m, 1, 2, 3, 4, 10, 20);
  ExpectPoint(m, 1, 1, 1 + 3 + 10, 2 + 4 + 20);
  // Scale then translate vs translate then scale.
  VK_MATRIX a;
  V_Matrix_Identity(&a);
  V_Matrix_Scale(&a, 2, 2);
  V_Matrix_Translate(&a, 5, 0);
  ExpectPoint(a, 1, 1, 7, 2);
  VK_MATRIX b;
  V_Matrix_Identity(&b);
  V_Matrix_Scale(&b, 2, 2);
  V_Matrix_TranslatePrepend(&b, 5, 0);
  ExpectPoint(b, 1, 1, 12, 2);
  VK_MATRIX c;
  V_Matrix_Identity(&c);
  V_Matrix_Translate(&c, 5, 0);
  V_Matrix_ScalePrepend(&c, 2, 2);
  ExpectPoint(c, 1, 1, 7, 2);
}

TEST(Matrix, ProductsMultiplyAppendPrepend) {
  VK_MATRIX s, t;
  V_Matrix_Set(&s, 2, 0, 0, 3, 0, 0);
  V_Matrix_Set(&t, 1, 0, 0, 1, 4, 5);
  VK_MATRIX st = s;
  ASSERT_EQ(V_Matrix_Multiply(&st, &t), VK_SUCCESS);  // s first
  ExpectPoint(st, 1, 1, 6, 8);
  VK_MATRIX el = s;
  ASSERT_EQ(V_Matrix_Append(&el, &t), VK_SUCCESS);
  ExpectPoint(el, 1, 1, 6, 8);
  VK_MATRIX ts = s;
  ASSERT_EQ(V_Matrix_Prepend(&ts, &t), VK_SUCCESS);  // t first
  ExpectPoint(ts, 1, 1, 10, 18);
  EXPECT_EQ(V_Matrix_Multiply(&st, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_Matrix_Multiply(nullptr, &t), VK_ERR_INVALID_PARAMETER);
}

TEST(Matrix, RotationsTurnClockwiseOnAYDownPage) {
  VK_MATRIX m;
  V_Matrix_Identity(&m);
  V_Matrix_Rotate(&m, 90);
  EXPECT_EQ(m.m11, 0);  // exact at quarter turns
  ExpectPoint(m, 1, 0, 0, 1);
  VK_MATRIX r;
  V_Matrix_Identity(&r);
  V_Matrix_RotateAt(&r, 180, 10, 10);
  ExpectPoint(r, 12, 10, 8, 10);
  VK_MATRIX z{};  // a cleared record stays null under rotation
  V_Matrix_RotateAt(&z, 30, 1, 1);
  EXPECT_EQ(V_Matrix_IsIdentity(&z), 0);
  VK_MATRIX h;
  V_Matrix_Identity(&h);
  V_Matrix_Rotate(&h, 30);
  ExpectPoint(h, 2, 0, 2 * std::cos(M_PI / 6), 2 * std::sin(M_PI / 6));
  VK_MATRIX mir;
  V_Matrix_Identity(&mir);
  V_Matrix_ScaleAt(&mir, -1, 1, 50, 0);
  ExpectPoint(mir, 40, 3, 60, 3);
}

TEST(Matrix, InversionAndSingularMatrices) {
  VK_MATRIX m;
  V_Matrix_Set(&m, 2, 1, 1, 1, 3, -4);
  VK_MATRIX inv = m;
  ASSERT_EQ(V_Matrix_Invert(&inv), VK_SUCCESS);
  VK_MATRIX p = m;
  V_Matrix_Multiply(&p, &inv);
  EXPECT_EQ(V_Matrix_IsIdentity(&p), 1);
  const VK_MATRIX singulars[] = {
      {1, 2, 2, 4, 5, 5, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}, {1e-200, 0, 0, 1e-200, 0, 0, 0, 0},
      {NAN, 0, 0, 1, 0, 0, 0, 0}, {1e300, 0, 0, 1e300, 0, 0, 0, 0}};
  for (const VK_MATRIX& s : singulars) {
    VK_MATRIX c = s;
    EXPECT_EQ(V_Matrix_Invert(&c), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(0, std::memcmp(&c, &s, sizeof(c)));
  }
  EXPECT_EQ(V_Matrix_Invert(nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(Matrix, VectorsRectsAndAccessors) {
  VK_MATRIX m;
  V_Matrix_Set(&m, 0, 1, -1, 0, 100, 200);
  VK_POINTD v{1, 0};
  V_Matrix_TransformVector(&m, &v);
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 1);
  VK_RECTD r{0, 0, 10, 20};
  ASSERT_EQ(V_RectD_Transform(&r, &m), VK_SUCCESS);
  EXPECT_EQ(r.x, 80);
  EXPECT_EQ(r.y, 200);
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(r.height, 10);
  VK_POINTD pts[2] = {{0, 0}, {1, 1}};
  ASSERT_EQ(V_Matrix_TransformPoints(&m, pts, 2), VK_SUCCESS);
  EXPECT_EQ(pts[1].x, 99);
  EXPECT_EQ(pts[1].y, 201);
  V_Matrix_SetM11(&m, 7);
  V_Matrix_SetOffsetY(&m, -1);
  EXPECT_EQ(V_Matrix_GetM11(&m), 7);
  EXPECT_EQ(V_Matrix_GetOffsetY(&m), -1);
  EXPECT_EQ(V_Matrix_GetM22(nullptr), 0.0);
}

TEST(Geometry, WindowsShims) {
  EXPECT_EQ(MulDiv(10, 10, 3), 33);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(MulDiv(INT_MAX, INT_MAX, INT_MAX), INT_MAX);
  EXPECT_EQ(MulDiv(INT_MAX, 2, 1), -1);
  EXPECT_EQ(MulDiv(1, 1, 0), -1);
  EXPECT_EQ(MulDiv(INT_MIN, 1, 1), INT_MIN);
  const VK_RECT r{0, 0, 10, 10};
  EXPECT_EQ(PtInRect(&r, VK_POINT{0, 0}), 1);
  EXPECT_EQ(PtInRect(&r, VK_POINT{10, 5}), 0);
  EXPECT_EQ(PtInRect(&r, VK_POINT{9, 9}), 1);
  VK_RECT u;
  const VK_RECT a{5, 5, 20, 8}, e{3, 3, 3, 9};
  EXPECT_EQ(UnionRect(&u, &r, &a), 1);
  EXPECT_EQ(u.right, 20);
  EXPECT_EQ(u.bottom, 10);
  EXPECT_EQ(UnionRect(&u, &e, &a), 1);
  EXPECT_EQ(u.left, 5);
  EXPECT_EQ(UnionRect(&u, &e, &e), 0);
  EXPECT_EQ(u.right, 0);
  EXPECT_EQ(IntersectRect(&u, &r, &a), 1);
  EXPECT_EQ(u.left, 5);
  EXPECT_EQ(u.right, 10);
  VK_RECT n;
  V_Rect_FromLTRB(&n, 9, 8, 1, 2);
  EXPECT_EQ(n.left, 1);
  EXPECT_EQ(n.bottom, 8);
  EXPECT_EQ(V_Rect_IsEmpty(&e), 1);
  EXPECT_EQ(V_Rect_IsEmpty(&n), 0);
  VK_POINTD pd{2.5, -2.5};
  VK_POINT pi;
  V_PointD_ToPoint(&pd, &pi);
  EXPECT_EQ(pi.x, 3);
  EXPECT_EQ(pi.y, -3);
  EXPECT_EQ(V_SQRT(0), 0u);
  EXPECT_EQ(V_SQRT(15), 3u);
  EXPECT_EQ(V_SQRT(16), 4u);
  EXPECT_EQ(V_SQRT(UINT64_MAX), 0xFFFFFFFFu);
  EXPECT_EQ(V_SQRT(0xFFFFFFFE00000001ull), 0xFFFFFFFFu);
  EXPECT_EQ(V_SQRT(0xFFFFFFFE00000000ull), 0xFFFFFFFEu);
  EXPECT_EQ(V_Double_IsNaN(NAN), 1);
  EXPECT_EQ(V_Double_IsNaN(INFINITY), 0);
}

}  // namespace
