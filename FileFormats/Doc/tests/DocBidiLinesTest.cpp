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
  for (const DrawnString& s : DrawnStrings(drawn.calls)) {
    if (s.text.find(second) != std::string::npos) b = &s;
    else if (s.text.find(first) != std::string::npos) a = &s;
    else if (s.text.find("reads") != std::string::npos) reads = &s;
    else if (!after && a && b && s.text.find("and") == 0) after = &s;
  }
  ASSERT_TRUE(a && b && reads && after);
  EXPECT_EQ(a->text, first + " ");
  EXPECT_LT(reads->x, b->x);
  EXPECT_LT(b->x, a->x);
  EXPECT_LT(a->x, after->x);
}

}  // namespace doc_bidi_lines_test
