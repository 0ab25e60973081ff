// Word making double for page tests: every row becomes one text row of one
// word holding all its blobs.
#ifndef ENGINE_TESTS_ONE_WORD_ROWS_H
#define ENGINE_TESTS_ONE_WORD_ROWS_H

#include "ccstruct/blob_box.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "textord/row_lists.h"

struct sdk_instance;

// Only the working list is read. The lambdas share one status: after the first row that fails, the
// remaining rows are skipped and that status is returned.
inline int OneWordPerRow(sdk_instance*, TEXT_BLOCK_LIST*, TO_TEXT_BLOCK_LIST*, TO_TEXT_BLOCK_LIST* working, void*,
                         float) {
  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*working, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      if (status != 1) return;
      C_BLOB_LIST blobs;
      for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
        if (b->outline_blob) blobs.append_element(b->outline_blob);
        // The outline now goes to the word, so the row's blob lets go of it and the two never
        // point at the same outline.
        b->outline_blob = nullptr;
      });
      WERD* word = new WERD;
      status = word->init(&blobs, 0, "", 0);
      TEXT_ROW* text = new TEXT_ROW;
      if (status == 1) status = text->init_from_row(row, 0, 0);
      // Word and row are linked in even after a failed step, so the source block holds them either
      // way.
      text->words.append_element(word);
      block->source_block->rows.append_element(text);
    });
  });
  return status;
}

#endif
