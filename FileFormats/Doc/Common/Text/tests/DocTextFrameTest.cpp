// Positioned frames: the frame's place by reference and position, lines of
// automatic and fixed width, the page number of an automatic frame and the
// pen restored afterwards.
#include "DocTextHarness.h"

namespace {

class DocTextFrameTest : public DocTextHarness {
 protected:
  void SetUp() override {
    DocTextHarness::SetUp();
    section.leftMargin = 2880;   // 300 px
    section.rightMargin = 1440;  // 150 px
    section.topMargin = 1440;
    section.pageWidth = 12240;   // 1275 px
  }
  DocCharRecord& Frame(int16_t width, uint8_t hAlign, uint8_t pcHorz, int16_t dxa = 0) {
    DocCharExtra& framed = *DocStory_CharExtra(&story, 0);
    framed.frame.width = width;
    framed.frame.hAlign = hAlign;
    framed.frame.pcHorz = pcHorz;
    framed.frame.dxaAbs = dxa;
    framed.frameFirst = 0;
    framed.frameLast = story.charCount - 1;
    return story.chars[0];
  }
};

TEST_F(DocTextFrameTest, HorizontalPlaceByReferenceAndPosition) {
  struct Case {
    uint8_t hAlign, pcHorz;
    int16_t dxa;
    int32_t x;
  } cases[] = {
      {0, 2, 0, 150},    // page, left: the left margin less the width
      {1, 2, 0, 562},    // page, centre
      {2, 2, 0, 1125},   // page, right
      {9, 2, 720, 75},   // page, explicit
      {0, 1, 0, 300},    // margin, left
      {1, 0, 0, 725},    // column, centre within the wrap width
      {2, 1, 0, 975},    // margin, right
      {9, 0, 720, 375},  // column, explicit from the margin
  };
  for (const Case& c : cases) {
    MakeStory(u"frame", 10);
    Doubles().Reset();
    const DocCharRecord& head = Frame(1440, c.hAlign, c.pcHorz, c.dxa);
    ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), 1);
    ASSERT_EQ(Doubles().paragraphs.size(), 1u);
    EXPECT_EQ(Doubles().paragraphs[0].frameBase, c.x) << int(c.hAlign) << " " << int(c.pcHorz);
    EXPECT_EQ(Doubles().paragraphs[0].context, kDocPlaceFrame);
  }
}

// A section's gutter is in its margin (the text area starts after it):
// frames placed from the margin take it once. A gutter on the left keeps
// the right edge its width inside the right margin; one kept on the right
// is the right margin's own.
TEST_F(DocTextFrameTest, TheGutterCountsOnce) {
  struct Case {
    int16_t left, right, leftGutter, rightGutter;  // twips, gutters inside the margins
    uint8_t hAlign;
    int32_t x;
  } cases[] = {
      {2880, 1440, 720, 0, 0, 300},  // on the left: margin, left
      {2880, 1440, 720, 0, 2, 900},  // margin, right: (12240 - 1440 - 720) / 9.6 less the width
      {2880, 1440, 720, 0, 9, 375},  // 720 from the margin
      {2160, 2160, 0, 720, 0, 225},  // kept on the right
      {2160, 2160, 0, 720, 2, 900},
      {2160, 2160, 0, 720, 9, 300},
  };
  for (const Case& c : cases) {
    section.gutter = 720;
    section.leftMargin = c.left;
    section.rightMargin = c.right;
    section.leftGutter = c.leftGutter;
    section.rightGutter = c.rightGutter;
    MakeStory(u"frame", 10);
    Doubles().Reset();
    const DocCharRecord& head = Frame(1440, c.hAlign, 1, 720);
    ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), 1);
    ASSERT_EQ(Doubles().paragraphs.size(), 1u);
    EXPECT_EQ(Doubles().paragraphs[0].frameBase, c.x) << c.leftGutter << " " << int(c.hAlign);
  }
}

TEST_F(DocTextFrameTest, VerticalPlaceByReference) {
  struct Case {
    uint8_t pcVert;
    double y;
  } cases[] = {{0, 250}, {1, 100}, {2, 140}};
  for (const Case& c : cases) {
    MakeStory(u"frame", 10);
    Doubles().Reset();
    ctx.penY = 40;
    DocCharRecord& head = Frame(1440, 0, 1);
    head.extra->frame.pcVert = c.pcVert;
    head.extra->frame.dyaAbs = 960;
    ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), 1);
    ASSERT_EQ(Doubles().paragraphs.size(), 1u);
    EXPECT_DOUBLE_EQ(Doubles().paragraphs[0].penY, c.y) << int(c.pcVert);
  }
}

