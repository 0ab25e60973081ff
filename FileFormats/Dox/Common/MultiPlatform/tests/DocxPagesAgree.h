// Our pages of a folder's documents beside LibreOffice's: page counts and
// the words of every page, each document loaded once.
#ifndef VK_DOCX_TESTS_PAGES_AGREE_H
#define VK_DOCX_TESTS_PAGES_AGREE_H

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DocxPageRender.h"
#include "DocxTestSupport.h"
#include "SymbolFaceCodes.h"
#include "vkstatus.h"

// The words split at every character that is neither a letter nor a digit:
// a tab leader is a word of its own in our calls, glued to the words on
// both sides in LibreOffice's text.
inline std::vector<DocxTestWord> DocxTest_LetterWords(const std::vector<DocxTestWord>& words) {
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

// The words without a letter of the Hebrew script (U+0590-U+05FF,
// U+FB1D-U+FB4F): LibreOffice's PDF text gives those in visual order, each
// reversed, so a page's other words are compared without them.
inline std::vector<DocxTestWord> DocxTest_WithoutHebrewWords(const std::vector<DocxTestWord>& words) {
  std::vector<DocxTestWord> out;
  for (const DocxTestWord& word : words) {
    bool hebrew = false;
    const std::string& t = word.text;
    for (size_t i = 0; i < t.size() && !hebrew; ++i) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      if ((c == 0xD6 || c == 0xD7) && i + 1 < t.size()) {
        const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(t[i + 1]) & 0x3Fu);
        hebrew = code >= 0x590;
      } else if (c == 0xEF && i + 2 < t.size()) {
        const unsigned code = ((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(t[i + 1]) & 0x3Fu) << 6) |
                              (static_cast<unsigned char>(t[i + 2]) & 0x3Fu);
        hebrew = code >= 0xFB1D && code <= 0xFB4F;
      }
    }
    if (!hebrew) out.push_back(word);
  }
  return out;
}

// LibreOffice's PDF text gives a bullet of a missing Symbol or Wingdings
// face back as its private-use code (U+F0xx), though it draws the character
// the code stands for, as we do: such a one-character word becomes that
// character (Wingdings' first, as Word's bullets mostly are).
inline std::vector<DocxTestWord> DocxTest_ShownSymbolWords(const std::vector<DocxTestWord>& words) {
  std::vector<DocxTestWord> out = words;
  for (DocxTestWord& word : out) {
    const std::string& t = word.text;
    if (t.size() != 3 || static_cast<unsigned char>(t[0]) != 0xEF) continue;
    const uint32_t code = ((static_cast<unsigned char>(t[1]) & 0x3Fu) << 6) | (static_cast<unsigned char>(t[2]) & 0x3Fu) |
                          0xF000u;
    uint32_t shown = SymbolFace_BulletCodePoint(code, kSymbolFaceWingdings);
    if (!shown) shown = SymbolFace_BulletCodePoint(code, kSymbolFaceSymbol);
    if (!shown) continue;
    std::string utf8;
    if (shown < 0x800) {
      utf8 += static_cast<char>(0xC0 | (shown >> 6));
    } else {
      utf8 += static_cast<char>(0xE0 | (shown >> 12));
      utf8 += static_cast<char>(0x80 | ((shown >> 6) & 0x3F));
    }
    utf8 += static_cast<char>(0x80 | (shown & 0x3F));
    word.text = utf8;
  }
  return out;
}

// The words of `a` that `b` lacks (as bags), for failure messages.
inline std::string DocxTest_MissingWords(const std::vector<DocxTestWord>& a, const std::vector<DocxTestWord>& b) {
  std::map<std::string, int> count;
  for (const DocxTestWord& w : b) ++count[w.text];
  std::string out;
  for (const DocxTestWord& w : a)
    if (count[w.text]-- <= 0) out += w.text + " ";
  return out;
}

// How a page's words are judged: the least F1, and whether the words are
// first split into their letters and digits (DocxTest_LetterWords).
struct DocxTestWordsJudge {
  double minF1;
  bool lettersOnly;
};

// Each named DIR/NAME.docx has LibreOffice's page count and each page its
// words, but for the documents whose count is still open (skipped whole)
// and the pages listed as open ("NAME PAGE"; drawn all the same, their
// words not compared); on the pages of hebrewPages ("NAME PAGE") the words
// but the Hebrew-script ones. Every document is loaded once and its pages
// rendered from that load.
inline void DocxTest_ExpectPagesAndWordsAgree(const std::string& dir, const std::vector<const char*>& names,
                                              const DocxTestWordsJudge& judge,
                                              const std::set<std::string>& openCounts = {},
                                              const std::set<std::string>& openPages = {},
                                              const std::set<std::string>& hebrewPages = {}) {
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string stem = dir + "/" + name;
    int loaded = VK_ERR_FILE_READ;
    const std::unique_ptr<DocxLoadContext, void (*)(DocxLoadContext*)> context(
        DocxTest_LoadForRenders(stem + ".docx", &loaded), [](DocxLoadContext* c) { DocxLoadContext::Release(c); });
    ASSERT_TRUE(context) << "the load failed: status " << loaded;
    const int32_t theirs = DocxTest_LibreOfficePageCount(stem);
    ASSERT_GT(theirs, 0);
    if (openCounts.count(name)) continue;
    EXPECT_EQ(context->pageCount, theirs);
    for (int32_t page = 1; page <= theirs && page <= context->pageCount; ++page) {
      const std::string key = std::string(name) + " " + std::to_string(page);
      const DocxTestPageRender render = DocxTest_RenderPage(stem + ".docx", context.get(), page);
      ASSERT_EQ(render.status, VK_SUCCESS) << "page " << page;
      if (openPages.count(key)) continue;
      std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls);
      std::vector<DocxTestWord> lo = DocxTest_ShownSymbolWords(DocxTest_PdfPageWords(stem + ".pdf", page));
      if (hebrewPages.count(key)) {
        ours = DocxTest_WithoutHebrewWords(ours);
        lo = DocxTest_WithoutHebrewWords(lo);
      }
      if (judge.lettersOnly) {
        ours = DocxTest_LetterWords(ours);
        lo = DocxTest_LetterWords(lo);
      }
      EXPECT_GE(DocxTest_WordsF1(ours, lo), judge.minF1)
          << "page " << page << "\nonly ours: " << DocxTest_MissingWords(ours, lo)
          << "\nonly LibreOffice's: " << DocxTest_MissingWords(lo, ours);
    }
  }
}

#endif
