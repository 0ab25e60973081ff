// Lengths of a region's outline edges by direction: the larger blobs'
// outlines become polygons, nearly collinear edges are joined, and each edge
// adds its length to the bin of its angle in [-90, +90] degrees.
#ifndef ENGINE_EDGE_HISTOGRAM_H
#define ENGINE_EDGE_HISTOGRAM_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/poly_blob.h"
#include "layout/layout_records.h"

struct sdk_instance;

int region_edge_histogram(sdk_instance* instance, const LAYOUT_REGION* region, int32_t* histogram, int32_t bins,
                          int32_t* total);
int blob_edge_histogram(const BLOBNBOX* blob, const LAYOUT_REGION* region, int32_t* histogram, int32_t bins,
                        int32_t* total);
void add_edge_directions(const OUTLINE* outline, int32_t* histogram, int32_t bins, int32_t* total);
// The polygon size limit of a region's outlines.
float region_outline_limit(const LAYOUT_REGION* region);

#endif
