// The library's own pipeline: zone checks, turned and copied zones, the
// clean-up filters, threads, and the product path while the engine cannot
// recognise yet. A double of the engine side hands back written characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/preproc_results.h"
#include "layout/layout_result.h"
#include "OcrEngine.h"
#include "OcrDrawnPage.h"
#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrReadBack.h"
#include "PageImage.h"
#include "OcrTestPage.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "RecognitionPipeline.h"
#include "ZonePipeline.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkimgcor.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// What the engine double does, shared by the doubles of one test.
struct DoubleScript {
  std::mutex mutex;
  // Characters for a working rectangle, in working-bitmap pixels.
  std::function<std::vector<PreProcCharacter>(const OcrRect& working, const BITMAPHANDLE* bitmap)> read;
  // What the second engine of a zone (the second reading of raised and
  // lowered characters) reads.
  std::function<std::vector<PreProcCharacter>(const OcrRect& working, const BITMAPHANDLE* bitmap)> second;
  std::vector<int32_t> codes;  // analysis codes, one per analysis call
  int32_t recognizeStatus = 1;
  std::vector<int32_t> languages;
  std::vector<OcrRect> workings;
  std::vector<OcrRect> lines;  // line rectangles the layout leaves
  std::vector<int32_t> tradeoffs;  // as each zone's engine was set up
  int32_t analyses = 0, blockAnalyses = 0;
  // The area records handed over in order (null: given up), the rectangles
  // left out, where the zone's own layout has blobs, and the record each
  // analysis and recognition saw.
  std::vector<LAYOUT_RESULT*> records;
  std::vector<OcrRect> leftOut;
  std::vector<OcrRect> ownBlobs;
  std::vector<LAYOUT_RESULT*> seen;
  void Reset() {
    records.clear();
    leftOut.clear();
    ownBlobs.clear();
    seen.clear();
    read = nullptr;
    second = nullptr;
    codes.clear();
    recognizeStatus = 1;
    languages.clear();
    workings.clear();
    lines.clear();
    tradeoffs.clear();
    analyses = blockAnalyses = 0;
  }
};
DoubleScript g_script;

class EngineDouble : public ZoneEngine {
 public:
  int32_t Begin(OcrEngine*, int32_t, int32_t, int32_t language, BITMAPHANDLE* bitmap, VKReaderWriterLock*) override {
    bitmap_ = bitmap;
    std::lock_guard<std::mutex> hold(g_script.mutex);
    g_script.languages.push_back(language);
    pass_ = g_script.languages.size();
    return 1;
  }
  void Configure(const ZoneRunSettings& settings, int32_t) override {
    std::lock_guard<std::mutex> hold(g_script.mutex);
    g_script.tradeoffs.push_back(settings.tradeoff);
  }
  void ConfigureTrial(int32_t, int32_t) override {}
  void ConfigureSecondPass(int32_t) override {}
  void UseZoneRecord(LAYOUT_RESULT* record) override {
    std::lock_guard<std::mutex> hold(g_script.mutex);
    record_ = record;
    g_script.records.push_back(record);
  }
  void LeaveOut(const OcrRect* rects, uint32_t count) override {
    std::lock_guard<std::mutex> hold(g_script.mutex);
    g_script.leftOut.assign(rects, rects + count);
  }
  bool HasBlocksInRect(const OcrRect& r) override {
    if (!record_) return false;
    for (const OcrRect& b : g_script.ownBlobs)
      if (b.left <= r.right && r.left <= b.right && b.top <= r.bottom && r.top <= b.bottom) return true;
    return false;
  }
  int32_t AnalyzeZone(const OcrRect& working, int32_t, int32_t, int32_t* code) override {
    std::lock_guard<std::mutex> hold(g_script.mutex);
    g_script.seen.push_back(record_);
    working_ = working;
    g_script.workings.push_back(working);
    const size_t n = static_cast<size_t>(g_script.analyses++);
    *code = n < g_script.codes.size() ? g_script.codes[n] : 0;
    return 1;
  }
  int32_t AnalyzeBlocks(const OcrRect&, int32_t) override {
    std::lock_guard<std::mutex> hold(g_script.mutex);
    g_script.seen.push_back(record_);
    ++g_script.blockAnalyses;
    return 1;
  }
  int32_t Recognize(int32_t) override {
    std::lock_guard<std::mutex> hold(g_script.mutex);
    g_script.seen.push_back(record_);
    return g_script.recognizeStatus;
  }
  int32_t Results(PreProcCharacter** characters, int32_t* count, int32_t, int32_t) override {
    std::vector<PreProcCharacter> read;
    if (pass_ >= 2 && g_script.second)
      read = g_script.second(working_, bitmap_);
    else if (g_script.read)
      read = g_script.read(working_, bitmap_);
    *count = static_cast<int32_t>(read.size());
    *characters = nullptr;
    if (read.empty()) return 1;
    *characters = static_cast<PreProcCharacter*>(malloc(read.size() * sizeof(PreProcCharacter)));
    memcpy(*characters, read.data(), read.size() * sizeof(PreProcCharacter));
    return 1;
  }
  int32_t LineRects(std::vector<OcrRect>* rects) override {
    *rects = g_script.lines;
    return 1;
  }
  int32_t SecondPassScore() override { return 100; }
  int32_t RejectCount() override { return 0; }
  int32_t MappedStatus() override { return 1; }
  void End() override {}

