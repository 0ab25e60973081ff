// Clean-up phases over the regions of a layout pass: fine textures (halftone
// screens, dithering) dissolved, and text lines split over several regions
// joined again.
#ifndef ENGINE_LAYOUT_REGION_MERGING_H
#define ENGINE_LAYOUT_REGION_MERGING_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// Regions of more than 24 blobs that are almost all tiny lose their blobs
// to the discard list and are marked removed (pages of 250 dpi or more).
// Always 1.
int dissolve_fine_texture_regions(sdk_instance* instance, LAYOUT_REGION* regions, int32_t count,
                                  BLOBNBOX_LIST* discard);

// One-line regions absorb like-stroked regions of one or two lines beside
// them across the line. 1, or 2 with nothing changed when the work array
// cannot be had.
int merge_line_regions_horizontal(LAYOUT_REGION** regions, int32_t count, double page_stroke);
int merge_line_regions_vertical(LAYOUT_REGION** regions, int32_t count, double page_stroke);

// A one-line region that goes on a row of a region of several lines, a
// word space after that row's last ink, joins it: the end of a line that
// the block growth left alone. Always 1.
int join_line_tails(LAYOUT_REGION** regions, int32_t count);

// Ascending box bottom (left) over pointers to region pointers.
int compare_region_bottom(const void* a, const void* b);
int compare_region_left(const void* a, const void* b);

#endif
