// Documents of a fixture folder beside LibreOffice's pages of them: the
// page count and the words of each page, for the tests of documents from
// other writers.
#ifndef VK_DOCX_TESTS_PAGES_AND_WORDS_H
#define VK_DOCX_TESTS_PAGES_AND_WORDS_H

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DocxLoadFixture.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_pages_and_words {

// The words split at every character that is neither a letter nor a digit:
// a tab leader is a word of its own in our calls, glued to the words on
// both sides in LibreOffice's text.
inline std::vector<DocxTestWord> Letters(const std::vector<DocxTestWord>& words) {
  std::vector<DocxTestWord> out;
  for (const DocxTestWord& word : words) {
    DocxTestWord part = word;
    part.text.clear();
    for (const char c : word.text + " ") {
      if (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80)) {
        part.text += c;
      } else if (!part.text.empty()) {
        out.push_back(part);
        part.text.clear();
      }
    }
  }
  return out;
}

// The words of `a` that `b` lacks (as bags), for failure messages.
inline std::string Missing(const std::vector<DocxTestWord>& a, const std::vector<DocxTestWord>& b) {
  std::map<std::string, int> count;
  for (const DocxTestWord& w : b) ++count[w.text];
  std::string out;
  for (const DocxTestWord& w : a)
    if (count[w.text]-- <= 0) out += w.text + " ";
  return out;
}

// Each named document of dir has LibreOffice's page count and each page its
// words (letters and digits, F1 of at least 0.95), but for the documents
// whose count is still open (skipped whole) and the pages listed as open.
inline void ExpectPagesAndWordsAgree(const std::string& dir, const std::vector<const char*>& names,
                                     const std::set<std::string>& openCounts = {},
                                     const std::set<std::string>& openPages = {}) {
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string stem = dir + "/" + name;
    DocxTestLoadedFixture loaded(stem + ".docx");
    ASSERT_TRUE(loaded.Ok()) << loaded.status;
    const int32_t theirs = DocxTest_LibreOfficePageCount(stem);
    ASSERT_GT(theirs, 0);
    if (openCounts.count(name)) continue;
    EXPECT_EQ(loaded.context->pageCount, theirs);
    for (int32_t page = 1; page <= theirs && page <= loaded.context->pageCount; ++page) {
      if (openPages.count(std::string(name) + " " + std::to_string(page))) continue;
      const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, name, page);
      ASSERT_EQ(words.status, VK_SUCCESS) << "page " << page;
      const std::vector<DocxTestWord> ours = Letters(words.ours), lo = Letters(words.theirs);
      EXPECT_GE(DocxTest_WordsF1(ours, lo), 0.95)
          << "page " << page << "\nonly ours: " << Missing(ours, lo) << "\nonly LibreOffice's: " << Missing(lo, ours);
    }
  }
}

}  // namespace docx_pages_and_words

#endif
