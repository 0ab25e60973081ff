// Ordinary documents that mix features (make_doc_mixed_fixtures.py:
// LibreOffice's DOC of flat ODT texts) through the file host, beside
// LibreOffice's view of each DOC: page counts and each page's words
// against pdftotext; and the ink of pages against pdftoppm's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocLoad.h"
#include "DocFixtures.h"
#include "DocHostPages.h"
#include "DocLaidOutFile.h"
#include "DocMixedFolders.h"
#include "DocRewrite.h"
#include "VkEastAsianLines.h"
#include "VkScratch.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_mixed_documents_test {

using namespace doc_host_pages;
using namespace doc_mixed_folders;

// LibreOffice's text of one page of its PDF.
std::string TheirText(const std::string& name, int32_t page, const std::string& folder = Folder()) {
  return CommandOutput("pdftotext -q -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + folder + "/" +
                       name + "-doc.pdf' - 2>/dev/null");
}

// Each named document of a folder has LibreOffice's page count and each of
// its pages LibreOffice's words, but for the pages listed as open (drawn
// all the same, their words not compared).
void ExpectPagesAndWordsAgree(const std::string& folder, const std::vector<const char*>& names,
                              const std::set<std::string>& open) {
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string stem = folder + "/" + name;
    const int32_t theirs = std::atoi(Read(stem + "-doc.pages").c_str());
    ASSERT_GT(theirs, 0);
    OpenedDocument opened = OpenDocument(stem + ".doc");
    ASSERT_TRUE(opened.document);
    EXPECT_EQ(opened.pages, theirs);
    for (int32_t page = 1; page <= theirs && page <= opened.pages; ++page) {
      const HostPage drawn = DrawIntoEngine(opened.document, page);
      EXPECT_EQ(drawn.status, VK_SUCCESS) << "page " << page;
      if (drawn.status != VK_SUCCESS || open.count(std::string(name) + " " + std::to_string(page))) continue;
      EXPECT_GE(F1(Words(drawn.text), Words(TheirText(name, page, folder))), 0.97) << "page " << page;
    }
    V_FileHostClose(opened.document);
  }
}

// The note characters laid out while the file is read and every page laid
// out, in this process (the host's plug-in keeps its own count); *stray
// counts the note records on characters outside the main story.
int64_t NoteLayoutWork(const std::string& path, int64_t* stray, int16_t* endnoteFormat = nullptr) {
  *stray = 0;
  const int64_t before = CpsProp_NoteLayoutChars();
  const doc_laid_out_file::LaidOutFile file(path);
  if (!file.layout) return -1;
  if (endnoteFormat) *endnoteFormat = file.layout->endnoteFormat;
  for (int k = 0; k < kDocStoryCount; ++k) {
    const DocStory& story = file.layout->stories[k];
    for (int32_t i = 0; k != kDocStoryMain && story.chars && i < story.charCount; ++i)
      if (story.chars[i].kind == kDocCharNoteReference && DocChar_Extra(story.chars[i]).note) ++*stray;
  }
  return CpsProp_NoteLayoutChars() - before;
}

// Each page's own notes and what it shows of notes carried over, as a
// laid-out document keeps them: one line per page.
std::vector<std::string> NotePlaces(const std::string& path, bool pageByPage) {
  std::vector<std::string> out;
  const doc_laid_out_file::LaidOutFile file(path, pageByPage ? 0 : 1);
  DocLayout* layout = file.layout;
  if (!layout) return out;
  int32_t status = file.status;
  // Later pages as a host asks for them: each request resumes from the
  // last page record.
  for (int32_t page = 2; status == VK_SUCCESS && pageByPage && !DocLayout_IsComplete(layout) && page < 100; ++page) {
    DocReader more;
    more.layout = layout;
    status = CpsProp_Paginate(&more, &layout->stories[kDocStoryMain], 1, page);
    CpsProp_FreeExclusions(&more);
    CpsProp_FreeRowCache(&more);
    CpsProp_FreeGlyphCache(&more);
  }
  if (status == VK_SUCCESS && layout->pages)
    for (int32_t page = 1; page <= layout->pageCount; ++page) {
      const DocPageRecord& p = layout->pages[page - 1];
      std::string line = std::to_string(p.firstChar) + ".." + std::to_string(p.lastChar) + " cut " +
                         std::to_string(p.noteCut) + "@" + std::to_string(p.noteCutChar) + " " +
                         std::to_string(static_cast<int64_t>(p.noteCutHeight * 100));
      if (layout->notePieces)
        for (const DocNotePiece& piece : layout->notePieces->pieces)
          if (piece.page == page)
            line += " carried " + std::to_string(piece.first) + ".." + std::to_string(piece.limit) + " " +
                    std::to_string(static_cast<int64_t>(piece.height * 100));
      out.push_back(line);
    }
  return out;
}

// The tops of the first drawn string and of LibreOffice's first PDF word
// starting with a word on one page (pixels at 150 dpi; -1: none).
struct WordTops {
  std::vector<doc_host_pages::DrawnString> drawn;
  std::vector<doc_host_pages::PdfWord> boxes;
  WordTops(const doc_host_pages::HostPage& page, const std::string& pdf, int32_t number)
      : drawn(doc_host_pages::DrawnStrings(page.calls)), boxes(doc_host_pages::LibreOfficeBoxes(pdf, number)) {}
  double Ours(const std::string& word) const {
    for (const doc_host_pages::DrawnString& s : drawn)
      if (s.text.compare(0, word.size(), word) == 0) return s.y;
    return -1.0;
  }
  double Theirs(const std::string& word) const {
    for (const doc_host_pages::PdfWord& w : boxes)
      if (w.text.compare(0, word.size(), word) == 0) return w.yMin * 150 / 72;
    return -1.0;
  }
  // Each word's drop below the anchor word, ours against LibreOffice's, within tolerance pixels.
  void ExpectDropsAsLibreOffice(const std::string& anchor, std::initializer_list<const char*> words,
                                double tolerance) const {
    const double top = Ours(anchor), theirTop = Theirs(anchor);
    ASSERT_GT(top, 0) << anchor;
    ASSERT_GT(theirTop, 0) << anchor;
    for (const char* word : words) {
      SCOPED_TRACE(word);
      ASSERT_GT(Ours(word), 0);
      ASSERT_GT(Theirs(word), 0);
      EXPECT_NEAR(Ours(word) - top, Theirs(word) - theirTop, tolerance);
    }
  }
};

}  // namespace doc_mixed_documents_test

namespace mixed_doc = doc_mixed_documents_test;

// Every document has LibreOffice's page count and every page its words.
TEST(DocMixedDocuments, PageCountsAndWordsAgree) {
  if (mixed_doc::Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  // Still open: the report's "Steps taken" paragraph, on page 3 where
  // LibreOffice ends page 2 with it (pages 3 and 4 shift); its
  // letter-spaced title, drawn a character a call (page 1).
  mixed_doc::ExpectPagesAndWordsAgree(
      mixed_doc::Folder(),
      {"report", "letter", "landscape", "booklet", "newsletter", "form", "fonts", "leaders", "spacing", "indents"},
      {"report 1", "report 3", "report 4"});
}

namespace doc_mixed_documents_test {

// A page's pixels from a binary PPM.
struct Pixels {
  int32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

Pixels ReadPpm(const std::string& path) {
  Pixels out;
  const std::string bytes = doc_host_pages::Read(path);
  int32_t width = 0, height = 0, top = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &width, &height, &top, &used) != 3 || width <= 0 || height <= 0 ||
      width > 20000 || height > 20000)
    return out;
  const size_t size = static_cast<size_t>(width) * height * 3;
  if (bytes.size() < used + 1 + size) return out;
  out.width = width;
  out.height = height;
  out.rgb.assign(bytes.begin() + used + 1, bytes.begin() + used + 1 + size);
  return out;
}

// Our page of the DOC file as the file host draws it (96 dpi by default),
// through a PPM in the scratch folder; empty when it cannot be drawn.
Pixels OurPage(const std::string& path, int32_t page, int dpi = 96) {
  doc_host_pages::OpenedDocument opened = doc_host_pages::OpenDocument(path);
  if (!opened.document) return {};
  BITMAPHANDLE bitmap{};
  const int status = doc_host_pages::LoadPage(opened.document, page, nullptr, &bitmap, dpi);
  V_FileHostClose(opened.document);
  if (status != VK_SUCCESS) return {};
  const std::string ppm = vk_scratch::ProcessDir() + "/mixed-page.ppm";
  const bool written = doc_host_pages::WritePpm(bitmap, ppm);
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  if (!written) return {};
  Pixels out = ReadPpm(ppm);
  unlink(ppm.c_str());
  return out;
}

// The page's dark pixels (text) and the mean x of its coloured ones (the
// pictures: chart bars, not black text).
struct Ink {
  int64_t dark = 0;
  double colouredX = -1;
};

Ink InkOf(const Pixels& page) {
  Ink ink;
  double sum = 0;
  int64_t coloured = 0;
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
      const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
      if (hi < 100) ++ink.dark;
      if (hi - lo > 60) {
        sum += x;
        ++coloured;
      }
    }
  if (coloured > 0) ink.colouredX = sum / coloured;
  return ink;
}

}  // namespace doc_mixed_documents_test

