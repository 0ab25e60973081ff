/*
 * Tests the matrix functions first on their own and then through a drawing's view and objects.
 * Points are transformed as row vectors, with the translation in the fourth row. The drawing tests
 * show the two targets of the setters: called without an object and with flag 0 they change the
 * view, otherwise they move stored vertices. Applying the transformation carries the view's effect
 * over into the objects.
 */
#include <gtest/gtest.h>

#include "VecInternal.h"
#include "VecTestUtil.h"

namespace unit_VecMatrixTest {

static VecPoint P(double x, double y, double z = 0) { return VecPoint{x, y, z, 0}; }

TEST(VecMatrix, MultiplyPutsSecondOperandFirst) {
  VecMatrix t, s, r;
  V_VecMatrixIdentity(&t);
  t.m[3][0] = 1;
  VecPoint two = P(2, 2, 2);
  V_VecMatrixScale(&s, &two);
  // The scale, given second, acts first: (1, 1, 1) becomes (2, 2, 2) and then x moves by 1 to 3.
  // In the opposite order x would be (1 + 1) * 2 = 4.
  V_VecMatrixMultiply(&r, &t, &s);
  VecPoint p = P(1, 1, 1);
  // Input and output are the same point, so the function must read all coordinates before it
  // writes any.
  V_VecMatrixMulByPoint(&p, &r, &p);
  EXPECT_DOUBLE_EQ(p.x, 3);
  EXPECT_DOUBLE_EQ(p.y, 2);
  EXPECT_DOUBLE_EQ(p.z, 2);
}

TEST(VecMatrix, RotationAndInverse) {
  VecMatrix m, inv;
  // The axis has length 5 on purpose: the rotation must depend on its direction alone.
  VecPoint axis = P(0, 0, 5), x = P(1, 0, 0), out;
  V_VecMatrixRotation(&m, &axis, 90);
  V_VecMatrixMulByPoint(&out, &m, &x);
  EXPECT_NEAR(out.x, 0, 1e-5);
  EXPECT_NEAR(out.y, 1, 1e-9);
  V_VecMatrixRotation(&m, &axis, -90);
  V_VecMatrixMulByPoint(&out, &m, &x);
  EXPECT_NEAR(out.y, -1, 1e-9);
  VecMatrix id;
  V_VecMatrixIdentity(&id);
  for (double a : {360.0, 720.0}) {
    V_VecMatrixRotation(&m, &axis, a);
    // Compared byte for byte, so full turns must give the exact identity, without rounding residue
    // or a negative zero.
    EXPECT_EQ(0, std::memcmp(&m, &id, sizeof(m)));
  }
  V_VecMatrixRotation(&m, &axis, 30);
  // Adds a shift to the 30-degree turn, so the inverse has to undo both parts to bring (3, 4, 5)
  // back.
  m.m[3][0] = 5;
  V_VecMatrixInverse(&inv, &m);
  VecPoint p = P(3, 4, 5), q;
  V_VecMatrixMulByPoint(&q, &m, &p);
  V_VecMatrixMulByPoint(&q, &inv, &q);
  EXPECT_NEAR(q.x, 3, 1e-9);
  EXPECT_NEAR(q.y, 4, 1e-9);
  EXPECT_NEAR(q.z, 5, 1e-9);
}

TEST(VecMatrix, ObjectMatrixTurnsAboutTheCentre) {
  VecTransformContext ctx;
  VecPoint rot = P(0, 0, 90), centre = P(1, 1, 0), p = P(2, 1, 0), out;
  // Null leaves a component out. The point lies one unit to the right of the centre (1, 1), so a
  // quarter turn puts it one unit above, at (1, 2).
  VecBuildObjectMatrix(&ctx, nullptr, &rot, nullptr, &centre);
  VecTransformPoint(&ctx, &out, &p);
  EXPECT_NEAR(out.x, 1, 1e-12);
  EXPECT_NEAR(out.y, 2, 1e-12);
  VecPoint scale = P(2, 2, 2), c2 = P(1, 1, 1), q = P(2, 2, 2);
  // Scaling by 2 about (1, 1, 1) doubles the distance from the centre: 2 becomes 1 + 2 * 1 = 3.
  VecBuildObjectMatrix(&ctx, &scale, nullptr, nullptr, &c2);
  VecTransformPoint(&ctx, &out, &q);
  EXPECT_NEAR(out.x, 3, 1e-12);
  EXPECT_NEAR(out.z, 3, 1e-12);
  EXPECT_EQ(VecRotationIsOblique(&ctx, 1), 0);
  VecPoint r180 = P(0, 0, 180);
  VecBuildObjectMatrix(&ctx, nullptr, &r180, nullptr, nullptr);
  // For a half turn the answer depends on the last argument: 1 reports it as oblique and 0 does
  // not.
  EXPECT_EQ(VecRotationIsOblique(&ctx, 1), 1);
  EXPECT_EQ(VecRotationIsOblique(&ctx, 0), 0);
}

TEST(VecTransform, ViewSettersAndUnits) {
  Drawing d;
  // Angles are brought into range by whole turns, yet 360 itself is kept: -30 becomes 330, while
  // 720 and 360 both read back as 360, not 0.
  VecPoint angles = P(-30, 720, 360), got;
  ASSERT_EQ(V_VecSetRotation(d.get(), &angles, nullptr, nullptr, 0), 1);
  V_VecGetRotation(d.get(), &got);
  EXPECT_EQ(got.x, 330);
  EXPECT_EQ(got.y, 360);
  EXPECT_EQ(got.z, 360);
  VecUnit u;
  ASSERT_EQ(V_VecGetUnit(d.get(), &u), 1);
  EXPECT_EQ(u.uStructSize, 8u);
  EXPECT_EQ(u.unit, 11u);
  VecUnit inch{8, 0}, km{8, 8}, other{8, 12};
  VecPoint in = P(96, 48, 0), out;
  // A new drawing uses unit 11, of which 96 make an inch, so (96, 48) converts to (1, 0.5).
  V_VecConvertPointToUnit(d.get(), &out, &in, &inch);
  EXPECT_DOUBLE_EQ(out.x, 1);
  EXPECT_DOUBLE_EQ(out.y, 0.5);
  V_VecConvertPointToUnit(d.get(), &out, &in, &other);
  // Unit code 12 has no conversion here, so the value passes through unchanged.
  EXPECT_EQ(out.x, 96);
  VecUnit metre{8, 7};
  V_VecSetUnit(d.get(), &metre);
  VecPoint m2000 = P(2000, 0, 0);
  V_VecConvertPointToUnit(d.get(), &out, &m2000, &km);
  EXPECT_NEAR(out.x, 2, 1e-9);
  // Converts in place, with the same point as source and result.
  V_VecConvertPointFromUnit(d.get(), &out, &out, &km);
  EXPECT_NEAR(out.x, 2000, 1e-6);
  EXPECT_EQ(V_VecConvertPointToUnit(d.get(), &out, &in, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(VecTransform, SharedVertexMovesOnce) {
  Drawing d;
  // This mode lets objects share equal vertices. The two lines meet at (1, 1), so three vertices
  // are stored instead of four.
  d->bindVerticesMode = 0;
  AddLayer(d.get(), "L");
  VecLineObject a = Line(0, 0, 1, 1), b = Line(1, 1, 2, 0);
  VecObject ha, hb;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &a, &ha), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, &hb), 1);
  EXPECT_EQ(d->attribs.vertices.nLive, 3);
  V_VecSelectObject(d.get(), &ha, 1);
  V_VecSelectObject(d.get(), &hb, 1);
  VecPoint t = P(1, 0, 0);
  // A null object with flag 1 means the selected objects. Both lines refer to the shared vertex,
  // which must go from x = 1 to 2; moving it once per line would put it at 3.
  ASSERT_EQ(V_VecSetTranslation(d.get(), &t, nullptr, 1), 1);
  VecLineObject ga{}, gb{};
  ASSERT_EQ(V_VecGetObjectA(d.get(), &ha, 2, &ga), 1);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &hb, 2, &gb), 1);
  EXPECT_EQ(ga.p1.x, 1);
  EXPECT_EQ(ga.p2.x, 2);
  EXPECT_EQ(gb.p1.x, 2);
  EXPECT_EQ(gb.p2.x, 3);
  for (int i = 0; i < d->attribs.vertices.nSlotsInUse; i++) {
    auto* v = static_cast<VecPoint*>(V_VecArrayGet(&d->attribs.vertices, i));
    // The top bit of word must be clear in every slot once the move is over.
    EXPECT_EQ(v->word & INT32_MIN, 0);
  }
  VecPoint view;
  V_VecGetTranslation(d.get(), &view);
  // The selection was moved, so the view's own translation stays at zero.
  EXPECT_EQ(view.x, 0);
}

TEST(VecTransform, ApplyTransformationBakesTheView) {
  Drawing d;
  AddLayer(d.get(), "L");
  VecLineObject a = Line(0, 0, 2, 2);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &a, &h), 1);
  VecPoint s = P(2, 2, 1);
  V_VecSetScale(d.get(), &s, nullptr, nullptr, 0);
  // Writes the view's scale into the vertices and then resets it to 1. Without that reset the
  // scale would take effect twice.
  ASSERT_EQ(V_VecApplyTransformation(d.get()), 1);
  VecPoint got;
  V_VecGetScale(d.get(), &got);
  EXPECT_EQ(got.x, 1);
  VecLineObject g{};
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, 2, &g), 1);
  EXPECT_DOUBLE_EQ(g.p1.x, -1);  // about the centre (1, 1) of all objects
  EXPECT_DOUBLE_EQ(g.p2.x, 3);
  EXPECT_EQ(V_VecIsObjectSelected(d.get(), nullptr), 0);
}

}  // namespace unit_VecMatrixTest
