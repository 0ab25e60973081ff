// Border sides in every word-processing style, recorded line by line, and
// the small shared operations: sub-text, byte-buffer insertion, the hook
// through which the cell-border drawer reaches the styled sides.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DrawBorderSide.h"
#include "DrawObjsText.h"
#include "GraphicsTable.h"
#include "LineRecordingEngine.h"
#include "vkexport.h"
#include "vkkrn_memory.h"

namespace {

// Puts a recording engine around a real one for a single drawing. Each check makes its own holder,
// so the recorded lines start empty and pens and brushes are counted per drawing.
struct BorderEngineHolder {
  vkdrw::Engine* inner = nullptr;
  LineRecordingEngine* engine = nullptr;
  BorderEngineHolder() {
    // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(V_Drw_Create(1, &inner), 1);
    engine = new LineRecordingEngine(inner);
  }
  ~BorderEngineHolder() {
    EXPECT_EQ(engine->made, engine->disposed);  // every pen and brush released
    // The recorder was built on the inner engine, so it goes first.
    delete engine;
    V_Drw_Destroy(inner);
  }
};

// One expected drawing. The arrays have room for three lines, and only the first `lines` entries
// are compared.
struct StyleCase {
  int32_t style;
  int lines;
  double widths[3];   // in units of W, in drawing order
  double offsets[3];  // centre offsets from the side, in units of W (orientation 0, horizontal)
  uint32_t colours[3];  // 0xRRGGBB; 1 = the border colour
};

constexpr uint32_t kC = 1;

TEST(DrawBorderSide, EveryStyleAlongBothSides) {
  // A width of 10 keeps the fractions apart. For the thin-thick style with a small gap the first
  // line is 0.7 * 10 = 7 wide at -3.5 and the second 2.2 wide at 3.5; on the horizontal side at y
  // = 50 that means y = 46.5 and 53.5.
  const double W = 10;
  const StyleCase cases[] = {
      {kBorderSingle, 1, {1}, {0}, {kC}},
      {kBorderDotted, 1, {1}, {0}, {kC}},
      {kBorderDouble, 2, {1, 1}, {-1, 1}, {kC, kC}},
      {kBorderThinThickSmallGap, 2, {0.7, 0.22}, {-0.35, 0.35}, {kC, kC}},
      {kBorderThickThinSmallGap, 2, {0.22, 0.7}, {-0.35, 0.35}, {kC, kC}},
      {kBorderThinThickMediumGap, 2, {0.7, 0.3}, {-0.45, 0.45}, {kC, kC}},
      {kBorderThickThinMediumGap, 2, {0.3, 0.7}, {-0.45, 0.45}, {kC, kC}},
      {kBorderThinThickLargeGap, 2, {0.45, 0.15}, {-0.55, 0.55}, {kC, kC}},
      {kBorderThickThinLargeGap, 2, {0.15, 0.45}, {-0.55, 0.55}, {kC, kC}},
      {kBorderTriple, 3, {1, 1, 1}, {0, -2, 2}, {kC, kC, kC}},
      {kBorderThinThickThinSmallGap, 3, {0.8, 0.18, 0.18}, {0, -0.8, 0.8}, {kC, kC, kC}},
      {kBorderThinThickThinMediumGap, 3, {0.75, 0.3, 0.3}, {0, -0.85, 0.85}, {kC, kC, kC}},
      {kBorderThinThickThinLargeGap, 3, {0.35, 0.1, 0.1}, {0, -0.9, 0.9}, {kC, kC, kC}},
      {kBorderThreeDEmboss, 3, {0.667, 1.0 / 3, 1.0 / 3}, {0, -0.5, 0.5}, {0x808080, 0xC0C0C0, 0}},
      {kBorderThreeDEngrave, 3, {0.667, 1.0 / 3, 1.0 / 3}, {0, -0.5, 0.5}, {0x808080, 0, 0xC0C0C0}},
      {kBorderOutset, 2, {1, 1}, {-0.3, 0.3}, {kC, 0xA0A0A0}},
      {kBorderInset, 2, {1, 1}, {-0.3, 0.3}, {0xA0A0A0, kC}},
  };
  for (const StyleCase& c : cases) {
    // Along a horizontal side the lines are offset in y along the normal
    // (0, 1); along a vertical one in x along (-1, 0), to the same values.
    for (const bool vertical : {false, true}) {
      BorderEngineHolder h;
      // The colour has red in its lowest byte, so 0x00332211 is recorded as 0x112233. The 3 near
      // the end is the spacing, without which the outset and inset styles draw one line instead of
      // two.
      const DrawBorderLook look{c.style, int32_t(W), 0x00332211u, 0, 1, 1, 3, 0};
      const int32_t drawn = vertical ? DrawObjs_DrawBorderSide(h.engine, 0, 70, 0, 70, 200, look)
                                     : DrawObjs_DrawBorderSide(h.engine, 0, 0, 50, 200, 50, look);
      EXPECT_EQ(drawn, 1) << c.style;
      ASSERT_EQ(int(h.engine->lines.size()), c.lines) << c.style;
      for (int i = 0; i < c.lines; ++i) {
        const LineRecordingEngine::Line& l = h.engine->lines[size_t(i)];
        // Takes the side's own position off, x = 70 or y = 50, so both directions can be compared
        // with one table of offsets.
        const double across = vertical ? l.x1 - 70 : l.y1 - 50;
        const double along1 = vertical ? l.y1 : l.x1, along2 = vertical ? l.y2 : l.x2;
        EXPECT_NEAR(l.width, c.widths[i] * W, 1e-9) << c.style << " line " << i << " " << vertical;
        EXPECT_NEAR(across, c.offsets[i] * W, 1e-9) << c.style << " line " << i << " " << vertical;
        // Both ends have the same distance from the side, so the line runs parallel to it.
        EXPECT_DOUBLE_EQ(vertical ? l.x1 : l.y1, vertical ? l.x2 : l.y2);
        EXPECT_EQ(l.rgb, c.colours[i] == kC ? 0x112233u : c.colours[i]) << c.style << " line " << i;
        // In styles of three lines the first one drawn is the centre line, and its ends are not
        // compared here. The outer pair, and every line of the simpler styles, must span the side
        // exactly.
        if (i > 0 || c.lines < 3) {
          EXPECT_DOUBLE_EQ(along1, 0) << c.style;  // no joins asked: no extensions
          EXPECT_DOUBLE_EQ(along2, 200) << c.style;
        }
      }
    }
  }
}

TEST(DrawBorderSide, DoubleVerticalJoinedAndOrientation) {
  BorderEngineHolder h;
  // With w = 4 each line's centre lies h = 4 from the side, at x = 26 and x = 34. An extension of
  // 0.5 * 4 - 4 = -2 shortens the line at both ends, from 0..100 to 2..98.
  const DrawBorderLook look{kBorderDouble, 4, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(DrawObjs_DrawBorderSide(h.engine, 1, 30, 0, 30, 100, look), 1);
  ASSERT_EQ(h.engine->lines.size(), 2u);
  const auto& a = h.engine->lines[0];
  const auto& b = h.engine->lines[1];
  EXPECT_DOUBLE_EQ(std::fabs(a.x1 - b.x1), 8);  // 2 W apart, centre to centre
  // Vertical, orientation 1: the first line at +h along the normal (-1, 0).
  EXPECT_DOUBLE_EQ(a.x1, 26);
  // Joined ends extend by 0.5 w - h = -2 (inner) for both lines here.
  EXPECT_DOUBLE_EQ(a.y1, 2);
  EXPECT_DOUBLE_EQ(a.y2, 98);
  BorderEngineHolder outer;
  // Differs from the look above only in the fourth value, which turns the second line into the
  // outer one: it now grows by 2 + 4 = 6 and starts at -6.
  const DrawBorderLook outerSpec{kBorderDouble, 4, 0, 1, 0, 0, 0, 0};
  ASSERT_EQ(DrawObjs_DrawBorderSide(outer.engine, 1, 30, 0, 30, 100, outerSpec), 1);
  EXPECT_DOUBLE_EQ(outer.engine->lines[1].y1, -6);  // outer line: 0.5 w + h
}

TEST(DrawBorderSide, WavesHatchesAndPlainFallbacks) {
  {
    BorderEngineHolder h;
    const DrawBorderLook look{kBorderWave, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(DrawObjs_DrawBorderSide(h.engine, 0, 0, 10, 30000, 10, look), 1);
    const auto& lines = h.engine->lines;
    // The zig-zag stops after 498 steps, here at 2988, or 6 for each step. One straight line
    // covers the rest up to 30000, so a very long side does not produce an unbounded number of
    // lines.
    ASSERT_EQ(lines.size(), 499u);  // 498 zig-zag steps and the straight rest
    EXPECT_NEAR(lines[497].x2, 2988, 1e-6);
    EXPECT_DOUBLE_EQ(lines.back().x2, 30000);
    EXPECT_NEAR(lines[0].y2 - 10, 2.5, 1e-9);  // first move halved: straddles the side
    EXPECT_NEAR(lines[1].y2 - 10, -2.5, 1e-9);
    EXPECT_NEAR(lines[0].width, 0.25, 1e-12);
  }
  {
    BorderEngineHolder h;
    // With this kind the wave arrives as whole polylines, one for each of the two waves, and not
    // as single lines. They start 2.5 to either side of y = 10.
    h.engine->kind = 10;
    const DrawBorderLook look{kBorderDoubleWave, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(DrawObjs_DrawBorderSide(h.engine, 0, 0, 10, 60, 10, look), 1);
    ASSERT_EQ(h.engine->polylines.size(), 2u);
    EXPECT_NEAR(h.engine->polylines[0].front().y, 12.5, 1e-9);
    EXPECT_NEAR(h.engine->polylines[1].front().y, 7.5, 1e-9);
  }
  {
    BorderEngineHolder h;
    const DrawBorderLook look{kBorderDashDotStroked, 6, 0x0000FF, 0, 0, 0, 0, 0};
    ASSERT_EQ(DrawObjs_DrawBorderSide(h.engine, 0, 10, 0, 10, 80, look), 1);
    ASSERT_EQ(h.engine->rects.size(), 1u);
    const auto& r = h.engine->rects[0];
    // The rectangle is centred on the side: 10 - 6 / 2 = 7, with the border width as its width and
    // the side's length as its height.
    EXPECT_DOUBLE_EQ(r.x, 7);
    EXPECT_DOUBLE_EQ(r.width, 6);
    EXPECT_DOUBLE_EQ(r.height, 80);
    EXPECT_EQ(r.hatch, 2);
    // A side given from right to left must still give a rectangle of positive thickness: y = 5 - 3
    // = 2, height 6.
    BorderEngineHolder backwards;
    ASSERT_EQ(DrawObjs_DrawBorderSide(backwards.engine, 0, 80, 5, 0, 5, look), 1);
    EXPECT_DOUBLE_EQ(backwards.engine->rects[0].y, 2);
    EXPECT_DOUBLE_EQ(backwards.engine->rects[0].height, 6);
  }
  for (int32_t style : {kBorderOutset, kBorderInset}) {
    BorderEngineHolder h;
    const DrawBorderLook look{style, 3, 0, 0, 0, 0, 0, 0};  // no spacing: one plain line
    ASSERT_EQ(DrawObjs_DrawBorderSide(h.engine, 0, 0, 0, 50, 0, look), 1);
    EXPECT_EQ(h.engine->lines.size(), 1u);
  }
  {
    BorderEngineHolder h;
    // The same kind that turned waves into polylines makes the hatched style fall back to one
    // plain line, with no rectangle.
    h.engine->kind = 10;
    const DrawBorderLook look{kBorderDashDotStroked, 3, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(DrawObjs_DrawBorderSide(h.engine, 0, 0, 0, 50, 0, look), 1);
    EXPECT_EQ(h.engine->lines.size(), 1u);
    EXPECT_TRUE(h.engine->rects.empty());
  }
  EXPECT_EQ(DrawObjs_DrawBorderSide(nullptr, 0, 0, 0, 1, 1, DrawBorderLook{}), -13);
}

// The hook is shared state outside the engine. The first half needs it unset, the second half
// installs the drawer, and the order of the two cannot be changed.
TEST(DrawBorderSide, CellBordersReachTheStyledDrawerThroughTheHook) {
  GraphicsCellProperties p{};
  p.x = 10;
  p.y = 20;
  p.width = 100;
  p.height = 40;
  // Only two sides are present, so two lines are expected without the hook and, as the style is
  // double, four with it.
  for (int side : {kCellBorderTop, kCellBorderRight}) {
    p.borders[side].present = 1;
    p.borders[side].dashStyle = kBorderDouble;
    p.borders[side].width = 2;
    p.borders[side].endDiffers = 1;
    p.borders[side].startDiffers = 1;
  }
  const GraphicsTableGeometry table{};
  {
    BorderEngineHolder h;
    ASSERT_EQ(GraphicsCell_DrawBorders(h.engine, table, GraphicsRowGeometry{}, p), 1);
    EXPECT_EQ(h.engine->With("line ").size(), 2u);  // the spreadsheet build: one line a side
    EXPECT_TRUE(h.engine->lines.empty());
  }
  DrawObjs_UseBorderSideDrawer();
  {
    BorderEngineHolder h;
    ASSERT_EQ(GraphicsCell_DrawBorders(h.engine, table, GraphicsRowGeometry{}, p), 1);
    // The top side lies at y = 20 and the right one at x = 10 + 100 = 110. Each line is centred 2
    // away from its side, which gives 18 and 22, then 108 and 112.
    ASSERT_EQ(h.engine->lines.size(), 4u);
    EXPECT_DOUBLE_EQ(h.engine->lines[0].y1, 18);  // top, orientation 1: first line outside
    EXPECT_DOUBLE_EQ(h.engine->lines[1].y1, 22);
    EXPECT_DOUBLE_EQ(h.engine->lines[2].x1, 108);  // right, vertical: first line at +h on (-1, 0)
    EXPECT_DOUBLE_EQ(h.engine->lines[3].x1, 112);
  }
  // Takes the drawer out again, so tests that run later in this process find the plain drawing.
  GraphicsCell_SetBorderSideDrawer(nullptr);
}

TEST(DrawBorderSide, SubTextFollowsTheSourceEnd) {
  DrawObjsText source{nullptr, -1};
  ASSERT_EQ(source.SetText("abcdef"), 1);
  DrawObjsText* sub = nullptr;
  // The result holds the characters strictly between the two positions. Nothing lies between 2 and
  // 3, so the call succeeds and leaves the output null; 0 and 5 give the characters at 1 to 4.
  EXPECT_EQ(DrawObjs_SubText(nullptr, &source, 2, 3, &sub), 1);
  EXPECT_EQ(sub, nullptr);
  EXPECT_EQ(DrawObjs_SubText(nullptr, &source, 0, 5, &sub), 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(sub->text, "bcde");
  // Past the source's end the count stops at its last character.
  EXPECT_EQ(DrawObjs_SubText(nullptr, &source, 0, 9, &sub), 1);
  ASSERT_NE(sub, nullptr);
  EXPECT_STREQ(sub->text, "bcdef");
  DrawObjs_FreeTextObject(VK_SRC, sub);
  source.Clear();
}

// Grows one buffer from null through several insertions. Each call may replace the pointer and
// updates the size, so both are passed by address; the caller frees the buffer at the end.
TEST(DrawBorderSide, ByteBufferInsertion) {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  ASSERT_EQ(ByteBuffer_Insert(&data, &size, 0, "world", 5), 1);
  // Inserting at 0 moves the five bytes already there up by six.
  ASSERT_EQ(ByteBuffer_Insert(&data, &size, 0, "hello ", 6), 1);
  ASSERT_EQ(size, 11u);
  EXPECT_EQ(std::memcmp(data, "hello world", 11), 0);
  ASSERT_EQ(ByteBuffer_Insert(&data, &size, 5, nullptr, 2), 1);  // a zeroed gap
  EXPECT_EQ(std::memcmp(data, "hello\0\0 world", 13), 0);
  // The buffer holds 13 bytes at this point. Positions 13 to 15 are filled with zeros and the new
  // byte goes to 16, which makes the size 17.
  ASSERT_EQ(ByteBuffer_Insert(&data, &size, 16, "!", 1), 1);  // beyond the end
  EXPECT_EQ(size, 17u);
  EXPECT_EQ(data[14], 0);
  EXPECT_EQ(data[16], '!');
  EXPECT_EQ(ByteBuffer_Insert(nullptr, &size, 0, "x", 1), -814);
  EXPECT_EQ(ByteBuffer_Insert(&data, nullptr, 0, "x", 1), -814);
  // Position plus length would overflow 64 bits. The call is refused before anything changes, as
  // the size of 17 shows.
  EXPECT_EQ(ByteBuffer_Insert(&data, &size, UINT64_MAX, "x", 2), -1);
  EXPECT_EQ(size, 17u);
  V_LocalFree(data, VK_SRC);
}

}  // namespace
