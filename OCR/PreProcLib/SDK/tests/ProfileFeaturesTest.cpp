// Profile feature records: edge distances, projection crossings, their
// means and unit vectors, outline boxes; the record is a class-table record.
#include <gtest/gtest.h>
#include <math.h>
#include <stddef.h>

#include "Engine/class_tables.h"
#include "shape_builders.h"
#include "wordrec/profile_features.h"

namespace unit_ProfileFeaturesTest {

using namespace shape_test;

namespace {

struct Record {
  BLOB_PROFILE_FEATURES f;
  Record() { memset(&f, 0x5a, sizeof f); }
};

void Fill(const Shape& s, BLOB_PROFILE_FEATURES* f) {
  char_shape_test_223(nullptr, s.first(), s.l(), s.b(), s.w(), s.h(), 0, f);
}

TEST(ProfileFeatures, LaidOutAsAClassRecord) {
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, crossing_count), offsetof(CLASS_RECORD, table2));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, distance_mean), offsetof(CLASS_RECORD, vector_a));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, count_mean), offsetof(CLASS_RECORD, vector_b));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, distance_unit), offsetof(CLASS_RECORD, vector_c));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, count_unit), offsetof(CLASS_RECORD, vector_d));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, distance_side_unit), offsetof(CLASS_RECORD, vector_a_norm));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, count_side_unit), offsetof(CLASS_RECORD, vector_b_norm));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, width), offsetof(CLASS_RECORD, value1));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, height), offsetof(CLASS_RECORD, value2));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, aspect), offsetof(CLASS_RECORD, value3));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, outlines_upper), offsetof(CLASS_RECORD, value7));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, outlines_lower), offsetof(CLASS_RECORD, value4));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, outlines_left), offsetof(CLASS_RECORD, value5));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, outlines_right), offsetof(CLASS_RECORD, value6));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, outline_count), offsetof(CLASS_RECORD, entry_count));
  EXPECT_EQ(offsetof(BLOB_PROFILE_FEATURES, outline_boxes), offsetof(CLASS_RECORD, entries));
}

// A 101 x 101 square from (0, 64): every side's ink lies on the box edge.
TEST(ProfileFeatures, SquareProfilesAndMeans) {
  Shape s({Rect(0, 64, 100, 164)});
  Record r;
  Fill(s, &r.f);
  const BLOB_PROFILE_FEATURES& f = r.f;
  for (int i = 0; i < 64; ++i) {
    EXPECT_EQ(f.edge_distance[i], 1) << i;        // left edge at distance 0
    EXPECT_EQ(f.edge_distance[64 + i], 2) << i;   // top row: height - 100 = 1
    EXPECT_EQ(f.edge_distance[128 + i], 2) << i;  // right column: width - 100 = 1
    EXPECT_EQ(f.edge_distance[192 + i], 1) << i;
  }
  // Rows 0 .. 61 are passed by both sides (row bins of 63 / 102 units).
  for (int i = 0; i < 64; ++i) EXPECT_EQ(f.crossing_count[i], i <= 61 ? 2 : 0) << i;
  EXPECT_FLOAT_EQ(f.distance_mean[0], 1.0f);
  EXPECT_FLOAT_EQ(f.distance_mean[8], 2.0f);
  EXPECT_FLOAT_EQ(f.count_mean[0], 1.0f);
  EXPECT_FLOAT_EQ(f.count_mean[7], 0.75f);
  double len = 0, side = 0;
  for (int g = 0; g < 32; ++g) len += double(f.distance_unit[g]) * f.distance_unit[g];
  for (int g = 8; g < 16; ++g) side += double(f.distance_side_unit[g]) * f.distance_side_unit[g];
  EXPECT_NEAR(len, 1.0, 1e-6);
  EXPECT_NEAR(side, 1.0, 1e-6);
  EXPECT_NEAR(f.distance_unit[0], 1.0 / sqrt(80.0), 1e-6);
  EXPECT_EQ(f.width, 101);
  EXPECT_EQ(f.height, 101);
  EXPECT_FLOAT_EQ(f.aspect, 1.0f);
  EXPECT_EQ(f.outline_count, 1);
  EXPECT_EQ(f.outlines_upper + f.outlines_lower, 1);
  EXPECT_EQ(f.outlines_right, 1);  // centre x 50 = left + width / 2
  EXPECT_EQ(f.outlines_upper, 1);  // centre y 114 = bottom + height / 2
  const int32_t box[4] = {64, 64, 0, 0};  // 100 * 64 / 101 + 1
  for (int j = 0; j < 4; ++j) EXPECT_EQ(f.outline_boxes[0][j], box[j]) << j;
}

