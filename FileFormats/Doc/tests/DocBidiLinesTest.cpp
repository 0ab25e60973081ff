// Right-to-left words inside a left-to-right line of a DOC
// (scripts/fixtures/make_doc_bidi_fixtures.py): LibreOffice's DOC of a
// justified paragraph with a Hebrew phrase of two words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// The strings drawn on the fixture's first page.
void DrawnStringsOfPage1(std::vector<DrawnString>* strings) {
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(DrawPage(Folder() + "/bidi.doc", 1, &drawn));
  *strings = DrawnStrings(drawn.calls);
}

// The phrase reads from its right end: its second word stands left of its
// first, the space between them still between them (on a justified line
// each word is drawn apart; they were set in reading order, the space
// pushed to the phrase's left end and the words touching).
TEST(DocBidiLines, HebrewPhraseInLatinLineKeepsItsSpaceBetweenItsWords) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<DrawnString> strings;
  ASSERT_NO_FATAL_FAILURE(DrawnStringsOfPage1(&strings));
  const std::string first = "דוח", second = "המשלוחים";
  const DrawnString *a = nullptr, *b = nullptr, *reads = nullptr, *after = nullptr;
  for (const DrawnString& s : strings) {
    if (s.text == second) b = &s;
    else if (s.text.compare(0, first.size(), first) == 0) a = &s;
    else if (s.text.find("reads") != std::string::npos) reads = &s;
    else if (!after && a && b && s.text.find("and") == 0) after = &s;
    if (after) break;
  }
  ASSERT_TRUE(a && b && reads && after);
  EXPECT_EQ(a->text, first);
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
  std::vector<DrawnString> strings;
  ASSERT_NO_FATAL_FAILURE(DrawnStringsOfPage1(&strings));
  const DrawnString *greeting = nullptr, *comma = nullptr, *rest = nullptr;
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

// A word of the line that holds anchor: a drawn string that is the word
// once spaces and closing punctuation are taken off.
const DrawnString* DrawnWordNear(const std::vector<DrawnString>& strings, const std::string& anchor,
                                 const std::string& word) {
  const auto bare = [](std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == ',' || t.back() == '.' || t.back() == ';')) t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(0, 1);
    return t;
  };
  const DrawnString* line = nullptr;
  for (const DrawnString& s : strings)
    if (bare(s.text) == anchor || s.text.find(anchor + " ") == 0) line = line ? line : &s;
  if (!line) return nullptr;
  for (const DrawnString& s : strings)
    if (std::fabs(s.y - line->y) < 2 && bare(s.text) == word) return &s;
  return nullptr;
}

// LibreOffice's page draws the glyphs left to right: a Hebrew word's
// letters come reversed, its punctuation first.
std::string Visual(const std::string& word) {
  std::vector<std::string> letters;
  for (size_t i = 0; i < word.size();) {
    size_t n = 1;
    while (i + n < word.size() && (static_cast<unsigned char>(word[i + n]) & 0xC0) == 0x80) ++n;
    letters.push_back(word.substr(i, n));
    i += n;
  }
  if (static_cast<unsigned char>(word[0]) < 0x80) return word;
  std::string out;
  for (size_t k = letters.size(); k > 0; --k) out += letters[k - 1];
  return out;
}

const PdfWord* PdfWordNear(const std::vector<PdfWord>& words, const std::string& anchor, const std::string& word) {
  const auto bare = [](std::string t) {
    while (!t.empty() && (t.front() == ',' || t.front() == '.' || t.front() == ';')) t.erase(0, 1);
    while (!t.empty() && (t.back() == ',' || t.back() == '.' || t.back() == ';')) t.pop_back();
    return t;
  };
  const PdfWord* line = nullptr;
  for (const PdfWord& w : words)
    if (!line && bare(w.text) == Visual(anchor)) line = &w;
  if (!line) return nullptr;
  for (const PdfWord& w : words)
    if (std::fabs(w.yMin - line->yMin) < 2 && bare(w.text) == Visual(word)) return &w;
  return nullptr;
}

// Words of one line, left before right on LibreOffice's page of the DOC
// and on ours: Latin words inside Hebrew text keep the Hebrew words around
// them in stored order; a semicolon or a number between two Hebrew words
// joins their right-to-left order.
TEST(DocBidiLines, WordsOfMixedLinesStandInLibreOfficeOrder) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  struct Case {
    const char *anchor, *left, *right;
  };
  const Case cases[] = {
      {"opening", "דוח", "abc"},      {"opening", "abc", "המשלוחים"}, {"closing", "לכולם", "שלום"},
      {"closing", "סוף", "2024"},    {"closing", "2024", "זהו"},    {"ראשון", "שני", "ראשון"},
  };
  const std::vector<PdfWord> theirs = PdfWords(Folder() + "/bidi-doc-1.words");
  std::vector<DrawnString> ours;
  ASSERT_NO_FATAL_FAILURE(DrawnStringsOfPage1(&ours));
  std::string dump;
  for (const DrawnString& s : ours) dump += "'" + s.text + "' " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " before " + c.right);
    const PdfWord *a = PdfWordNear(theirs, c.anchor, c.left), *b = PdfWordNear(theirs, c.anchor, c.right);
    ASSERT_TRUE(a && b);
    ASSERT_LT(a->xMin, b->xMin);
    const DrawnString *x = DrawnWordNear(ours, c.anchor, c.left), *y = DrawnWordNear(ours, c.anchor, c.right);
    ASSERT_TRUE(x && y) << dump;
    EXPECT_LT(x->x, y->x) << dump;
  }
}

