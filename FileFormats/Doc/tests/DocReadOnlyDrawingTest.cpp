// Drawing a DOC page writes nothing the laid-out document keeps: files of
// make_doc_race_fixtures.py (centred and right-aligned list labels, document
// variables, text boxes) drawn page by page leave every layout byte as it
// was, and a second load drawn from two threads at once and in reverse
// gives the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocFixtures.h"
#include "DocFlow.h"
#include "DocLaidOutFile.h"

namespace doc_read_only_drawing_test {

using doc_laid_out_file::DrawnLaidOutPage;

std::string RaceFolder() { return doc_fixtures::PropScriptFolder("make_doc_race_fixtures.py", "vk-doc-race"); }

struct RaceCase {
  const char* name;
  const char* shown;   // a word the pages draw: the case is there
  const char* hidden;  // a word no page draws ("" for none)
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class DocReadOnlyDrawing : public ::testing::TestWithParam<RaceCase> {};

TEST_P(DocReadOnlyDrawing, PagesDrawAlikeAndChangeNothing) {
  const std::string folder = RaceFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const RaceCase& c = GetParam();
  std::vector<DrawnLaidOutPage> drawn;
  EXPECT_EQ(doc_laid_out_file::DrawsAlike(folder + "/" + c.name + ".doc", &drawn), "");
  ASSERT_GE(drawn.size(), 2u);
  std::string text;
  for (const DrawnLaidOutPage& page : drawn) text += page.text + "\n";
  EXPECT_NE(text.find(c.shown), std::string::npos) << text;
  // A document variable's stored result shows nothing (LibreOffice shows it).
  if (*c.hidden) {
    EXPECT_EQ(text.find(c.hidden), std::string::npos) << text;
  }
}

const RaceCase kCases[] = {
    {"labels", "1 2 . 2 .", ""},    // centred "%1.%2." labels (drawn a character at a time)
    {"labels", "XIV .", ""},        // right-aligned Roman numerals
    {"docvar", "Before", "Stored"},
    {"boxes", "Boxed43", ""},       // the third page's box
    {"later", "Para240", ""},
};

INSTANTIATE_TEST_SUITE_P(RaceFixtures, DocReadOnlyDrawing, ::testing::ValuesIn(kCases));

// The layout a document variable's result takes is the drawing's: none, so
// the words around it stand as close as LibreOffice's around its result.
TEST(DocReadOnlyDrawingLayout, DocumentVariableResultsTakeNoRoom) {
  const std::string folder = RaceFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const doc_laid_out_file::LaidOutFile file(folder + "/docvar.doc");
  ASSERT_EQ(file.status, VK_SUCCESS);
  const DocStory& main = file.layout->stories[kDocStoryMain];
  int32_t fields = 0;
  for (int32_t i = 0; i < main.charCount; ++i) {
    if (main.chars[i].ch != 0x13 || DocChar_Extra(main.chars[i]).fieldType != 64) continue;
    ++fields;
    for (int32_t k = i + 1; k < main.charCount && main.chars[k].ch != 0x15; ++k) {
      EXPECT_EQ(main.chars[k].kind, kDocCharHidden) << k;
      EXPECT_EQ(main.chars[k].fineWidth, 0) << k;
    }
  }
  EXPECT_GE(fields, 5);
}

// The line heights the pagination keeps for the drawing are the lines' own:
// every main-story line, walked as the drawing walks it, gets from the kept
// store what measuring it gives, under its section's grid and under another
// grid (where the store must not answer); most lines are kept.
TEST(DocReadOnlyDrawingLayout, KeptLineHeightsAreWhatMeasuringGives) {
  const std::string folder = RaceFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const char* name : {"labels", "boxes", "later"}) {
    const doc_laid_out_file::LaidOutFile file(folder + "/" + name + ".doc");
    ASSERT_EQ(file.status, VK_SUCCESS) << name;
    const DocLayout* layout = file.layout;
    const DocStory* main = &layout->stories[kDocStoryMain];
    ASSERT_NE(layout->keptLines, nullptr) << name;
    int32_t lines = 0, kept = 0;
    for (int32_t i = 0; i < main->charCount;) {
      int32_t j = i;
      while (j + 1 < main->charCount && !main->chars[j].lineEnd && !main->chars[j].columnEnd) ++j;
      const DocSection* section =
          DocSection_FindByPosition(main->firstCp + i, layout->sections, layout->sectionCount);
      DocSection gridded = section ? *section : DocSection{};
      gridded.gridType = 1;
      gridded.linePitch = static_cast<int16_t>(gridded.linePitch + 97);
      for (const DocSection* s : {section, static_cast<const DocSection*>(&gridded)}) {
        double a = -1, d = -1, keptA = -2, keptD = -2;
        int32_t t = -5, keptT = -6;
        const double h = DocFlow_LineHeight(main, i, j, s, &a, &d, &t);
        const double keptH = DocFlow_KeptLineHeight(layout, main, i, j, s, &keptA, &keptD, &keptT);
        EXPECT_EQ(keptH, h) << name << " line at " << i;
        EXPECT_EQ(keptA, a) << name << " line at " << i;
        EXPECT_EQ(keptD, d) << name << " line at " << i;
        EXPECT_EQ(keptT, t) << name << " line at " << i;
      }
      ++lines;
      kept += layout->keptLines->byFirst.count(i) ? 1 : 0;
      i = j + 1;
    }
    EXPECT_GE(lines, 20) << name;
    EXPECT_GE(kept * 10, lines * 8) << name << ": " << kept << " of " << lines << " lines kept";
  }
}

}  // namespace doc_read_only_drawing_test
