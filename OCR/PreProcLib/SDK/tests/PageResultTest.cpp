/*
 * Builds text pages by hand and checks what the page result classes make of them. BuildPage sets
 * up a page, StorePage and ReadPage pass it through bytes, and PAGE_RESULT turns the page into
 * block, row and word results that Walk lists in iterator order. Results point back to the words
 * of the page, so the page is declared first and outlives them, while a combination has a source
 * word of its own. Status calls give 1 for success, and the tests compare with 1 because a failure
 * such as -13 would also count as true.
 */
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "page_builders.h"

namespace {

// Blocks: one with two rows (a combined word in the first), one without
// rows, one with an empty row then a row of polygonal words.
void BuildPage(TEXT_BLOCK_LIST* page) {
  TEXT_BLOCK* a = new TEXT_BLOCK;
  a->init("a", 0, 0, 10, 0, 0, 500, 200);
  for (int r = 0; r < 2; ++r) {
    TEXT_ROW* row = new TEXT_ROW;
    int32_t starts[2] = {0, 500};
    // The first two coefficients are zero, so the baselines are flat, at 100 for the first row and
    // 50 for the second, the same heights that RectWord gets below.
    double coefficients[3] = {0, 0, 100.0 - 50 * r};
    row->init_from_spline(1, starts, coefficients, 0, 0, 20, 6, -5);
    for (int w = 0; w < 4; ++w) {
      // Left edges run 10, 90, 170, 250, and the second argument runs 2, 3, 2, 3. The tests tell
      // words apart by the left edge and add up these blob counts for the combination.
      WERD* word = RectWord(10 + 80 * w, 2 + w % 2, 6, w ? "wd" : "w", 100 - 50 * r);
      // Marking words 2 and 3 makes them pieces of the word before them, so the word at 90 starts
      // the combination. The second row stays unmarked and gives plain words only.
      if (r == 0 && (w == 2 || w == 3)) word->set_flag(W_COMBO_PIECE, true);
      row->words.append_element(word);
    }
    // The box is worked out from the words, so this comes after the last append.
    row->recalc_bounding_box();
    a->rows.append_element(row);
  }
  // This blob belongs to the block and to no row. It has to survive storing and reading, but it
  // does not show up in a walk over the words.
  a->blobs.append_element(RectBlob(400, 10, 420, 40, true));
  page->append_element(a);

  TEXT_BLOCK* empty = new TEXT_BLOCK;
  empty->init("empty", 0, 0, 0, 0, 300, 100, 400);
  page->append_element(empty);

  TEXT_BLOCK* c = new TEXT_BLOCK;
  c->init("c", 1, 2, 3, 0, 500, 500, 700);
  // A row without words ahead of the filled one: the iterator has to step over it to reach the
  // word at 20.
  c->rows.append_element(new TEXT_ROW);
  TEXT_ROW* row = new TEXT_ROW;
  row->x_height = 18;
  for (int w = 0; w < 3; ++w) {
    WERD* outline_word = RectWord(20 + 60 * w, 3, 5, "xyz", 520);
    WERD* poly = nullptr;
    // poly_copy hands back a new word through the pointer and leaves the outline word with the
    // caller, which therefore deletes it. The 18 matches the x_height set on the row.
    outline_word->poly_copy(&poly, 18.0f);
    delete_werd(outline_word);
    row->words.append_element(poly);
  }
  row->recalc_bounding_box();
  c->rows.append_element(row);
  page->append_element(c);
}

std::string StorePage(const TEXT_BLOCK_LIST& page) {
  return CaptureBytes([&](FILE* f) {
    // The number of blocks goes in front of the blocks, as 8 bytes; ReadPage takes it off again
    // before it calls de_serialise.
    int64_t count = page.length();
    fwrite(&count, 8, 1, f);
    EXPECT_EQ(page.serialise(f), 1);
  });
}

int ReadPage(const std::string& bytes, TEXT_BLOCK_LIST* page) {
  FILE* in = StreamOf(bytes);
  int64_t count = 0;
  // A stream too short to hold the count leaves this value, which differs from the 1 the callers
  // expect.
  int status = -7;
  if (fread(&count, 8, 1, in) == 1) {
    // The count is laid over the first 8 bytes of the list object, where de_serialise picks it up.
    // Nothing already in the list is freed by this, so the list passed in must be empty.
    memcpy(static_cast<void*>(page), &count, 8);
    status = page->de_serialise(in);
  }
  fclose(in);
  return status;
}

std::vector<std::string> Walk(PAGE_RESULT* page) {
  std::vector<std::string> seen;
  // The iterator stands on the first word as soon as it is made, so the loop reads word before its
  // first forward. Building a walk from a page without words ends at once.
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* w = it.word; w; w = it.forward())
    seen.push_back(std::string(w->is_combination ? "C" : "W") + std::to_string(w->source_word->bounding_box().left));
  return seen;
}

