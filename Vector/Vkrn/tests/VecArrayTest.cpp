/*
 * Checks the slot array and the buffered writer through their public calls. The array tests follow
 * the slot and live counts as elements are added, removed and copied, since removed slots keep
 * their place. The writer test records the size of each flush in a callback. Null arguments are
 * expected to give an error code or do nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VecInternal.h"

TEST(VecArray, ResetStoresMinimumElementSizeAndKeepsGrowStep) {
  VecArray a;
  std::memset(&a, 0, sizeof(a));
  V_VecArrayReset(&a, 2, 7, VEC_EMPTY_MARKER);
  EXPECT_EQ(a.uElementSize, 4u);
  EXPECT_EQ(a.uGrowStep, 7u);
  // An element size of 0 is passed only to show that a grow step of 0 keeps the earlier 7.
  V_VecArrayReset(&a, 0, 0, VEC_EMPTY_MARKER);
  EXPECT_EQ(a.uGrowStep, 7u);
  EXPECT_EQ(a.nLastRemoved, -1);
  EXPECT_EQ(a.pStorage, nullptr);
}

TEST(VecArray, RemovedSlotsKeepTheirPlace) {
  VecArray a;
  V_VecArrayReset(&a, 8, 2, VEC_EMPTY_MARKER);
  for (uint32_t v : {1u, 2u, 3u}) EXPECT_GE(V_VecArrayAdd(&a, &v, 4), 0);
  EXPECT_EQ(V_VecArrayRemove(&a, 1), 1);
  EXPECT_EQ(a.nLastRemoved, 1);
  uint32_t v = 9;
  // The new element goes to slot 3 although slot 1 is free, so indices held elsewhere keep their
  // meaning.
  EXPECT_EQ(V_VecArrayAdd(&a, &v, 4), 3);
  EXPECT_EQ(a.nSlotsInUse, 4);
  EXPECT_EQ(a.nLive, 3);
  EXPECT_EQ(a.nLastRemoved, -1);
  auto* removed = static_cast<uint32_t*>(V_VecArrayGet(&a, 1));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(*removed, VEC_EMPTY_MARKER);
  EXPECT_EQ(V_VecArrayGet(&a, 4), nullptr);
  EXPECT_EQ(V_VecArrayGet(nullptr, 0), nullptr);

  VecArray c;
  std::memset(&c, 0, sizeof(c));
  // Copying closes the gap: 1, empty, 3, 9 becomes 1, 3, 9.
  EXPECT_EQ(V_VecArrayCopy(&c, &a, 0), 1);
  EXPECT_EQ(c.nSlotsInUse, 3);
  EXPECT_EQ(*static_cast<uint32_t*>(V_VecArrayGet(&c, 1)), 3u);
  EXPECT_EQ(*static_cast<uint32_t*>(V_VecArrayGet(&c, 2)), 9u);
  V_VecArrayFree(&c);

  EXPECT_EQ(V_VecArrayRemoveAll(&a), 1);
  EXPECT_EQ(a.nSlotsInUse, 4);
  EXPECT_EQ(a.nLive, 0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(*static_cast<uint32_t*>(V_VecArrayGet(&a, i)), VEC_EMPTY_MARKER);
  V_VecArrayFree(&a);
  EXPECT_EQ(a.uElementSize, 8u);
}

TEST(VecArray, NullArgumentsAreRefused) {
  VecArray a;
  V_VecArrayReset(&a, 4, 1, VEC_EMPTY_MARKER);
  uint32_t v = 1;
  EXPECT_EQ(V_VecArrayAdd(nullptr, &v, 4), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecArrayAdd(&a, nullptr, 4), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecArrayRemove(nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecArrayCopy(nullptr, &a, 0), VK_ERR_INVALID_PARAMETER);
  // These two return nothing to compare; the test is that they come back at all.
  V_VecArrayReset(nullptr, 4, 1, 0);
  V_VecArrayFree(nullptr);
}

namespace {
struct Sink {
  std::vector<uint32_t> calls;
};
int Flush(const void*, uint32_t count, void* user) {
  static_cast<Sink*>(user)->calls.push_back(count);
  return 0;
}
}  // namespace

TEST(VecWriter, FlushesBeforeOverflowAndOnClose) {
  VecWriter w;
  Sink s;
  ASSERT_EQ(V_VecWriterOpen(&w, 2048, Flush, &s), 1);
  std::vector<uint8_t> bytes(2000, 7);
  EXPECT_EQ(V_VecWriterAdd(&w, bytes.data(), 2000), 1);
  EXPECT_TRUE(s.calls.empty());
  // 2000 and 100 bytes exceed 2048, so the first 2000 are flushed alone and the 100 wait for the
  // close.
  EXPECT_EQ(V_VecWriterAdd(&w, bytes.data(), 100), 1);
  ASSERT_EQ(s.calls.size(), 1u);
  EXPECT_EQ(s.calls[0], 2000u);
  V_VecWriterClose(&w);
  ASSERT_EQ(s.calls.size(), 2u);
  EXPECT_EQ(s.calls[1], 100u);
  EXPECT_EQ(w.pBuffer, nullptr);
}

TEST(VecArray, AddFastRefusesNullArguments) {
  uint32_t v = 5;
  EXPECT_EQ(V_VecArrayAddFast(nullptr, &v, 4), VK_ERR_INVALID_PARAMETER);
  VecArray a;
  V_VecArrayReset(&a, 4, 2, VEC_EMPTY_MARKER);
  EXPECT_EQ(V_VecArrayAddFast(&a, nullptr, 4), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(a.nLive, 0);
  // A refused add must not have allocated storage either.
  EXPECT_EQ(a.pStorage, nullptr);
  EXPECT_EQ(V_VecArrayAddFast(&a, &v, 4), 0);
  EXPECT_EQ(*static_cast<uint32_t*>(V_VecArrayGet(&a, 0)), 5u);
  V_VecArrayFree(&a);
}
