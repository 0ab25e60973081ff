// Typesetting details that decide where lines and pages break: pair
// kerning, advances rounded to the layout unit, the font's own line
// metrics, scaled letters with unscaled spaces, and multiple line spacing
// hanging past the page end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "RtfLayout.h"
#include "RtfTestSupport.h"
#include "RtfText.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;

bool HaveFont(const char* family) {
  const std::string command = std::string("fc-list : family | grep -qx '") + family + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// One paragraph in one font on letter paper with one-inch margins (a body
// 6.5 in wide, 975 pixels at the layout's 150 per inch).
std::string OneParagraph(const char* face, const std::string& props, const std::string& text) {
  return std::string("{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil ") + face +
         ";}}\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440 \\pard\\plain\\f0" + props +
         " " + text + "\\par}";
}

const RtfParaLayout* FirstLayout(const RtfDocument* d) {
  return static_cast<const RtfParaLayout*>(d->body->items[0].paragraph->layout);
}

struct KerningCase {
  int16_t kerning, fontSize;
  bool on;
};

TEST(RtfKerning, AppliesFromTheRunsKerningSizeUp) {
  const KerningCase cases[] = {{0, 24, false}, {1, 24, true}, {24, 24, true}, {30, 24, false}, {-2, 24, false}};
  for (const KerningCase& c : cases) {
    RtfCharProps props;
    RtfCharProps_Reset(&props);
    props.kerning = c.kerning;
    props.fontSize = c.fontSize;
    EXPECT_EQ(RtfText_KerningOn(&props), c.on) << c.kerning << " at " << c.fontSize;
  }
  EXPECT_FALSE(RtfText_KerningOn(nullptr));
}

// A line LibreOffice fits in 6.5 in only with the font's kerning pairs: its
// plain advances sum to 468.45 pt, kerned to 467.13 pt.
const char kKernedLine[] =
    "oscar amber. Kilo harbor echo oscar foxtrot nectar delta kettle pepper zephyr. Sierra jasper ember";

TEST(RtfKerning, KernedLineFitsWhereThePlainOneWraps) {
  if (!HaveFont("Liberation Serif")) GTEST_SKIP() << "Liberation Serif is not installed";
  Parsed kerned = Parse(OneParagraph("Liberation Serif", "\\fs24\\kerning1", kKernedLine));
  Parsed plain = Parse(OneParagraph("Liberation Serif", "\\fs24\\kerning0", kKernedLine));
  ASSERT_EQ(kerned.status, VK_SUCCESS);
  ASSERT_EQ(plain.status, VK_SUCCESS);
  EXPECT_EQ(FirstLayout(kerned.document)->lineCount, 1);
  EXPECT_EQ(FirstLayout(plain.document)->lineCount, 2);
}

TEST(RtfKerning, PairsTightenAndThreadsAgree) {
  if (!HaveFont("Liberation Serif")) GTEST_SKIP() << "Liberation Serif is not installed";
  Parsed parsed = Parse(OneParagraph("Liberation Serif", "\\fs24\\kerning1", "AVAVAV"));
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  RtfCharProps props;
  RtfCharProps_Reset(&props);
  props.fontSize = 24;
  props.font = 0;
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, parsed.document, &props, 150);
  vkdrw::Engine* engine = parsed.document->layout->engine;
  DrawTextSize plain{}, kerned{};
  ASSERT_EQ(RtfText_MeasureRunAt(nullptr, engine, "AVAVAV", 6, &desc, 150, false, &plain), VK_SUCCESS);
  ASSERT_EQ(RtfText_MeasureRunAt(nullptr, engine, "AVAVAV", 6, &desc, 150, true, &kerned), VK_SUCCESS);
  EXPECT_LT(kerned.width, plain.width - 5);  // five pairs, each tighter
  // Pages drawn on many threads measure the same widths.
  std::vector<double> widths(8, 0);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < widths.size(); ++t)
    threads.emplace_back([&, t] {
      DrawTextSize size{};
      RtfText_MeasureRunAt(nullptr, engine, "AVAVAV", 6, &desc, 150, true, &size);
      widths[t] = size.width;
    });
  for (std::thread& t : threads) t.join();
  for (double w : widths) EXPECT_DOUBLE_EQ(w, kerned.width);
}

TEST(RtfAdvances, RoundedToTheLayoutUnit) {
  // A sixth of a twip at 150 per inch: 150 / 8640 pixel.
  const double unit = 150.0 / 8640.0;
  EXPECT_DOUBLE_EQ(RtfText_RoundAdvance(100 * unit + 0.4 * unit, 150), 100 * unit);
  EXPECT_DOUBLE_EQ(RtfText_RoundAdvance(100 * unit + 0.6 * unit, 150), 101 * unit);
  EXPECT_DOUBLE_EQ(RtfText_RoundAdvance(12.3456, 0), 12.3456);
}

