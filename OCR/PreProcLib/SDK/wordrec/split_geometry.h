// Split-point geometry: turn angles at outline points, the candidate split
// points of an outline, points inserted where a ring meets a vertical line,
// the small-piece and crossing tests, the other end of a split straight
// above or below a point, and the grades that score a split (lower better).
#ifndef ENGINE_SPLIT_GEOMETRY_H
#define ENGINE_SPLIT_GEOMETRY_H

#include <stdint.h>

#include "cutil/priority_heap.h"
#include "wordrec/seam.h"

struct sdk_instance;

int turn_angle(const EDGE_POINT* p1, const EDGE_POINT* p2, const EDGE_POINT* p3);  // -179 .. 180
float point_turn_angle(const EDGE_POINT* point);
int x_direction(const EDGE_POINT* point);

void offer_split_point(sdk_instance* instance, HEAP* heap, EDGE_POINT* point);
void offer_low_point(sdk_instance* instance, HEAP* heap, EDGE_POINT* point);
void offer_high_point(sdk_instance* instance, HEAP* heap, EDGE_POINT* point);
void collect_outline_split_points(sdk_instance* instance, const CHOP_OUTLINE* outline, HEAP* heap);
void add_split_points_at_x(sdk_instance* instance, const CHOP_OUTLINE* outline, HEAP* heap, int16_t x);
int insert_points_at_x(CHOP_OUTLINE* outline, int16_t x);  // 1, or 2
// The same on every outline from `first` on.
int insert_blob_points_at_x(CHOP_OUTLINE* first, int16_t x);  // 1, or 2

bool ring_part_area_is_small(const sdk_instance* instance, const EDGE_POINT* a, const EDGE_POINT* b);
bool piece_is_small(const sdk_instance* instance, const EDGE_POINT* a, const EDGE_POINT* b);
bool segments_cross(const EDGE_POINT* a, const EDGE_POINT* b, const EDGE_POINT* c, const EDGE_POINT* d);
bool segment_crosses_ring(const EDGE_POINT* a, const EDGE_POINT* b, const EDGE_POINT* ring_point);
inline bool same_edge_point(const EDGE_POINT* p, const EDGE_POINT* q) { return p == q; }
// Both coordinates closer than the engine's point tolerance.
bool points_coincide(const sdk_instance* instance, const EDGE_POINT* p, const EDGE_POINT* q);

int nearest_point_on_segment(sdk_instance* instance, const EDGE_POINT* point, EDGE_POINT* a, EDGE_POINT* b,
                             EDGE_POINT** out);  // 1, or 2
EDGE_POINT* closest_point_along(const sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* candidate,
                                int64_t* best_distance, bool exact);
EDGE_POINT* closest_point_along_plain(const sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* candidate,
                                      int64_t* best_distance);
int project_point_vertically(sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* ring_point,
                             EDGE_POINT** best, bool exact);
int project_point_vertically_plain(sdk_instance* instance, EDGE_POINT* split_point, EDGE_POINT* ring_point,
                                   EDGE_POINT** best);

float split_length_grade(const sdk_instance* instance, const CHOP_SPLIT* split);
float split_sharpness_grade(const sdk_instance* instance, const CHOP_SPLIT* split);
void piece_x_ranges(const EDGE_POINT* a, const EDGE_POINT* b, int16_t ranges[4]);
float overlap_grade(const sdk_instance* instance, const int16_t ranges[4]);
float centre_grade(const sdk_instance* instance, const int16_t ranges[4]);
float width_change_grade(const sdk_instance* instance, const int16_t ranges[4]);
float split_box_grade(const sdk_instance* instance, const CHOP_SPLIT* split, int16_t low_x, int16_t high_x);

#endif
