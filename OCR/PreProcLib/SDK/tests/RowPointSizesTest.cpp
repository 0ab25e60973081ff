// Point sizes of a page's rows and the size descriptor of a box.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/row_point_sizes.h"
#include "ccstruct/text_block.h"
#include "vkstatus.h"

namespace {

struct Rows {
  sdk_engine engine;
  sdk_instance instance;
  std::vector<TEXT_ROW> rows;
  std::vector<const TEXT_ROW*> pointers;
  std::vector<BOX16> groups;
  // x-height, ascender rise, descender drop and the words' union box of each row.
  Rows(std::initializer_list<std::pair<std::array<float, 3>, BOX16>> table) : rows(table.size()) {
    instance.init(&engine);
    instance.resolution = 300;
    instance.base_scale = 1.0f;
    size_t i = 0;
    for (auto& [m, box] : table) {
      rows[i].x_height = m[0];
      rows[i].ascender_rise = m[1];
      rows[i].descender_drop = m[2];
      groups.push_back(box);
      ++i;
    }
    for (auto& r : rows) pointers.push_back(&r);
  }
  std::vector<int32_t> Sizes(bool ascender_mode = false) {
    std::vector<int32_t> sizes(rows.size(), -1);
    EXPECT_EQ(row_point_sizes(&instance, pointers.data(), sizes.data(), groups.data(), int32_t(rows.size()),
                              ascender_mode),
              1);
    return sizes;
  }
};

TEST(RowPointSizes, TextHeightOfARow) {
  TEXT_ROW row;
  row.x_height = 20;
  row.ascender_rise = 10;
  row.descender_drop = -8;
  EXPECT_EQ(row_text_height(&row, false), 38);
  EXPECT_EQ(row_text_height(&row, true), 37);  // 8 is at least 0.7 of 10
  row.descender_drop = -6;                      // under 0.7 of the ascender
  EXPECT_EQ(row_text_height(&row, true), 40);
  EXPECT_EQ(row_text_height(nullptr, false), 0);
}

TEST(RowPointSizes, NeighboursKeepCloseSizesShareOverlapsAndAverageRuns) {
  // 50 px at 300 dpi is 12 pt; 54 px 13.36 -> 13 stays 12 (within 2 points);
  // 75 px is 18 pt.
  {
    Rows r({{{25, 15, -10}, BOX16(0, 900, 400, 950)},
            {{29, 15, -10}, BOX16(500, 800, 900, 870)},
            {{50, 15, -10}, BOX16(1000, 700, 1400, 800)}});
    EXPECT_EQ(r.Sizes(), (std::vector<int32_t>{12, 12, 18}));
  }
  // Two rows over each other share the smaller size.
  {
    Rows r({{{50, 15, -10}, BOX16(0, 900, 400, 1000)}, {{25, 15, -10}, BOX16(300, 700, 700, 760)}});
    EXPECT_EQ(r.Sizes(), (std::vector<int32_t>{12, 12}));
  }
  // A run of rows of the same group height gets its mean size.
  {
    Rows r({{{30, 15, -10}, BOX16(0, 900, 100, 960)},
            {{42, 15, -10}, BOX16(200, 800, 300, 862)},
            {{54, 15, -10}, BOX16(400, 700, 500, 760)}});
    // 55, 67 and 79 px: 13, 16 and 19 points; mean 16.
    EXPECT_EQ(r.Sizes(), (std::vector<int32_t>{16, 16, 16}));
  }
  Rows r({{{25, 15, -10}, BOX16(0, 900, 400, 950)}});
  int32_t size = 0;
  EXPECT_EQ(row_point_sizes(nullptr, r.pointers.data(), &size, r.groups.data(), 1, false), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(row_point_sizes(&r.instance, r.pointers.data(), &size, r.groups.data(), -1, false),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(row_point_sizes(&r.instance, r.pointers.data(), &size, r.groups.data(), 0, false), 1);
  EXPECT_EQ(size, 0);
}

TEST(RowPointSizes, GroupsOfNearlyTheSameHeight) {
  EXPECT_TRUE(word_groups_same_height(BOX16(0, 0, 10, 40), BOX16(50, 100, 60, 143)));
  EXPECT_FALSE(word_groups_same_height(BOX16(0, 0, 10, 40), BOX16(50, 100, 60, 144)));
}

TEST(SizeDescriptor, BytesOfTheDescriptor) {
  struct Case {
    BOX16 box;
    int32_t top, bottom;
    float normalisation;
    uint8_t out[6];
  };
  const Case cases[] = {
      // Height 40 over a normalised x-height of 2: 5.4 -> 5 and 36.
      {BOX16(0, 0, 30, 40), 120, 100, 0.1f, {20, 5, 36, 2, 1, 1}},
      // Tiny box: the small size held at 1.
      {BOX16(0, 0, 3, 2), 120, 100, 0.1f, {20, 1, 2, 2, 1, 1}},
      // Huge box: both held at 255.
      {BOX16(0, 0, 30, 2000), 101, 100, 1.0f, {20, 255, 255, 2, 1, 1}},
  };
  for (const Case& c : cases) {
    uint8_t out[6] = {};
    ASSERT_EQ(make_size_descriptor(c.box, c.top, c.bottom, c.normalisation, out), 1);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(c.out, c.out + 6));
  }
  uint8_t out[6];
  EXPECT_EQ(make_size_descriptor(BOX16(0, 0, 3, 2), 100, 100, 0.1f, out), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(make_size_descriptor(BOX16(0, 0, 3, 2), 120, 100, 0.1f, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace
