// Recognition of pages without zones (zoned first, also inside an area),
// the page colour, and language detection through a pipeline double that
// reads words per language and real dictionaries that judge them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "OcrLanguageDetection.h"
#include "OcrPage.h"
#include "OcrPreprocess.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestEngine.h"
#include "PageImage.h"
#include "RecognitionPipeline.h"
#include "TestPages.h"
#include "vkbitmap.h"
#include "vkocr.h"

namespace unit_OcrPageLanguageTests {

namespace {

constexpr int32_t kEnglish = 1, kGerman = 4;

// A 150 dpi page: a heading, a paragraph, a ruled 2 x 2 table and a last paragraph.
void DrawPage(Page& p) {
  p.Text("Quarterly Figures", 150, 100, 975, 60, 20);
  p.Text(Prose(90, 3), 150, 220, 975, 300);
  for (int i = 0; i <= 2; ++i) {
    p.Line(150, 600 + 100 * i, 750, 600 + 100 * i, 3);
    p.Line(150 + 300 * i, 600, 150 + 300 * i, 800, 3);
  }
  p.Text(Prose(40, 9), 150, 1000, 975, 150);
}

VKOCRPAGE MakePage(OcrTestEngine& engine, const BITMAPHANDLE& drawn) {
  BITMAPHANDLE copy{};
  EXPECT_EQ(V_CopyBitmap(&copy, &drawn, sizeof(copy), 0), 1);
  copy.XResolution = copy.YResolution = drawn.XResolution;
  VKOCRPAGE page = nullptr;
  EXPECT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &copy, 1, nullptr, nullptr), 1);
  return page;
}

uint32_t ZoneCount(VKOCRPAGE page) {
  uint32_t n = 0;
  EXPECT_EQ(V_OcrPage_GetZoneCount(page, &n), 1);
  return n;
}

TEST(RecognitionZoning, APageWithoutZonesIsZonedFirstAndKeepsTheZones) {
  OcrTestEngine engine;
  ScriptedPipeline pipeline;
  for (int32_t z = 0; z < 16; ++z) pipeline.script[z] = {L"zone", std::to_wstring(z)};
  vkocr::OcrEngine_SetRecognitionPipeline(engine.engine, &pipeline);
  Page p(1275, 1650);
  DrawPage(p);
  VKOCRPAGE page = MakePage(engine, p.b);
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  const uint32_t zones = ZoneCount(page);
  EXPECT_GE(zones, 4u);
  int32_t recognized = 0;
  ASSERT_EQ(V_OcrPage_IsRecognized(page, &recognized), 1);
  EXPECT_EQ(recognized, 1);
  OcrRecognizeStatistics statistics = {sizeof(statistics), 0, 0, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizeStatistics(page, &statistics), 1);
  EXPECT_GT(statistics.RecognizedCharacters, 0);
  EXPECT_EQ(pipeline.calls.load(), int32_t(zones));
  // A second recognition uses the zones it has.
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  EXPECT_EQ(ZoneCount(page), zones);
  V_OcrPage_Destroy(page);
}

TEST(RecognitionZoning, AnAreaOnAPageWithoutZonesKeepsOnlyItsCharacters) {
  OcrTestEngine engine;
  ScriptedPipeline pipeline;
  for (int32_t z = 0; z < 16; ++z) pipeline.script[z] = {L"word"};
  vkocr::OcrEngine_SetRecognitionPipeline(engine.engine, &pipeline);
  const int32_t turns[] = {0, 200};  // a skewed page is deskewed by zoning and the area follows
  for (int32_t turn : turns) {
    Page p(1275, 1650);
    DrawPage(p);
    if (turn) {
      ASSERT_EQ(V_RotateBitmap(&p.b, turn, 0, 0xFFFFFF), 1);
    }
    VKOCRPAGE page = MakePage(engine, p.b);
    OcrPageAreaOptions area = {sizeof(area), {100, 50, 1200, 560}, 0, 0};
    ASSERT_EQ(V_OcrPage_SetAreaOptions(page, &area), 1);
    ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    EXPECT_GE(ZoneCount(page), 2u) << turn;  // zoning is limited to the area: heading and paragraph
    OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
    ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page, &characters), 1);
    int kept = 0;
    for (uint32_t z = 0; z < characters.Count; ++z)
      for (uint32_t i = 0; i < characters.Zones[z].Count; ++i) {
        const OcrRect& b = characters.Zones[z].Characters[i].Bounds;
        EXPECT_LT(b.top, 600) << turn;  // nothing of the table or the last paragraph
        ++kept;
      }
    EXPECT_GT(kept, 0) << turn;
    OcrAutoPreprocessValuesRecord v = {sizeof(v), 0, 0, 0};
    ASSERT_EQ(V_OcrPage_GetAutoPreprocessValues(page, &v), 1);
    EXPECT_NEAR(v.DeskewAngle, -turn, 10);
    V_OcrPage_FreePageCharacters(&characters);
    V_OcrPage_Destroy(page);
  }
}

