// Wrap areas: the page's sorted list, the header/footer list, wrap polygons,
// where words go beside areas, and pages against LibreOffice's PDF of
// python-docx fixtures whose text flows round anchored pictures.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxLoadFixture.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxWrapArea.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_wrap_area_test {

struct WrapDocument {
  WrapDocument() { document = DocxDocument::New(); }
  ~WrapDocument() { DocxDocument::Delete(VK_SRC, document); }
  DocxDocument* document;
};

const std::string& WrapFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_wrap_fixtures", "make_docx_wrap_fixtures.py");
  return dir;
}

const std::string& PageTopFixtureDir() {
  static const std::string dir =
      DocxTest_MakeScriptFixtures("docx_page_top_fixtures", "make_docx_page_top_fixtures.py");
  return dir;
}

struct FitCase {
  const char* what;
  DocxWrapArea area;
  double x, width;
  int32_t lineEmpty;
  int32_t kind;
  double expected;  // x for kDocxWrapFits, limit for kDocxWrapNextLine, down for kDocxWrapMoveDown
};

// The words of one reference line: its first and last word and the left of its first.
struct WrapLine {
  std::string first, last;
  double x, y;
};

std::vector<WrapLine> LinesOf(const std::vector<DocxTestWord>& words) {
  std::vector<WrapLine> lines;
  for (const DocxTestWord& w : words) {
    if (lines.empty() || std::fabs(w.y - lines.back().y) > 2) {
      lines.push_back({w.text, w.text, w.x, w.y});
      continue;
    }
    if (w.x < lines.back().x) {
      lines.back().first = w.text;
      lines.back().x = w.x;
    } else {
      lines.back().last = w.text;
    }
  }
  return lines;
}

// The words one render of the page draws with their places, in order ("" when it fails).
std::vector<std::string> RenderedWords(DocxTestLoadedFixture* loaded, int32_t page) {
  int status = 0;
  std::vector<std::string> words;
  for (const DocxTestWord& w : loaded->Words(page, &status))
    words.push_back(w.text + "@" + std::to_string(static_cast<int>(w.x)) + "," + std::to_string(static_cast<int>(w.y)));
  if (status != VK_SUCCESS) words.push_back("");
  return words;
}

// A framed box found on a page: columns of dark pixels at least 20 high
// (taller than the letters of 12 pt text) grouped by the rows they span.
struct FoundCheckBox {
  int32_t left, top, right, bottom;
  bool crossed;  // ink at its centre
};

int32_t CheckBoxGrey(const DocxTestRgbPage& page, int32_t x, int32_t y) {
  const uint8_t* p = page.At(x, y);
  return (p[0] + p[1] + p[2]) / 3;
}

std::vector<FoundCheckBox> FindCheckBoxes(const DocxTestRgbPage& page) {
  std::vector<FoundCheckBox> boxes;
  for (int32_t x = 0; x < page.width; ++x) {
    int32_t start = -1;
    for (int32_t y = 0; y <= page.height; ++y) {
      const bool dark = y < page.height && CheckBoxGrey(page, x, y) < 128;
      if (dark && start < 0) start = y;
      if (dark || start < 0) continue;
      if (y - start >= 20) {
        bool joined = false;
        for (FoundCheckBox& box : boxes)
          if (start <= box.bottom && y - 1 >= box.top && x - box.right < 60) {
            box.left = std::min(box.left, x), box.right = std::max(box.right, x);
            box.top = std::min(box.top, start), box.bottom = std::max(box.bottom, y - 1);
            joined = true;
            break;
          }
        if (!joined) boxes.push_back({x, start, x, y - 1, false});
      }
      start = -1;
    }
  }
  std::sort(boxes.begin(), boxes.end(), [](const FoundCheckBox& a, const FoundCheckBox& b) { return a.top < b.top; });
  for (FoundCheckBox& box : boxes) {
    const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
    for (int32_t y = cy - 2; y <= cy + 2; ++y)
      for (int32_t x = cx - 2; x <= cx + 2; ++x) box.crossed = box.crossed || CheckBoxGrey(page, x, y) < 170;
  }
  return boxes;
}

}  // namespace docx_wrap_area_test

using docx_wrap_area_test::FitCase;
using docx_wrap_area_test::WrapDocument;

TEST(DocxWrapAreas, KeepsTheListSortedByXThenY) {
  WrapDocument doc;
  DocxDocument* d = doc.document;
  ASSERT_NE(d, nullptr);
  // {x, y}: equal x keeps y order, a smaller x goes first whatever its y.
  const double inserted[][2] = {{300, 50}, {100, 400}, {300, 20}, {100, 10}, {50, 900}, {300, 20}};
  for (const auto& a : inserted) ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, a[0], a[1], 10, 10), VK_SUCCESS);
  const double expected[][2] = {{50, 900}, {100, 10}, {100, 400}, {300, 20}, {300, 20}, {300, 50}};
  ASSERT_EQ(d->wrapAreaCount, 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(d->wrapAreas[i].x, expected[i][0]) << i;
    EXPECT_EQ(d->wrapAreas[i].y, expected[i][1]) << i;
  }
  // The eleventh grows the list to two blocks of ten and keeps the rest.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 1000 + i, 0, 10, 10), VK_SUCCESS);
  EXPECT_EQ(d->wrapAreaCapacity, 2);
  EXPECT_EQ(d->wrapAreaCount, 11);
  EXPECT_EQ(d->wrapAreas[0].y, 900);
  EXPECT_EQ(d->wrapAreas[10].x, 1004);
}

// A section laid out again drops its elements' areas, wherever the sorted
// list put them; earlier elements' and the header's stay in order.
TEST(DocxWrapAreas, DropsTheAreasOfElementsLaidOutAgain) {
  WrapDocument doc;
  DocxDocument* d = doc.document;
  const int32_t elements[] = {3, 0, 5, 1, 2};
  for (int i = 0; i < 5; ++i) {
    d->currentElementIndex = elements[i];
    ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 100 - i * 10, 0, 10, 10), VK_SUCCESS);
  }
  d->wrapAreas[4].elementIndex = -1;  // a header's
  DocxWrapArea_DropFrom(d, 2);
  ASSERT_EQ(d->wrapAreaCount, 3);
  EXPECT_EQ(d->wrapAreas[0].elementIndex, 1);
  EXPECT_EQ(d->wrapAreas[1].elementIndex, 0);
  EXPECT_EQ(d->wrapAreas[2].elementIndex, -1);
}

TEST(DocxWrapAreas, BoundsHostileCountsAndValues) {
  WrapDocument doc;
  DocxDocument* d = doc.document;
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, -i, i, 10, 10), VK_SUCCESS);
  EXPECT_LE(d->wrapAreaCount, 2000);
  const int32_t count = d->wrapAreaCount;
  EXPECT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, NAN, 0, 10, 10), VK_SUCCESS);
  EXPECT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 0, 1e300, 10, 10), VK_SUCCESS);
  EXPECT_EQ(d->wrapAreaCount, count);
  EXPECT_EQ(DocxLayout_InsertWrapArea(nullptr, 0, 0, 0, 0, 1, 1), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxWrapAreas, NumbersHeaderAreasOnce) {
  WrapDocument doc;
  DocxDocument* d = doc.document;
  ASSERT_EQ(DocxLayout_AddWrapArea(d, 10, 20, 30, 40), VK_SUCCESS);
  ASSERT_EQ(DocxLayout_AddWrapArea(d, 50, 60, 70, 80), VK_SUCCESS);
  ASSERT_EQ(d->wrapAreaCount, 2);
  EXPECT_EQ(d->wrapAreas[0].lineNumber, 1);
  EXPECT_EQ(d->wrapAreas[1].lineNumber, 2);
  EXPECT_EQ(d->wrapAreas[1].x, 50);
  EXPECT_EQ(d->wrapAreas[1].height, 70);
  EXPECT_EQ(d->wrapAreas[0].elementIndex, 0);
}

TEST(DocxWrapAreas, PolygonsNarrowTheWrapBox) {
  struct PolygonCase {
    const char* points;
    double box[4];  // after, from {100, 200, 400, 300} of a 400 x 300 object
  };
  const PolygonCase cases[] = {
      {"<wp:start x='0' y='0'/><wp:lineTo x='0' y='21600'/><wp:lineTo x='21600' y='21600'/>"
       "<wp:lineTo x='21600' y='0'/>",
       {100, 200, 400, 300}},  // the whole square: unchanged
      {"<wp:start x='0' y='0'/><wp:lineTo x='10800' y='21600'/><wp:lineTo x='0' y='21600'/>",
       {100, 200, 200, 300}},  // half across: half the width, same x
      {"<wp:start x='5400' y='10800'/><wp:lineTo x='16200' y='21600'/>", {200, 350, 200, 150}},
      {"", {100, 200, 400, 300}},  // no points
      {"<wp:start x='-21600' y='0'/><wp:lineTo x='43200' y='21600'/>", {-300, 200, 400, 300}},  // too wide: kept
  };
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  object.width = 400;
  object.height = 300;
  for (const PolygonCase& c : cases) {
    pugi::xml_document xml;
    const std::string text = std::string("<wp:wrapPolygon xmlns:wp='x'>") + c.points + "</wp:wrapPolygon>";
    ASSERT_TRUE(xml.load_string(text.c_str()));
    double box[4] = {100, 200, 400, 300};
    DocxDrawing_ReadWrapPolygon(xml.first_child().internal_object(), &object, box);
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(box[i], c.box[i]) << c.points << " " << i;
  }
  // A million points cost one walk.
  std::string many = "<wp:wrapPolygon xmlns:wp='x'><wp:start x='0' y='0'/>";
  for (int i = 0; i < 1000000; ++i) many += "<wp:lineTo x='10' y='20'/>";
  many += "</wp:wrapPolygon>";
  pugi::xml_document xml;
  ASSERT_TRUE(xml.load_string(many.c_str()));
  double box[4] = {0, 0, 400, 300};
  DocxDrawing_ReadWrapPolygon(xml.first_child().internal_object(), &object, box);
  EXPECT_GT(box[2], 0);
}

