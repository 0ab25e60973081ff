// Set-aside blobs between the instance and a zone's blocks in progress, the
// zone's size decision, and component finding that keeps only the blobs on
// given boxes.
#include <gtest/gtest.h>

#include <vector>

#include "layout_builders.h"
#include "ocr_page_image.h"
#include "textord/blob_box_export.h"
#include "textord/component_finding.h"
#include "textord/set_aside_blobs.h"
#include "textord_fixture.h"

namespace {

// Makes a text block and the block in progress that wraps it. The list gets only the wrapper; the
// text block stays reachable through source_block and has to be destroyed separately.
TO_TEXT_BLOCK* Block(TO_TEXT_BLOCK_LIST* list, int l, int b, int r, int t) {
  auto* text = new TEXT_BLOCK;
  EXPECT_EQ(text->init("", 1, 0, 0, int16_t(l), int16_t(b), int16_t(r), int16_t(t)), 1);
  auto* block = new TO_TEXT_BLOCK(text);
  list->append_element(block);
  return block;
}

struct Zone {
  TextordFixture f;
  TO_TEXT_BLOCK_LIST blocks;
  std::vector<TEXT_BLOCK*> texts;
  TO_TEXT_BLOCK* Add(int l, int b, int r, int t) {
    TO_TEXT_BLOCK* block = Block(&blocks, l, b, r, t);
    // Kept here because the wrapper, and with it source_block, is gone once the list is cleared.
    texts.push_back(block->source_block);
    return block;
  }
  ~Zone() {
    // The wrappers point at the text blocks, so they go first; the other order would leave them
    // with dangling pointers while they are destroyed.
    blocks.clear();
    for (TEXT_BLOCK* t : texts) TEXT_BLOCK::destroyer(t);
  }
};

TEST(SetAsideBlobs, CountingOutlines) {
  Zone z;
  C_BLOB* holed = RectBlob(0, 0, 30, 30);
  auto* outer = static_cast<CHAIN_OUTLINE*>(holed->outlines.first());
  outer->children.append_element(MakeRect(5, 5, 10, 10, true));
  outer->children.append_element(MakeRect(15, 15, 20, 20, true));
  // The outer outline and its two children make 3.
  EXPECT_EQ(count_outlines(holed->outlines), 3);
  C_BLOB* small = RectBlob(0, 0, 30, 30);
  static_cast<CHAIN_OUTLINE*>(small->outlines.first())->children.append_element(MakeRect(5, 5, 10, 10, true));
  z.f.instance.small_blobs.append_element(small);  // one, whatever it holds
  z.f.instance.rejected_blobs.append_element(holed);
  TO_TEXT_BLOCK* b = z.Add(0, 0, 100, 100);
  b->blob_list.append_element(RectBox(1, 1, 5, 5));
  b->large_list.append_element(RectBox(1, 1, 5, 5));  // not counted
  recount_outlines(&z.f.instance, &z.blocks);
  // The small blob counts 1 despite its hole, the box in blob_list 1, and the rejected blob all 3
  // of its outlines, which makes 5.
  EXPECT_EQ(z.f.instance.loop_count, 1 + 1 + 3);
}

TEST(SetAsideBlobs, DistributeByCentreAndGatherBack) {
  Zone z;
  TO_TEXT_BLOCK* a = z.Add(0, 0, 100, 100);
  TO_TEXT_BLOCK* b = z.Add(50, 0, 200, 100);
  sdk_instance& in = z.f.instance;
  // x 100 also lies inside b, so this checks both that an edge counts as inside and that the
  // earlier block wins.
  in.small_blobs.append_element(RectBlob(90, 10, 110, 20));    // centre x 100: on a's edge
  in.rejected_blobs.append_element(RectBlob(60, 10, 80, 20));  // in both: the first
  in.line_blobs.append_element(RectBlob(150, 10, 190, 20));    // only b
  // Its centre, x 310, is past b's right edge at 200, so it stays in the instance's own list.
  in.line_blobs.append_element(RectBlob(300, 10, 320, 20));    // nowhere
  in.set_aside_blob_boxes.append_element(RectBox(120, 50, 130, 60));
  distribute_set_aside_blobs(&in, &z.blocks);
  // Slot 0 takes the small blobs, slot 1 the rejected ones and slot 2 the line blobs.
  EXPECT_EQ(a->outline_blob_lists[0].length(), 1);
  EXPECT_EQ(a->outline_blob_lists[1].length(), 1);
  EXPECT_EQ(b->outline_blob_lists[2].length(), 1);
  EXPECT_EQ(b->set_aside_blob_boxes.length(), 1);
  EXPECT_EQ(in.line_blobs.length(), 1);
  EXPECT_TRUE(in.small_blobs.is_empty());
  gather_set_aside_blobs(&in, &z.blocks);
  EXPECT_EQ(in.small_blobs.length(), 1);
  EXPECT_EQ(in.rejected_blobs.length(), 1);
  // One comes back from b and the other never left the instance.
  EXPECT_EQ(in.line_blobs.length(), 2);
  EXPECT_EQ(in.set_aside_blob_boxes.length(), 1);
  EXPECT_TRUE(b->outline_blob_lists[2].is_empty());
  EXPECT_TRUE(b->set_aside_blob_boxes.is_empty());
}

TEST(RescaleZoneBlobs, Table) {
  struct Case {
    const char* what;
    int height;
    int reach;  // right edge of the text block
    float scale;
    int blobs_left;
  } cases[] = {
      {"mean height 8 doubles", 8, 500, 2.0f, 3},
      {"mean height 6 doubles", 6, 500, 2.0f, 3},
      {"mean height 20 stays", 20, 500, 1.0f, 3},
      {"mean height 13 with the bar stays", 14, 500, 1.0f, 3},
      {"a block reaching x 16000 decides nothing", 8, 16000, -1.0f, 3},
  };
  for (const Case& c : cases) {
    Zone z;
    TO_TEXT_BLOCK* b = z.Add(0, 0, c.reach, 1000);
    // Together with the counted bar of height 10 below, height 8 gives a mean of (3 * 8 + 10) / 4
    // = 8.5, which doubles, and height 14 gives (3 * 14 + 10) / 4 = 13, which stays.
    for (int i = 0; i < 3; ++i) b->blob_list.append_element(RectBox(10 + 20 * i, 10, 20 + 20 * i, 10 + c.height));
    b->blob_list.append_element(RectBox(0, 100, 300, 110));  // 30 heights wide: a line
    b->blob_list.append_element(RectBox(0, 200, 299, 210));  // 29.9: counted
    const int before_lines = z.f.instance.line_blobs.length();
    // No decision yields -1, so it shows when the scale was left untouched, as for the block
    // reaching x 16000.
    z.f.instance.size_scale = -1.0f;
    ASSERT_EQ(rescale_zone_blobs(&z.f.instance, &z.blocks), 1) << c.what;
    // The line is moved out whatever the size decision, even when there is none.
    EXPECT_EQ(z.f.instance.line_blobs.length(), before_lines + 1) << c.what;
    EXPECT_EQ(b->blob_list.length(), 4) << c.what;
    EXPECT_EQ(z.f.instance.size_scale, c.scale) << c.what;
    if (c.scale == 2.0f) {
      // Both corners are doubled: with height 8 the box (10, 10, 20, 18) becomes (20, 20, 40, 36).
      EXPECT_TRUE(b->blob_list.first_box()->box == BOX16(20, 20, 40, int16_t(20 + 2 * c.height))) << c.what;
      EXPECT_EQ(z.f.instance.image_scale_x, 2.0f);
    }
  }
  // Nothing counted: normal size.
  Zone empty;
  empty.Add(0, 0, 100, 100);
  ASSERT_EQ(rescale_zone_blobs(&empty.f.instance, &empty.blocks), 1);
  EXPECT_EQ(empty.f.instance.size_scale, 1.0f);
}

struct InkPage {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST side, working;
  BOX16 page_box;
  // Two squares on a 200 x 100 page: rows 20..39 at x 20..39, rows 50..69 at
  // x 120..139 (rows from the top).
  InkPage() {
    f.instance.size_statistics = false;
    // One byte per pixel, row by row from the top, so a pixel sits at r * 200 + c.
    std::vector<uint8_t> ink(200 * 100, 0);
    for (int r = 20; r < 40; ++r)
      for (int c = 20; c < 40; ++c) ink[size_t(r * 200 + c)] = 1;
    for (int r = 50; r < 70; ++r)
      for (int c = 120; c < 140; ++c) ink[size_t(r * 200 + c)] = 1;
    image = MakeBilevelImage(&f.instance, 200, 100, ink);
    // The instance gets a bare pointer; the image member has to stay alive as long as the instance
    // is used.
    f.instance.page_image = image.get();
    auto* block = new TEXT_BLOCK;
    block->init("", 1, 0, 0, 0, 0, 200, 100);
    block->zone_box = BOX16(0, 0, 200, 100);
    blocks.append_element(block);
  }
  // Sums all five size classes, so a kept blob counts wherever its size has put it.
  int Blobs() {
    int n = 0;
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) {
      for (int i = 0; i < 5; ++i) n += b->size_class_lists(i)->length();
    });
    return n;
  }
};

