// Automatic preprocessing of pages: the skew of a drawn page found and
// removed, whether the page bitmap or only the working images change,
// inversion, orientation through an analysis engine, progress stops and
// the argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OcrPage.h"
#include "OcrReadBack.h"
#include "OcrTestEngine.h"
#include "PageImage.h"
#include "TestPages.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"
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
    // All commands, where the zoning engine's preparation inverts the working
    // image first: the rebuilt one is black on white as well.
    changes_.flags.clear();
    Make(DrawnPage(0, true));
    ASSERT_EQ(V_CopyBitmap(&original, &PageBitmap(), sizeof(original), 0), 1);
    ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_ALL, nullptr, nullptr), 1);
    EXPECT_EQ(Values().IsInverted, 1);
    EXPECT_EQ(Values().RotationAngle, 0);
    EXPECT_EQ(memcmp(original.Data, PageBitmap().Data, size_t(original.DataSize)) != 0, c.pageChanges);
    ASSERT_EQ(V_OcrPage_IsInverted(page_, &inverted), 1);
    EXPECT_EQ(inverted, 0) << "all commands, " << c.modify;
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

namespace {

TEST_F(PreprocessTest, AnInvertedAreaIsTurnedBackAndTheRestStays) {
  Page p(1200, 900, 200);
  p.Text(Prose(60, 4), 80, 60, 1000, 250, 11);
  p.Fill(100, 450, 1000, 350);  // a dark block with light text: the area
  vkdrw::StringFormat* f = nullptr;
  p.e->CreateStringFormat(&f, 0, 0, 0);
  p.objects.push_back(f);
  const vkdrw::RectD r{140, 480, 900, 280};
  const std::string text = Prose(40, 7);
  p.e->DrawStringInRect(text.c_str(), int32_t(text.size()), p.Font(11), p.Brush(0xFFFFFF), &r, f);
  BITMAPHANDLE owned{};
  ASSERT_EQ(V_CopyBitmap(&owned, &p.b, sizeof(owned), 0), 1);
  owned.XResolution = owned.YResolution = 200;
  Make(owned);
  OcrPageAreaOptions area = {sizeof(area), {100, 450, 1100, 800}, 0, 0};
  ASSERT_EQ(V_OcrPage_SetAreaOptions(page_, &area), 1);
  ASSERT_EQ(V_OcrPage_AutoPreprocess(page_, OCR_PREPROCESS_INVERT, nullptr, nullptr), 1);
  EXPECT_EQ(Values().IsInverted, 1);
  // Inside the area the block is light now; the text above it is as it was.
  EXPECT_EQ(V_GetPixelColor(&PageBitmap(), 455, 105) & 0xFFFFFF, 0xFFFFFF);
  EXPECT_EQ(V_GetPixelColor(&PageBitmap(), 30, 30) & 0xFFFFFF, 0xFFFFFF);
  int32_t inverted = -1;
  ASSERT_EQ(V_OcrPage_IsInverted(page_, &inverted), 1);
  EXPECT_EQ(inverted, 0);
  int64_t changed = 0;
  for (int32_t y = 0; y < 440; y += 3)
    for (int32_t x = 0; x < 1200; x += 3)
      changed += V_GetPixelColor(&PageBitmap(), y, x) != V_GetPixelColor(&p.b, y, x);
  EXPECT_EQ(changed, 0);
}

}  // namespace

namespace {

// A 200 dpi page of a heading and a paragraph, its text turned clockwise by
// turn hundredths, and the words drawn on it.
BITMAPHANDLE TurnedTextPage(int32_t turn, std::vector<std::string>* words) {
  const std::string heading = "Minutes of the spring meeting", prose = Prose(40, 5);
  Page p(1100, 800, 200);
  p.Text(heading, 80, 60, 940, 70, 18);
  p.Text(prose, 80, 170, 940, 560, 12);
  EXPECT_EQ(V_RotateBitmap(&p.b, turn, VK_ROTATE_RESIZE, 0xFFFFFF), 1);
  std::istringstream split(heading + " " + prose);
  for (std::string w; split >> w;) words->push_back(w);
  BITMAPHANDLE copy{};
  EXPECT_EQ(V_CopyBitmap(&copy, &p.b, sizeof(copy), 0), 1);
  copy.XResolution = copy.YResolution = 200;
  return copy;
}

bool SamePixels(const BITMAPHANDLE& a, const BITMAPHANDLE& b) {
  return a.Width == b.Width && a.Height == b.Height && a.BitsPerPixel == b.BitsPerPixel &&
         a.BytesPerLine == b.BytesPerLine && a.DataSize == b.DataSize && a.Data && b.Data &&
         memcmp(a.Data, b.Data, static_cast<size_t>(a.DataSize)) == 0;
}

}  // namespace