TEST(DocxWrapAreas, PlacesSpansBesideAreas) {
  // The line runs from 100 to 1000, its box from y 500, 30 high.
  const FitCase cases[] = {
      {"no overlap", {600, 300, 100, 200, 0, 0, 0, 0, 0}, 150, 50, 0, kDocxWrapFits, 150},
      {"area above the line", {0, 300, 100, 100, 0, 0, 0, 0, 0}, 150, 50, 0, kDocxWrapFits, 150},
      {"touching the line's bottom", {529.9, 100, 100, 900, 0, 0, 0, 0, 0}, 150, 50, 0, kDocxWrapFits, 150},
      {"right of the area", {450, 300, 200, 200, 0, 0, 0, 0, 0}, 280, 50, 0, kDocxWrapFits, 500},
      {"no room right: next line", {450, 300, 200, 680, 0, 0, 0, 0, 0}, 280, 50, 0, kDocxWrapNextLine, 300},
      {"empty line goes below", {450, 90, 200, 900, 0, 0, 0, 0, 0}, 100, 50, 1, kDocxWrapMoveDown, 150},
      {"narrow room at the start", {400, 90, 120, 880, 0, 0, 0, 0, 0}, 100, 20, 1, kDocxWrapMoveDown, 20},
      {"later line of this element", {450, 300, 200, 200, 3, 0, 0, 9, 0}, 280, 50, 0, kDocxWrapFits, 280},
      {"page copy of a later element", {450, 300, 200, 200, 4, 0, 0, 1, 1}, 280, 50, 0, kDocxWrapFits, 280},
      {"page copy of an earlier element", {450, 300, 200, 200, 2, 0, 0, 1, 1}, 280, 50, 0, kDocxWrapFits, 500},
      {"page copy of a later element laid out round", {450, 300, 200, 200, 4, 2, 0, 1, 1}, 280, 50, 0,
       kDocxWrapFits, 500},
      // wrapText: text on one side only, or on the larger one.
      {"left only: room left", {450, 300, 200, 200, 0, 0, 0, 0, 0, kDocxWrapLeftOnly}, 150, 50, 0, kDocxWrapFits,
       150},
      {"left only: right of it", {450, 300, 200, 200, 0, 0, 0, 0, 0, kDocxWrapLeftOnly}, 600, 50, 0,
       kDocxWrapNextLine, 300},
      {"left only: empty line", {450, 150, 200, 200, 0, 0, 0, 0, 0, kDocxWrapLeftOnly}, 100, 60, 1,
       kDocxWrapMoveDown, 150},
      {"right only: left of it", {450, 300, 200, 200, 0, 0, 0, 0, 0, kDocxWrapRightOnly}, 150, 50, 0,
       kDocxWrapFits, 500},
      {"right only: beyond the line", {450, 1200, 200, 200, 0, 0, 0, 0, 0, kDocxWrapRightOnly}, 150, 50, 0,
       kDocxWrapFits, 150},
      {"larger side right", {450, 250, 200, 200, 0, 0, 0, 0, 0, kDocxWrapLargerSide}, 150, 50, 0, kDocxWrapFits,
       450},
      {"larger side left", {450, 700, 200, 200, 0, 0, 0, 0, 0, kDocxWrapLargerSide}, 150, 50, 0, kDocxWrapFits,
       150},
      {"larger side left: past it", {450, 700, 200, 200, 0, 0, 0, 0, 0, kDocxWrapLargerSide}, 960, 30, 0,
       kDocxWrapNextLine, 700},
  };
  for (const FitCase& c : cases) {
    DocxWrapSpan span{100, 1000, 500, 30, c.x, c.width, c.lineEmpty, 3, 2};
    DocxWrapFit fit;
    DocxWrapArea_FitSpan(&c.area, 1, &span, &fit);
    EXPECT_EQ(fit.kind, c.kind) << c.what;
    const double got = fit.kind == kDocxWrapFits ? fit.x : fit.kind == kDocxWrapNextLine ? fit.limit : fit.down;
    EXPECT_DOUBLE_EQ(got, c.expected) << c.what;
  }
  // A span that fits left of an area on its line is limited by the area's
  // left edge (the room its line is aligned in); none right of it: no limit.
  const struct {
    const char* what;
    DocxWrapArea area;
    double x, limit;
  } limits[] = {
      {"area right on the line", {450, 300, 200, 200, 0, 0, 0, 0, 0}, 150, 300},
      {"span right of the area", {450, 300, 200, 200, 0, 0, 0, 0, 0}, 280, 0},
      {"area right, not on the line", {600, 300, 200, 200, 0, 0, 0, 0, 0}, 150, 0},
      {"area beyond the line's end", {450, 1200, 200, 200, 0, 0, 0, 0, 0}, 150, 0},
  };
  for (const auto& c : limits) {
    DocxWrapSpan span{100, 1000, 500, 30, c.x, 50, 0, 3, 2};
    DocxWrapFit fit;
    DocxWrapArea_FitSpan(&c.area, 1, &span, &fit);
    EXPECT_EQ(fit.kind, kDocxWrapFits) << c.what;
    EXPECT_DOUBLE_EQ(fit.limit, c.limit) << c.what;
  }
  // Two areas side by side: the span passes both.
  const DocxWrapArea two[2] = {{450, 300, 200, 100, 0, 0, 0, 0, 0}, {450, 400, 200, 100, 0, 0, 0, 0, 0}};
  DocxWrapSpan span{100, 1000, 500, 30, 350, 50, 0, 3, 2};
  DocxWrapFit fit;
  DocxWrapArea_FitSpan(two, 2, &span, &fit);
  EXPECT_EQ(fit.kind, kDocxWrapFits);
  EXPECT_DOUBLE_EQ(fit.x, 500);
  EXPECT_EQ(fit.shifted, 1);
  // A line carried to the next page leaves its paragraph's own area (of an
  // earlier line) behind; a header's area applies there too.
  for (const int32_t element : {3, -1}) {
    const DocxWrapArea own{450, 300, 200, 100, element, 0, 0, 1, 0};
    for (const int32_t carried : {0, 1}) {
      DocxWrapSpan next{100, 1000, 500, 30, 350, 50, 0, 3, 2, carried};
      DocxWrapArea_FitSpan(&own, 1, &next, &fit);
      EXPECT_DOUBLE_EQ(fit.x, carried && element == 3 ? 350 : 400) << element << carried;
    }
  }
}

// A break's w:clear moves the next line below the areas on the cleared
// side, and below any area it then meets.
TEST(DocxWrapAreas, ClearMovesTheLineBelowTheAreasOnItsSide) {
  // The line runs from 100 to 1000 (middle 550), its box from y 500, 30 high.
  const DocxWrapArea left{450, 100, 200, 300, 0, 0, 0, 0, 0};
  const DocxWrapArea right{450, 700, 200, 250, 0, 0, 0, 0, 0};
  const DocxWrapArea below{660, 100, 100, 300, 0, 0, 0, 0, 0};  // met once the line is below `left`
  const DocxWrapArea above{300, 100, 100, 300, 0, 0, 0, 0, 0};
  const DocxWrapArea touching{529.9, 100, 100, 300, 0, 0, 0, 0, 0};
  const DocxWrapArea beyond{450, 1200, 200, 200, 0, 0, 0, 0, 0};
  const DocxWrapArea laterLine{450, 100, 200, 300, 3, 0, 0, 9, 0};
  struct Case {
    const char* what;
    std::vector<DocxWrapArea> areas;
    int32_t clear;
    double down;
  };
  const Case cases[] = {
      {"no clear", {left}, kDocxClearNone, 0},
      {"all: left area", {left}, kDocxClearAll, 150},
      {"all: right area", {right}, kDocxClearAll, 150},
      {"left: left area", {left}, kDocxClearLeft, 150},
      {"left: right area stays", {right}, kDocxClearLeft, 0},
      {"right: right area", {right}, kDocxClearRight, 150},
      {"right: left area stays", {left}, kDocxClearRight, 0},
      {"all: then the area below", {below, left}, kDocxClearAll, 260},
      {"left: both sides, right one only taller", {left, {450, 700, 300, 250, 0, 0, 0, 0, 0}}, kDocxClearLeft, 150},
      {"area above the line", {above}, kDocxClearAll, 0},
      {"touching the line's bottom", {touching}, kDocxClearAll, 0},
      {"beyond the line's right", {beyond}, kDocxClearAll, 0},
      {"later line of this element", {laterLine}, kDocxClearAll, 0},
      {"unknown kind", {left}, 7, 0},
  };
  for (const Case& c : cases) {
    const DocxWrapSpan span{100, 1000, 500, 30, 100, 50, 1, 3, 2};
    EXPECT_DOUBLE_EQ(DocxWrapArea_ClearDown(c.areas.data(), static_cast<int32_t>(c.areas.size()), &span, c.clear),
                     c.down)
        << c.what;
  }
  const DocxWrapSpan span{100, 1000, 500, 30, 100, 50, 1, 3, 2};
  EXPECT_DOUBLE_EQ(DocxWrapArea_ClearDown(nullptr, 3, &span, kDocxClearAll), 0);
  EXPECT_DOUBLE_EQ(DocxWrapArea_ClearDown(&left, 1, nullptr, kDocxClearAll), 0);
}

// A late object's area that its paragraph's carried lines were broken
// beside meets those lines only (as laid out and as copied from the page's
// record), and the push below it leaves them where they were broken; an
// area they did not know pushes every line of the paragraph below it.
TEST(DocxWrapAreas, LateAreasMeetTheLinesBrokenBesideThem) {
  struct Case {
    const char* what;
    int32_t late, element, fromPage, carried;
    double x;  // where a span at 350 starts
  };
  const Case cases[] = {
      {"beside: carried line", kDocxLateBeside, 3, 0, 1, 400},
      {"beside: page copy, carried line", kDocxLateBeside, 3, 1, 1, 400},
      {"beside: line of the page before", kDocxLateBeside, 3, 0, 0, 350},
      {"beside: page copy, line of the page before", kDocxLateBeside, 3, 1, 0, 350},
      {"beside: another element's line", kDocxLateBeside, 2, 0, 1, 400},
      {"push: carried line passes it", kDocxLatePush, 3, 0, 1, 350},
  };
  for (const Case& c : cases) {
    DocxWrapArea area{450, 300, 200, 100, c.element, 0, 0, 1, c.fromPage, kDocxWrapBothSides, c.late};
    DocxWrapSpan span{100, 1000, 500, 30, 350, 50, 0, 3, 2, c.carried};
    DocxWrapFit fit;
    DocxWrapArea_FitSpan(&area, 1, &span, &fit);
    EXPECT_EQ(fit.kind, kDocxWrapFits) << c.what;
    EXPECT_DOUBLE_EQ(fit.x, c.x) << c.what;
  }
  DocxDocument* d = DocxDocument::New();
  ASSERT_NE(d, nullptr);
  DocxWrapArea areas[2] = {{450, 300, 200, 100, 3, 0, 0, 1, 0, kDocxWrapBothSides, kDocxLateBeside},
                           {660, 300, 100, 100, 3, 0, 0, 1, 0, kDocxWrapBothSides, kDocxLatePush}};
  d->wrapAreas = areas;
  d->wrapAreaCount = 2;
  struct Push {
    double y;
    int32_t brokenBeside;
    double expected;
  };
  // Below one area and then the next; a line broken beside the first still goes below the second.
  for (const Push& p : {Push{460, 0, 760}, Push{460, 1, 460}, Push{700, 1, 760}, Push{300, 0, 300}})
    EXPECT_DOUBLE_EQ(DocxWrapArea_LatePush(d, 3, p.y, 30, p.brokenBeside), p.expected) << p.y << " " << p.brokenBeside;
  EXPECT_DOUBLE_EQ(DocxWrapArea_LatePush(d, 4, 460, 30, 0), 460);  // another element's lines
  d->wrapAreas = nullptr;
  d->wrapAreaCount = 0;
  DocxDocument::Delete(VK_SRC, d);
}

