/*
 * Exercises the font and text layer on one-page documents and checks three kinds of result: the
 * operators appended to the page's content, the font tables kept in the document, and the bytes of
 * the finished PDF. Doc supplies an open document whose first page is current, which setting fonts
 * and showing text rely on. Setting a font registers it or extends an existing entry and also
 * writes a Tf operator, so tests interested in later operators clear the content first. The Type 1
 * tests make their own font map and PFB files as input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocWrtPdf/PdfWrtAssembly.h"
#include "DocWrtPdf/PdfWrtDoc.h"
#include "DocWrtPdf/PdfWrtFontNames.h"
#include "DocWrtPdf/PdfWrtFontObjects.h"
#include "DocWrtPdf/PdfWrtFonts.h"
#include "DocWrtPdf/PdfWrtPlot.h"
#include "DocWrtPdf/PdfWrtText.h"
#include "DocWrtPdf/PdfWrtType1.h"
#include "PdfTestSupport.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Opens a document with page 1 ready and closes it when the test leaves, including an early exit
// by a failed ASSERT. The constructor uses EXPECT because ASSERT returns from the function, which
// a constructor does not allow.
struct Doc {
  PDFWRTDoc* doc;
  Doc() {
    doc = pdfwrt_create(0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(pdfwrt_open(doc, nullptr), 1);
    EXPECT_EQ(pdfwrt_initPage(doc, 1, 0, "0 0 200 100", "0 0 200 100"), 0);
  }
  ~Doc() { pdfwrt_close(doc); }
  // Built from data and length, so the result does not depend on a terminator and keeps zero
  // bytes.
  std::string Content() const { return std::string(doc->currentContent->data, doc->currentContent->length); }
  void ClearContent() { pdfwrt_memBufReset(doc->currentContent); }
};

LOGFONT Font(const char* face, int height = 12, int weight = 400, int italic = 0) {
  LOGFONT f{};
  f.lfHeight = height;
  f.lfWeight = weight;
  f.lfItalic = static_cast<uint8_t>(italic);
  // A face name longer than the field is cut and stays terminated.
  std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "%s", face);
  return f;
}

// Takes over a string allocated by the library, copies it and frees it. Null becomes an empty
// string, so a test that cares about null must compare the pointer itself.
std::string Take(char* text) {
  std::string s = text ? text : "";
  if (text) V_LocalFree(text, __LINE__, __FILE__);
  return s;
}

}  // namespace

TEST(PdfWrtFonts, SameKeyAndEncodingIsOneFontThatCollectsCodes) {
  Doc d;
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Arial", "WinAnsiEncoding", 0, nullptr, "AB", -1, 10, "Arial", nullptr, 0), 0);
  // The second call extends the used range from A-B to A-z instead of adding a font. The new size
  // of 12 belongs to the Tf operator, not to the font entry.
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Arial", "WinAnsiEncoding", 0, nullptr, "z", -1, 12, "Arial", nullptr, 0), 0);
  EXPECT_EQ(d.doc->fonts.fontInfoCount, 1);
  const PDFWRTFontInfo& f = d.doc->fonts.fontInfos[0];
  EXPECT_EQ(f.firstChar, 'A');
  EXPECT_EQ(f.lastChar, 'z');
  EXPECT_EQ(f.kind, kPdfFontTrueType);
  EXPECT_EQ(f.encodingIndex, kPdfWinAnsi);
  EXPECT_EQ(d.Content(), "/Arial 10.000 Tf\n/Arial 12.000 Tf\n");
  EXPECT_EQ(pdfwrt_page(d.doc, 1)->fontCount, 1);
  int32_t index = 0, same = 0;
  // The index counts from 1: fontInfos[0] is reported as 1. The return value tells the cases
  // apart, 1 for a known key and 2 for an unknown one.
  EXPECT_EQ(pdfwrt_findFont(d.doc, "Arial", nullptr, &index, &same), 1);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(same, 0);
  EXPECT_EQ(pdfwrt_findFont(d.doc, "Times", nullptr, &index, &same), 2);
  EXPECT_EQ(same, -1);
}

TEST(PdfWrtFonts, EmptyUsedTextAndEmbeddingRaisedLater) {
  Doc d;
  LOGFONT bold = Font("Arial", 12, 700, 1);
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Arial", nullptr, 0, &bold, "", -1, 10, "Arial", nullptr, 0), 0);
  PDFWRTFontInfo& f = d.doc->fonts.fontInfos[0];
  // With no used characters the range is left inverted, 255 down to 0, so the first real code
  // becomes both minimum and maximum.
  EXPECT_EQ(f.firstChar, 255);
  EXPECT_EQ(f.lastChar, 0);
  EXPECT_EQ(f.encodingIndex, kPdfStandardEncoding);
  EXPECT_STREQ(f.resourceName, "Arial");
  EXPECT_EQ(f.descriptor->embed, 0);
  // The embedding flag can rise later, but the resource name has to stay, because the content
  // already written refers to /Arial. The checks index the array again instead of using f, so they
  // hold even if the call moved it.
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Arial", nullptr, 1, &bold, "x", -1, 10, "Arial", nullptr, 0), 0);
  EXPECT_STREQ(d.doc->fonts.fontInfos[0].resourceName, "Arial");
  EXPECT_EQ(d.doc->fonts.fontInfos[0].descriptor->embed, 1);
  EXPECT_STREQ(d.doc->fonts.fontInfos[0].descriptor->logFont.lfFaceName, "Arial");
  // A new embedded bold italic font carries the suffixes.
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Times", nullptr, 1, &bold, "x", -1, 10, "Times", nullptr, 0), 0);
  EXPECT_STREQ(d.doc->fonts.fontInfos[1].resourceName, "TimesBI");
}

TEST(PdfWrtFonts, LongKeysShareResourceNameButStayApart) {
  Doc d;
  // The keys are 201 characters long and differ in the last one. The resource name is cut to 196,
  // so both fonts get the same name, yet comparing the whole key keeps two entries.
  std::string a(200, 'a'), b = a;
  a += "X";
  b += "Y";
  ASSERT_EQ(pdfwrt_setFont(d.doc, a.c_str(), nullptr, 0, nullptr, "a", -1, 10, "f", nullptr, 0), 0);
  ASSERT_EQ(pdfwrt_setFont(d.doc, b.c_str(), nullptr, 0, nullptr, "a", -1, 10, "f", nullptr, 0), 0);
  EXPECT_EQ(d.doc->fonts.fontInfoCount, 2);
  EXPECT_STREQ(d.doc->fonts.fontInfos[0].resourceName, d.doc->fonts.fontInfos[1].resourceName);
  EXPECT_EQ(std::strlen(d.doc->fonts.fontInfos[0].resourceName), 196u);
}

TEST(PdfWrtFonts, NamesAreWrittenInPdfNameSyntax) {
  EXPECT_EQ(pdfwrt_pdfName("Arial,Bold", 0), "Arial,Bold");
  // Space, delimiters and the number sign are written as # and two hex digits, for instance a
  // space as #20. The comma above is a regular character and passes unchanged.
  EXPECT_EQ(pdfwrt_pdfName("A B(c)/#", 0), "A#20B#28c#29#2F#23");
  // Bytes outside ASCII are escaped one by one, so a three-byte UTF-8 character becomes three
  // escapes.
  EXPECT_EQ(pdfwrt_pdfName("\xE6\x96\x87", 0), "#E6#96#87");
  // The second argument limits the length; 0 in the calls above means no limit.
  EXPECT_EQ(pdfwrt_pdfName("abcdef", 3), "abc");
}

TEST(PdfWrtFonts, WidthListWidthsAndStringWidth) {
  Doc d;
  // One table named "Face" with a = 500 and b = 600.
  std::vector<uint8_t> list(4 + 64 + 512, 0);
  // The list is a 4-byte table count followed by a 64-byte face name and 256 widths of two bytes.
  // The widths of the first table therefore start at 4 + 64 = 68.
  const uint32_t count = 1;
  std::memcpy(list.data(), &count, 4);
  std::memcpy(list.data() + 4, "Face", 4);
  auto* widths = reinterpret_cast<int16_t*>(list.data() + 68);
  widths['a'] = 500;
  widths['b'] = 600;
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Face", "WinAnsiEncoding", 0, nullptr, "ab", -1, 10, "Face", list.data(), 0), 0);
  pdfwrt_setCharSpacing(d.doc, 1);
  // The glyphs take (500 + 600) / 1000 * 10 = 11 points. The spacing of 1 is added once, between
  // the two characters, which makes 12.
  EXPECT_DOUBLE_EQ(pdfwrt_stringWidth(d.doc, "ab"), 12.0);
  // An unknown face in the list gets the default (Times) widths.
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Other", "WinAnsiEncoding", 0, nullptr, "A", -1, 10, "Other", list.data(), 0), 0);
  EXPECT_EQ(d.doc->fonts.fontInfos[1].widths['A'], 722);
  EXPECT_EQ(d.doc->fonts.fontInfos[1].widths[0x80], 500);
  EXPECT_EQ(d.doc->fonts.fontInfos[1].widths[127], 350);
  // Font metrics are in thousandths of the size: 718 at size 10 gives 7.18. The descent is
  // negative because it lies below the baseline.
  EXPECT_NEAR(pdfwrt_fontAscent(d.doc), 7.18, 1e-9);
  EXPECT_NEAR(pdfwrt_fontDescent(d.doc), -2.07, 1e-9);
  EXPECT_NEAR(pdfwrt_fontCapHeight(d.doc), 7.18, 1e-9);
}

TEST(PdfWrtFonts, WidthsArrayLinesAndUnusedCodes) {
  Doc d;
  std::string used;
  // M is left out so that the range from A to Z contains a code that is not used; such a code must
  // get width 0 to keep the array aligned with FirstChar.
  for (char c = 'A'; c <= 'Z'; ++c)
    if (c != 'M') used += c;
  ASSERT_EQ(pdfwrt_setFont(d.doc, "F", "WinAnsiEncoding", 0, nullptr, used.c_str(), -1, 10, "F", nullptr, 0), 0);
  const std::string path = TempPath("widths.pdf");
  ASSERT_EQ(pdfwrt_writeFile(d.doc, nullptr, nullptr, 0, 0), 1);
  ASSERT_EQ(pdfwrt_saveOutputAs(d.doc, path.c_str()), 1);
  const std::string bytes = ReadFileBytes(path);
  const size_t at = bytes.find("/Widths [\n");
  ASSERT_NE(at, std::string::npos);
  const size_t end = bytes.find("]\n", at);
  // The 10 skips the marker "/Widths [" and its newline.
  const std::string body = bytes.substr(at + 10, end - at - 10);
  const size_t firstLine = body.find('\n');
  ASSERT_NE(firstLine, std::string::npos);
  // The array breaks after 15 widths. A to O fill this line, with the 0 for M in 13th place, and
  // the other 11, P to Z, go on the next.
  EXPECT_EQ(body.substr(0, firstLine), "722 667 667 722 611 556 722 722 333 389 722 611 0 722 722 ");
  EXPECT_EQ(body.substr(firstLine + 1), "556 722 667 556 611 722 722 944 722 722 611 ");
  EXPECT_NE(bytes.find("/FirstChar 65\n/LastChar 90\n"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
}

TEST(PdfWrtFonts, GlyphItemsPackPairsAndKeepFirstCharacter) {
  // The first emoji is given as a surrogate pair and the second as one 32-bit value, so five units
  // of text belong to four glyphs.
  const wchar_t text[] = {L'a', 0xD83D, 0xDE00, static_cast<wchar_t>(0x1F601), L'b', 0};
  const uint16_t glyphs[] = {17, 3, 9, 17};
  PDFWRTGlyphItem items[4];
  pdfwrt_fillGlyphItems(items, text, 5, glyphs, 4);
  EXPECT_EQ(items[0].character, 0x61u);
  // A pair is packed with the high surrogate in the upper 16 bits. The single value 0x1F601 is
  // split into D83D and DE01 and ends in the same form.
  EXPECT_EQ(items[1].character, 0xD83DDE00u);
  EXPECT_EQ(items[2].character, 0xD83DDE01u);
  EXPECT_EQ(items[3].character, 0x62u);
  // Sorts by glyph and drops repeats. Glyph 17 stands for both a and b; the earlier character, a,
  // is kept, which leaves glyphs 3, 9 and 17.
  EXPECT_EQ(pdfwrt_uniqueGlyphItems(items, 4), 3);
  EXPECT_EQ(items[0].glyph, 3);
  EXPECT_EQ(items[1].glyph, 9);
  EXPECT_EQ(items[2].glyph, 17);
  EXPECT_EQ(items[2].character, 0x61u);
}

TEST(PdfWrtFonts, ToUnicodeMapOfCompositeFont) {
  PDFWRTType0Font f{};
  PDFWRTGlyphItem items[] = {{3, 0x41}, {17, 0xD83DDE00u}};
  f.glyphs = items;
  f.glyphCount = 2;
  // A writable array, because baseFont is not a pointer to const. The font lives on the stack here
  // and is not handed to a document, so nothing frees it.
  char name[] = "ArialB0";
  f.baseFont = name;
  int64_t length = 0;
  const std::string text = Take(pdfwrt_toUnicodeText(&f, &length));
  EXPECT_EQ(static_cast<int64_t>(text.size()), length);
  EXPECT_NE(text.find("/Registry (ArialB0) /Ordering (T42UV)"), std::string::npos);
  // Glyph numbers become four hex digits, 17 as 0011. A packed surrogate pair becomes eight, which
  // is the UTF-16 form a ToUnicode map expects. The code space runs from the lowest to the highest
  // glyph.
  EXPECT_NE(text.find("1 begincodespacerange <0003> <0011> endcodespacerange\n2 beginbfchar\n"
                      "<0003> <0041>\n<0011> <D83DDE00>\nendbfchar\n"),
            std::string::npos);
}

TEST(PdfWrtFonts, UnicodeFontsMergeGlyphsAndNameStyles) {
  Doc d;
  LOGFONT f = Font("Symbol", 12, 700, 1);
  // The first call maps x to glyph 5 and y to 3, the second y to 3 and z to 8. Merged they give 3,
  // 5 and 8 in ascending order, with y listed once.
  const uint16_t g1[] = {5, 3};
  const uint16_t g2[] = {3, 8};
  ASSERT_EQ(pdfwrt_setUnicodeFont(d.doc, "Times", &f, 0, L"xy", g1, 9, 2), 0);
  ASSERT_EQ(pdfwrt_setUnicodeFont(d.doc, "Times", &f, 0, L"yz", g2, 9, 2), 0);
  ASSERT_EQ(d.doc->fonts.type0Count, 1);
  const PDFWRTType0Font& t = d.doc->fonts.type0Fonts[0];
  EXPECT_STREQ(t.baseFont, "TimesBI0");
  ASSERT_EQ(t.glyphCount, 3);
  EXPECT_EQ(t.glyphs[0].glyph, 3);
  EXPECT_EQ(t.glyphs[0].character, static_cast<uint32_t>('y'));
  EXPECT_EQ(t.glyphs[2].glyph, 8);
  EXPECT_EQ(t.flags, 6);
  EXPECT_EQ(d.Content(), "/TimesBI0 9.000 Tf\n/TimesBI0 9.000 Tf\n");
  // Symbol is embeddable without asking the font library.
  EXPECT_EQ(d.doc->fonts.embedCount, 1);
  EXPECT_EQ(d.doc->fonts.embedVerdicts[0], 1);
}

TEST(PdfWrtFonts, FullEmbeddingCacheRefusesNewFaces) {
  Doc d;
  PDFWRTFontState& s = d.doc->fonts;
  LOGFONT f = Font("Symbol");
  const uint16_t g[] = {3};
  ASSERT_EQ(pdfwrt_setUnicodeFont(d.doc, "S", &f, 0, L"x", g, 9, 1), 0);
  // Fills the places after Symbol's own entry, whose verdict must stay valid.
  for (int i = s.embedCount; i < kPdfEmbedCacheSize; ++i) {
    std::snprintf(s.embedFaces[i], 32, "Face%d", i);
    s.embedVerdicts[i] = 1;
  }
  s.embedCount = kPdfEmbedCacheSize;
  LOGFONT other = Font("Another");
  // Another is not in the cache and there is no room to record a verdict, so the call returns 2
  // and must not leave a half-made font behind.
  EXPECT_EQ(pdfwrt_setUnicodeFont(d.doc, "Another", &other, 0, L"x", g, 9, 1), 2);
  EXPECT_EQ(d.doc->fonts.type0Count, 1);
}

TEST(PdfWrtFonts, BadArgumentsGiveStatuses) {
  Doc d;
  EXPECT_EQ(pdfwrt_setFont(nullptr, "A", nullptr, 0, nullptr, "", -1, 10, "A", nullptr, 0), VK_ERR_NULL_POINTER);
  EXPECT_EQ(pdfwrt_setFont(d.doc, nullptr, nullptr, 0, nullptr, "", -1, 10, "A", nullptr, 0),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(pdfwrt_setFont(d.doc, "A", nullptr, 0, nullptr, "", -1, 10, nullptr, nullptr, 0),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(pdfwrt_setUnicodeFont(d.doc, "A", nullptr, 0, L"x", nullptr, 9, 1), VK_ERR_INVALID_PARAMETER);
  PdfWidthRequest request{};
  int16_t widths[256];
  EXPECT_EQ(pdfwrt_measureFontWidths(&request, widths), VK_ERR_INVALID_PARAMETER);
  // Arguments are checked before anything is changed: after all the refused calls there is neither
  // a font entry nor a Tf operator.
  EXPECT_EQ(d.doc->fonts.fontInfoCount, 0);
  EXPECT_EQ(d.Content(), "");
}

TEST(PdfWrtFontNames, NormalisationFamiliesAndStyles) {
  LOGFONT f = Font("Courier New Regular");
  EXPECT_EQ(pdfwrt_normalizeFaceName(&f), 1);
  EXPECT_STREQ(f.lfFaceName, "Courier New");
  EXPECT_STREQ(pdfwrt_embeddedFamily("Helvetica-Bold"), "Arial");
  EXPECT_STREQ(pdfwrt_embeddedFamily("Times New Roman PS"), "Times New Roman");
  // Null means that the face belongs to none of the known families, so callers have to expect it.
  EXPECT_EQ(pdfwrt_embeddedFamily("Verdana"), nullptr);
  // A name that continues after Wingdings still counts as a symbol face, but the comparison is
  // case-sensitive.
  EXPECT_EQ(pdfwrt_isSymbolFace("Wingdings 2"), 1);
  EXPECT_EQ(pdfwrt_isSymbolFace("wingdings"), 0);

  struct Case {
    const char* face;
    int weight, italic, engine;
    const char* compact;
    const char* family;
    int fauxBold, fauxItalic, weightAfter;
  };
  // Without the engine a missing style is simulated: bold Arial keeps its name and sets the faux
  // bold flag. With it the real face is named instead, as Arial,Bold and Arial Bold. A face
  // already called Arial Bold gets no second suffix, and its weight stays 400.
  const Case cases[] = {
      {"Arial", 700, 0, 0, "Arial", "Arial", 1, 0, 700},
      {"Arial", 700, 0, 1, "Arial,Bold", "Arial Bold", 0, 0, 700},
      {"Arial Bold", 400, 0, 1, "ArialBold", "Arial Bold", 0, 0, 700},
      {"Arial", 700, 1, 1, "Arial,BoldItalic", "Arial Bold Italic", 0, 0, 700},
      {"Arial", 400, 1, 0, "Arial", "Arial", 0, 1, 400},
  };
  for (const Case& c : cases) {
    LOGFONT lf = Font(c.face, 12, c.weight, c.italic);
    std::string compact, family = c.face;
    // The caller has to supply the compact name without spaces, since pdfwrt_resolveStyle extends
    // the text it is given.
    for (const char* p = c.face; *p; ++p)
      if (*p != ' ') compact += *p;
    // Starting at -1 shows whether the function really sets both flags, including to 0.
    int fauxBold = -1, fauxItalic = -1;
    pdfwrt_resolveStyle(&lf, &compact, &family, &fauxBold, &fauxItalic, c.engine);
    EXPECT_EQ(compact, c.compact) << c.face;
    EXPECT_EQ(family, c.family) << c.face;
    EXPECT_EQ(fauxBold, c.fauxBold) << c.face;
    EXPECT_EQ(fauxItalic, c.fauxItalic) << c.face;
    EXPECT_EQ(lf.lfWeight, c.weightAfter) << c.face;
  }
}

TEST(PdfWrtText, EscapingAndStringOperands) {
  // The carriage return becomes a backslash and the letter r; written raw, a PDF reader would take
  // it as a line feed.
  EXPECT_EQ(Take(pdfwrt_escapeString("a(b)c\\d\re")), "a\\(b\\)c\\\\d\\re");
  EXPECT_EQ(pdfwrt_escapeString(nullptr), nullptr);
  // Escaping works on the big-endian bytes, not on characters. 0x5C00 contains a backslash byte,
  // and 0x0D29 splits into a carriage return and a closing parenthesis, so both of its bytes are
  // escaped.
  const uint16_t wide[] = {0x0028, 0x5C00, 0x41, 0x0D29, 0};
  int32_t length = 0;
  char* escaped = pdfwrt_escapeUtf16(wide, &length);
  ASSERT_NE(escaped, nullptr);
  // The text contains zero bytes, so both sides need an explicit length: 2 for the byte order mark
  // and 12 for the escaped characters. The literal is split before A because a hex escape would
  // otherwise swallow that letter as a digit.
  EXPECT_EQ(std::string(escaped, length), std::string("\xFE\xFF\x00\\(\\\\\x00\x00" "A\\r\\)", 14));
  V_LocalFree(escaped, __LINE__, __FILE__);
}

TEST(PdfWrtText, OperatorsAndTextMatrix) {
  Doc d;
  pdfwrt_beginText(d.doc);
  pdfwrt_setTextMatrix(d.doc, 1, 0, 0, 1, 10.5f, 20);
  pdfwrt_setWordSpacing(d.doc, 1.5f);
  pdfwrt_setCharSpacing(d.doc, 0.25f);
  pdfwrt_setHorizontalScaling(d.doc, 90);
  pdfwrt_setTextLineSpacing(d.doc, 14);
  pdfwrt_setTextRise(d.doc, -2);
  pdfwrt_setTextRenderingMode(d.doc, 2);
  pdfwrt_moveText(d.doc, 1, 2);
  pdfwrt_nextLine(d.doc);
  EXPECT_EQ(pdfwrt_nextLineShow(d.doc, "a(b"), 1);
  // The final 1 marks the text as hex digits, which go between angle brackets unescaped;
  // pdfwrt_nextLineShow above writes a literal string and escapes it.
  EXPECT_EQ(pdfwrt_showString(d.doc, "0003", 1), 1);
  pdfwrt_endText(d.doc);
  EXPECT_EQ(d.Content(),
            "\nBT\n1 0 0 1 10.5000 20.0000 Tm\n1.500 Tw\n0.250 Tc\n90.00 Tz\n14.00 TL\n-2.000 Ts\n2 Tr\n"
            "1.000 2.000 Td\nT*\n(a\\(b) '\n<0003> Tj\nET\n");
  d.ClearContent();
  pdfwrt_beginText(d.doc);
  pdfwrt_rotateText(d.doc, 90);
  // The cosine of 90 degrees comes out as a tiny negative number and prints as -0.0000. Exact
  // values of 0 and 1 are printed bare.
  EXPECT_EQ(d.Content(), "\nBT\n-0.0000 1 -1.0000 -0.0000 0 0 Tm\n");
  d.ClearContent();
  pdfwrt_setTextPos(d.doc, 5, 6);
  // The matrix is kept in the document, not in the content: the rotation made before ClearContent
  // is still in the setTextPos line, and the skew builds on that matrix and keeps the position 5,
  // 6.
  pdfwrt_skewText(d.doc, 0, 45);
  EXPECT_EQ(d.Content(), "-0.0000 1 -1.0000 -0.0000 5.0000 6.0000 Tm\n-0.0000 1 -1.0000 1 5.0000 6.0000 Tm\n");
}

TEST(PdfWrtText, ShowTextWithAndWithoutAdvances) {
  Doc d;
  LOGFONT f = Font("Arial", 10);
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Arial", "WinAnsiEncoding", 0, &f, "ab", -1, 10, "Arial", nullptr, 0), 0);
  PDFWRTFontInfo& font = d.doc->fonts.fontInfos[0];
  d.ClearContent();
  const uint8_t bytes[] = {'a', '(', 'b'};
  // Without advances the whole text goes out as one Tj, since the viewer's own glyph widths are
  // enough.
  EXPECT_EQ(pdfwrt_showText(d.doc, bytes, nullptr, 3, 0, nullptr, 1, 1, &f), 1);
  EXPECT_EQ(d.Content(), "(a\\(b) Tj\n");
  d.ClearContent();
  // Advances equal to the natural widths: every adjustment is 0.
  const double advances[] = {font.widths['a'] / 100.0, font.widths['('] / 100.0, font.widths['b'] / 100.0};
  EXPECT_EQ(pdfwrt_showText(d.doc, bytes, nullptr, 3, 0, advances, 1, 1, &f), 1);
  // The TJ array holds adjustments between characters, so three characters have two numbers and
  // none follows the last.
  EXPECT_EQ(d.Content(), "[(a)0.0(\\()0.0(b)]TJ\n");
  d.ClearContent();
  // The first advance is one point wider than natural. At size 10 that is 1 / 10 * 1000 = 100
  // thousandths, negative because TJ subtracts its numbers. The horizontal scale of 2 goes into
  // the text matrix instead.
  const double wider[] = {font.widths['a'] / 100.0 + 1, 0, 0};
  EXPECT_EQ(pdfwrt_showText(d.doc, bytes, nullptr, 2, 0, wider, 2, 1, &f), 1);
  char expected[64];
  std::snprintf(expected, sizeof expected, "2.0000 0 0 1 0 0 Tm\n[(a)-100.0(\\()]TJ\n");
  EXPECT_EQ(d.Content(), expected);
  d.ClearContent();
  // A count of zero is a success that writes nothing at all.
  EXPECT_EQ(pdfwrt_showText(d.doc, bytes, nullptr, 0, 0, nullptr, 1, 1, &f), 1);
  EXPECT_EQ(d.Content(), "");
}

TEST(PdfWrtText, TextBoxFitsByShrinking) {
  Doc d;
  ASSERT_EQ(pdfwrt_setFont(d.doc, "F", "WinAnsiEncoding", 0, nullptr, "", -1, 20, "F", nullptr, 0), 0);
  PdfTextBoxOptions options{0, 0, 0, 0};
  // Fits at the start size: laid out once to test and once for real.
  d.ClearContent();
  // The box functions choose their own size: the font was set at 20, yet the content begins with a
  // Tf at the start size of 10.
  EXPECT_DOUBLE_EQ(pdfwrt_fitTextBox(d.doc, &options, "ab", 0, 0, 100, 50, 0, 10, 1, -1.2), 10);
  EXPECT_EQ(d.Content().find("/F 10.000 Tf\n"), 0u);
  EXPECT_NE(d.Content().find("(ab) Tj"), std::string::npos);
  // Four lines at size 10 need about 48 points: shrinks below 10.
  d.ClearContent();
  // The line spacing of -1.2 acts as a multiple of the size, so a line at size 10 takes 12 points
  // and four lines do not fit into a height of 30.
  const double size = pdfwrt_fitTextBox(d.doc, &options, "aaaa bbbb cccc dddd", 0, 0, 30, 30, 0, 10, 1, -1.2);
  EXPECT_LT(size, 10);
  EXPECT_GT(size, 0);
  // Justified lines spread their words.
  d.ClearContent();
  ASSERT_EQ(pdfwrt_setFont(d.doc, "F", "WinAnsiEncoding", 0, nullptr, "", -1, 10, "F", nullptr, 0), 0);
  PdfTextBoxOptions justified{3, 0, 0, 0};
  // A writable, terminated buffer, because pdfwrt_layoutTextBox takes a non-const pointer. At size
  // 10 with the default Times widths the whole text is about 41 points wide, just over the 40
  // available, so it wraps and "a b" is stretched.
  std::vector<char> text{'a', ' ', 'b', ' ', 'c', 'c', 'c', 'c', 'c', 'c', 0};
  EXPECT_EQ(pdfwrt_layoutTextBox(d.doc, &justified, text.data(), 0, 0, 40, 100, 0, -1.2, nullptr), nullptr);
  EXPECT_NE(d.Content().find(" Tw\n"), std::string::npos) << d.Content();
}

TEST(PdfWrtType1, FontMapLookup) {
  Doc d;
  const std::string map = TempPath("fontmap.lst");
  FILE* f = std::fopen(map.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("# comment\n%other\n\nEarly (e.pfm) (e.pfb)\n$Abs_Path_Prefix (/) (/toolongprefix)\n"
             "$Font_Directories (/a) (/b)\n$Other\nFoo (x.pfm) (/abs/x.pfb)\nBad (only)\n",
             f);
  // Closed before the lookup so that the buffered lines are on disk.
  std::fclose(f);
  pdfwrt_setFontMapFile(d.doc, map.c_str());
  // File names are appended to what the buffer holds, hence pre-e.pfm. Callers have to pass
  // terminated strings and clear them between lookups.
  char first[1024] = "pre-", second[1024] = "";
  EXPECT_EQ(pdfwrt_findFontMapEntry(d.doc, "Early", first, second), 0);
  EXPECT_STREQ(first, "pre-e.pfm");
  EXPECT_STREQ(second, "e.pfb");
  first[0] = second[0] = 0;
  EXPECT_EQ(pdfwrt_findFontMapEntry(d.doc, "Foo", first, second), 0);
  // The directory line affects entries after it: Foo gets /a in front of its metric file, while
  // Early, listed before it, stayed relative. The absolute path of the second file is left alone.
  EXPECT_STREQ(first, "/a/x.pfm");
  EXPECT_STREQ(second, "/abs/x.pfb");
  // The codes separate the failures: 2 for an entry with just one file, -1 for a name that is not
  // in the map, and 1 below for a map that cannot be opened.
  EXPECT_EQ(pdfwrt_findFontMapEntry(d.doc, "Bad", first, second), 2);
  EXPECT_EQ(pdfwrt_findFontMapEntry(d.doc, "Missing", first, second), -1);
  pdfwrt_setFontMapFile(d.doc, "/nonexistent/fontmap.lst");
  EXPECT_EQ(pdfwrt_findFontMapEntry(d.doc, "Foo", first, second), 1);
  EXPECT_STREQ(d.doc->fonts.type1MetricDir, "/usr/local/font/pfm");
  pdfwrt_setType1Directories(d.doc, "/m", "/p");
  EXPECT_STREQ(d.doc->fonts.type1ProgramDir, "/p");
  EXPECT_EQ(pdfwrt_swap32(0x11223344u), 0x44332211u);
}

namespace {

// Makes one PFB segment: marker byte 128, a type byte, the body length in four bytes from the
// lowest up, then the body. A body of "a" thus has a header of 6 bytes with the length stored as 1
// 0 0 0.
std::string Segment(int type, const std::string& body) {
  std::string s(1, static_cast<char>(128));
  s += static_cast<char>(type);
  const uint32_t n = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) s += static_cast<char>((n >> (8 * i)) & 0xFF);
  return s + body;
}

std::string WritePfb(const std::string& name, const std::string& bytes) {
  const std::string path = TempPath(name);
  // Binary mode keeps the CR and LF bytes as given, which the line-end checks depend on.
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

}  // namespace

TEST(PdfWrtType1, ReadPfbSectionsAndErrors) {
  // In the text segments a carriage return is turned into a line feed byte for byte, so CR LF
  // becomes two line feeds and the length stays 11. The binary segment keeps its CR. The total is
  // 11 + 3 + 3 = 17.
  const std::string good = Segment(1, "%!PS\r\nclear") + Segment(2, std::string("\x01\r\x02", 3)) + Segment(1, "0\r\n");
  PDFWRTFontFile file{};
  ASSERT_EQ(ReadPFB(WritePfb("good.pfb", good).c_str(), &file), 0);
  EXPECT_EQ(file.length1, 11);
  EXPECT_EQ(file.length2, 3);
  EXPECT_EQ(file.length3, 3);
  EXPECT_EQ(file.length, 17);
  EXPECT_EQ(std::string(file.data->data, file.data->length), std::string("%!PS\n\nclear\x01\r\x02" "0\n\n", 17));
  // After a success the caller owns the buffer; the failing cases below must leave it null, so
  // there is nothing to destroy.
  pdfwrt_memBufDestroy(file.data);

  struct Case {
    std::string bytes;
    int expected;
  };
  // The results follow the point of failure: 2 for a wrong marker, 3 for a second segment that is
  // not binary, and 4, 5 or 6 when the first, second or third body is cut short. A cut at 7 bytes
  // leaves the 6-byte header and one byte of the body.
  const Case cases[] = {
      {"x" + good.substr(1), 2},
      {Segment(1, "a") + Segment(1, "b") + Segment(1, "c"), 3},
      {Segment(1, "abc").substr(0, 7), 4},
      {Segment(1, "a") + Segment(2, "bcd").substr(0, 8), 5},
      {Segment(1, "a") + Segment(2, "b") + Segment(1, "cdef").substr(0, 7), 6},
  };
  int i = 0;
  for (const Case& c : cases) {
    PDFWRTFontFile f{};
    EXPECT_EQ(ReadPFB(WritePfb("bad" + std::to_string(i++) + ".pfb", c.bytes).c_str(), &f), c.expected);
    EXPECT_EQ(f.data, nullptr);
  }
  PDFWRTFontFile missing{};
  EXPECT_EQ(ReadPFB("/nonexistent.pfb", &missing), 1);
}

TEST(PdfWrtType1, Type1FontObjectIsWrittenWithItsSections) {
  Doc d;
  ASSERT_EQ(pdfwrt_setFont(d.doc, "Tfont", "StandardEncoding", 0, nullptr, "A", -1, 10, "Tfont", nullptr, 0), 0);
  PDFWRTFontInfo& f = d.doc->fonts.fontInfos[0];
  // A kind-2 font made by hand: the layer writes it, nothing creates it.
  f.kind = kPdfFontType1File;
  // The file record, name and widths are handed to the font and not freed here, so they come from
  // the library's allocators and not from the stack.
  auto* file = static_cast<PDFWRTFontFile*>(V_LocalAllocInit(1, sizeof(PDFWRTFontFile), __LINE__, __FILE__));
  const std::string pfb = Segment(1, "%!FontType1") + Segment(2, "xy") + Segment(1, "0");
  ASSERT_EQ(ReadPFB(WritePfb("t1.pfb", pfb).c_str(), file), 0);
  f.descriptor->fontFile = file;
  f.descriptor->fontName = pdfwrt_strdup("Tfont");
  f.widths = static_cast<int16_t*>(V_LocalAllocInit(256, sizeof(int16_t), __LINE__, __FILE__));
  ASSERT_EQ(pdfwrt_writeFile(d.doc, nullptr, nullptr, 0, 0), 1);
  int32_t size = 0;
  const char* data = pdfwrt_getOutputBuffer(d.doc, &size);
  ASSERT_NE(data, nullptr);
  // The output is taken from memory without saving a file, and copied with its size because a PDF
  // may contain zero bytes.
  const std::string bytes(data, size);
  EXPECT_NE(bytes.find("/Subtype /Type1\n"), std::string::npos);
  // The three sections are joined without their segment headers: 11 + 2 + 1 = 14 bytes.
  EXPECT_NE(bytes.find("/Length 14\n/Length1 11\n/Length2 2\n/Length3 1\n>>\nstream\n%!FontType1xy0\nendstream"),
            std::string::npos);
  char ref[32];
  // Built after pdfwrt_writeFile, so that it uses the object number under which the font file was
  // written.
  std::snprintf(ref, sizeof ref, "/FontFile %d 0 R", file->objectNumber);
  EXPECT_NE(bytes.find(ref), std::string::npos) << bytes;
}

TEST(PdfWrtFontObjects, FontsThatCannotBeLoadedStayConsistentAndExtractable) {
  Doc d;
  // No drawing engine: the font library cannot load the face, so neither a
  // font file nor widths can be made.
  LOGFONT f = Font("Symbol");
  const uint16_t glyphs[] = {3, 5};
  ASSERT_EQ(pdfwrt_setUnicodeFont(d.doc, "Symbol", &f, 0, L"xy", glyphs, 12, 2), 0);
  // Starting at -1 makes it visible that length is set to 0 on failure and not just left alone.
  int64_t length = -1, packed = -1;
  PDFWRTGlyphItem items[] = {{3, 'x'}};
  EXPECT_EQ(pdfwrt_buildFontFile(d.doc, &f, &length, &packed, 1, items, 0), nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(pdfwrt_buildFontFile(d.doc, &f, &length, &packed, 1, items, 1), nullptr);
  EXPECT_EQ(pdfwrt_buildCIDWidths(&f, items, 1, nullptr, 1), nullptr);
  pdfwrt_beginText(d.doc);
  pdfwrt_setTextPos(d.doc, 10, 50);
  // Text in a composite font is a run of four-digit glyph numbers: 0003 and 0005 are the glyphs
  // registered above for x and y.
  ASSERT_EQ(pdfwrt_showString(d.doc, "00030005", 1), 1);
  pdfwrt_endText(d.doc);
  ASSERT_EQ(pdfwrt_writeFile(d.doc, nullptr, nullptr, 0, 0), 1);
  const std::string path = TempPath("unloadable.pdf");
  ASSERT_EQ(pdfwrt_saveOutputAs(d.doc, path.c_str()), 1);
  const std::string bytes = ReadFileBytes(path);
  // Without a loaded face the file and width entries are left out altogether, while the descriptor
  // is still written, so the objects stay consistent.
  EXPECT_EQ(bytes.find("/FontFile2"), std::string::npos);
  EXPECT_EQ(bytes.find("/W "), std::string::npos);
  EXPECT_NE(bytes.find("/Type /FontDescriptor"), std::string::npos);
  std::string out;
  EXPECT_EQ(RunCommand("qpdf --check '" + path + "'", &out), 0) << out;
  EXPECT_EQ(RunCommand("pdftotext -q '" + path + "' -", &out), 0);
  // Extraction relies on the map from glyphs to characters and not on the font program, so x and y
  // come back even though nothing was embedded.
  EXPECT_EQ(out.substr(0, 2), "xy");
}

TEST(PdfWrtText, PositionsInPlotDomainUnits) {
  Doc d;
  // The expected text is built from the same conversions the domain functions should use, so it
  // does not fix the page's scale. Positions in Tm have four decimals, those in Td three.
  const float x = pdfwrt_domainX(d.doc, 1), y = pdfwrt_domainY(d.doc, 0.5f);
  pdfwrt_setTextPosDomain(d.doc, 1, 0.5f);
  pdfwrt_moveTextDomain(d.doc, 1, 0.5f);
  char expected[128];
  std::snprintf(expected, sizeof expected, "1 0 0 1 %.4f %.4f Tm\n%.3f %.3f Td\n", x, y, x, y);
  EXPECT_EQ(d.Content(), expected);
  EXPECT_NE(x, 1.0f);  // the page's domain is not the identity
  d.ClearContent();
  ASSERT_EQ(pdfwrt_setFont(d.doc, "F", "WinAnsiEncoding", 0, nullptr, "", -1, 10, "F", nullptr, 0), 0);
  d.ClearContent();
  PdfTextBoxOptions options{0, 0, 0, 0};
  // The box is given in domain units but the font size in points, so a text that fits returns the
  // start size of 10 unconverted.
  EXPECT_DOUBLE_EQ(pdfwrt_fitTextBoxDomain(d.doc, &options, "ab", 0.5, 0.5, 1, 0.5, 0, 10, 1, -1.2), 10);
  EXPECT_NE(d.Content().find("(ab) Tj"), std::string::npos) << d.Content();
}
