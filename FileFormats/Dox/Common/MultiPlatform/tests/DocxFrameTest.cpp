// Framed paragraphs (w:framePr): where a frame stands on the page, and pages
// of framed paragraphs against LibreOffice's PDF of python-docx fixtures.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "DocxBody.h"
#include "DocxLetterDocument.h"
#include "DocxLoadFixture.h"
#include "DocxPageRenders.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxText.h"
#include "DocxWrapArea.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_frame_test {

const std::string& FrameFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_frame_fixtures", "make_docx_frame_fixtures.py");
  return dir;
}

// Letter at 150 dpi, margins of 1 in (top, bottom) and 1.25 in (sides).
struct FrameDocument : DocxTestLetterDocument {
  FrameDocument() : DocxTestLetterDocument(187.5, 150) { section.columnCount = 1; }
};

struct LeftCase {
  const char* what;
  int32_t anchor;  // 0 text, 1 margin, 2 page
  double x;
  int32_t align;  // 0 left, 1 center, 2 right, 3 inside, 4 outside
  int32_t shownPage;
  double expected;
};

struct TopCase {
  const char* what;
  int32_t anchor;
  double y;
  int32_t align;  // 0 none (inline), 1 top, 2 center, 3 bottom
  double expected;
};

// One line of a page: its first word, where that word starts and its baseline.
struct FrameLine {
  std::string first;
  double x, y;
};

std::vector<FrameLine> LinesOf(const std::vector<DocxTestWord>& words) {
  std::vector<FrameLine> lines;
  for (const DocxTestWord& w : words)
    if (w.lineStart) lines.push_back({w.text, w.x, w.y});
  return lines;
}

}  // namespace docx_frame_test

// A frame 300 px wide: w:x from the anchor's left, else its alignment in the
// anchor (the right edge of each anchor, never past the margin for margin
// and column anchors).
TEST(DocxFrames, FrameLeftFollowsAnchorAndAlignment) {
  using namespace docx_frame_test;
  FrameDocument doc;
  const LeftCase cases[] = {
      {"page x", 2, 150, 0, 1, 150},
      {"margin x", 1, 75, 0, 1, 262.5},
      {"column x", 0, 75, 0, 1, 262.5},
      {"page left", 2, 0, 0, 1, 0},
      {"page centre", 2, 0, 1, 1, 487},  // integer part of 637.5 - 150
      {"margin centre", 1, 0, 1, 1, 487.5},
      {"page right", 2, 0, 2, 1, 975},
      {"margin right", 1, 0, 2, 1, 787.5},
      {"column right", 0, 0, 2, 1, 787.5},
      {"inside on an odd page", 1, 0, 3, 3, 187.5},
      {"inside on an even page", 1, 0, 3, 4, 787.5},
      {"outside on an odd page", 1, 0, 4, 3, 787.5},
      {"outside on an even page", 1, 0, 4, 4, 187.5},
  };
  for (const LeftCase& c : cases) {
    DocxFrameProps frame{};
    frame.active = 1;
    frame.anchorH = c.anchor;
    frame.x = c.x;
    frame.alignX = c.align;
    doc.document->displayPageNumber = c.shownPage;
    EXPECT_DOUBLE_EQ(DocxText_FrameLeft(doc.document, &frame, 300), c.expected) << c.what;
  }
  EXPECT_EQ(DocxText_FrameLeft(nullptr, nullptr, 300), 0);
}

// A frame 200 px high: w:y below the page's top, the top margin or the
// body's y (400 here); w:yAlign within the page or the margins instead.
TEST(DocxFrames, FrameTopFollowsAnchorAndAlignment) {
  using namespace docx_frame_test;
  FrameDocument doc;
  const TopCase cases[] = {
      {"page y", 2, 750, 0, 750},
      {"margin y", 1, 450, 0, 600},
      {"text y", 0, 30, 0, 430},
      {"page top", 2, 750, 1, 0},
      {"page centre", 2, 0, 2, 725},
      {"page bottom", 2, 0, 3, 1450},
      {"margin centre", 1, 0, 2, 725},
      {"margin bottom", 1, 0, 3, 1300},
      {"text keeps its y", 0, 30, 3, 430},
  };
  for (const TopCase& c : cases) {
    DocxFrameProps frame{};
    frame.active = 1;
    frame.anchorV = c.anchor;
    frame.y = frame.yAsRead = c.y;
    frame.alignY = c.align;
    EXPECT_DOUBLE_EQ(DocxText_FrameTop(doc.document, &frame, 200, 400), c.expected) << c.what;
  }
}

