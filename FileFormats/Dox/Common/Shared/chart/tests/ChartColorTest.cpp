/*
 * Checks how DrawingML colour elements become packed 32-bit values, and the HSL and tint
 * arithmetic behind them. Small XML snippets are parsed with pugixml, handed to the Chart_ readers
 * with or without a theme scheme, and compared with exact values. Apart from Chart_ReadArgbHex,
 * which keeps the order of the text, the results hold alpha in the top byte, then blue, green and
 * red, with red lowest. Fills and line flags start from marker values, so a test can tell a field
 * that was written from one left alone.
 */
#include "ChartColor.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

// A theme colour scheme as Office writes it, with accent1 4F81BD.
const char kColorScheme[] =
    "<a:clrScheme xmlns:a='a' name='Office'>"
    "<a:dk1><a:sysClr val='windowText' lastClr='000000'/></a:dk1>"
    "<a:lt1><a:sysClr val='window' lastClr='FFFFFF'/></a:lt1>"
    "<a:dk2><a:srgbClr val='1F497D'/></a:dk2>"
    "<a:accent1><a:srgbClr val='4F81BD'/></a:accent1>"
    "<a:accent2><a:srgbClr val='C0504D'/></a:accent2>"
    "<a:accent3><a:srgbClr val='FF0000'/></a:accent3>"
    "</a:clrScheme>";

// Keeps the document alive for the nodes taken from it. A pugi::xml_node is just a handle into its
// document, so this object must outlive every node that root() gives out.
struct ChartColorXml {
  pugi::xml_document doc;
  explicit ChartColorXml(const std::string& text) {
    // A constructor cannot use ASSERT_TRUE, which returns from the function, so bad XML is
    // reported here and the test goes on.
    EXPECT_TRUE(doc.load_string(text.c_str())) << text;
  }
  pugi::xml_node root() const { return doc.first_child(); }
};

// Reads one colour element inside a solidFill and returns the packed colour. The fill starts with
// kind 1 and a recognisable colour: kind must become 0 in each case, even when no colour is found,
// while the start colour shows through if nothing overwrote it.
uint32_t ReadChoiceColour(const std::string& choice, bool withTheme = true, uint32_t start = 0x12345678) {
  ChartColorXml scheme(kColorScheme);
  ChartColorXml fillXml("<a:solidFill>" + choice + "</a:solidFill>");
  ChartFill fill{1, start, {}};
  // An empty node stands for a missing theme.
  Chart_ReadColorChoice(withTheme ? scheme.root() : pugi::xml_node(), fillXml.root(), &fill);
  EXPECT_EQ(fill.kind, 0);
  return fill.colour;
}

TEST(ChartColor, ArgbHexTexts) {
  // Eight digits keep their own alpha and six get FF. "12G456" yields just 0x12, made opaque.
  const struct {
    const char* text;
    uint32_t expected;
  } cases[] = {
      {"80FF0000", 0x80FF0000u}, {"FF0000", 0xFFFF0000u}, {"", 0xFF000000u},
      {"4f81bd", 0xFF4F81BDu},   {"12G456", 0xFF000012u},  // reading stops at the G
      {"FFFFFFFFFFFFFFFFFFFF", 0xFFFFFFFFu},              // long text: low bits, no overflow
  };
  for (const auto& c : cases) {
    ChartColorXml xml(std::string("<x val='") + c.text + "'/>");
    EXPECT_EQ(Chart_ReadArgbHex(xml.root().attribute("val")), c.expected) << c.text;
  }
  ChartColorXml none("<x/>");
  // A missing attribute gives 0, fully transparent, unlike an empty one, which gives opaque black.
  EXPECT_EQ(Chart_ReadArgbHex(none.root().attribute("val")), 0u);
}

