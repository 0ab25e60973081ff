/*
 * Tests how layout regions are judged to be pictures, merged and emptied. A table checks the
 * texture test on its own, and a small page object then builds regions from boxes and runs the
 * detection over them. When regions join, one takes over the picture, the others point to it as
 * absorbed, and their blobs move to a shared discard list while their blocks become null. If the
 * group is rejected, blocks and blobs stay where they were.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "layout/block_services.h"
#include "layout/picture_regions.h"
#include "layout_builders.h"

namespace unit_PictureRegionsTest {

namespace {

TEST(PictureRegions, TextureTestTable) {
  // The five edge shares add up to 1 in each case. The second and third cases have the same
  // density and the same diagonal total of 0.30, and differ in how it is split: 0.25 against 0.05
  // is refused, 0.15 on both sides is accepted.
  struct Case {
    const char* name;
    int blobs;  // over a 1000 x 1000 blob box: 300 makes the density 0.0003
    double f, dn, dp, vn, vp;
    bool text;
  } cases[] = {
      {"dense with flat edges", 1000, 0.2, 0.1, 0.1, 0.3, 0.3, true},
      {"sparse, strong falling diagonals", 100, 0.26, 0.25, 0.05, 0.2, 0.24, false},
      {"sparse, mild diagonals", 100, 0.26, 0.15, 0.15, 0.2, 0.24, true},
      {"at the density limit", 300, 0.2, 0.3, 0.3, 0.1, 0.1, false},
      {"steep both ways", 100, 0.1, 0.05, 0.05, 0.4, 0.4, true},
      {"rising steep band", 100, 0.2, 0.15, 0.15, 0.1, 0.4, true},
  };
  for (const Case& c : cases) {
    LAYOUT_REGION r{};
    r.blob_box = BOX16(0, 0, 1000, 1000);
    r.list_blob_count = c.blobs;
    r.edge_share_flat = c.f;
    r.edge_share_diag_neg = c.dn;
    r.edge_share_diag_pos = c.dp;
    r.edge_share_steep_neg = c.vn;
    r.edge_share_steep_pos = c.vp;
    EXPECT_EQ(region_edges_look_like_text(&r), c.text) << c.name;
  }
}

struct Page {
  sdk_engine engine;
  sdk_instance instance;
  // Tests hold pointers to earlier regions while adding more. A deque keeps them valid on
  // push_back, where a vector could move its elements.
  std::deque<LAYOUT_REGION> regions;
  LAYOUT_NODE node{};
  BLOBNBOX_LIST discard;

  Page() {
    instance.init(&engine);
    instance.recognition_module_type = 2;
  }
  // After a run a blob is either still in its region's block or on the discard list, so both have
  // to be released.
  ~Page() {
    for (LAYOUT_REGION& r : regions) destroy_region_block(r.block);
    FreeBlobs(&discard);
  }
  LAYOUT_REGION* Region(const std::vector<BOX16>& blobs, bool picture = false) {
    LAYOUT_REGION r{};
    r.block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
    for (const BOX16& b : blobs) {
      BLOBNBOX* box = RectBox(b.left, b.bottom, b.right, b.top);
      // The region's box grows with each blob, and a test that needs a different box changes it
      // after this call.
      r.box += box->box;
      r.block->blob_list.append_element(box);
    }
    r.picture = picture;
    r.first_node = &node;
    r.stroke_width = 2;
    regions.push_back(r);
    return &regions.back();
  }
  // Regions are passed as pointers in the order they were added, so the detection changes the very
  // objects the tests look at.
  int Run() {
    std::vector<LAYOUT_REGION*> p;
    for (LAYOUT_REGION& r : regions) p.push_back(&r);
    return detect_picture_regions(&instance, p.data(), int32_t(p.size()), &discard);
  }
};

std::vector<BOX16> Letters(int count, int x, int y, int per_row = 30) {
  std::vector<BOX16> v;
  for (int i = 0; i < count; ++i) {
    // Letters are 8 by 12 at a pitch of 12 by 20. Thirty of them in one row reach from x to x +
    // 356, and 60 take two rows that are 32 high together.
    const int cx = x + (i % per_row) * 12, cy = y + (i / per_row) * 20;
    v.push_back(BOX16(int16_t(cx), int16_t(cy), int16_t(cx + 8), int16_t(cy + 12)));
  }
  return v;
}

TEST(PictureRegions, TouchingPicturesBecomeOne) {
  Page page;
  LAYOUT_REGION* first = page.Region({BOX16(0, 0, 100, 100)}, true);
  LAYOUT_REGION* second = page.Region({BOX16(250, 0, 350, 100)}, true);  // within the grown box
  ASSERT_EQ(page.Run(), 1);
  EXPECT_EQ(first->block, nullptr);
  EXPECT_TRUE(first->picture && first->picture_done && !first->absorbed);
  EXPECT_EQ(first->box, first->blob_box);
  EXPECT_EQ(first->box.bounding_union(second->blob_box), first->box);  // the union blob box
  EXPECT_GE(first->box.right, 349);
  EXPECT_TRUE(second->absorbed);
  EXPECT_EQ(second->merged_into, first);
  EXPECT_EQ(second->block, nullptr);
  // Each region brought one blob, and both blobs end up on the discard list.
  EXPECT_EQ(page.discard.length(), 2);
}

TEST(PictureRegions, CaptionIsAbsorbedButATextColumnRejectsTheGroup) {
  for (bool with_column : {false, true}) {
    Page page;
    LAYOUT_REGION* picture = page.Region({BOX16(0, 0, 300, 300)}, true);
    // The letters stand from 290 to 302 and so overlap the picture, which ends at 300.
    LAYOUT_REGION* caption = page.Region(Letters(30, 0, 290));
    LAYOUT_REGION* column = with_column ? page.Region(Letters(60, 0, 310, 20)) : nullptr;
    // The column's letters start at 310, clear of the caption. Lowering the box to 295 makes it
    // overlap the caption, which pulls a real text column into the group.
    if (column) column->box.bottom = 295;  // its box reaches into the caption's
    ASSERT_EQ(page.Run(), 1);
    if (!with_column) {
      EXPECT_TRUE(picture->picture_done);
      EXPECT_EQ(picture->block, nullptr);
      EXPECT_TRUE(caption->absorbed);
      EXPECT_EQ(caption->merged_into, picture);
      // One picture blob and 30 caption letters make 31.
      EXPECT_EQ(page.discard.length(), 31);
    } else {
      // Rejecting the group undoes everything: the picture loses its mark, the caption shows no
      // trace of having been touched, and nothing is discarded.
      EXPECT_FALSE(picture->picture);
      EXPECT_NE(picture->block, nullptr);
      EXPECT_FALSE(caption->picture || caption->absorbed || caption->touched);
      EXPECT_FALSE(column->picture || column->absorbed);
      EXPECT_NE(column->block, nullptr);
      EXPECT_TRUE(page.discard.is_empty());
    }
  }
}

TEST(PictureRegions, ModuleTypeOneTurnsOverlappingTextIntoOnePicture) {
  Page page;
  page.instance.recognition_module_type = 1;
  // The regions are 32 high and start at 0, 30 and 60, so the first overlaps the second and the
  // second the third, but the first and third do not meet. They must be joined through the middle
  // one. None of them is marked as a picture beforehand.
  LAYOUT_REGION* a = page.Region(Letters(60, 0, 0));
  LAYOUT_REGION* b = page.Region(Letters(60, 100, 30));
  LAYOUT_REGION* c = page.Region(Letters(60, 200, 60));
  ASSERT_EQ(page.Run(), 1);
  int pictures = 0, text = 0;
  for (LAYOUT_REGION* r : {a, b, c}) {
    text += r->block != nullptr;
    pictures += r->picture && !r->absorbed;
  }
  EXPECT_EQ(text, 0);
  EXPECT_EQ(pictures, 1);
  EXPECT_EQ(page.discard.length(), 180);
  EXPECT_TRUE(a->picture);
  EXPECT_EQ(a->box, a->blob_box);
}

}  // namespace

}  // namespace unit_PictureRegionsTest
