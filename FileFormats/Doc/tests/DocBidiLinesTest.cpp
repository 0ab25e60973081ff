// Right-to-left words inside a left-to-right line of a DOC
// (scripts/fixtures/make_doc_bidi_fixtures.py): LibreOffice's DOC of a
// justified paragraph with a Hebrew phrase of two words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DocHostPages.h"
#include "DocMixedFolders.h"
#include "DocRewrite.h"
#include "VkInkCompare.h"
#include "VkScratch.h"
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

// rtl.doc of the third mixed set (make_word_mixed_documents3.py): Latin
// paragraphs, justified, around right-aligned Hebrew paragraphs whose runs
// are right to left (sprmCFBiDi) in a right-to-left paragraph.
std::string RtlDocument() {
  const std::string& folder = doc_mixed_folders::ThirdFolder();
  return folder.empty() ? std::string() : folder + "/rtl.doc";
}

// The nth (from 1) of LibreOffice's words that reads word, or none.
const PdfWord* NthPdfWord(const std::vector<PdfWord>& words, const std::string& word, int nth) {
  for (const PdfWord& w : words)
    if (w.text == Visual(word) && --nth == 0) return &w;
  return nullptr;
}

// The first column with ink in rows [top, bottom) met going from column
// from to column to (either way), or -1.
int InkColumn(const vk_ink::Grey& page, int top, int bottom, int from, int to) {
  const int step = from <= to ? 1 : -1;
  for (int x = from;; x += step) {
    if (x >= 0 && x < page.width)
      for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
        if (page.v[static_cast<size_t>(y) * page.width + x] < 128) return x;
    if (x == to) return -1;
  }
}

class RightToLeftPage : public ::testing::TestWithParam<int> {};

// Words of rtl.doc's first page stand where LibreOffice's do: the left ends
// of Latin words before and between the Hebrew paragraphs and the right
// end of the first word of each Hebrew paragraph, which starts at the
// right margin, at 96 and 200 dpi against pdftoppm's page of LibreOffice's
// PDF. The Hebrew paragraphs' other words are not compared: their text is
// set at the runs' Latin size (10 pt; LibreOffice takes the complex-script
// 11 pt), so their lines break elsewhere, and the Hebrew phrase of a Latin
// line is wider in LibreOffice's page.
TEST_P(RightToLeftPage, WordEndsStandAtLibreOfficesAtEachResolution) {
  const std::string path = RtlDocument();
  if (path.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const int dpi = GetParam();
  const std::string pdf = path.substr(0, path.size() - 4) + "-doc.pdf";
  struct Case {
    const char* word;
    int nth;
    bool rightEnd;  // compare the word's right end (else its left)
  };
  const Case cases[] = {
      {"committee", 1, false}, {"savings", 1, false}, {"reads", 1, false},
      {"שלום", 1, true},       {"שלום", 2, true},
  };
  ScopedDocument doc(path);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  vk_ink::Grey ours, theirs;
  ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, 1, dpi, &ours)) << V_FileHostLastError();
  const std::string stem = vk_scratch::ProcessDir() + "/rtl-" + std::to_string(dpi);
  ASSERT_TRUE(vk_ink::PdftoppmGreyPage(pdf, 1, dpi, stem, &theirs));
  // Ours is truncated to whole pixels, pdftoppm's rounded up.
  ASSERT_NEAR(ours.width, theirs.width, 1);
  const std::vector<PdfWord> boxes = LibreOfficeBoxes(pdf, 1);
  const double px = dpi / 72.0, tolerance = 1.5 * dpi / 96.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.word) + " " + std::to_string(c.nth) + " at " + std::to_string(dpi) + " dpi");
    const PdfWord* box = NthPdfWord(boxes, c.word, c.nth);
    ASSERT_NE(box, nullptr);
    const int top = static_cast<int>(box->yMin * px), bottom = static_cast<int>(box->yMax * px) + 1;
    // From a little outside the word's box inward: a space of 10 pt text
    // is 3 points, so the word beside it keeps out.
    const int outside = static_cast<int>(2 * tolerance) + 1;
    const int edge = static_cast<int>((c.rightEnd ? box->xMax : box->xMin) * px);
    const int from = c.rightEnd ? edge + outside : edge - outside;
    const int to = c.rightEnd ? edge - 4 * outside : edge + 4 * outside;
    const int want = InkColumn(theirs, top, bottom, from, to), got = InkColumn(ours, top, bottom, from, to);
    ASSERT_GE(want, 0);
    ASSERT_GE(got, 0);
    EXPECT_NEAR(got, want, tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RightToLeftPage, ::testing::Values(96, 200));

