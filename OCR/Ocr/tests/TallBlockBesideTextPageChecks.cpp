// A tall block (a filled picture, a large heading, a tall text cell), or a
// label level with a block's first line, beside two text blocks, on
// LibreOffice's pages at 200 and 300 dpi: every line read holds the words of
// one block only, in the plain text, in the RTF as LibreOffice reads it and in
// the XLS cells as xlrd reads them. The heading's half height once reached
// over the first line of the block beside it, which the page's text then ran
// on the heading's line ("Port first because ...").
#include <gtest/gtest.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "OcrTestEngine.h"
#include "OcrTestPage.h"

namespace {

std::string TallBlockLetters(const std::string& word) {
  std::string out;
  for (char c : word)
    if (std::isalpha(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(c));
  return out;
}

// The words of each block of a truth (blocks apart by a blank line).
std::vector<std::set<std::string>> TallBlockTruth(const std::string& text) {
  std::vector<std::set<std::string>> blocks(1);
  std::istringstream rows(text);
  for (std::string row; std::getline(rows, row);) {
    std::istringstream words(row);
    bool any = false;
    for (std::string w; words >> w;)
      if (!TallBlockLetters(w).empty()) {
        blocks.back().insert(TallBlockLetters(w));
        any = true;
      }
    if (!any && !blocks.back().empty()) blocks.emplace_back();
  }
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

struct TallBlockCase {
  const char* page;
  int32_t dpi;
};

const TallBlockCase kTallBlockCases[] = {{"heading-between", 200}, {"heading-between", 300}, {"heading", 200},
                                         {"picture-between", 200}, {"cell-between", 300}, {"tall-cell", 200},
                                         {"label", 200},           {"label", 300}};

// The writers whose lines are judged: format number, file ending, and how
// their text is read back (one line of text a line).
struct TallBlockWriter {
  const char* name;
  int32_t format;
  const char* ending;
};
const TallBlockWriter kTallBlockWriters[] = {{"text", 5, ".read.txt"}, {"rtf", 3, ".rtf"}, {"xls", 9, ".xls"}};

class TallBlockPages : public OcrPageImageChecks<TallBlockCase> {
 protected:
  // The page image read at dpi, saved in every writer's format beside base.
  void ReadAsEveryWriter(const std::string& png, int32_t dpi, const std::string& base) {
    std::vector<std::pair<std::string, int32_t>> outputs;
    for (const TallBlockWriter& w : kTallBlockWriters) outputs.emplace_back(base + w.ending, w.format);
    ReadAndSave(png, dpi, outputs);
  }
  // The writer's output as its reader gives it back.
  std::string ReadBack(const TallBlockWriter& w, const std::string& base) {
    const std::string file = base + w.ending;
    int code = 0;
    if (w.format == 3) {
      const std::string log = RunCommand("soffice -env:UserInstallation=file://" + folder_ +
                                             "/profile --headless --norestore --convert-to 'txt:Text (encoded):UTF8' "
                                             "--outdir " + folder_ + "/lo " + file,
                                         &code);
      EXPECT_EQ(code, 0) << log;
      return ReadWhole(folder_ + "/lo/" + file.substr(file.rfind('/') + 1, file.size() - file.rfind('/') - 5) +
                       ".txt");
    }
    if (w.format == 9) {
      const std::string out = RunCommand(
          "/usr/bin/python3 -c 'import sys, xlrd\n"
          "for s in xlrd.open_workbook(sys.argv[1]).sheets():\n"
          " for r in range(s.nrows):\n"
          "  for c in range(s.ncols): print(str(s.cell_value(r, c)).replace(\"\\n\", \" \"))' " + file,
          &code);
      EXPECT_EQ(code, 0) << out;
      return out;
    }
    return ReadWhole(file);
  }
};

}  // namespace

TEST_P(TallBlockPages, EveryLineHoldsOneBlocksWords) {
  if (system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const TallBlockCase& c = GetParam();
  const std::string base = MakeFixturePage("make_ocr_tall_block_pages.py", c.page, c.dpi);
  if (HasFailure()) return;
  ReadAsEveryWriter(base + "-" + std::to_string(c.dpi) + ".png", c.dpi, base);
  if (HasFatalFailure()) return;
  const std::vector<std::set<std::string>> blocks = TallBlockTruth(ReadWhole(base + ".txt"));
  ASSERT_GE(blocks.size(), 3u);
  const bool xlrd = system("/usr/bin/python3 -c 'import xlrd' >/dev/null 2>&1") == 0;
  if (!xlrd) std::printf("python3-xlrd is not installed: the XLS check is skipped\n");
  for (const TallBlockWriter& writer : kTallBlockWriters) {
    if (writer.format == 9 && !xlrd) continue;
    SCOPED_TRACE(writer.name);
    const std::string read = ReadBack(writer, base);
    std::istringstream rows(read);
    size_t lines = 0;
    for (std::string row; std::getline(rows, row);) {
      std::vector<std::string> words;
      std::istringstream in(row);
      for (std::string w; in >> w;)
        if (TallBlockLetters(w).size() > 1) words.push_back(TallBlockLetters(w));
      if (words.empty()) continue;
      ++lines;
      // Some block holds every word of the line that the page has at all
      // (a misread word belongs to none and says nothing).
      bool one = false;
      for (const auto& block : blocks) {
        bool all = true;
        for (const std::string& w : words) {
          bool known = false;
          for (const auto& b : blocks) known = known || b.count(w);
          if (known && !block.count(w)) all = false;
        }
        one = one || all;
      }
      EXPECT_TRUE(one) << "a line of two blocks: '" << row << "'\n" << read;
    }
    EXPECT_GE(lines, 4u) << read;  // the page was read at all
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, TallBlockPages, ::testing::ValuesIn(kTallBlockCases),
                         [](const ::testing::TestParamInfo<TallBlockCase>& info) {
                           std::string name = info.param.page;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name + "_" + std::to_string(info.param.dpi) + "dpi";
                         });
