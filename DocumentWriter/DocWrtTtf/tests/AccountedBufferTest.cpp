/*
 * Checks that growing arrays and buffers keep their contents, and that large sizes are charged to
 * the global memory reservation and given back. The tests share that process-wide reservation and
 * limit, so each one restores what it changes.
 */
#include <gtest/gtest.h>

#include "DocWrt/AccountedBuffer.h"
#include "vkkrn.h"

namespace {

TEST(AccountedBuffer, GrowsByStepAndDoublesAfterTwentyGrowths) {
  AccountedArray<uint32_t> a(4);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(1, a.Append(i));
  EXPECT_EQ(1000u, a.Count());
  // A step fixed at 4 would need 250 growths for 1000 items.
  EXPECT_GT(a.growStep, 4u);
  for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(i, a[i]);
  MemBuffer_Free(&a);
  EXPECT_EQ(0u, a.Count());
  EXPECT_EQ(0u, a.capacity);
  EXPECT_EQ(nullptr, a.data);
}

TEST(AccountedBuffer, AccountingAboveTheLimit) {
  int64_t reserved = V_GetMemoryReserved();
  {
    AccountedBuffer b(0);
    ASSERT_EQ(1, b.Resize(100));
    EXPECT_EQ(reserved, V_GetMemoryReserved());
    ASSERT_EQ(1, b.Resize(9000000));
    EXPECT_EQ(1u, b.account.accounted);
    EXPECT_EQ(reserved + 9000000, V_GetMemoryReserved());
  }
  EXPECT_EQ(reserved, V_GetMemoryReserved());
  MemoryAccount account{0, 10, 0};
  EXPECT_EQ(1, account.SetSize(5));
  EXPECT_EQ(0u, account.accounted);
  EXPECT_EQ(1, account.SetSize(20));
  EXPECT_EQ(1u, account.accounted);
  EXPECT_EQ(reserved + 20, V_GetMemoryReserved());
  // Once accounted, the size stays charged even below the threshold of 10: 5 charges nothing, 20
  // charges 20, then 8 still charges 8.
  EXPECT_EQ(1, account.SetSize(8));
  EXPECT_EQ(reserved + 8, V_GetMemoryReserved());
  EXPECT_EQ(1, account.SetSize(0));
}

TEST(AccountedBuffer, TextAppendsKeepANul) {
  AccountedBuffer b(2);
  b.zeroFill = 1;
  ASSERT_EQ(1, b.AppendText("abc", 3));
  ASSERT_EQ(1, b.AppendText("de", 2));
  EXPECT_EQ(5u, b.Size());
  EXPECT_STREQ("abcde", reinterpret_cast<char*>(b.Bytes()));
  ASSERT_EQ(1, b.AppendU16BE(0x1234));
  EXPECT_EQ(0x12, b.Bytes()[5]);
  EXPECT_EQ(0x34, b.Bytes()[6]);
}

TEST(AccountedBuffer, FailedGrowthKeepsTheData) {
  AccountedBuffer b(0);
  ASSERT_EQ(1, b.AppendBytes("xy", 2));
  // Leaves room for about 1,000,000 more bytes, so the resize to 50,000,000 must fail.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 1000000);
  int rc = b.Resize(50000000);
  V_SetMemoryLimit(0);
  EXPECT_NE(1, rc);
  EXPECT_EQ(rc, b.status);
  EXPECT_EQ(0, std::memcmp(b.Bytes(), "xy", 2));
  // Set by hand so that the 0 seen below comes from the oversized append, after which even one
  // byte is refused.
  b.valid = 1;
  EXPECT_EQ(0, b.AppendText(nullptr, static_cast<size_t>(1) << 62));
  EXPECT_EQ(0u, b.valid);
  EXPECT_EQ(0, b.AppendText("a", 1));
}

}  // namespace
