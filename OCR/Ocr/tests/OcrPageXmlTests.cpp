// The results XML of recognised pages: pages collected in one file, the
// paragraph, line and word structure from the characters' end marks, and
// the character form with its font details; read back by Python and xmllint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OcrPage.h"
#include "OcrPageXml.h"
#include "OcrUtf8.h"
#include "OcrTestPage.h"
#include "vkstatus.h"

namespace unit_OcrPageXmlTests {

namespace {

// Checks the results XML that V_OcrPage_SaveXmlA writes, and the UTF-8 encoder and decoder for
// text values. Most page tests call AddTwoZones and then StoreText, which puts hand-made
// characters straight into the page, so no recognition runs. Characters and zones are matched by
// index: the first record belongs to the first zone added. Summary then turns the saved file into
// one line of text per element, which the tests compare or search.
struct Glyph {
  wchar_t code;
  OcrRect box;
  uint32_t positions;
};

OcrCharacterRecord MakeCharacter(const Glyph& g, int32_t base) {
  OcrCharacterRecord c;
  memset(&c, 0, sizeof(c));
  c.uStructSize = sizeof(c);
  c.Code = g.code;
  c.Bounds = g.box;
  c.Positions = g.positions;
  c.Base = base;
  // One more than Base, so that swapping the two attributes in the output would show: 24 gives
  // base=24 and actual_base=25.
  c.ActualBase = base + 1;
  c.Confidence = 90;
  c.FontSize = 11.5f;
  c.FontStyles = 0x1 | 0x20 | 0x100;  // bold, proportional, struck out
  c.Language = 1;
  return c;
}

// Zone 0: "The cat sat" on one line, the last character ending the line.
// Zone 1: "Go" then "on" on a second line, no end mark at the zone's end.
void StoreText(VKOCRPAGE page, const std::wstring& extraWord = L"") {
  std::vector<OcrCharacterRecord> zone0, zone1;
  const wchar_t* words[] = {L"The", L"cat", L"sat"};
  int32_t x = 100;
  for (int w = 0; w < 3; ++w) {
    std::wstring word = words[w];
    for (size_t i = 0; i < word.size(); ++i) {
      // 0x4 marks the end of a word and 0x1 the end of a line. The last letters of "The" and "cat"
      // get 0x4, that of "sat" gets 0x5, and letters inside a word get 0.
      uint32_t pos = i + 1 == word.size() ? (w == 2 ? 0x1 | 0x4 : 0x4) : 0;
      // Boxes are 20 wide with a gap of 2, and each word sits one pixel lower than the one before.
      // "The" starts at 100, 122 and 144, so its word box ends at 164; x is then 166, and the gap
      // of 30 puts "cat" at 196.
      zone0.push_back(MakeCharacter({word[i], {x, 100 + w, x + 20, 130 + w}, pos}, 24 + w));
      x += 22;
    }
    x += 30;
  }
  zone1.push_back(MakeCharacter({L'G', {100, 300, 120, 330}, 0}, 20));
  zone1.push_back(MakeCharacter({L'o', {122, 310, 140, 330}, 0x1 | 0x4}, 20));
  zone1.push_back(MakeCharacter({L'o', {100, 350, 118, 370}, 0}, 30));
  // Without an extra word the end of the zone has to close the word and the line. With one, 0x4
  // ends "on" but not the line, so the extra word lands on the same line.
  zone1.push_back(MakeCharacter({L'n', {120, 350, 138, 370}, extraWord.empty() ? 0u : 0x4u}, 31));
  for (size_t i = 0; i < extraWord.size(); ++i)
    zone1.push_back(MakeCharacter({extraWord[i], {200 + int32_t(i), 350, 210 + int32_t(i), 370}, 0}, 30));
  // These records point into the local vectors, which must not grow from here on. They die on
  // return while the page is saved later, so the page has to keep its own copy.
  OcrZoneCharactersRecord zones[2] = {
      {sizeof(OcrZoneCharactersRecord), zone0.data(), static_cast<uint32_t>(zone0.size())},
      {sizeof(OcrZoneCharactersRecord), zone1.data(), static_cast<uint32_t>(zone1.size())}};
  OcrPageCharactersRecord record = {sizeof(record), zones, 2};
  // A fatal assertion in a helper returns from the helper only; the calling test goes on.
  ASSERT_EQ(page->StoreCharacters(&record), 1);
}

void AddTwoZones(VKOCRPAGE page) {
  OcrZoneRecord a = MakeZone(90, 90, 500, 140);
  strcpy(a.Name, "body");
  a.Language = 31;
  // This zone gets no name and no language, so the expected text has both attributes present but
  // empty.
  OcrZoneRecord b = MakeZone(90, 290, 500, 380, OcrZoneType_Table);
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &a), 1);
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &b), 1);
}

