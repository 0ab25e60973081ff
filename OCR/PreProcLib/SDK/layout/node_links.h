// Mutual nearest-neighbour lists of layout nodes, nearest first, with the
// pruning of neighbours that lie behind a nearer one in the same direction.
#ifndef ENGINE_NODE_LINKS_H
#define ENGINE_NODE_LINKS_H

#include <stdint.h>

#include "layout/layout_records.h"

struct sdk_instance;

struct CELL_CLAIM {
  int32_t column;
  int32_t row;
  LAYOUT_NODE* owner;
};

// Overlaps of the own boxes along x and along y; negative is a gap.
int32_t node_hov(const LAYOUT_NODE* a, const LAYOUT_NODE* b);
int32_t node_vov(const LAYOUT_NODE* a, const LAYOUT_NODE* b);
// 0 left, 1 right, 2 below, 3 above, 4 none (x has a container).
int node_direction_code(const LAYOUT_NODE* from, const LAYOUT_NODE* x);

void link_nodes(sdk_instance* instance, LAYOUT_NODE* a, LAYOUT_NODE* b, int32_t distance, bool small_limit);
void prune_shadowed_neighbour(LAYOUT_NODE* n);
void prune_shadowed_neighbour_wide(LAYOUT_NODE* n);
int link_blocked(const LAYOUT_NODE* a, const LAYOUT_NODE* b, int32_t distance, bool small_limit);
// One growth step of node territories on a raster: claims go to the array
// (the caller sizes it for every cell), neighbouring territories are linked.
void link_raster_neighbours(sdk_instance* instance, CELL_CLAIM* claims, int32_t* claim_count, uint8_t** visited,
                            LAYOUT_NODE*** nodes, int32_t columns, int32_t rows);

#endif
