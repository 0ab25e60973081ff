// The document options' paragraph spacing and a title page through the
// plug-in, against LibreOffice's PDF of the same DOC
// (scripts/fixtures/make_doc_dop_fixtures.py): where each paragraph starts
// under full and collapsed spacing, the contextual-spacing override, and the
// first page's own header, automatic spaces before and the line grid; and
// the paragraphs of a python-docx document through LibreOffice's DOC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "DocFixtures.h"
#include "DocHostPages.h"
#include "DocLaidOutFile.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_spacing_pages_test {

using namespace doc_host_pages;
using namespace doc_laid_out_file;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-dop-pages", "make_doc_dop_fixtures.py", {"make_doc_page_fixtures.py"});
  return folder;
}

#define NEED_FIXTURES()                                                       \
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable"; \
  do {                                                                        \
  } while (0)

// The tops (points) of the strings of page 1 that start with "Paragraph".
std::vector<double> ParagraphTops(const std::string& name) {
  std::vector<double> tops;
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA((Folder() + "/" + name + ".doc").c_str(), nullptr, nullptr, &document) != VK_SUCCESS)
    return tops;
  const HostPage drawn = DrawIntoEngine(document, 1, kTwipDpi);
  V_FileHostClose(document);
  // The page is drawn in layout pixels of 150 dpi.
  for (const DrawnString& s : DrawnStrings(drawn.calls))
    if (s.text.compare(0, 9, "Paragraph") == 0) tops.push_back(s.y * 72 / 150);
  return tops;
}

std::vector<double> TheirTops(const std::string& name) {
  std::vector<double> tops;
  std::istringstream in(Read(Folder() + "/" + name + ".ys"));
  for (double y; in >> y;) tops.push_back(y);
  return tops;
}

// Byte 512 bit 2 of the options: a paragraph's space before adds to the
// previous one's space after (LibreOffice's own DOP), or only the larger of
// the two counts; paragraphs of one contextual-spacing style have none
// between them either way.
TEST(DocSpacingPages, ParagraphsStartWhereLibreOfficesDo) {
  NEED_FIXTURES();
  for (const char* name : {"full", "collapsed"}) {
    SCOPED_TRACE(name);
    const std::vector<double> ours = ParagraphTops(name), theirs = TheirTops(name);
    ASSERT_EQ(theirs.size(), 9u);
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t k = 1; k < ours.size(); ++k)
      EXPECT_NEAR(ours[k] - ours[0], theirs[k] - theirs[0], 3.0) << "paragraph " << k;
  }
}

// Byte 514 bit 5 overrides contextual spacing: the paragraphs of the
// contextual style keep their 0.3 in after and before (added in full under
// the document's full spacing). LibreOffice ignores the bit, so the
// measure is the document without it.
TEST(DocSpacingPages, ContextualSpacingOverrideKeepsTheSpaces) {
  NEED_FIXTURES();
  const std::vector<double> plain = ParagraphTops("full"), kept = ParagraphTops("contextual");
  ASSERT_EQ(plain.size(), 9u);
  ASSERT_EQ(kept.size(), 9u);
  for (size_t k : {4u, 5u}) {
    EXPECT_NEAR((kept[k] - kept[k - 1]) - (plain[k] - plain[k - 1]), 0.6 * 72, 3.0) << "paragraph " << k;
  }
  // Outside the contextual style nothing moves.
  EXPECT_NEAR(kept[1] - kept[0], plain[1] - plain[0], 0.5);
}

