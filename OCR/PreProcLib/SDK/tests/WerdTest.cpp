/*
 * Checks how WERD sorts, measures, copies, moves and stores its blobs. Most cases build a small
 * word from rectangles, by PolarityWord or a page builder, call one operation and then count blobs
 * or compare boxes. The main thread is which of the two lists, blobs or rejected_blobs, a blob
 * ends up in and whether an operation copies it or moves it. Words made on the heap are given back
 * through delete_werd in the polarity, box and copy cases.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "ccstruct/werd.h"
#include "page_builders.h"

namespace {

// Blobs are 5 wide and start 10 apart, normal ones first, so they never touch. init empties the
// local list into the word, and the caller must release the result with delete_werd.
WERD* PolarityWord(int normal, int reversed, bool mixed = false) {
  C_BLOB_LIST blobs;
  int x = 0;
  for (int i = 0; i < normal; ++i, x += 10) blobs.append_element(RectBlob(x, 0, x + 5, 10, false));
  for (int i = 0; i < reversed; ++i, x += 10) blobs.append_element(RectBlob(x, 0, x + 5, 10, true));
  if (mixed) {
    CHAIN_OUTLINE_LIST list;
    list.append_element(MakeRect(x, 0, x + 4, 10, false));
    list.append_element(MakeRect(x + 6, 0, x + 9, 10, true));
    // The two flag edits below leave bit 0 set on the first outline and clear on the second, so
    // one blob holds both polarities.
    C_BLOB* blob = new C_BLOB(&list, 1, 1);
    // The blob builder reverses only the clockwise one; flip the other by hand.
    static_cast<CHAIN_OUTLINE*>(blob->outlines.first()->next)->flags &= ~1;
    static_cast<CHAIN_OUTLINE*>(blob->outlines.first())->flags |= 1;
    blobs.append_element(blob);
  }
  WERD* word = new WERD;
  EXPECT_EQ(word->init(&blobs, 2, "w", 5), 1);
  EXPECT_TRUE(blobs.is_empty());
  return word;
}

TEST(Werd, PolaritySplit) {
  // With only reversed blobs the word itself turns inverse and rejects nothing.
  WERD* inverse = PolarityWord(0, 4);
  EXPECT_TRUE(inverse->flag(W_INVERSE));
  EXPECT_EQ(inverse->blobs.length(), 4);
  EXPECT_TRUE(inverse->rejected_blobs.is_empty());
  // A tie of 3 to 3 counts as normal: the three reversed blobs are rejected.
  WERD* even = PolarityWord(3, 3);
  EXPECT_FALSE(even->flag(W_INVERSE));
  EXPECT_EQ(even->blobs.length(), 3);
  EXPECT_EQ(even->rejected_blobs.length(), 3);
  // The blob of mixed polarity is rejected although its word is otherwise normal.
  WERD* mixed = PolarityWord(2, 0, true);
  EXPECT_EQ(mixed->blobs.length(), 2);
  EXPECT_EQ(mixed->rejected_blobs.length(), 1);
  for (WERD* w : {inverse, even, mixed}) delete_werd(w);
  delete_werd(nullptr);
}

TEST(Werd, BoxCoversRejectedBlobsAndMoveLeavesThem) {
  WERD* word = PolarityWord(0, 0);
  word->rejected_blobs.append_element(RectBlob(40, 5, 50, 15));
  EXPECT_TRUE(word->bounding_box() == BOX16(40, 5, 50, 15));
  word->blobs.append_element(RectBlob(0, 0, 5, 5));
  word->move(ICOORD(100, 0));
  // Only the blob in blobs moves, from 0..5 to 100..105. The rejected one stays at 40..50 by
  // 5..15, so the union runs from 40 to 105 and from 0 to 15.
  EXPECT_TRUE(word->bounding_box() == BOX16(40, 0, 105, 15));
  WERD empty;
  EXPECT_TRUE(empty.bounding_box() == BOX16());
  delete_werd(word);
}

TEST(Werd, CopiesCarryStateButNotScore) {
  WERD* source = RectWord(0, 3);
  source->rerow_mark = 1;
  source->rerow_flag = 2;
  source->rerow_value = 3;
  source->control_mark = 4;
  source->recursion_mark = 5;
  source->output_mark = 6;
  source->recognition_stage = 2;
  source->word_score = 7;
  int32_t starts[2] = {0, 100};
  double coefficients[3] = {0, 0, 4};
  source->line_fits[2].spline.build(1, starts, coefficients);
  source->line_fits[2].fit_index = 2;
  source->current_line_fit = &source->line_fits[2];
  WERD target;
  target.word_score = 55;
  // The first pass uses operator= and the second assign, onto a target that is already full. Three
  // blobs after both passes show that the old ones are replaced, not added to.
  for (int pass = 0; pass < 2; ++pass) {
    ASSERT_EQ(pass ? target.assign(*source) : (target = *source), 1);
    EXPECT_EQ(target.rerow_mark, 1);
    EXPECT_EQ(target.rerow_flag, 2);
    EXPECT_EQ(target.rerow_value, 3);
    EXPECT_EQ(target.control_mark, 4);
    EXPECT_EQ(target.recursion_mark, 5);
    EXPECT_EQ(target.output_mark, 6);
    EXPECT_EQ(target.recognition_stage, 2);
    EXPECT_EQ(target.word_score, 55);
    EXPECT_EQ(target.blobs.length(), 3);
    // The pointer must lead into the target's own line_fits; a plain member copy would leave it
    // pointing into the source.
    EXPECT_EQ(target.current_line_fit, &target.line_fits[2]);
    EXPECT_EQ(target.line_fits[2].fit_index, 2);
    EXPECT_STREQ(target.text.string(), "ab");
  }
  WERD* bare = nullptr;
  ASSERT_EQ(source->copy_without_blobs(&bare), 1);
  EXPECT_TRUE(bare->blobs.is_empty());
  EXPECT_EQ(bare->blank_count, source->blank_count);
  // copy_on duplicates the source's blobs, while join_on moves them: 3 + 3 gives 6 and the source
  // ends up empty.
  ASSERT_EQ(bare->copy_on(source), 1);
  EXPECT_EQ(bare->blobs.length(), 3);
  bare->join_on(source);
  EXPECT_EQ(bare->blobs.length(), 6);
  EXPECT_TRUE(source->blobs.is_empty());
  delete_werd(bare);
  delete_werd(source);
}

TEST(Werd, ListTextFormAndStoredForm) {
  WERD_LIST list;
  for (int i = 0; i < 3; ++i) list.append_element(RectWord(i * 50, 2));
  std::string text = CaptureBytes([&](FILE* f) { list.text_dump(f); });
  FILE* in = StreamOf(text);
  WERD_LIST back;
  ASSERT_EQ(back.text_de_dump(in), 1);
  fclose(in);
  ASSERT_EQ(back.length(), 3);
  // The text form brings back neither text nor blobs.
  EXPECT_EQ(back.first_word()->text.length(), 0);
  EXPECT_TRUE(back.first_word()->blobs.is_empty());
  EXPECT_EQ(back.first_word()->word_score, 100);

  std::string bytes = CaptureBytes([&](FILE* f) { EXPECT_EQ(list.serialise(f), 1); });
  EXPECT_GT(bytes.size(), 3 * 544u);
  WERD_LIST stored;
  int64_t count = 3;
  // The count goes into the first eight bytes of the list object before de_serialise runs on it.
  memcpy(static_cast<void*>(&stored), &count, 8);
  in = StreamOf(bytes);
  ASSERT_EQ(stored.de_serialise(in), 1);
  fclose(in);
  // Writing the loaded list again must give the same bytes, which covers the stored fields without
  // naming them.
  EXPECT_EQ(CaptureBytes([&](FILE* f) { stored.serialise(f); }), bytes);
}

TEST(Werd, LineFitSetters) {
  sdk_instance instance;
  WORD_LINE_FIT fit;
  fit.set_line(&instance, 10, 0.75f, 5.0f, 2.0f);
  EXPECT_FLOAT_EQ(fit.fit_weight, 4.0f);
  EXPECT_FLOAT_EQ(fit.line_offset, 4.0f);
  fit.set_extent(1, 2, 3);
  EXPECT_FLOAT_EQ(fit.extent[2], 3.0f);
}

}  // namespace
