// Floating shapes on a page: exclusion areas with the overlap rule, lines
// that register them and ask for a new layout, footnotes laid out with their
// references, SHAPE fields, page restart and the shapes drawn on a page.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "CpsPropLayout.h"
#include "CpsPropStory.h"
#include "DocFloatingObject.h"
#include "DocPageContext.h"
#include "FIBPropStream.h"
#include "FIBPropTables.h"
#include "Read.h"

extern int32_t g_docDrawnShapes[16];
extern int32_t g_docDrawnShapeCount;
extern int32_t g_docDrawnColumns[16];
extern double g_docDrawnOffsets[16];

namespace {

struct Page {
  DocStory story{};
  DocReader reader;
  DocLayout layout{};
  DocSection section{};
  std::vector<DocFloatingObject> shapes;
  explicit Page(const std::u16string& text) : shapes(text.size()) {
    reader.layout = &layout;
    section.leftMargin = 1440;
    section.topMargin = 1440;
    section.pageWidth = 12240;
    section.pageHeight = 15840;
    section.currentColumn = 1;
    section.columnCount = 1;
    section.columnWidths[0] = 9360;
    EXPECT_EQ(DocStory_Allocate(&story, static_cast<int32_t>(text.size()), 0, 0), 1);
    EXPECT_NE(DocStory_AppendParagraph(&story, nullptr), nullptr);
    for (size_t i = 0; i < text.size(); ++i) {
      DocCharRecord& c = story.chars[i];
      c.ch = text[i];
      c.fineWidth = 10;
      c.width = 10 * 3.75 / 9.6;
      c.height = c.lineHeight = c.baseHeight = 20;
      c.run = -1;
      c.kind = text[i] == u' ' ? kDocCharBreakOpportunity : kDocCharText;
    }
  }
  ~Page() {
    for (int32_t i = 0; i < story.charCount; ++i)
      if (story.chars[i].extra) story.chars[i].extra->object = nullptr, story.chars[i].extra->note = nullptr;
    CpsProp_FreeExclusions(&reader);
    CpsProp_FreeStory(&story);
    for (auto& s : layout.stories) CpsProp_FreeStory(&s);
    docread::Free(layout.pages);
  }
  // A square-wrapped shape (absolute, relative to the page) at the character.
  DocFloatingObject& Shape(int32_t i, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t wrap = 2) {
    DocFloatingObject& f = shapes[i];
    f = DocFloatingObject{};
    f.wr = wrap;
    f.posH = f.posV = 1;
    f.posRelH = f.posRelV = 2;
    f.xaLeft = x;
    f.yaTop = y;
    f.xaRight = x + w;
    f.yaBottom = y + h;
    f.width = w;
    f.height = h;
    story.chars[i].kind = kDocCharObject;
    DocStory_CharExtra(&story, i)->object = &f;
    story.chars[i].fineWidth = story.chars[i].width = 0;
    return f;
  }
  // A square-wrapped shape centred on the page (an alignment), its FSPA
  // rectangle where the alignment puts it.
  DocFloatingObject& Centred(int32_t i, int32_t x, int32_t w, int32_t h) {
    DocFloatingObject& f = Shape(i, x, section.pageHeight / 2 - h / 2, w, h);
    f.posV = 3;
    return f;
  }
  // The shape stands where its area starts: placed again from its position
  // code, relation and offset, in the frame it was moved in.
  void ExpectPlacedAtItsArea(int32_t i, const DocExclusion& area) const {
    const DocFloatingObject& f = shapes[i];
    const DocPointD at =
        DocShapes_ComputeFloatingPosition(&section, 0, &story, i, f.posY, 0, kDocFineUnitMode, 3.75, 9.6);
    const double top = DocShapes_PlacedFromBody(&f) ? at.y : at.y - section.topMargin / 9.6;
    EXPECT_NEAR(top - f.wrapTop / 9.6, area.top, 0.2) << "shape " << i;
  }
  int32_t Add(int32_t* index, int32_t* listed, int32_t* relayout, double lineTop = 500) {
    return CpsProp_AddShapeExclusions(&reader, &section, &story, index, 0, listed, 2496, lineTop, lineTop + 20,
                                      lineTop, 20, relayout);
  }
  // Builds the line starting at character 0, lineTop pixels down the column
  // (2496 fine units wide); returns its last character.
  int32_t BuildLine(double lineTop, int32_t paginating = 0) {
    DocLineRequest q;
    q.available = 2496;
    q.section = &section;
    q.top = lineTop;
    q.paginating = paginating;
    double pair[2];
    return CpsProp_BuildLine(&reader, &story, &q, pair);
  }
};

// Row layouts a test points into a local vector: cleared however the test
// ends (an ASSERT included), so the story never frees them.
struct Unpointed {
  DocCharRecord& c;
  ~Unpointed() { c.rowLayouts = nullptr; }
};

TEST(DocShapeExclusions, AreaFromThePlacedShape) {
  Page p(u"ab c");
  p.Shape(2, 2880, 2880, 1440, 960).wrapLeft = 144;
  int32_t index = 2, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout, 100), 1);
  EXPECT_EQ(index, 3);
  ASSERT_EQ(p.reader.exclusionCount, 1);
  const DocExclusion& a = p.reader.exclusions[0];
  EXPECT_DOUBLE_EQ(a.left, (2880 - 1440 - 144) / 3.75);
  EXPECT_DOUBLE_EQ(a.width, (144 + 1440) / 3.75);
  EXPECT_DOUBLE_EQ(a.top, (2880 - 1440) / 9.6);
  EXPECT_DOUBLE_EQ(a.height, 960 / 9.6);
  EXPECT_EQ(a.anchor, 2);
  EXPECT_EQ(relayout, 0);  // below the line
  EXPECT_DOUBLE_EQ(p.shapes[2].posY, 100);
  // Listed already: nothing added, the index moves past the objects.
  index = 2;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(p.reader.exclusionCount, 1);
}