// The page is laid out again from its first element when an element's area
// registered above placed text: once a page, and only over plain paragraphs
// and flow tables (a note reference, a field, a table with a position of its
// own or a deep nesting on the page refuses it and clears the marks, so both
// passes flow alike).
TEST(DocxWrapAreas, LaysThePageOutAgainOnlyWhereItCan) {
  struct RelayoutCase {
    const char* what;
    const char* second;  // the page's second paragraph
    int32_t pageNumberAfter;
    int32_t restartAt;    // -1: not laid out again
    int32_t keptElement;  // of the one area left when laid out again
  };
  std::string deep = "<w:p>";
  for (int i = 0; i < 100; ++i) deep += "<w:r>";
  for (int i = 0; i < 100; ++i) deep += "</w:r>";
  deep += "</w:p>";
  const RelayoutCase cases[] = {
      {"plain paragraphs", "<w:p><w:r><w:t>b</w:t></w:r></w:p>", 1, 0, 2},
      {"a note reference", "<w:p><w:r><w:footnoteReference w:id='1'/></w:r></w:p>", 1, -1, 0},
      {"a field", "<w:p><w:r><w:fldChar w:fldCharType='begin'/></w:r></w:p>", 1, -1, 0},
      {"a flow table", "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>", 1, 0, 2},
      {"a floating table", "<w:tbl><w:tblPr><w:tblpPr w:tblpY='10'/></w:tblPr></w:tbl>", 1, -1, 0},
      {"a table framed by its cell", "<w:tbl><w:tr><w:tc><w:p><w:pPr><w:framePr w:w='9'/></w:pPr></w:p></w:tc></w:tr></w:tbl>",
       1, -1, 0},
      {"a note in a table", "<w:tbl><w:tr><w:tc><w:p><w:r><w:footnoteReference w:id='1'/></w:r></w:p></w:tc></w:tr></w:tbl>",
       1, -1, 0},
      {"nested too deep", deep.c_str(), 1, -1, 0},
      // Element 2 moved whole onto page 2: broken again there, its area too.
      {"the element moved whole", "<w:p/>", 2, 2, 1},
  };
  for (const RelayoutCase& c : cases) {
    WrapDocument doc;
    DocxDocument* d = doc.document;
    ASSERT_TRUE(d->ReservePages(2)) << c.what;
    pugi::xml_document xml;
    const std::string body = std::string("<w:body xmlns:w='w'><w:p><w:r><w:t>a</w:t></w:r></w:p>") + c.second +
                             "<w:p/><w:p/></w:body>";
    ASSERT_TRUE(xml.load_string(body.c_str())) << c.what;
    DocxSectionProps section;
    std::memset(&section, 0, sizeof section);
    d->currentSection = &section;
    d->paginating = 1;
    d->pageNumber = c.pageNumberAfter;
    const pugi::xml_node first = xml.first_child().first_child();
    d->pageTable[0].firstNode = first.internal_object();
    d->pageTable[1].firstNode = first.next_sibling().next_sibling().internal_object();
    d->pageTable[1].firstElement = 2;
    for (int32_t p = 0; p < 2; ++p) d->pageTable[p].section = &section;
    d->headerBlockHeight = 150;
    d->currentColumn = 1;
    // Element 1's area below the cursor, then element 2's above it.
    d->y = 100;
    d->currentElementIndex = 1;
    ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 50, 160, 40, 40), VK_SUCCESS);
    d->y = 600;
    d->currentElementIndex = 2;
    ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 10, 200, 100, 100), VK_SUCCESS);
    ASSERT_EQ(d->wrapAreasOnce, 1) << c.what;
    d->elementCounter = 2;
    // The page's first line filled over its areas in this layout.
    d->wrapOverAreasPage = c.pageNumberAfter;
    DocxNodePtr node = nullptr;
    int32_t restart = -1;
    EXPECT_EQ(DocxWrapArea_Relayout(d, 2, 1, &node, &restart), c.restartAt >= 0 ? 1 : 0) << c.what;
    EXPECT_EQ(d->wrapAreasOnce, 0) << c.what;
    // Laid out again, the page finds that again; otherwise the mark stays.
    EXPECT_EQ(d->wrapOverAreasPage, c.restartAt >= 0 ? 0 : c.pageNumberAfter) << c.what;
    if (c.restartAt < 0) {
      EXPECT_EQ(d->wrapAreaCount, 2) << c.what;
      for (int32_t i = 0; i < d->wrapAreaCount; ++i) EXPECT_EQ(d->wrapAreas[i].aboveCursor, 0) << c.what;
      continue;
    }
    EXPECT_EQ(restart, c.restartAt) << c.what;
    EXPECT_EQ(node, d->pageTable[c.pageNumberAfter - 1].firstNode) << c.what;
    EXPECT_EQ(d->y, 150) << c.what;
    // Areas of the elements laid out again go and come again, but the one
    // the page is laid out round stays, marked.
    ASSERT_EQ(d->wrapAreaCount, 1) << c.what;
    EXPECT_EQ(d->wrapAreas[0].elementIndex, c.keptElement) << c.what;
    if (c.pageNumberAfter == 2) {
      // Broken again once only.
      d->elementCounter = 2;
      EXPECT_EQ(DocxWrapArea_Relayout(d, 2, 1, &node, &restart), 0);
      continue;
    }
    EXPECT_EQ(d->wrapAreas[0].aboveCursor, 2);
    // Laid out again, the element's area is not registered twice, and a
    // further request on the page is refused, its mark cleared.
    d->currentElementIndex = 2;
    ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 10, 200, 100, 100), VK_SUCCESS);
    EXPECT_EQ(d->wrapAreaCount, 1);
    d->y = 600;
    d->currentElementIndex = 3;
    ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 300, 200, 10, 10), VK_SUCCESS);
    ASSERT_EQ(d->wrapAreasOnce, 1);
    d->elementCounter = 3;
    EXPECT_EQ(DocxWrapArea_Relayout(d, 3, 1, &node, &restart), 0);
    ASSERT_EQ(d->wrapAreaCount, 2);
    EXPECT_EQ(d->wrapAreas[1].aboveCursor, 0);
  }
  EXPECT_EQ(DocxWrapArea_Relayout(nullptr, 0, 1, nullptr, nullptr), 0);
}

// A page of three plain paragraphs being paginated, its first element
// firstElement, element 2 being laid out with the cursor at 600.
struct ThreeParagraphPage {
  WrapDocument doc;
  pugi::xml_document xml;
  DocxSectionProps section;
  bool Open(int32_t firstElement) {
    DocxDocument* d = doc.document;
    if (!d->ReservePages(1) || !xml.load_string("<w:body xmlns:w='w'><w:p/><w:p/><w:p/></w:body>")) return false;
    std::memset(&section, 0, sizeof section);
    d->currentSection = &section;
    d->paginating = 1;
    d->pageNumber = 1;
    d->currentColumn = 1;
    DocxPageRecord& record = d->pageTable[0];
    pugi::xml_node first = xml.first_child().first_child();
    for (int32_t i = 0; i < firstElement; ++i) first = first.next_sibling();
    record.firstNode = first.internal_object();
    record.firstElement = firstElement;
    record.section = &section;
    d->y = 600;
    d->currentElementIndex = d->elementCounter = 2;
    return true;
  }
};

// A paragraph about to run on from its page stops short for that page to be
// laid out again round its area above earlier text: only below an earlier
// element of the page, with every object of it on that page, once a page.
TEST(DocxWrapAreas, StopsBeforeRunningOnOnlyWhereThePageIsLaidOutAgain) {
  struct StopCase {
    const char* what;
    int32_t firstElement;  // the page's
    int32_t waiting;       // an object of the paragraph waits for a later page's line
    int32_t laidOutAgain;  // the page was laid out again already
    int32_t areaY;         // of the paragraph's area (the cursor at 600)
    int32_t expected;
  };
  const StopCase cases[] = {
      {"an area above earlier text", 0, 0, 0, 200, 1},
      {"the paragraph opens the page", 2, 0, 0, 200, 0},
      {"an object waits for a later page", 0, 1, 0, 200, 0},
      {"the page was laid out again", 0, 0, 1, 200, 0},
      {"the area below the cursor", 0, 0, 0, 700, 0},
  };
  for (const StopCase& c : cases) {
    ThreeParagraphPage page;
    ASSERT_TRUE(page.Open(c.firstElement)) << c.what;
    DocxDocument* d = page.doc.document;
    if (c.laidOutAgain) d->wrapRelayoutPage = 1;
    ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 10, c.areaY, 100, 100), VK_SUCCESS) << c.what;
    DocxDrawingObject late;
    std::memset(&late, 0, sizeof late);
    late.elementIndex = 2;
    late.lateState = 1;
    if (c.waiting) {
      ASSERT_EQ(DocxDrawingObject_AppendToList(d, &late, &d->anchoredObjects, 0, VK_SRC), VK_SUCCESS);
      d->anchoredObjectCount = 1;
    }
    EXPECT_EQ(DocxWrapArea_RelayoutBeforeBreak(d, 2), c.expected) << c.what;
    EXPECT_EQ(DocxWrapArea_RelayoutBeforeBreak(d, 1), 0) << c.what;  // not the element being laid out
    // Where it stops, the page is laid out again after it.
    DocxNodePtr node = nullptr;
    int32_t restart = -1;
    if (c.expected) { EXPECT_EQ(DocxWrapArea_Relayout(d, 2, 1, &node, &restart), 1) << c.what; }
  }
  EXPECT_EQ(DocxWrapArea_RelayoutBeforeBreak(nullptr, 0), 0);
}

// A page laid out again whose framed-paragraph stack cannot be set back
// (no memory for it) reports the failure: its areas and objects are gone
// by then, so the pass must not go on as if nothing were laid out again
// (the paragraph that stopped short would run on over a half-reset page).
TEST(DocxWrapAreas, RelayoutThatCannotRestoreItsPageFails) {
  ThreeParagraphPage page;
  ASSERT_TRUE(page.Open(0));
  DocxDocument* d = page.doc.document;
  d->pageTable[0].stackElement = 1;  // the page opened inside a stack of frames
  ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 10, 200, 100, 100), VK_SUCCESS);
  ASSERT_EQ(DocxWrapArea_RelayoutBeforeBreak(d, 2), 1);
  ASSERT_EQ(d->previousFrame, nullptr);
  DocxNodePtr node = nullptr;
  int32_t restart = -1;
  const int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved());
  const int32_t result = DocxWrapArea_Relayout(d, 2, 1, &node, &restart);
  V_SetMemoryLimit(limit);
  EXPECT_LT(result, 0);
}