// sprmPFDyaBeforeAuto: an automatic space before of 280 twips, or 100 under
// the DOP's auto-spacing flag (bit 15 of the int16 at byte 510). LibreOffice
// reads 100 twips either way, so it judges the flagged document; the plain
// one is 180 twips (9 points) further apart per paragraph.
TEST(DocSpacingPages, AutomaticSpaceBeforeFollowsTheOptions) {
  NEED_FIXTURES();
  const std::vector<double> plain = ParagraphTops("auto"), flagged = ParagraphTops("autodop");
  const std::vector<double> theirs = TheirTops("autodop");
  ASSERT_EQ(theirs.size(), 7u);
  ASSERT_EQ(plain.size(), theirs.size());
  ASSERT_EQ(flagged.size(), theirs.size());
  for (size_t k = 1; k < theirs.size(); ++k) {
    EXPECT_NEAR(flagged[k] - flagged[0], theirs[k] - theirs[0], 3.0) << "paragraph " << k;
    EXPECT_NEAR((plain[k] - plain[k - 1]) - (flagged[k] - flagged[k - 1]), 9.0, 1.0) << "paragraph " << k;
  }
}

// A line grid of 0.3 in: single lines stand a grid line apart, as in
// LibreOffice's page.
TEST(DocSpacingPages, LinesFollowTheGrid) {
  NEED_FIXTURES();
  const std::vector<double> ours = ParagraphTops("grid"), theirs = TheirTops("grid");
  ASSERT_EQ(theirs.size(), 6u);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t k = 1; k < theirs.size(); ++k) {
    EXPECT_NEAR(ours[k] - ours[0], theirs[k] - theirs[0], 3.0) << "paragraph " << k;
    EXPECT_NEAR(ours[k] - ours[k - 1], 0.3 * 72, 1.0) << "paragraph " << k;
  }
}

// Byte 512 bit 3 of the options: the main story's lines keep their own
// height off the grid, a single line of 12 pt Liberation Serif (13.8 pt,
// the face's ascent, descent and line gap) apart. LibreOffice ignores the
// bit, so its page is not the judge; the same text on the grid is, whose
// first line's text stands centred in its 0.3 in row (the face's ascent and
// descent, 13.28 pt, leave 8.3 pt of it).
TEST(DocSpacingPages, GridSnappingFlagKeepsMainLinesOffTheGrid) {
  NEED_FIXTURES();
  const std::vector<double> snapped = ParagraphTops("grid"), loose = ParagraphTops("gridloose");
  ASSERT_EQ(snapped.size(), 6u);
  ASSERT_EQ(loose.size(), snapped.size());
  EXPECT_NEAR(loose[0], snapped[0] - (0.3 * 72 - 13.28) / 2, 1.0);
  for (size_t k = 1; k < loose.size(); ++k) EXPECT_NEAR(loose[k] - loose[k - 1], 13.8, 1.0) << "paragraph " << k;
}

