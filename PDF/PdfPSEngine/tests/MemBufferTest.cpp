// The growable buffer's growth, accounting and refusal rules.
#include <gtest/gtest.h>

#include "DocWrt/AccountedBuffer.h"
#include "DocWrt/AccountedBufferText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

TEST(MemBufferGrowth, FirstByteGivesRoomForTheStep) {
  AccountedBuffer buffer;
  ASSERT_EQ(1, buffer.AppendByte(0x41));
  // The capacity is the one byte needed plus the initial step of 1024.
  EXPECT_EQ(1025u, buffer.capacity);
  EXPECT_EQ(1u, buffer.length);
  EXPECT_EQ(0x41, buffer.Bytes()[0]);
}

TEST(MemBufferGrowth, StepDoublesAfterTwentyOneGrowths) {
  AccountedBuffer buffer;
  // Length stays 0, so each request is capacity + 1, one byte more than is free, and every pass
  // has to grow. The 21st growth doubles the step from 1024 to 2048 and sets the count back to 0.
  for (int i = 0; i < 21; ++i) ASSERT_EQ(1, buffer.ReserveMore(buffer.capacity - buffer.length + 1));
  EXPECT_EQ(2048u, buffer.growStep);
  EXPECT_EQ(0u, buffer.growthCount);
}

TEST(MemBufferGrowth, TerminateKeepsOneZero) {
  AccountedBuffer buffer;
  ASSERT_EQ(1, buffer.AppendBytes("abc", 3));
  ASSERT_EQ(1, buffer.Terminate());
  EXPECT_EQ(3u, buffer.length);
  EXPECT_EQ(0, buffer.Bytes()[3]);
  // The appended zero makes the length 4. Terminate then leaves it at 3, so a zero already at the
  // end serves as the terminator and is not counted as content.
  ASSERT_EQ(1, buffer.AppendByte(0));
  ASSERT_EQ(1, buffer.Terminate());
  EXPECT_EQ(3u, buffer.length);
}

TEST(MemBufferGrowth, LargeBufferReportsOnceThenDifferences) {
  const int64_t reserved = V_GetMemoryReserved();
  {
    // The inner scope destroys the buffer before the last check, which proves that its reservation
    // is given back.
    AccountedBuffer buffer;
    ASSERT_EQ(1, buffer.Reserve(7000000));
    EXPECT_EQ(0u, buffer.account.accounted);
    EXPECT_EQ(reserved, V_GetMemoryReserved());
    ASSERT_EQ(1, buffer.Reserve(8500000));
    EXPECT_EQ(1u, buffer.account.accounted);
    EXPECT_EQ(reserved + static_cast<int64_t>(buffer.capacity), V_GetMemoryReserved());
    const uint64_t first = buffer.capacity;
    ASSERT_EQ(1, buffer.Reserve(9000000));
    // The total still equals one capacity, so the second growth added only the difference.
    EXPECT_EQ(reserved + static_cast<int64_t>(buffer.capacity), V_GetMemoryReserved());
    EXPECT_GT(buffer.capacity, first);
  }
  EXPECT_EQ(reserved, V_GetMemoryReserved());
}

TEST(MemBufferGrowth, RefusalEmptiesTheBuffer) {
  AccountedBuffer buffer;
  ASSERT_EQ(1, buffer.AppendBytes("x", 1));
  // The limit is set relative to what is already in use, so memory held by earlier tests does not
  // change the outcome.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + (12 << 20));
  const int rc = buffer.Reserve(9000000);
  V_SetMemoryLimit(0);
  EXPECT_EQ(VK_ERR_MEMORY_LIMIT, rc);
  EXPECT_EQ(VK_ERR_MEMORY_LIMIT, buffer.status);
  EXPECT_EQ(nullptr, buffer.data);
  EXPECT_EQ(0u, buffer.capacity);
  EXPECT_EQ(0u, buffer.length);
}

TEST(MemBufferText, FormattedAndPdfStrings) {
  AccountedBuffer buffer;
  ASSERT_EQ(1, PdfMark::AppendFormat(&buffer, "%d %s ", 42, "obj"));
  const uint8_t literal[] = {'a', '(', ')', '\\', '\n', 'b'};
  ASSERT_EQ(1, PdfMark::AppendPdfString(&buffer, literal, sizeof literal));
  const uint8_t binary[] = {0x00, 0xFF, 0x10, 'A'};
  ASSERT_EQ(1, PdfMark::AppendPdfString(&buffer, binary, sizeof binary));
  // Printable bytes and the newline give an escaped literal string, while the bytes with 0x00 and
  // 0xFF give a hex string. Each is followed by a space.
  EXPECT_STREQ("42 obj (a\\(\\)\\\\\\nb) <00FF1041> ", reinterpret_cast<const char*>(buffer.Bytes()));
  EXPECT_EQ(0, PdfMark::AppendFormat(&buffer, nullptr));
}

}  // namespace
