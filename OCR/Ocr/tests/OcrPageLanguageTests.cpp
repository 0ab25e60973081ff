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

// Language numbers as the engine takes them. The manager test also uses 0, as a candidate that is
// not supported.
constexpr int32_t kEnglish = 1, kSpanish = 2, kFrench = 3, kGerman = 4;

// A 150 dpi page: a heading, a paragraph, a ruled 2 x 2 table and a last paragraph.
void DrawPage(Page& p) {
  // The vertical layout matters to the area test: the heading starts at 100, the paragraph's box
  // ends at 520, the table runs from 600 to 800 and the last paragraph starts at 1000.
  p.Text("Quarterly Figures", 150, 100, 975, 60, 20);
  p.Text(Prose(90, 3), 150, 220, 975, 300);
  for (int i = 0; i <= 2; ++i) {
    // Three passes give lines at y 600, 700 and 800 and at x 150, 450 and 750, which enclose 2 x 2
    // cells.
    p.Line(150, 600 + 100 * i, 750, 600 + 100 * i, 3);
    p.Line(150 + 300 * i, 600, 150 + 300 * i, 800, 3);
  }
  p.Text(Prose(40, 9), 150, 1000, 975, 150);
}

// The page gets a copy, so the drawn bitmap may go out of scope while the page lives on. The
// caller destroys the returned page.
VKOCRPAGE MakePage(OcrTestEngine& engine, const BITMAPHANDLE& drawn) {
  BITMAPHANDLE copy{};
  EXPECT_EQ(V_CopyBitmap(&copy, &drawn, sizeof(copy), 0), 1);
  // The drawing's horizontal resolution is set for both directions, so the page has the dpi it was
  // drawn at.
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
  // How many zones will be found is not known beforehand, so sixteen are scripted. Each gets its
  // own number as second word.
  for (int32_t z = 0; z < 16; ++z) pipeline.script[z] = {L"zone", std::to_wstring(z)};
  vkocr::OcrEngine_SetRecognitionPipeline(engine.engine, &pipeline);
  Page p(1275, 1650);
  DrawPage(p);
  VKOCRPAGE page = MakePage(engine, p.b);
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  const uint32_t zones = ZoneCount(page);
  // The least to expect is one zone each for the heading, the first paragraph, the table and the
  // last paragraph.
  EXPECT_GE(zones, 4u);
  int32_t recognized = 0;
  ASSERT_EQ(V_OcrPage_IsRecognized(page, &recognized), 1);
  EXPECT_EQ(recognized, 1);
  OcrRecognizeStatistics statistics = {sizeof(statistics), 0, 0, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizeStatistics(page, &statistics), 1);
  EXPECT_GT(statistics.RecognizedCharacters, 0);
  // One pipeline call per zone. This has to be checked before the second recognition, which adds
  // calls of its own.
  EXPECT_EQ(pipeline.calls.load(), int32_t(zones));
  // A second recognition uses the zones it has.
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  // Zoning again could add to the zones or replace them; the unchanged count shows that the first
  // result was taken over.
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
      // Turning uncovers the corners, which are filled with white like the paper.
      ASSERT_EQ(V_RotateBitmap(&p.b, turn, 0, 0xFFFFFF), 1);
    }
    VKOCRPAGE page = MakePage(engine, p.b);
    // The area ends at y 560, between the end of the paragraph at 520 and the first table line at
    // 600, so it cuts through no block of the upright page.
    OcrPageAreaOptions area = {sizeof(area), {100, 50, 1200, 560}, 0, 0};
    ASSERT_EQ(V_OcrPage_SetAreaOptions(page, &area), 1);
    ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    EXPECT_GE(ZoneCount(page), 2u) << turn;  // zoning is limited to the area: heading and paragraph
    OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
    ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page, &characters), 1);
    // Counted because the bounds check in the loop would pass without a single character; the test
    // needs at least one kept.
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
    // The angle is in the unit of turn with the sign reversed: a page turned by 200 has to report
    // between -210 and -190, and the upright page between -10 and 10.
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
    // The engine is shared by all cases, so the setting is written each time, also to switch
    // detection on again after the row that turns it off.
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine.settings, "Recognition.DetectColors", c.detect), 1);
    Page p(800, 600);
    int32_t x = 0;
    for (const Band& band : c.bands) {
      // The bands must be painted before the text, or they would cover the ink.
      p.Fill(x, 0, band.width, 600, band.paper);
      x += band.width;
    }
    p.Text(Prose(30, 2), 50, 50, 700, 400);
    VKOCRPAGE page = MakePage(engine, p.b);
    OcrZoneRecord zone;
    V_OcrZone_DefaultA(&zone);
    // The zone encloses the text box with 10 pixels to spare. With a zone of its own the page is
    // not zoned first, and the one scripted entry is enough.
    zone.Bounds = {40, 40, 760, 460};
    ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
    ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    EXPECT_EQ(page->PageColor(), c.want) << c.what;
    V_OcrPage_Destroy(page);
  }
  uint32_t colour = 7;
  // Without a bitmap the call succeeds and leaves the colour as it was.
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
    // Starting n at -1 tells a count of 0 that was written from one that was not.
    int32_t out[2] = {-1, -1}, n = -1;
    vkocr::OcrLanguages_Choose(languages, c.scores.data(), int32_t(c.scores.size()), out, &n);
    ASSERT_EQ(n, int32_t(c.want.size())) << c.scores[0] << "," << c.scores[1];
    for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], languages[c.want[size_t(i)]]);
  }
}

