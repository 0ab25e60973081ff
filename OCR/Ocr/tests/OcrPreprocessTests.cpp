// Automatic preprocessing of pages: the skew of a drawn page found and
// removed, whether the page bitmap or only the working images change,
// inversion, orientation through an analysis engine, progress stops and
// the argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OcrPage.h"
#include "OcrTestEngine.h"
#include "PageImage.h"
#include "TestPages.h"
#include "vkbitmap.h"
#include "vkocr.h"

namespace {

using vkocr::Internal::PageAnalysisEngine;
using vkocr::Internal::PageImageDescriptor;

// A 200 dpi page of prose turned clockwise by turn hundredths of a degree.
BITMAPHANDLE DrawnPage(int32_t turn, bool invert = false) {
  Page p(1500, 1100, 200);
  p.Text("Minutes of the spring meeting", 100, 60, 1200, 70, 18);
  p.Text(Prose(150, 5), 100, 160, 600, 900, 11);
  p.Text(Prose(150, 6), 780, 160, 600, 900, 11);
  if (turn) {
    EXPECT_EQ(V_RotateBitmap(&p.b, turn, 0, 0xFFFFFF), 1);
  }
  if (invert) {
    EXPECT_EQ(V_InvertBitmap(&p.b), 1);
  }
  BITMAPHANDLE copy{};
  EXPECT_EQ(V_CopyBitmap(&copy, &p.b, sizeof(copy), 0), 1);
  copy.XResolution = copy.YResolution = 200;
  return copy;
}

struct Changes {
  std::vector<int32_t> flags;
  static void Record(VKOCRPAGE, int32_t flags, void* user) { static_cast<Changes*>(user)->flags.push_back(flags); }
};

class PreprocessTest : public ::testing::Test {
 protected:
  void Make(const BITMAPHANDLE& bitmap) {
    BITMAPHANDLE b = bitmap;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine_.engine, &page_, &b, 1, nullptr, nullptr), 1);
    ASSERT_EQ(V_OcrPage_SetBitmapChangedCallback(page_, Changes::Record, &changes_), 1);
  }
  void TearDown() override {
    if (page_) V_OcrPage_Destroy(page_);
  }
  void Modify(int32_t options) {
    ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(engine_.settings, "Recognition.Preprocess.ModifyOriginalImageOptions",
                                                options),
              1);
  }
  OcrAutoPreprocessValuesRecord Values() {
    OcrAutoPreprocessValuesRecord v = {sizeof(v), -1, -1, -1};
    EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(page_, &v), 1);
    return v;
  }
  const BITMAPHANDLE& PageBitmap() { return *page_->Image()->PageBitmap(); }

  OcrTestEngine engine_;
  VKOCRPAGE page_ = nullptr;
  Changes changes_;
};

TEST_F(PreprocessTest, DeskewFindsTheDrawnSkewWithinATenthOfADegree) {
  const int32_t turns[] = {170, -240, 55};
  for (int32_t turn : turns) {
    changes_.flags.clear();
    Make(DrawnPage(turn));
    int32_t before = 0;
    ASSERT_EQ(V_OcrPage_GetDeskewAngle(page_, &before), 1);
    EXPECT_NEAR(before, turn / 10, 1) << turn;  // tenths, clockwise
    ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_DESKEW, nullptr, nullptr), 1);
    const OcrAutoPreprocessValuesRecord v = Values();
    EXPECT_NEAR(v.DeskewAngle, -turn, 10) << turn;
    EXPECT_EQ(v.RotationAngle, 0);
    EXPECT_EQ(v.IsInverted, 0);
    int32_t after = 99;
    ASSERT_EQ(V_OcrPage_GetDeskewAngle(page_, &after), 1);
    EXPECT_LE(std::abs(after), 1) << turn;
    EXPECT_EQ(changes_.flags, std::vector<int32_t>({1})) << turn;
    // The page bitmap itself was turned back (default options allow it).
    int32_t clockwise = 99;
    ASSERT_EQ(V_DetectSkewBitmap(&PageBitmap(), 0, &clockwise, nullptr), 1);
    EXPECT_LE(std::abs(clockwise), 10);
    V_OcrPage_Destroy(page_);
    page_ = nullptr;
  }
}

TEST_F(PreprocessTest, WithoutLeaveOnlyTheWorkingImagesChange) {
  Modify(0);
  Make(DrawnPage(200));
  BITMAPHANDLE original{};
  ASSERT_EQ(V_CopyBitmap(&original, &PageBitmap(), sizeof(original), 0), 1);
  ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_DESKEW, nullptr, nullptr), 1);
  EXPECT_NEAR(Values().DeskewAngle, -200, 10);
  EXPECT_EQ(changes_.flags, std::vector<int32_t>({1}));
  EXPECT_EQ(memcmp(original.Data, PageBitmap().Data, size_t(original.DataSize)), 0);
  int32_t after = 99;
  ASSERT_EQ(V_OcrPage_GetDeskewAngle(page_, &after), 1);  // measured on the processing bitmap
  EXPECT_LE(std::abs(after), 1);
  V_FreeBitmap(&original);
}

