/*
 * Feeds hand-made text pieces into a TxtOrg and checks how it orders them, joins them into items
 * and marks line ends. Pieces go in through AddItem; Organize then sorts and joins, and
 * MarkLineEnds and the queries work on the resulting Items and Count. Blocks are set on the object
 * before the pieces they apply to. Free releases what each object holds, so every local TxtOrg
 * needs its own call.
 */
#include "TxtOrg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Zeroed first, so two pieces have equal attributes unless a test changes one, which is what lets
// them join. The text is newly allocated for each piece.
TxtOrgItem Piece(const wchar_t* text, double x, double y, double width, double maxGap, int32_t height = 20) {
  TxtOrgItem item;
  std::memset(&item, 0, sizeof item);
  item.pszText = TxtOrg::NewText(text);
  item.dX = x;
  item.dY = y;
  item.nLineY = static_cast<int32_t>(y);
  item.dWidth = width;
  item.dMaxGap = maxGap;
  item.dScale = 100;
  item.Font.lfHeight = height;
  std::strcpy(item.Font.lfFaceName, "Arial");
  std::strcpy(item.szFaceName, "Arial");
  return item;
}

std::wstring TextOf(const TxtOrg& org, uint32_t index) {
  TxtOrgItem out;
  org.GetItem(index, &out);
  return out.pszText ? out.pszText : L"";
}

class TxtOrgTest : public ::testing::Test {
 protected:
  // 72 dpi in both directions makes one unit equal one point.
  void SetUp() override { org_.Init(72, 72, 613); }
  void TearDown() override { org_.Free(1); }
  // Takes the item by value, but the copy shares the text pointer with the caller's item, so a
  // piece should be added only once.
  void Add(TxtOrgItem item, int merge = 0) { ASSERT_EQ(1, org_.AddItem(&item, merge)); }
  TxtOrg org_;
};

TEST_F(TxtOrgTest, GapsDecideJoiningAndSpaces) {
  struct Case {
    double gap;  // relative to dMaxGap 2
    const wchar_t* joined;
    uint32_t items;
  } cases[] = {{1.5, L"Hello world", 1}, {0.5, L"Helloworld", 1}, {2.5, L"Hello", 2}};
  for (const Case& c : cases) {
    TxtOrg org;
    org.Init(72, 72, 613);
    TxtOrgItem hello = Piece(L"Hello", 10, 100, 30, 2);
    // The first piece ends at 10 + 30 = 40, so the real gaps are 3, 1 and 5 against a dMaxGap of
    // 2: 3 joins with a space, 1 joins without one, and 5 keeps two items.
    TxtOrgItem world = Piece(L"world", 10 + 30 + c.gap * 2, 100, 32, 2);
    ASSERT_EQ(1, org.AddItem(&hello, 0));
    ASSERT_EQ(1, org.AddItem(&world, 0));
    ASSERT_EQ(1, org.Organize());
    ASSERT_EQ(c.items, org.Count) << c.gap;
    EXPECT_EQ(std::wstring(c.joined), TextOf(org, 0)) << c.gap;
    if (c.items == 1) {
      // The joined width is the sum 30 + 32; the gap is not included, with or without a space.
      EXPECT_EQ(62.0, org.Items[0].dWidth);
    }
    org.Free(1);
  }
}

TEST_F(TxtOrgTest, StraySpaceOnALetterIsEmptied) {
  Add(Piece(L" ", 10, 100, 5, 2));
  Add(Piece(L"A", 10, 100, 5, 2));
  ASSERT_EQ(1, org_.Organize());
  // All texts are put together because the emptied piece may still be present as an item.
  std::wstring all;
  for (uint32_t i = 0; i < org_.Count; ++i) all += TextOf(org_, i);
  EXPECT_EQ(L"A", all);
}

TEST_F(TxtOrgTest, NearLinesSortByXAlone) {
  TxtOrgItem right = Piece(L"right", 200, 90, 10, 1);
  right.nLineY = 100;
  TxtOrgItem left = Piece(L"left", 10, 140, 10, 1);
  left.nLineY = 103;
  left.Pen.lopnColor = 0xFF;  // different attributes: no joining
  Add(right);
  Add(left);
  ASSERT_EQ(1, org_.Organize());
  ASSERT_EQ(2u, org_.Count);
  EXPECT_EQ(L"left", TextOf(org_, 0));
  EXPECT_EQ(L"right", TextOf(org_, 1));
}

TEST_F(TxtOrgTest, DotLeadersJoinOtherAttributes) {
  Add(Piece(L"Chapter", 10, 100, 40, 4));
  TxtOrgItem dots = Piece(L"........", 52, 100, 40, 4);
  // A different weight would normally prevent joining; the run of dots joins all the same. Its gap
  // is 52 - 50 = 2, within the dMaxGap of 4.
  dots.Font.lfWeight = 700;
  Add(dots);
  ASSERT_EQ(1, org_.Organize());
  ASSERT_EQ(1u, org_.Count);
  EXPECT_EQ(L"Chapter........", TextOf(org_, 0));
}

TEST_F(TxtOrgTest, LinesInColumnsAndQueries) {
  // A line, then an indented paragraph whose second line starts at the same left edge (a wrap).
  Add(Piece(L"first", 10, 100, 40, 2));
  Add(Piece(L"line", 52, 100, 30, 2));
  Add(Piece(L"para", 30, 130, 50, 2));
  Add(Piece(L"wrapped", 30, 160, 50, 2));
  // Called without Organize, so the four pieces keep their indexes. "line" ends its line because
  // the next piece starts at another left edge; "para" does not, since "wrapped" starts at 30 as
  // well.
  ASSERT_EQ(1, org_.MarkLineEnds());
  EXPECT_EQ(0, org_.Items[0].bEndsLine);
  EXPECT_EQ(1, org_.Items[1].bEndsLine);
  EXPECT_EQ(0, org_.Items[2].bEndsLine);
  EXPECT_EQ(0, org_.Items[3].bEndsLine);
  double left = -1;
  int32_t wraps = -1;
  ASSERT_EQ(1, org_.GetLineExtent(0, &left, &wraps));
  EXPECT_EQ(10.0, left);
  EXPECT_EQ(0, wraps);
  ASSERT_EQ(1, org_.GetLineExtent(2, &left, &wraps));
  EXPECT_EQ(30.0, left);
  // Starting from "para", the line wraps once, into "wrapped".
  EXPECT_EQ(1, wraps);
  double space = 0;
  EXPECT_EQ(1, org_.GetSpaceAfter(3, &space));
  EXPECT_EQ(20.0, space);  // last item: its height in points
  // Index 4 equals the item count and is already out of range.
  EXPECT_EQ(-13, org_.GetSpaceAfter(4, &space));
  EXPECT_EQ(-13, org_.SetItemTag(4, 1));
  EXPECT_EQ(1, org_.SetItemTag(0, 9));
  EXPECT_EQ(9, org_.Items[0].nTag);
  TxtOrgItem out;
  EXPECT_EQ(-13, org_.GetItemChecked(5, &out));
}

TEST_F(TxtOrgTest, MergeFlagDropsDuplicates) {
  Add(Piece(L"dup", 10, 100, 10, 1));
  TxtOrgItem again = Piece(L"dup", 10, 100, 10, 1);
  ASSERT_EQ(1, org_.AddItem(&again, 1));
  // The duplicate is not stored and its text pointer comes back null. The unary plus makes a
  // temporary, so the macro does not bind a reference to the struct member.
  EXPECT_EQ(nullptr, +(again.pszText));
  EXPECT_EQ(1u, org_.Count);
  TxtOrgItem recoloured = Piece(L"dup", 10, 100, 10, 1);
  recoloured.Pen.lopnColor = 0x00FF00;
  ASSERT_EQ(1, org_.AddItem(&recoloured, 1));
  EXPECT_EQ(1u, org_.Count);
  // A repeat that differs only in colour is not added either, but the stored item takes over the
  // new colour.
  EXPECT_EQ(0x00FF00u, org_.Items[0].Pen.lopnColor);
}

TEST_F(TxtOrgTest, UnifyFontHeightTakesTheSmallerBodyHeight) {
  Add(Piece(L"Title", 10, 100, 10, 1, 40));
  Add(Piece(L"body text", 10, 150, 10, 1, 20));
  Add(Piece(L"x", 10, 180, 10, 1, 10));
  ASSERT_EQ(1, org_.UnifyFontHeight());
  // Of 40, 20 and 10 neither the largest nor the smallest wins: the single "x" does not pull the
  // height down to 10.
  for (uint32_t i = 0; i < org_.Count; ++i) EXPECT_EQ(20, org_.Items[i].Font.lfHeight);
  EXPECT_EQ(1, IsAsciiText(L"plain"));
  EXPECT_EQ(0, IsAsciiText(L"caf\u00e9"));
  EXPECT_EQ(1, IsAsciiText(L""));
}

