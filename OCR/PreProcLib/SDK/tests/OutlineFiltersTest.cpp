#include <gtest/gtest.h>

#include "textord/outline_filters.h"
#include "textord_fixture.h"

namespace {

// Outlines of art on a page 40 high (rows top-down in the art).
struct Outlines {
  TextordFixture f;
  CHAIN_OUTLINE_LIST list;
  explicit Outlines(const std::vector<std::string>& art) { EXPECT_EQ(1, f.Scan(art, &list)); }
};

}  // namespace

TEST(OutlineFilters, IgnoreRectangles) {
  auto art = BlankArt(40, 40);
  FillArt(&art, 10, 10, 6, 6);  // top row 10, bottom row 16, columns 10 .. 16
  struct Case {
    ENGINE_RECT rect;
    bool removed;
  } cases[] = {
      {{5, 5, 12, 12}, true},     // holds the top-left corner
      {{5, 13, 30, 30}, false},   // overlaps the lower part from the left
      {{13, 13, 30, 30}, true},   // its own corner lies inside the outline
      {{17, 5, 30, 30}, false},   // beside it
  };
  for (const Case& c : cases) {
    Outlines o(art);
    ENGINE_RECT rect = c.rect;
    o.f.instance.ignore_rects = &rect;
    o.f.instance.ignore_rect_count = 1;
    filter_outlines_by_rects(&o.f.instance, BOX16(0, 0, 40, 40), &o.list, 40);
    EXPECT_EQ(c.removed ? 0 : 1, o.list.length()) << rect.left << " " << rect.top;
    EXPECT_EQ(c.removed ? 0 : 1, o.f.instance.outline_total);
    EXPECT_EQ(0, o.f.instance.outline_cleared_count);
  }
  // Present with no rectangles: nothing dropped, the total still counts.
  Outlines o(art);
  ENGINE_RECT none;
  o.f.instance.ignore_rects = &none;
  run_outline_prefilters(&o.f.instance, BOX16(0, 0, 40, 40), BOX16(0, 0, 40, 40), &o.list, 40);
  EXPECT_EQ(1, o.f.instance.outline_total);
}

TEST(OutlineFilters, ClearRectanglesCountWhatTheyDrop) {
  struct Case {
    int top_row;  // of a 6 x 5 outline at columns 10 .. 16
    bool removed;
  } cases[] = {{17, true}, {16, false}, {22, true}};
  for (const Case& c : cases) {
    auto art = BlankArt(40, 40);
    FillArt(&art, 10, c.top_row, 6, 4);  // rows top_row .. top_row + 4: centre top_row + 2
    FillArt(&art, 30, 2, 4, 4);           // far away
    Outlines o(art);
    ENGINE_RECT none;
    ENGINE_RECT clear{0, 20, 25, 30};
    o.f.instance.ignore_rects = &none;
    o.f.instance.clear_rects = &clear;
    o.f.instance.clear_rect_count = 1;
    filter_outlines_by_rects(&o.f.instance, BOX16(0, 0, 40, 40), &o.list, 40);
    EXPECT_EQ(c.removed ? 1 : 2, o.list.length()) << c.top_row;
    EXPECT_EQ(c.removed ? 1 : 0, o.f.instance.outline_cleared_count) << c.top_row;
  }
}

TEST(OutlineFilters, ZoneFrame) {
  // A border on the zone's edge: it and its inner boundary go.
  auto art = BlankArt(40, 40);
  FillArt(&art, 0, 0, 40, 40);
  FillArt(&art, 1, 1, 38, 38, '.');
  FillArt(&art, 10, 10, 5, 5);
  Outlines o(art);
  ASSERT_EQ(3, o.list.length());
  remove_frame_outlines(BOX16(0, 0, 40, 40), &o.list);
  ASSERT_EQ(1, o.list.length());
  EXPECT_EQ(BOX16(10, 25, 15, 30), o.list.first_outline()->box);

  // No border: one thin line per side.
  auto lines = BlankArt(40, 40);
  FillArt(&lines, 0, 5, 1, 11);   // left edge, 11 high
  FillArt(&lines, 0, 20, 1, 11);  // a second one stays
  FillArt(&lines, 10, 10, 5, 5);
  Outlines p(lines);
  ASSERT_EQ(3, p.list.length());
  remove_frame_outlines(BOX16(0, 0, 40, 40), &p.list);
  EXPECT_EQ(2, p.list.length());
}

TEST(OutlineFilters, HeavyNoise) {
  for (int n : {14999, 15000}) {  // plus one large outline: 15000 and 15001
    CHAIN_OUTLINE_LIST list;
    for (int i = 0; i < n; ++i)
      ASSERT_EQ(1, add_box_outline(BOX16(int16_t(i % 900), int16_t(i / 900 * 3), int16_t(i % 900 + 2),
                                         int16_t(i / 900 * 3 + 2)),
                                   &list));
    ASSERT_EQ(1, add_box_outline(BOX16(100, 100, 200, 120), &list));  // large: stays
    remove_noise_outlines(BOX16(0, 0, 1000, 1000), &list);
    EXPECT_EQ(n + 1 > 15000 ? 1 : n + 1, list.length()) << n;
  }
}
