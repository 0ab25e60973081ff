// Conversion of hand-built engine result records into page characters:
// boxes, font attributes, confidences, substitutions, filters, the word-break
// and punctuation repairs, UTF-8 conversion and the script marks.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Engine/preproc_instance.h"
#include "Engine/preproc_results.h"
#include "ccutil/result_buffer.h"
#include "vkkrn.h"

namespace {

struct Results {
  PreProcInstance wrapper;
  Results() {
    wrapper.instance = new sdk_instance;
    wrapper.result_buffer = PreProcInstance_MapResultBuffer();  // the wrapper releases it
    resbuf_attach(wrapper.instance, wrapper.result_buffer, kResultBufferSize);
  }
  OCR_CHAR_RECORD& add(const char* text, int16_t left, int16_t top, int16_t right, int16_t bottom) {
    OCR_RESULT_HEADER* header = resbuf_header(wrapper.instance);
    OCR_CHAR_RECORD& r = *resbuf_record(wrapper.instance, header->count++);
    memset(&r, 0, sizeof r);
    strncpy(r.text, text, sizeof r.text - 1);
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    r.confidence = 200;
    r.certainty = -1.0f;
    r.word_tag = 1;
    return r;
  }
  std::vector<PreProcCharacter> convert(uint8_t filter = 0, int32_t minimum = 0, int32_t dx = 0, int32_t dy = 0,
                                        int32_t* status = nullptr) {
    PreProcCharacter* chars = nullptr;
    int32_t count = -1;
    int32_t result = wrapper.ConvertResults(&chars, &count, filter, minimum, dx, dy);
    if (status) *status = result;
    EXPECT_EQ(result, 1);
    std::vector<PreProcCharacter> out(chars, chars + (chars ? count : 0));
    if (!chars) {
      EXPECT_EQ(count, 0);
    }
    free(chars);
    return out;
  }
  std::string codes(const std::vector<PreProcCharacter>& chars) {
    std::string s;
    for (const auto& c : chars) s += c.Code < 0x80 ? char(c.Code) : '?';
    return s;
  }
};

}  // namespace

TEST(ConvertResults, EmptyBufferOrNoInstanceGivesNothing) {
  Results r;
  EXPECT_TRUE(r.convert().empty());
  PreProcInstance bare;
  PreProcCharacter* chars = reinterpret_cast<PreProcCharacter*>(&bare);
  int32_t count = 5;
  EXPECT_EQ(bare.ConvertResults(&chars, &count, 0, 0, 0, 0), 1);
  EXPECT_EQ(chars, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bare.ConvertResults(nullptr, &count, 0, 0, 0, 0), -13);
}

