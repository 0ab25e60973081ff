// The band rectangle copy (whole-byte, packed 4-bit and 12-bit rows, from
// even and odd pixels) and the padding of partial MCUs.
#include <gtest/gtest.h>

#include <vector>

#include "Ici/DctCodec.h"

namespace cmp_band_rect_test {

struct Codec {
  Codec() : c(DctCodecCreate()) {}
  ~Codec() {
    c->Close();
    DctCodecDelete(c);
  }
  DctCodec* c;
};

// 12-bit pixel i of a packed row.
uint32_t Pixel12(const uint8_t* row, int i) {
  const uint8_t* p = row + (i / 2) * 3;
  return (i & 1) ? (p[1] >> 4) | (p[2] << 4) : p[0] | ((p[1] & 0x0F) << 8);
}

TEST(CmpBandRect, CopiesWholeAndPackedPixels) {
  Codec k;
  uint8_t source[2][24];
  for (int r = 0; r < 2; r++)
    for (int i = 0; i < 24; i++)
      source[r][i] = static_cast<uint8_t>(r * 100 + i * 7 + 1);
  uint8_t* rows[2] = {source[0], source[1]};
  uint8_t out[2][24];
  uint8_t* dest[2] = {out[0], out[1]};

  // Nothing for an empty rectangle.
  memset(out, 0xEE, sizeof out);
  k.c->PixelCode = 3;
  const int32_t empty[4] = {4, 0, 4, 2};
  k.c->CopyBandRect(dest, rows, empty);
  EXPECT_EQ(out[0][0], 0xEE);
  // Three bytes per pixel from pixel 2, the rectangle's top row first.
  const int32_t whole[4] = {2, 1, 5, 2};
  k.c->CopyBandRect(dest, rows, whole);
  EXPECT_EQ(0, memcmp(out[0], source[1] + 6, 9));
  EXPECT_EQ(out[0][9], 0xEE);

  // 12-bit pixels 3 to 5 land at the start with their values; bytes 0 to 4
  // are written and the upper nibble of byte 4 keeps its value.
  memset(out, 0xEE, sizeof out);
  k.c->PixelCode = 11;
  const int32_t twelve[4] = {3, 0, 6, 1};
  k.c->CopyBandRect(dest, rows, twelve);
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(Pixel12(out[0], i), Pixel12(source[0], 3 + i)) << i;
  EXPECT_EQ(out[0][4] & 0xF0, 0xE0);
  EXPECT_EQ(out[0][5], 0xEE);
  // From an even pixel the bytes come as they are.
  const int32_t even[4] = {2, 0, 6, 1};
  k.c->CopyBandRect(dest, rows, even);
  EXPECT_EQ(0, memcmp(out[0], source[0] + 3, 6));

  // 4-bit pixels 1 to 4: (p1 | p2 << 4), (p3 | p4 << 4).
  memset(out, 0xEE, sizeof out);
  k.c->PixelCode = 10;
  const int32_t nibbles[4] = {1, 0, 5, 1};
  k.c->CopyBandRect(dest, rows, nibbles);
  auto p4 = [&](int i) { return (source[0][i / 2] >> ((i & 1) * 4)) & 0x0F; };
  EXPECT_EQ(out[0][0], p4(1) | (p4(2) << 4));
  EXPECT_EQ(out[0][1], p4(3) | (p4(4) << 4));
  EXPECT_EQ(out[0][2], 0xEE);
}

TEST(CmpBandRect, PadsPartialMcus) {
  Codec k;
  DctCodec* c = k.c;
  c->McuWidthPx = 8, c->McuHeightPx = 8, c->PixelCode = 3;
  std::vector<std::vector<uint8_t>> buffers(8, std::vector<uint8_t>(24, 0));
  for (int i = 0; i < 8; i++)
    c->McuRowBuffers[i] = buffers[i].data();
  // Three pixels of five rows: pixel 2 repeated to column 7, rows 5 to 7
  // copies of row 4.
  uint8_t in[5][9];
  uint8_t* rows[5];
  for (int r = 0; r < 5; r++) {
    for (int i = 0; i < 9; i++)
      in[r][i] = static_cast<uint8_t>(r * 20 + i + 1);
    rows[r] = in[r];
  }
  c->PadMcuRows(rows, 3, 5);
  for (int r = 0; r < 8; r++)
    for (int x = 0; x < 8; x++)
      for (int b = 0; b < 3; b++)
        ASSERT_EQ(buffers[r][x * 3 + b], in[r < 5 ? r : 4][(x < 3 ? x : 2) * 3 + b]) << r << " " << x;
  // No pixels: every byte is mid-grey.
  c->PadMcuRows(rows, 0, 0);
  for (int r = 0; r < 8; r++)
    for (int i = 0; i < 24; i++)
      ASSERT_EQ(buffers[r][i], 128);
  // Packed 12-bit pixels repeat whole pixels.
  c->PixelCode = 11;
  uint8_t packed[2][12] = {{0x21, 0x43, 0x65, 0x87, 0xA9, 0xCB}, {0}};
  uint8_t* prow[1] = {packed[0]};
  c->PadMcuRows(prow, 3, 1);
  for (int r = 0; r < 8; r++)
    for (int x = 0; x < 8; x++)
      ASSERT_EQ(Pixel12(buffers[r].data(), x), Pixel12(packed[0], x < 3 ? x : 2)) << r << " " << x;
}

}  // namespace cmp_band_rect_test
