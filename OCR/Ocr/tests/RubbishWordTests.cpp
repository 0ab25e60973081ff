/*
 * Exercises the word scorer at two levels: the character-class, bigram and trigram lookups
 * directly, and the exported scoring call through a helper that prepares its record. Character
 * classes, flags and status codes are pinned to exact values, while probabilities and likelihoods
 * are mostly held to ranges or compared between words.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "RubbishWord.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

// A failed call is reported but does not stop the test, because gtest's ASSERT macros cannot be
// used in a function that returns a value.
OcrRubbishWordRecord Score(const wchar_t* word) {
  OcrRubbishWordRecord record;
  memset(&record, 0, sizeof(record));
  record.uStructSize = sizeof(record);
  EXPECT_EQ(V_SpellChecker_GetRubbishWord(word, &record), 1);
  return record;
}

TEST(RubbishWord, TrainedTableLooksLikeEnglish) {
  auto c = [](wchar_t ch) { return RubbishWord_CharacterClass(ch); };
  EXPECT_GT(RubbishWord_Bigram(c(L'q'), c(L'u')), 0.9);
  EXPECT_GT(RubbishWord_Bigram(c(L't'), c(L'h')), 0.05);
  EXPECT_GT(RubbishWord_Trigram(c(L't'), c(L'h'), c(L'e')), 0.2);
  // Letters count from 0, so T, the twentieth, is 19; blank, digits and the other characters take
  // classes from 26 up.
  EXPECT_EQ(c(L'T'), 19);
  EXPECT_EQ(c(L' '), 26);
  EXPECT_EQ(c(L'7'), 27);
  EXPECT_EQ(c(L'\''), 28);
  EXPECT_EQ(c(L'?'), 29);
  EXPECT_EQ(c(L'@'), 30);
  EXPECT_EQ(c(L'~'), 31);
  OcrRubbishWordRecord empty = Score(L"");
  EXPECT_EQ(double(empty.TriGramMinimum), 1000.0);  // no training word has length 0
  OcrRubbishWordRecord five = Score(L"house");
  EXPECT_GT(double(five.BiGramAverage), 0.03);
  EXPECT_LT(double(five.BiGramAverage), 0.3);
  EXPECT_LE(double(five.BiGramMinimum), double(five.BiGramAverage));
  EXPECT_LE(double(five.BiGramAverage), double(five.BiGramMaximum));
}

TEST(RubbishWord, WordsAndRubbish) {
  OcrRubbishWordRecord abc = Score(L"abc");
  EXPECT_EQ(abc.IsAllAlpha, 1);
  EXPECT_EQ(abc.IsAllUpperDigit, 0);
  EXPECT_GT(double(abc.Likelihood), 0);
  // A trailing possessive or plural s may be lower case, even with a full stop after it; any other
  // small letter, as in "ABCx", clears the flag.
  EXPECT_EQ(Score(L"ABC's").IsAllUpperDigit, 1);
  EXPECT_EQ(Score(L"ABC's.").IsAllUpperDigit, 1);
  EXPECT_EQ(Score(L"ABCs").IsAllUpperDigit, 1);
  EXPECT_EQ(Score(L"A4B'").IsAllUpperDigit, 1);
  EXPECT_EQ(Score(L"ABCx").IsAllUpperDigit, 0);
  EXPECT_EQ(Score(L"ab1").IsAllAlpha, 0);
  const wchar_t* words[] = {L"house", L"through", L"national", L"question", L"garden"};
  for (const wchar_t* w : words) EXPECT_EQ(Score(w).IsRubbish, 0) << w;
  const wchar_t* rubbish[] = {L"xqzvkj", L"jjjqqq", L"zxcvbnm"};
  for (const wchar_t* w : rubbish) EXPECT_EQ(Score(w).IsRubbish, 1) << w;
  EXPECT_LT(double(Score(L"xqzvkj").Likelihood), double(Score(L"garden").Likelihood));
  // Longer than any trained length: the longest length's statistics.
  std::wstring longWord(60, L'a');
  // The two words share no letters, so equal averages show that this field follows from the length
  // alone, and that 31 and 60 use the same entry.
  EXPECT_EQ(double(Score(longWord.c_str()).TriGramAverage), double(Score(std::wstring(31, L'b').c_str()).TriGramAverage));
}

TEST(RubbishWord, BadArguments) {
  OcrRubbishWordRecord record;
  memset(&record, 0, sizeof(record));
  record.uStructSize = 64;
  EXPECT_EQ(V_SpellChecker_GetRubbishWord(L"abc", &record), VK_ERR_RECORD_SIZE);
  record.uStructSize = 48;
  EXPECT_EQ(V_SpellChecker_GetRubbishWord(L"abc", &record), VK_ERR_RECORD_SIZE);
  // The right size goes back first, so that the null argument is the only thing wrong in the next
  // two calls.
  record.uStructSize = sizeof(record);
  EXPECT_EQ(V_SpellChecker_GetRubbishWord(nullptr, &record), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SpellChecker_GetRubbishWord(L"abc", nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
