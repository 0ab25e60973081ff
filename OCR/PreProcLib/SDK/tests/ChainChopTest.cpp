/*
 * Cuts chain outlines at a vertical line, as at the edge of a table cell, and checks which side
 * the pieces and holes land on. A blob is consumed by the cut and its pieces are added to a left
 * and a right list. The right list doubles as input for the next cut, so successive edges must be
 * taken from left to right. The last test calls the cutter for a single outline directly.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/c_blob.h"
#include "ccstruct/list_elements.h"
#include "textord/chain_chop.h"
#include "outline_builders.h"

namespace {

// Lists top-level outlines only; holes have to be checked through children.
std::vector<BOX16> Boxes(const CHAIN_OUTLINE_LIST& list) {
  std::vector<BOX16> v;
  for_each_element<CHAIN_OUTLINE>(list, [&](CHAIN_OUTLINE* o) { v.push_back(o->box); });
  return v;
}

C_BLOB* Blob(std::vector<CHAIN_OUTLINE*> outlines) {
  CHAIN_OUTLINE_LIST list;
  for (CHAIN_OUTLINE* o : outlines) list.append_element(o);
  return new C_BLOB(&list, 1.0f, 1.0f);
}

TEST(ChainChop, ABoxIsCutAtTheCellEdge) {
  C_BLOB* blob = Blob({MakeRect(0, 0, 20, 10)});
  CHAIN_OUTLINE_LIST left, right;
  ASSERT_EQ(chop_chain_blob(&blob, 10, 0.5f, &left, &right), 1);
  // The caller's pointer is cleared, because the blob is used up by the cut.
  EXPECT_EQ(blob, nullptr);
  ASSERT_EQ(Boxes(left).size(), 1u);
  ASSERT_EQ(Boxes(right).size(), 1u);
  EXPECT_EQ(Boxes(left)[0], BOX16(0, 0, 10, 10));
  EXPECT_EQ(Boxes(right)[0], BOX16(10, 0, 20, 10));
  // The piece is closed along the line: 10 steps on each of its four sides make 40.
  EXPECT_EQ(left.first_outline()->stepcount, 40);
}

TEST(ChainChop, PendingRightPiecesAreCutAtTheNextEdge) {
  C_BLOB* blob = Blob({MakeRect(0, 0, 30, 10)});
  CHAIN_OUTLINE_LIST left, right;
  ASSERT_EQ(chop_chain_blob(&blob, 10, 0.5f, &left, &right), 1);
  // Without a blob, only the pending right piece at 10..30 is cut. The left list is added to, not
  // replaced, so it ends with both pieces.
  ASSERT_EQ(chop_chain_blob(nullptr, 20, 0.5f, &left, &right), 1);
  EXPECT_EQ(Boxes(left), (std::vector<BOX16>{BOX16(0, 0, 10, 10), BOX16(10, 0, 20, 10)}));
  EXPECT_EQ(Boxes(right), (std::vector<BOX16>{BOX16(20, 0, 30, 10)}));
}

TEST(ChainChop, OutlinesNearTheLineGoWholeByTheirCentre) {
  // Leftmost point at chop_x - tolerance: never cut.
  C_BLOB* blob = Blob({MakeRect(10, 0, 30, 10), MakeRect(0, 0, 4, 10)});
  CHAIN_OUTLINE_LIST left, right;
  // The first box begins at 10, exactly 11 - 1, so it stays whole and goes right by its centre at
  // 20. The small one, centred at 2, goes left.
  ASSERT_EQ(chop_chain_blob(&blob, 11, 1.0f, &left, &right), 1);
  EXPECT_EQ(Boxes(left), (std::vector<BOX16>{BOX16(0, 0, 4, 10)}));
  EXPECT_EQ(Boxes(right), (std::vector<BOX16>{BOX16(10, 0, 30, 10)}));
}

// The ring itself is cut at 20, but neither hole touches the line, so each goes whole to the half
// that encloses it.
TEST(ChainChop, HolesGoWithTheOutlineThatHoldsThem) {
  CHAIN_OUTLINE* ring = MakeRect(0, 0, 40, 20);
  ring->children.append_element(MakeRect(4, 4, 10, 16, true));   // left of the line
  ring->children.append_element(MakeRect(26, 4, 34, 16, true));  // right of it
  C_BLOB* blob = Blob({ring});
  CHAIN_OUTLINE_LIST left, right;
  ASSERT_EQ(chop_chain_blob(&blob, 20, 0.5f, &left, &right), 1);
  ASSERT_EQ(left.length(), 1);
  ASSERT_EQ(right.length(), 1);
  EXPECT_EQ(left.first_outline()->box, BOX16(0, 0, 20, 20));
  ASSERT_EQ(left.first_outline()->children.length(), 1);
  EXPECT_EQ(left.first_outline()->children.first_outline()->box, BOX16(4, 4, 10, 16));
  ASSERT_EQ(right.first_outline()->children.length(), 1);
  EXPECT_EQ(right.first_outline()->children.first_outline()->box, BOX16(26, 4, 34, 16));
}

TEST(ChainChop, AHoleAcrossTheLineIsCutWithIt) {
  CHAIN_OUTLINE* ring = MakeRect(0, 0, 40, 20);
  ring->children.append_element(MakeRect(10, 5, 30, 15, true));
  C_BLOB* blob = Blob({ring});
  CHAIN_OUTLINE_LIST left, right;
  ASSERT_EQ(chop_chain_blob(&blob, 20, 0.5f, &left, &right), 1);
  // Each side becomes a C shape: one outline, no hole.
  ASSERT_EQ(left.length(), 1);
  ASSERT_EQ(right.length(), 1);
  EXPECT_EQ(left.first_outline()->box, BOX16(0, 0, 20, 20));
  EXPECT_EQ(right.first_outline()->box, BOX16(20, 0, 40, 20));
  EXPECT_TRUE(left.first_outline()->children.is_empty());
  // The half of the hole on this side, 10 by 10, is now a notch in the outline: 400 - 100 = 300.
  EXPECT_EQ(left.first_outline()->area(), 20 * 20 - 10 * 10);
}

TEST(ChainChop, NoPointOnTheLineMeansNoCut) {
  CHAIN_FRAGMENT_LIST l, r;
  CHAIN_OUTLINE* o = MakeRect(0, 0, 5, 5);
  // Starts as true so that the test sees the function set it to false. Finding nothing to cut
  // still returns 1, and the outline stays with the caller, who destroys it.
  bool cut = true;
  ASSERT_EQ(cut_chain_outline(o, 8, &l, &r, 0.5f, &cut), 1);
  EXPECT_FALSE(cut);
  EXPECT_TRUE(l.is_empty());
  CHAIN_OUTLINE::destroyer(o);
  CHAIN_OUTLINE_LIST a, b;
  // A missing output list is refused even when there is no blob to cut.
  EXPECT_EQ(chop_chain_blob(nullptr, 3, 0.5f, nullptr, &b), -13);
}

}  // namespace
