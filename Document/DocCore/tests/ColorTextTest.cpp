// Colour text through the HTMLCOLOR functions: names, hex, rgb(), rgba().
#include <cstring>

#include "DocCoreTestSupport.h"

namespace {

class ColorText : public PlainDocumentTest {
 protected:
  // The length call and the write must report the same number, so a caller can size its buffer
  // from the first.
  std::string Format(const DocCoreColor& c) {
    EXPECT_EQ(V_DC_SetCOLOR(doc, "c", &c), 1);
    int32_t length = -1;
    EXPECT_EQ(V_DC_GetHTMLCOLORLength(doc, "c", &length), 1);
    char buffer[64];
    int32_t written = -1;
    EXPECT_EQ(V_DC_GetHTMLCOLOR(doc, "c", buffer, sizeof buffer, &written), 1);
    EXPECT_EQ(written, length);
    return buffer;
  }
};

// The color field counts only when status is 1; rows for refused texts leave it empty, because the
// colour stored beforehand is expected instead.
struct ParseCase {
  const char* text;
  int status;
  DocCoreColor color;
};

TEST_F(ColorText, ParsesEveryForm) {
  // Colours are listed as alpha, red, green, blue, so "#FF8000" is {255, 255, 128, 0}. Fractional
  // alpha is cut, not rounded: 0.5 * 255 = 127.5 gives 127, and 0.0117647 * 255, just under 3,
  // gives 2. A component of 256 wraps to 0, and "#fff" reads as the number 0x000FFF: red 0, green
  // 0x0F, blue 0xFF.
  const ParseCase kCases[] = {
      {"#FF8000", 1, {255, 255, 128, 0}},
      {"#ff8000", 1, {255, 255, 128, 0}},
      {"Orange", 1, {255, 255, 165, 0}},
      {"", 1, {0, 0, 0, 0}},
      {"rgb(1,2,3)", 1, {255, 1, 2, 3}},
      {"rgb( 1 , 2 , 3 )", 1, {255, 1, 2, 3}},
      {"rgb (1,2,3)", -13, {}},
      {"rgba(10, 20, 30, 0.5)", 1, {127, 10, 20, 30}},
      {"rgba(0, 0, 0, 0.0117647)", 1, {2, 0, 0, 0}},
      {"rgb(256,1,2)", 1, {255, 0, 1, 2}},
      {"#fff", 1, {255, 0, 0x0F, 0xFF}},
      {"#", -13, {}},
      {"#zz", -13, {}},
      {"grey", -13, {}},
      {"lightgray", -13, {}},
      {"lightgrey", 1, {255, 0xD3, 0xD3, 0xD3}},
      {"aliceblue", 1, {255, 0xF0, 0xF8, 0xFF}},
      {"yellowgreen", 1, {255, 0x9A, 0xCD, 0x32}},
      {"mediumpurple", 1, {255, 0x93, 0x70, 0xD8}},
      {"palevioletred", 1, {255, 0xD8, 0x70, 0x93}},
      {"rebeccapurple", 1, {255, 0x66, 0x33, 0x99}},
      {" red", -13, {}},
  };
  for (const ParseCase& c : kCases) {
    // A known colour goes in first, so that a refused text can be seen to leave the attribute as
    // it was.
    const DocCoreColor before{1, 2, 3, 4};
    ASSERT_EQ(V_DC_SetCOLOR(doc, "k", &before), 1);
    EXPECT_EQ(V_DC_SetHTMLCOLOR(doc, "k", c.text), c.status) << c.text;
    DocCoreColor got{};
    ASSERT_EQ(V_DC_GetCOLOR(doc, "k", &got), 1);
    const DocCoreColor& expected = c.status == 1 ? c.color : before;
    EXPECT_EQ(std::memcmp(&got, &expected, 4), 0)
        << c.text << " gave " << int(got.alpha) << "," << int(got.red) << "," << int(got.green) << ","
        << int(got.blue);
  }
}

// Alpha is written as alpha / 255 to six significant digits: 128 gives 0.501961. Alpha 0 alone
// does not give empty text, as {0, 0, 0, 200} shows.
TEST_F(ColorText, FormatsOpaqueNoneAndTranslucent) {
  EXPECT_EQ(Format({255, 255, 128, 0}), "#ff8000");
  EXPECT_EQ(Format({0, 0, 0, 0}), "");
  EXPECT_EQ(Format({3, 0, 0, 0}), "rgba(0, 0, 0, 0.0117647)");
  EXPECT_EQ(Format({0, 0, 0, 200}), "rgba(0, 0, 200, 0)");
  EXPECT_EQ(Format({128, 10, 20, 30}), "rgba(10, 20, 30, 0.501961)");
}

TEST_F(ColorText, BufferAndTypeChecks) {
  const DocCoreColor red{255, 255, 0, 0};
  ASSERT_EQ(V_DC_SetCOLOR(doc, "c", &red), 1);
  char buffer[8];
  // The fill byte shows that a refused call writes nothing, not even a shortened text.
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(V_DC_GetHTMLCOLOR(doc, "c", buffer, 7, nullptr), -13) << "text length without room for the NUL";
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(V_DC_GetHTMLCOLOR(doc, "c", buffer, 8, nullptr), 1);
  EXPECT_STREQ(buffer, "#ff0000");
  // A size of zero has its own status, apart from the -13 of a buffer that is merely too short.
  EXPECT_EQ(V_DC_GetHTMLCOLOR(doc, "c", buffer, 0, nullptr), -814);
  EXPECT_EQ(V_DC_GetHTMLCOLOR(doc, "absent", buffer, 8, nullptr), -1860);
  ASSERT_EQ(V_DC_SetUINT32(doc, "n", 1), 1);
  int32_t length = 0;
  EXPECT_EQ(V_DC_GetHTMLCOLORLength(doc, "n", &length), -13);
  EXPECT_EQ(V_DC_GetHTMLCOLOR(doc, "n", buffer, 8, nullptr), -13);
  EXPECT_EQ(V_DC_SetHTMLCOLOR(doc, "c", nullptr), -13);
  EXPECT_EQ(V_DC_SetHTMLCOLOR(doc, nullptr, "red"), -13);
}

}  // namespace
