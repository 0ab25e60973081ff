// Geometry of the blobs behind blob boxes: chopping a wide blob box into
// pieces about a pitch wide, how far outlines reach within a range of
// columns (or rows), turned copies of blobs, and a row's vertical
// projection. Only a blob's own outline list is visited, not the nested
// outlines, except in the projection. A rotation is (cos, sin).
#ifndef ENGINE_BLOB_BOX_GEOMETRY_H
#define ENGINE_BLOB_BOX_GEOMETRY_H

#include "ccstruct/blob_box.h"
#include "ccstruct/poly_blob.h"

struct sdk_instance;

// lo and hi start at 2^31 and -2^31 and are widened by every outline point
// (and polygon edge crossing) within the range.
void poly_blob_y_extent(const POLY_BLOB* blob, float* lo, float* hi, float x_from, float x_to, FLOAT_POINT rotation);
void outline_blob_y_extent(const C_BLOB* blob, float* lo, float* hi, float x_from, float x_to);
void outline_blob_x_extent(const C_BLOB* blob, float* lo, float* hi, float y_from, float y_to);
// The same for several bands of rows (band i: bands[2i] .. bands[2i + 1],
// extent lo[i] .. hi[i]) in one walk of the outlines.
void outline_blob_x_extents(const C_BLOB* blob, int count, const float* bands, float* lo, float* hi);

// Cuts blob box c into floor(width / pitch) slices measured over the group
// first .. last; c keeps the leftmost slice, blobless pieces for the others
// follow last, left to right. 1, or 2 (pieces made so far stay).
int chop_blob_box(BLOBNBOX* c, BLOBNBOX_IT* first, BLOBNBOX_IT* last, FLOAT_POINT rotation, float pitch);

int turned_poly_blob_copy(const POLY_BLOB* blob, POLY_BLOB** out, FLOAT_POINT rotation);
int turned_poly_blob_from_outline_blob(const C_BLOB* blob, POLY_BLOB** out, float x_height, FLOAT_POINT rotation);
int turned_outline_blob_copy(const C_BLOB* blob, C_BLOB** out, FLOAT_POINT rotation);

// Black-pixel count per column of the row's blob boxes, over the union of
// their boxes widened by 10 each side.
int compute_projection(sdk_instance* instance, TO_ROW* row);

#endif
