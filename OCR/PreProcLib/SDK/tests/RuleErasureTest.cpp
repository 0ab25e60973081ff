// Erasing thin rules that run through text: which blobs count as rules, what
// is whitened and what is kept, and the boxes recorded.
#include <gtest/gtest.h>

#include "page_rows_support.h"
#include "vkstatus.h"
#include "textord/row_lists.h"
#include "textord/rule_erasure.h"

namespace {

// Ink of the image row counted from the top.
bool Ink(BITMAP_IMAGE* image, int x, int top_row) {
  uint8_t v = 1;
  EXPECT_EQ(1, image->get_pixel(x, image->ysize - 1 - top_row, &v));
  return v == 0;
}

// A 3-pixel underline from x 5 to 254 at rows 40..42 (from the top),
// crossed by five 4-pixel descenders from row 30 to row 52.
std::vector<std::string> UnderlinedWord() {
  auto art = BlankArt(270, 60);
  FillArt(&art, 5, 40, 250, 3);
  for (int i = 0; i < 5; ++i) FillArt(&art, 20 + 48 * i, 30, 4, 23);
  return art;
}

struct RuleCase {
  const char* name;
  int width, height;   // of a plain bar
  float row_size;
  bool rule;
};

}  // namespace

TEST(RuleErasure, WhichBlobsAreRules) {
  const RuleCase cases[] = {
      {"exactly 1.75 row sizes", 35, 3, 20, true},
      {"one pixel narrower", 34, 3, 20, false},
      {"as high as wide", 20, 20, 4, false},
      {"thicker than a quarter row", 100, 6, 20, false},
      {"a quarter row thick", 100, 5, 20, true},
  };
  for (const RuleCase& c : cases) {
    TextordFixture f;
    auto art = BlankArt(c.width + 4, c.height + 4);
    FillArt(&art, 2, 2, c.width, c.height);
    C_BLOB* blob = ArtBlob(&f, art);
    ASSERT_NE(blob, nullptr);
    PageBlock page;
    TO_TEXT_BLOCK* block = page.Add(0, 0, c.width + 4, c.height + 4, c.row_size);
    EDGE_GRID grid;
    ASSERT_EQ(1, grid.init(blob->bounding_box()));
    bool rule = false;
    int32_t thickness = 0, lower = 0;
    float min_width = c.row_size * float(f.engine.rule_blob_min_width);
    EXPECT_EQ(1, measure_rule_blob(&f.instance, block, blob, min_width, &grid, &rule, &thickness, &lower)) << c.name;
    EXPECT_EQ(c.rule, rule) << c.name;
    if (rule) {
      EXPECT_EQ(c.height, thickness) << c.name;
      EXPECT_EQ(2, lower) << c.name;  // the bar's bottom row, y up
    }
    C_BLOB::destroyer(blob);
  }
}

// The page pass skips the grid of any blob this turns down, so it must
// turn down only what measure_rule_blob could never call a rule.
TEST(RuleErasure, MayBeRuleBlobAtItsEdges) {
  struct ShapeCase {
    const char* name;
    int width, height;  // of the bar
    int teeth;          // 1x6 teeth on every other column above the bar
    float min_width;
    int16_t shift;      // moves the blob left
    int quotient;       // perimeter / width, or -1 when not checked
    bool may;
  };
  const ShapeCase cases[] = {
      {"one row lower than wide", 20, 19, 0, 10, 0, -1, true},
      {"as high as wide", 20, 20, 0, 10, 0, -1, false},
      {"exactly min_width wide", 35, 3, 0, 35, 0, -1, true},
      {"a little narrower than min_width", 35, 3, 0, 35.25f, 0, -1, false},
      {"a perimeter of three widths", 60, 2, 9, 35, 0, 3, true},
      {"a perimeter of four widths", 60, 2, 10, 35, 0, 4, false},
      {"left of the page's edge", 35, 3, 0, 10, 10, -1, false},
  };
  for (const ShapeCase& c : cases) {
    TextordFixture f;
    auto art = BlankArt(c.width + 4, c.height + 12);
    FillArt(&art, 2, 8, c.width, c.height);
    for (int i = 0; i < c.teeth; ++i) FillArt(&art, 4 + 2 * i, 2, 1, 6);
    C_BLOB* blob = ArtBlob(&f, art);
    ASSERT_NE(blob, nullptr) << c.name;
    if (c.shift) blob->move(ICOORD(static_cast<int16_t>(-c.shift), 0));
    BOX16 box = blob->bounding_box();
    ASSERT_EQ(c.width, box.right - box.left) << c.name;
    ASSERT_EQ(c.height + (c.teeth ? 6 : 0), box.top - box.bottom) << c.name;
    if (c.quotient >= 0) {
      ASSERT_EQ(c.quotient, blob->perimeter() / c.width) << c.name;
    }
    EXPECT_EQ(c.may, may_be_rule_blob(blob, c.min_width)) << c.name;
    C_BLOB::destroyer(blob);
  }
  C_BLOB empty;
  EXPECT_FALSE(may_be_rule_blob(&empty, 0));
  EXPECT_FALSE(may_be_rule_blob(nullptr, 0));
}

