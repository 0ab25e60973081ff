#include "WordDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "TestDictionary.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using namespace vkspellchecker::Internal;

namespace {

bool IsWord(const WordDictionary& d, const wchar_t* w) { return d.IsWord(w, nullptr, nullptr) == 1; }

}  // namespace

TEST(WordDictionary, LoadsSectionsAndFindsWordsWithAffixes) {
  TempDictionary file(kSmallEnglish);
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  EXPECT_EQ(std::wstring(L"esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ"), d.Alphabet());
  ASSERT_EQ(1u, d.ReplacementPairs().size());
  EXPECT_STREQ(L"f", d.ReplacementPairs()[0].from);
  EXPECT_STREQ(L"ph", d.ReplacementPairs()[0].to);
  EXPECT_EQ(19, d.WordCount());

  wchar_t flags[34];
  int32_t weight = 0;
  EXPECT_EQ(1, d.Lookup(L"cat", flags, 34, &weight));
  EXPECT_STREQ(L"2", flags);
  EXPECT_EQ(60, weight);
  // Exact spelling only: the engine tries case variants itself.
  EXPECT_EQ(0, d.Lookup(L"paris", nullptr, 0, nullptr));
  EXPECT_EQ(1, d.Lookup(L"Paris", nullptr, 0, nullptr));

  struct {
    const wchar_t* word;
    bool found;
    int32_t weight;
  } const cases[] = {
      {L"cats", true, 60},    {L"cities", true, 40},   // y -> ies after a consonant
      {L"citys", false, 1},   {L"words", true, 50},    {L"reword", true, 50},
      {L"rewords", true, 50},  // prefix and suffix, both cross-product
      {L"recat", false, 1},    {L"jumped", true, 10},  {L"jumps", true, 10},
      {L"readed", false, 1},   // flag set 3 has no "ed"
      {L"horses", true, 35},   {L"dogs", true, 65},
  };
  for (const auto& c : cases) {
    int32_t w = 0;
    EXPECT_EQ(c.found ? 1 : 0, d.IsWord(c.word, &w, nullptr)) << std::string(c.word, c.word + wcslen(c.word));
    EXPECT_EQ(c.weight, w);
  }
}

TEST(WordDictionary, WordLineForms) {
  TempDictionary file(
      "[Aliases]\n1\n[Suffix]\n1 Y 1\n1 0 s .\n[Words]\r\n"
      "slash/\n"
      "plain\n"
      "flagsonly/1\n"
      "empty//x/7\n"
      "full/1/x/42\n"
      "long" + std::string(31, 'a') + "/1//3\n"
      "last/1//9\n");
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  wchar_t flags[34];
  int32_t weight = 0;
  EXPECT_EQ(1, d.Lookup(L"slash", flags, 34, &weight));
  EXPECT_STREQ(L"", flags);
  EXPECT_EQ(1, weight);
  EXPECT_EQ(0, d.Lookup(L"plain", nullptr, 0, nullptr));
  EXPECT_EQ(1, d.Lookup(L"flagsonly", flags, 34, &weight));
  EXPECT_STREQ(L"", flags);
  EXPECT_EQ(1, weight);
  EXPECT_EQ(1, d.Lookup(L"empty", flags, 34, &weight));
  EXPECT_STREQ(L"", flags);
  EXPECT_EQ(7, weight);
  EXPECT_EQ(1, d.Lookup(L"full", flags, 34, &weight));
  EXPECT_STREQ(L"1", flags);
  EXPECT_EQ(42, weight);
  EXPECT_TRUE(IsWord(d, L"fulls"));
  EXPECT_EQ(1, d.Lookup(L"last", nullptr, 0, &weight));
  EXPECT_EQ(9, weight);
  EXPECT_TRUE(IsWord(d, L"lasts"));
  // 35 characters are never looked up.
  std::wstring longWord = L"long" + std::wstring(31, L'a');
  EXPECT_EQ(1, d.Lookup(longWord.c_str(), nullptr, 0, nullptr));
  EXPECT_FALSE(IsWord(d, longWord.c_str()));
}