// A paragraph that stopped short but whose page is not laid out again after
// all runs once more whole: its objects already placed on the page go with
// its areas, or the page would draw them twice (those of earlier elements
// and of headers stay).
TEST(DocxWrapAreas, ElementLaidOutAgainLeavesNoObjectsBehind) {
  ThreeParagraphPage page;
  ASSERT_TRUE(page.Open(0));
  DocxDocument* d = page.doc.document;
  ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 10, 200, 100, 100), VK_SUCCESS);
  DocxPageRecord& record = d->pageTable[0];
  struct Placed {
    int32_t element, storyKind;
  };
  for (const Placed& placed : {Placed{1, 0}, Placed{2, 0}, Placed{2, 1}, Placed{2, 0}}) {
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    for (auto list : {std::make_pair(&record.anchoredObjects, &record.anchoredObjectCount),
                      std::make_pair(&d->anchoredObjects, &d->anchoredObjectCount)}) {
      ASSERT_EQ(DocxDrawingObject_AppendToList(d, &object, list.first, *list.second, VK_SRC), VK_SUCCESS);
      (*list.first)[*list.second].elementIndex = placed.element;  // over the document's stamps
      (*list.first)[(*list.second)++].storyKind = placed.storyKind;
    }
  }
  DocxWrapArea_ForgetElement(d, 2);
  for (const auto& list : {std::make_pair(record.anchoredObjects, record.anchoredObjectCount),
                           std::make_pair(d->anchoredObjects, d->anchoredObjectCount)}) {
    ASSERT_EQ(list.second, 2);
    EXPECT_EQ(list.first[0].elementIndex, 1);
    EXPECT_EQ(list.first[1].storyKind, 1);
  }
  EXPECT_EQ(d->wrapAreaCount, 0);
}

// Lines beside square, tight, through and top-and-bottom pictures against
// LibreOffice: page count, the words of each page, and each line's first
// and last word with the left of its first.
TEST(DocxWrapPages, LinesBesidePicturesMatchLibreOffice) {
  using namespace docx_wrap_area_test;
  const std::string dir = WrapFixtureDir();
  for (const char* name : {"square", "tight", "topbottom", "moves", "vml", "header", "sides", "columns", "above", "movedwide",
                           "splithead", "chainwide", "overfoot", "overfield"}) {
    DocxTestLoadedFixture loaded(dir + "/" + name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    EXPECT_EQ(loaded.context->pageCount, DocxTest_LibreOfficePageCount(dir + "/" + name)) << name;
    int32_t lines = 0, sameEnds = 0, sameStart = 0;
    for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
      int rendered = 0;
      const std::vector<DocxTestWord> ours = loaded.Words(page, &rendered);
      ASSERT_EQ(rendered, VK_SUCCESS) << name << page;
      const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/" + name + ".pdf", page);
      ASSERT_FALSE(theirs.empty()) << name << page;
      EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.98) << name << " page " << page;
      const std::vector<WrapLine> mine = LinesOf(ours), reference = LinesOf(theirs);
      for (const WrapLine& line : reference) {
        ++lines;
        for (const WrapLine& other : mine) {
          if (std::fabs(other.y - line.y) > 3) continue;
          sameEnds += other.first == line.first && other.last == line.last;
          sameStart += other.first == line.first && std::fabs(other.x - line.x) <= 3;
          break;
        }
      }
    }
    EXPECT_GE(sameEnds, lines * 95 / 100) << name << ": lines with LibreOffice's first and last word of " << lines;
    EXPECT_GE(sameStart, lines * 95 / 100) << name << ": line starts within 3 pixels of " << lines;
  }
}

// A page opened by a next-page section break (wrapsect) or a hard page
// break (wraphard) keeps its first paragraph's spacing before, in the wrap
// prediction as in the placement: every line of page 2 has LibreOffice's
// first and last word, none broken as if beside the picture.
TEST(DocxWrapPages, PageTopSpacingKeptBesidePictures) {
  using namespace docx_wrap_area_test;
  for (const char* name : {"wrapsect", "wraphard"}) {
    const std::string stem = WrapFixtureDir() + "/" + name;
    DocxTestLoadedFixture loaded(stem + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    ASSERT_EQ(loaded.context->pageCount, DocxTest_LibreOfficePageCount(stem)) << name;
    int rendered = 0;
    const std::vector<WrapLine> mine = LinesOf(loaded.Words(2, &rendered));
    ASSERT_EQ(rendered, VK_SUCCESS) << name;
    const std::vector<WrapLine> reference = LinesOf(DocxTest_PdfPageWords(stem + ".pdf", 2));
    ASSERT_GE(reference.size(), 6u) << name;
    EXPECT_EQ(mine.size(), reference.size()) << name;
    for (size_t k = 0; k < std::min(mine.size(), reference.size()); ++k) {
      EXPECT_EQ(mine[k].first, reference[k].first) << name << " line " << k + 1;
      EXPECT_EQ(mine[k].last, reference[k].last) << name << " line " << k + 1;
    }
    // Below the spacing before, past the picture's foot.
    if (!mine.empty()) { EXPECT_NEAR(mine[0].y, reference[0].y, 3) << name; }
  }
}

// The paragraph that moves whole to the next page takes its picture along:
// kept together (moves) or because its wrapping picture would pass the
// page's foot (pagefoot; LibreOffice lets that picture run off the page).
TEST(DocxWrapPages, PictureMovesWithItsParagraph) {
  using namespace docx_wrap_area_test;
  for (const char* name : {"moves", "pagefoot"}) {
    DocxTestLoadedFixture loaded(WrapFixtureDir() + "/" + name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    const DocxLoadContext* context = loaded.context;
    ASSERT_EQ(context->pageCount, 2) << name;
    EXPECT_EQ(context->pages[0].anchoredObjectCount, 0) << name;
    ASSERT_EQ(context->pages[1].anchoredObjectCount, 1) << name;
    const DocxDrawingObject& picture = context->pages[1].anchoredObjects[0];
    // At the new page's top, with its area there too.
    EXPECT_NEAR(picture.y, context->pages[1].marginTop, 2) << name;
    ASSERT_GE(context->pages[1].wrapAreaCount, 1) << name;
    EXPECT_NEAR(context->pages[1].wrapAreas[0].y, picture.y, 2) << name;
    EXPECT_EQ(context->pages[0].wrapAreaCount, 0) << name;
  }
}

// Four threads render the pages of one load at once (ThreadSanitizer too):
// each draws the words, at their places, that one render draws.
TEST(DocxWrapPages, ConcurrentRendersFlowAlike) {
  using namespace docx_wrap_area_test;
  DocxTestLoadedFixture loaded(WrapFixtureDir() + "/header.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  const std::vector<std::string> alone = RenderedWords(&loaded, 2);
  ASSERT_GT(alone.size(), 100u);
  std::vector<std::vector<std::string>> results(4);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&, i] { results[i] = RenderedWords(&loaded, 1 + (i & 1)); });
  for (auto& thread : threads) thread.join();
  const std::vector<std::string> first = RenderedWords(&loaded, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], (i & 1) ? alone : first) << i;
}

// Pages laid out again round an area (above, movedwide, runon-a5 whose
// anchor paragraph runs over three pages) and check boxes, loaded through
// the file host on eight threads from one open package.
TEST(DocxWrapPages, EightHostLoadsOfLaidOutPagesAgree) {
  using namespace docx_wrap_area_test;
  DocxTest_HostPagesAgreeOnEightThreads(WrapFixtureDir() + "/above.docx", 1, 1);
  DocxTest_HostPagesAgreeOnEightThreads(PageTopFixtureDir() + "/runon-a5.docx", 1, 3);
  DocxTest_HostPagesAgreeOnEightThreads(WrapFixtureDir() + "/movedwide.docx", 1, 2);
  DocxTest_HostPagesAgreeOnEightThreads(WrapFixtureDir() + "/checkbox.docx", 1, 1);
  DocxTest_HostPagesAgreeOnEightThreads(PageTopFixtureDir() + "/cellpara.docx", 1, 1);
}

// Form check boxes are drawn in their lines as framed squares, crossed when
// checked, where LibreOffice draws its boxes (150 dpi); a box's own size is
// kept (LibreOffice draws every box at the text's size).
TEST(DocxFormCheckBoxes, DrawnInTheLineWhereLibreOfficeDrawsThem) {
  using namespace docx_wrap_area_test;
  const std::string stem = WrapFixtureDir() + "/checkbox";
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, 150);
  ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const std::vector<FoundCheckBox> mine = FindCheckBoxes(ours.page);
  const std::vector<FoundCheckBox> theirs = FindCheckBoxes(DocxTest_ReadPpm(stem + "-1.ppm"));
  ASSERT_EQ(theirs.size(), 3u);
  ASSERT_EQ(mine.size(), 3u);
  // Our frame stands 1.5 pen widths (of 1/96 inch) inside the box's square.
  const double inset = 2 * 1.5 * 150 / 96.0;
  const bool crossed[3] = {false, true, true};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(mine[i].crossed, crossed[i]) << i;
    EXPECT_EQ(theirs[i].crossed, crossed[i]) << i;
    if (i == 2) continue;
    EXPECT_NEAR(mine[i].left + mine[i].right, theirs[i].left + theirs[i].right, 2 * 3) << i;
    EXPECT_NEAR(mine[i].top + mine[i].bottom, theirs[i].top + theirs[i].bottom, 2 * 3) << i;
    EXPECT_NEAR(mine[i].right - mine[i].left, theirs[i].right - theirs[i].left - inset, 2) << i;
    EXPECT_NEAR(mine[i].bottom - mine[i].top, theirs[i].bottom - theirs[i].top - inset, 2) << i;
  }
  // 20 pt against the text's 12 pt, from the same left.
  EXPECT_NEAR(mine[2].left, mine[1].left, 1);
  EXPECT_GT(mine[2].right - mine[2].left, (mine[1].right - mine[1].left) * 3 / 2);
}

namespace docx_text_detail {
void KeepAreasBehindLines(DocxDocument* d);
void DropAreasNotMetAgain(DocxDocument* d);
}  // namespace docx_text_detail

namespace docx_wrap_area_test {

const DocxWrapArea* AreaAt(const DocxDocument* d, double x) {
  for (int32_t i = 0; i < d->wrapAreaCount; ++i)
    if (d->wrapAreas[i].x == x) return &d->wrapAreas[i];
  return nullptr;
}

}  // namespace docx_wrap_area_test

