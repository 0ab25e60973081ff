// The page's text ordering after component finding: rows, words and the
// final tidying of the page's blocks, and the release of row blobs on the
// failure paths.
#ifndef ENGINE_PAGE_TEXT_ORDER_H
#define ENGINE_PAGE_TEXT_ORDER_H

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "textord/row_lists.h"  // cleanup_blocks

struct sdk_instance;

// Rows, words and tidying of one page or zone; the row blobs are released
// when a step fails.
int textord_page(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                 TO_TEXT_BLOCK_LIST* working, void* recogniser);
// Columnar blocks are split first and row making classifies the page; a
// page of a class other than 0 gets no words. rectangles as make_rows.
int textord_page_ext(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                     TO_TEXT_BLOCK_LIST* working, void* recogniser, BLOBNBOX_LIST** rectangles, int32_t* page_class);
// Rows only: the page's skew goes to page_skew_gradient.
int textord_rows_only(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks);
// Rows only for orientation detection.
int textord_rows_only_alt(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* orientation, float* skew,
                          int32_t* confidence);

// Junk and empty rows go, kept rows are cleaned; blocks left without rows go.
int tidy_page_blocks(sdk_instance* instance, TEXT_BLOCK_LIST* blocks);

#endif