TEST(WordDictionary, LetterFlagsMatchWholeNamesAndExpand) {
  // Two-character flag names: "aB" occurs inside "AaBb" but is not one of
  // its flags "Aa" and "Bb".
  TempDictionary file(
      "[Suffix]\n"
      "aB Y 1\n"
      "aB 0 x .\n"
      "Bb Y 1\n"
      "Bb 0 s .\n"
      "[Words]\n"
      "stem/AaBb/\n");
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  EXPECT_TRUE(IsWord(d, L"stems"));
  EXPECT_FALSE(IsWord(d, L"stemx"));

  // Single letters whose codes exceed the number of suffix headers still
  // expand.
  TempDictionary letters(
      "[Prefix]\nU Y 1\nU 0 un .\n"
      "[Suffix]\nS Y 1\nS 0 s .\nD N 1\nD 0 ed .\n"
      "[Words]\ndo/SU/\nlock/SD/\nbare/\n");
  WordDictionary l;
  ASSERT_EQ(VK_SUCCESS, l.Load(letters.path()));
  FormList forms;
  l.Expand(L"lock", L"SD", L"locked", 6, &forms);
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"locked"));
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"lock"));
  l.Expand(L"do", L"SU", L"undos", 5, &forms);
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"dos"));
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"undos"));
  l.Expand(L"bare", L"", L"bares", 5, &forms);
  EXPECT_TRUE(forms.empty());
  EXPECT_TRUE(IsWord(l, L"undo"));
}

TEST(WordDictionary, MarkAndCarriageReturnsBeforeTheWords) {
  // The word list is read from the header's file position, which the mark
  // shifts by three bytes.
  TempDictionary file("\xEF\xBB\xBF[Copyright]\r\nx\r\n[Try]\r\nab\r\n[Words]\r\nab/1//2\r\nba/\r\n");
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  EXPECT_STREQ(L"ab", d.Alphabet());
  int32_t weight = 0;
  EXPECT_EQ(1, d.Lookup(L"ab", nullptr, 0, &weight));
  EXPECT_EQ(2, weight);
  EXPECT_EQ(1, d.Lookup(L"ba", nullptr, 0, nullptr));
  EXPECT_EQ(2, d.WordCount());
}

TEST(WordDictionary, RuleDetails) {
  TempDictionary file(
      "[Aliases]\n1\n2\n3\n"
      "[Prefix]\n"
      "1 Y 1\n"
      "1 ab x .\n"        // strip "ab", add "x": xcd <- abcd
      "[Suffix]\n"
      "2 Y 2\n"
      "2 0 /ignored .\n"  // empty affix: bucket 0, tried for every word
      "2 0 0 .\n"         // the affix "0" is literal
      "3 N 1\n"
      "3 y ies [^aeiou]y\n"
      "[Words]\n"
      "abcd/1//1\n"
      "num/2//1\n"
      "fly/3//1\n"
      "day/3//1\n");
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  EXPECT_TRUE(IsWord(d, L"xcd"));
  EXPECT_TRUE(IsWord(d, L"num0"));
  EXPECT_TRUE(IsWord(d, L"flies"));
  EXPECT_FALSE(IsWord(d, L"daies"));
  // Numeric flags 0 or beyond the alias lines match nothing.
  TempDictionary bad("[Aliases]\n1\n[Suffix]\n1 Y 1\n1 0 s .\n[Words]\na/0//1\nb/7//1\nc/1//1\n");
  WordDictionary b;
  ASSERT_EQ(VK_SUCCESS, b.Load(bad.path()));
  EXPECT_FALSE(IsWord(b, L"as"));
  EXPECT_FALSE(IsWord(b, L"bs"));
  EXPECT_TRUE(IsWord(b, L"cs"));
}

TEST(WordDictionary, LongLinesAreReadWhole) {
  std::string alphabet(600, 'a');
  alphabet.back() = 'z';
  std::string longCondition = "[" + std::string(300, 'q') + "b]";
  TempDictionary file("[Try]\n" + alphabet +
                      "\n[Aliases]\n1\n[Suffix]\n1 Y 1\n1 0 s " + longCondition + "\n[Words]\nab/1//1\n");
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  EXPECT_EQ(600u, wcslen(d.Alphabet()));
  EXPECT_EQ(L'z', d.Alphabet()[599]);
  EXPECT_TRUE(IsWord(d, L"abs"));
}