// A summary of the file by Python's parser: one line per element with its
// attributes in document order.
std::string Summary(const std::string& path, int* code) {
  // Each level indents by two spaces. An element without attributes keeps the space after its tag,
  // hence "pages " and "paragraph " in the expected text. Writing UTF-8 bytes directly keeps the
  // output independent of the locale.
  const char* script =
      "import sys, xml.etree.ElementTree as ET\n"
      "def walk(e, depth, out):\n"
      "    out.append('  ' * depth + e.tag + ' ' + ' '.join('%s=%s' % kv for kv in e.attrib.items()))\n"
      "    for c in e: walk(c, depth + 1, out)\n"
      "out = []\n"
      "walk(ET.parse(sys.argv[1]).getroot(), 0, out)\n"
      "sys.stdout.buffer.write(('\\n'.join(out) + '\\n').encode('utf-8'))\n";
  WriteWhole("ocrpage_summary.py", script);
  return RunCommand("/usr/bin/python3 ocrpage_summary.py '" + path + "'", code);
}

}  // namespace

TEST(OcrPageXml, WordsLinesAndParagraphs) {
  OcrTestPage t(1000, 800);
  AddTwoZones(t.page);
  StoreText(t.page);
  TempFile file("results.xml");
  ASSERT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 1, nullptr, 0), 1);
  int code = 0;
  std::string summary = Summary(file.str(), &code);
  ASSERT_EQ(code, 0) << summary;
  // Word and line boxes enclose their characters: 'G' with top 300 and 'o' with top 310 give top
  // 300. The expected bases agree with a rounded mean: 24, 25 and 26 over three letters each give
  // 25 for the line, and 30 with 31 gives 31 for "on".
  EXPECT_EQ(summary,
            "pages \n"
            "  page page_number=1 horizontal_resolution=300 vertical_resolution=300 width=1000 height=800\n"
            "    zone id=0 name=body type=Text left=90 top=90 right=500 bottom=140 language=zh-Hans\n"
            "      paragraph \n"
            "        line left=100 top=100 right=356 bottom=132 base=25\n"
            "          word left=100 top=100 right=164 bottom=130 base=24 value=The\n"
            "          word left=196 top=101 right=260 bottom=131 base=25 value=cat\n"
            "          word left=292 top=102 right=356 bottom=132 base=26 value=sat\n"
            "    zone id=1 name= type=Table left=90 top=290 right=500 bottom=380 language=\n"
            "      paragraph \n"
            "        line left=100 top=300 right=140 bottom=330 base=20\n"
            "          word left=100 top=300 right=140 bottom=330 base=20 value=Go\n"
            "        line left=100 top=350 right=138 bottom=370 base=31\n"
            "          word left=100 top=350 right=138 bottom=370 base=31 value=on\n");
}

TEST(OcrPageXml, CharactersWithFontDetails) {
  OcrTestPage t(1000, 800);
  AddTwoZones(t.page);
  // A character outside the basic plane takes four bytes.
  StoreText(t.page, std::wstring(1, static_cast<wchar_t>(0x1F600)));
  TempFile file("characters.xml");
  // 0x1 asks for character elements and 0x2 adds the font details; the second save below passes
  // 0x1 alone and must have no font_size.
  ASSERT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 1, nullptr, 0x3), 1);
  int code = 0;
  std::string summary = Summary(file.str(), &code);
  ASSERT_EQ(code, 0) << summary;
  // The yes and no values follow the FontStyles bits set in MakeCharacter: 0x1 is bold, 0x20
  // proportional and 0x100 strikeout. Serif, italic and underline are not set and read "no".
  EXPECT_NE(summary.find("          word left=100 top=100 right=164 bottom=130 base=24\n"
                         "            character left=100 top=100 right=120 bottom=130 confidence=90 base=24 "
                         "actual_base=25 font_size=11.500000 proportional=yes serif=no bold=yes italic=no "
                         "underline=no strikeout=yes language=en value=T\n"),
            std::string::npos)
      << summary;
  EXPECT_NE(summary.find("value=\xF0\x9F\x98\x80\n"), std::string::npos);
  EXPECT_EQ(summary.find(" value=The"), std::string::npos);  // no word values in this form

  ASSERT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 2, nullptr, 0x1), 1);
  summary = Summary(file.str(), &code);
  // The second save added page 2 to the same file, and page 1 still carries font details, so the
  // search has to start at page 2. If that page were absent, substr would throw.
  std::string second = summary.substr(summary.find("page_number=2"));
  EXPECT_NE(second.find("actual_base=25 value=T\n"), std::string::npos) << second;
  EXPECT_EQ(second.find("font_size"), std::string::npos);
}