TEST_F(TxtOrgTest, RotatedPiecesKeepTheirOwnLines) {
  // Text turned by 90 degrees arrives as pieces stacked vertically; each stays its own item.
  for (int k = 0; k < 3; ++k) {
    // Same x with y at 100, 140 and 180.
    TxtOrgItem piece = Piece(L"up", 50, 100 + 40.0 * k, 10, 1);
    piece.Font.lfEscapement = 900;
    Add(piece);
  }
  ASSERT_EQ(1, org_.Organize());
  ASSERT_EQ(3u, org_.Count);
  EXPECT_LT(org_.Items[0].dY, org_.Items[2].dY);
}

}  // namespace

TEST_F(TxtOrgTest, ManyItemsKeepTheirOrderAndTexts) {
  for (int i = 0; i < 100; ++i) {
    // The temporary string dies at the end of this statement, so the later comparisons rely on the
    // item having its own copy of the text.
    Add(Piece(std::to_wstring(i).c_str(), 10, 20.0 * i, 30, 2));
  }
  ASSERT_EQ(100u, org_.Count);
  for (uint32_t i = 0; i < 100; ++i) EXPECT_EQ(std::to_wstring(i), TextOf(org_, i)) << i;
  ASSERT_EQ(1, org_.Organize());
  ASSERT_EQ(100u, org_.Count);
  EXPECT_EQ(L"0", TextOf(org_, 0));
  EXPECT_EQ(L"99", TextOf(org_, 99));
}

namespace {

// Two columns side by side: each line of the left column has a line of the
// right one at the same height; the run flags name the block of each.
void AddColumns(TxtOrg& org, bool blocks) {
  const wchar_t* left[] = {L"alpha", L"beta", L"gamma"};
  const wchar_t* right[] = {L"delta", L"epsilon", L"zeta"};
  for (int column = 0; column < 2; ++column) {
    // Must come before the pieces of the column, as it applies to those added afterwards. Column 0
    // becomes block 1 and column 1 block 2; the 4 is an ordinary low flag bit.
    if (blocks) org.SetBlockFromFlags(4 | TxtOrg_BlockFlags(static_cast<uint32_t>(column)));
    for (int line = 0; line < 3; ++line) {
      TxtOrgItem item = Piece(column ? right[line] : left[line], column ? 300 : 10, 100 + 30 * line, 40, 2);
      ASSERT_EQ(1, org.AddItem(&item, 0));
    }
  }
}

}  // namespace

TEST_F(TxtOrgTest, LinesOfTwoBlocksAreNeverJoined) {
  struct Case {
    bool blocks;
    std::vector<std::wstring> order;
  } cases[] = {
      // Without blocks the page is rebuilt line by line across the gutter.
      {false, {L"alpha", L"delta", L"beta", L"epsilon", L"gamma", L"zeta"}},
      // With them every block keeps its own lines, in block order.
      {true, {L"alpha", L"beta", L"gamma", L"delta", L"epsilon", L"zeta"}},
  };
  for (const Case& c : cases) {
    TxtOrg org;
    org.Init(72, 72, 613);
    AddColumns(org, c.blocks);
    ASSERT_EQ(1, org.Organize());
    ASSERT_EQ(1, org.MarkLineEnds());
    std::vector<std::wstring> got;
    for (uint32_t i = 0; i < org.Count; ++i) got.push_back(TextOf(org, i));
    EXPECT_EQ(c.order, got) << c.blocks;
    // The last line of the left block ends a line before the right block starts.
    if (c.blocks) EXPECT_EQ(1, org.Items[2].bEndsLine);
    org.Free(1);
    // Free also resets the current block, so the object starts again without one.
    EXPECT_EQ(0, org.nBlock);
  }
}

// A zone is stored as zone + 1, because 0 means no block. The result is capped at 0x7FFF, so zone
// 0xFFFFFFFF does not wrap round to 0. The block sits above the low 16 bits, which leaves the
// ordinary flags untouched, and the cap keeps the sign bit clear.
TEST(TxtOrgBlocks, FlagsCarryTheBlockAndKeepTheirLowBits) {
  struct Case {
    uint32_t zone;
    int32_t block;
  } cases[] = {{0, 1}, {6, 7}, {0x7FFD, 0x7FFE}, {0x7FFE, 0x7FFF}, {0xFFFFFFFFu, 0x7FFF}};
  for (const Case& c : cases) {
    const int flags = 0x1F | TxtOrg_BlockFlags(c.zone);
    EXPECT_EQ(c.block, TxtOrg_BlockOfFlags(flags)) << c.zone;
    EXPECT_EQ(0x1F, flags & 0xFFFF) << c.zone;
    EXPECT_GE(flags, 0) << c.zone;  // stays a non-negative int
  }
  EXPECT_EQ(0, TxtOrg_BlockOfFlags(0x1F));
}
