// X-height, ascender rise and descender drop of a word measured on its own
// blobs against one of its line fits; runs of a small repeated character
// count once.
#ifndef ENGINE_WORD_XHEIGHT_H
#define ENGINE_WORD_XHEIGHT_H

#include <stdint.h>

#include "ccstruct/werd.h"

struct sdk_instance;
class HISTOGRAM;

int estimate_word_xheight(sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit, int32_t line_size, void* recogniser,
                          float gradient);
// groups: one int per blob, zeroed by the caller; run numbers from 1.
int mark_word_repeated_runs(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, void* recogniser,
                            int32_t* groups, int32_t* group_count, float size_limit);
void fill_word_height_histograms(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, int32_t low,
                                 int32_t high, HISTOGRAM* tops, HISTOGRAM* floating_tops, float gradient,
                                 const int32_t* groups, int32_t group_count);
int find_word_descender_drop(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, int32_t evidence,
                             HISTOGRAM* tops, int32_t* drop, float gradient);

#endif
