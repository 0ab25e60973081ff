// Page clean-up: skew found from projection profiles on drawn and turned
// pages, specks, scanner borders and ruling lines removed without harm to
// the text, and the argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "PageInk.h"
#include "Preprocess.h"
#include "TestPages.h"
#include "vkbitmap.h"
#include "vkimgcor.h"
#include "vkstatus.h"

namespace {

// A text page at 200 dpi: a title and two columns of prose.
void DrawProse(Page& p) {
  p.Text("Quarterly report of the northern regions", 120, 80, 1300, 80, 20);
  p.Text(Prose(260, 1), 120, 200, 620, 1700, 12);
  p.Text(Prose(260, 2), 800, 200, 620, 1700, 12);
}

bool IsInk(const BITMAPHANDLE& b, int x, int y) {
  const int32_t c = V_GetPixelColor(&b, y, x);
  return ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) < 3 * 128;
}

int64_t InkIn(const BITMAPHANDLE& b, int l, int t, int r, int bottom) {
  int64_t n = 0;
  for (int y = t; y < bottom; ++y)
    for (int x = l; x < r; ++x) n += IsInk(b, x, y);
  return n;
}

struct SkewCase {
  int32_t turn;  // hundredths, clockwise
  int bpp;
};

TEST(Skew, FoundWithinATenthOfADegreeOnTurnedPages) {
  const SkewCase cases[] = {{0, 24}, {300, 24}, {-170, 24}, {45, 24}, {-725, 24}, {1210, 24}, {230, 1}, {-380, 8}};
  for (const SkewCase& c : cases) {
    Page p(1560, 2000, 200);
    DrawProse(p);
    if (c.turn) {
      ASSERT_EQ(V_RotateBitmap(&p.b, c.turn, 0, 0xFFFFFF), 1);
    }
    BITMAPHANDLE tested{};
    ASSERT_EQ(V_CopyBitmap(&tested, &p.b, sizeof(tested), 0), 1);
    if (c.bpp != 24) {
      ASSERT_EQ(V_ColorResBitmap(&tested, nullptr, sizeof(tested), c.bpp, VK_CRF_FIXEDPALETTE, nullptr, nullptr, 0), 1);
    }
    int32_t angle = 99999, confidence = -1;
    EXPECT_EQ(V_DetectSkewBitmap(&tested, 0, &angle, &confidence), 1);
    EXPECT_NEAR(angle, c.turn, 10) << "turned " << c.turn << " at " << c.bpp << " bits";
    EXPECT_GT(confidence, 20) << c.turn;
    V_FreeBitmap(&tested);
  }
}

TEST(Skew, DeskewStraightensThePageAndHonoursTheMinimum) {
  Page p(1560, 2000, 200);
  DrawProse(p);
  ASSERT_EQ(V_RotateBitmap(&p.b, 260, 0, 0xFFFFFF), 1);
  BITMAPHANDLE kept{};
  ASSERT_EQ(V_CopyBitmap(&kept, &p.b, sizeof(kept), 0), 1);
  // Below the minimum nothing is turned.
  int32_t applied = -1;
  EXPECT_EQ(V_DeskewBitmap(&kept, 0, 300, 0, 0xFFFFFF, &applied), 1);
  EXPECT_EQ(applied, 0);
  EXPECT_EQ(memcmp(kept.Data, p.b.Data, size_t(p.b.DataSize)), 0);
  EXPECT_EQ(V_DeskewBitmap(&p.b, 0, 10, 0, 0xFFFFFF, &applied), 1);
  EXPECT_NEAR(applied, 260, 10);
  EXPECT_EQ(p.b.Width, 1560);
  EXPECT_EQ(p.b.Height, 2000);
  int32_t rest = 999;
  EXPECT_EQ(V_DetectSkewBitmap(&p.b, 0, &rest, nullptr), 1);
  EXPECT_LE(std::abs(rest), 10);
  V_FreeBitmap(&kept);
}

