#include "textord/page_text_order.h"

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/row_tidying.h"
#include "vkstatus.h"

void cleanup_blocks(TO_TEXT_BLOCK_LIST* blocks) {
  if (!blocks) return;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [](TO_TEXT_BLOCK* block) {
    for_each_element<TO_ROW>(block->row_list, [](TO_ROW* row) {
      for_each_element<BLOBNBOX>(row->blob_list, [](BLOBNBOX* b) {
        if (b->outline_blob) C_BLOB::destroyer(b->outline_blob);
        if (b->polygon_blob) POLY_BLOB::destroyer(b->polygon_blob);
        b->outline_blob = nullptr;
        b->polygon_blob = nullptr;
      });
    });
  });
}

int tidy_page_blocks(sdk_instance* instance, TEXT_BLOCK_LIST* blocks) {
  if (!instance || !instance->engine || !blocks) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  SLINK_ITERATOR block_it(blocks);
  for (block_it.mark_pass_start(); !block_it.pass_done(); block_it.forward()) {
    TEXT_BLOCK* block = static_cast<TEXT_BLOCK*>(block_it.data());
    SLINK_ITERATOR row_it(&block->rows);
    for (row_it.mark_pass_start(); !row_it.pass_done(); row_it.forward()) {
      TEXT_ROW* row = static_cast<TEXT_ROW*>(row_it.data());
      if (row->words.is_empty() || (e->junk_row_removal && is_junk_row(instance, row))) {
        TEXT_ROW::destroyer(row_it.extract());
        continue;
      }
      int status = e->word_noise_cleanup ? clean_row_words(instance, row) : 1;
      if (status == 1 && e->flat_baseline_tolerance >= 0) status = flatten_row_baseline(instance, row);
      if (status != 1) return status;
    }
    if (block->rows.is_empty()) TEXT_BLOCK::destroyer(block_it.extract());
  }
  return 1;
}
