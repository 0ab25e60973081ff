#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_style.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"

namespace {

typedef std::vector<std::pair<float, float>> Corners;

// A closed polygon through the corners, in order (anticlockwise for ink).
OUTLINE* Polygon(const Corners& corners) {
  POLY_POINT_LIST list;
  for (size_t i = 0; i < corners.size(); ++i) {
    POLY_POINT* p = new POLY_POINT;
    const auto& a = corners[i];
    const auto& b = corners[(i + 1) % corners.size()];
    p->pos = FLOAT_POINT{a.first, a.second};
    p->vec = FLOAT_POINT{b.first - a.first, b.second - a.second};
    list.append_element(p);
  }
  OUTLINE* outline = new OUTLINE;
  DLINK_ITERATOR it(&list);
  it.move_to_last();
  outline->from_points(&it);
  return outline;
}

Corners Rectangle(float left, float bottom, float right, float top) {
  return {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
}

// Outlines in the given order (the last is the one serifs are looked for on).
void Fill(POLY_BLOB* blob, const std::vector<Corners>& outlines) {
  for (const auto& corners : outlines) blob->outlines.append_element(Polygon(corners));
}

// An I-beam: feet foot_width wide and 15 high at both ends of a stem.
Corners IBeam(float left, float foot_width, float stem_width, float height) {
  float stem_left = left + (foot_width - stem_width) / 2, stem_right = stem_left + stem_width;
  float right = left + foot_width;
  return {{left, 0},           {right, 0},          {right, 15},         {stem_right, 15},
          {stem_right, height - 15}, {right, height - 15}, {right, height}, {left, height},
          {left, height - 15}, {stem_left, height - 15}, {stem_left, 15}, {left, 15}};
}

struct CharStyleTest : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TEXT_ROW row;
  void SetUp() override {
    instance.init(&engine);
    row.x_height = 30.0f;
    row.ascender_rise = 12.0f;
    row.descender_drop = -10.0f;
  }
};

TEST_F(CharStyleTest, OversizedBlobIsNotMeasured) {
  POLY_BLOB blob;
  Fill(&blob, {Rectangle(0, 0, 1200, 40)});
  CHAR_STYLE style;
  ASSERT_EQ(measure_char_style(&instance, &blob, 0, &row, &style), 1);
  EXPECT_EQ(style.bold_score, 300);
  EXPECT_EQ(style.italic, 0);
  EXPECT_EQ(style.has_stems, 0);
  EXPECT_EQ(style.stroke_width, 0.0);
  EXPECT_EQ(style.reference_height, 1.0);
  POLY_BLOB empty;
  ASSERT_EQ(measure_char_style(&instance, &empty, 0, &row, &style), 1);
  EXPECT_EQ(style.bold_score, 1);
}

TEST_F(CharStyleTest, UprightBarHasStemsAndNoSlant) {
  POLY_BLOB blob;
  Fill(&blob, {Rectangle(100, 0, 104, 40)});
  CHAR_STYLE style;
  ASSERT_EQ(measure_char_style(&instance, &blob, 0, &row, &style), 1);
  EXPECT_EQ(style.has_stems, 1);
  EXPECT_EQ(style.italic, 0);
  // The runs across the bar are its width; the longest horizontal one counts.
  EXPECT_EQ(style.stroke_exact, 100);
  EXPECT_DOUBLE_EQ(style.stroke_width, 4.0);
  // Body height: descender present, ascender too: (12 + 10) / 2 + 30 = 41 > 1.3 * 30.
  EXPECT_DOUBLE_EQ(style.reference_height, 41.0);
  // 4 / 41 / 0.042 (tall and narrow) = 2.3: score 300.
  EXPECT_EQ(style.bold_score, 300);
}

TEST_F(CharStyleTest, BoldScoreThresholds) {
  struct Case {
    double stroke, reference;
    uint8_t exact;
    int32_t w, h;
    int16_t score;
  } cases[] = {
      {3, 20, 0, 10, 10, 400},   {4, 20, 0, 10, 10, 500},   // 0.045: 3.33 and 4.44
      {4, 20, 100, 10, 30, 500},  // 2w < h: 0.042 gives 4.76
      {4.2, 20, 100, 20, 30, 500},  // h > 1.35 w: 0.043 gives 4.88
      {4.2, 20, 100, 30, 30, 500},  // 0.045 gives 4.67
      {1, 0, 0, 10, 10, 100},       // no body height
  };
  for (const auto& c : cases)
    EXPECT_EQ(bold_score_of(c.stroke, c.reference, c.exact, c.w, c.h), c.score) << c.stroke << " " << c.w;
}

TEST_F(CharStyleTest, ReferenceHeights) {
  TEXT_ROW r;
  r.x_height = 20;
  r.ascender_rise = 0;
  r.descender_drop = 0;
  EXPECT_DOUBLE_EQ(style_reference_height(&r), 20 / 1.3);  // neither
  r.ascender_rise = 10;
  EXPECT_DOUBLE_EQ(style_reference_height(&r), 30);  // R + Q above 1.3 Q
  r.ascender_rise = 2;
  EXPECT_DOUBLE_EQ(style_reference_height(&r), 26);  // 1.3 Q
  r.ascender_rise = 0;
  r.descender_drop = -8;
  EXPECT_DOUBLE_EQ(style_reference_height(&r), 28);  // Q - P
}

// A stroke 10 wide leaning forward one column every ten rows over 40 rows.
TEST_F(CharStyleTest, ForwardLeaningProfilesReadItalic) {
  POLY_BLOB blob;
  Fill(&blob, {{{0, 0}, {10, 0}, {14, 40}, {4, 40}}});
  // Stored boxes end one past the last corner: 15 by 41.
  BOX16 box = style_measurement_box(&blob);
  const int w = box.right - box.left, h = box.top - box.bottom;
  ASSERT_EQ(w, 15);
  ASSERT_EQ(h, 41);
  STYLE_PROFILES profiles;
  ASSERT_EQ(profiles.init(w, h), 1);
  ASSERT_EQ(raster_outline_edges(blob.outlines.first_outline(), box.left, box.bottom, &profiles), 1);
  EXPECT_EQ(profiles.row_left[0], 0);
  EXPECT_EQ(profiles.row_left[20], 2);
  EXPECT_EQ(profiles.row_right[20], w - 12);
  EXPECT_EQ(profiles.col_bottom[5], 0);
  EXPECT_EQ(profiles.col_top[9], h - 40);
  EXPECT_EQ(profiles.row_left[41], -1);  // no ink in the box's last row
  uint8_t italic = 0;
  ASSERT_EQ(slant_from_profiles(profiles, &italic), 1);
  EXPECT_EQ(italic, 1);

  // The same stroke upright reads straight.
  POLY_BLOB upright;
  Fill(&upright, {Rectangle(0, 0, 10, 40)});
  STYLE_PROFILES straight;
  ASSERT_EQ(straight.init(11, 41), 1);
  ASSERT_EQ(raster_outline_edges(upright.outlines.first_outline(), 0, 0, &straight), 1);
  ASSERT_EQ(slant_from_profiles(straight, &italic), 1);
  EXPECT_EQ(italic, 0);
}

// The profiles' slant is left out only where the caller sets italic itself:
// every other field is the same, and a character with stems takes its
// edges' vote either way.
TEST_F(CharStyleTest, SlantOfProfilesLeftOutOnlyForTheirOwnField) {
  struct Case {
    Corners corners;
    uint8_t stems, italic;
  } cases[] = {
      {{{0, 0}, {10, 0}, {22, 40}, {12, 40}}, 0, 1},  // leaning too far for stems: the profiles read italic
      {{{0, 0}, {10, 0}, {14, 40}, {4, 40}}, 1, 0},   // stems: their vote decides
      {Rectangle(0, 0, 10, 40), 1, 0},
  };
  for (const Case& c : cases) {
    POLY_BLOB blob;
    Fill(&blob, {c.corners});
    CHAR_STYLE all, some;
    ASSERT_EQ(measure_char_style(&instance, &blob, 0, &row, &all, true, blob_outer_box(&blob)), 1);
    ASSERT_EQ(measure_char_style(&instance, &blob, 0, &row, &some, false, blob_outer_box(&blob)), 1);
    EXPECT_EQ(all.has_stems, c.stems);
    EXPECT_EQ(all.italic, c.italic);
    EXPECT_EQ(some.italic, c.stems ? c.italic : 0);
    EXPECT_EQ(some.has_stems, all.has_stems);
    EXPECT_EQ(some.bold_score, all.bold_score);
    EXPECT_EQ(some.stroke_exact, all.stroke_exact);
    EXPECT_EQ(some.stroke_width, all.stroke_width);
    EXPECT_EQ(some.reference_height, all.reference_height);
    CHAR_STYLE plain;
    ASSERT_EQ(measure_char_style(&instance, &blob, 0, &row, &plain), 1);
    EXPECT_EQ(plain.italic, all.italic);
  }
}

// A full search heap's report is cleared by every measured character,
// whether its profiles are rastered or not.
TEST_F(CharStyleTest, HeapFullReportClearedWithOrWithoutTheProfiles) {
  for (const Corners& corners : {Corners{{0, 0}, {10, 0}, {22, 40}, {12, 40}}, Rectangle(0, 0, 10, 40)})
    for (bool read : {true, false}) {
      POLY_BLOB blob;
      Fill(&blob, {corners});
      CHAR_STYLE style;
      instance.error.code = ENGINE_HEAP_FULL;
      ASSERT_EQ(measure_char_style(&instance, &blob, 0, &row, &style, read, blob_outer_box(&blob)), 1);
      EXPECT_EQ(instance.error.code, 0) << read << " stems " << int(style.has_stems);
    }
}

TEST_F(CharStyleTest, EdgesOutsideTheBoxGiveTheOutlineUp) {
  POLY_BLOB blob;
  Fill(&blob, {Rectangle(0, 0, 20, 20)});
  STYLE_PROFILES profiles;
  ASSERT_EQ(profiles.init(10, 10), 1);
  ASSERT_EQ(raster_outline_edges(blob.outlines.first_outline(), 0, 0, &profiles), 1);
  for (int r = 0; r <= 10; ++r) EXPECT_EQ(profiles.row_left[r], -1);
}

// Two dots widen the box so that the I-beam's feet lie inside it; the box
// ends at box_right (stored boxes end one past the last corner). The beam is
// centred on foot_centre.
void SerifBlob(POLY_BLOB* blob, float box_right, float foot_width, float stem_width, float foot_centre) {
  Fill(blob, {Rectangle(0, 60, 2, 62), Rectangle(box_right - 3, 60, box_right - 1, 62),
              IBeam(foot_centre - foot_width / 2, foot_width, stem_width, 120)});
}

TEST_F(CharStyleTest, SerifsOnBothFeet) {
  struct Case {
    float box_right, foot, stem, centre;
    uint8_t serif;
  } cases[] = {
      {749, 100, 40, 374, 1},  // feet 2.5 stems wide in both bands
      {750, 100, 40, 375, 0},  // too wide a box to be looked at
      {749, 40, 40, 374, 0},   // a plain bar
      {749, 200, 40, 374, 0},  // feet 5 stems wide are not serifs
      // The middle column meets the beam four times and its stem lies left of
      // it: read as an open curved shape, whose arm ends are no serifs.
      {749, 100, 40, 350, 0},
  };
  for (const auto& c : cases) {
    POLY_BLOB blob;
    SerifBlob(&blob, c.box_right, c.foot, c.stem, c.centre);
    EXPECT_EQ(blob_outer_box(&blob).right, c.box_right);
    uint8_t serif = 9;
    ASSERT_EQ(detect_serifs(&instance, &blob, &row, &serif), 1);
    EXPECT_EQ(serif, c.serif) << c.box_right << " " << c.foot << " " << c.centre;
  }
  uint8_t serif = 9;
  POLY_BLOB empty;
  EXPECT_EQ(detect_serifs(&instance, &empty, &row, &serif), 1);
  EXPECT_EQ(serif, 0);
  EXPECT_EQ(detect_serifs(&instance, &empty, &row, nullptr), -13);
}

TEST_F(CharStyleTest, SerifVerdictsDoNotDependOnTheBlobsMeasuredBefore) {
  // The working tables are readied only as far as a box's width: verdicts of
  // narrow and wide blobs, measured in turn, are those each gets alone.
  struct Shape {
    float box_right, foot, stem, centre;
  } shapes[] = {{749, 100, 40, 374}, {60, 20, 8, 30}, {749, 40, 40, 374}, {120, 40, 16, 60}, {749, 100, 40, 350}};
  std::vector<uint8_t> alone;
  for (const Shape& s : shapes) {
    POLY_BLOB blob;
    SerifBlob(&blob, s.box_right, s.foot, s.stem, s.centre);
    uint8_t serif = 9;
    ASSERT_EQ(detect_serifs(&instance, &blob, &row, &serif), 1);
    alone.push_back(serif);
  }
  EXPECT_EQ(alone[0], 1);
  for (int round = 0; round < 3; ++round)
    for (size_t k = 0; k < std::size(shapes); ++k) {
      const size_t i = round == 1 ? std::size(shapes) - 1 - k : (k * 3 + round) % std::size(shapes);
      POLY_BLOB blob;
      SerifBlob(&blob, shapes[i].box_right, shapes[i].foot, shapes[i].stem, shapes[i].centre);
      uint8_t serif = 9;
      ASSERT_EQ(detect_serifs(&instance, &blob, &row, &serif), 1);
      EXPECT_EQ(serif, alone[i]) << "shape " << i << ", round " << round;
    }
}

// The point box's rounding is lroundf's: halves away from zero, the float
// just below a half down, large and negative values.
TEST(CharStyleRounding, RoundHalfAwayIsLroundf) {
  std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.5f, -1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f,
                               1.4999999f, 8388607.5f, -8388607.5f, 8388609.0f, 16777216.0f, 32767.5f, -32768.5f,
                               // past the in-line range: lroundf's own value, whatever it is
                               NAN, INFINITY, -INFINITY, 1073741824.0f, -1073741824.0f,
                               std::nextafter(1073741824.0f, 0.0f), std::nextafter(-1073741824.0f, 0.0f), 3e9f};
  for (float v = -300.0f; v <= 300.0f; v += 0.125f) values.push_back(v);
  for (float v : {0.5f, 100.5f, -7.5f}) {
    values.push_back(std::nextafter(v, 0.0f));
    values.push_back(std::nextafter(v, v * 2));
  }
  for (float v : values) EXPECT_EQ(round_half_away(v), static_cast<int32_t>(lroundf(v))) << v;
}

