/*
 * Checks the keyword table, its two letter indexes and the lookup built on them against each other
 * and against the word list in RtfKeywords.txt. The table must hold its rows in letter order with
 * the symbols last, since the indexes name ranges of rows by first and second letter. Row ids
 * follow row numbers, so adding, dropping or moving a keyword means changing the counts and fixed
 * ids expected here as well.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "RtfKeywords.h"

namespace {

RtfToken Lookup(const char* text) {
  // The token is zeroed first and the copy stops one byte short of the buffer, so the text stays
  // terminated even when it is cut.
  RtfToken token;
  std::memset(&token, 0, sizeof token);
  std::strncpy(token.text, text, sizeof token.text - 1);
  RtfParser_LookupKeyword(&token);
  return token;
}

struct Listed {
  std::string name;
  int kind;
  int group;
};

// Each row reads group, kind, name, parted by blanks; empty lines and those starting with "#" are
// passed over. A kind outside the map makes at() throw, and a list that cannot be opened gives no
// rows, which the caller's size check catches.
std::vector<Listed> ReadList() {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/../RtfKeywords.txt");
  const std::map<std::string, int> kinds = {
      {"toggle", 1}, {"value", 2}, {"flag", 3}, {"destination", 4}, {"symbol", 5}};
  std::vector<Listed> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind, name;
    int group = -1;
    fields >> group >> kind >> name;
    rows.push_back({name, kinds.at(kind), group});
  }
  return rows;
}

TEST(RtfKeywords, TableHoldsTheCountsByKindAndGroup) {
  ASSERT_EQ(kRtfKeywordCount, 1814);
  // Kinds run from 1 to 5, so slot 0 stays unused. The range checks in the loop come before the
  // counting, as both numbers index these arrays.
  int byKind[6] = {};
  int byGroup[8] = {};
  for (const RtfKeyword& row : kRtfKeywords) {
    ASSERT_GE(row.kind, 1);
    ASSERT_LE(row.kind, 5);
    ASSERT_GE(row.group, 0);
    ASSERT_LE(row.group, 7);
    ++byKind[row.kind];
    ++byGroup[row.group];
  }
  EXPECT_EQ(byKind[1], 65);
  EXPECT_EQ(byKind[2], 524);
  EXPECT_EQ(byKind[3], 884);
  EXPECT_EQ(byKind[4], 295);
  EXPECT_EQ(byKind[5], 46);
  // The kind counts and the group counts each add up to 1814, the number of rows.
  const int groups[8] = {1103, 150, 118, 53, 154, 118, 83, 35};
  for (int g = 0; g < 8; ++g) EXPECT_EQ(byGroup[g], groups[g]) << "group " << g;
}

TEST(RtfKeywords, EveryListedWordIsFoundWithItsKindAndGroup) {
  const std::vector<Listed> rows = ReadList();
  ASSERT_EQ(rows.size(), 1814u);
  int found = 0;
  for (const Listed& row : rows) {
    const RtfToken token = Lookup(row.name.c_str());
    // The one listed word the lookup must miss, hence 1813 found out of 1814.
    if (row.name == "ApplyBrkRules") {
      EXPECT_EQ(token.keyword.id, -1);
      continue;
    }
    ASSERT_NE(token.keyword.id, -1) << row.name;
    EXPECT_STREQ(token.keyword.name, row.name.c_str());
    EXPECT_EQ(token.keyword.kind, row.kind) << row.name;
    EXPECT_EQ(token.keyword.group, row.group) << row.name;
    ++found;
  }
  EXPECT_EQ(found, 1813);
}

TEST(RtfKeywords, RowsCarryTheirIndexExceptTheTwoAliases) {
  for (int i = 0; i < kRtfKeywordCount; ++i) {
    const RtfKeyword& row = kRtfKeywords[i];
    // An alias takes the id of the row just above it, whose name is one character shorter: "ulth2"
    // stands right after "ulth". Moving either row away from the other breaks this.
    if (std::strcmp(row.name, "tsbrdrr2") == 0 || std::strcmp(row.name, "ulth2") == 0) {
      EXPECT_EQ(row.id, kRtfKeywords[i - 1].id) << row.name;
      EXPECT_EQ(std::strlen(kRtfKeywords[i - 1].name) + 1, std::strlen(row.name));
    } else {
      EXPECT_EQ(row.id, i) << row.name;
    }
  }
  EXPECT_EQ(Lookup("ulth2").keyword.id, Lookup("ulth").keyword.id);
  EXPECT_EQ(Lookup("tsbrdrr2").keyword.id, Lookup("tsbrdrr").keyword.id);
  // Ids are row numbers, so a row added above one of these words shifts its id and fails here.
  EXPECT_EQ(Lookup("par").keyword.id, 1069);
  EXPECT_EQ(Lookup("tab").keyword.id, 1503);
}

TEST(RtfKeywords, LetterIndexesPointAtTheirRows) {
  for (int c = 0; c < 26; ++c) {
    const char letter = static_cast<char>('a' + c);
    EXPECT_EQ(kRtfFirstLetter[c].letter, letter);
    const int start = kRtfFirstLetter[c].offset;
    // A letter's rows end where the next letter's begin; those of "z" end at 1804, the first
    // symbol row.
    const int end = c < 25 ? kRtfFirstLetter[c + 1].offset : 1804;
    ASSERT_LE(start, end);
    for (int i = start; i < end; ++i) EXPECT_EQ(std::tolower(kRtfKeywords[i].name[0]), letter) << i;
    if (start > 0) {
      EXPECT_LT(std::tolower(kRtfKeywords[start - 1].name[0]), letter);
    }
    for (int d = 0; d < 26; ++d) {
      // The second index holds 26 entries for each first letter, so "pa" is entry 15 * 26 + 0 =
      // 390. Its offset counts from the first letter's start, not from the top of the table.
      const RtfLetterIndex& second = kRtfSecondLetter[c * 26 + d];
      const char next = static_cast<char>('a' + d);
      EXPECT_EQ(second.letter, next);
      const int row = start + second.offset;
      ASSERT_LE(row, end);
      // Every row before the offset has an earlier (or no) second letter.
      for (int i = start; i < row; ++i) {
        const char s = kRtfKeywords[i].name[1];
        EXPECT_TRUE(s == 0 || std::tolower(s) < next) << kRtfKeywords[i].name;
      }
      // An offset equal to the end means no row has this second letter or a later one, so there is
      // no row to look at.
      if (row < end) {
        EXPECT_GE(std::tolower(kRtfKeywords[row].name[1]), next) << kRtfKeywords[row].name;
      }
    }
  }
  const char* last[] = {"zwbo", "zwj", "zwnbo", "zwnj", "'", "-", "*", "\\", "_", "{", "|", "}", "~", ":"};
  for (int i = 0; i < 14; ++i) EXPECT_STREQ(kRtfKeywords[1800 + i].name, last[i]);
}

TEST(RtfKeywords, LookupCases) {
  struct Case {
    const char* text;
    bool found;
  } cases[] = {
      {"b", true},          {"u", true},         {"zwnj", true},      {"clFitText", true},
      {"margSz", true},     {"ApplyBrkRules", false}, {"notaword", false}, {"1", false},
      {"'", true},          {"*", true},         {"~", true},         {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Lookup(c.text).keyword.id != -1, c.found) << c.text;
  // A miss is told by id -1, because 0 is the id of the first row; the other fields stay zero.
  const RtfToken miss = Lookup("notaword");
  EXPECT_EQ(miss.keyword.kind, 0);
  EXPECT_EQ(miss.keyword.group, 0);
  EXPECT_EQ(miss.keyword.name[0], 0);
  EXPECT_EQ(Lookup("b").keyword.kind, kRtfKindToggle);
  EXPECT_EQ(Lookup("b").keyword.group, kRtfGroupCharacter);
  EXPECT_EQ(Lookup("'").keyword.id, kRtfKw_Hex);
  EXPECT_EQ(Lookup("*").keyword.id, kRtfKw_Ignorable);
}

}  // namespace