// Pages inked as LibreOffice inks the same DOC at 96 dpi (NAME-doc-N.ppm;
// NAME-N.ppm is its page of the DOCX): automatic-colour text
// after a dark shaded masthead stays dark (white, the newsletter's columns
// were blank), and the pictures of centred paragraphs stand centred (at
// the margin they stood a column's margin to the left).
TEST(DocMixedDocuments, TextAndPicturesInkedAsLibreOffices) {
  if (mixed_doc::Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::pair<const char*, int32_t> pages[] = {{"newsletter", 1}, {"report", 2}, {"report", 3}};
  for (const auto& [name, page] : pages) {
    SCOPED_TRACE(std::string(name) + " page " + std::to_string(page));
    const std::string stem = mixed_doc::Folder() + "/" + name;
    const mixed_doc::Pixels oursPage = mixed_doc::OurPage(stem + ".doc", page);
    const mixed_doc::Pixels theirsPage = mixed_doc::ReadPpm(stem + "-doc-" + std::to_string(page) + ".ppm");
    ASSERT_GT(oursPage.width, 0);
    ASSERT_GT(theirsPage.width, 0);
    const mixed_doc::Ink ours = mixed_doc::InkOf(oursPage);
    const mixed_doc::Ink theirs = mixed_doc::InkOf(theirsPage);
    ASSERT_GT(theirs.dark, 0);
    const double ratio = static_cast<double>(ours.dark) / static_cast<double>(theirs.dark);
    EXPECT_GT(ratio, 0.8);
    EXPECT_LT(ratio, 1.25);
    ASSERT_GE(theirs.colouredX, 0);
    EXPECT_NEAR(ours.colouredX, theirs.colouredX, 12);
  }
}

// A right tab at the line's end takes the text after it to the end
// exactly: contents lines keep their two-digit page numbers, and "Right"
// its line, where rounding wrapped them to a line of their own.
TEST(DocMixedDocuments, RightTabAtTheLineEndKeepsItsText) {
  if (mixed_doc::Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(mixed_doc::Folder() + "/leaders.doc", 1, &drawn));
  const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(drawn.calls);
  const auto top = [&](const std::string& text) {
    for (const doc_host_pages::DrawnString& s : strings)
      if (s.text.find(text) != std::string::npos) return s.y;
    return -1000.0;
  };
  const std::pair<const char*, const char*> lines[] = {
      {"Loading the van", "12"}, {"Routes", "18"}, {"Paperwork", "25"}, {"Index", "31"}, {"Centre", "Right"}};
  for (const auto& [before, after] : lines) {
    SCOPED_TRACE(after);
    const double a = top(before), b = top(after);
    ASSERT_GT(a, -1000);
    ASSERT_GT(b, -1000);
    EXPECT_NEAR(a, b, 3);
  }
}

// Every document of the second set has LibreOffice's page count and every
// page its words, but for the pages listed as open.
TEST(DocMixedDocuments, SecondSetPageCountsAndWordsAgree) {
  const std::string& folder = mixed_doc::SecondFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  // Still open: the outline's last item on page 1, which LibreOffice moves
  // whole to page 2; the contents lines, whose underlined tabs draw underscores (a word
  // each) where LibreOffice draws dots; the minutes' page (0.96), whose
  // pictures agree but whose drawn strings do not join as words: small
  // capitals drawn in stretches of two sizes ("P" "RESENT"), condensed
  // letters drawn one a call, a raised "rd" apart from its "3".
  mixed_doc::ExpectPagesAndWordsAgree(
      folder,
      {"pamphlet", "bordered", "legal", "a3wide", "longtable", "outline", "notes", "columns3", "contents", "charfmt"},
      {"outline 2", "contents 1", "charfmt 1"});
}

// Every document of the third set has LibreOffice's page count and every
// page its words, but for the pages listed as open.
TEST(DocMixedDocuments, ThirdSetPageCountsAndWordsAgree) {
  const std::string& folder = mixed_doc::ThirdFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  // Still open: the Hebrew page, whose words LibreOffice's PDF text gives
  // in visual order (each word reversed); the A5 appendix's second page,
  // which starts a line later than LibreOffice's: the heading that opens the
  // A5 section's first page takes no space before at the page's top (only a
  // page-break-before paragraph keeps it there), LibreOffice keeps it, so
  // our first A5 page holds one line more. The lines break alike.
  mixed_doc::ExpectPagesAndWordsAgree(
      folder,
      {"frames", "figures", "nested", "spacing2", "keeps", "pagesizes", "prices", "biblio", "rtl", "comments"},
      {"rtl 1", "pagesizes 5"});
}

namespace doc_mixed_documents_test {

// The "Page N of M" of a page's text as {N, M}; {-1, -1} without one.
std::pair<int, int> PageOf(const std::string& text) {
  std::vector<std::string> words;
  for (size_t at = 0; at < text.size();) {
    const size_t start = text.find_first_not_of(" \t\r\n\f", at);
    if (start == std::string::npos) break;
    const size_t end = text.find_first_of(" \t\r\n\f", start);
    words.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    at = end == std::string::npos ? text.size() : end;
  }
  for (size_t k = 0; k + 3 < words.size(); ++k)
    if (words[k] == "Page" && words[k + 2] == "of" && std::isdigit(static_cast<unsigned char>(words[k + 1][0])) &&
        std::isdigit(static_cast<unsigned char>(words[k + 3][0])))
      return {std::atoi(words[k + 1].c_str()), std::atoi(words[k + 3].c_str())};
  return {-1, -1};
}

}  // namespace doc_mixed_documents_test

// The footers' page count (NUMPAGES) is the count of pages drawn, on every
// page of the document of three page sizes, and each page's number (PAGE,
// restarted at 1 by its A5 section) is LibreOffice's. LibreOffice's own
// count is one more: it counts the blank page it leaves unprinted before the
// A5 section, whose number 1 is odd on what would be an even page (the
// file's stored result says 6 too).
TEST(DocMixedDocuments, PageCountFieldCountsThePagesDrawn) {
  const std::string& folder = mixed_doc::ThirdFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const doc_host_pages::ScopedDocument opened(folder + "/pagesizes.doc");
  ASSERT_TRUE(opened.document);
  const int32_t theirs = std::atoi(doc_host_pages::Read(folder + "/pagesizes-doc.pages").c_str());
  ASSERT_EQ(opened.pages, theirs);
  for (int32_t page = 1; page <= opened.pages; ++page) {
    SCOPED_TRACE(page);
    const doc_host_pages::HostPage drawn = doc_host_pages::DrawIntoEngine(opened.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::pair<int, int> ours = mixed_doc::PageOf(drawn.text);
    const std::pair<int, int> lo = mixed_doc::PageOf(mixed_doc::TheirText("pagesizes", page, folder));
    ASSERT_GT(lo.first, 0) << "LibreOffice's footer";
    EXPECT_EQ(ours.first, lo.first);
    EXPECT_EQ(ours.second, opened.pages);
    EXPECT_EQ(lo.second, opened.pages + 1);
  }
}

// A chain of keep-with-next steps that meets the page's end goes whole to
// the next page, as LibreOffice sets it: the second step was split there,
// its first line and the first step left on page 1.
TEST(DocMixedDocuments, KeepWithNextChainMovesWhole) {
  const std::string& folder = mixed_doc::ThirdFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::OpenedDocument opened = doc_host_pages::OpenDocument(folder + "/keeps.doc");
  ASSERT_TRUE(opened.document);
  const doc_host_pages::HostPage first = doc_host_pages::DrawIntoEngine(opened.document, 1);
  const doc_host_pages::HostPage second = doc_host_pages::DrawIntoEngine(opened.document, 2);
  V_FileHostClose(opened.document);
  ASSERT_EQ(first.status, VK_SUCCESS);
  ASSERT_EQ(second.status, VK_SUCCESS);
  EXPECT_EQ(first.text.find("Step"), std::string::npos);
  // Page 2 opens with the first step.
  const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(second.calls);
  ASSERT_GE(strings.size(), 2u);
  const auto top = std::min_element(strings.begin(), strings.end(),
                                    [](const auto& a, const auto& b) { return a.y < b.y; });
  const double topY = top->y;
  std::vector<doc_host_pages::DrawnString> firstLine;
  for (const doc_host_pages::DrawnString& s : strings)
    if (std::fabs(s.y - topY) < 2) firstLine.push_back(s);
  std::sort(firstLine.begin(), firstLine.end(), [](const auto& a, const auto& b) { return a.x < b.x; });
  ASSERT_GE(firstLine.size(), 2u);
  EXPECT_EQ(firstLine[0].text.compare(0, 4, "Step"), 0) << firstLine[0].text;
  EXPECT_EQ(firstLine[1].text.compare(0, 2, "1."), 0) << firstLine[1].text;
}

// An underlined tab's underscores keep about the run's size: the contents
// lines (hyperlinks, underlined) drew theirs grown four times, thick bars
// standing under the lines below. At 96 dpi no three rows running are each
// inked across more than a third of the page.
TEST(DocMixedDocuments, UnderlinedLeaderKeepsItsSize) {
  const std::string& folder = mixed_doc::SecondFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::OpenedDocument opened = doc_host_pages::OpenDocument(folder + "/contents.doc");
  ASSERT_TRUE(opened.document);
  BITMAPHANDLE bitmap{};
  const int status = doc_host_pages::LoadPage(opened.document, 1, nullptr, &bitmap);
  V_FileHostClose(opened.document);
  ASSERT_EQ(status, VK_SUCCESS);
  EXPECT_GT(bitmap.Width, 0);
  // The page's rows read straight from the bitmap (three bytes a pixel; the
  // order of the channels does not matter to the darkest-channel test).
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  int32_t run = 0, longest = 0, inkedRows = 0;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    int32_t ink = 0;
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      const uint8_t* p = &row[static_cast<size_t>(x) * 3];
      ink += std::max({p[0], p[1], p[2]}) < 160;
    }
    const bool bar = ink * 3 > bitmap.Width;
    inkedRows += bar;
    run = bar ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  EXPECT_GT(inkedRows, 0);  // the underscores are there
  EXPECT_LT(longest, 3);
}

// A highlighted span of a justified line stands unbroken: the room the
// justification gives each of its spaces takes the highlight too (the
// minutes, whose highlighted spans are justified). At 96 dpi the yellow of
// each line, its rows grouped by their yellow's extent, leaves no column
// between its ends without yellow.
TEST(DocMixedDocuments, JustifiedHighlightStandsUnbroken) {
  const std::string& folder = mixed_doc::SecondFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::OpenedDocument opened = doc_host_pages::OpenDocument(folder + "/charfmt.doc");
  ASSERT_TRUE(opened.document);
  BITMAPHANDLE bitmap{};
  const int status = doc_host_pages::LoadPage(opened.document, 1, nullptr, &bitmap);
  V_FileHostClose(opened.document);
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_GT(bitmap.Width, 0);
  // Yellow whichever order the channels come in: the middle and one end
  // high, the other end low (the green highlight has both ends low).
  const auto yellow = [](const uint8_t* p) {
    return p[1] > 180 && ((p[0] > 180 && p[2] < 120) || (p[2] > 180 && p[0] < 120));
  };
  struct Line {
    int32_t left, right;
    std::vector<bool> inked;  // a column with yellow in any of the line's rows
  };
  std::vector<Line> lines;
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  bool previousYellow = false;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    std::vector<bool> inked(static_cast<size_t>(bitmap.Width));
    int32_t left = -1, right = -1;
    for (int32_t x = 0; x < bitmap.Width; ++x) {
      if (!yellow(&row[static_cast<size_t>(x) * 3])) continue;
      inked[static_cast<size_t>(x)] = true;
      if (left < 0) left = x;
      right = x;
    }
    const bool any = left >= 0;
    // A row continues the line above when its yellow spans about the same
    // columns (a glyph at an end covers a few); a span running on to the
    // next line starts a line of its own there.
    const bool same = previousYellow && std::abs(left - lines.back().left) <= 20 &&
                      std::abs(right - lines.back().right) <= 20;
    if (any && same) {
      for (size_t x = 0; x < inked.size(); ++x) lines.back().inked[x] = lines.back().inked[x] || inked[x];
    } else if (any) {
      lines.push_back({left, right, inked});
    }
    previousYellow = any;
  }
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  // The short span and the four items' spans, two of them running on.
  EXPECT_GE(lines.size(), 5u);
  for (const Line& line : lines) {
    SCOPED_TRACE("yellow from x " + std::to_string(line.left) + " to " + std::to_string(line.right));
    int32_t gaps = 0;
    for (int32_t x = line.left; x <= line.right; ++x) gaps += !line.inked[static_cast<size_t>(x)];
    EXPECT_EQ(gaps, 0);
  }
}

// Every document of the fourth set has LibreOffice's page count and every
// page its words, but for the pages listed as open.
TEST(DocMixedDocuments, FourthSetPageCountsAndWordsAgree) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  mixed_doc::ExpectPagesAndWordsAgree(
      folder,
      {"fields", "endnotes", "dropcaps", "typeset", "lined", "colchange", "envelope", "legalnum", "checkform",
       "scripts"},
      {"dropcaps 2", "typeset 1", "lined 1", "lined 2"});
}

