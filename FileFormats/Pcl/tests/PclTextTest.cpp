// Edge cases of the text path and the command handlers, by the PCL rules.
#include <gtest/gtest.h>

#include "PclTestSupport.h"
#include "vkstatus.h"

using namespace pcl_test;

namespace {

// ESC E resets the printer and ESC &l2A selects Letter paper, so each job starts from the same
// state.
const std::string kJob = kE + "E" + kE + "&l2A";

struct Expected {
  std::string text;
  double x, y;
  int32_t escapement;
};

}  // namespace

TEST(PclText, EdgeCases) {
  struct Case {
    std::string name, bytes;
    std::vector<Expected> texts;
  };
  // Worked positions: at 10 characters per inch a cell is 30 dots, so B after A and two spaces
  // lands at 75 + 3 * 30 = 165. A direction of -90 is 270 degrees, kept as 2700 tenths, and moves
  // the next character 30 dots down, from 187.5 to 217.5. Literals are split after \x0f and \x80
  // because the letters that follow are hex digits.
  const std::vector<Case> cases = {
      {"SI with the primary font active keeps one run", kJob + "AB\x0f" "CD", {{"ABCD", 75, 187.5, 0}}},
      {"-90 is a direction, 45 is not",
       kJob + kE + "&a-90PA" + kE + "&a45PB",
       {{"A", 75, 187.5, 2700}, {"B", 75, 217.5, 2700}}},
      {"a pitch after a double-quote group", kJob + kE + "(s10\"0HA  B", {{"A", 75, 187.5, 0}, {"B", 165, 187.5, 0}}},
      {"spaces only move the cursor", kJob + "   \r\n" + kE + "&a0R   X", {{"X", 165, 187.5, 0}}},
      {"text right of the page is not drawn", kJob + kE + "&a200CA" + kE + "&a0CB", {{"B", 75, 187.5, 0}}},
      {"Wingdings bytes are not translated, 0xFF is dropped", kJob + kE + "(s2730T\xe9\xff", {{"\xe9", 75, 187.5, 0}}},
      {"8U bytes that map to nothing are dropped", kJob + kE + "(8UA\x80" "B", {{"AB", 75, 187.5, 0}}},
      {"rows are absolute even when signed", kJob + kE + "&a3R" + kE + "&a+2RA", {{"A", 75, 150 + 2.75 * 50, 0}}},
      {"eight lines per inch: the next line 37.5 dots down", kJob + kE + "&l8DA\r\nB", {{"A", 75, 187.5, 0}, {"B", 75, 225, 0}}},
  };
  for (const Case& c : cases) {
    const Interpreted got = InterpretPage(c.bytes);
    ASSERT_EQ(got.status, VK_SUCCESS) << c.name;
    // Must stop the test on a mismatch, because the loop below indexes both lists by the expected
    // count.
    ASSERT_EQ(got.texts.size(), c.texts.size()) << c.name;
    for (size_t i = 0; i < c.texts.size(); ++i) {
      EXPECT_EQ(got.texts[i].text, c.texts[i].text) << c.name;
      EXPECT_NEAR(got.texts[i].x, c.texts[i].x, 0.5) << c.name;
      EXPECT_NEAR(got.texts[i].y, c.texts[i].y, 0.5) << c.name;
      EXPECT_EQ(got.texts[i].escapement, c.texts[i].escapement) << c.name;
    }
  }
}

TEST(PclText, PageSizeOnAMarkedPageEndsItFirst) {
  // The A after 26 ends the paper size command, so only the B is text, and it falls on the second
  // page.
  const std::string job = kJob + "A" + kE + "&l26AB";
  const PageList pages = Pages(job);
  ASSERT_EQ(pages.size(), 2u);
  const Interpreted second = InterpretPage(job, 2);
  ASSERT_EQ(second.texts.size(), 1u);
  EXPECT_EQ(second.texts[0].text, "B");
  // A4 is 210 mm wide: 210 / 25.4 * 300 is 2480.3, held as 2480 whole dots.
  EXPECT_EQ(second.pageWidth, 2480);
  // A4 in portrait: the left boundary is 71.
  EXPECT_NEAR(second.texts[0].x, 71, 0.01);
  EXPECT_EQ(InterpretPage(job, 1).texts.at(0).text, "A");
}

TEST(PclText, FaceAndHeightOfTheSelection) {
  struct Case {
    std::string select, face;
    int32_t height;
  } cases[] = {{"(s4101T", "CG Times", 41},          {"(s4148T", "Univers", 41},
               {"(s12345T", "Courier New", 41},      {"(s1p24v5T", "Times New Roman", 100},
               {"(s0p10h3T", "Courier New", 50},     {"(s1p24v302T", "Symbol", 100}};
  // Heights are in dots at 300 per inch, so 24 points give 24 * 300 / 72 = 100.
  for (const Case& c : cases) {
    const Interpreted got = InterpretPage(kJob + kE + c.select + "Q");
    ASSERT_EQ(got.texts.size(), 1u) << c.select;
    EXPECT_EQ(got.texts[0].face, c.face) << c.select;
    EXPECT_EQ(got.texts[0].height, c.height) << c.select;
  }
}

TEST(PclText, PageRecordsKeepKnownSymbolSetsAndTheFollowingHmi) {
  // ESC ( 7 J has no table: page 2 starts with 10U.
  const std::string job = kJob + kE + "(10UA" + kE + "(7J\x0c" + kE + "(s4148TB\x0c" "C";
  const PageList pages = Pages(job);
  ASSERT_EQ(pages.size(), 3u);
  // A symbol set is numbered as 32 times its number plus its letter's code less 64: 10U is 10 * 32
  // + 21 = 341. The list counts from 0, so this is page 2, which begins after the 7J command.
  EXPECT_EQ(pages[1].primary.symbolSet, 341);
  EXPECT_EQ(pages[1].hmiFollowsFont, 0);
  // A typeface change leaves the HMI to the font, on the next page too.
  EXPECT_EQ(pages[2].hmiFollowsFont, 1);
}
