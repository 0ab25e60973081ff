// Small solid pictures (one to four text rows wide, black or grey) beside and
// between text lines, on LibreOffice's pages at 200 and 300 dpi: no word of
// bars or dashes is read off a picture or off the foot strip of one that the
// zone of the line beneath it cuts off, and the lines beside keep their
// letters. Such a strip read as a text row gave "1 station" and "- north",
// and one made a paragraph's row too low for its ascenders ("time an carrie
// its traveers"). Solid marks of text size in a line (a list's square
// bullets, a heading's heavy dash beside a picture) leave their lines whole.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"

namespace {

std::string SolidPictureLetters(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalpha(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
  return out;
}

// The words of a line that hold letters, as letters only.
std::vector<std::string> SolidPictureLineWords(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;)
    if (!SolidPictureLetters(w).empty()) out.push_back(SolidPictureLetters(w));
  return out;
}

bool SolidPictureHolds(const std::vector<std::string>& line, const std::vector<std::string>& part) {
  if (part.empty() || part.size() > line.size()) return false;
  for (size_t i = 0; i + part.size() <= line.size(); ++i)
    if (std::equal(part.begin(), part.end(), line.begin() + static_cast<std::ptrdiff_t>(i))) return true;
  return false;
}

struct SolidPictureCase {
  const char* page;
  int32_t dpi;
};

const SolidPictureCase kSolidPictureCases[] = {
    {"foot-black", 200}, {"foot-black", 300}, {"foot-grey", 200}, {"foot-grey", 300}, {"beside-black", 200},
    {"beside-grey", 300}, {"centred", 200},   {"between", 200},  {"between", 300},
    {"marks", 200},      {"marks", 300}};

using SolidPicturePages = OcrPageImageChecks<SolidPictureCase>;

}  // namespace

TEST_P(SolidPicturePages, NoBarsAndEveryLineKeepsItsLetters) {
  if (system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const SolidPictureCase& c = GetParam();
  const std::string base = MakeFixturePage("make_ocr_solid_picture_pages.py", c.page, c.dpi);
  if (HasFailure()) return;
  ReadAsText(base + "-" + std::to_string(c.dpi) + ".png", c.dpi, base + ".read.txt");
  if (HasFatalFailure()) return;
  std::set<std::string> vocabulary;
  size_t truth_words = 0;
  {
    std::istringstream in(ReadWhole(base + ".txt"));
    for (std::string w; in >> w; ++truth_words) vocabulary.insert(SolidPictureLetters(w));
  }
  ASSERT_GT(truth_words, 40u);
  // The lines with a mark (a list item, the heading), each read whole on one
  // line; there a word without letters is the mark.
  std::vector<std::vector<std::string>> marked;
  {
    std::istringstream in(ReadWhole(base + ".lines.txt"));
    for (std::string line; std::getline(in, line);)
      if (!SolidPictureLineWords(line).empty()) marked.push_back(SolidPictureLineWords(line));
  }
  std::vector<bool> found(marked.size(), false);
  const std::string read = ReadWhole(base + ".read.txt");
  std::istringstream lines(read);
  size_t words = 0, known = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::vector<std::string> letters = SolidPictureLineWords(line);
    bool holds_mark = false;
    for (size_t m = 0; m < marked.size(); ++m)
      if (SolidPictureHolds(letters, marked[m])) found[m] = holds_mark = true;
    std::istringstream in(line);
    for (std::string w; in >> w; ++words) {
      // The page's words are all lower-case letters: a word without one is
      // read off a picture, or off a mark on a line that holds one.
      const bool bars = SolidPictureLetters(w).empty() || w.find_first_not_of("Il|!1i-_") == std::string::npos;
      if (holds_mark && SolidPictureLetters(w).empty()) {
        --words;
        continue;
      }
      EXPECT_FALSE(bars) << "'" << w << "' read off a picture:\n" << read;
      known += vocabulary.count(SolidPictureLetters(w));
    }
  }
  for (size_t m = 0; m < marked.size(); ++m)
    EXPECT_TRUE(found[m]) << "line with a mark not read whole: '" << marked[m].front() << " ...':\n" << read;
  EXPECT_GE(words, truth_words * 95 / 100) << read;
  EXPECT_GE(known, words * 97 / 100) << "lines lost letters:\n" << read;
}

INSTANTIATE_TEST_SUITE_P(Pages, SolidPicturePages, ::testing::ValuesIn(kSolidPictureCases),
                         [](const ::testing::TestParamInfo<SolidPictureCase>& info) {
                           std::string name = info.param.page;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name + "_" + std::to_string(info.param.dpi) + "dpi";
                         });