TEST(RtfAdvances, SeventyEightMonospacedLettersFillTheLine) {
  if (!HaveFont("Liberation Mono")) GTEST_SKIP() << "Liberation Mono is not installed";
  // Each advance is 6.0009 pt at 10 pt: 78 of them fill 6.5 in once rounded.
  std::string text;
  while (text.size() < 78) text += text.size() % 8 == 7 ? ' ' : 'x';
  text.back() = 'x';
  Parsed fits = Parse(OneParagraph("Liberation Mono", "\\fs20", text));
  Parsed spills = Parse(OneParagraph("Liberation Mono", "\\fs20", text + "x"));
  ASSERT_EQ(fits.status, VK_SUCCESS);
  ASSERT_EQ(spills.status, VK_SUCCESS);
  EXPECT_EQ(FirstLayout(fits.document)->lineCount, 1);
  EXPECT_EQ(FirstLayout(spills.document)->lineCount, 2);
}

TEST(RtfLineMetrics, FontTablesGiveTheLineHeight) {
  if (!HaveFont("Caladea")) GTEST_SKIP() << "Caladea is not installed";
  // Caladea's horizontal header: 0.9 + 0.25 em, where its Windows values
  // (1.05 + 0.25) would give 1.3 em.
  Parsed parsed = Parse(OneParagraph("Caladea", "\\fs16", "Caladea at eight points"));
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfLine* line = FirstLayout(parsed.document)->firstLine;
  ASSERT_NE(line, nullptr);
  const double em = 8 * 150 / 72.0;
  EXPECT_NEAR(line->height, 1.15 * em, 0.01);
  EXPECT_NEAR(line->ascent, 0.9 * em, 0.01);
  EXPECT_NEAR(line->descent, 0.25 * em, 0.01);
}

TEST(RtfLineMetrics, SmallCapitalsKeepTheFullLineHeight) {
  Parsed plain = Parse("{\\rtf1 plain words\\par}");
  Parsed small = Parse("{\\rtf1 \\scaps small capitals\\par}");
  ASSERT_EQ(plain.status, VK_SUCCESS);
  ASSERT_EQ(small.status, VK_SUCCESS);
  EXPECT_DOUBLE_EQ(FirstLayout(small.document)->firstLine->height, FirstLayout(plain.document)->firstLine->height);
}

TEST(RtfScaledText, LettersScaleAndSpacesKeepTheirWidth) {
  auto width = [](const std::string& body) {
    Parsed parsed = Parse("{\\rtf1 \\kerning0 " + body + "\\par}");
    EXPECT_EQ(parsed.status, VK_SUCCESS);
    return FirstLayout(parsed.document)->firstLine->widthWithSpaces;
  };
  const double spaced = width("mm mm mm");
  const double letters = width("mmmmmm");
  const double space = (spaced - letters) / 2;
  ASSERT_GT(space, 3);
  // Twice the letters, the two inner spaces as they were (each word's
  // width is cut to whole pixels).
  EXPECT_NEAR(width("\\charscalex200 mm mm mm"), 2 * letters + 2 * space, 3);
  EXPECT_NEAR(width("\\charscalex50 mm mm mm"), letters / 2 + 2 * space, 3);
}

// Lines of 12-point text at 150 % (43.125 pixels, 14.375 of them added
// below the text) on a body of 1331.875 pixels: 30 whole lines take 1293.75,
// a 31st fits when its added room hangs past the body's end.
TEST(RtfMultipleSpacing, LastLinesAddedRoomHangsPastThePageEnd) {
  std::string words;
  for (int i = 0; i < 600; ++i) words += "word ";
  auto firstPageLines = [&](const char* spacing) {
    Parsed parsed = Parse(std::string("{\\rtf1\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1614 "
                                      "\\pard\\nowidctlpar") +
                          spacing + " " + words + "\\par}");
    EXPECT_EQ(parsed.status, VK_SUCCESS);
    const RtfPage& page = parsed.document->layout->pages[0];
    EXPECT_TRUE(page.end.hasParaSplit);
    return page.end.paraSplit.lastLine + 1;
  };
  Parsed probe = Parse("{\\rtf1 \\pard\\sl360\\slmult1 probe\\par}");
  ASSERT_EQ(probe.status, VK_SUCCESS);
  const RtfLine* line = FirstLayout(probe.document)->firstLine;
  ASSERT_NEAR(line->height, 43.125, 0.2) << "the default face's line height changed";
  EXPECT_EQ(firstPageLines("\\sl360\\slmult1"), 31);
  // Exact lines of the same height have nothing that may hang.
  EXPECT_EQ(firstPageLines("\\sl-414"), 30);
}

}  // namespace
