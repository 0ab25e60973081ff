/*
 * Checks how rows and single pixels are read and written at the supported depths, in both channel
 * orders and through the views. Patterns written by row must come back byte for byte, and single
 * pixels must agree with colours decoded by hand from the stored bytes. Row calls return the
 * number of bytes moved or a negative error, so the tests check the return value together with the
 * contents.
 */
#include "BitmapTestUtil.h"

namespace {

const int kDepths[] = {1, 2, 4, 8, 16, 24, 32, 48, 64};

TEST(BitmapRows, RoundTripEveryDepthAndOrientation) {
  for (int bpp : kDepths) {
    for (int view : {VK_VIEW_TOPLEFT, VK_VIEW_BOTTOMLEFT}) {
      TestBitmap b;
      ASSERT_EQ(b.Create(13, 5, bpp, VK_ORDER_BGR, view), VK_SUCCESS);
      const int stride = b->BytesPerLine;
      const auto data = PatternRows(13, 5, bpp, stride, static_cast<unsigned>(bpp * 10 + view));
      // Row numbers count stored rows, so the same pattern must come back for both views. Success
      // is the byte count, not VK_SUCCESS.
      for (int y = 0; y < 5; ++y) ASSERT_EQ(V_PutBitmapRow(b.get(), data.data() + y * stride, y, stride), stride);
      std::vector<uint8_t> row(stride);
      for (int y = 0; y < 5; ++y) {
        ASSERT_EQ(V_GetBitmapRow(b.get(), row.data(), y, stride), stride);
        EXPECT_EQ(0, std::memcmp(row.data(), data.data() + y * stride, stride)) << bpp << " view " << view;
      }
      // Several rows at once when the size covers them; clipped at the end.
      std::vector<uint8_t> all(data.size() + 100);
      // The buffer has room for more than 5 rows, but from row 2 just 3 remain, so 3 * stride is
      // returned.
      EXPECT_EQ(V_GetBitmapRow(b.get(), all.data(), 2, static_cast<uint32_t>(all.size())), 3 * stride);
      EXPECT_EQ(0, std::memcmp(all.data(), data.data() + 2 * stride, 3 * stride));
      EXPECT_EQ(V_GetBitmapRow(b.get(), row.data(), 5, stride), VK_ERR_BAD_POSITION);
      EXPECT_EQ(V_GetBitmapRow(b.get(), row.data(), -1, stride), VK_ERR_BAD_POSITION);
    }
  }
}

TEST(BitmapRows, RowColStartsAtThePixel) {
  TestBitmap b;
  ASSERT_EQ(b.Create(20, 1, 1), VK_SUCCESS);
  const uint8_t bits[4] = {0xB3, 0x5A, 0xF0, 0};
  ASSERT_GT(V_PutBitmapRow(b.get(), bits, 0, 4), 0);
  uint8_t out[3] = {};
  // From pixel 3: bits 10110011 01011010 1111 -> 10011010 11010111 1
  EXPECT_EQ(V_GetBitmapRowCol(b.get(), out, 0, 3, 3), 3);
  EXPECT_EQ(out[0], 0x9A);
  EXPECT_EQ(out[1], 0xD7);
  EXPECT_EQ(out[2] & 0x80, 0x80);
  TestBitmap c;
  ASSERT_EQ(c.Create(5, 1, 24), VK_SUCCESS);
  const uint8_t px[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(V_PutBitmapRowCol(c.get(), px, 0, 3, 6), 6);
  uint8_t got[6] = {};
  // Pixel 3 of 5 leaves two pixels, 6 bytes, so a request for 100 is cut to 6. Column 5 is past
  // the row and gives an error instead of 0.
  EXPECT_EQ(V_GetBitmapRowCol(c.get(), got, 0, 3, 100), 6);
  EXPECT_EQ(0, std::memcmp(px, got, 6));
  EXPECT_EQ(V_GetBitmapRowCol(c.get(), got, 0, 5, 1), VK_ERR_BAD_POSITION);
}

TEST(BitmapRows, PixelColoursInEveryDepthAndOrder) {
  // Without a given palette, low depths use a grey ramp and store the nearest entry. Two bits have
  // steps of 85, so (90, 80, 85) becomes 85; four bits have steps of 17, so (17, 34, 51) becomes
  // 34. The 16-bit case uses values that five bits a channel can hold exactly.
  struct Case { int bpp, order; uint32_t in, out; } cases[] = {
      {1, VK_ORDER_BGR, Rgb(200, 210, 220), Rgb(255, 255, 255)},
      {2, VK_ORDER_BGR, Rgb(90, 80, 85), Rgb(85, 85, 85)},
      {4, VK_ORDER_BGR, Rgb(17, 34, 51), Rgb(34, 34, 34)},
      {8, VK_ORDER_BGR, Rgb(10, 20, 30), Rgb(20, 20, 20)},
      {16, VK_ORDER_BGR, Rgb(255, 8, 16), Rgb(255, 8, 16)},
      {16, VK_ORDER_RGB, Rgb(255, 8, 16), Rgb(255, 8, 16)},
      {24, VK_ORDER_BGR, Rgb(1, 2, 3), Rgb(1, 2, 3)},
      {24, VK_ORDER_RGB, Rgb(1, 2, 3), Rgb(1, 2, 3)},
      {32, VK_ORDER_RGB, Rgb(9, 8, 7), Rgb(9, 8, 7)},
      {48, VK_ORDER_BGR, Rgb(250, 5, 128), Rgb(250, 5, 128)},
      {64, VK_ORDER_RGB, Rgb(250, 5, 128), Rgb(250, 5, 128)},
  };
  for (const Case& c : cases) {
    TestBitmap b;
    ASSERT_EQ(b.Create(3, 2, c.bpp, c.order), VK_SUCCESS);
    b.Put(2, 1, c.in);
    EXPECT_EQ(b.At(2, 1), c.out) << c.bpp << "/" << c.order;
    EXPECT_EQ(b.At(0, 0), 0u);
  }
  // Storage order: BGR keeps blue first, RGB red first.
  TestBitmap bgr, rgb;
  ASSERT_EQ(bgr.Create(1, 1, 24, VK_ORDER_BGR), VK_SUCCESS);
  ASSERT_EQ(rgb.Create(1, 1, 24, VK_ORDER_RGB), VK_SUCCESS);
  bgr.Put(0, 0, Rgb(1, 2, 3));
  rgb.Put(0, 0, Rgb(1, 2, 3));
  EXPECT_EQ(bgr->Data[0], 3);
  EXPECT_EQ(rgb->Data[0], 1);
  // 48 bits: 16-bit little-endian channels, value x 257.
  TestBitmap deep;
  ASSERT_EQ(deep.Create(1, 1, 48), VK_SUCCESS);
  // 0x12 * 257 is 0x1212, so both bytes of the blue channel, stored first, read 0x12.
  deep.Put(0, 0, Rgb(0, 0, 0x12));
  EXPECT_EQ(deep->Data[0], 0x12);
  EXPECT_EQ(deep->Data[1], 0x12);
  EXPECT_EQ(V_GetPixelColor(deep.get(), 1, 0), VK_ERR_BAD_POSITION);
}

TEST(BitmapRows, PaletteIndexAndNearestEntry) {
  const VK_RGBQUAD pal[4] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};
  TestBitmap b;
  ASSERT_EQ(b.Create(4, 1, 2, VK_ORDER_BGR, 1, pal), VK_SUCCESS);
  b.Put(0, 0, VK_PALETTEINDEX(2));
  b.Put(1, 0, Rgb(200, 30, 20));  // nearest: red
  b.Put(2, 0, Rgb(250, 250, 240));
  // The leftmost pixel sits in the top bits: indices 2, 1, 3 and the untouched 0 make 10 01 11 00,
  // or 0x9C.
  EXPECT_EQ(b->Data[0], (2 << 6) | (1 << 4) | (3 << 2));
  EXPECT_EQ(b.At(0, 0), Rgb(0, 255, 0));
}

TEST(BitmapRows, PointToBitmapFollowsTheView) {
  struct Case { int view; int x, y; } expect[] = {
      {1, 1, 2}, {2, 8, 2}, {3, 8, 3}, {4, 1, 3}, {5, 2, 1}, {6, 2, 4}, {7, 7, 4}, {8, 7, 1},
  };
  for (const Case& c : expect) {
    TestBitmap b;
    // Page 10 wide, 6 high; views 5..8 store it sideways (6 x 10).
    const bool side = c.view >= 5;
    ASSERT_EQ(b.Create(side ? 6 : 10, side ? 10 : 6, 8, VK_ORDER_BGR, c.view), VK_SUCCESS);
    VK_POINT p{1, 2};
    ASSERT_EQ(V_PointToBitmap(b.get(), &p), VK_SUCCESS);
    // A sideways view takes the stored x from the page's y, giving 2 or, mirrored, 5 - 2 = 3. The
    // stored y comes from the page's x, giving 1 or 9 - 1 = 8.
    EXPECT_EQ(p.x, side ? (c.view == 5 || c.view == 6 ? 2 : 3) : c.x) << c.view;
    EXPECT_EQ(p.y, side ? (c.view == 5 || c.view == 8 ? 1 : 8) : c.y) << c.view;
    VK_RECT r{1, 2, 4, 3};
    ASSERT_EQ(V_RectToBitmap(b.get(), &r), VK_SUCCESS);
    // A rectangle of 3 x 1 may turn into 1 x 3, but its area must stay 3. This would fail if
    // corners were mapped as pixels, without allowing for the exclusive right and bottom.
    EXPECT_EQ((r.right - r.left) * (r.bottom - r.top), 3) << c.view;
  }
}

}  // namespace

