// Gives back to their rows the letters that touch an underline: the
// underline blob is cut at the edges of every column range where it has ink
// in its row's text band; the letter parts join the row, the bare bar
// pieces become the block's underline list.
#ifndef ENGINE_UNDERLINE_RESTORATION_H
#define ENGINE_UNDERLINE_RESTORATION_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/point_list.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/statistics.h"

struct sdk_instance;

// 1; 2 out of memory; -16 (not available) with the block unchanged when
// there are underlines to restore and no blob chopper is installed; or the
// chopper's failure.
int restore_underlined_blobs(sdk_instance* instance, TO_TEXT_BLOCK* block);
// rows from the top row down; null for an empty list.
TO_ROW* find_underline_row(TO_ROW_LIST* rows, const BLOBNBOX* box);
// Column ranges with ink in the band: x the first column, y the one after.
int find_underline_cuts(const BLOBNBOX* box, const QUAD_SPLINE* baseline, ICOORDELT_LIST* cuts, float band_height,
                        float band_offset);
// Adds per column the outline's (and its nested outlines') pixels in the
// band from baseline + offset, band_height high.
void add_band_pixel_counts(const CHAIN_OUTLINE* outline, const QUAD_SPLINE* baseline, float band_height,
                           float band_offset, HISTOGRAM* counts);

#endif