TEST(ChartColor, ColorChoices) {
  // Red moves to the low byte, so 4F81BD is expected as BD814F. Amounts are in thousandths of a
  // percent and results are cut, not rounded: alpha 50000 is 0.5 * 255 = 127.5, hence 7F. bg1
  // resolves to the scheme's lt1 and tx2 to its dk2. lumMod scales the HSL lightness: accent3 is
  // red with lightness 0.5, and half of that leaves 0.25, so the red channel becomes 0.5 * 255,
  // again 7F.
  const struct {
    const char* choice;
    uint32_t expected;
  } cases[] = {
      {"<a:srgbClr val='4F81BD'/>", 0xFFBD814Fu},
      {"<a:srgbClr val='4F81BD'><a:alpha val='50000'/></a:srgbClr>", 0x7FBD814Fu},
      {"<a:srgbClr val='804F81BD'/>", 0xFFBD814Fu},  // the text's alpha is not used here
      {"<a:scrgbClr r='100000' g='0' b='50000'/>", 0xFF7F00FFu},
      {"<a:scrgbClr r='-5' g='999999999' b='100000'/>", 0xFFFFFF00u},  // clamped
      {"<a:hslClr hue='0' sat='100000' lum='50000'/>", 0xFF0000FFu},
      {"<a:hslClr hue='21600000' sat='100000' lum='50000'/>", 0xFF0000FFu},  // 360 degrees is red
      {"<a:hslClr hue='7200000' sat='100000' lum='50000'/>", 0xFF00FF00u},
      {"<a:sysClr val='windowText' lastClr='0000FF'/>", 0xFFFF0000u},
      {"<a:schemeClr val='bg1'/>", 0xFFFFFFFFu},
      {"<a:schemeClr val='tx2'/>", 0xFF7D491Fu},
      {"<a:schemeClr val='accent1'/>", 0xFFBD814Fu},
      {"<a:schemeClr val='accent1'><a:lumMod val='75000'/></a:schemeClr>", 0xFF926036u},
      {"<a:schemeClr val='accent1'><a:lumMod val='75%'/></a:schemeClr>", 0xFF926036u},
      {"<a:schemeClr val='accent1'><a:alpha val='40000'/></a:schemeClr>", 0x66BD814Fu},
      {"<a:schemeClr val='accent9'/>", 0xFF000000u},
      {"<a:schemeClr val='accent1accent1accent1accent1accent1accent1accent1accent1'/>", 0xFF000000u},
      {"<a:schemeClr val='accent3'><a:lumMod val='50000'/></a:schemeClr>", 0xFF00007Fu},  // red stays red
      {"<a:schemeClr val='accent1'><a:lumMod val='1000000000'/></a:schemeClr>", 0xFFFFFFFFu},
      {"<a:schemeClr val='accent1'><a:lumMod val='-1000000000'/></a:schemeClr>", 0xFF000000u},
      {"<a:schemeClr val='accent1'><a:alpha val='1000000000'/></a:schemeClr>", 0xFFBD814Fu},
      {"<a:schemeClr val='accent1'><a:alpha val='-100000'/></a:schemeClr>", 0x00BD814Fu},
      {"<a:prstClr val='1'/>", 0xFF000000u},
      {"<a:prstClr val='red'/>", 0x00000000u},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadChoiceColour(c.choice), c.expected) << c.choice;
  // A choice without a colour element keeps the colour it had.
  EXPECT_EQ(ReadChoiceColour("<a:other/>"), 0x12345678u);
  // Without a theme every scheme colour is opaque black.
  EXPECT_EQ(ReadChoiceColour("<a:schemeClr val='bg1'/>", false), 0xFF000000u);
}

