// The inverted-page test and OMR marks on drawn pages, and the detectors
// that find nothing here.
#include <gtest/gtest.h>

#include "TestPages.h"

namespace {

// Draws pages with known content and checks the verdicts of V_InvertedPageBitmap and V_OMR, then
// that the MICR, CMC7 and ID card calls report nothing on a page of plain digits. Marks supplies
// four checkbox fields that the OMR tests copy before each use, since V_OMR writes its results
// into them. Outputs are often preset to values no correct result would have, so an untouched
// field can be told from a written one.
TEST(InvertedPage, DarkShareDecides) {
  Page p(800, 600);
  p.Text(Prose(80, 1), 50, 50, 700, 500);
  EXPECT_EQ(V_InvertedPageBitmap(&p.b), 0);
  ASSERT_EQ(V_InvertBitmap(&p.b), VK_SUCCESS);
  EXPECT_EQ(V_InvertedPageBitmap(&p.b), 1);
  // Inverting a second time brings back black on white, which the banner steps start from.
  ASSERT_EQ(V_InvertBitmap(&p.b), VK_SUCCESS);

  // Only the region counts: a white-on-black banner on a normal page.
  p.Fill(100, 400, 400, 100);
  const VK_RECT banner{100, 400, 500, 500};
  // The banner covers 40000 of 480000 pixels, a twelfth of the page, too little to change the
  // verdict.
  EXPECT_EQ(V_InvertedPageBitmap(&p.b), 0);
  ASSERT_EQ(V_SetBitmapRgnRect(&p.b, &banner, VK_RGNM_SET), VK_SUCCESS);
  EXPECT_EQ(V_InvertedPageBitmap(&p.b), 1);
  // Without this the checks below would start from a page still limited to the banner.
  V_FreeBitmapRgn(&p.b);

  // 1 bit, either palette order.
  for (bool whiteFirst : {false, true}) {
    BITMAPHANDLE c{};
    // The same two colours in both orders: the verdict must follow the colour a bit stands for,
    // not its value.
    const VK_RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}}, wb[2] = {bw[1], bw[0]};
    ASSERT_EQ(V_ColorResBitmap(&p.b, &c, VK_BITMAPHANDLE_SIZE, 1, VK_CRF_USERPALETTE, whiteFirst ? wb : bw, nullptr, 2),
              VK_SUCCESS);
    EXPECT_EQ(V_InvertedPageBitmap(&c), 0) << whiteFirst;
    V_InvertBitmap(&c);
    EXPECT_EQ(V_InvertedPageBitmap(&c), 1) << whiteFirst;
    V_FreeBitmap(&c);
  }
}

struct Marks {
  Page p{800, 300};
  VKOMRFIELD f[4]{};
  Marks() {
    // Empty, ticked lightly, crossed, filled.
    for (int i = 0; i < 4; ++i) {
      const int x = 100 + i * 150;
      p.Box(x, 100, 40, 40, 2);
      // The field reaches two pixels past the box on each side, so the printed frame lies inside
      // it. Both results start at -1.
      f[i] = VKOMRFIELD{sizeof(VKOMRFIELD), {x - 2, 98, x + 42, 142}, -1, -1};
    }
    p.Line(258, 120, 270, 132, 2);
    p.Line(270, 132, 280, 110, 2);
    p.Line(406, 106, 434, 134, 5);
    p.Line(434, 106, 406, 134, 5);
    p.Fill(550, 100, 40, 40);
  }
};

TEST(Omr, FillShareAndSensitivity) {
  struct Case {
    uint32_t flags;
    int filled[4];
  };
  // Higher sensitivity accepts less ink: the tick counts only at high, the cross fails at low, and
  // the solid box counts throughout. No flags gives the same answers as medium with a frame.
  const Case cases[] = {
      {0, {0, 0, 1, 1}},
      {VK_OMR_SENS_MEDIUM | VK_OMR_FRAME_RECT, {0, 0, 1, 1}},
      {VK_OMR_SENS_HIGH, {0, 1, 1, 1}},
      {VK_OMR_SENS_LOW, {0, 0, 0, 1}},
  };
  Marks m;
  for (const Case& c : cases) {
    VKOMRFIELD f[4];
    std::memcpy(f, m.f, sizeof f);
    ASSERT_EQ(V_OMR(&m.p.b, f, 4, c.flags), VK_SUCCESS);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(f[i].Filled, c.filled[i]) << "flags " << c.flags << " box " << i;
      EXPECT_GE(f[i].Confidence, 50);
      EXPECT_LE(f[i].Confidence, 100);
      EXPECT_EQ(f[i].Rect.left, m.f[i].Rect.left);
    }
  }
  // An empty box and a filled one are sure; the frame does not count.
  VKOMRFIELD f[4];
  std::memcpy(f, m.f, sizeof f);
  V_OMR(&m.p.b, f, 4, 0);
  EXPECT_GE(f[0].Confidence, 90);
  EXPECT_GE(f[3].Confidence, 90);
}

