// Field recognition over LibreOffice's DOC of a flat ODT with a table of
// contents, page number and count, a date, a hyperlink and form fields
// (make_doc_field_fixtures.py): every instruction the DOC holds gets its
// type, and what stays visible is the text of LibreOffice's PDF.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "DocStoryFixture.h"

namespace {

std::vector<std::string> Words(std::istream& in) {
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

double MatchRatio(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const size_t n = a.size(), m = b.size();
  if (n + m == 0) return 1.0;
  std::vector<std::vector<size_t>> lcs(n + 1, std::vector<size_t>(m + 1, 0));
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      lcs[i][j] = a[i - 1] == b[j - 1] ? lcs[i - 1][j - 1] + 1 : std::max(lcs[i - 1][j], lcs[i][j - 1]);
  return 2.0 * lcs[n][m] / static_cast<double>(n + m);
}

int32_t ExpectedType(const std::string& instruction) {
  const std::string keyword = instruction.substr(0, instruction.find(' '));
  if (keyword == "TOC") return 13;
  if (keyword == "PAGE") return 33;
  if (keyword == "NUMPAGES") return 26;
  if (keyword == "DATE") return 31;
  if (keyword == "HYPERLINK") return 88;
  if (keyword == "FORMTEXT") return 70;
  return 0;
}

TEST(DocFieldsLibreOffice, TypesAndVisibleText) {
  const std::string root = doc_fixtures::PropScriptFolder("make_doc_field_fixtures.py", "vk-doc-fields");
  if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_fixtures::StoryFixture doc(root, false);
  ASSERT_TRUE(doc.Open());
  DocLayout& layout = doc.layout;
  DocReader& reader = doc.reader;
  DocStory& story = layout.stories[kDocStoryMain];
  story.charCount = reader.fib.rgLw[kFibCcpText];
  DocTextCursor cursor{};
  ASSERT_EQ(CpsProp_ReadParagraphs(&reader, &story, &cursor, 1, layout.sections), 1);

  int32_t numPages = 0;
  ASSERT_EQ(CpsProp_ParseFieldCodes(&story, 0, story.charCount, &numPages), 1);
  EXPECT_EQ(numPages, 1);
  std::ifstream list(root + "/instructions.txt");
  std::vector<std::string> instructions;
  for (std::string line; std::getline(list, line);) instructions.push_back(line);
  ASSERT_GE(instructions.size(), 7u);
  std::vector<int32_t> types;
  for (int32_t i = 0; i < story.charCount; ++i)
    if (story.chars[i].ch == 0x13) types.push_back(DocChar_Extra(story.chars[i]).fieldType);
  ASSERT_EQ(types.size(), instructions.size());
  for (size_t k = 0; k < types.size(); ++k) EXPECT_EQ(types[k], ExpectedType(instructions[k])) << instructions[k];

  std::string visible;
  for (int32_t i = 0; i < story.charCount; ++i) {
    const DocCharRecord& c = story.chars[i];
    if (c.kind == kDocCharHidden) {
      EXPECT_EQ(c.width, 0) << i;  // hidden instruction text never takes width
      EXPECT_EQ(c.fineWidth, 0) << i;
      continue;
    }
    if (c.ch == 0x13 || c.ch == 0x14 || c.ch == 0x15 || c.ch == 0x01) continue;
    if (story.runs && c.run >= 0 && story.runs[c.run].hidden) continue;
    visible += c.ch < 0x20 ? ' ' : static_cast<char>(c.ch < 0x80 ? c.ch : '?');
  }
  std::istringstream ours(visible);
  std::ifstream pdf(root + "/pdf.txt");
  // The date is the day of LibreOffice's conversion there, the stored result here.
  EXPECT_GE(MatchRatio(Words(ours), Words(pdf)), 0.85) << visible;

}

}  // namespace
