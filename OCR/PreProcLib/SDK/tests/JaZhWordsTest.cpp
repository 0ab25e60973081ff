// Word making of Japanese and Chinese rows.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/ja_zh_words.h"
#include "textord_fixture.h"
#include "vkstatus.h"
#include "w47b_builders.h"

namespace {

std::vector<int> Ends(const std::vector<uint8_t>& ends) {
  std::vector<int> at;
  for (size_t i = 0; i < ends.size(); ++i)
    if (ends[i]) at.push_back(static_cast<int>(i));
  return at;
}

struct Words {
  std::vector<int> blobs, blanks;
};
Words WordsOf(const TEXT_ROW* row) {
  Words w;
  for_each_element<WERD>(row->words, [&](WERD* word) {
    w.blobs.push_back(word->blobs.length());
    w.blanks.push_back(word->blank_count);
  });
  return w;
}

TEST(JaZhWords, WordEndsInsideLongRuns) {
  struct Case {
    const char* name;
    std::vector<int8_t> joins;
    std::vector<int> ends;
  };
  std::vector<int8_t> all_join(25, 1);
  all_join[24] = -1;
  std::vector<int8_t> joined_at_ten(15, 0);
  joined_at_ten[9] = 2;
  joined_at_ten[10] = 1;
  const Case cases[] = {
      {"14 free blobs: one word", std::vector<int8_t>(14, 0), {13}},
      {"15 free blobs: 0-9 and 10-14", std::vector<int8_t>(15, -1), {9, 14}},
      {"all join forward but the last: one word", all_join, {24}},
      // The tenth joins: the search runs to blob 11; the candidate 8 lies
      // closer before 9 (1) than 11 after it (2) and ends a word too.
      {"tenth blob joins forward", joined_at_ten, {8, 11, 14}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> ends(c.joins.size(), 0);
    mark_run_word_ends(ends.data(), 0, static_cast<int32_t>(c.joins.size()) - 1, c.joins.data());
    EXPECT_EQ(Ends(ends), c.ends);
  }
}

TEST(JaZhWords, LongWordsSplitAtTheirWidestGaps) {
  // 50 boxes 10 wide, gap 2, wider gaps after 30 (6) and 10 (4).
  std::vector<BOX16> boxes;
  int x = 0;
  for (int i = 0; i < 50; ++i) {
    boxes.push_back(BOX16(static_cast<int16_t>(x), 0, static_cast<int16_t>(x + 10), 30));
    x += 10 + (i == 30 ? 6 : i == 10 ? 4 : 2);
  }
  std::vector<uint8_t> ends(50, 0);
  ends[49] = 1;
  split_long_word(ends.data(), 0, 49, 24, boxes.data());
  // 0-30 has 31 blobs: split again at 10; 31-49 has 19.
  EXPECT_EQ(Ends(ends), (std::vector<int>{10, 30, 49}));
}

TEST(JaZhWords, RowsOfSquaresBecomeWordsWithBlanksInWholePitches) {
  TextordFixture f;
  // Squares 27 by 27 three apart give pitch 30; a flat blob starts each
  // later run, after gaps of 19, 20 and 50 (blanks 0, 1, 2).
  std::vector<std::vector<RectSpec>> blobs;
  int x = 0;
  const int gaps_after_run[3] = {19, 20, 50};
  for (int run = 0; run < 4; ++run) {
    for (int i = 0; i < 4; ++i) {
      if (run == 0 && i == 3) break;
      int top = (run > 0 && i == 0) ? 20 : 27;
      blobs.push_back({RectSpec{x, 0, x + 27, top}});
      x += 27 + 3;
    }
    if (run < 3) x += gaps_after_run[run] - 3;
  }
  TO_ROW* row = MakeRectRow(blobs);
  row->kerning = 3.7f;
  row->spacing = 12.9f;
  TEXT_ROW* text = nullptr;
  ASSERT_EQ(make_ja_zh_words(&f.instance, row, &text), 1);
  ASSERT_NE(text, nullptr);
  Words w = WordsOf(text);
  EXPECT_EQ(w.blobs, (std::vector<int>{3, 4, 4, 4}));
  EXPECT_EQ(w.blanks, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(text->kerning, 3);
  EXPECT_EQ(text->spacing, 12);
  EXPECT_EQ(row->blob_list.length(), 15);  // boxes stay, without blobs
  for_each_blob(row->blob_list, [](BLOBNBOX* b) { EXPECT_EQ(b->outline_blob, nullptr); });
  TEXT_ROW::destroyer(text);
  DeleteRectRow(row);
}

TEST(JaZhWords, BlankCountsStopAt255) {
  TextordFixture f;
  // Pitch 30 as above; a gap of 7,700 (257 pitches) before the second run.
  std::vector<std::vector<RectSpec>> blobs;
  for (int i = 0; i < 3; ++i) blobs.push_back({RectSpec{30 * i, 0, 30 * i + 27, 27}});
  int x = 87 + 7700;
  blobs.push_back({RectSpec{x, 0, x + 27, 20}});
  for (int i = 1; i < 4; ++i) blobs.push_back({RectSpec{x + 30 * i, 0, x + 30 * i + 27, 27}});
  TO_ROW* row = MakeRectRow(blobs);
  TEXT_ROW* text = nullptr;
  ASSERT_EQ(make_ja_zh_words(&f.instance, row, &text), 1);
  ASSERT_NE(text, nullptr);
  Words w = WordsOf(text);
  EXPECT_EQ(w.blobs, (std::vector<int>{3, 4}));
  EXPECT_EQ(w.blanks, (std::vector<int>{0, 255}));
  TEXT_ROW::destroyer(text);
  DeleteRectRow(row);
}

TEST(JaZhWords, TouchingBlobsMergeAndOneBlobMakesOneWord) {
  TextordFixture f;
  struct Case {
    const char* name;
    int second_left;
    int words, first_word_blobs;
  };
  const Case cases[] = {{"touching", 30, 1, 1}, {"one apart", 31, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A small mark beside a square (merged, the pair stays narrower than
    // 10/9 pitch and is not split again).
    TO_ROW* row = MakeRectRow({{{0, 0, 30, 30}}, {{c.second_left, 10, c.second_left + 4, 14}}});
    TEXT_ROW* text = nullptr;
    ASSERT_EQ(make_ja_zh_words(&f.instance, row, &text), 1);
    ASSERT_NE(text, nullptr);
    Words w = WordsOf(text);
    ASSERT_EQ(static_cast<int>(w.blobs.size()), c.words);
    EXPECT_EQ(w.blobs[0], c.first_word_blobs);
    EXPECT_EQ(w.blanks[0], 0);
    if (c.first_word_blobs == 1) {
      // The merged blob holds both outlines.
      WERD* word = static_cast<WERD*>(text->words.first());
      EXPECT_EQ(static_cast<C_BLOB*>(word->blobs.first())->outlines.length(), 2);
      EXPECT_EQ(row->blob_list.length(), 1);
    }
    TEXT_ROW::destroyer(text);
    DeleteRectRow(row);
  }
}

TEST(JaZhWords, JoinHintsAreClampedAtTheEndsOfSplitWords) {
  TextordFixture f;
  // 25 narrow blobs (10 by 30, gap 2; a gap of 4 after blob 7): each joins
  // the next two (pitch 33, reach 37), the last is narrow: one word of 25,
  // split at the gap of 4.
  std::vector<int> widths(25, 10), gaps(24, 2);
  gaps[7] = 4;
  TO_ROW* row = MakeRectRow(SquareBlobs(0, widths, gaps, 30));
  TEXT_ROW* text = nullptr;
  ASSERT_EQ(make_ja_zh_words(&f.instance, row, &text), 1);
  ASSERT_NE(text, nullptr);
  Words w = WordsOf(text);
  EXPECT_EQ(w.blobs, (std::vector<int>{8, 17}));
  std::vector<C_BLOB*> blobs;
  for_each_element<WERD>(text->words, [&](WERD* word) {
    for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) { blobs.push_back(b); });
  });
  ASSERT_EQ(blobs.size(), 25u);
  EXPECT_EQ(blobs[0]->cell_mark, 1);
  EXPECT_EQ(blobs[0]->cell_join_count, 2);
  EXPECT_EQ(blobs[6]->cell_join_count, 1);  // clamped at the word's end
  EXPECT_EQ(blobs[7]->cell_mark, 0);
  EXPECT_EQ(blobs[7]->cell_join_count, 0);
  EXPECT_EQ(blobs[23]->cell_join_count, 1);
  EXPECT_EQ(blobs[24]->cell_mark, 1);  // narrow: hint without a count
  EXPECT_EQ(blobs[24]->cell_join_count, 0);
  TEXT_ROW::destroyer(text);
  DeleteRectRow(row);
}

TEST(JaZhWords, RowWithoutBlobsMakesNoTextRow) {
  TextordFixture f;
  TO_ROW* row = MakeRectRow({{{0, 0, 30, 30}}});
  for_each_blob(row->blob_list, [](BLOBNBOX* b) { release_box_blobs(b); });
  TEXT_ROW* text = reinterpret_cast<TEXT_ROW*>(1);
  ASSERT_EQ(make_ja_zh_words(&f.instance, row, &text), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(make_ja_zh_words(nullptr, row, &text), VK_ERR_INVALID_PARAMETER);
  DeleteRectRow(row);
}

}  // namespace
