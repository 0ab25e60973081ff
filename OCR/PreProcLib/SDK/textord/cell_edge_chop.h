// Cutting a blob box's outlines at a character-cell edge: the chain-coded
// and polygonal cutters behind one entry, which is also the instance's
// column chopper (underline restoration cuts letters off underlines with it).
#ifndef ENGINE_CELL_EDGE_CHOP_H
#define ENGINE_CELL_EDGE_CHOP_H

#include <stdint.h>

#include "textord/textord_instance.h"

// Cuts the box's blob at chop_x (box null: only what the right lists hold);
// the left lists get the pieces left of the line, the right lists keep the
// rest for the next edge. The box is deleted on success; on failure it stays
// with the caller, a consumed blob cleared from it. A polygonal blob (or
// polygonal outlines pending) takes the polygonal cutter. 1, 2, -13.
int chop_blob_at_cell_edge(sdk_instance* instance, BLOBNBOX* box, int32_t chop_x, OUTLINE_LIST* left_polygons,
                           OUTLINE_LIST* right_polygons, CHAIN_OUTLINE_LIST* left_outlines,
                           CHAIN_OUTLINE_LIST* right_outlines, float tolerance);

#endif