// Balanced columns of colchange.doc (two columns, then three, each before a
// continuous section): each column opens with LibreOffice's word. A later
// column that took a line more than LibreOffice's (the third column of three
// opened with "agreed" instead of "reviewed") moves the words after it.
TEST(DocMixedDocuments, BalancedColumnsOpenWithLibreOfficesWords) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<doc_host_pages::PdfWord> theirs =
      doc_host_pages::LibreOfficeBoxes(folder + "/colchange-doc.pdf", 1);
  const doc_host_pages::ScopedDocument opened(folder + "/colchange.doc");
  ASSERT_TRUE(opened.document);
  const doc_host_pages::HostPage drawn = doc_host_pages::DrawIntoEngine(opened.document, 1);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  const std::vector<doc_host_pages::DrawnString> ours = doc_host_pages::DrawnStrings(drawn.calls);
  const double scale = 150.0 / 72;  // drawn in layout pixels of 150 dpi
  // The left edges (points) of the columns that do not start at the margin;
  // the third column of three is looked for no higher than the second's top.
  const double lefts[] = {306.0, 223.1, 389.4};
  double theirTop = -1, ourTop = -1;
  for (const double left : lefts) {
    SCOPED_TRACE(left);
    const bool third = left > 380;
    const doc_host_pages::PdfWord* top = nullptr;
    for (const doc_host_pages::PdfWord& w : theirs)
      if (std::fabs(w.xMin - left) < 1.5 && (!third || w.yMin > theirTop - 2) && (!top || w.yMin < top->yMin))
        top = &w;
    ASSERT_TRUE(top);
    const doc_host_pages::DrawnString* first = nullptr;
    for (const doc_host_pages::DrawnString& s : ours)
      if (std::fabs(s.x - left * scale) < 1.5 * scale && !s.text.empty() && (!third || s.y > ourTop - 2 * scale) &&
          (!first || s.y < first->y))
        first = &s;
    ASSERT_TRUE(first);
    theirTop = top->yMin;
    ourTop = first->y;
    EXPECT_EQ(first->text.substr(0, first->text.find(' ')), top->text);
  }
}

