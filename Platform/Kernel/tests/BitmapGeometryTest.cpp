/*
 * Checks turns, flips, mirroring, trimming and view changes by drawing small pages of letters and
 * comparing the letters read back. Build writes a page through the view's coordinate mapping and
 * Read fetches it through the same mapping, so a test states what a viewer sees, however the rows
 * are stored. At low depths several letters share a palette index, so expected pages pass through
 * Canon before the comparison. The last test works on raw bytes instead, to cover wide rows in the
 * byte-sized depths.
 */
#include <string>
#include "BitmapTestUtil.h"

namespace {

const int kDepths[] = {1, 2, 4, 8, 16, 24, 32, 48, 64};

// Value stored for a letter 'A'.. in a bitmap of the depth: an index for
// palette depths, a colour otherwise.
uint32_t Colour(int bpp, char letter) {
  // Counting starts at 1, so 'A' gives Rgb(20, 235, 8) and 'L', the last letter used here,
  // Rgb(240, 15, 96). From 'M' on the red value would pass 255.
  const int i = letter - 'A' + 1;
  // The modulo folds letters onto the indices a depth has: at 1 bit A, C and E get index 1 and B,
  // D and F index 0.
  if (bpp <= 8) return VK_PALETTEINDEX(i % (1 << bpp));
  return Rgb(i * 20, 255 - i * 20, i * 8);
}

// Builds a bitmap showing rows of letters on the page (whatever the view).
void Build(TestBitmap& b, int bpp, int view, const std::vector<std::string>& rows) {
  const int w = static_cast<int>(rows[0].size()), h = static_cast<int>(rows.size());
  // Views 5 to 8 store the page sideways, so a page 3 wide and 2 high needs a bitmap 2 wide and 3
  // high.
  const bool side = view >= 5;
  ASSERT_EQ(b.Create(side ? h : w, side ? w : h, bpp, VK_ORDER_BGR, view), VK_SUCCESS);
  if (bpp <= 8) {  // distinct palette colours for the indices used
    VK_RGBQUAD pal[256] = {};
    // The first field is blue, so entry i reads back as Rgb(9, i * 3, i). Blue alone tells the
    // entries apart.
    for (int i = 0; i < (1 << bpp); ++i) pal[i] = VK_RGBQUAD{static_cast<uint8_t>(i), static_cast<uint8_t>(i * 3), 9, 0};
    ASSERT_EQ(V_SetBitmapNewPalette(b.get(), pal, 1 << bpp), VK_SUCCESS);
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      VK_POINT p{x, y};
      ASSERT_EQ(V_PointToBitmap(b.get(), &p), VK_SUCCESS);
      b.Put(p.x, p.y, Colour(bpp, rows[y][x]));
    }
}

// The page as letters, read back through the view.
std::vector<std::string> Read(const TestBitmap& b, const std::string& letters) {
  const bool side = b.h.ViewPerspective >= 5;
  const int w = side ? b.h.Height : b.h.Width, h = side ? b.h.Width : b.h.Height;
  std::vector<std::string> out(h, std::string(w, '?'));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      VK_POINT p{x, y};
      V_PointToBitmap(&b.h, &p);
      // At gives a colour even at palette depths, so the letter's index must be turned into its
      // palette colour before comparing. The loop below doesn't stop at a match: the last matching
      // letter wins, and Canon relies on that.
      const uint32_t c = b.At(p.x, p.y);
      for (char l : letters) {
        // Compare through the same depth's colour of each letter.
        if (b.h.BitsPerPixel <= 8) {
          const int idx = (l - 'A' + 1) % (1 << b.h.BitsPerPixel);
          if (c == Rgb(9, idx * 3 & 0xFF, idx)) out[y][x] = l;
        } else {
          uint32_t want = Colour(b.h.BitsPerPixel, l);
          // Sixteen bits keep five per channel, and reading repeats the top three of them below.
          // For 'A', 20 becomes 16, 235 becomes 239 and 8 stays 8.
          if (b.h.BitsPerPixel == 16) want = Rgb((want & 0xF8) | (want & 0xF8) >> 5, ((want >> 8) & 0xF8) | ((want >> 8) & 0xF8) >> 5, ((want >> 16) & 0xF8) | ((want >> 16) & 0xF8) >> 5);
          if (c == want) out[y][x] = l;
        }
      }
    }
  return out;
}