// An area's top counts from where its shape's position does: the page's top
// when placed from the page or the margin, the body's top when placed from
// its paragraph or line (its own relation or, absolute, its anchor's); a shape placed from its character starts at the
// x its line recorded for it.
TEST(DocShapeExclusions, AreasFollowTheShapesRelations) {
  struct Case {
    uint8_t posV, relV, by, relH;
    double top, left;  // body pixels, fine units from the column's edge
  };
  // The shape 0.5 in right and 1/3 in below its origin, its line at 100.
  const Case cases[] = {{1, 2, 2, 2, 480 / 9.6 - 150, (720 - 1440) / 3.75},  // page, anchor says paragraph
                        {1, 1, 2, 2, (1440 + 480) / 9.6 - 150, (720 - 1440) / 3.75},  // margin
                        {1, 3, 0, 2, 480 / 9.6 + 100, (720 - 1440) / 3.75},  // paragraph
                        {0, 0, 2, 2, 480 / 9.6 + 100, (720 - 1440) / 3.75},  // the anchor's paragraph
                        {0, 0, 3, 2, 480 / 9.6 + 100, (720 - 1440) / 3.75},  // the anchor's line
                        {0, 0, 1, 2, 480 / 9.6 - 150, (720 - 1440) / 3.75},  // the anchor's page
                        // Moved (posV 1) without a relation: from the margin, whatever the anchor says.
                        {1, 0, 2, 2, (1440 + 480) / 9.6 - 150, (720 - 1440) / 3.75},
                        {0, 0, 0, 4, (1440 + 480) / 9.6 - 150, 720 / 3.75 + 40 * 9.6 / 3.75}};  // character
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "posV " << int(c.posV) << " relV " << int(c.relV) << " by " << int(c.by));
    Page p(u"ab c");
    DocFloatingObject& f = p.Shape(2, 720, 480, 1440, 960);
    f.posV = c.posV;
    f.posRelV = c.relV;
    f.by = c.by;
    f.posRelH = c.relH;
    f.posX = 40;  // the character's x on its line, pixels from the margin
    int32_t index = 2, listed = 0, relayout = 0;
    ASSERT_EQ(p.Add(&index, &listed, &relayout, 100), 1);
    ASSERT_EQ(p.reader.exclusionCount, 1);
    EXPECT_DOUBLE_EQ(p.reader.exclusions[0].top, c.top);
    EXPECT_DOUBLE_EQ(p.reader.exclusions[0].left, c.left);
  }
}

// Two columns 3 in wide 0.5 in apart on a page with a 1 in left margin.
void TwoColumns(DocSection* s, int32_t column) {
  s->columnCount = 2;
  s->columnWidths[0] = s->columnWidths[1] = 4320;
  s->columnSpacings[0] = 720;
  DocSection_SelectColumn(s, column);
}

// A shape's area counts from its column's left edge, as the lines do: a
// shape 0.5 in right of the second column's edge has its area 0.5 in from
// it, and the shape records the column its line stands in.
TEST(DocShapeExclusions, AreasCountFromTheShapesColumn) {
  Page p(u"ab c");
  TwoColumns(&p.section, 1);
  p.Shape(2, 1440 + 5040 + 720, 1440, 1440, 960);
  int32_t index = 2, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  ASSERT_EQ(p.reader.exclusionCount, 1);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].left, 720 / 3.75);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].leftPixels, 720 / 9.6);
  EXPECT_EQ(relayout, 1);  // above the line, inside the column
  EXPECT_EQ(p.shapes[2].column, 1);
}

