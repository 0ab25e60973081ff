/*
 * Checks the geometry helpers with small hand-made rectangles and character records: scaling,
 * uniting and clamping of coordinates, the comparison functions used for sorting characters, and
 * the copying of face names into a LOGFONT. The tests share no state; Char builds the records for
 * the ordering test.
 */
#include "TextGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Every box is 5 wide and 10 high, and all other fields are zero, so records differ only in what
// the caller passes.
LdCharacterRecord Char(int left, int top, int base, uint32_t positions) {
  LdCharacterRecord c;
  std::memset(&c, 0, sizeof c);
  c.Bounds = {left, top, left + 5, top + 10};
  c.Base = base;
  c.Positions = positions;
  return c;
}

TEST(TextGeometryTest, RectanglesScaleAndUnite) {
  VK_RECT scaled = DocWriter_ScaleRect({10, 20, 30, 41}, 1.5, 0.5);
  EXPECT_EQ(15, scaled.left);
  EXPECT_EQ(10, scaled.top);
  EXPECT_EQ(45, scaled.right);
  // 41 * 0.5 is 20.5 and ends up as 21.
  EXPECT_EQ(21, scaled.bottom);
  VK_RECT empty = {0, 0, 0, 0}, a = {5, 5, 10, 10}, b = {1, 7, 20, 8};
  DocWriter_UnionRect(&empty, &a, &b);
  EXPECT_EQ(1, empty.left);
  EXPECT_EQ(20, empty.right);  // an empty destination becomes b
  VK_RECT some = {1, 1, 2, 2};
  DocWriter_UnionRect(&some, &a, &b);
  EXPECT_EQ(1, some.left);
  // The old contents of a non-empty destination do not count: top is 5 from a, not the former 1.
  EXPECT_EQ(5, some.top);
  EXPECT_EQ(20, some.right);
  EXPECT_EQ(10, some.bottom);
}

// Page coordinates and sizes come from files: out-of-range values saturate
// instead of overflowing.
TEST(TextGeometryTest, HostileValuesSaturate) {
  // Fractions are cut towards zero, so -7.9 gives -7, and NaN gives 0.
  const struct {
    double value;
    int32_t expected;
  } cases[] = {{0.0, 0},          {-7.9, -7},          {2147483646.9, 2147483646},
               {3.3e9, INT32_MAX}, {-3.3e9, INT32_MIN}, {1e300, INT32_MAX},
               {-1e300, INT32_MIN}, {std::nan(""), 0},   {-2147483648.0, INT32_MIN}};
  for (const auto& c : cases) EXPECT_EQ(c.expected, DocWriter_ClampToInt32(c.value)) << c.value;
  VK_RECT huge = DocWriter_ScaleRect({-2000000000, 0, 2000000000, 1}, 4.0, 1.0);
  EXPECT_EQ(INT32_MIN, huge.left);
  EXPECT_EQ(INT32_MAX, huge.right);
}

TEST(TextGeometryTest, CharacterOrderings) {
  // All three have Base 8, so it is the top of 10 that puts the record at 20 last.
  std::vector<LdCharacterRecord> chars = {Char(30, 0, 8, 0), Char(10, 0, 8, 1), Char(20, 10, 8, 0)};
  std::sort(chars.begin(), chars.end(), DocWriter_ByBaselineThenLeft);
  EXPECT_EQ(10, chars[0].Bounds.left);
  EXPECT_EQ(30, chars[1].Bounds.left);
  EXPECT_EQ(20, chars[2].Bounds.left);
  std::sort(chars.begin(), chars.end(), DocWriter_ByBaselineDescending);
  EXPECT_EQ(20, chars[0].Bounds.left);
  // With equal left edges Positions decides the order.
  LdCharacterRecord word = Char(10, 0, 0, 4), other = Char(10, 0, 0, 0);
  EXPECT_TRUE(DocWriter_ByLeftDescending(other, word));
  EXPECT_FALSE(DocWriter_ByLeftDescending(word, other));
  LdCharacterRecord end = Char(5, 0, 0, 1), after = Char(9, 0, 0, 0);
  // This comparison also changes its arguments: the 1 in Positions moves from the left character
  // to the right one.
  EXPECT_TRUE(DocWriter_ByLeftMovingLineEnd(end, after));
  EXPECT_EQ(0u, end.Positions);
  EXPECT_EQ(1u, after.Positions);
}

TEST(TextGeometryTest, FaceNamesFitTheFont) {
  LOGFONT font;
  // Filled with non-zero bytes, so a missing terminator would show in the string checks.
  std::memset(&font, 0x41, sizeof font);
  EXPECT_EQ(1, DocWriter_SetFaceName(L"Arial", &font));
  EXPECT_STREQ("Arial", font.lfFaceName);
  EXPECT_EQ(1, DocWriter_SetFaceName(L"A face name far longer than thirty-one bytes", &font));
  EXPECT_LT(std::strlen(font.lfFaceName), 32u);
  DocWriterRunState run = {nullptr, &font, nullptr, nullptr, 0, 0};
  VK_RECT r = {0, 0, 10, 10};
  EXPECT_EQ(-1, DocWriter_AddTextRun(&r, L"", 0, &run));
}

}  // namespace
