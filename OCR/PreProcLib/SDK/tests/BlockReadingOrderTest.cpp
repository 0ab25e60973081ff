// The harness's reading order of the layout's blocks: columns left to right,
// each column top down, blocks as wide as the columns splitting the
// sequence. The blocks come in as the layout hands them over (by the bottom
// of their boxes, highest first); y grows upwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/block_reading_order.h"

namespace {

struct Box {
  const char* name;
  int16_t left, bottom, right, top;
};

struct Layout {
  const char* what;
  std::vector<Box> blocks;  // in the layout's order
  const char* read;         // names in reading order
};

std::string Names(const TEXT_BLOCK_LIST& list) {
  std::string names;
  if (list.is_empty()) return names;
  TEXT_BLOCK* b = list.first_block();
  do {
    const char* name = b->name.string();
    names += name ? name : "?";
    b = static_cast<TEXT_BLOCK*>(b->next);
  } while (b != list.first_block());
  return names;
}

std::string Ordered(const std::vector<Box>& boxes, int* status) {
  TEXT_BLOCK_LIST list;
  for (const Box& box : boxes) {
    auto* block = new TEXT_BLOCK;
    EXPECT_EQ(block->init(box.name, 1, 0, 0, box.left, box.bottom, box.right, box.top), 1);
    list.append_element(block);
  }
  *status = block_reading_order::order_blocks_for_reading(&list);
  return Names(list);
}

TEST(BlockReadingOrder, ColumnsLeftToRightWideBlocksSplitTheSequence) {
  const Layout layouts[] = {
      // Heading over two columns of two paragraphs each, the paragraph gaps
      // level across the gutter: a cut into bands there would alternate.
      {"heading and two columns",
       {{"H", 100, 2000, 2300, 2100},
        {"a", 100, 1400, 1100, 1900},
        {"c", 1300, 1400, 2300, 1900},
        {"b", 100, 800, 1100, 1300},
        {"d", 1300, 800, 2300, 1300}},
       "Habcd"},
      // Two column sections with a block as wide as both between them and a
      // footer under all: every wide block ends one run of columns.
      {"sections",
       {{"a", 100, 1700, 1100, 2100},
        {"c", 1300, 1600, 2300, 2100},
        {"W", 100, 1300, 2300, 1500},
        {"e", 1300, 800, 2300, 1200},
        {"b", 100, 700, 1100, 1200},
        {"F", 100, 300, 2300, 500}},
       "acWbeF"},
      // Three columns, the middle one shorter: still read column by column.
      {"three columns",
       {{"a", 100, 1500, 700, 2000},
        {"c", 900, 1600, 1500, 2000},
        {"e", 1700, 1700, 2300, 2000},
        {"f", 1700, 1000, 2300, 1600},
        {"b", 100, 900, 700, 1400},
        {"d", 900, 1200, 1500, 1500}},
       "abcdef"},
      // One column whose paragraphs come in already in order stays so.
      {"one column", {{"a", 100, 1500, 2300, 2000}, {"b", 100, 900, 1500, 1400}, {"c", 100, 300, 2300, 800}}, "abc"},
      // Blocks overlapping like tiles cut neither way: the layout's order.
      {"tiles",
       {{"b", 600, 1000, 1600, 2000}, {"a", 100, 1500, 1100, 2000}, {"c", 100, 500, 1100, 1600}},
       "bac"},
      // Tiles in a column beside another column: the column still comes first.
      {"tiles in a column",
       {{"d", 1300, 300, 2300, 2000}, {"b", 400, 1000, 1100, 2000}, {"a", 100, 1500, 800, 2000},
        {"c", 100, 500, 800, 1600}},
       "bacd"},
      // Boxes that only touch stand apart.
      {"touching columns", {{"b", 1000, 1000, 2000, 2000}, {"a", 0, 900, 1000, 1900}}, "ab"},
  };
  for (const Layout& l : layouts) {
    int status = 0;
    EXPECT_EQ(Ordered(l.blocks, &status), l.read) << l.what;
    EXPECT_EQ(status, 1) << l.what;
  }
}

TEST(BlockReadingOrder, BlocksWithoutBoxCloseTheSequence) {
  TEXT_BLOCK_LIST list;
  const char* names[] = {"x", "b", "a"};
  for (const char* name : names) {
    auto* block = new TEXT_BLOCK;
    list.append_element(block);
    ASSERT_EQ(block->name.assign_text(name), 1);
  }
  // "x" keeps the empty box of a new block; the others get boxes.
  TEXT_BLOCK* b = static_cast<TEXT_BLOCK*>(list.first_block()->next);
  ASSERT_EQ(b->outline.init(1200, 0, 2000, 1000), 1);
  ASSERT_EQ(static_cast<TEXT_BLOCK*>(b->next)->outline.init(0, 0, 1000, 1000), 1);
  EXPECT_EQ(block_reading_order::order_blocks_for_reading(&list), 1);
  EXPECT_EQ(Names(list), "abx");
  EXPECT_EQ(list.length(), 3);
}

TEST(BlockReadingOrder, EmptyAndSingleLists) {
  EXPECT_EQ(block_reading_order::order_blocks_for_reading(nullptr), 1);
  TEXT_BLOCK_LIST list;
  EXPECT_EQ(block_reading_order::order_blocks_for_reading(&list), 1);
  EXPECT_TRUE(list.is_empty());
  int status = 0;
  EXPECT_EQ(Ordered({{"a", 0, 0, 100, 100}}, &status), "a");
  EXPECT_EQ(status, 1);
}

}  // namespace
