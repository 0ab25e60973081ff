// Named-stream redirection over the kernel's memory redirection: which table
// serves an open, a learned handle, use counts, the table put back, and two
// threads with hooks of their own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "MultiRedirectIO.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// A table that counts its calls and forwards to the table it wraps.
struct CountingTable {
  VK_REDIRECT_TABLE inner{};
  std::atomic<int> opens{0}, reads{0}, closes{0};

  static VKRHANDLE Open(const char* path, int flags, int mode, void* user) {
    auto* self = static_cast<CountingTable*>(user);
    ++self->opens;
    return self->inner.pfnOpen(path, flags, mode, self->inner.pOpenUser);
  }
  static int64_t Read(VKRHANDLE h, void* buffer, int64_t count, void* user) {
    auto* self = static_cast<CountingTable*>(user);
    ++self->reads;
    return self->inner.pfnRead(h, buffer, count, self->inner.pReadUser);
  }
  static int Close(VKRHANDLE h, void* user) {
    auto* self = static_cast<CountingTable*>(user);
    ++self->closes;
    return self->inner.pfnClose(h, self->inner.pCloseUser);
  }
  VK_REDIRECT_TABLE Table(const VK_REDIRECT_TABLE& base) {
    inner = base;
    VK_REDIRECT_TABLE table = base;
    table.pfnOpen = Open;
    table.pOpenUser = this;
    table.pfnRead = Read;
    table.pReadUser = this;
    table.pfnClose = Close;
    table.pCloseUser = this;
    return table;
  }
};

class MemoryName {
public:
  explicit MemoryName(const std::string& text) : text_(text) {
    char name[64] = {};
    V_GetUniqueRedirectFileNameA(name);
    name_ = name;
    V_StartRedirectToBuffer(&redirect_, name_.c_str(), VK_RTB_INITIAL_DATA, text_.data(),
                            static_cast<int64_t>(text_.size()), static_cast<int64_t>(text_.size()));
  }
  ~MemoryName() {
    if (redirect_) V_StopRedirectToBuffer(redirect_, nullptr, nullptr, nullptr);
  }
  const char* name() const { return name_.c_str(); }

private:
  std::string text_, name_;
  VKRHANDLE redirect_ = 0;
};

std::string ReadAllOf(VKRHANDLE h) {
  char buffer[64] = {};
  const int32_t n = V_RedirectedRead(h, buffer, sizeof(buffer));
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

VK_REDIRECT_TABLE CurrentTable() {
  VK_REDIRECT_TABLE table{};
  V_GetRedirectFunctions(&table, VK_REDIRECT_TABLE_SIZE, VK_REDIRECT_CURRENT, 0);
  return table;
}

bool SameTable(const VK_REDIRECT_TABLE& a, const VK_REDIRECT_TABLE& b) {
  return std::memcmp(&a, &b, sizeof(a)) == 0;
}

TEST(MultiRedirectIO, RegisteredNamesGoToTheirTableOthersToTheStartTable) {
  MemoryName registered("registered bytes"), other("other bytes");
  const VK_REDIRECT_TABLE before = CurrentTable();
  CountingTable counting;
  {
    MultiRedirectIO io;
    ASSERT_EQ(io.Start(), VK_SUCCESS);
    EXPECT_FALSE(SameTable(before, CurrentTable()));
    ASSERT_EQ(io.RegisterName(registered.name(), counting.Table(io.KernelTable(0))), VK_SUCCESS);
    const VKRHANDLE mine = V_RedirectedOpenA(registered.name(), 0, 0);
    ASSERT_NE(mine, VK_INVALID_RHANDLE);
    EXPECT_EQ(ReadAllOf(mine), "registered bytes");
    EXPECT_EQ(counting.opens, 1);
    EXPECT_EQ(counting.reads, 1);
    const VKRHANDLE theirs = V_RedirectedOpenA(other.name(), 0, 0);
    ASSERT_NE(theirs, VK_INVALID_RHANDLE);
    EXPECT_EQ(ReadAllOf(theirs), "other bytes");
    EXPECT_EQ(counting.opens, 1);
    EXPECT_EQ(counting.reads, 1);
    // Another case of a registered name is not that name.
    std::string upper = registered.name();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper != registered.name()) {
      const VKRHANDLE cased = V_RedirectedOpenA(upper.c_str(), 0, 0);
      EXPECT_EQ(counting.opens, 1);
      if (cased != VK_INVALID_RHANDLE) V_RedirectedClose(cased);
    }
    V_RedirectedClose(mine);
    V_RedirectedClose(theirs);
    EXPECT_EQ(counting.closes, 1);
    EXPECT_EQ(io.HandleCount(), 0);
    io.Restore();
    EXPECT_TRUE(SameTable(before, CurrentTable()));
  }
  EXPECT_TRUE(SameTable(before, CurrentTable()));
}

