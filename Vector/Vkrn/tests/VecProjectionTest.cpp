/*
 * Checks the mapping between logical and device coordinates, and the camera, extent and zoom
 * settings that feed it. The first test builds a VecViewProjection directly from its parts; the
 * others mostly set up a Drawing and go through the V_Vec calls, which derive the projection from
 * the drawing's state. Order matters in several tests, because camera and origin defaults are
 * taken from the parallelogram in force when they are set. Degenerate views must still return a
 * status rather than fail.
 */
#include <gtest/gtest.h>

#include "VecInternal.h"
#include "VecTestUtil.h"

// Builds a projection with an unturned camera, a centre at the origin and no pan, so that the
// scales depend just on mode, viewport and extent.
static VecViewProjection Plain(uint32_t mode, VecRect vp, VecPoint mn, VecPoint mx) {
  VecCamera cam{};
  cam.uStructSize = 60;
  VecPoint centre{0, 0, 0, 0};
  VecDevicePoint pan{0, 0};
  VecViewProjection p;
  VecViewProjectionBuild(&p, mode, &cam, &centre, &vp, &pan, &mn, &mx);
  return p;
}

TEST(VecProjection, ScalesAndFallbacks) {
  // The minimum lies beyond the maximum, so the extent is empty and both scales fall back to 1.
  VecViewProjection p = Plain(0, {0, 0, 200, 100}, {1, 1, 0, 0}, {0, 0, 0, 0});
  EXPECT_EQ(p.scaleX, 1);
  EXPECT_EQ(p.scaleY, 1);
  // The x extent of 50 in a width of 200 gives 4, while the flat y extent falls back to 1.
  p = Plain(1, {0, 0, 200, 100}, {0, 5, 0, 0}, {50, 5, 0, 0});
  EXPECT_EQ(p.scaleY, 1);
  EXPECT_EQ(p.scaleX, 4);
  // A flat x extent does not fall back to 1: the scale equals the viewport width, as if the extent
  // were one unit wide.
  p = Plain(1, {0, 0, 200, 100}, {5, 0, 0, 0}, {5, 50, 0, 0});
  EXPECT_EQ(p.scaleX, 200);
  p = Plain(0, {0, 0, 100, 100}, {0, 0, 0, 0}, {100, 100, 0, 0});
  VecPoint q{10, 10, 0, 0};
  VecDevicePoint dp;
  ASSERT_EQ(VecProjectPointToDevice(&p, &q, &dp), 1);
  // The centre lands in the middle of the viewport at 50, 50. Device y grows downwards, so 10, 10
  // becomes 50 + 10 and 50 - 10.
  EXPECT_EQ(dp.x, 60);
  EXPECT_EQ(dp.y, 40);
}

TEST(VecProjection, RoundTripWorldDeviceWorld) {
  Drawing d;
  FitView(d.get(), 400, 300);
  struct Case {
    double rotation, tilt;
    VecPoint scale;
  } cases[] = {{0, 0, {1, 1, 1, 0}}, {0, 0, {2, 0.5, 1, 0}}, {30, 0, {1, 1, 1, 0}}, {90, 0, {1.5, 1.5, 1, 0}}};
  for (auto& c : cases) {
    VecCamera cam;
    V_VecGetCamera(d.get(), &cam);
    cam.rotation = c.rotation;
    cam.tilt = c.tilt;
    ASSERT_EQ(V_VecSetCamera(d.get(), &cam), 1);
    V_VecSetScale(d.get(), &c.scale, nullptr, nullptr, 0);
    for (VecPoint w : {VecPoint{10, 20, 0, 0}, VecPoint{200, 150, 0, 0}, VecPoint{390, 5, 0, 0}}) {
      VecDevicePoint dev;
      ASSERT_EQ(V_VecLogicalToPhysical(d.get(), &dev, &w), 1);
      VecPoint back;
      ASSERT_EQ(V_VecPhysicalToLogical(d.get(), &back, &dev), 1);
      // One device pixel covers 1 / scale logical units, and the smaller scale sets the allowance
      // for both axes: scales 2 and 0.5 allow 2 units.
      double tol = 1.0 / std::min(c.scale.x, c.scale.y);
      EXPECT_NEAR(back.x, w.x, tol) << c.rotation;
      EXPECT_NEAR(back.y, w.y, tol) << c.rotation;
    }
  }
  // The last case left the camera at 90 degrees, so it must count as turned.
  VecCamera cam;
  V_VecGetCamera(d.get(), &cam);
  EXPECT_EQ(VecCameraIsTurned(&cam), 1);
}