// On a move to the next column the areas stay where their objects stand on
// the page (a square shape's and any other area shift by the columns'
// offset), a top-and-bottom shape's span stays only while its box reaches
// the new column, and an area wholly left of the new column blocks neither
// side of its lines, whatever side its text keeps to.
TEST(DocShapeExclusions, AreasFollowTheirObjectsToTheNextColumn) {
  Page p(u"abcde");
  TwoColumns(&p.section, 0);
  p.Shape(1, 1440 + 1440, 1440, 1440, 960).wrk = 1;  // square, text on its left only
  p.Shape(2, 1440, 1440, 1440, 960, 1);              // a span over the first column only
  p.Shape(3, 1440 + 4000, 1440, 1440, 960, 1);       // a span reaching the second column
  int32_t index = 1, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  ASSERT_EQ(p.reader.exclusionCount, 3);
  DocExclusion other{};  // a dropped capital's or a table's area
  other.left = 10;
  other.width = 20;
  other.anchor = 0;
  ASSERT_EQ(CpsProp_AppendExclusion(&p.reader, &other), 1);
  CpsProp_AreasToColumn(&p.reader, &p.story, -5040, 1440 + 5040, 1440 + 9360);
  ASSERT_EQ(p.reader.exclusionCount, 3);
  const DocExclusion& square = p.reader.exclusions[0];
  EXPECT_EQ(square.anchor, 1);
  EXPECT_DOUBLE_EQ(square.left, (1440 - 5040) / 3.75);
  EXPECT_DOUBLE_EQ(square.leftPixels, (1440 - 5040) / 9.6);
  EXPECT_EQ(p.reader.exclusions[1].anchor, 3);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[1].left, -1);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[2].left, 10 - 1344);
  const DocExclusion line = CpsProp_ExclusionForLine(square, 0, 4320 / 3.75);
  EXPECT_DOUBLE_EQ(line.left, square.left);
  EXPECT_DOUBLE_EQ(line.width, square.width);
  // Beside the shape in its own column the text keeps to its left.
  DocExclusion own = square;
  own.left += 1344;
  EXPECT_DOUBLE_EQ(CpsProp_ExclusionForLine(own, 0, 4320 / 3.75).width, 4320 / 3.75 + 1 - own.left);
  // A hostile shift changes nothing.
  CpsProp_AreasToColumn(&p.reader, &p.story, std::numeric_limits<double>::infinity(), 0, 1);
  EXPECT_EQ(p.reader.exclusionCount, 3);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[2].left, 10 - 1344);
}

// Top-and-bottom spans placed in a section of 1 in margins, compared with a
// later section's column of 2 in margins on the same page: by where their
// boxes stand on the page, whatever margins each section counts from.
TEST(DocShapeExclusions, SpansCompareWithColumnsOfOtherMarginsOnThePage) {
  Page p(u"abc");
  p.Shape(1, 4000, 1440, 1000, 960, 1);  // 4000 to 5000 twips from the page's left
  p.Shape(2, 6000, 1440, 1000, 960, 1);  // 6000 to 7000
  int32_t index = 1, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  ASSERT_EQ(p.reader.exclusionCount, 2);
  // The later section's second column: 2 in margin, 3500 twips on, 3000 wide.
  const double left = 2880 + 3500;
  CpsProp_AreasToColumn(&p.reader, &p.story, -3500, left, left + 3000);
  ASSERT_EQ(p.reader.exclusionCount, 1);
  EXPECT_EQ(p.reader.exclusions[0].anchor, 2);
}

// A shape's line built in the first column and moved to the second: its
// area (and a floating table's anchored there) is dropped to be placed again
// from the new column, the shape back at the position the overlap rule moved
// it from; areas anchored before the move stay and shift.
TEST(DocShapeExclusions, AreasOfLinesMovedToTheNextColumnArePlacedAgain) {
  Page p(u"abcde");
  TwoColumns(&p.section, 0);
  p.Centred(1, 1440 + 1440, 1440, 960);
  DocFloatingObject& moved = p.Centred(3, 1440, 1440, 960);
  moved.posRelH = 3;  // 1 in right of its column's edge: over the first shape in column 1
  const int32_t centre = moved.yaTop;
  int32_t index = 1, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  index = 3;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  ASSERT_EQ(p.reader.exclusionCount, 2);
  ASSERT_NE(moved.yaTop, centre);  // below the first shape
  p.ExpectPlacedAtItsArea(3, p.reader.exclusions[1]);
  std::vector<DocTableRowLayout> rows(1);
  rows[0] = DocTableRowLayout{};
  p.story.chars[4].rowStart = 1;
  p.story.chars[4].rowLayouts = rows.data();
  p.story.chars[4].rowLayoutCount = 1;
  const Unpointed unpointed{p.story.chars[4]};
  DocExclusion table{};  // a floating table's area at its first row
  table.anchor = 4;
  table.width = 20;
  ASSERT_EQ(CpsProp_AppendExclusion(&p.reader, &table), 1);
  CpsProp_AreasToColumn(&p.reader, &p.story, -5040, 1440 + 5040, 1440 + 9360, 3);
  ASSERT_EQ(p.reader.exclusionCount, 1);
  EXPECT_EQ(p.reader.exclusions[0].anchor, 1);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].left, (1440 - 5040) / 3.75);
  EXPECT_EQ(moved.yaTop, centre);
  EXPECT_EQ(moved.yaBottom, centre + 960);
  EXPECT_EQ(moved.posV, 3);
  // Placed again from the second column: beside the first shape's shifted
  // area, no longer moved below it.
  TwoColumns(&p.section, 1);
  index = 3;
  listed = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  EXPECT_EQ(listed, 0);
  ASSERT_EQ(p.reader.exclusionCount, 2);
  EXPECT_EQ(moved.column, 1);
  EXPECT_EQ(moved.yaTop, centre);
  EXPECT_EQ(moved.posV, 3);
  // No line moved (a continuous section's start): every area stays.
  CpsProp_AreasToColumn(&p.reader, &p.story, 0, 1440, 1440 + 9360);
  EXPECT_EQ(p.reader.exclusionCount, 2);
}

