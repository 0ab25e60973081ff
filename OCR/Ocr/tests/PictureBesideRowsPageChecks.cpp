// Text flowing round a flat-filled picture: the picture must make no row of
// its own, or that row stands over the lines beside it and joins them into
// one ("professionalround"), nor its foot a row of bars, at 200 and 300 dpi.
#include <gtest/gtest.h>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"

namespace {

// Positions in pixels at 200 dpi: a line over the picture, five lines
// beside it, a paragraph starting beside its foot, then full lines.
const char kPictureRowsDraw[] = R"(
import sys
from PIL import Image, ImageDraw, ImageFont
d = int(sys.argv[2]); k = d / 200
lines = [(250, 230, 'the words of this paragraph flow round the picture beside them and come back to the full'),
         (575, 274, 'width of the column below it as a reader expects from a'),
         (575, 318, 'professional layout of the page the words of this paragraph flow'),
         (575, 362, 'round the picture beside them and come back to the full width of'),
         (575, 406, 'the column below it as a reader expects from a professional'),
         (575, 450, 'layout of the page'),
         (575, 522, 'the words of this paragraph flow round the picture beside them'),
         (250, 566, 'and come back to the full width of the column below it as a reader expects from a'),
         (250, 610, 'professional layout of the page the words of this paragraph flow round the picture beside')]
im = Image.new('L', (1700 * d // 200, 2200 * d // 200), 255)
g = ImageDraw.Draw(im)
f = ImageFont.truetype('/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf', round(12 * d / 72))
g.rectangle([250 * k, 241 * k, 549 * k, 518 * k], fill=91, outline=0, width=max(1, round(2 * k)))
for x, y, t in lines:
    g.text((x * k, y * k), t, font=f, fill=0, anchor='ls')
im.save(sys.argv[1])
open(sys.argv[3], 'w').write('\n'.join(t for _, _, t in lines))
)";

std::string PictureRowsLetters(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalpha(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
  return out;
}

std::vector<std::vector<std::string>> PictureRowsLines(const std::string& text) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream rows(text);
  for (std::string row; std::getline(rows, row);) {
    std::istringstream words(row);
    std::vector<std::string> line;
    for (std::string w; words >> w;)
      if (!PictureRowsLetters(w).empty()) line.push_back(PictureRowsLetters(w));
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

struct PictureRowsCase {
  int32_t dpi;
};

const PictureRowsCase kPictureRowsCases[] = {{200}, {300}};

using PictureBesideRowsPages = OcrPageImageChecks<PictureRowsCase>;

}  // namespace

TEST_P(PictureBesideRowsPages, NoReadWordOrLineJoinsTwoLines) {
  const int32_t dpi = GetParam().dpi;
  const std::string base = folder_ + "/page";
  {
    std::ofstream script(base + ".py");
    script << kPictureRowsDraw;
  }
  int code = 0;
  const std::string log = RunCommand("/usr/bin/python3 " + base + ".py " + base + ".png " + std::to_string(dpi) + " " +
                                         base + ".truth",
                                     &code);
  ASSERT_EQ(code, 0) << log;
  ReadAsText(base + ".png", dpi, base + ".txt");
  if (HasFatalFailure()) return;
  const std::string truth = ReadWhole(base + ".truth"), read = ReadWhole(base + ".txt");
  std::set<std::string> vocabulary;
  size_t longest = 0, truth_words = 0;
  for (const auto& line : PictureRowsLines(truth)) {
    vocabulary.insert(line.begin(), line.end());
    longest = std::max(longest, line.size());
    truth_words += line.size();
  }
  size_t known = 0;
  // The picture's foot, cut off by the zone of the line beneath it, is no
  // row of bars ("IIII").
  std::istringstream raw(read);
  for (std::string w; raw >> w;)
    EXPECT_FALSE(w.size() >= 3 && w.find_first_not_of("Il|!1") == std::string::npos) << "bars read: " << read;
  for (const auto& line : PictureRowsLines(read)) {
    EXPECT_LE(line.size(), longest) << "a read line longer than any line:\n" << read;
    for (const std::string& w : line) {
      if (vocabulary.count(w)) {
        ++known;
        continue;
      }
      for (size_t cut = 1; cut < w.size(); ++cut)
        EXPECT_FALSE(vocabulary.count(w.substr(0, cut)) && vocabulary.count(w.substr(cut)))
            << "'" << w << "' glues two words";
    }
  }
  EXPECT_GE(known, truth_words * 95 / 100) << read;  // the page was read at all
}

INSTANTIATE_TEST_SUITE_P(Pages, PictureBesideRowsPages, ::testing::ValuesIn(kPictureRowsCases),
                         [](const ::testing::TestParamInfo<PictureRowsCase>& info) {
                           return std::to_string(info.param.dpi) + "dpi";
                         });
