// Automatic zoning of whole pages through V_OcrPage_AutoZone: the zones of
// a drawn page, the options that find nothing, the area as the one zone,
// tables refused on a strip too small to hold one (for that call only), the
// deskew zoning does once, and stops and bad arguments.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrPreprocess.h"
#include "OcrTestEngine.h"
#include "OcrThreading.h"
#include "PageImage.h"
#include "PagePreparation.h"
#include "TestPages.h"
#include "vkbitmap.h"
#include "vkocr.h"

namespace {

using vkocr::Internal::PageAnalysisEngine;
using vkocr::Internal::PageImageDescriptor;

// A 150 dpi page: a heading, a paragraph, a ruled 2 x 2 table and a last paragraph.
// A black band across the page with white words on it, from top down.
void WhiteOnBlackBanner(Page& p, double top) {
  p.Fill(150, top, 900, 110);
  vkdrw::StringFormat* f = nullptr;
  p.e->CreateStringFormat(&f, 0, 0, 0);
  p.objects.push_back(f);
  const vkdrw::RectD r{180, top + 20, 800, 70};
  const std::string banner = "Annual results";
  p.e->DrawStringInRect(banner.c_str(), int32_t(banner.size()), p.Font(26), p.Brush(0xFFFFFF), &r, f);
}

void DrawPage(Page& p, int turn = 0) {
  p.Text("Quarterly Figures", 150, 100, 975, 60, 20);
  p.Text(Prose(90, 3), 150, 220, 975, 300);
  for (int i = 0; i <= 2; ++i) {
    p.Line(150, 600 + 100 * i, 750, 600 + 100 * i, 3);
    p.Line(150 + 300 * i, 600, 150 + 300 * i, 800, 3);
  }
  for (int c = 0; c < 4; ++c) p.Text(Prose(2, 30 + c), 150 + 300 * (c % 2) + 30, 600 + 100 * (c / 2) + 30, 240, 40);
  p.Text(Prose(40, 9), 150, 1000, 975, 150);
  if (turn) {
    EXPECT_EQ(V_RotateBitmap(&p.b, turn, 0, 0xFFFFFF), 1);
  }
}

class ZoningTest : public ::testing::Test {
 protected:
  void Make(const BITMAPHANDLE& drawn) {
    BITMAPHANDLE copy{};
    ASSERT_EQ(V_CopyBitmap(&copy, &drawn, sizeof(copy), 0), 1);
    copy.XResolution = drawn.XResolution;
    copy.YResolution = drawn.YResolution;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine_.engine, &page_, &copy, 1, nullptr, nullptr), 1);
  }
  void TearDown() override {
    if (page_) V_OcrPage_Destroy(page_);
  }
  std::vector<OcrZoneRecord> Zones() {
    uint32_t count = 0;
    EXPECT_EQ(V_OcrPage_GetZoneCount(page_, &count), 1);
    std::vector<OcrZoneRecord> zones(count);
    for (uint32_t i = 0; i < count; ++i) {
      zones[i].uStructSize = sizeof(OcrZoneRecord);
      EXPECT_EQ(V_OcrPage_GetZoneAtA(page_, int32_t(i), &zones[i]), 1);
    }
    return zones;
  }
  int Count(int32_t type) {
    int n = 0;
    for (const OcrZoneRecord& z : Zones()) n += z.ZoneType == type;
    return n;
  }
  int32_t Options() {
    int32_t value = -1;
    EXPECT_EQ(V_OcrSettingManager_GetEnumValueA(engine_.settings, "Recognition.Zoning.Options", &value), 1);
    return value;
  }

  // The drawn page zoned on the calling thread alone and with work beside
  // it: the same zones, and the same processing pixels after.
  void ExpectZonedAloneAsBeside(const BITMAPHANDLE& drawn, size_t atLeast = 4) {
    uint64_t pixels[2] = {0, 0};
    auto zone = [&](bool single) {
      if (page_) V_OcrPage_Destroy(page_);
      page_ = nullptr;
      Make(drawn);
      std::unique_ptr<vkocr::OcrSingleThreadedScope> scope(single ? new vkocr::OcrSingleThreadedScope : nullptr);
      EXPECT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
      pixels[single ? 0 : 1] = vkocr::OcrPage_BitmapFingerprint(page_->Image()->ProcessingBitmap());
      return Zones();
    };
    const std::vector<OcrZoneRecord> alone = zone(true), beside = zone(false);
    ASSERT_GE(beside.size(), atLeast);
    ASSERT_EQ(beside.size(), alone.size());
    for (size_t i = 0; i < beside.size(); ++i) {
      EXPECT_EQ(memcmp(&beside[i].Bounds, &alone[i].Bounds, sizeof(OcrRect)), 0) << i;
      EXPECT_EQ(beside[i].ZoneType, alone[i].ZoneType) << i;
    }
    EXPECT_EQ(pixels[0], pixels[1]);
  }

  OcrTestEngine engine_;
  VKOCRPAGE page_ = nullptr;
};

