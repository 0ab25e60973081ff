// 'G' and 'S' from ten levels of crossing runs, on blocky letters whose
// crossing counts are worked out by hand.
#include <gtest/gtest.h>

#include "shape_builders.h"
#include "wordrec/crossing_run_tests.h"

namespace unit_CrossingRunTestsTest {

using namespace shape_test;

namespace {

// 101 x 201 from (0, 64); levels at 74, 92, ..., 236.
const Points kS = {{0, 64},    {100, 64}, {100, 174}, {20, 174}, {20, 230}, {80, 230}, {80, 200}, {100, 200},
                   {100, 264}, {0, 264},  {0, 154},   {80, 154}, {80, 84},  {20, 84},  {20, 114}, {0, 114}};
// The lower bowl's right stroke is so thick that its inner edge lies left
// of the centre: the middle run still looks like an 'S'.
const Points kThickBellyS = {{0, 64},   {100, 64}, {100, 174}, {20, 174}, {20, 230}, {80, 230},
                             {80, 200}, {100, 200}, {100, 264}, {0, 264},  {0, 154},  {40, 154},
                             {40, 84},  {20, 84},   {20, 114},  {0, 114}};
// A notch in the bottom bar: the lowest level is crossed four times.
const Points kNotchedS = {{0, 64},   {40, 64},  {40, 80},   {60, 80},  {60, 64},  {100, 64},
                          {100, 174}, {20, 174}, {20, 230},  {80, 230}, {80, 200}, {100, 200},
                          {100, 264}, {0, 264},  {0, 154},   {80, 154}, {80, 84},  {20, 84},
                          {20, 114},  {0, 114}};
const Points kG = {{0, 64},   {100, 64}, {100, 150}, {50, 150}, {50, 130}, {80, 130}, {80, 94},
                   {20, 94},  {20, 230}, {80, 230},  {80, 200}, {100, 200}, {100, 264}, {0, 264}};

struct RunCase {
  const char* name;
  const Points* ring;
  int g, s;
};

TEST(CrossingRunTests, BlockyLetters) {
  const RunCase cases[] = {
      {"S", &kS, 0, 'S'},
      {"G", &kG, 'G', 0},
      // The lower run decides: its third crossing lies left of the centre.
      {"thick-bellied S", &kThickBellyS, 0, 0},
      {"notched bottom", &kNotchedS, 0, 0},
  };
  for (const RunCase& c : cases) {
    Shape s({*c.ring});
    EXPECT_EQ(char_shape_test_57(s.first(), s.l(), s.b(), s.w(), s.h()), c.g) << c.name;
    EXPECT_EQ(char_shape_test_58(s.first(), s.l(), s.b(), s.w(), s.h()), c.s) << c.name;
  }
}

// Only the given outline counts: a second outline does not disturb it.
TEST(CrossingRunTests, LooksAtTheGivenOutlineOnly) {
  Shape s({kS, Rect(200, 64, 220, 264)});
  EXPECT_EQ(char_shape_test_58(s.first(), 0, 64, 101, 201), 'S');
  EXPECT_EQ(char_shape_test_58(nullptr, 0, 64, 101, 201), 0);
}

}  // namespace

}  // namespace unit_CrossingRunTestsTest