// A lone bracket in a right-to-left paragraph, a run of its own, is
// mirrored as a longer neutral run is.
TEST(DocBidiLines, LoneBracketOfRightToLeftParagraphIsMirrored) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<DrawnString> strings;
  ASSERT_NO_FATAL_FAILURE(DrawnStringsOfPage1(&strings));
  int32_t turned = 0, unturned = 0;
  for (const DrawnString& s : strings) {
    turned += s.text == ")";
    unturned += s.text == "(";
  }
  EXPECT_EQ(turned, 1);
  EXPECT_EQ(unturned, 0);
}

// An underlined Hebrew phrase on a justified Latin line: the space between
// its words, drawn apart at the phrase's left end, stands on its words'
// baseline, so its underline joins theirs (it was drawn a line lower).
TEST(DocBidiLines, UnderlinedPhraseSpaceStandsOnItsWordsLine) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<DrawnString> strings;
  ASSERT_NO_FATAL_FAILURE(DrawnStringsOfPage1(&strings));
  const DrawnString *reads = nullptr, *space = nullptr, *word = nullptr, *after = nullptr;
  std::string dump;
  for (const DrawnString& s : strings) {
    if (s.text.find("signed") != std::string::npos) reads = &s;
    if (!reads) continue;
    dump += "'" + s.text + "' " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
    if (s.text == " " && !space) space = &s;
    else if (s.text == "המשלוחים" || s.text == "שלום") word = &s;
    else if (s.text.find("and") == 0) after = &s;
    if (after) break;
  }
  ASSERT_TRUE(reads && space && word && after) << dump;
  EXPECT_NEAR(space->y, word->y, 0.5) << dump;
  EXPECT_NEAR(space->y, reads->y, 0.5) << dump;
  EXPECT_LT(reads->x, space->x) << dump;
  EXPECT_LT(space->x, after->x) << dump;
}

// The phrase ending a justified line, the line's last space after it: its
// words stand where LibreOffice's do, its first word rightmost, ending at
// the right margin with the pen after it (the trailing space is the line's,
// neither the phrase's nor a share of the justification).
TEST(DocBidiLines, PhraseEndingAJustifiedLineEndsAtTheRightMargin) {
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string first = "דוח", second = "המשלוחים";
  const double margin = 19 / 2.54 * 72;  // points: the 2 cm margin of an A4 page
  const std::vector<PdfWord> theirs = PdfWords(Folder() + "/bidi-doc-1.words");
  const PdfWord *report = PdfWordNear(theirs, "report", "report"), *a = PdfWordNear(theirs, "report", first),
                *b = PdfWordNear(theirs, "report", second);
  ASSERT_TRUE(report && a && b);
  ASSERT_LT(report->xMin, b->xMin);
  ASSERT_LT(b->xMin, a->xMin);
  ASSERT_NEAR(a->xMax, margin, 1.0);
  std::vector<DrawnString> ours;
  ASSERT_NO_FATAL_FAILURE(DrawnStringsOfPage1(&ours));
  std::string dump;
  for (const DrawnString& s : ours) dump += "'" + s.text + "' " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
  const DrawnString *line = DrawnWordNear(ours, "report", "The"), *x = DrawnWordNear(ours, "report", "report"),
                    *y = DrawnWordNear(ours, "report", second), *z = DrawnWordNear(ours, "report", first);
  ASSERT_TRUE(line && x && y && z) << dump;
  const DrawnString* pen = nullptr;  // the line's trailing space, drawn where the phrase ends
  for (const DrawnString& s : ours)
    if (!pen && s.text == " " && std::fabs(s.y - z->y) < 2 && s.x > z->x) pen = &s;
  ASSERT_TRUE(pen) << dump;
  const double scale = line->x / (2 / 2.54 * 72);  // our units per point: the line opens at the left margin
  EXPECT_NEAR(y->x / scale, b->xMin, 1.0) << dump;
  EXPECT_NEAR(z->x / scale, a->xMin, 1.0) << dump;
  EXPECT_NEAR(pen->x / scale, a->xMax, 1.0) << dump;
}

}  // namespace doc_bidi_lines_test
