/*
 * Drives the redirected file calls from open to close, once over a file on disk and once over a
 * named memory buffer. Open gives a handle or VK_INVALID_RHANDLE, and the other calls take that
 * handle and return a count, a position or 1, or else a negative status. Reads and writes share
 * one position per handle, so the tests seek back before reading what they wrote.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vkkrn_io.h"
#include "vkpdf.h"

namespace pdf_file_test {

// Process id and leaf together keep names apart between runs and between tests.
std::string ScratchPath(const char* leaf) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/vkpdf_file_" + std::to_string(getpid()) + "_" + leaf;
}

}  // namespace pdf_file_test

TEST(PdfFileRedirected, WritesSeeksAndReadsBackAFile) {
  const std::string path = pdf_file_test::ScratchPath("rw.bin");
  intptr_t h = V_PdfFileRedirectedOpen(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_NE(h, VK_INVALID_RHANDLE);
  EXPECT_EQ(V_PdfFileRedirectedWriteBig(h, "0123456789", 10), 10);
  EXPECT_EQ(V_PdfFileRedirectedWriteBig(h, "x", 0), 0);  // no cut of the file
  // A move by 0 reports the position; 10 shows that the empty write moved nothing.
  EXPECT_EQ(V_PdfFileRedirectedSeek(h, 0, VK_SEEK_CUR), 10);
  EXPECT_EQ(V_PdfFileRedirectedSeek(h, 4, VK_SEEK_SET), 4);
  char got[16] = {};
  EXPECT_EQ(V_PdfFileRedirectedReadBig(h, got, 16), 6);
  // The read adds no terminator; the zeroed array supplies it.
  EXPECT_STREQ(got, "456789");
  // At the end of the file a read gives 0, not an error.
  EXPECT_EQ(V_PdfFileRedirectedReadBig(h, got, 16), 0);
  EXPECT_EQ(V_PdfFileRedirectedClose(h), 1);
  std::remove(path.c_str());
}

TEST(PdfFileRedirected, ReadsAMemoryRedirection) {
  static const char kData[] = "%PDF-1.4 in memory";
  VKRHANDLE redirect = 0;
  // sizeof counts the terminating zero, so 1 is taken off to keep it out of the buffer: 18 bytes.
  ASSERT_EQ(V_StartRedirectToBuffer(&redirect, "VkPdfFileMemory", VK_RTB_INITIAL_DATA, kData, sizeof kData - 1,
                                    sizeof kData - 1), 1);
  // Opened by the redirection's name instead of a path, so the redirection must be started before
  // the open and is stopped after the close.
  intptr_t h = V_PdfFileRedirectedOpen("VkPdfFileMemory", O_RDONLY, 0);
  ASSERT_NE(h, VK_INVALID_RHANDLE);
  EXPECT_EQ(V_PdfFileRedirectedSeek(h, 0, VK_SEEK_END), int64_t(sizeof kData - 1));
  EXPECT_EQ(V_PdfFileRedirectedSeek(h, 9, VK_SEEK_SET), 9);
  char got[32] = {};
  // 18 bytes less the 9 skipped leaves 9, though 32 were asked for.
  EXPECT_EQ(V_PdfFileRedirectedReadBig(h, got, 32), int64_t(sizeof kData - 1 - 9));
  EXPECT_STREQ(got, "in memory");
  EXPECT_EQ(V_PdfFileRedirectedClose(h), 1);
  EXPECT_EQ(V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr), 1);
}

TEST(PdfFileRedirected, FailuresAreStatuses) {
  EXPECT_EQ(V_PdfFileRedirectedOpen(nullptr, O_RDONLY, 0), VK_INVALID_RHANDLE);
  EXPECT_EQ(V_PdfFileRedirectedOpen("/nonexistent/dir/file.pdf", O_RDONLY, 0), VK_INVALID_RHANDLE);
  char b[4];
  EXPECT_EQ(V_PdfFileRedirectedReadBig(VK_INVALID_RHANDLE, b, 4), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_PdfFileRedirectedWriteBig(VK_INVALID_RHANDLE, b, 4), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_PdfFileRedirectedSeek(VK_INVALID_RHANDLE, 0, VK_SEEK_SET), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_PdfFileRedirectedClose(VK_INVALID_RHANDLE), VK_ERR_INVALID_PARAMETER);
  // A handle the kernel never gave out.
  EXPECT_LT(V_PdfFileRedirectedReadBig(987654, b, 4), 0);
  EXPECT_LT(V_PdfFileRedirectedSeek(987654, 0, VK_SEEK_SET), 0);
  const std::string path = pdf_file_test::ScratchPath("ro.bin");
  // Creates the file first, since the read-only open below does not.
  intptr_t w = V_PdfFileRedirectedOpen(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_NE(w, VK_INVALID_RHANDLE);
  V_PdfFileRedirectedClose(w);
  intptr_t r = V_PdfFileRedirectedOpen(path.c_str(), O_RDONLY, 0);
  ASSERT_NE(r, VK_INVALID_RHANDLE);
  // The handle itself is valid, so the refusal is a write error and not a bad parameter.
  EXPECT_EQ(V_PdfFileRedirectedWriteBig(r, "abc", 3), VK_ERR_FILE_WRITE);
  EXPECT_EQ(V_PdfFileRedirectedSeek(r, -5, VK_SEEK_SET), VK_ERR_FILE_SEEK);
  V_PdfFileRedirectedClose(r);
  std::remove(path.c_str());
}