TEST(WordDictionary, BadFilesFailCleanly) {
  int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  struct {
    const char* name;
    std::string content;
    int status;
  } const cases[] = {
      {"try too long", "[Try]\n" + std::string(1024, 'a') + "\n[Words]\na/\n", VK_ERR_FORMAT},
      {"strip too long", "[Suffix]\nA Y 1\nA 0 s .\nA " + std::string(120, 'x') + " s .\n[Words]\na/\n",
       VK_ERR_FORMAT},
      {"flag too long", "[Suffix]\n" + std::string(20, 'F') + " Y 1\n[Words]\na/\n", VK_ERR_FORMAT},
      {"no words", "[Try]\nabc\n", VK_ERR_FORMAT},
      {"empty", "", VK_ERR_FORMAT},
      // A word list cut short is damaged, not small.
      {"empty word section", "[Try]\nabc\n[Words]\n", VK_ERR_FORMAT},
      {"header only", "[Words]", VK_ERR_FORMAT},
      {"last line cut", "[Words]\nword/\nwor", VK_ERR_FORMAT},
      {"character cut", "[Words]\nword/\nstra\xc3", VK_ERR_FORMAT},
      {"bad byte", "[Words]\nw\xffrd/\n", VK_ERR_FORMAT},
  };
  for (const auto& c : cases) {
    TempDictionary file(c.content);
    WordDictionary d;
    EXPECT_EQ(c.status, d.Load(file.path())) << c.name;
  }
  WordDictionary missing;
  EXPECT_EQ(VK_ERR_NO_SPELL_CHECKER, missing.Load("/nonexistent/VORK.xx.dic"));
  EXPECT_EQ(before, V_ResourceCount(VK_RESOURCE_OBJECT));
}

TEST(WordDictionary, UserWordsAndReplacementPairs) {
  TempDictionary file(kSmallEnglish);
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  EXPECT_EQ(VK_SUCCESS, d.AddUserWord(L"vorkword"));
  EXPECT_EQ(VK_SUCCESS, d.AddUserWord(L"Vorkword"));
  ASSERT_EQ(1u, d.UserWords().size());
  EXPECT_EQ(1, d.IsUserWord(L"vorkword"));
  EXPECT_EQ(0, d.IsUserWord(L"Vorkword"));
  EXPECT_TRUE(IsWord(d, L"vorkword"));
  EXPECT_EQ(VK_SUCCESS, d.RemoveUserWord(L"VORKWORD"));
  EXPECT_TRUE(d.UserWords().empty());
  EXPECT_EQ(VK_SUCCESS, d.AddUserWords(L"one\0two\0"));
  EXPECT_EQ(2u, d.UserWords().size());
  // A missing list is refused and removes nothing.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, d.RemoveUserWords(nullptr));
  EXPECT_EQ(2u, d.UserWords().size());
  EXPECT_EQ(VK_SUCCESS, d.RemoveUserWords(L"TWO\0three\0"));
  ASSERT_EQ(1u, d.UserWords().size());
  EXPECT_EQ(L"one", d.UserWords()[0]);
  EXPECT_EQ(0, d.IsUserWord(L"two"));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, d.AddUserWord(L""));

  EXPECT_EQ(VK_SUCCESS, d.AddReplacementPair(L"rn m"));
  EXPECT_EQ(VK_SUCCESS, d.AddReplacementPair(L"rn m"));
  EXPECT_EQ(VK_SUCCESS, d.AddReplacementPair(L"nospace"));
  ASSERT_EQ(2u, d.ReplacementPairs().size());
  EXPECT_STREQ(L"rn", d.ReplacementPairs()[1].from);
  EXPECT_STREQ(L"m", d.ReplacementPairs()[1].to);
}

TEST(WordDictionary, ConversionTakesTheLongestMatchingPair) {
  std::vector<ReplacementPair> pairs(3);
  wcscpy(pairs[0].from, L"a");
  wcscpy(pairs[0].to, L"1");
  wcscpy(pairs[1].from, L"ab");
  wcscpy(pairs[1].to, L"2");
  wcscpy(pairs[2].from, L"\u2019");
  wcscpy(pairs[2].to, L"'");
  EXPECT_EQ(std::wstring(L"2c2'"), ConvertText(pairs, L"abcab\u2019", 255));
  // Only the greatest from part not above the rest is tried, so "a" is
  // shadowed by "ab" before "x".
  EXPECT_EQ(std::wstring(L"ax"), ConvertText(pairs, L"ax", 255));
}
