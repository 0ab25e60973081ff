/*
 * Runs find_components and extract_edges on small drawn pages whose blob counts, boxes and areas
 * can be worked out by hand. find_components takes its page from instance.page_image, which must
 * be set before the call, while extract_edges is handed its image as an argument. Art is drawn
 * from the top row down; block and blob boxes count y from the bottom of the page, except in the
 * row mapping test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/text_block.h"
#include "textord/component_finding.h"
#include "textord/edge_extraction.h"
#include "textord/size_classes.h"
#include "textord_fixture.h"

namespace {

// Coordinates must fit int16_t, as they are narrowed here. A polygon_type of -1 leaves a plain
// rectangle; from 0 up the block also gets a polygon over the same four corners, so two blocks can
// differ in type alone.
TEXT_BLOCK* AddBlock(TEXT_BLOCK_LIST* list, int l, int b, int r, int t, int polygon_type = -1) {
  TEXT_BLOCK* block = new TEXT_BLOCK;
  block->init("", 1, 0, 0, int16_t(l), int16_t(b), int16_t(r), int16_t(t));
  if (polygon_type >= 0) {
    ICOORDELT_LIST points;
    points.append_point(ICOORD(int16_t(l), int16_t(b)));
    points.append_point(ICOORD(int16_t(r), int16_t(b)));
    points.append_point(ICOORD(int16_t(r), int16_t(t)));
    points.append_point(ICOORD(int16_t(l), int16_t(t)));
    block->outline.polygon = new POLYGON_BLOCK(&points, polygon_type);
    block->outline.polygon->compute_bb();
  }
  list->append_element(block);
  return block;
}

// A page of glyph-like squares with holes: 12 per block row.
std::vector<std::string> GlyphPage(int columns, int rows) {
  // A cell is 14 by 20 pixels and its glyph 9 by 13, so glyphs stay 5 columns and 7 rows apart and
  // never join. Six columns and four rows give a page of 88 by 84.
  auto art = BlankArt(columns * 14 + 4, rows * 20 + 4);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      FillArt(&art, 3 + 14 * c, 3 + 20 * r, 9, 13);
      FillArt(&art, 5 + 14 * c, 5 + 20 * r, 5, 9, '.');
    }
  return art;
}

// Adds up the five size class lists, so the count does not depend on the class a box was sorted
// into.
int TotalBoxes(const TO_TEXT_BLOCK* b) {
  int n = 0;
  for (int i = 0; i < 5; ++i) n += const_cast<TO_TEXT_BLOCK*>(b)->size_class_lists(i)->length();
  return n;
}

}  // namespace

TEST(ComponentFinding, TwoBlocksTwoBlocksInProgressWithProgress) {
  TextordFixture f;
  auto art = GlyphPage(6, 4);
  auto image = MakeArtImage(&f.instance, art);
  f.instance.page_image = image.get();
  PROGRESS_RECORD progress;
  f.instance.progress_record = &progress;
  int w = int(art[0].size()), h = int(art.size());
  TEXT_BLOCK_LIST blocks;
  // The page is 84 high and splits at 42. Glyph rows start at art rows 3, 23, 43 and 63 and are 13
  // high, so the cut falls between the second and third row and both blocks get 12 whole glyphs.
  AddBlock(&blocks, 0, h / 2, w, h);
  AddBlock(&blocks, 0, 0, w, h / 2);
  TO_TEXT_BLOCK_LIST side, working;
  working.append_element(new TO_TEXT_BLOCK(nullptr));  // already there: stays first
  BOX16 page_box;
  ASSERT_EQ(1, find_components(&f.instance, &blocks, &side, &working, &page_box));
  EXPECT_EQ(BOX16(0, 0, int16_t(w), int16_t(h)), page_box);
  EXPECT_EQ(10, progress.progress);
  EXPECT_EQ(1, progress.alive);
  EXPECT_TRUE(side.is_empty());
  ASSERT_EQ(3, working.length());
  std::vector<TO_TEXT_BLOCK*> made;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) { made.push_back(b); });
  EXPECT_EQ(nullptr, made[0]->source_block);
  EXPECT_EQ(12, TotalBoxes(made[1]));
  EXPECT_EQ(12, TotalBoxes(made[2]));
  EXPECT_EQ(12, made[1]->blob_list.length());
  for_each_element<TEXT_BLOCK>(blocks, [&](TEXT_BLOCK* b) { EXPECT_TRUE(b->blobs.is_empty()); });
  // Each blob box holds its glyph: two outlines, the area less the hole.
  BLOBNBOX* first = made[1]->blob_list.first_box();
  ASSERT_NE(nullptr, first->outline_blob);
  EXPECT_EQ(9 * 13 - 5 * 9, blob_box_area(first));
  EXPECT_EQ(2, TextordFixture::OutlineCount(first->outline_blob));
  EXPECT_GT(made[1]->row_size, 0.0f);
}

TEST(ComponentFinding, PolygonTypesAndExistingBlobs) {
  struct Case {
    int type;
    bool scanned;
  } cases[] = {{-1, true}, {1, true}, {5, true}, {0, false}, {6, false}};
  for (const Case& c : cases) {
    TextordFixture f;
    f.instance.size_statistics = false;  // the kept speck would halve the mean height
    auto art = GlyphPage(3, 1);
    auto image = MakeArtImage(&f.instance, art);
    f.instance.page_image = image.get();
    TEXT_BLOCK_LIST blocks;
    TEXT_BLOCK* block = AddBlock(&blocks, 0, 0, int(art[0].size()), int(art.size()), c.type);
    C_BLOB* kept = nullptr;
    ASSERT_EQ(1, C_BLOB::from_box(BOX16(1, 1, 2, 2), &kept, 1, 1));
    block->blobs.append_element(kept);
    TO_TEXT_BLOCK_LIST side, working;
    BOX16 page_box;
    ASSERT_EQ(1, find_components(&f.instance, &blocks, &side, &working, &page_box));
    // The page box covers scanned blocks only; with the sole block skipped it stays null.
    EXPECT_EQ(!c.scanned, page_box.null_box()) << c.type;
    ASSERT_EQ(1, working.length());
    // Three glyphs plus the kept blob make 4 when scanned; otherwise the kept blob alone is passed
    // on.
    EXPECT_EQ(c.scanned ? 4 : 1, TotalBoxes(working.first_block())) << c.type;
  }
}

TEST(ComponentFinding, OversizedPageAndRejectedPage) {
  TextordFixture f;
  // One column more than int16_t, the type of box coordinates, can hold. The call still returns 1
  // but leaves the page box null and makes no working block.
  auto wide = MakeBilevelImage(&f.instance, 32768, 1, std::vector<uint8_t>(32768));
  f.instance.page_image = wide.get();
  PROGRESS_RECORD progress;
  f.instance.progress_record = &progress;
  TEXT_BLOCK_LIST blocks;
  AddBlock(&blocks, 0, 0, 100, 1);
  TO_TEXT_BLOCK_LIST side, working;
  BOX16 page_box;
  ASSERT_EQ(1, find_components(&f.instance, &blocks, &side, &working, &page_box));
  EXPECT_TRUE(page_box.null_box());
  EXPECT_TRUE(working.is_empty());
  EXPECT_EQ(0, progress.alive);

  auto art = GlyphPage(2, 1);
  auto page = MakeArtImage(&f.instance, art);
  f.instance.page_image = page.get();
  f.instance.page_rejected = 1;
  TEXT_BLOCK_LIST blocks2;
  AddBlock(&blocks2, 0, 0, int(art[0].size()), int(art.size()));
  ASSERT_EQ(1, find_components(&f.instance, &blocks2, &side, &working, &page_box));
  EXPECT_TRUE(working.is_empty());
  EXPECT_EQ(2, blocks2.first_block()->blobs.length());  // extracted, left in the block
}

// If the polarity were ignored, the page would have three ink components: the surround and the two
// filled holes. Two boxes show that the glyphs were read as ink, and the image's flag must still
// be 0 afterwards.
TEST(ComponentFinding, InvertedPolarityIsInvertedFirst) {
  TextordFixture f;
  auto art = GlyphPage(2, 1);
  for (auto& row : art)
    for (char& ch : row) ch = ch == '#' ? '.' : '#';
  auto image = MakeArtImage(&f.instance, art);
  image->normal_polarity = 0;
  f.instance.page_image = image.get();
  TEXT_BLOCK_LIST blocks;
  AddBlock(&blocks, 0, 0, int(art[0].size()), int(art.size()));
  TO_TEXT_BLOCK_LIST side, working;
  BOX16 page_box;
  ASSERT_EQ(1, find_components(&f.instance, &blocks, &side, &working, &page_box));
  EXPECT_EQ(2, TotalBoxes(working.first_block()));
  EXPECT_EQ(0, image->normal_polarity);
}

TEST(ComponentFinding, PolygonBlockClipsItsLines) {
  TextordFixture f;
  auto art = BlankArt(40, 40);
  FillArt(&art, 0, 0, 40, 40);  // all ink; the triangle cuts it
  auto image = MakeArtImage(&f.instance, art);
  TEXT_BLOCK_LIST blocks;
  TEXT_BLOCK* block = AddBlock(&blocks, 0, 0, 40, 40);
  ICOORDELT_LIST points;
  points.append_point(ICOORD(0, 0));
  points.append_point(ICOORD(40, 0));
  points.append_point(ICOORD(0, 40));
  block->outline.polygon = new POLYGON_BLOCK(&points, 1);
  block->outline.polygon->compute_bb();
  ASSERT_EQ(1, extract_edges(&f.instance, image.get(), block));
  ASSERT_EQ(1, block->blobs.length());
  C_BLOB* blob = block->blobs.first_blob();
  EXPECT_EQ(0, blob->bounding_box().left);
  EXPECT_EQ(0, blob->bounding_box().bottom);
  // 40 * 40 / 2 = 800. The sloping edge is cut in whole pixels, so its 40 steps can give 780 (0 +
  // ... + 39) or 820 (1 + ... + 40), which the tolerance admits.
  EXPECT_NEAR(800, blob->area(), 40);  // half the square
}

TEST(ComponentFinding, OutlineCacheModes) {
  TextordFixture f;
  auto art = GlyphPage(3, 1);
  auto image = MakeArtImage(&f.instance, art);
  // Extracts into a new block, so blobs of an earlier run are not counted; the cache lives in the
  // instance and carries over.
  auto run = [&](int mode, int* blobs) {
    f.instance.outline_cache_mode = mode;
    TEXT_BLOCK_LIST blocks;
    TEXT_BLOCK* block = AddBlock(&blocks, 0, 0, int(art[0].size()), int(art.size()));
    int status = extract_edges(&f.instance, image.get(), block);
    *blobs = block->blobs.length();
    return status;
  };
  int blobs = 0;
  ASSERT_EQ(1, run(1, &blobs));  // no cache: scans, mode becomes 2
  EXPECT_EQ(2, f.instance.outline_cache_mode);
  EXPECT_EQ(3, blobs);
  EXPECT_EQ(nullptr, f.instance.outline_cache);
  ASSERT_EQ(1, run(0, &blobs));  // scans and keeps a copy
  ASSERT_NE(nullptr, f.instance.outline_cache);
  // Three glyphs with an outer outline and a hole each.
  EXPECT_EQ(6, f.instance.outline_cache->length());
  // Reuse: the image is blank now, yet the cached outlines come back; the
  // consistency pass drops those whose ink is gone.
  auto blank = MakeArtImage(&f.instance, BlankArt(int(art[0].size()), int(art.size())));
  f.instance.page_image = blank.get();
  f.instance.outline_cache_mode = 1;
  TEXT_BLOCK_LIST blocks;
  TEXT_BLOCK* block = AddBlock(&blocks, 0, 0, int(art[0].size()), int(art.size()));
  ASSERT_EQ(1, extract_edges(&f.instance, blank.get(), block));
  // Reading the cache in mode 1 uses it up, so it has to be filled again below before the second
  // reuse.
  EXPECT_EQ(nullptr, f.instance.outline_cache);
  EXPECT_EQ(0, block->blobs.length());
  // Now page_image has the ink while the image passed to the last call is blank. Three blobs come
  // back, against none above, so it is page_image that the cached outlines are checked against.
  f.instance.page_image = image.get();
  f.instance.outline_cache_mode = 0;
  ASSERT_EQ(1, run(0, &blobs));
  f.instance.outline_cache_mode = 1;
  TEXT_BLOCK_LIST blocks2;
  TEXT_BLOCK* block2 = AddBlock(&blocks2, 0, 0, int(art[0].size()), int(art.size()));
  ASSERT_EQ(1, extract_edges(&f.instance, blank.get(), block2));  // cache, not the blank image
  EXPECT_EQ(3, block2->blobs.length());
}

// Other languages or modules read the rows mirrored inside the block's
// rectangle (top-down page rows).
TEST(ComponentFinding, RowMappingForOtherLanguages) {
  TextordFixture f;
  f.instance.language_code = 3;
  auto art = BlankArt(20, 30);
  // Page rows 2 to 6 become heights 7 down to 3, so the box runs from 3 to 8. Counted from the
  // bottom, the block would cover page rows 20 to 29, which are blank, so finding a blob at all
  // already shows the mirrored reading.
  FillArt(&art, 2, 2, 5, 5);  // near the top of the page
  auto image = MakeArtImage(&f.instance, art);
  TEXT_BLOCK_LIST blocks;
  TEXT_BLOCK* block = AddBlock(&blocks, 0, 0, 20, 10);  // the top ten page rows, top-down
  ASSERT_EQ(1, extract_edges(&f.instance, image.get(), block));
  ASSERT_EQ(1, block->blobs.length());
  // Height y stands for page row 0 + 10 - 1 - y counted from the top.
  EXPECT_EQ(BOX16(2, 3, 7, 8), block->blobs.first_blob()->bounding_box());
}