TEST_F(ZoningTest, ADrawnPageGetsItsTextAndTableZones) {
  Page p(1275, 1650);
  DrawPage(p);
  Make(p.b);
  const std::vector<OcrZoneRecord> zones = [&] {
    EXPECT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
    return Zones();
  }();
  ASSERT_GE(zones.size(), 4u);
  // The default options make every cell of a table a zone of its own.
  int tables = 0, text = 0;
  OcrRect grid = {1 << 20, 1 << 20, -1, -1};
  for (size_t i = 0; i < zones.size(); ++i) {
    EXPECT_EQ(zones[i].Id, int32_t(i));
    const OcrRect& b = zones[i].Bounds;
    EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= 1275 && b.bottom <= 1650);
    if (zones[i].ZoneType == OcrZoneType_Table) {
      ++tables;
      grid = {std::min(grid.left, b.left), std::min(grid.top, b.top), std::max(grid.right, b.right),
              std::max(grid.bottom, b.bottom)};
    }
    text += zones[i].ZoneType == OcrZoneType_Text;
  }
  EXPECT_EQ(tables, 4);
  EXPECT_NEAR(grid.left, 150, 6);
  EXPECT_NEAR(grid.top, 600, 6);
  EXPECT_NEAR(grid.right, 750, 6);
  EXPECT_NEAR(grid.bottom, 800, 6);
  EXPECT_GE(text, 3);  // heading, paragraph, last paragraph
  int32_t recognized = 1;
  ASSERT_EQ(V_OcrPage_IsRecognized(page_, &recognized), 1);
  EXPECT_EQ(recognized, 0);
  // Zoning again replaces the zones rather than adding to them.
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  EXPECT_EQ(Zones().size(), zones.size());
  EXPECT_EQ(Options(), 1495);
}

TEST_F(ZoningTest, OptionsThatFindNothingLeaveNoZones) {
  Page p(1275, 1650);
  DrawPage(p);
  Make(p.b);
  OcrZoneRecord zone;
  V_OcrZone_DefaultA(&zone);
  zone.Bounds = {10, 10, 200, 200};
  ASSERT_EQ(V_OcrPage_AddZoneA(page_, &zone), 1);
  // Overlap, accuracy and micr only: nothing to find.
  ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(engine_.settings, "Recognition.Zoning.Options", 0x8 | 0x10 | 0x800), 1);
  EXPECT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  EXPECT_TRUE(Zones().empty());
}

