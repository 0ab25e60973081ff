// The boxes of every component of a page, for the caller of row making:
// one new blob box (box only, rows counted from the top of the page) per
// component in the rows, the special lists and the instance's side lists.
#ifndef ENGINE_BLOB_BOX_EXPORT_H
#define ENGINE_BLOB_BOX_EXPORT_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

// Appends to out (caller-owned). 1, or 2 with the boxes made so far kept.
int export_page_blob_boxes(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, BLOBNBOX_LIST* out);
// page_blocks: the page's blocks, so that each blob of the instance's lists
// is exported once, with the block that holds it; null exports them all.
int export_block_blob_boxes(sdk_instance* instance, TO_TEXT_BLOCK* block, const TO_TEXT_BLOCK_LIST* page_blocks,
                            BLOBNBOX_LIST* out);

#endif
