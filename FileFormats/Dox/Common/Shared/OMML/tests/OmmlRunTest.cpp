// Letters, operators and spacing of math runs, and the big-symbol pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OMML/OmmlLayout.h"
#include "OmmlTestEngines.h"
#include "OmmlTestTrees.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"

namespace {

using omml_test::FontUnits;
using omml_test::MathEngines;
using omml_test::TextsOf;

// A display zone holding one run, measured and drawn at (100, 100).
struct RunZone {
  // The engines are declared before the zone is built because the constructor hands
  // engines.measure to it, and the destructor body frees the zone before the member engines go.
  MathEngines engines;
  OmmlZone* zone;
  explicit RunZone(const std::string& text, int32_t sty = 2) {
    zone = omml_test::NewZone(engines.measure);
    omml_test::AddRun(zone->root, text);
    // AddRun initialises the run's properties, so the style has to be set after it.
    omml_test::LastRun(zone->root)->props.sty = sty;
  }
  ~RunZone() { omml_test::FreeZone(zone); }
  // Measures, then draws through the recorder, and returns the text calls in recorded order. The
  // checks are EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
  std::vector<omml_test::RecordedText> Draw() {
    EXPECT_EQ(Omml_MeasureZone(engines.measure, zone), 1);
    EXPECT_EQ(Omml_DrawZone(&engines.rec, zone, 100, 100), 1);
    return TextsOf(engines.rec);
  }
  // Measures one piece in the font of the zone's last run, at the 150 dpi that NewZone takes by
  // default, so expected distances come from the engine's own metrics and not from fixed numbers.
  double Width(const char* piece) {
    DrawFontDesc desc;
    Omml_MakeFontDesc(&desc, &omml_test::LastRun(zone->root)->props,
                      &omml_test::LastRun(zone->root)->base, 150);
    DrawTextSize size{0, 0};
    Omml_MeasureChar(engines.measure, piece, &desc, &size);
    return size.width;
  }
};

// 455 / 2048 x 10.5 pt / 72 x 150 dpi is about 4.86 pixels. This holds only for the default size
// of 21 half-points.
const double kMediumSpace = FontUnits(455);

TEST(OmmlRun, MinusBetweenLettersGetsMediumSpaces) {
  RunZone z("x-y");
  const auto texts = z.Draw();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0].text, "\xf0\x9d\x91\xa5");  // U+1D465
  EXPECT_EQ(texts[1].text, "\xe2\x88\x92");      // U+2212
  EXPECT_EQ(texts[2].text, "\xf0\x9d\x91\xa6");  // U+1D466
  EXPECT_NEAR(texts[1].x - texts[0].x, z.Width("\xf0\x9d\x91\xa5") + kMediumSpace, 0.01);
  EXPECT_NEAR(texts[2].x - texts[1].x, z.Width("\xe2\x88\x92") + kMediumSpace, 0.01);
  EXPECT_DOUBLE_EQ(texts[0].y, texts[2].y);
  // The run's width holds both spaces.
  const double pieces = z.Width("\xf0\x9d\x91\xa5") + z.Width("\xe2\x88\x92") +
                        z.Width("\xf0\x9d\x91\xa6");
  EXPECT_NEAR(z.zone->width, pieces + 2 * kMediumSpace, 0.01);
}

TEST(OmmlRun, SubscriptRunHasNoSpaces) {
  MathEngines engines;
  OmmlZone* zone = omml_test::NewZone(engines.measure);
  const OmmlParser p = omml_test::DefaultTemplate();
  auto* sub = omml_test::NewRecord<OmmlSub>();
  p.InitScript(sub);
  sub->e = omml_test::RunList("a");
  sub->sub = omml_test::RunList("x-y");
  omml_test::Append(zone->root, kOmmlSubScript, sub);
  ASSERT_EQ(Omml_MeasureZone(engines.measure, zone), 1);
  ASSERT_EQ(Omml_DrawZone(&engines.rec, zone, 100, 100), 1);
  const auto texts = TextsOf(engines.rec);
  ASSERT_EQ(texts.size(), 4u);
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, &omml_test::LastRun(sub->sub)->props, &omml_test::LastRun(sub->sub)->base, 150);
  DrawTextSize x{0, 0}, minus{0, 0}, y{0, 0};
  Omml_MeasureChar(engines.measure, "\xf0\x9d\x91\xa5", &desc, &x);
  Omml_MeasureChar(engines.measure, "\xf0\x9d\x91\xa6", &desc, &y);
  Omml_MeasureChar(engines.measure, "\xe2\x88\x92", &desc, &minus);
  // Positions are in the list's scaled space: pieces follow each other.
  EXPECT_NEAR(texts[2].x - texts[1].x, x.width, 0.01);
  EXPECT_NEAR(texts[3].x - texts[2].x, minus.width, 0.01);
  // The stored width already has the factor 0.73 applied, unlike the recorded positions. No space
  // term appears in either, though the same text at full size gets two medium spaces.
  EXPECT_NEAR(sub->sub->width, 0.73 * (x.width + minus.width + y.width), 0.01);
  omml_test::FreeZone(zone);
}