// Reads the words scripted for the job's language across the zone.
class LanguagePipeline : public vkocr::RecognitionPipeline {
 public:
  // Words to read, by language number. A language without an entry reads as an empty zone, because
  // the lookup creates an empty list.
  std::map<int32_t, std::vector<std::wstring>> words;
  // One entry per call in each vector, so their length is the number of recognitions and their
  // values show the options each run was given.
  std::vector<int32_t> languages, tradeoffs, fontAttributes;
  int32_t RecognizeZone(vkocr::ZoneRecognitionJob& job) override {
    languages.push_back(job.language);
    tradeoffs.push_back(job.tradeoff);
    fontAttributes.push_back(job.recognizeFontAttributes);
    const std::vector<std::wstring>& list = words[job.language];
    // All words go into one row from the left edge of the zone. Boxes touch each other even
    // between words, so word ends can be told only from the position flags.
    int32_t x = job.zone.Bounds.left;
    for (size_t w = 0; w < list.size(); ++w)
      for (size_t c = 0; c < list[w].size(); ++c) {
        OcrCharacterRecord r = {};
        r.uStructSize = sizeof(r);
        r.Code = int32_t(list[w][c]);
        r.Confidence = 90;
        r.Bounds = {x, job.zone.Bounds.top, x + 10, job.zone.Bounds.top + 20};
        r.Language = job.language;
        // The flag 4 ends a word and 1 ends a line. The last character of the last word carries
        // both, 5 in all; other characters within a word carry none.
        if (c + 1 == list[w].size()) r.Positions = w + 1 == list.size() ? 4 | 1 : 4;
        job.characters.push_back(r);
        x += 10;
      }
    return 1;
  }
};

// known words of the language, then unknown ones, count in all.
std::vector<std::wstring> Words(const std::vector<std::wstring>& known, int knownCount, int count) {
  // Letter sequences that are meant to be in neither dictionary, so each one counts against the
  // language.
  static const wchar_t* kJunk[] = {L"zqxv", L"qjxw", L"vvkq", L"xkzq", L"wqzx"};
  std::vector<std::wstring> out;
  for (int i = 0; i < count; ++i) out.push_back(i < knownCount ? known[size_t(i) % known.size()] : kJunk[i % 5]);
  return out;
}