 private:
  BITMAPHANDLE* bitmap_ = nullptr;
  OcrRect working_ = {0, 0, 0, 0};
  size_t pass_ = 0;
  LAYOUT_RESULT* record_ = nullptr;
};

ZoneEngine* MakeDouble() { return new EngineDouble; }

PreProcCharacter Glyph(uint16_t code, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t position = 0) {
  PreProcCharacter e = {};
  e.Code = code;
  e.Confidence = 95;
  e.Left = left, e.Top = top, e.Right = right, e.Bottom = bottom;
  e.Base = bottom;
  e.Position = position;
  e.FontSize = 12;
  return e;
}

// One word per zone: "z<index>" laid out from the working rectangle's corner.
std::vector<PreProcCharacter> WordAtCorner(const OcrRect& w, const BITMAPHANDLE*) {
  const int32_t x = w.left + 2, y = w.top + 2;
  return {Glyph('z', x, y, x + 10, y + 20), Glyph(wchar_t('0' + (w.top / 100) % 10), x + 12, y, x + 22, y + 20, 2)};
}

class ZonePipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script.Reset();
    OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline_);
  }
  void TearDown() override { OcrEngine_SetRecognitionPipeline(page_.engine.engine, nullptr); }

  ZoneRecognitionJob Job(const OcrZoneRecord& zone) {
    ZoneRecognitionJob job;
    job.page = page_.page;
    job.bitmap = page_.page->Image()->WritableProcessing();
    job.scale = 1.0;
    job.zone = zone;
    job.pageWidth = 800;
    job.pageHeight = 600;
    job.language = 1;
    return job;
  }
  std::wstring Text(const std::vector<OcrCharacterRecord>& characters) {
    std::wstring text;
    for (const OcrCharacterRecord& c : characters) text += wchar_t(c.Code);
    return text;
  }

  OcrTestPage page_{800, 600};
  ZonePipeline pipeline_{MakeDouble};
};

TEST_F(ZonePipelineTest, ZonesThatAreNotReadFinishWithNothing) {
  g_script.read = WordAtCorner;
  for (int32_t type : {OcrZoneType_Graphic, OcrZoneType_OMR, OcrZoneType_Barcode, OcrZoneType_None}) {
    ZoneRecognitionJob job = Job(MakeZone(10, 10, 200, 60, type));
    EXPECT_EQ(pipeline_.RecognizeZone(job), 1);
    EXPECT_TRUE(job.characters.empty());
  }
  EXPECT_EQ(g_script.analyses, 0);
}

// A zone's reading stopped after its turn leaves the characters'
// post-processing: once that end runs, the job holds what one whole
// reading gives; zones with nothing left read whole at once.
TEST_F(ZonePipelineTest, TheEndLeftAfterTheTurnReadsAsTheWholeReading) {
  g_script.read = WordAtCorner;
  g_script.lines = {{20, 15, 190, 45}};
  OcrZoneRecord text = MakeZone(10, 10, 200, 60), turned = MakeZone(100, 200, 300, 260);
  turned.ViewPerspective = 8;
  OcrZoneRecord digits = MakeZone(300, 300, 500, 360);
  digits.CharacterFilters = 0x1;
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &text), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &turned), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &digits), 1);
  const struct {
    const char* name;
    int32_t zone;
    bool left;  // an end is left
  } cases[] = {{"text", 0, true}, {"turned text", 1, true}, {"digits", 2, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OcrZoneEntry* entry = page_.page->Zones()->Entry(c.zone);
    ZoneRecognitionJob whole = Job(entry->zone);
    whole.zoneIndex = c.zone;
    whole.entry = entry;
    ASSERT_EQ(pipeline_.RecognizeZone(whole), 1);
    ASSERT_FALSE(whole.characters.empty());
    const std::vector<OcrRect> lines(entry->lineRects, entry->lineRects + entry->lineRectCount);
    if (entry->lineRects) OCR_FREE(entry->lineRects);
    entry->lineRects = nullptr;
    entry->lineRectCount = 0;

    ZoneRecognitionJob job = Job(entry->zone);
    job.zoneIndex = c.zone;
    job.entry = entry;
    std::unique_ptr<ZoneFinish> rest;
    ASSERT_EQ(pipeline_.RecognizeZoneInTurn(job, &rest), 1);
    EXPECT_EQ(rest != nullptr, c.left);
    if (rest) {
      EXPECT_TRUE(job.characters.empty());
      EXPECT_EQ(entry->lineRectCount, 0);
      EXPECT_EQ(rest->Run(), 1);
      rest.reset();
    }
    EXPECT_EQ(Text(job.characters), Text(whole.characters));
    ASSERT_EQ(job.characters.size(), whole.characters.size());
    for (size_t i = 0; i < job.characters.size(); ++i)
      EXPECT_EQ(std::memcmp(&job.characters[i], &whole.characters[i], sizeof(OcrCharacterRecord)), 0) << i;
    EXPECT_EQ(job.wordCount, whole.wordCount);
    ASSERT_EQ(entry->lineRectCount, static_cast<int32_t>(lines.size()));
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(entry->lineRects[i].left, lines[i].left);
  }
  // An end dropped unrun frees what it holds (the leak checker watches).
  ZoneRecognitionJob job = Job(text);
  std::unique_ptr<ZoneFinish> rest;
  ASSERT_EQ(pipeline_.RecognizeZoneInTurn(job, &rest), 1);
  EXPECT_NE(rest, nullptr);
}

