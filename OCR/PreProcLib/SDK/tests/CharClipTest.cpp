#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bilevel_art.h"
#include "ccmain/char_clip.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "drawn_glyphs.h"
#include "layout_builders.h"

namespace {

using bilevel_art::Draw;
using bilevel_art::Read;
using bilevel_art::Solid;
using drawn_glyphs::BoxBlob;

// Two characters that touch along one row (y 5), with a stroke under both
// (y 8) and a pixel below the first (y 3); the first string is y 9.
const std::vector<std::string> kPage = {
    "..............",  // 9
    "....#####.....",  // 8
    "...##..#......",  // 7
    "...##..#......",  // 6
    "..########....",  // 5
    "...##..#......",  // 4
    "...#..........",  // 3
    "..............",  // 2
    "..............",  // 1
    "..............",  // 0
};

using Spans = std::vector<std::pair<int, int>>;  // per row; {1, 0} is empty

Spans SpansOf(const BLOB_ROW_SPANS& s) {
  Spans out;
  for (int i = 0; i < s.row_count; ++i) out.push_back(s.empty_row(i) ? std::make_pair(1, 0) : std::make_pair(int(s.left[i]), int(s.right[i])));
  return out;
}

struct Clipped {
  BITMAP_IMAGE page{nullptr};
  WERD word;
  BLOB_ROW_SPANS_LIST spans;
  BOX_ROWS rows;
  BOX16 box;
  std::vector<BLOB_ROW_SPANS*> each;
  Clipped() {
    Draw(&page, kPage);
    SLINK_LIST blobs;
    blobs.append_element(BoxBlob(BOX16(2, 3, 6, 7)));
    blobs.append_element(BoxBlob(BOX16(6, 3, 10, 8)));
    EXPECT_EQ(1, word.init_polygonal(&blobs, 0, "ab", 0));
    EXPECT_EQ(1, clip_word_rows(nullptr, &word, &page, &spans, &rows, &box));
    for_each_element<BLOB_ROW_SPANS>(spans, [&](BLOB_ROW_SPANS* s) { each.push_back(s); });
  }
};

}  // namespace

// The box is the word's, widened by 3 and cut at columns 0 and 14 and rows
// 1 and 9; rows are trimmed to ink, grow into touching ink above and below,
// and stop at the column next to the other character.
TEST(CharClip, SpansFollowTheInkAndStopAtTheNeighbour) {
  Clipped c;
  EXPECT_TRUE(c.box == BOX16(0, 1, 14, 9)) << c.box.left << "," << c.box.bottom << "," << c.box.right << "," << c.box.top;
  ASSERT_EQ(c.rows.count, 8);
  ASSERT_EQ(c.each.size(), 2u);
  const std::pair<int, int> e = {1, 0};
  EXPECT_EQ(SpansOf(*c.each[0]), (Spans{e, {3, 3}, {3, 4}, {2, 5}, {3, 4}, {3, 4}, {4, 5}, e}));
  EXPECT_EQ(SpansOf(*c.each[1]), (Spans{e, e, {7, 7}, {6, 9}, {7, 7}, {7, 7}, {6, 8}, e}));
  EXPECT_TRUE(c.each[0]->bounding_box() == BOX16(2, 2, 6, 8));
  EXPECT_FALSE(c.each[0]->bad_box(14, 10));
  EXPECT_TRUE(c.each[0]->bad_box(5, 10));
}

TEST(CharClip, CopyCentresTheSpansAndClipsToTheTarget) {
  Clipped c;
  struct Case {
    int width;
    std::vector<std::string> want;
  } cases[] = {
      {6, {"......", "...##.", "..##..", "..##..", ".####.", "..##..", "..#...", "......"}},
      // One column narrower than the character: its first column is dropped.
      {3, {"...", ".##", "##.", "##.", "###", "##.", "#..", "..."}},
  };
  for (const Case& k : cases) {
    BITMAP_IMAGE target(nullptr);
    Draw(&target, Solid(k.width, 8, '.'));
    float offset = -1;
    ASSERT_EQ(1, c.each[0]->copy_to_image(c.rows.lines, c.box, nullptr, &target, &offset));
    EXPECT_EQ(Read(&target), k.want) << k.width;
    EXPECT_EQ(offset, 0.0f);
  }
}

TEST(CharClip, EmptyWordAndBadArguments) {
  BITMAP_IMAGE page(nullptr);
  Draw(&page, Solid(8, 8, '.'));
  WERD word;
  SLINK_LIST blobs;
  blobs.append_element(BoxBlob(BOX16(2, 2, 5, 5)));
  ASSERT_EQ(1, word.init_polygonal(&blobs, 0, "a", 0));
  BLOB_ROW_SPANS_LIST spans;
  BOX_ROWS rows;
  BOX16 box;
  // A blob over ground only keeps no row.
  ASSERT_EQ(1, clip_word_rows(nullptr, &word, &page, &spans, &rows, &box));
  ASSERT_EQ(spans.length(), 1);
  EXPECT_TRUE(static_cast<BLOB_ROW_SPANS*>(spans.first())->bounding_box().null_box());
  EXPECT_LT(clip_word_rows(nullptr, nullptr, &page, &spans, &rows, &box), 0);
  EXPECT_LT(clip_word_rows(nullptr, &word, nullptr, &spans, &rows, &box), 0);
  EXPECT_LT(read_box_rows(nullptr, box, &rows), 0);
}
