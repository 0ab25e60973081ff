/*
 * Checks that new_tally hands out one block of n + 2 integers, a zero total, then n, then n zeroed
 * buckets, which the caller releases with free.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "textord/count_tally.h"
#include "vkstatus.h"

namespace {

TEST(CountTally, FreshTallyIsZeroedBehindItsHeader) {
  for (int32_t n : {0, 1, 20, 40, 100}) {
    SCOPED_TRACE(n);
    int32_t* tally = nullptr;
    ASSERT_EQ(new_tally(n, &tally), 1);
    ASSERT_NE(tally, nullptr);
    EXPECT_EQ(tally[0], 0);
    EXPECT_EQ(tally[1], n);
    std::vector<int32_t> buckets(tally + 2, tally + 2 + n);
    EXPECT_EQ(buckets, std::vector<int32_t>(static_cast<size_t>(n), 0));
    // The users count into the last bucket for values at or past n.
    if (n > 0) {
      tally[0]++;
      tally[2 + n - 1]++;
      EXPECT_EQ(tally[2 + n - 1], 1);
    }
    free(tally);
  }
}

TEST(CountTally, NegativeCountOrNullOutIsRefused) {
  int32_t sentinel = 7;
  // Starting from a non-null pointer shows that a refused call leaves the out value alone, which a
  // null start would hide.
  int32_t* tally = &sentinel;
  for (int32_t n : {-1, -2, -100}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(new_tally(n, &tally), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(tally, &sentinel);
  }
  EXPECT_EQ(new_tally(3, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