TEST_F(ZonePipelineTest, ZonesAreCheckedAgainstThePage) {
  g_script.read = WordAtCorner;
  struct Case {
    OcrRect bounds;
    int32_t crop;
    int32_t status;
    bool read;
  } cases[] = {
      {{-1, 10, 100, 50}, 0, VK_ERR_EMPTY_BITMAP, false}, {{700, 10, 800, 50}, 0, 1, true},
      {{700, 10, 801, 50}, 0, VK_ERR_EMPTY_BITMAP, false}, {{700, 10, 801, 50}, 1, VK_ERR_EMPTY_BITMAP, false},
      {{800, 10, 800, 50}, 0, 1, false},                  {{10, 550, 100, 601}, 1, VK_ERR_EMPTY_BITMAP, false},
  };
  for (const Case& c : cases) {
    ZoneRecognitionJob job = Job(MakeZone(c.bounds.left, c.bounds.top, c.bounds.right, c.bounds.bottom));
    job.cropZoneImage = c.crop;
    EXPECT_EQ(pipeline_.RecognizeZone(job), c.status) << c.bounds.left << "," << c.bounds.right;
    EXPECT_EQ(!job.characters.empty(), c.read) << c.bounds.left;
  }
}

TEST_F(ZonePipelineTest, MainLanguageUsesTheEnginesOwnData) {
  g_script.read = WordAtCorner;
  OcrZoneRecord zone = MakeZone(10, 10, 200, 60);
  zone.Language = page_.page->Engine()->GetPrimaryLanguage();
  ZoneRecognitionJob job = Job(zone);
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  zone.Language = 3;  // French
  job = Job(zone);
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  ASSERT_EQ(g_script.languages.size(), 2u);
  EXPECT_EQ(g_script.languages[0], 0);
  EXPECT_EQ(g_script.languages[1], 3);
}

TEST_F(ZonePipelineTest, TurnedZonesComeBackInPageCoordinates) {
  // A character at the top-left corner of the turned copy.
  g_script.read = [](const OcrRect& w, const BITMAPHANDLE*) {
    return std::vector<PreProcCharacter>{Glyph('a', w.left, w.top, w.left + 10, w.top + 20)};
  };
  struct Case {
    int32_t view;
    int32_t degrees;
    int32_t copyWidth, copyHeight;
    OcrRect expected;
  } cases[] = {
      // Zone 100..300 x 200..260 (200 x 60).
      {8, 90, 60, 200, {100, 250, 120, 260}},    // bottom-left
      {3, 180, 200, 60, {290, 240, 300, 260}},   // bottom-right
      {6, 270, 60, 200, {280, 200, 300, 210}},   // top-right
      {1, 0, 200, 60, {100, 200, 110, 220}},     // as it is
  };
  for (const Case& c : cases) {
    g_script.workings.clear();
    OcrZoneRecord zone = MakeZone(100, 200, 300, 260);
    zone.ViewPerspective = c.view;
    ZoneRecognitionJob job = Job(zone);
    ASSERT_EQ(pipeline_.RecognizeZone(job), 1) << c.view;
    ASSERT_EQ(job.characters.size(), 1u);
    const OcrRect& b = job.characters[0].Bounds;
    EXPECT_EQ(b.left, c.expected.left) << c.view;
    EXPECT_EQ(b.top, c.expected.top) << c.view;
    EXPECT_EQ(b.right, c.expected.right) << c.view;
    EXPECT_EQ(b.bottom, c.expected.bottom) << c.view;
    ASSERT_EQ(g_script.workings.size(), 1u);
    if (c.degrees) {
      EXPECT_EQ(g_script.workings[0].right, c.copyWidth) << c.view;
      EXPECT_EQ(g_script.workings[0].bottom, c.copyHeight) << c.view;
    } else {
      EXPECT_EQ(g_script.workings[0].left, 100);
    }
  }
}

