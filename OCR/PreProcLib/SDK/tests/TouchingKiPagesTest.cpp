// Serif prose whose k leg touches the next i: the k's arm joined to the
// dotted i reads as a 'd' and must still be cut between the two.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "grey_page_reading.h"

namespace {

std::vector<std::string> ReadWords(int dpi) {
  std::vector<std::string> words;
  char name[] = "/tmp/touching-ki-XXXXXX";
  if (!mkdtemp(name)) return words;
  const std::string dir = name;
  const char* python = getenv("ENGINE_PYTHON");
  const std::string command = std::string(python ? python : "python3") + " " + ENGINE_TEST_DIR +
                              "/touching_ki_page.py " + dir + "/page.png " + std::to_string(dpi);
  cv::Mat grey;
  if (system(command.c_str()) == 0) grey = cv::imread(dir + "/page.png", cv::IMREAD_GRAYSCALE);
  (void)system(("rm -rf " + dir).c_str());
  std::istringstream got(ReadGreyPage(grey, dpi));
  for (std::string w; got >> w;) words.push_back(w);
  return words;
}

}  // namespace

TEST(TouchingKiPages, KiloReadWhole) {
  for (int dpi : {200, 300}) {
    SCOPED_TRACE(dpi);
    const std::vector<std::string> words = ReadWords(dpi);
    ASSERT_GE(words.size(), 7u);
    EXPECT_EQ(words[1], "kilo");
    EXPECT_EQ(words[6], "kilo");
  }
}
