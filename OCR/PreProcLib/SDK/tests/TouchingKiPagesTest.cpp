// Serif prose whose k leg touches the next i: the k's arm joined to the
// dotted i reads as a 'd' and must still be cut between the two.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tools/engine_page_run.h"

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
  EXPECT_FALSE(grey.empty()) << "the test page could not be drawn";
  if (grey.empty()) return words;
  engine_page_run::PageBits page;
  page.from_grey(grey.ptr<uint8_t>(0), grey.cols, grey.rows, grey.step[0]);
  engine_page_run::Options options;
  const char* data = getenv("LANGDATA_DIR");
  EXPECT_NE(data, nullptr);
  if (!data) return words;
  options.data = data;
  options.dpi = dpi;
  engine_page_run::Outcome read = engine_page_run::recognise(page, options);
  EXPECT_EQ(read.status, 1) << read.step;
  std::istringstream got(read.text);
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
