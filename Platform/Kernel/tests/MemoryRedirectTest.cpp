#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "vkkrn.h"

namespace {

struct MemoryRedirectTest : ::testing::Test {
  void SetUp() override { blocks = V_GetMemoryBlockCount(); }
  void TearDown() override { EXPECT_EQ(V_GetMemoryBlockCount(), blocks); }
  int64_t blocks = 0;
};

TEST_F(MemoryRedirectTest, GrowingBufferCollectsWrites) {
  VKRHANDLE r = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&r, nullptr, 25, nullptr, 0, 0), VK_SUCCESS);
  ASSERT_GT(r, 0);
  EXPECT_EQ(V_UsesRedirectIO("memory", -1), 1);  // default name, any case
  VKRHANDLE h = V_RedirectedOpenA("Memory", O_WRONLY | O_CREAT, 0600);
  ASSERT_GT(h, 0);
  std::string big(100000, 'x');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(V_RedirectedWrite(h, big.data(), int32_t(big.size())), 100000);
  EXPECT_EQ(V_RedirectedSeek(h, 10, VK_SEEK_SET), 10);
  EXPECT_EQ(V_RedirectedWrite(h, "HELLO", 5), 5);
  EXPECT_EQ(V_RedirectedClose(h), 1);
  void* buffer = nullptr;
  int64_t size = 0, capacity = 0;
  ASSERT_EQ(V_StopRedirectToBuffer(r, &buffer, &size, &capacity), VK_SUCCESS);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(size, 300000);
  EXPECT_GE(capacity, size);
  EXPECT_EQ(memcmp(static_cast<char*>(buffer) + 8, "xxHELLOxx", 9), 0);
  V_GlobalFree(buffer);
  EXPECT_EQ(V_UsesRedirectIO("Memory", -1), 0);
  EXPECT_EQ(V_StopRedirectToBuffer(r, &buffer, &size, &capacity), VK_ERR_INVALID_PARAMETER);
}

TEST_F(MemoryRedirectTest, ReadOnlyReadsCallerDataInPlace) {
  const char data[] = "0123456789";
  VKRHANDLE r = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&r, "in.bin", 4, data, 10, 10), VK_SUCCESS);
  EXPECT_EQ(V_RedirectedOpenA("in.bin", O_RDWR, 0), VK_INVALID_RHANDLE);  // no writes
  VKRHANDLE h = V_RedirectedOpenA("IN.BIN", O_RDONLY, 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_END), 10);
  EXPECT_EQ(V_RedirectedSeek(h, -4, VK_SEEK_CUR), 6);
  char buf[8] = {};
  EXPECT_EQ(V_RedirectedRead(h, buf, 8), 4);
  EXPECT_STREQ(buf, "6789");
  EXPECT_EQ(V_RedirectedRead(h, buf, 8), 0);
  EXPECT_EQ(V_RedirectedSeek(h, -1, VK_SEEK_SET), -1);
  V_RedirectedClose(h);
  void* buffer = reinterpret_cast<void*>(1);
  int64_t size = 0;
  ASSERT_EQ(V_StopRedirectToBuffer(r, &buffer, &size, nullptr), VK_SUCCESS);
  EXPECT_EQ(buffer, nullptr);  // the caller's data is not handed over
  EXPECT_EQ(size, 10);
}

TEST_F(MemoryRedirectTest, WritableCopyLeavesCallerDataAlone) {
  char data[16] = "abcdef";
  VKRHANDLE r = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&r, "doc", 29, data, 6, 6), VK_SUCCESS);
  VKRHANDLE h = V_RedirectedOpenA("doc", O_RDWR, 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(V_RedirectedSeek(h, 3, 0), 3);
  EXPECT_EQ(V_RedirectedWrite(h, "XYZW", 4), 4);
  EXPECT_EQ(V_RedirectedSeek(h, 2, 0), 2);
  EXPECT_EQ(V_RedirectedWrite(h, "", 0), 0);  // cut
  V_RedirectedClose(h);
  EXPECT_STREQ(data, "abcdef");
  void* buffer;
  int64_t size;
  ASSERT_EQ(V_StopRedirectToBuffer(r, &buffer, &size, nullptr), VK_SUCCESS);
  EXPECT_EQ(size, 2);
  EXPECT_EQ(memcmp(buffer, "ab", 2), 0);
  V_GlobalFree(buffer);
}

TEST_F(MemoryRedirectTest, FixedCapacityGivesShortWrite) {
  char data[8] = "1234";
  VKRHANDLE r = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&r, "fixed", 12, data, 4, 8), VK_SUCCESS);
  VKRHANDLE h = V_RedirectedOpenA("fixed", O_WRONLY | O_APPEND, 0);
  V_RedirectedSeek(h, 0, VK_SEEK_END);
  EXPECT_EQ(V_RedirectedWrite(h, "abcdefgh", 8), 4);
  EXPECT_EQ(V_OsGetLastError(-5), VK_ERR_FILE_WRITE);
  EXPECT_EQ(V_RedirectedWrite(h, "z", 1), -1);
  V_RedirectedClose(h);
  ASSERT_EQ(V_StopRedirectToBuffer(r, nullptr, nullptr, nullptr), VK_SUCCESS);  // discarded
}

