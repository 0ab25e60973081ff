/*
 * Loads small dictionary files written on the spot and checks what WordDictionary makes of them:
 * sections, word lines, affix rules, user words, replacement pairs and damaged input. The first
 * tests compare against results written out by hand. The later ones compare the word list, entry
 * by entry, with a slow and simple second reading of the same bytes, which therefore has to agree
 * with the loader on every odd line. Tests of failing loads also compare the count of live objects
 * before and after.
 */
#include "WordDictionary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "TestDictionary.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using namespace vkspellchecker::Internal;

namespace {

// Only a result of 1 counts as a word; the weight and the other output are not asked for.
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

  // Traced through the aliases: "word/3" means flags "1,2", so "rewords" is prefix 1 "re" plus
  // "word" plus suffix 2 "s". "jump/6" means "2,3", which allows both "jumps" and "jumped".
  // "cat/2" lacks flag 1, so "recat" fails. A derived form carries the weight of its base word.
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
    // Starts at 0 so that the 1 expected for a miss shows that IsWord stores a weight even when it
    // finds nothing.
    int32_t w = 0;
    EXPECT_EQ(c.found ? 1 : 0, d.IsWord(c.word, &w, nullptr)) << std::string(c.word, c.word + wcslen(c.word));
    EXPECT_EQ(c.weight, w);
  }
}

// A full line reads word/flags/ignored/weight. Flags count only when a second slash closes them,
// the weight only after a third; otherwise they stay empty and 1. A line without any slash is not
// found as a word.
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
  // The entry is stored and Lookup finds it, but IsWord turns the same word down because of its
  // length.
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
  // The same list serves all three calls. It ends up empty after the last one, so Expand replaces
  // the contents instead of appending.
  FormList forms;
  l.Expand(L"lock", L"SD", L"locked", 6, &forms);
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"locked"));
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"lock"));
  // "undos" needs both flags at once: U puts "un" in front and S adds "s", which works because
  // both headers say Y.
  l.Expand(L"do", L"SU", L"undos", 5, &forms);
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"dos"));
  EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), L"undos"));
  // Without flags not even the bare word is listed, unlike "lock" above, which appears among its
  // own forms.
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
  // The carriage return before the line feed must not become part of the alphabet.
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
  // Checking undoes the rule: take "x" off "xcd", put "ab" back, and "abcd" is an entry with flag
  // 1.
  EXPECT_TRUE(IsWord(d, L"xcd"));
  EXPECT_TRUE(IsWord(d, L"num0"));
  EXPECT_TRUE(IsWord(d, L"flies"));
  // Undoing "ies" gives "day", but the rule wants a letter other than a vowel before the "y".
  // "fly" passes with "l", "day" fails with "a".
  EXPECT_FALSE(IsWord(d, L"daies"));
  // Numeric flags 0 or beyond the alias lines match nothing.
  TempDictionary bad("[Aliases]\n1\n[Suffix]\n1 Y 1\n1 0 s .\n[Words]\na/0//1\nb/7//1\nc/1//1\n");
  WordDictionary b;
  ASSERT_EQ(VK_SUCCESS, b.Load(bad.path()));
  // There is one alias line, so 0 and 7 select nothing and the "s" rule never applies to "a" or
  // "b"; "c" with 1 shows that the rule itself works.
  EXPECT_FALSE(IsWord(b, L"as"));
  EXPECT_FALSE(IsWord(b, L"bs"));
  EXPECT_TRUE(IsWord(b, L"cs"));
}

TEST(WordDictionary, LongLinesAreReadWhole) {
  std::string alphabet(600, 'a');
  // A different last letter shows whether the end of the line was kept.
  alphabet.back() = 'z';
  // The "b" that lets "ab" take the "s" is the last member of the set, after 300 others, so a
  // condition cut short would refuse "abs".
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
  // Taken before any dictionary exists; a failed load must bring the count back to this value.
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
  // Still alive when the count is compared below, so the failed load itself may hold no counted
  // object.
  WordDictionary missing;
  EXPECT_EQ(VK_ERR_NO_SPELL_CHECKER, missing.Load("/nonexistent/VORK.xx.dic"));
  EXPECT_EQ(before, V_ResourceCount(VK_RESOURCE_OBJECT));
}

