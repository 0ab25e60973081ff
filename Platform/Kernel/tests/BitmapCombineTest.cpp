/*
 * Combines a source area into a destination area and checks the arithmetic, the clipping and the
 * pixels that must stay as they were. The operation code may also change an operand first, for
 * example by inverting the destination. Both bitmaps may have different depths, or be the same
 * bitmap with overlapping areas. A region on the destination limits the writing further.
 */
#include "BitmapTestUtil.h"

namespace {

TEST(BitmapCombine, NamedOperations) {
  // Sums and differences are held within 0 to 255. ADD_NOTSRC with 200 and 100 gives 55 + 100 =
  // 155, but with source 0 it gives 355, held at 255. SUBDST gives 10 - 200, held at 0. AVERAGE
  // rounds a half up: 31 / 2 becomes 16.
  struct Case { uint32_t op; int s, d, out; } cases[] = {
      {VK_CB_COPY, 10, 200, 10},        {VK_CB_COPY_ORZERO, 10, 200, 10},  {VK_CB_COPY_ADDZERO, 10, 200, 10},
      {VK_CB_XOR, 0x0F, 0xFF, 0xF0},    {VK_CB_INVERT_SRC, 10, 200, 245},  {VK_CB_ADD_NOTSRC, 200, 100, 155},
      {VK_CB_ADD_NOTSRC, 0, 100, 255},  {VK_CB_MIN, 10, 200, 10},          {VK_CB_OP_MAX, 10, 200, 200},
      {VK_CB_OP_AND, 0x0F, 0x3C, 0x0C}, {VK_CB_OP_OR, 0x0F, 0x30, 0x3F},   {VK_CB_OP_SUBSRC, 10, 200, 190},
      {VK_CB_OP_SUBDST, 10, 200, 0},    {VK_CB_OP_MULTIPLY, 255, 77, 77},  {VK_CB_OP_AVERAGE, 10, 21, 16},
      {VK_CB_OP_ABSDIFF, 10, 200, 190}, {VK_CB_OP_ADD, 200, 100, 255},     {VK_CB_DST_NOT | VK_CB_OP_OR, 0, 200, 55},
      {VK_CB_SRC_1 | VK_CB_OP_AND, 9, 200, 200},
  };
  for (const Case& c : cases) {
    TestBitmap s, d;
    ASSERT_EQ(s.Create(3, 3, 24), VK_SUCCESS);
    ASSERT_EQ(d.Create(3, 3, 24), VK_SUCCESS);
    ASSERT_EQ(V_FillBitmap(s.get(), Rgb(c.s, c.s, c.s)), VK_SUCCESS);
    ASSERT_EQ(V_FillBitmap(d.get(), Rgb(c.d, c.d, c.d)), VK_SUCCESS);
    // The 5 x 5 area starts at (1, 1) in a 3 x 3 bitmap, so it is cut to the lower right 2 x 2
    // pixels.
    ASSERT_EQ(V_CombineBitmapKrn(d.get(), 1, 1, 5, 5, s.get(), 0, 0, c.op), VK_SUCCESS) << std::hex << c.op;
    EXPECT_EQ(d.At(2, 2), Rgb(c.out, c.out, c.out)) << std::hex << c.op;
    EXPECT_EQ(d.At(0, 0), Rgb(c.d, c.d, c.d)) << std::hex << c.op;  // outside the area
  }
  TestBitmap a, b;
  ASSERT_EQ(a.Create(2, 2, 8), VK_SUCCESS);
  ASSERT_EQ(b.Create(2, 2, 8), VK_SUCCESS);
  EXPECT_EQ(V_CombineBitmap(a.get(), 0, 0, 2, 2, b.get(), 0, 0, 0x1000, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_CombineBitmap(a.get(), 0, 0, 2, 2, nullptr, 0, 0, 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_CombineBitmap(a.get(), 5, 5, 2, 2, b.get(), 0, 0, 0, 0), VK_SUCCESS);  // nothing overlaps
}

TEST(BitmapCombine, ClipsOffsetsAndHonoursTheRegion) {
  TestBitmap s, d;
  ASSERT_EQ(s.Create(4, 1, 8), VK_SUCCESS);
  ASSERT_EQ(d.Create(4, 1, 8), VK_SUCCESS);
  for (int x = 0; x < 4; ++x) s->Data[x] = static_cast<uint8_t>(10 * (x + 1));
  ASSERT_EQ(V_CombineBitmap(d.get(), -1, 0, 4, 1, s.get(), 0, 0, VK_CB_COPY, 0), VK_SUCCESS);
  // Column -1 is cut off together with source pixel 0, so destination 0 takes source pixel 1,
  // which is 20. The area ends before column 3, which stays 0.
  EXPECT_EQ(d->Data[0], 20);
  EXPECT_EQ(d->Data[2], 40);
  EXPECT_EQ(d->Data[3], 0);
  std::memset(d->Data, 0, 4);
  const VK_RECT r{2, 0, 3, 1};
  ASSERT_EQ(V_SetBitmapRgnRect(d.get(), &r, VK_RGNM_SET), VK_SUCCESS);
  ASSERT_EQ(V_CombineBitmapKrn(d.get(), 0, 0, 4, 1, s.get(), 0, 0, VK_CB_COPY_ORZERO), VK_SUCCESS);
  EXPECT_EQ(d->Data[1], 0);
  EXPECT_EQ(d->Data[2], 30);
  EXPECT_EQ(d->Data[3], 0);
}

TEST(BitmapCombine, InvertInPlaceAndOverlappingSelfCopy) {
  TestBitmap b;
  ASSERT_EQ(b.Create(16, 1, 1), VK_SUCCESS);
  b->Data[0] = 0xF0;
  ASSERT_EQ(V_CombineBitmapKrn(b.get(), 0, 0, 8, 1, b.get(), 0, 0, VK_CB_INVERT_SRC), VK_SUCCESS);
  EXPECT_EQ(b->Data[0], 0x0F);
  EXPECT_EQ(b->Data[1], 0x00);
  TestBitmap g;
  ASSERT_EQ(g.Create(4, 1, 8), VK_SUCCESS);
  for (int x = 0; x < 4; ++x) g->Data[x] = static_cast<uint8_t>(x + 1);
  // Source and destination overlap by two pixels. The result must be 1, 1, 2, 3 as if the source
  // had been read first; a plain left-to-right copy would smear the first pixel into 1, 1, 1, 1.
  ASSERT_EQ(V_CombineBitmap(g.get(), 1, 0, 3, 1, g.get(), 0, 0, VK_CB_COPY, 0), VK_SUCCESS);
  EXPECT_EQ(g->Data[0], 1);
  EXPECT_EQ(g->Data[1], 1);
  EXPECT_EQ(g->Data[3], 3);
}

TEST(BitmapCombine, OneBitPagesAtAnyBitOffset) {
  const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  // Each function gives the expected result for one pixel, with true standing for white.
  struct Case { uint32_t op; bool (*f)(bool s, bool d); } cases[] = {
      {VK_CB_COPY, [](bool s, bool) { return s; }},
      {VK_CB_XOR, [](bool s, bool d) { return s != d; }},
      {VK_CB_INVERT_SRC, [](bool s, bool) { return !s; }},
      {VK_CB_OP_OR, [](bool s, bool d) { return s || d; }},
      {VK_CB_OP_AND | VK_CB_DST_NOT, [](bool s, bool d) { return s && !d; }},
      {VK_CB_MIN, [](bool s, bool d) { return s && d; }},
  };
  for (const Case& c : cases) {
    // The destination starts at bit 5 of a byte. Source column 13 also lies at bit 5, so no shift
    // is needed there, while 0, 3 and 8 need one. The 29 columns cover part of a first byte, three
    // whole bytes and two bits of a last one.
    for (int sx : {0, 3, 8, 13}) {
      TestBitmap s, d, before;
      ASSERT_EQ(s.Create(45, 2, 1, VK_ORDER_BGR, 1, bw), VK_SUCCESS);
      ASSERT_EQ(d.Create(45, 2, 1, VK_ORDER_BGR, 1, bw), VK_SUCCESS);
      const auto sd = PatternRows(45, 2, 1, s->BytesPerLine, 3), dd = PatternRows(45, 2, 1, d->BytesPerLine, 4);
      std::memcpy(s->Data, sd.data(), sd.size());
      std::memcpy(d->Data, dd.data(), dd.size());
      // The expected values need the old destination, which the combine overwrites.
      ASSERT_EQ(V_CopyBitmap(before.get(), d.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
      ASSERT_EQ(V_CombineBitmap(d.get(), 5, 0, 29, 2, s.get(), sx, 0, c.op, 0), VK_SUCCESS);
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 45; ++x) {
          const bool old = before.At(x, y) != 0;
          const bool inside = x >= 5 && x < 5 + 29 && x - 5 + sx < 45;
          const bool want = inside ? c.f(s.At(x - 5 + sx, y) != 0, old) : old;
          ASSERT_EQ(d.At(x, y) != 0, want) << std::hex << c.op << std::dec << " sx " << sx << " x " << x << " y " << y;
        }
    }
  }
}

TEST(BitmapCombine, MixedDepthsMatchColours) {
  TestBitmap s, d;
  ASSERT_EQ(s.Create(2, 1, 24), VK_SUCCESS);
  ASSERT_EQ(d.Create(2, 1, 1), VK_SUCCESS);
  s.Put(0, 0, 0xFFFFFF);
  ASSERT_EQ(V_CombineBitmap(d.get(), 0, 0, 2, 1, s.get(), 0, 0, VK_CB_COPY_ADDZERO, 0), VK_SUCCESS);
  EXPECT_EQ(d->Data[0], 0x80);
  TestBitmap w16, w64;
  ASSERT_EQ(w16.Create(1, 1, 48), VK_SUCCESS);
  ASSERT_EQ(w64.Create(1, 1, 64), VK_SUCCESS);
  const uint16_t px[3] = {1000, 2000, 3000};
  std::memcpy(w16->Data, px, 6);
  ASSERT_EQ(V_CombineBitmap(w64.get(), 0, 0, 1, 1, w16.get(), 0, 0, VK_CB_OP_ADD, 0), VK_SUCCESS);
  uint16_t out[4];
  std::memcpy(out, w64->Data, 8);
  // The destination starts black, so adding must give the source value itself. A trip through 8
  // bits could not return exactly 1000.
  EXPECT_EQ(out[0], 1000);  // 16-bit precision kept
  EXPECT_EQ(out[2], 3000);
}

}  // namespace
