// Steps of the layout pass that its threaded form shares.
#ifndef ENGINE_LAYOUT_PASS_INTERNAL_H
#define ENGINE_LAYOUT_PASS_INTERNAL_H

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// Destroys a block's records while its blobs live on with their nodes.
void drop_block_keep_blobs(TO_TEXT_BLOCK* block);
void destroy_blobs(BLOBNBOX_LIST* list);
// Descending box bottom: the top of the page first.
int compare_region_bottom_descending(const void* a, const void* b);
// The picture filter: whether a picture region stands as a picture, with the
// page content box shrunk to `inner`.
bool picture_kept(const LAYOUT_REGION* r, const BOX16& inner);
// A region still marked as a picture that no block took.
bool is_picture(const LAYOUT_REGION* r);
// Finds the picture regions of the output list, drops the mark of those
// the picture filter refuses (inside the content box shrunk by 5 %, at most
// 150 pixels a side) and counts the rest into kept. 1 or a failing status.
int keep_standing_pictures(sdk_instance* instance, LAYOUT_REGION** list, int32_t count, SLINK_LIST* discard,
                           int32_t* kept);
// Whether an output region's box is an area taken out of the text.
bool area_wanted(const LAYOUT_REGION* r);

#endif