TEST(RuleErasure, CombWithManyStepsPerColumnIsNoRule) {
  TextordFixture f;
  auto art = BlankArt(64, 12);
  FillArt(&art, 2, 8, 60, 2);
  for (int x = 2; x < 62; x += 2) FillArt(&art, x, 2, 1, 6);  // teeth on every other column
  C_BLOB* blob = ArtBlob(&f, art);
  ASSERT_NE(blob, nullptr);
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 64, 12, 20);
  EDGE_GRID grid;
  ASSERT_EQ(1, grid.init(blob->bounding_box()));
  bool rule = true;
  int32_t thickness = 0, lower = 0;
  EXPECT_GT(blob->perimeter() / 60, 3);
  EXPECT_EQ(1, measure_rule_blob(&f.instance, block, blob, 35, &grid, &rule, &thickness, &lower));
  EXPECT_FALSE(rule);
  C_BLOB::destroyer(blob);
}

TEST(RuleErasure, UnderlineBetweenLettersIsErasedAndCrossingsKept) {
  TextordFixture f;
  auto art = UnderlinedWord();
  auto image = MakeArtImage(&f.instance, art);
  f.instance.page_image = image.get();
  C_BLOB* blob = ArtBlob(&f, art);
  ASSERT_NE(blob, nullptr);
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 270, 60, 20);
  block->underline_list.append_element(new BLOBNBOX(blob));
  bool found = false;
  ASSERT_EQ(1, erase_rules_in_page(&f.instance, &page.blocks, &found));
  EXPECT_TRUE(found);
  ASSERT_EQ(1, f.instance.erased_rule_boxes.count);
  const RULE_BOX& r = f.instance.erased_rule_boxes.items[0];
  BOX16 b = blob->bounding_box();
  EXPECT_EQ(b.left, r.left);
  EXPECT_EQ(b.right, r.right);
  EXPECT_EQ(59 - b.top, r.top);
  EXPECT_EQ(59 - b.bottom, r.bottom);
  // Between the letters the line is gone; through the strokes it stays.
  for (int x : {8, 40, 100, 150, 200, 250})
    for (int row = 40; row <= 42; ++row) EXPECT_FALSE(Ink(image.get(), x, row)) << x << "," << row;
  for (int i = 0; i < 5; ++i)
    for (int x = 20 + 48 * i; x < 24 + 48 * i; ++x)
      for (int row = 30; row <= 52; ++row) EXPECT_TRUE(Ink(image.get(), x, row)) << x << "," << row;
}

// A short bump standing on a 4-pixel rule: the rule's band is cut to its
// thickness, and the bump's lowest row must not go with it.
TEST(RuleErasure, RowAboveAClippedBandIsKept) {
  TextordFixture f;
  auto art = BlankArt(130, 30);
  FillArt(&art, 5, 20, 120, 4);  // rows 20..23
  FillArt(&art, 40, 17, 2, 3);   // a 3-row bump on top: runs of 7 there
  auto image = MakeArtImage(&f.instance, art);
  f.instance.page_image = image.get();
  C_BLOB* blob = ArtBlob(&f, art);
  ASSERT_NE(blob, nullptr);
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 130, 30, 20);
  block->large_list.append_element(new BLOBNBOX(blob));
  bool found = false;
  ASSERT_EQ(1, erase_rules_in_page(&f.instance, &page.blocks, &found));
  EXPECT_TRUE(found);
  for (int row = 20; row <= 23; ++row) {
    EXPECT_FALSE(Ink(image.get(), 20, row)) << row;
    EXPECT_FALSE(Ink(image.get(), 40, row)) << row;
  }
  for (int row = 17; row <= 19; ++row) {
    EXPECT_TRUE(Ink(image.get(), 40, row)) << row;
    EXPECT_TRUE(Ink(image.get(), 41, row)) << row;
  }
}

