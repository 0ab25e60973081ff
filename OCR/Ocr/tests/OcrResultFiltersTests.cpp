// The clean-up of recognised characters: style normalisation, noisy zones,
// small and improbable words, ID-card characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OcrMemory.h"
#include "OcrPage.h"
#include "OcrResultFilters.h"
#include "OcrScriptedPipeline.h"
#include "OcrTestPage.h"
#include "RecognitionPipeline.h"

using namespace vkocr;

namespace {

// Runs the clean-up filters on recognition results built by hand and checks which characters,
// codes, styles and marks are left. Rows of glyphs are laid out as kernel records in a holder, and
// a filter then gets the page together with that record and edits the record in place. Zones are
// matched by index, so a test adds as many zones to the page as its record has. The last test goes
// through whole-page recognition instead, with a pipeline that writes down the refinement steps it
// is asked for and their order.
struct Glyph {
  wchar_t code;
  int32_t width, height;
  float fontSize;
  uint32_t styles;
  int32_t confidence;
  uint32_t positions;
  int32_t certain;
};

// Results in kernel memory, as recognition makes them; freed with the holder.
class Results {
 public:
  // The zeroed allocation leaves a zone with no characters and a count of 0 until Set fills it, so
  // a zone that is never set can still be freed.
  explicit Results(uint32_t zones) {
    record.Zones = static_cast<OcrZoneCharactersRecord*>(OCR_ALLOC_ZERO(zones, sizeof(OcrZoneCharactersRecord)));
    record.Count = zones;
    for (uint32_t z = 0; z < zones; ++z) record.Zones[z].uStructSize = sizeof(OcrZoneCharactersRecord);
  }
  ~Results() { OcrPage_FreePageCharacters(&record); }
  // Lays the glyphs in one row from x = 10 with top 100 and a gap of 2: widths of 18 give 10 to
  // 28, then 30 to 48. The gap is the same between words, so word ends come from Positions alone.
  // An array already in the zone is not released, so set each zone once.
  void Set(uint32_t zone, const std::vector<Glyph>& glyphs) {
    auto* characters = static_cast<OcrCharacterRecord*>(OCR_ALLOC_ZERO(glyphs.size(), sizeof(OcrCharacterRecord)));
    int32_t x = 10;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      OcrCharacterRecord& c = characters[i];
      c.uStructSize = sizeof(c);
      c.Code = glyphs[i].code;
      c.Bounds = {x, 100, x + glyphs[i].width, 100 + glyphs[i].height};
      c.FontSize = glyphs[i].fontSize;
      c.FontStyles = glyphs[i].styles;
      c.Confidence = glyphs[i].confidence;
      c.Positions = glyphs[i].positions;
      c.WordIsCertain = glyphs[i].certain;
      x += glyphs[i].width + 2;
    }
    record.Zones[zone].Characters = characters;
    record.Zones[zone].Count = static_cast<uint32_t>(glyphs.size());
  }
  std::wstring Text(uint32_t zone) const {
    std::wstring text;
    for (uint32_t i = 0; i < record.Zones[zone].Count; ++i) text += wchar_t(record.Zones[zone].Characters[i].Code);
    return text;
  }
  OcrPageCharactersRecord record = {sizeof(OcrPageCharactersRecord), nullptr, 0};
};

// Words as glyphs of one height: each word ends with the end-of-word mark.
std::vector<Glyph> Line(const std::vector<std::wstring>& words, int32_t height, int32_t confidence = 100,
                        int32_t certain = 1, float fontSize = 10, uint32_t styles = 0) {
  // The width is six tenths of the height in whole numbers: height 30 gives 18, height 6 gives 3.
  // An empty word adds no glyph and so no end-of-word mark.
  std::vector<Glyph> glyphs;
  for (const std::wstring& word : words)
    for (size_t i = 0; i < word.size(); ++i)
      glyphs.push_back({word[i], height * 6 / 10, height, fontSize, styles, confidence,
                        i + 1 == word.size() ? 4u : 0u, certain});
  // The last glyph of the line carries 4 | 1 | 2 = 7, where the ends of earlier words carry 4. The
  // check is needed because back() on an empty vector is undefined.
  if (!glyphs.empty()) glyphs.back().positions |= 1 | 2;
  return glyphs;
}

