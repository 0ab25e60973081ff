/*
 * Takes a page through its text stages in a fixed order: row making on the working blocks, word
 * making through a hook, then tidying of the page's own block list. textord_page and
 * textord_page_ext share the last two stages through words_and_tidying and differ in what they do
 * before it; the other two entries make no words. A status of 1 means success, and other values go
 * back to the caller. The skew is kept in the instance's page_skew_gradient, except by
 * textord_rows_only_alt, which hands it out through a pointer.
 */
#include "textord/page_text_order.h"

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "ccutil/engine_hooks.h"
#include "textord/column_split.h"
#include "textord/page_orientation.h"
#include "textord/page_rows.h"
#include "textord/row_making.h"
#include "textord/row_tidying.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

// Works in place: a failure part way leaves earlier rows already removed or cleaned and later ones
// untouched. A block that came in without rows is destroyed too.
int tidy_page_blocks(sdk_instance* instance, TEXT_BLOCK_LIST* blocks) {
  if (!instance || !instance->engine || !blocks) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  SLINK_ITERATOR block_it(blocks);
  for (block_it.mark_pass_start(); !block_it.pass_done(); block_it.forward()) {
    TEXT_BLOCK* block = static_cast<TEXT_BLOCK*>(block_it.data());
    SLINK_ITERATOR row_it(&block->rows);
    for (row_it.mark_pass_start(); !row_it.pass_done(); row_it.forward()) {
      TEXT_ROW* row = static_cast<TEXT_ROW*>(row_it.data());
      // The empty test comes first, so is_junk_row is asked only about rows that have words.
      if (row->words.is_empty() || (e->junk_row_removal && is_junk_row(instance, row))) {
        // The row is unlinked before it is destroyed, and continue still passes through forward(),
        // which carries the iterator on.
        TEXT_ROW::destroyer(row_it.extract());
        continue;
      }
      // With cleanup off the status starts as 1, so the baseline step still gets its turn. A
      // negative flat_baseline_tolerance turns that step off, while 0 leaves it on.
      int status = e->word_noise_cleanup ? clean_row_words(instance, row) : 1;
      if (status == 1 && e->flat_baseline_tolerance >= 0) status = flatten_row_baseline(instance, row);
      if (status != 1) return status;
    }
    if (block->rows.is_empty()) TEXT_BLOCK::destroyer(block_it.extract());
  }
  return 1;
}

namespace {

constexpr int32_t kStageRows = 5;
constexpr int32_t kStageWords = 6;

int make_page_words(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                    TO_TEXT_BLOCK_LIST* working, void* recogniser, float gradient) {
  // A missing hook counts as a failed step, so words_and_tidying releases the working blocks for
  // it as well.
  if (!instance->make_words_hook) return VK_ERR_NOT_AVAILABLE;
  return instance->make_words_hook(instance, page_blocks, side, working, recogniser, gradient);
}

// Words and tidying once rows are made.
int words_and_tidying(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                      TO_TEXT_BLOCK_LIST* working, void* recogniser, float gradient) {
  stage_hook_noop(kStageWords);
  int status = make_page_words(instance, page_blocks, side, working, recogniser, gradient);
  if (status != 1) {
    cleanup_blocks(working);
    return status;
  }
  report_alive(instance, 30);
  return tidy_page_blocks(instance, page_blocks);
}

void append_list(SLINK_LIST* from, SLINK_LIST* to) {
  if (from->is_empty()) return;
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

}  // namespace

int textord_page(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                 TO_TEXT_BLOCK_LIST* working, void* recogniser) {
  if (!instance || !instance->engine || !page_blocks || !working) return VK_ERR_INVALID_PARAMETER;
  stage_hook_noop(kStageRows);
  // The class is not looked at after make_rows, so this entry goes on to words whatever is written
  // here.
  int32_t page_class = kPageClassNotRequested;
  float gradient = 0;
  int status = make_rows(instance, working, recogniser, &page_class, nullptr, &gradient);
  if (status != 1) {
    cleanup_blocks(working);
    return status;
  }
  instance->page_skew_gradient = gradient;
  report_alive(instance, 20);
  return words_and_tidying(instance, page_blocks, side, working, recogniser, gradient);
}

int textord_page_ext(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                     TO_TEXT_BLOCK_LIST* working, void* recogniser, BLOBNBOX_LIST** rectangles, int32_t* page_class) {
  if (!instance || !instance->engine || !page_blocks || !working || !page_class) return VK_ERR_INVALID_PARAMETER;
  stage_hook_noop(kStageRows);
  if (!instance->cjk_mode) {
    TO_TEXT_BLOCK_LIST collected;
    int status = 1;
    // Split results gather in collected and join the working list only after the loop, so this
    // count covers just the blocks present at the start.
    int32_t count = working->length();
    SLINK* element = working->first();
    for (int32_t i = 0; i < count && status == 1; ++i, element = element->next) {
      TO_TEXT_BLOCK* block = static_cast<TO_TEXT_BLOCK*>(element);
      if (block->columnar == 0 || block->columnar_done != 0) continue;
      status = split_columnar_block(instance, block, &collected);
    }
    // The new blocks' text blocks join the page (which owns them, also when
    // a later split fails), the blocks the working list.
    for_each_element<TO_TEXT_BLOCK>(collected, [&](TO_TEXT_BLOCK* b) { page_blocks->append_element(b->source_block); });
    // Joined before the status is tested, so that after a failed split cleanup_blocks(working)
    // also reaches the blocks made by earlier splits.
    append_list(&collected, working);
    if (status != 1) {
      cleanup_blocks(working);
      return status;
    }
  }
  int32_t found = 0;
  float gradient = 0;
  int status = make_rows(instance, working, recogniser, &found, rectangles, &gradient);
  if (status != 1) {
    cleanup_blocks(working);
    return status;
  }
  instance->page_skew_gradient = gradient;
  report_alive(instance, 20);
  // A rejected page of class 0 returns 1 with *page_class 0, just like a page that got its words;
  // page_rejected tells the two apart.
  if (found != 0 || instance->page_rejected == 1) {
    cleanup_blocks(working);
    *page_class = found;
    return 1;
  }
  status = words_and_tidying(instance, page_blocks, side, working, recogniser, gradient);
  if (status != 1) return status;
  *page_class = 0;
  return 1;
}

int textord_rows_only(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks) {
  if (!instance || !blocks) return VK_ERR_INVALID_PARAMETER;
  stage_hook_noop(kStageRows);
  int status = make_page_rows_only(instance, blocks, &instance->page_skew_gradient);
  if (status == 1) report_alive(instance, 100);
  return status;
}

int textord_rows_only_alt(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* orientation, float* skew,
                          int32_t* confidence) {
  if (!instance || !blocks) return VK_ERR_INVALID_PARAMETER;
  stage_hook_noop(kStageRows);
  int status = detect_page_orientation(instance, blocks, orientation, skew, confidence);
  // Progress goes to 100 whatever the status, while textord_rows_only reports it only on success.
  report_alive(instance, 100);
  return status;
}