TEST(RuleErasure, PageWithoutCandidatesFindsNothing) {
  TextordFixture f;
  auto art = BlankArt(60, 40);
  FillArt(&art, 10, 10, 12, 20);
  auto image = MakeArtImage(&f.instance, art);
  f.instance.page_image = image.get();
  C_BLOB* blob = ArtBlob(&f, art);
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 60, 40, 20);
  TO_ROW* row = new TO_ROW;
  row->blob_list.append_element(new BLOBNBOX(blob));
  block->row_list.append_element(row);
  bool found = true;
  ASSERT_EQ(1, erase_rules_in_page(&f.instance, &page.blocks, &found));
  EXPECT_FALSE(found);
  EXPECT_EQ(0, f.instance.erased_rule_boxes.count);
  EXPECT_TRUE(Ink(image.get(), 15, 20));
  C_BLOB::destroyer(blob);  // rows free their boxes, not the blobs
}

// A rule set aside on the instance is examined with the block that holds it,
// once however many blocks the page has.
TEST(RuleErasure, InstanceBlobsAreRecordedOnceOnAPageOfTwoBlocks) {
  TextordFixture f;
  auto art = BlankArt(200, 80);
  FillArt(&art, 110, 50, 80, 3);
  auto image = MakeArtImage(&f.instance, art);
  f.instance.page_image = image.get();
  f.instance.line_blobs.append_element(ArtBlob(&f, art));
  PageBlock page;
  page.Add(0, 0, 100, 80, 20);
  page.Add(100, 0, 200, 80, 20);
  bool found = false;
  ASSERT_EQ(1, erase_rules_in_page(&f.instance, &page.blocks, &found));
  EXPECT_TRUE(found);
  EXPECT_EQ(1, f.instance.erased_rule_boxes.count);
  EXPECT_FALSE(Ink(image.get(), 150, 51));
}

TEST(RuleErasure, BadArgumentsAreRefused) {
  TextordFixture f;
  PageBlock page;
  bool found = true;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, erase_rules_in_page(nullptr, &page.blocks, &found));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, erase_rules_in_page(&f.instance, nullptr, &found));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, erase_rules_in_page(&f.instance, &page.blocks, nullptr));
  EXPECT_EQ(1, erase_rules_in_page(&f.instance, &page.blocks, &found));
  EXPECT_FALSE(found);
}

// Recorded boxes count rows from the top of the page, also when the block
// does not reach the page's edges.
TEST(RuleErasure, RecordedBoxesCountRowsFromThePageTop) {
  TextordFixture f;
  auto art = BlankArt(200, 120);
  FillArt(&art, 20, 50, 150, 3);  // rows 50..52 from the top
  auto image = MakeArtImage(&f.instance, art);
  f.instance.page_image = image.get();
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(10, 30, 190, 100, 20);
  block->large_list.append_element(new BLOBNBOX(ArtBlob(&f, art)));
  bool found = false;
  ASSERT_EQ(1, erase_rules_in_page(&f.instance, &page.blocks, &found));
  ASSERT_EQ(1, f.instance.erased_rule_boxes.count);
  const RULE_BOX& r = f.instance.erased_rule_boxes.items[0];
  // As the page export has it: the top one row above the first pixel row,
  // the bottom on the last one.
  EXPECT_EQ(49, r.top);
  EXPECT_EQ(52, r.bottom);
  EXPECT_EQ(20, r.left);
  EXPECT_EQ(170, r.right);
  EXPECT_FALSE(Ink(image.get(), 100, 51));
}

// A stroke crossing the rule at the blob's very first columns keeps every
// column, the first included.
TEST(RuleErasure, StrokeAtTheRulesStartIsKeptWhole) {
  TextordFixture f;
  auto art = BlankArt(270, 60);
  FillArt(&art, 5, 40, 250, 3);
  FillArt(&art, 5, 30, 4, 23);    // at the left end
  FillArt(&art, 251, 30, 4, 23);  // at the right end
  FillArt(&art, 120, 30, 4, 23);
  auto image = MakeArtImage(&f.instance, art);
  f.instance.page_image = image.get();
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 270, 60, 20);
  block->underline_list.append_element(new BLOBNBOX(ArtBlob(&f, art)));
  bool found = false;
  ASSERT_EQ(1, erase_rules_in_page(&f.instance, &page.blocks, &found));
  ASSERT_TRUE(found);
  for (int x : {5, 6, 7, 8, 120, 123, 251, 254})
    for (int row = 30; row <= 52; ++row) EXPECT_TRUE(Ink(image.get(), x, row)) << x << "," << row;
  EXPECT_FALSE(Ink(image.get(), 60, 41));
  EXPECT_FALSE(Ink(image.get(), 200, 41));
}
