// Count tallies: a small histogram of int32 buckets behind a running total,
// for the segmentation search's metrics.
#ifndef ENGINE_COUNT_TALLY_H
#define ENGINE_COUNT_TALLY_H

#include <stdint.h>

// Block layout: [0] total, [1] bucket count n, [2 .. n + 1] the buckets.
// Released with free(). 1; 2 when the heap has no block (out unchanged);
// -13 for a null out or a negative n (out unchanged).
int new_tally(int32_t n, int32_t** out);

#endif
