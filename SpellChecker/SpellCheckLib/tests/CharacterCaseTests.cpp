/*
 * Checks the case conversions and the case classes against tables of chosen characters, so a
 * change in the case data fails on a named character. The two are tested apart because they need
 * not agree: 0x10D0 has the upper form 0x10A0, yet counts as neither lower nor upper.
 */
#include "CharacterCase.h"

#include <gtest/gtest.h>

using namespace vkspellchecker::Internal;

// Conversions need not round-trip: 0x0130 lowers to 0x0069, whose upper form is 0x0049. Surrogates
// and values beyond Unicode must come back unchanged.
TEST(CharacterCase, ConversionsFollowTheFixedTables) {
  struct {
    wchar_t in;
    wchar_t lower;
    wchar_t upper;
  } const cases[] = {
      {0x0130, 0x0069, 0x0130}, {0x0069, 0x0069, 0x0049}, {0x0131, 0x0131, 0x0049}, {0x0049, 0x0069, 0x0049},
      {0x01C5, 0x01C6, 0x01C5}, {0x01C6, 0x01C6, 0x01C4}, {0x01F2, 0x01F2, 0x01F2}, {0x01F1, 0x01F3, 0x01F1},
      {0x018E, 0x0258, 0x018E}, {0x0258, 0x0258, 0x018E}, {0x01DD, 0x01DD, 0x01DD}, {0x10A0, 0x10D0, 0x10A0},
      {0x10D0, 0x10D0, 0x10A0}, {0x00FF, 0x00FF, 0x0178}, {0x00DF, 0x00DF, 0x00DF}, {0x00B5, 0x00B5, 0x00B5},
      {0x017F, 0x017F, 0x017F}, {0x03C2, 0x03C2, 0x03C2}, {0x1E9E, 0x1E9E, 0x1E9E}, {0x2160, 0x2160, 0x2160},
      {0x24B6, 0x24D0, 0x24B6}, {0x1F80, 0x1F80, 0x1F88}, {0x1F88, 0x1F80, 0x1F88}, {0xFF21, 0xFF41, 0xFF21},
      {(wchar_t)0xD800, (wchar_t)0xD800, (wchar_t)0xD800}, {(wchar_t)0x110000, (wchar_t)0x110000, (wchar_t)0x110000},
      {(wchar_t)-1, (wchar_t)-1, (wchar_t)-1},
  };
  for (const auto& c : cases) {
    // The hex code in the message tells which row failed, as the rows share these lines.
    EXPECT_EQ(c.lower, CharToLower(c.in)) << std::hex << (int)c.in;
    EXPECT_EQ(c.upper, CharToUpper(c.in)) << std::hex << (int)c.in;
  }
}

// A character can be lower without an upper form, as 0x00DF is, and title-case 0x01C5 belongs to
// neither class although it has a lower form.
TEST(CharacterCase, ClassesArePinnedToUnicodeNine) {
  struct {
    wchar_t c;
    bool lower;
    bool upper;
  } const cases[] = {
      {L'a', true, false},      {L'Z', false, true},      {0x00DF, true, false},    {0x00B5, true, false},
      {0x017F, true, false},    {0x03C2, true, false},    {0x1E9E, false, true},    {0x10A0, false, true},
      {0x10D0, false, false},   // Lo in 9.0, Ll later
      {0x1C90, false, false},   // Georgian Mtavruli capital, added after 9.0
      {0x24B6, false, false},   {0x1F88, false, false},   {0x01C5, false, false},   {0x00AA, false, false},
      {0x2160, false, false},   {(wchar_t)0xD800, false, false}, {(wchar_t)0xDFFF, false, false},
      {(wchar_t)0x110000, false, false}, {(wchar_t)-1, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.lower, CharIsLower(c.c)) << std::hex << (int)c.c;
    EXPECT_EQ(c.upper, CharIsUpper(c.c)) << std::hex << (int)c.c;
  }
}
