// Small operations on polygonal outlines shared by orientation detection and
// page layout: the extent of the corners, the joining of nearly collinear
// edges and the count of long upright edges on either side of a column.
#ifndef ENGINE_POLYGON_OUTLINE_OPS_H
#define ENGINE_POLYGON_OUTLINE_OPS_H

#include <stdint.h>

#include "ccstruct/poly_blob.h"

// The outline's own box united with the floor/ceiling extent of its corners
// and, recursively, with its children's boxes.
BOX16 polygon_outline_box(const OUTLINE* outline);
// Joins consecutive edges within about 8 degrees of each other (same
// sense), then does the same for every child.
void merge_collinear_edges(OUTLINE* outline);
void merge_collinear_edges_list(OUTLINE_LIST* list);
// Adds the long, nearly upright edges lying wholly left / right of x0.
int count_vertical_edges(const OUTLINE_LIST* list, int32_t x0, int32_t min_length, int32_t* left, int32_t* right);

#endif
