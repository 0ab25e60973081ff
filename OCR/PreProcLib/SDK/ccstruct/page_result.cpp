/*
 * Builds a tree of page, block, row and word results over a recognised text layout, and walks it
 * word by word. Construction runs from the page down, each level making the one below and
 * appending only finished results. Rows, blocks and ordinary source words are referred to, not
 * copied, so the layout must outlive the results; a combination of word pieces owns its merged
 * word. The iterator keeps a window of previous, current and next word, with cursors beyond it,
 * and adds reject counts to row, block and page.
 */
#include "ccstruct/page_result.h"

#include <string.h>

#include <new>

#include "ccstruct/list_elements.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {
// Next element of a circular list, or null after its last.
template <typename T>
T* next_in(const SLINK_LIST& list, T* element) {
  // The list is circular, so the end is recognised by comparing with the last link; following next
  // alone would loop for ever.
  return element == list.last ? nullptr : static_cast<T*>(element->next);
}
template <typename T>
T* first_in(const SLINK_LIST& list) {
  return static_cast<T*>(list.first());
}
}  // namespace

// Word results.

WERD_RES::~WERD_RES() { release_owned(); }

// Deletes the source word only for a combination, since otherwise it belongs to the text row. The
// pointers are nulled so that the destructor can run this again after a failed assignment.
void WERD_RES::release_owned() {
  if (is_combination) delete_werd(source_word);
  source_word = nullptr;
  delete_werd(outword);
  outword = nullptr;
  delete best_choice;
  delete second_choice;
  delete third_choice;
  best_choice = second_choice = third_choice = nullptr;
}

namespace {
// The word's assignment returns a status, not a reference. A half-made copy is deleted, so the
// caller gets a complete word or null.
int copy_word(const WERD* source, WERD** out) {
  *out = nullptr;
  WERD* word = new (std::nothrow) WERD;
  if (!word) return 2;
  int status = (*word = *source);
  if (status != 1) {
    delete_werd(word);
    return status;
  }
  *out = word;
  return 1;
}

int copy_choice(const WORD_CHOICE* source, WORD_CHOICE** out) {
  void* made = nullptr;
  int status = WORD_CHOICE::copier(source, &made);
  *out = static_cast<WORD_CHOICE*>(made);
  return status;
}
}  // namespace

// Returns a status: 1 on success, otherwise the target is left with none of the parts it had begun
// to copy. The owned pointers are overwritten without being freed, so the target must own nothing
// yet, as a newly constructed one does.
int WERD_RES::operator=(const WERD_RES& s) {
  if (&s == this) return 1;
  source_word = outword = nullptr;
  best_choice = second_choice = third_choice = nullptr;
  int status = 1;
  // A combination needs its own copy of the merged word, because each result deletes its own; an
  // ordinary result shares the row's word.
  if (s.is_combination) {
    if (s.source_word) status = copy_word(s.source_word, &source_word);
  } else {
    source_word = s.source_word;
  }
  if (status == 1 && s.outword) status = copy_word(s.outword, &outword);
  if (status == 1) status = (denorm = s.denorm);
  if (status == 1 && s.best_choice) {
    status = copy_choice(s.best_choice, &best_choice);
    if (status == 1) {
      // Whenever there is a best choice, a second one is created too, with room set up for 8, even
      // if the source has none.
      second_choice = new (std::nothrow) WORD_CHOICE;
      status = second_choice ? second_choice->init_capacity(8) : 2;
      if (status == 1 && s.second_choice) status = (*second_choice = *s.second_choice);
    }
  }
  if (status == 1 && s.third_choice) status = copy_choice(s.third_choice, &third_choice);
  if (status == 1) status = (reject_map = s.reject_map);
  // Must be set before the failure branch: release_owned reads it to decide whether source_word is
  // a copy to delete or a borrowed word to leave alone.
  is_combination = s.is_combination;
  if (status != 1) {
    release_owned();
    is_combination = 0;
    return status;
  }
  status_0 = s.status_0;
  status_1 = s.status_1;
  status_2 = s.status_2;
  status_3 = s.status_3;
  italic_votes = s.italic_votes;
  bold_votes = s.bold_votes;
  font_id = s.font_id;
  font_votes = s.font_votes;
  font_id2 = s.font_id2;
  font_votes2 = s.font_votes2;
  status_int_a = s.status_int_a;
  x_height = s.x_height;
  status_int_b = s.status_int_b;
  status_4 = s.status_4;
  status_5 = s.status_5;
  status_6 = s.status_6;
  status_7 = s.status_7;
  baseline_ref = s.baseline_ref;
  // A combination owns its source word: what pointed into the source's
  // line fit points into the copy's, which outlives the source.
  if (s.is_combination && s.source_word && source_word && s.source_word->current_line_fit &&
      source_word->current_line_fit) {
    const QUAD_SPLINE* from = &s.source_word->current_line_fit->spline;
    const QUAD_SPLINE* to = &source_word->current_line_fit->spline;
    // The copied denorm still holds the source's address, so the comparison is by address; a
    // baseline from elsewhere is kept as it is.
    if (denorm.row_baseline() == from) denorm.set_row_baseline(to);
    if (baseline_ref == from) baseline_ref = to;
  }
  ref_b = s.ref_b;
  combo_part = s.combo_part;
  status_8 = s.status_8;
  status_9 = s.status_9;
  second_pass_chopping = s.second_pass_chopping;
  status_11 = s.status_11;
  accepted = s.accepted;
  done = s.done;
  failed = s.failed;
  reject_spaces = s.reject_spaces;
  whole_word_accepted = s.whole_word_accepted;
  word_italic = s.word_italic;
  word_bold = s.word_bold;
  bullet_word = s.bullet_word;
  end_mark = s.end_mark;
  garbage_mode = s.garbage_mode;
  spacing_class = s.spacing_class;
  spacing_votes = s.spacing_votes;
  finished = s.finished;
  square_blob = s.square_blob;
  acceptable = s.acceptable;
  classifier_adaptable = s.classifier_adaptable;
  doubtful = s.doubtful;
  caps_height = s.caps_height;
  guessed_x_height = s.guessed_x_height;
  guessed_caps_height = s.guessed_caps_height;
  return 1;
}