TEST(ChartColor, ShadeKeepsThatShareOfTheColour) {
  // Full shade is the colour itself, none is black, and in between each
  // channel darkens in proportion in linear light, keeping the hue.
  EXPECT_EQ(ReadChoiceColour("<a:schemeClr val='accent1'><a:shade val='100000'/></a:schemeClr>"), 0xFFBD814Fu);
  EXPECT_EQ(ReadChoiceColour("<a:schemeClr val='accent1'><a:shade val='0'/></a:schemeClr>"), 0xFF000000u);
  // Halving the stored value 189 directly would give about 94. In linear light 189 is about 0.509,
  // half of it is 0.254, and that converts back to 138.
  const uint32_t shaded = ReadChoiceColour("<a:schemeClr val='accent1'><a:shade val='50000'/></a:schemeClr>");
  const int r = shaded & 0xFF, g = shaded >> 8 & 0xFF, b = shaded >> 16 & 0xFF;
  EXPECT_NEAR(b, 138, 1);  // (189/255 linear x 0.5) back to sRGB
  EXPECT_NEAR(g, 93, 1);
  EXPECT_NEAR(r, 56, 1);
}

TEST(ChartColor, SolidColorWithoutTheme) {
  // In the third case the grey of the hslClr is returned and the srgbClr beside it has no effect.
  const struct {
    const char* xml;
    uint32_t expected;
  } cases[] = {
      {"<e><a:srgbClr val='804F81BD'/></e>", 0x80BD814Fu},  // text alpha kept here
      {"<e><a:sysClr lastClr='FFFFFF'/></e>", 0xFFFFFFFFu},
      {"<e><a:hslClr hue='0' sat='0' lum='50000'/><a:srgbClr val='FF0000'/></e>", 0xFF7F7F7Fu},
      {"<e/>", 0xFF000000u},
  };
  for (const auto& c : cases) {
    ChartColorXml xml(c.xml);
    EXPECT_EQ(Chart_ReadSolidColor(xml.root()), c.expected) << c.xml;
  }
  // An empty node must be accepted by these readers and give opaque black.
  EXPECT_EQ(Chart_ReadSolidColor(pugi::xml_node()), 0xFF000000u);
  EXPECT_EQ(Chart_ReadPresetColor(pugi::xml_node()), 0xFF000000u);
  EXPECT_EQ(Chart_ReadScRgb(pugi::xml_node()), 0xFF000000u);
}

TEST(ChartColor, HslArithmetic) {
  // Hue is a fraction of a full turn, so 1.0 is red again and -1/6 is the same as 300 degrees.
  // Lightness 0.5 gives 127.5, cut to 7F.
  EXPECT_EQ(Chart_HslToColor(0, 0, 0.5, 1), 0xFF7F7F7Fu);
  EXPECT_EQ(Chart_HslToColor(1.0, 1, 0.5, 1), 0xFF0000FFu);
  EXPECT_EQ(Chart_HslToColor(-1.0 / 6, 1, 0.5, 1), 0xFFFF00FFu);  // -60 degrees is magenta
  // A NaN hue counts as 0, which is red.
  EXPECT_EQ(Chart_HslToColor(NAN, 1, 0.5, 1), 0xFF0000FFu);
  EXPECT_EQ(Chart_HslToColor(0, 1, 0.5, 0.5), 0x7F0000FFu);
  // Alpha is clamped to 0..1: 7 becomes FF here and -3 becomes 00 below, where the huge lightness
  // is clamped to white as well.
  EXPECT_EQ(Chart_HslToColor(0, 1, 0.5, 7), 0xFF0000FFu);
  EXPECT_EQ(Chart_HslToColor(0, 1, 1e300, -3), 0x00FFFFFFu);
  double h = -1, s = -1, l = -1;
  for (uint32_t red : {0xFF0000u, 0xC0u, 0x0000FFu}) {
    Chart_RgbToHsl(int32_t(red), &h, &s, &l);
    EXPECT_GE(h, 0);
    // Hue must stay below 1, because 1 would be a second value for the same angle as 0.
    EXPECT_LT(h, 1) << std::hex << red;
  }
  Chart_RgbToHsl(0xBD814F, &h, &s, &l);
  // Blue is the largest channel of 79, 129, 189, and the spread is 110, so the hue is (4 + (79 -
  // 129) / 110) * 60 = 212.7 degrees. The lightness is (189 + 79) / 510 = 0.5255.
  EXPECT_NEAR(h * 360, 212.7, 0.1);
  EXPECT_NEAR(l, 0.5255, 1e-4);
  // Round trips through HSL keep every channel.
  for (uint32_t c : {0x102030u, 0xBD814Fu, 0x0000FFu, 0x00C000u, 0xFFFFFFu, 0x7F7F7Fu, 0xFF00FFu}) {
    Chart_RgbToHsl(int32_t(c), &h, &s, &l);
    // The mask drops the alpha byte, which the inputs do not carry. One step of difference per
    // channel is allowed for the cut fractions.
    const uint32_t back = Chart_HslToColor(h, s, l, 1) & 0xFFFFFFu;
    for (int shift = 0; shift <= 16; shift += 8)
      EXPECT_NEAR(int(back >> shift & 0xFF), int(c >> shift & 0xFF), 1) << std::hex << c;
  }
}

