/*
 * Feeds short RTF strings to the parser through rtf_test::Parse and compares the fields of the
 * resulting document with expected values. The word tests build a minimal document around the
 * control words under test and read the first run, first paragraph, section or settings back. The
 * table tests walk the font, colour and style tables and also check that table text does not leak
 * into the body. Many inputs are deliberately out of range, repeated or incomplete, so the
 * expected numbers also fix the parser's limits and fallbacks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;

// The character properties of the first run of the first paragraph.
RtfCharProps FirstRunProps(const std::string& rtf) {
  // gtest's ASSERT macros need a void function, so the checks here are EXPECTs and execution goes
  // on after a failure. The input must therefore give a first body item that is a paragraph with
  // at least one run.
  Parsed parsed = Parse(rtf);
  EXPECT_EQ(parsed.status, VK_SUCCESS) << rtf;
  const RtfParagraph* p = parsed.document->body->items[0].paragraph;
  EXPECT_GE(p->runCount, 1) << rtf;
  return p->runs[0].charProps;
}

// Checks neither the status nor the item count, so the first body item must be a paragraph.
RtfParaProps FirstParagraphProps(Parsed& parsed) { return parsed.document->body->items[0].paragraph->props; }

// The lone semicolon after \colortbl ends an empty entry 0, which makes red index 1 and blue index
// 2.
const char kColors[] = "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";
// Six fonts with a gap in the numbering: \f9 is absent, and \f7 has no \fcharset, only its name.
const char kFonts[] =
    "{\\fonttbl{\\f0\\froman\\fcharset0 Times New Roman;}{\\f1\\fswiss\\fcharset128 MS Gothic;}"
    "{\\f2\\fcharset204 Arial Cyr;}{\\f3\\fcharset1 Sym;}{\\f4\\fcharset99 Odd (Bold);}"
    "{\\f7 SimSun;}}";

TEST(RtfCharacterWords, TogglesColoursAndUnderlines) {
  struct Case {
    const char* words;
    int32_t RtfCharProps::*field;
    int32_t value;
  } cases[] = {
      {"\\b", &RtfCharProps::bold, 1},          {"\\b1", &RtfCharProps::bold, 1},
      {"\\b\\b0", &RtfCharProps::bold, 0},      {"\\b\\b2", &RtfCharProps::bold, 0},
      {"\\i", &RtfCharProps::italic, 1},        {"\\v\\v0", &RtfCharProps::hidden, 0},
      {"\\ul0", &RtfCharProps::underlineKind, 1}, {"\\ul0", &RtfCharProps::underline, 0},
      {"\\uldb", &RtfCharProps::underlineKind, 3}, {"\\ulth2", &RtfCharProps::underlineKind, 5},
      {"\\ul\\ulnone", &RtfCharProps::underlineKind, 0}, {"\\strike", &RtfCharProps::strike, 1},
      {"\\super", &RtfCharProps::superscript, 1},
  };
  for (const Case& c : cases) {
    // The space before x ends the last control word and is not part of the text. The colour table
    // comes first so that colour indices can be resolved.
    const RtfCharProps props = FirstRunProps(std::string("{\\rtf1") + kColors + c.words + " x}");
    EXPECT_EQ(props.*c.field, c.value) << c.words;
  }
  // Colours are held with red in the low byte and alpha in the high one: \cf1, pure red, is
  // 0xFF0000FF. With three entries, indices 3 and -1 are out of range and fall back to opaque
  // black for text and opaque white for \cb; index 0 gives the empty entry's 0.
  struct ColorCase {
    const char* words;
    uint32_t RtfCharProps::*field;
    uint32_t value;
  } colors[] = {
      {"\\cf1", &RtfCharProps::color, 0xFF0000FFu},     {"\\cf2", &RtfCharProps::color, 0xFFFF0000u},
      {"\\cf0", &RtfCharProps::color, 0u},              {"\\cf3", &RtfCharProps::color, 0xFF000000u},
      {"\\cf-1", &RtfCharProps::color, 0xFF000000u},    {"\\cb3", &RtfCharProps::background, 0xFFFFFFFFu},
      {"\\highlight1", &RtfCharProps::highlight, 0xFF0000FFu},
  };
  for (const ColorCase& c : colors) {
    const RtfCharProps props = FirstRunProps(std::string("{\\rtf1") + kColors + c.words + " x}");
    EXPECT_EQ(props.*c.field, c.value) << c.words;
  }
  // \fs counts half-points and is stored unconverted: 36 means 18 points.
  EXPECT_EQ(FirstRunProps("{\\rtf1\\fs36 x}").fontSize, 36);
}

TEST(RtfCharacterWords, FontsGiveTheirCodePage) {
  // Charsets 0, 128 and 204 select their own code pages. Charsets 1 and 99 and the absent \f9 fall
  // back to \ansicpg, set to 1253 because no listed charset gives that value, so a fallback cannot
  // be mistaken for a match.
  struct Case {
    const char* words;
    int16_t codePage;
  } cases[] = {{"\\f0", 1252}, {"\\f1", 932}, {"\\f2", 1251}, {"\\f3", 1253}, {"\\f4", 1253}, {"\\f9", 1253}};
  for (const Case& c : cases) {
    const RtfCharProps props = FirstRunProps(std::string("{\\rtf1\\ansi\\ansicpg1253") + kFonts + c.words + " x}");
    EXPECT_EQ(props.codePage, c.codePage) << c.words;
  }
  // No \ansicpg here, so the code page must come from \f2: bytes E0 and E1 in 1251 are U+0430 and
  // U+0431, in UTF-8 D0 B0 D0 B1.
  Parsed cyrillic = Parse(std::string("{\\rtf1\\ansi") + kFonts + "\\f2 \\'e0\\'e1}");
  EXPECT_EQ(rtf_test::BodyParagraphs(cyrillic.document)[0], "\xD0\xB0\xD0\xB1");
}

TEST(RtfCharacterWords, AssociatedFontsAndTheEastAsianBody) {
  Parsed simsun = Parse(std::string("{\\rtf1") + kFonts + "{\\*\\defchp \\af7}x}");
  EXPECT_EQ(simsun.document->eastAsianBodyFont, 1);
  EXPECT_EQ(simsun.document->defaultCharPropsSeen, 1);
  Parsed other = Parse(std::string("{\\rtf1") + kFonts + "{\\*\\defchp \\af2}x}");
  EXPECT_EQ(other.document->eastAsianBodyFont, 0);
  // \loch\af0 sets the font for low characters and \hich\af2 the one for high characters, so the
  // text splits at \'e9: "ab" uses font 0, the accented letter font 2.
  Parsed split = Parse(std::string("{\\rtf1") + kFonts + "\\loch\\af0\\hich\\af2 ab\\'e9}");
  const RtfParagraph* p = split.document->body->items[0].paragraph;
  ASSERT_EQ(p->runCount, 2);
  EXPECT_EQ(p->runs[0].charProps.font, 0);
  EXPECT_EQ(p->runs[1].charProps.font, 2);
}

TEST(RtfTablesOfTheDocument, FontTable) {
  // A second \fonttbl adds to the first: 6 + 1 = 7 fonts.
  Parsed parsed = Parse(std::string("{\\rtf1") + kFonts + "{\\fonttbl{\\f8 Late;}}x}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->fontCount, 7);
  const RtfFont* f = d->fonts;
  EXPECT_STREQ(f->name, "Times New Roman");
  EXPECT_EQ(f->family, 1);
  f = f->next;
  EXPECT_EQ(f->charset, 128u);
  EXPECT_EQ(f->family, 2);
  // Three steps on from \f1 is \f4, whose name "Odd (Bold)" loses the part in parentheses.
  f = f->next->next->next;
  EXPECT_STREQ(f->name, "Odd");
  EXPECT_EQ(rtf_test::BodyParagraphs(d), std::vector<std::string>({"x"}));
}

TEST(RtfTablesOfTheDocument, FontAlternativeNames) {
  // The \falt name is stored even when it is not used; it replaces the face name only when that
  // face cannot be found, as with the invented second name.
  Parsed parsed = Parse("{\\rtf1{\\fonttbl{\\f0 Times New Roman{\\*\\falt Tms Rmn};}"
                        "{\\f1 NoSuchFaceAnywhere{\\*\\falt Arial};}}x}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfFont* first = parsed.document->fonts;
  EXPECT_STREQ(first->altName, "Tms Rmn");
  EXPECT_EQ(first->useAltName, 0);  // a metric stand-in counts as the face
  EXPECT_EQ(first->next->useAltName, 1);  // the last entry is tested too
}

TEST(RtfTablesOfTheDocument, ColourTable) {
  // Unlike font tables, a second colour table adds nothing: the count stays 3.
  Parsed parsed = Parse(std::string("{\\rtf1") + kColors + "{\\colortbl;\\red9;}x}");
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->colorCount, 3);
  EXPECT_EQ(d->colors[0].rgba, 0u);
  EXPECT_EQ(d->colors[1].rgba, 0xFF0000FFu);
  EXPECT_EQ(d->colors[2].rgba, 0xFFFF0000u);
  // Without a leading semicolon, entry 0 is the colour 1, 2, 3 and the second semicolon ends an
  // empty entry 1. An empty entry there is opaque black, not the 0 of an empty entry 0.
  Parsed trailing = Parse("{\\rtf1{\\colortbl\\red1\\green2\\blue3;;}x}");
  ASSERT_EQ(trailing.document->colorCount, 2);
  EXPECT_EQ(trailing.document->colors[1].rgba, 0xFF000000u);
  std::string many = "{\\rtf1{\\colortbl;";
  // One empty entry plus 1000 colours gives 1001, so the table has to grow with its input.
  for (int i = 0; i < 1000; ++i) many += "\\red1;";
  Parsed big = Parse(many + "}x}");
  EXPECT_EQ(big.document->colorCount, 1001);
}

TEST(RtfTablesOfTheDocument, StyleSheetAndInfo) {
  // The names are broken up by an escaped byte and a nested \* group, and the \info group holds
  // text of its own; only "after" may reach the body.
  Parsed parsed = Parse("{\\rtf1{\\stylesheet{\\s0\\snext0 Normal;}{\\*\\cs10\\additive\\ul\\cf2 Hyper\\'e9link;}"
                        "{\\s1\\sbasedon0 Heading {\\*\\nested x} 1;}}"
                        "{\\info{\\title T\\'e9 {\\*\\x}}{\\creatim\\yr2020}}after}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->styleCount, 4);
  const RtfStyle* s = d->styles;
  EXPECT_EQ(s->number, 0);
  EXPECT_STREQ(s->name, "Normal");
  EXPECT_EQ(s->nextStyle, 0);
  s = s->next;
  EXPECT_EQ(s->kind, 1);
  EXPECT_EQ(s->additive, 1);
  EXPECT_STREQ(s->name, "Hyper\xC3\xA9link");
  EXPECT_EQ(s->tokenCount, 2);
  s = s->next;
  EXPECT_EQ(s->basedOn, 0);
  EXPECT_EQ(rtf_test::BodyParagraphs(d), std::vector<std::string>({"after"}));
}

// A style's formatting words are kept up to 100,000; the rest are dropped
// and the parse goes on.
TEST(RtfTablesOfTheDocument, LongStylesKeepTheirFirstHundredThousandWords) {
  // One size below the limit and one above it: 25,000 words are all kept, 120,000 are cut to
  // 100,000. The name follows the words, so finding "Long" shows that reading went on past the
  // dropped ones.
  for (int words : {25000, 120000}) {
    SCOPED_TRACE(words);
    std::string sheet = "{\\rtf1{\\stylesheet{\\s1";
    for (int i = 0; i < words; ++i) sheet += i % 2 ? "\\b" : "\\i";
    Parsed parsed = Parse(sheet + " Long;}}after}");
    ASSERT_EQ(parsed.status, VK_SUCCESS);
    ASSERT_EQ(parsed.document->styleCount, 1);
    EXPECT_EQ(parsed.document->styles->tokenCount, words < 100000 ? words : 100000);
    EXPECT_STREQ(parsed.document->styles->name, "Long");
    EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), std::vector<std::string>({"after"}));
  }
}

TEST(RtfParagraphWords, TabStopsBordersAndFrames) {
  // Alignment and leader words apply to the next \tx only: 2880 is centred, 5760 is back to left,
  // 9000 is right-aligned with dots. The last \tqr has no \tx after it and adds no stop.
  Parsed tabs = Parse("{\\rtf1\\tqc\\tx2880\\tx5760\\tldot\\tqr\\tx9000\\tqr a\\par}");
  const RtfParaProps p = FirstParagraphProps(tabs);
  ASSERT_EQ(p.tabs.count, 3);
  EXPECT_EQ(p.tabs.stops[0].position, 2880);
  EXPECT_EQ(p.tabs.stops[0].alignment, 2);
  EXPECT_EQ(p.tabs.stops[1].alignment, 0);
  EXPECT_EQ(p.tabs.stops[2].position, 9000);
  EXPECT_EQ(p.tabs.stops[2].alignment, 1);
  EXPECT_EQ(p.tabs.stops[2].leader, 1);
  // \brdrb and \brdrt choose the side that the following style and width words change.
  Parsed borders = Parse("{\\rtf1\\brdrb\\brdrs\\brdrw10\\brdrt\\brdrdb a\\par}");
  const RtfParaProps b = FirstParagraphProps(borders);
  EXPECT_EQ(b.borderBottom.present, 1);
  EXPECT_EQ(b.borderBottom.style, 0);
  EXPECT_EQ(b.borderBottom.width, 10);
  EXPECT_EQ(b.borderTop.style, 3);
  Parsed frame = Parse("{\\rtf1\\posx1440\\qc\\li-720\\sbauto1\\saauto a\\par}");
  const RtfParaProps f = FirstParagraphProps(frame);
  EXPECT_EQ(f.framed, 1);
  EXPECT_EQ(f.frameX, 1440);
  EXPECT_EQ(f.alignment, 0);
  EXPECT_EQ(f.leftIndent, -720);
  EXPECT_EQ(f.spaceBeforeAuto, 1);
  EXPECT_EQ(f.spaceAfterAuto, 0);
  // \phpg only names what a position is measured from; without a position the paragraph is not
  // framed.
  Parsed ref = Parse("{\\rtf1\\phpg a\\par}");
  EXPECT_EQ(FirstParagraphProps(ref).framed, 0);
  Parsed defaults = Parse("{\\rtf1{\\*\\defpap \\qr\\sb120}a\\par}");
  EXPECT_EQ(defaults.document->defaultParaProps.alignment, 3);
  EXPECT_EQ(FirstParagraphProps(defaults).alignment, 2);
  // All the stops share one position, and the check is an upper bound, so merging duplicates and
  // capping the count both satisfy it.
  std::string many = "{\\rtf1";
  for (int i = 0; i < 100000; ++i) many += "\\tx720";
  Parsed lots = Parse(many + " a\\par}");
  ASSERT_EQ(lots.status, VK_SUCCESS);
  EXPECT_LE(FirstParagraphProps(lots).tabs.count, 4096);
}

TEST(RtfSectionWords, LimitsAndColumns) {
  // \paperh31681 is the largest height kept; one twip more gives the default 15840. A zero width
  // is stored as it is.
  struct Case {
    const char* words;
    int32_t RtfDocSettings::*field;
    int32_t value;
  } cases[] = {
      {"\\margl-40000", &RtfDocSettings::marginLeft, 1800}, {"\\paperh-5", &RtfDocSettings::paperHeight, 64800},
      {"\\paperw0", &RtfDocSettings::paperWidth, 0},         {"\\paperh31681", &RtfDocSettings::paperHeight, 31681},
      {"\\paperh31682", &RtfDocSettings::paperHeight, 15840},
  };
  for (const Case& c : cases) {
    Parsed parsed = Parse(std::string("{\\rtf1") + c.words + " x}");
    EXPECT_EQ(parsed.document->settings.*c.field, c.value) << c.words;
  }
  // \colno counts from 1 and columnDefs from 0, so \colno2 fills columnDefs[1]. The second section
  // has no \cols, and its single column is 12240 - 2880 = 9360 wide in spite of \colw3000.
  Parsed cols = Parse("{\\rtf1\\cols3\\colno2\\colw3000\\colsr500 a\\sect\\sectd\\colw3000 b}");
  const RtfSectionProps& s = cols.document->sections[0].props;
  EXPECT_EQ(s.evenColumns, 0);
  EXPECT_EQ(s.columnDefs[1].width, 3000);
  EXPECT_EQ(s.columnDefs[1].spaceAfter, 500);
  const RtfSectionProps& t = cols.document->sections[1].props;
  EXPECT_EQ(t.evenColumns, 0);
  EXPECT_EQ(t.columnDefs[0].width, 12240 - 2880);
  Parsed borders = Parse("{\\rtf1\\pgbrdrt\\brdrs\\brdrw30 x}");
  EXPECT_EQ(borders.document->sections[0].props.pageBorders[0].present, 1);
  EXPECT_EQ(borders.document->sections[0].props.pageBorders[0].border.width, 30);
  // A \margl after \sectd changes the section's margin, so 900 replaces the document's 720 there.
  Parsed margin = Parse("{\\rtf1\\margl720\\sectd\\margl900 x}");
  EXPECT_EQ(margin.document->sections[0].props.marginLeft, 900);
}

TEST(RtfTableWords, RowCellAndBorderWords) {
  // Row and cell words are kept in the group state, so the input leaves its group open and the
  // test reads that state after the parse stops. \cellx closes a cell: the words before it belong
  // to that cell.
  Parsed parsed = Parse(std::string("{\\rtf1") + kColors +
                        "\\trowd\\trgaph108\\trleft-108\\trrh-400\\trcbpat99\\trbrdrt\\brdrs\\brdrw5"
                        "\\clbrdrb\\brdrs\\brdrw15\\clvmgf\\clvmgf\\cellx2000\\clbrdrb\\brdrdb\\clcbpat1\\cellx4000"
                        "\\brdrw20 x");
  ASSERT_EQ(parsed.status, VK_ERR_FILE_READ);  // the file ends inside text
  const RtfGroupState& g = parsed.document->body->groupStack ? *parsed.document->body->groupStack
                                                             : parsed.document->body->group;
  (void)g;
  const RtfGroupState& cur = parsed.document->body->group;
  EXPECT_EQ(cur.rowProps.gapHalf, 108);
  EXPECT_EQ(cur.rowProps.left, -108);
  EXPECT_EQ(cur.rowProps.height, -400);
  // Index 99 is beyond the three colours, so the background falls back to opaque white.
  EXPECT_EQ(cur.rowProps.patternBackground, 0xFFFFFFFFu);
  EXPECT_EQ(cur.rowProps.borderTop.width, 5);
  ASSERT_EQ(cur.cellCount, 2);
  EXPECT_EQ(cur.cells[0].right, 2000);
  EXPECT_EQ(cur.cells[0].borderBottom.width, 15);
  EXPECT_EQ(cur.cells[0].vMergeSpan, 2);
  EXPECT_EQ(cur.cells[1].borderBottom.style, 3);
  // The second cell names no width and gets 0, not the first cell's 15. The \brdrw20 after the
  // last \cellx must not reach it either.
  EXPECT_EQ(cur.cells[1].borderBottom.width, 0);
  EXPECT_EQ(cur.cells[1].patternBackground, 0xFF0000FFu);
  // A width with no side chosen before it changes no border.
  Parsed bare = Parse("{\\rtf1 {\\brdrw20 x}\\par}");
  EXPECT_EQ(FirstParagraphProps(bare).borderTop.width, 0);
}

}  // namespace
