// Horizontal-rule pictures: as wide as the line (or their own width where
// it fits), as high as "dxHeightHR", on a line of their own, and drawn as a
// grey bar since their picture is a metafile.
#include <gtest/gtest.h>

#include <string>

#include "RtfDrawing.h"
#include "RtfLayout.h"
#include "RtfPageLoads.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;

// A rule as Word writes one: its picture a small metafile.
std::string Rule(const std::string& extra) {
  return "{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}{\\sp{\\sn fStandardHR}{\\sv 1}}"
         "{\\sp{\\sn dxHeightHR}{\\sv 30}}" +
         extra + "}\\wmetafile8\\picw10\\pich10\\picwgoal20\\pichgoal20 010009000003}";
}

// Letter paper, one-inch margins: lines 975 pixels wide at 150 per inch.
std::string Document(const std::string& body) {
  return "{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 before\\par " + body +
         "\\par after\\par}";
}

const RtfRun* ObjectRun(const RtfParagraph* paragraph) {
  for (int32_t i = 0; i < paragraph->runCount; ++i)
    if (paragraph->runs[i].kind == kRtfRunObject) return &paragraph->runs[i];
  return nullptr;
}

struct RuleCase {
  const char* name;
  std::string body;
  double width;
  int32_t lines;
};

TEST(RtfHorizontalRule, TakesTheLineOrItsOwnWidth) {
  const RuleCase cases[] = {
      {"FullWidth", Rule(""), 975, 1},
      {"OwnWidth", Rule("{\\sp{\\sn dxWidthHR}{\\sv 2880}}"), 300, 1},
      {"OwnWidthCapped", Rule("{\\sp{\\sn dxWidthHR}{\\sv 20000}}"), 975, 1},
      {"AfterTextOnANewLine", "words " + Rule(""), 975, 2},
      {"IndentedParagraph", "\\li1440 " + Rule(""), 825, 1},
  };
  for (const RuleCase& c : cases) {
    Parsed parsed = Parse(Document(c.body));
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.name;
    ASSERT_GE(parsed.document->body->itemCount, 2) << c.name;
    const RtfParagraph* paragraph = parsed.document->body->items[1].paragraph;
    ASSERT_NE(paragraph, nullptr) << c.name;
    const RtfRun* run = ObjectRun(paragraph);
    ASSERT_NE(run, nullptr) << c.name;
    EXPECT_NEAR(run->layoutWidth, c.width, 0.01) << c.name;
    const auto* layout = static_cast<const RtfParaLayout*>(paragraph->layout);
    EXPECT_EQ(layout->lineCount, c.lines) << c.name;
    // 30 twips high: 3.125 pixels stand on the baseline.
    EXPECT_NEAR(layout->lastLine->objectHeight, 3.125 + layout->lastLine->descent, 0.01) << c.name;
  }
}

TEST(RtfHorizontalRule, OnlyBothFlagsMakeARule) {
  RtfPicture picture{};
  double width = 0, height = 0;
  EXPECT_FALSE(RtfDrawing_HorizontalRule(nullptr, 150, &width, &height));
  EXPECT_FALSE(RtfDrawing_HorizontalRule(&picture, 150, &width, &height));
  Parsed parsed = Parse(Document(
      "{\\pict{\\*\\picprop{\\sp{\\sn fHorizRule}{\\sv 1}}}\\pngblip\\picw1\\pich1\\picwgoal20\\pichgoal20 00}"));
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfRun* run = ObjectRun(parsed.document->body->items[1].paragraph);
  ASSERT_NE(run, nullptr);
  const auto* object = static_cast<const RtfDrawingObject*>(run->object);
  ASSERT_NE(object, nullptr);
  EXPECT_FALSE(RtfDrawing_HorizontalRule(object->picture, 150, &width, &height));
}

TEST(RtfHorizontalRule, DrawnAsAGreyBarAcrossTheLine) {
  rtf_test::MemoryFile file(Document(Rule("")));
  rtf_test::LoadCall call(file, 1, 96);
  ASSERT_EQ(call.Run(), VK_SUCCESS);
  const rtf_test::Rows& rows = call.rows;
  int grey = 0, rowsWithGrey = 0;
  for (size_t y = 0; y < rows.rows.size(); ++y) {
    int inRow = 0;
    for (int x = 0; x < rows.width; ++x) {
      const uint8_t* p = &rows.rows[y][static_cast<size_t>(x * rows.bytesPerPixel)];
      inRow += p[0] > 140 && p[0] < 180 && p[1] > 140 && p[1] < 180 && p[2] > 140 && p[2] < 180;
    }
    grey += inRow;
    rowsWithGrey += inRow > 500;
  }
  // 6.5 inches at 96 per inch: 624 pixels, one to three rows high.
  EXPECT_GE(rowsWithGrey, 1);
  EXPECT_LE(rowsWithGrey, 3);
  EXPECT_GE(grey, 600);
}

}  // namespace