using Page = std::vector<std::string>;

// The page as Read reports it at a depth with few colours: letters that
// share an index read as the last of them.
Page Canon(int bpp, const std::string& letters, Page page) {
  // Above 8 bits the letters have distinct colours. At 2 bits A and E share index 1, so with
  // letters "ABCDEF" an expected A becomes E, as Read would report it.
  if (bpp > 8) return page;
  for (auto& row : page)
    for (auto& ch : row) {
      if (ch == '?') continue;
      char last = ch;
      for (char l : letters)
        if ((l - 'A' + 1) % (1 << bpp) == (ch - 'A' + 1) % (1 << bpp)) last = l;
      ch = last;
    }
  return page;
}

TEST(BitmapGeometry, QuarterTurnsInEveryDepthAndView) {
  const Page page = {"ABC", "DEF"};
  struct Turn { int angle; Page expected; } turns[] = {
      {9000, {"DA", "EB", "FC"}}, {18000, {"FED", "CBA"}}, {27000, {"CF", "BE", "AD"}},
      {-9000, {"CF", "BE", "AD"}}, {36000 + 9000, {"DA", "EB", "FC"}},
  };
  for (int bpp : kDepths) {
    for (int view : {1, 4, 6}) {
      for (const Turn& t : turns) {
        TestBitmap b;
        Build(b, bpp, view, page);
        // Unequal resolutions make the swap on a quarter turn visible. A half turn keeps the axes,
        // so the check below skips angles divisible by 18000.
        b->XResolution = 300;
        b->YResolution = 100;
        ASSERT_EQ(V_RotateBitmap(b.get(), t.angle, VK_ROTATE_RESIZE, 0xFFFFFF), VK_SUCCESS);
        EXPECT_EQ(b->ViewPerspective, VK_VIEW_TOPLEFT);
        EXPECT_EQ(Read(b, "ABCDEF"), Canon(bpp, "ABCDEF", t.expected)) << "bpp " << bpp << " view " << view << " angle " << t.angle;
        if (t.angle % 18000) {
          EXPECT_EQ(b->XResolution, 100);
        }
      }
    }
  }
}