TEST(PageResult, HandBuiltPageStoresReadsWalksAndCounts) {
  // The page read back, not the one built, feeds the results below, so those checks also cover
  // what de_serialise restored.
  TEXT_BLOCK_LIST page;
  BuildPage(&page);
  std::string bytes = StorePage(page);
  TEXT_BLOCK_LIST back;
  ASSERT_EQ(ReadPage(bytes, &back), 1);
  EXPECT_EQ(StorePage(back), bytes);  // read back and stored again: byte for byte the same

  PAGE_RESULT result;
  ASSERT_EQ(result.init(&back), 1);
  EXPECT_EQ(result.block_results.length(), 3);
  // Row 1 of block a: word 10, then the combination of 90 with pieces 170, 250.
  EXPECT_EQ(Walk(&result), (std::vector<std::string>{"W10", "C90", "W10", "W90", "W170", "W250", "W20", "W80",
                                                        "W140"}));
  ROW_RES* first_row = static_cast<ROW_RES*>(static_cast<BLOCK_RESULT*>(result.block_results.first())->row_results.first());
  std::vector<int> parts;
  // The list holds more than the walk shows: word 10, the combination, and then its three parts
  // 90, 170 and 250 with combo_part set. The iterator passes over those parts.
  for_each_element<WERD_RES>(first_row->word_results, [&](WERD_RES* w) { parts.push_back(w->combo_part); });
  EXPECT_EQ(parts, (std::vector<int>{0, 0, 1, 1, 1}));
  WERD_RES* combo = static_cast<WERD_RES*>(first_row->word_results.first()->next);
  // The combination carries the blobs of the word at 90 and of both its pieces, 8 in all.
  EXPECT_EQ(combo->source_word->blobs.length(), 3 + 2 + 3);
  EXPECT_TRUE(combo->source_word->flag(W_LAST_IN_ROW));

  // Reject maps: every word has 4 characters; the i-th word shown accepts
  // i % 3 of them.
  PAGE_RESULT_ITERATOR it(&result);
  int i = 0, want_chars = 0, want_rej = 0, want_whole = 0;
  for (WERD_RES* w = it.word; w; w = it.forward(), ++i) {
    ASSERT_EQ(w->reject_map.initialise(4), 1);
    // Rejecting from i % 3 up to 3 leaves the first i % 3 characters accepted. For i = 4 that is k
    // = 1, 2, 3: three rejected, one accepted.
    for (int k = i % 3; k < 4; ++k) w->reject_map[static_cast<int16_t>(k)].setrej_poor_certainty();
    // Adds the counts of the word the iterator stands on, so it must come after its reject map is
    // filled and before the next forward.
    it.rej_stat_word();
    want_chars += 4;
    want_rej += 4 - i % 3;
    // A word counts as wholly rejected when none of its characters is accepted, here words 0, 3
    // and 6, which gives 12 characters.
    if (i % 3 == 0) want_whole += 4;
  }
  EXPECT_EQ(i, 9);
  EXPECT_EQ(result.char_count, want_chars);
  EXPECT_EQ(result.rej_count, want_rej);
  // The first row shows two words, 10 and the combination, so it has 2 * 4 characters. The parts
  // of the combination add nothing.
  EXPECT_EQ(first_row->char_count, 8);
  EXPECT_EQ(first_row->rej_count, 4 + 3);
  EXPECT_EQ(first_row->whole_word_rej_count, 4);
  int whole = 0;
  for_each_element<BLOCK_RESULT>(result.block_results, [&](BLOCK_RESULT* b) {
    for_each_element<ROW_RES>(b->row_results, [&](ROW_RES* r) { whole += r->whole_word_rej_count; });
  });
  EXPECT_EQ(whole, want_whole);
}