TEST(RecognitionZoning, ThePageColourIsTheVoteOfItsGroundAtThreeLevels) {
  OcrTestEngine engine;
  ScriptedPipeline pipeline;
  pipeline.script[0] = {L"paper"};
  vkocr::OcrEngine_SetRecognitionPipeline(engine.engine, &pipeline);
  // Papers as RGB; each channel reads 0, 128 or 255, so papers one step
  // apart in a channel (191 against 192) vote apart.
  const uint32_t rose = 0xFFBFBF, peach = 0xFFC0BF, pink = 0xFFBFC0, cream = 0xFFF5CC;
  struct Band {
    int32_t width;  // of 800 columns, from the left
    uint32_t paper;
  };
  struct Case {
    const char* what;
    std::vector<Band> bands;
    int32_t detect;
    uint32_t want;  // COLORREF
  } cases[] = {
      {"rose", {{800, rose}}, 1, 0x8080FF},
      {"rose, detection off", {{800, rose}}, 0, 0xFFFFFF},
      {"cream reads white", {{800, cream}}, 1, 0xFFFFFF},
      {"two thirds rose", {{528, rose}, {136, peach}, {136, pink}}, 1, 0x8080FF},
      {"rose under half", {{320, rose}, {240, peach}, {240, pink}}, 1, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine.settings, "Recognition.DetectColors", c.detect), 1);
    Page p(800, 600);
    int32_t x = 0;
    for (const Band& band : c.bands) {
      p.Fill(x, 0, band.width, 600, band.paper);
      x += band.width;
    }
    p.Text(Prose(30, 2), 50, 50, 700, 400);
    VKOCRPAGE page = MakePage(engine, p.b);
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    zone.Bounds = {40, 40, 760, 460};
    ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
    ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    EXPECT_EQ(page->PageColor(), c.want) << c.what;
    V_OcrPage_Destroy(page);
  }
  uint32_t colour = 7;
  EXPECT_EQ(vkocr::OcrPage_DetectPageColors(nullptr, &colour), 1);
  EXPECT_EQ(colour, 7u);
}

TEST(LanguageChoice, BestOneOrTwoWithinTen) {
  struct Case {
    std::vector<int32_t> scores;
    std::vector<int32_t> want;  // indexes into {10, 20, 30}
  } cases[] = {
      {{70, 62}, {0, 1}},   {{70, 58}, {0}},     {{62, 70}, {1, 0}},  {{40, 45}, {1}},
      {{-1, -1}, {}},       {{0, -1}, {}},       {{1, -1}, {0}},      {{51, 51, 80}, {2}},
      {{60, 55, 58}, {0, 2}}, {{95, 90}, {0, 1}},
  };
  const int32_t languages[] = {10, 20, 30};
  for (const Case& c : cases) {
    int32_t out[2] = {-1, -1}, n = -1;
    vkocr::OcrLanguages_Choose(languages, c.scores.data(), int32_t(c.scores.size()), out, &n);
    ASSERT_EQ(n, int32_t(c.want.size())) << c.scores[0] << "," << c.scores[1];
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], languages[c.want[size_t(i)]]);
  }
}

// Reads the words scripted for the job's language across the zone.
class LanguagePipeline : public vkocr::RecognitionPipeline {
 public:
  std::map<int32_t, std::vector<std::wstring>> words;
  std::vector<int32_t> languages, tradeoffs, fontAttributes;
  int32_t RecognizeZone(vkocr::ZoneRecognitionJob& job) override {
    languages.push_back(job.language);
    tradeoffs.push_back(job.tradeoff);
    fontAttributes.push_back(job.recognizeFontAttributes);
    const std::vector<std::wstring>& list = words[job.language];
    int32_t x = job.zone.Bounds.left;
    for (size_t w = 0; w < list.size(); ++w)
      for (size_t c = 0; c < list[w].size(); ++c) {
        OcrCharacterRecord r = {};
        r.uStructSize = sizeof(r);
        r.Code = int32_t(list[w][c]);
        r.Confidence = 90;
        r.Bounds = {x, job.zone.Bounds.top, x + 10, job.zone.Bounds.top + 20};
        r.Language = job.language;
        if (c + 1 == list[w].size()) r.Positions = w + 1 == list.size() ? 4 | 1 : 4;
        job.characters.push_back(r);
        x += 10;
      }
    return 1;
  }
};

// known words of the language, then unknown ones, count in all.
std::vector<std::wstring> Words(const std::vector<std::wstring>& known, int knownCount, int count) {
  static const wchar_t* kJunk[] = {L"zqxv", L"qjxw", L"vvkq", L"xkzq", L"wqzx"};
  std::vector<std::wstring> out;
  for (int i = 0; i < count; ++i) out.push_back(i < knownCount ? known[size_t(i) % known.size()] : kJunk[i % 5]);
  return out;
}

class LanguageDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    VKOCRSPELLCHECKMANAGER spelling = nullptr;
    ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(engine_.engine, &spelling), 1);
    // The outside spell-checker library has the English and German dictionaries.
    ASSERT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(spelling, 2), 1);
    if (V_OcrSpellCheckManager_IsLanguageSupported(spelling, kGerman) != 1) GTEST_SKIP() << "no German dictionary";
    vkocr::OcrEngine_SetRecognitionPipeline(engine_.engine, &pipeline_);
    Page p(1275, 1650);
    DrawPage(p);
    page_ = MakePage(engine_, p.b);
  }
  void TearDown() override {
    if (page_) V_OcrPage_Destroy(page_);
  }
  std::vector<int32_t> Detect(std::vector<int32_t> candidates) {
    int32_t* out = nullptr;
    int32_t n = -1;
    EXPECT_EQ(V_OcrPage_DetectLanguages(page_, candidates.data(), int32_t(candidates.size()), &out, &n), 1);
    std::vector<int32_t> got(out, out + n);
    V_OcrMemory_Free(out);
    return got;
  }

  OcrTestEngine engine_;
  LanguagePipeline pipeline_;
  VKOCRPAGE page_ = nullptr;
  const std::vector<std::wstring> english_ = {L"report", L"growth", L"shipping", L"winter", L"routes", L"steady"};
  const std::vector<std::wstring> german_ = {L"Haus", L"Wasser", L"Zeitung", L"Bericht", L"Fenster", L"Wachstum"};
};

TEST_F(LanguageDetection, ScoresDecideOneOrTwoLanguages) {
  struct Case {
    int enKnown, enCount, deKnown, deCount;
    std::vector<int32_t> want;
    size_t recognitions;
  } cases[] = {
      {9, 10, 19, 20, {kEnglish}, 1},           // 90: above 85, the search stops at once
      {7, 10, 31, 50, {kEnglish, kGerman}, 2},  // 70 and 62: within 10
      {7, 10, 29, 50, {kEnglish}, 2},           // 70 and 58
      {3, 10, 19, 20, {kGerman}, 2},            // 30 and 95
      {0, 10, 0, 10, {}, 2},                    // nothing known
  };
  for (const Case& c : cases) {
    pipeline_.words[kEnglish] = Words(english_, c.enKnown, c.enCount);
    pipeline_.words[kGerman] = Words(german_, c.deKnown, c.deCount);
    pipeline_.languages.clear();
    EXPECT_EQ(Detect({kEnglish, kGerman}), c.want) << c.enKnown << " " << c.deKnown;
    EXPECT_EQ(pipeline_.languages.size(), c.recognitions);
    EXPECT_EQ(ZoneCount(page_), 0u);  // zones and results are cleared
  }
  // Each run was fast and without font work, and no setting changed.
  for (int32_t t : pipeline_.tradeoffs) EXPECT_EQ(t, 2);
  for (int32_t f : pipeline_.fontAttributes) EXPECT_EQ(f, 0);
  int32_t tradeoff = -1, fonts = -1;
  ASSERT_EQ(V_OcrSettingManager_GetEnumValueA(engine_.settings, "Recognition.RecognitionModuleTradeoff", &tradeoff), 1);
  EXPECT_EQ(tradeoff, 1);
  ASSERT_EQ(V_OcrSettingManager_GetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", &fonts),
            1);
  EXPECT_EQ(fonts, 1);
}

TEST_F(LanguageDetection, OneCandidateAndBadArguments) {
  EXPECT_EQ(Detect({kGerman}), std::vector<int32_t>({kGerman}));
  EXPECT_TRUE(pipeline_.languages.empty());
  int32_t* out = reinterpret_cast<int32_t*>(1);
  int32_t n = 7;
  const int32_t two[] = {kEnglish, kGerman};
  EXPECT_EQ(V_OcrPage_DetectLanguages(page_, nullptr, 2, &out, &n), 1);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(V_OcrPage_DetectLanguages(page_, two, 0, &out, &n), 1);
  EXPECT_EQ(V_OcrPage_DetectLanguages(page_, two, -1, &out, &n), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_DetectLanguages(nullptr, two, 2, &out, &n), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_DetectLanguages(page_, two, 2, nullptr, &n), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_DetectLanguages(page_, two, 2, &out, nullptr), VK_ERR_INVALID_PARAMETER);
  // The library's own pipeline reads the blank zone as empty: no words to
  // tell the candidates apart, and the first one is the answer.
  OcrZoneRecord zone;
  V_OcrZone_DefaultA(&zone);
  zone.Bounds = {100, 100, 900, 400};
  ASSERT_EQ(V_OcrPage_AddZoneA(page_, &zone), 1);
  vkocr::OcrEngine_SetRecognitionPipeline(engine_.engine, nullptr);
  EXPECT_EQ(V_OcrPage_DetectLanguages(page_, two, 2, &out, &n), 1);
  ASSERT_EQ(n, 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out[0], kEnglish);
  V_OcrMemory_Free(out);
}

}  // namespace

}  // namespace unit_OcrPageLanguageTests