TEST_F(ZoningTest, TheAreaIsTheOneZoneWithUseTextZone) {
  Page p(1275, 1650);
  DrawPage(p);
  Make(p.b);
  OcrPageAreaOptions area = {sizeof(area), {100, 200, 900, 700}, 0, 1};
  ASSERT_EQ(V_OcrPage_SetAreaOptions(page_, &area), 1);
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  const std::vector<OcrZoneRecord> zones = Zones();
  ASSERT_EQ(zones.size(), 1u);
  EXPECT_EQ(zones[0].ZoneType, OcrZoneType_Text);
  EXPECT_EQ(zones[0].Bounds.left, 100);
  EXPECT_EQ(zones[0].Bounds.top, 200);
  EXPECT_EQ(zones[0].Bounds.right, 900);
  EXPECT_EQ(zones[0].Bounds.bottom, 700);
  // Without UseTextZone the area limits zoning: nothing found outside it.
  area.UseTextZone = 0;
  area.Area = {100, 550, 1275, 850};
  ASSERT_EQ(V_OcrPage_SetAreaOptions(page_, &area), 1);
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  for (const OcrZoneRecord& z : Zones()) {
    EXPECT_GE(z.Bounds.top, 540);
    EXPECT_LE(z.Bounds.bottom, 860);
  }
  EXPECT_EQ(Count(OcrZoneType_Table), 4);
}

int32_t StopWhenZoning(const OcrProgressData* data, void* user) {
  ++*static_cast<int*>(user);
  return data->Operation == 3 ? 0 : 1;
}

TEST_F(ZoningTest, TablesAreRefusedOnAStripForThatCallOnly) {
  struct Case {
    int height;
    int tables;
  } cases[] = {{130, 0}, {250, 4}};  // 0.87 inch and 1.67 inch at 150 dpi: none, or its 4 cells
  for (const Case& c : cases) {
    Page p(1275, c.height);
    for (int i = 0; i <= 2; ++i) p.Line(100, 10 + 50 * i, 700, 10 + 50 * i, 3);
    for (int i = 0; i <= 2; ++i) p.Line(100 + 300 * i, 10, 100 + 300 * i, 110, 3);
    Make(p.b);
    ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
    EXPECT_EQ(Count(OcrZoneType_Table), c.tables) << c.height;
    EXPECT_EQ(Options(), 1495) << c.height;
    // Stopped inside the zoner: the stop value, and the setting as it was.
    int calls = 0;
    EXPECT_EQ(V_OcrPage_AutoZone(page_, StopWhenZoning, &calls), 0);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(Options(), 1495) << c.height;
    V_OcrPage_Destroy(page_);
    page_ = nullptr;
  }
}

// A recognition engine whose layout always reports the same skew.
class SkewEngine : public PageAnalysisEngine {
 public:
  int32_t layouts = 0;
  int32_t Layout(const PageImageDescriptor&, bool, int32_t* skew, double*) override {
    ++layouts;
    *skew = 300;
    return 1;
  }
  int32_t Orientation(const PageImageDescriptor&, int32_t*, int32_t*, int32_t*, double*) override { return 1; }
  int32_t Analyse(const PageImageDescriptor&, int32_t, int32_t, int32_t) override { return 1; }
  int32_t MapStatus(int32_t status) override { return status; }
};

TEST_F(ZoningTest, ZoningDeskewsAPageOnce) {
  Page p(1275, 1650);
  DrawPage(p, 240);
  Make(p.b);
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  OcrAutoPreprocessValuesRecord v = {sizeof(v), 0, 0, 0};
  ASSERT_EQ(V_OcrPage_GetAutoPreprocessValues(page_, &v), 1);
  EXPECT_NEAR(v.DeskewAngle, -240, 10);
  // Straightened first, so the table's 4 cells are found.
  EXPECT_EQ(Count(OcrZoneType_Table), 4);
  {
    SkewEngine analysis;
    vkocr::Internal::SetPageAnalysisEngine(&analysis);
    ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
    vkocr::Internal::SetPageAnalysisEngine(nullptr);
    EXPECT_EQ(analysis.layouts, 0);  // already preprocessed: not measured again
  }
  ASSERT_EQ(V_OcrPage_GetAutoPreprocessValues(page_, &v), 1);
  EXPECT_NEAR(v.DeskewAngle, -240, 10);
  // Without font attributes zoning does not deskew at all.
  V_OcrPage_Destroy(page_);
  page_ = nullptr;
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", 0), 1);
  Make(p.b);
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  ASSERT_EQ(V_OcrPage_GetAutoPreprocessValues(page_, &v), 1);
  EXPECT_EQ(v.DeskewAngle, 0);
}