// Lines moved to the next page put back the shapes they carry, as a move to
// the next column does; only a shape's own area holds its saved place (a
// dropped capital's at the same character holds zeros), and shapes before
// the first moved character keep the place the overlap rule gave them.
TEST(DocShapeExclusions, LinesMovedToTheNextPagePutTheirShapesBack) {
  Page p(u"abcde");
  p.Centred(1, 2880, 1440, 960);
  DocFloatingObject& kept = p.Centred(2, 2880, 1440, 960);
  DocFloatingObject& moved = p.Centred(3, 2880, 1440, 960);
  const int32_t centre = moved.yaTop;
  int32_t index = 1, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  ASSERT_EQ(p.reader.exclusionCount, 3);
  p.ExpectPlacedAtItsArea(2, p.reader.exclusions[1]);
  p.ExpectPlacedAtItsArea(3, p.reader.exclusions[2]);
  const int32_t keptTop = kept.yaTop;
  DocExclusion capital{};  // a dropped capital's area at the moved shape's character
  capital.anchor = 3;
  ASSERT_EQ(CpsProp_AppendExclusion(&p.reader, &capital), 1);
  CpsProp_RestoreShapesFrom(&p.reader, &p.story, 3);
  EXPECT_EQ(moved.yaTop, centre);
  EXPECT_EQ(moved.yaBottom, centre + 960);
  EXPECT_EQ(moved.posV, 3);
  EXPECT_EQ(kept.yaTop, keptTop);
  p.ExpectPlacedAtItsArea(2, p.reader.exclusions[1]);
  // Hostile calls change nothing.
  CpsProp_RestoreShapesFrom(nullptr, &p.story, 0);
  CpsProp_RestoreShapesFrom(&p.reader, nullptr, 0);
  CpsProp_RestoreShapesFrom(&p.reader, &p.story, -1);
  EXPECT_EQ(kept.yaTop, keptTop);
  p.ExpectPlacedAtItsArea(2, p.reader.exclusions[1]);
}

TEST(DocShapeExclusions, OverlappingShapesMoveDownUnlessBothAllowOverlap) {
  for (int both = 0; both < 2; ++both) {
    Page p(u"abc");
    p.Shape(1, 2880, 2880, 1440, 960).allowOverlap = both;
    p.Shape(2, 2880, 2880, 1440, 960).allowOverlap = both;
    int32_t index = 1, listed = 0, relayout = 0;
    ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
    EXPECT_EQ(index, 3);
    ASSERT_EQ(p.reader.exclusionCount, 2);
    const DocExclusion& first = p.reader.exclusions[0];
    const DocExclusion& second = p.reader.exclusions[1];
    if (both) {
      EXPECT_DOUBLE_EQ(second.top, first.top);
      EXPECT_EQ(p.shapes[2].yaTop, 2880);
    } else {
      EXPECT_DOUBLE_EQ(second.top, first.top + first.height);
      EXPECT_EQ(p.shapes[2].yaTop, 2880 + 960);
      EXPECT_EQ(p.shapes[2].yaBottom, 2880 + 960 + 960);
      p.ExpectPlacedAtItsArea(2, second);
    }
  }
}