TEST_F(ZonePipelineTest, BoxesStayInsideThePageAndFiltersApply) {
  g_script.read = [](const OcrRect& w, const BITMAPHANDLE*) {
    return std::vector<PreProcCharacter>{Glyph('4', w.left, w.top, w.left + 10, w.top + 20),
                                         Glyph('x', w.left + 12, w.top, w.left + 22, w.top + 20),
                                         Glyph('2', w.right - 5, w.top, w.right + 30, w.bottom + 30)};
  };
  OcrZoneRecord zone = MakeZone(700, 500, 800, 600);
  zone.CharacterFilters = 0x1;  // digits
  ZoneRecognitionJob job = Job(zone);
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_EQ(Text(job.characters), L"42");
  EXPECT_EQ(job.characters[1].Bounds.right, 799);
  EXPECT_EQ(job.characters[1].Bounds.bottom, 599);
  EXPECT_EQ(job.wordCount, 1);
}

TEST_F(ZonePipelineTest, AZoneKeepsOnlyTheCharactersOnIt) {
  // The engine reads the whole page: other paragraphs come back too.
  g_script.read = [](const OcrRect&, const BITMAPHANDLE*) {
    return std::vector<PreProcCharacter>{Glyph('d', 10, 10, 20, 30, 2 | 4 | 8), Glyph('a', 100, 100, 110, 120),
                                         Glyph('b', 295, 100, 310, 120, 2 | 4 | 8),
                                         Glyph('c', 400, 300, 410, 320, 2 | 4 | 8)};
  };
  ZoneRecognitionJob job = Job(MakeZone(90, 90, 300, 140));
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_EQ(Text(job.characters), L"ab");  // b reaches into the zone
  EXPECT_EQ(job.wordCount, 1);
  // Nothing on the zone: an empty zone.
  job = Job(MakeZone(500, 500, 600, 550));
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_TRUE(job.characters.empty());
}

TEST_F(ZonePipelineTest, CleanUpCodesFilterOnlyTheZone) {
  // A 1-bit page with a thin stroke inside the zone and one outside it.
  BITMAPHANDLE* bitmap = page_.page->Image()->WritableProcessing();
  ASSERT_NE(bitmap, nullptr);
  auto strokes = [&] {
    V_FillBitmap(bitmap, 0xFFFFFF);
    for (int32_t y = 20; y < 40; ++y) {
      V_PutPixelColor(bitmap, y, 50, 0);
      V_PutPixelColor(bitmap, y, 400, 0);
    }
  };
  strokes();
  auto black = [&](int32_t x, int32_t y) { return (V_GetPixelColor(bitmap, y, x) & 0xFFFFFF) == 0; };
  // Code 4 thickens once, then the analysis runs again without asking again.
  g_script.codes = {4, 4};
  ZoneRecognitionJob job = Job(MakeZone(10, 10, 200, 60));
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_EQ(g_script.analyses, 2);
  EXPECT_EQ(g_script.blockAnalyses, 0);
  EXPECT_TRUE(black(51, 30));    // thickened inside the zone
  EXPECT_FALSE(black(401, 30));  // untouched outside
  // Code 16 thins inside the zone and lays the zone out again.
  g_script.Reset();
  strokes();
  g_script.codes = {16};
  job = Job(MakeZone(10, 10, 200, 60));
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_EQ(g_script.blockAnalyses, 1);
  EXPECT_FALSE(black(50, 30));
  EXPECT_TRUE(black(400, 30));
  // Code 12 lays out again without a filter.
  g_script.Reset();
  g_script.codes = {12};
  strokes();
  job = Job(MakeZone(10, 10, 200, 60));
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_EQ(g_script.blockAnalyses, 1);
  EXPECT_TRUE(black(50, 30));
  EXPECT_FALSE(black(51, 30));
}

TEST_F(ZonePipelineTest, CleanUpLeavesOtherZonesPartsAndKeepsLineRectangles) {
  BITMAPHANDLE* bitmap = page_.page->Image()->WritableProcessing();
  V_FillBitmap(bitmap, 0xFFFFFF);
  for (int32_t y = 20; y < 40; ++y) {
    V_PutPixelColor(bitmap, y, 50, 0);   // this zone only
    V_PutPixelColor(bitmap, y, 150, 0);  // where the next zone overlaps it
  }
  OcrZoneRecord mine = MakeZone(10, 10, 200, 60), other = MakeZone(120, 0, 400, 100);
  OcrZoneRecord picture = MakeZone(0, 0, 100, 100, OcrZoneType_Graphic);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &mine), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &other), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &picture), 1);  // pictures take no part
  g_script.codes = {16};
  g_script.lines = {{20, 15, 190, 45}};
  ZoneRecognitionJob job = Job(mine);
  job.zoneIndex = 0;
  job.entry = page_.page->Zones()->Entry(0);
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  auto black = [&](int32_t x, int32_t y) { return (V_GetPixelColor(bitmap, y, x) & 0xFFFFFF) == 0; };
  EXPECT_FALSE(black(50, 30));  // thinned away
  EXPECT_TRUE(black(150, 30));  // the other zone's part kept
  ASSERT_EQ(job.entry->lineRectCount, 1);
  EXPECT_EQ(job.entry->lineRects[0].left, 20);
  EXPECT_EQ(job.entry->lineRects[0].bottom, 45);
}

