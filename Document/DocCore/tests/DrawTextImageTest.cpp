// Text and image recording.
#include <cstring>

#include "DrawTestSupport.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"

using DrawTextImageTest = RecordingTest;

namespace {

std::string Text(const ElementPtr& e, int key) {
  std::string s;
  EXPECT_EQ(e->GetSTRING(DrawKey(key), &s), 1);
  return s;
}

}  // namespace

TEST_F(DrawTextImageTest, WideAndUtf8TextAsGiven) {
  vkdrw::Font* font = NewFont();
  vkdrw::SolidBrush* brush = NewBrush(0, 0, 0);
  vkdrw::PointD at{3, 4};
  ASSERT_EQ(engine->DrawStringAtW(L"Hello", 5, font, brush, &at, nullptr), 1);
  ElementPtr counted = Last();
  ASSERT_EQ(engine->DrawStringAtW(L"Hello", -1, font, brush, &at, nullptr), 1);
  // An explicit length of 5 and a length of -1, which reads up to the terminator, have to record
  // the same element.
  for (const ElementPtr& e : {counted, Last()}) {
    EXPECT_EQ(U32(e, 4), 12u);
    EXPECT_EQ(Text(e, 24), "Hello");
    double p[2];
    ASSERT_EQ(e->GetPOINTD(DrawKey(9), p), 1);
    EXPECT_EQ(p[1], 4);
    EXPECT_EQ(U32(e, 34), 1u);
    EXPECT_EQ(U32(e, 47), 1u);
  }

  vkdrw::RectD box{0, 0, 100, 20};
  // The length counts bytes, not characters: these are two accented letters of two UTF-8 bytes
  // each, so 4 takes both.
  ASSERT_EQ(engine->DrawStringInRect("\xC3\xA9\xC3\xA0", 4, font, brush, &box, nullptr), 1);
  EXPECT_EQ(Text(Last(), 24), "\xC3\xA9\xC3\xA0");
  EXPECT_TRUE(HasKey(Last(), 13));

  // An explicit length carries an embedded NUL through to the record, while -1 stops at the first
  // one: the same array gives three characters and then just "a".
  const wchar_t withNul[] = {L'a', 0, L'b', 0};
  ASSERT_EQ(engine->DrawStringInRectW(withNul, 3, font, brush, &box, nullptr), 1);
  EXPECT_EQ(Text(Last(), 24), std::string("a\0b", 3));
  ASSERT_EQ(engine->DrawStringInRectW(withNul, -1, font, brush, &box, nullptr), 1);
  EXPECT_EQ(Text(Last(), 24), "a");

  ASSERT_EQ(engine->DrawStringEx("link", -1, "https://example.org", font, brush, &box, nullptr), 1);
  EXPECT_EQ(U32(Last(), 4), 13u);
  EXPECT_EQ(Text(Last(), 25), "https://example.org");
  // Two calls at a point, three in a rectangle and one with a link make six, so each call recorded
  // exactly one element.
  EXPECT_EQ(Count(), 6u);
}

TEST_F(DrawTextImageTest, TextObjectRules) {
  ForeignObjects foreign;
  vkdrw::Font* font = NewFont();
  vkdrw::SolidBrush* brush = NewBrush(0, 0, 0);
  vkdrw::PointD at{0, 0};
  // Null text and a length of zero both succeed without recording anything. The objects are still
  // checked in that case: null text with a null font gives -13, as does a brush made by another
  // engine.
  EXPECT_EQ(engine->DrawStringAtW(nullptr, 3, font, brush, &at, nullptr), 1);
  EXPECT_EQ(engine->DrawStringAtW(L"abc", 0, font, brush, &at, nullptr), 1);
  EXPECT_EQ(engine->DrawStringAtW(nullptr, 3, nullptr, brush, &at, nullptr), -13);
  EXPECT_EQ(engine->DrawStringAt("abc", 3, font, foreign.brush, &at, nullptr), -13);
  EXPECT_EQ(Count(), 0u);
  // A foreign string format is treated more mildly than a foreign brush: the text is recorded, but
  // without the format's keys.
  ASSERT_EQ(engine->DrawStringAt("abc", 3, font, brush, &at, foreign.format), 1);
  EXPECT_FALSE(HasKey(Last(), 51));
  vkdrw::StringFormat* format = nullptr;
  ASSERT_EQ(engine->CreateStringFormat(&format, 1, 2, 0x20), 1);
  made.push_back(format);
  ASSERT_EQ(engine->DrawStringAt("abc", 3, font, brush, &at, format), 1);
  EXPECT_EQ(U32(Last(), 51), 1u);
  EXPECT_EQ(U32(Last(), 52), 1u);
  EXPECT_EQ(U32(Last(), 53), 2u);
  EXPECT_EQ(U32(Last(), 54), 0x20u);
}

TEST_F(DrawTextImageTest, ImageSourceIsCutToTheBitmap) {
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 100, 50, 24, VK_ORDER_BGR, nullptr, 1,
                           nullptr, 0), 1);
  // The rectangles are x, y, width, height. The source starts 10 left of the bitmap, so x becomes
  // 0 and the width 50 - 10 = 40. It runs from y = 20 to 120 on a bitmap 50 high, so the height
  // becomes 50 - 20 = 30.
  vkdrw::RectD dest{1, 2, 30, 40}, source{-10, 20, 50, 100};
  ASSERT_EQ(engine->DrawImage(&bitmap, &dest, &source, 2.5), 1);
  ElementPtr e = Last();
  double cut[4], d[4], opacity = 0;
  ASSERT_EQ(e->GetRECTD(DrawKey(14), cut), 1);
  EXPECT_EQ(cut[0], 0);
  EXPECT_EQ(cut[1], 20);
  EXPECT_EQ(cut[2], 40);
  EXPECT_EQ(cut[3], 30);
  ASSERT_EQ(e->GetRECTD(DrawKey(15), d), 1);
  // Cutting the source leaves the destination exactly as given; it is not scaled to match.
  EXPECT_EQ(std::memcmp(d, &dest, sizeof d), 0);
  ASSERT_EQ(e->GetDOUBLE(DrawKey(18), &opacity), 1);
  // An opacity above 1 is recorded unchanged, not limited.
  EXPECT_EQ(opacity, 2.5);
  AttributePtr stored;
  ASSERT_EQ(e->GetAttribute(DrawKey(26), stored), 1);
  ASSERT_NE(stored->value.bitmap, nullptr);
  EXPECT_NE(stored->value.bitmap, &bitmap);  // a copy
  EXPECT_EQ(stored->value.bitmap->Width, 100);
  EXPECT_EQ(engine->DrawImage(nullptr, &dest, &source, 1), -13);
  V_FreeBitmap(&bitmap);
}
