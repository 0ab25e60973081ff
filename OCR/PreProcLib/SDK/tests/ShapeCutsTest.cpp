#include <gtest/gtest.h>

#include "wordrec/column_profile.h"
#include "wordrec/shape_cuts.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// Two bars joined by a thin bridge from x 10 to 13 (20 high).
Points Necked() {
  return {{0, 0}, {10, 0}, {10, 40}, {13, 40}, {13, 0}, {23, 0}, {23, 100}, {13, 100}, {13, 60}, {10, 60}, {10, 100},
          {0, 100}};
}

// Two tall legs with a bridge and a spur between them.
Points TwoLegs() {
  return {{0, 0},    {40, 0},   {40, 55}, {60, 55}, {60, 0},  {100, 0},  {100, 201}, {60, 201},
          {60, 61},  {40, 61},  {40, 70}, {55, 70}, {55, 76}, {40, 76},  {40, 201},  {0, 201}};
}

Points LetterH() {
  return {{0, 0}, {20, 0}, {20, 150}, {60, 150}, {60, 0}, {80, 0}, {80, 170}, {20, 170}, {20, 300}, {0, 300}};
}

Points LetterN() { return {{0, 0}, {20, 0}, {20, 150}, {60, 150}, {60, 0}, {80, 0}, {80, 170}, {0, 170}}; }

// A thin stroke running into a body from the left.
Points StrokeIntoBody() { return {{0, 30}, {30, 30}, {30, 0}, {100, 0}, {100, 100}, {30, 100}, {30, 40}, {0, 40}}; }

// An x-height 'm' with a sloping top-left corner and a foot at the right.
Points LetterM() {
  return {{0, 64},    {20, 64},  {20, 150},  {90, 150},  {90, 64},   {110, 64}, {110, 150},
          {180, 150}, {180, 64}, {215, 64},  {200, 70},  {200, 191}, {30, 191}, {0, 185}};
}

struct Shape {
  CHOP_BLOB* blob;
  BLOB_FRAME frame;
  explicit Shape(const std::vector<Points>& rings) : blob(MakeBlob(rings)), frame(blob_frame(blob->first_outline)) {}
  ~Shape() { FreeBlob(blob); }
  const CHOP_OUTLINE* first() const { return blob->first_outline; }
};

}  // namespace

TEST(ColumnProfile, ThinnestColumn) {
  Shape necked({Necked()});
  int16_t column = -1;
  int32_t thickness = 0;
  ASSERT_TRUE(char_shape_test_48(necked.first(), 0, necked.frame.width, 0, 22, &column, &thickness));
  EXPECT_EQ(column, 11);  // three equal columns from 10: the middle one
  EXPECT_EQ(thickness, 20);
  EXPECT_TRUE(char_shape_test_48(necked.first(), 0, necked.frame.width, 0, 22, nullptr, nullptr));
  // Ties go to the left.
  Shape twins({Rect(0, 0, 10, 10), Rect(20, 0, 30, 10)});
  ASSERT_TRUE(char_shape_test_48(twins.first(), 0, twins.frame.width, 0, 30, &column, &thickness));
  EXPECT_EQ(column, 5);
  // Nothing in range; too wide.
  EXPECT_FALSE(char_shape_test_48(twins.first(), 0, twins.frame.width, 12, 18, &column, &thickness));
  EXPECT_EQ(column, 0);
  Shape wide({Rect(0, 0, 800, 10)});
  column = 5;
  EXPECT_FALSE(char_shape_test_48(wide.first(), 0, wide.frame.width, 0, 700, &column, &thickness));
  EXPECT_EQ(column, 0);
}

TEST(ColumnProfile, GapScan) {
  COLUMN_PROFILE profile;
  profile.clear(0);
  for (int k : {0, 1, 2, 6, 7}) profile.count[k] = 1;
  int32_t positions[3];
  EXPECT_EQ(scan_gaps(&profile, 0, 12, false, 3, positions), 1);
  EXPECT_EQ(positions[0], 4);  // (3 + 6) / 2
  EXPECT_EQ(scan_gaps(&profile, 0, 12, true, 3, positions), 2);
  EXPECT_EQ(positions[1], 10);  // the open run 8 .. 11 closed at 12
  int32_t c0, c1;
  EXPECT_FALSE(standard_gap_range(1, &c0, &c1));
  EXPECT_TRUE(standard_gap_range(100, &c0, &c1));
  EXPECT_EQ(c0, 11);
  EXPECT_EQ(c1, 90);
}

