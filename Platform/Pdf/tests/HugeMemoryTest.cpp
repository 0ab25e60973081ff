/*
 * Exercises memory blocks that are reached through a record: the tests allocate or wrap bytes, ask
 * V_PdfHugeMemoryAccess for a window at an offset, and free the block. The memory limit, file
 * threshold and window cap are settings shared by the tests, so a test that changes one holds a
 * HugeMemoryLimitReset to put all three back to 0. Where counters are compared, they are read
 * before the first allocation and again after the free.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace {

// Runs its resets from the destructor, so they also happen when a failed ASSERT returns early from
// the test body.
struct HugeMemoryLimitReset {
  ~HugeMemoryLimitReset() {
    V_SetMemoryLimit(0);
    V_PdfHugeMemorySetFileThreshold(0);
    V_PdfHugeMemorySetWindowCap(0);
  }
};

}  // namespace

TEST(HugeMemory, BlockIsOneZeroedRunReachedFromItsRecord) {
  int status = 0;
  void* block = V_PdfHugeMemoryAlloc(10000, &status);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(status, VK_SUCCESS);
  // The engine copies through the pointer 4 bytes into the record.
  uint8_t* bytes = nullptr;
  // memcpy because a pointer at offset 4 is not aligned for a direct 8-byte load.
  memcpy(&bytes, static_cast<uint8_t*>(block) + 4, sizeof bytes);
  ASSERT_NE(bytes, nullptr);
  for (int i = 0; i < 10000; ++i) ASSERT_EQ(bytes[i], 0);
  void* window = nullptr;
  uint64_t available = 0;
  ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, 300, 1, &available), VK_SUCCESS);
  EXPECT_EQ(window, bytes + 300);
  // 10000 - 300: what is left of the run after the offset.
  EXPECT_EQ(available, 9700u);
  // An offset equal to the size is already outside; the last valid one is 9999.
  EXPECT_EQ(V_PdfHugeMemoryAccess(block, &window, 10000, 1, &available), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_PdfHugeMemoryAccess(nullptr, &window, 0, 1, &available), VK_ERR_INVALID_PARAMETER);
  V_PdfHugeMemoryFree(block);
}

TEST(HugeMemory, WindowCapNarrowsGrantsButKeepsTheMinimum) {
  HugeMemoryLimitReset reset;
  int status = 0;
  void* block = V_PdfHugeMemoryAlloc(1000, &status);
  ASSERT_NE(block, nullptr);
  // Set after the allocation, so the cap must act on each access and not on how the block was
  // made.
  V_PdfHugeMemorySetWindowCap(350);
  void* window = nullptr;
  uint64_t available = 0;
  ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, 0, 100, &available), VK_SUCCESS);
  EXPECT_EQ(available, 350u);
  // The minimum of 500 wins over the cap of 350.
  ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, 0, 500, &available), VK_SUCCESS);
  EXPECT_EQ(available, 500u);
  // A minimum past the end gets the bytes up to the end.
  ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, 900, 500, &available), VK_SUCCESS);
  // 1000 - 900 leaves 100, below both the cap and the minimum asked for.
  EXPECT_EQ(available, 100u);
  V_PdfHugeMemoryFree(block);
}

TEST(HugeMemory, KernelBlocksHonourTheMemoryLimitAndReturnTheReservation) {
  HugeMemoryLimitReset reset;
  const int64_t live = V_PdfHugeMemoryLiveBlocks();
  const int64_t reserved = V_GetMemoryReserved();
  // Leaves 4 MB of room above what is already used and reserved: the 8 MB request must fail and
  // the 1 MB one fit.
  V_SetMemoryLimit(V_GetMemoryInUse() + reserved + (4 << 20));
  int status = 0;
  EXPECT_EQ(V_PdfHugeMemoryAlloc(8 << 20, &status), nullptr);
  EXPECT_EQ(status, VK_ERR_MEMORY_LIMIT);
  void* block = V_PdfHugeMemoryAlloc(1 << 20, &status);
  ASSERT_NE(block, nullptr);
  EXPECT_GT(V_GetMemoryReserved(), reserved);
  V_PdfHugeMemoryFree(block);
  EXPECT_EQ(V_GetMemoryReserved(), reserved);
  EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), live);
}

TEST(HugeMemory, FileBackedBlocksPassTheMemoryLimit) {
  HugeMemoryLimitReset reset;
  V_PdfHugeMemorySetFileThreshold(1 << 20);
  // With only 1 MB of room, a 64 MB block succeeds only if it is not charged to the limit.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + (1 << 20));
  int status = 0;
  const uint64_t size = uint64_t(64) << 20;
  void* block = V_PdfHugeMemoryAlloc(size, &status);
  ASSERT_NE(block, nullptr) << status;
  const uint32_t kind = static_cast<PdfHugeMemoryBlock*>(block)->kind;
  EXPECT_EQ(kind, 2u);
  void* window = nullptr;
  uint64_t available = 0;
  ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, size - 1, 1, &available), VK_SUCCESS);
  // Writes through the window at the last offset, so the mapping must be writable up to its final
  // byte.
  static_cast<uint8_t*>(window)[0] = 7;
  EXPECT_EQ(available, 1u);
  V_PdfHugeMemoryFree(block);
}

TEST(HugeMemory, CallerBytesStayTheCallers) {
  std::vector<uint8_t> bytes(64, 9);
  void* block = V_PdfHugeMemoryCreateFromPtr(bytes.data(), bytes.size(), 0);
  ASSERT_NE(block, nullptr);
  void* window = nullptr;
  ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, 10, 1, nullptr), VK_SUCCESS);
  EXPECT_EQ(window, bytes.data() + 10);
  V_PdfHugeMemoryFree(block);
  // The vector still owns these bytes; freeing the block may release the record only, or the
  // vector would later free them a second time.
  EXPECT_EQ(bytes[63], 9);
  EXPECT_EQ(V_PdfHugeMemoryCreateFromPtr(nullptr, 10, 0), nullptr);
}
