// Right-to-left words inside a left-to-right line of a DOC
// (scripts/fixtures/make_doc_bidi_fixtures.py): LibreOffice's DOC of a
// justified paragraph with a Hebrew phrase of two words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocHostPages.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_bidi_lines_test {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder = ScriptFixtures("vk-doc-bidi", "make_doc_bidi_fixtures.py",
                                                   {"make_word_mixed_documents.py", "make_word_mixed_documents2.py"});
  return folder;
}

// The phrase reads from its right end: its second word stands left of its
// first, the space between them still between them (on a justified line
// each word is drawn apart; they were set in reading order, the space
// pushed to the phrase's left end and the words touching).
TEST(DocBidiLines, HebrewPhraseInLatinLineKeepsItsSpaceBetweenItsWords) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  OpenedDocument doc = OpenDocument(Folder() + "/bidi.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const HostPage drawn = DrawIntoEngine(doc.document, 1);
  V_FileHostClose(doc.document);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  const std::string first = "דוח", second = "המשלוחים";
  const DrawnString *a = nullptr, *b = nullptr, *reads = nullptr, *after = nullptr;
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  for (const DrawnString& s : strings) {
    if (s.text == second) b = &s;
    else if (s.text.compare(0, first.size(), first) == 0) a = &s;
    else if (s.text.find("reads") != std::string::npos) reads = &s;
    else if (!after && a && b && s.text.find("and") == 0) after = &s;
    if (after) break;
  }
  ASSERT_TRUE(a && b && reads && after);
  EXPECT_EQ(a->text, first + " ");
  EXPECT_LT(reads->x, b->x);
  EXPECT_LT(b->x, a->x);
  EXPECT_LT(a->x, after->x);
}

// A right-to-left paragraph's comma, a run of its own after the first two
// words, reads from its right end too: " ," stands between them and the
// next words, its comma against the word it follows (it was set ", ", the
// comma against the next word).
TEST(DocBidiLines, CommaOfRightToLeftParagraphStandsAgainstTheWordItFollows) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  OpenedDocument doc = OpenDocument(Folder() + "/bidi.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const HostPage drawn = DrawIntoEngine(doc.document, 1);
  V_FileHostClose(doc.document);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  const DrawnString *greeting = nullptr, *comma = nullptr, *rest = nullptr;
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  for (const DrawnString& s : strings) {
    if (s.text == "שלום לכולם") greeting = &s;
    else if (greeting && !comma && s.text.find(',') != std::string::npos) comma = &s;
    else if (s.text == "זהו דוח") rest = &s;
  }
  ASSERT_TRUE(greeting && comma && rest);
  EXPECT_EQ(comma->text, " ,");
  EXPECT_LT(rest->x, comma->x);
  EXPECT_LT(comma->x, greeting->x);
}

}  // namespace doc_bidi_lines_test