// A positive amount moves the HSL lightness that share of the way to white, and a negative one
// moves it toward black. For 0xC0 red the lightness is 192 / 510 = 0.376; amount 0.5 raises it to
// 0.688, which at full saturation gives red FF and 60 for the other two. A NaN amount changes
// nothing.
TEST(ChartColor, Tints) {
  const struct {
    uint32_t colour;
    double amount;
    uint32_t expected;
  } cases[] = {
      {0xFF000000u, 0.5, 0xFF7F7F7Fu}, {0xFF000000u, -0.5, 0xFF000000u},
      {0x00000000u, 0.5, 0x007F7F7Fu}, {0x800000FFu, 0.0, 0x800000FFu},  // TintIfSet: 0 does nothing
      {0xFF0000FFu, -0.5, 0xFF00007Fu},  // pure red darkens to dark red, not grey
      {0xFF0000C0u, 0.5, 0xFF6060FFu},   // and lightens toward pink
      {0xFFBD814Fu, 1.0, 0xFFFFFFFFu},   {0xFFBD814Fu, -1.0, 0xFF000000u},
      {0xFFBD814Fu, 5.0, 0xFFFFFFFFu},   // out of range: clamped to 1
      {0xFFBD814Fu, NAN, 0xFFBD814Fu},
  };
  for (const auto& c : cases) {
    // The tint is applied in place through the pointer, so it works on a copy of the constant
    // case.
    uint32_t colour = c.colour;
    Chart_TintIfSet(&colour, c.amount);
    EXPECT_EQ(colour, c.expected) << std::hex << c.colour << " " << c.amount;
  }
  uint32_t translucent = 0x80BD814Fu;
  Chart_ApplyTint(&translucent, 0.2);
  // Chart_ApplyTint makes the colour opaque, whereas Chart_TintIfSet keeps the alpha it was given,
  // as the 0x00000000 case above shows.
  EXPECT_EQ(translucent >> 24, 0xFFu);
  Chart_ApplyTint(nullptr, 0.5);
}

