// Underlines and strike-outs on hand-built zones of a 300-dpi page.
#include <gtest/gtest.h>

#include "OcrPage.h"
#include "OcrTestPage.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"

using namespace vkocr;

namespace {

// count characters 18 pixels wide every 20 from x = 100, 36 high at y = 100
// (baseline 129).
CharacterList Word(int count) {
  CharacterList list;
  for (int i = 0; i < count; ++i) list.characters.push_back(MakeCharacter('x', 100 + 20 * i, 100, 118 + 20 * i, 136));
  return list;
}

std::string Marks(const CharacterList& list, uint32_t bit) {
  std::string out;
  for (const auto& c : list.characters) out += (c.FontStyles & bit) ? '1' : '0';
  return out;
}

struct UnderlinePage {
  UnderlinePage() : page(1600, 1200) {}
  OcrPage* Page() { return page.page; }
  OcrTestPage page;
};

}  // namespace

TEST(ZoneUnderlines, LinesUnderWords) {
  UnderlinePage page;
  ASSERT_TRUE(PageImageInStep(page.Page()));
  const struct {
    OcrRect line;
    int shiftedBaseline;  // index of a character whose baseline is 20 lower, -1 none
    const char* marks;
  } cases[] = {
      {{100, 131, 198, 133}, -1, "111110"},    // close under the first five
      {{100, 131, 198, 133}, 2, "000000"},     // baselines too far apart
      {{100, 140, 400, 142}, -1, "000000"},    // a long rule well below: too little text over it
      {{100, 131, 400, 133}, -1, "111111"},    // the same rule close under the baseline
      {{100, 140, 198, 142}, -1, "111110"},    // below, but covered by the word
      {{100, 50, 198, 52}, -1, "000000"},      // wholly above the zone
      {{100, 173, 198, 175}, -1, "000000"},    // more than one height below it
  };
  for (const auto& k : cases) {
    CharacterList list = Word(6);
    if (k.shiftedBaseline >= 0) list.characters[static_cast<size_t>(k.shiftedBaseline)].Base += 20;
    ASSERT_EQ(PagesHelper_DetectUnderlineStrikeout(page.Page(), &list, true, true, nullptr, nullptr, 0, &k.line, 1),
              1);
    EXPECT_EQ(Marks(list, 4), k.marks) << k.line.left << "," << k.line.top << "," << k.line.right;
    EXPECT_EQ(Marks(list, 0x100), "000000");
  }
}

TEST(ZoneUnderlines, StrikeLineThroughTheMiddle) {
  UnderlinePage page;
  CharacterList list;
  list.characters.push_back(MakeCharacter('a', 100, 100, 118, 136));
  list.characters.push_back(MakeCharacter('.', 119, 130, 121, 136));  // below the line, between two it crosses
  list.characters.push_back(MakeCharacter('b', 122, 100, 140, 136));
  list.characters.push_back(MakeCharacter('c', 142, 100, 160, 136));
  list.characters.push_back(MakeCharacter('d', 162, 100, 180, 136));
  const OcrRect lines[] = {{100, 117, 150, 119}, {100, 131, 180, 133}};
  const int32_t kinds[] = {1, 1};
  ASSERT_EQ(PagesHelper_DetectUnderlineStrikeout(page.Page(), &list, false, true, lines, kinds, 1, nullptr, 0), 1);
  EXPECT_EQ(Marks(list, 0x100), "11110");
  EXPECT_EQ(Marks(list, 4), "00000");
  // A line of kind 1 never underlines; underline alone leaves strike lines be.
  CharacterList other = Word(3);
  ASSERT_EQ(PagesHelper_DetectUnderlineStrikeout(page.Page(), &other, true, false, lines + 1, kinds, 1, nullptr, 0),
            1);
  EXPECT_EQ(Marks(other, 4), "000");
}

TEST(ZoneUnderlines, NothingWithoutPageImageOrRequest) {
  UnderlinePage page;
  const OcrRect line = {100, 131, 198, 133};
  CharacterList list = Word(3);
  EXPECT_EQ(PagesHelper_DetectUnderlineStrikeout(nullptr, &list, true, true, nullptr, nullptr, 0, &line, 1), 1);
  EXPECT_EQ(PagesHelper_DetectUnderlineStrikeout(page.Page(), &list, false, false, nullptr, nullptr, 0, &line, 1), 1);
  EXPECT_EQ(Marks(list, 4), "000");
  CharacterList empty;
  EXPECT_EQ(PagesHelper_DetectUnderlineStrikeout(page.Page(), &empty, true, true, nullptr, nullptr, 0, &line, 1), 1);
}