// In the table below, sty 0 keeps plain characters, 1 gives bold, 2 italic and 3 bold italic. The
// list holds one entry for each expected text call.
struct StyledCase {
  const char* text;
  int32_t sty;
  std::vector<std::string> pieces;
};

class OmmlRunPieces : public testing::TestWithParam<StyledCase> {};

TEST_P(OmmlRunPieces, DrawsStyledPieces) {
  const StyledCase& c = GetParam();
  RunZone z(c.text, c.sty);
  const auto texts = z.Draw();
  ASSERT_EQ(texts.size(), c.pieces.size());
  for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i].text, c.pieces[i]) << i;
}

// U+210E stands in for italic h because Unicode leaves U+1D455 unassigned. The literal after \xff
// is split, as the digit 2 would otherwise join the hex escape. In the last case a three-byte
// character lacks its final byte, and each of the two bytes left gives its own U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Table, OmmlRunPieces,
    testing::Values(
        StyledCase{"h", 2, {"\xe2\x84\x8e"}},                    // U+210E, not U+1D455
        StyledCase{"A", 1, {"\xf0\x9d\x90\x80"}},                // U+1D400
        StyledCase{"b", 3, {"\xf0\x9d\x92\x83"}},                // U+1D483
        StyledCase{"Ab", 0, {"A", "b"}},
        StyledCase{"+\xe2\x80\xa6", 2, {"+", "\xe2\x8b\xaf"}},  // U+2026 after + is U+22EF
        StyledCase{"a\xe2\x80\xa6", 2, {"\xf0\x9d\x91\x8e", "\xe2\x80\xa6"}},
        StyledCase{"+\xe2\x86\x92", 2, {"+", "\xe2\x86\x92"}},  // U+2192 stays
        StyledCase{"\xe2\x85\x86", 2, {"\xf0\x9d\x91\x91"}},    // U+2146 -> italic d
        StyledCase{"1\xff" "2", 2, {"1", "\xef\xbf\xbd", "2"}},    // invalid byte shows U+FFFD
        StyledCase{"\xe2\x88", 2, {"\xef\xbf\xbd", "\xef\xbf\xbd"}}));

TEST(OmmlRun, WideOperatorMeasuresTwoSpacesDrawsOne) {
  // The literal is split because b is a hex digit and would extend the escape.
  RunZone z("a\xe2\x89\xa4" "b");  // a <= b
  const auto texts = z.Draw();
  ASSERT_EQ(texts.size(), 3u);
  const double a = z.Width("\xf0\x9d\x91\x8e"), le = z.Width("\xe2\x89\xa4"),
               b = z.Width("\xf0\x9d\x91\x8f");
  EXPECT_NEAR(texts[1].x - texts[0].x, a + kMediumSpace, 0.01);
  EXPECT_NEAR(texts[2].x - texts[1].x, le + kMediumSpace, 0.01);
  // Three spaces are counted, one before the operator and two after it, while b is drawn only one
  // space behind the operator. The zone is thus about 4.86 pixels wider than its drawn pieces.
  EXPECT_NEAR(z.zone->width, a + le + b + 3 * kMediumSpace, 0.01);
}

TEST(OmmlRun, NormalTextIsOnePieceInTheBaseFormatting) {
  RunZone z("sin x");
  OmmlRun* run = omml_test::LastRun(z.zone->root);
  // With nor set, the text is neither split nor mapped to mathematical letters, and bold comes
  // from the base formatting.
  run->props.nor = 1;
  run->base.bold = 1;
  const auto texts = z.Draw();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "sin x");
  EXPECT_FALSE(z.engines.rec.With("font 'Noto Sans Math' style 1").empty());
  // A math run with sty 2 still uses font style 0, since the slant is in the character U+1D465
  // itself.
  RunZone plain("x");
  plain.Draw();
  EXPECT_FALSE(plain.engines.rec.With("font 'Noto Sans Math' style 0").empty());
  EXPECT_TRUE(plain.engines.rec.With("font 'Noto Sans Math' style 1").empty());
}