// Drops the pointers without deleting anything, so that release_owned finds nothing there to free.
// Outword and the two choices must already have another owner.
void WERD_RES::forget_parts() {
  source_word = nullptr;
  outword = nullptr;
  best_choice = nullptr;
  second_choice = nullptr;
  baseline_ref = nullptr;
  ref_b = nullptr;
}

void WERD_RES::destroyer(SLINK* result) { delete static_cast<WERD_RES*>(result); }

int WERD_RES::copier(const SLINK* source, SLINK** out) { return copy_link_by_assignment<WERD_RES>(source, out); }

// Row results.

int ROW_RES::init(TEXT_ROW* text_row) {
  if (!text_row) return VK_ERR_INVALID_PARAMETER;
  row = text_row;
  WERD_RES* combo = nullptr;
  const SLINK_LIST& words = text_row->words;
  for (WERD* w = first_in<WERD>(words); w; w = next_in(words, w)) {
    WERD_RES* r = new (std::nothrow) WERD_RES(w, text_row->x_height);
    if (!r) return 2;
    if (w->flag(W_COMBO_PIECE)) {
      // A piece with no combined word before it stays a word of its own.
      if (ENGINE_CHECK(combo != NULL)) {
        r->combo_part = 1;
        // Each piece overwrites the flag, so the whole ends up with the value of its final piece.
        combo->source_word->set_flag(W_LAST_IN_ROW, w->flag(W_LAST_IN_ROW));
        int status = combo->source_word->copy_on(w);
        if (status != 1) {
          // The result is not in the list yet, so it has to be deleted by hand; those appended
          // earlier stay with the row.
          delete r;
          return status;
        }
      }
    }
    WERD* following = static_cast<WERD*>(w->next);
    // A combination is noticed one word early, by looking at the next word. In a row of one word
    // next leads back to the word itself, and the second test keeps it from combining with itself.
    if (following->flag(W_COMBO_PIECE) && following != w) {
      if (!combo) {
        WERD* whole = nullptr;
        // The whole starts as a copy of the first piece, so that appending later pieces leaves the
        // row's own word unchanged.
        int status = copy_word(w, &whole);
        WERD_RES* made = status == 1 ? new (std::nothrow) WERD_RES(whole, text_row->x_height) : nullptr;
        if (!made) {
          // The merged word is freed here because no result owns it until is_combination is set.
          delete_werd(whole);
          delete r;
          return status == 1 ? 2 : status;
        }
        made->is_combination = 1;
        // Appending the whole before its first piece puts it where the pieces would have appeared
        // in the walk.
        word_results.append_element(made);
        combo = made;
      }
      r->combo_part = 1;
    } else {
      // Ends the run, so the next flagged word cannot be joined to an earlier combination.
      combo = nullptr;
    }
    word_results.append_element(r);
  }
  return 1;
}

void ROW_RES::destroyer(SLINK* result) { delete static_cast<ROW_RES*>(result); }