// A shape the overlap rule moves down stays in the frame its anchor gives
// (the page, the margin or its paragraph): placed again from its moved
// offset it stands at the top of its moved area, not a top margin away.
TEST(DocShapeExclusions, MovedShapesKeepTheirVerticalFrame) {
  struct Case {
    uint8_t posV, relV, by;
    int32_t y = 2880;  // an alignment's: where it puts the shape in its frame
  };
  // LibreOffice writes 1 (absolute) with a margin relation (0) and the
  // anchor's by (1 page, 2 paragraph); alignments (3, centred) become absolute.
  const Case cases[] = {{0, 0, 1}, {0, 0, 2}, {0, 0, 0}, {1, 2, 0}, {1, 3, 0}, {1, 1, 0}, {1, 0, 1},
                        {1, 0, 2}, {1, 1, 1}, {1, 1, 2}, {3, 2, 0, 7920 - 480}, {3, 1, 2, 15840 / 2 - 1440 / 2 - 480}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "posV " << int(c.posV) << " relV " << int(c.relV) << " by " << int(c.by));
    Page p(u"abc");
    for (int32_t i : {1, 2}) {
      DocFloatingObject& f = p.Shape(i, 2880, c.y, 1440, 960);
      f.posV = c.posV;
      f.posRelV = c.relV;
      f.by = c.by;
    }
    int32_t index = 1, listed = 0, relayout = 0;
    ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
    ASSERT_EQ(p.reader.exclusionCount, 2);
    const DocExclusion& first = p.reader.exclusions[0];
    const DocExclusion& second = p.reader.exclusions[1];
    ASSERT_DOUBLE_EQ(second.top, first.top + first.height);
    const DocFloatingObject& moved = p.shapes[2];
    ASSERT_GT(moved.yaTop, c.y);
    p.ExpectPlacedAtItsArea(2, second);
  }
}

TEST(DocShapeExclusions, WrapKindsAndAChainOfShapes) {
  Page p(u"abcdefgh");
  p.Shape(1, 2880, 1440, 1440, 480, 1);  // top and bottom: the whole width
  p.Shape(2, 2880, 1440, 1440, 480, 3);  // in front of text: no area
  for (int i = 3; i < 7; ++i) p.Shape(i, 5000, 1440, 720, 480);
  int32_t index = 1, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  EXPECT_EQ(index, 7);
  ASSERT_EQ(p.reader.exclusionCount, 5);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].left, -1);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].width, 2497);
  // Each of the stacked shapes sits below the one before it.
  for (int e = 2; e < 5; ++e)
    EXPECT_DOUBLE_EQ(p.reader.exclusions[e].top,
                     p.reader.exclusions[e - 1].top + p.reader.exclusions[e - 1].height);
  // Shapes above the line ask for it to be laid out again.
  EXPECT_EQ(relayout, 1);
  EXPECT_DOUBLE_EQ(p.shapes[3].posY, 500 + 20);  // later shapes: below the line
}

// A shape with text on one side keeps its own box: shapes beside it stay and
// a page restart shifts the box; each line blocks the other side.
TEST(DocShapeExclusions, OneSidedWrapBlocksTheOtherSideLineByLine) {
  Page p(u"abcd");
  p.Shape(1, 5760, 2880, 1440, 960).wrk = 2;  // text on its right only
  p.Shape(2, 2160, 2880, 720, 960);           // on its left, clear of its box
  int32_t index = 1, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout), 1);
  ASSERT_EQ(p.reader.exclusionCount, 2);
  const DocExclusion own = p.reader.exclusions[0];
  EXPECT_DOUBLE_EQ(own.left, (5760 - 1440) / 3.75);
  EXPECT_DOUBLE_EQ(own.width, 1440 / 3.75);
  EXPECT_EQ(own.wrapSide, 2);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[1].top, own.top);
  EXPECT_EQ(p.shapes[2].yaTop, 2880);
  struct Case {
    int32_t side;
    double indent, available, left, right;
  } const cases[] = {
      {2, 0, 2496, -1, 5760 / 3.75},                 // from the margin
      {1, 100, 2000, own.left, 2101},                // to the edge of the text
      {3, 0, 2496, own.left, 2497},                  // the wider side is the left
      {3, 1000, 1496, -1, 5760 / 3.75},              // the wider side is the right
      {0, 0, 2496, own.left, own.left + own.width},  // both sides: the box
  };
  for (const Case& c : cases) {
    DocExclusion area = own;
    area.wrapSide = c.side;
    const DocExclusion line = CpsProp_ExclusionForLine(area, c.indent, c.available);
    EXPECT_DOUBLE_EQ(line.left, c.left) << c.side << " " << c.indent;
    EXPECT_DOUBLE_EQ(line.left + line.width, c.right) << c.side << " " << c.indent;
  }
  // Shifted by a restart, the box moves and its line area still reaches the margin.
  int32_t count = 0;
  ASSERT_EQ(CpsProp_AddPageRecord(&p.reader, &p.layout, &count, 0, &p.section, &p.story), 1);
  p.layout.pageCount = count;
  p.reader.exclusions[0].pendingShift = 1;
  p.reader.pendingShift = 96;
  DocPageRestart at{};
  ASSERT_EQ(CpsProp_RestartPage(&p.reader, &p.story, &at, nullptr, nullptr, &p.section, 1), 1);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].left, own.left + 96);
  const DocExclusion shifted = CpsProp_ExclusionForLine(p.reader.exclusions[0], 0, 2496);
  EXPECT_DOUBLE_EQ(shifted.left, -1);
  EXPECT_DOUBLE_EQ(shifted.left + shifted.width, 5760 / 3.75 + 96);
}

