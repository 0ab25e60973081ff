// Graphics taken out of a text block before it is handed on: a lone
// oversized blob, frames with text inside, overlapping shapes, solid bars,
// and shapes that neither line up as characters nor stack as lines.
#ifndef ENGINE_LAYOUT_GRAPHIC_SPLIT_H
#define ENGINE_LAYOUT_GRAPHIC_SPLIT_H

#include "ccstruct/blob_box.h"
#include "ccstruct/statistics.h"

// Moves the graphic blobs of the block's list, in order, to the end of the
// split-off list. `heights` is the page's blob-height histogram. 1, or 2
// with nothing moved when the work records cannot be had.
int split_graphic_blobs(const HISTOGRAM* heights, BLOBNBOX_LIST* block_list, BLOBNBOX_LIST* split_off);

#endif