TEST(ChartColor, GradientTakesItsFirstStop) {
  ChartColorXml scheme(kColorScheme);
  // Unlike a plain solidFill, a stop keeps the alpha in eight-digit text, so 80FF0000 gives
  // 0x800000FF. An empty stop list sets kind to 1 and leaves the colour as it was.
  const struct {
    const char* xml;
    int kind;
    uint32_t colour;
  } cases[] = {
      {"<a:gradFill><a:gsLst><a:gs pos='0'><a:srgbClr val='80FF0000'/></a:gs>"
       "<a:gs pos='100000'><a:srgbClr val='00FF00'/></a:gs></a:gsLst></a:gradFill>",
       0, 0x800000FFu},
      {"<a:gradFill><a:gsLst><a:gs><a:schemeClr val='accent1'><a:lumMod val='75000'/></a:schemeClr>"
       "</a:gs></a:gsLst></a:gradFill>",
       0, 0xFF926036u},
      {"<a:gradFill><a:gsLst><a:gs><a:sysClr val='5'/></a:gs></a:gsLst></a:gradFill>", 0, 0xFFFFFFFFu},
      {"<a:gradFill><a:gsLst><a:gs><a:sysClr val='window'/></a:gs></a:gsLst></a:gradFill>", 0, 0xFF000000u},
      {"<a:gradFill><a:gsLst/></a:gradFill>", 1, 0x11111111u},
  };
  for (const auto& c : cases) {
    ChartColorXml xml(c.xml);
    // Kind starts at 5, which no case expects, so a result of 0 or 1 must have been written by the
    // call.
    ChartFill fill{5, 0x11111111u, {}};
    Chart_ReadGradientFill(scheme.root(), xml.root(), &fill);
    EXPECT_EQ(fill.kind, c.kind) << c.xml;
    EXPECT_EQ(fill.colour, c.colour) << c.xml;
  }
  ChartFill untouched{5, 7, {}};
  // With no gradient node the fill is left as it was.
  Chart_ReadGradientFill(scheme.root(), pugi::xml_node(), &untouched);
  EXPECT_EQ(untouched.kind, 5);
}

TEST(ChartColor, LineProperties) {
  ChartColorXml scheme(kColorScheme);
  const struct {
    const char* xml;
    // The values are style, width, reserved and colour. Without a w attribute the width is 1 and
    // widthAuto is set. noFill gives style 5 and width 0 with both flags clear, while a gradFill
    // sets lineAuto and leaves the colour 0.
    ChartLineResult line;
    int widthAuto, lineAuto;
  } cases[] = {
      {"<a:ln w='12700'><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill><a:prstDash val='sysDot'/></a:ln>",
       {2, 12700, 0, 0xFF0000FFu}, 0, 0},
      {"<a:ln><a:solidFill><a:schemeClr val='accent1'/></a:solidFill><a:prstDash val='lgDashDotDot'/></a:ln>",
       {4, 1, 0, 0xFFBD814Fu}, 1, 0},
      {"<a:ln w='9525'><a:solidFill/><a:prstDash val='solid'/></a:ln>", {0, 9525, 0, 0}, 0, 0},
      {"<a:ln w='9525'><a:solidFill><a:srgbClr val='00FF00'/></a:solidFill><a:prstDash/></a:ln>",
       {0, 9525, 0, 0xFF00FF00u}, 0, 0},
      {"<a:ln w='9525'><a:noFill/></a:ln>", {5, 0, 0, 0}, 0, 0},
      {"<a:ln><a:gradFill/></a:ln>", {0, 1, 0, 0}, 1, 1},
  };
  for (const auto& c : cases) {
    ChartColorXml xml(c.xml);
    // The flags start at 0 because the cases that expect 0 would also pass if the call did not
    // write them.
    int32_t widthAuto = 0, lineAuto = 0;
    const ChartLineResult line = Chart_ReadLineProps(scheme.root(), xml.root(), &widthAuto, &lineAuto);
    EXPECT_EQ(line.style, c.line.style) << c.xml;
    EXPECT_EQ(line.width, c.line.width) << c.xml;
    EXPECT_EQ(line.reserved, 0);
    EXPECT_EQ(line.colour, c.line.colour) << c.xml;
    EXPECT_EQ(widthAuto, c.widthAuto) << c.xml;
    EXPECT_EQ(lineAuto, c.lineAuto) << c.xml;
  }
  // Starting at 7 shows that a missing line element leaves both flags unwritten, though the
  // returned style is 5, the same as for noFill.
  int32_t widthAuto = 7, lineAuto = 7;
  const ChartLineResult none = Chart_ReadLineProps(scheme.root(), pugi::xml_node(), &widthAuto, &lineAuto);
  EXPECT_EQ(none.style, 5);
  EXPECT_EQ(widthAuto, 7);
  EXPECT_EQ(lineAuto, 7);
}

}  // namespace