// Endnotes (lower-case Roman, LibreOffice's view of the DOC puts them at
// the foot of the page that refers to them): each page has LibreOffice's
// note texts and marks, drawn after the page's last body line and below it;
// the document has LibreOffice's page count.
TEST(DocMixedDocuments, EndnotesStandBelowTheTextInRomanNumerals) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const int32_t theirs = std::atoi(doc_host_pages::Read(folder + "/endnotes-doc.pages").c_str());
  const doc_host_pages::ScopedDocument opened(folder + "/endnotes.doc");
  ASSERT_TRUE(opened.document);
  EXPECT_EQ(opened.pages, theirs);
  std::set<std::string> marks;
  for (int32_t page = 1; page <= theirs && page <= opened.pages; ++page) {
    SCOPED_TRACE(page);
    const doc_host_pages::HostPage drawn = doc_host_pages::DrawIntoEngine(opened.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::string text = mixed_doc::TheirText("endnotes", page, folder);
    const auto count = [](const std::string& in, const std::string& what) {
      size_t n = 0;
      for (size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
      return n;
    };
    ASSERT_GT(count(text, "ledger"), 0u);
    EXPECT_EQ(count(drawn.text, "ledger"), count(text, "ledger")) << drawn.text.substr(0, 200);
    const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(drawn.calls);
    size_t firstNote = strings.size();
    for (size_t k = 0; k < strings.size() && firstNote == strings.size(); ++k)
      if (strings[k].text.find("Canal") != std::string::npos) firstNote = k;
    ASSERT_LT(firstNote, strings.size());
    ASSERT_GT(firstNote, 1u);
    // The strings before the note's mark are the body's.
    double bodyBottom = 0;
    for (size_t k = 0; k + 1 < firstNote; ++k) bodyBottom = std::max(bodyBottom, strings[k].y);
    EXPECT_GT(strings[firstNote].y, bodyBottom);
    // The note's own mark is drawn just before its text.
    marks.insert(strings[firstNote - 1].text);
    for (size_t k = firstNote + 1; k < strings.size(); ++k)
      if (strings[k].text.find("Canal") != std::string::npos) marks.insert(strings[k - 1].text);
  }
  for (const char* mark : {"i", "ii", "iii", "v", "vi"}) EXPECT_EQ(marks.count(mark), 1u) << mark;
}

// Note tables of a hostile file (text starts past the story, before it,
// at the lowest CP or backwards, references nowhere, a short table or one
// past the table stream) keep every note within its story: each page
// draws, and the note text laid out for the page heights stays about the
// undamaged file's (starts alternating 0 and past the story made every
// second note span the whole story); a reference entry on no reference
// loses its note only, not every later one, and one on a character of
// another story attaches nothing. Over the endnotes of the fourth set,
// the footnotes of the notes fixture and the endnotes that run over a page
// (make_doc_notes_lists_fixtures.py): notes made huge carry on to a few
// pages, not endlessly.
TEST(DocMixedDocuments, HostileNoteTablesStayInTheirStory) {
  const std::string& fourth = mixed_doc::FourthFolder();
  const std::string notes = doc_host_pages::ScriptFixtures("vk-doc-notes-lists", "make_doc_notes_lists_fixtures.py",
                                                           {"make_doc_pitch_fixtures.py"});
  if (fourth.empty() || notes.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  struct File {
    std::string path;
    int refPair, textPair;  // the FIB's fc/lcb pairs of the note references and texts
  } const files[] = {{fourth + "/endnotes.doc", 46, 47}, {notes + "/notes.doc", 2, 3}, {notes + "/overrun.doc", 46, 47}};
  struct Case {
    const char* name;
    void (*damage)(Bytes& word, Bytes& table, uint32_t refs, uint32_t texts, uint32_t count, int refPair,
                   int textPair);
    bool laterNotesKept = false;  // the notes after the damaged entry are still laid out
  };
  const Case cases[] = {
      {"undamaged", nullptr},
      {"starts alternate 0 and past the story", [](Bytes&, Bytes& t, uint32_t, uint32_t at, uint32_t n, int, int) {
         for (uint32_t k = 0; k < n; ++k) PutLe32(t, at + 4 * k, k % 2 ? 0x7FFFFF00u : 0);
       }},
      {"first reference on a character before the second",
       [](Bytes&, Bytes& t, uint32_t at, uint32_t, uint32_t, int, int) {
         PutLe32(t, at, GetLe32(t, at + 4) - 1);
       },
       true},
      {"references on the notes' own marks", [](Bytes& w, Bytes& t, uint32_t refs, uint32_t texts, uint32_t n,
                                                  int ref, int) {
         // The note story's first CP: after the main text, or after the
         // main, footnote, header and comment stories for endnotes.
         uint32_t story = GetLe32(w, 76);
         if (ref != 2) story += GetLe32(w, 80) + GetLe32(w, 84) + GetLe32(w, 92);
         for (uint32_t k = 0; k < n; ++k) PutLe32(t, refs + 4 * k, story + GetLe32(t, texts + 4 * k));
       }},
      {"starts past the story", [](Bytes&, Bytes& t, uint32_t, uint32_t at, uint32_t n, int, int) {
         for (uint32_t k = 0; k < n; ++k) PutLe32(t, at + 4 * k, 0x7FFFFF00u + k);
       }},
      {"starts before the story", [](Bytes&, Bytes& t, uint32_t, uint32_t at, uint32_t n, int, int) {
         for (uint32_t k = 0; k < n; ++k) PutLe32(t, at + 4 * k, static_cast<uint32_t>(-100 - static_cast<int32_t>(k)));
         PutLe32(t, at + 4, 0x80000000u);  // the lowest start: its note ends nowhere
       }},
      {"starts backwards", [](Bytes&, Bytes& t, uint32_t, uint32_t at, uint32_t n, int, int) {
         for (uint32_t k = 0; k < n; ++k) PutLe32(t, at + 4 * k, 4000 - 600 * k);
       }},
      {"references nowhere", [](Bytes&, Bytes& t, uint32_t at, uint32_t, uint32_t n, int, int) {
         for (uint32_t k = 0; k < n; ++k) PutLe32(t, at + 4 * k, 0xFFFFFFF0u);
       }},
      {"short text table", [](Bytes& w, Bytes&, uint32_t, uint32_t, uint32_t, int, int text) {
         PutLe32(w, 158 + 8 * static_cast<size_t>(text), 5);
       }},
      {"tables past the stream", [](Bytes& w, Bytes&, uint32_t, uint32_t, uint32_t, int ref, int text) {
         PutLe32(w, 154 + 8 * static_cast<size_t>(ref), 0x7FFFFFF0u);
         PutLe32(w, 154 + 8 * static_cast<size_t>(text), 0x7FFFFFF0u);
       }},
  };
  for (const File& f : files) {
    SCOPED_TRACE(f.path);
    std::vector<SynthNode> streams;
    size_t table = 0, word = 0;
    ASSERT_TRUE(doc_rewrite::ReadStreams(f.path, &streams, &word, &table));
    ASSERT_GT(streams[word].data.size(), 154u + 8 * 48);
    const auto fc = [&](int pair) { return GetLe32(streams[word].data, 154 + 8 * static_cast<size_t>(pair)); };
    const auto lcb = [&](int pair) { return GetLe32(streams[word].data, 158 + 8 * static_cast<size_t>(pair)); };
    const uint32_t refs = fc(f.refPair), texts = fc(f.textPair), textCount = lcb(f.textPair) / 4;
    ASSERT_GT(textCount, 2u);
    ASSERT_LE(texts + 4 * textCount, streams[table].data.size());
    ASSERT_LE(refs + 4 * textCount, streams[table].data.size());
    int64_t undamagedWork = -1;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      std::vector<SynthNode> damaged = streams;
      if (c.damage) c.damage(damaged[word].data, damaged[table].data, refs, texts, textCount, f.refPair, f.textPair);
      const std::string path = TempPath("hostile-notes.doc");
      doc_rewrite::WriteStreams(damaged, path);
      int64_t stray = 0;
      const int64_t work = mixed_doc::NoteLayoutWork(path, &stray);
      EXPECT_EQ(stray, 0) << "note records outside the main story";
      doc_host_pages::OpenedDocument opened = doc_host_pages::OpenDocument(path);
      // A damaged footnote table may fail the document (its documented
      // status); one that opens draws every page.
      if (opened.document) {
        EXPECT_GT(opened.pages, 0);
        // Notes carried on take pages of their own, a few at most here.
        EXPECT_LE(opened.pages, 40);
        for (int32_t page = 1; page <= opened.pages && page <= 4; ++page)
          EXPECT_EQ(doc_host_pages::DrawIntoEngine(opened.document, page).status, VK_SUCCESS) << page;
        V_FileHostClose(opened.document);
        if (!c.damage) {
          undamagedWork = work;
          EXPECT_GT(work, 0);
        } else {
          // A note may span the whole story once (its closing mark too).
          EXPECT_LE(work, undamagedWork + undamagedWork / 4) << "note characters laid out";
          if (c.laterNotesKept) { EXPECT_GT(work, undamagedWork / 3) << "note characters laid out"; }
        }
      } else {
        EXPECT_EQ(f.refPair, 2) << "damaged endnote tables leave the document without endnotes";
      }
      std::remove(path.c_str());
    }
  }
}

// A host that asks for one page at a time stops the pagination where the
// notes of page 1 wait for page 2 (endnotes.doc: note v, with body text
// after it; the notes fixture's endnotes that take pages of their own):
// resumed, page 2 shows them as a pagination of every page at once does
// (notes cut, carried and placed alike), and the page count is the same.
TEST(DocMixedDocuments, CarriedNotesAreLaidOutAlikePageByPage) {
  const std::string& fourth = mixed_doc::FourthFolder();
  const std::string notes = doc_host_pages::ScriptFixtures("vk-doc-notes-lists", "make_doc_notes_lists_fixtures.py",
                                                           {"make_doc_pitch_fixtures.py"});
  if (fourth.empty() || notes.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const std::string& path : {fourth + "/endnotes.doc", notes + "/overrun.doc", notes + "/tallnote.doc",
                                 notes + "/twice.doc"}) {
    SCOPED_TRACE(path);
    const std::vector<std::string> whole = mixed_doc::NotePlaces(path, false);
    ASSERT_GE(whole.size(), 2u);
    EXPECT_NE(whole[1].find("carried"), std::string::npos) << whole[1];
    EXPECT_EQ(mixed_doc::NotePlaces(path, true), whole);
  }
}


// The endnote format is read from the DOP's bytes 54-55 only when the DOP
// holds them; a shorter one keeps lower-case Roman (what lay past it was
// other data): endnotes.doc with those bytes set to decimal.
TEST(DocMixedDocuments, AShortDopKeepsTheDefaultEndnoteFormat) {
  const std::string& fourth = mixed_doc::FourthFolder();
  if (fourth.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<SynthNode> streams;
  size_t table = 0, word = 0;
  ASSERT_TRUE(doc_rewrite::ReadStreams(fourth + "/endnotes.doc", &streams, &word, &table));
  const uint32_t dop = GetLe32(streams[word].data, 154 + 8 * 31);
  ASSERT_GE(GetLe32(streams[word].data, 158 + 8 * 31), 56u);
  ASSERT_LE(dop + 56, streams[table].data.size());
  Bytes& t = streams[table].data;
  t[dop + 54] = static_cast<uint8_t>(t[dop + 54] & 0x3F);  // nfcEdnRef (bits 6-9) decimal
  t[dop + 55] = static_cast<uint8_t>(t[dop + 55] & 0xFC);
  for (const uint32_t lcb : {56u, 54u, 20u}) {
    SCOPED_TRACE(lcb);
    std::vector<SynthNode> changed = streams;
    PutLe32(changed[word].data, 158 + 8 * 31, lcb);
    const std::string path = TempPath("short-dop.doc");
    doc_rewrite::WriteStreams(changed, path);
    int64_t stray = 0;
    int16_t format = -1;
    EXPECT_GT(mixed_doc::NoteLayoutWork(path, &stray, &format), 0);
    EXPECT_EQ(format, lcb >= 56 ? 0 : 2);
    std::remove(path.c_str());
  }
}

// A locked date field (fLocked on its end in the field table, as
// LibreOffice writes a fixed date) shows the date stored with it, not
// today's: in the main text and in a footnote (its own field table).
TEST(DocMixedDocuments, LockedDateKeepsItsResult) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage first;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/fields.doc", 1, &first));
  // Each stored result is drawn as its words (it was drawn a character a call).
  const std::multiset<std::string> ours = doc_host_pages::Words(first.text);
  const std::multiset<std::string> theirs = doc_host_pages::Words(mixed_doc::TheirText("fields", 1, folder));
  for (const char* word : {"14", "March", "2026", "09", "30", "February", "2025"}) {
    ASSERT_GT(theirs.count(word), 0u) << word;
    EXPECT_GT(ours.count(word), 0u) << word << ": " << first.text.substr(0, 200);
  }
  // In their order: the date, then the time after it (the drawn text joins
  // calls with a space, and a call's own text may end in one).
  std::string joined;
  for (const char c : first.text)
    if (c != ' ' || (!joined.empty() && joined.back() != ' ')) joined += c;
  EXPECT_NE(joined.find("Issued 14 March 2026 at 09:30 by"), std::string::npos) << joined.substr(0, 200);
}

// A justified line holding a stored date of three words ends at the right
// margin, as the paragraph's other full lines do: the date is drawn in
// pieces that spread nothing, and the spaces in it took their share unseen
// (the line ended short by twice the widening). The last word of a date's
// line stands off LibreOffice's by what those of the page's other full lines
// do on average, within 1 pixel of the layout's 150 dpi (before, 4 to 5
// pixels further left).
TEST(DocMixedDocuments, JustifiedLineWithAStoredDateEndsAtTheMargin) {
  const std::string& folder = mixed_doc::JustifiedFieldFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage first;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/justfield.doc", 1, &first));
  // Each line's y and where its last word starts: ours, then LibreOffice's (points to pixels).
  struct Line {
    double y, x;
    std::string last;
  };
  const auto add = [](std::vector<Line>* lines, double y, double x, const std::string& text) {
    for (Line& line : *lines)
      if (std::fabs(line.y - y) < 2) {
        if (x > line.x) line.x = x, line.last = text;
        return;
      }
    lines->push_back({y, x, text});
  };
  std::vector<Line> ours, theirs;
  const std::vector<doc_host_pages::DrawnString> drawn = doc_host_pages::DrawnStrings(first.calls);
  for (const doc_host_pages::DrawnString& s : drawn) add(&ours, s.y, s.x, s.text);
  for (const doc_host_pages::PdfWord& w : doc_host_pages::LibreOfficeBoxes(folder + "/justfield-doc.pdf", 1))
    add(&theirs, w.yMin, w.xMin * 150 / 72, w.text);
  ASSERT_EQ(ours.size(), theirs.size());
  const auto byY = [](const Line& a, const Line& b) { return a.y < b.y; };
  std::sort(ours.begin(), ours.end(), byY);
  std::sort(theirs.begin(), theirs.end(), byY);
  // Where the lines' last words stand off LibreOffice's: the dates' lines and the full lines without a date.
  std::vector<size_t> dated;
  for (const char* date : {"March", "November"})
    for (const doc_host_pages::DrawnString& s : drawn)
      for (size_t k = 0; k < ours.size(); ++k)
        if (s.text.find(date) != std::string::npos && std::fabs(ours[k].y - s.y) < 2 &&
            std::find(dated.begin(), dated.end(), k) == dated.end())
          dated.push_back(k);
  ASSERT_EQ(dated.size(), 2u);
  double plain = 0;
  int32_t plainCount = 0;
  for (size_t k = 0; k < ours.size(); ++k) {
    // A paragraph's last line ends short of the margin.
    if (theirs[k].x < 900) continue;
    ASSERT_EQ(ours[k].last.substr(0, theirs[k].last.size()), theirs[k].last) << k;
    if (std::find(dated.begin(), dated.end(), k) != dated.end()) continue;
    plain += ours[k].x - theirs[k].x;
    ++plainCount;
  }
  ASSERT_GE(plainCount, 5);
  plain /= plainCount;
  for (size_t k : dated) EXPECT_NEAR(ours[k].x - theirs[k].x, plain, 1) << ours[k].last;
}

// A locked date in a header shows its stored date on every page, drawn as
// its words (a character a call, it split into digits and letters, and the
// page's words differed from LibreOffice's).
TEST(DocMixedDocuments, LockedDateInAHeaderKeepsItsWords) {
  const std::string& folder = mixed_doc::HeaderDateFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  mixed_doc::ExpectPagesAndWordsAgree(folder, {"hdrdate"}, {});
  const doc_host_pages::ScopedDocument opened(folder + "/hdrdate.doc");
  ASSERT_TRUE(opened.document);
  for (int32_t page = 1; page <= opened.pages; ++page) {
    SCOPED_TRACE(page);
    const doc_host_pages::HostPage drawn = doc_host_pages::DrawIntoEngine(opened.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    ASSERT_NE(mixed_doc::TheirText("hdrdate", page, folder).find("printed 21 November 2025 for"), std::string::npos);
    EXPECT_NE(drawn.text.find("21 November 2025"), std::string::npos) << drawn.text.substr(0, 120);
  }
}

// A hidden run inside a justified line takes none of the widening of its
// spaces: the line's last word stands where LibreOffice puts it, at the
// right margin (the hidden spaces took their share unseen and the line
// ended short). In the layout's 150 dpi, within 4 pixels of LibreOffice's.
TEST(DocMixedDocuments, HiddenRunTakesNoJustifiedRoom) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage first;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/typeset.doc", 1, &first));
  // Ours: the last string on the line of the "Agreed" after the hidden run.
  const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(first.calls);
  double lineY = -1, ours = -1;
  for (const doc_host_pages::DrawnString& s : strings)
    if (lineY < 0 && s.text.compare(0, 6, "Agreed") == 0) lineY = s.y;
  for (const doc_host_pages::DrawnString& s : strings)
    if (lineY >= 0 && std::fabs(s.y - lineY) < 2) ours = std::max(ours, s.x);
  // LibreOffice's: the word after "next year." "Agreed" on its line, from pdftotext's boxes (points).
  const std::vector<doc_host_pages::PdfWord> words = doc_host_pages::LibreOfficeBoxes(folder + "/typeset-doc.pdf", 1);
  double theirY = -1, theirs = -1;
  for (size_t i = 1; i < words.size() && theirY < 0; ++i)
    if (words[i].text == "Agreed" && words[i - 1].text == "year.") theirY = words[i].yMin;
  for (const doc_host_pages::PdfWord& word : words)
    if (theirY >= 0 && std::fabs(word.yMin - theirY) < 2) theirs = std::max(theirs, word.xMin * 150 / 72);
  ASSERT_GT(ours, 0);
  ASSERT_GT(theirs, 0);
  EXPECT_NEAR(ours, theirs, 4);
}

// The text beside a dropped capital starts after all of it: after a dropped
// word as after a dropped letter (beside the word it started after its first
// letter and ran over the rest). In the layout's 150 dpi, within 3 pixels of
// LibreOffice's.
TEST(DocMixedDocuments, TextBesideADroppedCapitalClearsAllOfIt) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage first;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/dropcaps.doc", 1, &first));
  const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(first.calls);
  const std::vector<doc_host_pages::PdfWord> words = doc_host_pages::LibreOfficeBoxes(folder + "/dropcaps-doc.pdf", 1);
  const std::pair<const char*, const char*> caps[] = {{"Agreed", "that"}, {"T", "he"}, {"Q", "uarterly"}};
  for (const auto& [cap, next] : caps) {
    SCOPED_TRACE(cap);
    // Ours: the first string of the word after the capital's.
    double ours = -1;
    for (size_t i = 0; i + 1 < strings.size() && ours < 0; ++i) {
      if (strings[i].text != cap) continue;
      for (size_t k = i + 1; k < strings.size() && ours < 0; ++k)
        if (strings[k].text.compare(0, std::strlen(next), next) == 0) ours = strings[k].x;
    }
    double theirs = -1;
    for (size_t i = 0; i + 1 < words.size() && theirs < 0; ++i)
      if (words[i].text == cap && words[i + 1].text == next) theirs = words[i + 1].xMin * 150 / 72;
    ASSERT_GT(ours, 0);
    ASSERT_GT(theirs, 0);
    EXPECT_NEAR(ours, theirs, 3);
  }
}