TEST_F(MemoryRedirectTest, WriteFarBeyondTheEndFailsCleanly) {
  VKRHANDLE r = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&r, "far", 25, nullptr, 0, 0), VK_SUCCESS);
  VKRHANDLE h = V_RedirectedOpenA("far", O_RDWR, 0);
  EXPECT_EQ(V_RedirectedSeek(h, INT64_MAX - 1, VK_SEEK_SET), INT64_MAX - 1);
  EXPECT_EQ(V_RedirectedWrite(h, "abc", 3), -1);
  EXPECT_EQ(V_RedirectedSeek(h, int64_t(1) << 50, VK_SEEK_SET), int64_t(1) << 50);
  EXPECT_EQ(V_RedirectedWrite(h, "abc", 3), -1);
  EXPECT_EQ(V_RedirectedSeek(h, 5, VK_SEEK_SET), 5);
  EXPECT_EQ(V_RedirectedWrite(h, "abc", 3), 3);  // gap is zero-filled
  EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_SET), 0);
  char buf[8];
  EXPECT_EQ(V_RedirectedRead(h, buf, 8), 8);
  EXPECT_EQ(memcmp(buf, "\0\0\0\0\0abc", 8), 0);
  V_RedirectedClose(h);
  ASSERT_EQ(V_StopRedirectToBuffer(r, nullptr, nullptr, nullptr), VK_SUCCESS);
}

TEST_F(MemoryRedirectTest, HandleOpenAtStopFailsAfterwards) {
  VKRHANDLE r = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&r, "late", 25, nullptr, 0, 0), VK_SUCCESS);
  VKRHANDLE h = V_RedirectedOpenA("late", O_WRONLY, 0);
  EXPECT_EQ(V_RedirectedWrite(h, "abc", 3), 3);
  ASSERT_EQ(V_StopRedirectToBuffer(r, nullptr, nullptr, nullptr), VK_SUCCESS);
  EXPECT_EQ(V_RedirectedWrite(h, "abc", 3), -1);
  EXPECT_EQ(V_RedirectedClose(h), 1);
}

TEST_F(MemoryRedirectTest, OwnThreadsNameWins) {
  VKRHANDLE mine = 0, theirs = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&mine, nullptr, 4, "mine", 4, 4), VK_SUCCESS);
  std::thread([&] {
    ASSERT_EQ(V_StartRedirectToBuffer(&theirs, nullptr, 4, "theirs", 6, 6), VK_SUCCESS);
    char buf[8] = {};
    VKRHANDLE h = V_RedirectedOpenA("Memory", O_RDONLY, 0);
    EXPECT_EQ(V_RedirectedRead(h, buf, 8), 6);
    V_RedirectedClose(h);
  }).join();
  char buf[8] = {};
  VKRHANDLE h = V_RedirectedOpenA("Memory", O_RDONLY, 0);
  EXPECT_EQ(V_RedirectedRead(h, buf, 8), 4);
  EXPECT_STREQ(buf, "mine");
  V_RedirectedClose(h);
  EXPECT_EQ(V_StopRedirectToBuffer(theirs, nullptr, nullptr, nullptr), VK_SUCCESS);
  EXPECT_EQ(V_StopRedirectToBuffer(mine, nullptr, nullptr, nullptr), VK_SUCCESS);
}

TEST_F(MemoryRedirectTest, SaveRedirectMemoryCapturesDummy) {
  ASSERT_EQ(V_StartSaveRedirectMemory(nullptr), VK_SUCCESS);
  VKRHANDLE h = V_RedirectedOpenA("DUMMY", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_EQ(V_RedirectedWrite(h, "page", 4), 4);
  V_RedirectedClose(h);
  VKHANDLE memory = nullptr;
  int64_t size = 0;
  ASSERT_EQ(V_StopRedirectMemory(nullptr, &memory, &size), VK_SUCCESS);
  EXPECT_EQ(size, 4);
  EXPECT_EQ(memcmp(WinGlobalLock(memory), "page", 4), 0);
  V_GlobalFree(memory);
  EXPECT_EQ(V_StopRedirectMemory(nullptr, &memory, &size), VK_ERR_INVALID_PARAMETER);
}

TEST_F(MemoryRedirectTest, BadArguments) {
  VKRHANDLE r;
  EXPECT_EQ(V_StartRedirectToBuffer(nullptr, nullptr, 25, nullptr, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_StartRedirectToBuffer(&r, nullptr, 4, nullptr, 5, 5), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_StartRedirectToBuffer(&r, nullptr, 25, nullptr, -1, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_StartRedirectToBuffer(&r, nullptr, 0x100, nullptr, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_StopRedirectToBuffer(0, nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  char name[50];
  EXPECT_EQ(V_GetUniqueRedirectFileNameA(name), VK_SUCCESS);
  char other[50];
  V_GetUniqueRedirectFileNameA(other);
  EXPECT_STRNE(name, other);
}

}  // namespace
