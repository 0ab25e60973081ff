/*
 * Checks the growing text and byte buffers by appending, detaching and reassigning, and comparing
 * exact bytes. PstText is compared together with the zero it counts in its length; the other
 * buffers with their plain size. The second test runs its buffers in an inner scope so that their
 * destructors have finished before the memory in use is compared with the figure taken at the
 * start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PstBuffers.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

std::string Bytes(const PstText& t) { return std::string(reinterpret_cast<const char*>(t.data), t.length); }

TEST(PstText, AppendKeepsOneCountedZero) {
  PstText t;
  ASSERT_EQ(VK_SUCCESS, t.Append("abc", -1));
  EXPECT_EQ(std::string("abc\0", 4), Bytes(t));
  ASSERT_EQ(VK_SUCCESS, t.Append("de", 2));
  EXPECT_EQ(std::string("abcde\0", 6), Bytes(t));
  ASSERT_EQ(VK_SUCCESS, t.Append("f\0", 2));  // ends in its own zero: no second one
  EXPECT_EQ(std::string("abcdef\0", 7), Bytes(t));
  ASSERT_EQ(VK_SUCCESS, t.Append("", 0));
  EXPECT_EQ(7u, t.length);
}

TEST(PstBuffers, FormatDetachAssignAndBlocks) {
  const int64_t before = V_GetMemoryInUse();
  {
    FormatGrowBuffer b(16);
    ASSERT_EQ(1, b.AppendFormat("%s=%d;", "count", 42));
    ASSERT_EQ(1, b.AppendFormat("%04x|%s", 255, std::string(40, 'z').c_str()));  // grows past 16
    EXPECT_EQ("count=42;00ff|" + std::string(40, 'z'), std::string(reinterpret_cast<char*>(b.Bytes()), b.Size()));
    EXPECT_EQ(0, b.Bytes()[b.Size()]);
    EXPECT_EQ(0, b.AppendFormat(nullptr));
    // A cleared success flag makes the next append return 0 and leave the size alone, so the
    // earlier text survives and can still be detached.
    b.success = 0;
    const uint64_t n = b.Size();
    EXPECT_EQ(0, b.AppendFormat("more"));
    EXPECT_EQ(n, b.Size());

    PlainBuffer p;
    GrowBuffer_Detach(&b, &p);
    EXPECT_EQ(n, p.length);
    EXPECT_EQ(0u, b.Size());
    EXPECT_EQ(0, memcmp(p.data, "count=42;", 9));
    // Source and destination share one allocation here: "42;" starts at offset 6 of "count=42;".
    ASSERT_EQ(VK_SUCCESS, p.Assign(p.data + 6, 3));  // overlapping source
    EXPECT_EQ("42;", std::string(reinterpret_cast<char*>(p.data), p.length));
    ASSERT_EQ(VK_SUCCESS, p.Assign("longer text", 11));
    EXPECT_EQ(11u, p.length);
    ASSERT_EQ(VK_SUCCESS, p.Assign(nullptr, 0));
    EXPECT_EQ(0u, p.length);

    ByteBlock blk;
    uint8_t* d = ByteBlock_Reserve(&blk, 8, true);
    ASSERT_NE(nullptr, d);
    d[0] = 7;
    EXPECT_EQ(d, ByteBlock_Reserve(&blk, 4, true));  // large enough: kept
    d = ByteBlock_Reserve(&blk, 64, true);
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(7, d[0]);
    EXPECT_EQ(0, d[63]);
    ByteBlock_Free(&blk);
  }
  EXPECT_EQ(before, V_GetMemoryInUse());
}

}  // namespace