TEST(DocShapeExclusions, LineRegistersShapesAndAsksForARestart) {
  Page p(u"aa b cc");
  p.Shape(3, 2880, 1440, 1440, 480);
  DocLineRequest q;
  q.available = 2496;
  q.section = &p.section;
  q.top = 100;
  double pair[2];
  EXPECT_EQ(CpsProp_BuildLine(&p.reader, &p.story, &q, pair), 6);
  EXPECT_EQ(p.reader.exclusionCount, 0);  // only pagination registers shapes
  q.paginating = 1;
  EXPECT_EQ(CpsProp_BuildLine(&p.reader, &p.story, &q, pair), 6);
  EXPECT_EQ(p.reader.exclusionCount, 1);
  // A shape placed above the line: the caller is asked to move the line on.
  CpsProp_FreeExclusions(&p.reader);
  q.top = 400;
  int32_t restart = 0, pending = -1;
  q.restart = &restart;
  q.pendingObject = &pending;
  EXPECT_EQ(CpsProp_BuildLine(&p.reader, &p.story, &q, pair), 3);
  EXPECT_EQ(restart, 1);
  EXPECT_EQ(pending, 3);
  // On the next page the remembered object is consumed as the line meets it.
  restart = 0;
  CpsProp_FreeExclusions(&p.reader);
  q.paginating = 0;
  EXPECT_EQ(CpsProp_BuildLine(&p.reader, &p.story, &q, pair), 6);
  EXPECT_EQ(pending, -1);
}

// A shape's area keeps whole words out of it: a word that reaches its left
// edge moves past it whole, and a line with no room after it ends at the
// last word before it, its first character holding where the shape starts.
TEST(DocShapeExclusions, WordsStayWholeBesideAShape) {
  const struct {
    int32_t leftTwips, widthTwips;
    int32_t end;          // the line's last character
    int32_t moved;        // the character the text resumes at (-1 none)
    double resume, limit;  // fine units, pixels
  } cases[] = {{90, 180, 24, 1, 72, 0}, {375, 9200, 10, -1, 0, 375 / 9.6}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.leftTwips);
    Page p(u"#aaaa bbbb cccc dddd eeee");
    p.Shape(0, 1440 + k.leftTwips, 1440 + 960, k.widthTwips, 480);
    int32_t index = 0, listed = 0, relayout = 0;
    ASSERT_EQ(p.Add(&index, &listed, &relayout, 100), 1);
    ASSERT_EQ(p.reader.exclusionCount, 1);
    EXPECT_EQ(p.BuildLine(100), k.end);
    for (int32_t i = 0; i < p.story.charCount; ++i) {
      EXPECT_EQ(p.story.chars[i].wrapFlags[0], i == k.moved ? 2 : 0) << i;
      if (i == k.moved) { EXPECT_DOUBLE_EQ(DocChar_Extra(p.story.chars[i]).resume[0], k.resume); }
    }
    EXPECT_NEAR(DocChar_Extra(p.story.chars[0]).wrapLimit, k.limit, 1e-9);
  }
}

// A shape placed from its character that takes no room just before a word
// that moves past a shape's area (a picture field's shape before its
// picture) stands where the word lands, as the page drawing draws the word;
// one before the space ahead of it, and one placed from the page, stay.
TEST(DocShapeExclusions, ShapesPlacedFromTheirCharacterMoveWithTheText) {
  const struct {
    const char16_t* text;
    int32_t shape;  // the character-placed shape's character
    double x;       // fine units from the margin
  } cases[] = {{u"#aaaa XPPPPY", 6, 444}, {u"#aaaa PXPPPY", 7, 444}, {u"#aaaaX PPPPY", 5, 40}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.shape);
    Page p(k.text);
    p.Shape(0, 1440 + 225, 1440 + 960, 1440, 480);  // its area from 60 to 444
    DocFloatingObject& placed = p.Shape(k.shape, 0, 0, 720, 720, 3);
    placed.posRelH = 4;
    DocFloatingObject& paged = p.Shape(11, 0, 0, 720, 720, 3);
    paged.posX = 7;
    int32_t index = 0, listed = 0, relayout = 0;
    ASSERT_EQ(p.Add(&index, &listed, &relayout, 100), 1);
    ASSERT_EQ(p.reader.exclusionCount, 1);
    EXPECT_EQ(p.BuildLine(100, 1), 11);
    EXPECT_DOUBLE_EQ(placed.posX, k.x * 3.75 / 9.6);
    EXPECT_DOUBLE_EQ(paged.posX, 7);
  }
}