TEST_F(ZoningTest, IdentityCardsUseTheirOwnZoner) {
  Page p(1275, 1650);
  DrawPage(p);
  Make(p.b);
  ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(engine_.settings, "Recognition.ImageType", 1), 1);
  // The identity-card models are not here: nothing is found, and the general zoner is not asked.
  EXPECT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  EXPECT_TRUE(Zones().empty());
}

TEST_F(ZoningTest, WhiteOnBlackTextIsZonedAsText) {
  Page p(1275, 1650);
  WhiteOnBlackBanner(p, 100);
  p.Text(Prose(90, 3), 150, 400, 975, 300);
  auto bannerZone = [&]() {
    for (const OcrZoneRecord& z : Zones())
      if (z.Bounds.top < 215 && z.Bounds.bottom > 95) return z.ZoneType;
    return -1;
  };
  const int32_t offOn[] = {0, 1};
  for (int32_t on : offOn) {
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(
                  engine_.settings, "Recognition.Preprocess.RemoveInvertedTextRegionsFromProcessImage", on),
              1);
    Make(p.b);
    ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
    // Either way the dark block is read as the text it holds. On: it is
    // inverted on the processing bitmap; off: the page keeps it as found,
    // for recognition's working form to hold it inverted.
    EXPECT_EQ(bannerZone(), OcrZoneType_Text) << on;
    const std::vector<OcrRect>& kept = page_->Image()->InvertedTextRects();
    if (on) {
      EXPECT_TRUE(kept.empty());
    } else {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_LE(std::abs(kept[0].left - 150), 2);
      EXPECT_LE(std::abs(kept[0].top - 100), 2);
      EXPECT_LE(std::abs(kept[0].right - 1050), 2);
      EXPECT_LE(std::abs(kept[0].bottom - 210), 2);
    }
    V_OcrPage_Destroy(page_);
    page_ = nullptr;
  }
}

TEST_F(ZoningTest, BadArgumentsAndAStoppedEngine) {
  EXPECT_EQ(V_OcrPage_AutoZone(nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  Page p(400, 300);
  Make(p.b);
  V_OcrEngine_Shutdown(engine_.engine);
  EXPECT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), VK_ERR_OCR_NOT_STARTED);
}

}  // namespace

TEST_F(ZoningTest, AColourPageIsZonedAlikeOnOneThreadOrWithItsBinarisationBeside) {
  // The engine's black-and-white form is made beside the image library's
  // zoning, or on the calling thread alone: the same zones either way.
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", 1), 1);
  Page p(1275, 1650);
  DrawPage(p);
  ExpectZonedAloneAsBeside(p.b);
}

namespace ocrpagezoning_forms_detail {

// Both black-and-white forms a bitmap of the page now gives: the zoning
// form and the working form recognition reads, as kept after zoning.
void ExpectKeptFormsFit(vkocr::OcrPage* page) {
  vkocr::Internal::PageImage* image = page->Image();
  const BITMAPHANDLE* source = image->ZoningCopy() ? image->ZoningCopy() : image->ProcessingBitmap();
  ASSERT_NE(source, nullptr);
  vkocr::BinarizationSettings settings;
  ASSERT_EQ(vkocr::OcrPage_ReadBinarizationSettings(page->Engine(), &settings), 1);
  const double s =
      vkocr::OcrPage_DownSamplingFactor(source->Width, source->Height, 1.0, settings.mobile, settings.downSampleLarge);
  BITMAPHANDLE want[2], got[2];
  double wantEnlargement = 0, gotEnlargement = 0;
  ASSERT_EQ(vkocr::OcrPage_BinarizeCopy(source, &want[0], settings, nullptr), 1);
  ASSERT_EQ(vkocr::OcrPage_BinarizeForRecognition(source, &want[1], settings, s, &wantEnlargement), 1);
  ASSERT_TRUE(image->Bilevel().Take(source, settings, &got[0]));
  ASSERT_TRUE(image->Working().Take(source, settings, &got[1], s, &gotEnlargement));
  EXPECT_EQ(gotEnlargement, wantEnlargement);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i ? "working form" : "zoning form");
    ASSERT_EQ(got[i].Width, want[i].Width);
    ASSERT_EQ(got[i].Height, want[i].Height);
    ASSERT_EQ(got[i].BytesPerLine, want[i].BytesPerLine);
    EXPECT_EQ(memcmp(got[i].Data, want[i].Data, size_t(want[i].BytesPerLine) * size_t(want[i].Height)), 0);
    V_FreeBitmap(&got[i]);
    V_FreeBitmap(&want[i]);
  }
}

}  // namespace ocrpagezoning_forms_detail