TEST(WordDictionary, UserWordsAndReplacementPairs) {
  TempDictionary file(kSmallEnglish);
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  EXPECT_EQ(VK_SUCCESS, d.AddUserWord(L"vorkword"));
  // Adding the word again in another case succeeds but keeps the first spelling as the only entry.
  // IsUserWord compares exactly, while removal ignores case.
  EXPECT_EQ(VK_SUCCESS, d.AddUserWord(L"Vorkword"));
  ASSERT_EQ(1u, d.UserWords().size());
  EXPECT_EQ(1, d.IsUserWord(L"vorkword"));
  EXPECT_EQ(0, d.IsUserWord(L"Vorkword"));
  EXPECT_TRUE(IsWord(d, L"vorkword"));
  EXPECT_EQ(VK_SUCCESS, d.RemoveUserWord(L"VORKWORD"));
  EXPECT_TRUE(d.UserWords().empty());
  // The list is a run of terminated words closed by an empty one; the literal's own terminator
  // supplies that final null.
  EXPECT_EQ(VK_SUCCESS, d.AddUserWords(L"one\0two\0"));
  EXPECT_EQ(2u, d.UserWords().size());
  // A missing list is refused and removes nothing.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, d.RemoveUserWords(nullptr));
  EXPECT_EQ(2u, d.UserWords().size());
  // "TWO" removes "two", and "three", which is not in the list, does not make the call fail.
  EXPECT_EQ(VK_SUCCESS, d.RemoveUserWords(L"TWO\0three\0"));
  ASSERT_EQ(1u, d.UserWords().size());
  EXPECT_EQ(L"one", d.UserWords()[0]);
  EXPECT_EQ(0, d.IsUserWord(L"two"));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, d.AddUserWord(L""));

  // The file already supplied the pair "f ph" at index 0. The repeated pair and the text without a
  // space both report success but add nothing, which leaves two pairs.
  EXPECT_EQ(VK_SUCCESS, d.AddReplacementPair(L"rn m"));
  EXPECT_EQ(VK_SUCCESS, d.AddReplacementPair(L"rn m"));
  EXPECT_EQ(VK_SUCCESS, d.AddReplacementPair(L"nospace"));
  ASSERT_EQ(2u, d.ReplacementPairs().size());
  EXPECT_STREQ(L"rn", d.ReplacementPairs()[1].from);
  EXPECT_STREQ(L"m", d.ReplacementPairs()[1].to);
}

TEST(WordDictionary, ConversionTakesTheLongestMatchingPair) {
  // The pairs stand in ascending order of their from part, the order the search depends on.
  std::vector<ReplacementPair> pairs(3);
  wcscpy(pairs[0].from, L"a");
  wcscpy(pairs[0].to, L"1");
  wcscpy(pairs[1].from, L"ab");
  wcscpy(pairs[1].to, L"2");
  wcscpy(pairs[2].from, L"\u2019");
  wcscpy(pairs[2].to, L"'");
  // "ab" becomes "2", "c" matches no pair and is copied, the second "ab" becomes "2" again and the
  // curly quote becomes a plain one.
  EXPECT_EQ(std::wstring(L"2c2'"), ConvertText(pairs, L"abcab\u2019", 255));
  // Only the greatest from part not above the rest is tried, so "a" is
  // shadowed by "ab" before "x".
  EXPECT_EQ(std::wstring(L"ax"), ConvertText(pairs, L"ax", 255));
}


namespace {

// The word list read the plain way: decoded whole, cut at line feeds, each
// line split at its first three "/"s, the weight read by wcstol.
struct PlainWordLine {
  std::wstring line, word, flags;
  // A line without a slash still counts as an entry, but its word cannot be found.
  bool slash = false;
  int32_t weight = 1;
};

// Needs well-formed input, as it checks neither lead nor following bytes, and a wchar_t wide
// enough for a whole code point. Bytes C3 9F: the lead gives 3, then 3 << 6 | 1F is DF, the sharp
// s.
std::wstring PlainUtf8(const std::string& bytes) {
  std::wstring out;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char b = (unsigned char)bytes[i];
    int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    uint32_t v = extra == 0 ? b : extra == 1 ? b & 31 : extra == 2 ? b & 15 : b & 7;
    for (int k = 1; k <= extra; ++k) v = v << 6 | ((unsigned char)bytes[i + k] & 0x3F);
    out.push_back((wchar_t)v);
    i += (size_t)extra + 1;
  }
  return out;
}