// Tab stops count from the margin, not from the paragraph's indent: the
// page numbers of the contents, at a right tab with dot leaders, end at
// the margin on every level, as LibreOffice puts them (the indented
// levels ended further right by their indent).
TEST(DocMixedDocuments, ContentsRightTabsEndAtTheMarginOnEveryLevel) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage first;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/fields.doc", 1, &first));
  const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(first.calls);
  // The rightmost string on the line of each entry: its page number (the
  // text is drawn a character a call; a line's strings are joined by y).
  const auto number = [&](const std::string& entry) {
    std::map<double, std::string> lines;
    for (const doc_host_pages::DrawnString& s : strings) lines[s.y] += s.text;
    double x = -1;
    for (const auto& [y, text] : lines) {
      if (text.compare(0, entry.size(), entry) != 0) continue;
      for (const doc_host_pages::DrawnString& s : strings)
        if (std::fabs(s.y - y) < 0.5) x = std::max(x, s.x);
      break;
    }
    return x;
  };
  // Levels 1, 2 and 3 of the contents (indents 0, 0.5 and 1 cm).
  const double top = number("Introduction"), second = number("Purpose"), third = number("Sites");
  ASSERT_GT(top, 0);
  EXPECT_NEAR(second, top, 2);
  EXPECT_NEAR(third, top, 2);
  // LibreOffice's: the right edge of the "Introduction" line (points), at the layout's 150 dpi.
  double theirY = -1, theirs = -1;
  for (const doc_host_pages::PdfWord& word : doc_host_pages::LibreOfficeBoxes(folder + "/fields-doc.pdf", 1)) {
    if (theirY < 0 && word.text.compare(0, 12, "Introduction") == 0) theirY = word.yMin;
    if (theirY >= 0 && std::fabs(word.yMin - theirY) < 2) theirs = std::max(theirs, word.xMax * 150 / 72);
  }
  ASSERT_GT(theirs, 0);
  // Our number's left edge stands one digit's width (about 13 pixels) before their right edge.
  EXPECT_NEAR(top, theirs - 13, 6) << theirs;
}

// A dot leader is laid in whole dots from the tab's start: on each contents
// line of fields.doc its dots stand one advance apart, and the last one ends
// before the page number, short of it by less than a dot's advance, never
// over it (LibreOffice's dots run on to the number: pdftotext -bbox gives
// entry, dots and number as one word ending at the margin).
TEST(DocMixedDocuments, ContentsLeadersEndWithinADotOfTheirNumber) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage first;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/fields.doc", 1, &first));
  const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(first.calls);
  std::map<double, std::vector<doc_host_pages::DrawnString>> lines;
  for (const doc_host_pages::DrawnString& s : strings) lines[s.y].push_back(s);
  int32_t checked = 0;
  for (auto& [y, line] : lines) {
    std::vector<double> dots;
    double number = -1;
    for (const doc_host_pages::DrawnString& s : line) {
      if (s.text == ".")
        dots.push_back(s.x);
      else
        number = std::max(number, s.x);
    }
    if (dots.size() < 20) continue;
    std::sort(dots.begin(), dots.end());
    const double advance = (dots.back() - dots.front()) / static_cast<double>(dots.size() - 1);
    for (size_t i = 1; i < dots.size(); ++i) EXPECT_NEAR(dots[i] - dots[i - 1], advance, 0.51) << y;
    const double gap = number - (dots.back() + advance);
    EXPECT_GE(gap, -0.5) << "line at " << y;
    EXPECT_LT(gap, advance + 0.5) << "line at " << y;
    ++checked;
  }
  EXPECT_GE(checked, 10);
  // LibreOffice's lines: the dots reach the number, one word to the margin.
  int32_t joined = 0;
  for (const doc_host_pages::PdfWord& word : doc_host_pages::LibreOfficeBoxes(folder + "/fields-doc.pdf", 1))
    joined += word.text.find("....") != std::string::npos && std::isdigit(static_cast<unsigned char>(word.text.back()));
  EXPECT_GE(joined, 10);
}

// The page number framed in the margin is a header object wholly beside the
// body's column: the body's lines do not move below it ("Vans" on page 3
// stood a frame's height lower than LibreOffice's).
TEST(DocMixedDocuments, HeaderObjectInTheMarginLeavesTheBodyAlone) {
  const std::string& folder = mixed_doc::FourthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage third;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/fields.doc", 3, &third));
  // Each heading's top against the figure caption's above it, ours and LibreOffice's (pixels at 150 dpi).
  const mixed_doc::WordTops tops(third, folder + "/fields-doc.pdf", 3);
  tops.ExpectDropsAsLibreOffice("Figure", {"Vans", "Lorries", "Handling"}, 8);
}

// The chapter headings of the documents with contents fields open their
// pages by their own page break before and keep their spacing before
// there, alike on every page and on the pages after the first where
// LibreOffice's stand; below them the lines drop as LibreOffice's.
// (LibreOffice gives the first page's heading, the first paragraph after
// the last contents field, the last entry's paragraph properties: no
// spacing before, the entry's space after and indent; ours keeps the
// heading's own, so there the words below it are compared with each other.)
struct ContentsCase {
  const std::string& (*folder)();
  const char* name;
  const char* headings[3];                  // on pages 2, 3 and 4
  std::vector<const char*> below[2];        // page 2 from below[0][0], page 3 from its heading
};

void PrintTo(const ContentsCase& c, std::ostream* os) { *os << c.name; }

class ChapterHeadingsAfterTheContents : public ::testing::TestWithParam<ContentsCase> {};

TEST_P(ChapterHeadingsAfterTheContents, KeepTheirSpacing) {
  const ContentsCase& c = GetParam();
  const std::string& folder = c.folder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  double tops[3] = {-1, -1, -1};
  for (int32_t page = 2; page <= 4; ++page) {
    SCOPED_TRACE(page);
    doc_host_pages::HostPage drawn;
    ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/" + c.name + ".doc", page, &drawn));
    const mixed_doc::WordTops words(drawn, folder + "/" + c.name + "-doc.pdf", page);
    const char* heading = c.headings[page - 2];
    tops[page - 2] = words.Ours(heading);
    ASSERT_GT(tops[page - 2], 0) << heading;
    // Pixels at 150 dpi.
    if (page >= 3) { EXPECT_NEAR(tops[page - 2], words.Theirs(heading), 4) << heading; }
    if (page == 2) {
      const std::vector<const char*>& b = c.below[0];
      for (size_t k = 1; k < b.size(); ++k) words.ExpectDropsAsLibreOffice(b[0], {b[k]}, 4);
    }
    if (page == 3)
      for (const char* word : c.below[1]) words.ExpectDropsAsLibreOffice(heading, {word}, 4);
  }
  EXPECT_NEAR(tops[0], tops[1], 1);
  EXPECT_NEAR(tops[2], tops[1], 1);
}

INSTANTIATE_TEST_SUITE_P(
    DocMixedDocuments, ChapterHeadingsAfterTheContents,
    ::testing::Values(ContentsCase{mixed_doc::FourthFolder,
                                   "fields",
                                   {"Introduction", "Equipment", "Procedures"},
                                   {{"Purpose", "Figure", "Scope", "Sites", "People"}, {"Vehicles", "Figure", "Vans"}}},
                      ContentsCase{mixed_doc::SixthFolder,
                                   "captions",
                                   {"Part", "Part", "Part"},
                                   {{"Table", "Pontoon", "Figure", "As"}, {"Committee", "Table", "Pontoon"}}}));

// Every document of the fifth set has LibreOffice's page count and every
// page its words, but for the pages listed as open.
TEST(DocMixedDocuments, FifthSetPageCountsAndWordsAgree) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<const char*> names = {"timetable", "floattab", "underlines", "effects",   "formulas",
                                    "index",     "bullets",  "letterhead", "autoindent"};
  // The CJK document is made only where a CJK font is installed.
  if (!doc_host_pages::Read(folder + "/cjk-doc.pages").empty()) names.push_back("cjk");
  // Still open: the CJK page, whose lines are LibreOffice's (see below) but
  // whose East Asian text we draw a character a string, where LibreOffice's
  // PDF text keeps a stretch between blanks as one word.
  mixed_doc::ExpectPagesAndWordsAgree(folder, names, {"cjk 1"});
}

namespace {

// The left edge and top of the first drawn string beginning with the word,
// ours (pixels at 150 dpi) and LibreOffice's (its PDF's points at 150 dpi).
struct Placed {
  double x = -1, y = -1;
};

Placed Ours(const std::vector<doc_host_pages::DrawnString>& drawn, const std::string& word) {
  for (const doc_host_pages::DrawnString& s : drawn)
    if (s.text.compare(0, word.size(), word) == 0) return {s.x, s.y};
  return {};
}

Placed Theirs(const std::vector<doc_host_pages::PdfWord>& boxes, const std::string& word) {
  for (const doc_host_pages::PdfWord& w : boxes)
    if (w.text.compare(0, word.size(), word) == 0) return {w.xMin * 150 / 72, w.yMin * 150 / 72};
  return {};
}

// A page's lines as their words of letters (labels and punctuation left
// out), top to bottom, with their top (points): strings or words within
// half a line height of a line's first share it.
struct WordLine {
  double top = 0;
  std::vector<std::string> words;
};

std::string Letters(const std::string& word) {
  std::string out;
  for (char ch : word)
    if (std::isalpha(static_cast<unsigned char>(ch))) out += ch;
  return out;
}

struct PlacedWord {
  double x, y;
  std::string text;
};

// Words placed in points.
std::vector<WordLine> GroupLines(std::vector<PlacedWord> words) {
  std::stable_sort(words.begin(), words.end(), [](const PlacedWord& a, const PlacedWord& b) { return a.y < b.y; });
  std::vector<std::vector<PlacedWord>> rows;
  for (const PlacedWord& w : words) {
    if (rows.empty() || w.y - rows.back().front().y > 6) rows.emplace_back();
    rows.back().push_back(w);
  }
  std::vector<WordLine> out;
  for (std::vector<PlacedWord>& row : rows) {
    std::stable_sort(row.begin(), row.end(), [](const PlacedWord& a, const PlacedWord& b) { return a.x < b.x; });
    WordLine line;
    for (const PlacedWord& w : row)
      if (!Letters(w.text).empty()) {
        if (line.words.empty()) line.top = w.y;
        line.words.push_back(Letters(w.text));
      }
    if (!line.words.empty()) out.push_back(line);
  }
  return out;
}

// Our strings stand in layout pixels of 150 dpi, whatever the page's resolution.
std::vector<WordLine> OurLines(const doc_host_pages::HostPage& page) {
  std::vector<PlacedWord> words;
  for (const doc_host_pages::DrawnString& s : doc_host_pages::DrawnStrings(page.calls)) {
    std::string word;
    for (size_t k = 0; k <= s.text.size(); ++k) {
      if (k < s.text.size() && s.text[k] != ' ') {
        word += s.text[k];
        continue;
      }
      if (!word.empty()) words.push_back({(s.x + k) * 72.0 / 150, s.y * 72.0 / 150, word});
      word.clear();
    }
  }
  return GroupLines(words);
}

std::vector<WordLine> TheirLines(const std::string& pdf, int32_t page) {
  std::vector<PlacedWord> words;
  for (const doc_host_pages::PdfWord& w : doc_host_pages::LibreOfficeBoxes(pdf, page))
    words.push_back({w.xMin, w.yMin, w.text});
  return GroupLines(words);
}

}  // namespace

// The items of bullets.doc's lists wrap where LibreOffice's do, at two
// resolutions: an item's first line runs from its label's stop to the
// margin (the label's room counted once), so "remain" and "possible" end
// the long items' first lines as in LibreOffice's. Each line stands as far
// below the page's first body line as LibreOffice's within half a point:
// an item's first line is as tall as its label's face (DejaVu Sans, a
// fifth of a point taller than the text's) in the drawing as in the
// pagination, or the page's foot drifts 1.5 pt up (a pixel more at 96 dpi).
TEST(DocMixedDocuments, ListItemsWrapAndStepWhereLibreOfficesDo) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<WordLine> theirs = TheirLines(folder + "/bullets-doc.pdf", 1);
  ASSERT_GT(theirs.size(), 30u);
  for (int dpi : {96, 150}) {
    SCOPED_TRACE(dpi);
    doc_host_pages::HostPage drawn;
    ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/bullets.doc", 1, &drawn, dpi));
    const std::vector<WordLine> ours = OurLines(drawn);
    ASSERT_EQ(ours.size(), theirs.size());
    // Drawn at 96 dpi the lines stand on whole pixels: one more of room.
    const double tolerance = 0.6 + (dpi < 150 ? 72.0 / dpi : 0);
    for (size_t k = 0; k < ours.size(); ++k) {
      EXPECT_EQ(ours[k].words, theirs[k].words) << "line " << k;
      if (k >= 1) {
        EXPECT_NEAR(ours[k].top - ours[1].top, theirs[k].top - theirs[1].top, tolerance) << "line " << k;
      }
    }
  }
}