TEST_F(DocTextFrameTest, AutomaticFramesBreakOnlyAtBreaks) {
  MakeStory(u"ab\vcd efgh", 100);
  story.chars[5].kind = kDocCharBreakOpportunity;
  story.chars[7].kind = kDocCharLineEnd;
  const DocCharRecord& head = Frame(0, 0, 1);
  ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), 1);
  const std::vector<DrawnParagraph>& lines = Doubles().paragraphs;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].last, 2);
  EXPECT_EQ(lines[1].first, 3);
  EXPECT_EQ(lines[1].last, 7);
  EXPECT_EQ(lines[2].last, 9);
  for (const DrawnParagraph& l : lines) EXPECT_EQ(l.finalLine, 0);
  EXPECT_DOUBLE_EQ(lines[1].penY, lines[0].penY + 30);
}

TEST_F(DocTextFrameTest, FixedFramesBreakAtTheLastOpportunity) {
  MakeStory(u"aa bb cc", 30);
  story.chars[2].kind = kDocCharBreakOpportunity;
  story.chars[5].kind = kDocCharBreakOpportunity;
  const DocCharRecord& head = Frame(1440, 0, 1);  // 150 px
  ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), 1);
  const std::vector<DrawnParagraph>& lines = Doubles().paragraphs;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].first, 0);
  EXPECT_EQ(lines[0].last, 2);
  EXPECT_EQ(lines[1].first, 3);
  EXPECT_EQ(lines[1].last, 7);
  EXPECT_EQ(lines[0].finalLine, 1);
  // A word wider than the frame still makes progress, a character a line.
  MakeStory(u"wwwwww", 100);
  Doubles().Reset();
  const DocCharRecord& narrow = Frame(1440, 0, 1);
  ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &narrow, 0, 0), 1);
  EXPECT_EQ(Doubles().paragraphs.size(), 6u);
}

TEST_F(DocTextFrameTest, ThePenComesBackAndMovesBelowTheFrame) {
  MakeStory(u"frame", 10);
  ctx.penY = 40;
  ctx.currentX = 12;
  ctx.lineXOffset = 3;
  DocCharRecord& head = Frame(1440, 0, 1);
  head.extra->frame.height = 480;
  head.extra->frame.dyaFromText = 240;
  ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 1), 1);
  EXPECT_DOUBLE_EQ(ctx.penY, 40 + 720 / 9.6);
  EXPECT_DOUBLE_EQ(ctx.currentX, 15);
  EXPECT_DOUBLE_EQ(ctx.defaultWrapWidth, 1000);
  ctx.penY = 40;
  head.extra->frame.wrap = 2;
  ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 1), 1);
  EXPECT_DOUBLE_EQ(ctx.penY, 40);
}

TEST_F(DocTextFrameTest, AnAutomaticFrameOfAPageFieldShowsThePage) {
  MakeStory(u"\x13 PAGE \x14" u"1\x15", 10);
  DocStory_CharExtra(&story, 0)->fieldType = kDocFieldPage;
  section.restartNumbering = 1;
  section.startNumber = 4;
  ctx.pageNumber = 3;
  const DocCharRecord& head = Frame(0, 0, 1);
  ASSERT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), 1);
  EXPECT_EQ(AllText(), "6");
  EXPECT_TRUE(Doubles().paragraphs.empty());
}

TEST_F(DocTextFrameTest, BadRangesAndFailuresAreReturned) {
  MakeStory(u"frame", 10);
  DocCharRecord& head = Frame(1440, 0, 1);
  head.extra->frameLast = 9;
  EXPECT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), -13);
  head.extra->frameLast = 4;
  Doubles().paragraphStatus = -9;
  EXPECT_EQ(DocText_DrawFrame(&ctx, &target, &story, &head, 0, 0), -9);
  EXPECT_EQ(DocText_DrawFrame(&ctx, &target, &story, nullptr, 0, 0), -814);
}

}  // namespace
