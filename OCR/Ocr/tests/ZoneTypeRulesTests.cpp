// Character rules of MICR, CMC-7, MRZ, field-data and text zones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OcrMemory.h"
#include "OcrTestPage.h"
#include "OcrZone.h"
#include "ZoneTypeRules.h"
#include "ZoneCharacterLists.h"
#include "ZoneCharacters.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

using Zone = KernelList;

// Takes a width and height where MakeCharacter wants edges: left 310 and width 24 give a right
// edge of 334.
OcrCharacterRecord At(int32_t code, int32_t left, int32_t top, int32_t width, int32_t height, uint32_t positions = 0) {
  return MakeCharacter(code, left, top, left + width, top + height, positions);
}

TEST(ZoneTypeRules, MicrLineKeepsItsLineAndTheSymbolBesideIt) {
  std::vector<OcrCharacterRecord> line;
  // The box ends at x = 44, 156 pixels before the first digit at 200, while the next symbol ends
  // at 184, only 16 pixels before it.
  line.push_back(At(0x2447, 20, 100, 24, 40));    // far left of the line: dropped
  line.push_back(At(0x2446, 160, 100, 24, 40));   // touches the first digit's reach
  for (int i = 0; i < 12; ++i) {
    line.push_back(At('0' + i % 10, 200 + 30 * i, 100, 24, 40));
    // Put in the list right after the digit 3, so the cleaning has to take a character out of the
    // middle and keep the order of the rest.
    if (i == 3) line.push_back(At('5', 310, 300, 24, 40));  // a stray mark far below
  }
  Zone zone(line);
  ASSERT_EQ(PagesHelper_CleanMicrLine(nullptr, &zone.handle), 1);
  EXPECT_EQ(zone.Text(), std::wstring(1, wchar_t(0x2446)) + L"012345678901");
  // Bits 1 and 4 may stand on the last character alone. Writing i + 1 < Count keeps the unsigned
  // bound from wrapping on an empty zone.
  for (uint32_t i = 0; i + 1 < zone.record.Count; ++i) EXPECT_EQ(zone[i].Positions & 5u, 0u) << i;
  EXPECT_EQ(zone[zone.record.Count - 1].Positions & 5u, 5u);
  // A short line is left alone.
  Zone shortLine({At('1', 0, 0, 10, 20), At('2', 300, 300, 10, 20)});
  ASSERT_EQ(PagesHelper_CleanCmc7Line(nullptr, &shortLine.handle), 1);
  EXPECT_EQ(shortLine.record.Count, 2u);
}

TEST(ZoneTypeRules, MrzCharactersBecomeTheMachineAlphabet) {
  std::vector<OcrCharacterRecord> text;
  const wchar_t upper[] = L"P<UTOu";
  const wchar_t lower[] = L"ea\u00A3lg<";
  for (int i = 0; i < 6; ++i) text.push_back(At(upper[i], i * 25, 0, 20, 30));
  // Follows the upper six in the list, so this line has indexes 6 to 11. Its top at 40 lies below
  // the upper line's bottom at 30.
  for (int i = 0; i < 6; ++i) text.push_back(At(lower[i], i * 25, 40, 20, 30));
  text[5].Confidence = 90;                  // u
  text[6].Confidence = 90;                  // e: no usable guess
  text[7].GuessCode1 = '4';                 // a: a digit guess
  text[7].Confidence = 90;
  // Only 4 pixels high against 30 for the letters. It must be gone from the result, which leaves
  // twelve characters.
  text.push_back(At('x', 200, 10, 4, 4));   // a speck
  Zone zone(text);
  ASSERT_EQ(PagesHelper_CleanMrzText(nullptr, &zone.handle), 1);
  EXPECT_EQ(zone.Text(), L"P<UTOUE4<I9<");
  // The confidence tells how each reading was settled: u keeps its 90 as a capital, e without a
  // usable guess falls to 39, and a replaced by its digit guess gets 80.
  EXPECT_EQ(zone[5].Confidence, 90);
  EXPECT_EQ(zone[6].Confidence, 39);
  EXPECT_EQ(zone[7].Confidence, 80);
  EXPECT_EQ(zone[5].Positions, 5u);   // end of the upper line
  EXPECT_EQ(zone[11].Positions, 5u);  // end of the lower line
  EXPECT_EQ(zone[4].Positions, 0u);
}

// Position bit 4 on the 3 and the C splits the text into two words. The O among digits turns into
// 0 and the 0 among letters into O, so 1O23 A0BC reads 1023 AOBC.
TEST(ZoneTypeRules, FieldDataSettlesZeroAndO) {
  std::vector<OcrCharacterRecord> text = {At('1', 0, 0, 20, 30),   At('O', 25, 0, 20, 30), At('2', 50, 0, 20, 30),
                                          At('3', 75, 0, 20, 30, 4), At('A', 120, 0, 20, 30), At('0', 145, 0, 28, 30),
                                          At('B', 180, 0, 20, 30),  At('C', 205, 0, 20, 30, 4)};
  for (OcrCharacterRecord& c : text) c.Base = 28;
  Zone zone(text);
  ASSERT_EQ(PagesHelper_FixFieldDataCharacters(nullptr, &zone.handle), 1);
  EXPECT_EQ(zone.Text(), L"1023AOBC");
  // The replaced reading is kept as the first guess.
  EXPECT_EQ(zone[1].GuessCode1, 'O');
}