TEST_F(CharStyleTest, BoxesOfTheBlob) {
  POLY_BLOB blob;
  Fill(&blob, {{{1.4f, 2.6f}, {9.5f, 2.6f}, {9.5f, 7.2f}}});
  BOX16 outer = blob_outer_box(&blob);
  BOX16 points = blob_point_box(&blob);
  EXPECT_EQ(outer.left, 1);
  EXPECT_EQ(outer.bottom, 2);
  EXPECT_EQ(outer.right, 10);
  EXPECT_EQ(outer.top, 8);
  EXPECT_EQ(points.left, 1);
  EXPECT_EQ(points.bottom, 3);
  EXPECT_EQ(points.right, 10);
  EXPECT_EQ(points.top, 7);
}

// Bars 40 high, their outlines given right to left: every scan line's
// crossings need sorting, past 16 bars in the long way. A comb of wider
// bars measured before must leave no crossings behind.
TEST_F(CharStyleTest, StrokeOfABlobDoesNotDependOnTheBlobsMeasuredBefore) {
  auto comb = [](int bars, float width, float pitch, POLY_BLOB* blob, BOX16* box) {
    std::vector<Corners> outlines;
    for (int i = bars - 1; i >= 0; --i) outlines.push_back(Rectangle(pitch * i, 0, pitch * i + width, 40));
    Fill(blob, outlines);
    *box = BOX16(0, 0, static_cast<int16_t>(pitch * (bars - 1) + width), 40);
  };
  for (int bars : {1, 10, 17, 40}) {
    POLY_BLOB alone, big, blob;
    BOX16 alone_box, big_box, box;
    comb(bars, 3, 5, &alone, &alone_box);
    comb(60, 4, 6, &big, &big_box);
    comb(bars, 3, 5, &blob, &box);
    double first = 0, second = 0, after = 0;
    uint8_t first_exact = 0, second_exact = 0, after_exact = 0;
    std::thread([&] { ASSERT_EQ(stroke_width_estimate(&alone, alone_box, &first, &first_exact), 1); }).join();
    std::thread([&] {
      double ignored;
      uint8_t ignored_exact;
      ASSERT_EQ(stroke_width_estimate(&big, big_box, &ignored, &ignored_exact), 1);
      EXPECT_DOUBLE_EQ(ignored, 4.0);
      ASSERT_EQ(stroke_width_estimate(&blob, box, &second, &second_exact), 1);
      ASSERT_EQ(stroke_width_estimate(&blob, box, &after, &after_exact), 1);
    }).join();
    EXPECT_DOUBLE_EQ(first, 3.0) << bars;
    EXPECT_EQ(first_exact, 100) << bars;
    EXPECT_EQ(second, first) << bars;
    EXPECT_EQ(after, first) << bars;
    EXPECT_EQ(second_exact, first_exact) << bars;
    EXPECT_EQ(after_exact, first_exact) << bars;
  }
}

}  // namespace
