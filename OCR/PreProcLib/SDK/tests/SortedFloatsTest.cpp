#include <gtest/gtest.h>

#include "textord/sorted_floats.h"

TEST(SortedFloats, KeepsAscendingOrderAndWraps) {
  SORTED_FLOATS s;
  ASSERT_EQ(1, s.add(1, 3.0f));
  ASSERT_EQ(1, s.add(2, 1.0f));
  ASSERT_EQ(1, s.add(3, 2.0f));
  EXPECT_EQ(1.0f, s[0]);
  EXPECT_EQ(2.0f, s[1]);
  EXPECT_EQ(3.0f, s[2]);
  EXPECT_EQ(1.0f, s[3]);  // circular
}

TEST(SortedFloats, EqualValueGoesInFrontAndRemoveTakesOne) {
  SORTED_FLOATS s;
  ASSERT_EQ(1, s.add(5, 2.0f));
  ASSERT_EQ(1, s.add(7, 2.0f));
  s.remove(5);
  ASSERT_EQ(1, s.length());
  EXPECT_EQ(2.0f, s[0]);
  s.remove(5);  // absent: nothing
  EXPECT_EQ(1, s.length());
  s.remove(7);
  EXPECT_EQ(0, s.length());
  s.remove(7);  // empty: nothing
}

TEST(SortedFloats, SlidingWindowMedian) {
  // A window of 5 over a ramp with a spike: the median never takes the spike.
  const float values[] = {1, 2, 3, 100, 5, 6, 7, 8, 9, 10};
  SORTED_FLOATS s;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(1, s.add(i, values[i]));
    if (i >= 5) s.remove(i - 5);
    if (i >= 4) {
      EXPECT_EQ(5, s.length());
      EXPECT_LT(s[2], 50.0f) << i;
      // The window is sorted.
      for (int k = 0; k + 1 < 5; ++k) EXPECT_LE(s[int8_t(k)], s[int8_t(k + 1)]);
    }
  }
  EXPECT_EQ(8.0f, s[2]);  // window 6 7 8 9 10
}
