// Every operation in every depth: a white page with one black pixel at
// (2, 1) must come out of each operation as the operation says.
#include "BitmapTestUtil.h"
#include "vkkrn_memory.h"

namespace {

const int kDepths[] = {1, 2, 4, 8, 16, 24, 32, 48, 64};
constexpr uint32_t kWhite = 0xFFFFFF;

// Gives each test its own freshly drawn page at the depth under test, so a test may change the
// page freely. A failed assertion in the setup keeps the test body from running.
class Depths : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_EQ(b.Create(6, 4, GetParam()), VK_SUCCESS);
    ASSERT_EQ(V_FillBitmap(b.get(), kWhite), VK_SUCCESS);
    b.Put(2, 1, 0);
  }
  TestBitmap b;
};

TEST_P(Depths, ResampleModesKeepFlatColour) {
  for (uint32_t mode : {VK_SIZE_NORMAL, VK_SIZE_FAVORBLACK, VK_SIZE_RESAMPLE, VK_SIZE_BICUBIC}) {
    TestBitmap c;
    ASSERT_EQ(V_CopyBitmap(c.get(), b.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
    // Doubling the size spreads the black pixel (2, 1) over columns 4 and 5 and rows 2 and 3, so
    // (5, 3) is its far corner.
    ASSERT_EQ(V_SizeBitmap(c.get(), 12, 8, mode), VK_SUCCESS) << mode;
    EXPECT_EQ(c->BitsPerPixel, GetParam());
    EXPECT_EQ(c.At(11, 7), kWhite) << mode;
    EXPECT_EQ(c.At(0, 0), kWhite) << mode;
    // This relies on the numeric order of the mode constants. The other modes may mix black with
    // the white around it, so only the flat areas are checked for them.
    if (mode <= VK_SIZE_FAVORBLACK) {
      EXPECT_EQ(c.At(5, 3), 0u) << mode;
    }
  }
}

TEST_P(Depths, ToneOperations) {
  TestBitmap c;
  ASSERT_EQ(V_CopyBitmap(c.get(), b.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
  // These steps build on each other: the page is now black with one white pixel. Swapping red and
  // blue can't change either colour.
  ASSERT_EQ(V_InvertBitmap(c.get()), VK_SUCCESS);
  EXPECT_EQ(c.At(2, 1), kWhite);
  EXPECT_EQ(c.At(0, 0), 0u);
  ASSERT_EQ(V_SwapColors(c.get(), 2), VK_SUCCESS);
  EXPECT_EQ(c.At(2, 1), kWhite);
  ASSERT_EQ(V_ContBrightIntBitmap(c.get(), 0, 0, 1000, 0), VK_SUCCESS);  // everything white
  EXPECT_EQ(c.At(0, 0), kWhite);
  ASSERT_EQ(V_ContBrightIntBitmap(c.get(), 0, -1000, 0, 0), VK_SUCCESS);  // everything black
  EXPECT_EQ(c.At(2, 1), 0u);
}

TEST_P(Depths, GreyAndBinaryConversions) {
  for (int grey : {8, 16}) {
    TestBitmap g;
    ASSERT_EQ(V_CopyBitmap(g.get(), b.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
    ASSERT_EQ(V_GrayScaleBitmap(g.get(), grey), VK_SUCCESS);
    EXPECT_EQ(g.At(2, 1), 0u);
    EXPECT_EQ(g.At(3, 1), kWhite);
    EXPECT_EQ(V_IsGrayScaleBitmap(g.get()), VK_GRAY_ORDERED);
  }
  TestBitmap a;
  ASSERT_EQ(V_CopyBitmap(a.get(), b.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
  ASSERT_EQ(V_AutoBinaryBitmap(a.get(), 0), VK_SUCCESS);
  EXPECT_EQ(a.At(2, 1), 0u);
  EXPECT_EQ(a.At(3, 1), kWhite);
  for (uint32_t type : {VK_HT_ORDERED, VK_HT_DIFFUSION}) {
    TestBitmap h;
    ASSERT_EQ(V_CopyBitmap(h.get(), b.get(), VK_BITMAPHANDLE_SIZE, 0), VK_SUCCESS);
    ASSERT_EQ(V_HalfToneBitmap(h.get(), type), VK_SUCCESS);
    // Halftoning must add no stray dots to pure black or pure white.
    EXPECT_EQ(h.At(2, 1), 0u);
    EXPECT_EQ(h.At(5, 3), kWhite);
  }
}

TEST_P(Depths, CombineIntoAndFromTwentyFourBits) {
  TestBitmap rgb;
  ASSERT_EQ(rgb.Create(6, 4, 24), VK_SUCCESS);
  ASSERT_EQ(V_CombineBitmap(rgb.get(), 0, 0, 6, 4, b.get(), 0, 0, VK_CB_COPY, 0), VK_SUCCESS);
  EXPECT_EQ(rgb.At(2, 1), 0u);
  EXPECT_EQ(rgb.At(4, 3), kWhite);
  // MIN of the page with itself shifted by one column darkens (3, 1).
  ASSERT_EQ(V_CombineBitmapKrn(b.get(), 1, 0, 5, 4, rgb.get(), 0, 0, VK_CB_MIN), VK_SUCCESS);
  EXPECT_EQ(b.At(3, 1), 0u);
  EXPECT_EQ(b.At(4, 1), kWhite);
}

TEST_P(Depths, AlphaCountsRegionsAndCopies) {
  uint32_t n = 0;
  ASSERT_EQ(V_GetBitmapColorCount(b.get(), &n, 0), VK_SUCCESS);
  EXPECT_EQ(n, 2u);
  // Selects just the black pixel. The region stays set and limits the alpha change further down.
  ASSERT_EQ(V_SetBitmapRgnColor(b.get(), 0, VK_RGNM_SET), VK_SUCCESS);
  HVKRGN rgn = nullptr;
  ASSERT_EQ(V_GetBitmapRgnHandle(b.get(), &rgn), VK_SUCCESS);
  VK_RECT box;
  EXPECT_EQ(V_WinGetRgnBox(rgn, &box), VK_SIMPLEREGION);
  EXPECT_EQ(box.left, 2);
  // The right and bottom edges are exclusive, so a pixel in row 1 gives a bottom of 2.
  EXPECT_EQ(box.bottom, 2);
  // The handle belongs to the caller and has to be deleted here.
  V_WinDeleteObject(rgn);
  TestBitmap a;
  ASSERT_EQ(V_GetBitmapAlpha(b.get(), a.get(), VK_BITMAPHANDLE_SIZE), VK_SUCCESS);
  EXPECT_EQ(a->Data[0], 255);
  ASSERT_EQ(V_SetBitmapAlphaValues(b.get(), 10), VK_SUCCESS);  // inside the region only
  // One pixel with alpha 10 among opaque ones is enough, even in depths that began without alpha.
  EXPECT_EQ(V_BitmapHasMeaningfulAlpha(b.get()), 1);
  EXPECT_EQ(b.At(2, 1), 0u);
  TestBitmap r;
  ASSERT_EQ(V_CopyBitmapRect(r.get(), b.get(), VK_BITMAPHANDLE_SIZE, 1, 1, 2, 2), VK_SUCCESS);
  // The copied area starts at (1, 1), so the black pixel (2, 1) becomes (1, 0).
  EXPECT_EQ(r.At(1, 0), 0u);
  EXPECT_EQ(r.At(0, 0), kWhite);
  void* dib = V_ConvertToDIB(b.get(), VK_BITMAPHANDLE_SIZE);
  ASSERT_NE(dib, nullptr);
  V_GlobalFree(dib);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, Depths, ::testing::ValuesIn(kDepths));

}  // namespace
