// Character measuring over the drawing library, and the punctuation test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CharacterCalculator.h"
#include "OcrPage.h"
#include "OcrTestPage.h"
#include "vkdrw.h"

using vkocr::IsUnicodePunctuation;
using vkocr::Internal::CharacterCalculator;
using vkocr::Internal::CharacterSizeCalculator;

namespace {

// A failed creation is reported but does not stop the test, and the page may then be null. The
// caller destroys the page.
VKOCRPAGE MakePage(OcrTestEngine& engine, int32_t resolution, int32_t view = 1) {
  BITMAPHANDLE bitmap = MakeWhiteBitmap(800, 600, 1, view);
  bitmap.XResolution = bitmap.YResolution = resolution;
  VKOCRPAGE page = nullptr;
  EXPECT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  return page;
}

}  // namespace

// The bits 0x30 alone choose among the four faces: both set take slot 0, 0x20 slot 1, 0x10 slot 2,
// none slot 3. The cases 0x31 and 0x23 show that the low bits do not move the slot.
TEST(CharacterMeasuring, StyleFlagsPickTheFaceSlot) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 300);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  ASSERT_EQ(calculator.Created(), 1);
  EXPECT_EQ(calculator.Resolution(), 300);
  const char* const* set = calculator.FontSet();
  ASSERT_NE(set, nullptr);
  EXPECT_STREQ(set[0], "Times New Roman");
  const struct {
    int32_t style;
    int32_t slot;
  } cases[] = {{0x30, 0}, {0x20, 1}, {0x10, 2}, {0, 3}, {0x31, 0}, {0x23, 1}};
  for (const auto& c : cases) {
    // Made anew for each case, so no font chosen by the case before can satisfy the checks.
    CharacterSizeCalculator sizes(&calculator);
    EXPECT_EQ(sizes.SelectFont(12, c.style, 300), 1) << c.style;
    EXPECT_STREQ(sizes.FaceName(), set[c.slot]) << c.style;
    EXPECT_EQ(sizes.Style(), c.style);
    ASSERT_NE(sizes.Font(), nullptr);
    // Only bold, italic and underline reach the drawing engine.
    EXPECT_EQ(sizes.Font()->GetStyle(), uint32_t(c.style & 7));
  }
  V_OcrPage_Destroy(page);
}

TEST(CharacterMeasuring, TwelvePointsAtThreeHundredDpiAndFontReuse) {
  OcrTestEngine engine;
  VKOCRPAGE page = MakePage(engine, 300);
  CharacterCalculator calculator;
  ASSERT_EQ(calculator.Init(page), 1);
  CharacterSizeCalculator sizes(&calculator);
  ASSERT_EQ(sizes.SelectFont(12, 0x30, 300), 1);
  ASSERT_NE(sizes.Font(), nullptr);
  // MulDiv(12, 300, 72) = 50 pixels, em 37.5 at the engine's 96 dpi.
  EXPECT_DOUBLE_EQ(sizes.Font()->GetEmSize(), 37.5);
  // Kept to compare addresses: equal measures alone would not show that the font was reused.
  vkdrw::Font* first = sizes.Font();
  ASSERT_EQ(sizes.SelectFont(12, 0x30, 300), 1);
  EXPECT_EQ(sizes.Font(), first);  // the same font, not made again

  // Preset to -1 so that a call which writes nothing fails the checks.
  int32_t width = -1, height = -1;
  sizes.MeasureText(L"Hamburgefonts", -1, &width, &height);
  EXPECT_GT(width, 200);
  EXPECT_GE(height, 50);
  EXPECT_LE(height, 70);
  int32_t emptyWidth = -1, emptyHeight = -1;
  sizes.MeasureText(nullptr, -1, &emptyWidth, &emptyHeight);
  EXPECT_EQ(emptyWidth, 0);

  // A wider character measures wider; the one-character measure agrees with the text measure.
  const int32_t m = sizes.MeasureCharacter('M', 12, 0x30, -5);
  // The last argument is what comes back when nothing can be measured. Being negative, it cannot
  // pass for a width, so the test for more than 0 also proves that a measurement took place.
  const int32_t i = sizes.MeasureCharacter('i', 12, 0x30, -5);
  EXPECT_GT(m, i);
  EXPECT_GT(i, 0);
  int32_t textWidth = 0;
  // A null height is passed here: the caller may ask for the width alone.
  sizes.MeasureText(L"M", 1, &textWidth, nullptr);
  EXPECT_EQ(m, textWidth);
  EXPECT_GT(sizes.GetCharacterWidth('M'), 0);

  // A different face by name is a new font even at the same size and style.
  ASSERT_EQ(sizes.SelectFontByName("DejaVu Sans", 12, 0x30, 300), 1);
  EXPECT_STREQ(sizes.FaceName(), "DejaVu Sans");
  V_OcrPage_Destroy(page);
}

