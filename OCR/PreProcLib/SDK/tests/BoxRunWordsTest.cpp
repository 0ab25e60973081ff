/*
 * Checks how runs of boxes in a text row turn into words, both for one run of a given length and
 * for a block's whole first row. Rows are built from mark strings, one letter per box at a pitch
 * of 10, so a blob's left edge tells which box it came from. Making a word takes the boxes out of
 * the row's list and hands their blobs to the word. The fixtures therefore free only the blobs of
 * boxes still in a list, and the single-run tests destroy their words themselves.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/poly_blob.h"
#include "page_builders.h"
#include "textord/box_run_words.h"
#include "vkstatus.h"

namespace unit_BoxRunWordsTest {

namespace {

// A box at x .. x + 8 holding a rectangle blob; joined when asked.
BLOBNBOX* MakeBox(int x, bool joined, bool with_blob = true) {
  // Without a blob the box keeps its place and size, so the code under test meets a gap in the
  // blobs and not in the boxes.
  BLOBNBOX* box = new BLOBNBOX(with_blob ? RectBlob(x, 0, x + 8, 12) : nullptr);
  box->box = BOX16{static_cast<int16_t>(x), 0, static_cast<int16_t>(x + 8), 12};
  box->joined = joined ? 1 : 0;
  return box;
}

// Boxes at x = 0, 10, 20, ...; the string marks each: 'u' unjoined, 'j'
// joined, 'e' without a blob.
void FillRow(BLOBNBOX_LIST* list, const char* marks) {
  // An 'e' box still uses up its position: in "euu" the first blob has its left edge at 10, not 0.
  for (int i = 0; marks[i]; ++i) list->append_element(MakeBox(10 * i, marks[i] == 'j', marks[i] != 'e'));
}

// A row's box list whose leftover boxes give their blobs back.
struct BoxRow : BLOBNBOX_LIST {
  // Runs before the base list is torn down, so the boxes are still there to be walked.
  ~BoxRow() {
    for_each_element<BLOBNBOX>(*this, [](BLOBNBOX* b) { C_BLOB::destroyer(b->outline_blob); });
  }
};

// Outline counts of each blob, and the left edge of the first outline.
std::vector<int> OutlineCounts(const WERD& w) {
  std::vector<int> counts;
  // The list holds either kind of blob behind the same link type; the word's polygonal flag
  // decides which cast is valid.
  for_each_element<SLINK>(w.blobs, [&](SLINK* b) {
    if (w.polygonal())
      counts.push_back(static_cast<POLY_BLOB*>(b)->outlines.length());
    else
      counts.push_back(static_cast<C_BLOB*>(b)->outlines.length());
  });
  return counts;
}

// Casts without asking the word, so call it only for words of outline blobs.
std::vector<int> BlobLefts(const WERD& w) {
  std::vector<int> lefts;
  for_each_element<C_BLOB>(w.blobs, [&](C_BLOB* b) { lefts.push_back(b->bounding_box().left); });
  return lefts;
}

struct RunCase {
  const char* name;
  const char* marks;
  int skip;  // boxes stepped over before the run
  int count;
  bool start, fuzzy, fuzzy_non;
  // Blanks passed in; blank_count is what the word ends up with, and the two differ when 0 is
  // passed.
  uint8_t blanks;
  std::vector<int> outlines;  // per blob of the word
  uint16_t flags;             // space and row flags expected
  int boxes_left;
  uint8_t blank_count;
};

TEST(BoxRunWords, RunsBecomeWordsWithTheirFlags) {
  // A joined box adds its outline to the blob before it: "uju" gives blobs of 2 and 1 outlines.
  // With no blob before it, a joined box starts one, so "ju" gives 1 and 1. When both fuzzy
  // arguments are set, the fuzzy space wins. A count of 9 from the second of three boxes stops at
  // the row's end and does not wrap round, so the first box stays.
  const RunCase cases[] = {
      {"joined second box", "uju", 0, 3, false, false, false, 2, {2, 1}, W_LAST_IN_ROW, 0, 2},
      {"start and end of row", "uu", 0, 2, true, false, false, 1, {1, 1}, W_FIRST_IN_ROW | W_LAST_IN_ROW, 0, 1},
      {"middle run", "uuuuu", 1, 2, false, true, true, 3, {1, 1}, W_FUZZY_SPACE, 3, 3},
      {"fuzzy non-space", "uuu", 0, 1, true, false, true, 1, {1}, W_FIRST_IN_ROW | W_FUZZY_NON_SPACE, 2, 1},
      {"blank count 0 gives 1", "uu", 0, 1, false, false, false, 0, {1}, 0, 1, 1},
      {"boxes without blobs", "ueu", 0, 3, false, false, false, 1, {1, 1}, W_LAST_IN_ROW, 0, 1},
      {"count past the row's end", "uuu", 1, 9, false, false, false, 1, {1, 1}, W_LAST_IN_ROW, 1, 1},
      {"count 0 takes nothing", "uu", 0, 0, true, false, false, 1, {}, W_FIRST_IN_ROW, 2, 1},
      {"leading joined box", "ju", 0, 2, false, false, false, 1, {1, 1}, W_LAST_IN_ROW, 0, 1},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRow list;
    FillRow(&list, c.marks);
    BLOBNBOX_IT it(&list);
    // Boxes stepped over stay in the list: "uuuuu" with skip 1 and count 2 leaves 1 before and 2
    // after the run, 3 in all.
    for (int i = 0; i < c.skip; ++i) it.forward();
    WERD* word = nullptr;
    ASSERT_EQ(make_word_from_box_run(&it, c.count, c.start, c.fuzzy, c.fuzzy_non, c.blanks, &word), 1);
    ASSERT_NE(word, nullptr);
    EXPECT_FALSE(word->polygonal());
    EXPECT_EQ(OutlineCounts(*word), c.outlines);
    // The mask keeps any other flag of the word out of the comparison.
    EXPECT_EQ(word->flags & (W_FIRST_IN_ROW | W_LAST_IN_ROW | W_FUZZY_SPACE | W_FUZZY_NON_SPACE), c.flags);
    EXPECT_EQ(word->blank_count, c.blank_count);
    EXPECT_EQ(word->creator_tag, 1);
    EXPECT_EQ(list.length(), c.boxes_left);
    WERD::destroyer(word);
  }
}

TEST(BoxRunWords, RunLeavesTheIteratorOnTheNextBox) {
  // A plain list is enough here, since the two runs take all four boxes and the words then hold
  // the blobs.
  BLOBNBOX_LIST list;
  FillRow(&list, "uuuu");
  BLOBNBOX_IT it(&list);
  WERD* word = nullptr;
  ASSERT_EQ(make_word_from_box_run(&it, 2, true, false, false, 1, &word), 1);
  EXPECT_EQ(BlobLefts(*word), (std::vector<int>{0, 10}));
  ASSERT_NE(it.data(), nullptr);
  EXPECT_EQ(static_cast<BLOBNBOX*>(it.data())->box.left, 20);
  WERD* second = nullptr;
  ASSERT_EQ(make_word_from_box_run(&it, 2, false, false, false, 1, &second), 1);
  EXPECT_EQ(BlobLefts(*second), (std::vector<int>{20, 30}));
  EXPECT_FALSE(word->flag(W_LAST_IN_ROW));
  EXPECT_TRUE(second->flag(W_LAST_IN_ROW));
  EXPECT_TRUE(list.is_empty());
  WERD::destroyer(word);
  WERD::destroyer(second);
}

TEST(BoxRunWords, PolygonalBlobsWinOverOutlineBlobs) {
  BLOBNBOX_LIST list;
  FillRow(&list, "uju");
  // Remembered before the run, because the boxes that point to these blobs leave the list with it.
  std::vector<C_BLOB*> outline_blobs;
  for_each_element<BLOBNBOX>(list, [&](BLOBNBOX* b) {
    auto* poly = new POLY_BLOB;
    ASSERT_EQ(poly->from_c_blob(b->outline_blob, 10.0f), 1);
    b->polygon_blob = poly;
    outline_blobs.push_back(b->outline_blob);
  });
  BLOBNBOX_IT it(&list);
  WERD* word = nullptr;
  ASSERT_EQ(make_word_from_box_run(&it, 3, false, false, false, 1, &word), 1);
  EXPECT_TRUE(word->polygonal());
  EXPECT_EQ(OutlineCounts(*word), (std::vector<int>{2, 1}));
  WERD::destroyer(word);
  for (C_BLOB* b : outline_blobs) C_BLOB::destroyer(b);  // left with their maker
}

TEST(BoxRunWords, NullArgumentsAreRefused) {
  BoxRow list;
  FillRow(&list, "u");
  BLOBNBOX_IT it(&list);
  // A marker that is never dereferenced; finding it unchanged proves that a refused call does not
  // write the result.
  WERD* word = reinterpret_cast<WERD*>(0x1);
  EXPECT_EQ(make_word_from_box_run(nullptr, 1, false, false, false, 1, &word), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(make_word_from_box_run(&it, 1, false, false, false, 1, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(word, reinterpret_cast<WERD*>(0x1));
  EXPECT_EQ(list.length(), 1);
}

struct Block {
  TO_ROW_LIST rows;
  TEXT_ROW_LIST text_rows;
  TO_ROW* AddRow(const char* marks, float kerning = 2.7f, float spacing = 7.9f) {
    TO_ROW* row = new TO_ROW;
    row->x_height = 9.0f;
    row->kerning = kerning;
    row->spacing = spacing;
    // One baseline segment, wide enough to span all the boxes a test row holds.
    int32_t starts[2] = {-100, 2000};
    double coefficients[3] = {0, 0, 5};
    EXPECT_EQ(row->baseline.build(1, starts, coefficients), 1);
    FillRow(&row->blob_list, marks);
    rows.append_element(row);
    return row;
  }
  // Covers rows that were not made into words, such as the second one in the first-row test; a
  // converted row has an empty list and is passed over.
  ~Block() {
    for_each_element<TO_ROW>(rows, [](TO_ROW* r) {
      for_each_element<BLOBNBOX>(r->blob_list, [](BLOBNBOX* b) { C_BLOB::destroyer(b->outline_blob); });
    });
  }
};

struct RealCase {
  const char* name;
  const char* marks;
  // Puts all of the row's outlines into one blob, whatever the joined marks say.
  bool single;
  std::vector<int> outlines;
  std::vector<int> lefts;
};

TEST(BoxRunWords, FirstRowBecomesOneWord) {
  // In "uuju" the third box joins the second, giving 1, 2 and 1 outlines at 0, 10 and 30; as a
  // single blob all 4 start at 0. A row of boxes without blobs still yields a word, with no blobs
  // in it.
  const RealCase cases[] = {
      {"joined box after the second", "uuju", false, {1, 2, 1}, {0, 10, 30}},
      {"single blob in box order", "uuju", true, {4}, {0}},
      {"boxes without blobs", "eee", false, {}, {}},
      {"leading joined box starts the word", "jju", false, {2, 1}, {0, 20}},
      {"single blob after an empty box", "euu", true, {2}, {10}},
  };
  for (const RealCase& c : cases) {
    SCOPED_TRACE(c.name);
    Block block;
    TO_ROW* first = block.AddRow(c.marks);
    block.AddRow("uu");
    ASSERT_EQ(make_real_words(c.single, &block.rows, &block.text_rows), 1);
    EXPECT_TRUE(first->blob_list.is_empty());
    EXPECT_EQ(block.rows.length(), 2);
    EXPECT_EQ(static_cast<TO_ROW*>(block.rows.last)->blob_list.length(), 2);  // later rows untouched
    ASSERT_EQ(block.text_rows.length(), 1);
    TEXT_ROW* row = block.text_rows.first_row();
    // The row's 2.7 and 7.9 are cut to whole numbers, not rounded, which would give 3 and 8.
    EXPECT_EQ(row->kerning, 2);
    EXPECT_EQ(row->spacing, 7);
    EXPECT_FLOAT_EQ(row->x_height, 9.0f);
    ASSERT_EQ(row->words.length(), 1);
    WERD* word = row->words.first_word();
    EXPECT_EQ(OutlineCounts(*word), c.outlines);
    EXPECT_EQ(BlobLefts(*word), c.lefts);
    EXPECT_EQ(word->blank_count, 0);
    // Words made from a counted run carry tag 1 and at least one blank; those made from a whole
    // row carry 0 for both.
    EXPECT_EQ(word->creator_tag, 0);
    EXPECT_TRUE(word->flag(W_FIRST_IN_ROW));
    EXPECT_TRUE(word->flag(W_LAST_IN_ROW));
  }
}

// With a and b already present the order must become a, new, b; two rows are needed to tell this
// from appending at the end.
TEST(BoxRunWords, TextRowGoesAfterTheBlocksFirstRow) {
  Block block;
  block.AddRow("uu");
  TEXT_ROW* a = new TEXT_ROW;
  TEXT_ROW* b = new TEXT_ROW;
  block.text_rows.append_element(a);
  block.text_rows.append_element(b);
  ASSERT_EQ(make_real_words(false, &block.rows, &block.text_rows), 1);
  std::vector<TEXT_ROW*> order;
  for_each_element<TEXT_ROW>(block.text_rows, [&](TEXT_ROW* r) { order.push_back(r); });
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], a);
  EXPECT_EQ(order[2], b);
  EXPECT_EQ(order[1]->words.length(), 1);
}

TEST(BoxRunWords, BlockWithoutRowsOrListsIsHandled) {
  Block block;
  // An empty row list counts as success and adds no text row, while a null list is an error.
  EXPECT_EQ(make_real_words(false, &block.rows, &block.text_rows), 1);
  EXPECT_TRUE(block.text_rows.is_empty());
  EXPECT_EQ(make_real_words(false, nullptr, &block.text_rows), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(make_real_words(false, &block.rows, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace

}  // namespace unit_BoxRunWordsTest