// The keep boxes come from the page's blob-box export: the same rows.
BOX16 ExportedFirstSquare(int language) {
  InkPage p;
  p.f.instance.language_code = language;
  EXPECT_EQ(find_components(&p.f.instance, &p.blocks, &p.side, &p.working, &p.page_box), 1);
  BLOBNBOX_LIST out;
  EXPECT_EQ(export_page_blob_boxes(&p.f.instance, &p.working, &out), 1);
  BOX16 first;
  // The largest 16-bit value, so the first exported box replaces it. With an empty export it would
  // remain and fail the caller's comparison.
  first.left = 32767;
  for_each_element<BLOBNBOX>(out, [&](BLOBNBOX* b) {
    if (b->box.left < first.left) first = b->box;
  });
  return first;
}

TEST(FindComponentsInBoxes, KeepsBlobsOnTheExportedBoxes) {
  // English rows as the export counts them; other languages count from their
  // zone box, which here is the page: the same rows.
  const BOX16 a = ExportedFirstSquare(2);
  // Columns 20..39 become 20 to 40 and rows 20..39 become 19 to 39; bottom is the smaller row
  // number, so "above" in the cases below means below 19.
  ASSERT_TRUE(a == BOX16(20, 19, 40, 39));
  for (int language : {2, 0}) {
    SCOPED_TRACE(language);
    // Touching is enough to keep a blob: a box ending at row 19 keeps the first square and one
    // ending at 18 does not. None of these boxes reaches the second square.
    struct Case {
      const char* what;
      std::vector<BOX16> keep;
      // Separates a null list, which keeps both squares, from an empty one, which keeps none.
      bool no_list;
      int blobs;
    } cases[] = {
        {"no keep list", {}, true, 2},
        {"an empty keep list", {}, false, 0},
        {"the exported box", {a}, false, 1},
        {"rows above touching its first row", {BOX16(0, int16_t(a.bottom - 10), 199, a.bottom)}, false, 1},
        {"rows above one short of it", {BOX16(0, int16_t(a.bottom - 10), 199, int16_t(a.bottom - 1))}, false, 0},
        {"columns beside touching", {BOX16(0, 0, 20, 99)}, false, 1},
    };
    for (const Case& c : cases) {
      // A fresh page for each case, because the call fills the working list and Blobs() would
      // count earlier results too.
      InkPage p;
      p.f.instance.language_code = language;
      BLOBNBOX_LIST keep;
      for (const BOX16& b : c.keep) {
        auto* x = new BLOBNBOX;
        x->box = b;
        keep.append_element(x);
      }
      ASSERT_EQ(find_components_in_boxes(&p.f.instance, &p.blocks, &p.side, &p.working, &p.page_box,
                                         c.no_list ? nullptr : &keep),
                1)
          << c.what;
      EXPECT_EQ(p.Blobs(), c.blobs) << c.what;
    }
  }
}

}  // namespace