// Each page against LibreOffice: the page count, the words of the page, and
// every line's first word at LibreOffice's place within 3 px (framed lines at
// their frames, body lines beside and below them). fixed: a frame of exact
// height shows the line that crosses its foot and none below it, nor the
// paragraph stacked after it; one of at-least height grows to its lines.
TEST(DocxFramePages, FramedParagraphsStandWhereLibreOfficePutsThem) {
  using namespace docx_frame_test;
  const std::string dir = FrameFixtureDir();
  for (const char* name :
       {"fixed", "margin", "text", "stacked", "around", "vspace", "hspace", "autoright", "autotie", "above",
        "textfoot", "rtlbeside", "stylewrap"}) {
    DocxTestLoadedFixture loaded(dir + "/" + name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    EXPECT_EQ(loaded.context->pageCount, DocxTest_LibreOfficePageCount(dir + "/" + name)) << name;
    for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
      int rendered = 0;
      const std::vector<DocxTestWord> ours = loaded.Words(page, &rendered);
      ASSERT_EQ(rendered, VK_SUCCESS) << name << page;
      const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/" + name + ".pdf", page);
      ASSERT_FALSE(theirs.empty()) << name << page;
      EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.99) << name << " page " << page;
      const std::vector<FrameLine> mine = LinesOf(ours);
      for (const FrameLine& line : LinesOf(theirs)) {
        // LibreOffice leaves the proportional spacing of a frame's last line
        // (1.15 lines of 12 pt: 4.3 px) out of the frame's height; we count
        // it (a frame of automatic height is its paragraphs' height): the body below
        // the frame in text stands lower by it.
        double below = std::strcmp(name, "text") == 0 && line.y > 360 ? 4.3 : 0;
        // textfoot's frame, moved to page 2, is at least 1.5 in high from
        // 0.1 in below the top margin (165 to 390 px); LibreOffice starts the
        // body below it 4 px lower than that height gives.
        if (std::strcmp(name, "textfoot") == 0 && page == 2 && line.y > 380) below = -4;
        bool found = false;
        for (const FrameLine& other : mine)
          found = found || (other.first == line.first && std::fabs(other.x - line.x) <= 3 &&
                            std::fabs(other.y - line.y - below) <= 3);
        EXPECT_TRUE(found) << name << " page " << page << ": no line starting '" << line.first << "' at "
                           << line.x << "," << line.y;
      }
    }
  }
}

