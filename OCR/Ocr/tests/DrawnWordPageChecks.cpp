// Lines of words as a word processor's PDF draws them (reportlab), made
// grey and anti-aliased by pdftoppm at 200 dpi, read through the page API:
// the words come back as the PDF's own text gives them (as bags of words).
// Each row is a page the recogniser once misread ("worcl" for "word").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkocr.h"

namespace {

struct WordPage {
  const char* name;
  const char* font;
  double size;
  int32_t dpi;
  const char* kind;
  int32_t most_wrong;  // words read wrong, at most
  const char* never;   // characters the reading must not hold
};

const WordPage kWordPages[] = {
    // A d whose bowl touches its stem was cut into "cl".
    {"SerifNumbered11pt", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 11, 200, "numbered",
     2, ""},
    // Latin filler in small letters: at most a few l read as 1 or i.
    {"SerifProse11pt", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 11, 200, "prose", 5, ""},
    // A ruled table's "item" rows: an m cut again into a bracket and an n
    // ("ite[n17"); the i of "item", one above the other in every row, was
    // taken with the rules between the rows for a rule down the table that
    // cut the cells through it (".tem17"); the retry cut the m into an r
    // that read worse than the m and an n ("itern17").
    {"SerifTable11pt", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 11, 200, "table", 4, "["},
    // Cells of codes ("row1 col0"): a serif 0 was cut into brackets
    // ("col()"), and a spelling suggestion made a 0 as tall as the l an e
    // or an o ("cole", "colo"). Most serif words still wrong are "col1"
    // read "coll" by the engine's dictionary.
    {"SerifCells11pt", "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 11, 200, "cells", 50, "("},
    {"SansCells11pt", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", 11, 200, "cells", 10, "("},
};

using DrawnWordPages = OcrPageImageChecks<WordPage>;

}  // namespace

TEST_P(DrawnWordPages, WordsReadAsThePdfText) {
  const WordPage& p = GetParam();
  const std::string base = folder_ + "/page", tool = std::string("/usr/bin/python3 ") + VK_OCR_TESTS_DIR +
                                                          "/drawn_word_lines.py ";
  int code = 0;
  char size[32];
  snprintf(size, sizeof(size), "%g", p.size);
  std::string log = RunCommand(tool + "draw " + base + " " + p.font + " " + size + " " + std::to_string(p.dpi) +
                                   " " + p.kind,
                               &code);
  ASSERT_EQ(code, 0) << log;
  ReadAsText(base + ".png", p.dpi, base + ".txt");
  if (HasFatalFailure()) return;

  log = RunCommand(tool + "score " + base + " " + base + ".txt", &code);
  ASSERT_EQ(code, 0) << log;
  int words = -1, wrong = -1;
  ASSERT_EQ(sscanf(log.c_str(), "%d %d", &words, &wrong), 2) << log;
  printf("%s: %d of %d words read wrong %s", p.name, wrong, words, log.c_str());
  ASSERT_GT(words, 100);
  EXPECT_LE(wrong, p.most_wrong) << log;
  const std::string text = ReadWhole(base + ".txt");
  EXPECT_EQ(text.find_first_of(p.never), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Pages, DrawnWordPages, ::testing::ValuesIn(kWordPages),
                         [](const ::testing::TestParamInfo<WordPage>& info) { return std::string(info.param.name); });