TEST(PageResult, BlocksAndRowsSelected) {
  TEXT_BLOCK_LIST page;
  BuildPage(&page);
  PAGE_RESULT none;
  // The index counts from 0 and the page has three blocks, so 7 matches none. That is a success
  // with an empty result, not an error; -1 below takes the whole page.
  ASSERT_EQ(none.init_for_block(&page, 7), 1);
  EXPECT_TRUE(none.block_results.is_empty());
  PAGE_RESULT_ITERATOR empty_it(&none);
  // On a result without blocks the iterator starts with a null word, which ends a loop like the
  // one in Walk before its first step.
  EXPECT_EQ(empty_it.word, nullptr);
  PAGE_RESULT all;
  ASSERT_EQ(all.init_for_block(&page, -1), 1);
  EXPECT_EQ(all.block_results.length(), 3);
  PAGE_RESULT third;
  ASSERT_EQ(third.init_for_block(&page, 2), 1);
  EXPECT_EQ(Walk(&third), (std::vector<std::string>{"W20", "W80", "W140"}));

  TEXT_BLOCK* a = page.first_block();
  for (int i = 0; i < 4; ++i) a->rows.append_element(new TEXT_ROW);  // six rows
  struct {
    int32_t percentage, rows;
  } cases[] = {{100, 6}, {0, 0}, {50, 2}};
  for (auto& c : cases) {
    BLOCK_RESULT block;
    ASSERT_EQ(block.init_rows_sampled(a, c.percentage), 1);
    EXPECT_EQ(block.row_results.length(), c.rows) << c.percentage;
  }
  BLOCK_RESULT half;
  half.init_rows_sampled(a, 50);
  // p = 50 takes the rows at positions 2 and 4 (from 0): the third row first.
  EXPECT_EQ(static_cast<ROW_RES*>(half.row_results.first())->row,
            static_cast<TEXT_ROW*>(a->rows.first()->next->next));
}

TEST(PageResult, WalkBlockByBlockAndToTheEnd) {
  TEXT_BLOCK_LIST page;
  BuildPage(&page);
  PAGE_RESULT result;
  ASSERT_EQ(result.init(&page), 1);
  PAGE_RESULT_ITERATOR it(&result);
  BLOCK_RESULT* first_block = it.block;
  WERD_RES* first = it.word;
  it.forward();
  EXPECT_EQ(it.prev_word, first);
  // The iterator stands on the combination at 90 here. The jump skips the second row of block a
  // and the block without rows, and clears prev_word, since the previous word lies in another
  // block.
  it.forward_block();  // next word still in this block: jump to the next block with words
  EXPECT_NE(it.block, first_block);
  EXPECT_EQ(it.prev_word, nullptr);
  EXPECT_EQ(it.word->source_word->bounding_box().left, 20);
  it.forward();
  it.forward();
  EXPECT_EQ(it.next_word, nullptr);
  WERD_RES* last = it.word;
  // Stepping past the end gives null and moves the last word into prev_word, so a caller can still
  // reach it after the loop.
  EXPECT_EQ(it.forward(), nullptr);
  EXPECT_EQ(it.next_word, nullptr);
  EXPECT_EQ(it.prev_word, last);

  it.restart_page();
  WERD_RES* start = it.word;
  for (int i = 0; i < 5; ++i) it.forward_marking_blocks(false);  // the fifth step enters block c
  EXPECT_EQ(start->status_6, 0);
  // Summed over the word lists themselves, parts of combinations included, so a mark on a word the
  // iterator does not show would count too.
  int marked = 0;
  for_each_element<BLOCK_RESULT>(result.block_results, [&](BLOCK_RESULT* b) {
    for_each_element<ROW_RES>(b->row_results, [&](ROW_RES* r) {
      for_each_element<WERD_RES>(r->word_results, [&](WERD_RES* w) { marked += w->status_6; });
    });
  });
  EXPECT_EQ(marked, 1);
}

