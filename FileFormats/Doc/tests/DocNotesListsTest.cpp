// Footnote reference marks, list labels and the text after them through the plug-in, against
// LibreOffice's PDF of the same DOC (scripts/fixtures/make_doc_notes_lists_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocHostPages.h"
#include "DocLaidOutFile.h"
#include "VkScratch.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_notes_lists_test {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-notes-lists", "make_doc_notes_lists_fixtures.py", {"make_doc_pitch_fixtures.py"});
  return folder;
}

#define NEED_FIXTURES()                                                       \
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable"; \
  do {                                                                        \
  } while (0)

using namespace doc_laid_out_file;

OpenedDocument Open(const std::string& name) { return OpenDocument(Folder() + "/" + name + ".doc"); }

// The reference marks of the body stand raised as LibreOffice's: each
// digit's top as far from its word's top as in LibreOffice's PDF (within a
// point; on the baseline it would sit 3.7 points lower), the pages' words,
// and the labels of a list and of its restart under the next section as
// LibreOffice's.
TEST(DocNotesLists, ReferenceMarksAreRaisedAndLabelsAreLibreOffices) {
  NEED_FIXTURES();
  OpenedDocument doc = Open("notes");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t pages = std::atoi(Read(Folder() + "/notes.pages").c_str());
  EXPECT_EQ(doc.pages, pages);
  std::vector<double> theirs;
  std::istringstream in(Read(Folder() + "/notes-1.marks"));
  for (double top, bottom, wordTop, wordBottom; in >> top >> bottom >> wordTop >> wordBottom;)
    theirs.push_back(top - wordTop);
  ASSERT_EQ(theirs.size(), 3u);
  const HostPage first = DrawIntoEngine(doc.document, 1, kTwipDpi);
  ASSERT_EQ(first.status, VK_SUCCESS) << V_FileHostLastError();
  const std::vector<DrawnString> strings = DrawnStrings(first.calls);
  std::vector<double> ours;
  for (size_t k = 1; k < strings.size(); ++k) {
    const std::string& before = strings[k - 1].text;
    if (before.size() == 7 && before.compare(0, 6, "Marked") == 0 && strings[k].text == before.substr(6))
      ours.push_back((strings[k].y - strings[k - 1].y) * 72 / 150);  // layout pixels of 150 dpi
  }
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t k = 0; k < ours.size(); ++k) EXPECT_NEAR(ours[k], theirs[k], 1.0) << "mark " << k + 1;
  for (int32_t page = 1; page <= std::min(doc.pages, pages); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string base = Folder() + "/notes-" + std::to_string(page);
    const HostPage drawn = page == 1 ? first : DrawIntoEngine(doc.document, page);
    // pdftotext joins each mark to its word ("Marked11"): a few words apart.
    EXPECT_GE(F1(Words(drawn.text), Words(Read(base + ".txt"))), 0.94);
    // The list labels, top to bottom: LibreOffice's first words "N.", ours
    // the number drawn before its full stop.
    std::vector<std::string> theirLabels, ourLabels;
    std::istringstream lines(Read(base + ".lines"));
    for (std::string row; std::getline(lines, row);) {
      std::istringstream f(row);
      std::string top, bottom, word;
      if (f >> top >> bottom >> word && word.size() > 1 && word.back() == '.' &&
          word.find_first_not_of("0123456789") == word.size() - 1)
        theirLabels.push_back(word.substr(0, word.size() - 1));
    }
    const std::vector<DrawnString> drawnStrings = DrawnStrings(drawn.calls);
    for (size_t k = 0; k + 1 < drawnStrings.size(); ++k)
      if (!drawnStrings[k].text.empty() && drawnStrings[k].text.find_first_not_of("0123456789") == std::string::npos &&
          drawnStrings[k + 1].text == ".")
        ourLabels.push_back(drawnStrings[k].text);
    EXPECT_EQ(ourLabels, theirLabels);
    // The labels' numbers in the paragraph's face, as LibreOffice draws them
    // (the engine's default face before).
    std::string face;
    int labelsSeen = 0;
    for (size_t k = 0; k + 1 < drawn.calls.size(); ++k) {
      const std::string& call = drawn.calls[k];
      if (call.compare(0, 6, "font '") == 0) face = call.substr(6, call.find('\'', 6) - 6);
      size_t n = k + 1;
      while (n < drawn.calls.size() && drawn.calls[n].compare(0, 6, "text '") != 0) ++n;
      if (call.compare(0, 6, "text '") == 0 && std::isdigit(static_cast<unsigned char>(call[6])) &&
          n < drawn.calls.size() && drawn.calls[n].compare(0, 9, "text '.' ") == 0) {
        EXPECT_EQ(face, "Liberation Serif") << call;
        ++labelsSeen;
      }
    }
    EXPECT_EQ(labelsSeen, int(ourLabels.size()));
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

// Labels wider than their hanging indent ("1.1.a." before 0.6 cm) send the
// text on to the next default tab stop, where LibreOffice starts it (at the
// indent it would start 20 points left, under the label); the right-aligned
// paragraph after the list starts where LibreOffice's does.
TEST(DocNotesLists, TextAfterLabelsAndListsStartsWhereLibreOfficesDoes) {
  NEED_FIXTURES();
  OpenedDocument doc = Open("labels");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_EQ(doc.pages, std::atoi(Read(Folder() + "/labels.pages").c_str()));
  std::vector<double> theirs;
  std::istringstream lines(Read(Folder() + "/labels-1.lines"));
  for (std::string row; std::getline(lines, row);) {
    std::istringstream f(row);
    std::string top, bottom, word, left, right, chars, second;
    if (f >> top >> bottom >> word >> left >> right >> chars >> second && word.size() == 6 &&
        word.compare(0, 4, "1.1.") == 0)
      theirs.push_back(std::atof(second.c_str()));
  }
  ASSERT_EQ(theirs.size(), 3u);
  double alignedStart = 0;
  std::istringstream again(Read(Folder() + "/labels-1.lines"));
  for (std::string row; std::getline(again, row);) {
    std::istringstream f(row);
    std::string top, bottom, word, left;
    if (f >> top >> bottom >> word >> left && word == "Aligned") alignedStart = std::atof(left.c_str());
  }
  ASSERT_GT(alignedStart, 0);
  const HostPage drawn = DrawIntoEngine(doc.document, 1);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  std::vector<double> ours;
  for (const DrawnString& s : DrawnStrings(drawn.calls))
    if (s.text.compare(0, 4, "Deep") == 0) ours.push_back(s.x * 72 / 150);  // layout pixels of 150 dpi
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t k = 0; k < ours.size(); ++k) EXPECT_NEAR(ours[k], theirs[k], 2.0) << "item " << k + 1;
  // The right-aligned paragraph after the list aligns its first piece within
  // its own indents, not the last item's (0.6 cm, 17 points, further left).
  int32_t aligned = 0;
  for (const DrawnString& s : DrawnStrings(drawn.calls))
    if (s.text.compare(0, 7, "Aligned") == 0) {
      EXPECT_NEAR(s.x * 72 / 150, alignedStart, 2.0);
      ++aligned;
    }
  EXPECT_EQ(aligned, 1);
  EXPECT_GE(F1(Words(drawn.text), Words(Read(Folder() + "/labels-1.txt"))), 0.97);
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

// A footnote too tall for the rest of its page (notes.doc of
// make_word_mixed_documents2.py): the line that refers to it stays on the
// page with the note's first lines, and the note's rest opens the next
// page's notes, as LibreOffice sets it. The line used to move with the
// whole note, which pushed every later line a page on (word F1 0.71, SSIM
// 0.35 on page 2). Each page's words and picture against LibreOffice's
// PDF of the DOC.
TEST(DocNotesLists, LongFootnoteGoesOnAtTheNextPagesFoot) {
  const std::string folder = ScriptFixtures("vk-doc-mixed2", "make_word_mixed_documents2.py",
                                            {"make_word_mixed_documents.py", "docx_fixture_common.py"});
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string pdf = folder + "/notes-doc.pdf";
  ASSERT_EQ(std::atoi(Read(folder + "/notes-doc.pages").c_str()), 2);
  OpenedDocument doc = OpenDocument(folder + "/notes.doc");
  ASSERT_TRUE(doc.document);
  ASSERT_EQ(doc.pages, 2);
  const std::string scratch = vk_scratch::ProcessDir();
  const std::string theirs = scratch + "/notes-doc";
  ASSERT_EQ(std::system(("pdftoppm -q -r 96 -png '" + pdf + "' '" + theirs + "'").c_str()), 0);
  std::vector<std::string> pairs;
  std::string texts[2];
  for (int32_t page = 1; page <= 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    texts[page - 1] = drawn.text;
    std::string text;
    const std::string command = "pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + pdf + "' -";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
    EXPECT_GE(F1(Words(drawn.text), Words(text)), 0.95);
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(LoadPage(doc.document, page, nullptr, &bitmap), VK_SUCCESS);
    const std::string ours = scratch + "/ours-notes-doc-" + std::to_string(page) + ".ppm";
    ASSERT_TRUE(WritePpm(bitmap, ours));
    V_FreeBitmap(&bitmap);
    pairs.push_back(ours);
    pairs.push_back(theirs + "-" + std::to_string(page) + ".png");
  }
  const auto words = [](const std::string& text) {
    std::string out;
    std::istringstream in(text);
    for (std::string w; in >> w;) out += (out.empty() ? "" : " ") + w;
    return out;
  };
  const std::string first = words(texts[0]), second = words(texts[1]);
  const auto count = [](const std::string& text) { return std::count(text.begin(), text.end(), ' ') + 1; };
  // Page 1: the note's first lines after note 1, cut before the note's end.
  const size_t noteOne = first.find("Records before 1800 are incomplete.");
  ASSERT_NE(noteOne, std::string::npos);
  const std::string kept = first.substr(noteOne);
  EXPECT_NE(kept.find("The committee reviewed"), std::string::npos) << "the note begins on the page that refers to it";
  EXPECT_FALSE(kept.size() >= 14 && kept.compare(kept.size() - 14, 14, "rose slightly.") == 0) << kept;
  // Page 2: below the body's last words, the note's rest (LibreOffice's two
  // lines; ours break a few words apart), then the page's own note.
  const size_t body = second.find("agreed that delivery times.");
  const size_t own = second.find("See the parish register");
  ASSERT_NE(body, std::string::npos);
  ASSERT_NE(own, std::string::npos);
  ASSERT_LT(body, own);
  const size_t from = body + std::string("agreed that delivery times. ").size();
  const std::string rest = from < own ? second.substr(from, own - from) : std::string();
  EXPECT_GE(count(rest), 15) << rest;
  EXPECT_LE(count(rest), 60) << rest;
  EXPECT_NE(rest.find("costs rose slightly. 3"), std::string::npos) << rest;
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
  const std::vector<double> ssim = Similarities(pairs);
  ASSERT_EQ(ssim.size(), 2u);
  for (size_t k = 0; k < ssim.size(); ++k) EXPECT_GE(ssim[k], 0.85) << "page " << k + 1;
}

// Endnotes that do not fit below their line go on at the foot of the next
// page, as LibreOffice sets them: five long notes at the end of a full page
// keep the lines that fit there and carry the rest to a second page of
// notes only (overrun); a long note referred to near the page's foot gives
// way to the paragraph after it and goes on whole on the next page
// (giveway). The page count, each page's words and which page holds the
// words that tell the cases apart are LibreOffice's; the notes carried to
// overrun's second page stand as far down as LibreOffice's.
TEST(DocNotesLists, EndnotesThatDoNotFitGoOnOnTheNextPage) {
  NEED_FIXTURES();
  struct Case {
    const char* name;
    std::vector<const char*> words;
  } const cases[] = {{"overrun", {"Opening", "Closing", "Endnote1", "Endnote4", "Endnote5"}},
                     {"giveway", {"Opening", "Middle", "Closing", "Endnote1"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScopedDocument doc(Folder() + "/" + c.name + ".doc");
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    const int32_t pages = std::atoi(Read(Folder() + "/" + c.name + ".pages").c_str());
    ASSERT_EQ(pages, 2);
    EXPECT_EQ(doc.pages, pages);
    for (int32_t page = 1; page <= std::min(doc.pages, pages); ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const HostPage drawn = DrawIntoEngine(doc.document, page);
      ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
      const std::string base = Folder() + "/" + c.name + "-" + std::to_string(page);
      const std::string theirs = Read(base + ".txt");
      EXPECT_GE(F1(Words(drawn.text), Words(theirs)), 0.95);
      for (const char* word : c.words)
        EXPECT_EQ(drawn.text.find(word) != std::string::npos, theirs.find(word) != std::string::npos) << word;
      if (page == 2 && std::string(c.name) == "overrun") {
        // A third of the page stands empty above the carried notes.
        const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
        ASSERT_FALSE(strings.empty());
        const double top = std::atof(Read(base + ".lines").c_str());
        ASSERT_GT(top, 200);
        EXPECT_NEAR(strings.front().y * 72 / 150, top, 14.0);  // layout pixels of 150 dpi
      }
    }
  }
}

// Lines moved to the next page under a cut endnote (twice: widow control
// moves the line that refers to a second note) take their notes along:
// the second note stands once on page 2, as LibreOffice sets it, and the
// page's words are LibreOffice's.
TEST(DocNotesLists, NotesOfLinesMovedBelowACutNoteStandOnce) {
  NEED_FIXTURES();
  const ScopedDocument doc(Folder() + "/twice.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  ASSERT_GE(doc.pages, 2);
  const std::string theirs = Read(Folder() + "/twice-2.txt");
  const HostPage drawn = DrawIntoEngine(doc.document, 2);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  const auto times = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("Secondnote"); at != std::string::npos; at = text.find("Secondnote", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(times(theirs), 1u) << theirs;
  EXPECT_EQ(times(drawn.text), 1u) << drawn.text;
  EXPECT_GE(F1(Words(drawn.text), Words(theirs)), 0.95);
}

// A note whose one line is taller than the page never fits: each page it
// goes on to takes a line of it, so the pages end (LibreOffice's count
// within one) and every page draws.
TEST(DocNotesLists, ANoteThatNeverFitsEndsItsPages) {
  NEED_FIXTURES();
  const ScopedDocument doc(Folder() + "/tallnote.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t theirs = std::atoi(Read(Folder() + "/tallnote.pages").c_str());
  EXPECT_GE(doc.pages, 2);
  EXPECT_LE(doc.pages, theirs + 1);
  for (int32_t page = 1; page <= doc.pages; ++page)
    EXPECT_EQ(DrawIntoEngine(doc.document, page).status, VK_SUCCESS) << "page " << page;
}

// A document of footnotes, endnotes and raised and lowered spans, in the
// body and in the notes: its words are LibreOffice's, drawing its pages
// changes no byte of the layout, and each page's pixels are the same drawn
// first to last, or on a second load first from two threads at once, then
// last to first. (LibreOffice ends page 1 a few lines later, so the words
// are judged over the whole document.)
TEST(DocNotesLists, NotesAndScriptsDrawAlikeInAnyOrderAndThread) {
  NEED_FIXTURES();
  const int32_t pages = std::atoi(Read(Folder() + "/scripts.pages").c_str());
  ASSERT_GE(pages, 2);
  std::vector<DrawnLaidOutPage> drawn;
  EXPECT_EQ(DrawsAlike(Folder() + "/scripts.doc", &drawn), "");
  ASSERT_EQ(static_cast<int32_t>(drawn.size()), pages);
  std::string mine, theirs;
  for (int32_t page = 1; page <= pages; ++page) {
    mine += drawn[page - 1].text + " ";
    theirs += Read(Folder() + "/scripts-" + std::to_string(page) + ".txt") + " ";
  }
  // Raised and lowered pieces are strings of their own here and glued to
  // their word in pdftotext's text ("H2O"): words of three letters on.
  const auto longWords = [](const std::string& text) {
    std::multiset<std::string> words = Words(text);
    for (auto at = words.begin(); at != words.end();) at = at->size() < 3 ? words.erase(at) : std::next(at);
    return words;
  };
  EXPECT_GE(F1(longWords(mine), longWords(theirs)), 0.98) << mine;
}

// The notes' own words (FootN, EndN) of a page's text, sorted: LibreOffice
// sets a page's endnotes after its footnotes.
std::vector<std::string> NoteWords(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // pdftotext joins the note's number to its first word ("12Foot12").
  for (std::string w; in >> w;) {
    size_t at = w.find("Foot"), digits = 4;
    if (at == std::string::npos) at = w.find("End"), digits = 3;
    if (at == std::string::npos || at + digits >= w.size() || !std::isdigit(static_cast<unsigned char>(w[at + digits])))
      continue;
    size_t end = at + digits;
    while (end < w.size() && std::isdigit(static_cast<unsigned char>(w[end]))) ++end;
    out.push_back(w.substr(at, end - at));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// 2,000 footnotes and ten endnotes over more than a hundred pages: the page
// count is LibreOffice's and every page holds the notes LibreOffice's does.
TEST(DocNotesLists, ManyNotesLandOnLibreOfficesPages) {
  NEED_FIXTURES();
  const ScopedDocument doc(Folder() + "/manynotes.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t pages = std::atoi(Read(Folder() + "/manynotes.pages").c_str());
  ASSERT_GT(pages, 90);
  EXPECT_EQ(doc.pages, pages);
  for (int32_t page = 1; page <= std::min(doc.pages, pages); ++page) {
    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<std::string> theirs = NoteWords(Read(Folder() + "/manynotes-" + std::to_string(page) + ".txt"));
    EXPECT_EQ(NoteWords(drawn.text), theirs) << "page " << page;
  }
}

}  // namespace doc_notes_lists_test
