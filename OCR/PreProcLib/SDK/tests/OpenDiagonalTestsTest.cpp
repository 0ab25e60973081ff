// Open tops and sides and diagonal strokes: 'u', 'c', 'v', 'w', '/', '\'.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/open_diagonal_tests.h"

namespace unit_OpenDiagonalTestsTest {

using namespace shape_test;

namespace {

// Rotates a ring so that it starts at point k.
Points StartAt(Points p, size_t k) {
  std::rotate(p.begin(), p.begin() + static_cast<long>(k), p.end());
  return p;
}

const Points kU = {{0, 64}, {100, 64}, {100, 192}, {80, 192}, {80, 84}, {20, 84}, {20, 192}, {0, 192}};
const Points kN = {{0, 64}, {20, 64}, {20, 172}, {80, 172}, {80, 64}, {100, 64}, {100, 192}, {0, 192}};
const Points kV = {{40, 64}, {60, 64}, {100, 264}, {80, 264}, {50, 114}, {20, 264}, {0, 264}};

TEST(OpenDiagonalTests, OpenTopOfU) {
  struct Case {
    const char* name;
    Points ring;
    int expected;
  } cases[] = {
      {"u from its bottom left", kU, 'u'},
      {"u from its top", StartAt(kU, 5), 'u'},
      // The first low point lies right of the centre: nothing is tracked.
      {"n from its bottom right", StartAt(kN, 4), 'u'},
      // Tracking from the bottom left climbs the left stem of an 'n'.
      {"n from its bottom left", kN, 0},
  };
  for (const Case& c : cases) {
    Shape s({c.ring});
    EXPECT_EQ(char_shape_test_67(s.first(), s.l(), s.b(), s.w(), s.h()), c.expected) << c.name;
  }
}

TEST(OpenDiagonalTests, OpenRightSideOfC) {
  // Pointed terminals near mid-height (U - F = 23 < h/5) whose steps all
  // run back left of the centre: no closure evidence, so 'c'.
  Shape c({{{0, 64}, {100, 64}, {100, 120}, {40, 100}, {20, 100}, {20, 156}, {40, 156}, {100, 143}, {100, 192},
            {0, 192}}});
  EXPECT_EQ(char_shape_test_75(c.first(), c.l(), c.b(), c.w(), c.h(), 0), 'c');
  EXPECT_EQ(char_shape_test_75(c.first(), c.l(), c.b(), c.w(), c.h(), 1), 'c');
  // A wide opening: evidence or not, U - F is large.
  Shape open({{{0, 64}, {100, 64}, {100, 84}, {20, 84}, {20, 172}, {100, 172}, {100, 192}, {0, 192}}});
  EXPECT_EQ(char_shape_test_75(open.first(), open.l(), open.b(), open.w(), open.h(), 0), 'c');
  // A closed ring with points near mid-height on its right.
  Shape o({{{30, 64}, {70, 64}, {100, 94}, {100, 120}, {100, 136}, {100, 162}, {70, 192}, {30, 192}, {0, 162}, {0, 94}},
           Hole(30, 84, 70, 172)});
  EXPECT_EQ(char_shape_test_75(o.first(), o.l(), o.b(), o.w(), o.h(), 0), 0);
}

TEST(OpenDiagonalTests, DiagonalsOfV) {
  Shape v({kV});
  EXPECT_EQ(char_shape_test_73(v.first(), v.l(), v.b(), v.w(), v.h()), 'v');
  // Two long plumb strokes: the marker, not a letter.
  Shape bar({Rect(0, 64, 100, 264)});
  EXPECT_EQ(char_shape_test_73(bar.first(), bar.l(), bar.b(), bar.w(), bar.h()), 255);
  // Below y = 200 at the top: no verdict.
  Shape low({Rect(0, 64, 100, 192)});
  EXPECT_EQ(char_shape_test_73(low.first(), low.l(), low.b(), low.w(), low.h()), 0);
  // Four crossings at each of h/4, h/2, 3h/5 and two at h/6: 'v' without
  // looking at their spacing.
  EXPECT_EQ(char_shape_test_94(nullptr, v.first(), v.l(), v.b(), v.w(), v.h()), 'v');
  EXPECT_EQ(char_shape_test_94(nullptr, bar.first(), bar.l(), bar.b(), bar.w(), bar.h()), 0);
  EXPECT_EQ(char_shape_test_59(bar.first(), bar.b(), bar.h()), 0);
}

TEST(OpenDiagonalTests, Slashes) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    int slash, either;
  } cases[] = {
      {"slash", {{{0, 64}, {30, 64}, {100, 264}, {70, 264}}}, '/', '/'},
      {"backslash", {{{70, 64}, {100, 64}, {30, 264}, {0, 264}}}, 0, '\\'},
      {"too short", {{{0, 64}, {30, 64}, {100, 162}, {70, 162}}}, 0, 0},
      {"two outlines", {{{0, 64}, {30, 64}, {100, 264}, {70, 264}}, Rect(200, 64, 210, 74)}, 0, 0},
      {"upright bar", {Rect(0, 64, 100, 264)}, 0, 0},
  };
  for (const Case& c : cases) {
    Shape s(c.rings);
    EXPECT_EQ(char_shape_test_95(nullptr, s.first(), s.l(), s.b(), s.w(), s.h()), c.slash) << c.name;
    EXPECT_EQ(char_shape_test_96(s.first(), s.l(), s.b(), s.w(), s.h()), c.either) << c.name;
  }
}

}  // namespace

}  // namespace unit_OpenDiagonalTestsTest
