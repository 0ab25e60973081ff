// The page's text ordering after component finding: rows, words and the
// final tidying of the page's blocks, and the release of row blobs on the
// failure paths.
#ifndef ENGINE_PAGE_TEXT_ORDER_H
#define ENGINE_PAGE_TEXT_ORDER_H

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// Releases the outline and polygonal blobs of every row blob box; the boxes,
// rows and blocks stay for their owners.
void cleanup_blocks(TO_TEXT_BLOCK_LIST* blocks);
// Junk and empty rows go, kept rows are cleaned; blocks left without rows go.
int tidy_page_blocks(sdk_instance* instance, TEXT_BLOCK_LIST* blocks);

#endif
