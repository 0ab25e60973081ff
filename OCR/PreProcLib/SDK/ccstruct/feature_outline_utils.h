// Small helpers of the classifier's feature code: normalising a ring of
// feature points, a blob's centre in eighths of a pixel, freeing a list of
// separately obtained blocks.
#ifndef ENGINE_FEATURE_OUTLINE_UTILS_H
#define ENGINE_FEATURE_OUTLINE_UTILS_H

#include <stdint.h>

#include "cutil/plain_list.h"

struct CHOP_BLOB;

struct FPOINT {
  float x;
  float y;
};

// Ring cells are LIST_CELLs whose data is an FPOINT and whose last cell
// links back to the first.
void normalise_point_ring(LIST_CELL* any_cell, float origin_x, float origin_y, float scale_x, float scale_y);
// 32-bit results: eighths of a 16-bit coordinate pass 16 bits above x 4,095.
void blob_centre_eighths(const CHOP_BLOB* blob, int32_t* x, int32_t* y);
// Frees every block (C allocator) and its cell.
void free_block_list(LIST list);

#endif
