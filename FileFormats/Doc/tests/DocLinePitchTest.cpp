// Line pitch and East Asian advances through the plug-in, against
// LibreOffice's PDF of the same DOC (scripts/fixtures/make_doc_pitch_fixtures.py):
// single-spaced Liberation Serif lines, lines of Chinese text in the run's
// East Asian font, proportionally spaced lines in every story, and the ink
// of lines under each spacing kind against pdftoppm's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "DocFixtures.h"
#include "DocHostPages.h"
#include "VkInkCompare.h"
#include "VkScratch.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace doc_line_pitch_test {

using namespace doc_host_pages;

const std::string& Folder() {
  static const std::string folder =
      ScriptFixtures("vk-doc-pitch-pages", "make_doc_pitch_fixtures.py", {"make_doc_lo_steps.py"});
  return folder;
}

#define NEED_FIXTURES()                                                       \
  if (Folder().empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable"; \
  do {                                                                        \
  } while (0)

// The page is drawn in layout pixels of 150 dpi; the judge is 96 dpi.
constexpr double kToPx96 = 96.0 / 150.0;

struct TheirLine {
  double top = 0, bottom = 0, left = 0, right = 0, secondLeft = 0;
  std::string first;
  int chars = 0;
};

std::vector<TheirLine> TheirLines(const std::string& name, int32_t page) {
  std::vector<TheirLine> lines;
  std::istringstream in(Read(Folder() + "/" + name + "-" + std::to_string(page) + ".lines"));
  for (std::string row; std::getline(in, row);) {
    std::istringstream f(row);
    TheirLine l;
    if (f >> l.top >> l.bottom >> l.first >> l.left >> l.right >> l.chars >> l.secondLeft) lines.push_back(l);
  }
  return lines;
}

OpenedDocument Open(const std::string& name) { return OpenDocument(Folder() + "/" + name + ".doc"); }

// The distinct tops of the strings of a page, top to bottom (96 dpi px).
std::vector<double> LineTops(const std::vector<DrawnString>& strings) {
  std::vector<double> tops;
  for (const DrawnString& s : strings) tops.push_back(s.y * kToPx96);
  std::sort(tops.begin(), tops.end());
  std::vector<double> lines;
  for (double y : tops)
    if (lines.empty() || y - lines.back() > 2) lines.push_back(y);
  return lines;
}

// The smallest step between consecutive line tops: the pitch of a page's
// single-spaced lines (column and paragraph changes only add to it).
double Pitch(const std::vector<double>& tops) {
  double pitch = 0;
  for (size_t k = 1; k < tops.size(); ++k)
    if (tops[k] - tops[k - 1] > 0 && (pitch == 0 || tops[k] - tops[k - 1] < pitch)) pitch = tops[k] - tops[k - 1];
  return pitch;
}

// Words per page against pdftotext: 0.98 where line breaks agree (Carlito
// and Caladea lines only with the fonts' pair kerning, which LibreOffice's
// DOC turns on from 1 pt). Without section breaks every page but the last
// is full.
struct PitchCase {
  const char* name;
  double f1;
  bool fullPages;
};

class LinePitch : public ::testing::TestWithParam<PitchCase> {};

// Single-spaced Liberation Serif 12 pt in one section, in several and beside
// a page with a line grid: the pitch of LibreOffice's lines on every page
// (its font's horizontal-header height, without the line gap where the
// document has a grid), its page count and its words on every page.
TEST_P(LinePitch, LinesKeepLibreOfficesPitchAndPages) {
  NEED_FIXTURES();
  const std::string name = GetParam().name;
  OpenedDocument doc = Open(name);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t expected = std::atoi(Read(Folder() + "/" + name + ".pages").c_str());
  EXPECT_EQ(doc.pages, expected);
  for (int32_t page = 1; page <= std::min(doc.pages, expected); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::vector<double> theirs;
    for (const TheirLine& l : TheirLines(name, page)) theirs.push_back(l.top * 96 / 72);
    std::sort(theirs.begin(), theirs.end());
    const HostPage drawn = DrawIntoEngine(doc.document, page, kTwipDpi);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<double> ours = LineTops(DrawnStrings(drawn.calls));
    ASSERT_GT(theirs.size(), 4u);
    EXPECT_NEAR(Pitch(ours), Pitch(theirs), 0.5);
    const std::string lo = Read(Folder() + "/" + name + "-" + std::to_string(page) + ".txt");
    EXPECT_GE(F1(Words(drawn.text), Words(lo)), GetParam().f1);
    // A full page holds as many lines as LibreOffice's.
    if (GetParam().fullPages && page < expected) { EXPECT_EQ(ours.size(), theirs.size()); }
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LinePitch, ::testing::Values(PitchCase{"pitch", 0.98, true}, PitchCase{"sections", 0.98, false},
                                                        PitchCase{"gridded", 0.98, false},
                                                        PitchCase{"caladea", 0.98, true},
                                                        PitchCase{"carlito", 0.98, true}));

// A full first page of single-spaced lines spans what LibreOffice's spans
// from its first line to its last: its line heights are kept in whole twips
// (a fifth of a twip a line short was 0.6 px over pitch.doc's page, 1.3 px
// over gridded.doc's).
class PageSpan : public ::testing::TestWithParam<const char*> {};

TEST_P(PageSpan, LinesSpanLibreOfficesPageInWholeTwips) {
  NEED_FIXTURES();
  OpenedDocument doc = Open(GetParam());
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  std::vector<double> theirs;
  for (const TheirLine& l : TheirLines(GetParam(), 1)) theirs.push_back(l.top * 96 / 72);
  std::sort(theirs.begin(), theirs.end());
  const HostPage drawn = DrawIntoEngine(doc.document, 1, kTwipDpi);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  const std::vector<double> ours = LineTops(DrawnStrings(drawn.calls));
  ASSERT_GT(theirs.size(), 30u);
  ASSERT_EQ(ours.size(), theirs.size());
  EXPECT_NEAR(ours.back() - ours.front(), theirs.back() - theirs.front(), 0.3);
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PageSpan, ::testing::Values("pitch", "gridded", "caladea", "carlito"));

// The first word of each line of a page, top to bottom.
std::vector<std::string> LineStarts(const std::vector<DrawnString>& strings) {
  std::vector<DrawnString> sorted = strings;
  std::sort(sorted.begin(), sorted.end(), [](const DrawnString& a, const DrawnString& b) {
    return std::fabs(a.y - b.y) > 2 ? a.y < b.y : a.x < b.x;
  });
  std::vector<std::string> starts;
  double lineY = -1e9;
  for (const DrawnString& d : sorted) {
    if (std::fabs(d.y - lineY) <= 2 || d.text.empty()) continue;
    lineY = d.y;
    starts.push_back(d.text.substr(0, d.text.find(' ')));
  }
  return starts;
}

class KernedLines : public ::testing::TestWithParam<const char*> {};

// Carlito and Caladea set lines that fill the 6.5 in only with the fonts'
// kerning pairs (a line of 470.4 pt at their own advances, 467.8 pt
// kerned): every line of every page starts with LibreOffice's word, so a
// paragraph's first two lines stay at the foot of the page as its do.
TEST_P(KernedLines, LinesBreakWhereLibreOfficesDo) {
  NEED_FIXTURES();
  const std::string name = GetParam();
  OpenedDocument doc = Open(name);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t expected = std::atoi(Read(Folder() + "/" + name + ".pages").c_str());
  ASSERT_EQ(doc.pages, expected);
  for (int32_t page = 1; page <= expected; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::vector<std::string> theirs;
    for (const TheirLine& l : TheirLines(name, page)) theirs.push_back(l.first);
    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<std::string> ours = LineStarts(DrawnStrings(drawn.calls));
    std::string listed;
    for (size_t k = 0; k < ours.size() || k < theirs.size(); ++k)
      listed += (k < ours.size() ? ours[k] : "-") + "/" + (k < theirs.size() ? theirs[k] : "-") + " ";
    EXPECT_EQ(ours, theirs) << listed;
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, KernedLines, ::testing::Values("caladea", "carlito"));

std::array<int, 4> ColourBox(const BITMAPHANDLE& bitmap, int r, int g, int b);

// Kerned lines are drawn as wide as they were laid out: the text of the
// first page ends at LibreOffice's right edge (96 dpi), not past it by the
// pairs' share (4 px on a full line of Caladea).
TEST(DocKernedLines, DrawnLinesEndWhereLibreOfficesDo) {
  NEED_FIXTURES();
  for (const char* name : {"caladea", "carlito"}) {
    SCOPED_TRACE(name);
    OpenedDocument doc = Open(name);
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    BITMAPHANDLE ours{};
    ASSERT_EQ(LoadPage(doc.document, 1, nullptr, &ours), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
    VkFileHostDocument* png = nullptr;
    ASSERT_EQ(V_FileHostOpenA((Folder() + "/" + name + "-1.png").c_str(), nullptr, nullptr, &png), VK_SUCCESS);
    BITMAPHANDLE theirs{};
    ASSERT_EQ(LoadPage(png, 1, nullptr, &theirs), VK_SUCCESS) << V_FileHostLastError();
    EXPECT_EQ(V_FileHostClose(png), VK_SUCCESS);
    const std::array<int, 4> a = ColourBox(ours, 0, 0, 0), b = ColourBox(theirs, 0, 0, 0);
    ASSERT_GT(b[2], b[0]);
    EXPECT_NEAR(a[0], b[0], 1);
    EXPECT_NEAR(a[2], b[2], 1);
    V_FreeBitmap(&ours);
    V_FreeBitmap(&theirs);
  }
}

// Chinese text in the run's East Asian font (Noto CJK): each ideograph
// advances its full width as LibreOffice's glyph boxes do, is drawn in that
// face, and the lines keep LibreOffice's pitch (the East Asian font's).
TEST(DocLinePitch, EastAsianCharactersAdvanceTheirFullWidthInTheirOwnFont) {
  NEED_FIXTURES();
  const std::vector<TheirLine> theirs = TheirLines("cjk", 1);
  ASSERT_GT(theirs.size(), 4u);
  ASSERT_GT(theirs[0].chars, 10);
  const double theirAdvance = (theirs[0].right - theirs[0].secondLeft) / theirs[0].chars * 96 / 72;
  std::vector<double> theirTops;
  for (const TheirLine& l : theirs) theirTops.push_back(l.top * 96 / 72);
  OpenedDocument doc = Open("cjk");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_EQ(doc.pages, std::atoi(Read(Folder() + "/cjk.pages").c_str()));
  const HostPage drawn = DrawIntoEngine(doc.document, 1);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  // The ideographs of the first line, left to right, and the faces drawing them.
  std::vector<double> xs;
  std::vector<DrawnString> ideographs;
  double firstY = -1;
  std::string face, faces;
  for (const std::string& c : drawn.calls) {
    if (c.compare(0, 6, "font '") == 0) face = c.substr(6, c.find('\'', 6) - 6);
    if (c.compare(0, 6, "text '") != 0) continue;
    const std::vector<DrawnString> one = DrawnStrings({c});
    if (one.empty() || one[0].text.size() != 3 || static_cast<unsigned char>(one[0].text[0]) < 0xE4) continue;
    ideographs.push_back(one[0]);
    if (firstY < 0) firstY = one[0].y;
    if (one[0].y != firstY) continue;
    xs.push_back(one[0].x * kToPx96);
    if (faces.find(face) == std::string::npos) faces += face + ";";
  }
  ASSERT_GT(xs.size(), 10u);
  EXPECT_NEAR((xs.back() - xs.front()) / (xs.size() - 1), theirAdvance, 0.5);
  for (size_t k = 1; k < xs.size(); ++k) EXPECT_NEAR(xs[k] - xs[k - 1], theirAdvance, 0.5) << "ideograph " << k;
  EXPECT_EQ(faces, "Noto Serif CJK SC;");
  EXPECT_NEAR(Pitch(LineTops(ideographs)), Pitch(theirTops), 0.5);
  // The same text, read without its spaces and line ends.
  auto bare = [](const std::string& text) {
    std::string out;
    for (const char ch : text)
      if (!std::isspace(static_cast<unsigned char>(ch))) out += ch;
    return out;
  };
  EXPECT_EQ(bare(drawn.text), bare(Read(Folder() + "/cjk-1.txt")));
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

// The box of a colour's pixels in a 24-bit page: {left, top, right, bottom}.
std::array<int, 4> ColourBox(const BITMAPHANDLE& bitmap, int r, int g, int b) {
  std::array<int, 4> box{1 << 30, 1 << 30, -1, -1};
  std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
  const int red = bitmap.Order == VK_ORDER_BGR ? 2 : 0;
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(const_cast<BITMAPHANDLE*>(&bitmap), row.data(), y, static_cast<uint32_t>(row.size()));
    for (int32_t x = 0; x < bitmap.Width; ++x)
      if (std::abs(row[3 * x + red] - r) < 20 && std::abs(row[3 * x + 1] - g) < 20 &&
          std::abs(row[3 * x + 2 - red] - b) < 20) {
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
      }
  }
  return box;
}

// Pictures as characters stand on the baseline as LibreOffice's: one among
// words tops its line and keeps the text's descent below it, one alone in
// its paragraph is the whole line. Each picture's box within a pixel of
// LibreOffice's (96 dpi), and the lines after them where LibreOffice's are.
TEST(DocLinePitch, InlinePicturesStandWhereLibreOfficesDo) {
  NEED_FIXTURES();
  OpenedDocument doc = Open("inline");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  EXPECT_EQ(doc.pages, std::atoi(Read(Folder() + "/inline.pages").c_str()));
  BITMAPHANDLE ours{};
  ASSERT_EQ(LoadPage(doc.document, 1, nullptr, &ours), VK_SUCCESS) << V_FileHostLastError();
  const HostPage drawn = DrawIntoEngine(doc.document, 1);
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
  VkFileHostDocument* png = nullptr;
  ASSERT_EQ(V_FileHostOpenA((Folder() + "/inline-1.png").c_str(), nullptr, nullptr, &png), VK_SUCCESS);
  BITMAPHANDLE theirs{};
  ASSERT_EQ(LoadPage(png, 1, nullptr, &theirs), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(png), VK_SUCCESS);
  for (const std::array<int, 3>& colour : {std::array<int, 3>{48, 96, 192}, std::array<int, 3>{192, 64, 48}}) {
    SCOPED_TRACE(colour[0]);
    const std::array<int, 4> a = ColourBox(ours, colour[0], colour[1], colour[2]),
                             b = ColourBox(theirs, colour[0], colour[1], colour[2]);
    ASSERT_GE(b[2], b[0]);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], 1) << "side " << k;
  }
  V_FreeBitmap(&ours);
  V_FreeBitmap(&theirs);
  // The first string of each line after the pictures.
  for (const TheirLine& line : TheirLines("inline", 1)) {
    if (line.first != "I07" && line.first != "I08") continue;
    bool found = false;
    for (const DrawnString& d : DrawnStrings(drawn.calls))
      if (d.text.compare(0, 3, line.first) == 0) {
        EXPECT_NEAR(d.y * kToPx96, line.top * 96 / 72, 1) << line.first;
        found = true;
      }
    EXPECT_TRUE(found) << line.first;
  }
}

// The strings drawn on a fixture's first page; none when it fails to draw.
std::vector<DrawnString> FirstPageStrings(const std::string& name) {
  HostPage drawn;
  DrawPage(Folder() + "/" + name + ".doc", 1, &drawn, kTwipDpi);
  return drawn.status == VK_SUCCESS ? DrawnStrings(drawn.calls) : std::vector<DrawnString>{};
}

// The top (points) of our string opening with word nearest to near.
double OurTop(const std::vector<DrawnString>& strings, const std::string& word, double near) {
  double best = -1e9;
  for (const DrawnString& d : strings) {
    const double y = d.y * 72 / 150;
    if (d.text.substr(0, d.text.find(' ')) == word && std::fabs(y - near) < std::fabs(best - near)) best = y;
  }
  return best;
}

// Liberation Sans 11 pt lines and bold 16 pt headings (sans.doc): every
// line of every page keeps its baseline within a pixel (96 dpi) of
// LibreOffice's. Its lines are 253 twips apart and the headings' 369; the
// ascent and the descent rounded up apart to twips gave 254 and 368, and the
// page's last lines stood 2.5 px low.
TEST(DocLinePitch, SansLinesKeepLibreOfficesBaselines) {
  NEED_FIXTURES();
  OpenedDocument doc = Open("sans");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t expected = std::atoi(Read(Folder() + "/sans.pages").c_str());
  ASSERT_EQ(doc.pages, expected);
  // pdftotext's box of a line stands 0.95 of the size above the baseline
  // and 0.35 below it; our strings stand at the face's ascent above it.
  constexpr double kAscent = 1854.0 / 2048;
  size_t compared = 0;
  for (int32_t page = 1; page <= expected; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
    for (const TheirLine& l : TheirLines("sans", page)) {
      const double size = (l.bottom - l.top) / 1.3, theirs = l.top + 0.95 * size;
      const double top = OurTop(strings, l.first, l.top);
      EXPECT_NEAR((top + kAscent * size) * 96 / 72, theirs * 96 / 72, 1.0) << l.first << " at " << l.top;
      ++compared;
    }
  }
  EXPECT_GT(compared, 150u);
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

// A paragraph under 150 % spacing whose second line holds a 24 pt word, in
// the header, a text frame, a table cell and the body: each line stands
// below the one before by LibreOffice's step (pdftotext's line tops, within
// a point), the taller line lower by the spacing's extra of its growth; the
// lines outside the frame stand at LibreOffice's tops.
TEST(DocLinePitch, LinesOfOneParagraphStepAsLibreOfficesInEveryStory) {
  NEED_FIXTURES();
  std::vector<TheirLine> theirs;
  for (const TheirLine& l : TheirLines("leads", 1))
    if (l.first != "Large") theirs.push_back(l);
  const std::vector<DrawnString> strings = FirstPageStrings("leads");
  ASSERT_FALSE(strings.empty());
  const auto ourTop = [&](const std::string& word, double near) { return OurTop(strings, word, near); };
  // Outside the text box every line stands where LibreOffice's does: the
  // header's measured height holds its lines' leads as its drawing does,
  // and so does the table row's.
  bool inBox = false;
  for (const TheirLine& l : theirs) {
    if (l.first == "F1") inBox = true;
    if (l.first == "Gap1") inBox = false;
    if (!inBox) { EXPECT_NEAR(ourTop(l.first, l.top), l.top, 1.0) << l.first; }
  }
  for (const char* tag : {"H", "F", "T", "B"}) {
    SCOPED_TRACE(tag);
    size_t k = 0;
    while (k < theirs.size() && theirs[k].first != std::string(tag) + "1") ++k;
    ASSERT_LT(k + 2, theirs.size());
    double y = ourTop(theirs[k].first, theirs[k].top);
    ASSERT_GT(y, 0);
    for (size_t line = k + 1; line <= k + 2; ++line) {
      const double step = theirs[line].top - theirs[line - 1].top;
      const double next = ourTop(theirs[line].first, y + step);
      EXPECT_NEAR(next - y, step, 1.0) << theirs[line].first;
      y = next;
    }
  }
}

// The text box's lines under 150 % spacing stand at LibreOffice's tops: its
// first line keeps the spacing's extra above its text.
TEST(DocLinePitch, TextBoxLinesStandAtLibreOfficesTops) {
  NEED_FIXTURES();
  const std::vector<DrawnString> strings = FirstPageStrings("leads");
  ASSERT_FALSE(strings.empty());
  std::vector<TheirLine> theirs;
  for (const TheirLine& l : TheirLines("leads", 1))
    if (l.first != "Large") theirs.push_back(l);
  size_t k = 0;
  while (k < theirs.size() && theirs[k].first != "F1") ++k;
  ASSERT_LT(k + 2, theirs.size());
  for (size_t line = k; line <= k + 2; ++line)
    EXPECT_NEAR(OurTop(strings, theirs[line].first, theirs[line].top), theirs[line].top, 1.0) << theirs[line].first;
}

// The top of a line's ascent (points) from pdftotext's box of a Liberation
// Serif line: pdftotext sets the box at 0.95 and 0.35 of the size about the
// baseline for fonts whose descriptor gives no ascent (LibreOffice's), and
// our strings stand at the font's own ascent, 0.891 of the size.
double AscentTop(const TheirLine& l) {
  const double size = (l.bottom - l.top) / 1.3;
  return l.top + (0.95 - 0.891) * size;
}

// Our height (points) of a line of Liberation Serif of the size under
// proportional spacing on a line grid of the pitch: 150 % of the single
// height (the face's ascent and descent, 1.108 of the size), raised to the pitch first when smaller (the
// result then stays), else snapped up to whole rows; 200 % is double
// spacing, never snapped.
double GridSpacingHeight(double size, double pitch, int percent) {
  const double single = 1.108 * size;
  if (percent == 200) return 2 * single;
  if (single < pitch) return 1.5 * pitch;
  return std::ceil(1.5 * single / pitch - 1e-6) * pitch;
}

// The same cell on a page with a line grid: its lines take no spacing lead
// and step by the grid's snapped heights, as the row's measured height holds
// them, so the first and the last 12 pt line stand at LibreOffice's tops
// (the snapped line between them spans what LibreOffice's does) and the last
// stays inside the row, above the paragraph after the table. Each line's
// text stands centred in its grid rows, the rows centred in the body; the
// line holding a 24 pt word stands between them, in the rows our rule gives
// it. The paragraph after the table stands within 2 pt of LibreOffice's: the
// row measures about 1.7 pt taller than LibreOffice's.
TEST(DocLinePitch, CellLinesOnALineGridStepByTheGridInsideTheirRow) {
  NEED_FIXTURES();
  const std::vector<DrawnString> strings = FirstPageStrings("gridleads");
  ASSERT_FALSE(strings.empty());
  std::map<std::string, TheirLine> theirs;
  for (const TheirLine& l : TheirLines("gridleads", 1)) theirs[l.first] = l;
  ASSERT_EQ(theirs.count("Top") + theirs.count("T1") + theirs.count("T2") + theirs.count("T3") + theirs.count("Gap"),
            5u);
  for (const char* word : {"Top", "T1", "T3"})
    EXPECT_NEAR(OurTop(strings, word, theirs[word].top), AscentTop(theirs[word]), 0.5) << word;
  // The line heights follow the layout's rule, not LibreOffice's: the 12 pt
  // line under 150 % is 1.5 rows, the one holding 24 pt snaps to 3 rows.
  const double first = OurTop(strings, "T1", theirs["T1"].top);
  const double last = OurTop(strings, "T3", theirs["T3"].top);
  EXPECT_NEAR(last - first, GridSpacingHeight(12, 17, 150) + GridSpacingHeight(24, 17, 150), 0.5);
  const double second = OurTop(strings, "T2", theirs["T2"].top);
  EXPECT_GT(second, first + GridSpacingHeight(12, 17, 150));
  EXPECT_LT(second, last);
  const double gap = OurTop(strings, "Gap", theirs["Gap"].top);
  EXPECT_NEAR(gap, AscentTop(theirs["Gap"]), 2.0);
  EXPECT_LE(last + (theirs["T3"].bottom - theirs["T3"].top), gap);
}

class GridLineSizes : public ::testing::TestWithParam<const char*> {};

// Single-spaced lines of 10 to 36 pt on a line grid of 15.6, 18 and 24 pt:
// each line's text stands centred in the grid rows its height needs, so
// every line's top, from the page's first line, is within a point of
// LibreOffice's. The whole rows stand centred in the body (under a header
// too), so the first line's own top is within a point of LibreOffice's.
TEST_P(GridLineSizes, LinesStandCentredInTheirGridRows) {
  NEED_FIXTURES();
  const std::string name = GetParam();
  const std::vector<DrawnString> strings = FirstPageStrings(name);
  ASSERT_FALSE(strings.empty());
  std::vector<TheirLine> theirs;
  for (const TheirLine& l : TheirLines(name, 1))
    if (l.first == "Top" || l.first[0] == 'Z') theirs.push_back(l);
  ASSERT_EQ(theirs.size(), 11u);
  ASSERT_EQ(theirs[0].first, "Top");
  const double theirTop = AscentTop(theirs[0]), ourTop = OurTop(strings, "Top", theirs[0].top);
  EXPECT_NEAR(ourTop, theirTop, 1.0);
  for (size_t k = 1; k < theirs.size(); ++k) {
    const double want = AscentTop(theirs[k]) - theirTop;
    EXPECT_NEAR(OurTop(strings, theirs[k].first, ourTop + want) - ourTop, want, 1.0) << theirs[k].first;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GridLineSizes, ::testing::Values("gridsizes15_6", "gridsizes18", "gridsizes24",
                                                                    "gridheader"));

class GridSpacing : public ::testing::TestWithParam<const char*> {};

// The tops (points) of our marked lines with the page each stands on.
struct OurLine {
  int32_t page = 0;
  double top = -1e9;
};

std::map<std::string, OurLine> OurMarkedLines(const std::string& name, const std::vector<std::string>& marks,
                                              int32_t* pages) {
  std::map<std::string, OurLine> found;
  OpenedDocument doc = Open(name);
  if (!doc.document) {
    ADD_FAILURE() << name << ": " << V_FileHostLastError();
    return found;
  }
  *pages = doc.pages;
  for (int32_t page = 1; page <= doc.pages; ++page) {
    const HostPage drawn = DrawIntoEngine(doc.document, page, kTwipDpi);
    EXPECT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
    for (const std::string& mark : marks) {
      const double top = OurTop(strings, mark, 0);
      if (top > -1e8 && found.count(mark) == 0) found[mark] = OurLine{page, top};
    }
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
  return found;
}

// Paragraphs of three 12, 18 and 24 pt lines under 150 % and 200 %
// proportional spacing on grids of 15.6, 18 and 24 pt, in the body and in a
// table cell: the page's first line stands at LibreOffice's top, and so
// does the first spaced line below it, its text centred in the grid rows it
// needs (under 200 % too, whose height does not snap); each later line of a
// paragraph stands below the line before by that line's height. The heights
// follow the layout's line-height rule, not LibreOffice's (which keeps a
// line's rows and adds the factor's share of its height), so the later
// lines are checked against our rule.
TEST_P(GridSpacing, LaterLinesStepByTheSpacingsHeightOnTheGrid) {
  NEED_FIXTURES();
  const std::string name = GetParam();
  const double pitch = name.compare(7, 4, "15_6") == 0 ? 15.6 : std::atof(name.substr(7, 2).c_str());
  const int percent = std::atoi(name.substr(name.rfind('_') + 1).c_str());
  std::vector<std::string> marks{"Top", "Gap"};
  const std::vector<std::pair<std::string, double>> paragraphs{
      {"P12", 12}, {"P18", 18}, {"P24", 24}, {"C12", 12}, {"C24", 24}};
  for (const auto& para : paragraphs)
    for (const char letter : {'a', 'b', 'c'}) marks.push_back(para.first + letter);
  int32_t pages = 0;
  const std::map<std::string, OurLine> ours = OurMarkedLines(name, marks, &pages);
  EXPECT_EQ(ours.size(), marks.size()) << "every marked line drawn";
  std::map<std::string, TheirLine> theirs;
  for (const TheirLine& l : TheirLines(name, 1)) theirs[l.first] = l;
  ASSERT_EQ(ours.count("Top") + theirs.count("Top"), 2u);
  EXPECT_NEAR(ours.at("Top").top, AscentTop(theirs["Top"]), 1.0);
  ASSERT_EQ(ours.count("P12a") + theirs.count("P12a"), 2u);
  EXPECT_NEAR(ours.at("P12a").top, AscentTop(theirs["P12a"]), 1.0);
  int steps = 0;
  for (const auto& para : paragraphs)
    for (const char* pair : {"ab", "bc"}) {
      const auto above = ours.find(para.first + pair[0]), below = ours.find(para.first + pair[1]);
      if (above == ours.end() || below == ours.end() || above->second.page != below->second.page) continue;
      // A line wrapped between the two marked lines adds its own height.
      const double height = GridSpacingHeight(para.second, pitch, percent);
      const double step = below->second.top - above->second.top, lines = std::max(1.0, std::round(step / height));
      // Only the cell's 24 pt lines are long enough to wrap.
      EXPECT_LE(lines, para.first == "C24" ? 2 : 1) << below->first;
      EXPECT_NEAR(step, lines * height, 0.5) << below->first;
      ++steps;
    }
  EXPECT_GE(steps, 8);
}

// A paragraph continued on following pages, its first line there in
// LibreOffice's first grid row or at the body's top, within a point. Only
// the one without a grid, whose every second line holds a 24 pt word,
// has leads (a grid takes none) and shows that the continued line opens
// without its lead: its last line on each page and the page count are
// LibreOffice's too. The paragraphs of 40 lines of 18 pt on a 15.6 pt grid
// and of 12 pt on an 18 pt grid under 150 % spacing check the page tops on
// grids: their heights follow the layout's rule, not LibreOffice's, so the
// lines of a page step by our height and the pages break where those
// heights fill the body.
TEST(DocLinePitch, ContinuedParagraphsOpenAtThePageTopWithoutTheLead) {
  NEED_FIXTURES();
  for (const auto& k : {std::make_pair("breaks15_6_18", GridSpacingHeight(18, 15.6, 150)),
                        std::make_pair("breaks18_12", GridSpacingHeight(12, 18, 150)), std::make_pair("breaksplain", 0.0)}) {
    const std::string name = k.first;
    SCOPED_TRACE(name);
    const bool grid = k.second > 0;
    const int32_t pages = std::atoi(Read(Folder() + "/" + name + ".pages").c_str());
    ASSERT_GE(pages, 2);
    std::vector<std::string> marks{"Top"};
    for (int line = 0; line < 60; ++line) marks.push_back((line < 10 ? "L0" : "L") + std::to_string(line));
    int32_t ourPages = 0;
    const std::map<std::string, OurLine> ours = OurMarkedLines(name, marks, &ourPages);
    EXPECT_EQ(ours.size(), grid ? 41u : 61u) << "every marked line drawn";
    if (!grid) { EXPECT_EQ(ourPages, pages); }
    ASSERT_GE(ourPages, 2);
    for (int32_t page = 1; page <= std::min(pages, ourPages); ++page) {
      std::vector<TheirLine> theirs;
      for (const TheirLine& l : TheirLines(name, page))
        if (l.first == "Top" || l.first[0] == 'L') theirs.push_back(l);
      ASSERT_FALSE(theirs.empty());
      // Our lines of the page, top to bottom.
      std::vector<std::pair<double, std::string>> here;
      for (const auto& line : ours)
        if (line.second.page == page) here.emplace_back(line.second.top, line.first);
      std::sort(here.begin(), here.end());
      ASSERT_FALSE(here.empty());
      EXPECT_NEAR(here.front().first, AscentTop(theirs.front()), 1.0) << page << " " << here.front().second;
      if (!grid) {
        EXPECT_EQ(here.back().second, theirs.back().first) << page;
        EXPECT_NEAR(here.back().first, AscentTop(theirs.back()), 1.0) << page << " " << here.back().second;
        continue;
      }
      for (size_t line = 1; line < here.size(); ++line)
        if (here[line - 1].second != "Top") {
          EXPECT_NEAR(here[line].first - here[line - 1].first, k.second, 0.5) << page << " " << here[line].second;
        }
    }
  }
}

class GridSpacingWords : public ::testing::TestWithParam<const char*> {};

// The files whose pages break elsewhere than LibreOffice's because spacing
// on a line grid keeps the layout's rule (a multiple snaps to whole rows,
// double spacing not at all): their lines fill fewer rows, so they take at
// most LibreOffice's pages, and all of its words stand on them.
TEST_P(GridSpacingWords, EveryWordStandsOnAtMostLibreOfficesPages) {
  NEED_FIXTURES();
  const std::string name = GetParam();
  ScopedDocument doc(Folder() + "/" + name + ".doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t theirPages = std::atoi(Read(Folder() + "/" + name + ".pages").c_str());
  ASSERT_GE(theirPages, 2);
  EXPECT_LE(doc.pages, theirPages);
  std::string ours, theirs;
  for (int32_t page = 1; page <= doc.pages; ++page) {
    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    ours += drawn.text + " ";
  }
  for (int32_t page = 1; page <= theirPages; ++page)
    theirs += Read(Folder() + "/" + name + "-" + std::to_string(page) + ".txt") + " ";
  EXPECT_GE(F1(Words(ours), Words(theirs)), 0.99);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GridSpacingWords, ::testing::Values("spacing15_6_200", "spacing18_200",
                                                                       "spacing24_150", "spacing24_200",
                                                                       "breaks15_6_18"));

// Lines under at-least and exact spacing, in the body and in a table cell,
// at LibreOffice's tops within a point: at least stands the text on the
// line's foot (12 pt under 0.8 cm);
// exactly puts the baseline four fifths down the line, whether the line is
// taller (0.7 cm) or shorter (0.4 cm) than its text. Text taller than the
// at-least minimum (24 pt) keeps its own height and place: those lines step
// by LibreOffice's steps. A field's result (K lines open with a hyperlink)
// stands on the line's baseline as the text around it does.
TEST(DocLinePitch, AtLeastAndExactSpacingKeepTheirRoomAboveTheText) {
  NEED_FIXTURES();
  for (const char* name : {"rules", "cellrules"}) {
    SCOPED_TRACE(name);
    const std::vector<DrawnString> strings = FirstPageStrings(name);
    ASSERT_FALSE(strings.empty());
    int checked = 0;
    // The hyperlinks' results (drawn with their target), tops in points.
    std::vector<double> links;
    {
      OpenedDocument doc = Open(name);
      ASSERT_NE(doc.document, nullptr);
      const HostPage drawn = DrawIntoEngine(doc.document, 1);
      EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
      double x = 0, y = 0;
      for (const std::string& c : drawn.calls)
        if (c.compare(0, 9, "textEx 'K") == 0 && c.find(" in ") != std::string::npos &&
            std::sscanf(c.c_str() + c.find(" in ") + 4, "%lf,%lf", &x, &y) == 2)
          links.push_back(y * 72 / 150);
    }
    EXPECT_EQ(links.size(), 3u);
    double ourBefore = 0, theirBefore = 0;
    for (const TheirLine& l : TheirLines(name, 1)) {
      const double theirs = AscentTop(l);
      double ours = OurTop(strings, l.first, theirs);
      if (l.first[0] == 'K')
        for (double y : links)
          if (std::fabs(y - theirs) < std::fabs(ours - theirs)) ours = y;
      if (l.first != "Top" && l.first != "Gap") {
        if (l.first[0] == 'G') EXPECT_NEAR(ours - ourBefore, theirs - theirBefore, 1.0) << l.first;
        else EXPECT_NEAR(ours, theirs, 1.0) << l.first;
        ++checked;
      }
      ourBefore = ours;
      theirBefore = theirs;
    }
    EXPECT_EQ(checked, 15);
  }
}

// Exact-spaced cell lines in a section with a line grid, which the grid
// does not place, keep their room above the text as the body's do: they
// step as LibreOffice's lines of the same cell without the grid (the rise
// of 0.4 cm lines after 0.7 cm ones shows a missing drop). LibreOffice
// itself sets these lines on the grid's rows.
TEST(DocLinePitch, ExactCellLinesOffTheGridKeepTheirRoomAboveTheText) {
  NEED_FIXTURES();
  const std::vector<DrawnString> strings = FirstPageStrings("gridcellrules");
  ASSERT_FALSE(strings.empty());
  std::map<std::string, double> plain;
  for (const TheirLine& l : TheirLines("cellrules", 1)) plain[l.first] = AscentTop(l);
  const char* lines[] = {"E1", "E2", "E3", "X1", "X2", "X3"};
  for (size_t k = 1; k < std::size(lines); ++k) {
    ASSERT_TRUE(plain.count(lines[k]) && plain.count(lines[k - 1]));
    const double theirs = plain[lines[k]] - plain[lines[k - 1]];
    const double ours = OurTop(strings, lines[k], 0) - OurTop(strings, lines[k - 1], 0);
    EXPECT_NEAR(ours, theirs, 1.0) << lines[k];
  }
}

// The cell's other lines on that grid, at two resolutions: at-least
// spacing of 0.8 cm, more than a row (0.6 cm), keeps its minimum (A lines,
// 0.8 cm apart), and 24 pt text under it, taller than both, takes two whole
// rows, as LibreOffice's G lines do; "Top" above the table stands centred
// in its row where LibreOffice's does. LibreOffice sets the 12 pt lines a
// row apart whatever their rule (the A lines' steps below): the layout's
// rules hold there (docs/limits.md).
TEST(DocLinePitch, AtLeastCellLinesOnTheGridKeepTheirMinimumAndTallTextWholeRows) {
  NEED_FIXTURES();
  std::map<std::string, double> theirs;
  for (const TheirLine& l : TheirLines("gridcellrules", 1)) theirs[l.first] = AscentTop(l);
  for (const char* word : {"Top", "A1", "A2", "A3", "G1", "G2", "G3"}) ASSERT_TRUE(theirs.count(word)) << word;
  const double row = 0.6 / 2.54 * 72;
  EXPECT_NEAR(theirs["A2"] - theirs["A1"], row, 0.5);
  for (int dpi : {96, kTwipDpi}) {
    SCOPED_TRACE(dpi);
    HostPage drawn;
    ASSERT_NO_FATAL_FAILURE(DrawPage(Folder() + "/gridcellrules.doc", 1, &drawn, dpi));
    const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
    const auto ours = [&](const char* word) { return OurTop(strings, word, theirs[word]); };
    EXPECT_NEAR(ours("Top"), theirs["Top"], 1.0);
    EXPECT_NEAR(ours("A2") - ours("A1"), 0.8 / 2.54 * 72, 1.0);
    EXPECT_NEAR(ours("A3") - ours("A2"), 0.8 / 2.54 * 72, 1.0);
    EXPECT_NEAR(ours("G2") - ours("G1"), theirs["G2"] - theirs["G1"], 1.0);
    EXPECT_NEAR(ours("G3") - ours("G2"), theirs["G3"] - theirs["G2"], 1.0);
    EXPECT_NEAR(theirs["G2"] - theirs["G1"], 2 * row, 0.5);
  }
}

// sections.doc's paragraphs have no widow control (its Normal style turns
// it off): a paragraph's first line stays alone at a page's foot, as
// LibreOffice leaves S52's at page 5's, at two resolutions. Page 3, under
// a continuous two-column section, holds one line more than LibreOffice's:
// S32's first line, which ends 0.6 pt above the body's foot and which
// LibreOffice moves to page 4 (it keeps it there without the columns'
// section; docs/limits.md).
TEST(DocLinePitch, AParagraphWithoutWidowControlLeavesItsFirstLineAtThePagesFoot) {
  NEED_FIXTURES();
  const auto last = [](const std::vector<TheirLine>& lines) {
    return *std::max_element(lines.begin(), lines.end(),
                             [](const TheirLine& a, const TheirLine& b) { return a.top < b.top; });
  };
  ASSERT_EQ(last(TheirLines("sections", 5)).first, "S52");
  ASSERT_EQ(TheirLines("sections", 4).front().first, "S32");
  for (int dpi : {96, kTwipDpi}) {
    SCOPED_TRACE(dpi);
    ScopedDocument doc(Folder() + "/sections.doc");
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    for (int32_t page : {3, 5}) {
      SCOPED_TRACE(page);
      const HostPage drawn = DrawIntoEngine(doc.document, page, dpi);
      ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
      const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
      ASSERT_FALSE(strings.empty());
      const DrawnString lowest = *std::max_element(
          strings.begin(), strings.end(), [](const DrawnString& a, const DrawnString& b) { return a.y < b.y; });
      const std::string opener = page == 3 ? "S32" : "S52";
      // The lowest line opens the paragraph: its first string is the marker.
      double markerY = -1;
      for (const DrawnString& d : strings)
        if (d.text.compare(0, opener.size(), opener) == 0) markerY = d.y;
      EXPECT_NEAR(markerY, lowest.y, 0.5) << lowest.text;
      if (page == 5) EXPECT_NEAR(markerY * 72 / 150, AscentTop(last(TheirLines("sections", 5))), 1.0);
      else EXPECT_NEAR(markerY * 72 / 150, AscentTop(last(TheirLines("sections", 3))) + 13.8, 1.0);
    }
  }
}

// The 12 pt rules in a text box (TA1 ..., a paragraph a line) and in framed
// paragraphs under at-least (QA1 ...) and exact (QE1 ...) spacing at their
// place, and exact 9 in below the page's top (QP1 ...): each
// line at LibreOffice's top within a point, a paragraph-placed frame's
// lines beside the body line before it (Gap11, Mid2). LibreOffice keeps the
// room above the text in all of them: the frames' as the body's, the box's
// on the line's foot under exact spacing too.
TEST(DocLinePitch, AtLeastAndExactSpacingKeepTheirRoomAboveTheTextInBoxesAndFrames) {
  NEED_FIXTURES();
  OpenedDocument doc = Open("framerules");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  ASSERT_EQ(doc.pages, std::atoi(Read(Folder() + "/framerules.pages").c_str()));
  int checked = 0;
  for (int32_t page = 1; page <= doc.pages; ++page) {
    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
    std::map<std::string, double> shift;  // ours less theirs, by first word
    for (const TheirLine& l : TheirLines("framerules", page)) {
      const double theirs = AscentTop(l);
      shift[l.first] = OurTop(strings, l.first, theirs) - theirs;
    }
    for (const auto& [word, moved] : shift) {
      if (word.size() != 3 || (word[0] != 'T' && word[0] != 'Q') || word == "Top") continue;
      double before = 0;
      if (word[0] == 'Q' && word[1] != 'P') before = shift[word[1] == 'A' ? "Gap11" : "Mid2"];
      EXPECT_NEAR(moved, before, 1.0) << word;
      ++checked;
    }
  }
  EXPECT_EQ(checked, 18);
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

// A two-column section of 17 lines under 150 % spacing whose every second
// line grows over the one before (by a 36 pt word), balanced above
// single-spaced paragraphs. Dealing by the mean leaves the second column
// the taller, by a line; both columns fit in that height with the first
// filled up to it, as LibreOffice deals them: nine lines and eight.
// The columns are drawn as tall as the pagination measured them, so page 1
// holds every paragraph that fits below them and no more.
TEST(DocLinePitch, BalancedColumnsAreDrawnAsTallAsThePaginationMeasuredThem) {
  NEED_FIXTURES();
  const std::vector<DrawnString> strings = FirstPageStrings("balanced");
  const double middle = 4.25 * 150, bottom = 10 * 150;  // page halves; body's bottom (150 dpi px)
  std::map<std::string, int> theirColumn;
  for (const TheirLine& l : TheirLines("balanced", 1))
    if (l.first.size() == 3 && l.first[0] == 'B' && std::isdigit(static_cast<unsigned char>(l.first[1])))
      theirColumn[l.first] = l.left < 4.25 * 72 ? 0 : 1;
  ASSERT_EQ(theirColumn.size(), 17u);
  std::vector<double> after;
  double lowest = 0;
  std::array<int, 2> lines{0, 0};
  for (const DrawnString& d : strings) {
    if (d.text.size() < 4 || !std::isdigit(static_cast<unsigned char>(d.text[1]))) continue;
    if (d.text[0] == 'T') after.push_back(d.y);
    if (d.text[0] != 'B') continue;
    const int column = d.x < middle ? 0 : 1;
    ++lines[column];
    EXPECT_EQ(column, theirColumn[d.text.substr(0, 3)]) << d.text;
    lowest = std::max(lowest, d.y);
  }
  EXPECT_EQ(lines[0] + lines[1], 17);
  EXPECT_EQ(lines[0], 9);
  ASSERT_GE(after.size(), 5u);
  std::sort(after.begin(), after.end());
  EXPECT_GT(after.front(), lowest);
  const double step = after[1] - after[0];
  EXPECT_NEAR(step, 13.8 * 150 / 72, 1);
  // The last paragraph's line top: its text's top less the line's room
  // above the ascent.
  const double lastTop = after.back() - 0.06 * 12 * 150 / 72;
  EXPECT_LE(lastTop + step, bottom + 1) << after.size() << " paragraphs";
  EXPECT_GT(lastTop + 2 * step, bottom + 1) << after.size() << " paragraphs";
}

// A cell opening with a line of a 700 pt letter, taller than the page,
// kept at the page's top, its paragraph going on under 150 % spacing: the
// row continued on the next page is as tall as the lines it draws there
// (its first without the lead), so the paragraph after the table stands
// below its last line, by about a line.
TEST(DocLinePitch, ARowContinuedAfterAnOversizedLineIsAsTallAsItsLines) {
  NEED_FIXTURES();
  std::vector<std::string> marks{"Gap"};
  for (int line = 0; line < 6; ++line) marks.push_back("R0" + std::to_string(line));
  int32_t pages = 0;
  const std::map<std::string, OurLine> ours = OurMarkedLines("oversized", marks, &pages);
  ASSERT_EQ(ours.size(), marks.size()) << "every marked line drawn";
  const OurLine gap = ours.at("Gap"), last = ours.at("R05");
  EXPECT_GE(pages, 2);
  EXPECT_EQ(ours.at("R00").page, 2);
  ASSERT_EQ(gap.page, last.page);
  // R05 holds a 24 pt word; the paragraph after is single-spaced.
  EXPECT_GT(gap.top - last.top, 12);
  EXPECT_LT(gap.top - last.top, 45);
  // The oversized line ends at its letter: the row's part kept on page 1
  // draws it there, its face's line gap (29.7 pt at 700 pt) below the
  // body's top, as LibreOffice does.
  const std::vector<DrawnString> first = FirstPageStrings("oversized");
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].text, "W");
  const std::vector<TheirLine> theirs = TheirLines("oversized", 1);
  ASSERT_EQ(theirs.size(), 1u);
  EXPECT_NEAR(first[0].y * 72 / 150, AscentTop(theirs[0]), 1.0);
  // Down by the whole pixels of the 96-dpi page the gap holds.
  EXPECT_NEAR(first[0].y, 150 + 87.0 / 2048 * 700 * 150 / 72, 150.0 / 96);
}


// Pages of two-column sections as many as LibreOffice's, no line below the
// body, and each line that LibreOffice's first word marks (a letter of
// letters and a digit) at LibreOffice's place.
void ExpectMarkedLinesAsLibreOffices(const std::string& name, const std::string& letters, int32_t minMarked) {
  OpenedDocument doc = Open(name);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const int32_t expected = std::atoi(Read(Folder() + "/" + name + ".pages").c_str());
  EXPECT_EQ(doc.pages, expected);
  const double middle = 4.25 * 150, bottom = 10 * 150;  // page halves; body's bottom (150 dpi px)
  for (int32_t page = 1; page <= std::min(doc.pages, expected); ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const HostPage drawn = DrawIntoEngine(doc.document, page);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
    ASSERT_FALSE(strings.empty());
    int32_t right = 0;
    for (const DrawnString& d : strings) {
      EXPECT_LE(d.y, bottom) << d.text;
      if (d.x > middle) ++right;
    }
    if (page == 1) { EXPECT_GT(right, 30); }
    int32_t marked = 0;
    for (const TheirLine& l : TheirLines(name, page)) {
      if (l.first.size() < 3 || letters.find(l.first[0]) == std::string::npos ||
          !std::isdigit(static_cast<unsigned char>(l.first[1])))
        continue;
      ++marked;
      const DrawnString* ours = nullptr;
      for (const DrawnString& d : strings)
        if (d.text.substr(0, d.text.find(' ')) == l.first) ours = &d;
      ASSERT_NE(ours, nullptr) << l.first;
      EXPECT_NEAR(ours->y * 72 / 150, AscentTop(l), 1.0) << l.first;
      EXPECT_NEAR(ours->x * 72 / 150, l.left, 1.0) << l.first;
    }
    EXPECT_GT(marked, minMarked);
  }
  EXPECT_EQ(V_FileHostClose(doc.document), VK_SUCCESS);
}

class StartColumns : public ::testing::TestWithParam<const char*> {};

// A document opening with a two-column section (LibreOffice's DOC writes an
// empty section before it), followed by a one-column one or alone: its
// lines fill both columns within the body, as many pages as LibreOffice's,
// each marked line (paragraph openings K.., A..) at LibreOffice's place.
TEST_P(StartColumns, FirstSectionKeepsItsColumns) {
  NEED_FIXTURES();
  ExpectMarkedLinesAsLibreOffices(GetParam(), "KA", 10);
}

// A continuous two-column section of paragraphs with space before, longer
// than a column, balanced above one-column paragraphs: the balancing moves
// paragraphs between a column's top and its middle, and each takes its
// space before where it is drawn, so that every paragraph (S.., A..) opens
// at LibreOffice's place.
TEST(DocLinePitch, BalancedParagraphsTakeTheirSpaceBeforeWhereTheyLand) {
  NEED_FIXTURES();
  ExpectMarkedLinesAsLibreOffices("leadcols", "SA", 14);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, StartColumns, ::testing::Values("startcols", "onlycols"));

INSTANTIATE_TEST_SUITE_P(Fixtures, GridSpacing, ::testing::Values("spacing15_6_150", "spacing15_6_200", "spacing18_150",
                                                                  "spacing18_200", "spacing24_150", "spacing24_200"));

// The lines of kinds.doc under each spacing kind: the page, the first words'
// prefix (each line's number follows it; a case of one line whose prefix
// holds a digit names its word) and how many lines.
struct SpacingKindCase {
  const char* what;
  int32_t page;
  const char* tag;
  int lines;
};

const SpacingKindCase kSpacingKinds[] = {
    {"single", 1, "S", 3},
    {"115 % proportional", 1, "M", 3},
    {"150 % proportional", 1, "H", 3},
    {"200 % proportional", 1, "D", 3},
    {"exactly 0.7 cm", 1, "E", 3},
    {"at least 0.8 cm, over the text", 1, "A", 3},
    {"at least 0.4 cm, under the text", 1, "B", 3},
    {"space before dropped at a page's top", 2, "F05", 1},
    {"200 % with a taller word, first line", 2, "X", 1},
    {"single after a page break, space before kept", 3, "NS", 3},
    {"115 % after a page break", 4, "NM", 3},
    {"150 % after a page break", 5, "NH", 3},
    {"200 % after a page break", 6, "ND", 3},
    {"exactly 0.7 cm after a page break", 7, "NE", 3},
    {"at least 0.8 cm after a page break", 8, "NA", 3},
    {"at least 0.4 cm after a page break", 9, "NB", 3},
};

// The first row with ink (darker than mid-grey) of the page in the box
// (pixels), or -1.
int InkTop(const vk_ink::Grey& page, int left, int right, int top, int bottom) {
  for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, page.width); ++x)
      if (page.v[static_cast<size_t>(y) * page.width + x] < 128) return y;
  return -1;
}

class SpacingKinds : public ::testing::TestWithParam<int> {};

// Lines of 12 pt under single, proportional, exact and at-least spacing,
// with 6 pt before and 4 pt after, a taller word on a second line and
// raised and lowered words on a third, and paragraphs opening a page after
// a natural and after a hard break: the top of each line's first word in
// our page within a pixel (96 dpi) of LibreOffice's, pdftoppm's page at
// the same resolution, at 96 and 200 dpi. The word's box is pdftotext's.
TEST_P(SpacingKinds, LineTopsStandAtLibreOfficesAtEachResolution) {
  NEED_FIXTURES();
  const int dpi = GetParam();
  const std::string pdf = Folder() + "/back/kinds.pdf";
  ScopedDocument doc(Folder() + "/kinds.doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  ASSERT_EQ(doc.pages, std::atoi(Read(Folder() + "/kinds.pages").c_str()));
  const double px = dpi / 72.0, tolerance = dpi / 96.0;
  std::map<int32_t, std::pair<vk_ink::Grey, vk_ink::Grey>> pages;  // ours, theirs
  std::map<int32_t, std::vector<PdfWord>> boxes;
  int compared = 0;
  for (const SpacingKindCase& k : kSpacingKinds) {
    SCOPED_TRACE(k.what);
    if (!pages.count(k.page)) {
      auto& both = pages[k.page];
      ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, k.page, dpi, &both.first)) << V_FileHostLastError();
      const std::string stem = vk_scratch::ProcessDir() + "/kinds-" + std::to_string(dpi);
      ASSERT_TRUE(vk_ink::PdftoppmGreyPage(pdf, k.page, dpi, stem, &both.second));
      ASSERT_EQ(both.first.height, both.second.height);
      boxes[k.page] = LibreOfficeBoxes(pdf, k.page);
    }
    const auto& [ours, theirs] = pages[k.page];
    for (int line = 1; line <= k.lines; ++line) {
      const std::string word = k.lines == 1 && std::isdigit(static_cast<unsigned char>(k.tag[1]))
                                   ? k.tag
                                   : k.tag + std::to_string(line);
      const PdfWord* box = nullptr;
      for (const PdfWord& w : boxes[k.page])
        if (w.text == word) box = &w;
      ASSERT_NE(box, nullptr) << word;
      // From 2 pt above the box (its top is 0.95 of the size above the
      // baseline, the letters' 0.66) to its foot: the line above keeps out.
      const int left = static_cast<int>(box->xMin * px), right = static_cast<int>(box->xMax * px) + 1;
      const int top = static_cast<int>((box->yMin - 2) * px), bottom = static_cast<int>(box->yMax * px);
      const int want = InkTop(theirs, left, right, top, bottom), got = InkTop(ours, left, right, top, bottom);
      ASSERT_GE(want, 0) << word;
      EXPECT_NEAR(got, want, tolerance) << word << " at " << dpi << " dpi";
      ++compared;
    }
  }
  EXPECT_EQ(compared, 44);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, SpacingKinds, ::testing::Values(96, 200));

class FaceLineTops : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

// Lines of faces whose metrics differ: Liberation Serif (its line gap above
// the Windows ascent), Caladea (typographic metrics), Carlito (a Windows
// ascent reaching into its gap) and the 700 pt letter of oversized.doc in
// its cell: the ink top of each line's first word within a pixel of
// LibreOffice's (pdftoppm's page at the same resolution) at 96, 200 and
// 600 dpi.
// The text stood a line gap too high (4 px at 600 dpi for 12 pt, 40 px at
// 96 dpi for the letter).
TEST_P(FaceLineTops, FirstWordsInkWhereLibreOfficesDoes) {
  NEED_FIXTURES();
  const std::string name = std::get<0>(GetParam());
  const int dpi = std::get<1>(GetParam());
  const std::string pdf = Folder() + "/back/" + name + ".pdf";
  ScopedDocument doc(Folder() + "/" + name + ".doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  vk_ink::Grey ours, theirs;
  ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, 1, dpi, &ours)) << V_FileHostLastError();
  const std::string stem = vk_scratch::ProcessDir() + "/" + name + "-tops-" + std::to_string(dpi);
  ASSERT_TRUE(vk_ink::PdftoppmGreyPage(pdf, 1, dpi, stem, &theirs));
  ASSERT_EQ(ours.height, theirs.height);
  const double px = dpi / 72.0;
  int compared = 0;
  for (const PdfWord& w : LibreOfficeBoxes(pdf, 1)) {
    // Words at the left margin open the lines; the box's top is 0.95 of
    // the size above the baseline, the line above keeps out.
    if (w.xMin > 80 || compared >= 12) continue;
    const int left = static_cast<int>(w.xMin * px), right = static_cast<int>(w.xMax * px) + 1;
    const int top = static_cast<int>((w.yMin - 2) * px), bottom = static_cast<int>(w.yMax * px);
    const int want = InkTop(theirs, left, right, top, std::min(bottom, theirs.height));
    if (want < 0) continue;
    EXPECT_NEAR(InkTop(ours, left, right, top, bottom), want, 1) << w.text << " at " << dpi << " dpi";
    ++compared;
  }
  EXPECT_GE(compared, name == "oversized" ? 1 : 8);
}

INSTANTIATE_TEST_SUITE_P(Faces, FaceLineTops,
                         ::testing::Combine(::testing::Values("pitch", "caladea", "carlito", "oversized"),
                                            ::testing::Values(96, 200, 600)));

// stories.doc of make_doc_structure_fixtures.py: its page 2 is a section
// with a character grid snapping to characters (17 pt rows and cells, an
// empty header) of paragraphs opening with Chinese text and a digit, then
// Latin words; LibreOffice's PDF beside it.
struct GridStories {
  std::string doc, pdf;
};

GridStories StoriesOnAGrid() {
  const std::string folder = doc_fixtures::StructureFolder();
  if (folder.empty()) return {};
  return {folder + "/stories/stories.doc", folder + "/stories/back/stories.pdf"};
}

constexpr double kStoriesPitch = 17;  // points
constexpr int32_t kStoriesGridPage = 2;

bool Ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Words with every character outside ASCII a word of its own, as
// pdftotext parts the grid's cells.
std::multiset<std::string> CellWords(const std::string& text) {
  std::string spaced;
  for (size_t k = 0; k < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    spaced += n == 1 ? text.substr(k, 1) : " " + text.substr(k, n) + " ";
    k += n;
  }
  return Words(spaced);
}

// A line of the page: the top of its Latin text (points; pdftotext's box
// top moved to the face's ascent) and whether it holds ideographs.
struct GridLine {
  double top = 0;
  bool ideographs = false;
};

std::vector<GridLine> TheirGridLines(const std::vector<PdfWord>& words) {
  std::map<long, GridLine> lines;
  for (const PdfWord& w : words) {
    GridLine& l = lines[std::lround(w.yMin * 4)];
    l.top = w.yMin + (0.95 - 0.891) * (w.yMax - w.yMin) / 1.3;
    l.ideographs = l.ideographs || !Ascii(w.text);
  }
  std::vector<GridLine> out;
  for (const auto& l : lines) out.push_back(l.second);
  return out;
}

// Ours from the strings drawn (the grid draws a character at a time): a
// line's Latin characters share a top; its ideographs stand a few points
// above it, on the same baseline.
std::vector<GridLine> OurGridLines(const std::vector<DrawnString>& strings) {
  std::vector<GridLine> lines;
  std::vector<double> tops;
  for (const DrawnString& s : strings)
    if (Ascii(s.text) && s.text != " ") tops.push_back(s.y * 72 / 150);
  std::sort(tops.begin(), tops.end());
  for (double top : tops)
    if (lines.empty() || top - lines.back().top > 1) lines.push_back({top, false});
  for (const DrawnString& s : strings) {
    if (Ascii(s.text)) continue;
    const double top = s.y * 72 / 150;
    for (GridLine& l : lines)
      if (top > l.top - 6 && top < l.top + 2) l.ideographs = true;
  }
  return lines;
}

// stories.doc's first page of lists (numbered, lettered, roman and Symbol
// bullets) in a document whose second section has a grid, which leaves
// every face's line gap out: a label's face, measured as the text's
// characters are, is no taller than its line, so the list's lines step as
// LibreOffice's, at two resolutions (with the gap each item's first line
// stood half a point taller).
TEST(DocLinePitch, ListLinesOfAGridDocumentStepAsLibreOffices) {
  const GridStories fixture = StoriesOnAGrid();
  if (fixture.doc.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<PdfWord> words = LibreOfficeBoxes(fixture.pdf, 1);
  // The topmost of a word's places: the list's lines stand above the text
  // that repeats their words.
  const auto theirs = [&](const std::string& word) {
    double top = -1;
    for (const PdfWord& w : words)
      if (w.text == word && (top < 0 || w.yMin < top)) top = w.yMin;
    return top;
  };
  const char* anchor = "First";
  ASSERT_GT(theirs(anchor), 0);
  for (int dpi : {96, kTwipDpi}) {
    SCOPED_TRACE(dpi);
    ScopedDocument doc(fixture.doc);
    ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
    const HostPage drawn = DrawIntoEngine(doc.document, 1, dpi);
    ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
    const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
    const auto ours = [&](const std::string& word) {
      double top = -1;
      for (const DrawnString& d : strings) {
        const std::string spaced = " " + d.text + " ";
        if (spaced.find(" " + word + " ") != std::string::npos && (top < 0 || d.y * 72 / 150 < top))
          top = d.y * 72 / 150;
      }
      return top;
    };
    ASSERT_GT(ours(anchor), 0);
    for (const char* word : {"Another", "Restarted", "delta", "foxtrot"}) {
      ASSERT_GT(ours(word), 0) << word;
      ASSERT_GT(theirs(word), 0) << word;
      EXPECT_NEAR(ours(word) - ours(anchor), theirs(word) - theirs(anchor), dpi < 150 ? 1.35 : 0.6) << word;
    }
  }
}

// The page's lines against LibreOffice's: as many, the same ones holding
// ideographs, and every Latin line on one of LibreOffice's grid rows (a
// whole number of rows from its line, within half a point): the rows stand
// centred below the empty header's one unsnapped line, as LibreOffice's
// do, and a Latin line's text stands centred in its row. The lines holding
// ideographs take two rows each (their em box at the grid's 17 pt is
// 19.5 pt tall), LibreOffice's one, so each Latin line stands below the
// one before by the rows of the lines between. Its words are LibreOffice's
// but for the deleted run, which is hidden (LibreOffice strikes it through).
TEST(DocLinePitch, CharacterGridLinesStandOnLibreOfficesRows) {
  const GridStories fixture = StoriesOnAGrid();
  if (fixture.doc.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext unavailable";
  ScopedDocument doc(fixture.doc);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  const HostPage drawn = DrawIntoEngine(doc.document, kStoriesGridPage, kTwipDpi);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  const std::vector<PdfWord> words = LibreOfficeBoxes(fixture.pdf, kStoriesGridPage);
  const std::vector<GridLine> ours = OurGridLines(strings), theirs = TheirGridLines(words);
  ASSERT_EQ(theirs.size(), 10u);
  ASSERT_EQ(ours.size(), theirs.size());
  int rows = 0, latin = 0;
  double firstLatin = 0;
  int firstLatinRow = -1;
  for (size_t k = 0; k < ours.size(); ++k) {
    SCOPED_TRACE("line " + std::to_string(k));
    EXPECT_EQ(ours[k].ideographs, theirs[k].ideographs);
    if (!ours[k].ideographs) {
      const double rowsOff = (ours[k].top - theirs[k].top) / kStoriesPitch;
      EXPECT_NEAR(rowsOff, std::round(rowsOff), 0.5 / kStoriesPitch);
      if (firstLatinRow < 0) {
        firstLatinRow = rows;
        firstLatin = ours[k].top;
      }
      EXPECT_NEAR(ours[k].top - firstLatin, (rows - firstLatinRow) * kStoriesPitch, 0.5);
      ++latin;
    }
    rows += ours[k].ideographs ? 2 : 1;
  }
  EXPECT_EQ(latin, 5);
  std::string ourText, theirText;
  for (const DrawnString& s : strings) ourText += s.text;
  for (const PdfWord& w : words) theirText += w.text + " ";
  const std::multiset<std::string> got = CellWords(ourText), want = CellWords(theirText);
  EXPECT_EQ(got.count("deleted"), 0u);
  EXPECT_GE(F1(got, want), 0.9);
}

class CharacterGridInk : public ::testing::TestWithParam<int> {};

// The lowest ink row at or above bottom in the columns [left, right), -1 for none.
int InkBottom(const vk_ink::Grey& page, int left, int right, int top, int bottom) {
  for (int y = std::min(bottom, page.height - 1); y >= std::max(top, 0); --y)
    for (int x = std::max(left, 0); x < std::min(right, page.width); ++x)
      if (page.v[static_cast<size_t>(y) * page.width + x] < 128) return y;
  return -1;
}

// On the character grid each paragraph's ideographs and its digit ("这 是
// 第 1 段") stand on one baseline, as LibreOffice's do: an ideograph's
// record holds the em box of the grid's 17 pt size, but its glyph is drawn
// at the run's 11 pt, so it stands on the baseline by its face's own
// ascent (it stood 6 pt above the digit). The foot of the ink of "第"
// against the foot of the digit's, within a pixel and a half of
// LibreOffice's, at 96 and 200 dpi.
TEST_P(CharacterGridInk, IdeographsAndDigitsShareTheBaseline) {
  const GridStories fixture = StoriesOnAGrid();
  if (fixture.doc.empty()) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  if (std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "poppler tools unavailable";
  const int dpi = GetParam();
  const double px = dpi / 72.0, layout = dpi / 150.0, tolerance = 1.5 * dpi / 96.0;
  ScopedDocument doc(fixture.doc);
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  vk_ink::Grey ours, theirs;
  ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, kStoriesGridPage, dpi, &ours)) << V_FileHostLastError();
  const std::string stem = vk_scratch::ProcessDir() + "/stories-grid-" + std::to_string(dpi);
  ASSERT_TRUE(vk_ink::PdftoppmGreyPage(fixture.pdf, 2, dpi, stem, &theirs));
  const HostPage drawn = DrawIntoEngine(doc.document, kStoriesGridPage);
  ASSERT_EQ(drawn.status, VK_SUCCESS) << V_FileHostLastError();
  const std::vector<DrawnString> strings = DrawnStrings(drawn.calls);
  const std::vector<PdfWord> words = LibreOfficeBoxes(fixture.pdf, kStoriesGridPage);
  int compared = 0;
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE("paragraph " + std::to_string(n) + " at " + std::to_string(dpi) + " dpi");
    const std::string digit = std::to_string(n);
    // Ours: the n-th "第", the digit drawn after it and the "段" after that
    // (x, y: the layout's 150 dpi pixels; text is drawn from its top).
    size_t at = 0;
    for (int seen = 0; at < strings.size(); ++at)
      if (strings[at].text == "\u7b2c" && ++seen == n) break;
    ASSERT_LT(at + 2, strings.size());
    ASSERT_EQ(strings[at + 1].text, digit);
    const DrawnString &mark = strings[at], &number = strings[at + 1], &after = strings[at + 2];
    const int top = static_cast<int>(mark.y * layout) - 2, foot = static_cast<int>((mark.y + 45) * layout);
    const int ourMark = InkBottom(ours, static_cast<int>(mark.x * layout), static_cast<int>(number.x * layout), top, foot);
    const int ourDigit =
        InkBottom(ours, static_cast<int>(number.x * layout), static_cast<int>(after.x * layout), top, foot);
    // LibreOffice's: the boxes of the n-th "第" and the digit beside it.
    const PdfWord *theirMarkBox = nullptr, *theirDigitBox = nullptr;
    int seen = 0;
    for (const PdfWord& w : words)
      if (w.text == "\u7b2c" && ++seen == n) theirMarkBox = &w;
    for (const PdfWord& w : words)
      if (theirMarkBox && w.text == digit && std::fabs(w.yMin - theirMarkBox->yMin) < 1) theirDigitBox = &w;
    ASSERT_TRUE(theirMarkBox && theirDigitBox);
    const int band = static_cast<int>(theirMarkBox->yMin * px), bandFoot = static_cast<int>(theirMarkBox->yMax * px) + 1;
    const int theirMark = InkBottom(theirs, static_cast<int>(theirMarkBox->xMin * px),
                                    static_cast<int>(theirMarkBox->xMax * px) + 1, band, bandFoot);
    const int theirDigit = InkBottom(theirs, static_cast<int>(theirDigitBox->xMin * px),
                                     static_cast<int>(theirDigitBox->xMax * px) + 1, band, bandFoot);
    ASSERT_TRUE(ourMark >= 0 && ourDigit >= 0 && theirMark >= 0 && theirDigit >= 0);
    EXPECT_NEAR(ourMark - ourDigit, theirMark - theirDigit, tolerance);
    ++compared;
  }
  EXPECT_EQ(compared, 4);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, CharacterGridInk, ::testing::Values(96, 200));

class PixelRowBaselines : public ::testing::TestWithParam<std::tuple<const char*, int>> {};

// pdftoppm sets each of LibreOffice's baselines on the pixel row at or
// above its place; ours are set so too: the ink top and foot of every word
// of a page of single-spaced lines (pdftotext's box, from a point below its
// top, which keeps the line above out, to its foot) on LibreOffice's rows
// for 98 in 100 words (their ink foot), none more than a pixel off, at 96
// and 150 dpi. Taken to whole pixels only in the drop below the line's
// ascent, 55 to 78 words in 100 stood on LibreOffice's rows.
TEST_P(PixelRowBaselines, EveryWordInksOnLibreOfficesRows) {
  NEED_FIXTURES();
  const std::string name = std::get<0>(GetParam());
  const int dpi = std::get<1>(GetParam());
  SCOPED_TRACE(name + " at " + std::to_string(dpi) + " dpi");
  const std::string pdf = Folder() + "/back/" + name + ".pdf";
  ScopedDocument doc(Folder() + "/" + name + ".doc");
  ASSERT_NE(doc.document, nullptr) << V_FileHostLastError();
  vk_ink::Grey ours, theirs;
  ASSERT_TRUE(vk_ink::LoadGreyPage(doc.document, 1, dpi, &ours)) << V_FileHostLastError();
  const std::string stem = vk_scratch::ProcessDir() + "/" + name + "-rows-" + std::to_string(dpi);
  ASSERT_TRUE(vk_ink::PdftoppmGreyPage(pdf, 1, dpi, stem, &theirs));
  ASSERT_EQ(ours.height, theirs.height);
  const double px = dpi / 72.0;
  int compared = 0, onRows = 0;
  for (const PdfWord& w : LibreOfficeBoxes(pdf, 1)) {
    const int left = static_cast<int>(w.xMin * px) + 1, right = static_cast<int>(w.xMax * px);
    const int top = static_cast<int>((w.yMin + 1) * px), bottom = std::min(static_cast<int>(w.yMax * px), theirs.height - 1);
    const int wantTop = InkTop(theirs, left, right, top, bottom), wantFoot = InkBottom(theirs, left, right, top, bottom);
    if (wantTop < 0) continue;
    const int gotTop = InkTop(ours, left, right, top, bottom), gotFoot = InkBottom(ours, left, right, top, bottom);
    ++compared;
    onRows += gotFoot == wantFoot;
    EXPECT_LE(std::abs(gotTop - wantTop), 1) << w.text << " " << w.yMin;
    EXPECT_LE(std::abs(gotFoot - wantFoot), 1) << w.text << " " << w.yMin;
  }
  EXPECT_GE(compared, 500);
  EXPECT_GE(onRows * 100, compared * 98) << onRows << " of " << compared;
}

INSTANTIATE_TEST_SUITE_P(Faces, PixelRowBaselines,
                         ::testing::Combine(::testing::Values("pitch", "gridded", "caladea"),
                                            ::testing::Values(96, 150)));

// A 200 % line holding a word of 18 pt among 12 pt ones keeps its doubled
// height of the 12 pt text: the word does not reach that height, so the
// line is not measured again (LibreOffice doubles the taller word's height
// and sets the next line lower, by 7.4 pt in kinds.doc).
TEST(DocLinePitch, ADoubleSpacedLineIsNotRaisedByAWordBelowItsHeight) {
  NEED_FIXTURES();
  const std::vector<std::string> marks{"X1", "X2", "X3"};
  int32_t pages = 0;
  const std::map<std::string, OurLine> ours = OurMarkedLines("kinds", marks, &pages);
  ASSERT_EQ(ours.size(), marks.size());
  std::map<std::string, TheirLine> theirs;
  for (const TheirLine& l : TheirLines("kinds", 2)) theirs[l.first] = l;
  ASSERT_EQ(theirs.count("X1") + theirs.count("X2") + theirs.count("X3"), 3u);
  // Twice the 276 twips of a single line of Liberation Serif 12 pt; the
  // second line's own words stand that much lower less the taller word's
  // room above them (5.3 pt).
  const double doubled = 2 * 276 / 20.0, raised = 0.891 * (18 - 12);
  EXPECT_NEAR(ours.at("X2").top - ours.at("X1").top, doubled + raised, 0.5);
  EXPECT_NEAR(ours.at("X3").top - ours.at("X1").top, 2 * doubled, 0.5);
  EXPECT_GT(theirs["X3"].top - theirs["X1"].top, 2 * doubled + 5);
}

// A paragraph opening a new-page section takes no space before at its
// page's top, only a page break before it keeps it there (kinds.doc's NS1
// ...); LibreOffice keeps it after a section break too, 18 pt lower.
TEST(DocLinePitch, ANewPageSectionsFirstParagraphTakesNoSpaceBeforeAtThePageTop) {
  NEED_FIXTURES();
  int32_t pages = 0;
  const std::map<std::string, OurLine> ours = OurMarkedLines("kinds", {"Q1"}, &pages);
  ASSERT_EQ(ours.count("Q1"), 1u);
  EXPECT_EQ(ours.at("Q1").page, pages);
  // The section's top margin; the text is drawn from below 12 pt Liberation
  // Serif's line gap (87 of 2048 units), which the line's ascent holds.
  EXPECT_NEAR(ours.at("Q1").top, 0.8 * 72 + 87.0 / 2048 * 12, 0.5);
  const std::vector<TheirLine> theirs = TheirLines("kinds", pages);
  ASSERT_FALSE(theirs.empty());
  ASSERT_EQ(theirs[0].first, "Q1");
  EXPECT_NEAR(AscentTop(theirs[0]) - ours.at("Q1").top, 18, 1.0);
}

}  // namespace doc_line_pitch_test

