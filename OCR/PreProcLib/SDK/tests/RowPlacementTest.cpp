#include <gtest/gtest.h>

#include <float.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/text_block.h"
#include "row_builders.h"
#include "textord/row_bands.h"
#include "textord/row_culling.h"
#include "textord/row_placement.h"

namespace {

struct Block {
  sdk_engine engine;
  sdk_instance instance;
  TEXT_BLOCK source;
  TO_TEXT_BLOCK block;
  Block() : block(&source) {
    instance.init(&engine);
    instance.language_code = 1;
    source.init("", 1, 0, 0, 0, 0, 1000, 1000);
    block.row_size = 20;
    block.row_spacing = 30;
    block.blob_size_limit = 26;
  }
  void Add(int left, int bottom, int right, int top) { block.blob_list.append_element(MakeBox(left, bottom, right, top)); }
};

PLACEMENT_PASS NewRows() {
  PLACEMENT_PASS p;
  p.poor_overlap_makes_new_row = p.new_rows_allowed = true;
  return p;
}

}  // namespace

TEST(RowPlacement, NoRowsAndNoNewRowsLeavesEveryBox) {
  Block b;
  b.Add(0, 0, 10, 20);
  b.Add(20, 0, 30, 20);
  ASSERT_EQ(1, place_blobs_in_rows(&b.instance, &b.block, nullptr, PLACEMENT_PASS()));
  EXPECT_TRUE(b.block.row_list.is_empty());
  EXPECT_EQ(2, b.block.blob_list.length());
}

TEST(RowPlacement, BoxAsHighAsTheLimitNeverStartsARow) {
  Block b;
  b.Add(0, 0, 10, 26);
  ASSERT_EQ(1, place_blobs_in_rows(&b.instance, &b.block, nullptr, NewRows()));
  EXPECT_TRUE(b.block.row_list.is_empty());
  EXPECT_EQ(1, b.block.blob_list.length());
}

TEST(RowPlacement, TwoLinesMakeTwoRowsTopFirst) {
  Block b;
  for (int k = 0; k < 10; ++k) {
    b.Add(15 * k, 100, 15 * k + 10, 118);
    b.Add(15 * k + 3, 60, 15 * k + 13, 78);
  }
  float g = 0;
  ASSERT_EQ(1, place_blobs_in_rows(&b.instance, &b.block, &g, NewRows()));
  auto rows = Rows(b.block.row_list);
  ASSERT_EQ(2u, rows.size());
  EXPECT_GT(rows[0]->bottom_limit, rows[1]->bottom_limit);
  EXPECT_EQ(10, rows[0]->blob_list.length());
  EXPECT_EQ(10, rows[1]->blob_list.length());
  EXPECT_TRUE(b.block.blob_list.is_empty());
}

TEST(RowPlacement, BoxOverlappingTwoRowsWhoseUnionIsOneLineMergesThem) {
  Block b;
  TO_ROW* upper = MakeRow({BOX16(0, 110, 10, 118)});
  TO_ROW* lower = MakeRow({BOX16(20, 100, 30, 108)});
  b.block.row_list.append_element(upper);
  b.block.row_list.append_element(lower);
  b.Add(40, 104, 50, 114);
  PLACEMENT_PASS p;
  ASSERT_EQ(1, place_blobs_in_rows(&b.instance, &b.block, nullptr, p));
  ASSERT_EQ(1, b.block.row_list.length());
  EXPECT_EQ(lower, b.block.row_list.first_row());  // the upper row is the one destroyed
  EXPECT_EQ(3, lower->blob_list.length());
}

TEST(RowCulling, RowsOnRisesStayAndGiveTheirBoxesBack) {
  Block b;
  for (int r = 0; r < 3; ++r) {
    std::vector<BOX16> boxes;
    for (int k = 0; k < 10; ++k) boxes.push_back(BOX16(int16_t(15 * k), int16_t(500 - 30 * r), int16_t(15 * k + 10), int16_t(520 - 30 * r)));
    TO_ROW* row = MakeRow(boxes);
    row->parallel_offset = float(500 - 30 * r);
    row->fit_weight = 10;
    b.block.row_list.append_element(row);
  }
  ASSERT_EQ(1, cull_rows(&b.instance, &b.block, 0, false, 0, FLOAT_POINT{1, 0}));
  EXPECT_EQ(3, b.block.row_list.length());
  EXPECT_EQ(30, b.block.blob_list.length());
  for (TO_ROW* row : Rows(b.block.row_list)) EXPECT_TRUE(row->blob_list.is_empty());
}