TEST(ProfileFeatures, StepsUpdateTheirBins) {
  // Box 101 wide, 65 high from (0, 64): one row bin per unit of y.
  struct Case {
    const char* name;
    Points ring;
    int left_first, left_last, left_value, right_value;
  } cases[] = {
      // Two steps in row bin 0: one left and one right entry.
      {"within one row bin", {{10, 64}, {20, 64}}, 0, 0, 10, 81},
      // Up and down across five row bins.
      {"five row bins", {{10, 64}, {10, 68}}, 0, 4, 10, 91},
  };
  for (const Case& c : cases) {
    int32_t e[256], k[256] = {};
    for (int32_t& v : e) v = kProfileNoInk;
    Shape s({c.ring});
    accumulate_outline_profiles(nullptr, s.first(), 0, 64, 101, 65, e, k);
    int left = 0, right = 0;
    for (int i = 0; i < 64; ++i) {
      bool in = i >= c.left_first && i <= c.left_last;
      EXPECT_EQ(e[i], in ? c.left_value : kProfileNoInk) << c.name << " left " << i;
      EXPECT_EQ(e[128 + i], in ? c.right_value : kProfileNoInk) << c.name << " right " << i;
      left += e[i] != kProfileNoInk;
      right += e[128 + i] != kProfileNoInk;
    }
    EXPECT_EQ(left, c.left_last - c.left_first + 1) << c.name;
    EXPECT_EQ(right, left) << c.name;
  }
  // A flat step on the top row falls in row bin 64: its left distance lands
  // in the top profile's first entry and its right one in the bottom's.
  int32_t e[256], k[256] = {};
  for (int32_t& v : e) v = kProfileNoInk;
  Shape top({{{30, 128}, {60, 128}}});
  accumulate_outline_profiles(nullptr, top.first(), 0, 64, 101, 65, e, k);
  EXPECT_EQ(e[64], 30);   // min(30, 60); the top profile covers column bins 19 .. 38 only
  EXPECT_EQ(e[192], 41);  // min(101 - 30, 101 - 60)
  for (int i = 0; i < 64; ++i) EXPECT_EQ(e[i], kProfileNoInk) << i;
}

TEST(ProfileFeatures, CrossingCountsDropToEvenAfterEachOutline) {
  // A ring of two vertical steps passes row bin 0 once: odd, cleared.
  Points stroke = {{0, 64}, {0, 164}};
  Shape one({stroke});
  Shape two({stroke, stroke});
  Record a, b;
  char_shape_test_223(nullptr, one.first(), 0, 64, 101, 101, 0, &a.f);
  char_shape_test_223(nullptr, two.first(), 0, 64, 101, 101, 0, &b.f);
  EXPECT_EQ(a.f.crossing_count[0], 0);
  EXPECT_EQ(a.f.crossing_count[30], 2);
  // Without the clearing the second outline would make bin 0 even (2).
  EXPECT_EQ(b.f.crossing_count[0], 0);
  EXPECT_EQ(b.f.crossing_count[30], 4);
}

TEST(ProfileFeatures, SixtyFiveOutlines) {
  std::vector<Points> rings;
  for (int i = 0; i < 65; ++i) rings.push_back(Rect(i * 4, 64, i * 4 + 2, 66));
  Shape s(rings);
  Record r;
  Fill(s, &r.f);
  EXPECT_EQ(r.f.outline_count, 65);
  EXPECT_EQ(r.f.outlines_left + r.f.outlines_right, 65);
  EXPECT_EQ(r.f.outlines_upper + r.f.outlines_lower, 65);
  EXPECT_EQ(r.f.outline_boxes[63][2], (63 * 4 * 64) / s.w());
}

// No outline, or a box of no size: every float is a number (it divided by
// a length of zero and by the box).
TEST(ProfileFeatures, EmptyRecordHasNoInfiniteValues) {
  Shape dot({{{5, 70}, {5, 70}}});
  struct Case {
    const char* name;
    const CHOP_OUTLINE* first;
    int16_t width, height;
  } cases[] = {{"no outline", nullptr, 0, 0}, {"zero box", dot.first(), 0, 0}, {"unit box", dot.first(), 1, 1}};
  for (const Case& c : cases) {
    Record r;
    char_shape_test_223(nullptr, c.first, 5, 70, c.width, c.height, 0, &r.f);
    const float* floats = r.f.distance_mean;
    for (int i = 0; i < 6 * 32; ++i) EXPECT_TRUE(std::isfinite(floats[i])) << c.name << " " << i;
    EXPECT_TRUE(std::isfinite(r.f.aspect)) << c.name;
    if (!c.first) {
      for (int i = 0; i < 32; ++i) EXPECT_EQ(r.f.distance_unit[i], 0.0f);
      EXPECT_EQ(r.f.outline_count, 0);
    }
  }
}

// Glyphs of two faces: the same character points the same way, other
// characters less so.
TEST(ProfileFeatures, GlyphsOfOneCharacterAgree) {
  std::vector<Glyph> glyphs = RenderGlyphs("DejaVuSans.ttf,LiberationSerif-Regular.ttf", "12", "oIT");
  ASSERT_EQ(glyphs.size(), 6u);
  std::vector<BLOB_PROFILE_FEATURES> records(6);
  for (size_t i = 0; i < 6; ++i) {
    Shape s(glyphs[i]);
    Fill(s, &records[i]);
  }
  auto dot = [&](size_t a, size_t b) {
    double d = 0;
    for (int g = 0; g < 32; ++g) d += double(records[a].distance_unit[g]) * records[b].distance_unit[g];
    return d;
  };
  // Order: face by face, characters in order.
  for (size_t c = 0; c < 3; ++c) {
    double same = dot(c, c + 3);
    for (size_t other = 0; other < 3; ++other)
      if (other != c) {
        EXPECT_GT(same, dot(c, other + 3)) << c << " " << other;
      }
  }
}

}  // namespace

}  // namespace unit_ProfileFeaturesTest