TEST_F(PreprocessTest, InversionIsUndoneOnThePageOrOnlyRecorded) {
  struct Case {
    int32_t modify;
    bool pageChanges;
  } cases[] = {{7, true}, {0, false}};
  for (const Case& c : cases) {
    Modify(c.modify);
    changes_.flags.clear();
    Make(DrawnPage(0, true));
    BITMAPHANDLE original{};
    ASSERT_EQ(V_CopyBitmap(&original, &PageBitmap(), sizeof(original), 0), 1);
    ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_INVERT, nullptr, nullptr), 1);
    EXPECT_EQ(Values().IsInverted, 1);
    EXPECT_EQ(changes_.flags, std::vector<int32_t>({4}));
    EXPECT_EQ(memcmp(original.Data, PageBitmap().Data, size_t(original.DataSize)) != 0, c.pageChanges);
    // Either way the working image is upright black on white now.
    int32_t inverted = -1;
    ASSERT_EQ(V_OcrPage_IsInverted(page_, &inverted), 1);
    EXPECT_EQ(inverted, 0) << c.modify;
    // A second run finds nothing more to undo.
    ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_INVERT, nullptr, nullptr), 1);
    EXPECT_EQ(Values().IsInverted, 1);
    V_FreeBitmap(&original);
    V_OcrPage_Destroy(page_);
    page_ = nullptr;
  }
}

// Orientation as a recognition engine would report it.
class TurningEngine : public PageAnalysisEngine {
 public:
  int32_t angle = 90, confidence = 80, orientationSkew = -150, layoutSkew = 0;
  int32_t Layout(const PageImageDescriptor&, bool, int32_t* skew, double*) override {
    *skew = layoutSkew;
    return 1;
  }
  int32_t Orientation(const PageImageDescriptor&, int32_t* a, int32_t* skew, int32_t* c, double*) override {
    *a = angle;
    *skew = orientationSkew;
    *c = confidence;
    return 1;
  }
  int32_t Analyse(const PageImageDescriptor&, int32_t, int32_t, int32_t) override { return 1; }
  int32_t MapStatus(int32_t status) override { return status == 1 ? 1 : VK_ERR_OCR_INSTANCE; }
};

struct EngineScope {
  explicit EngineScope(PageAnalysisEngine* e) { vkocr::Internal::SetPageAnalysisEngine(e); }
  ~EngineScope() { vkocr::Internal::SetPageAnalysisEngine(nullptr); }
};

TEST_F(PreprocessTest, OrientationTurnsThePageAndItsSkewIsReused) {
  TurningEngine analysis;
  EngineScope scope(&analysis);
  Make(DrawnPage(0));
  const int32_t width = PageBitmap().Width, height = PageBitmap().Height;
  ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_ALL, nullptr, nullptr), 1);
  OcrAutoPreprocessValuesRecord v = Values();
  EXPECT_EQ(v.RotationAngle, 9000);
  EXPECT_EQ(v.DeskewAngle, 150);
  int32_t rotation = -1;
  ASSERT_EQ(V_OcrPage_GetPreprocessedRotationAngle(page_, &rotation), 1);
  EXPECT_EQ(rotation, 90);
  EXPECT_EQ(changes_.flags, std::vector<int32_t>({2, 1}));
  // Turned a quarter (and grown a little by the 1.5-degree turn).
  EXPECT_GE(PageBitmap().Width, height);
  EXPECT_GE(PageBitmap().Height, width);
  EXPECT_LT(PageBitmap().Width, height + 60);

  // Below the minimum confidence nothing is turned and the reused skew is refused.
  V_OcrPage_Destroy(page_);
  page_ = nullptr;
  changes_.flags.clear();
  analysis.confidence = 10;
  analysis.layoutSkew = 40;  // 0.4 degree found afresh
  Make(DrawnPage(0));
  ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_ALL, nullptr, nullptr), 1);
  v = Values();
  EXPECT_EQ(v.RotationAngle, 0);
  EXPECT_EQ(v.DeskewAngle, 40);
  ASSERT_EQ(V_OcrPage_GetPreprocessedRotationAngle(page_, &rotation), 1);
  EXPECT_EQ(rotation, 0);
  EXPECT_EQ(PageBitmap().Width, width);

  // A residual skew of 15 degrees or more is never corrected.
  V_OcrPage_Destroy(page_);
  page_ = nullptr;
  analysis.layoutSkew = 1500;
  Make(DrawnPage(0));
  ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_DESKEW, nullptr, nullptr), 1);
  EXPECT_EQ(Values().DeskewAngle, 0);
}