TEST(RowCulling, CrossingDistances) {
  // Rises at 2 and 7.
  int32_t p[10] = {0, 0, 5, 5, 0, 0, 0, 5, 5, 5};
  int32_t t[10];
  for (int32_t& v : t) v = 3;
  crossing_distances(p, t, 10);
  std::vector<int32_t> got(t, t + 10);
  EXPECT_EQ((std::vector<int32_t>{2, 1, 0, -1, -2, 2, 1, 0, -1, -2}), got);
}

TEST(RowBands, LowestRowDropsToItsZone) {
  Block b;
  TO_ROW* row = MakeRow({BOX16(0, 100, 10, 120), BOX16(20, 100, 30, 120)});
  row->parallel_offset = row->parallel_intercept = 100;
  b.block.row_list.append_element(row);
  b.engine.row_band_scale = 2;  // zone 90 .. 130 around the band 95 .. 115
  ASSERT_EQ(1, rebuild_row_bands(&b.instance, &b.block, 0, true, 0, FLOAT_POINT{1, 0}));
  ASSERT_EQ(1, b.block.row_list.length());
  TO_ROW* r = b.block.row_list.first_row();
  EXPECT_FLOAT_EQ(90, r->bottom_limit);
  EXPECT_FLOAT_EQ(130, r->top_limit);
}

TEST(RowBands, NoticeableGradientMakesTerritoriesUnlimited) {
  Block b;
  TO_ROW* row = MakeRow({BOX16(0, 100, 10, 120), BOX16(20, 101, 30, 121)});
  b.block.row_list.append_element(row);
  ASSERT_EQ(1, rebuild_row_bands(&b.instance, &b.block, 0, true, 0.05f, FLOAT_POINT{1, 0}));
  TO_ROW* r = b.block.row_list.first_row();
  EXPECT_FLOAT_EQ(0, r->left_limit);
  EXPECT_FLOAT_EQ(FLT_MAX, r->right_limit);
}

TEST(RowCulling, SpuriousRowTable) {
  struct Case {
    const char* name;
    int distance;             // to the nearest rise, from the middle row
    float neighbour_offset;   // the row above the middle one (rows run top-down)
    float neighbour_weight;
    bool spurious;
  } cases[] = {
      {"0.6 spacings from every rise", 18, 560, 10, true},
      {"0.4 spacings, neighbour far beyond the mirror", 12, 560, 10, false},
      {"neighbour between the row and the rise", 12, 510, 1, true},
      {"stronger neighbour at the mirror position", 3, 506, 10, true},
      {"weaker neighbour at the mirror position", 3, 506, 1, false},
  };
  for (const Case& c : cases) {
    TO_ROW_LIST rows;
    TO_ROW* above = new TO_ROW;
    above->parallel_offset = c.neighbour_offset;
    above->fit_weight = c.neighbour_weight;
    TO_ROW* row = new TO_ROW;
    row->parallel_offset = 500;
    row->fit_weight = 5;
    rows.append_element(above);
    rows.append_element(row);
    TO_ROW_IT it(&rows);
    EXPECT_EQ(c.spurious, row_is_spurious(row, c.distance, 500, &it, false, 15.0f)) << c.name;
  }
}

TEST(RowPlacement, EastAsianRowsIgnoreTheGradient) {
  // One level line of boxes under a steep gradient: the skew removal would
  // tilt it apart; without it the boxes stay one row.
  for (int cjk : {1, 0}) {
    Block b;
    b.instance.cjk_mode = cjk;
    for (int k = 0; k < 12; ++k) b.Add(15 * k, 100, 15 * k + 10, 118);
    float g = 0.5f;
    ASSERT_EQ(1, place_blobs_in_rows(&b.instance, &b.block, &g, NewRows()));
    if (cjk)
      EXPECT_EQ(1, b.block.row_list.length());
    else
      EXPECT_GT(b.block.row_list.length(), 1);
  }
}