class LanguageDetection : public ::testing::Test {
 protected:
  void SetUp() override {
    VKOCRSPELLCHECKMANAGER spelling = nullptr;
    // The spelling engine has to be chosen before the dictionary query below, which asks about the
    // engine in use.
    ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(engine_.engine, &spelling), 1);
    // The outside spell-checker library has the English and German dictionaries.
    ASSERT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(spelling, 2), 1);
    // Skipping here also skips the test body, but TearDown still runs, with page_ still null. That
    // is why it tests the pointer.
    if (V_OcrSpellCheckManager_IsLanguageSupported(spelling, kGerman) != 1) GTEST_SKIP() << "no German dictionary";
    vkocr::OcrEngine_SetRecognitionPipeline(engine_.engine, &pipeline_);
    Page p(1275, 1650);
    DrawPage(p);
    page_ = MakePage(engine_, p.b);
  }
  void TearDown() override {
    if (page_) V_OcrPage_Destroy(page_);
  }
  // Runs the detection and returns the languages in the order given, best first. The array belongs
  // to the library, so it is copied before V_OcrMemory_Free. When nothing is found the count is 0
  // and the result an empty vector.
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
    // One pipeline call per candidate: the page is read as a single zone. Ordinary zoning of this
    // drawing finds at least four zones and would give a higher count.
    EXPECT_EQ(pipeline_.languages.size(), c.recognitions);
    EXPECT_EQ(ZoneCount(page_), 0u);  // zones and results are cleared
  }
  // Each run was fast and without font work, and no setting changed.
  for (int32_t t : pipeline_.tradeoffs) EXPECT_EQ(t, 2);
  for (int32_t f : pipeline_.fontAttributes) EXPECT_EQ(f, 0);
  // The runs saw tradeoff 2 and no font attributes, yet the settings still read 1 and 1
  // afterwards. The fast options must not leak into later recognitions.
  int32_t tradeoff = -1, fonts = -1;
  ASSERT_EQ(V_OcrSettingManager_GetEnumValueA(engine_.settings, "Recognition.RecognitionModuleTradeoff", &tradeoff), 1);
  EXPECT_EQ(tradeoff, 1);
  ASSERT_EQ(V_OcrSettingManager_GetBooleanValueA(engine_.settings, "Recognition.Fonts.RecognizeFontAttributes", &fonts),
            1);
  EXPECT_EQ(fonts, 1);
}

TEST_F(LanguageDetection, OneCandidateAndBadArguments) {
  // With a single candidate there is nothing to decide, so it is returned without any recognition.
  EXPECT_EQ(Detect({kGerman}), std::vector<int32_t>({kGerman}));
  EXPECT_TRUE(pipeline_.languages.empty());
  // Starts as a pointer that is not null, so the check for null shows that the call wrote it.
  int32_t* out = reinterpret_cast<int32_t*>(1);
  int32_t n = 7;
  const int32_t two[] = {kEnglish, kGerman};
  // A missing list or a count of 0 is an empty question and succeeds with an empty answer. A
  // negative count, a null page or a missing output is an error.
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
  // A null pipeline switches the engine back to its own one.
  vkocr::OcrEngine_SetRecognitionPipeline(engine_.engine, nullptr);
  EXPECT_EQ(V_OcrPage_DetectLanguages(page_, two, 2, &out, &n), 1);
  ASSERT_EQ(n, 1);
  ASSERT_NE(out, nullptr);
  // Reading no words at all differs from reading only unknown ones: ten unknown words in both
  // languages gave no language in the test above, here the first candidate is the answer.
  EXPECT_EQ(out[0], kEnglish);
  V_OcrMemory_Free(out);
}