TEST_F(ZoningTest, FormsBegunWhileTheSkewIsMeasuredFitThePageAsZoned) {
  using ocrpagezoning_forms_detail::ExpectKeptFormsFit;
  // The black-and-white forms are begun while the skew is measured. A
  // straight page keeps them; a turned page is deskewed first and has them
  // made again from its turned pixels. Either way the zones and pixels are
  // those of a run on one thread, and the kept forms fit the page as zoned.
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", 1), 1);
  for (const int32_t depth : {24, 8})
    for (const int turn : {0, 240}) {
      SCOPED_TRACE(std::to_string(depth) + " bits, turned " + std::to_string(turn));
      // Text alone: a table's cleaned pixels would go back into the page.
      Page p(1275, 1650);
      p.Text("Quarterly Figures", 150, 100, 975, 60, 20);
      p.Text(Prose(90, 3), 150, 220, 975, 300);
      p.Text(Prose(40, 9), 150, 1000, 975, 150);
      if (turn) {
        ASSERT_EQ(V_RotateBitmap(&p.b, turn, 0, 0xFFFFFF), 1);
      }
      if (depth == 8) {
        ASSERT_EQ(V_GrayScaleBitmap(&p.b, 8), 1);
      }
      ExpectZonedAloneAsBeside(p.b, 2);
      EXPECT_EQ(page_->Image()->Preprocess().deskew != 0, turn != 0);
      ExpectKeptFormsFit(page_);
    }
}

TEST_F(ZoningTest, ACoarsePagesWorkingFormIsMadeWhileItIsZoned) {
  // A 150 dpi colour page of text: recognition reads it enlarged twice. The
  // form made beside zoning is what recognition would make itself.
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", 1), 1);
  Page p(1275, 1650);
  p.Text("Quarterly Figures", 150, 100, 975, 60, 20);
  p.Text(Prose(90, 3), 150, 220, 975, 300);
  p.Text(Prose(40, 9), 150, 1000, 975, 150);
  Make(p.b);
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  vkocr::Internal::PageImage* image = page_->Image();
  const BITMAPHANDLE* source = image->ZoningCopy() ? image->ZoningCopy() : image->ProcessingBitmap();
  vkocr::BinarizationSettings settings;
  ASSERT_EQ(vkocr::OcrPage_ReadBinarizationSettings(page_->Engine(), &settings), 1);
  const double s =
      vkocr::OcrPage_DownSamplingFactor(source->Width, source->Height, 1.0, settings.mobile, settings.downSampleLarge);
  BITMAPHANDLE want, got;
  double wantEnlargement = 0, gotEnlargement = 0;
  ASSERT_EQ(vkocr::OcrPage_BinarizeForRecognition(source, &want, settings, s, &wantEnlargement), 1);
  ASSERT_EQ(wantEnlargement, 2.0);
  EXPECT_FALSE(image->Working().Take(source, settings, &got, s * 2, &gotEnlargement));  // another scale
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  ASSERT_TRUE(image->Working().Take(source, settings, &got, s, &gotEnlargement));
  EXPECT_EQ(gotEnlargement, wantEnlargement);
  ASSERT_EQ(got.Width, want.Width);
  ASSERT_EQ(got.Height, want.Height);
  ASSERT_EQ(got.BytesPerLine, want.BytesPerLine);
  EXPECT_EQ(got.BitsPerPixel, 1);
  EXPECT_EQ(memcmp(got.Data, want.Data, size_t(want.BytesPerLine) * size_t(want.Height)), 0);
  V_FreeBitmap(&got);
  V_FreeBitmap(&want);
}