TEST(OcrPageXml, PagesOneToThreeAndPageTwoAgain) {
  for (int32_t encoding : {0, 1}) {
    OcrTestPage t(1000, 800);
    AddTwoZones(t.page);
    StoreText(t.page);
    TempFile file(encoding ? "pages16.xml" : "pages8.xml");
    OcrXmlWriteOptions options = {sizeof(options), encoding, 0, ""};
    for (uint32_t p = 1; p <= 3; ++p) ASSERT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), p, &options, 0), 1);
    // Page 2 again after the zones went: an empty page element in its place.
    ASSERT_EQ(V_OcrPage_ClearZones(t.page), 1);
    StoreText(t.page);
    // A count of 0 with a null array is accepted and replaces the characters just stored.
    OcrPageCharactersRecord none = {sizeof(none), nullptr, 0};
    ASSERT_EQ(t.page->StoreCharacters(&none), 1);
    ASSERT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 2, &options, 0), 1);
    int code = 0;
    std::string lint = RunCommand("xmllint --noout '" + file.str() + "'", &code);
    EXPECT_EQ(code, 0) << lint;
    std::string summary = Summary(file.str(), &code);
    ASSERT_EQ(code, 0) << summary;
    size_t p1 = summary.find("page_number=1"), p2 = summary.find("page_number=2"),
           p3 = summary.find("page_number=3");
    ASSERT_NE(p1, std::string::npos);
    ASSERT_NE(p2, std::string::npos);
    ASSERT_NE(p3, std::string::npos);
    EXPECT_LT(p1, p2);
    EXPECT_LT(p2, p3);
    // The order checked above makes this slice exactly page 2, from its number up to that of page
    // 3.
    std::string second = summary.substr(p2, p3 - p2);
    EXPECT_EQ(second.find("zone"), std::string::npos) << second;
    // Replacing page 2 must leave the zones of page 3 in the file.
    EXPECT_NE(summary.substr(p3).find("zone id=1"), std::string::npos);
  }
}

TEST(OcrPageXml, LongWordsAreWrittenWhole) {
  OcrTestPage t(1000, 800);
  AddTwoZones(t.page);
  std::wstring longWord(150, L'\u00E9');  // 300 bytes of UTF-8
  StoreText(t.page, longWord);
  TempFile file("long.xml");
  ASSERT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 1, nullptr, 0), 1);
  // The raw bytes are searched, not the parsed text, so the letters must stand in the file as
  // UTF-8 and not as character references. The quotes on both sides show that nothing was cut off.
  std::string bytes = ReadWhole(file.str());
  std::string utf8;
  for (int i = 0; i < 150; ++i) utf8 += "\xC3\xA9";
  EXPECT_NE(bytes.find("value=\"" + utf8 + "\""), std::string::npos);
}

TEST(OcrPageXml, ArgumentsAndState) {
  OcrTestPage t;
  TempFile file("args.xml");
  OcrXmlWriteOptions bad = {20, 0, 0, ""};
  EXPECT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 1, &bad, 0), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_OcrPage_SaveXmlA(t.page, nullptr, 1, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_OcrPage_SaveXmlA(nullptr, file.c_str(), 1, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  // A page without results writes its page element alone.
  ASSERT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 1, nullptr, 0), 1);
  std::string bytes = ReadWhole(file.str());
  EXPECT_NE(bytes.find("<page page_number=\"1\" horizontal_resolution=\"300\""), std::string::npos);
  EXPECT_EQ(bytes.find("<zone"), std::string::npos);
  // Both elements are left open, so the file cannot be extended. The save must fail and leave
  // these bytes as they are.
  WriteWhole(file.str(), "<pages><page page_number=\"1\">");
  EXPECT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 1, nullptr, 0), VK_ERR_FILE_OPEN);
  EXPECT_EQ(ReadWhole(file.str()), "<pages><page page_number=\"1\">");
  ASSERT_EQ(V_OcrEngine_Shutdown(t.engine.engine), 1);
  // The file is still the broken one, yet the result is the engine's state: that error takes
  // precedence over the file's.
  EXPECT_EQ(V_OcrPage_SaveXmlA(t.page, file.c_str(), 1, nullptr, 0), VK_ERR_OCR_NOT_STARTED);
}

