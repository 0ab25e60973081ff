// The codec context: pixel-type defaults, sampling checks, row widths, the
// four-component choice and release.
#include <gtest/gtest.h>

#include "Ici/DctCodec.h"
#include "Swcu/CUBUILD.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Requested types 8, 13, 14 and 17 are stored as PixelType 1 and take the same colour space,
// component count and sampling as type 1, so the type asked for and the one read back may differ.
TEST(DctCodec, PixelTypeDefaults) {
  struct Case {
    int32_t type, pixelType, colourSpace, components;
    int32_t h0, v0;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 1, 1},   {1, 1, 2, 3, 2, 1},   {2, 2, 2, 3, 1, 1},   {3, 3, 2, 3, 2, 2},
      {6, 6, 8, 3, 1, 1},   {7, 7, 5, 4, 1, 1},   {8, 1, 2, 3, 2, 1},   {9, 9, 0, 1, 1, 1},
      {10, 10, 6, 1, 1, 1}, {11, 11, 7, 1, 1, 1}, {12, 12, 8, 3, 1, 1}, {13, 1, 2, 3, 2, 1},
      {14, 1, 2, 3, 2, 1},  {15, 15, 5, 4, 2, 2}, {16, 16, 5, 4, 2, 1}, {17, 1, 2, 3, 2, 1},
  };
  for (const Case& k : cases) {
    DctCodec* c = DctCodecCreate();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 32, 0u);
    EXPECT_EQ(c->SetDefaults(k.type), 0);
    EXPECT_EQ(c->PixelType, k.pixelType) << k.type;
    EXPECT_EQ(c->ColourSpace, k.colourSpace) << k.type;
    EXPECT_EQ(c->ComponentCount, k.components) << k.type;
    EXPECT_EQ(c->HSampling[0], k.h0) << k.type;
    EXPECT_EQ(c->VSampling[0], k.v0) << k.type;
    EXPECT_EQ(c->TileWidth, kDctMaxInt);
    EXPECT_EQ(c->Quality, 25);
    // Region holds left, top, right, bottom; a right edge at the maximum leaves the width
    // unrestricted until a caller sets a region.
    EXPECT_EQ(c->Region[2], kDctMaxInt);
    EXPECT_EQ(c->Flags2 & 0x10, 0x10);
    // The difference counts elements, not bytes. 128 elements of any size span a multiple of 32
    // bytes, so with row 0 on a 32-byte boundary row 1 is on one too.
    EXPECT_EQ(c->ScratchRows[1] - c->ScratchRows[0], 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c->ScratchRows[0]) % 32, 0u);
    c->Close();
    DctCodecDelete(c);
  }
}

// An MCU measures 8 pixels times the largest factor in each direction: factors 2x2, 1x1, 1x1 give
// 16 by 16. Factors 0 and 5 are refused for a component in use, but the last case passes with
// zeros because pixel type 0 has one component: 3 * 8 = 24 by 1 * 8 = 8.
TEST(DctCodec, McuSizeFromSampling) {
  struct Case {
    int32_t pixelType;
    int32_t h[4], v[4];
    int32_t status, width, height;
  };
  const Case cases[] = {
      {3, {2, 1, 1, 0}, {2, 1, 1, 0}, 0, 16, 16},
      {2, {1, 1, 1, 0}, {1, 1, 1, 0}, 0, 8, 8},
      {2, {1, 2, 1, 0}, {2, 1, 1, 0}, VK_ERR_CODEC_48, 0, 0},  // 1x2 beside 2x1
      {2, {4, 1, 1, 0}, {4, 1, 1, 0}, 0, 32, 32},
      {2, {5, 1, 1, 0}, {1, 1, 1, 0}, VK_ERR_CODEC_48, 0, 0},
      {2, {0, 1, 1, 0}, {1, 1, 1, 0}, VK_ERR_CODEC_48, 0, 0},
      {7, {4, 4, 4, 4}, {4, 4, 4, 4}, 0, 32, 32},
      {0, {3, 0, 0, 0}, {1, 0, 0, 0}, 0, 24, 8},
  };
  for (const Case& k : cases) {
    DctCodec* c = DctCodecCreate();
    // Must come before the loop below, since SetDefaults writes the sampling factors itself; it
    // also sets the component count that decides how many of them matter.
    c->SetDefaults(k.pixelType);
    for (int i = 0; i < 4; i++)
      c->HSampling[i] = k.h[i], c->VSampling[i] = k.v[i];
    int32_t w = 0, h = 0;
    EXPECT_EQ(McuSizeFromSampling(c, &w, &h), k.status);
    if (k.status == 0) {
      EXPECT_EQ(w, k.width);
      EXPECT_EQ(h, k.height);
    }
    DctCodecDelete(c);
  }
}