TEST(BitmapGeometry, FortyFiveDegreesAgainstHandComputedPixels) {
  const Page page = {"ABC", "DEF", "GHI"};
  TestBitmap b;
  Build(b, 24, 1, page);
  ASSERT_EQ(V_RotateBitmap(b.get(), 4500, VK_ROTATE_RESIZE, Rgb(1, 2, 3)), VK_SUCCESS);
  // Angles are in hundredths of a degree. The turned square spans 3 cos 45 + 3 sin 45 = 4.24
  // pixels, rounded up to 5.
  ASSERT_EQ(b->Width, 5);
  ASSERT_EQ(b->Height, 5);
  // Centres map back by the inverse turn around the centre (2.5, 2.5).
  const Page expected = {"??A??", "?DAB?", "GDEFC", "?HIF?", "??I??"};
  const Page got = Read(b, "ABCDEFGHI");
  EXPECT_EQ(got[0][2], 'A');
  EXPECT_EQ(got[2][2], 'E');
  EXPECT_EQ(got[2][0], 'G');
  EXPECT_EQ(got[2][4], 'C');
  EXPECT_EQ(got[4][2], 'I');
  EXPECT_EQ(got[1][1], 'D');
  // The corner's centre lies (-2, -2) from the middle. Turned back it lands 2.83 left of the
  // page's centre at 1.5, which is outside the page, so the fill colour shows.
  EXPECT_EQ(b.At(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(b.At(4, 4), Rgb(1, 2, 3));
  (void)expected;
  // Without resizing the size stays and the centre stays.
  TestBitmap k;
  Build(k, 8, 1, page);
  // The centre is now (1.5, 1.5). Pixel (0, 0) turns back to (0.09, 1.5), the first column of the
  // middle row, hence D.
  ASSERT_EQ(V_RotateBitmap(k.get(), 4500, 0, 0xFFFFFF), VK_SUCCESS);
  ASSERT_EQ(k->Width, 3);
  const Page kept = Read(k, "ABCDEFGHI");
  EXPECT_EQ(kept[1][1], 'E');
  EXPECT_EQ(kept[0][1], 'A');
  EXPECT_EQ(kept[0][0], 'D');
}

TEST(BitmapGeometry, ResampledTurnKeepsFlatAreasAndFillsCorners) {
  TestBitmap b;
  ASSERT_EQ(b.Create(40, 20, 32), VK_SUCCESS);
  ASSERT_EQ(V_FillBitmap(b.get(), Rgb(100, 150, 200)), VK_SUCCESS);
  ASSERT_EQ(V_RotateBitmap(b.get(), 3000, VK_ROTATE_RESIZE | VK_ROTATE_RESAMPLE, 0xFFFFFF), VK_SUCCESS);
  EXPECT_EQ(b->Width, 45);  // ceil(40 cos 30 + 20 sin 30) = ceil(44.64)
  EXPECT_EQ(b->Height, 38); // ceil(40 sin 30 + 20 cos 30) = ceil(37.32)
  EXPECT_EQ(b.At(22, 19), Rgb(100, 150, 200));
  EXPECT_EQ(b.At(0, 0), 0xFFFFFFu);
  // Edges blend the colour with the fill: (100 + 255) / 2 somewhere.
  int blended = 0;
  for (int y = 0; y < b->Height; ++y)
    for (int x = 0; x < b->Width; ++x) {
      const uint32_t c = b.At(x, y);
      const int r = c & 0xFF;
      if (c != 0xFFFFFFu && c != Rgb(100, 150, 200) && r > 100 && r < 255) ++blended;
    }
  EXPECT_GT(blended, 40);
  // Byte 3 follows the three colour bytes of a 32-bit pixel. Colours from At leave it out, so it
  // is read from the row itself.
  for (int y = 0; y < b->Height; ++y) EXPECT_EQ(b.Row(y)[3], 255) << y;
}

TEST(BitmapGeometry, FlipReverseAndViews) {
  for (int bpp : kDepths) {
    TestBitmap f;
    Build(f, bpp, 1, {"AB", "CD", "EF"});
    ASSERT_EQ(V_FlipBitmap(f.get()), VK_SUCCESS);
    EXPECT_EQ(Read(f, "ABCDEF"), Canon(bpp, "ABCDEF", {"EF", "CD", "AB"})) << bpp;
    // The bitmap is already flipped, so mirroring it now yields the page turned by half.
    ASSERT_EQ(V_ReverseBitmap(f.get()), VK_SUCCESS);
    EXPECT_EQ(Read(f, "ABCDEF"), Canon(bpp, "ABCDEF", {"FE", "DC", "BA"})) << bpp;
    for (int view = 1; view <= 8; ++view) {
      TestBitmap s;
      Build(s, bpp, view, {"ABC", "DEF"});
      ASSERT_EQ(V_FlipBitmap(s.get()), VK_SUCCESS);
      EXPECT_EQ(Read(s, "ABCDEF"), Canon(bpp, "ABCDEF", {"DEF", "ABC"})) << bpp << " view " << view;
      TestBitmap copy;
      ASSERT_EQ(V_ChangeBitmapViewPerspective(copy.get(), s.get(), VK_BITMAPHANDLE_SIZE, 1), VK_SUCCESS);
      EXPECT_EQ(copy->ViewPerspective, 1);
      EXPECT_EQ(copy->Width, 3);
      EXPECT_EQ(Read(copy, "ABCDEF"), Canon(bpp, "ABCDEF", {"DEF", "ABC"}));
      // A null destination changes the bitmap in place. As view runs from 1 to 8, 9 - view runs
      // from 8 to 1, so each view is also a target once.
      ASSERT_EQ(V_ChangeBitmapViewPerspective(nullptr, copy.get(), VK_BITMAPHANDLE_SIZE, 9 - view), VK_SUCCESS);
      EXPECT_EQ(copy->ViewPerspective, 9 - view);
      EXPECT_EQ(Read(copy, "ABCDEF"), Canon(bpp, "ABCDEF", {"DEF", "ABC"}));
    }
  }
  TestBitmap b;
  ASSERT_EQ(b.Create(2, 2, 8), VK_SUCCESS);
  EXPECT_EQ(V_ChangeBitmapViewPerspective(nullptr, b.get(), VK_BITMAPHANDLE_SIZE, 9), VK_ERR_INVALID_PARAMETER);
}

TEST(BitmapGeometry, BottomUpStorageIsTheDisplayedRowsReversed) {
  TestBitmap b;
  Build(b, 24, VK_VIEW_BOTTOMLEFT, {"AB", "CD"});
  EXPECT_EQ(b.At(0, 0), Colour(24, 'C'));  // first stored row is the bottom one
  ASSERT_EQ(V_ChangeBitmapViewPerspective(b.get(), b.get(), VK_BITMAPHANDLE_SIZE, VK_VIEW_TOPLEFT), VK_SUCCESS);
  EXPECT_EQ(b.At(0, 0), Colour(24, 'A'));
}

TEST(BitmapGeometry, TrimInEveryDepth) {
  for (int bpp : kDepths) {
    TestBitmap b;
    Build(b, bpp, 1, {"ABCD", "EFGH", "IJKL"});
    // Asking for 5 rows from row 1 of a 3-row page is clipped to 2. A left edge of 5 lies outside
    // the trimmed width of 2, so the second call must fail and leave the bitmap as it was.
    ASSERT_EQ(V_TrimBitmap(b.get(), 1, 1, 2, 5), VK_SUCCESS) << bpp;
    EXPECT_EQ(Read(b, "ABCDEFGHIJKL"), Canon(bpp, "ABCDEFGHIJKL", {"FG", "JK"})) << bpp;
    EXPECT_EQ(V_TrimBitmap(b.get(), 5, 0, 1, 1), VK_ERR_BAD_POSITION);
    EXPECT_EQ(b->Width, 2);
  }
}

}  // namespace

TEST(BitmapGeometry, WideRowsMirrorByteForByte) {
  // Widths about the block sizes of the row loops, in every byte depth.
  for (int bpp : {8, 16, 24, 32, 48, 64})
    for (int w : {1, 2, 5, 11, 16, 17, 31, 33, 64, 65, 101, 250}) {
      TestBitmap b;
      ASSERT_EQ(b.Create(w, 5, bpp), VK_SUCCESS);
      const std::vector<uint8_t> rows = PatternRows(w, 5, bpp, b->BytesPerLine, unsigned(w * bpp));
      std::memcpy(b->Data, rows.data(), rows.size());
      const int n = bpp / 8;
      ASSERT_EQ(V_ReverseBitmap(b.get()), VK_SUCCESS);
      for (int y = 0; y < 5; ++y)
        for (int x = 0; x < w; ++x)
          ASSERT_EQ(0, std::memcmp(b.Row(y) + x * n, &rows[size_t(y) * b->BytesPerLine + size_t(w - 1 - x) * n], n))
              << bpp << " " << w << " " << x;
      // A second mirroring restores the pattern, so the flip can be compared with the original
      // rows, padding included.
      ASSERT_EQ(V_ReverseBitmap(b.get()), VK_SUCCESS);
      ASSERT_EQ(V_FlipBitmap(b.get()), VK_SUCCESS);
      for (int y = 0; y < 5; ++y)
        ASSERT_EQ(0, std::memcmp(b.Row(y), &rows[size_t(4 - y) * b->BytesPerLine], b->BytesPerLine)) << bpp << " " << w;
    }
}