TEST(VecProjection, DegenerateCamerasStayFinite) {
  Drawing d;
  VecPoint w{1, 1, 0, 0};
  VecDevicePoint dev{7, 7};
  // Zero-size viewport and empty extent.
  EXPECT_EQ(V_VecLogicalToPhysical(d.get(), &dev, &w), 1);
  VecPoint back{};
  EXPECT_EQ(V_VecPhysicalToLogical(d.get(), &back, &dev), 1);
  // Without a viewport or extent the way back passes the device x through unchanged.
  EXPECT_EQ(back.x, dev.x);
  // Singular view scale: the inverse is not finite, the result stays a status.
  FitView(d.get(), 100, 100);
  VecPoint zero{0, 0, 0, 0};
  V_VecSetScale(d.get(), &zero, nullptr, nullptr, 0);
  EXPECT_EQ(V_VecLogicalToPhysical(d.get(), &dev, &w), 1);
  EXPECT_EQ(V_VecPhysicalToLogical(d.get(), &back, &dev), 1);
  // A point behind a perspective eye leaves the output untouched.
  VecPoint one{1, 1, 1, 0};
  // The zero scale must be undone first, or the singular view would hide the perspective case.
  V_VecSetScale(d.get(), &one, nullptr, nullptr, 0);
  VecCamera cam;
  V_VecGetCamera(d.get(), &cam);
  cam.perspective = 1;
  cam.distance = 10;
  V_VecSetCamera(d.get(), &cam);
  VecViewProjection p;
  VecViewProjectionFromDrawing(&p, d.get());
  VecPoint behind{50, 50, 100, 0};
  VecDevicePoint untouched{-5, -5};
  // The eye is 10 from the target and the point has z = 100. The result is 0, not an error code,
  // and the output keeps its -5.
  EXPECT_EQ(VecProjectPointToDevice(&p, &behind, &untouched), 0);
  EXPECT_EQ(untouched.x, -5);
  EXPECT_EQ(V_VecLogicalToPhysical(nullptr, &dev, &w), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecSetCamera(nullptr, &cam), VK_ERR_INVALID_PARAMETER);
}

TEST(VecCamera, AnglesAreNormalisedAndDefaultsFollowTheParallelogram) {
  Drawing d;
  VecPoint lo{0, 0, 0, 0}, hi{40, 10, 0, 0};
  V_VecSetParallelogram(d.get(), &lo, &hi);
  // Null asks for the defaults, which come from the parallelogram set just before: the distance is
  // its longer side, 40, and the target its middle, x = 20.
  V_VecSetOrigin(d.get(), nullptr);
  V_VecSetCamera(d.get(), nullptr);
  VecCamera c;
  ASSERT_EQ(V_VecGetCamera(d.get(), &c), 1);
  EXPECT_EQ(c.distance, 40);
  EXPECT_EQ(c.target.x, 20);
  EXPECT_EQ(VecCameraIsTurned(&c), 0);
  c.rotation = -90;
  c.tilt = 450;
  // The caller's structure size is not stored: reading the camera back gives 60. Angles are
  // brought into one turn, so -90 becomes 270 and 450 becomes 90.
  c.uStructSize = 3;
  ASSERT_EQ(V_VecSetCamera(d.get(), &c), 1);
  VecCamera g;
  V_VecGetCamera(d.get(), &g);
  EXPECT_EQ(g.rotation, 270);
  EXPECT_EQ(g.tilt, 90);
  EXPECT_EQ(g.uStructSize, 60u);
}

TEST(VecCamera, ParallelogramRecomputedFromVisibleObjects) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecPoint lo{-1, -1, 0, 0}, hi{1, 1, 0, 0};
  V_VecSetParallelogram(d.get(), &lo, &hi);
  // Null corners ask for the extent to be computed from the objects. There are none yet, so the
  // old corners stay.
  ASSERT_EQ(V_VecSetParallelogram(d.get(), nullptr, nullptr), 1);
  VecPoint a, b;
  V_VecGetParallelogram(d.get(), &a, &b);
  EXPECT_EQ(a.x, -1);
  VecLineObject hidden = Line(100, 100, 200, 200);
  hidden.header.flags = VEC_OBJ_HIDDEN;
  VecLineObject shown = Line(5, 6, 7, 8);
  V_VecAddObjectA(d.get(), nullptr, 2, &hidden, nullptr);
  V_VecAddObjectA(d.get(), nullptr, 2, &shown, nullptr);
  // One null corner is enough to trigger the computation, and the given lo is ignored. The hidden
  // line at 100 to 200 does not count, which leaves 5, 6 to 7, 8.
  ASSERT_EQ(V_VecSetParallelogram(d.get(), &lo, nullptr), 1);
  V_VecGetParallelogram(d.get(), &a, &b);
  EXPECT_EQ(a.x, 5);
  EXPECT_EQ(b.y, 8);
  int n = 0;
  // The callback counts vertices and returns 1 to go on. Hidden objects are visited here, unlike
  // in the extent, so two lines give 4.
  ASSERT_EQ(V_VecEnumVertices(d.get(), [](VecDrawing*, VecPoint*, void* u) { return ++*static_cast<int*>(u), 1; },
                              &n, 0),
            1);
  EXPECT_EQ(n, 4);
  n = 0;
  // Returning 0 stops after the first vertex, and that 0 becomes the result of the enumeration.
  EXPECT_EQ(V_VecEnumVertices(d.get(), [](VecDrawing*, VecPoint*, void* u) { return ++*static_cast<int*>(u), 0; },
                              &n, 0),
            0);
  EXPECT_EQ(n, 1);
}

TEST(VecZoom, ZoomRectSetsParallelogramAndOrigin) {
  Drawing d;
  FitView(d.get(), 100, 100);
  VecRect r{10, 10, 50, 50};
  ASSERT_EQ(V_VecZoomRect(d.get(), &r), 1);
  VecPoint a, b, o;
  V_VecGetParallelogram(d.get(), &a, &b);
  V_VecGetOrigin(d.get(), &o);
  EXPECT_NEAR(a.x, 10, 1e-9);
  // Device y 10 is logical y 100 - 10 = 90, so the first corner has the larger y. Origin and
  // camera target move to the middle of the rectangle, 30 and 70.
  EXPECT_NEAR(a.y, 90, 1e-9);
  EXPECT_NEAR(b.x, 50, 1e-9);
  EXPECT_NEAR(b.y, 50, 1e-9);
  EXPECT_NEAR(o.x, 30, 1e-9);
  EXPECT_NEAR(d->camera.target.y, 70, 1e-9);
}