// Text values are UTF-8 of the wide text; NUL, lone surrogates and code
// points past U+10FFFF become U+FFFD, and long runs come out whole.
TEST(OcrPageXml, Utf8OfWideText) {
  struct Case {
    std::wstring in;
    std::string out;
  };
  // Each wide character is taken as a whole code point, so even a matching surrogate pair becomes
  // two U+FFFD and not U+1F600. The NUL case needs the counted constructor, since a literal would
  // end at the NUL.
  const Case cases[] = {
      {L"Ab", "Ab"},
      {std::wstring(1, wchar_t(0xE9)), "\xC3\xA9"},
      {std::wstring(1, wchar_t(0x20AC)), "\xE2\x82\xAC"},
      {std::wstring(1, wchar_t(0x1F600)), "\xF0\x9F\x98\x80"},
      {std::wstring(1, wchar_t(0)), "\xEF\xBF\xBD"},
      {std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::wstring{wchar_t(0xDC00), L'x'}, "\xEF\xBF\xBDx"},
      {std::wstring(1, wchar_t(0x110000)), "\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    // The leading "<" shows that the encoder appends and keeps what the string already held.
    std::string out = "<";
    vkocr::OcrText_AppendUtf8(out, c.in.data(), c.in.size());
    EXPECT_EQ(out, "<" + c.out);
  }
  std::wstring longText;
  std::string longUtf8;
  for (int i = 0; i < 5000; ++i) {
    // Every third unit, from the first on, is a lone surrogate. Both kinds take three bytes, so
    // 5000 units give 15000 bytes.
    longText += wchar_t(i % 3 ? 0x20AC : 0xD800);
    longUtf8 += i % 3 ? "\xE2\x82\xAC" : "\xEF\xBF\xBD";
  }
  std::string out;
  vkocr::OcrText_AppendUtf8(out, longText.data(), longText.size());
  EXPECT_EQ(out, longUtf8);
  out.clear();
  vkocr::OcrText_AppendUtf8(out, L"", 0);
  EXPECT_EQ(out, "");
}

// Decoding stops with false at bytes that are not UTF-8, keeping what came
// before; the encoder's output reads back to the same characters.
TEST(OcrPageXml, Utf8DecodesAndRejects) {
  struct Case {
    std::string in;
    bool ok;
    std::wstring out;
  };
  // The rejected inputs are a stray continuation byte, a sequence cut off by the end, a lead byte
  // followed by a plain letter, and a byte that UTF-8 never uses. Each starts with "a", which must
  // survive in the output.
  const Case cases[] = {
      {"Ab", true, L"Ab"},
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true, std::wstring{wchar_t(0xE9), wchar_t(0x20AC), wchar_t(0x1F600)}},
      {"a\x80", false, L"a"},
      {"a\xE2\x82", false, L"a"},
      {"a\xC3x", false, L"a"},
      {"a\xFF", false, L"a"},
      {"", true, L""},
  };
  for (const Case& c : cases) {
    std::wstring out;
    EXPECT_EQ(vkocr::OcrText_DecodeUtf8(c.in.data(), c.in.size(), &out), c.ok) << c.in;
    EXPECT_EQ(out, c.out) << c.in;
  }
  // One, three and four bytes long in UTF-8, ending with the highest code point there is.
  std::wstring text{L'x', wchar_t(0x20AC), wchar_t(0x10FFFF)};
  std::string utf8;
  vkocr::OcrText_AppendUtf8(utf8, text.data(), text.size());
  std::wstring back;
  ASSERT_TRUE(vkocr::OcrText_DecodeUtf8(utf8.data(), utf8.size(), &back));
  EXPECT_EQ(back, text);
}

}  // namespace unit_OcrPageXmlTests
