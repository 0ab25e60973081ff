// Word making of Korean rows: blob categories and joins of a run, and the
// row word maker.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/ko_words.h"
#include "textord_fixture.h"
#include "vkstatus.h"
#include "w47b_builders.h"

namespace unit_KoWordsTest {

namespace {

struct RunResult {
  std::vector<int> category, join, alone, joinable;
};

RunResult Classify(const std::vector<BOX16>& boxes, int pitch) {
  KO_CELL_RUN run;
  run.first = 0;
  run.last = static_cast<int32_t>(boxes.size()) - 1;
  std::vector<uint8_t> categories(boxes.size(), 9);
  EXPECT_EQ(classify_ko_run_blobs(boxes.data(), pitch, &run, categories.data()), 1);
  RunResult r;
  for (size_t i = 0; i < boxes.size(); ++i) {
    r.category.push_back(categories[i]);
    r.join.push_back(cell_run_join(&run, static_cast<int32_t>(i)));
    r.alone.push_back(run.alone_flags[i]);
    r.joinable.push_back(run.joinable_flags[i]);
  }
  free_ko_cell_run(&run);
  free_ko_cell_run(&run);
  return r;
}

BOX16 B(int l, int b, int r, int t) {
  return BOX16(static_cast<int16_t>(l), static_cast<int16_t>(b), static_cast<int16_t>(r), static_cast<int16_t>(t));
}

TEST(KoWords, RunCategoriesAndJoinsAtPitch40) {
  struct Case {
    const char* name;
    std::vector<BOX16> boxes;
    RunResult want;
  };
  const Case cases[] = {
      {"48 wide: too wide, alone", {B(0, 0, 48, 40)}, {{5}, {0}, {1}, {0}}},
      {"47 wide: ordinary", {B(0, 0, 47, 40)}, {{0}, {0}, {0}, {0}}},
      {"compact part and a tall stroke 4 apart",
       {B(0, 0, 20, 20), B(24, 0, 28, 36)},
       {{0, 4}, {1, 0}, {0, 0}, {1, 0}}},
      {"upper pair: both 3, joined without merging",
       {B(0, 0, 36, 40), B(46, 30, 52, 42), B(54, 30, 60, 42), B(70, 0, 106, 40)},
       {{0, 3, 3, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
      {"low small blob",
       {B(0, 0, 36, 40), B(56, 0, 64, 6), B(84, 0, 120, 40)},
       {{0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"low small upright blob",
       {B(0, 0, 36, 40), B(56, 0, 61, 8), B(84, 0, 120, 40)},
       {{0, 2, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
      {"a blob as wide as the pitch starts no join", {B(0, 0, 40, 40), B(41, 0, 43, 40)}, {{0, 4}, {0, 0}, {0, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult r = Classify(c.boxes, 40);
    EXPECT_EQ(r.category, c.want.category);
    EXPECT_EQ(r.join, c.want.join);
    EXPECT_EQ(r.alone, c.want.alone);
    EXPECT_EQ(r.joinable, c.want.joinable);
  }
  KO_CELL_RUN run;
  run.first = 1;
  run.last = 0;
  BOX16 box = B(0, 0, 1, 1);
  EXPECT_EQ(classify_ko_run_blobs(&box, 40, &run), VK_ERR_INVALID_PARAMETER);
}

struct Words {
  std::vector<int> blobs, blanks, single;
};
Words WordsOf(const TEXT_ROW* row) {
  Words w;
  for_each_element<WERD>(row->words, [&](WERD* word) {
    w.blobs.push_back(word->blobs.length());
    w.blanks.push_back(word->blank_count);
    w.single.push_back(word_single_wide_blob(word));
  });
  return w;
}

// Squares 36 by 36, four apart, with the blobs given inserted after `at`.
std::vector<std::vector<RectSpec>> SquareRow(int count, int at, const std::vector<std::vector<RectSpec>>& inserted,
                                             int inserted_width) {
  std::vector<std::vector<RectSpec>> blobs;
  int x = 0;
  for (int i = 0; i < count; ++i) {
    if (i == at) {
      for (auto rects : inserted) {
        for (RectSpec& r : rects) {
          r.l += x;
          r.r += x;
        }
        blobs.push_back(rects);
      }
      x += inserted_width + 4;
    }
    blobs.push_back({RectSpec{x, 0, x + 36, 36}});
    x += 40;
  }
  return blobs;
}

TEST(KoWords, RowsBecomeWordsOfAtMost24BlobsWithOneBlank) {
  TextordFixture f;
  struct Case {
    const char* name;
    std::vector<std::vector<RectSpec>> blobs;
    Words want;
    int boxes_after;
  };
  const Case cases[] = {
      {"30 characters: 24 and 6", SquareRow(30, -1, {}, 0), {{24, 6}, {1, 1}, {0, 0}}, 30},
      {"an over-wide blob is a word of its own",
       SquareRow(9, 5, {{{0, 0, 80, 36}}}, 80),
       {{5, 1, 4}, {1, 1, 1}, {0, 1, 0}},
       10},
      {"compact part and stroke become one blob",
       SquareRow(9, 6, {{{0, 0, 20, 20}}, {{24, 0, 28, 36}}}, 28),
       {{10}, {1}, {0}},
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TO_ROW* row = MakeRectRow(c.blobs);
    TEXT_ROW* text = nullptr;
    ASSERT_EQ(make_ko_words(&f.instance, row, &text), 1);
    ASSERT_NE(text, nullptr);
    Words w = WordsOf(text);
    EXPECT_EQ(w.blobs, c.want.blobs);
    EXPECT_EQ(w.blanks, c.want.blanks);
    EXPECT_EQ(w.single, c.want.single);
    EXPECT_EQ(row->blob_list.length(), c.boxes_after);
    int two_outline_blobs = 0;
    for_each_element<WERD>(text->words, [&](WERD* word) {
      for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) {
        two_outline_blobs += b->outlines.length() == 2;
        EXPECT_EQ(b->cell_mark, 0);
      });
    });
    EXPECT_EQ(two_outline_blobs, c.blobs.size() > static_cast<size_t>(c.boxes_after) ? 1 : 0);
    TEXT_ROW::destroyer(text);
    DeleteRectRow(row);
  }
}

TEST(KoWords, RowsWithoutBlobsAndBadArguments) {
  TextordFixture f;
  TO_ROW* row = MakeRectRow({{{0, 0, 30, 30}}});
  for_each_blob(row->blob_list, [](BLOBNBOX* b) { release_box_blobs(b); });
  TEXT_ROW* text = reinterpret_cast<TEXT_ROW*>(1);
  ASSERT_EQ(make_ko_words(&f.instance, row, &text), 1);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(make_ko_words(&f.instance, nullptr, &text), VK_ERR_INVALID_PARAMETER);
  DeleteRectRow(row);
}

}  // namespace

}  // namespace unit_KoWordsTest