// Only lines closed by a line feed are returned; a remainder after the last one is dropped.
std::vector<PlainWordLine> PlainWordLines(const std::string& words) {
  std::vector<PlainWordLine> lines;
  std::wstring text = PlainUtf8(words);
  size_t start = 0;
  for (size_t lf = text.find(L'\n'); lf != std::wstring::npos; start = lf + 1, lf = text.find(L'\n', start)) {
    PlainWordLine l;
    l.line = text.substr(start, lf - start);
    size_t s1 = l.line.find(L'/');
    l.slash = s1 != std::wstring::npos;
    l.word = l.line.substr(0, s1);
    if (l.slash) {
      size_t s2 = l.line.find(L'/', s1 + 1);
      if (s2 != std::wstring::npos) {
        l.flags = l.line.substr(s1 + 1, s2 - s1 - 1);
        size_t s3 = l.line.find(L'/', s2 + 1);
        // At most 19 characters are read, and parsing stops at the first that does not fit: " 7"
        // gives 7, "9x9" gives 9, "12/34" gives 12 and an empty field gives 0, not the default 1.
        // A carriage return at the end is ignored the same way.
        if (s3 != std::wstring::npos) l.weight = (int32_t)wcstol(l.line.substr(s3 + 1, 19).c_str(), nullptr, 10);
      }
    }
    lines.push_back(l);
  }
  return lines;
}

// Only for trace messages, where a character outside ASCII shows as "?".
std::string Narrow(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) s += c < 0x80 ? (char)c : '?';
  return s;
}

// The capitals of the test words: ASCII and Latin-1 ones.
bool IsTestCapital(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7); }

// The first letter is left out, so "Paris" has no inner capital while "NASA" and "iPhone" do.
bool HasInnerCapital(const std::wstring& word) {
  for (size_t i = 1; i < word.size(); ++i)
    if (IsTestCapital(word[i])) return true;
  return false;
}

}  // namespace

namespace {

// Loads the given lines as a word section and holds every entry against the plain reading. The
// text must end with a line feed, or the load fails.
void ExpectPlainReading(const std::string& words) {
  TempDictionary file("[Try]\nabc\n[Words]\n" + words);
  WordDictionary d;
  ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
  std::vector<PlainWordLine> plain = PlainWordLines(words);
  ASSERT_EQ((int32_t)plain.size(), d.WordCount());
  // A word is found at its first line.
  std::map<std::wstring, size_t> firstLine;
  for (size_t i = 0; i < plain.size(); ++i)
    if (plain[i].slash) firstLine.emplace(plain[i].word, i);
  for (size_t i = 0; i < plain.size(); ++i) {
    const PlainWordLine& p = plain[i];
    const WordEntry& e = d.Words()[i];
    SCOPED_TRACE(Narrow(p.line));
    // Each stored line begins with the line feed before it, and lineLength counts it: "cat/2//60"
    // has 9 characters and a lineLength of 10.
    EXPECT_EQ(L'\n', e.line[0]);
    EXPECT_EQ(p.line, std::wstring(e.line + 1, (size_t)e.lineLength - 1));
    EXPECT_EQ((int32_t)p.word.size(), e.wordLength);
    EXPECT_EQ((int32_t)p.flags.size(), e.flagsLength);
    EXPECT_EQ(p.weight, e.weight);
    // The remaining checks search for the word, which makes sense only for a line with a slash and
    // a word of 1 to kWordChars characters.
    if (!p.slash || p.word.empty() || p.word.size() > (size_t)kWordChars) continue;
    // Compares addresses, so Find must return the very entry of the first line, not a later
    // duplicate.
    EXPECT_EQ(&d.Words()[firstLine[p.word]], d.Find(p.word.c_str(), (int)p.word.size()));
    std::wstring lower;
    // Small letters lie 32 above their capitals in both ranges: C9 becomes E9.
    for (wchar_t ch : p.word) lower.push_back(IsTestCapital(ch) ? ch + 32 : ch);
    if (HasInnerCapital(p.word)) {
      EXPECT_TRUE(d.IsMixedCaseEntry(lower));
    }
  }
  // No list used here holds "cat" with an inner capital, so a lookup that agreed to everything
  // would show up.
  EXPECT_FALSE(d.IsMixedCaseEntry(L"cat"));
}

}  // namespace