TEST_F(ZoningTest, GreyAndBlackAndWhitePagesAreZonedAlikeOnOneThreadOrWithTheEngineBeside) {
  // The engine's segmentation runs beside the image library's zoning (a
  // black-and-white page in a copy whose pixels go back), or after it on the
  // calling thread: the same zones and the same processing pixels either way.
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", 1), 1);
  for (const int32_t depth : {8, 1}) {
    SCOPED_TRACE(depth);
    Page p(1275, 1650);
    DrawPage(p);
    if (depth == 8) {
      ASSERT_EQ(V_GrayScaleBitmap(&p.b, 8), 1);
    } else {
      ASSERT_EQ(V_ColorResBitmap(&p.b, nullptr, sizeof(BITMAPHANDLE), 1, VK_CRF_FIXEDPALETTE, nullptr, nullptr, 0), 1);
    }
    ASSERT_EQ(p.b.BitsPerPixel, depth);
    ExpectZonedAloneAsBeside(p.b);
  }
}

namespace ocrpagezoning_early_detail {

// A page analysis whose skew measure fails.
class FailingSkewEngine : public PageAnalysisEngine {
 public:
  int32_t Layout(const PageImageDescriptor&, bool, int32_t*, double*) override { return VK_ERR_NO_MEMORY; }
  int32_t Orientation(const PageImageDescriptor&, int32_t*, int32_t*, int32_t*, double*) override { return 1; }
  int32_t Analyse(const PageImageDescriptor&, int32_t, int32_t, int32_t) override { return 1; }
  int32_t MapStatus(int32_t status) override { return status; }
};

int32_t KeepGoing(const OcrProgressData*, void*) { return 1; }

}  // namespace ocrpagezoning_early_detail