TEST(ZoneTypeRules, FieldDataSmallMarksByHeight) {
  std::vector<OcrCharacterRecord> text = {At('a', 0, 0, 20, 30), At('b', 25, 0, 20, 30), At('x', 50, 25, 5, 5),
                                          At('c', 60, 0, 20, 30), At('y', 85, 2, 4, 6), At('d', 95, 0, 20, 30, 4)};
  // Base is measured down from the top of the box, so this puts every character on one base line
  // at y = 30: the x has top 25 and base 5, the y top 2 and base 28.
  for (OcrCharacterRecord& c : text) c.Base = 30 - (c.Bounds.top);
  Zone zone(text);
  ASSERT_EQ(PagesHelper_FixFieldDataCharacters(nullptr, &zone.handle), 1);
  // The codes x and y are placeholders, and the place decides: the first box ends on the base line
  // at 30, the second at 8, far above it.
  EXPECT_EQ(zone[2].Code, '.');   // low on the base line
  EXPECT_EQ(zone[4].Code, '\'');  // high up
}

class TextZoneValidation : public ::testing::Test {
 protected:
  // Built anew for each test with its own engine, so a setting changed in one test does not carry
  // over to another.
  OcrTestPage page_{400, 300};
};

TEST_F(TextZoneValidation, ClockTimesPassAndNoiseIsRejected) {
  // Validation writes the zone type back into this entry, so the type is set to text again before
  // each later case.
  OcrZoneEntry entry = MakeEntry();
  entry.zone.ZoneType = OcrZoneType_Text;
  std::vector<OcrCharacterRecord> time = {At('1', 0, 0, 10, 20), At(':', 12, 0, 4, 20), At('2', 18, 0, 10, 20, 4)};
  for (OcrCharacterRecord& c : time) c.Confidence = 80;
  Zone clock(time);
  ASSERT_EQ(PagesHelper_ValidateTextZone(page_.page, &clock.handle, &entry, 0), 1);
  EXPECT_EQ(clock.record.Count, 3u);
  EXPECT_EQ(entry.zone.ZoneType, OcrZoneType_Text);

  // Noise: a graphic zone by default, a zone of no type without Detect Graphics.
  std::vector<OcrCharacterRecord> noise = {At('@', 0, 0, 10, 20), At('#', 12, 0, 10, 20), At('%', 24, 0, 10, 20),
                                           At('&', 36, 0, 10, 20, 4)};
  Zone graphic(noise);
  ASSERT_EQ(PagesHelper_ValidateTextZone(page_.page, &graphic.handle, &entry, 0), 1);
  EXPECT_EQ(graphic.record.Count, 0u);
  EXPECT_EQ(entry.zone.ZoneType, OcrZoneType_Graphic);
  // Stays in force to the end of the test, so the certain words below are validated under it as
  // well.
  ASSERT_EQ(V_OcrSettingManager_SetEnumValueA(page_.engine.settings, "Recognition.Zoning.Options", 1), 1);
  entry.zone.ZoneType = OcrZoneType_Text;
  // Built afresh from the noise, because the rejection above emptied the other zone.
  Zone none(noise);
  ASSERT_EQ(PagesHelper_ValidateTextZoneAlt(page_.page, &none.handle, &entry, 0), 1);
  EXPECT_EQ(none.record.Count, 0u);
  EXPECT_EQ(entry.zone.ZoneType, OcrZoneType_None);

  // Certain words of confident letters stay.
  std::vector<OcrCharacterRecord> words;
  const wchar_t text[] = L"Hello world";
  for (int i = 0; text[i]; ++i) {
    if (text[i] == L' ') continue;
    // The skipped space still takes its 12-pixel step, which leaves a wider gap: o ends at 58 and
    // w starts at 72. Bit 4 marks the last letter of each word, at i = 4 and before the
    // terminator.
    words.push_back(At(text[i], i * 12, 0, 10, 20, (i == 4 || text[i + 1] == 0) ? 4 : 0));
    words.back().WordIsCertain = 1;
  }
  entry.zone.ZoneType = OcrZoneType_Text;
  Zone good(words);
  ASSERT_EQ(PagesHelper_ValidateTextZone(page_.page, &good.handle, &entry, 0), 1);
  EXPECT_EQ(good.record.Count, 10u);
  EXPECT_EQ(entry.zone.ZoneType, OcrZoneType_Text);
}

}  // namespace
