// vkocrharness over a drawn page: it writes the page's text (the clean lines
// read as drawn); a failing step is named with its answer, and bad calls are
// refused.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <sstream>
#include <string>

namespace {

struct HarnessRun {
  int code = -1;
  std::string output;
};

HarnessRun run(const std::string& arguments) {
  const char* bin = getenv("VK_BIN_DIR");
  std::string command = std::string(bin ? bin : ".") + "/vkocrharness " + arguments + " 2>&1";
  HarnessRun r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe)) r.output += buffer;
  int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/harness-XXXXXX";
    path = mkdtemp(name) ? name : "/tmp";
  }
  ~TempDir() {
    unlink((path + "/page.png").c_str());
    unlink((path + "/out.txt").c_str());
    rmdir(path.c_str());
  }
};

TEST(EngineHarness, RecognisesTheDrawnLines) {
  TempDir dir;
  cv::Mat page(1200, 1600, CV_8UC1, cv::Scalar(255));
  const char* lines[] = {"The quick brown fox jumps", "over the lazy dog 12345", "Pack my box with five"};
  for (int i = 0; i < 3; ++i)
    cv::putText(page, lines[i], cv::Point(100, 200 + 150 * i), cv::FONT_HERSHEY_SIMPLEX, 2.0, cv::Scalar(0), 4);
  ASSERT_TRUE(cv::imwrite(dir.path + "/page.png", page));
  const char* data = getenv("LANGDATA_DIR");
  ASSERT_NE(data, nullptr);
  HarnessRun r = run(std::string("--data ") + data + " " + dir.path + "/page.png " + dir.path + "/out.txt");
  // The recognition is connected: a "not available" answer is a fault now.
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream in(dir.path + "/out.txt");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty());
  EXPECT_NE(text.str().find("The quick brown fox jumps"), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("over the lazy dog 12345"), std::string::npos) << text.str();
  // The classifier's learning can be switched off for a serial run; these lines read the same.
  HarnessRun unlearnt = run(std::string("--data ") + data + " --set classifier_learning=0 " + dir.path +
                            "/page.png " + dir.path + "/out.txt");
  ASSERT_EQ(unlearnt.code, 0) << unlearnt.output;
  std::ifstream again(dir.path + "/out.txt");
  std::stringstream unlearnt_text;
  unlearnt_text << again.rdbuf();
  EXPECT_EQ(unlearnt_text.str(), text.str());
  // So can the fuzzy-space fixing be switched on; these lines have no doubtful spaces.
  HarnessRun fixed = run(std::string("--data ") + data + " --set keep_word_spacing=0 " + dir.path + "/page.png " +
                         dir.path + "/out.txt");
  ASSERT_EQ(fixed.code, 0) << fixed.output;
  std::ifstream third(dir.path + "/out.txt");
  std::stringstream fixed_text;
  fixed_text << third.rdbuf();
  EXPECT_EQ(fixed_text.str(), text.str());
}

TEST(EngineHarness, BadCalls) {
  TempDir dir;
  EXPECT_EQ(run("").code, 2);
  EXPECT_EQ(run("--dpi 10 a b").code, 2);
  // Only the page adaption's switches and the classifier's learning, with a whole number in range.
  for (const char* setting : {"--set nonsense=1", "--set char_adaption_mode", "--set char_adaption_mode=",
                              "--set char_adaption_mode=x", "--set em_adaption_mode=-1",
                              "--set char_adaption_mode=70000", "--set classifier_learning=x",
                              // the threaded loop's workers learn with recognisers of their own
                              "--threaded --set classifier_learning=0"})
    EXPECT_EQ(run(std::string(setting) + " a b").code, 2) << setting;
  HarnessRun missing = run(dir.path + "/none.png " + dir.path + "/out.txt");
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.output.find("cannot read"), std::string::npos);
  cv::Mat page(100, 100, CV_8UC1, cv::Scalar(255));
  ASSERT_TRUE(cv::imwrite(dir.path + "/page.png", page));
  HarnessRun no_data = run("--data " + dir.path + " " + dir.path + "/page.png " + dir.path + "/out.txt");
  EXPECT_EQ(no_data.code, 1);
  EXPECT_NE(no_data.output.find("InitShared answered"), std::string::npos) << no_data.output;
}

}  // namespace