TEST(PageResult, PieceWithoutCombinationStaysAWord) {
  TEXT_ROW row;
  WERD* lone = RectWord(0, 1);
  lone->set_flag(W_COMBO_PIECE, true);
  row.words.append_element(lone);
  row.words.append_element(RectWord(50, 1));
  ROW_RES result;
  ASSERT_EQ(result.init(&row), 1);
  // The lone piece is a word of its own; being first, it also makes the
  // row's last word (whose following word it is, the list being circular)
  // the start of a combination.
  ASSERT_EQ(result.word_results.length(), 3);
  WERD_RES* first = static_cast<WERD_RES*>(result.word_results.first());
  EXPECT_EQ(first->combo_part, 0);
  EXPECT_EQ(first->source_word, lone);
  // The results are the lone piece, the combination begun by the word at 50, and that word again
  // as a part. The walk below shows the first two and then ends.
  EXPECT_EQ(static_cast<WERD_RES*>(first->next)->is_combination, 1);
  PAGE_RESULT page;
  BLOCK_RESULT* block = new BLOCK_RESULT;
  page.block_results.append_element(block);
  ROW_RES* moved = new ROW_RES;
  ASSERT_EQ(moved->init(&row), 1);
  // The lists take over the heap objects: the page result holds the block result, which holds this
  // row result. The text row stays on the stack and serves both row results.
  block->row_results.append_element(moved);
  PAGE_RESULT_ITERATOR it(&page);
  EXPECT_EQ(it.word, first == nullptr ? nullptr : static_cast<WERD_RES*>(moved->word_results.first()));
  EXPECT_EQ(it.forward()->is_combination, 1);
  EXPECT_EQ(it.forward(), nullptr);
}

// A combined word whose piece holds the other kind of blob (as a damaged
// file may have it) is refused instead of copied as the wrong kind.
TEST(PageResult, PieceOfTheOtherBlobKindIsRefused) {
  TEXT_ROW row;
  row.words.append_element(RectWord(0, 2));
  WERD* outline_piece = RectWord(30, 2);
  WERD* piece = nullptr;
  ASSERT_EQ(outline_piece->poly_copy(&piece, 10.0f), 1);
  delete_werd(outline_piece);
  piece->set_flag(W_COMBO_PIECE, true);
  row.words.append_element(piece);
  ROW_RES result;
  EXPECT_EQ(result.init(&row), -13);
  // The direct call gives the same code as init above, which shows that the row passes on the
  // error of copy_on unchanged.
  EXPECT_EQ(row.words.first_word()->copy_on(piece), -13);
}

TEST(PageResult, WordResultCopies) {
  TEXT_ROW row;
  row.words.append_element(RectWord(0, 2));
  ROW_RES rr;
  ASSERT_EQ(rr.init(&row), 1);
  WERD_RES* source = static_cast<WERD_RES*>(rr.word_results.first());
  EXPECT_EQ(source->font_id, 255);
  EXPECT_EQ(source->second_pass_chopping, 1);
  SLINK* copy_link = nullptr;
  ASSERT_EQ(WERD_RES::copier(source, &copy_link), 1);
  WERD_RES* copy = static_cast<WERD_RES*>(copy_link);
  EXPECT_EQ(copy->best_choice, nullptr);
  EXPECT_EQ(copy->second_choice, nullptr);
  // A plain word result refers to the word of the row, so its copy points to the same word.
  // Choices that are null stay null.
  EXPECT_EQ(copy->source_word, source->source_word);
  WERD_RES::destroyer(copy);

  source->best_choice = new WORD_CHOICE;
  source->best_choice->init_capacity(8);
  source->best_choice->append_unichar_id(3, 1, 0, 0, 0, 1, -1);
  // Room is reserved but no character is added. The copy must still have a second choice, because
  // an empty choice is not the same as none.
  source->second_choice = new WORD_CHOICE;
  source->second_choice->init_capacity(8);
  source->reject_map.initialise(1);
  source->is_combination = 1;
  WERD* own = nullptr;
  ASSERT_EQ(source->source_word->clone(&own), 1);
  // A combination owns its source word, so the result flagged by hand above is given a clone.
  // Otherwise it would share ownership of the word with the row.
  source->source_word = own;
  ASSERT_EQ(WERD_RES::copier(source, &copy_link), 1);
  copy = static_cast<WERD_RES*>(copy_link);
  // With the flag set the copy gets a word of its own, the opposite of the shared word checked
  // earlier.
  EXPECT_NE(copy->source_word, own);
  EXPECT_EQ(copy->best_choice->length(), 1);
  EXPECT_NE(copy->second_choice, nullptr);
  EXPECT_EQ(copy->reject_map.length(), 1);
  WERD_RES::destroyer(copy);

  WERD_RES_LIST list_copy;
  ASSERT_EQ(list_copy.deep_copy(rr.word_results), 1);
  EXPECT_EQ(list_copy.length(), 1);
  SLINK* refused = nullptr;
  EXPECT_EQ(ROW_RES::copier(&rr, &refused), 1);
  // Copying a row result succeeds but leaves its words behind: rr holds one, the copy none.
  EXPECT_TRUE(static_cast<ROW_RES*>(refused)->word_results.is_empty());
  ROW_RES::destroyer(refused);

  struct KEYED {
    int32_t key;
    int16_t other;
  } a{1, 9}, b{2, 3};
  EXPECT_LT(compare_int32_key_ascending(&a, &b), 0);
  int16_t x = 5, y = 9;
  EXPECT_GT(compare_int16_key_descending(&x, &y), 0);
}

}  // namespace

