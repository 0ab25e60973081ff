/*
 * Checks how error reports are worded, cut and graded by catching the finished lines through a log
 * hook, and then checks the serialisation helpers through temporary files. The captured lines live
 * in globals, so an error test needs a CaptureLog in scope before it provokes a report. Byte
 * reversal and the bounded random draw are tested by value alone.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {

// The hook is a plain function with no context argument, so what it receives has to go into
// globals.
std::vector<std::string> g_lines;
std::vector<int> g_severities;
void Capture(const char* line, int8_t severity) {
  g_lines.push_back(line);
  g_severities.push_back(severity);
}

// Clears what an earlier test captured before installing the hook. The destructor removes the hook
// even when a failed ASSERT leaves the test early.
struct CaptureLog {
  CaptureLog() {
    g_lines.clear();
    g_severities.clear();
    set_error_log_hook(Capture);
  }
  ~CaptureLog() { set_error_log_hook(nullptr); }
};

TEST(ErrorCode, ComposesCallerTextAndDetail) {
  CaptureLog log;
  // A report is built as caller, "Error", message and detail, joined by colons and ended by a
  // newline. A null caller or a null format drops its part together with the colon. Even ERR_ABORT
  // comes back as a return value here, so the test goes on.
  EXPECT_EQ(READ_FAILED.error("STRING::de_serialise", ERR_ABORT, "%d bytes", 7), ERR_ABORT);
  EXPECT_EQ(ASSERT_FAILED.error(nullptr, ERR_CONTINUE, nullptr), ERR_CONTINUE);
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_EQ(g_lines[0], "STRING::de_serialise:Error:Read of file failed:7 bytes\n");
  EXPECT_EQ(g_lines[1], "Error:Assert failed\n");
}

TEST(ErrorCode, LongDetailIsCutAndStillEndsWithNewline) {
  CaptureLog log;
  std::string detail(5000, 'x');
  WRITE_FAILED.error("CLASSNAME::serialise", ERR_QUIET, "%s", detail.c_str());
  ASSERT_EQ(g_lines.size(), 1u);
  // The limit of 1023 characters includes the newline, so a long detail loses its tail and never
  // the line end.
  EXPECT_EQ(g_lines[0].size(), 1023u);
  EXPECT_EQ(g_lines[0].back(), '\n');
}

TEST(ErrorCode, SeveritiesAndIllegalAction) {
  CaptureLog log;
  // Actions from -1 to 2 are returned unchanged. Others, such as 3 and -5, are turned into 2, and
  // the report itself is replaced by one about the illegal action.
  struct Case {
    int8_t severity;
    int8_t acted;
  } cases[] = {{-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 2}, {-5, 2}};
  for (const Case& c : cases) {
    g_lines.clear();
    EXPECT_EQ(ASSERT_FAILED.error("x", c.severity, nullptr), c.acted) << int(c.severity);
    ASSERT_EQ(g_lines.size(), 1u);
    if (c.severity == 3 || c.severity == -5) {
      EXPECT_EQ(g_lines[0], "error:Error:Illegal error action\n");
    }
  }
}

TEST(ErrorCode, CheckReportsAndYieldsCondition) {
  CaptureLog log;
  EXPECT_TRUE(ENGINE_CHECK(1 + 1 == 2));
  EXPECT_TRUE(g_lines.empty());
  EXPECT_FALSE(ENGINE_CHECK(1 + 1 == 3));
  ASSERT_EQ(g_lines.size(), 1u);
  // Searching backwards from position 0 tests for a prefix, so the file name and whatever follows
  // it stay free to change.
  EXPECT_EQ(g_lines[0].rfind("1 + 1 == 3:Error:Assert failed:in file ", 0), 0u) << g_lines[0];
}

TEST(Serialise, ReverseBytes) {
  EXPECT_EQ(reverse16(0x1234), 0x3412);
  EXPECT_EQ(reverse32(0x12345678u), 0x78563412u);
  EXPECT_EQ(reverse64(0x0102030405060708ull), 0x0807060504030201ull);
  EXPECT_EQ(reverse64(reverse64(0xdeadbeefcafef00dull)), 0xdeadbeefcafef00dull);
  EXPECT_EQ(reverse32(reverse32(0xa1b2c3d4u)), 0xa1b2c3d4u);
}

// After four of the six bytes are read two remain, so asking for ten must fail. Failing reads have
// to leave the output null, and the huge size must be reported as a short file instead of ending
// in an attempt to allocate it.
TEST(Serialise, BlockReadRefusesShortAndBadSizes) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(serialise_bytes(f, "abcdef", 6), VK_SUCCESS);
  rewind(f);
  void* out = nullptr;
  ASSERT_EQ(de_serialise_bytes(f, 4, &out), VK_SUCCESS);
  EXPECT_EQ(memcmp(out, "abcd", 4), 0);
  free(out);
  out = nullptr;
  EXPECT_EQ(de_serialise_bytes(f, 10, &out), VK_ERR_FILE_READ);  // only 2 left
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(de_serialise_bytes(f, -1, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(de_serialise_bytes(f, int64_t(1) << 62, &out), VK_ERR_FILE_READ);
  EXPECT_EQ(out, nullptr);
  fclose(f);
}

TEST(Serialise, TextLines) {
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  write_int_line(f, -42);
  write_double_line(f, 2.5);
  rewind(f);
  int32_t i;
  double d;
  EXPECT_EQ(read_int_text(f, &i), 1);
  EXPECT_EQ(i, -42);
  EXPECT_EQ(read_double_text(f, &d), 1);
  EXPECT_EQ(d, 2.5);
  // Both lines are used up by now, so this read meets the end of the file and must not report a
  // value.
  EXPECT_NE(read_double_text(f, &d), 1);
  fclose(f);
}

TEST(Serialise, RandomBelowStaysInRange) {
  ENGINE_RANDOM random;
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(random_below(random, 1), 0);
  bool seen_top = false;
  // The results run from 0 to one below the limit. With 10000 draws, a generator that can reach 6
  // is practically certain to show it.
  for (int i = 0; i < 10000; ++i) {
    int32_t v = random_below(random, 7);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 7);
    seen_top |= v == 6;
  }
  EXPECT_TRUE(seen_top);
  // A limit of zero leaves no valid result and must give 0 instead of dividing by it.
  EXPECT_EQ(random_below(random, 0), 0);
}

}  // namespace