// letterhead.doc's footers hold a table of one row of three cells above a
// page number: the row is drawn as a row, each cell's text on one line
// beside the others where LibreOffice's stands, on both pages (the second
// in a wider section), at two resolutions.
TEST(DocMixedDocuments, FooterTablesAreDrawnAsTheirRows) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const auto row = [](const std::vector<WordLine>& lines) {
    for (const WordLine& l : lines)
      if (!l.words.empty() && l.words.front() == "Telephone") return l;
    return WordLine{};
  };
  const auto placed = [](const std::vector<PlacedWord>& words, const std::string& text) {
    for (const PlacedWord& w : words)
      if (w.text.compare(0, text.size(), text) == 0) return w;
    return PlacedWord{-1, -1, ""};
  };
  for (int32_t page : {1, 2}) {
    const WordLine theirs = row(TheirLines(folder + "/letterhead-doc.pdf", page));
    ASSERT_EQ(theirs.words.size(), 4u) << page;
    std::vector<PlacedWord> theirWords;
    for (const doc_host_pages::PdfWord& w : doc_host_pages::LibreOfficeBoxes(folder + "/letterhead-doc.pdf", page))
      theirWords.push_back({w.xMin, w.yMin, w.text});
    for (int dpi : {96, 150}) {
      SCOPED_TRACE(std::to_string(page) + " at " + std::to_string(dpi));
      doc_host_pages::HostPage drawn;
      ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/letterhead.doc", page, &drawn, dpi));
      const WordLine ours = row(OurLines(drawn));
      EXPECT_EQ(ours.words, theirs.words);
      EXPECT_NEAR(ours.top, theirs.top, 2);
      std::vector<PlacedWord> ourWords;
      for (const doc_host_pages::DrawnString& d : doc_host_pages::DrawnStrings(drawn.calls))
        ourWords.push_back({d.x * 72.0 / 150, d.y * 72.0 / 150, d.text});
      for (const char* word : {"Telephone", "office", "Registered"}) {
        const PlacedWord a = placed(ourWords, word), b = placed(theirWords, word);
        ASSERT_GE(a.x, 0) << word;
        ASSERT_GE(b.x, 0) << word;
        EXPECT_NEAR(a.x, b.x, 3) << word;
      }
    }
  }
}

// hfcols.doc's page has two columns; its headers and footers (the first
// page's and the others') hold tables of two rows, left, centred and right
// of the page, with a line above or below them: each table's cells and
// each line stand where LibreOffice's do, across the page's text width
// from its left margin, on pages 1 and 2, at two resolutions. They stood
// in the section's column: a table centred or right of the first column,
// a header on the second column's left, where the pagination left it.
TEST(DocMixedDocuments, MarginalTablesStandAcrossATwoColumnPage) {
  const std::string& folder = mixed_doc::MarginalTablesFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string pdf = folder + "/hfcols-doc.pdf";
  const auto at = [](const std::vector<PlacedWord>& words, const std::string& text) {
    for (const PlacedWord& w : words)
      if (w.text.compare(0, text.size(), text) == 0) return w;
    return PlacedWord{-1, -1, ""};
  };
  const struct {
    int32_t page;
    std::vector<std::string> words;
  } cases[] = {{1, {"Hfr0c0", "Hfr1c2", "First", "Ffr0c0", "Ffr1c2"}},
               {2, {"Hdr0c0", "Hdr1c2", "Header", "Footer", "Ftr0c0", "Ftr1c2"}}};
  for (const auto& c : cases) {
    std::vector<PlacedWord> theirs;
    for (const doc_host_pages::PdfWord& w : doc_host_pages::LibreOfficeBoxes(pdf, c.page))
      theirs.push_back({w.xMin, w.yMin, w.text});
    for (int dpi : {96, 150}) {
      SCOPED_TRACE(std::to_string(c.page) + " at " + std::to_string(dpi));
      doc_host_pages::HostPage drawn;
      ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/hfcols.doc", c.page, &drawn, dpi));
      std::vector<PlacedWord> ours;
      for (const doc_host_pages::DrawnString& d : doc_host_pages::DrawnStrings(drawn.calls))
        ours.push_back({d.x * 72.0 / 150, d.y * 72.0 / 150, d.text});
      for (const std::string& word : c.words) {
        const PlacedWord a = at(ours, word), b = at(theirs, word);
        ASSERT_GE(b.x, 0) << word;
        EXPECT_NEAR(a.x, b.x, 3) << word;
        // A header cell's word: its row's top where LibreOffice's stands
        // (a footer ending in its table stands a line lower: docs/limits.md).
        if (word.size() == 6 && word[0] == 'H') {
          EXPECT_NEAR(a.y, b.y, 2.5) << word;
        }
      }
    }
  }
}

// INDEX \c 2: the entries flow down the first column to the page's foot and
// on in the second, each where LibreOffice sets it; the page number a right
// tab past the column ends stays inside the column.
TEST(DocMixedDocuments, IndexEntriesFlowInTheFieldsColumns) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage second;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/index.doc", 2, &second));
  const std::vector<doc_host_pages::DrawnString> drawn = doc_host_pages::DrawnStrings(second.calls);
  const std::vector<doc_host_pages::PdfWord> boxes = doc_host_pages::LibreOfficeBoxes(folder + "/index-doc.pdf", 2);
  for (const char* word : {"anchor", "hull", "jetty", "keel", "tiller"}) {
    SCOPED_TRACE(word);
    const Placed ours = Ours(drawn, word), theirs = Theirs(boxes, word);
    ASSERT_GT(theirs.x, 0);
    ASSERT_GT(ours.x, 0);
    EXPECT_NEAR(ours.x, theirs.x, 4);
    EXPECT_NEAR(ours.y, theirs.y, 8);
  }
  // "1, 3" after anchor: its last string ends by the first column's edge
  // (half the 17 cm text less half the 1.25 cm gap, from the 2 cm margin).
  const Placed anchor = Ours(drawn, "anchor");
  double right = -1;
  for (const doc_host_pages::DrawnString& s : drawn)
    if (std::fabs(s.y - anchor.y) < 0.5 && s.x < 150 * 10.5 / 2.54) right = std::max(right, s.x);
  EXPECT_LT(right, 150 * (2 + (17 - 1.25) / 2) / 2.54);
  EXPECT_GT(right, 150 * (2 + (17 - 1.25) / 2 - 0.5) / 2.54);
}

// Formula objects stand with their own baseline on the line's: an inline
// formula neither raises its line nor sits above the text, and a displayed
// fraction's denominator takes room below, so the paragraphs after each
// formula start where LibreOffice starts them.
TEST(DocMixedDocuments, FormulasStandOnTheirBaseline) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage first;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/formulas.doc", 1, &first));
  const std::vector<doc_host_pages::DrawnString> drawn = doc_host_pages::DrawnStrings(first.calls);
  const std::vector<doc_host_pages::PdfWord> boxes = doc_host_pages::LibreOfficeBoxes(folder + "/formulas-doc.pdf", 1);
  const Placed top = Ours(drawn, "Worked"), theirTop = Theirs(boxes, "Worked");
  ASSERT_GT(top.y, 0);
  ASSERT_GT(theirTop.y, 0);
  // "Figures" follows the inline a2+b2=c2; "Agreed" and
  // "Delivery" open the paragraphs after the displayed formulas; "Reviewed"
  // the page's last paragraph, after three more inline ones.
  for (const char* word : {"Figures", "Agreed", "Delivery", "Reviewed"}) {
    SCOPED_TRACE(word);
    const Placed ours = Ours(drawn, word), theirs = Theirs(boxes, word);
    ASSERT_GT(ours.y, 0);
    ASSERT_GT(theirs.y, 0);
    EXPECT_NEAR(ours.y - top.y, theirs.y - theirTop.y, 9);
  }
}

// A line holding a bordered run stands taller by the border's width and
// space above and below its text, as LibreOffice sets it: the paragraphs
// under the first one's four bordered lines start where LibreOffice starts
// them (they were 10 px higher at 96 dpi).
TEST(DocMixedDocuments, BorderedRunsMakeTheirLinesTaller) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  doc_host_pages::HostPage page;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/effects.doc", 1, &page));
  // The outlined title and words are drawn as glyph outlines, not strings:
  // the lines are measured from the first paragraph's.
  const mixed_doc::WordTops tops(page, folder + "/effects-doc.pdf", 1);
  tops.ExpectDropsAsLibreOffice("The", {"Reviewed", "Figures"}, 4);
}

// The baselines of a page's 11 pt lines, top to bottom (points): ours from
// the strings' tops (layout pixels of 150 dpi) and their face's ascent
// (Noto Serif CJK for East Asian text, Liberation Serif for the rest),
// LibreOffice's 0.95 of the size below pdftotext's box tops.
std::vector<double> Baselines(std::vector<double> ys) {
  std::sort(ys.begin(), ys.end());
  std::vector<double> lines;
  for (double y : ys)
    if (lines.empty() || y - lines.back() > 4) lines.push_back(y);
  return lines;
}

// Lines holding marked East Asian text keep LibreOffice's room for the
// marks (a quarter of the text's height: below for the dots and commas of
// Simplified Chinese, above for circles), and lines mixing East Asian and
// Latin text the East Asian face's ascent and descent: every baseline of
// the page within a pixel of LibreOffice's.
TEST(DocMixedDocuments, EastAsianLinesStandOnLibreOfficesBaselines) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty() || doc_host_pages::Read(folder + "/cjk-doc.pages").empty())
    GTEST_SKIP() << "CJK fixture unavailable";
  doc_host_pages::HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/cjk.doc", 1, &drawn));
  constexpr double kSize = 11, kCjkAscent = 1151 / 1000.0, kSerifAscent = 1825 / 2048.0;
  std::vector<double> ours, theirs;
  for (const doc_host_pages::DrawnString& s : doc_host_pages::DrawnStrings(drawn.calls)) {
    if (s.text.empty() || s.text == " ") continue;
    const bool cjk = static_cast<unsigned char>(s.text[0]) >= 0xE3;
    ours.push_back(s.y * 72 / 150 + (cjk ? kCjkAscent : kSerifAscent) * kSize);
  }
  for (const doc_host_pages::PdfWord& w : doc_host_pages::LibreOfficeBoxes(folder + "/cjk-doc.pdf", 1))
    if (std::fabs(w.yMax - w.yMin - 1.3 * kSize) < 0.2) theirs.push_back(w.yMin + 0.95 * kSize);
  const std::vector<double> ourLines = Baselines(ours), theirLines = Baselines(theirs);
  ASSERT_GE(theirLines.size(), 40u);
  // Our first string is the heading's (16 pt): the text lines follow it.
  ASSERT_EQ(ourLines.size(), theirLines.size() + 1);
  for (size_t i = 0; i < theirLines.size(); ++i)
    EXPECT_NEAR(ourLines[i + 1], theirLines[i], 0.75) << "line " << i;
}

