// Italic prose whose t crossbar touches the next i: the joined blob reads as
// an x-height letter (a, u) and must still be cut, at 300 and 200 dpi.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <set>
#include <sstream>
#include <string>

#include "grey_page_reading.h"

namespace {

// Keeps case but drops punctuation, so a truth word "(nation," and a read word "nation" compare
// equal. The cast is needed because isalnum is undefined for negative char values.
std::string Letters(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalnum(static_cast<unsigned char>(c))) out += c;
  return out;
}

struct TiCount {
  int words = 0, wrong = 0;
};

// Truth words holding "ti" that the reading lacks.
TiCount CountWrongTi(int dpi) {
  TiCount count;
  char name[] = "/tmp/touching-ti-XXXXXX";
  if (!mkdtemp(name)) return count;
  const std::string dir = name;
  const char* python = getenv("ENGINE_PYTHON");
  const std::string py = python ? python : "python3";
  // The && chain writes the truth text only after the page was drawn. If either step fails, the
  // image is not loaded and grey stays empty.
  const std::string command = py + " " + ENGINE_OCRTRUTH + " page --seed 81 --out " + dir +
                              "/page --design '{\"font\":\"charis-italic\",\"size_pt\":10,\"dpi\":" +
                              std::to_string(dpi) + ",\"page_in\":[5,4]}' >/dev/null && " + py +
                              " -c 'import json,sys; print(json.load(open(sys.argv[1]))[\"text\"])' " + dir +
                              "/page.json >" + dir + "/truth.txt";
  cv::Mat grey;
  if (system(command.c_str()) == 0) grey = cv::imread(dir + "/page.png", cv::IMREAD_GRAYSCALE);
  // The truth has to be in memory before the folder is removed below.
  std::ifstream truth_file(dir + "/truth.txt");
  const std::string truth((std::istreambuf_iterator<char>(truth_file)), std::istreambuf_iterator<char>());
  (void)system(("rm -rf " + dir).c_str());
  const std::string text = ReadGreyPage(grey, dpi);
  // Returning zero words makes the caller's minimum of 10 fail, so an empty reading can't pass as
  // "none wrong".
  if (text.empty()) return count;
  // A set ignores position and repeats: a truth word that occurs twice and is read right once
  // counts as two words, none wrong.
  std::set<std::string> seen;
  std::istringstream got(text);
  for (std::string w; got >> w;) seen.insert(Letters(w));
  std::istringstream want(truth);
  for (std::string w; want >> w;) {
    const std::string letters = Letters(w);
    if (letters.find("ti") == std::string::npos) continue;
    ++count.words;
    if (!seen.count(letters)) ++count.wrong;
  }
  return count;
}

}  // namespace

TEST(TouchingTiPages, JoinedTiIsCut) {
  for (int dpi : {300, 200}) {
    SCOPED_TRACE(dpi);
    TiCount c = CountWrongTi(dpi);
    printf("%d dpi: %d of %d words with ti read wrong\n", dpi, c.wrong, c.words);
    EXPECT_GE(c.words, 10);
    // One miss is tolerated at each resolution, not one over both.
    EXPECT_LE(c.wrong, 1);
  }
}