TEST_F(PreprocessTest, WithoutTheEngineTheImageLibraryTurnsThePageUpright) {
  struct Case {
    int32_t turn;      // hundredths, clockwise, as drawn
    int32_t rotation;  // hundredths turned back
  } cases[] = {{9060, 27000}, {18000 - 140, 18000}, {27000 + 60, 9000}};
  for (const Case& c : cases) {
    changes_.flags.clear();
    Page p(1500, 1100, 200);
    p.Text("Minutes of the spring meeting", 100, 60, 1200, 70, 18);
    p.Text(Prose(150, 5), 100, 160, 600, 900, 11);
    p.Text(Prose(150, 6), 780, 160, 600, 900, 11);
    ASSERT_EQ(V_RotateBitmap(&p.b, c.turn, VK_ROTATE_RESIZE, 0xFFFFFF), 1);
    BITMAPHANDLE owned{};
    ASSERT_EQ(V_CopyBitmap(&owned, &p.b, sizeof(owned), 0), 1);
    owned.XResolution = owned.YResolution = 200;
    int32_t found = -1, sure = -1;
    ASSERT_EQ(V_DetectOrientationBitmap(&owned, &found, &sure, nullptr), 1);
    EXPECT_GE(sure, 26) << c.turn;  // the default minimum confidence for turning
    Make(owned);
    ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_ALL, nullptr, nullptr), 1) << c.turn;
    const OcrAutoPreprocessValuesRecord v = Values();
    EXPECT_EQ(v.RotationAngle, c.rotation) << c.turn;
    const int32_t skew = (c.turn + 4500) % 9000 - 4500;  // what is left after the quarter turns
    EXPECT_NEAR(v.DeskewAngle, -skew, 10) << c.turn;
    EXPECT_EQ(changes_.flags, std::vector<int32_t>({2, 1})) << c.turn;
    int32_t angle = -1, confidence = 0, clockwise = 99;
    ASSERT_EQ(V_DetectOrientationBitmap(&PageBitmap(), &angle, &confidence, &clockwise), 1);
    EXPECT_EQ(angle, 0) << c.turn;
    EXPECT_LE(std::abs(clockwise), 10) << c.turn;
    V_OcrPage_Destroy(page_);
    page_ = nullptr;
  }
}

int32_t StopAtOnce(const OcrProgressData*, void* user) {
  ++*static_cast<int*>(user);
  return 0;
}

TEST_F(PreprocessTest, NothingAskedOrAStopChangesNothing) {
  Make(DrawnPage(250));
  BITMAPHANDLE original{};
  ASSERT_EQ(V_CopyBitmap(&original, &PageBitmap(), sizeof(original), 0), 1);
  ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, 0, nullptr, nullptr), 1);
  int calls = 0;
  EXPECT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_DESKEW, StopAtOnce, &calls), 0);
  EXPECT_EQ(calls, 1);
  const OcrAutoPreprocessValuesRecord v = Values();
  EXPECT_EQ(v.DeskewAngle, 0);
  EXPECT_TRUE(changes_.flags.empty());
  EXPECT_EQ(memcmp(original.Data, PageBitmap().Data, size_t(original.DataSize)), 0);
  V_FreeBitmap(&original);
}

TEST_F(PreprocessTest, ArgumentsAndAStoppedEngine) {
  Make(DrawnPage(0));
  OcrAutoPreprocessValuesRecord v = {20, 0, 0, 0};
  EXPECT_EQ(V_OcrPage_AutoPreprocess(nullptr, 1, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(nullptr, &v), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(page_, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(page_, &v), VK_ERR_RECORD_SIZE);
  V_OcrEngine_Shutdown(engine_.engine);
  v.StructSize = sizeof(v);
  EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(page_, &v), VK_ERR_OCR_NOT_STARTED);
  EXPECT_EQ(V_OcrPage_AutoPreprocess(page_, 1, nullptr, nullptr), VK_ERR_OCR_NOT_STARTED);
}

}  // namespace

namespace {

TEST_F(PreprocessTest, EveryPageDepthIsStraightenedAndZoned) {
  const int depths[] = {1, 4, 8, 32};
  for (int bpp : depths) {
    changes_.flags.clear();
    BITMAPHANDLE drawn = DrawnPage(-190);
    ASSERT_EQ(V_ColorResBitmap(&drawn, nullptr, sizeof(drawn), bpp, VK_CRF_FIXEDPALETTE, nullptr, nullptr, 0), 1);
    drawn.XResolution = drawn.YResolution = 200;
    Make(drawn);
    ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_ALL, nullptr, nullptr), 1) << bpp;
    const OcrAutoPreprocessValuesRecord v = Values();
    EXPECT_EQ(v.RotationAngle, 0) << bpp;
    EXPECT_NEAR(v.DeskewAngle, 190, 10) << bpp;
    EXPECT_EQ(PageBitmap().BitsPerPixel, bpp);
    ASSERT_EQ(V_OcrPage_AutoZone(page_, nullptr, nullptr), 1) << bpp;
    uint32_t zones = 0;
    ASSERT_EQ(V_OcrPage_GetZoneCount(page_, &zones), 1);
    EXPECT_GE(zones, 2u) << bpp;  // the heading and at least one column
    V_OcrPage_Destroy(page_);
    page_ = nullptr;
  }
}

}  // namespace
