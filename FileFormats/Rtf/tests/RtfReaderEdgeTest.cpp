// Edge cases of the property readers and destinations, as tables of cases.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace rtf_reader_edge_test {
using rtf_test::Parse;
using rtf_test::Parsed;

const RtfParaProps& FirstParagraphProps(const Parsed& parsed) { return parsed.document->body->items[0].paragraph->props; }

TEST(RtfParagraphBorders, BoxGivesEverySideTheBorderWordsThatFollow) {
  struct Case {
    const char* words;
    int32_t present, style, width;
  } cases[] = {
      {"\\box\\brdrs\\brdrw15", 1, 0, 15},
      {"\\box\\brdrdb\\brdrw30\\brsp20", 1, 3, 30},
      {"\\box", 1, 0, 0},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(std::string("{\\rtf1\\pard") + c.words + " boxed\\par}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.words;
    const RtfParaProps& p = FirstParagraphProps(parsed);
    for (const RtfBorder* side : {&p.borderTop, &p.borderBottom, &p.borderLeft, &p.borderRight}) {
      EXPECT_EQ(side->present, c.present) << c.words;
      EXPECT_EQ(side->style, c.style) << c.words;
      EXPECT_EQ(side->width, c.width) << c.words;
    }
  }
  // A side word after \box takes the words that follow for itself alone.
  Parsed mixed = Parse("{\\rtf1\\pard\\box\\brdrs\\brdrw10\\brdrb\\brdrdb\\brdrw40 x\\par}");
  const RtfParaProps& m = FirstParagraphProps(mixed);
  EXPECT_EQ(m.borderTop.width, 10);
  EXPECT_EQ(m.borderBottom.width, 40);
  EXPECT_EQ(m.borderBottom.style, 3);
  // The target ends with its group.
  Parsed grouped = Parse("{\\rtf1\\pard{\\box}\\brdrw20 x\\par}");
  EXPECT_EQ(FirstParagraphProps(grouped).borderTop.width, 0);
}

}  // namespace rtf_reader_edge_test