// A paragraph broken again keeps the areas met behind its lines: met again,
// they hold for its lines and later ones only (the render leaves earlier
// paragraphs as pagination laid them out); a later breaking that no longer
// meets them leaves none behind, while an area the page was laid out again
// round stays whatever the breakings meet.
TEST(DocxWrapAreas, KeptBehindLineAreasHoldForTheirParagraphWhileMet) {
  using docx_wrap_area_test::AreaAt;
  docx_wrap_area_test::WrapDocument doc;
  DocxDocument* d = doc.document;
  d->currentElementIndex = 5;
  d->para.lineCount = 3;
  d->paginating = 1;
  ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 300, 100, 50, 50), VK_SUCCESS);
  ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 600, 100, 50, 50), VK_SUCCESS);
  ASSERT_EQ(d->wrapAreaCount, 2);
  ASSERT_EQ(AreaAt(d, 300)->aboveCursor, 1);
  ASSERT_EQ(AreaAt(d, 300)->behindLines, 1);
  d->wrapAreas[1].aboveCursor = 2;  // its page was laid out again round it
  docx_text_detail::KeepAreasBehindLines(d);
  EXPECT_EQ(AreaAt(d, 300)->aboveCursor, 3);
  EXPECT_EQ(AreaAt(d, 600)->aboveCursor, 2);
  // The next breaking meets both again.
  ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 300, 100, 50, 50), VK_SUCCESS);
  ASSERT_EQ(DocxLayout_InsertWrapArea(d, 0, 0, 600, 100, 50, 50), VK_SUCCESS);
  ASSERT_EQ(d->wrapAreaCount, 2);
  EXPECT_EQ(AreaAt(d, 300)->aboveCursor, 2);
  EXPECT_EQ(AreaAt(d, 300)->ownLinesOnly, 1);
  EXPECT_EQ(AreaAt(d, 600)->ownLinesOnly, 0);
  // As a render copies them from the page record.
  DocxWrapArea kept = *AreaAt(d, 300);
  kept.fromPage = 1;
  for (const auto& c : {std::pair<int32_t, double>{4, 280}, {5, 350}, {6, 350}}) {
    DocxWrapSpan span{100, 1000, 100, 30, 280, 50, 0, c.first, 2, 0};
    DocxWrapFit fit;
    DocxWrapArea_FitSpan(&kept, 1, &span, &fit);
    EXPECT_EQ(fit.kind, kDocxWrapFits) << c.first;
    EXPECT_DOUBLE_EQ(fit.x, c.second) << c.first;
  }
  // A further breaking meets neither.
  docx_text_detail::KeepAreasBehindLines(d);
  docx_text_detail::DropAreasNotMetAgain(d);
  ASSERT_EQ(d->wrapAreaCount, 1);
  EXPECT_EQ(d->wrapAreas[0].x, 600);
  EXPECT_EQ(d->wrapAreas[0].aboveCursor, 2);
}

// The top-and-bottom picture of topbottom.docx ends 2 in from the page's
// top (0.1 in below the 1 in margin, 0.9 in tall): the page's first line,
// moved below it, starts at its foot with its 1.15 spacing's extra below
// its text, so its first word stands as far below the picture as
// square.docx's first word below the margin. LibreOffice stands that text
// lower by the extra, 15 % of the 12 pt face's line (docs/limits.md).
TEST(DocxWrapPages, AFirstLineMovedBelowATopAndBottomPictureStartsAtItsFoot) {
  using namespace docx_wrap_area_test;
  const std::string dir = PageTopFixtureDir();
  auto first = [](const std::vector<DocxTestWord>& words) {
    for (const DocxTestWord& word : words)
      if (word.text == "the") return word.y;
    return -1.0;
  };
  double ours[2] = {}, theirs[2] = {};
  const char* const names[] = {"square", "topbottom"};
  for (int i = 0; i < 2; ++i) {
    DocxTestLoadedFixture loaded(dir + "/" + names[i] + ".docx");
    ASSERT_TRUE(loaded.Ok()) << names[i] << ": " << loaded.status;
    int rendered = 0;
    ours[i] = first(loaded.Words(1, &rendered));
    ASSERT_EQ(rendered, VK_SUCCESS) << names[i];
    theirs[i] = first(DocxTest_PdfPageWords(dir + "/" + names[i] + ".pdf", 1));
    ASSERT_GT(ours[i], 0) << names[i];
    ASSERT_GT(theirs[i], 0) << names[i];
  }
  const double margin = 150, foot = 300;  // 1 in and 2 in at 150 dpi
  const double extra = 0.15 * 12 * 1.149 * 150 / 72;
  EXPECT_NEAR(ours[1] - foot, ours[0] - margin, 1);
  EXPECT_NEAR(theirs[1] - foot, theirs[0] - margin + extra, 1.5);
}

// Pictures anchored in a page's fifth paragraph but placed from the page's
// or margin's top (square, tight, top-and-bottom, two of them; on a page
// the anchor paragraph runs on from), on Letter and A5: the paragraphs
// before the anchor flow round them as LibreOffice's do. Loaded at 96 and
// 200 dpi: the page count, each page's words, and nine in ten placed words
// within 6 px of LibreOffice's (the recorded calls are in 150 dpi pixels).
TEST(DocxWrapPages, EarlierParagraphsFlowRoundAreasPlacedAboveTheirAnchor) {
  using namespace docx_wrap_area_test;
  const std::string dir = PageTopFixtureDir();
  for (const char* base : {"square", "tight", "topbottom", "two", "runon"})
    for (const char* size : {"", "-a5"}) {
      const std::string name = std::string(base) + size;
      const int32_t pages = DocxTest_LibreOfficePageCount(dir + "/" + name);
      ASSERT_GE(pages, 1) << name;
      for (const int32_t dpi : {96, 200}) {
        SCOPED_TRACE(name + " at " + std::to_string(dpi));
        DocxTestLoadedFixture loaded(dir + "/" + name + ".docx", dpi);
        ASSERT_TRUE(loaded.Ok()) << loaded.status;
        EXPECT_EQ(loaded.context->pageCount, pages);
        for (int32_t page = 1; page <= std::min(pages, loaded.context->pageCount); ++page) {
          int rendered = 0;
          const std::vector<DocxTestWord> ours = loaded.Words(page, &rendered);
          ASSERT_EQ(rendered, VK_SUCCESS) << page;
          const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/" + name + ".pdf", page);
          EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.97) << page;
          size_t placed = 0, near = 0;
          for (const DocxTestWord& w : ours) {
            if (!w.placed) continue;
            ++placed;
            near += std::any_of(theirs.begin(), theirs.end(), [&](const DocxTestWord& t) {
              return t.text == w.text && std::fabs(t.x - w.x) <= 6 && std::fabs(t.y - w.y) <= 6;
            });
          }
          ASSERT_GT(placed, 20u) << page;
          EXPECT_GE(near, placed * 9 / 10) << page << ": " << near << " of " << placed << " placed words";
        }
      }
    }
}

namespace docx_wrap_area_test {

bool Teal(const uint8_t* p) { return p[0] <= 60 && p[1] >= 90 && p[1] <= 170 && p[2] >= 90 && p[2] <= 170; }
bool Red(const uint8_t* p) { return p[0] >= 200 && p[1] <= 60 && p[2] <= 60; }

// The box of a page's pixels of one colour (teal: the fixtures' picture):
// left, top, right, bottom; all -1 when there are none.
std::vector<int32_t> ColourBox(const DocxTestRgbPage& page, bool (*colour)(const uint8_t*) = Teal) {
  std::vector<int32_t> box{-1, -1, -1, -1};
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      if (!colour(p)) continue;
      if (box[0] < 0) box = {x, y, x, y};
      box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
      box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
    }
  return box;
}

}  // namespace docx_wrap_area_test

// A picture anchored in a table cell and placed from its paragraph (or the
// margin, which in a cell is the paragraph's place) stands in the cell where
// LibreOffice draws it, within 3 px at 96 dpi, and the row grows round it:
// the words after the table stand where LibreOffice's do (6 px; the cell's
// own words do not flow round the picture, so two of them stand apart).
TEST(DocxWrapPages, PicturesPlacedFromTheirParagraphStandInTheirCell) {
  using namespace docx_wrap_area_test;
  const std::string dir = PageTopFixtureDir();
  for (const char* name : {"cellpara", "cellmargin"}) {
    SCOPED_TRACE(name);
    const std::string stem = dir + "/" + name;
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, 96);
    ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    EXPECT_EQ(ours.pageCount, DocxTest_LibreOfficePageCount(stem));
    const std::vector<int32_t> mine = ColourBox(ours.page), theirs = ColourBox(DocxTest_ReadPpm(stem + "-1.ppm"));
    ASSERT_GE(theirs[0], 0);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(mine[i], theirs[i], 3) << i;
    DocxTestLoadedFixture loaded(stem + ".docx", 96);
    ASSERT_TRUE(loaded.Ok()) << loaded.status;
    int rendered = 0;
    const std::vector<DocxTestWord> words = loaded.Words(1, &rendered);
    ASSERT_EQ(rendered, VK_SUCCESS);
    const std::vector<DocxTestWord> reference = DocxTest_PdfPageWords(stem + ".pdf", 1);
    size_t placed = 0, near = 0;
    for (const DocxTestWord& w : words) {
      if (!w.placed) continue;
      ++placed;
      near += std::any_of(reference.begin(), reference.end(), [&](const DocxTestWord& t) {
        return t.text == w.text && std::fabs(t.x - w.x) <= 6 && std::fabs(t.y - w.y) <= 6;
      });
    }
    ASSERT_GT(placed, 20u);
    EXPECT_GE(near, placed - 2) << near << " of " << placed << " placed words";
  }
}

namespace docx_wrap_area_test {

// A one-cell table whose paragraph holds a square-wrapped red rectangle of
// 1 in placed vertically from `from` by `offset` EMU and horizontally by
// positionH (no rectangle when from is empty) before the words "inside
// words", then a paragraph "after".
std::string CellWithShape(
    const std::string& from, long long offset,
    const std::string& positionH = "<wp:positionH relativeFrom='column'><wp:posOffset>0</wp:posOffset></wp:positionH>") {
  std::string shape;
  if (!from.empty())
    shape = std::string("<w:r><w:drawing><wp:anchor distT='0' distB='0' distL='0' distR='0' simplePos='0' "
                        "relativeHeight='1' behindDoc='0' locked='0' layoutInCell='1' allowOverlap='1'>"
                        "<wp:simplePos x='0' y='0'/>") +
            positionH +
            "<wp:positionV relativeFrom='" + from + "'><wp:posOffset>" + std::to_string(offset) +
            "</wp:posOffset></wp:positionV><wp:extent cx='914400' cy='914400'/>"
            "<wp:wrapSquare wrapText='bothSides'/><wp:docPr id='1' name='S'/><a:graphic><a:graphicData "
            "uri='http://schemas.microsoft.com/office/word/2010/wordprocessingShape'><wps:wsp><wps:cNvSpPr/>"
            "<wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='914400' cy='914400'/></a:xfrm>"
            "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
            "</wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
  return "<w:p><w:r><w:t>before</w:t></w:r></w:p><w:tbl><w:tblGrid><w:gridCol w:w='4000'/></w:tblGrid><w:tr><w:tc>"
         "<w:p>" + shape + "<w:r><w:t>inside words</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
         "<w:p><w:r><w:t>after</w:t></w:r></w:p>";
}

// The y of the first drawn word that reads `text` (-1 when none).
double WordY(const std::vector<DocxTestWord>& words, const char* text) {
  for (const DocxTestWord& w : words)
    if (w.text == text) return w.y;
  return -1;
}

}  // namespace docx_wrap_area_test