TEST_F(ZonePipelineTest, AreaRecordAndOverlapsReachTheZoneEngine) {
  BITMAPHANDLE* bitmap = page_.page->Image()->WritableProcessing();
  auto strokes = [&] {
    V_FillBitmap(bitmap, 0xFFFFFF);
    for (int32_t y = 20; y < 40; ++y) {
      V_PutPixelColor(bitmap, y, 50, 0);   // this zone only
      V_PutPixelColor(bitmap, y, 150, 0);  // where the next zone overlaps it
    }
  };
  auto black = [&](int32_t x, int32_t y) { return (V_GetPixelColor(bitmap, y, x) & 0xFFFFFF) == 0; };
  OcrZoneRecord mine = MakeZone(10, 10, 200, 60), other = MakeZone(120, 0, 400, 100);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &mine), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &other), 1);
  LAYOUT_RESULT record = {};
  const std::vector<OcrRect> overlaps = {{117, 12, 160, 48}, {170, 12, 203, 48}};
  auto job = [&](const OcrZoneRecord& zone) {
    ZoneRecognitionJob j = Job(zone);
    j.zoneIndex = 0;
    j.entry = page_.page->Zones()->Entry(0);
    j.zoneRecord = &record;
    j.overlaps = overlaps.data();
    j.overlapCount = static_cast<uint32_t>(overlaps.size());
    return j;
  };
  struct Case {
    const char* name;
    std::vector<int32_t> codes;
    std::vector<OcrRect> ownBlobs;  // where the zone's own layout has blobs
    bool otherPartKept;
    std::vector<LAYOUT_RESULT*> handed, seen;  // seen: by the analyses and the recognition
  } cases[] = {
      // Analysis and recognition work on the record.
      {"no clean-up", {}, {}, true, {&record}, {&record, &record}},
      // The clean-up masks the other zone's part and gives the record up.
      {"clean-up", {16}, {}, true, {&record, nullptr}, {&record, nullptr, nullptr}},
      // Where the zone's own layout has blobs, the other zone's part is filtered too.
      {"own blobs", {16}, {{145, 15, 155, 45}}, false, {&record, nullptr}, {&record, nullptr, nullptr}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_script.Reset();
    strokes();
    g_script.codes = c.codes;
    g_script.ownBlobs = c.ownBlobs;
    ZoneRecognitionJob j = job(mine);
    ASSERT_EQ(pipeline_.RecognizeZone(j), 1);
    EXPECT_EQ(g_script.records, c.handed);
    EXPECT_EQ(g_script.seen, c.seen);
    ASSERT_EQ(g_script.leftOut.size(), overlaps.size());
    EXPECT_EQ(g_script.leftOut[1].left, 170);
    EXPECT_EQ(g_script.leftOut[1].bottom, 48);
    if (!c.codes.empty()) EXPECT_FALSE(black(50, 30));
    EXPECT_EQ(black(150, 30), c.otherPartKept);
  }
  // A turned zone is read from a turned copy: no record, nothing masked.
  g_script.Reset();
  strokes();
  OcrZoneRecord turned = mine;
  turned.ViewPerspective = 8;
  ZoneRecognitionJob j = job(turned);
  ASSERT_EQ(pipeline_.RecognizeZone(j), 1);
  EXPECT_TRUE(g_script.records.empty());
}

TEST_F(ZonePipelineTest, SplitOffAreasMustPassTheTextCheck) {
  OcrZoneRecord zone = MakeZone(10, 10, 200, 60);
  ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
  struct Case {
    const char* name;
    std::vector<uint16_t> codes;
    uint8_t splitOff;
    int32_t type;  // the zone's type afterwards
    size_t kept;
  } cases[] = {
      {"picture-like marks, split off", {'@', '#', '%', '&'}, 1, OcrZoneType_Graphic, 0},
      {"the same marks in a text block", {'@', '#', '%', '&'}, 0, OcrZoneType_Text, 4},
      {"a word, split off", {'w', 'o', 'r', 'd'}, 1, OcrZoneType_Text, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_script.Reset();
    g_script.read = [&](const OcrRect&, const BITMAPHANDLE*) {
      std::vector<PreProcCharacter> read;
      for (size_t i = 0; i < c.codes.size(); ++i) {
        const int32_t x = 20 + 12 * static_cast<int32_t>(i);
        read.push_back(Glyph(c.codes[i], x, 20, x + 10, 40, i + 1 == c.codes.size() ? 2 : 0));
      }
      return read;
    };
    OcrZoneEntry* entry = page_.page->Zones()->Entry(0);
    entry->zone.ZoneType = OcrZoneType_Text;
    LAYOUT_RESULT record = {};
    record.split_off = c.splitOff;
    ZoneRecognitionJob j = Job(zone);
    j.zoneIndex = 0;
    j.entry = entry;
    j.zoneRecord = &record;
    ASSERT_EQ(pipeline_.RecognizeZone(j), 1);
    EXPECT_EQ(entry->zone.ZoneType, c.type);
    EXPECT_EQ(j.characters.size(), c.kept);
  }
}

TEST_F(ZonePipelineTest, CmcLineIsRepairedOnACopy) {
  BITMAPHANDLE* bitmap = page_.page->Image()->WritableProcessing();
  V_PutPixelColor(bitmap, 30, 30, 0);
  std::vector<uint8_t> before(bitmap->Data, bitmap->Data + bitmap->DataSize);
  ZoneRecognitionJob job = Job(MakeZone(10, 10, 200, 60, OcrZoneType_Cmc7));
  // No CMC-7 models here: the repair is not available, and says so.
  EXPECT_EQ(pipeline_.RecognizeZone(job), VK_ERR_NOT_AVAILABLE);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), bitmap->Data));
}

