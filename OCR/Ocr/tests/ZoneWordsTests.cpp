// Zone word lists: word ends, long texts, ranges and base lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OcrZone.h"
#include "ZoneCharacterLists.h"
#include "ZoneCharacters.h"
#include "ZoneWords.h"
#include "vkstatus.h"

using namespace vkocr;

namespace {

// Owns the word list that a build call puts into record and frees it at the end of the test. A
// copy would free the same list twice, so it is used only as a local.
struct Words {
  OcrZoneWordsRecord record{sizeof(OcrZoneWordsRecord), nullptr, 0};
  ~Words() { OcrZoneWordList_Free(&record); }
  std::wstring Text(uint32_t i) const { return record.Words[i].Value; }
};

TEST(ZoneWords, CharactersAfterTheLastWordEndFormNoWord) {
  CharacterList list;
  // Bit 4 on b closes "ab". Neither c nor d carries it, so the two are dropped, not joined into an
  // unfinished word.
  list.characters = {MakeCharacter('a', 0, 0, 10, 20), MakeCharacter('b', 11, 0, 20, 20, 4),
                     MakeCharacter('c', 30, 0, 40, 20), MakeCharacter('d', 41, 0, 50, 20)};
  Words words;
  uint32_t capacity = 0;
  ASSERT_EQ(PagesHelper_BuildZoneWords(nullptr, &list, &words.record, &capacity, 0, 0), 1);
  // The capacity is 5 for four characters and one word, so it must not be read as the word count.
  EXPECT_EQ(capacity, 5u);
  ASSERT_EQ(words.record.Count, 1u);
  EXPECT_EQ(words.Text(0), L"ab");
  EXPECT_EQ(words.record.Words[0].Bounds.right, 20);
  EXPECT_EQ(words.record.Words[0].LastCharacterIndex, 1);
}

TEST(ZoneWords, LongWordsMoveToTheirOwnText) {
  CharacterList list;
  for (int i = 0; i < 200; ++i) list.characters.push_back(MakeCharacter('a' + i % 26, i * 10, 0, i * 10 + 9, 20));
  // The end bit on the 200th letter keeps the following x out of the long word.
  list.characters.back().Positions = 4;
  list.characters.push_back(MakeCharacter('x', 3000, 0, 3010, 20, 4));
  Words words;
  ASSERT_EQ(PagesHelper_BuildZoneWords(nullptr, &list, &words.record, nullptr, 0, 0), 1);
  ASSERT_EQ(words.record.Count, 2u);
  EXPECT_EQ(words.Text(0).size(), 200u);
  // Addresses are compared here, not texts. A long word's Value points away from its record's
  // InlineValue, a short one's points right at it, so a word record copied elsewhere would still
  // point into the old one.
  const wchar_t* own = words.record.Words[0].Value;
  const wchar_t* inlineText = words.record.Words[0].InlineValue;
  EXPECT_NE(own, inlineText);
  const wchar_t* second = words.record.Words[1].Value;
  const wchar_t* secondInline = words.record.Words[1].InlineValue;
  EXPECT_EQ(second, secondInline);
  EXPECT_EQ(words.Text(1), L"x");
  // Freed by OcrZoneWordList_Free (the leak check sees it); bad records refused.
  EXPECT_EQ(OcrZoneWordList_Free(nullptr), VK_ERR_INVALID_PARAMETER);
  OcrZoneWordsRecord bad{12, nullptr, 0};
  EXPECT_EQ(OcrZoneWordList_Free(&bad), VK_ERR_RECORD_SIZE);
}

TEST(ZoneWords, RangesAndMissingArguments) {
  CharacterList list;
  list.characters = {MakeCharacter('a', 0, 0, 10, 20, 4), MakeCharacter('b', 20, 0, 30, 20),
                     MakeCharacter('c', 31, 0, 40, 20, 4), MakeCharacter('d', 50, 0, 60, 20, 4)};
  Words words;
  // The last index is included: 1 to 3 covers b, c and d, giving "bc" and "d".
  ASSERT_EQ(PagesHelper_BuildRangeWords(&list, &words.record, nullptr, 1, 3), 1);
  ASSERT_EQ(words.record.Count, 2u);
  EXPECT_EQ(words.Text(0), L"bc");
  // Character indexes count from the start of the whole list, not of the range.
  EXPECT_EQ(words.record.Words[0].FirstCharacterIndex, 1);
  Words none;
  // Equal first and last indexes build nothing, although c at index 2 ends a word; the call still
  // answers 1.
  EXPECT_EQ(PagesHelper_BuildRangeWords(&list, &none.record, nullptr, 2, 2), 1);
  const OcrWordRecord* built = none.record.Words;
  EXPECT_EQ(built, nullptr);
  // Index 4 is one past the last character, so the range is refused whole, not cut to fit.
  EXPECT_EQ(PagesHelper_BuildRangeWords(&list, &none.record, nullptr, 1, 4), 1);
  built = none.record.Words;
  EXPECT_EQ(built, nullptr);
  // A missing character list also answers 1, like an empty one.
  EXPECT_EQ(PagesHelper_BuildZoneWordsChecked(nullptr, nullptr, &none.record, nullptr, 1, 0), 1);
  CharacterList empty;
  EXPECT_EQ(PagesHelper_BuildZoneWords(nullptr, &empty, &none.record, nullptr, 1, 0), 1);
  built = none.record.Words;
  EXPECT_EQ(built, nullptr);
}

TEST(ZoneWords, BaseLinesOfWordsAndOfALoneCharacterOnASlopedLine) {
  CharacterList list;
  // A line sloping down by 2 pixels per character: "ab c de"; c stands alone.
  auto glyph = [](wchar_t code, int i, uint32_t positions) {
    OcrCharacterRecord c = MakeCharacter(code, i * 20, i * 2, i * 20 + 15, i * 2 + 30, positions);
    // ActualBase counts down from the top edge, so character i has its base at 2i + 24: 24 for a,
    // 26 for b, 30 for d.
    c.ActualBase = 24;
    return c;
  };
  list.characters = {glyph('a', 0, 0), glyph('b', 1, 4), glyph('c', 2, 4), glyph('d', 3, 0), glyph('e', 4, 1 | 4)};
  Words words;
  ASSERT_EQ(PagesHelper_BuildZoneWords(nullptr, &list, &words.record, nullptr, 1, 0), 1);
  ASSERT_EQ(words.record.Count, 3u);
  const OcrWordRecord& ab = words.record.Words[0];
  EXPECT_EQ(ab.ActualBaseStart[0], 0);
  EXPECT_EQ(ab.ActualBaseStart[1], 24);
  // The word's line ends at b's right edge, 20 + 15 = 35, at b's own base of 2 + 24 = 26.
  EXPECT_EQ(ab.ActualBaseEnd[0], 35);
  EXPECT_EQ(ab.ActualBaseEnd[1], 26);
  // c (x 40..55) lies on the line through b and d's base points (slope 0.1).
  const OcrWordRecord& c = words.record.Words[1];
  EXPECT_EQ(c.ActualBaseStart[0], 40);
  EXPECT_EQ(c.ActualBaseEnd[0], 55);
  EXPECT_EQ(c.ActualBaseStart[1], 27);  // 26 + (40 - 27.5) x 0.1, rounded
  EXPECT_EQ(c.ActualBaseEnd[1], 29);
  // In a zone of placeholders a lone character's points are its own.
  CharacterList dots;
  // The middle dot has neighbours on both sides; a line through their bases 24 and 28 would give
  // it 25 and 27, not 26 twice.
  for (int i = 0; i < 3; ++i) {
    dots.characters.push_back(glyph('.', i, i == 2 ? 5 : 4));
  }
  Words placeholder;
  ASSERT_EQ(PagesHelper_BuildZoneWords(nullptr, &dots, &placeholder.record, nullptr, 1, 0), 1);
  ASSERT_EQ(placeholder.record.Count, 3u);
  EXPECT_EQ(placeholder.record.Words[1].ActualBaseStart[1], 2 + 24);
  EXPECT_EQ(placeholder.record.Words[1].ActualBaseEnd[1], 2 + 24);
}

TEST(ZoneWords, TurnedCharactersExchangeTheirCoordinates) {
  CharacterList list;
  OcrCharacterRecord c = MakeCharacter('a', 100, 200, 130, 215, 1 | 4);
  c.ActualBase = 10;
  // The rotation must be set before the next line, because the list takes a copy of c.
  OcrCharacter_SetRotation(c, 90);
  list.characters = {c};
  Words words;
  ASSERT_EQ(PagesHelper_BuildZoneWords(nullptr, &list, &words.record, nullptr, 1, 0), 1);
  ASSERT_EQ(words.record.Count, 1u);
  // Alone at 90 degrees: (top, left + base) to (bottom, left + base), exchanged.
  EXPECT_EQ(words.record.Words[0].ActualBaseStart[0], 110);
  // The base line runs down the page here: x stays at 100 + 10 while y goes from the top edge 200
  // to the bottom edge 215.
  EXPECT_EQ(words.record.Words[0].ActualBaseStart[1], 200);
  EXPECT_EQ(words.record.Words[0].ActualBaseEnd[0], 110);
  EXPECT_EQ(words.record.Words[0].ActualBaseEnd[1], 215);
}

}  // namespace