// Copies the counts and votes and shares the text row. The word results are not copied: the error
// call reports that, and if it returns, the copy has an empty list.
int ROW_RES::copier(const SLINK* source, SLINK** out) {
  *out = nullptr;
  const ROW_RES* s = static_cast<const ROW_RES*>(source);
  ROW_RES* copy = new (std::nothrow) ROW_RES;
  if (!copy) return 2;
  copy->row = s->row;
  copy->char_count = s->char_count;
  copy->rej_count = s->rej_count;
  copy->whole_word_rej_count = s->whole_word_rej_count;
  copy->aux_float = s->aux_float;
  copy->aux_short = s->aux_short;
  copy->italic_votes = s->italic_votes;
  copy->bold_votes = s->bold_votes;
  copy->font_id = s->font_id;
  copy->font_votes = s->font_votes;
  copy->font_id2 = s->font_id2;
  copy->font_votes2 = s->font_votes2;
  copy->spacing_class = s->spacing_class;
  copy->spacing_votes = s->spacing_votes;
  CANT_ASSIGN_LISTS.error("WERD_RES_LIST", ERR_ABORT, nullptr);
  *out = copy;
  return 1;
}

// Block results.

int BLOCK_RESULT::add_rows(TEXT_BLOCK* text_block, int32_t percentage) {
  if (!text_block) return VK_ERR_INVALID_PARAMETER;
  block = text_block;
  int32_t i = 0;
  const SLINK_LIST& rows = text_block->rows;
  for (TEXT_ROW* r = first_in<TEXT_ROW>(rows); r; r = next_in(rows, r), ++i) {
    // A negative percentage means that all rows are taken.
    if (percentage >= 0) {
      // Keeps a row when i * percentage / 100 differs from the value for the row before. At 25,
      // row 4 is kept (100 / 100 = 1 against 75 / 100 = 0), then row 8; row 0 is skipped because
      // -25 / 100 truncates to 0. At 100 every row is kept, at 0 none. The 64-bit product avoids
      // overflow.
      int64_t s = int64_t(i) * percentage;
      if (s / 100 == (s - percentage) / 100) continue;
    }
    ROW_RES* made = new (std::nothrow) ROW_RES;
    if (!made) return 2;
    int status = made->init(r);
    if (status != 1) {
      ROW_RES::destroyer(made);
      return status;
    }
    row_results.append_element(made);
  }
  return 1;
}

int BLOCK_RESULT::init(TEXT_BLOCK* text_block) { return add_rows(text_block, -1); }

int BLOCK_RESULT::init_rows_sampled(TEXT_BLOCK* text_block, int32_t percentage) {
  // A negative value would otherwise reach add_rows as the sign for taking all rows.
  if (percentage < 0) return VK_ERR_INVALID_PARAMETER;
  return add_rows(text_block, percentage);
}

void BLOCK_RESULT::destroyer(SLINK* result) { delete static_cast<BLOCK_RESULT*>(result); }

// As with rows, the nested results are not copied; the text block is shared and the counters are
// taken over.
int BLOCK_RESULT::copier(const SLINK* source, SLINK** out) {
  *out = nullptr;
  const BLOCK_RESULT* s = static_cast<const BLOCK_RESULT*>(source);
  BLOCK_RESULT* copy = new (std::nothrow) BLOCK_RESULT;
  if (!copy) return 2;
  copy->block = s->block;
  copy->char_count = s->char_count;
  copy->rej_count = s->rej_count;
  copy->aux_short_a = s->aux_short_a;
  copy->aux_short_b = s->aux_short_b;
  copy->aux_float = s->aux_float;
  copy->aux_flag_a = s->aux_flag_a;
  copy->aux_flag_b = s->aux_flag_b;
  copy->aux_flag_c = s->aux_flag_c;
  CANT_ASSIGN_LISTS.error("ROW_RES_LIST", ERR_ABORT, nullptr);
  *out = copy;
  return 1;
}

// Page results.

int PAGE_RESULT::init_for_block_rows(TEXT_BLOCK_LIST* blocks, int32_t index, int32_t percentage) {
  if (!blocks) return VK_ERR_INVALID_PARAMETER;
  char_count = rej_count = 0;
  int32_t i = 0;
  for (TEXT_BLOCK* b = first_in<TEXT_BLOCK>(*blocks); b; b = next_in(*blocks, b), ++i) {
    // An index of -1 selects all blocks. An index beyond the last matches nothing and still
    // returns 1, with no results added.
    if (index != -1 && i != index) continue;
    BLOCK_RESULT* made = new (std::nothrow) BLOCK_RESULT;
    if (!made) return 2;
    int status = percentage < 0 ? made->init(b) : made->init_rows_sampled(b, percentage);
    if (status != 1) {
      // Only the failed block is destroyed; blocks appended before it remain in the page result.
      BLOCK_RESULT::destroyer(made);
      return status;
    }
    block_results.append_element(made);
  }
  return 1;
}

int PAGE_RESULT::init(TEXT_BLOCK_LIST* blocks) { return init_for_block_rows(blocks, -1, -1); }

int PAGE_RESULT::init_for_block(TEXT_BLOCK_LIST* blocks, int32_t index) {
  return init_for_block_rows(blocks, index, -1);
}

// The walk.

