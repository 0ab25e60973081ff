// A row's gaps clustered into non-space and space sizes, and its first
// pitch estimate with a weak fixed or proportional verdict.
#ifndef ENGINE_ROW_GAP_PITCH_H
#define ENGINE_ROW_GAP_PITCH_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;
class HISTOGRAM;

// *ok false when the row has no usable gaps. 1, 2, -13.
int compute_row_gap_clusters(sdk_instance* instance, TO_ROW* row, int32_t n, bool testing, bool* ok);
// *ok false when the pitch samples are too spread: the row is undecided.
int estimate_row_pitch(sdk_instance* instance, TO_ROW* row, int32_t n, int32_t merge_gap, TO_TEXT_BLOCK* block,
                       bool testing, bool* ok);
// Gap and pitch samples between character-sized boxes of pitch p; true
// when more than 2 gaps were taken.
bool collect_gap_and_pitch_samples(TO_ROW* row, HISTOGRAM* gaps, HISTOGRAM* pitches, float pitch, float gap_threshold,
                                   int32_t merge_gap);
// Shared with page layout (defined with its stroke consolidation).
int compare_floats_ascending(const void* a, const void* b);

#endif
