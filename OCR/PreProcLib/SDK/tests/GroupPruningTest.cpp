/*
 * Checks how prune_joined_groups thins out the groups of pieces in a text row. A group is a head
 * box followed by boxes with the joined flag set, and the head's box is widened to cover the whole
 * group before the call. Each test builds one row in a Block, prunes it and compares the boxes
 * left in the row, by pointer and in order. Outline blobs of marks discarded from a group are
 * looked for on the instance's small_blobs list with discard_mark set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Engine/sdk_instance.h"
#include "outline_builders.h"
#include "row_builders.h"
#include "textord/group_pruning.h"

namespace unit_GroupPruningTest {

namespace {

struct Rect {
  int l, b, r, t;
};

// One row; its blob boxes own outline blobs, freed here.
struct Block {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  TO_ROW* row = new TO_ROW;
  Block() {
    instance.init(&engine);
    block.row_list.append_element(row);
    block.row_size = 20;
  }
  ~Block() {
    // The destructor body runs before the members are destroyed, so the row can still be walked.
    // The pointer is cleared after the blob is destroyed, so that no box is left pointing at freed
    // memory.
    for_each_blob(row->blob_list, [](BLOBNBOX* b) {
      C_BLOB::destroyer(b->outline_blob);
      b->outline_blob = nullptr;
    });
  }
  // The box covers just this piece's rectangle. For a group the caller adds the head first, then
  // the joined pieces, and sets head->box to the union itself.
  BLOBNBOX* Add(Rect r, bool joined = false) {
    CHAIN_OUTLINE_LIST list;
    list.append_element(MakeRect(r.l, r.b, r.r, r.t));
    auto* b = new BLOBNBOX(new C_BLOB(&list, 1.0f, 1.0f));
    b->joined = joined ? 1 : 0;
    row->blob_list.append_element(b);
    return b;
  }
  int Prune() { return prune_joined_groups(&instance, &block, false, FLOAT_POINT{1, 0}); }
  std::vector<BLOBNBOX*> Row() const { return Boxes(row->blob_list); }
};

}  // namespace

TEST(GroupPruning, TallPiecesOnlyStayGrouped) {
  Block k;
  BLOBNBOX* head = k.Add({0, 0, 10, 20});
  BLOBNBOX* piece = k.Add({2, 15, 8, 30}, true);
  head->box = BOX16(0, 0, 10, 30);
  ASSERT_EQ(1, k.Prune());
  EXPECT_EQ((std::vector<BLOBNBOX*>{head, piece}), k.Row());
  EXPECT_TRUE(piece->joined);
  EXPECT_TRUE(head->box == BOX16(0, 0, 10, 30));
}

// The pieces are 11 x 11 and 10 x 10 with a gap of 9 between them, nearly equal in size, so
// neither is taken for a speck.
TEST(GroupPruning, SimilarStackedPairStaysGrouped) {
  Block k;
  BLOBNBOX* head = k.Add({0, 0, 11, 11});
  BLOBNBOX* piece = k.Add({0, 20, 10, 30}, true);
  head->box = BOX16(0, 0, 11, 30);
  ASSERT_EQ(1, k.Prune());
  EXPECT_EQ((std::vector<BLOBNBOX*>{head, piece}), k.Row());
  EXPECT_TRUE(piece->joined);
  EXPECT_TRUE(k.instance.small_blobs.is_empty());
}

// The 5 x 5 speck is 20 above the body's top in the first case and 8 above it in the second; the
// body is 20 high.
TEST(GroupPruning, SpeckFarAboveTheBodyIsDiscarded) {
  struct Case {
    int speck_bottom;
    bool discarded;
  } cases[] = {{40, true}, {28, false}};
  for (const Case& c : cases) {
    Block k;
    BLOBNBOX* head = k.Add({0, 0, 10, 20});
    BLOBNBOX* speck = k.Add({2, c.speck_bottom, 7, c.speck_bottom + 5}, true);
    head->box = BOX16(0, 0, 10, int16_t(c.speck_bottom + 5));
    BLOBNBOX* other = k.Add({30, 0, 40, 15});
    // Fetched before pruning, because a discarded speck's box is no longer in the row afterwards.
    C_BLOB* speck_blob = speck->outline_blob;
    ASSERT_EQ(1, k.Prune()) << c.speck_bottom;
    if (c.discarded) {
      EXPECT_EQ((std::vector<BLOBNBOX*>{head, other}), k.Row());
      // With the speck gone the head's box shrinks from a top of 45 back to the body's own 20.
      EXPECT_TRUE(head->box == BOX16(0, 0, 10, 20));
      EXPECT_FALSE(head->joined);
      ASSERT_EQ(speck_blob, k.instance.small_blobs.first());
      EXPECT_EQ(1, speck_blob->discard_mark);
    } else {
      EXPECT_EQ((std::vector<BLOBNBOX*>{head, speck, other}), k.Row());
      EXPECT_TRUE(speck->joined);
      EXPECT_TRUE(k.instance.small_blobs.is_empty());
    }
  }
}

// In mode 1 the 8 x 3 speck above the letters and the box 5 wide and 28 high both leave the row,
// although neither belongs to a group. They are not put on small_blobs, unlike marks pruned from a
// group.
TEST(GroupPruning, MagneticInkBandAndNarrowChecks) {
  for (int mode : {1, 0}) {
    Block k;
    k.instance.recognition_mode = mode;
    BLOBNBOX* a = k.Add({0, 10, 10, 38});
    BLOBNBOX* b = k.Add({20, 10, 30, 38});
    BLOBNBOX* speck = k.Add({40, 45, 48, 48});
    BLOBNBOX* narrow = k.Add({60, 10, 65, 38});
    ASSERT_EQ(1, k.Prune());
    if (mode == 1)
      EXPECT_EQ((std::vector<BLOBNBOX*>{a, b}), k.Row());
    else
      EXPECT_EQ((std::vector<BLOBNBOX*>{a, b, speck, narrow}), k.Row());
    EXPECT_TRUE(k.instance.small_blobs.is_empty());
  }
}

TEST(GroupPruning, GroupsOf128PiecesArePassedOver) {
  for (int pieces : {128, 127}) {
    Block k;
    BLOBNBOX* head = k.Add({0, 0, 10, 20});
    // Counting starts at 1 because the head is one of the pieces. The 1 x 1 marks lie 25 above the
    // head: with 127 pieces they all go and the head remains, with 128 the group is left as it
    // was.
    for (int i = 1; i < pieces; ++i) {
      BLOBNBOX* p = MakeBox(i % 10, 45, i % 10 + 1, 46);
      p->joined = 1;
      k.row->blob_list.append_element(p);
    }
    head->box = BOX16(0, 0, 10, 46);
    ASSERT_EQ(1, k.Prune());
    EXPECT_EQ(pieces == 128 ? 128 : 1, k.row->blob_list.length()) << pieces;
  }
}

// A null instance or block gives a negative code; a row without blobs is not an error and gives 1.
TEST(GroupPruning, Arguments) {
  Block k;
  EXPECT_LT(prune_joined_groups(nullptr, &k.block, false, FLOAT_POINT{1, 0}), 0);
  EXPECT_LT(prune_joined_groups(&k.instance, nullptr, false, FLOAT_POINT{1, 0}), 0);
  EXPECT_EQ(1, k.Prune());
}

TEST(GroupPruning, MarkOverABodyOfNoWidthIsDiscardedWithoutDividingByIt) {
  // The only other piece is a box of no width, so the i-dot test of a
  // two-piece group has no aspect to measure and the mark leaves.
  Block k;
  BLOBNBOX* mark = k.Add({2, 90, 8, 94});
  BLOBNBOX* body = MakeBox(5, 30, 5, 50);
  body->joined = 1;
  k.row->blob_list.append_element(body);
  mark->box = BOX16(0, 0, 10, 94);
  C_BLOB* mark_blob = mark->outline_blob;
  std::vector<BLOBNBOX*> singles;
  for (int i = 0; i < 3; ++i) singles.push_back(k.Add({30 + 20 * i, 0, 40 + 20 * i, 10}));
  ASSERT_EQ(1, k.Prune());
  // The body leaves the row together with the mark, so just the three single boxes remain.
  EXPECT_EQ(singles, k.Row());
  ASSERT_EQ(mark_blob, k.instance.small_blobs.first());
  EXPECT_EQ(1, mark_blob->discard_mark);
}

TEST(GroupPruning, PunctuationDotsStayAndSpecksGo) {
  // Pieces as a 46-pixel face draws them (y up, the row's line at 0), in a
  // row of letters 22 high; the first piece heads the group.
  struct Case {
    const char* what;
    Rect first, second;
    // dot_first tells which piece is the dot or speck, and so whose outline blob must turn up on
    // small_blobs when kept is false. A sixth of the 22-high row is 3.67: the light face's dot is
    // 4 high and stays, the speck of 3 goes.
    bool dot_first, kept;
  } cases[] = {
      {"semicolon", {1, 15, 5, 20}, {0, -6, 6, 4}, true, true},
      {"semicolon of a light face, its dot a sixth of the row", {1, 14, 5, 18}, {0, -6, 6, 4}, true, true},
      {"speck of three pixels above a comma", {2, 15, 5, 18}, {0, -6, 6, 4}, true, false},
      {"exclamation mark", {0, 0, 5, 5}, {0, 10, 5, 31}, true, true},
      {"question mark", {0, 11, 16, 31}, {5, 0, 10, 5}, false, true},
      {"speck too small above a comma", {2, 17, 4, 19}, {0, -6, 6, 4}, true, false},
      {"speck under a wide letter", {0, 0, 31, 22}, {12, -12, 17, -7}, false, false},
      {"dot too far under a stroke", {0, -15, 5, -10}, {0, 10, 5, 31}, true, false},
      {"speck under a letter on the baseline", {0, 0, 5, 22}, {0, -12, 5, -7}, false, false},
      {"speck over a blot standing on the baseline", {2, 22, 6, 26}, {0, 0, 6, 10}, true, false},
  };
  for (const Case& c : cases) {
    Block k;
    BLOBNBOX* head = k.Add(c.first);
    BLOBNBOX* piece = k.Add(c.second, true);
    // The head has to cover both pieces, whichever of them lies higher or wider.
    head->box = BOX16(int16_t(std::min(c.first.l, c.second.l)), int16_t(std::min(c.first.b, c.second.b)),
                      int16_t(std::max(c.first.r, c.second.r)), int16_t(std::max(c.first.t, c.second.t)));
    // Four letters 22 high give the row its usual height, against which the pieces are judged.
    for (int i = 0; i < 4; ++i) k.Add({40 + 20 * i, 0, 52 + 20 * i, 22});
    C_BLOB* dot_blob = c.dot_first ? head->outline_blob : piece->outline_blob;
    ASSERT_EQ(1, k.Prune()) << c.what;
    if (c.kept) {
      EXPECT_TRUE(k.instance.small_blobs.is_empty()) << c.what;
      // Two pieces and four letters.
      EXPECT_EQ(6u, k.Row().size()) << c.what;
    } else {
      ASSERT_EQ(dot_blob, k.instance.small_blobs.first()) << c.what;
      EXPECT_EQ(1, dot_blob->discard_mark) << c.what;
    }
  }
}

}  // namespace unit_GroupPruningTest
