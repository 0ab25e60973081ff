// The page's component boxes handed to the caller of row making.
#include <gtest/gtest.h>

#include "page_rows_support.h"
#include "row_builders.h"
#include "textord/blob_box_export.h"
#include "vkstatus.h"

namespace {

// Checks that the exported boxes stand alone, with no link to an outline or polygon blob and no
// pitch box, and keeps their list order for the tests to compare.
std::vector<BOX16> ExportedBoxes(const BLOBNBOX_LIST& list) {
  std::vector<BOX16> v;
  for_each_blob(list, [&](BLOBNBOX* b) {
    EXPECT_EQ(nullptr, b->outline_blob);
    EXPECT_EQ(nullptr, b->polygon_blob);
    EXPECT_TRUE(b->pitch_box.null_box());
    EXPECT_EQ(4, b->seg_kind);
    v.push_back(b->box);
  });
  return v;
}

// The arguments follow BOX16's own order: left, bottom, right, top.
void ExpectBox(const BOX16& b, int l, int bo, int r, int t) {
  EXPECT_EQ(l, b.left);
  EXPECT_EQ(bo, b.bottom);
  EXPECT_EQ(r, b.right);
  EXPECT_EQ(t, b.top);
}

}  // namespace

TEST(BlobBoxExport, RowBoxesInRowOrderFlippedByThePageHeight) {
  TextordFixture f;
  auto image = MakeArtImage(&f.instance, BlankArt(200, 100));
  // The instance borrows the image, which stays owned by the local variable. The export needs it
  // for the page height.
  f.instance.page_image = image.get();
  PageBlock page;
  TO_TEXT_BLOCK* block = page.Add(0, 0, 200, 100, 20);
  block->row_list.append_element(MakeRow({BOX16(10, 20, 30, 40), BOX16(40, 20, 50, 45)}));
  block->row_list.append_element(MakeRow({BOX16(60, 60, 70, 80)}));
  BLOBNBOX_LIST out;
  ASSERT_EQ(1, export_page_blob_boxes(&f.instance, &page.blocks, &out));
  auto v = ExportedBoxes(out);
  ASSERT_EQ(3u, v.size());
  // y becomes 99 - y on a page 100 high, and bottom and top change places: 20..40 turns into
  // 59..79. x is left alone.
  ExpectBox(v[0], 10, 59, 30, 79);
  ExpectBox(v[1], 40, 54, 50, 79);
  ExpectBox(v[2], 60, 19, 70, 39);
}

