// The merge of a second reading of raised and lowered characters, and the
// degree-sign rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OcrMemory.h"
#include "SuperscriptPass.h"
#include "ZoneCharacterLists.h"
#include "ZoneCharacters.h"

using namespace vkocr;

namespace {

using Zone = KernelList;

OcrCharacterRecord Raised(int32_t code, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t base = 0) {
  OcrCharacterRecord c = MakeCharacter(code, left, top, right, bottom, 0, 0x40);
  c.ActualBase = base;
  return c;
}

TEST(SuperscriptPass, OneReadAsSeveralKeepsReadingOrder) {
  Zone zone({MakeCharacter('x', 0, 100, 20, 130), Raised('m', 30, 100, 60, 112), MakeCharacter('y', 70, 100, 90, 130, 4)});
  zone[1].LeadingSpaces = 1;
  Zone second({MakeCharacter('a', 30, 100, 40, 112), MakeCharacter('b', 40, 100, 50, 112),
               MakeCharacter('c', 50, 100, 60, 112)});
  ASSERT_EQ(RecognitionData_MergeSecondPass(&second.handle, &zone.handle, {1}), 1);
  EXPECT_EQ(zone.Text(), L"xabcy");
  EXPECT_EQ(zone[1].LeadingSpaces, 1);
  EXPECT_EQ(zone[2].LeadingSpaces, 0);
  EXPECT_EQ(zone[3].LeadingSpaces, 0);
  EXPECT_EQ(zone[1].Bounds.right, 40);
  EXPECT_EQ(second.record.Count, 0u);  // used readings are taken out
}

TEST(SuperscriptPass, QuotationMarksAndStrokes) {
  // A quotation mark read as two strokes stays; an H read as I and 1 high
  // above its base line becomes a quotation mark.
  Zone quote({Raised('"', 0, 0, 10, 10, 25)});
  Zone strokes({MakeCharacter('l', 0, 0, 4, 10), MakeCharacter('l', 6, 0, 10, 10)});
  ASSERT_EQ(RecognitionData_MergeSecondPass(&strokes.handle, &quote.handle, {0}), 1);
  EXPECT_EQ(quote.Text(), L"\"");
  Zone h({Raised('H', 0, 0, 10, 10, 25)});
  Zone marks({MakeCharacter('I', 0, 0, 4, 10), MakeCharacter('1', 6, 0, 10, 10)});
  ASSERT_EQ(RecognitionData_MergeSecondPass(&marks.handle, &h.handle, {0}), 1);
  EXPECT_EQ(h.Text(), L"\"");
  EXPECT_EQ(h[0].GuessCode1, 'H');
}

TEST(SuperscriptPass, SeveralReadAsOneTakeTheLastEnds) {
  Zone zone({Raised('1', 0, 0, 5, 10), Raised('2', 6, 0, 11, 10), MakeCharacter('z', 20, 0, 30, 20, 4)});
  zone[1].Positions = 4 | 1;  // ends a word and a line
  Zone second({MakeCharacter('M', 0, 0, 11, 10)});
  ASSERT_EQ(RecognitionData_MergeSecondPass(&second.handle, &zone.handle, {0, 1}), 1);
  EXPECT_EQ(zone.Text(), L"Mz");
  EXPECT_EQ(zone[0].Positions, 4u | 1u);  // the same ends, not shifted as engine bits
  EXPECT_EQ(zone[0].Bounds.right, 11);
}

TEST(SuperscriptPass, DegreeSigns) {
  // "25" raised o "C": a digit before the o.
  Zone after({MakeCharacter('2', 0, 0, 10, 20), MakeCharacter('5', 12, 0, 22, 20), Raised('o', 24, 0, 32, 8),
              MakeCharacter('C', 34, 0, 44, 20, 4)});
  RecognitionData_DegreeSignRules(&after.record);
  EXPECT_EQ(after.Text(), L"25\u00B0C");
  EXPECT_EQ(after[2].FontStyles & 0x40u, 0u);
  // First of the zone, before C and a stop.
  Zone first({Raised('o', 0, 0, 8, 8), MakeCharacter('C', 10, 0, 20, 20), MakeCharacter('.', 22, 16, 25, 20, 4)});
  RecognitionData_DegreeSignRules(&first.record);
  EXPECT_EQ(first.Text(), L"\u00B0C.");
  // A tall raised o after a letter stays; a raised apostrophe loses its mark.
  Zone tall({MakeCharacter('x', 0, 0, 10, 20), Raised('o', 12, 0, 16, 10), Raised('\'', 18, 0, 20, 6, 0)});
  tall[2].Positions = 4;
  RecognitionData_DegreeSignRules(&tall.record);
  EXPECT_EQ(tall.Text(), L"xo'");
  EXPECT_EQ(tall[1].FontStyles & 0x40u, 0x40u);
  EXPECT_EQ(tall[2].FontStyles & 0x40u, 0u);
}

}  // namespace
