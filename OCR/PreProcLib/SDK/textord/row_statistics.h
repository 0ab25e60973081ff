// Row spacing of a block and the height tools that x-height estimates are
// built from: height histograms of a row's blob boxes above its baseline,
// the strongest histogram values, the x-height and descender finders, and
// the setter that hands a row the block's heights.
#ifndef ENGINE_ROW_STATISTICS_H
#define ENGINE_ROW_STATISTICS_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

struct HEIGHT_RECORD {
  BOX16 box;
  float baseline = 0;  // the baseline at the box's centre x
  int32_t floating = 0;
};

int estimate_row_spacing(sdk_instance* instance, TO_TEXT_BLOCK* block);
void fill_row_height_histograms(sdk_instance* instance, TO_ROW* row, int32_t low, int32_t high, HISTOGRAM* tops,
                                HISTOGRAM* floating_tops, float gradient);
// records, when asked for, is a malloc'd array the caller frees.
void fill_row_height_histograms_ext(sdk_instance* instance, TO_ROW* row, int32_t low, int32_t high, HISTOGRAM* tops,
                                    HISTOGRAM* floating_tops, float gradient, HISTOGRAM* heights,
                                    HEIGHT_RECORD** records, int32_t* record_count);
int find_descender_drop(sdk_instance* instance, TO_ROW* row, int32_t evidence, HISTOGRAM* tops, int32_t* drop,
                        float gradient);
int32_t histogram_top_values(const HISTOGRAM* histogram, int32_t low, int32_t high, int32_t* values,
                             int32_t capacity);
int32_t find_x_height(sdk_instance* instance, HISTOGRAM* tops, HISTOGRAM* floating_tops, int32_t low, int32_t high,
                      const HEIGHT_RECORD* records, int32_t record_count, float* x_height, float* ascender_rise,
                      int32_t* confidence);
void set_row_heights(sdk_instance* instance, TO_ROW* row, float x_height, float ascender_rise, float descender_drop);

#endif