// A wrapping object anchored in a table cell makes room in its cell: one
// placed from its paragraph (or from the margin, the paragraph's place in a
// cell) reaches down from the paragraph by its offset, one above the cell's
// top is kept at that top, one at the paragraph's first line puts the lines
// below it, and one placed from the page takes its height below the
// paragraph's top (it stays where the page puts it). Layout pixels, 150 dpi:
// the rectangle is 150 high.
TEST(DocxWrapAreas, ObjectsAnchoredInACellMakeRoomInTheirCell) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_objects");
  const long long inch = 914400;
  struct Case {
    const char* name;
    const char* from;
    long long offset;
    bool linesBelow;    // the cell's words stand below the rectangle
    double afterBelow;  // "after" at least this far below the plain table's "inside"
  };
  const Case cases[] = {
      {"plain", "", 0, false, 0},
      {"paragraph-0", "paragraph", 0, true, 150},
      {"line-0", "line", 0, true, 150},
      {"paragraph-half", "paragraph", inch / 2, false, 225},
      {"margin-half", "margin", inch / 2, false, 225},
      {"paragraph-above", "paragraph", -inch, true, 150},
      {"page-half", "page", inch / 2, false, 150},
  };
  double inside0 = 0, gap0 = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocxTestLoadedFixture loaded(
        DocxTest_BodyPackage(scratch.path(), std::string(c.name) + ".docx", CellWithShape(c.from, c.offset)));
    ASSERT_TRUE(loaded.Ok()) << loaded.status;
    ASSERT_EQ(loaded.context->pageCount, 1);
    int rendered = 0;
    const std::vector<DocxTestWord> words = loaded.Words(1, &rendered);
    ASSERT_EQ(rendered, VK_SUCCESS);
    const double inside = WordY(words, "inside"), after = WordY(words, "after");
    ASSERT_GT(inside, 0);
    ASSERT_GT(after, inside);
    if (!*c.from) {
      inside0 = inside, gap0 = after - inside;
      continue;
    }
    if (c.linesBelow) {
      EXPECT_GE(inside, inside0 + 150 - 2);
      EXPECT_NEAR(after - inside, gap0, 2);
    } else {
      EXPECT_NEAR(inside, inside0, 1);
      EXPECT_GE(after, inside0 + c.afterBelow - 0.5);
      EXPECT_LE(after, inside0 + c.afterBelow + gap0 + 2);
    }
  }
}

// Centred from the column or the margin in a table cell, an object stands
// at the cell's centre (the 4000-twip cell at the 1 in margin, 96 dpi: its
// centre 229 px from the page's left), not the page's.
TEST(DocxWrapAreas, ObjectsCentredInACellStandAtItsCentre) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_centre");
  for (const char* from : {"column", "margin"}) {
    SCOPED_TRACE(from);
    const std::string body = CellWithShape(
        "paragraph", 0, std::string("<wp:positionH relativeFrom='") + from + "'><wp:align>center</wp:align></wp:positionH>");
    const DocxTestRgbRender ours =
        DocxTest_RenderRgbPage(DocxTest_BodyPackage(scratch.path(), std::string(from) + ".docx", body), 1, 96);
    ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    const std::vector<int32_t> box = ColourBox(ours.page, Red);
    ASSERT_GE(box[0], 0);
    EXPECT_NEAR((box[0] + box[2]) / 2.0, 96 + 4000 / 15.0 / 2, 3);
    EXPECT_NEAR(box[2] - box[0], 96, 3);
  }
}

// In a row of exact height that the object passes, it is drawn up inside
// the cell: a 1 in rectangle 0.5 in below its paragraph in a row of 1 in
// stands 0.5 in (48 px at 96 dpi) higher than in a row of automatic height.
TEST(DocxWrapAreas, ObjectsPassingARowOfExactHeightAreDrawnUpInside) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_exact");
  const std::string body = CellWithShape("paragraph", 914400 / 2);
  std::string exact = body;
  const size_t at = exact.find("<w:tr>");
  ASSERT_NE(at, std::string::npos);
  exact.insert(at + 6, "<w:trPr><w:trHeight w:val='1440' w:hRule='exact'/></w:trPr>");
  std::vector<int32_t> boxes[2];
  for (int i = 0; i < 2; ++i) {
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(
        DocxTest_BodyPackage(scratch.path(), i ? "exact.docx" : "auto.docx", i ? exact : body), 1, 96);
    ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    boxes[i] = ColourBox(ours.page, Red);
    ASSERT_GE(boxes[i][0], 0) << i;
  }
  EXPECT_NEAR(boxes[1][1], boxes[0][1] - 48, 3);
  EXPECT_NEAR(boxes[1][3] - boxes[1][1], 96, 3);
}

// 200 pictures of one paragraph placed far outside the page: laid out
// again once at most, the load ends with every word on its page.
TEST(DocxWrapPages, ManyAreasFarOutsideThePageEndTheLayout) {
  using namespace docx_wrap_area_test;
  DocxTestLoadedFixture loaded(PageTopFixtureDir() + "/hostile.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  ASSERT_GE(loaded.context->pageCount, 1);
  ASSERT_LE(loaded.context->pageCount, 3);
  size_t words = 0;
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int rendered = 0;
    words += loaded.Words(page, &rendered).size();
    ASSERT_EQ(rendered, VK_SUCCESS) << page;
  }
  // Six paragraphs holding the fixture text of 34 words 4 x 2, 8 and 2 times.
  EXPECT_EQ(words, 18u * 34u);
}

namespace docx_wrap_area_test {

// A square-wrapped half-inch rectangle anchored in its run, placed from
// fromV by y EMU and from the page's left by x EMU.
std::string HalfInchAnchor(const std::string& fromV, long long y, long long x, int id) {
  const std::string n = std::to_string(id);
  return "<w:r><w:drawing><wp:anchor distT='0' distB='0' distL='0' distR='0' simplePos='0' relativeHeight='" + n +
         "' behindDoc='0' locked='0' layoutInCell='1' allowOverlap='1'><wp:simplePos x='0' y='0'/>"
         "<wp:positionH relativeFrom='page'><wp:posOffset>" + std::to_string(x) +
         "</wp:posOffset></wp:positionH><wp:positionV relativeFrom='" + fromV + "'><wp:posOffset>" +
         std::to_string(y) + "</wp:posOffset></wp:positionV><wp:extent cx='457200' cy='457200'/>"
         "<wp:wrapSquare wrapText='bothSides'/><wp:docPr id='" + n + "' name='S'/><a:graphic><a:graphicData "
         "uri='http://schemas.microsoft.com/office/word/2010/wordprocessingShape'><wps:wsp><wps:cNvSpPr/>"
         "<wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='457200' cy='457200'/></a:xfrm>"
         "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
         "</wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

}  // namespace docx_wrap_area_test

// Renders measure table cells again (away from their place, then drawn):
// the objects anchored in them are listed for the pages while paginating
// only. A page-placed object in a body paragraph, then rows whose cells
// hold page-placed and paragraph-placed objects (one row split over two
// pages, one cell with a nested table holding another): rendering the pages
// in any order, twice, leaves the load's page lists as they were and draws
// each page's words where its first render did.
TEST(DocxWrapPages, RendersOfCellObjectsLeaveThePageListsAndEachOther) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_renders");
  const long long inch = 914400;
  std::string body = "<w:p>" + HalfInchAnchor("page", inch, 5 * inch, 10) + "<w:r><w:t>body</w:t></w:r></w:p>";
  body += "<w:tbl><w:tblGrid><w:gridCol w:w='4000'/><w:gridCol w:w='4000'/></w:tblGrid>";
  for (int r = 0; r < 4; ++r) {
    body += "<w:tr><w:tc><w:p>" + HalfInchAnchor("page", (2 + r) * inch, 6 * inch, 20 + r) +
            HalfInchAnchor("paragraph", 0, 2 * inch, 30 + r) + "<w:r><w:t>cell" + std::to_string(r) + "</w:t></w:r></w:p>";
    for (int k = 0; k < (r == 2 ? 60 : 3); ++k) body += "<w:p><w:r><w:t>line" + std::to_string(k) + "</w:t></w:r></w:p>";
    body += "</w:tc><w:tc>";
    if (r == 1)
      body += "<w:tbl><w:tblGrid><w:gridCol w:w='3000'/></w:tblGrid><w:tr><w:tc><w:p>" +
              HalfInchAnchor("paragraph", inch / 4, 4 * inch, 40) + "<w:r><w:t>nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
    body += "<w:p><w:r><w:t>right" + std::to_string(r) + "</w:t></w:r></w:p></w:tc></w:tr>";
  }
  body += "</w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>";
  DocxTestLoadedFixture loaded(DocxTest_BodyPackage(scratch.path(), "renders.docx", body));
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  const int32_t pages = loaded.context->pageCount;
  ASSERT_GE(pages, 2);
  std::vector<int32_t> listed;
  for (int32_t p = 0; p < pages; ++p) listed.push_back(loaded.context->pages[p].anchoredObjectCount);
  ASSERT_GE(listed[0], 1);
  std::vector<std::vector<DocxTestWord>> first(pages);
  const std::vector<int32_t> order{pages, 1, pages, 1};
  for (size_t i = 0; i < order.size(); ++i) {
    const int32_t p = order[i];
    SCOPED_TRACE(testing::Message() << "render " << i << " of page " << p);
    int rendered = 0;
    const std::vector<DocxTestWord> words = loaded.Words(p, &rendered);
    ASSERT_EQ(rendered, VK_SUCCESS);
    for (int32_t q = 0; q < pages; ++q) EXPECT_EQ(loaded.context->pages[q].anchoredObjectCount, listed[q]) << q + 1;
    if (first[p - 1].empty()) {
      first[p - 1] = words;
      continue;
    }
    ASSERT_EQ(words.size(), first[p - 1].size());
    for (size_t w = 0; w < words.size(); ++w) {
      EXPECT_EQ(words[w].text, first[p - 1][w].text);
      EXPECT_EQ(words[w].x, first[p - 1][w].x) << words[w].text;
      EXPECT_EQ(words[w].y, first[p - 1][w].y) << words[w].text;
    }
  }
  EXPECT_GE(WordY(first[0], "nested"), 0);
}