// The language manager's detection: every candidate scored in order up to
// the first above the threshold, the first highest otherwise.
TEST_F(LanguageDetection, TheManagerScoresUpToTheThreshold) {
  pipeline_.words[kEnglish] = Words(english_, 7, 10);  // 70
  pipeline_.words[kGerman] = Words(german_, 9, 10);    // 90
  struct Case {
    const char* what;
    std::vector<int32_t> candidates;
    int32_t threshold;
    std::vector<int32_t> scores;  // 55: not written
    int32_t best;
    size_t recognitions;
  } cases[] = {
      {"both scored, the higher wins", {kEnglish, kGerman}, 100, {70, 90}, 1, 2},
      {"a tie keeps the earlier", {kEnglish, kEnglish}, 100, {70, 70}, 0, 2},
      {"the first above the threshold ends it", {kEnglish, kGerman}, -2, {70, 55}, 0, 1},
      {"one not supported scores -1 and never ends it", {0, kGerman, kEnglish}, -2, {-1, 90, 55}, 1, 1},
      {"a single candidate", {kGerman}, 100, {90}, 0, 1},
  };
  for (const Case& c : cases) {
    pipeline_.languages.clear();
    // No scripted language scores 55, so an entry that still holds it was not written.
    std::vector<int32_t> scores(c.candidates.size(), 55);
    int32_t best = -7;
    EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(engine_.languages, page_, c.candidates.data(),
                                                  uint32_t(c.candidates.size()), scores.data(), c.threshold, &best),
              1)
        << c.what;
    EXPECT_EQ(scores, c.scores) << c.what;
    EXPECT_EQ(best, c.best) << c.what;
    EXPECT_EQ(pipeline_.languages.size(), c.recognitions) << c.what;
    EXPECT_EQ(ZoneCount(page_), 0u) << c.what;  // zones and results are removed
  }
  // Scores may be left out; bad arguments change nothing.
  const int32_t two[] = {kEnglish, kGerman};
  int32_t best = -7;
  // The best index is found all the same: German with 90 at index 1.
  EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(engine_.languages, page_, two, 2, nullptr, 100, &best), 1);
  EXPECT_EQ(best, 1);
  best = -7;
  int32_t scores[2] = {55, 55};
  EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(nullptr, page_, two, 2, scores, 100, &best), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(engine_.languages, nullptr, two, 2, scores, 100, &best),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(engine_.languages, page_, nullptr, 2, scores, 100, &best),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(engine_.languages, page_, two, 2, scores, 100, nullptr),
            VK_ERR_INVALID_PARAMETER);
  // A count of 0 is an error here, and so is a null list, while V_OcrPage_DetectLanguages answers
  // both with an empty result.
  EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(engine_.languages, page_, two, 0, scores, 100, &best),
            VK_ERR_INVALID_PARAMETER);
  // Checked once after all the failing calls, since none of them may write to either output.
  EXPECT_EQ(best, -7);
  EXPECT_EQ(scores[0], 55);
}

// An engine that is not started supports no language: every score is -1 and
// the first candidate is the answer.
TEST(LanguageManagerDetection, AnEngineNotStartedScoresNothing) {
  OcrTestEngine started;
  Page p(600, 400);
  p.Text(Prose(30, 4), 40, 40, 520, 300);
  VKOCRPAGE page = MakePage(started, p.b);
  // The page comes from the started engine and the language manager from this idle one, so the
  // failing part is the language support and not the page.
  OcrTestEngine idle(nullptr, false);
  const int32_t candidates[] = {kEnglish, kGerman};
  int32_t scores[2] = {55, 55}, best = -7;
  EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(idle.languages, page, candidates, 2, scores, 100, &best), 1);
  EXPECT_EQ(scores[0], -1);
  EXPECT_EQ(scores[1], -1);
  // Index 0 although nothing was scored. OcrLanguages_Choose behaves differently and gives no
  // language for scores of -1.
  EXPECT_EQ(best, 0);
  V_OcrPage_Destroy(page);
}