TEST(OmmlRun, FontDescriptionOfElements) {
  OmmlRunBase base{};
  base.size = 24;
  base.bold = base.italic = 1;
  std::strcpy(base.fontAscii, "An Extremely Long Face Name Over 31 Chars");
  DrawFontDesc d;
  Omml_MakeFontDesc(&d, nullptr, &base, 150);
  // 24 half-points are 12 pt, and 12 / 72 x 150 dpi = 25 pixels; logHeight holds the same value
  // negated.
  EXPECT_DOUBLE_EQ(d.height, 25.0);
  EXPECT_EQ(d.logHeight, -25);
  EXPECT_EQ(d.weight, 700);
  EXPECT_EQ(d.italic, 1);
  EXPECT_EQ(std::string(d.faceName), std::string(base.fontAscii, 31));
  std::strcpy(base.fontAscii, "Cambria Math");
  Omml_MakeFontDesc(&d, nullptr, &base, 150);
  EXPECT_STREQ(d.faceName, "Noto Sans Math");
  EXPECT_EQ(d.charSet, 1);
  EXPECT_EQ(d.outPrecision, 1);
  EXPECT_EQ(d.clipPrecision, 0);
  EXPECT_EQ(d.quality, 2);
  OmmlRunProps props;
  OmmlRunProps_Init(&props);
  // With run properties given, the base's bold and italic no longer reach the font, although both
  // are still 1 here.
  Omml_MakeFontDesc(&d, &props, &base, 150);
  EXPECT_EQ(d.weight, 400);
  EXPECT_EQ(d.italic, 0);
}

TEST(OmmlRun, Utf8Routines) {
  const uint8_t euro[] = {0xe2, 0x82, 0xac};
  EXPECT_EQ(Omml_Utf8Decode(euro, 3), 0x20acu);
  EXPECT_EQ(Omml_Utf8Decode(euro, 5), 0u);
  EXPECT_EQ(Omml_Utf8Decode(euro, 0), 0u);
  // These two bytes would decode to 0x2f, which fits in one byte, so the longer form is refused
  // with 0.
  const uint8_t overlong[] = {0xc0, 0xaf};
  EXPECT_EQ(Omml_Utf8Decode(overlong, 2), 0u);
  char out[8];
  EXPECT_EQ(Omml_Utf8Encode(0x1d465, out), 4);
  EXPECT_EQ(std::string(out, 4), "\xf0\x9d\x91\xa5");
  // The encoder covers 31 bits: 0x7fffffff takes the six-byte form, and one more needs a 32nd bit
  // and writes nothing.
  EXPECT_EQ(Omml_Utf8Encode(0x80000000u, out), 0);
  EXPECT_EQ(Omml_Utf8Encode(0x7fffffff, out), 6);
  EXPECT_TRUE(Omml_CharEquals("\xe2\x88\xab", 0x222b));
  EXPECT_FALSE(Omml_CharEquals("\xe2\x88\xab" "x", 0x222b));
  EXPECT_TRUE(Omml_IsIntegral("\xe2\x88\xb3"));  // U+2233
  EXPECT_FALSE(Omml_IsIntegral("\xe2\x88\x91"));
}

// The wanted height is compared with the present height of 10 and picks a factor: up to twice
// gives 1.5, 2.5 times gives 2, 3.5 times gives 3, and 40 times stops at 4.
TEST(OmmlRun, EnlargedFontSizes) {
  EXPECT_EQ(Omml_ScaledFontSize(21, 10, 16), 32);  // 1.5 x 21 rounded up
  EXPECT_EQ(Omml_ScaledFontSize(21, 10, 20), 32);
  EXPECT_EQ(Omml_ScaledFontSize(21, 10, 25), 42);
  EXPECT_EQ(Omml_ScaledFontSize(21, 10, 35), 63);
  EXPECT_EQ(Omml_ScaledFontSize(21, 10, 30), 84);  // exactly 3 h
  EXPECT_EQ(Omml_ScaledFontSize(21, 10, 400), 84);
  // Hostile sizes stay within four times the largest size.
  EXPECT_EQ(Omml_ScaledFontSize(INT32_MAX, 10, 400), 4 * kOmmlMaxHalfPoints);
}

struct PictureCase {
  uint32_t code;
  int32_t grow;
  double wanted, smallest;
  double height;
  double ratio;  // design width / height
};

class OmmlPictureSize : public testing::TestWithParam<PictureCase> {};

