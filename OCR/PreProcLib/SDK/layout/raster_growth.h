// Growth of the page raster that links layout nodes: every node's painted
// cells claim their empty neighbours ring by ring up to the link distance,
// and two nodes whose claims meet are linked with the ring they met in. The
// serial form walks the whole page; the banded form grows horizontal bands
// on the kernel pool and makes exactly the links of the serial form, in the
// same order.
#ifndef ENGINE_LAYOUT_RASTER_GROWTH_H
#define ENGINE_LAYOUT_RASTER_GROWTH_H

#include <stdint.h>

#include "ccstruct/geometry.h"

struct sdk_instance;
struct LAYOUT_NODE;

// Paints a node's blob box into the raster (cell 0 is the page box's
// bottom left): a cell keeps the first node painted on it, a later node
// there is linked to it at distance 0.
void paint_raster_node(sdk_instance* instance, LAYOUT_NODE* node, const BOX16& page, LAYOUT_NODE*** node_rows,
                       int32_t columns, int32_t rows, bool limit8);

// node_rows: rows of painted node references (each row `columns` wide),
// changed by the growth (claimed cells take their owner). 1, or 2 out of
// memory (no link made then).
int grow_raster_links_serial(sdk_instance* instance, LAYOUT_NODE*** node_rows, int32_t columns, int32_t rows,
                             int32_t link_distance, bool limit8);

// Painting and growth of nodes[0 .. node_count) (each at nodes[its
// index], painted in that order) in bands on the kernel pool, without a page
// raster: the links of painting every node and then the serial growth, in
// the same order. Bands overlap by more than the link distance, so every
// band sees all the claims that reach its own rows; each band's links carry
// the place of their making in the serial order (painting: node, row,
// column; growth: ring, first claim, path of steps), and the links of all
// bands are made in that order. seed_limit8 is the list limit of the
// seeding links (the serial form's seeding takes it from the instance);
// band_count is the most bands to use. *banded is false when the page is
// too small or the distance too long for bands (nothing is done; the caller
// paints and grows serially). 1, or 2 out of memory (no link made).
int grow_raster_links_banded(sdk_instance* instance, LAYOUT_NODE* nodes, int32_t node_count, const BOX16& page,
                             int32_t columns, int32_t rows, int32_t link_distance, bool limit8, bool seed_limit8,
                             int32_t band_count, bool* banded);

#endif
