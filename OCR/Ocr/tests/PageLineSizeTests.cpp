// Page-wide harmony of line font sizes on hand-built pages.
#include <gtest/gtest.h>

#include <vector>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "OcrZoneCollection.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"

using namespace vkocr;

namespace {

// Holds a real page beside hand-made recognition results. Zone n on the page and lists[n] describe
// the same zone, because AddZone grows both together.
struct LinePage {
  LinePage() { lists.reserve(8); }  // zones handed out stay where they are
  OcrTestPage test{1600, 1200};
  std::vector<CharacterList> lists;
  std::vector<OcrZoneCharactersRecord> records;
  OcrPageCharactersRecord page{16, nullptr, 0};

  // The returned reference stays valid only while the reserved capacity of eight lasts; a ninth
  // zone could move the lists and leave earlier references dangling.
  CharacterList& AddZone(bool markedBoxes = false) {
    OcrZoneRecord zone = MakeZone(10, 10, 1500, 1100);
    EXPECT_EQ(V_OcrPage_AddZoneA(test.page, &zone), 1);
    test.page->Zones()->Entry(static_cast<int32_t>(lists.size()))->markedBoxes = markedBoxes ? 1 : 0;
    lists.emplace_back();
    return lists.back();
  }
  // Rebuilds the records from the lists, so call it after the last character is added. The result
  // points into this object, and the next call overwrites it.
  OcrPageCharactersRecord* Results() {
    records.clear();
    for (auto& l : lists) records.push_back(*&l);
    page.Zones = records.data();
    page.Count = static_cast<uint32_t>(records.size());
    return &page;
  }
};

// Words of "Abb" (a 32-pixel capital, 20-pixel small letters) from x on one line.
void AddLine(CharacterList& list, int32_t x, int32_t top, int words, float size) {
  // Letters start 22 pixels apart and are 20 wide, leaving gaps of 2 within a word and 22 between
  // words: from x = 100, the second word starts at 186. All letters share the bottom edge top +
  // 32.
  for (int w = 0; w < words; ++w) {
    for (int i = 0; i < 3; ++i, x += 22) {
      const int32_t height = i == 0 ? 32 : 20;
      list.characters.push_back(MakeCharacter(i == 0 ? 'A' : 'b', x, top + 32 - height, x + 20, top + 32,
                                              i == 2 ? 4u : 0u, 0x20, size));
    }
    x += 20;
  }
  // Adds the line-end bit to the word-end bit, giving 5. At least one word is needed, since back()
  // on an empty list is undefined.
  list.characters.back().Positions |= 1;
}

}  // namespace

TEST(PageLineSizes, ClustersOfOneLine) {
  LinePage p;
  CharacterList& zone = p.AddZone();
  const float sizes[] = {10, 10, 12, 30};
  for (int i = 0; i < 4; ++i) zone.characters.push_back(MakeCharacter('a', 100 + 30 * i, 100, 120 + 30 * i, 130, 0, 0x20, sizes[i]));
  zone.characters.back().Positions = 1;
  PageLineRecord* lines = nullptr;
  int32_t count = 0;
  ASSERT_EQ(OcrPage_HarmonizeLineFontSizes(p.test.page, p.Results(), &lines, &count), 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(lines[0].clusters, 2);
  // The plain mean of 10, 10 and 12 would be about 10.67, but 11 is expected. The 30 stays a
  // cluster of its own, and the line takes the size of the larger one.
  EXPECT_EQ(lines[0].clusterSize[0], 11.0);
  EXPECT_EQ(lines[0].clusterCount[0], 3);
  EXPECT_EQ(lines[0].clusterSize[1], 30.0);
  EXPECT_EQ(lines[0].fontSize, 11.0);
  OcrPage_FreeLineRecords(lines);
  const float want[] = {11, 11, 11, 30};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(zone.characters[static_cast<size_t>(i)].FontSize, want[i]) << i;
}

TEST(PageLineSizes, ALoneLineTakesItsParagraphsSize) {
  LinePage p;
  CharacterList& zone = p.AddZone();
  AddLine(zone, 100, 100, 3, 10);
  AddLine(zone, 100, 140, 3, 10);
  AddLine(zone, 100, 180, 3, 11);
  ASSERT_EQ(OcrPage_HarmonizeLineFontSizes(p.test.page, p.Results(), nullptr, nullptr), 1);
  for (const auto& c : zone.characters) EXPECT_EQ(c.FontSize, 10.0f);
}

TEST(PageLineSizes, ALabelBesideBodyTextTakesItsSizeWhenClose) {
  // Against body text of 12, a label of 11 is drawn up to 12, while one of 8 is too far off and
  // keeps its size.
  const struct {
    float label;
    float want;
  } cases[] = {{11, 12}, {8, 8}};
  for (const auto& k : cases) {
    LinePage p;
    CharacterList& body = p.AddZone();
    for (int line = 0; line < 3; ++line) AddLine(body, 300, 100 + 40 * line, 3, 12);
    CharacterList& label = p.AddZone();
    // The label ends at x = 198, well left of the body at 300, and its height range 110 to 134
    // overlaps the first body line's 100 to 132.
    for (int i = 0; i < 3; ++i)
      label.characters.push_back(MakeCharacter("Tot"[i], 140 + 20 * i, 110, 158 + 20 * i, 134, 0, 0x20, k.label));
    label.characters.back().Positions = 5;
    ASSERT_EQ(OcrPage_HarmonizeLineFontSizes(p.test.page, p.Results(), nullptr, nullptr), 1);
    for (const auto& c : label.characters) EXPECT_EQ(c.FontSize, k.want) << k.label;
    for (const auto& c : body.characters) EXPECT_EQ(c.FontSize, 12.0f);
  }
}

TEST(PageLineSizes, MarkedBoxesTakeTheNearestTextsFont) {
  {
    LinePage p;
    CharacterList& only = p.AddZone(true);
    only.characters.push_back(MakeCharacter('X', 100, 100, 120, 120, 1, 0, 5));
    // A non-null pointer and a count of 7 go in to prove that both outputs are reset even when no
    // line is found. The pointer is never followed.
    PageLineRecord* lines = reinterpret_cast<PageLineRecord*>(&p);
    int32_t count = 7;
    ASSERT_EQ(OcrPage_HarmonizeLineFontSizes(p.test.page, p.Results(), &lines, &count), 1);
    EXPECT_EQ(lines, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(only.characters[0].FontSize, 5.0f);  // no lines: nothing changes
  }
  LinePage p;
  CharacterList& text = p.AddZone();
  AddLine(text, 100, 100, 2, 14);
  // Only the first letter is coloured. It is the one nearest the box, which ends 20 pixels to its
  // left, so the box must pick up this colour.
  text.characters[0].Color = 0x0000FF;
  CharacterList& boxes = p.AddZone(true);
  boxes.characters.push_back(MakeCharacter('X', 60, 100, 80, 120, 1, 0, 5));
  ASSERT_EQ(OcrPage_HarmonizeLineFontSizes(p.test.page, p.Results(), nullptr, nullptr), 1);
  EXPECT_EQ(boxes.characters[0].FontSize, 14.0f);
  EXPECT_EQ(boxes.characters[0].FontStyles, 0x20u);
  EXPECT_EQ(boxes.characters[0].Color, 0x0000FFu);
}