TEST_P(OmmlPictureSize, FollowsTheHeightRule) {
  const PictureCase& c = GetParam();
  // Zero-filled so that the encoded character, at most six bytes, is followed by a terminator.
  char text[8] = {};
  Omml_Utf8Encode(c.code, text);
  DrawTextSize size{0, 0};
  ASSERT_EQ(Omml_SymbolPictureSize(text, &size, c.grow, c.wanted, 150, c.smallest), 1);
  EXPECT_DOUBLE_EQ(size.height, c.height);
  EXPECT_NEAR(size.width, c.height * c.ratio, 1e-9);
}

// Sums, products and integrals never go below the smallest height and exceed it only when grow is
// set: wanted 80 with smallest 40 gives 40, or 80 with grow. The radical sign and brackets follow
// the wanted height alone, so 30 stays 30 even with smallest 40.
INSTANTIATE_TEST_SUITE_P(
    Table, OmmlPictureSize,
    testing::Values(PictureCase{0x2211, 0, 80, 40, 40, 1719.0 / 2650},
                    PictureCase{0x2211, 1, 80, 40, 80, 1719.0 / 2650},
                    PictureCase{0x2211, 1, 30, 40, 40, 1719.0 / 2650},
                    PictureCase{0x221A, 0, 30, 40, 30, 902.0 / 1728},
                    PictureCase{')', 0, 30, 0, 30, 759.0 / 3658},
                    PictureCase{'|', 0, 30, 0, 30, 125.0 / 3629},
                    PictureCase{0x2210, 0, 30, 50, 50, 2026.0 / 2765},
                    PictureCase{0x2230, 1, 90, 50, 90, 2093.0 / 3101}));

// The answer 2 sets a missing picture apart from success, which is 1. Delimiters with such a
// character get an enlarged font instead.
TEST(OmmlRun, CharacterWithoutPictureAnswersTwo) {
  DrawTextSize size{0, 0};
  EXPECT_EQ(Omml_SymbolPictureSize("\xe2\x9f\xa8", &size, 0, 30, 150, 0), 2);  // U+27E8
  EXPECT_EQ(Omml_SymbolPictureSize("", &size, 0, 30, 150, 0), 2);
}

// The picture of a character drawn on its own canvas, as dark/light columns.
std::vector<int> PictureColumns(const char* text, bool* drawn) {
  MathEngines engines(200, 420);
  OmmlZone* zone = omml_test::NewZone(engines.measure);
  zone->pictureLoader = V_LoadBitmapMemoryA;
  DrawTextSize size{0, 0};
  *drawn = Omml_DrawSymbolPicture(engines.canvas.engine, zone, text, &size, 0, 0, 0, 381, 150, 0) == 1;
  std::vector<int> columns;
  for (int x = 0; x < int(size.width); ++x) {
    int ink = 0;
    // Sums darkness on the white canvas: a white pixel adds 0, a black one 255.
    for (int y = 0; y < int(size.height); ++y) ink += 255 - int(engines.canvas.Rgb(x, y) & 0xff);
    columns.push_back(ink);
  }
  omml_test::FreeZone(zone);
  return columns;
}

TEST(OmmlRun, ClosingBracketsAreMirroredPictures) {
  for (const auto& pair : {std::make_pair("(", ")"), std::make_pair("{", "}"),
                           std::make_pair("[", "]")}) {
    bool drawnOpen = false, drawnClose = false;
    const std::vector<int> open = PictureColumns(pair.first, &drawnOpen);
    std::vector<int> close = PictureColumns(pair.second, &drawnClose);
    ASSERT_TRUE(drawnOpen && drawnClose);
    ASSERT_EQ(open.size(), close.size());
    std::reverse(close.begin(), close.end());
    long total = 0;
    for (int v : open) total += v;
    // Guards against two blank pictures, which would otherwise match as mirror images.
    EXPECT_GT(total, 1000) << pair.first;
    // Each column may differ by 2% of the total ink plus one fully black pixel.
    for (size_t i = 0; i < open.size(); ++i) EXPECT_NEAR(open[i], close[i], 0.02 * total + 255) << pair.first << i;
  }
}

TEST(OmmlRun, ZoneWithoutLoaderDrawsNoPicture) {
  MathEngines engines;
  OmmlZone* zone = omml_test::NewZone(engines.measure);
  DrawTextSize size{0, 0};
  // The call still succeeds and reports the size, here the smallest height of 50 over the wanted
  // 30, so layout does not depend on the loader.
  EXPECT_EQ(Omml_DrawSymbolPicture(&engines.rec, zone, "\xe2\x88\x91", &size, 0, 0, 0, 30, 150, 50), 1);
  EXPECT_DOUBLE_EQ(size.height, 50);
  EXPECT_TRUE(omml_test::ImagesOf(engines.rec).empty());
  omml_test::FreeZone(zone);
}

}  // namespace