// Pages drawn from text in four languages (Liberation Serif, 12 point),
// read by the library's own pipeline over the real engine and judged by
// the installed dictionaries: each page names its own language, at 300 and
// at 200 dpi.
TEST(LanguageManagerDetection, PagesOfFourLanguagesNameTheirLanguage) {
  OcrTestEngine engine;
  VKOCRSPELLCHECKMANAGER spelling = nullptr;
  ASSERT_EQ(V_OcrEngine_GetSpellCheckManager(engine.engine, &spelling), 1);
  ASSERT_EQ(V_OcrSpellCheckManager_SetSpellCheckEngine(spelling, 2), 1);
  // This order is also the order of the scores and of the printed columns.
  const int32_t candidates[] = {kEnglish, kGerman, kFrench, kSpanish};
  // All four dictionaries are needed, because a candidate without one would score -1 and fail the
  // check that each was scored.
  for (int32_t language : candidates)
    if (V_OcrSpellCheckManager_IsLanguageSupported(spelling, language) != 1)
      GTEST_SKIP() << "no dictionary of language " << language;
  // The texts are UTF-8. Some literals are split after an escape, as in "\xa4" "chste", because a
  // hex escape takes in all hex digits that follow it and would swallow the "c".
  const struct {
    int32_t language;
    const char* text;
  } pages[] = {
      {kEnglish,
       "The committee met on Tuesday morning to discuss the budget for next year. Most members agreed that the "
       "town should spend more money on schools, roads and the public library, while a few asked for lower taxes. "
       "A final decision will be made at the next meeting in early spring."},
      {kGerman,
       "Der Ausschuss traf sich am Dienstag, um den Haushalt f\xc3\xbcr das n\xc3\xa4" "chste Jahr zu besprechen. Die "
       "meisten Mitglieder waren der Meinung, dass die Stadt mehr Geld f\xc3\xbcr Schulen, Stra\xc3\x9f" "en und die "
       "Bibliothek ausgeben sollte, w\xc3\xa4hrend einige niedrigere Steuern forderten. Eine Entscheidung wird bei "
       "der n\xc3\xa4" "chsten Sitzung im Fr\xc3\xbchjahr getroffen."},
      {kFrench,
       "Le comit\xc3\xa9 s'est r\xc3\xa9uni mardi matin pour discuter du budget de l'ann\xc3\xa9" "e prochaine. La "
       "plupart des membres pensent que la ville doit d\xc3\xa9penser plus d'argent pour les \xc3\xa9" "coles, les "
       "routes et la biblioth\xc3\xa8que, tandis que certains demandent une baisse des imp\xc3\xb4ts. Une "
       "d\xc3\xa9" "cision sera prise lors de la prochaine r\xc3\xa9union au printemps."},
      {kSpanish,
       "El comit\xc3\xa9 se reuni\xc3\xb3 el martes por la ma\xc3\xb1" "ana para hablar del presupuesto del "
       "pr\xc3\xb3ximo a\xc3\xb1o. La mayor\xc3\xad" "a de los miembros cree que la ciudad debe gastar m\xc3\xa1s "
       "dinero en escuelas, carreteras y la biblioteca p\xc3\xba" "blica, mientras que algunos piden impuestos "
       "m\xc3\xa1s bajos. La decisi\xc3\xb3n final se tomar\xc3\xa1 en la pr\xc3\xb3xima reuni\xc3\xb3n de "
       "primavera."},
  };
  for (int32_t dpi : {300, 200}) {
    for (const auto& c : pages) {
      // Sizes in inches times dpi: 6 by 3 inches is 1800 x 900 pixels at 300 dpi and 1200 x 600 at
      // 200. The text box starts half an inch in and is 5 by 2 inches, so the layout is the same
      // at both resolutions.
      Page p(dpi * 6, dpi * 3, dpi);
      p.Text(c.text, dpi / 2, dpi / 2, dpi * 5, dpi * 2, 12);
      VKOCRPAGE page = MakePage(engine, p.b);
      int32_t scores[4] = {55, 55, 55, 55}, best = -1;
      // With threshold 100 no percentage can be above it, so the search does not end early and all
      // four scores get written.
      EXPECT_EQ(V_OcrLanguageManager_DetectLanguage(engine.languages, page, candidates, 4, scores, 100, &best), 1);
      std::printf("%d dpi, page of language %d: scores en %d, de %d, fr %d, es %d\n", dpi, c.language, scores[0],
                  scores[1], scores[2], scores[3]);
      // Has to stop the test, because best is used as an index right below.
      ASSERT_GE(best, 0);
      EXPECT_EQ(candidates[best], c.language) << dpi << " dpi";
      // Every candidate was scored, and the winner stands clear of the others
      // (English words like "la", "de" and "plus" keep English close on the
      // French and Spanish pages).
      for (int32_t i = 0; i < 4; ++i) {
        EXPECT_GE(scores[i], 0) << dpi << " dpi, page " << c.language;
        // The winner must lead by at least 3 points: with 80 for the best, 77 passes for another
        // language and 78 fails.
        if (i != best) EXPECT_GE(scores[best], scores[i] + 3) << dpi << " dpi, page " << c.language;
      }
      EXPECT_EQ(ZoneCount(page), 0u);
      V_OcrPage_Destroy(page);
    }
  }
}

}  // namespace

}  // namespace unit_OcrPageLanguageTests
