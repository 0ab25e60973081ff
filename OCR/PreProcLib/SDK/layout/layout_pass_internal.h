// Steps of the layout pass that its threaded form shares.
#ifndef ENGINE_LAYOUT_PASS_INTERNAL_H
#define ENGINE_LAYOUT_PASS_INTERNAL_H

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;
struct LAYOUT_PASS;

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

int64_t layout_box_area(const BOX16& b);
BOX16 layout_grown_box(const BOX16& b, int32_t d);
// The boxes of the listed regions `wanted` takes, in list order, appended to
// a malloc'ed array (left untouched when none is taken). 1 or 2.
int collect_region_boxes(LAYOUT_REGION* const* list, int32_t count, bool (*wanted)(const LAYOUT_REGION*),
                         BOX16** boxes, int32_t* box_count);

// How far a standing picture and an oversized blob reach, and whether the
// picture is tall enough for the blob (given its box and its reach).
struct PICTURE_REACH {
  BOX16 (*region_reach)(const LAYOUT_REGION* r);
  BOX16 (*blob_reach)(const BLOBNBOX* b);
  bool (*tall_enough)(const LAYOUT_REGION* r, const BOX16& blob_box, const BOX16& blob_reach);
};
// Keeps the standing pictures, gives each oversized blob to the picture it
// overlaps most and collects the picture boxes. 1 or a failing status.
int collect_pictures(sdk_instance* instance, LAYOUT_PASS* pass, LAYOUT_REGION** list, int32_t count,
                     const PICTURE_REACH& reach, BOX16** pictures, int32_t* picture_count);

#endif