namespace {

// The fuzz seed page is written by a script of its own from the record
// layouts; reading it here checks the two agree.
TEST(PageResult, SeedPageFromScriptReadsBackExactly) {
  FILE* f = fopen(ENGINE_PAGE_SEED, "rb");
  ASSERT_NE(f, nullptr);
  std::string bytes;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
  fclose(f);
  TEXT_BLOCK_LIST page;
  ASSERT_EQ(ReadPage(bytes, &page), 1);
  ASSERT_EQ(page.length(), 2);
  // Equality covers the length as well, so bytes at the end of the seed that the reader did not
  // use would show up here.
  EXPECT_EQ(StorePage(page), bytes);
  PAGE_RESULT result;
  ASSERT_EQ(result.init(&page), 1);
  EXPECT_EQ(Walk(&result), (std::vector<std::string>{"C0", "W60"}));
  TEXT_ROW* row = page.first_block()->rows.first_row();
  EXPECT_TRUE(static_cast<WERD*>(row->words.last)->polygonal());
  EXPECT_FLOAT_EQ(row->baseline.y(100), 12.0f);
}

}  // namespace

// A combination's copy owns a copy of its source word; its transform and
// baseline must follow that copy, or restoring a first reading leaves them
// on the freed source (a use after free in the page's output).
TEST(PageResult, ACopiedCombinationFollowsItsOwnSourceWord) {
  TEXT_ROW row;
  row.words.append_element(RectWord(0, 1));
  WERD* piece = RectWord(50, 1);
  piece->set_flag(W_COMBO_PIECE, true);
  row.words.append_element(piece);
  WERD* alone = RectWord(100, 1);
  row.words.append_element(alone);
  ROW_RES result;
  ASSERT_EQ(result.init(&row), 1);
  WERD_RES* combination = nullptr;
  for_each_element<WERD_RES>(result.word_results, [&](WERD_RES* w) {
    if (w->is_combination && !combination) combination = w;
  });
  ASSERT_NE(combination, nullptr);
  WERD* source = combination->source_word;
  ASSERT_NE(source, nullptr);
  // Points into the word itself. Entry 1 is used, not 0, so that a copy which fell back to the
  // first entry would fail.
  source->current_line_fit = &source->line_fits[1];
  const QUAD_SPLINE* spline = &source->current_line_fit->spline;
  combination->denorm.set_row_baseline(spline);
  combination->baseline_ref = spline;

  WERD_RES copy;
  // This assignment gives back a status, not a reference, which is why it can be compared with 1.
  ASSERT_EQ(copy = *combination, 1);
  ASSERT_NE(copy.source_word, source);
  // Same position in the array, but in the array of the copy: the pointer is moved over, not taken
  // as it is.
  ASSERT_EQ(copy.source_word->current_line_fit, &copy.source_word->line_fits[1]);
  EXPECT_EQ(copy.denorm.row_baseline(), &copy.source_word->current_line_fit->spline);
  EXPECT_EQ(copy.baseline_ref, &copy.source_word->current_line_fit->spline);

  // A word that only refers to its row's word shares it, and the pointers stay.
  WERD_RES* plain = nullptr;
  for_each_element<WERD_RES>(result.word_results, [&](WERD_RES* w) {
    if (w->source_word == alone) plain = w;
  });
  ASSERT_NE(plain, nullptr);
  ASSERT_EQ(plain->is_combination, 0);
  plain->source_word->current_line_fit = &plain->source_word->line_fits[0];
  plain->denorm.set_row_baseline(&plain->source_word->line_fits[0].spline);
  WERD_RES shared;
  ASSERT_EQ(shared = *plain, 1);
  EXPECT_EQ(shared.source_word, plain->source_word);
  EXPECT_EQ(shared.denorm.row_baseline(), &plain->source_word->line_fits[0].spline);
}