class ResultFilters : public ::testing::Test {
 protected:
  // Stacks zones of height 100 with 20 between them: the first spans 50 to 150, the second 170 to
  // 270. A failed assertion here leaves this helper but not the test that called it.
  void AddZones(int32_t count, int32_t type = OcrZoneType_Text, int32_t language = 0) {
    for (int32_t i = 0; i < count; ++i) {
      OcrZoneRecord zone = MakeZone(50, 50 + 120 * i, 900, 150 + 120 * i, type);
      zone.Language = language;
      ASSERT_EQ(V_OcrPage_AddZoneA(page_.page, &zone), 1);
    }
  }
  void SetBool(const char* name, int32_t value) {
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(page_.engine.settings, name, value), 1) << name;
  }
  OcrTestPage page_{1000, 1000};
};

}  // namespace

TEST(ResultFilterHelpers, RemoveRangeChecksTheRun) {
  OcrCharacterRecord characters[5] = {};
  for (int i = 0; i < 5; ++i) characters[i].Code = 'a' + i;
  OcrZoneCharactersRecord list = {sizeof(list), characters, 5};
  // In turn: a negative start, an end equal to the count, an end before the start, and a start
  // beyond the last character. The list must still hold its five characters after these refusals,
  // as the removal below relies on it.
  const struct {
    int32_t first, last;
  } bad[] = {{-1, 0}, {0, 5}, {3, 2}, {5, 5}};
  for (const auto& b : bad) EXPECT_EQ(OcrZoneCharacters_RemoveRange(&list, b.first, b.last), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(OcrZoneCharacters_RemoveRange(nullptr, 0, 0), VK_ERR_INVALID_PARAMETER);
  // Both ends are included: removing 1 to 2 from "abcde" takes out b and c, and d and e move down
  // to places 1 and 2.
  ASSERT_EQ(OcrZoneCharacters_RemoveRange(&list, 1, 2), 1);
  ASSERT_EQ(list.Count, 3u);
  EXPECT_EQ(characters[0].Code, 'a');
  EXPECT_EQ(characters[1].Code, 'd');
  EXPECT_EQ(characters[2].Code, 'e');

  OcrCharacterRecord c[1] = {};
  c[0].Code = '#';
  OcrCharacters_ReplaceCode(c, 0, 'X');
  EXPECT_EQ(c[0].Code, 'X');
  EXPECT_EQ(c[0].GuessCode1, '#');
  // The first replacement put '#' in GuessCode1. As that place is taken, the second one keeps the
  // code it replaces, 'X', in GuessCode2, so the recogniser's own reading is not lost.
  OcrCharacters_ReplaceCode(c, 0, 'Y');
  EXPECT_EQ(c[0].GuessCode1, '#');
  EXPECT_EQ(c[0].GuessCode2, 'X');
}

TEST_F(ResultFilters, LongBoldZonesLoseBoldAndStylesFollowTheMajority) {
  AddZones(4, OcrZoneType_Text, 1);
  Results results(4);
  // Builds a zone of equal glyphs and adds Bold (bit 1) to the first ones, so the ratio of all to
  // bold characters is set exactly.
  auto zone = [](uint32_t count, uint32_t bold, wchar_t code, uint32_t styles) {
    std::vector<Glyph> glyphs(count, Glyph{code, 10, 20, 10, styles, 100, 0, 1});
    for (uint32_t i = 0; i < bold; ++i) glyphs[i].styles |= 1;
    return glyphs;
  };
  results.Set(0, zone(600, 200, 'e', 0x10));  // 600 / 200 = 3: Bold is the recogniser's
  results.Set(1, zone(600, 100, 'e', 0x10));  // 600 / 100 = 6: kept
  results.Set(2, zone(40, 0, 'e', 0x08));     // sans serif majority
  results.Set(3, zone(40, 0, 'h', 0x00));     // telling letters, none serif: both cleared
  // One glyph of 40 now differs from the rest, so the check below shows that the majority also
  // takes a style away, not merely that none is added.
  results.record.Zones[3].Characters[0].FontStyles = 0x08;
  ASSERT_EQ(PagesHelper_PostProcessZone(page_.page, &results.record, nullptr), 1);
  auto count = [&](uint32_t z, uint32_t flag) {
    int n = 0;
    for (uint32_t i = 0; i < results.record.Zones[z].Count; ++i) n += (results.record.Zones[z].Characters[i].FontStyles & flag) != 0;
    return n;
  };
  EXPECT_EQ(count(0, 1), 0);
  EXPECT_EQ(count(1, 1), 100);
  EXPECT_EQ(count(0, 0x10), 600);
  EXPECT_EQ(count(2, 0x08), 40);
  EXPECT_EQ(count(2, 0x10), 0);
  EXPECT_EQ(count(3, 0x08), 0);
  EXPECT_EQ(count(3, 0x10), 0);
}

TEST_F(ResultFilters, NoisyZonesAreDiscardedWithoutDividingByZero) {
  AddZones(4);
  Results results(4);
  // Widths and heights follow from Line: these 30 characters are 30 high, which sets the usual
  // size that zone 1, at 100, stands out from.
  results.Set(0, Line({L"information", L"recognition", L"document"}, 30));
  results.Set(1, Line({L"abc"}, 100, 100, 1, 0));        // three characters far above the page's size, no font size
  // Only a and b are letters here; the other four of the six characters are symbols.
  results.Set(2, Line({L"a#", L"%&", L"b*"}, 30));        // half of it is neither letter nor digit
  // Zone 1 has font size 0 as well and is discarded, so a missing font size alone does not decide
  // the matter.
  results.Set(3, Line({L"pages", L"zones"}, 30, 100, 1, 0));  // no font sizes at all: kept by size
  ASSERT_EQ(OcrPage_DiscardNoisyZones(page_.page, &results.record), 1);
  EXPECT_EQ(results.Text(0), L"informationrecognitiondocument");
  EXPECT_EQ(results.record.Zones[1].Count, 0u);
  // The emptied zone must not keep its old pointer, because the holder's destructor frees the
  // record afterwards.
  EXPECT_TRUE(results.record.Zones[1].Characters == nullptr);
  EXPECT_EQ(results.record.Zones[2].Count, 0u);
  EXPECT_EQ(results.Text(3), L"pageszones");
}

TEST_F(ResultFilters, SmallWordsGoOnPhoneImagesAndHandTheirMarksBack) {
  AddZones(1);
  SetBool("Recognition.Preprocess.MobileImagePreprocess", 1);
  Results results(1);
  std::vector<Glyph> glyphs = Line({L"large", L"words"}, 40);
  std::vector<Glyph> tiny = Line({L"dot"}, 6);
  // Line marked this glyph as the end of the whole line. That is taken back to a plain word end,
  // as the tiny word now follows it.
  glyphs.back().positions = 4;
  glyphs.insert(glyphs.end(), tiny.begin(), tiny.end());  // the tiny word ends the line
  results.Set(0, glyphs);
  ASSERT_EQ(OcrPage_RemoveSmallWords(page_.page, &results.record), 1);
  ASSERT_EQ(results.Text(0), L"largewords");
  // Index 9 is the s of "words", the last of the ten characters kept. It had 4 and takes over bits
  // 1 and 2 from the removed "dot", so the line still has an end.
  EXPECT_EQ(results.record.Zones[0].Characters[9].Positions, 4u | 1 | 2);

  // No word of four characters anywhere: nothing to measure against.
  Results shortWords(1);
  shortWords.Set(0, Line({L"a", L"bc", L"d"}, 30));
  ASSERT_EQ(OcrPage_RemoveSmallWords(page_.page, &shortWords.record), 1);
  EXPECT_EQ(shortWords.Text(0), L"abcd");
}

TEST_F(ResultFilters, RubbishWordsIncludingVeryLongOnes) {
  AddZones(2);
  Results results(2);
  const std::wstring junk(40, L'q');
  std::wstring longWord;
  for (int i = 0; i < 4; ++i) longWord += L"information";  // 44 characters
  // All four words have confidence 50, so the two real words staying shows that low confidence
  // alone does not remove a word.
  results.Set(0, Line({L"the", L"document", junk, L"xqzj"}, 30, 50));
  // At 44 characters this word is longer than the junk of 40 that goes, yet it stays: length by
  // itself is no reason for removal.
  results.Set(1, Line({longWord, L"zones"}, 30, 95));
  ASSERT_EQ(OcrPage_RemoveRubbishWords(page_.page, &results.record), 1);
  EXPECT_EQ(results.Text(0), L"thedocument");
  EXPECT_EQ(results.Text(1), longWord + L"zones");
}

TEST_F(ResultFilters, IdCardCharacters) {
  AddZones(1);
  Results results(1);
  // The two tildes sit on either side of the limit: at 61 the tilde becomes a hyphen, at 60 it
  // becomes X. Letters, digits, '@' and '/' pass unchanged, while '#' and '$' become X.
  results.Set(0, {{L'#', 10, 20, 10, 0, 90, 0, 1},
                  {L'~', 10, 20, 10, 0, 61, 0, 1},
                  {L'~', 10, 20, 10, 0, 60, 0, 1},
                  {L'A', 10, 20, 10, 0, 70, 0, 1},
                  {L'7', 10, 20, 10, 0, 70, 0, 1},
                  {L'@', 10, 20, 10, 0, 70, 0, 1},
                  {L'/', 10, 20, 10, 0, 70, 0, 1},
                  {L'$', 10, 20, 10, 0, 70, 4, 1}});
  ASSERT_EQ(OcrPage_CleanIdCardCharacters(page_.page, &results.record), 1);
  EXPECT_EQ(results.Text(0), L"X-XA7@/X");
  const OcrCharacterRecord* c = results.record.Zones[0].Characters;
  // A character turned into X loses its confidence, here from 90 to 0, while the tilde read as a
  // hyphen keeps its 61.
  EXPECT_EQ(c[0].Confidence, 0);
  EXPECT_EQ(c[0].GuessCode1, L'#');
  EXPECT_EQ(c[1].Confidence, 61);
  EXPECT_EQ(c[2].Confidence, 0);
  EXPECT_EQ(c[3].Confidence, 70);
}

namespace {
// A pipeline whose refinements are recorded and whose noise test names one zone.
class RefiningPipeline : public ScriptedPipeline {
 public:
  // -1 equals no zone index, so by default no zone is called noise.
  int32_t noiseZone = -1;
  std::vector<std::pair<int32_t, int32_t>> steps;  // step, zone
  bool measured = false;
  // Changes nothing in the results and answers success, so recognition goes on to the next step.
  // The lock keeps the list whole if calls overlap. The measured flag is overwritten by each call
  // and so tells about the last step.
  int32_t PostProcess(PostStep step, OcrPage*, OcrPageCharactersRecord*, int32_t zone,
                      Internal::CharacterCalculator* measuring, int32_t) override {
    std::lock_guard<std::mutex> hold(mutex);
    steps.push_back({step, zone});
    measured = measuring != nullptr;
    return 1;
  }
  int32_t IsNoiseZone(OcrPage*, const OcrPageCharactersRecord*, int32_t zone, bool, int32_t* noise) override {
    *noise = zone == noiseZone;
    return 1;
  }
};
}  // namespace

TEST_F(ResultFilters, RecognitionRunsTheFiltersTheSettingsAsk) {
  RefiningPipeline pipeline;
  OcrEngine_SetRecognitionPipeline(page_.engine.engine, &pipeline);
  AddZones(3);
  pipeline.script[0] = {L"first", L"zone"};
  pipeline.script[1] = {L"noise"};
  pipeline.script[2] = {L"third", L"zone"};
  pipeline.noiseZone = 1;
  SetBool("Recognition.CharacterFilter.DiscardNoisyZones", 1);
  ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(page_.engine.settings, "Recognition.ImageType", 1), 1);
  ASSERT_EQ(V_OcrPage_Recognize(page_.page, nullptr, nullptr), 1);

  OcrPageCharactersRecord characters = {sizeof(characters), nullptr, 0};
  ASSERT_EQ(V_OcrPage_GetRecognizedCharacters(page_.page, &characters), 1);
  ASSERT_EQ(characters.Count, 3u);
  EXPECT_EQ(characters.Zones[0].Count, 9u);
  EXPECT_EQ(characters.Zones[1].Count, 0u);
  EXPECT_EQ(characters.Zones[2].Count, 9u);
  V_OcrPage_FreePageCharacters(&characters);
  OcrRecognizeStatistics statistics = {};
  statistics.uStructSize = sizeof(statistics);
  ASSERT_EQ(V_OcrPage_GetRecognizeStatistics(page_.page, &statistics), 1);
  // The nine characters of zone 0 and the nine of zone 2; the five of the discarded zone are not
  // counted.
  EXPECT_EQ(statistics.RecognizedCharacters, 18);

  // Per zone: fixed pitch and fonts (normalisation is on), font analysis (styles 255); then the page steps.
  using P = RecognitionPipeline;
  // The whole list is compared, so an extra, missing or reordered step fails. Zone 1 still gets
  // its three steps although it ends up empty, and page steps come with zone -1.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {P::kDetectFixedPitch, 0}, {P::kAssignFonts, 0}, {P::kAnalyzeZoneFonts, 0},
      {P::kDetectFixedPitch, 1}, {P::kAssignFonts, 1}, {P::kAnalyzeZoneFonts, 1},
      {P::kDetectFixedPitch, 2}, {P::kAssignFonts, 2}, {P::kAnalyzeZoneFonts, 2}, {P::kNormalizeZoneFonts, -1},
      {P::kNumberGroupedCharacters, -1}, {P::kDetectColors, -1}};
  EXPECT_EQ(pipeline.steps, expected);
  EXPECT_TRUE(pipeline.measured);
}
