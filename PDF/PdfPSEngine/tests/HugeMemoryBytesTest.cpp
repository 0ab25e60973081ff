/*
 * Huge memory blocks are filled, copied, resized and walked with different caps on the window that
 * gives access to them, and the bytes must come out the same each time. CapScope sets the cap for
 * a test and puts both the cap and the memory limit back afterwards. A successful resize hands
 * over a new pointer that replaces the old one, while a refused one leaves the caller's block
 * valid and still to be freed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "PdfAdaptations.h"
#include "vkkrn_memory.h"
#include "vkpdf.h"

namespace huge_memory_bytes_test {

// Neither setting is tied to a block, so they would carry over into later tests. Resetting in the
// destructor also covers an ASSERT that returns early.
struct CapScope {
  explicit CapScope(uint64_t cap) { V_PdfHugeMemorySetWindowCap(cap); }
  ~CapScope() {
    V_PdfHugeMemorySetWindowCap(0);
    V_SetMemoryLimit(0);
  }
};

// The shifted term changes the pattern every 256 bytes, so data copied from 256 bytes away is
// noticed: byte 1 is 31 but byte 257 is 32.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + (i >> 8));
  return v;
}

}  // namespace huge_memory_bytes_test

class HugeMemoryBytesCaps : public ::testing::TestWithParam<uint64_t> {};

TEST_P(HugeMemoryBytesCaps, SameBytesWhateverTheWindowSize) {
  huge_memory_bytes_test::CapScope cap(GetParam());
  // Not a multiple of the 350-byte cap: 28 full windows leave 207 bytes for the last.
  const size_t size = 10007;
  const std::vector<uint8_t> source = huge_memory_bytes_test::Pattern(size);
  int status = 0;
  void* block = V_PdfHugeMemoryAlloc(size, &status);
  ASSERT_NE(block, nullptr);
  huge_memory_copy_in(block, 0, source.data(), 5000);
  huge_memory_copy_in(block, 5000, source.data() + 5000, size - 5000);
  huge_memory_fill(block, 100, 0xEE, 777);
  std::vector<uint8_t> expected = source;
  std::fill(expected.begin() + 100, expected.begin() + 877, 0xEE);
  std::vector<uint8_t> out(size);
  huge_memory_copy_out(out.data(), block, size);
  EXPECT_EQ(out, expected);
  // Shrinking keeps the first bytes; growing keeps all and zero-fills.
  void* smaller = huge_memory_resize(block, size, 3001, &status);
  ASSERT_NE(smaller, nullptr);
  void* larger = fz_resize_samples_ptr(nullptr, smaller, 3001, 20000, &status);
  ASSERT_NE(larger, nullptr);
  // Prefilled with 1, so the zeros checked past byte 3001 can only have come from the block.
  std::vector<uint8_t> grown(20000, 1);
  huge_memory_copy_out(grown.data(), larger, grown.size());
  EXPECT_TRUE(std::equal(grown.begin(), grown.begin() + 3001, expected.begin()));
  EXPECT_TRUE(std::all_of(grown.begin() + 3001, grown.end(), [](uint8_t b) { return b == 0; }));
  V_PdfHugeMemoryFree(larger);
}

INSTANTIATE_TEST_SUITE_P(Caps, HugeMemoryBytesCaps, ::testing::Values(1, 350, 0));

TEST(HugeMemoryBytes, CappedWindowsWalkTenRowsInThreeThreeThreeOne) {
  huge_memory_bytes_test::CapScope cap(350);
  int status = 0;
  void* block = V_PdfHugeMemoryAlloc(1000, &status);
  ASSERT_NE(block, nullptr);
  const uint64_t stride = 100;
  std::vector<uint64_t> offsets, rows;
  for (uint64_t offset = 0, left = 10; left > 0;) {
    void* window = nullptr;
    uint64_t available = 0;
    ASSERT_EQ(V_PdfHugeMemoryAccess(block, &window, offset, stride, &available), VK_SUCCESS);
    // With 350 bytes in reach and rows of 100, three whole rows fit. At offset 900 only 100 bytes
    // remain, which gives one row. The fallback to 1 also keeps the walk moving when a window is
    // smaller than a row.
    uint64_t n = available > stride ? available / stride : 1;
    if (n > left) n = left;
    offsets.push_back(offset);
    rows.push_back(n);
    offset += n * stride;
    left -= n;
  }
  EXPECT_EQ(offsets, (std::vector<uint64_t>{0, 300, 600, 900}));
  EXPECT_EQ(rows, (std::vector<uint64_t>{3, 3, 3, 1}));
  V_PdfHugeMemoryFree(block);
}

TEST(HugeMemoryBytes, RefusedResizeLeavesTheCallersBlock) {
  huge_memory_bytes_test::CapScope cap(0);
  const std::vector<uint8_t> source = huge_memory_bytes_test::Pattern(4096);
  int status = 0;
  void* block = V_PdfHugeMemoryAlloc(source.size(), &status);
  ASSERT_NE(block, nullptr);
  huge_memory_copy_in(block, 0, source.data(), source.size());
  const int64_t live = V_PdfHugeMemoryLiveBlocks();
  // Leaves room for 4096 bytes more than is now used and reserved, far below the 64 MB asked for
  // next.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 4096);
  EXPECT_EQ(huge_memory_resize(block, source.size(), 64 << 20, &status), nullptr);
  EXPECT_EQ(status, VK_ERR_MEMORY_LIMIT);
  // Lifted first, so that the refusal of size 0 is due to the argument and not to the limit.
  V_SetMemoryLimit(0);
  EXPECT_EQ(fz_resize_samples_ptr(nullptr, block, source.size(), 0, &status), nullptr);
  EXPECT_EQ(status, VK_ERR_INVALID_PARAMETER);
  // An unchanged count shows that neither refusal freed the block or left a new one behind.
  EXPECT_EQ(V_PdfHugeMemoryLiveBlocks(), live);
  std::vector<uint8_t> out(source.size());
  huge_memory_copy_out(out.data(), block, out.size());
  EXPECT_EQ(out, source);
  V_PdfHugeMemoryFree(block);
}

TEST(HugeMemoryBytes, NullAndEmptyArgumentsDoNothing) {
  // Must still be 3 at the end, which shows that copying out of a null block writes nothing.
  uint8_t byte = 3;
  huge_memory_copy_out(&byte, nullptr, 1);
  huge_memory_copy_in(nullptr, 0, &byte, 1);
  huge_memory_fill(nullptr, 0, 0, 1);
  int status = 0;
  EXPECT_EQ(huge_memory_resize(nullptr, 1, 1, &status), nullptr);
  EXPECT_EQ(status, VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(byte, 3);
}
