// One look per word and one size per line: letters read in the wrong look
// take their word's, ties go to the line, a change inside a word stays only
// with several agreeing letters on each side, and only words of several
// letters keep a size of their own. A paragraph mostly italic is italic
// throughout, and its lines' sizes within half a point of its own are it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"
#include "vkstatus.h"

namespace {

// A word: its letters, one style digit per letter (bits 1 bold, 2 italic,
// 4 underline; '8' strike-out) and one size per letter (all 11 when empty).
struct Word {
  std::wstring text;
  std::string styles;
  std::vector<float> sizes;
};

uint32_t StyleOf(char digit) { return digit == '8' ? 0x100u : static_cast<uint32_t>(digit - '0'); }
char DigitOf(uint32_t styles) {
  if (styles & 0x100u) return '8';
  return static_cast<char>('0' + (styles & 7u));
}

// One line of words, each ended by a word break and the last by a line end.
CharacterList Line(const std::vector<Word>& words) {
  CharacterList list;
  int x = 10;
  for (size_t w = 0; w < words.size(); ++w) {
    const Word& word = words[w];
    for (size_t i = 0; i < word.text.size(); ++i) {
      const bool last = i + 1 == word.text.size();
      const uint32_t positions = last ? (w + 1 == words.size() ? 1u : 4u) : 0u;
      const float size = word.sizes.empty() ? 11.0f : word.sizes[i];
      list.characters.push_back(
          MakeCharacter(word.text[i], x, 10, x + 20, 50, positions, 0x20u | StyleOf(word.styles[i]), size));
      x += 22;
    }
    x += 20;
  }
  return list;
}

// The styles of the list's letters, one digit each, words parted by blanks.
std::string Styles(const CharacterList& list) {
  std::string out;
  for (const OcrCharacterRecord& c : list.characters) {
    out += DigitOf(c.FontStyles);
    if (c.Positions & 5u) out += ' ';
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

struct StyleCase {
  const char* name;
  std::vector<Word> line;
  const char* expected;
};

class WordStyleVotes : public ::testing::TestWithParam<StyleCase> {};

TEST_P(WordStyleVotes, EveryLetterTakesItsWordsLook) {
  CharacterList list = Line(GetParam().line);
  ASSERT_EQ(vkocr::PagesHelper_SettleWordStyles(&list), 1);
  EXPECT_EQ(Styles(list), GetParam().expected);
  for (const OcrCharacterRecord& c : list.characters) EXPECT_EQ(c.FontStyles & 0x20u, 0x20u) << "other bits stay";
}

const StyleCase kStyleCases[] = {
    {"StrayItalicLettersInAnUprightWord", {{L"crescent", "02000022"}}, "00000000"},
    {"StrayUprightLettersInAnItalicWord", {{L"tramming", "02222220"}}, "22222222"},
    {"BoldAndItalicVoteApart", {{L"chromed", "2121131"}}, "1111111"},
    {"ATieFollowsTheRestOfTheLine", {{L"alga", "2222"}, {L"Pods", "2020"}, {L"dilute", "222222"}}, "2222 2222 222222"},
    {"ATieAloneIsUpright", {{L"Pods", "2020"}}, "0000"},
    {"WordsOfALineKeepTheirOwnLooks", {{L"plain", "00000"}, {L"bold", "1101"}, {L"text", "0000"}},
     "00000 1111 0000"},
    {"PunctuationFollowsTheLetters", {{L"(purse)", "0222220"}}, "2222222"},
    {"MarksAloneVoteAmongThemselves", {{L"--!", "220"}}, "222"},
    {"AChangeWithFourLettersOnEachSideStays", {{L"Overdrive", "111100000"}}, "111100000"},
    {"AChangeWithThreeLettersOnOneSideGoes", {{L"backstroke", "1110000000"}}, "0000000000"},
    {"TwoChangesAreNoise", {{L"Methodism", "101111101"}}, "111111111"},
    {"UnderlinesNeverPartAWord", {{L"brochures", "000044444"}}, "444444444"},
    {"StrikeOutByMajority", {{L"void", "8880"}}, "8888"},
    {"ALineNearlyAllItalicIsItalicThroughout",
     {{L"one", "222"}, {L"two", "222"}, {L"three", "22222"}, {L"four", "2222"}, {L"up", "00"}},
     "222 222 22222 2222 22"},
    {"AShortLineKeepsItsLooks", {{L"one", "222"}, {L"two", "222"}, {L"up", "00"}}, "222 222 00"},
    {"ALineOfUnderlinesKeepsItsPlainWord",
     {{L"one", "444"}, {L"two", "444"}, {L"three", "44444"}, {L"four", "4444"}, {L"up", "00"}},
     "444 444 44444 4444 00"},
};

INSTANTIATE_TEST_SUITE_P(Cases, WordStyleVotes, ::testing::ValuesIn(kStyleCases),
                         [](const ::testing::TestParamInfo<StyleCase>& info) { return info.param.name; });

struct SizeCase {
  const char* name;
  std::vector<Word> line;
  std::vector<float> expected;  // one per word: the size all its letters end with
};

class LineSizeVotes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(LineSizeVotes, EveryWordHasOneSize) {
  CharacterList list = Line(GetParam().line);
  ASSERT_EQ(vkocr::PagesHelper_SettleWordStyles(&list), 1);
  size_t at = 0;
  for (size_t w = 0; w < GetParam().line.size(); ++w)
    for (size_t i = 0; i < GetParam().line[w].text.size(); ++i, ++at)
      EXPECT_FLOAT_EQ(list.characters[at].FontSize, GetParam().expected[w]) << "word " << w << " letter " << i;
}

const std::vector<float> k11 = {11, 11, 11, 11, 11};
const SizeCase kSizeCases[] = {
    {"ANearSizeTakesTheLines",
     {{L"prices", "000000", {11, 11, 11, 11, 11, 11}}, {L"77.7%", "00000", {10, 10, 10, 10, 10}}},
     {11, 11}},
    {"OneLetterOfAnotherSizeTakesItsLines", {{L"Lille", "00000", {11, 11, 14, 11, 11}}}, {11}},
    {"AWordClearlyLargerKeepsItsSize",
     {{L"Notes", "00000", {18, 18, 17, 18, 18}}, {L"on", "00", {11, 11}}, {L"ledgers", "0000000", {11, 11, 11, 11, 11, 11, 11}}},
     {18, 11, 11}},
    {"AShortWordTakesTheLinesSize", {{L"ab", "00", {18, 18}}, {L"cdefg", "00000", k11}}, {11, 11}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineSizeVotes, ::testing::ValuesIn(kSizeCases),
                         [](const ::testing::TestParamInfo<SizeCase>& info) { return info.param.name; });

TEST(WordStyleVotesEdges, LinesVoteApartAndScriptsKeepTheirLook) {
  CharacterList list = Line({{L"upright", "0000000"}});
  CharacterList second = Line({{L"italic", "222202"}});
  // A superscript letter keeps its own look and size.
  OcrCharacterRecord script = MakeCharacter(L'2', 400, 5, 410, 20, 1, 0x20u | 0x40u | 2u, 7);
  list.characters.back().Positions = 1;
  list.characters.push_back(script);
  list.characters.back().Positions = 1;
  for (OcrCharacterRecord c : second.characters) list.characters.push_back(c);
  ASSERT_EQ(vkocr::PagesHelper_SettleWordStyles(&list), 1);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(list.characters[i].FontStyles & 7u, 0u);
  EXPECT_EQ(list.characters[7].FontStyles, 0x20u | 0x40u | 2u);
  EXPECT_FLOAT_EQ(list.characters[7].FontSize, 7);
  for (size_t i = 8; i < list.characters.size(); ++i) EXPECT_EQ(list.characters[i].FontStyles & 7u, 2u);
}

TEST(WordStyleVotesEdges, EmptyAndMissingLists) {
  EXPECT_EQ(vkocr::PagesHelper_SettleWordStyles(nullptr), VK_ERR_INVALID_PARAMETER);
  CharacterList empty;
  EXPECT_EQ(vkocr::PagesHelper_SettleWordStyles(&empty), 1);
  // A list without a final break is one line all the same.
  CharacterList open = Line({{L"abcd", "2220"}});
  open.characters.back().Positions = 0;
  ASSERT_EQ(vkocr::PagesHelper_SettleWordStyles(&open), 1);
  EXPECT_EQ(Styles(open), "2222");
}

// Paragraphs of lines (each a list of words): every line ends with a line
// end, every paragraph's last line with a paragraph end too.
CharacterList Paragraphs(const std::vector<std::vector<std::vector<Word>>>& paragraphs) {
  CharacterList list;
  for (const auto& paragraph : paragraphs)
    for (size_t l = 0; l < paragraph.size(); ++l) {
      CharacterList line = Line(paragraph[l]);
      if (l + 1 == paragraph.size()) line.characters.back().Positions |= 2u;
      for (const OcrCharacterRecord& c : line.characters) list.characters.push_back(c);
    }
  return list;
}

std::vector<Word> Words(const std::vector<std::pair<const wchar_t*, char>>& words, float size = 11) {
  std::vector<Word> out;
  for (const auto& [text, style] : words) {
    const size_t n = std::wstring(text).size();
    out.push_back({text, std::string(n, style), std::vector<float>(n, size)});
  }
  return out;
}

TEST(ParagraphVotes, AParagraphMostlyItalicIsItalicThroughoutAndTheNextKeepsItsOwn) {
  const std::vector<Word> italic = Words({{L"alpha", '2'}, {L"beta", '2'}, {L"gamma", '2'}, {L"delta", '2'},
                                          {L"epsilon", '2'}});
  const std::vector<Word> mixed = Words({{L"zeta", '2'}, {L"eta", '2'}, {L"theta", '0'}, {L"iota", '0'},
                                         {L"kappa", '2'}});
  const std::vector<Word> upright = Words({{L"lambda", '0'}, {L"mu", '0'}, {L"nu", '0'}, {L"xi", '0'},
                                           {L"omicron", '0'}});
  const std::vector<Word> emphasis = Words({{L"rho", '2'}, {L"sigma", '2'}, {L"tau", '0'}, {L"upsilon", '0'},
                                            {L"phi", '0'}});
  // Italic by 60 % and more of its letters: italic throughout; an upright
  // paragraph with its emphasis (under 60 %) keeps its upright words.
  CharacterList list = Paragraphs({{italic, mixed, italic}, {upright, emphasis, upright}});
  ASSERT_EQ(vkocr::PagesHelper_SettleWordStyles(&list), 1);
  size_t at = 0;
  auto look = [&](size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i, ++at) out += DigitOf(list.characters[at].FontStyles);
    return out;
  };
  EXPECT_EQ(look(26 + 21 + 26), std::string(26 + 21 + 26, '2'));
  EXPECT_EQ(look(19), std::string(19, '0'));
  EXPECT_EQ(look(21), "22222222" + std::string(13, '0'));
  EXPECT_EQ(look(19), std::string(19, '0'));
}

TEST(ParagraphVotes, LinesWithinHalfAPointTakeTheParagraphsSize) {
  CharacterList list = Paragraphs({{Words({{L"one", '0'}, {L"two", '0'}, {L"three", '0'}}, 12),
                                    Words({{L"four", '0'}, {L"five", '0'}}, 11.5f),
                                    Words({{L"six", '0'}, {L"seven", '0'}, {L"eight", '0'}}, 12),
                                    Words({{L"Heading", '0'}}, 14)}});
  ASSERT_EQ(vkocr::PagesHelper_SettleWordStyles(&list), 1);
  std::vector<float> sizes;
  for (const OcrCharacterRecord& c : list.characters) sizes.push_back(c.FontSize);
  for (size_t i = 0; i < sizes.size() - 7; ++i) EXPECT_FLOAT_EQ(sizes[i], 12) << i;
  for (size_t i = sizes.size() - 7; i < sizes.size(); ++i) EXPECT_FLOAT_EQ(sizes[i], 14) << i;
}

}  // namespace

