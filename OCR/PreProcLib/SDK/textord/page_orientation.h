// Page orientation from the components of a page's blocks in progress: the
// dominant direction of nearest-neighbour joins, three shape votes (dots,
// holes, stems) and the decision that weighs them.
#ifndef ENGINE_PAGE_ORIENTATION_H
#define ENGINE_PAGE_ORIENTATION_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

struct ORIENTATION_POINT {
  float x;
  float y;
};

// angle in [-180, 180) on a 0.1-degree grid; steep_count may be null.
int dominant_neighbour_angle(const ORIENTATION_POINT* points, int32_t count, float* angle, float* peak,
                             bool right_pointing, int32_t* steep_count);

void dot_position_vote(const BOX16* small, int32_t small_count, const BOX16* candidates, int32_t candidate_count,
                       const BOX16* all, int32_t count, int32_t* dots, float* below_ratio);
// 1: more holes low than high, 0: more high, -1: a tie (or none).
int loop_position_vote(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, int32_t* holes_up, int32_t* holes_down);
int stem_side_vote(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, int32_t* left_stems, int32_t* right_stems);

// The quarter turn nearest a text direction (degrees) and what is left.
void orientation_from_direction(float direction, float* orientation, float* skew);
// Adds half a turn, kept in [0, 360).
void turn_upside_down(float* orientation);
// Confidence from the sharpness difference d of tops and bottoms when no
// vote decided: -1 exactly at d = 10.
int32_t orientation_confidence_table(int32_t k, float d, float peak_ratio, int32_t steep_max, int32_t steep_min);

// orientation: a multiple of 90 (plus 180 when upside down); confidence -1
// when undecided. The blocks' blobs are rotated and pruned.
int estimate_page_orientation(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* orientation, float* skew,
                              int32_t* confidence);
// The estimate, then every row blob box's blobs are released.
int detect_page_orientation(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* orientation, float* skew,
                            int32_t* confidence);

#endif