// A page whose text needs a quarter, half or three-quarter turn, made over
// the caller's bitmap (sharing 0) or handed over (1): automatic rotation
// turns the page's own copy, so the caller's pixels stay byte for byte
// through preprocessing, zoning and recognition, and the page's words are
// read; nothing is kept once the page is gone.
TEST_F(PreprocessTest, AutomaticRotationTurnsThePagesOwnCopyAndTheTextIsRead) {
  struct Case {
    int32_t turn;      // hundredths, clockwise, as drawn
    int32_t rotation;  // hundredths turned back
  } cases[] = {{9000, 27000}, {18000, 18000}, {27000, 9000}};
  {
    // The engine's first recognition loads what it keeps for later pages.
    std::vector<std::string> words;
    BITMAPHANDLE first = TurnedTextPage(0, &words);
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine_.engine, &page, &first, 1, nullptr, nullptr), 1);
    EXPECT_EQ(V_OcrPage_AutoZone(page, nullptr, nullptr), 1);
    EXPECT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    ASSERT_EQ(V_OcrPage_Destroy(page), 1);
  }
  for (const Case& c : cases) {
    for (int32_t sharing : {0, 1}) {
      SCOPED_TRACE(testing::Message() << "turn " << c.turn << " sharing " << sharing);
      std::vector<std::string> words;
      BITMAPHANDLE caller = TurnedTextPage(c.turn, &words);
      BITMAPHANDLE before{};
      ASSERT_EQ(V_CopyBitmap(&before, &caller, sizeof(before), 0), 1);
      const int64_t inUse = V_GetMemoryInUse(), blocks = V_GetMemoryBlockCount();
      VKOCRPAGE page = nullptr;
      ASSERT_EQ(V_OcrPage_FromBitmap(engine_.engine, &page, &caller, sharing, nullptr, nullptr), 1);
      ASSERT_EQ(V_OcrPage_AutoPreprocess(page, OCR_PREPROCESS_ALL, nullptr, nullptr), 1);
      OcrAutoPreprocessValuesRecord v = {sizeof(v), -1, -1, -1};
      EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(page, &v), 1);
      EXPECT_EQ(v.RotationAngle, c.rotation);
      const BITMAPHANDLE& turned = *page->Image()->PageBitmap();
      EXPECT_EQ(turned.Width, c.turn == 18000 ? before.Width : before.Height);
      if (sharing == 0) {
        EXPECT_NE(turned.Data, caller.Data);  // the page's own copy was turned
      }
      EXPECT_EQ(V_OcrPage_AutoZone(page, nullptr, nullptr), 1);
      EXPECT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
      if (sharing == 0) {
        EXPECT_TRUE(SamePixels(caller, before));
      }
      std::set<std::string> read;
      for (const std::string& zone : ZoneTexts(page)) {
        std::istringstream split(zone);
        for (std::string w; split >> w;) read.insert(w);
      }
      size_t found = 0;
      for (const std::string& w : words) found += read.count(w);
      EXPECT_GE(found * 10, words.size() * 9) << found << " of " << words.size();
      for (const char* w : {"Minutes", "spring", "meeting"}) EXPECT_EQ(read.count(w), 1u) << w;
      ASSERT_EQ(V_OcrPage_Destroy(page), 1);
      // Handed over, the bitmap went with the page; shared, it is the caller's still.
      EXPECT_EQ(V_GetMemoryInUse(), inUse - (sharing ? before.DataSize : 0));
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks - (sharing ? 1 : 0));
      if (sharing == 0) {
        EXPECT_TRUE(SamePixels(caller, before));
        V_FreeBitmap(&caller);
      }
      V_FreeBitmap(&before);
    }
  }
}

// A turn that runs out of memory (for the page's own copy, the processing
// bitmap's pixels or the turned pixels) returns its status with the page
// whole: the page bitmap as it was, the caller's pixels untouched, nothing
// kept; the same page is turned afterwards.
TEST_F(PreprocessTest, AFailedTurnLeavesThePageWhole) {
  for (int32_t sharing : {0, 1}) {
    std::vector<std::string> words;
    BITMAPHANDLE drawn = TurnedTextPage(27000, &words);
    const int64_t page = drawn.DataSize;
    int turnFailures = 0;
    for (int64_t room : {page / 4, page / 2, page + page / 2, 2 * page + page / 2}) {
      SCOPED_TRACE(testing::Message() << "sharing " << sharing << " room " << room);
      BITMAPHANDLE caller{};
      ASSERT_EQ(V_CopyBitmap(&caller, &drawn, sizeof(caller), 0), 1);
      const int64_t inUse = V_GetMemoryInUse(), blocks = V_GetMemoryBlockCount();
      VKOCRPAGE made = nullptr;
      ASSERT_EQ(V_OcrPage_FromBitmap(engine_.engine, &made, &caller, sharing, nullptr, nullptr), 1);
      const int64_t limit = V_GetMemoryLimit();
      V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + room);
      const int32_t status = V_OcrPage_AutoPreprocess(made, OCR_PREPROCESS_ALL, nullptr, nullptr);
      V_SetMemoryLimit(limit);
      int32_t rotation = 0;
      ASSERT_EQ(V_OcrPage_GetPreprocessedRotationAngle(made, &rotation), 1);
      if (status != 1) {
        EXPECT_EQ(status, VK_ERR_NO_MEMORY);
        if (rotation != 0) ++turnFailures;  // found the turn, then failed it
        EXPECT_TRUE(SamePixels(*made->Image()->PageBitmap(), drawn));
        OcrAutoPreprocessValuesRecord v = {sizeof(v), -1, -1, -1};
        EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(made, &v), 1);
        EXPECT_EQ(v.RotationAngle, 0);
        ASSERT_EQ(V_OcrPage_AutoPreprocess(made, OCR_PREPROCESS_ALL, nullptr, nullptr), 1);
        EXPECT_EQ(V_OcrPage_GetAutoPreprocessValues(made, &v), 1);
        EXPECT_EQ(v.RotationAngle, 9000);
        EXPECT_EQ(made->Image()->PageBitmap()->Width, drawn.Height);
      }
      if (sharing == 0) {
        EXPECT_TRUE(SamePixels(caller, drawn));
      }
      ASSERT_EQ(V_OcrPage_Destroy(made), 1);
      EXPECT_EQ(V_GetMemoryInUse(), inUse - (sharing ? page : 0));
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks - (sharing ? 1 : 0));
      if (sharing == 0) {
        EXPECT_TRUE(SamePixels(caller, drawn));
        V_FreeBitmap(&caller);
      }
    }
    EXPECT_GE(turnFailures, 1) << sharing;
    V_FreeBitmap(&drawn);
  }
}
