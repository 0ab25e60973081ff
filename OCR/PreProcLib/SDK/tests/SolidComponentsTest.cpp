#include <gtest/gtest.h>

#include "textord/solid_components.h"
#include "textord_fixture.h"

namespace {

// A page scanned in analysis mode: rejected blobs are made by hand from the
// nested outlines of the art.
struct Page {
  TextordFixture f;
  std::unique_ptr<BITMAP_IMAGE> image;
  std::vector<std::string> art;
  BOX16 analysis;
  explicit Page(const std::vector<std::string>& a) : art(a) {
    image = MakeArtImage(&f.instance, art);
    f.instance.page_image = image.get();
    f.instance.size_statistics = false;  // keep the blobs at page scale
    analysis = BOX16(0, 0, int16_t(art[0].size()), int16_t(art.size()));
  }
  // Blobs of the art, each moved to rejected_blobs.
  void RejectAll() {
    ASSERT_EQ(1, f.Nest(art));
    while (!f.block_blobs.is_empty()) {
      SLINK_ITERATOR it(&f.block_blobs);
      f.instance.rejected_blobs.append_element(it.extract());
    }
  }
  char At(int x, int top_row) {
    uint8_t v = 1;
    image->get_pixel(x, int(art.size()) - 1 - top_row, &v);
    return v ? '.' : '#';
  }
  int Ink() {
    int n = 0;
    for (int r = 0; r < int(art.size()); ++r)
      for (int x = 0; x < int(art[0].size()); ++x) n += At(x, r) == '#';
    return n;
  }
};

}  // namespace

TEST(SolidComponents, SolidBoxIsClearedAndReported) {
  auto art = BlankArt(60, 40);
  FillArt(&art, 5, 5, 20, 12);    // solid: cleared
  FillArt(&art, 35, 5, 20, 20);   // a frame: mostly white inside, stays
  FillArt(&art, 37, 7, 16, 16, '.');
  FillArt(&art, 5, 30, 3, 3);     // below the minimum size
  Page p(art);
  p.RejectAll();
  ASSERT_EQ(3, p.f.instance.rejected_blobs.length());
  GenericVector<ENGINE_RECT> rects;
  ASSERT_EQ(1, collect_solid_components(&p.f.instance, p.analysis, 10, &rects));
  ASSERT_EQ(1, rects.size());
  EXPECT_EQ(5, rects[0].left);
  EXPECT_EQ(25, rects[0].right);
  EXPECT_EQ(5, rects[0].top);  // rows counted down from the analysis box's top
  EXPECT_EQ(17, rects[0].bottom);
  EXPECT_EQ('.', p.At(10, 10));
  EXPECT_EQ('#', p.At(35, 10));
  EXPECT_EQ('#', p.At(6, 31));
  EXPECT_EQ(20 * 20 - 16 * 16 + 9, p.Ink());
}

TEST(SolidComponents, OnlyTheOuterOfNestedBoxesIsExamined) {
  auto art = BlankArt(60, 60);
  FillArt(&art, 5, 5, 50, 50);
  FillArt(&art, 7, 7, 46, 46, '.');  // a thin frame: its box is mostly white
  FillArt(&art, 20, 20, 20, 20);     // solid, inside the frame's box
  FillArt(&art, 25, 25, 4, 4, '.');
  Page p(art);
  CHAIN_OUTLINE_LIST outlines;
  ASSERT_EQ(1, p.f.Scan(art, &outlines));
  std::vector<CHAIN_OUTLINE*> all;
  while (!outlines.is_empty()) {
    SLINK_ITERATOR it(&outlines);
    all.push_back(static_cast<CHAIN_OUTLINE*>(it.extract()));
  }
  for (CHAIN_OUTLINE* o : all) {  // one blob per outline, so boxes nest
    CHAIN_OUTLINE_LIST one;
    one.append_element(o);
    p.f.instance.rejected_blobs.append_element(new C_BLOB(&one, 1, 1));
  }
  GenericVector<ENGINE_RECT> rects;
  ASSERT_EQ(1, collect_solid_components(&p.f.instance, p.analysis, 10, &rects));
  EXPECT_EQ(0, rects.size());  // the frame (outer) is not solid; the square inside it is not examined
  EXPECT_EQ('#', p.At(30, 30));
}

TEST(SolidComponents, SolidLongOutline) {
  auto art = BlankArt(40, 30);
  FillArt(&art, 2, 2, 30, 20);
  FillArt(&art, 10, 10, 4, 4, '.');
  Page p(art);
  p.f.engine.max_crack_loop_length = 50;  // the 100-step border is long
  CHAIN_OUTLINE_LIST outlines;
  ASSERT_EQ(1, p.f.Scan(art, &outlines));
  ASSERT_EQ(1, p.f.instance.long_outlines.length());
  GenericVector<ENGINE_RECT> rects;
  ASSERT_EQ(1, collect_solid_components(&p.f.instance, p.analysis, 10, &rects));
  ASSERT_EQ(1, rects.size());
  // Only the long border is inverted: the hole (a separate outline) flips
  // with it, so it turns black.
  EXPECT_EQ(16, p.Ink());
}

TEST(SolidComponents, SmallBlobsAreErasedEvenOnTheRightEdge) {
  auto art = BlankArt(20, 10);
  art[4][3] = '#';
  art[7][19] = '#';  // on the right edge
  art[0][0] = '#';
  Page p(art);
  CHAIN_OUTLINE_LIST outlines;
  ASSERT_EQ(1, p.f.Scan(art, &outlines));
  ASSERT_EQ(3, p.f.instance.small_blobs.length());
  ASSERT_EQ(1, erase_small_blobs(&p.f.instance, p.analysis));
  EXPECT_EQ(0, p.Ink());
}