// A shape that leaves a line no room beside it (top and bottom wrapping)
// moves the line below it: its first character holds the drop.
TEST(DocShapeExclusions, LineWithNoRoomMovesBelowTheShape) {
  Page p(u"#aaaa bbbb");
  p.Shape(0, 1440, 1440 + 960, 4320, 480, 1);
  int32_t index = 0, listed = 0, relayout = 0;
  ASSERT_EQ(p.Add(&index, &listed, &relayout, 100), 1);
  EXPECT_EQ(p.BuildLine(110), 9);
  EXPECT_DOUBLE_EQ(DocChar_Extra(p.story.chars[0]).wrapDrop, 100 + 480 / 9.6 - 110);
  // Below the shape nothing moves.
  EXPECT_EQ(p.BuildLine(200), 9);
  EXPECT_DOUBLE_EQ(DocChar_Extra(p.story.chars[0]).wrapDrop, 0);
}

TEST(DocLineFootnotes, NotesAreLaidOutWithTheirReferencesUpTo99) {
  Page p(std::u16string(120, u'x'));
  DocStory& notes = p.layout.stories[kDocStoryFootnotes];
  ASSERT_EQ(DocStory_Allocate(&notes, 120 * 3, kDocStoryFootnotes, 0), 1);
  DocParaRecord* para = DocStory_AppendParagraph(&notes, nullptr);
  ASSERT_NE(para, nullptr);
  para->spaceAfter = 96;  // 10 pixels
  std::vector<DocNoteRecord> records(120);
  for (int32_t k = 0; k < 120 * 3; ++k) {
    DocCharRecord& c = notes.chars[k];
    c.ch = u'n';
    c.fineWidth = 10;
    c.height = c.lineHeight = 15;
    c.kind = k % 3 == 2 ? kDocCharLineEnd : kDocCharText;
  }
  for (int32_t r = 0; r < 120; ++r) {
    records[r] = DocNoteRecord{3 * r, 3 * r + 2, r, 0};
    p.story.chars[r].kind = kDocCharNoteReference;
    DocStory_CharExtra(&p.story, r)->note = &records[r];
  }
  DocLineNotes list{};
  list.textWidth = 2496;
  DocLineRequest q;
  q.available = 1e6;
  q.notes = &list;
  double pair[2];
  EXPECT_EQ(CpsProp_BuildLine(&p.reader, &p.story, &q, pair), 119);
  EXPECT_EQ(list.count, 99);
  EXPECT_DOUBLE_EQ(records[0].height, 15 + 10);
  EXPECT_DOUBLE_EQ(list.totalHeight, 99 * 25.0);
  EXPECT_EQ(records[99].height, 0);  // the 100th stays unlaid
  EXPECT_EQ(notes.chars[2].lineEnd, 1);
}

TEST(DocLineShapeFields, AShapeFieldThatDoesNotFitMovesWhole) {
  Page p(u"aaa\x13sh\x14\x01\x15");
  DocStory_CharExtra(&p.story, 3)->fieldType = 95;
  DocStory_CharExtra(&p.story, 3)->fieldEnd = 8;
  p.story.chars[7].kind = kDocCharPicture;
  p.story.chars[7].fineWidth = 500;
  DocLineRequest q;
  q.available = 200;
  double pair[2];
  EXPECT_EQ(CpsProp_BuildLine(&p.reader, &p.story, &q, pair), 2);
}

TEST(DocPageRestart, RewindsToThePageStart) {
  Page p(u"abcdefgh");
  int32_t count = 0;
  ASSERT_EQ(CpsProp_AddPageRecord(&p.reader, &p.layout, &count, 0, &p.section, &p.story), 1);
  ASSERT_EQ(CpsProp_AddPageRecord(&p.reader, &p.layout, &count, 4, &p.section, &p.story), 1);
  p.layout.pageCount = count;
  p.layout.pages[1].paragraph = 3;
  p.layout.pages[1].sectionNumber = 1;
  p.layout.pages[1].chunk = 2;
  DocExclusion area{};
  area.left = 10;
  area.pendingShift = 1;
  ASSERT_EQ(CpsProp_AppendExclusion(&p.reader, &area), 1);
  area.pendingShift = 0;
  ASSERT_EQ(CpsProp_AppendExclusion(&p.reader, &area), 1);
  p.reader.pendingShift = 96;
  p.reader.restartStop = 7;
  for (int i = 0; i < 8; ++i) p.story.chars[i].lineEnd = 1;
  DocLineNotes notes{};
  notes.count = 5;
  DocParaRecord working{};
  working.style = 4;
  DocPageRestart at{};
  ASSERT_EQ(CpsProp_RestartPage(&p.reader, &p.story, &at, &notes, &working, &p.section, 2), 1);
  EXPECT_EQ(at.paragraph, 2);
  EXPECT_EQ(at.chunk, 2);
  EXPECT_EQ(at.firstChar, 4);
  EXPECT_EQ(notes.count, 0);
  EXPECT_EQ(working.style, 0);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].left, 106);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[0].leftPixels, 96 * 3.75 / 9.6);
  EXPECT_EQ(p.reader.exclusions[0].pendingShift, 0);
  EXPECT_DOUBLE_EQ(p.reader.exclusions[1].left, 10);
  EXPECT_EQ(p.story.chars[3].lineEnd, 1);
  EXPECT_EQ(p.story.chars[4].lineEnd, 0);
  EXPECT_EQ(p.story.chars[6].lineEnd, 0);
  EXPECT_EQ(p.story.chars[7].lineEnd, 1);
  EXPECT_EQ(p.reader.restartStop, 0);
  EXPECT_EQ(CpsProp_RestartPage(&p.reader, &p.story, &at, &notes, &working, &p.section, 3), VK_ERR_INVALID_PARAMETER);
}