TEST_F(ZonePipelineTest, EveryZoneItsOwnWorkItemWithTheSameTextAsOneThread) {
  g_script.read = WordAtCorner;
  for (int32_t i = 0; i < 8; ++i) {
    OcrZoneRecord zone = MakeZone(20 + 10 * i, 20 + 70 * i, 300 + 40 * i, 80 + 70 * i);
    ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
  }
  auto run = [&](int32_t threads) {
    EXPECT_EQ(V_OcrSettingManager_SetIntegerValueA(page_.engine.settings, "Recognition.Threading.MaximumThreads",
                                                   threads),
              1);
    EXPECT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);
    OcrPageCharactersRecord record = {sizeof(record), nullptr, 0};
    EXPECT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &record), 1);
    std::vector<std::wstring> texts;
    std::vector<OcrRect> boxes;
    for (uint32_t z = 0; z < record.Count; ++z) {
      std::wstring text;
      for (uint32_t c = 0; c < record.Zones[z].Count; ++c) {
        text += wchar_t(record.Zones[z].Characters[c].Code);
        boxes.push_back(record.Zones[z].Characters[c].Bounds);
      }
      texts.push_back(text);
    }
    V_OcrPage_FreePageCharacters(&record);
    return std::make_pair(texts, boxes);
  };
  const auto one = run(1);
  const size_t analysesOfOne = static_cast<size_t>(g_script.analyses);
  const auto many = run(0);
  ASSERT_EQ(one.first.size(), 8u);
  EXPECT_EQ(analysesOfOne, 8u);  // one work item per zone
  EXPECT_EQ(one.first, many.first);
  ASSERT_EQ(one.second.size(), many.second.size());
  for (size_t i = 0; i < one.second.size(); ++i) EXPECT_EQ(memcmp(&one.second[i], &many.second[i], sizeof(OcrRect)), 0);
  EXPECT_EQ(one.first[0], L"z0");
  // The run's trade-off reaches every zone's engine.
  g_script.tradeoffs.clear();
  ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(page_.engine.settings, "Recognition.RecognitionModuleTradeoff", 2), 1);
  run(0);
  EXPECT_EQ(g_script.tradeoffs, std::vector<int32_t>(8, 2));
  // Automatic zones are read in the engine's language, which they keep.
  EXPECT_EQ(page_.Zone(0).Language, page_.page->Engine()->GetPrimaryLanguage());
  EXPECT_EQ(one.second[0].left, 22);
  EXPECT_EQ(one.second[0].top, 22);
}

TEST_F(ZonePipelineTest, RaisedCharactersAreReadAgainOnTheirOwn) {
  // A line "25oC" whose 'o' is raised; the second reading sees it alone.
  BITMAPHANDLE* bitmap = page_.page->Image()->WritableProcessing();
  for (int32_t y = 105; y < 115; ++y)
    for (int32_t x = 140; x < 150; ++x) V_PutPixelColor(bitmap, y, x, 0);
  g_script.read = [](const OcrRect&, const BITMAPHANDLE*) {
    std::vector<PreProcCharacter> line = {Glyph('2', 100, 100, 118, 130), Glyph('5', 120, 100, 138, 130),
                                          Glyph('o', 140, 104, 150, 114), Glyph('C', 152, 100, 170, 130, 2)};
    line[2].Style = kPreProcStyleRaised;
    return line;
  };
  const BITMAPHANDLE* seen = nullptr;
  g_script.second = [&](const OcrRect& w, const BITMAPHANDLE* b) {
    seen = b;
    // The cut-out holds the raised character only, at its corner.
    EXPECT_EQ(w.right, 10);
    EXPECT_EQ(w.bottom, 10);
    return std::vector<PreProcCharacter>{Glyph('o', 0, 0, 10, 10)};
  };
  ZoneRecognitionJob job = Job(MakeZone(90, 90, 300, 140));
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_EQ(g_script.languages.size(), 2u);
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(Text(job.characters), L"25\u00B0C");
  EXPECT_EQ(job.characters[2].FontStyles & 0x40u, 0u);
  EXPECT_EQ(job.characters[2].Bounds.left, 140);
  // Without raised or lowered characters no second engine is made.
  g_script.Reset();
  g_script.read = WordAtCorner;
  job = Job(MakeZone(90, 90, 300, 140));
  ASSERT_EQ(pipeline_.RecognizeZone(job), 1);
  EXPECT_EQ(g_script.languages.size(), 1u);
}

