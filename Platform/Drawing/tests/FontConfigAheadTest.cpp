// The font configuration read ahead on a thread: the first font request
// takes it and measures as without it; a forked child, which has no such
// thread, reads its own; a process that never asks for a font still exits
// cleanly while the reading may be under way.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "TestBitmap.h"
#include "vkdrw.h"

namespace {

double MeasureWidth() {
  EngineHolder measuring(nullptr);
  vkdrw::Font* f = measuring.Font("Liberation Sans", 24, 0);
  double size[2] = {0, 0};
  if (!f || measuring.e->MeasureString("Quick fjord", -1, f, size) != 1) return -1;
  return size[0];
}

// Exit codes of the children: 0 when every step held.
int PreparedThenMeasured(double expected) {
  V_Drw_PrepareFonts();
  V_Drw_PrepareFonts();  // once per process
  const double width = MeasureWidth();
  return width == expected ? 0 : 2;
}

int PreparedThenForked(double expected) {
  V_Drw_PrepareFonts();
  const pid_t pid = fork();
  if (pid == 0) std::_Exit(MeasureWidth() == expected ? 0 : 3);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return 4;
  if (WEXITSTATUS(status) != 0) return WEXITSTATUS(status);
  return MeasureWidth() == expected ? 0 : 5;
}

TEST(FontConfigAhead, TakenByTheFirstFontRequestWithTheSameMeasures) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Measured in a fresh process without the read-ahead, then with it.
  double expected = -1;
  {
    int fd[2];
    ASSERT_EQ(pipe(fd), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      const double w = MeasureWidth();
      std::_Exit(write(fd[1], &w, sizeof w) == sizeof w ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_EQ(read(fd[0], &expected, sizeof expected), static_cast<ssize_t>(sizeof expected));
    close(fd[0]);
    close(fd[1]);
  }
  ASSERT_GT(expected, 50);
  EXPECT_EXIT(std::_Exit(PreparedThenMeasured(expected)), testing::ExitedWithCode(0), "");
  EXPECT_EXIT(std::_Exit(PreparedThenForked(expected)), testing::ExitedWithCode(0), "");
}

TEST(FontConfigAhead, ExitWithoutAFontRequestJoinsTheReading) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        V_Drw_PrepareFonts();
        std::exit(0);  // exit handlers run while the thread may still read
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
