// Strip planning, band order and the damaged-data pattern.
#include <gtest/gtest.h>

#include <set>

#include "Ici/DctCodec.h"
#include "vkstatus.h"

namespace {

// Drives the codec's planner on hand-set geometry, with no JPEG data. Plan puts image, MCU, tile
// and band sizes on a fresh codec and frees it on scope exit, even when an ASSERT returns early.
// Tests may change fields after construction but before PlanStrips, which turns them into strip
// and band sizes; NextBand then moves the current rectangle on. The last test uses a bare codec
// and checks the bytes FillDamaged paints.
struct Plan {
  DctCodec* c = DctCodecCreate();
  Plan(uint32_t w, uint32_t h, int32_t mw, int32_t mh, int32_t tileW = kDctMaxInt, int32_t tileH = kDctMaxInt) {
    c->SetDefaults(3);
    c->ImageWidth = w, c->ImageHeight = h;
    c->McuWidth = mw, c->McuHeight = mh;
    c->TileWidth = tileW, c->TileHeight = tileH;
    c->RowBitsPerPixel = 24;
    c->BandLimit = 2048;
  }
  ~Plan() { DctCodecDelete(c); }
};

TEST(StripPlan, Plans) {
  {
    // 100 and 50 round up to whole 16-pixel MCUs: 112 (7 x 16) and 64 (4 x 16). As 7 is prime, a
    // band must be 16 or 112 wide to meet both width checks below.
    Plan p(100, 50, 16, 16);
    ASSERT_EQ(p.c->PlanStrips(), 0);
    EXPECT_EQ(p.c->StripMode, 1);
    EXPECT_EQ(p.c->StripStepY, 16);
    EXPECT_EQ(p.c->TileWidthMcu, 112);
    EXPECT_EQ(p.c->StripWidth, 112);
    EXPECT_EQ(p.c->TileHeightMcu, 64);
    EXPECT_EQ(p.c->BandWidth % 16, 0);
    EXPECT_EQ(112 % p.c->BandWidth, 0);
  }
  {
    Plan p(256, 256, 16, 16, 64, 64);
    // A requested width of 20 is cut down to one MCU, 16; the request of 8 below holds no whole
    // MCU and is refused.
    p.c->StripWidthRequest = 20, p.c->StripHeightRequest = 16;
    ASSERT_EQ(p.c->PlanStrips(), 0);
    EXPECT_EQ(p.c->StripMode, 0);
    EXPECT_EQ(p.c->StripWidth, 16);
    EXPECT_EQ(p.c->StripStepY, 16);
    Plan small(256, 256, 16, 16, 64, 64);
    small.c->StripWidthRequest = 8, small.c->StripHeightRequest = 16;
    EXPECT_EQ(small.c->PlanStrips(), VK_ERR_CODEC_46);
  }
  {
    Plan p(400000, 100, 8, 8);
    // Bands of at most 5 MCUs: the strip is cut to a multiple of the band
    // (a wider limit takes wider bands and a narrower strip).
    p.c->BandLimit = 40;
    ASSERT_EQ(p.c->PlanStrips(), 0);
    EXPECT_EQ(p.c->StripMode, 0);
    // Eight rows of 349520 pixels at 3 bytes take 8388480 of the 8388608 budget bytes; another
    // 40-pixel band would need 960 more, and 128 are left.
    EXPECT_EQ(p.c->StripWidth, 349520);
    EXPECT_EQ(p.c->StripStepY, 8);
    EXPECT_EQ(p.c->StripByteBudget, 8 * 0x100000);
  }
  {
    Plan zero(0, 10, 8, 8);
    EXPECT_EQ(zero.c->PlanStrips(), VK_ERR_CODEC_SIZE);
    Plan odd(256, 256, 16, 16, 40, 64);
    EXPECT_EQ(odd.c->PlanStrips(), VK_ERR_CODEC_45);
  }
}

// Every band of a plan, visited in order, covers the padded image once.
TEST(StripPlan, BandsCoverEveryMcuOnce) {
  struct Case {
    uint32_t w, h;
    int32_t tileW, tileH, reqW, reqH;
  };
  const Case cases[] = {{100, 50, kDctMaxInt, kDctMaxInt, 0, 0}, {256, 256, 64, 64, 20, 16},
                        {256, 200, 64, 64, 0, 0},                {300, 40, kDctMaxInt, kDctMaxInt, 64, 32}};
  for (const Case& k : cases) {
    Plan p(k.w, k.h, 16, 16, k.tileW, k.tileH);
    p.c->StripWidthRequest = k.reqW, p.c->StripHeightRequest = k.reqH;
    ASSERT_EQ(p.c->PlanStrips(), 0);
    std::set<std::pair<int, int>> seen;
    // PlanStrips has already placed the first band, so the count starts at 1. NextBand adds 1 on
    // entering a new tile and 0 within one; 2 ends the walk.
    int tiles = 1, steps = 0;
    for (;;) {
      for (int y = p.c->CurY; y < p.c->EndY; y += 16)
        for (int x = p.c->CurX; x < p.c->EndX; x += 16)
          EXPECT_TRUE(seen.insert({x, y}).second) << k.w << "x" << k.h << " MCU " << x << "," << y;
      int r = p.c->NextBand();
      if (r == 2)
        break;
      tiles += r;
      ASSERT_LT(++steps, 10000);
    }
    int mcusX = (static_cast<int>(k.w) + 15) / 16, mcusY = (static_cast<int>(k.h) + 15) / 16;
    for (int y = 0; y < mcusY; y++)
      for (int x = 0; x < mcusX; x++)
        EXPECT_TRUE(seen.count({x * 16, y * 16})) << k.w << "x" << k.h << " MCU " << x << "," << y;
    if (k.tileW != kDctMaxInt) {
      EXPECT_EQ(tiles, ((static_cast<int>(k.w) + k.tileW - 1) / k.tileW) * ((static_cast<int>(k.h) + k.tileH - 1) / k.tileH));
    }
  }
}

TEST(StripPlan, DamagedPattern) {
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(3);
  c->McuWidth = 16;
  c->PixelCode = 3;
  uint8_t data[6][200];
  memset(data, 0x55, sizeof data);
  uint8_t* rows[6];
  for (int r = 0; r < 6; r++)
    rows[r] = data[r];
  c->FillDamaged(rows, 12, 2, 6);  // two MCUs from byte 12: eight units of 12 bytes
  // Units alternate 0xFF and 0x00 along a row, and row 4 starts with the opposite value. Bytes 11
  // and 108, just outside the 96 painted, must keep 0x55.
  const uint8_t starts[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF};
  for (int r = 0; r < 6; r++) {
    EXPECT_EQ(data[r][11], 0x55) << r;
    for (int u = 0; u < 8; u++)
      for (int b = 0; b < 12; b++)
        ASSERT_EQ(data[r][12 + u * 12 + b], (u % 2 == 0) == (starts[r] == 0xFF) ? 0xFF : 0x00) << r << " " << u;
    EXPECT_EQ(data[r][12 + 96], 0x55) << r;
  }
  c->PixelCode = 10;  // not painted
  memset(data, 0x55, sizeof data);
  c->FillDamaged(rows, 0, 2, 6);
  EXPECT_EQ(data[0][0], 0x55);
  DctCodecDelete(c);
}

}  // namespace