TEST(BlobBoxExport, ListsInOrderScalesAndMarkedSmallBlobsOnly) {
  // One page exported under different settings. The left edges identify the boxes, since every
  // source box has its own; first_bottom tells which height was used for the flip.
  struct Case {
    const char* name;
    int language;
    float scale;
    std::vector<int> lefts;  // of the exported boxes in order
    int first_bottom;
  };
  // Block 50..150 high on a page 300 high: English flips by the page
  // (299), other languages by the block (199).
  const Case cases[] = {
      {"english", 2, 1.0f, {10, 20, 30, 40, 50, 70}, 299 - 80},
      {"german", 3, 1.0f, {10, 20, 30, 40, 50, 70}, 199 - 80},
      {"scaled by two", 2, 2.0f, {5, 10, 15, 20, 25, 35}, 299 - 40},
  };
  for (const Case& c : cases) {
    TextordFixture f;
    // The page is taller than the block, so flipping by the page and flipping by the block give
    // different results.
    auto image = MakeArtImage(&f.instance, BlankArt(200, 300));
    f.instance.page_image = image.get();
    f.instance.language_code = c.language;
    // Coordinates are divided by the scale before the flip: the top 80 becomes 40, then 299 - 40 =
    // 259. The page height itself is not scaled.
    f.instance.image_scale_x = f.instance.image_scale_y = c.scale;
    PageBlock page;
    TO_TEXT_BLOCK* block = page.Add(0, 50, 200, 150, 20);
    // The left edges 10 to 70 are handed out in the order in which the lists are expected: rows,
    // large, underline, rejected, line and small blobs.
    block->row_list.append_element(MakeRow({BOX16(10, 60, 15, 80)}));
    block->large_list.append_element(MakeBox(20, 60, 25, 80));
    block->underline_list.append_element(MakeBox(30, 60, 35, 80));
    C_BLOB* rejected = nullptr;
    ASSERT_EQ(1, C_BLOB::from_box(BOX16(40, 60, 45, 80), &rejected, 1, 1));
    f.instance.rejected_blobs.append_element(rejected);
    C_BLOB* line = nullptr;
    ASSERT_EQ(1, C_BLOB::from_box(BOX16(50, 60, 55, 80), &line, 1, 1));
    f.instance.line_blobs.append_element(line);
    C_BLOB* unmarked = nullptr;
    ASSERT_EQ(1, C_BLOB::from_box(BOX16(60, 60, 65, 80), &unmarked, 1, 1));
    // This one, at left edge 60, must not appear in the output; without discard_mark a small blob
    // is left out.
    f.instance.small_blobs.append_element(unmarked);
    C_BLOB* marked = nullptr;
    ASSERT_EQ(1, C_BLOB::from_box(BOX16(70, 60, 75, 80), &marked, 1, 1));
    marked->discard_mark = 1;
    f.instance.small_blobs.append_element(marked);
    BLOBNBOX_LIST out;
    ASSERT_EQ(1, export_page_blob_boxes(&f.instance, &page.blocks, &out)) << c.name;
    auto v = ExportedBoxes(out);
    ASSERT_EQ(c.lefts.size(), v.size()) << c.name;
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(c.lefts[i], v[i].left) << c.name << " " << i;
    // The top 80 of the first box becomes its bottom: 299 - 80 = 219 by the page, or 50 + 150 - 1
    // - 80 = 119 by the block.
    EXPECT_EQ(c.first_bottom, v[0].bottom) << c.name;
  }
}

// A blob of the instance's lists is one component: it is exported once, with
// the block that holds it, however many blocks the page has.
TEST(BlobBoxExport, InstanceBlobsOnceOnAPageOfTwoBlocks) {
  TextordFixture f;
  auto image = MakeArtImage(&f.instance, BlankArt(200, 100));
  f.instance.page_image = image.get();
  PageBlock page;
  page.Add(0, 0, 100, 100, 20)->row_list.append_element(MakeRow({BOX16(10, 10, 20, 20)}));
  page.Add(100, 0, 200, 100, 20)->row_list.append_element(MakeRow({BOX16(110, 10, 120, 20)}));
  C_BLOB* line = nullptr;
  // x 130..190 lies within the second block and outside the first.
  ASSERT_EQ(1, C_BLOB::from_box(BOX16(130, 50, 190, 52), &line, 1, 1));
  f.instance.line_blobs.append_element(line);
  BLOBNBOX_LIST out;
  ASSERT_EQ(1, export_page_blob_boxes(&f.instance, &page.blocks, &out));
  auto v = ExportedBoxes(out);
  // Two row boxes and the line. Adding the instance's lists anew for each block would give four.
  ASSERT_EQ(3u, v.size());
  EXPECT_EQ(10, v[0].left);
  EXPECT_EQ(110, v[1].left);
  EXPECT_EQ(130, v[2].left);  // after the second block's rows
}

TEST(BlobBoxExport, BadArgumentsAreRefused) {
  TextordFixture f;
  PageBlock page;
  BLOBNBOX_LIST out;
  // Each of the three pointers is left out in turn while the other two are valid, so a refusal can
  // be traced to that one.
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, export_page_blob_boxes(nullptr, &page.blocks, &out));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, export_page_blob_boxes(&f.instance, nullptr, &out));
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, export_page_blob_boxes(&f.instance, &page.blocks, nullptr));
  // With a block to export the page height is needed, and without a page image there is none. The
  // output list must stay empty after the refusal.
  page.Add(0, 0, 10, 10, 5);
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, export_page_blob_boxes(&f.instance, &page.blocks, &out));  // no page image
  EXPECT_TRUE(out.is_empty());
}
