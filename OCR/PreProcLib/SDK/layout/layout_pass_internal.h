// Steps of the layout pass that its threaded form shares.
#ifndef ENGINE_LAYOUT_PASS_INTERNAL_H
#define ENGINE_LAYOUT_PASS_INTERNAL_H

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

// Destroys a block's records while its blobs live on with their nodes.
void drop_block_keep_blobs(TO_TEXT_BLOCK* block);
void destroy_blobs(BLOBNBOX_LIST* list);
// Descending box bottom: the top of the page first.
int compare_region_bottom_descending(const void* a, const void* b);
// The picture filter: whether a picture region stands as a picture, with the
// page content box shrunk to `inner`.
bool picture_kept(const LAYOUT_REGION* r, const BOX16& inner);
// Whether an output region's box is an area taken out of the text.
bool area_wanted(const LAYOUT_REGION* r);

#endif