TEST(WordDictionary, WordListReadsAsThePlainReading) {
  const std::string longWord(300, 'w');
  const std::string longLine = "x/" + std::string(5000, 'f') + "//12";
  struct {
    const char* name;
    std::string words;  // the word section after its header line
  } const cases[] = {
      {"plain lines", "cat/2//60\ndog/1//5\nplain\nslash/\nflags/AB\n"},
      {"blank lines", "\n\na/1//2\n\n\nb/\n\n"},
      {"comment-like lines", "# not a comment/1//4\n; nor this/\n[Bracket]/\n"},
      {"carriage returns", "ab/1//2\r\nba/\r\ncd\r\n\r\n"},
      {"long lines", longWord + "/1//3\n" + longLine + "\nshort/1//1\n"},
      {"non-ASCII words",
       "stra\xc3\x9f" "e/5//10\n\xc3\xa9" "cole/\naB\xc3\x89/1//2\na\xc3\x89" "cole/\n\xe6\x97\xa5\xe6\x9c\xac/\n"
       "\xf0\x9d\x94\x98nicode/3//7\nabcdefg\xc3\xa9hij/1//3\nabcdefgh\xe2\x82\xac/\n"},
      {"inner capitals", "MariaDB/1//3\nNASA/\nmacDonald/2//1\niPhone\n"},
      {"weights", "a/1// 7\nb/1//+9x\nc/1//-5\nd/1//\ne/1//99999999999999999999\nf/1//123456789012345678\n"
                  "g/1//1234567890123456789\nh/1//12/34\ni/1//0042\nj/1//9x9\n"},
      {"duplicates", "twin/1//1\ntwin/2//2\nTwin/\n"},
      {"slashes only", "/\n//\n///\n////5\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectPlainReading(c.words);
  }
}

// Word lists longer than one read: characters of every length fall across
// the read boundaries at each offset.
TEST(WordDictionary, LongWordListsReadAsThePlainReading) {
  // One character for each UTF-8 length, from one to four bytes.
  const char* const kCharacters[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9d\x94\x98"};
  for (int shift = 0; shift < 4; ++shift) {
    SCOPED_TRACE(shift);
    // Moves everything after it by 0 to 3 bytes; with a shift of 0 the first line has an empty
    // word.
    std::string words(shift, 'x');
    words += "/\n";
    // The two indexes run through all 16 pairs of characters in 16 words; i = 6 takes the third
    // character, then the second.
    for (int i = 0; words.size() < 200000; ++i)
      words += "w" + std::to_string(i) + kCharacters[i % 4] + kCharacters[(i / 4) % 4] + "/1//" + std::to_string(i % 97) + "\n";
    ExpectPlainReading(words);
  }
}

// Every cut of a word list loads when it ends at a line end, and fails as a
// damaged file anywhere else, with nothing left behind.
TEST(WordDictionary, TruncatedWordListsFailCleanly) {
  // The literal is broken after \x9f because the "e" that follows would be read as another hex
  // digit.
  const std::string words = "ab/1//2\r\nstra\xc3\x9f" "e/5//10\n\xf0\x9d\x94\x98x/\nabcdefgh\xe2\x82\xac/1//3\n";
  const std::string head = "[Try]\nabc\n[Words]\n";
  int64_t before = V_ResourceCount(VK_RESOURCE_OBJECT);
  // Runs from an empty word section up to and including the complete list.
  for (size_t cut = 0; cut <= words.size(); ++cut) {
    SCOPED_TRACE(cut);
    TempDictionary file(head + words.substr(0, cut));
    WordDictionary d;
    // A cut of 0 is not whole: the line feed before it belongs to the header, and a section
    // without words is refused.
    bool whole = cut > 0 && words[cut - 1] == '\n';
    if (whole) {
      ASSERT_EQ(VK_SUCCESS, d.Load(file.path()));
      EXPECT_EQ((int32_t)PlainWordLines(words.substr(0, cut)).size(), d.WordCount());
    } else {
      EXPECT_EQ(VK_ERR_FORMAT, d.Load(file.path()));
      // Nothing read before the damage may remain. A cut at 10 has already passed the complete
      // "ab" line, yet "ab" must not be found.
      EXPECT_EQ(0, d.WordCount());
      EXPECT_EQ(nullptr, d.Find(L"ab", 2));
    }
  }
  EXPECT_EQ(before, V_ResourceCount(VK_RESOURCE_OBJECT));
}