TEST(DocAnchoredShapes, PreparedShapesAndCellShapesInsideTheirCell) {
  Page p(u"abcdefgh");
  p.Shape(1, 0, 0, 100, 100);
  p.Shape(2, 0, 0, 100, 100);
  DocFloatingObject& inCell = p.Shape(5, 0, 0, 100, 100);
  DocFloatingObject& outside = p.Shape(6, 0, 0, 100, 100);
  p.story.chars[1].objectPrepared = 1;
  p.story.chars[5].objectPrepared = p.story.chars[6].objectPrepared = 1;
  std::vector<DocTableRowLayout> rows(1);
  rows[0] = DocTableRowLayout{};
  rows[0].cells[0].firstChar = 4;
  rows[0].cells[0].endChar = 6;
  p.story.chars[4].rowLayouts = rows.data();
  p.story.chars[4].rowLayoutCount = 1;
  const Unpointed unpointed{p.story.chars[4]};
  for (DocFloatingObject* f : {&inCell, &outside}) f->inCell = 1, f->rowCharIndex = 4, f->cellIndex = 0;
  const int32_t list[] = {1, 2, 5, 6};
  DocPageContext ctx{};
  g_docDrawnShapeCount = 0;
  ASSERT_EQ(DocShapes_DrawAnchoredShapes(&ctx, &p.story, list, 4, 1, 8), 1);
  ASSERT_EQ(g_docDrawnShapeCount, 2);
  EXPECT_EQ(g_docDrawnShapes[0], 1);
  EXPECT_EQ(g_docDrawnShapes[1], 5);
  g_docDrawnShapeCount = 0;
  ASSERT_EQ(DocShapes_DrawAnchoredShapes(&ctx, &p.story, list, 4, 1, 4), 1);  // table past the limit
  EXPECT_EQ(g_docDrawnShapeCount, 1);
  EXPECT_EQ(DocShapes_DrawAnchoredShapes(&ctx, &p.story, nullptr, 0, 1, 4), 1);
}

// Shapes are drawn from their own line's column whatever column the page's
// section was left on (pagination leaves it on its last): a first column's
// shape from column 1, a second column's from column 2 (unequal widths), and
// the page's section is left as it was.
TEST(DocAnchoredShapes, DrawnFromTheirLinesColumn) {
  Page p(u"abcde");
  p.section.columnCount = 2;
  p.section.columnWidths[0] = 2880;
  p.section.columnWidths[1] = 5760;
  p.section.columnSpacings[0] = 720;
  DocSection_SelectColumn(&p.section, 1);
  const double lastOffset = p.section.columnOffset;
  ASSERT_GT(lastOffset, 0);
  p.Shape(1, 0, 0, 100, 100).column = 0;
  p.Shape(2, 0, 0, 100, 100).column = 1;
  p.Shape(3, 0, 0, 100, 100).column = 5;  // past the section's columns: the first
  p.story.chars[1].objectPrepared = p.story.chars[2].objectPrepared = p.story.chars[3].objectPrepared = 1;
  const int32_t list[] = {1, 2, 3};
  DocPageContext ctx{};
  ctx.section = &p.section;
  g_docDrawnShapeCount = 0;
  ASSERT_EQ(DocShapes_DrawAnchoredShapes(&ctx, &p.story, list, 3, 1, 5), 1);
  ASSERT_EQ(g_docDrawnShapeCount, 3);
  EXPECT_EQ(g_docDrawnColumns[0], 1);
  EXPECT_DOUBLE_EQ(g_docDrawnOffsets[0], 0);
  EXPECT_EQ(g_docDrawnColumns[1], 2);
  EXPECT_DOUBLE_EQ(g_docDrawnOffsets[1], lastOffset);
  EXPECT_EQ(g_docDrawnColumns[2], 1);
  EXPECT_DOUBLE_EQ(g_docDrawnOffsets[2], 0);
  EXPECT_EQ(ctx.section, &p.section);
  EXPECT_EQ(p.section.currentColumn, 2);
}

}  // namespace
