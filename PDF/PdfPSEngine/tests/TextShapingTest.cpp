/*
 * Compares v_convert_utf8_to_glyphs with HarfBuzz's hb-shape tool over the same font file and
 * text, glyph by glyph. hb-shape's JSON is turned into rows of five integers, parsed by HbShape
 * and divided by 640 to match the em units of the glyph array. The array belongs to the test,
 * starts zeroed and is freed with the context that grew it. A last test covers empty and null
 * input and the growth of the array.
 */
#include <gtest/gtest.h>
#include <mupdf/fitz.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "PdfAdaptations.h"
#include "PdfFixtures.h"

namespace text_shaping_test {

struct ShapeCase {
  const char* font;
  const char* text;
  int rightToLeft;
};

// Holds hb-shape's integers in 1/640 em: an ax of 320 is half an em.
struct HbGlyph {
  int g, ax, ay, dx, dy;
};

// hb-shape over the same face at 640 units per em, one glyph a line.
std::vector<HbGlyph> HbShape(const ShapeCase& k) {
  const std::string out = pdf_fixtures::ScratchDir() + "/hb-shape.txt";
  // Glyph names are switched off so that g is a number the reader can parse. Without the rtl
  // option hb-shape guesses the direction from the text. The pipe's status is Python's, but a
  // failed hb-shape still shows, since json.load fails on empty input.
  const std::string cmd = std::string("hb-shape --font-funcs=ft --font-size=640 --output-format=json --no-glyph-names ") +
                          (k.rightToLeft ? "--direction=rtl " : "") + "'" + k.font + "' '" + k.text +
                          "' | /usr/bin/python3 -c 'import json,sys\nfor g in json.load(sys.stdin): "
                          "print(g[\"g\"], g[\"ax\"], g[\"ay\"], g[\"dx\"], g[\"dy\"])' >'" + out + "'";
  std::vector<HbGlyph> glyphs;
  if (pdf_fixtures::RunCommand(cmd) != 0) return glyphs;
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  // Takes five integers at a time and stops at the first incomplete row.
  for (HbGlyph g{}; in >> g.g >> g.ax >> g.ay >> g.dx >> g.dy;) glyphs.push_back(g);
  return glyphs;
}

}  // namespace text_shaping_test

using text_shaping_test::ShapeCase;

class TextShapingMatchesHbShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(TextShapingMatchesHbShape, GlyphsAdvancesAndOffsets) {
  const ShapeCase& k = GetParam();
  const std::vector<text_shaping_test::HbGlyph> want = text_shaping_test::HbShape(k);
  // An empty list means the tool failed; going on would blame the shaper for it.
  ASSERT_FALSE(want.empty()) << "hb-shape gave nothing for " << k.font;
  pdf_fixtures::ScopedContext c;
  fz_font* font = nullptr;
  fz_try(c.ctx) { font = fz_new_font_from_file(c.ctx, nullptr, k.font, 0, 0); }
  // A load error becomes a null font, which the ASSERT below reports.
  fz_catch(c.ctx) { font = nullptr; }
  ASSERT_NE(font, nullptr);
  VGlyphArray array{};
  array.count = 0;
  // Appends after what is there.
  glyph_array_reserve(c.ctx, &array, 3);
  // Claims three entries without filling them, so the new glyphs must start at index 3. With five
  // glyphs the count becomes 8.
  array.count = 3;
  const uint32_t n = v_convert_utf8_to_glyphs(c.ctx, font, k.text, strlen(k.text), &array, k.rightToLeft);
  ASSERT_EQ(n, want.size());
  ASSERT_EQ(array.count, 3 + want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const VGlyphEntry& e = array.entries[3 + i];
    const auto& w = want[i];
    EXPECT_EQ(e.glyph, w.g) << i;
    // A glyph with no advance and no offset must carry no flags at all, and its position fields
    // are not looked at.
    if (w.ax == 0 && w.dx == 0 && w.dy == 0) {
      EXPECT_EQ(e.flags, 0) << i;
      continue;
    }
    EXPECT_TRUE(e.flags & kVGlyphHasPosition) << i;
    // The comparison is exact, so the shaper must reach the same float as the integer divided by
    // 640: 400 gives 0.625.
    EXPECT_EQ(e.advanceX, w.ax / 640.0f) << i;
    EXPECT_EQ(e.advanceY, w.ay / 640.0f) << i;
    EXPECT_EQ(e.offsetX, w.dx / 640.0f) << i;
    EXPECT_EQ(e.offsetY, w.dy / 640.0f) << i;
  }
  glyph_array_free(c.ctx, &array);
  fz_drop_font(c.ctx, font);
}

// Right-to-left cases pass 1, which reaches both shapers. In the escaped strings a hex escape runs
// on through any hex digit, so the letter right after one must not be a to f; the g and r in the
// last case end it properly.
INSTANTIATE_TEST_SUITE_P(
    Scripts, TextShapingMatchesHbShape,
    ::testing::Values(
        ShapeCase{"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                  "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85", 1},
        ShapeCase{"/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf",
                  "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d", 1},
        ShapeCase{"/usr/share/fonts/truetype/noto/NotoSansBengali-Regular.ttf",
                  "\xe0\xa6\xac\xe0\xa6\xbe\xe0\xa6\x82\xe0\xa6\xb2\xe0\xa6\xbe \xe0\xa6\xad\xe0\xa6\xbe\xe0\xa6\xb7\xe0\xa6\xbe",
                  0},
        ShapeCase{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "Shaping ffi AVA Latin", 0},
        ShapeCase{"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "Ta\xcc\x88gliche Wo\xcc\x88rter", 0}));

TEST(TextShaping, EmptyTextAppendsNothing) {
  pdf_fixtures::ScopedContext c;
  fz_font* font = fz_new_font_from_file(c.ctx, nullptr, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 0);
  VGlyphArray array{};
  EXPECT_EQ(v_convert_utf8_to_glyphs(c.ctx, font, "", 0, &array, 0), 0u);
  EXPECT_EQ(array.count, 0u);
  // A null text gives 0 even with a length of 4, so the pointer counts before the length.
  EXPECT_EQ(v_convert_utf8_to_glyphs(c.ctx, font, nullptr, 4, &array, 0), 0u);
  EXPECT_EQ(v_convert_utf8_to_glyphs(c.ctx, nullptr, "x", 1, &array, 0), 0u);
  // First growth: 16 entries, or twice a larger first request; then 3/2.
  glyph_array_reserve(c.ctx, &array, 5);
  EXPECT_EQ(array.capacity, 16u);
  glyph_array_reserve(c.ctx, &array, 17);
  // 17 no longer fits in 16, so the capacity grows to 16 * 3 / 2 = 24.
  EXPECT_EQ(array.capacity, 24u);
  VGlyphArray big{};
  glyph_array_reserve(c.ctx, &big, 40);
  // A first request of 40 is above 16 and is doubled to 80.
  EXPECT_EQ(big.capacity, 80u);
  glyph_array_free(c.ctx, &big);
  glyph_array_free(c.ctx, &array);
  fz_drop_font(c.ctx, font);
}
