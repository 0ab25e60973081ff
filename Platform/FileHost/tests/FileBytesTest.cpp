// A mapped file's pages handed back: the whole mapping, or only the whole
// pages inside a span, as the process's resident share of the mapping
// (/proc/self/smaps) shows.
#include <gtest/gtest.h>

#include <string>

#include "RedirectedFile.h"
#include "TestSupport.h"

using namespace vkfiltest;

namespace {

long TouchAll(const vkfil::FileBytes& bytes) {
  long sum = 0;
  for (size_t at = 0; at < bytes.Size(); at += 512) sum += bytes.Data()[at];
  return sum;
}

}  // namespace

TEST(FileBytes, PagesGoBackWholeOrWithinASpan) {
  ScratchDir dir;
  const long mibKb = 1024;
  const size_t mib = size_t(1) << 20;
  const std::string path = dir / "mapped.bin";
  WriteFile(path, std::string(8 * mib, '\x5a'));
  vkfil::RedirectedFile file;
  ASSERT_EQ(VK_SUCCESS, file.OpenRead(path.c_str()));
  vkfil::FileBytes bytes;
  ASSERT_EQ(VK_SUCCESS, bytes.Load(file.Handle()));
  ASSERT_TRUE(bytes.Mapped());
  EXPECT_EQ(0x5aL * 16384, TouchAll(bytes));
  EXPECT_EQ(8 * mibKb, ResidentKb(bytes.Data()));
  // A span goes, and what lies beyond the large page it is in (the kernel
  // may map the file in 2 MiB pages, and then hands back the whole of one)
  // stays; a span's pages it only reaches into stay too.
  bytes.LetPagesGo(5 * mib - 1, 6 * mib + 1);
  long kept = ResidentKb(bytes.Data());
  EXPECT_LE(kept, 7 * mibKb + 8);
  EXPECT_GE(kept, 6 * mibKb);
  // An empty or reversed span, or one past the end, hands back nothing.
  bytes.LetPagesGo(2 * mib, 2 * mib);
  bytes.LetPagesGo(3 * mib, mib);
  bytes.LetPagesGo(0, 9 * mib);
  EXPECT_EQ(kept, ResidentKb(bytes.Data()));
  // The bytes read again from the file as they were.
  EXPECT_EQ(0x5aL * 16384, TouchAll(bytes));
  bytes.LetPagesGo();
  EXPECT_EQ(0, ResidentKb(bytes.Data()));
}
