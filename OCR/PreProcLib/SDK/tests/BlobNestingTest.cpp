#include <gtest/gtest.h>

#include "textord_fixture.h"

TEST(BlobNesting, LetterWithTwoHolesIsOneBlob) {
  TextordFixture f;
  ASSERT_EQ(1, f.Nest({".........", ".#######.", ".#..#..#.", ".#..#..#.", ".#######.", "........."}));
  auto blobs = f.Blobs(f.block_blobs);
  ASSERT_EQ(1u, blobs.size());
  EXPECT_EQ(3, TextordFixture::OutlineCount(blobs[0]));
  EXPECT_EQ(20, blobs[0]->area());
  EXPECT_TRUE(f.instance.rejected_blobs.is_empty());
}

// A frame is no parent of what its hole holds (grandchildren weigh ten
// times): the frame is rejected, its inner boundary takes up to 45
// characters, and beyond that every character is a blob of its own.
TEST(BlobNesting, FrameAroundManyCharacters) {
  struct Case {
    int characters;
    int block_blobs;
    int rejected;
    int outlines;  // of the first block blob
  } cases[] = {{4, 1, 0, 6}, {5, 1, 1, 6}, {44, 1, 1, 45}, {46, 46, 2, 1}};
  for (const Case& c : cases) {
    TextordFixture f;
    auto art = BlankArt(5 + 4 * 12, 4 + 4 * 4 + 2);
    FillArt(&art, 1, 1, int(art[0].size()) - 2, int(art.size()) - 2);
    FillArt(&art, 2, 2, int(art[0].size()) - 4, int(art.size()) - 4, '.');
    for (int i = 0; i < c.characters; ++i) FillArt(&art, 3 + 4 * (i % 12), 3 + 4 * (i / 12), 3, 3);
    ASSERT_EQ(1, f.Nest(art));
    EXPECT_EQ(c.block_blobs, f.block_blobs.length()) << c.characters;
    EXPECT_EQ(c.rejected, f.instance.rejected_blobs.length()) << c.characters;
    EXPECT_EQ(c.outlines, TextordFixture::OutlineCount(f.block_blobs.first_blob())) << c.characters;
  }
}

// With a higher child limit the hole takes every character, also past the
// number of inner outlines the tally keeps for the taking.
TEST(BlobNesting, HoleTakesManyCharactersUnderAHigherLimit) {
  for (int characters : {30, 63, 64, 65, 90}) {
    TextordFixture f;
    f.engine.max_child_count = 100;
    const int rows = (characters + 11) / 12;
    auto art = BlankArt(5 + 4 * 12, 4 + 4 * rows + 2);
    FillArt(&art, 1, 1, int(art[0].size()) - 2, int(art.size()) - 2);
    FillArt(&art, 2, 2, int(art[0].size()) - 4, int(art.size()) - 4, '.');
    for (int i = 0; i < characters; ++i) FillArt(&art, 3 + 4 * (i % 12), 3 + 4 * (i / 12), 3, 3);
    ASSERT_EQ(1, f.Nest(art));
    ASSERT_EQ(1, f.block_blobs.length()) << characters;
    EXPECT_EQ(1, f.instance.rejected_blobs.length()) << characters;
    EXPECT_EQ(characters + 1, TextordFixture::OutlineCount(f.block_blobs.first_blob())) << characters;
  }
}

TEST(BlobNesting, PoorlyFilledChildOfARectangle) {
  auto art = BlankArt(11, 11);
  FillArt(&art, 1, 1, 9, 9);
  FillArt(&art, 3, 3, 1, 5, '.');  // an L-shaped hole: 9 of its 25 box pixels
  FillArt(&art, 3, 7, 5, 1, '.');
  struct Case {
    bool cjk;
    bool cut_corner;
    int block_blobs;
    int rejected;
  } cases[] = {{false, false, 1, 1}, {true, false, 1, 0}, {false, true, 1, 0}};
  for (const Case& c : cases) {
    TextordFixture f;
    f.instance.cjk_mode = c.cjk;
    auto a = art;
    if (c.cut_corner) FillArt(&a, 6, 1, 4, 3, '.');  // no longer rectangle-like
    ASSERT_EQ(1, f.Nest(a));
    EXPECT_EQ(c.block_blobs, f.block_blobs.length());
    EXPECT_EQ(c.rejected, f.instance.rejected_blobs.length());
  }
}

TEST(BlobNesting, BorderRejectMode) {
  TextordFixture f;
  f.instance.border_reject_mode = 1;
  auto art = BlankArt(30, 30);
  FillArt(&art, 0, 10, 4, 4);     // on the left edge: rejected
  FillArt(&art, 12, 21, 4, 9);    // on the bottom only, taller than wide, far from the rest: kept
  FillArt(&art, 20, 12, 5, 5);    // inside: kept
  ASSERT_EQ(1, f.Nest(art));
  EXPECT_EQ(2, f.block_blobs.length());
  EXPECT_EQ(1, f.instance.rejected_blobs.length());
}

TEST(BlobNesting, ZonePolygonDropsBlobsOutside) {
  TextordFixture f;
  // A triangle over the lower-left half of a 20 x 20 block (y up).
  ZONE_VERTEX v[3] = {{0, 0, 20, 0}, {20, 0, -20, 20}, {0, 20, 0, -20}};
  ZONE_POLYGON zone;
  zone.vertex_count = 3;
  zone.left = 0;
  zone.bottom = 0;
  zone.right = 20;
  zone.top = 20;
  zone.vertices = v;
  f.instance.zone_polygon = &zone;
  auto art = BlankArt(20, 20);
  FillArt(&art, 2, 14, 4, 4);   // near the bottom-left corner: inside
  FillArt(&art, 14, 2, 4, 4);   // near the top-right corner: outside
  ASSERT_EQ(1, f.Nest(art));
  auto blobs = f.Blobs(f.block_blobs);
  ASSERT_EQ(1u, blobs.size());
  EXPECT_EQ(2, blobs[0]->bounding_box().left);
  EXPECT_TRUE(f.instance.rejected_blobs.is_empty());
}