// A justified line holding East Asian text spreads its room after each of
// its characters as after its spaces: the first paragraph's third line,
// from its first ideograph on, steps as LibreOffice's (11 pt characters
// 1.6 pt apart; 96 dpi px of 150 dpi layout pixels and of points).
TEST(DocMixedDocuments, JustifiedLinesSpreadTheirRoomOverEastAsianCharacters) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty() || doc_host_pages::Read(folder + "/cjk-doc.pages").empty())
    GTEST_SKIP() << "CJK fixture unavailable";
  doc_host_pages::HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/cjk.doc", 1, &drawn));
  const auto steps = [](const std::vector<std::pair<std::string, double>>& line) {
    std::vector<double> out;
    for (size_t k = 1; k < line.size() && static_cast<unsigned char>(line[k].first[0]) >= 0xE3; ++k)
      out.push_back(line[k].second - line[k - 1].second);
    return out;
  };
  // The line begins with the paragraph's second "同" (the first ends a sentence).
  std::vector<std::pair<std::string, double>> ours, theirs;
  double y = -1;
  for (const doc_host_pages::DrawnString& s : doc_host_pages::DrawnStrings(drawn.calls)) {
    if (y < 0 && s.text == "\xe5\x90\x8c" && s.x * 96 / 150 < 100) y = s.y;
    if (y >= 0 && std::fabs(s.y - y) < 1 && !s.text.empty()) ours.push_back({s.text, s.x * 96 / 150});
  }
  y = -1;
  for (const doc_host_pages::PdfWord& w : doc_host_pages::LibreOfficeBoxes(folder + "/cjk-doc.pdf", 1)) {
    if (y < 0 && w.text == "\xe5\x90\x8c" && w.xMin < 80) y = w.yMin;
    if (y >= 0 && std::fabs(w.yMin - y) < 1) theirs.push_back({w.text, w.xMin * 96 / 72});
  }
  const std::vector<double> ourSteps = steps(ours), theirSteps = steps(theirs);
  ASSERT_GE(theirSteps.size(), 15u);
  ASSERT_GE(ourSteps.size(), theirSteps.size());
  for (size_t k = 0; k < theirSteps.size(); ++k) EXPECT_NEAR(ourSteps[k], theirSteps[k], 0.5) << "character " << k;
}

// East Asian text breaks between any two of its characters: after Latin
// text, after a closing comma, inside a Japanese sentence and in paragraphs
// without a blank, each line begins and ends with LibreOffice's characters.
TEST(DocMixedDocuments, EastAsianTextBreaksBetweenCharactersAsLibreOffice) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty() || doc_host_pages::Read(folder + "/cjk-doc.pages").empty())
    GTEST_SKIP() << "CJK fixture unavailable";
  doc_host_pages::HostPage drawn;
  ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/cjk.doc", 1, &drawn));
  std::vector<vk_east_asian::PlacedWord> ours, theirs;
  for (const doc_host_pages::DrawnString& s : doc_host_pages::DrawnStrings(drawn.calls)) ours.push_back({s.text, s.x, s.y});
  for (const doc_host_pages::PdfWord& w : doc_host_pages::LibreOfficeBoxes(folder + "/cjk-doc.pdf", 1))
    theirs.push_back({w.text, w.xMin, w.yMin});
  // Pixels at 96 dpi and points: both about half a line.
  const auto ourLines = vk_east_asian::EastAsianLineEnds(ours, 7),
             theirLines = vk_east_asian::EastAsianLineEnds(theirs, 5);
  ASSERT_GE(theirLines.size(), 14u);
  ASSERT_EQ(ourLines.size(), theirLines.size());
  for (size_t i = 0; i < theirLines.size(); ++i) {
    EXPECT_EQ(ourLines[i].first, theirLines[i].first) << "line " << i;
    EXPECT_EQ(ourLines[i].last, theirLines[i].last) << "line " << i;
  }
}

namespace {

// The rules of a character border round a word of LibreOffice's box (96 dpi
// pixels): the first row above and below it, and the first column left of
// it, inked across nine tenths of the word. -1 when there is none.
struct BoxRules {
  int32_t top = -1, bottom = -1, left = -1;
};

bool Inked(const mixed_doc::Pixels& page, int32_t x, int32_t y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) return false;
  const uint8_t* p = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
  return std::max({p[0], p[1], p[2]}) < 160;
}

BoxRules RulesAround(const mixed_doc::Pixels& page, const doc_host_pages::PdfWord& word) {
  const int32_t x0 = static_cast<int32_t>(word.xMin * 96 / 72), x1 = static_cast<int32_t>(word.xMax * 96 / 72);
  const int32_t y0 = static_cast<int32_t>(word.yMin * 96 / 72), y1 = static_cast<int32_t>(word.yMax * 96 / 72);
  const auto row = [&](int32_t y) {
    int32_t n = 0;
    for (int32_t x = x0 + 2; x <= x1 - 2; ++x) n += Inked(page, x, y);
    return n >= (x1 - x0 - 3) * 9 / 10;
  };
  BoxRules r;
  for (int32_t y = y0 - 10; y <= y0 + 2 && r.top < 0; ++y)
    if (row(y)) r.top = y;
  for (int32_t y = y1 + 10; y >= y1 - 2 && r.bottom < 0; --y)
    if (row(y)) r.bottom = y;
  if (r.top < 0 || r.bottom < 0) return r;
  for (int32_t x = x0 - 10; x <= x0 + 2 && r.left < 0; ++x) {
    int32_t n = 0;
    for (int32_t y = r.top + 2; y <= r.bottom - 2; ++y) n += Inked(page, x, y);
    if (n >= (r.bottom - r.top - 3) * 9 / 10) r.left = x;
  }
  return r;
}

// The ink runs along the rows of a word's box (pixels under 230 for
// LibreOffice's light hairlines): a hollow letter's stem crosses a row
// twice, a solid one once (outlined words had 0.56 of LibreOffice's runs
// drawn solid). And the box's first and last inked columns and rows.
struct Strokes {
  int32_t runs = 0, left = -1, right = -1, top = -1, bottom = -1;
};

Strokes StrokesIn(const mixed_doc::Pixels& page, const doc_host_pages::PdfWord& word) {
  const int32_t x0 = static_cast<int32_t>(word.xMin * 96 / 72) - 2, x1 = static_cast<int32_t>(word.xMax * 96 / 72) + 2;
  const int32_t y0 = static_cast<int32_t>(word.yMin * 96 / 72), y1 = static_cast<int32_t>(word.yMax * 96 / 72);
  Strokes s;
  for (int32_t y = y0; y <= y1; ++y) {
    bool previous = false;
    for (int32_t x = x0; x <= x1; ++x) {
      const uint8_t* p = x >= 0 && y >= 0 && x < page.width && y < page.height
                             ? &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3]
                             : nullptr;
      const bool ink = p && std::max({p[0], p[1], p[2]}) < 230;
      if (ink && !previous) ++s.runs;
      if (ink) {
        if (s.left < 0 || x < s.left) s.left = x;
        s.right = std::max(s.right, x);
        if (s.top < 0) s.top = y;
        s.bottom = y;
      }
      previous = ink;
    }
  }
  return s;
}

}  // namespace

// Character borders and outlined letters drawn as LibreOffice draws them at
// 96 dpi: a bordered run's box has its top and bottom rules and its left
// side where LibreOffice's are, and outlined letters are hollow (they were
// drawn solid, and the box not at all).
TEST(DocMixedDocuments, CharacterBordersAndOutlinesStandWhereLibreOfficesDo) {
  const std::string& folder = mixed_doc::FifthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed_doc::Pixels ours = mixed_doc::OurPage(folder + "/effects.doc", 1);
  const std::string stem = vk_scratch::ProcessDir() + "/effects-page";
  ASSERT_EQ(std::system(("pdftoppm -r 96 -singlefile -f 1 -l 1 '" + folder + "/effects-doc.pdf' '" + stem + "'").c_str()),
            0);
  const mixed_doc::Pixels theirs = mixed_doc::ReadPpm(stem + ".ppm");
  unlink((stem + ".ppm").c_str());
  ASSERT_GT(ours.width, 0);
  ASSERT_GT(theirs.width, 0);
  const std::vector<doc_host_pages::PdfWord> words = doc_host_pages::LibreOfficeBoxes(folder + "/effects-doc.pdf", 1);
  const auto find = [&](const std::string& text) -> const doc_host_pages::PdfWord* {
    for (const doc_host_pages::PdfWord& w : words)
      if (w.text == text) return &w;
    return nullptr;
  };
  for (const char* text : {"boxed", "Agreed"}) {
    SCOPED_TRACE(text);
    const doc_host_pages::PdfWord* word = find(text);
    ASSERT_TRUE(word);
    const BoxRules want = RulesAround(theirs, *word), got = RulesAround(ours, *word);
    ASSERT_GE(want.top, 0);
    ASSERT_GE(want.left, 0);
    EXPECT_NEAR(got.top, want.top, 3);
    EXPECT_NEAR(got.bottom, want.bottom, 3);
    EXPECT_NEAR(got.left, want.left, 3);
  }
  const doc_host_pages::PdfWord* outlined = find("Outlined");
  ASSERT_TRUE(outlined);
  const Strokes want = StrokesIn(theirs, *outlined), got = StrokesIn(ours, *outlined);
  ASSERT_GT(want.runs, 0);
  EXPECT_GT(static_cast<double>(got.runs) / want.runs, 0.8);
  EXPECT_LT(static_cast<double>(got.runs) / want.runs, 1.25);
  EXPECT_NEAR(got.left, want.left, 3);
  EXPECT_NEAR(got.right, want.right, 3);
  EXPECT_NEAR(got.top, want.top, 3);
  EXPECT_NEAR(got.bottom, want.bottom, 3);
}