TEST(ConvertResults, BoxesFontAttributesAndConfidences) {
  Results r;
  r.wrapper.instance->recognition_tradeoff = 2;
  OCR_CHAR_RECORD& a = r.add("H", 10, 20, 30, 50);
  a.flags = 1 | 4;  // bold, underlined
  a.point_size = 12;
  a.confidence = 231;
  a.serif = 1;  // offset 109: the serif verdict
  a.baseline_deskewed = 50;
  a.baseline = 51;  // offset 176: the row's base line
  a.permuter = 7;
  a.rotated = 3;
  a.blob_tag = 4;
  a.alt_confidence[0] = 90;
  a.alt_confidence[1] = 80;
  a.block_measure = 1234;
  a.joined_line = 1;
  a.x_height = 20.0f;
  a.x_height_fixed = 21.0f;
  a.ascender = 8.0f;
  a.descender = 6.0f;
  strcpy(a.alt_text[0], " ");  // blank alternatives are left out
  strcpy(a.alt_text[1], "N");
  OCR_CHAR_RECORD& b = r.add("i", 34, 25, 34, 25);  // no width, no height
  b.flags = 2 | kResultLineEnd;
  b.word_end = 1;
  b.word_tag = 0;
  b.blanks = 2;
  b.point_size = 12;
  auto chars = r.convert(0, 0, 100, 1000);
  ASSERT_EQ(chars.size(), 2u);
  const PreProcCharacter& h = chars[0];
  EXPECT_EQ(h.Code, u'H');
  EXPECT_EQ(h.Confidence, 231);
  EXPECT_EQ(h.Left, 110);
  EXPECT_EQ(h.Right, 130);
  EXPECT_EQ(h.Top, 1020);
  EXPECT_EQ(h.Bottom, 1050);
  EXPECT_EQ(h.Base, 1050);
  EXPECT_EQ(h.RowBase, 1051);
  EXPECT_EQ(h.FontSize, 12);
  EXPECT_EQ(h.Style, kPreProcStyleBold | kPreProcStyleUnderline | kPreProcStyleSerif);
  EXPECT_EQ(h.Position, 0);
  EXPECT_EQ(h.TradeoffValue, 7);
  EXPECT_EQ(h.AltCode[0], u'N');
  EXPECT_EQ(h.AltCode[1], 0);
  EXPECT_EQ(h.EngineBytes[0], 3);
  EXPECT_EQ(h.EngineBytes[1], 4);
  EXPECT_EQ(h.AltConfidence[0], 90);
  EXPECT_EQ(h.AltConfidence[1], 80);
  EXPECT_EQ(h.BlockMeasure, 1234);
  EXPECT_EQ(h.JoinedLine, 1);
  EXPECT_EQ(h.XHeight, 20.0f);
  EXPECT_EQ(h.XHeightFixed, 21.0f);
  EXPECT_EQ(h.Ascender, 8.0f);
  EXPECT_EQ(h.Descender, 6.0f);
  EXPECT_EQ(h.IsAlpha, 1);
  EXPECT_EQ(h.IsUpper, 1);
  EXPECT_EQ(h.IsDigit, 0);
  const PreProcCharacter& i = chars[1];
  EXPECT_EQ(i.Right, i.Left + 1);
  EXPECT_EQ(i.Bottom, i.Top + 1);
  EXPECT_EQ(i.LeadingSpaces, 2);
  EXPECT_EQ(i.Style, kPreProcStyleItalic | kPreProcStyleNoSerif | kPreProcStyleUnmarkedWord);
  // The last character ends word, line and paragraph.
  EXPECT_EQ(i.Position, kPreProcEndOfWord | kPreProcEndOfLine | kPreProcEndOfParagraph);
  // Accurate trade-off: the engine value is not carried.
  r.wrapper.instance->recognition_tradeoff = 0;
  EXPECT_EQ(r.convert()[0].TradeoffValue, 0);
}

TEST(ConvertResults, FilterSubstitutionsAndSkippedRecords) {
  Results r;
  r.add("\xE2\x80\x9C", 0, 0, 10, 10);   // U+201C
  r.add("a", 12, 0, 20, 10).certainty = -20.0f;  // 5 x -20 + 100 = 0
  r.add(" ", 22, 0, 30, 10);             // space
  r.add("b", -1, 0, -1, 10);             // no box
  r.add("", 32, 0, 40, 10);              // no text
  r.add("\xE2\x80\x94", 42, 0, 50, 10);  // U+2014
  r.add("\xC2\xA4", 52, 0, 60, 10);      // U+00A4
  r.add("\xE2\x80\x9D", 62, 0, 70, 10);  // U+201D
  EXPECT_EQ(r.codes(r.convert()), "\"a-o\"");
  EXPECT_EQ(r.codes(r.convert(1, 1)), "\"-o\"");
  EXPECT_EQ(r.codes(r.convert(1, 0)), "\"a-o\"");
}

TEST(ConvertResults, WordBreakAndPunctuationRepairs) {
  Results r;
  // "f" then "t" four pixels apart: a break the engine missed.
  r.add("f", 0, 0, 10, 30);
  r.add("t", 16, 0, 26, 30);  // six pixels: past 4/3 of the threshold of 4
  // A kerning break before a digit: removed.
  OCR_CHAR_RECORD& x = r.add("x", 30, 10, 40, 30);
  x.word_end = 1;
  r.add("2", 41, 0, 51, 30).blanks = 1;
  // An underscore that floats above the base line is a dash.
  OCR_CHAR_RECORD& u = r.add("_", 60, 10, 70, 12);
  u.baseline_deskewed = 30;
  // A small square "l" sitting on the base line is a full stop.
  OCR_CHAR_RECORD& l = r.add("l", 80, 26, 84, 30);
  l.baseline_deskewed = 30;
  l.point_size = 12;
  auto chars = r.convert();
  ASSERT_EQ(chars.size(), 6u);
  EXPECT_EQ(chars[0].Position & kPreProcEndOfWord, kPreProcEndOfWord);
  EXPECT_EQ(chars[1].LeadingSpaces, 1);
  EXPECT_EQ(chars[2].Position & kPreProcEndOfWord, 0);
  EXPECT_EQ(chars[3].LeadingSpaces, 0);
  EXPECT_EQ(chars[4].Code, u'-');
  EXPECT_EQ(chars[5].Code, u'.');
}