// Pixel reads of every depth agree with the row conversion that every
// whole-row operation uses (V_GetBitmapColors is not per pixel): bytes of
// a pattern read back through both.
TEST(BitmapRows, PixelColourMatchesTheRowConversionAtEveryDepth) {
  VK_RGBQUAD pal[256];  // no ramp: every entry its own colour
  for (int i = 0; i < 256; ++i)
    pal[i] = {static_cast<uint8_t>(i * 7 + 3), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 13), 0};
  struct Case {
    int bpp, order;
  } cases[] = {{1, VK_ORDER_BGR}, {4, VK_ORDER_BGR}, {8, VK_ORDER_BGR}, {24, VK_ORDER_BGR},
               {24, VK_ORDER_RGB}, {32, VK_ORDER_BGR}, {32, VK_ORDER_RGB}, {16, VK_ORDER_BGR}};
  for (const Case& c : cases) {
    TestBitmap b;
    ASSERT_EQ(b.Create(13, 3, c.bpp, c.order, VK_VIEW_TOPLEFT, c.bpp <= 8 ? pal : nullptr), VK_SUCCESS);
    const std::vector<uint8_t> bytes = PatternRows(13, 3, c.bpp, b->BytesPerLine, 7u + c.bpp);
    std::memcpy(b->Data, bytes.data(), bytes.size());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 13; ++x) {
        uint32_t want;
        const uint8_t* p = b.Row(y);
        if (c.bpp <= 8) {
          // Pixels fill a byte from the top bit down. At 4 bits pixel 3 starts at bit 12: byte 1,
          // shift 8 - 4 - 4 = 0, the low half.
          const int index = (p[x * c.bpp / 8] >> (8 - c.bpp - (x * c.bpp) % 8)) & ((1 << c.bpp) - 1);
          want = Rgb(pal[index].rgbRed, pal[index].rgbGreen, pal[index].rgbBlue);
        } else if (c.bpp == 16) {
          const unsigned v = p[2 * x] | p[2 * x + 1] << 8;
          // Five bits widen to eight by repeating the top ones: 31 becomes 255 and 17 becomes 136
          // + 4 = 140. Red lies in bits 10 to 14.
          auto five = [](unsigned f) { return static_cast<int>(f << 3 | f >> 2); };
          want = Rgb(five((v >> 10) & 31), five((v >> 5) & 31), five(v & 31));
        } else {
          const uint8_t* q = p + x * (c.bpp / 8);
          want = c.order == VK_ORDER_BGR ? Rgb(q[2], q[1], q[0]) : Rgb(q[0], q[1], q[2]);
        }
        EXPECT_EQ(b.At(x, y), want) << c.bpp << " bits, order " << c.order << " at " << x << "," << y;
      }
  }
}