TEST(ColumnProfile, NeckOfTwoLegs) {
  Engine e;
  Shape legs({TwoLegs()});
  int16_t column = 0;
  ASSERT_TRUE(char_shape_test_49(&e.instance, legs.first(), legs.frame.left, legs.frame.bottom, legs.frame.width,
                                 legs.frame.height, &column));
  EXPECT_EQ(column, 57);  // the thin spur-free part of the bridge
  // A bridge too thick for its height: measured, then refused.
  Points thick = TwoLegs();
  thick[2].second = 52;
  thick[3].second = 52;
  thick[8].second = 66;
  thick[9].second = 66;
  Shape heavy({thick});
  EXPECT_FALSE(char_shape_test_49(&e.instance, heavy.first(), heavy.frame.left, heavy.frame.bottom, heavy.frame.width,
                                  heavy.frame.height, &column));
  EXPECT_EQ(column, kNoColumn);
  // Too low, two outlines.
  Shape low({Rect(0, 0, 100, 100)});
  EXPECT_FALSE(char_shape_test_49(&e.instance, low.first(), 0, 0, 101, 101, &column));
  Shape pair({TwoLegs(), Rect(200, 0, 210, 10)});
  EXPECT_FALSE(char_shape_test_49(&e.instance, pair.first(), 0, 0, 211, 202, &column));
}

TEST(ShapeCuts, LetterH) {
  Engine e;
  struct Case {
    const char* name;
    Points ring;
    bool h;
  } cases[] = {{"h", LetterH(), true}, {"n", LetterN(), false}, {"bar", Rect(0, 0, 80, 300), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shape s({c.ring});
    EXPECT_EQ(char_shape_test_54(&e.instance, s.first(), s.frame.left, s.frame.bottom, s.frame.width, s.frame.height),
              c.h);
  }
  // A comb crossed 16 times at every leg line fails at once.
  Points comb = {{0, 0}};
  for (int i = 0; i < 8; ++i) {
    comb.push_back({i * 20 + 10, 0});
    comb.push_back({i * 20 + 10, 200});
    comb.push_back({i * 20 + 20, 200});
    comb.push_back({i * 20 + 20, 0});
  }
  comb.push_back({170, 0});
  comb.push_back({170, 300});
  comb.push_back({0, 300});
  Shape teeth({comb});
  EXPECT_FALSE(char_shape_test_54(&e.instance, teeth.first(), teeth.frame.left, teeth.frame.bottom, teeth.frame.width,
                                  teeth.frame.height));
}

TEST(ShapeCuts, EndStroke) {
  Engine e;
  Shape stroke({StrokeIntoBody()});
  int16_t column = 0;
  ASSERT_TRUE(char_shape_test_36(&e.instance, stroke.first(), stroke.frame.left, stroke.frame.bottom,
                                 stroke.frame.width, stroke.frame.height, &column));
  EXPECT_EQ(column, 27);
  // The mirror image: the stroke on the right, cut two columns inside it.
  Points mirrored;
  for (auto xy : StrokeIntoBody()) mirrored.insert(mirrored.begin(), {100 - xy.first, xy.second});
  Shape right({mirrored});
  ASSERT_TRUE(char_shape_test_36(&e.instance, right.first(), right.frame.left, right.frame.bottom, right.frame.width,
                                 right.frame.height, &column));
  EXPECT_EQ(column, 73);
  Shape plain({Rect(0, 0, 100, 100)});
  EXPECT_FALSE(char_shape_test_36(&e.instance, plain.first(), 0, 0, 101, 101, &column));
}

TEST(ShapeCuts, LetterMSilhouette) {
  Engine e;
  Shape m({LetterM()});
  EXPECT_EQ(m.frame.height, 128);
  EXPECT_TRUE(char_shape_test_47(&e.instance, m.first(), m.frame.left, m.frame.bottom, m.frame.width, m.frame.height));
  // Too tall by one past the tolerance, and as wide as high.
  Points tall = LetterM();
  for (auto& xy : tall)
    if (xy.second > 150) xy.second += 17;
  Shape high({tall});
  EXPECT_EQ(high.frame.height, 145);
  EXPECT_FALSE(
      char_shape_test_47(&e.instance, high.first(), high.frame.left, high.frame.bottom, high.frame.width, high.frame.height));
  EXPECT_FALSE(char_shape_test_47(&e.instance, m.first(), m.frame.left, m.frame.bottom, 128, 128));
  // Without the foot the right side never changes: no 'm'.
  Points footless = LetterM();
  footless.erase(footless.begin() + 9, footless.begin() + 11);
  footless.insert(footless.begin() + 9, {200, 64});
  Shape plain({footless});
  EXPECT_FALSE(char_shape_test_47(&e.instance, plain.first(), plain.frame.left, plain.frame.bottom, plain.frame.width,
                                  plain.frame.height));
}

TEST(ShapeCuts, LegDirectionIsTheSignOfTheStep) {
  Engine e;
  // 144 high: the right side rises 137 units (0x89), right after the last
  // downward leg side 20 units to its left. They run opposite ways, so they
  // are two legs, although the length's bit 7 is set like a downward step's.
  Points m = LetterM();
  for (auto& xy : m)
    if (xy.second > 180) xy.second += 16;
  Shape s({m});
  ASSERT_EQ(s.frame.height, 144);
  EXPECT_TRUE(char_shape_test_47(&e.instance, s.first(), s.frame.left, s.frame.bottom, s.frame.width, s.frame.height));
}
