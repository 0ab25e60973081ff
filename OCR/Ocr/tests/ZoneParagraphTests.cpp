// Paragraph ends of hand-built zones.
#include <gtest/gtest.h>

#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"

using namespace vkocr;

namespace {

// One line of five 10-pixel characters from left at the given top.
void AddLine(CharacterList& list, int32_t left, int32_t top, int32_t length = 5) {
  for (int32_t i = 0; i < length; ++i) {
    const uint32_t flags = i + 1 == length ? 1u : 0u;
    list.characters.push_back(MakeCharacter('a', left + 10 * i, top, left + 10 * i + 8, top + 10, flags));
  }
}

std::vector<LineFontFit> Lines(const CharacterList& list) {
  std::vector<LineFontFit> lines;
  int32_t first = 0;
  for (size_t i = 0; i < list.characters.size(); ++i)
    if (list.characters[i].Positions & 1) {
      LineFontFit line;
      line.first = first;
      line.last = static_cast<int32_t>(i);
      lines.push_back(line);
      first = static_cast<int32_t>(i) + 1;
    }
  return lines;
}

bool EndsParagraph(const CharacterList& list, size_t index) { return (list.characters[index].Positions & 2) != 0; }

}  // namespace

TEST(ZoneParagraphs, HorizontalIndentAndColumns) {
  const struct {
    int32_t indent;     // second line's start against the first's
    int32_t extraRight; // how much further right it reaches
    int32_t drop;       // vertical distance
    bool breaks;
  } cases[] = {
      {25, 40, 20, false},  // indented within 3 units, 20 <= 2.5 units
      {35, 40, 20, true},   // indented beyond 3 units
      {0, 0, 20, false},
      {0, 0, 40, true},     // 40 > 2.5 units apart
      {0, 0, 26, true},
  };
  for (const auto& k : cases) {
    CharacterList list;
    AddLine(list, 100, 100);
    // The second line's extent: start at 100 + indent, end at the first's end + extraRight.
    const int32_t start = 100 + k.indent, end = 100 + 48 + k.extraRight;
    list.characters.push_back(MakeCharacter('b', start, 100 + k.drop, start + 8, 110 + k.drop));
    list.characters.push_back(MakeCharacter('b', end - 8, 100 + k.drop, end, 110 + k.drop, 1));
    std::vector<LineFontFit> lines = Lines(list);
    OcrZoneEntry entry = MakeEntry();
    ASSERT_EQ(PagesHelper_MarkParagraphEnds(&list, lines.data(), 2, &entry, 10.0), 1);
    EXPECT_EQ(EndsParagraph(list, 4), k.breaks) << k.indent << " " << k.drop;
    EXPECT_TRUE(EndsParagraph(list, 6));  // the last line always ends one
  }
}

TEST(ZoneParagraphs, NextColumnAtTheSameBaselineBreaks) {
  CharacterList list;
  AddLine(list, 100, 100);  // ends at 148
  AddLine(list, 198, 100);  // starts 50 pixels later
  std::vector<LineFontFit> lines = Lines(list);
  OcrZoneEntry entry = MakeEntry();
  ASSERT_EQ(PagesHelper_MarkParagraphEnds(&list, lines.data(), 2, &entry, 10.0), 1);
  EXPECT_TRUE(EndsParagraph(list, 4));
}

TEST(ZoneParagraphs, DotLineIsSkippedBetweenItsNeighbours) {
  CharacterList list;
  AddLine(list, 100, 100);
  list.characters.push_back(MakeCharacter('.', 100, 117, 103, 120, 1));  // spans less than half a unit
  AddLine(list, 100, 120);
  std::vector<LineFontFit> lines = Lines(list);
  OcrZoneEntry entry = MakeEntry();
  ASSERT_EQ(PagesHelper_MarkParagraphEnds(&list, lines.data(), 3, &entry, 10.0), 1);
  EXPECT_FALSE(EndsParagraph(list, 4));
  EXPECT_FALSE(EndsParagraph(list, 5));
  EXPECT_TRUE(EndsParagraph(list, 10));
}

TEST(ZoneParagraphs, SingleLineAndVerticalRunsWithoutLineEnds) {
  CharacterList single;
  AddLine(single, 0, 0, 3);
  std::vector<LineFontFit> lines = Lines(single);
  OcrZoneEntry entry = MakeEntry();
  ASSERT_EQ(PagesHelper_MarkParagraphEnds(&single, lines.data(), 1, &entry, 10.0), 1);
  EXPECT_TRUE(EndsParagraph(single, 2));

  // Vertical text: one record per character; the first column ends a line,
  // the three unmarked records after it keep only their first as a line.
  CharacterList vertical;
  for (int i = 0; i < 3; ++i)
    vertical.characters.push_back(MakeCharacter(0x4E00, 200, 10 + 12 * i, 210, 20 + 12 * i, i == 2 ? 1u : 2u));
  for (int i = 0; i < 3; ++i) vertical.characters.push_back(MakeCharacter(0x4E00, 180, 10 + 12 * i, 190, 20 + 12 * i));
  std::vector<LineFontFit> records;
  for (int i = 0; i < 6; ++i) {
    LineFontFit line;
    line.first = line.last = i;
    records.push_back(line);
  }
  OcrZoneEntry column = MakeEntry(2, 1, 29);
  ASSERT_EQ(PagesHelper_MarkParagraphEnds(&vertical, records.data(), 6, &column, 10.0), 1);
  // Old paragraph marks are cleared; the second column (a line of its own
  // made of its first record) sits 20 pixels across: no break, and it ends
  // the zone's last paragraph.
  EXPECT_FALSE(EndsParagraph(vertical, 0));
  EXPECT_FALSE(EndsParagraph(vertical, 2));
  EXPECT_TRUE(EndsParagraph(vertical, 3));
  EXPECT_FALSE(EndsParagraph(vertical, 5));
}

TEST(ZoneParagraphs, BadArguments) {
  CharacterList list;
  AddLine(list, 0, 0);
  OcrZoneEntry entry = MakeEntry();
  EXPECT_EQ(PagesHelper_MarkParagraphEnds(nullptr, nullptr, 0, &entry, 1), -13);
  EXPECT_EQ(PagesHelper_MarkParagraphEnds(&list, nullptr, 2, &entry, 1), -13);
  // A record pointing past the list is left out rather than read.
  LineFontFit wild;
  wild.first = 3;
  wild.last = 99;
  EXPECT_EQ(PagesHelper_MarkParagraphEnds(&list, &wild, 1, &entry, 1), 1);
  for (const auto& c : list.characters) EXPECT_FALSE(c.Positions & 2);
}
