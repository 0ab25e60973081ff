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

// The first text run whose text is `text`, in the body's paragraphs.
const RtfRun* FindRun(const RtfDocument* document, const std::string& text) {
  const RtfParserState* body = document->body;
  for (int32_t i = 0; i < body->itemCount; ++i) {
    const RtfParagraph* p = body->items[i].kind == kRtfItemParagraph ? body->items[i].paragraph : nullptr;
    for (int32_t r = 0; p && r < p->runCount; ++r)
      if (p->runs[r].kind == kRtfRunText && p->runs[r].text && text == p->runs[r].text->utf8) return &p->runs[r];
  }
  return nullptr;
}

TEST(RtfCharacterWords, TableOfContentsHyperlinkStyle) {
  const std::string head = "{\\rtf1{\\colortbl;\\red0\\green0\\blue255;\\red255\\green0\\blue0;}";
  const std::string sheet = "{\\stylesheet{\\s0 Normal;}{\\*\\cs15\\additive\\ul\\cf1 Hyperlink;}}";
  const std::string toc =
      "{\\field{\\*\\fldinst TOC \\\\o \"1-3\" \\\\h}{\\fldrslt "
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc1\"}{\\fldrslt {\\cs15\\ul\\cf1 Entry}}}"
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc2\"}{\\fldrslt {\\cs15\\ul\\cf2 Red}}}"
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc3\"}{\\fldrslt {\\cs16\\ul\\cf1 Other}}}"
      "{\\field{\\*\\fldinst HYPERLINK \\\\l \"_Toc4\"}{\\fldrslt {\\cs15\\uldb Double}}}\\par}}";
  const std::string after = "{\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt {\\cs15\\ul\\cf1 Outside}}}\\par}";
  struct Case {
    const char* text;
    int32_t underline, underlineKind;
    uint32_t color;
  } cases[] = {
      {"Entry", 0, 0, 0u},                 // the style's own values are not applied
      {"Red", 0, 0, 0xFF0000FFu},          // another colour is
      {"Other", 1, 1, 0xFFFF0000u},        // another character style takes everything
      {"Double", 0, 3, 0u},                // the toggle is the style's, the kind is not
      {"Outside", 1, 1, 0xFFFF0000u},      // outside the contents the style shows
  };
  Parsed parsed = Parse(head + sheet + toc + after);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  for (const Case& c : cases) {
    const RtfRun* run = FindRun(parsed.document, c.text);
    ASSERT_NE(run, nullptr) << c.text;
    EXPECT_EQ(run->charProps.underline, c.underline) << c.text;
    EXPECT_EQ(run->charProps.underlineKind, c.underlineKind) << c.text;
    EXPECT_EQ(run->charProps.color, c.color) << c.text;
  }
  EXPECT_EQ(parsed.document->body->inTocField, 0);
  EXPECT_EQ(parsed.document->body->tocHyperlinkStyle, 0);
  // Without a style named Hyperlink the contents keep their words.
  Parsed unstyled = Parse(head + "{\\stylesheet{\\*\\cs15\\ul\\cf1 Link;}}" + toc + after);
  const RtfRun* entry = FindRun(unstyled.document, "Entry");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->charProps.underline, 1);
  EXPECT_EQ(entry->charProps.color, 0xFFFF0000u);
}

TEST(RtfCharacterWords, PlainAndUnformattedTextTakeTheDefaultFont) {
  const std::string fonts = "{\\fonttbl{\\f0 First;}{\\f1 Second;}{\\f2 Third;}}";
  struct Case {
    const char* text;
    int16_t font;
  } cases[] = {{"start", 1}, {"plain", 1}, {"explicit", 0}, {"third", 2}, {"grouped", 1}};
  Parsed parsed = Parse("{\\rtf1\\deff1" + fonts + "start\\par\\f2 \\plain plain\\par{\\f0 explicit}\\par"
                        "\\f2 third\\par{\\plain grouped}\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  for (const Case& c : cases) {
    const RtfRun* run = FindRun(parsed.document, c.text);
    ASSERT_NE(run, nullptr) << c.text;
    EXPECT_EQ(run->charProps.font, c.font) << c.text;
  }
  // Without \\deff the default font is font 0.
  Parsed none = Parse("{\\rtf1" + fonts + "\\f2\\plain x\\par}");
  ASSERT_NE(FindRun(none.document, "x"), nullptr);
  EXPECT_EQ(FindRun(none.document, "x")->charProps.font, 0);
}

TEST(RtfCharacterWords, DoubleByteFontTakesTheEastAsianCharacters) {
  // \dbch\af names the font of East-Asian characters; the rest of the run
  // keeps \f, and \hich\af or \loch\af leave it alone.
  const std::string head = "{\\rtf1{\\fonttbl{\\f0 Western;}{\\f1 Asian;}{\\f2 Other;}}";
  Parsed parsed = Parse(head + "\\pard\\plain\\f0\\hich\\af0\\dbch\\af1\\loch Latin \\u26085?\\u26412?,Text\\par"
                        "{\\f2 two\\u35486?}\\par\\plain\\dbch\\af0 keep\\u26085?\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  struct Case {
    const char* text;
    int16_t font;
  } cases[] = {{"Latin ", 0}, {"\xE6\x97\xA5\xE6\x9C\xAC", 1}, {",Text", 0}, {"two", 2}, {"\xE8\xAA\x9E", 1},
               {"keep\xE6\x97\xA5", 0}};
  for (const Case& c : cases) {
    const RtfRun* run = FindRun(parsed.document, c.text);
    ASSERT_NE(run, nullptr) << c.text;
    EXPECT_EQ(run->charProps.font, c.font) << c.text;
    EXPECT_EQ(run->charProps.eastAsianFontSet, 1) << c.text;
  }
  // Without \dbch the text stays one run in its font.
  Parsed plain = Parse(head + "\\f2 mixed\\u26085?text\\par}");
  const RtfRun* whole = FindRun(plain.document, "mixed\xE6\x97\xA5text");
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(whole->charProps.font, 2);
}

}  // namespace rtf_reader_edge_test