TEST(Skew, BlankPageAndRegion) {
  Page blank(400, 300, 100);
  int32_t angle = 5, confidence = 5;
  EXPECT_EQ(V_DetectSkewBitmap(&blank.b, 0, &angle, &confidence), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(confidence, 0);
  // Lines turned one way on the left half, the other way on the right: the
  // region decides which is measured.
  Page p(1600, 1000, 200);
  for (int i = 0; i < 12; ++i) {
    p.Line(50, 100 + i * 60, 750, 100 + i * 60 + 24, 3);   // +1.96 degrees
    p.Line(850, 100 + i * 60 + 24, 1550, 100 + i * 60, 3);  // -1.96 degrees
  }
  VK_RECT left{0, 0, 800, 1000};
  ASSERT_EQ(V_SetBitmapRgnRect(&p.b, &left, VK_RGNM_SET), 1);
  EXPECT_EQ(V_DetectSkewBitmap(&p.b, 0, &angle, nullptr), 1);
  EXPECT_NEAR(angle, 196, 10);
  VK_RECT right{800, 0, 1600, 1000};
  ASSERT_EQ(V_SetBitmapRgnRect(&p.b, &right, VK_RGNM_SET), 1);
  EXPECT_EQ(V_DetectSkewBitmap(&p.b, 0, &angle, nullptr), 1);
  EXPECT_NEAR(angle, -196, 10);
}

// The angle and confidence measured without a region, against those of a
// region over the whole page (the page-sized mask), and near the page's turn.
void ExpectSkewAsThePageMask(BITMAPHANDLE* tested, const SkewCase& c) {
  int32_t angle = 0, confidence = 0, maskAngle = 1, maskConfidence = 1;
  EXPECT_EQ(V_DetectSkewBitmap(tested, 0, &angle, &confidence), 1);
  VK_RECT whole{0, 0, tested->Width, tested->Height};
  ASSERT_EQ(V_SetBitmapRgnRect(tested, &whole, VK_RGNM_SET), 1);
  EXPECT_EQ(V_DetectSkewBitmap(tested, 0, &maskAngle, &maskConfidence), 1);
  EXPECT_EQ(angle, maskAngle) << c.bpp << " bits";
  EXPECT_EQ(confidence, maskConfidence) << c.bpp << " bits";
  EXPECT_NEAR(angle, c.turn, 10) << c.bpp << " bits";
}

// Without a region the skew is measured two mask rows at a time; a region
// over the whole page takes the page-sized mask: both find the same edges,
// so the same angle and confidence, at every depth and at sizes whose rows
// end inside a block of eight.
TEST(Skew, RowPairsMeasureAsThePageMask) {
  const SkewCase cases[] = {{250, 24}, {-130, 8}, {410, 1}, {-60, 4}, {0, 32}};
  for (const SkewCase& c : cases) {
    Page p(1557, 1203, 200);
    DrawProse(p);
    ASSERT_EQ(V_RotateBitmap(&p.b, c.turn, 0, 0xFFFFFF), 1);
    BITMAPHANDLE tested{};
    ASSERT_EQ(V_CopyBitmap(&tested, &p.b, sizeof(tested), 0), 1);
    if (c.bpp != 24) {
      ASSERT_EQ(V_ColorResBitmap(&tested, nullptr, sizeof(tested), c.bpp, VK_CRF_FIXEDPALETTE, nullptr, nullptr, 0), 1);
    }
    ExpectSkewAsThePageMask(&tested, c);
    V_FreeBitmap(&tested);
  }
}

// A page of more than four million pixels is read in bands of rows on
// several threads: the same edges, angle and confidence as the page mask.
TEST(Skew, BandsOfRowsMeasureAsThePageMask) {
  const SkewCase cases[] = {{170, 8}, {-290, 1}, {0, 24}};
  for (const SkewCase& c : cases) {
    Page p(2551, 1703, 200);
    p.Text(Prose(400, 3), 100, 60, 1100, 1600, 12);
    p.Text(Prose(400, 4), 1300, 60, 1150, 1600, 12);
    ASSERT_EQ(V_RotateBitmap(&p.b, c.turn, 0, 0xFFFFFF), 1);
    BITMAPHANDLE tested{};
    ASSERT_EQ(V_CopyBitmap(&tested, &p.b, sizeof(tested), 0), 1);
    if (c.bpp != 24) {
      ASSERT_EQ(V_ColorResBitmap(&tested, nullptr, sizeof(tested), c.bpp, VK_CRF_FIXEDPALETTE, nullptr, nullptr, 0), 1);
    }
    // The edge points themselves, against the rows of the page's mask.
    vkimgcor::InkMask mask;
    vkimgcor::BuildInkMask(tested, vkimgcor::InkThreshold(tested), mask);
    std::vector<vkimgcor::skew_edge_detail::EdgePoint> want;
    for (int32_t y = 0; y < mask.height; ++y)
      vkimgcor::skew_edge_detail::RowEdges(mask.Row(y), y + 1 < mask.height ? mask.Row(y + 1) : nullptr, mask.width,
                                           false, [&](int32_t x) { want.push_back({x, y}); });
    const std::vector<vkimgcor::skew_edge_detail::EdgePoint> got = vkimgcor::skew_edge_detail::LowerEdgePoints(tested);
    ASSERT_EQ(got.size(), want.size()) << c.bpp << " bits";
    for (size_t i = 0; i < want.size(); ++i)
      ASSERT_TRUE(got[i].x == want[i].x && got[i].y == want[i].y) << "point " << i << ", " << c.bpp << " bits";
    ExpectSkewAsThePageMask(&tested, c);
    V_FreeBitmap(&tested);
  }
}

// The search keeps the scores of slopes it met before: on a turned page it
// finds the angle and confidence the same search finds scoring every slope
// afresh.
TEST(Skew, KeptScoresGiveTheFreshSearchsAnswer) {
  using namespace vkimgcor::skew_edge_detail;
  Page p(1560, 2000, 200);
  DrawProse(p);
  ASSERT_EQ(V_RotateBitmap(&p.b, 215, 0, 0xFFFFFF), 1);
  const std::vector<EdgePoint> points = LowerEdgePoints(p.b);
  ASSERT_GT(points.size(), 16u);
  ASSERT_LT(points.size(), 600000u);  // not thinned
  const double pi = 3.14159265358979323846, maxDegrees = 15;
  const double maxSlope = std::tan(maxDegrees * pi / 180);
  const auto score = [&](double d) { return ProfileScore(points, p.b.Width, p.b.Height, maxSlope, std::tan(d * pi / 180)); };
  double best = 0, bestScore = -1, total = 0;
  int samples = 0;
  for (double d = -maxDegrees; d <= maxDegrees + 1e-9; d += 0.5) {
    const double s = score(d);
    total += s;
    ++samples;
    if (s > bestScore) bestScore = s, best = d;
  }
  for (double step : {0.1, 0.02}) {
    const double centre = best;
    for (double d = centre - step * 5; d <= centre + step * 5 + 1e-9; d += step) {
      if (std::fabs(d) > maxDegrees + 1e-9) continue;
      const double s = score(d);
      if (s > bestScore) bestScore = s, best = d;
    }
  }
  const double h = 0.02, left = score(best - h), right = score(best + h);
  const double bend = left - 2 * bestScore + right;
  if (bend < 0) best += h * 0.5 * (left - right) / bend;
  const double ratio = bestScore / (total / samples);
  int32_t angle = 0, confidence = 0;
  ASSERT_EQ(vkimgcor::DetectSkew(p.b, 1500, &angle, &confidence), VK_SUCCESS);
  EXPECT_EQ(angle, int32_t(std::lround(best * 100)));
  EXPECT_EQ(confidence, int32_t(std::min(100.0, std::max(0.0, (ratio - 1) * 100))));
  EXPECT_NEAR(angle, 215, 10);
}

TEST(Despeckle, SpecksGoAndTextStays) {
  Page p(1200, 900, 300);
  p.Text(Prose(80, 3), 100, 100, 1000, 500, 12);
  const int64_t text = InkIn(p.b, 0, 0, 1200, 900);
  std::vector<std::pair<int, int>> specks;
  for (int i = 0; i < 150; ++i) {
    const int x = 20 + (i * 97) % 1150, y = 650 + (i * 53) % 230;
    p.Fill(x, y, 2, 2);
    specks.push_back({x, y});
  }
  int32_t removed = 0;
  EXPECT_EQ(V_DespeckleBitmap(&p.b, 3, &removed), 1);
  EXPECT_GE(removed, 150);
  for (auto [x, y] : specks) EXPECT_FALSE(IsInk(p.b, x, y)) << x << "," << y;
  // Of 12-point text at 300 dpi only a stray smoothing pixel fits in a 3-pixel square.
  EXPECT_NEAR(double(InkIn(p.b, 0, 0, 1200, 900)), double(text), text / 1000.0);
}

TEST(Borders, ScannerBandsGoAndTextTouchingThemStays) {
  Page p(1200, 1600, 150);
  p.Text(Prose(120, 4), 150, 150, 900, 1200, 12);
  const int64_t text = InkIn(p.b, 160, 150, 1050, 1350);
  p.Fill(0, 0, 45, 1600);     // left band
  p.Fill(0, 1540, 1200, 60);  // bottom band
  p.Fill(90, 600, 70, 8);     // a blot from the band reaching the text
  p.Fill(40, 604, 60, 4);
  int32_t removed = 0;
  // Only the top edge asked for: nothing of these touches it.
  EXPECT_EQ(V_BorderRemoveBitmap(&p.b, VK_BORDER_TOP, &removed), 1);
  EXPECT_EQ(removed, 0);
  EXPECT_TRUE(IsInk(p.b, 10, 800));
  EXPECT_EQ(V_BorderRemoveBitmap(&p.b, VK_BORDER_ALL, &removed), 1);
  EXPECT_EQ(removed, 1);  // the two bands meet at a corner: one border
  EXPECT_EQ(InkIn(p.b, 0, 0, 45, 1600), 0);
  EXPECT_EQ(InkIn(p.b, 0, 1540, 1200, 1600), 0);
  EXPECT_EQ(InkIn(p.b, 160, 150, 1050, 1350), text);
  EXPECT_TRUE(IsInk(p.b, 155, 603));  // the blot beyond the band stays
  // A photo bleeding off the edge is not a border.
  Page photo(1200, 1600, 150);
  photo.Fill(0, 300, 700, 700);
  EXPECT_EQ(V_BorderRemoveBitmap(&photo.b, VK_BORDER_ALL, &removed), 1);
  EXPECT_EQ(removed, 0);
  EXPECT_TRUE(IsInk(photo.b, 5, 600));
}

TEST(Lines, RulesGoAndCrossingStrokesStay) {
  Page p(1400, 800, 300);
  p.Fill(100, 200, 1200, 4);  // horizontal rule
  p.Fill(700, 100, 4, 600);   // vertical rule crossing it
  p.Fill(300, 160, 6, 90);    // a stroke through the horizontal rule
  p.Text("Short words stay", 100, 400, 500, 100, 12);
  const int64_t words = InkIn(p.b, 100, 400, 600, 500);
  int32_t removed = 0;
  EXPECT_EQ(V_LineRemoveBitmap(&p.b, VK_LINE_HORIZONTAL, 0, 0, &removed), 1);
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(IsInk(p.b, 500, 201));
  EXPECT_TRUE(IsInk(p.b, 702, 150));   // the vertical rule is kept
  EXPECT_TRUE(IsInk(p.b, 302, 201));   // the stroke stays whole across the rule
  EXPECT_TRUE(IsInk(p.b, 702, 201));   // so does the vertical rule where it crossed
  EXPECT_EQ(V_LineRemoveBitmap(&p.b, VK_LINE_VERTICAL, 0, 0, &removed), 1);
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(IsInk(p.b, 702, 150));
  EXPECT_TRUE(IsInk(p.b, 302, 170));  // 90 pixels is shorter than 0.35 inch
  EXPECT_EQ(InkIn(p.b, 100, 400, 600, 500), words);
}

TEST(Cleanup, DepthsKeepTheirBackgroundEntry) {
  const int depths[] = {1, 4, 8, 32};
  for (int bpp : depths) {
    Page p(600, 400, 300);
    p.Fill(50, 50, 2, 2);
    p.Fill(50, 200, 500, 4);
    BITMAPHANDLE b{};
    ASSERT_EQ(V_CopyBitmap(&b, &p.b, sizeof(b), 0), 1);
    ASSERT_EQ(V_ColorResBitmap(&b, nullptr, sizeof(b), bpp, VK_CRF_FIXEDPALETTE, nullptr, nullptr, 0), 1);
    int32_t n = 0;
    EXPECT_EQ(V_DespeckleBitmap(&b, 2, &n), 1);
    EXPECT_EQ(n, 1) << bpp;
    EXPECT_EQ(V_LineRemoveBitmap(&b, VK_LINE_HORIZONTAL, 0, 0, &n), 1);
    EXPECT_EQ(n, 1) << bpp;
    EXPECT_FALSE(IsInk(b, 50, 50)) << bpp;
    EXPECT_FALSE(IsInk(b, 300, 201)) << bpp;
    EXPECT_EQ(V_GetPixelColor(&b, 201, 300) & 0xFFFFFF, 0xFFFFFF) << bpp;
    V_FreeBitmap(&b);
  }
}

TEST(Cleanup, BadArgumentsChangeNothing) {
  Page p(200, 100, 100);
  p.Fill(10, 10, 2, 2);
  int32_t out = 7, confidence = 7;
  EXPECT_EQ(V_DetectSkewBitmap(nullptr, 0, &out, &confidence), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(confidence, 0);
  EXPECT_EQ(V_DetectSkewBitmap(&p.b, 0, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  const int32_t badAngles[] = {-1, 4501};
  for (int32_t a : badAngles) {
    EXPECT_EQ(V_DetectSkewBitmap(&p.b, a, &out, nullptr), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(V_DeskewBitmap(&p.b, a, 0, 0, 0xFFFFFF, &out), VK_ERR_INVALID_PARAMETER);
  }
  EXPECT_EQ(V_DeskewBitmap(&p.b, 0, -1, 0, 0xFFFFFF, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_DeskewBitmap(&p.b, 0, 0, 0x100, 0xFFFFFF, &out), VK_ERR_INVALID_PARAMETER);
  out = 7;
  EXPECT_EQ(V_DespeckleBitmap(&p.b, 256, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(V_DespeckleBitmap(&p.b, -1, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_BorderRemoveBitmap(&p.b, 0, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_BorderRemoveBitmap(&p.b, 0x10, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_LineRemoveBitmap(&p.b, 0, 0, 0, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_LineRemoveBitmap(&p.b, 4, 0, 0, &out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_LineRemoveBitmap(&p.b, 1, -2, 0, &out), VK_ERR_INVALID_PARAMETER);
  BITMAPHANDLE sixteen{};
  ASSERT_EQ(V_CopyBitmap(&sixteen, &p.b, sizeof(sixteen), 0), 1);
  ASSERT_EQ(V_ColorResBitmap(&sixteen, nullptr, sizeof(sixteen), 16, 0, nullptr, nullptr, 0), 1);
  EXPECT_EQ(V_DespeckleBitmap(&sixteen, 2, &out), VK_ERR_UNSUPPORTED_DEPTH);
  V_FreeBitmap(&sixteen);
  EXPECT_TRUE(IsInk(p.b, 10, 10));
}

}  // namespace

namespace {

TEST(Orientation, TurnedPagesAreTurnedBack) {
  const int32_t turns[] = {0, 9000, 18000, 27000};
  for (int32_t turn : turns) {
    Page p(1560, 2000, 200);
    DrawProse(p);
    ASSERT_EQ(V_RotateBitmap(&p.b, turn + 120, VK_ROTATE_RESIZE, 0xFFFFFF), 1);  // and a slight skew
    int32_t angle = -1, confidence = -1, skew = 0;
    EXPECT_EQ(V_DetectOrientationBitmap(&p.b, &angle, &confidence, &skew), 1);
    EXPECT_EQ(angle, (36000 - turn) / 100 % 360) << turn;
    EXPECT_GE(confidence, 40) << turn;
    EXPECT_NEAR(skew, 120, 10) << turn;
  }
  Page blank(300, 200, 100);
  int32_t angle = 5, confidence = 5;
  EXPECT_EQ(V_DetectOrientationBitmap(&blank.b, &angle, &confidence, nullptr), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(confidence, 0);
  EXPECT_EQ(V_DetectOrientationBitmap(nullptr, &angle, &confidence, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(V_DetectOrientationBitmap(&blank.b, nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace

namespace {

TEST(InvertedRegions, WhiteOnBlackTextIsFoundAndBarsAreNot) {
  Page p(1600, 1200, 200);
  p.Text(Prose(60, 8), 100, 500, 1400, 300, 12);
  p.Fill(100, 100, 1000, 120);  // a banner with white text
  vkdrw::StringFormat* f = nullptr;
  p.e->CreateStringFormat(&f, 0, 0, 0);
  p.objects.push_back(f);
  const vkdrw::RectD r{130, 120, 900, 80};
  const std::string banner = "Annual results";
  p.e->DrawStringInRect(banner.c_str(), int32_t(banner.size()), p.Font(28), p.Brush(0xFFFFFF), &r, f);
  p.Fill(100, 900, 1200, 60);  // a solid bar
  p.Fill(1200, 100, 300, 300, 0x404040);  // a dark picture without text
  VK_RECT* regions = nullptr;
  int32_t count = -1;
  ASSERT_EQ(V_FindInvertedTextRegions(&p.b, &regions, &count), 1);
  ASSERT_EQ(count, 1);
  EXPECT_NEAR(regions[0].left, 100, 3);
  EXPECT_NEAR(regions[0].top, 100, 3);
  EXPECT_NEAR(regions[0].right, 1100, 3);
  EXPECT_NEAR(regions[0].bottom, 220, 3);
  V_GlobalFree(regions);
  Page plain(400, 300, 100);
  ASSERT_EQ(V_FindInvertedTextRegions(&plain.b, &regions, &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(regions, nullptr);
  EXPECT_EQ(V_FindInvertedTextRegions(&plain.b, nullptr, &count), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_FindInvertedTextRegions(nullptr, &regions, &count), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