// An object placed from the page in a table cell is drawn on the page its
// row stands on: the table is measured whole where it starts, so listing
// the cell's objects then put those of rows on later pages on its first
// page. A row of 60 lines goes on to page 2, where the last row's red
// rectangle stands 5 in down the page (480 px at 96 dpi), 6 in from its
// left; page 1 shows the header row's only (one placed from the page 1 in
// down, one at its paragraph at the 1 in margin), which page 2's repeated
// header row does not show again.
TEST(DocxWrapPages, PagePlacedCellObjectsStandOnTheirRowsPage) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_page_objects");
  const long long inch = 914400;
  std::string body = "<w:tbl><w:tblGrid><w:gridCol w:w='4000'/></w:tblGrid>";
  const struct {
    long long y;
    int lines;
  } rows[] = {{inch, 3}, {0, 60}, {5 * inch, 3}};
  for (int r = 0; r < 3; ++r) {
    body += std::string(r ? "<w:tr>" : "<w:tr><w:trPr><w:tblHeader/></w:trPr>") + "<w:tc><w:p>" +
            (rows[r].y ? HalfInchAnchor("page", rows[r].y, 6 * inch, 20 + r) : std::string()) +
            (r ? std::string() : HalfInchAnchor("paragraph", 0, 6 * inch, 30)) +
            "<w:r><w:t>row" + std::to_string(r) + "</w:t></w:r></w:p>";
    for (int k = 0; k < rows[r].lines; ++k) body += "<w:p><w:r><w:t>line" + std::to_string(k) + "</w:t></w:r></w:p>";
    body += "</w:tc></w:tr>";
  }
  body += "</w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>";
  const std::string path = DocxTest_BodyPackage(scratch.path(), "rows.docx", body);
  const int32_t top[] = {96, 480};
  for (int32_t page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(path, page, 96);
    ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    ASSERT_EQ(ours.pageCount, 2);
    const std::vector<int32_t> box = ColourBox(ours.page, Red);
    EXPECT_NEAR(box[0], 576, 2);
    EXPECT_NEAR(box[1], top[page - 1], 2);
    EXPECT_NEAR(box[3] - box[1], 48, 2);  // one rectangle
  }
}

namespace docx_wrap_area_test {

const std::string& CellObjectFixtureDir() {
  static const std::string dir =
      DocxTest_MakeScriptFixtures("docx_cell_object_fixtures", "make_docx_cell_object_fixtures.py");
  return dir;
}

bool Blue(const uint8_t* p) { return p[0] <= 60 && p[1] <= 60 && p[2] >= 200; }
bool Green(const uint8_t* p) { return p[0] <= 60 && p[1] >= 200 && p[2] <= 60; }
bool Magenta(const uint8_t* p) { return p[0] >= 200 && p[1] <= 60 && p[2] >= 200; }
bool Dark(const uint8_t* p) { return p[0] < 100 && p[1] < 100 && p[2] < 100; }

// The pixels of a colour test within box (left, top, right, bottom) shrunk by inset.
int32_t CountIn(const DocxTestRgbPage& page, const std::vector<int32_t>& box, int32_t inset,
                bool (*colour)(const uint8_t*)) {
  int32_t count = 0;
  for (int32_t y = std::max(0, box[1] + inset); y <= box[3] - inset && y < page.height; ++y)
    for (int32_t x = std::max(0, box[0] + inset); x <= box[2] - inset && x < page.width; ++x) count += colour(page.At(x, y));
  return count;
}

// Page `page` of the cell-object fixture `name`: ours at 96 dpi (its load,
// render and page count checked against LibreOffice's) and LibreOffice's;
// ours is empty when it failed.
struct CellObjectPages {
  DocxTestRgbPage ours, lo;
};
CellObjectPages CellObjectPage(const std::string& name, int32_t page) {
  const std::string stem = CellObjectFixtureDir() + "/" + name;
  CellObjectPages pages;
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", page, 96);
  EXPECT_EQ(ours.loadStatus, VK_SUCCESS);
  EXPECT_EQ(ours.renderStatus, VK_SUCCESS);
  EXPECT_EQ(ours.pageCount, DocxTest_LibreOfficePageCount(stem));
  if (ours.loadStatus == VK_SUCCESS && ours.renderStatus == VK_SUCCESS) pages.ours = ours.page;
  pages.lo = DocxTest_ReadPpm(stem + "-" + std::to_string(page) + ".ppm");
  return pages;
}

// The lowest table rule above y: the first row up from it whose pixels are
// dark from x - 150 to x (-1 when none).
int32_t RuleAbove(const DocxTestRgbPage& page, int32_t y, int32_t x) {
  for (int32_t row = std::min(y, page.height - 1); row >= 0; --row) {
    int32_t dark = 0;
    for (int32_t k = std::max(0, x - 150); k <= x && k < page.width; ++k) dark += Dark(page.At(k, row));
    if (dark >= 140) return row;
  }
  return -1;
}

// The same half-inch rectangle as HalfInchAnchor in a colour (RRGGBB),
// behind the text or in front.
std::string ColouredAnchor(const std::string& fromV, long long y, long long x, int id, const char* colour,
                           bool behind) {
  std::string xml = HalfInchAnchor(fromV, y, x, id);
  xml.replace(xml.find("FF0000"), 6, colour);
  if (behind) xml.replace(xml.find("behindDoc='0'"), 13, "behindDoc='1'");
  return xml;
}

}  // namespace docx_wrap_area_test

// Objects in front of the text anchored in table cells are drawn over all
// the page's text, as LibreOffice draws them, not over the text before them
// only: the words after their anchor under them are hidden on both sides.
// Page 2's blue rectangle, placed from its paragraph in the row going on to
// that page, stands where LibreOffice's does below the row's top rule (3 px
// at 96 dpi; LibreOffice's rows stand lower, its first row grown round the
// red one); page 1's red one, placed from the page, stands at its page place
// (LibreOffice lays it out in its cell, limits).
TEST(DocxWrapPages, FrontObjectsInCellsCoverTheTextAfterThem) {
  using namespace docx_wrap_area_test;
  const struct {
    int32_t page;
    bool (*colour)(const uint8_t*);
    bool compared;
    std::vector<int32_t> place;  // ours, without LibreOffice's
  } cases[] = {{1, Red, false, {144, 115, 335, 230}}, {2, Blue, true, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const CellObjectPages pages = CellObjectPage("cellfront", c.page);
    const DocxTestRgbPage &ours = pages.ours, &lo = pages.lo;
    ASSERT_GT(ours.width, 0);
    const std::vector<int32_t> mine = ColourBox(ours, c.colour), theirs = ColourBox(lo, c.colour);
    ASSERT_GE(mine[0], 0);
    ASSERT_GE(theirs[0], 0);
    double down = 0;
    if (c.compared) {
      const int32_t ourRow = RuleAbove(ours, mine[1], mine[2] + 20), theirRow = RuleAbove(lo, theirs[1], theirs[2] + 20);
      ASSERT_GE(ourRow, 0);
      ASSERT_GE(theirRow, 0);
      down = theirRow - ourRow;
    }
    for (size_t i = 0; i < 4; ++i)
      EXPECT_NEAR(mine[i], c.compared ? theirs[i] - (i % 2 ? down : 0) : c.place[i], 3) << i;
    // Text runs under both boxes: none of it shows through.
    EXPECT_EQ(CountIn(ours, mine, 2, Dark), 0);
    if (c.compared) {
      EXPECT_EQ(CountIn(lo, theirs, 2, Dark), 0);
    }
  }
}

// Objects behind the text and VML shapes anchored in a table cell and
// placed from the page stand on the page their row goes to, as on
// LibreOffice's pages: page 1 shows none of row 3's blue (behind), green
// (VML, in front) and magenta (VML, behind) rectangles; page 2 shows each
// 6 in from the page's left, 5, 6 and 7 in down (LibreOffice lays them out
// in the cell, limits).
TEST(DocxWrapPages, BehindAndVmlCellObjectsStandOnTheirRowsPage) {
  using namespace docx_wrap_area_test;
  const struct {
    bool (*colour)(const uint8_t*);
    int32_t top;
  } objects[] = {{Blue, 480}, {Green, 576}, {Magenta, 672}};
  for (int32_t page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const CellObjectPages pages = CellObjectPage("cellbehind", page);
    ASSERT_GT(pages.ours.width, 0);
    const DocxTestRgbPage& lo = pages.lo;
    for (size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      const std::vector<int32_t> mine = ColourBox(pages.ours, objects[k].colour);
      const std::vector<int32_t> theirs = ColourBox(lo, objects[k].colour);
      EXPECT_EQ(mine[0] >= 0, page == 2);
      EXPECT_EQ(theirs[0] >= 0, page == 2);
      if (page == 1 || mine[0] < 0) continue;
      EXPECT_NEAR(mine[0], 576, 2);
      EXPECT_NEAR(mine[1], objects[k].top, 2);
      EXPECT_NEAR(mine[3] - mine[1], 47, 2);
    }
  }
}

// A page-placed object behind the text in a row that a page end splits
// goes with the part its paragraph stands in: the blue one anchored at the
// row's 3rd line stays on page 1, the green one at its 81st goes to page 2;
// the load's lists say so.
TEST(DocxWrapPages, BehindCellObjectsGoWithTheirRowPart) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_behind_parts");
  const long long inch = 914400;
  std::string body = "<w:tbl><w:tblGrid><w:gridCol w:w='4000'/></w:tblGrid><w:tr><w:tc>";
  for (int k = 0; k < 90; ++k) {
    std::string anchor;
    if (k == 2) anchor = ColouredAnchor("page", 3 * inch, 6 * inch, 21, "0000FF", true);
    if (k == 80) anchor = ColouredAnchor("page", 4 * inch, 6 * inch, 22, "00FF00", true);
    body += "<w:p>" + anchor + "<w:r><w:t>line" + std::to_string(k) + "</w:t></w:r></w:p>";
  }
  body += "</w:tc></w:tr></w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>";
  const std::string path = DocxTest_BodyPackage(scratch.path(), "parts.docx", body);
  DocxTestLoadedFixture loaded(path);
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  ASSERT_EQ(loaded.context->pageCount, 2);
  EXPECT_EQ(loaded.context->pages[0].anchoredObjectCount, 1);
  EXPECT_EQ(loaded.context->pages[1].anchoredObjectCount, 1);
  const struct {
    int32_t page;
    bool (*shown)(const uint8_t*);
    bool (*absent)(const uint8_t*);
    int32_t top;
  } cases[] = {{1, Blue, Green, 288}, {2, Green, Blue, 384}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(path, c.page, 96);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    const std::vector<int32_t> box = ColourBox(ours.page, c.shown);
    EXPECT_NEAR(box[0], 576, 2);
    EXPECT_NEAR(box[1], c.top, 2);
    EXPECT_LT(ColourBox(ours.page, c.absent)[0], 0);
  }
}