// The same 200 dpi page is measured as 300 with the mobile setting on and stays at 200 without it.
// Each half has its own engine, so the setting of the first cannot reach the second.
TEST(CharacterMeasuring, ResolutionFollowsPromotionAndPerspective) {
  {
    OcrTestEngine engine;
    // Set before the page is made and the calculator prepared, so that both see it.
    ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(engine.settings, "Recognition.Preprocess.MobileImagePreprocess", 1),
              1);
    VKOCRPAGE page = MakePage(engine, 200);
    CharacterCalculator calculator;
    ASSERT_EQ(calculator.Init(page), 1);
    EXPECT_EQ(calculator.Resolution(), 300);
    V_OcrPage_Destroy(page);
  }
  {
    OcrTestEngine engine;
    VKOCRPAGE page = MakePage(engine, 200);
    CharacterCalculator calculator;
    ASSERT_EQ(calculator.Init(page), 1);
    EXPECT_EQ(calculator.Resolution(), 200);
    V_OcrPage_Destroy(page);
  }
}

// The two classes report a missing engine differently: CharacterCalculator returns -1 and leaves
// its outputs alone, while CharacterSizeCalculator returns 1 and measures zero.
TEST(CharacterMeasuring, WithoutAnEngineEveryQueryIsEmpty) {
  CharacterCalculator calculator;  // never prepared
  EXPECT_EQ(calculator.Created(), 0);
  vkdrw::Font* font = nullptr;
  EXPECT_EQ(calculator.CreateFont(&font, "Arial", 0, 12), -1);
  double width = 7, height = 7;
  EXPECT_EQ(calculator.MeasureString(L"a", 1, nullptr, &width, &height), -1);
  EXPECT_EQ(width, 7);  // written only on success
  CharacterSizeCalculator sizes(&calculator);
  // A status of 1 does not mean that there is a font; Font() has to be checked for null before
  // use.
  EXPECT_EQ(sizes.SelectFont(12, 0x30, 300), 1);
  EXPECT_EQ(sizes.Font(), nullptr);
  int32_t w = -1, h = -1;
  sizes.MeasureText(L"abc", -1, &w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(sizes.GetCharacterWidth('a'), 0);
  // The caller's fallback of 42 comes back unchanged, where GetCharacterWidth gives 0.
  EXPECT_EQ(sizes.MeasureCharacter('a', 12, 0, 42), 42);
  EXPECT_EQ(calculator.Init(nullptr), VK_ERR_INVALID_PARAMETER);
}

// Several cases sit at the edge of a range, such as 0xFF65 inside and 0xFF66 outside. The last one
// is what a code of -1 becomes when cast to unsigned.
TEST(CharacterMeasuring, PunctuationCodePoints) {
  const struct {
    uint32_t code;
    bool punctuation;
  } cases[] = {{0x40, true},    {0x00, true},    {0x24, false},   {0x2B, false},  {0x10000, false},
               {'=', true},     {'<', false},    {'|', false},    {'~', false},   {'^', false},
               {0x0E50, true},  {0x0E5C, false}, {0x3001, true},  {0xFF65, true}, {0xFF66, false},
               {'a', false},    {'9', false},    {0xFFFFFFFF, false}};
  for (const auto& c : cases) EXPECT_EQ(IsUnicodePunctuation(c.code), c.punctuation) << std::hex << c.code;
  // The total over 0 to 0x1FFFF catches codes added or lost outside the listed cases, though not
  // one code exchanged for another.
  int count = 0;
  for (uint32_t code = 0; code < 0x20000; ++code) count += IsUnicodePunctuation(code);
  EXPECT_EQ(count, 451);
}