WERD_RES* PAGE_RESULT_ITERATOR::restart_page() {
  prev_word = word = next_word = nullptr;
  prev_row = row = next_row = nullptr;
  prev_block = block = next_block = nullptr;
  block_cursor_ = page_res ? first_in<BLOCK_RESULT>(page_res->block_results) : nullptr;
  row_cursor_ = nullptr;
  word_cursor_ = nullptr;
  // Two steps are needed to fill the window: the first loads the first word into next_word, the
  // second moves it into word and loads its successor. An empty page returns null.
  internal_forward(true);
  return internal_forward(false);
}

// Shifts the window by one word, then searches for a new next word, passing over empty rows, empty
// blocks and rows with nothing to show. On return the cursors stand one word beyond next_word, or
// word_cursor_ is null when its row is used up.
WERD_RES* PAGE_RESULT_ITERATOR::walk(bool new_block, WERD_RES* mark_on_block_change) {
  prev_word = word;
  prev_row = row;
  prev_block = block;
  word = next_word;
  row = next_row;
  block = next_block;
  // Pieces of a combination are stepped over, as the combination before them stands for them all.
  auto first_shown = [](const ROW_RES* r, WERD_RES* from) {
    while (from && from->combo_part) from = next_in(r->word_results, from);
    return from;
  };
  while (block_cursor_) {
    if (new_block) {
      row_cursor_ = first_in<ROW_RES>(block_cursor_->row_results);
      word_cursor_ = row_cursor_ ? first_shown(row_cursor_, first_in<WERD_RES>(row_cursor_->word_results)) : nullptr;
      new_block = false;
    }
    while (row_cursor_) {
      if (word_cursor_) {
        next_word = word_cursor_;
        next_row = row_cursor_;
        next_block = block_cursor_;
        word_cursor_ = first_shown(row_cursor_, next_in(row_cursor_->word_results, word_cursor_));
        return word;
      }
      row_cursor_ = next_in(block_cursor_->row_results, row_cursor_);
      word_cursor_ = row_cursor_ ? first_shown(row_cursor_, first_in<WERD_RES>(row_cursor_->word_results)) : nullptr;
    }
    block_cursor_ = next_in(page_res->block_results, block_cursor_);
    new_block = true;
    if (mark_on_block_change) mark_on_block_change->status_6 = 1;
  }
  // At the end of the page the last word is still returned once with a null next_word; the call
  // after that returns null.
  next_word = nullptr;
  next_row = nullptr;
  next_block = nullptr;
  return word;
}

WERD_RES* PAGE_RESULT_ITERATOR::internal_forward(bool new_block) { return walk(new_block, nullptr); }

WERD_RES* PAGE_RESULT_ITERATOR::forward_marking_blocks(bool new_block) { return walk(new_block, word); }

WERD_RES* PAGE_RESULT_ITERATOR::forward_block() {
  // While next_word is in the current block, block_cursor_ is on that block too, so moving it one
  // on skips the remaining words. If the next word is already in another block, or there is none,
  // the plain step below is enough.
  if (next_block && next_block == block) {
    block_cursor_ = next_in(page_res->block_results, block_cursor_);
    // Clearing the window and loading afresh means that after such a skip the previous word, row
    // and block are null.
    word = next_word = nullptr;
    row = next_row = nullptr;
    block = next_block = nullptr;
    internal_forward(true);
  }
  return internal_forward(false);
}

// Adds the current word to the totals of row, block and page, so it must be called once per word.
// A word of 5 characters with 3 accepted adds 5 to the character counts and 2 to the reject
// counts.
void PAGE_RESULT_ITERATOR::rej_stat_word() {
  if (!word || !row || !block || !page_res) return;
  int32_t n = word->reject_map.length();
  int32_t accepted = word->reject_map.accept_count();
  int32_t r = n - accepted;
  page_res->char_count += n;
  block->char_count += n;
  row->char_count += n;
  page_res->rej_count += r;
  block->rej_count += r;
  row->rej_count += r;
  // Only a word with no accepted character counts here, and by its length: 4 rejected characters
  // add 4.
  if (accepted == 0) row->whole_word_rej_count += r;
}

// Orders records by a 32-bit key in their first four bytes. Copying the bytes works at any
// alignment, and comparing rather than subtracting avoids overflow with keys of opposite sign.
int compare_int32_key_ascending(const void* a, const void* b) {
  int32_t x, y;
  memcpy(&x, a, 4);
  memcpy(&y, b, 4);
  return (x > y) - (x < y);
}

int compare_int16_key_descending(const void* a, const void* b) {
  int16_t x, y;
  memcpy(&x, a, 2);
  memcpy(&y, b, 2);
  // The operands are swapped compared with the ascending version, so for keys 3 and 8 the result
  // is 1 and 8 sorts first.
  return (y > x) - (y < x);
}
