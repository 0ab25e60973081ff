/*
 * Checks region algebra, hit tests, polygon filling, regions attached to bitmaps, and palettes.
 * Regions made directly are held in Rgn, which frees them through V_WinDeleteObject, while handles
 * obtained from a bitmap are deleted by hand after use. Picture turns a region into rows of '#'
 * and '.', so that expected shapes can be written out and compared pixel by pixel. Combining
 * writes into a region that already exists, which is why empty rectangles are created as targets.
 */
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include "BitmapTestUtil.h"
#include "vkregion.h"

namespace {

struct RgnDeleter {
  void operator()(VkRegion* r) const { V_WinDeleteObject(r); }
};
using Rgn = std::unique_ptr<VkRegion, RgnDeleter>;

// Right and bottom are exclusive: Rect(0, 0, 2, 2) covers the four pixels with x and y of 0 or 1.
Rgn Rect(int l, int t, int r, int b) { return Rgn(V_WinCreateRectRgn(l, t, r, b)); }

// Pixel set of a region inside a window, as a string of rows.
std::string Picture(HVKRGN r, int w, int h) {
  std::string s;
  for (int y = 0; y < h; ++y) {
    // Only pixels inside the w by h window are seen, so a region reaching past it looks the same
    // as one cut off there.
    for (int x = 0; x < w; ++x) s += PtInRegion(r, x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(Region, CombineWithWindowsSemantics) {
  // The operands are two 2 by 2 squares that share just pixel (1, 1). AND leaves that one pixel, a
  // simple region; OR leaves seven pixels that no single rectangle covers, hence complex; COPY
  // ignores the second operand.
  struct Case { int mode; int kind; const char* picture; } cases[] = {
      {VK_RGN_AND, VK_SIMPLEREGION, "....\n.#..\n....\n....\n"},
      {VK_RGN_OR, VK_COMPLEXREGION, "##..\n###.\n.##.\n....\n"},
      {VK_RGN_XOR, VK_COMPLEXREGION, "##..\n#.#.\n.##.\n....\n"},
      {VK_RGN_DIFF, VK_COMPLEXREGION, "##..\n#...\n....\n....\n"},
      {VK_RGN_COPY, VK_SIMPLEREGION, "##..\n##..\n....\n....\n"},
  };
  for (const Case& c : cases) {
    Rgn a = Rect(0, 0, 2, 2), b = Rect(1, 1, 3, 3), d = Rect(0, 0, 0, 0);
    EXPECT_EQ(V_WinCombineRgn(d.get(), a.get(), b.get(), c.mode), c.kind) << c.mode;
    EXPECT_EQ(Picture(d.get(), 4, 4), c.picture) << c.mode;
  }
  Rgn a = Rect(0, 0, 2, 2), b = Rect(5, 5, 6, 6);
  // The target is also the first source, so the result must not be written over input that is
  // still being read.
  EXPECT_EQ(V_WinCombineRgn(a.get(), a.get(), b.get(), VK_RGN_AND), VK_NULLREGION);
  EXPECT_EQ(V_WinCombineRgn(a.get(), a.get(), b.get(), 9), VK_RGN_ERROR);
  EXPECT_EQ(V_WinCombineRgn(nullptr, a.get(), b.get(), VK_RGN_OR), VK_RGN_ERROR);
}

TEST(Region, AlgebraIdentitiesAndCanonicalForm) {
  Rgn a = Rect(0, 0, 10, 10), b = Rect(5, 3, 15, 7), u = Rect(0, 0, 0, 0), x = Rect(0, 0, 0, 0),
      i = Rect(0, 0, 0, 0), t = Rect(0, 0, 0, 0);
  V_WinCombineRgn(u.get(), a.get(), b.get(), VK_RGN_OR);
  V_WinCombineRgn(i.get(), a.get(), b.get(), VK_RGN_AND);
  V_WinCombineRgn(x.get(), a.get(), b.get(), VK_RGN_XOR);
  // (A | B) - (A & B) == A ^ B
  V_WinCombineRgn(t.get(), u.get(), i.get(), VK_RGN_DIFF);
  // Equality needs one canonical form, as the two sides are built by different steps. By area, the
  // union has 120 pixels and the overlap 20, which leaves the 100 of the XOR.
  EXPECT_EQ(V_WinEqualRgn(t.get(), x.get()), 1);
  // A ^ A is empty; (A - B) | B == A | B
  V_WinCombineRgn(t.get(), a.get(), a.get(), VK_RGN_XOR);
  VK_RECT box;
  EXPECT_EQ(V_WinGetRgnBox(t.get(), &box), VK_NULLREGION);
  V_WinCombineRgn(t.get(), a.get(), b.get(), VK_RGN_DIFF);
  V_WinCombineRgn(t.get(), t.get(), b.get(), VK_RGN_OR);
  EXPECT_EQ(V_WinEqualRgn(t.get(), u.get()), 1);
  EXPECT_EQ(V_WinGetRgnBox(u.get(), &box), VK_COMPLEXREGION);
  EXPECT_EQ(box.right, 15);
  EXPECT_EQ(box.bottom, 10);
  // Two touching halves equal one rectangle.
  Rgn l = Rect(0, 0, 5, 4), r = Rect(5, 0, 9, 4), w = Rect(0, 0, 9, 4);
  // The halves meet at x = 5 without overlapping. They must be merged into one rectangle, or the
  // result would count as complex and differ from w.
  EXPECT_EQ(V_WinCombineRgn(l.get(), l.get(), r.get(), VK_RGN_OR), VK_SIMPLEREGION);
  EXPECT_EQ(V_WinEqualRgn(l.get(), w.get()), 1);
}

TEST(Region, RectsLinesOffsetAndHitTests) {
  Rgn a = Rect(0, 0, 4, 2), b = Rect(6, 0, 8, 3), d = Rect(0, 0, 0, 0);
  V_WinCombineRgn(d.get(), a.get(), b.get(), VK_RGN_OR);
  // With no buffer the call just returns the count. Rows 0 and 1 hold two rectangles side by side
  // and row 2 only the right one, so there are three, ordered from top to bottom.
  EXPECT_EQ(V_WinGetRgnRects(d.get(), nullptr, 0), 3);
  VK_RECT rects[3];
  ASSERT_EQ(V_WinGetRgnRects(d.get(), rects, 3), 3);
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[0].bottom, 2);
  EXPECT_EQ(rects[2].top, 2);
  EXPECT_EQ(rects[2].left, 6);
  // Lines are counted per row: two spans in each of rows 0 and 1 and one in row 2 make 5.
  EXPECT_EQ(V_WinGetRgnLines(d.get(), nullptr, 0), 5);
  ASSERT_EQ(V_WinOffsetRgn(d.get(), 10, 100), VK_COMPLEXREGION);
  EXPECT_EQ(PtInRegion(d.get(), 10, 100), 1);
  EXPECT_EQ(PtInRegion(d.get(), 14, 100), 0);
  EXPECT_EQ(PtInRegion(d.get(), 17, 102), 1);
  // After the offset the left part covers x 10 to 13 and the right part starts at 16. The first
  // rectangle touches pixel 13; the second covers only 14 and 15, which lie in the gap.
  const VK_RECT hit{13, 100, 15, 101}, miss{14, 100, 16, 101};
  EXPECT_EQ(RectInRegion(d.get(), &hit), 1);
  EXPECT_EQ(RectInRegion(d.get(), &miss), 0);
  EXPECT_EQ(PtInRegion(nullptr, 0, 0), 0);
}

TEST(Region, PolygonFillModes) {
  // A pentagram-like self-overlapping path: a square traced twice in the
  // same direction differs between even-odd and winding only inside.
  const VK_POINT star[] = {{0, 0}, {6, 0}, {6, 6}, {0, 6}, {0, 0}, {2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
  Rgn alt(V_WinCreatePolygonRgn(star, 10, VK_ALTERNATE));
  Rgn wind(V_WinCreatePolygonRgn(star, 10, VK_WINDING));
  ASSERT_TRUE(alt && wind);
  // Pixel (3, 3) lies inside both squares, so its winding number is 2: even and therefore outside
  // for the alternate mode, nonzero and therefore inside for winding. The link between the squares
  // is walked out and back, so it cancels.
  EXPECT_EQ(PtInRegion(alt.get(), 3, 3), 0);
  EXPECT_EQ(PtInRegion(wind.get(), 3, 3), 1);
  EXPECT_EQ(PtInRegion(alt.get(), 1, 1), 1);
  EXPECT_EQ(PtInRegion(wind.get(), 5, 5), 1);
  EXPECT_EQ(PtInRegion(wind.get(), 6, 5), 0);
  // A right triangle: pixel centres below the diagonal.
  const VK_POINT tri[] = {{0, 0}, {4, 4}, {0, 4}};
  Rgn t(V_WinCreatePolygonRgn(tri, 3, VK_ALTERNATE));
  // Pixels on the diagonal have their centre exactly on the edge and stay out, so row 0 is empty
  // and row 1 has one pixel.
  EXPECT_EQ(Picture(t.get(), 4, 4), "....\n#...\n##..\n###.\n");
  EXPECT_EQ(V_WinCreatePolygonRgn(tri, 3, 7), nullptr);
  EXPECT_EQ(V_WinCreatePolygonRgn(nullptr, 3, VK_ALTERNATE), nullptr);
  // Spans four billion rows, more than a signed 32-bit count can hold, and creation is refused.
  const VK_POINT tall[] = {{0, -2000000000}, {1, 2000000000}, {0, 2000000000}};
  EXPECT_EQ(V_WinCreatePolygonRgn(tall, 3, VK_ALTERNATE), nullptr);
}

TEST(Region, BitmapRegionModes) {
  TestBitmap b;
  ASSERT_EQ(b.Create(4, 4, 8), VK_SUCCESS);
  const VK_RECT r1{0, 0, 2, 2}, r2{1, 1, 3, 3}, outside{-5, -5, 1, 10};
  ASSERT_EQ(V_SetBitmapRgnRect(b.get(), &r1, VK_RGNM_SET), VK_SUCCESS);
  ASSERT_EQ(V_SetBitmapRgnRect(b.get(), &r2, VK_RGNM_XOR), VK_SUCCESS);
  HVKRGN copy = nullptr;
  ASSERT_EQ(V_GetBitmapRgnHandle(b.get(), &copy), VK_SUCCESS);
  EXPECT_EQ(Picture(copy, 4, 4), "##..\n#.#.\n.##.\n....\n");
  V_WinDeleteObject(copy);
  // The rectangle covers column 0 of the bitmap and much outside it. Its inverse is columns 1 to
  // 3, and the 5 by 5 picture shows that nothing beyond the bitmap is included.
  ASSERT_EQ(V_SetBitmapRgnRect(b.get(), &outside, VK_RGNM_SETNOT), VK_SUCCESS);
  ASSERT_EQ(V_GetBitmapRgnHandle(b.get(), &copy), VK_SUCCESS);
  EXPECT_EQ(Picture(copy, 5, 5), ".###.\n.###.\n.###.\n.###.\n.....\n");  // clipped to the bitmap
  V_WinDeleteObject(copy);
  EXPECT_EQ(V_SetBitmapRgnRect(b.get(), &r1, 7), VK_ERR_INVALID_PARAMETER);
  // Colour region: pixels of one colour, or all but one palette index.
  ASSERT_EQ(V_FillBitmap(b.get(), VK_PALETTEINDEX(0)), VK_SUCCESS);
  ASSERT_EQ(V_FreeBitmapRgn(b.get()), VK_SUCCESS);
  b.Put(1, 2, VK_PALETTEINDEX(9));
  b.Put(2, 2, VK_PALETTEINDEX(9));
  // The pixels were put by index but are selected by colour, so this relies on the bitmap's
  // palette giving index 9 the colour 9, 9, 9.
  ASSERT_EQ(V_SetBitmapRgnColor(b.get(), Rgb(9, 9, 9), VK_RGNM_SET), VK_SUCCESS);
  ASSERT_EQ(V_GetBitmapRgnHandle(b.get(), &copy), VK_SUCCESS);
  EXPECT_EQ(Picture(copy, 4, 4), "....\n....\n.##.\n....\n");
  V_WinDeleteObject(copy);
  // Selects everything except index 0, which leaves the same two pixels.
  ASSERT_EQ(V_SetBitmapRgnColor(b.get(), VK_PALETTEINDEX(0), VK_RGNM_SETNOT), VK_SUCCESS);
  ASSERT_EQ(V_GetBitmapRgnHandle(b.get(), &copy), VK_SUCCESS);
  EXPECT_EQ(Picture(copy, 4, 4), "....\n....\n.##.\n....\n");
  V_WinDeleteObject(copy);
  // Polygon and handle forms; copy between bitmaps.
  const VK_POINT tri[] = {{0, 0}, {4, 4}, {0, 4}};
  ASSERT_EQ(V_SetBitmapRgnPolygon(b.get(), tri, 3, VK_RGNM_SET), VK_SUCCESS);
  TestBitmap c;
  ASSERT_EQ(c.Create(4, 4, 8), VK_SUCCESS);
  ASSERT_EQ(V_CopyBitmapRgn(c.get(), b.get()), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(c.get(), VK_PALETTEINDEX(255)), VK_SUCCESS);
  // The copied triangle has no pixel in row 0 and one at the start of row 1, so the fill must skip
  // the first byte and reach the first byte of the next row.
  EXPECT_EQ(c->Data[0], 0);
  EXPECT_EQ(c->Data[c->BytesPerLine], 255);
  // A null handle is valid here and removes the region.
  EXPECT_EQ(V_SetBitmapRgnHandle(c.get(), nullptr), VK_SUCCESS);
  EXPECT_EQ(V_BitmapHasRgn(c.get()), 0);
  Rgn whole = Rect(-10, -10, 100, 100);
  // The test still owns and frees whole, so the bitmap must not take it over. The stored region is
  // clipped to the bitmap, which gives a box from 0 to 4.
  ASSERT_EQ(V_SetBitmapRgnHandle(c.get(), whole.get()), VK_SUCCESS);
  ASSERT_EQ(V_GetBitmapRgnHandle(c.get(), &copy), VK_SUCCESS);
  VK_RECT box;
  V_WinGetRgnBox(copy, &box);
  EXPECT_EQ(box.right, 4);
  EXPECT_EQ(box.left, 0);
  V_WinDeleteObject(copy);
}

TEST(Region, HugePolygonOnABitmapScansOnlyItsRows) {
  TestBitmap b;
  ASSERT_EQ(b.Create(4, 4, 8), VK_SUCCESS);
  // The diagonal of a huge triangle crosses the bitmap exactly as a small one.
  const VK_POINT tri[] = {{-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
  // Differences between these corners reach 4000000000, so the edge arithmetic needs more than 32
  // bits. Unlike the tall polygon above, this one is accepted because the bitmap bounds the rows.
  ASSERT_EQ(V_SetBitmapRgnPolygon(b.get(), tri, 3, VK_RGNM_SET), VK_SUCCESS);
  HVKRGN copy = nullptr;
  ASSERT_EQ(V_GetBitmapRgnHandle(b.get(), &copy), VK_SUCCESS);
  EXPECT_EQ(Picture(copy, 4, 4), "....\n#...\n##..\n###.\n");
  V_WinDeleteObject(copy);
  EXPECT_EQ(V_SetBitmapRgnPolygon(b.get(), tri, 2, VK_RGNM_SET), VK_ERR_INVALID_PARAMETER);
}

TEST(Palette, EntryOrdersOfBothFamilies) {
  // These entries list blue first, so the first is red 30, green 20, blue 10 and the second is
  // pure red.
  const VK_RGBQUAD q[3] = {{10, 20, 30, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
  HVKPALETTE p = V_CreatePalette(q, 3);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(V_GetPaletteSize(p), 3);
  VK_RGBQUAD back[3];
  EXPECT_EQ(V_GetPaletteEntries(p, 0, 3, back), 3);
  EXPECT_EQ(back[0].rgbBlue, 10);
  EXPECT_EQ(back[0].rgbRed, 30);
  VK_PALETTEENTRY pe[3];
  EXPECT_EQ(GetPaletteEntries(p, 0, 3, pe), 3u);
  EXPECT_EQ(pe[0].peRed, 30);
  EXPECT_EQ(pe[0].peBlue, 10);
  EXPECT_EQ(GetNearestPaletteIndex(p, VK_RGB(250, 0, 0)), 1);
  EXPECT_EQ(GetNearestPaletteIndex(p, VK_RGB(30, 20, 10)), 0);
  uint16_t count = 0;
  EXPECT_EQ(GetObject(p, 2, &count), 2);
  EXPECT_EQ(count, 3);
  const VK_PALETTEENTRY green{0, 255, 0, 0};
  // Five entries are requested from index 2 of a three-entry palette. Only one fits, so the single
  // source entry is enough and 1 is returned.
  EXPECT_EQ(SetPaletteEntries(p, 2, 5, &green), 1u);
  // Copied after the change, so the copy has green at index 2 as well.
  HVKPALETTE d = V_DupPalette(p);
  EXPECT_EQ(V_GetPaletteEntries(d, 2, 1, back), 1);
  EXPECT_EQ(back[0].rgbGreen, 255);
  EXPECT_EQ(back[0].rgbRed, 0);
  EXPECT_EQ(V_CreatePalette(q, 0), nullptr);
  EXPECT_EQ(V_CreatePalette(q, 257), nullptr);
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), -1);
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 2, 2), VK_SUCCESS);
  ASSERT_EQ(V_SetBitmapPalette(b.get(), d), VK_SUCCESS);
  // The untouched pixel has index 0 and therefore shows the first palette entry.
  EXPECT_EQ(b.At(0, 0), Rgb(30, 20, 10));
  EXPECT_EQ(V_WinDeleteObject(p), 1);
  EXPECT_EQ(V_WinDeleteObject(d), 1);
  EXPECT_EQ(V_WinDeleteObject(nullptr), 0);
}

}  // namespace