// A word ending in "1", a break seven pixels wide (past a third of its
// height, under 0.4 of it), then a digit: only a smaller, raised digit (a
// note mark before the next word) keeps the break.
TEST(ConvertResults, BreakAfterOneBeforeNoteMark) {
  struct Case {
    const char* name;
    int16_t top, bottom;  // the digit after the break
    bool kept;
  };
  const Case cases[] = {
      {"raised note mark", 10, 22, true},
      {"full-size figure", 10, 30, false},
      {"small figure on the base line", 18, 30, false},
      {"raised, nearly full size", 6, 22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Results r;
    r.add("1", 0, 10, 6, 30).word_end = 1;  // height 20
    r.add("2", 13, c.top, 20, c.bottom).blanks = 1;
    auto chars = r.convert();
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ((chars[0].Position & kPreProcEndOfWord) != 0, c.kept);
    EXPECT_EQ(chars[1].LeadingSpaces, c.kept ? 1 : 0);
  }
}

TEST(ConvertResults, Utf8ToUtf16) {
  struct Case {
    const char* text;
    std::vector<uint16_t> units;
  } cases[] = {
      {"Ab", {0x41, 0x62}},
      {"\xC3\xA9", {0xE9}},
      {"\xE2\x82\xAC", {0x20AC}},
      {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
      {"\xC0\x80x", {u'x'}},          // overlong
      {"\x80y", {u'y'}},              // stray continuation
      {"\xE2\x82", {}},               // cut short
      {"\xED\xA0\x80z", {u'z'}},      // a surrogate written as UTF-8
  };
  for (const Case& c : cases) {
    uint16_t out[80];
    int32_t n = PreProc_Utf8ToUtf16(c.text, int32_t(strlen(c.text)), out);
    ASSERT_EQ(n, int32_t(c.units.size())) << c.text;
    for (int32_t k = 0; k < n; ++k) EXPECT_EQ(out[k], c.units[size_t(k)]);
  }
  uint16_t out[80];
  std::string eighty(80, 'a');
  EXPECT_EQ(PreProc_Utf8ToUtf16(eighty.c_str(), 80, out), 80);
  std::string more(81, 'a');
  EXPECT_EQ(PreProc_Utf8ToUtf16(more.c_str(), 81, out), -1);
  EXPECT_EQ(PreProc_Utf8ToUtf16(nullptr, 3, out), 0);
}

TEST(ConvertResults, RaisedAndLoweredCharactersAreMarkedAndConfirmed) {
  Results r;
  // Row: base line 100, x-height 20, ascender 10, descender 8.
  auto letter = [&](const char* text, int16_t left, int16_t top, int16_t bottom) -> OCR_CHAR_RECORD& {
    OCR_CHAR_RECORD& c = r.add(text, left, top, int16_t(left + 14), bottom);
    c.baseline = 100;
    c.baseline_deskewed = 100;
    c.x_height = 20.0f;
    c.ascender = 10.0f;
    c.descender = 8.0f;
    c.point_size = 10;
    return c;
  };
  letter("x", 0, 80, 100);
  letter("m", 16, 80, 100);
  letter("2", 32, 68, 80).right = 40;   // raised digit: x^2
  letter("a", 50, 80, 100).word_end = 1;
  letter("H", 70, 70, 100);
  letter("O", 86, 80, 100);
  letter("2", 102, 92, 104).right = 110;  // lowered digit: H2O style
  auto chars = r.convert();
  ASSERT_EQ(chars.size(), 7u);
  EXPECT_EQ(chars[2].ScriptMark, kPreProcMarkRaised);
  EXPECT_EQ(chars[2].Style & kPreProcStyleRaised, kPreProcStyleRaised);
  EXPECT_EQ(chars[6].ScriptMark, kPreProcMarkLowered);
  EXPECT_EQ(chars[6].Style & kPreProcStyleLowered, kPreProcStyleLowered);
  for (int k : {0, 1, 3, 4, 5}) {
    EXPECT_EQ(chars[size_t(k)].ScriptMark, 0) << k;
    EXPECT_EQ(chars[size_t(k)].Style & (kPreProcStyleRaised | kPreProcStyleLowered), 0) << k;
  }
  // A confirmed style bit decides at once.
  PreProcCharacter c = chars[0];
  c.Style |= kPreProcStyleLowered;
  EXPECT_EQ(PreProc_MarkSubSuperscript(&c, false), kPreProcMarkLowered);
  c.Style = kPreProcStyleRaised;
  EXPECT_EQ(PreProc_MarkSubSuperscript(&c, false), 0);
}