TEST(MultiRedirectIO, HandlesOpenedBeforeAreLearnedAndUseCountsHold) {
  MemoryName file("early handle");
  const VKRHANDLE early = V_RedirectedOpenA(file.name(), 0, 0);
  ASSERT_NE(early, VK_INVALID_RHANDLE);
  MultiRedirectIO io;
  ASSERT_EQ(io.Start(), VK_SUCCESS);
  EXPECT_EQ(io.HandleCount(), 0);
  EXPECT_EQ(ReadAllOf(early), "early handle");
  EXPECT_EQ(io.HandleCount(), 1);
  V_RedirectedClose(early);
  EXPECT_EQ(io.HandleCount(), 0);

  CountingTable counting;
  const VK_REDIRECT_TABLE table = counting.Table(io.KernelTable(0));
  ASSERT_EQ(io.RegisterName(file.name(), table), VK_SUCCESS);
  const VKRHANDLE twice = V_RedirectedOpenA(file.name(), 0, 0);
  ASSERT_NE(twice, VK_INVALID_RHANDLE);
  ASSERT_EQ(io.RegisterHandle(twice, table), VK_SUCCESS);
  EXPECT_EQ(io.HandleCount(), 1);
  V_RedirectedClose(twice);
  EXPECT_EQ(io.HandleCount(), 1);  // one use left
  EXPECT_EQ(counting.closes, 1);
  V_RedirectedSeek(twice, 0, VK_SEEK_SET);
  V_RedirectedClose(twice);
  EXPECT_EQ(io.HandleCount(), 0);
  EXPECT_EQ(counting.closes, 2);
  EXPECT_EQ(io.RegisterName(nullptr, table), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(io.RegisterName(std::string(300, 'x').c_str(), table), VK_ERR_INVALID_PARAMETER);
}

TEST(MultiRedirectIO, NullUserDataAndBuffersStoppedAtRestore) {
  char buffer[4];
  EXPECT_EQ(MultiRedirectIO::OpenHook("x", 0, 0, nullptr), VK_INVALID_RHANDLE);
  EXPECT_EQ(MultiRedirectIO::ReadHook(1, buffer, 4, nullptr), -1);
  EXPECT_EQ(MultiRedirectIO::WriteHook(1, buffer, 4, nullptr), -1);
  EXPECT_EQ(MultiRedirectIO::SeekHook(1, 0, 0, nullptr), -1);
  EXPECT_EQ(MultiRedirectIO::CloseHook(1, nullptr), -1);
  char name[64] = {};
  V_GetUniqueRedirectFileNameA(name);
  VKRHANDLE redirect = 0;
  ASSERT_EQ(V_StartRedirectToBuffer(&redirect, name, VK_RTB_WRITE | VK_RTB_GROW, nullptr, 0, 16), VK_SUCCESS);
  {
    MultiRedirectIO io;
    ASSERT_EQ(io.Start(), VK_SUCCESS);
    ASSERT_EQ(io.AddBuffer(redirect), VK_SUCCESS);
    EXPECT_NE(V_UsesRedirectIO(name, 0), 0);
  }
  // Restore stopped it; the name is an ordinary path again.
  const VKRHANDLE h = V_RedirectedOpenA(name, 0, 0);
  EXPECT_EQ(h, VK_INVALID_RHANDLE);
  if (h != VK_INVALID_RHANDLE) V_RedirectedClose(h);
}

TEST(MultiRedirectIO, TwoThreadsKeepTheirOwnHooks) {
  MemoryName shared("shared file");
  std::atomic<int> ready{0};
  CountingTable counting[2];
  bool tableBack[2] = {false, false};
  int opensSeen[2] = {0, 0};
  auto worker = [&](int self) {
    const VK_REDIRECT_TABLE before = CurrentTable();
    {
      MultiRedirectIO io;
      ASSERT_EQ(io.Start(), VK_SUCCESS);
      ASSERT_EQ(io.RegisterName(shared.name(), counting[self].Table(io.KernelTable(0))), VK_SUCCESS);
      ++ready;
      while (ready < 2) std::this_thread::yield();
      for (int i = 0; i < 50; ++i) {
        const VKRHANDLE h = V_RedirectedOpenA(shared.name(), 0, 0);
        ASSERT_NE(h, VK_INVALID_RHANDLE);
        EXPECT_EQ(ReadAllOf(h), "shared file");
        V_RedirectedClose(h);
      }
      ++ready;
      while (ready < 4) std::this_thread::yield();
    }
    tableBack[self] = SameTable(before, CurrentTable());
    opensSeen[self] = counting[self].opens;
  };
  std::thread a(worker, 0), b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(opensSeen[0], 50);
  EXPECT_EQ(opensSeen[1], 50);
  EXPECT_TRUE(tableBack[0]);
  EXPECT_TRUE(tableBack[1]);
}

}  // namespace