// A page drawn by the OCR test-page tool, its words in reading order.
struct DrawnTextPage {
  OcrDrawnProsePage drawn{"zonepage"};
  std::string image, words;
  DrawnTextPage() {
    if (drawn.base.empty()) return;
    int code = 0;
    words = RunCommand("/usr/bin/python3 -c 'import json,sys; print(\" \".join(w[\"text\"] for w in json.load(open(sys.argv[1]))[\"words\"]), end=\"\")' " +
                           drawn.base + ".json",
                       &code);
    if (code == 0) image = drawn.base + ".png";
  }
};

// Characters of the page's zones as words, one space between them.
std::string PageWords(VKOCRPAGE page) {
  OcrPageCharactersRecord record = {sizeof(record), nullptr, 0};
  if (V_OcrPage_GetRecognizedCharacters(page, &record) != 1) return "";
  std::string text;
  for (uint32_t z = 0; z < record.Count; ++z)
    for (uint32_t c = 0; c < record.Zones[z].Count; ++c) {
      const OcrCharacterRecord& ch = record.Zones[z].Characters[c];
      text += ch.Code < 128 ? char(ch.Code) : '?';
      if (ch.Positions & 0x6) text += ' ';
    }
  V_OcrPage_FreePageCharacters(&record);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(ZonePipelineProduct, ReadsADrawnPageThroughTheRealEngine) {
  DrawnTextPage drawn;
  ASSERT_FALSE(drawn.image.empty()) << "the test-page tool did not draw the page";
  OcrTestEngine engine;
  // With font attributes off the characters stay as read; with them on the
  // sizes are fitted (a picture without a stored resolution: 96 dpi) and no
  // letter may be lost to them.
  for (int32_t attributes : {0, 1}) {
  SCOPED_TRACE(attributes);
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  ASSERT_EQ(V_LoadBitmapA(drawn.image.c_str(), &bitmap, sizeof(bitmap), 24, VK_ORDER_BGR, nullptr, nullptr), 1);
  bitmap.XResolution = bitmap.YResolution = attributes ? 96 : 300;
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  // The page zones itself and every text zone is read by its own engine
  // instance.
  ASSERT_EQ(
      V_OcrSettingManager_SetBooleanValueA(engine.settings, "Recognition.Fonts.RecognizeFontAttributes", attributes),
      1);
  int32_t calls = 0;
  auto count = [](const OcrProgressData*, void* user) -> int32_t {
    ++*static_cast<int32_t*>(user);
    return 1;
  };
  ASSERT_EQ(V_OcrPage_Recognize(page, count, &calls), 1);
  EXPECT_GT(calls, 0);
  int32_t recognized = 0;
  EXPECT_EQ(V_OcrPage_IsRecognized(page, &recognized), 1);
  EXPECT_EQ(recognized, 1);
  const std::string read = PageWords(page);
  const size_t errors = EditDistance(read, drawn.words);
  // The engine harness reads this page without an error.
  EXPECT_LE(errors * 100, drawn.words.size()) << read << "\n" << drawn.words;
  V_OcrPage_Destroy(page);  // the page took the bitmap
  }

  // Pages of zones that are not read are recognised at once.
  OcrTestPage graphic(400, 300);
  OcrZoneRecord picture = MakeZone(10, 10, 300, 200, OcrZoneType_Graphic);
  ASSERT_EQ(V_OcrPage_AddZoneA(graphic.page, &picture), 1);
  EXPECT_EQ(V_OcrPage_Recognize(graphic.page, nullptr, nullptr), 1);
}

TEST(ZonePipelineProduct, DigitsOnlyForDigitAndPlusFilters) {
  struct Case {
    int32_t filters, digits;
  } cases[] = {{0x1, 1}, {0x20, 1}, {0x21, 1}, {0x1F, 0}, {0x3F, 1}, {0x2, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(RecognitionData_DigitsFlag(c.filters), c.digits) << c.filters;
}

TEST(ZonePipelineProduct, TurnBackIsTheInverseOfTheTurn) {
  const int32_t w0 = 37, h0 = 11;  // the copy before the turn
  for (int32_t degrees : {90, 180, 270}) {
    const bool swap = degrees != 180;
    const int32_t W = swap ? h0 : w0, H = swap ? w0 : h0;
    for (int32_t x : {0, 5, w0}) {
      for (int32_t y : {0, 3, h0}) {
        int32_t tx = 0, ty = 0;
        if (degrees == 90) tx = W - y, ty = x;
        if (degrees == 180) tx = W - x, ty = H - y;
        if (degrees == 270) tx = y, ty = H - x;
        int32_t bx = -1, by = -1;
        RecognitionData_TurnBack(degrees, W, H, tx, ty, &bx, &by);
        EXPECT_EQ(bx, x) << degrees;
        EXPECT_EQ(by, y) << degrees;
      }
    }
  }
}

}  // namespace

namespace {

// One word per line of a block: characters 10 wide at x, rows 40 apart.
std::vector<OcrCharacterRecord> Block(const std::vector<std::string>& lines, int32_t x, int32_t firstRow) {
  std::vector<OcrCharacterRecord> out;
  for (size_t l = 0; l < lines.size(); ++l) {
    const int32_t top = 100 + 40 * (firstRow + static_cast<int32_t>(l));
    for (size_t k = 0; k < lines[l].size(); ++k) {
      OcrCharacterRecord c;
      memset(&c, 0, sizeof(c));
      c.uStructSize = sizeof(c);
      c.Code = static_cast<uint8_t>(lines[l][k]);
      c.Bounds = {x + 12 * static_cast<int32_t>(k), top, x + 12 * static_cast<int32_t>(k) + 10, top + 20};
      if (k + 1 == lines[l].size()) c.Positions = l + 1 == lines.size() ? 7u : 5u;
      out.push_back(c);
    }
  }
  return out;
}

// Lines of a list: words by word ends, lines by line ends.
std::string Lines(const std::vector<OcrCharacterRecord>& list) {
  std::string text;
  for (const OcrCharacterRecord& c : list) {
    text += char(c.Code);
    if (c.Positions & 1) text += '\n';
    else if (c.Positions & 4) text += ' ';
  }
  return text;
}

}  // namespace

TEST(ZoneReadingOrder, OverlappingBlocksAreReadRowByRow) {
  // A paragraph the layout cut in two, its right half first: the halves'
  // boxes overlap (ragged edges), so the rows are joined again.
  std::vector<OcrCharacterRecord> list = Block({"ccc", "dddd", "eee"}, 150, 0);
  const std::vector<OcrCharacterRecord> left = Block({"aaaaa", "bbbbbb", "xxxx", "yy"}, 100, 0);
  list.insert(list.end(), left.begin(), left.end());
  list.back().Positions |= 8 | 0x10;  // the page's last zone
  OcrZoneCharactersRecord record{sizeof(record), list.data(), static_cast<uint32_t>(list.size())};
  ASSERT_EQ(RecognitionData_ReadOverlappingBlocksByRows(&record), 1);
  EXPECT_EQ(Lines(list), "aaaaa ccc\nbbbbbb dddd\nxxxx eee\nyy\n");
  EXPECT_EQ(list.back().Positions, 0x1Fu);  // word, line, paragraph, zone and page ends
  for (size_t i = 0; i + 1 < list.size(); ++i) EXPECT_EQ(list[i].Positions & 0x18u, 0u) << i;
  // Left half first: the zone's ends move from the right half's last line
  // to the last row.
  std::vector<OcrCharacterRecord> leftFirst = Block({"aaaaa", "bbbbbb", "xxxx", "yy"}, 100, 0);
  const std::vector<OcrCharacterRecord> right = Block({"ccc", "dddd", "eee"}, 150, 0);
  leftFirst.insert(leftFirst.end(), right.begin(), right.end());
  leftFirst.back().Positions |= 8;
  OcrZoneCharactersRecord again{sizeof(again), leftFirst.data(), static_cast<uint32_t>(leftFirst.size())};
  ASSERT_EQ(RecognitionData_ReadOverlappingBlocksByRows(&again), 1);
  EXPECT_EQ(Lines(leftFirst), "aaaaa ccc\nbbbbbb dddd\nxxxx eee\nyy\n");
  EXPECT_EQ(leftFirst.back().Positions, 15u);
  for (size_t i = 0; i + 1 < leftFirst.size(); ++i) EXPECT_EQ(leftFirst[i].Positions & 0x18u, 0u) << i;
  EXPECT_EQ(list[5].LeadingSpaces, 1);    // "ccc" follows on the row

  // Two columns apart, and blocks one below the other, keep their order.
  const struct {
    int32_t x, row;
  } seconds[] = {{400, 0}, {100, 5}};
  for (const auto& second : seconds) {
    std::vector<OcrCharacterRecord> apart = Block({"ccc", "ddd"}, second.x, second.row);
    const std::vector<OcrCharacterRecord> first = Block({"aaaaa", "bbbbb"}, 100, 0);
    apart.insert(apart.end(), first.begin(), first.end());
    const std::string before = Lines(apart);
    OcrZoneCharactersRecord r{sizeof(r), apart.data(), static_cast<uint32_t>(apart.size())};
    ASSERT_EQ(RecognitionData_ReadOverlappingBlocksByRows(&r), 1);
    EXPECT_EQ(Lines(apart), before) << second.x;
  }
}