// Documents of two mixed sets with small capitals (drawn in stretches of
// two sizes), and of the sixth set with turned header cells repeated on
// every page: drawing their pages changes no byte of the layout, and a
// second load's pages drawn first from two threads at once are the first
// load's.
TEST(DocMixedDocuments, SmallCapitalsAndTurnedCellsDrawWithoutWritingTheLayout) {
  const struct {
    const std::string& (*folder)();
    const char* name;
  } cases[] = {{mixed_doc::SecondFolder, "charfmt"},
               {mixed_doc::FourthFolder, "typeset"},
               {mixed_doc::SixthFolder, "rotatedhead"}};
  for (const auto& c : cases) {
    if (c.folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
    std::vector<doc_laid_out_file::DrawnLaidOutPage> drawn;
    EXPECT_EQ(doc_laid_out_file::DrawsAlike(c.folder() + "/" + c.name + ".doc", &drawn), "") << c.name;
    EXPECT_GE(drawn.size(), 1u) << c.name;
  }
}

// Form text fields, hyperlinks and tab leaders (fields.doc of
// make_doc_field_fixtures.py; the dotted and line leaders of lines.doc and
// props.doc, whose table rows are drawn too): drawing their pages changes no byte of the
// layout, and a second load's pages drawn first from two threads at once
// are the first load's.
TEST(DocMixedDocuments, FieldsLinksAndLeadersDrawWithoutWritingTheLayout) {
  const struct {
    const char* script;
    const char* cache;
    const char* name;
  } cases[] = {{"make_doc_field_fixtures.py", "vk-doc-fields", "fields"},
               {"make_doc_line_fixtures.py", "vk-doc-lines", "lines"},
               {"make_doc_prop_fixtures.py", "vk-doc-props", "props"}};
  for (const auto& c : cases) {
    const std::string folder = std::string(c.cache) == "vk-doc-props" ? doc_fixtures::LibreOfficeFolder()
                                                                       : doc_fixtures::PropScriptFolder(c.script, c.cache);
    if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
    std::vector<doc_laid_out_file::DrawnLaidOutPage> drawn;
    EXPECT_EQ(doc_laid_out_file::DrawsAlike(folder + "/" + c.name + ".doc", &drawn), "") << c.name;
    EXPECT_GE(drawn.size(), 1u) << c.name;
  }
}

// The vertical lines of a page: pixel columns holding a run of dark
// pixels at least a quarter of the page high (text and pictures hold no
// such run), each as {x, top, bottom}; neighbouring columns of one line
// (an antialiased line spread over two) count once.
std::vector<std::vector<int32_t>> VerticalLines(const mixed_doc::Pixels& page) {
  std::vector<std::vector<int32_t>> lines;
  for (int32_t x = 0; x < page.width; ++x) {
    int32_t best = 0, bestTop = 0, run = 0;
    for (int32_t y = 0; y < page.height; ++y) {
      const uint8_t* px = &page.rgb[(static_cast<size_t>(y) * page.width + x) * 3];
      run = px[0] < 200 && px[1] < 200 && px[2] < 200 ? run + 1 : 0;
      if (run > best) best = run, bestTop = y - run + 1;
    }
    if (best < page.height / 4) continue;
    if (!lines.empty() && lines.back()[0] >= x - 1) continue;
    lines.push_back({x, bestTop, bestTop + best - 1});
  }
  return lines;
}

// The line of a page at x through row y: how many neighbouring pixel
// columns it darkens there, and the darkest grey it leaves.
std::pair<int32_t, int32_t> LineInk(const mixed_doc::Pixels& page, int32_t x, int32_t y) {
  const auto grey = [&page, y](int32_t at) {
    if (at < 0 || at >= page.width) return 255;
    const uint8_t* px = &page.rgb[(static_cast<size_t>(y) * page.width + at) * 3];
    return (px[0] + px[1] + px[2]) / 3;
  };
  int32_t from = x, to = x;
  while (grey(from - 1) < 200) --from;
  while (grey(to + 1) < 200) ++to;
  int32_t darkest = 255;
  for (int32_t at = from; at <= to; ++at) darkest = std::min(darkest, grey(at));
  return {to - from + 1, darkest};
}

// Three columns asking for a line between them: a line in the middle of
// each gap from the columns' top to the deepest one's bottom, where
// LibreOffice draws them, at two resolutions (none was drawn), one crisp
// black pixel wide as LibreOffice's (it lay across a pixel edge: two grey).
TEST(DocMixedDocuments, LinesBetweenColumnsStandWhereLibreOfficeDrawsThem) {
  const std::string& folder = mixed_doc::SixthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const int dpi : {96, 150}) {
    SCOPED_TRACE(dpi);
    const std::string stem = vk_scratch::ProcessDir() + "/column-lines";
    doc_host_pages::CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + folder + "/gallery-doc.pdf' '" +
                  stem + "'");
    const mixed_doc::Pixels theirPage = mixed_doc::ReadPpm(stem + ".ppm");
    unlink((stem + ".ppm").c_str());
    const std::vector<std::vector<int32_t>> theirs = VerticalLines(theirPage);
    const mixed_doc::Pixels ourPage = mixed_doc::OurPage(folder + "/gallery.doc", 1, dpi);
    const std::vector<std::vector<int32_t>> ours = VerticalLines(ourPage);
    ASSERT_EQ(theirs.size(), 2u);
    ASSERT_EQ(ours.size(), theirs.size());
    // The bottom within a line of text: the columns' deal may differ by one.
    const double scale = dpi / 96.0;
    for (size_t k = 0; k < ours.size(); ++k) {
      EXPECT_NEAR(ours[k][0], theirs[k][0], 2 * scale) << k;
      EXPECT_NEAR(ours[k][1], theirs[k][1], 4 * scale) << k;
      EXPECT_NEAR(ours[k][2], theirs[k][2], 16 * scale) << k;
      const int32_t middle = (theirs[k][1] + theirs[k][2]) / 2;
      EXPECT_EQ(LineInk(theirPage, theirs[k][0], middle), std::make_pair(1, 0)) << k;
      EXPECT_EQ(LineInk(ourPage, ours[k][0], middle), LineInk(theirPage, theirs[k][0], middle)) << k;
    }
  }
}

// Three balanced columns of text, pictures and captions: the second and
// third columns' lines open with LibreOffice's words at LibreOffice's
// heights below the section's heading (the deal filled each column to the
// mean and left the third short: the first two took a line more).
TEST(DocMixedDocuments, ThreeBalancedColumnsDealTheirLinesAsLibreOffice) {
  const std::string& folder = mixed_doc::SixthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<doc_host_pages::PdfWord> theirs =
      doc_host_pages::LibreOfficeBoxes(folder + "/gallery-doc.pdf", 1);
  const doc_host_pages::ScopedDocument opened(folder + "/gallery.doc");
  ASSERT_TRUE(opened.document);
  const double scale = 150.0 / 72;  // drawn in layout pixels of 150 dpi
  // The columns' left edges (points): 2 cm margins, 0.6 cm gaps.
  const double lefts[] = {223.1, 389.4};
  // The section's lines lie from its heading down to LibreOffice's deepest
  // column bottom (points below the heading); the pages' paragraphs before
  // and after it span the columns.
  const double section = 515.0;
  for (const int dpi : {96, 150}) {
    SCOPED_TRACE(dpi);
    const doc_host_pages::HostPage drawn = doc_host_pages::DrawIntoEngine(opened.document, 1, dpi);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::vector<doc_host_pages::DrawnString> ours = doc_host_pages::DrawnStrings(drawn.calls);
    const auto ourHeading = std::find_if(ours.begin(), ours.end(),
                                         [](const doc_host_pages::DrawnString& s) { return s.text.compare(0, 6, "Boats ") == 0; });
    const auto theirHeading = std::find_if(theirs.begin(), theirs.end(),
                                           [](const doc_host_pages::PdfWord& w) { return w.text == "Boats"; });
    ASSERT_TRUE(ourHeading != ours.end());
    ASSERT_TRUE(theirHeading != theirs.end());
    for (const double left : lefts) {
      SCOPED_TRACE(left);
      std::vector<std::pair<double, std::string>> their, our;
      for (const doc_host_pages::PdfWord& w : theirs)
        if (std::fabs(w.xMin - left) < 1.5 && w.yMin > theirHeading->yMin - 1 &&
            w.yMin < theirHeading->yMin + section)
          their.push_back({(w.yMin - theirHeading->yMin) * scale, w.text});
      for (const doc_host_pages::DrawnString& s : ours)
        if (std::fabs(s.x - left * scale) < 1.5 * scale && !s.text.empty() && s.y > ourHeading->y - scale &&
            s.y < ourHeading->y + section * scale)
          our.push_back({s.y - ourHeading->y, s.text.substr(0, s.text.find(' '))});
      std::sort(their.begin(), their.end());
      std::sort(our.begin(), our.end());
      ASSERT_GE(their.size(), 10u);
      ASSERT_EQ(our.size(), their.size());
      for (size_t k = 0; k < our.size(); ++k) {
        EXPECT_EQ(our[k].second, their[k].second) << k;
        EXPECT_NEAR(our[k].first, their[k].first, 4) << k << " " << their[k].second;
      }
    }
  }
}

// Every document of the sixth set (make_word_mixed_documents6.py: a page
// background and a watermark shape, Roman page numbers restarting, first,
// even and odd headers, captions with their lists and references, hidden
// paragraphs, marked words in cells, pictures in three columns, a table
// of turned header cells, A5 and Legal sections, a landscape section in the
// middle) has LibreOffice's page count and every page its words, but for
// the pages listed as open. Still open: the hidden paragraphs' pages,
// whose paragraph marks LibreOffice's DOC leaves shown (each such paragraph
// keeps an empty line here; LibreOffice's own view drops a paragraph of
// hidden text whole, so its page 1 ends later); the letter-spaced words of
// the rota, drawn a character a call, and its small capitals, drawn as a
// capital and the smaller rest ("C REW": the drawn strings' words, not the
// page's, differ; pdftotext parts some spaced words into letters and joins
// others); the Legal and A5 landscape sections'
// last pages, one line short of LibreOffice's as their first pages take no
// space before the heading after the section break.
TEST(DocMixedDocuments, SixthSetPageCountsAndWordsAgree) {
  const std::string& folder = mixed_doc::SixthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  mixed_doc::ExpectPagesAndWordsAgree(folder,
                                      {"backdrop", "roman", "chapters", "captions", "hidden", "cellmarks", "gallery",
                                       "rotatedhead", "sizes", "midland"},
                                      {"hidden 1", "hidden 2", "cellmarks 1", "sizes 4", "sizes 6"});
}

// A header row of turned cells, one text-flow range a cell as LibreOffice
// writes them: every cell is turned, on the first page and where the row
// repeats, so each day's name runs whole along the row's height (only the
// last range was kept: the other names lay across their narrow cells,
// broken as "Wednes" and "day").
TEST(DocMixedDocuments, EveryTurnedHeaderCellOfARepeatedRowIsTurned) {
  const std::string& folder = mixed_doc::SixthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const int32_t pages = std::atoi(doc_host_pages::Read(folder + "/rotatedhead-doc.pages").c_str());
  ASSERT_GE(pages, 2);
  for (int32_t page = 1; page <= pages; ++page) {
    SCOPED_TRACE(page);
    doc_host_pages::HostPage drawn;
    ASSERT_NO_FATAL_FAILURE(doc_host_pages::DrawPage(folder + "/rotatedhead.doc", page, &drawn));
    const std::vector<doc_host_pages::DrawnString> strings = doc_host_pages::DrawnStrings(drawn.calls);
    for (const char* day : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday", "Holiday"})
      EXPECT_EQ(std::count_if(strings.begin(), strings.end(),
                              [&](const doc_host_pages::DrawnString& s) { return s.text == day; }),
                1)
          << day;
  }
}

// The page background colour (the main drawing's background shape) fills
// every page under the text and the watermark shape, in LibreOffice's
// colour, margins included; a page without one stays white (the pages
// were white).
TEST(DocMixedDocuments, PageBackgroundFillsEveryPage) {
  const std::string& folder = mixed_doc::SixthFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const struct {
    const char* name;
    int32_t page;
    uint8_t rgb[3];
  } cases[] = {{"backdrop", 1, {0xFD, 0xF3, 0xD8}}, {"backdrop", 2, {0xFD, 0xF3, 0xD8}}, {"captions", 1, {255, 255, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.page));
    const mixed_doc::Pixels page = mixed_doc::OurPage(folder + "/" + c.name + ".doc", c.page);
    ASSERT_GT(page.width, 10);
    // The corners, in the margins, and the middle of the page's foot.
    const int32_t spots[3][2] = {{2, 2}, {page.width - 3, page.height - 3}, {page.width / 2, page.height - 3}};
    for (const auto& spot : spots) {
      const uint8_t* px = &page.rgb[(static_cast<size_t>(spot[1]) * page.width + spot[0]) * 3];
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(px[k], c.rgb[k], 2) << spot[0] << "," << spot[1];
    }
  }
}
