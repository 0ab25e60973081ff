// Which quarter turn a vertical region of Latin-type text has: the line-up
// of the glyphs' right and left edges, the side of single off-centre holes
// and the side of long flat edges, combined by a fixed tree of thresholds.
#ifndef ENGINE_ROTATION_ESTIMATE_H
#define ENGINE_ROTATION_ESTIMATE_H

#include <stdint.h>

#include "ccstruct/poly_blob.h"
#include "layout/layout_records.h"

struct sdk_instance;

struct LAYOUT_FPOINT {
  float x;
  float y;
};

// Angle -90 or 90 (0 when no node qualifies, confidence -1); spare is 0.
int estimate_rotation_direction(sdk_instance* instance, LAYOUT_REGION* region, float* angle, float* spare,
                                int32_t* confidence);
int direction_alignment_peak(sdk_instance* instance, const LAYOUT_FPOINT* points, int32_t count, float* peak,
                             int32_t* off_count);
// 1 more holes left of centre, 0 more right, -1 as many.
int vote_hole_side(sdk_instance* instance, const LAYOUT_REGION* region, int32_t* right_holes, int32_t* left_holes);
int vote_edge_side(sdk_instance* instance, const LAYOUT_REGION* region, int32_t* below, int32_t* above);
int count_flat_edges_by_side(sdk_instance* instance, const OUTLINE_LIST* outlines, int32_t line_y, int32_t half_width,
                             int32_t* below, int32_t* above);
// Confidence of the edge line-up route from the two peaks and off counts;
// -1 for a difference of exactly 10.
int32_t route_a_confidence(double d, int32_t n, float phi, float plo, int32_t ohi, int32_t olo);
// Whether a node's box takes part in the edge line-up.
bool rotation_node_qualifies(const LAYOUT_NODE* node);

#endif
