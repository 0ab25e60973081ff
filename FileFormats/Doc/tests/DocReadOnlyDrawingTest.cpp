// Drawing a DOC page writes nothing the laid-out document keeps: files of
// make_doc_race_fixtures.py (centred and right-aligned list labels, document
// variables, text boxes) drawn page by page leave every layout byte as it
// was, and a second load drawn from two threads at once and in reverse
// gives the same pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocFixtures.h"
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

}  // namespace doc_read_only_drawing_test