// First, even and default headers of 6, 4 and 2 lines on facing pages: each
// page's body starts below the header that page shows, where LibreOffice's
// first body line stands (the even page's too, not below the default one).
TEST(DocSpacingPages, EachPageStartsBelowTheHeaderItShows) {
  const std::string root = doc_fixtures::PropScriptFolder("make_doc_header_fixtures.py", "vk-doc-headers");
  if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<double> tops;
  std::istringstream in(Read(root + "/tops.txt"));
  for (double v; in >> v;) tops.push_back(v);
  ASSERT_EQ(tops.size(), 3u);
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((root + "/headers.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  for (int32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    // The body's first line: the first string drawn of it.
    double top = -1;
    for (const DrawnString& s : DrawnStrings(drawn.calls)) {
      if (s.text.compare(0, 4, "BODY") == 0) {
        top = s.y * 72 / 150;
        break;
      }
    }
    EXPECT_NEAR(top, tops[page - 1], 3.0);
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

std::string MirrorFolder() {
  return doc_fixtures::PropScriptFolder("make_doc_mirror_fixtures.py", "vk-doc-mirror");
}

// LibreOffice's smallest and largest left edge of the lines' first words,
// page by page (make_doc_mirror_fixtures.py's lefts.txt).
std::vector<std::pair<double, double>> TheirLineLefts(const std::string& root) {
  std::vector<std::pair<double, double>> theirs;
  std::istringstream in(Read(root + "/lefts.txt"));
  for (double a, b; in >> a >> b;) theirs.emplace_back(a, b);
  return theirs;
}

// Mirrored margins with a wrapped square in the header: an even page trades
// the left and right margins, and the body's lines start beside the header's
// square on every page, where LibreOffice starts them (the smallest and the
// largest left edge of the lines' first words).
TEST(DocSpacingPages, MirroredMarginsAndHeaderWrap) {
  const std::string root = MirrorFolder();
  if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<std::pair<double, double>> theirs = TheirLineLefts(root);
  ASSERT_GE(theirs.size(), 2u);
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((root + "/mirror.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  for (int32_t page = 1; page <= static_cast<int32_t>(theirs.size()); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    double least = 1e9, most = -1;
    for (const DrawnString& s : DrawnStrings(drawn.calls)) {
      if (s.text.compare(0, 4, "Line") != 0) continue;
      least = std::min(least, s.x * 72 / 150);
      most = std::max(most, s.x * 72 / 150);
    }
    EXPECT_NEAR(least, theirs[page - 1].first, 3.0);
    EXPECT_NEAR(most, theirs[page - 1].second, 3.0);
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// The odd and even pages of a laid-out mirrored document, drawn in turn,
// and those of a second load of it, drawn first from two threads at once,
// then even page first: each page keeps its own margins (its lines where
// LibreOffice starts them) and the same pixels, since drawing a page
// changes nothing another page's drawing reads.
TEST(DocSpacingPages, MirroredPagesDrawAlikeInAnyOrderAndThread) {
  const std::string root = MirrorFolder();
  if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<std::pair<double, double>> theirs = TheirLineLefts(root);
  ASSERT_GE(theirs.size(), 2u);
  std::vector<DrawnLaidOutPage> drawn;
  EXPECT_EQ(DrawsAlike(root + "/mirror.doc", &drawn), "");
  ASSERT_GE(drawn.size(), 2u);
  double least[2], most[2];
  for (size_t k = 0; k < 2; ++k) {
    least[k] = 1e9;
    most[k] = -1;
    for (const DrawnString& d : drawn[k].strings) {
      if (d.text.compare(0, 4, "Line") != 0) continue;
      least[k] = std::min(least[k], d.x * 72 / 150);
      most[k] = std::max(most[k], d.x * 72 / 150);
    }
    EXPECT_NEAR(least[k], theirs[k].first, 3.0) << "page " << k + 1;
    EXPECT_NEAR(most[k], theirs[k].second, 3.0) << "page " << k + 1;
  }
  // The even page's lines start 2.5 cm further right than the odd page's.
  EXPECT_GT(least[1] - least[0], 50);
}

// A header square 6 cm into the column with text on both sides: the lines
// beside it keep whole words out of its area, resuming after it where
// LibreOffice does (lines with words after the square, the first one's left
// edge).
TEST(DocSpacingPages, HeaderSquareKeepsWholeWordsOut) {
  const std::string root = MirrorFolder();
  if (root.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  int32_t theirLines = 0;
  double theirLeft = 0;
  std::istringstream in(Read(root + "/beside.txt"));
  ASSERT_TRUE(in >> theirLines >> theirLeft);
  ASSERT_GT(theirLines, 0);
  const std::string words =
      " Line of the path runs along cliff above bay and turns inland at old mill where river meets sea. ";
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((root + "/square.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const HostPage drawn = DrawIntoEngine(document, 1);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  int32_t lines = 0;
  for (const DrawnString& s : DrawnStrings(drawn.calls)) {
    std::istringstream tokens(s.text);
    for (std::string w; tokens >> w;) {
      if (std::isdigit(static_cast<unsigned char>(w[0])) || w == "Header") continue;
      EXPECT_NE(words.find(" " + w + " "), std::string::npos) << w;
    }
    if (std::fabs(s.x * 72 / 150 - theirLeft) < 3) ++lines;
  }
  EXPECT_EQ(lines, theirLines);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// A title page: the first page shows its own header, the others the
// running one; every page's words are LibreOffice's.
TEST(DocSpacingPages, TitlePageHasItsOwnHeader) {
  NEED_FIXTURES();
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/title.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const int32_t expected = std::atoi(Read(Folder() + "/title.pages").c_str());
  ASSERT_GE(expected, 3);
  EXPECT_EQ(info.TotalPages, expected);
  std::vector<double> theirTops;
  std::istringstream hy(Read(Folder() + "/title.hy"));
  for (double y; hy >> y;) theirTops.push_back(y);
  for (int32_t page = 1; page <= std::min(info.TotalPages, expected); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS);
    const std::multiset<std::string> mine = Words(drawn.text);
    EXPECT_GE(F1(mine, Words(Read(Folder() + "/title-" + std::to_string(page) + ".txt"))), 0.98);
    EXPECT_EQ(mine.count("Title"), page == 1 ? 1u : 0u);
    EXPECT_EQ(mine.count("Running"), page == 1 ? 0u : 1u);
    // The header at the section's header distance, where LibreOffice has it.
    double top = -1;
    for (const DrawnString& s : DrawnStrings(drawn.calls))
      if (s.text.compare(0, 5, "Title") == 0 || s.text.compare(0, 7, "Running") == 0) top = s.y * 72 / 150;
    ASSERT_LT(static_cast<size_t>(page - 1), theirTops.size());
    EXPECT_NEAR(top, theirTops[page - 1], 3.0);
  }
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// python-docx's document through LibreOffice's DOC: every line of page 1
// that starts with LibreOffice's word where its page has it (pdftotext -bbox), so the
// page does not drift paragraph by paragraph: within a point (1.3 pixels
// at 96 dpi) of the one offset the page has between a line's top and its
// glyphs' top. Its paragraphs' second lines, with a 14 pt run under 1.15
// lines' spacing, stand their growth's extra lower.
TEST(DocSpacingPages, PythonDocxParagraphsDoNotDrift) {
  const std::string folder = doc_fixtures::StructureFolder();
  if (folder.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext unavailable";
  // Into this test's own temporary file: the fixture folder is shared.
  const std::string bbox = ::testing::TempDir() + "/doc_spacing_pydocx_" + std::to_string(::getpid()) + ".bbox";
  ASSERT_EQ(std::system(("pdftotext -bbox -f 1 -l 1 '" + folder + "/pydocx/back/pydocx.pdf' '" + bbox + "'").c_str()), 0);
  // LibreOffice's lines (a word left of the one before starts one): the
  // first word, its left and its top.
  struct Line {
    std::string word;
    double x, y;
  };
  std::vector<Line> theirs;
  double lastRight = 1e9;
  std::ifstream in(bbox);
  for (std::string line; std::getline(in, line);) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    char word[64] = {};
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%63[^<]", &x0, &y0, &x1,
                    &y1, word) != 5)
      continue;
    if (x0 < lastRight) theirs.push_back({word, x0, y0});
    lastRight = x1;
  }
  in.close();
  std::remove(bbox.c_str());
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((folder + "/pydocx/pydocx.doc").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  const HostPage drawn = DrawIntoEngine(document, 1);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  ASSERT_EQ(drawn.status, VK_SUCCESS);
  std::vector<double> down;
  size_t next = 0;
  for (const DrawnString& s : DrawnStrings(drawn.calls)) {
    const std::string first = s.text.substr(0, s.text.find(' '));
    for (size_t k = next; k < theirs.size() && k < next + 3; ++k)
      if (theirs[k].word == first && std::fabs(s.x * 72 / 150 - theirs[k].x) < 3) {
        down.push_back(s.y * 72 / 150 - theirs[k].y);
        next = k + 1;
        break;
      }
  }
  ASSERT_GE(down.size(), 25u) << "lines matched";
  std::vector<double> sorted = down;
  std::sort(sorted.begin(), sorted.end());
  const double offset = sorted[sorted.size() / 2];
  EXPECT_LT(std::fabs(offset), 3);
  for (size_t k = 0; k < down.size(); ++k) EXPECT_NEAR(down[k], offset, 1.0) << "line " << k;
}

}  // namespace doc_spacing_pages_test