TEST(Omr, BadFieldsChangeNothing) {
  Marks m;
  VKOMRFIELD f[2] = {m.f[0], m.f[1]};
  f[1].uStructSize = 24;
  EXPECT_EQ(V_OMR(&m.p.b, f, 2, 0), VK_ERR_INVALID_PARAMETER);
  // The first field is valid, yet stays at -1: one bad field refuses the whole call before any
  // result is written.
  EXPECT_EQ(f[0].Filled, -1);
  f[1] = m.f[1];
  f[1].Rect = VK_RECT{900, 10, 950, 40};  // wholly off the page
  EXPECT_EQ(V_OMR(&m.p.b, f, 2, 0), VK_ERR_INVALID_PARAMETER);
  f[1].Rect = VK_RECT{50, 50, 50, 60};  // empty
  EXPECT_EQ(V_OMR(&m.p.b, f, 2, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(f[0].Filled, -1);
  EXPECT_EQ(V_OMR(&m.p.b, nullptr, 1, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OMR(&m.p.b, f, -1, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OMR(&m.p.b, nullptr, 0, 0), VK_SUCCESS);
  // Partly off the page is clipped and read.
  f[1].Rect = VK_RECT{780, 280, 900, 400};
  // Of this field only the 20 by 20 corner inside the 800 by 300 page remains, and it is blank.
  EXPECT_EQ(V_OMR(&m.p.b, f, 2, 0), VK_SUCCESS);
  EXPECT_EQ(f[1].Filled, 0);
}

TEST(SpecialLines, NothingFoundIsNeverAGuess) {
  Page p(1275, 550);
  p.Text("0123456789 123456789 0012", 100, 450, 1000, 60, 14);  // where a cheque's line would be
  VKMICRDETECTION d{};
  d.uStructSize = sizeof d;
  d.Width = p.b.Width;
  d.Height = p.b.Height;
  // Preset to nonzero values, so the zeros checked below must come from the call.
  d.MicrRect = VK_RECT{1, 2, 3, 4};
  d.OcrACount = 9;
  ASSERT_EQ(V_MICRDetectionEXT(&p.b, &d), VK_SUCCESS);
  // The OR of the four sides is zero only when each of them is.
  EXPECT_EQ(d.MicrRect.left | d.MicrRect.top | d.MicrRect.right | d.MicrRect.bottom, 0);
  const VK_RECT* ocrA = d.OcrARects;  // a packed member: read it by value
  EXPECT_EQ(ocrA, nullptr);
  EXPECT_EQ(d.OcrACount, 0);
  // Width has to match the bitmap's own, and 5 does not.
  d.Width = 5;
  EXPECT_EQ(V_MICRDetectionEXT(&p.b, &d), VK_ERR_INVALID_PARAMETER);
  d.Width = p.b.Width;
  d.uStructSize = 48;
  EXPECT_EQ(V_MICRDetectionEXT(&p.b, &d), VK_ERR_INVALID_PARAMETER);

  VK_RECT r{5, 5, 9, 9};
  ASSERT_EQ(V_CMC7Detection(&p.b, &r), VK_SUCCESS);
  EXPECT_EQ(r.left | r.top | r.right | r.bottom, 0);

  VKIDCARDRESULT id{};
  id.uStructSize = sizeof id;
  id.AreaCount = 3;
  ASSERT_EQ(V_IDCardZoningExt(&p.b, 15, 60, &id), VK_SUCCESS);
  EXPECT_EQ(id.AreaCount, 0);
  EXPECT_EQ(id.Areas, nullptr);
  // Freeing a result that holds no areas succeeds.
  EXPECT_EQ(V_IDCard_Blobs_Results_FreeMemory(&id), VK_SUCCESS);
  // 15 and 60 were accepted above; a first number of 0 and a pair in falling order are refused.
  EXPECT_EQ(V_IDCardZoningExt(&p.b, 0, 60, &id), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_IDCardZoningExt(&p.b, 20, 10, &id), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_IDCardZoningExt(&p.b, 15, 60, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