TEST(DctCodec, RowBitsForColourSpace) {
  const int32_t bits8[8] = {8, 8, 8, 0, 0, 0, 0, 0};
  const int32_t none[8] = {};
  struct Case {
    int32_t colourSpace, pixelCode;
    const int32_t* channels;
    int32_t status, bits;
  };
  // Pixel code 0 adds up the channel depths, 8 + 8 + 8 = 24, and fails when they are all zero.
  // Code 4 gives 32 even with no channel depths. Colour space 12 is refused although its channels
  // are valid.
  const Case cases[] = {
      {2, 10, bits8, 0, 4}, {2, 11, bits8, 0, 12}, {2, 3, bits8, 0, 24},        {2, 4, none, 0, 32},
      {2, 0, bits8, 0, 24}, {12, 0, bits8, VK_ERR_CODEC_40, 0}, {2, 0, none, VK_ERR_CODEC_41, 0},
  };
  for (const Case& k : cases) {
    int32_t bits = -1;
    EXPECT_EQ(RowBitsForColourSpace(k.colourSpace, k.channels, k.pixelCode, &bits), k.status);
    if (k.status == 0) {
      EXPECT_EQ(bits, k.bits);
    }
  }
}

TEST(DctCodec, FourComponentMode) {
  struct Case {
    int32_t components;
    uint32_t flags;
    int32_t transform, pixelType;
    int32_t want;
  };
  const Case cases[] = {
      {4, kDctFlagAdobe, 2, 7, 0x80}, {4, kDctFlagAdobe, 0, 7, 0x40}, {4, kDctFlagInTiff, 0, 7, 0x40},
      {4, kDctFlagInTiff, 0, 15, 0}, {4, 0, 0, 7, 0},                 {3, kDctFlagAdobe, 1, 2, 0},
  };
  for (const Case& k : cases) {
    DctCodec* c = DctCodecCreate();
    c->SetDefaults(k.pixelType);
    // Both mode bits start set, so a wanted value of 0 proves that the call clears them and a
    // single bit proves that it drops the other.
    c->Flags2 |= 0xC0;
    // Assigned after SetDefaults, which would overwrite it; the three-component case must end with
    // no mode bit despite its Adobe flag.
    c->ComponentCount = k.components;
    c->Flags = k.flags;
    c->AdobeTransform = k.transform;
    c->SelectFourComponentMode();
    EXPECT_EQ(c->Flags2 & 0xC0, k.want);
    DctCodecDelete(c);
  }
}

TEST(DctCodec, PredictorsFollowThePrecision) {
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(9);
  c->Flags |= kDctFlagLossless;
  c->SamplePrecision = 12;
  c->ResetPredictors();
  // Half the sample range: 1 << (12 - 1) = 2048.
  EXPECT_EQ(c->LosslessStartValue, 2048);
  EXPECT_EQ(c->LosslessPredictors[63], 2048);
  // The precision stays 12, so the missing lossless flag alone brings the start value to 0.
  c->Flags = 0;
  c->ResetPredictors();
  EXPECT_EQ(c->LosslessStartValue, 0);
  DctCodecDelete(c);
}

TEST(DctCodec, CloseFreesEverythingAndMayRunTwice) {
  // Taken before the context exists, so the final comparison covers the context as well as its
  // tables.
  int64_t before = V_GetMemoryInUse();
  DctCodec* c = DctCodecCreate();
  c->SetDefaults(3);
  ASSERT_EQ(c->AllocTileTables(12), 0);
  EXPECT_EQ(c->TileCount, 12);
  int32_t ids[3] = {0, 1, 2};
  ASSERT_EQ(c->ResetSymbolStats(ids, 3, 0, 63), 0);
  // Built tables of all three kinds, two components sharing one.
  c->ComponentsInFrame = 3;
  for (int i = 0; i < 3; i++) {
    // Component 0 points at store 0 and components 1 and 2 at store 1. Both stores get the same
    // values below, so sharing a slot depends on comparing contents, not pointers.
    c->QuantTable[i] = c->QuantStore[i ? 1 : 0];
    c->DcTableSpec[i] = c->DcSpecStore[0];
    c->AcTableSpec[i] = c->AcSpecStore[0];
  }
  memcpy(c->DcSpecStore[0], kAnnexKDcLuminance, sizeof kAnnexKDcLuminance);
  memcpy(c->AcSpecStore[0], kAnnexKAcLuminance, sizeof kAnnexKAcLuminance);
  for (int k = 0; k < 64; k++)
    c->QuantStore[0][k] = c->QuantStore[1][k] = k + 1;
  ASSERT_EQ(c->BuildTables(2, 0), 0);
  EXPECT_EQ(c->Tables[0].CachedCount, 1);  // equal contents share one slot
  ASSERT_EQ(c->BuildTables(1, 1), 0);
  ASSERT_EQ(c->BuildTables(2, 2), 0);
  EXPECT_EQ(c->Close(), 0);
  // The second call must find nothing left to free; a pointer kept after the first would be
  // released twice.
  EXPECT_EQ(c->Close(), 0);
  EXPECT_EQ(c->TileSizes, nullptr);
  DctCodecDelete(c);
  DctCodecDelete(nullptr);
  EXPECT_EQ(V_GetMemoryInUse(), before);
}

}  // namespace
