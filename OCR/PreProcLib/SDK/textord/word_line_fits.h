// Line fits of a word on its own, without its row: the straight baseline of
// a given gradient through its blob bottoms, its line size from the blob
// heights, and its baseline spline.
#ifndef ENGINE_WORD_LINE_FITS_H
#define ENGINE_WORD_LINE_FITS_H

#include <stdint.h>

#include "ccstruct/werd.h"

struct sdk_instance;

// blobs: a list of C_BLOBs (a word's outline-coded blob list).
int word_line_size(sdk_instance* instance, const SLINK_LIST* blobs, float* line_size);
// Fills line fits 0 to 3 of the word with one straight fit.
int word_lms_line_fit(sdk_instance* instance, WERD* word, float gradient);

// breaks: room for the word's blob count + 1.
int find_word_baseline_breaks(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit,
                              int32_t* segment_count, int32_t* breaks, bool* bumpy);
// breaks as above; *coefficients is malloc'd (3 per segment), the caller's.
int fit_word_baseline_segments(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit,
                               int32_t* segment_count, int32_t* breaks, double** coefficients);
int word_lms_spline_fit(sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit);

#endif