// The objects in front of the text that cells draw and the page's own are
// drawn together in z order (relativeHeight), whichever was met first: a
// body paragraph's red rectangle and a cell's blue one overlap by half.
TEST(DocxWrapPages, CellAndPageFrontObjectsDrawInZOrder) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_front_order");
  const long long inch = 914400;
  const struct {
    int pageZ, cellZ;
    bool (*top)(const uint8_t*);
  } cases[] = {{30, 20, Red}, {20, 30, Blue}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pageZ);
    const std::string body = "<w:p>" + ColouredAnchor("page", inch, 5 * inch, c.pageZ, "FF0000", false) +
                             "<w:r><w:t>body</w:t></w:r></w:p><w:tbl><w:tblGrid><w:gridCol w:w='4000'/></w:tblGrid>"
                             "<w:tr><w:tc><w:p>" +
                             ColouredAnchor("page", inch + inch / 4, 5 * inch, c.cellZ, "0000FF", false) +
                             "<w:r><w:t>cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/>";
    const std::string path = DocxTest_BodyPackage(scratch.path(), "order" + std::to_string(c.pageZ) + ".docx", body);
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(path, 1, 96);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    // The overlap: 0.25 in to 0.5 in down the red one.
    const std::vector<int32_t> overlap{484, 122, 520, 140};
    EXPECT_EQ(CountIn(ours.page, overlap, 0, c.top), (overlap[2] - overlap[0] + 1) * (overlap[3] - overlap[1] + 1));
  }
}

// An object centred on the page (wp:align center) in a table cell is
// centred in its cell, as LibreOffice centres it (within the 8 px our
// table stands right of LibreOffice's), not on the page.
TEST(DocxWrapPages, PageCentredCellObjectIsCentredInItsCell) {
  using namespace docx_wrap_area_test;
  const std::string stem = CellObjectFixtureDir() + "/cellcentre";
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, 96);
  ASSERT_EQ(ours.loadStatus, VK_SUCCESS);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const std::vector<int32_t> mine = ColourBox(ours.page, Red), theirs = ColourBox(DocxTest_ReadPpm(stem + "-1.ppm"), Red);
  ASSERT_GE(mine[0], 0);
  ASSERT_GE(theirs[0], 0);
  // The cell: 1 in to 1 in + 5760 twips (4 in); its centre 288 px.
  EXPECT_NEAR((mine[0] + mine[2]) / 2.0, 288, 2);
  EXPECT_NEAR((mine[0] + mine[2]) / 2.0, (theirs[0] + theirs[2]) / 2.0, 9);
  EXPECT_NEAR(mine[2] - mine[0], theirs[2] - theirs[0], 2);
}

// VML shapes placed from their paragraph in a table cell stand at that
// paragraph, on its row's page, where LibreOffice draws them: the green one
// of row 1 on page 1, the magenta one (behind the text) of row 3 on page 2,
// each 6 in from the page's left and as far below its row's top rule as
// LibreOffice's (3 px at 96 dpi). They stood 100 layout pixels below the
// page's top, where the cells were measured, both on page 1.
TEST(DocxWrapPages, ParagraphPlacedVmlInCellsStandAtTheirParagraph) {
  using namespace docx_wrap_area_test;
  const struct {
    int32_t page;
    bool (*shown)(const uint8_t*);
    bool (*absent)(const uint8_t*);
  } cases[] = {{1, Green, Magenta}, {2, Magenta, Green}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const CellObjectPages pages = CellObjectPage("cellvml", c.page);
    const DocxTestRgbPage &ours = pages.ours, &lo = pages.lo;
    ASSERT_GT(ours.width, 0);
    const std::vector<int32_t> mine = ColourBox(ours, c.shown), theirs = ColourBox(lo, c.shown);
    ASSERT_GE(mine[0], 0);
    ASSERT_GE(theirs[0], 0);
    EXPECT_LT(ColourBox(ours, c.absent)[0], 0);
    EXPECT_LT(ColourBox(lo, c.absent)[0], 0);
    EXPECT_NEAR(mine[0], 576, 2);
    EXPECT_NEAR(mine[3] - mine[1], theirs[3] - theirs[1], 2);
    const int32_t ourRule = RuleAbove(ours, mine[1], 400), theirRule = RuleAbove(lo, theirs[1], 400);
    ASSERT_GE(ourRule, 0);
    ASSERT_GE(theirRule, 0);
    EXPECT_NEAR(mine[1] - ourRule, theirs[1] - theirRule, 3);
  }
}

// Pages whose cells keep their front objects for the page's end and whose
// listed cell objects moved with their rows, loaded through the file host
// on eight threads from one open package.
TEST(DocxWrapPages, EightHostLoadsOfCellObjectPagesAgree) {
  using namespace docx_wrap_area_test;
  DocxTest_HostPagesAgreeOnEightThreads(CellObjectFixtureDir() + "/cellfront.docx", 1, 2);
  DocxTest_HostPagesAgreeOnEightThreads(CellObjectFixtureDir() + "/cellbehind.docx", 1, 2);
}

// Objects placed twice on a page when the pagination lays its elements out
// again: each is listed once, on its page. A table whose unsplittable row
// goes on to page 2 after page 1's wrap area (page 2 is laid out again from
// the table) keeps one copy of its cell's object behind the text there; a
// balanced two-column section ended by a continuous break (laid out again
// balanced) keeps one copy of its paragraph's.
TEST(DocxWrapPages, ElementsLaidOutAgainListTheirObjectsOnce) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_objects_laid_again");
  const long long inch = 914400;
  const std::string behind = ColouredAnchor("page", 5 * inch, 6 * inch, 21, "0000FF", true);
  const auto lines = [](const char* stem, int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += "<w:p><w:r><w:t>" + std::string(stem) + std::to_string(k) + "</w:t></w:r></w:p>";
    return text;
  };
  const std::string sectionEnd =
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w='12240' w:h='15840'/><w:pgMar w:top='1440' w:right='1440' "
      "w:bottom='1440' w:left='1440' w:header='720' w:footer='720' w:gutter='0'/><w:cols w:num='2' "
      "w:space='720'/></w:sectPr></w:pPr></w:p>";
  const struct {
    const char* name;
    std::string body;
    std::vector<int32_t> listed;  // per page
  } cases[] = {
      {"relaid",
       "<w:p>" + HalfInchAnchor("page", inch, 5 * inch, 10) + "<w:r><w:t>body</w:t></w:r></w:p>" + lines("filler", 52) +
           "<w:tbl><w:tblGrid><w:gridCol w:w='4000'/></w:tblGrid><w:tr><w:trPr><w:cantSplit/></w:trPr><w:tc><w:p>" +
           behind + "<w:r><w:t>cell</w:t></w:r></w:p>" + lines("line", 8) +
           "</w:tc></w:tr></w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>",
       {1, 1}},
      {"balanced",
       "<w:p>" + behind + "<w:r><w:t>first</w:t></w:r></w:p>" + lines("filler", 12) + sectionEnd +
           "<w:p><w:pPr><w:sectPr><w:type w:val='continuous'/><w:pgSz w:w='12240' w:h='15840'/><w:pgMar "
           "w:top='1440' w:right='1440' w:bottom='1440' w:left='1440' w:header='720' w:footer='720' "
           "w:gutter='0'/></w:sectPr></w:pPr><w:r><w:t>after</w:t></w:r></w:p>",
       {1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocxTestLoadedFixture loaded(DocxTest_BodyPackage(scratch.path(), std::string(c.name) + ".docx", c.body));
    ASSERT_TRUE(loaded.Ok()) << loaded.status;
    ASSERT_EQ(loaded.context->pageCount, static_cast<int32_t>(c.listed.size()));
    for (size_t p = 0; p < c.listed.size(); ++p)
      EXPECT_EQ(loaded.context->pages[p].anchoredObjectCount, c.listed[p]) << "page " << p + 1;
  }
}

// A row split over six pages whose two cells hold objects behind the text
// every 50 paragraphs (the right cell's shorter, ending on page 3), then a
// row of its own with one: each object is listed on the page its paragraph
// is drawn on, once (the moves go on from page to page).
TEST(DocxWrapPages, BehindCellObjectsFollowARowOverManyPages) {
  using namespace docx_wrap_area_test;
  DocxTestScratch scratch("docx_cell_split_many");
  const long long inch = 914400;
  std::vector<std::pair<std::string, uint32_t>> anchored;  // paragraph word, z order
  const auto cell = [&](const char* stem, int count, int every, int at) {
    std::string xml;
    for (int k = 0; k < count; ++k) {
      const std::string word = stem + std::to_string(k);
      std::string anchor;
      if (k % every == at) {
        const uint32_t z = static_cast<uint32_t>(anchored.size() + 20);
        anchor = ColouredAnchor("page", 3 * inch, 6 * inch, static_cast<int>(z), "0000FF", true);
        anchored.push_back({word, z});
      }
      xml += "<w:p>" + anchor + "<w:r><w:t>" + word + "</w:t></w:r></w:p>";
    }
    return "<w:tc>" + xml + "</w:tc>";
  };
  std::string body = "<w:tbl><w:tblGrid><w:gridCol w:w='4000'/><w:gridCol w:w='4000'/></w:tblGrid><w:tr>";
  body += cell("left", 300, 50, 10) + cell("right", 120, 60, 40) + "</w:tr><w:tr>" + cell("last", 1, 1, 0) +
          "<w:tc><w:p/></w:tc></w:tr></w:tbl><w:p><w:r><w:t>after</w:t></w:r></w:p>";
  DocxTestLoadedFixture loaded(DocxTest_BodyPackage(scratch.path(), "many.docx", body));
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  const int32_t pages = loaded.context->pageCount;
  ASSERT_GE(pages, 5);
  std::map<std::string, int32_t> pageOf;
  for (int32_t p = 1; p <= pages; ++p) {
    int rendered = 0;
    for (const DocxTestWord& w : loaded.Words(p, &rendered)) pageOf.emplace(w.text, p);
    ASSERT_EQ(rendered, VK_SUCCESS);
  }
  for (const auto& [word, z] : anchored) {
    SCOPED_TRACE(word);
    ASSERT_EQ(pageOf.count(word), 1u);
    for (int32_t p = 1; p <= pages; ++p) {
      const DocxPageState& page = loaded.context->pages[p - 1];
      int32_t listed = 0;
      for (int32_t i = 0; i < page.anchoredObjectCount; ++i) listed += page.anchoredObjects[i].zOrder == z;
      EXPECT_EQ(listed, p == pageOf[word] ? 1 : 0) << "page " << p;
    }
  }
}