// A frame amid the text width: the body lines beside it run on both of its
// sides, every word where LibreOffice draws it (within 3 px).
TEST(DocxFramePages, BodyTextRunsOnBothSidesOfAFrameAmidIt) {
  using namespace docx_frame_test;
  const std::string dir = FrameFixtureDir();
  DocxTestLoadedFixture loaded(dir + "/middle.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  ASSERT_EQ(loaded.context->pageCount, DocxTest_LibreOfficePageCount(dir + "/middle"));
  ASSERT_EQ(loaded.context->pages[0].wrapAreaCount, 1);
  const DocxWrapArea& area = loaded.context->pages[0].wrapAreas[0];
  int rendered = 0;
  const std::vector<DocxTestWord> ours = loaded.Words(1, &rendered);
  ASSERT_EQ(rendered, VK_SUCCESS);
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/middle.pdf", 1);
  int32_t left = 0, right = 0, missing = 0;
  for (const DocxTestWord& w : theirs) {
    const bool beside = w.y > area.y && w.y < area.y + area.height;
    left += beside && w.x < area.x;
    right += beside && w.x >= area.x + area.width;
    bool found = false;
    for (const DocxTestWord& o : ours)
      found = found || (o.placed && o.text == w.text && std::fabs(o.x - w.x) <= 3 && std::fabs(o.y - w.y) <= 3);
    if (!found) ADD_FAILURE() << "no '" << w.text << "' at " << w.x << "," << w.y << " (" << ++missing << ")";
    if (missing >= 10) break;
  }
  EXPECT_GE(left, 8);
  EXPECT_GE(right, 8);
}

// The frame's rectangle with its w:hSpace is an area of the page: the body
// lines beside it start right of it and none crosses it.
TEST(DocxFramePages, BodyTextFlowsRoundTheFrame) {
  using namespace docx_frame_test;
  DocxTestLoadedFixture loaded(FrameFixtureDir() + "/around.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  ASSERT_EQ(loaded.context->pageCount, 1);
  ASSERT_EQ(loaded.context->pages[0].wrapAreaCount, 1);
  const DocxWrapArea& area = loaded.context->pages[0].wrapAreas[0];
  // 2 in wide at the left margin, 0.1 in below the top margin, 0.1 in of
  // room at either side.
  EXPECT_NEAR(area.x, 187.5 - 15, 0.5);
  EXPECT_NEAR(area.width, 300 + 30, 0.5);
  EXPECT_NEAR(area.y, 150 + 15, 0.5);
  int rendered = 0;
  const std::vector<DocxTestWord> ours = loaded.Words(1, &rendered);
  ASSERT_EQ(rendered, VK_SUCCESS);
  int32_t beside = 0;
  for (const DocxTestWord& w : ours) {
    if (!w.placed || w.x < area.x + area.width - 15) continue;  // the frame's own words
    if (w.y > area.y && w.y - 20 < area.y + area.height) ++beside;
  }
  EXPECT_GE(beside, 4);
  for (const DocxTestWord& w : ours)
    if (w.placed && w.y > area.y + 20 && w.y < area.y + area.height) {
      EXPECT_TRUE(w.x < area.x + area.width - 15 || w.x >= area.x + area.width) << w.text << " at " << w.x;
    }
}

// Frames far out of range, one a twip wide and 200 paragraphs stacked in a
// frame of exact height load and render: the stacked ones past the frame's
// foot draw nothing. The frame of a huge exact height (no w:wrap, so no
// area the body flows round) moves to the next page as LibreOffice moves
// it: page 1 holds the first body paragraph alone, and the pages are
// LibreOffice's.
TEST(DocxFramePages, HostileFramesStayBounded) {
  using namespace docx_frame_test;
  const std::string stem = FrameFixtureDir() + "/hostile";
  DocxTestLoadedFixture loaded(stem + ".docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  EXPECT_EQ(loaded.context->pageCount, DocxTest_LibreOfficePageCount(stem));
  int first = 0;
  EXPECT_GE(DocxTest_WordsF1(loaded.Words(1, &first), DocxTest_PdfPageWords(stem + ".pdf", 1)), 0.99);
  EXPECT_EQ(first, VK_SUCCESS);
  int32_t stacked = 0;
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int rendered = 0;
    for (const DocxTestWord& w : loaded.Words(page, &rendered))
      stacked += w.text == "stacked";
    EXPECT_EQ(rendered, VK_SUCCESS) << page;
  }
  // 400 twips hold the first line and the top of the second.
  EXPECT_EQ(stacked, 2);
}

// Borders and shading of a framed paragraph stand round its frame: the
// shading fills the frame (3 in at 1.5 in, 4 in from the page's top), the
// left and right sides stand out by their 4 pt spaces. LibreOffice keeps
// the box at the frame's edges and moves the text in by the spaces instead;
// the words are the same.
TEST(DocxFramePages, FramedBordersAndShadingStandRoundTheFrame) {
  using namespace docx_frame_test;
  const std::string dir = FrameFixtureDir();
  DocxTestLoadedFixture loaded(dir + "/boxed.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  int rendered = 0;
  const std::vector<std::string> calls = loaded.Calls(1, &rendered);
  ASSERT_EQ(rendered, VK_SUCCESS);
  EXPECT_GE(DocxTest_WordsF1(DocxTest_DrawnWords(calls), DocxTest_PdfPageWords(dir + "/boxed.pdf", 1)), 0.99);
  // The page's pixels: yellow inside the frame, the sides' dark lines 4 pt
  // outside it, white between a side and the frame.
  const DocxTestRgbRender render = DocxTest_RenderRgbPage(dir + "/boxed.docx", 1);
  ASSERT_EQ(render.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage& pixels = render.page;
  ASSERT_GE(pixels.width, 1275);
  const auto dark = [&](int32_t x, int32_t y) { return pixels.At(x, y)[0] < 128 && pixels.At(x, y)[2] < 128; };
  const auto yellow = [&](int32_t x, int32_t y) {
    const uint8_t* p = pixels.At(x, y);
    return p[0] > 200 && p[1] > 200 && p[2] < 80;
  };
  const auto darkNear = [&](int32_t x, int32_t y) { return dark(x - 1, y) || dark(x, y) || dark(x + 1, y); };
  const double space = 4 * 150 / 72.0;
  EXPECT_TRUE(yellow(228, 640));
  EXPECT_TRUE(yellow(670, 640));
  EXPECT_TRUE(darkNear(static_cast<int32_t>(225 - space), 640));
  EXPECT_TRUE(darkNear(static_cast<int32_t>(675 + space), 640));
  EXPECT_FALSE(dark(221, 640) || yellow(221, 640));
  EXPECT_TRUE(dark(450, 601) && !dark(450, 597));  // the top side along the frame's top
}

namespace docx_frame_test {

// The y where dark runs (below half grey in red and blue) start down column
// x between rows from and to.
std::vector<int32_t> DarkRunsDown(const DocxTestRgbPage& page, int32_t x, int32_t from, int32_t to) {
  std::vector<int32_t> runs;
  bool previous = false;
  for (int32_t y = from; y < to && y < page.height && x < page.width; ++y) {
    const uint8_t* p = page.At(x, y);
    const bool dark = p[0] < 128 && p[2] < 128;
    if (dark && !previous) runs.push_back(y);
    previous = dark;
  }
  return runs;
}

}  // namespace docx_frame_test

namespace docx_frame_test {

// The first and last rows between from and to holding a dark pixel between
// columns left and right: the text inside a box.
std::pair<int32_t, int32_t> InkRows(const DocxTestRgbPage& page, int32_t left, int32_t right, int32_t from,
                                    int32_t to) {
  int32_t first = -1, last = -1;
  for (int32_t y = std::max(from, 0); y < to && y < page.height; ++y)
    for (int32_t x = std::max(left, 0); x < right && x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[0] < 128 && p[2] < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  return {first, last};
}

}  // namespace docx_frame_test

// Two paragraphs stacked in one frame with the same four sides share one
// box, as in LibreOffice: a top and a bottom line and none between them.
// Down a column crossed by the box's lines only (LibreOffice's box lies
// inside the frame, ours round it: the columns differ), the top stands at
// the frame's top as LibreOffice's does. The box's top and bottom keep
// their 4 pt space and 1.5 pt width off the text: the last line stands as
// far above the bottom as LibreOffice's, the first one some 4 pt nearer the
// top (LibreOffice keeps the top space twice). At two resolutions.
TEST(DocxFramePages, StackedParagraphsWithEqualBordersShareOneBox) {
  using namespace docx_frame_test;
  const std::string stem = FrameFixtureDir() + "/stackboxed";
  for (int32_t dpi : {96, 150}) {
    const auto px = [dpi](double at150) { return static_cast<int32_t>(at150 * dpi / 150); };
    const DocxTestRgbPage theirs = DocxTest_PdfRgbPage(stem, 1, dpi);
    ASSERT_GT(theirs.width, 0) << "LibreOffice made no PDF";
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << dpi;
    // The frame spans x 225 to 675; our right side stands 4 pt out of it.
    const std::vector<int32_t> theirRuns = DarkRunsDown(theirs, px(230), px(540), px(1000));
    const std::vector<int32_t> ourRuns = DarkRunsDown(ours.page, px(679), px(540), px(1000));
    ASSERT_EQ(theirRuns.size(), 2u) << dpi;
    ASSERT_EQ(ourRuns.size(), 2u) << dpi;
    EXPECT_NEAR(ourRuns[0], theirRuns[0], 3) << dpi;
    EXPECT_GT(ourRuns[1], ourRuns[0] + px(100)) << dpi;  // round both paragraphs' lines
    // The text between the lines (the lines themselves are 3 px at most).
    const auto [ourTop, ourBottom] = InkRows(ours.page, px(232), px(668), ourRuns[0] + 4, ourRuns[1]);
    const auto [theirTop, theirBottom] = InkRows(theirs, px(232), px(668), theirRuns[0] + 4, theirRuns[1]);
    ASSERT_TRUE(ourTop > 0 && theirTop > 0) << dpi;
    const double point = dpi / 72.0;
    EXPECT_GE(ourTop - ourRuns[0], 5.5 * point) << dpi;
    EXPECT_NEAR(ourRuns[1] - ourBottom, theirRuns[1] - theirBottom, 3) << dpi;
    const int32_t lower = (theirTop - theirRuns[0]) - (ourTop - ourRuns[0]);
    EXPECT_GT(lower, 2 * point) << dpi;
    EXPECT_LT(lower, 8 * point) << dpi;
  }
}

// A footnote referenced in a framed paragraph stands in its page's note
// area, where the note of a body paragraph stands (its line at 1476 px of
// 1650 in a render at 150 dpi), and the page keeps its room. LibreOffice
// drops footnotes of frames: its words judge the rest of the page only.
TEST(DocxFramePages, FootnotesOfFramedParagraphsArePlaced) {
  using namespace docx_frame_test;
  const std::string dir = FrameFixtureDir();
  DocxTestLoadedFixture loaded(dir + "/framenote.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  ASSERT_EQ(loaded.context->pageCount, DocxTest_LibreOfficePageCount(dir + "/framenote"));
  EXPECT_GT(loaded.context->pages[0].footnoteAreaHeight, 0);
  int rendered = 0;
  const std::vector<DocxTestWord> ours = loaded.Words(1, &rendered);
  ASSERT_EQ(rendered, VK_SUCCESS);
  std::vector<DocxTestWord> body;
  const DocxTestWord* note = nullptr;
  for (const DocxTestWord& w : ours) {
    if (w.y > 1300) {
      if (w.text == "framenote") note = &w;
    } else if (w.text != "1") {
      body.push_back(w);
    }
  }
  ASSERT_NE(note, nullptr) << "the footnote was not drawn";
  EXPECT_GT(note->y, 1450);
  EXPECT_LT(note->y, 1500);
  EXPECT_GE(DocxTest_WordsF1(body, DocxTest_PdfPageWords(dir + "/framenote.pdf", 1)), 0.99);
}

// Renders of the frames' pages on eight threads at once draw what one does.
TEST(DocxFramePages, ConcurrentRendersAgree) {
  using namespace docx_frame_test;
  DocxTest_HostPagesAgreeOnEightThreads(FrameFixtureDir() + "/around.docx", 1, 1);
  DocxTest_HostPagesAgreeOnEightThreads(FrameFixtureDir() + "/fixed.docx", 1, 1);
}

// w:hSpace and w:vSpace are the room kept free round the frame (twips to
// pixels) and part of what makes two frames the same frame.
TEST(DocxFrames, FrameSpacesAreReadAndCompared) {
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string("<w:framePr w:w=\"2880\" w:hSpace=\"144\" w:vSpace=\"288\" w:wrap=\"around\"/>"));
  DocxFrameProps a{};
  DocxParser_ParseFramePr(xml.first_child().internal_object(), &a, 150, nullptr);
  EXPECT_EQ(a.active, 1);
  EXPECT_DOUBLE_EQ(a.hSpace, 15);
  EXPECT_DOUBLE_EQ(a.vSpace, 30);
  DocxFrameProps b = a;
  EXPECT_EQ(DocxFrameProps::SameFrame(&a, &b), 1);
  b.hSpace = 0;
  EXPECT_EQ(DocxFrameProps::SameFrame(&a, &b), 0);
}

// w:wrap's codes; an unknown one is 5 (no area for the body to flow round),
// and so is an absent one in a record no framePr made a frame; a framePr
// read over a style's keeps the style's w:wrap when it has none.
TEST(DocxFrames, FrameWrapIsReadWithItsDefault) {
  const struct {
    const char* xml;
    int32_t wrap;
    uint32_t framedBefore;
  } cases[] = {
      {"<w:framePr w:w=\"2880\" w:wrap=\"auto\"/>", 0, 0},
      {"<w:framePr w:w=\"2880\" w:wrap=\"notBeside\"/>", 1, 0},
      {"<w:framePr w:w=\"2880\" w:wrap=\"around\"/>", 2, 0},
      {"<w:framePr w:w=\"2880\" w:wrap=\"tight\"/>", 3, 0},
      {"<w:framePr w:w=\"2880\" w:wrap=\"through\"/>", 4, 0},
      {"<w:framePr w:w=\"2880\" w:wrap=\"none\"/>", 5, 0},
      {"<w:framePr w:w=\"2880\"/>", 5, 0},
      {"<w:framePr w:w=\"2880\" w:h=\"99999999999\" w:hRule=\"exact\"/>", 5, 0},
      {"<w:framePr w:x=\"720\"/>", 2, 1},
      {"<w:framePr w:x=\"720\" w:wrap=\"none\"/>", 5, 1},
      {"<w:framePr w:x=\"720\" w:wrap=\"bogus\"/>", 5, 1},
  };
  for (const auto& c : cases) {
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_string(c.xml));
    DocxFrameProps frame{};
    frame.wrap = 2;
    frame.active = c.framedBefore;
    DocxParser_ParseFramePr(xml.first_child().internal_object(), &frame, 150, nullptr);
    EXPECT_EQ(frame.wrap, c.wrap) << c.xml;
  }
}

// A page that starts inside a stack of framed paragraphs (w:pageBreakBefore
// on a stacked one) goes on below the stack as pagination placed it: each
// framed word of page 2 lies in an area pagination registered on that page,
// the lines stand one pitch apart (no overlap), and the first framed lines
// stand where LibreOffice has its stacked lines. stackbreak: the paragraphs
// after the break stack below the first one's two lines (4 in + 2 lines);
// LibreOffice draws the break's paragraph over the first one (overlapping)
// and the third one there, so only those lines are compared. stackrelayout:
// the same after the break, with page 2 laid out again round a frame above
// its text (LibreOffice again draws the break's paragraph over the first).
// framebreak: the
// break is on the first paragraph of another frame at 6 in: nothing carries
// over, and all its lines are LibreOffice's.
TEST(DocxFramePages, PageStartingInsideAStackGoesOnBelowIt) {
  using namespace docx_frame_test;
  struct Case {
    const char* name;
    double fromY;    // LibreOffice's page-2 framed lines compared: those from this y (px)
    int32_t compared;  // how many of them
    int32_t framedLines;  // our framed lines on page 2
  };
  const Case cases[] = {{"stackbreak", 660, 2, 4}, {"stackrelayout", 660, 0, 2}, {"framebreak", 880, 4, 4}};
  const std::string dir = FrameFixtureDir();
  for (const Case& c : cases) {
    DocxTestLoadedFixture loaded(dir + "/" + c.name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << c.name << " " << loaded.status;
    ASSERT_EQ(loaded.context->pageCount, 2) << c.name;
    ASSERT_EQ(DocxTest_LibreOfficePageCount(dir + "/" + c.name), 2) << c.name;
    int rendered = 0;
    const std::vector<DocxTestWord> ours = loaded.Words(2, &rendered);
    ASSERT_EQ(rendered, VK_SUCCESS) << c.name;
    const DocxPageState& page = loaded.context->pages[1];
    std::vector<FrameLine> framed;
    for (const FrameLine& line : LinesOf(ours))
      if (std::fabs(line.x - 225) <= 3) framed.push_back(line);
    ASSERT_EQ(static_cast<int32_t>(framed.size()), c.framedLines) << c.name;
    for (size_t i = 1; i < framed.size(); ++i)
      EXPECT_NEAR(framed[i].y - framed[i - 1].y, framed[1].y - framed[0].y, 1) << c.name << " line " << i;
    EXPECT_GT(framed[1].y - framed[0].y, 25) << c.name;
    for (const FrameLine& line : framed) {
      bool inArea = false;
      for (int32_t i = 0; i < page.wrapAreaCount; ++i) {
        const DocxWrapArea& area = page.wrapAreas[i];
        inArea = inArea || (line.y > area.y && line.y < area.y + area.height + 3 && line.x >= area.x - 1);
      }
      EXPECT_TRUE(inArea) << c.name << ": line at " << line.y << " outside pagination's areas";
    }
    int32_t compared = 0;
    for (const FrameLine& line : LinesOf(DocxTest_PdfPageWords(dir + "/" + c.name + ".pdf", 2))) {
      if (line.y < c.fromY || std::fabs(line.x - 225) > 3 || compared >= c.compared) continue;
      const FrameLine& mine = framed[compared++];
      EXPECT_EQ(mine.first, line.first) << c.name;
      EXPECT_NEAR(mine.x, line.x, 3) << c.name << " " << line.first;
      EXPECT_NEAR(mine.y, line.y, 3) << c.name << " " << line.first;
    }
    EXPECT_EQ(compared, c.compared) << c.name;
  }
}

// The frame-stack calls answer a null argument with VK_ERR_INVALID_PARAMETER
// and leave the document as it was; with both, the frame is kept and the
// stack goes on at the offset (none for one that is not finite).
TEST(DocxFrames, FrameStackCallsRefuseNullArguments) {
  using namespace docx_frame_test;
  FrameDocument doc;
  DocxFrameProps frame{};
  frame.active = 1;
  frame.width = 300;
  doc.document->frameOffsets[0] = 7;
  doc.document->frameOffsets[1] = 3;
  struct Case {
    const char* what;
    bool document, frame;
  };
  for (const Case& c : {Case{"no document", false, true}, Case{"no frame", true, false}, Case{"neither", false, false}}) {
    DocxDocument* d = c.document ? doc.document : nullptr;
    const DocxFrameProps* f = c.frame ? &frame : nullptr;
    EXPECT_EQ(DocxText_RestoreFrameStack(d, f, 40), VK_ERR_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(DocxText_KeepFrame(d, f), VK_ERR_INVALID_PARAMETER) << c.what;
    EXPECT_EQ(doc.document->previousFrame, nullptr) << c.what;
    EXPECT_EQ(doc.document->frameOffsets[0], 7) << c.what;
    EXPECT_EQ(doc.document->frameOffsets[1], 3) << c.what;
  }
  DocxText_SaveFrameStack(nullptr, nullptr);
  const struct {
    double offset, expected;
  } offsets[] = {{40, 40}, {std::nan(""), 0}, {INFINITY, 0}};
  for (const auto& o : offsets) {
    doc.document->frameOffsets[1] = 3;
    ASSERT_EQ(DocxText_RestoreFrameStack(doc.document, &frame, o.offset), VK_SUCCESS) << o.offset;
    ASSERT_NE(doc.document->previousFrame, nullptr);
    EXPECT_EQ(DocxFrameProps::SameFrame(&doc.document->previousFrame->frame, &frame), 1);
    EXPECT_EQ(doc.document->frameOffsets[0], o.expected) << o.offset;
    EXPECT_EQ(doc.document->frameOffsets[1], 0) << o.offset;
  }
}
