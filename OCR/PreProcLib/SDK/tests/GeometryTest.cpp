#include <gtest/gtest.h>
#include <stdio.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/geometry.h"
#include "ccstruct/quad_spline.h"

namespace {

TEST(Geometry, Directions) {
  struct Case {
    float x, y;
    int dir;
  } cases[] = {{1, 0}, {-1, 0, 64}, {0, 1, 32}, {0, -1, 96}, {1000, 48, 0}, {998, 49, 1}, {1, -0.001f, 127}};
  for (const Case& c : cases) EXPECT_EQ(DIR_STEP128(FLOAT_POINT{c.x, c.y}).dir, c.dir) << c.x << "," << c.y;
  EXPECT_EQ(DIR_STEP128(int8_t(0)).vector(), ICOORD(1000, 0));
  EXPECT_EQ(DIR_STEP128(int8_t(1)).vector(), ICOORD(998, 49));
  EXPECT_EQ(DIR_STEP128(int8_t(32)).vector(), ICOORD(0, 1000));
  for (int d = 0; d < 128; ++d) {  // every table entry maps back to itself
    ICOORD v = DIR_STEP128(int8_t(d)).vector();
    EXPECT_EQ(DIR_STEP128(FLOAT_POINT{float(v.x), float(v.y)}).dir, d);
  }
}

TEST(Geometry, PointsShrinkAndSteps) {
  ICOORD p;
  p.set_with_shrink(70000, 10);
  EXPECT_EQ(p, ICOORD(23333, 3));
  p.set_with_shrink(-32767, 5);
  EXPECT_EQ(p, ICOORD(-32767, 5));
  ICOORD major_step, minor_step;
  int32_t major, minor;
  ICOORD(3, -3).render_steps(&major_step, &minor_step, &major, &minor);
  EXPECT_EQ(major_step, ICOORD(1, 0));
  EXPECT_EQ(minor_step, ICOORD(0, -1));
  EXPECT_EQ(major, 3);
  EXPECT_EQ(minor, 3);
  ICOORD(-1, 5).render_steps(&major_step, &minor_step, &major, &minor);
  EXPECT_EQ(major_step, ICOORD(0, 1));
  EXPECT_EQ(minor_step, ICOORD(-1, 0));
  FLOAT_POINT zero;
  EXPECT_FALSE(zero.normalise());
  FLOAT_POINT v{3, 4};
  EXPECT_TRUE(v.normalise());
  EXPECT_FLOAT_EQ(v.x, 0.6f);
}

TEST(Geometry, Boxes) {
  BOX16 a(0, 0, 10, 10), b(10, 2, 20, 5), c(30, 30, 40, 40);
  EXPECT_EQ(a.intersection(b), BOX16(10, 2, 10, 5));  // shared edge: width 0
  EXPECT_TRUE(a.intersection(c).null_box());
  EXPECT_EQ(a.intersection(c), BOX16());
  EXPECT_EQ(BOX16().bounding_union(b), b);
  BOX16 d = a;
  d += BOX16();
  EXPECT_EQ(d, a);
  d += c;
  EXPECT_EQ(d, BOX16(0, 0, 40, 40));
  d &= b;
  EXPECT_EQ(d, b);
  EXPECT_EQ(BOX16::from_corners(ICOORD(5, -1), ICOORD(-3, 7)), BOX16(-3, -1, 5, 7));
  BOX16 r = a;
  r.rotate(FLOAT_POINT{1, 0});
  EXPECT_EQ(r, a);
  BOX16 dot(4, 4, 4, 4);
  dot.rotate(FLOAT_POINT{1, 0});
  EXPECT_EQ(dot, BOX16(4, 4, 5, 5));
  BOX16 q(0, 0, 10, 4);
  q.rotate(FLOAT_POINT{0, 1});  // a quarter turn
  EXPECT_EQ(q, BOX16(-4, 0, 0, 10));
}

TEST(Geometry, TextSerialisation) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  BOX16(-5, 2, 300, 400).serialise_text(f);
  fputs("70000\n10\n", f);
  rewind(f);
  BOX16 box;
  ASSERT_EQ(box.de_serialise_text(f), 1);
  EXPECT_EQ(box, BOX16(-5, 2, 300, 400));
  ICOORD p;
  ASSERT_EQ(p.de_serialise_text(f), 1);
  EXPECT_EQ(p, ICOORD(23333, 3));
  EXPECT_NE(p.de_serialise_text(f), 1);
  fclose(f);
}

TEST(Geometry, NormTransform) {
  int32_t starts[] = {-1000, 1000};
  double coeffs[] = {0, 0, 20};  // flat baseline at 20
  QUAD_SPLINE baseline;
  ASSERT_EQ(baseline.build(1, starts, coeffs), ENGINE_OK);
  NORM_TRANSFORM plain(nullptr, &baseline, 100, 2);
  EXPECT_FLOAT_EQ(plain.scale_at_x(5), 2);
  EXPECT_FLOAT_EQ(plain.x(10), 105);
  EXPECT_FLOAT_EQ(plain.y(64, 10), 20);  // the baseline itself
  EXPECT_FLOAT_EQ(plain.y(128, 10), 52);

  DENORM_SEG segments[] = {{50, kNoSegmentY, 4}, {-10, 7, 0}, {50, 9, 0}};
  NORM_TRANSFORM t;
  ASSERT_EQ(t.init_with_segments(3, segments, false, nullptr, &baseline, 0, 2, 0.5, 1), ENGINE_OK);
  EXPECT_EQ(t.segment_at_x(-500)->xstart, -10);  // below every start: the first
  EXPECT_EQ(t.segment_at_x(60)->ycoord, 9);      // equal starts keep their order
  EXPECT_FLOAT_EQ(t.scale_at_x(0), 2);           // scale 0: the default
  EXPECT_FLOAT_EQ(t.yshift_at_x(0), 7);
  NORM_TRANSFORM copy;
  ASSERT_EQ(copy = t, ENGINE_OK);
  EXPECT_EQ(copy.segment_count(), 3);
  EXPECT_FLOAT_EQ(copy.y(64, 0), 7);
  DENORM_SEG straight[] = {{0, kNoSegmentY, 0}};
  ASSERT_EQ(t.init_with_segments(1, straight, false, nullptr, nullptr, 10, 2, 0.5, 1), ENGINE_OK);
  EXPECT_FLOAT_EQ(t.yshift_at_x(20), 0.5f * (20 / 2 + 10) + 1);
}

}  // namespace
