/*
 * Exercises file access through redirected handles: plain and temporary calls, bad and stale
 * handles, and replacement of the function table behind them. Tests work on real files made by
 * TempPath and delete them at the end. The hook tests install a table built by CountingTable,
 * whose functions count a call and pass it on to the table that was current before. Installing
 * swaps tables through the caller's record, so a second call with the same record puts the old
 * state back, and this must happen before the counters go out of scope.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "KernelFiles.h"
#include "vkkrn.h"

namespace {

// The file has to exist on return, not just its name: several tests open the path without O_CREAT
// and expect a valid handle.
std::string TempPath(const char* prefix) {
  char name[VK_MAX_PATH];
  EXPECT_EQ(V_GetTempFileNameA(name, prefix), VK_SUCCESS);
  return name;
}

std::string ReadAll(const std::string& path) {
  VKRHANDLE h = V_RedirectedOpenA(path.c_str(), O_RDONLY, 0);
  EXPECT_GT(h, 0);
  std::string out;
  // Seven bytes make longer files take several reads. A file of exactly seven, such as "hello!!",
  // fills the block once and ends the loop with a second read that returns 0; a negative result
  // ends it too.
  char block[7];
  for (int32_t n; (n = V_RedirectedRead(h, block, sizeof block)) > 0;) out.append(block, n);
  V_RedirectedClose(h);
  return out;
}

TEST(RedirectedIoTest, WriteSeekReadAndCut) {
  const std::string path = TempPath("rio");
  VKRHANDLE h = V_RedirectedOpenA(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_GT(h, 0);
  EXPECT_EQ(V_RedirectedWrite(h, "hello world", 11), 11);
  EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_END), 11);
  EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_CUR), 11);
  EXPECT_EQ(V_RedirectedSeek(h, 5, VK_SEEK_SET), 5);
  EXPECT_EQ(V_RedirectedWrite(h, "", 0), 0);  // cuts at 5
  EXPECT_EQ(V_RedirectedSeek(h, 0, VK_SEEK_END), 5);
  // The position was 5 after the seek to the end, so two back gives 3 and the next read finds just
  // "lo".
  EXPECT_EQ(V_RedirectedSeek(h, -2, VK_SEEK_CUR), 3);
  // Zero-filled, so the two bytes read below are already a terminated string.
  char buf[8] = {};
  EXPECT_EQ(V_RedirectedReadBig(h, buf, 8), 2);
  EXPECT_STREQ(buf, "lo");
  EXPECT_EQ(V_RedirectedRead(h, buf, 8), 0);
  // The reads left the position at 5, the end of "hello", so the two marks are appended.
  EXPECT_EQ(V_RedirectedWriteBig(h, "!!", 2), 2);
  EXPECT_EQ(V_RedirectedSeek(h, -1, VK_SEEK_SET), -1);
  EXPECT_EQ(V_RedirectedSeek(h, 0, 7), -1);
  EXPECT_EQ(V_RedirectedClose(h), 1);
  EXPECT_EQ(ReadAll(path), "hello!!");
  EXPECT_EQ(V_DeleteTempFileA(path.c_str()), VK_SUCCESS);
}

TEST(RedirectedIoTest, FailuresAndBadHandles) {
  EXPECT_EQ(V_RedirectedOpenA("/nonexistent/dir/file", O_RDONLY, 0), VK_INVALID_RHANDLE);
  // This and the next check read the error state left by the failed open above, so no other
  // failing call may come between them.
  EXPECT_EQ(V_OsGetLastError(-10), VK_ERR_FILE_CREATE);
  EXPECT_EQ(GetLastError(), -2);
  EXPECT_EQ(V_RedirectedOpenA(nullptr, O_RDONLY, 0), VK_INVALID_RHANDLE);
  EXPECT_EQ(V_RedirectedTempFileOpenA("", O_RDONLY, 0), VK_INVALID_RHANDLE);
  char buf[4];
  // The last value has only bit 40 set, so code that cut the handle to 32 bits would see 0
  // instead.
  for (VKRHANDLE bad : {VKRHANDLE(0), VKRHANDLE(-1), VKRHANDLE(12345), VKRHANDLE(1) << 40}) {
    EXPECT_EQ(V_RedirectedRead(bad, buf, 4), -1);
    EXPECT_EQ(V_RedirectedWrite(bad, buf, 4), -1);
    EXPECT_EQ(V_RedirectedSeek(bad, 0, 0), -1);
    EXPECT_EQ(V_RedirectedClose(bad), -1);
    EXPECT_EQ(V_ExtractRedirectedFileHandle(bad), -1);
  }
  EXPECT_EQ(V_OsGetLastError(-7), VK_ERR_FILE_OPEN);
  const std::string path = TempPath("bad");
  VKRHANDLE h = V_RedirectedOpenA(path.c_str(), O_RDONLY, 0);
  ASSERT_GT(h, 0);
  EXPECT_EQ(V_RedirectedRead(h, nullptr, 4), -1);
  EXPECT_EQ(V_RedirectedRead(h, buf, -4), -1);
  EXPECT_EQ(V_RedirectedWrite(h, "x", 1), -1);  // read-only
  EXPECT_GE(V_ExtractRedirectedFileHandle(h), 0);
  VK_REDIRECT_TABLE t;
  EXPECT_EQ(V_ExtractRedirectFunctions(h, &t), VK_SUCCESS);
  EXPECT_NE(t.pfnRead, nullptr);
  EXPECT_EQ(V_ExtractRedirectFunctions(h, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_RedirectedClose(h), 1);
  EXPECT_EQ(V_RedirectedClose(h), -1);  // stale handle
  EXPECT_EQ(V_ExtractRedirectFunctions(h, &t), VK_ERR_FILE_OPEN);
  V_DeleteTempFileA(path.c_str());
}

TEST(RedirectedIoTest, StaleHandleNeverReachesReusedSlot) {
  const std::string path = TempPath("stale");
  VKRHANDLE a = V_RedirectedOpenA(path.c_str(), O_RDONLY, 0);
  V_RedirectedClose(a);
  VKRHANDLE b = V_RedirectedOpenA(path.c_str(), O_RDONLY, 0);
  ASSERT_GT(b, 0);
  // The closed handle's value must not come back for the next open, or the seek through a would
  // act on b's file.
  EXPECT_NE(a, b);
  EXPECT_EQ(V_RedirectedSeek(a, 0, 0), -1);
  EXPECT_EQ(V_RedirectedSeek(b, 0, 0), 0);
  V_RedirectedClose(b);
  V_DeleteTempFileA(path.c_str());
}

TEST(RedirectedIoTest, TempTwinsShareTheHandleSpace) {
  const std::string path = TempPath("twin");
  // Taken after TempPath and before the open, so the equal count at the end proves that closing
  // this one handle gave back what it took.
  const int64_t open = vkkrn::OpenFileCount();
  VKRHANDLE h = V_RedirectedTempFileOpenA(path.c_str(), O_RDWR | O_TRUNC, 0600);
  ASSERT_GT(h, 0);
  EXPECT_EQ(V_RedirectedTempFileWrite(h, "abcdef", 6), 6);
  EXPECT_EQ(V_RedirectedTempFileWriteBig(h, "gh", 2), 2);
  // The file now holds "abcdefgh". From offset 2 the three reads return "cd", "ef" and "gh", which
  // shows that both families move one shared position.
  EXPECT_EQ(V_RedirectedTempFileSeek(h, 2, 0), 2);
  char buf[3] = {};
  EXPECT_EQ(V_RedirectedRead(h, buf, 2), 2);  // plain read on a temp handle
  EXPECT_STREQ(buf, "cd");
  EXPECT_EQ(V_RedirectedTempFileRead(h, buf, 2), 2);
  EXPECT_EQ(V_RedirectedTempFileReadBig(h, buf, 2), 2);
  EXPECT_STREQ(buf, "gh");
  EXPECT_EQ(V_RedirectedClose(h), 1);
  EXPECT_EQ(vkkrn::OpenFileCount(), open);
  V_DeleteTempFileUTF8(path.c_str());
}

// A table that counts the calls it serves and forwards them to the kernel's.
struct Counting {
  // The table in force before the hooks. It must be filled before any hook runs, because each hook
  // forwards through it.
  VK_REDIRECT_TABLE base;
  std::atomic<int> opens{0}, reads{0}, closes{0};
};

VKRHANDLE CountOpen(const char* p, int f, int m, void* u) {
  auto* c = static_cast<Counting*>(u);
  ++c->opens;
  // Forwards with the base table's own user pointer, not u, which is the Counting object and means
  // nothing to the base function.
  return c->base.pfnOpen(p, f, m, c->base.pOpenUser);
}
int64_t CountRead(VKRHANDLE h, void* b, int64_t n, void* u) {
  auto* c = static_cast<Counting*>(u);
  ++c->reads;
  return c->base.pfnRead(h, b, n, c->base.pReadUser);
}
int CountClose(VKRHANDLE h, void* u) {
  auto* c = static_cast<Counting*>(u);
  ++c->closes;
  return c->base.pfnClose(h, c->base.pCloseUser);
}

// Fills c->base from the calling thread's current table and returns a copy with open, read and
// close replaced; the other entries still go straight to the base. Call it before installing the
// result: with c's hooks already current, base would point back at them and each call would
// recurse without end. The returned table keeps a raw pointer to c, so c must outlive its
// installation.
VK_REDIRECT_TABLE CountingTable(Counting* c) {
  EXPECT_EQ(V_GetRedirectFunctions(&c->base, 120, VK_REDIRECT_CURRENT, 0), VK_SUCCESS);
  VK_REDIRECT_TABLE t = c->base;
  t.pfnOpen = CountOpen;
  t.pOpenUser = c;
  t.pfnRead = CountRead;
  t.pReadUser = c;
  t.pfnClose = CountClose;
  t.pCloseUser = c;
  return t;
}

TEST(RedirectedIoTest, SetExchangesAndSecondCallRestores) {
  const std::string path = TempPath("swap");
  Counting c;
  VK_REDIRECT_TABLE record = CountingTable(&c);
  // Kept apart because the set call overwrites record with the table it replaced.
  const VK_REDIRECT_TABLE hooks = record;
  ASSERT_EQ(V_SetRedirectFunctions(&record, 0, 0), VK_SUCCESS);
  // The kernel's own files were in force: the replaced table is all zero.
  const VK_REDIRECT_TABLE zero = {};
  EXPECT_EQ(memcmp(&record, &zero, sizeof zero), 0);
  EXPECT_EQ(V_UsesRedirectIO(path.c_str(), -1), 1);

  VK_REDIRECT_TABLE current;
  ASSERT_EQ(V_GetRedirectFunctions(&current, 120, VK_REDIRECT_CURRENT, 0), VK_SUCCESS);
  EXPECT_EQ(memcmp(&current, &hooks, sizeof hooks), 0);

  VKRHANDLE h = V_RedirectedOpenA(path.c_str(), O_RDONLY, 0);
  char buf[4];
  V_RedirectedRead(h, buf, 4);
  V_RedirectedClose(h);
  EXPECT_EQ(c.opens, 1);
  EXPECT_EQ(c.reads, 1);
  EXPECT_EQ(c.closes, 1);
  // Temporary files bypass host tables.
  h = V_RedirectedTempFileOpenA(path.c_str(), O_RDONLY, 0);
  V_RedirectedTempFileClose(h);
  EXPECT_EQ(c.opens, 1);

  // The record now holds the all-zero table, and passing that brings the kernel's own files back
  // while the hooks return in the record.
  ASSERT_EQ(V_SetRedirectFunctions(&record, 0, 0), VK_SUCCESS);  // restore
  EXPECT_EQ(memcmp(&record, &hooks, sizeof hooks), 0);
  EXPECT_EQ(V_UsesRedirectIO(path.c_str(), -1), 0);
  h = V_RedirectedOpenA(path.c_str(), O_RDONLY, 0);
  V_RedirectedClose(h);
  // Still 1: neither the temporary open nor the open after the restore reached the hook.
  EXPECT_EQ(c.opens, 1);
  V_DeleteTempFileA(path.c_str());
}

TEST(RedirectedIoTest, TablesArePerThread) {
  const std::string path = TempPath("iso");
  Counting mine, theirs;
  VK_REDIRECT_TABLE record = CountingTable(&mine);
  V_SetRedirectFunctions(&record, 0, 0);
  std::atomic<bool> installed{false}, done{false};
  std::thread other([&] {
    VK_REDIRECT_TABLE t = CountingTable(&theirs);
    V_SetRedirectFunctions(&t, 0, 0);
    // Set only after the other table is in place, so the main thread's 20 opens start once both
    // threads have their own hooks. The wait on done then keeps the other thread alive until those
    // opens are over.
    installed = true;
    for (int i = 0; i < 50; ++i) V_RedirectedClose(V_RedirectedOpenA(path.c_str(), O_RDONLY, 0));
    // The first call left the earlier table in t, so this one restores it before t and the thread
    // end.
    V_SetRedirectFunctions(&t, 0, 0);
    while (!done) std::this_thread::yield();
  });
  while (!installed) std::this_thread::yield();
  for (int i = 0; i < 20; ++i) V_RedirectedClose(V_RedirectedOpenA(path.c_str(), O_RDONLY, 0));
  done = true;
  other.join();
  EXPECT_EQ(mine.opens, 20);
  EXPECT_EQ(theirs.opens, 50);
  V_SetRedirectFunctions(&record, 0, 0);
  // A fresh thread starts with the kernel's own files.
  std::thread([&] { EXPECT_EQ(V_UsesRedirectIO(path.c_str(), -1), 0); }).join();
  V_DeleteTempFileA(path.c_str());
}

TEST(RedirectedIoTest, GetRedirectFunctionsArguments) {
  VK_REDIRECT_TABLE t;
  // Indexes 0 to 3 each yield a full table, and 4 is the first one refused.
  for (int index = 0; index <= 3; ++index) {
    ASSERT_EQ(V_GetRedirectFunctions(&t, 120, index, 0), VK_SUCCESS);
    EXPECT_EQ(t.uStructSize, 120u);
    EXPECT_NE(t.pfnOpen, nullptr);
    EXPECT_NE(t.pfnClose, nullptr);
  }
  EXPECT_EQ(V_GetRedirectFunctions(&t, 120, 4, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetRedirectFunctions(&t, 100, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetRedirectFunctions(nullptr, 120, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetRedirectFunctions2(&t, 120, "x", 0), VK_SUCCESS);
  EXPECT_EQ(V_SetRedirectFunctions(nullptr, 0, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(RedirectedIoTest, ConcurrentHandlesDoNotMix) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([t, &failures] {
      const std::string path = TempPath("conc");
      // Length and letter both depend on the thread: thread 2 writes 1002 times 'c'. Data that
      // strayed from another thread's handle would differ in both.
      const std::string text(1000 + t, char('a' + t));
      for (int i = 0; i < 30; ++i) {
        // Truncating in every round means the text read back comes from this round's write, not
        // from an earlier one.
        VKRHANDLE h = V_RedirectedOpenA(path.c_str(), O_RDWR | O_TRUNC, 0600);
        if (h <= 0 || V_RedirectedWrite(h, text.data(), int32_t(text.size())) != int32_t(text.size()))
          ++failures;
        V_RedirectedSeek(h, 0, 0);
        std::string back(text.size(), 0);
        if (V_RedirectedRead(h, &back[0], int32_t(back.size())) != int32_t(back.size()) || back != text)
          ++failures;
        V_RedirectedClose(h);
      }
      V_DeleteTempFileA(path.c_str());
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
}

}  // namespace