TEST(RowPlacement, FilledShapeTable) {
  struct Case {
    BOX16 box;
    uint32_t area;
    bool filled;
    bool cut_off = false;  // the box reaches the image's top or foot
  } cases[] = {
      {{0, 0, 449, 327}, 449 * 327, true},        // a flat-filled picture
      {{0, 0, 449, 327}, 449 * 327 / 2, false},   // a photograph's ragged ink
      {{0, 0, 12, 60}, 12 * 60, false},           // a solid I or l: a thin bar
      {{0, 0, 60, 8}, 60 * 8, false},             // a dash
      {{0, 0, 5, 5}, 25, false},                  // a full stop, under half a row
      {{0, 0, 30, 30}, 30 * 30, true},            // a filled square of a row's size
      {{0, 0, 0, 30}, 0, false},                  // an empty box
      {{0, 0, 300, 32}, 300 * 32, true},          // a filled picture's strip, over four rows long
      {{0, 0, 120, 24}, 120 * 24, false},         // a heading's heavy dash, three rows long
      {{0, 0, 600, 6}, 600 * 6, false},           // a rule, under half a row tall
      {{0, 0, 300, 32}, 300 * 32 / 2, false},     // a strip of a photograph's ragged ink
      // Cut by the image's top or foot: the strip a zone's edge leaves of a
      // picture narrower than four rows.
      {{0, 0, 120, 24}, 120 * 24, true, true},     // three rows long
      {{0, 0, 90, 21}, 90 * 21, true, true},       // two rows long, just over half a row tall
      {{0, 0, 90, 19}, 90 * 19, false, true},      // under half a row tall
      {{0, 0, 600, 6}, 600 * 6, false, true},      // a rule
      {{0, 0, 120, 24}, 120 * 24 / 2, false, true},  // ragged ink
      {{0, 0, 12, 60}, 12 * 60, false, true},      // a thin bar
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.right << "x" << c.box.top << (c.cut_off ? " cut off" : ""));
    EXPECT_EQ(c.filled, is_filled_shape(c.box, c.area, 40, c.cut_off));
  }
}

// English rows: a solid strip half a row tall and three rows long, above a
// line of letters, makes no row when it reaches the image's top (a zone cut
// a picture's foot there) and is placed like any box when it stands clear.
// The blobs of a small-text page are scaled (image_scale_y 2), the image not.
TEST(RowPlacement, SolidStripAtTheImagesTopMakesNoRow) {
  struct Case {
    int16_t strip_bottom;
    int32_t image_height;
    float scale_y;
    bool cut;
  } cases[] = {
      {120, 132, 1, true},      // its top on the image's top
      {120, 1000, 1, false},    // standing clear
      {120, 66, 2, true},       // on the top of the scaled frame
      {1100, 1000, 2, false},   // past the unscaled height, clear in the scaled frame
      {120, 132, 0, true},      // no scale set: taken as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.strip_bottom << " in " << c.image_height << " x" << c.scale_y);
    Block b;
    b.instance.language_code = 2;
    BITMAP_IMAGE image(&b.instance);
    image.xsize = 1000;
    image.ysize = c.image_height;
    b.instance.page_image = &image;
    b.instance.image_scale_x = b.instance.image_scale_y = c.scale_y;
    for (int k = 0; k < 8; ++k) b.Add(15 * k, c.strip_bottom - 20, 15 * k + 10, c.strip_bottom - 2);
    BLOBNBOX* strip = MakeBox(0, c.strip_bottom, 60, c.strip_bottom + 12);
    strip->area = 60 * 12;
    b.block.blob_list.append_element(strip);
    PLACEMENT_PASS p = NewRows();
    p.pass = 1;
    float g = 0;
    ASSERT_EQ(1, place_blobs_in_rows(&b.instance, &b.block, &g, p));
    b.instance.page_image = nullptr;
    int in_rows = 0;
    for (TO_ROW* row : Rows(b.block.row_list)) in_rows += row->blob_list.length();
    EXPECT_EQ(c.cut ? 8 : 9, in_rows);
    EXPECT_EQ(c.cut ? 1 : 0, b.block.blob_list.length());
  }
}

// English rows at pass 1 (normal-size blobs): a solid square of text size in
// a line, a square bullet or a black checkbox, clear of the image's edges,
// keeps its row; from pass 2 on such a shape is left out.
TEST(RowPlacement, SolidSquareInALineKeepsItsRowAtPass1) {
  for (int pass : {1, 2}) {
    SCOPED_TRACE(pass);
    Block b;
    b.instance.language_code = 2;
    for (int k = 1; k < 9; ++k) b.Add(15 * k + 10, 100, 15 * k + 20, 118);
    BLOBNBOX* bullet = MakeBox(0, 102, 12, 114);
    bullet->area = 144;
    b.block.blob_list.append_element(bullet);
    PLACEMENT_PASS p = NewRows();
    p.pass = pass;
    float g = 0;
    ASSERT_EQ(1, place_blobs_in_rows(&b.instance, &b.block, &g, p));
    int in_rows = 0;
    for (TO_ROW* row : Rows(b.block.row_list)) in_rows += row->blob_list.length();
    EXPECT_EQ(pass == 1 ? 9 : 8, in_rows);
    EXPECT_EQ(pass == 1 ? 0 : 1, b.block.blob_list.length());
  }
}