TEST_F(ZoningTest, TheEngineSegmentationBegunWhileTheSkewIsMeasuredIsTakenOnlyWhereItsInputsStand) {
  using ocrpagezoning_early_detail::KeepGoing;
  // The engine's segmentation is begun while the skew is measured and taken
  // only where the page it read is the page zoned: the zones and the
  // processing pixels (a black-and-white page takes the engine's writes) are
  // those of a run on one thread in every case, taken or thrown away.
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", 1), 1);
  const int32_t options = Options();
  struct Case {
    const char* name;
    int32_t depth;
    int turn;
    bool banner, callback;
    int32_t moreOptions;
    bool taken;
  } const cases[] = {
      {"straight grey", 8, 0, false, false, 0, true},
      {"straight colour", 24, 0, false, false, 0, true},
      {"straight black and white", 1, 0, false, false, 0, true},
      {"turned black and white", 1, 240, false, false, 0, false},
      {"turned grey", 8, 240, false, false, 0, false},
      {"inverted region", 8, 0, true, false, 0, false},
      {"progress callback", 8, 0, false, true, 0, false},
      {"special lines looked for", 8, 0, false, false, 0x800, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(engine_.settings, "Recognition.Zoning.Options", options | c.moreOptions),
              1);
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(
                  engine_.settings, "Recognition.Preprocess.RemoveInvertedTextRegionsFromProcessImage", c.banner),
              1);
    Page p(1275, 1650);
    p.Text("Quarterly Figures", 150, 100, 975, 60, 20);
    p.Text(Prose(90, 3), 150, 220, 975, 300);
    p.Text(Prose(40, 9), 150, 1000, 975, 150);
    if (c.banner) {
      WhiteOnBlackBanner(p, 1300);
    }
    if (c.turn) {
      ASSERT_EQ(V_RotateBitmap(&p.b, c.turn, 0, 0xFFFFFF), 1);
    }
    if (c.depth == 8) {
      ASSERT_EQ(V_GrayScaleBitmap(&p.b, 8), 1);
    } else if (c.depth == 1) {
      ASSERT_EQ(V_ColorResBitmap(&p.b, nullptr, sizeof(BITMAPHANDLE), 1, VK_CRF_FIXEDPALETTE, nullptr, nullptr, 0), 1);
    }
    ASSERT_EQ(p.b.BitsPerPixel, c.depth);
    std::vector<OcrZoneRecord> zoned[2];
    uint64_t pixels[2] = {0, 0};
    vkocr::OcrZoningEarlySegmentations before, after;
    for (const bool single : {true, false}) {
      if (page_) V_OcrPage_Destroy(page_);
      page_ = nullptr;
      Make(p.b);
      std::unique_ptr<vkocr::OcrSingleThreadedScope> scope(single ? new vkocr::OcrSingleThreadedScope : nullptr);
      before = vkocr::OcrZoning_EarlySegmentationCounts();
      EXPECT_EQ(V_OcrPage_AutoZone(page_, c.callback ? KeepGoing : nullptr, nullptr), 1);
      after = vkocr::OcrZoning_EarlySegmentationCounts();
      pixels[single ? 0 : 1] = vkocr::OcrPage_BitmapFingerprint(page_->Image()->ProcessingBitmap());
      zoned[single ? 0 : 1] = Zones();
      if (single) EXPECT_EQ(after.taken + after.discarded, before.taken + before.discarded);
    }
    EXPECT_EQ(after.taken - before.taken, c.taken ? 1u : 0u);
    // A turned page's segmentation is begun and thrown away.
    if (c.turn) EXPECT_EQ(after.discarded - before.discarded, 1u);
    EXPECT_EQ(page_->Image()->Preprocess().deskew != 0, c.turn != 0);
    ASSERT_GE(zoned[1].size(), 2u);
    ASSERT_EQ(zoned[1].size(), zoned[0].size());
    for (size_t i = 0; i < zoned[1].size(); ++i) {
      EXPECT_EQ(memcmp(&zoned[1][i].Bounds, &zoned[0][i].Bounds, sizeof(OcrRect)), 0) << i;
      EXPECT_EQ(zoned[1][i].ZoneType, zoned[0][i].ZoneType) << i;
    }
    EXPECT_EQ(pixels[0], pixels[1]);
    if (c.depth != 1) ocrpagezoning_forms_detail::ExpectKeptFormsFit(page_);
  }
}

TEST_F(ZoningTest, AFailingSkewMeasureEndsTheEarlySegmentationCleanly) {
  // The skew measure fails while the early segmentation runs: the failure
  // is reported, and the segmentation is waited for and freed (the sanitiser
  // trees see no leak and no thread left running).
  ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", 1), 1);
  Page p(1275, 1650);
  p.Text(Prose(90, 3), 150, 220, 975, 300);
  ASSERT_EQ(V_GrayScaleBitmap(&p.b, 8), 1);
  Make(p.b);
  ocrpagezoning_early_detail::FailingSkewEngine analysis;
  vkocr::Internal::SetPageAnalysisEngine(&analysis);
  const vkocr::OcrZoningEarlySegmentations before = vkocr::OcrZoning_EarlySegmentationCounts();
  const int32_t status = V_OcrPage_AutoZone(page_, nullptr, nullptr);
  vkocr::Internal::SetPageAnalysisEngine(nullptr);
  const vkocr::OcrZoningEarlySegmentations after = vkocr::OcrZoning_EarlySegmentationCounts();
  EXPECT_LT(status, 0);
  EXPECT_EQ(after.taken, before.taken);
  EXPECT_EQ(after.discarded - before.discarded, 1u);
  // The page zones as before once the measure works.
  ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1);
  EXPECT_GE(Zones().size(), 1u);
}
