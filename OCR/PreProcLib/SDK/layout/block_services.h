// Small services the layout pass shares with component finding and the blob
// filter: the block box from its blobs, region extents counted into coverage
// profiles, and the release of a region's block records.
#ifndef ENGINE_LAYOUT_BLOCK_SERVICES_H
#define ENGINE_LAYOUT_BLOCK_SERVICES_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

// The source block's outline box becomes the union of the boxes of all five
// blob lists (the empty box when there are none).
void update_block_box_from_blobs(TO_TEXT_BLOCK* block);

// Adds 1 to every bucket a region's x (y) extent covers; buckets past the
// end are cut to the last, an extent left of bucket 0 starts at 0.
void add_region_x_extent_to_profile(int32_t* profile, int32_t bucket_count, const LAYOUT_REGION* region,
                                    int32_t origin, int32_t bucket_width);
void add_region_y_extent_to_profile(int32_t* profile, int32_t bucket_count, const LAYOUT_REGION* region,
                                    int32_t origin, int32_t bucket_width);

// smooth_profile when 1 < window <= length; otherwise the profile stays.
void smooth_profile_guarded(int32_t* profile, int32_t length, int32_t window);

// For an ascending sort of records by their second int32 field; the
// arguments point at record pointers.
int compare_by_second_field(const void* a, const void* b);

// Releases a list head made with new (its elements are the caller's).
void delete_list_head(SLINK_LIST* head);
void no_operation();
// Drops a list's links without touching its elements (their owners are
// elsewhere, e.g. the layout nodes own the blobs).
void forget_list(SLINK_LIST* list);

// Destroys a region's block in progress together with the text block it
// owns; the block's blobs go with it.
void destroy_region_block(TO_TEXT_BLOCK* block);

// Moves every element of `from` to the end of `to`, keeping their order.
void move_list_to_end(SLINK_LIST* from, SLINK_LIST* to);

// The region's blob statistics (box, count, mean width, height, longer side
// and stroke) from its block's blobs, else from its nodes' blobs; nothing
// changes when there are none. With stroke_from_block the block's own stroke
// width stands for the mean stroke of a region that has a block.
void measure_region_blobs(LAYOUT_REGION* r, bool stroke_from_block);

#endif