// Each line of the Hebrew paragraphs reads from its right end, as
// LibreOffice's does: the pieces drawn on it, in stored order, stand each
// left of the one before (a full stop or comma piece left of the words it
// follows), and the paragraph's first words read greeting, comma, sentence
// from the right on both pages.
TEST(DocBidiLines, RightToLeftParagraphLinesReadFromTheirRightEnd) {
  const std::string path = RtlDocument();
  if (path.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(DrawPage(path, 1, &drawn));
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  const auto hebrew = [](const std::string& t) {
    return t.find("\xD7") != std::string::npos || t == " ." || t == " ," || t == ".";
  };
  std::string dump;
  int lines = 0, pieces = 0;
  for (size_t k = 0; k < strings.size(); ++k) {
    const DrawnString& s = strings[k];
    dump += "'" + s.text + "' " + std::to_string(s.x) + "," + std::to_string(s.y) + "\n";
    if (!hebrew(s.text)) continue;
    // A Hebrew phrase inside a Latin line is not a right-to-left paragraph's.
    const bool latinLine = std::any_of(strings.begin(), strings.end(), [&](const DrawnString& o) {
      return std::fabs(o.y - s.y) < 2 && !hebrew(o.text) &&
             o.text.find_first_of("abcdefghijklmnopqrstuvwxyz") != std::string::npos;
    });
    if (latinLine) continue;
    const bool opensLine = k == 0 || std::fabs(strings[k - 1].y - s.y) >= 2;
    if (opensLine) {
      ++lines;
      continue;
    }
    ++pieces;
    EXPECT_LT(s.x, strings[k - 1].x) << "'" << s.text << "' after '" << strings[k - 1].text << "'";
  }
  EXPECT_EQ(lines, 5) << dump;  // two lines, then three: both paragraphs at 10 pt
  EXPECT_GE(pieces, 15) << dump;
  const DrawnString *greeting = nullptr, *comma = nullptr, *sentence = nullptr;
  for (const DrawnString& s : strings) {
    if (!greeting && s.text == "שלום לכולם") greeting = &s;
    else if (greeting && !comma && s.text == " ,") comma = &s;
    else if (comma && !sentence) sentence = &s;
  }
  ASSERT_TRUE(greeting && comma && sentence) << dump;
  EXPECT_EQ(sentence->text, "זהו דוח המשלוחים של הרבעון");
  EXPECT_LT(comma->x, greeting->x);
  EXPECT_LT(sentence->x, comma->x);
  const std::vector<PdfWord> theirs = LibreOfficeBoxes(path.substr(0, path.size() - 4) + "-doc.pdf", 1);
  const PdfWord *a = NthPdfWord(theirs, "שלום", 1), *b = PdfWordNear(theirs, "שלום", "לכולם"),
                *c = PdfWordNear(theirs, "שלום", "זהו");
  ASSERT_TRUE(a && b && c);
  EXPECT_LT(b->xMin, a->xMin);
  EXPECT_LT(c->xMin, b->xMin);
}

// Every run's bidi sprm at operand, and sprmCFBiDi turned into
// sprmCFComplexScripts where complex is set (same size), in the
// WordDocument stream's character property pages.
void SetRunBidi(Bytes& word, uint8_t operand, bool complex) {
  for (size_t at = 0; at + 2 < word.size(); ++at)
    if (word[at] == 0x5A && word[at + 1] == 0x08 && word[at + 2] == 0x01) {
      if (complex) word[at] = 0x82;
      word[at + 2] = operand;
    }
}

// The runs right to left marked complex script instead, their
// complex-script size (sprmCHpsBi, 11 pt) set to halfPoints.
void SetComplexSize(Bytes& word, uint16_t halfPoints) {
  SetRunBidi(word, 0x01, true);
  for (size_t at = 0; at + 3 < word.size(); ++at)
    if (word[at] == 0x61 && word[at + 1] == 0x4A && word[at + 2] == 0x16 && word[at + 3] == 0x00) {
      word[at + 2] = static_cast<uint8_t>(halfPoints & 0xFF);
      word[at + 3] = static_cast<uint8_t>(halfPoints >> 8);
    }
}

// Every UTF-16 Hebrew letter of the text, in runs of three or more, becomes
// an embedding, override or isolate opener, none closed.
void NestEmbeddings(Bytes& word) {
  const uint16_t openers[] = {0x202B, 0x202E, 0x2067, 0x202A, 0x202D};
  const auto letter = [&](size_t at) { return word[at + 1] == 0x05 && word[at] >= 0xD0 && word[at] <= 0xEA; };
  size_t n = 0;
  for (size_t at = 0; at + 5 < word.size(); ++at) {
    if (!(letter(at) && letter(at + 2) && letter(at + 4))) continue;
    for (; at + 1 < word.size() && letter(at); at += 2, ++n) {
      word[at] = static_cast<uint8_t>(openers[n % 5] & 0xFF);
      word[at + 1] = static_cast<uint8_t>(openers[n % 5] >> 8);
    }
  }
}

// The character property page run that holds a right-to-left comma, made
// empty: its start moved to the next run's (the bidi sprms then apply to
// no character).
void EmptyBidiRun(Bytes& word) {
  for (size_t page = 512; page + 512 <= word.size(); page += 512) {
    const uint8_t crun = word[page + 511];
    if (crun == 0 || 4 * (crun + 1) + crun > 511) continue;
    for (uint8_t i = 0; i + 1 < crun; ++i) {
      const size_t off = size_t{word[page + 4 * (crun + 1) + i]} * 2;
      if (!off || off + 4 > 511) continue;
      const uint8_t cb = word[page + off];
      // The comma run: sprmCFBiDi first, no font sprm (LibreOffice's).
      if (cb >= 3 && word[page + off + 1] == 0x5A && word[page + off + 2] == 0x08 &&
          !(cb > 3 && word[page + off + 4] == 0x4F)) {
        const uint32_t start = GetLe32(word, page + 4 * i), limit = GetLe32(word, page + 4 * (i + 1));
        if (limit - start == 4) {  // ", ": two UTF-16 units
          PutLe32(word, page + 4 * i, limit);
          return;
        }
      }
    }
  }
}

// A damaged rtl.doc still opens and draws its page: its Latin text stays.
TEST(DocBidiLines, DamagedBidiRunsEndCleanly) {
  const std::string path = RtlDocument();
  if (path.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  struct Case {
    const char* name;
    void (*damage)(Bytes& word);
  };
  const Case cases[] = {
      {"undamaged", nullptr},
      {"bidi sprm on an empty run", EmptyBidiRun},
      {"embeddings nested past the bidi bound", NestEmbeddings},
      {"bidi toggle inverting", [](Bytes& w) { SetRunBidi(w, 0x81, false); }},
      {"bidi toggle of no meaning", [](Bytes& w) { SetRunBidi(w, 0xFF, false); }},
      {"complex scripts at the largest size", [](Bytes& w) { SetComplexSize(w, 0x7FFF); }},
      {"complex scripts at a negative size", [](Bytes& w) { SetComplexSize(w, 0x8000); }},
      {"paragraph direction of no meaning",
       [](Bytes& w) {
         for (size_t at = 0; at + 2 < w.size(); ++at)
           if (w[at] == 0x41 && w[at + 1] == 0x24 && w[at + 2] == 0x01) w[at + 2] = 0xFF;
       }},
  };
  std::vector<SynthNode> streams;
  size_t word = 0, table = 0;
  ASSERT_TRUE(doc_rewrite::ReadStreams(path, &streams, &word, &table));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SynthNode> damaged = streams;
    if (c.damage) {
      c.damage(damaged[word].data);
      ASSERT_NE(damaged[word].data, streams[word].data) << "the damage found nothing to change";
    }
    const std::string out = TempPath("damaged-rtl.doc");
    doc_rewrite::WriteStreams(damaged, out);
    {
      ScopedDocument doc(out);
      ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
      EXPECT_GE(doc.pages, 1);
      // Text of the largest size takes a page a line, a few hundred here.
      EXPECT_LE(doc.pages, 1000);
      for (int32_t page = 1; page <= doc.pages && page <= 4; ++page) {
        const HostPage drawn = DrawIntoEngine(doc.document, page);
        ASSERT_EQ(drawn.status, VK_SUCCESS) << page << ": " << V_FileHostLastError();
        if (page == 1) { EXPECT_NE(drawn.text.find("committee"), std::string::npos); }
      }
    }
    std::remove(out.c_str());
  }
}

}  // namespace doc_bidi_lines_test

