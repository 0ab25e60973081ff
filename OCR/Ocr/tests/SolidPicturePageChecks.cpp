// Small solid pictures (one to four text rows wide, black or grey) beside and
// between text lines, on LibreOffice's pages at 200 and 300 dpi: no word of
// bars or dashes is read off a picture or off the foot strip of one that the
// zone of the line beneath it cuts off, and the lines beside keep their
// letters. Such a strip read as a text row gave "1 station" and "- north",
// and one made a paragraph's row too low for its ascenders ("time an carrie
// its traveers").
#include <gtest/gtest.h>
#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"

namespace {

std::string SolidPictureLetters(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalpha(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
  return out;
}

struct SolidPictureCase {
  const char* page;
  int32_t dpi;
};

const SolidPictureCase kSolidPictureCases[] = {
    {"foot-black", 200}, {"foot-black", 300}, {"foot-grey", 200}, {"foot-grey", 300}, {"beside-black", 200},
    {"beside-grey", 300}, {"centred", 200},   {"between", 200},  {"between", 300}};

using SolidPicturePages = OcrPageImageChecks<SolidPictureCase>;

}  // namespace

TEST_P(SolidPicturePages, NoBarsAndEveryLineKeepsItsLetters) {
  if (system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const SolidPictureCase& c = GetParam();
  const std::string script =
      std::string(getenv("VK_TEST_SOURCE_DIR")) + "/../../../scripts/fixtures/make_ocr_solid_picture_pages.py";
  int code = 0;
  const std::string log = RunCommand("/usr/bin/python3 " + script + " " + folder_ + " " + std::to_string(c.dpi) +
                                         " --page " + c.page,
                                     &code);
  ASSERT_EQ(code, 0) << log;
  const std::string base = folder_ + "/" + c.page;
  ReadAsText(base + "-" + std::to_string(c.dpi) + ".png", c.dpi, base + ".read.txt");
  if (HasFatalFailure()) return;
  std::set<std::string> vocabulary;
  size_t truth_words = 0;
  {
    std::istringstream in(ReadWhole(base + ".txt"));
    for (std::string w; in >> w; ++truth_words) vocabulary.insert(SolidPictureLetters(w));
  }
  ASSERT_GT(truth_words, 40u);
  const std::string read = ReadWhole(base + ".read.txt");
  std::istringstream in(read);
  size_t words = 0, known = 0;
  for (std::string w; in >> w; ++words) {
    // The page's words are all lower-case letters: a word without one is
    // read off a picture.
    EXPECT_FALSE(SolidPictureLetters(w).empty() || w.find_first_not_of("Il|!1i-_") == std::string::npos)
        << "'" << w << "' read off a picture:\n" << read;
    known += vocabulary.count(SolidPictureLetters(w));
  }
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
