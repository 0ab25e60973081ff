// Row lines under the page's common gradient, splitting rows at wide gaps,
// and every row's baseline spline.
#ifndef ENGINE_ROW_FITS_H
#define ENGINE_ROW_FITS_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

// Median line through the bottom centres of the row's blob boxes.
int fit_row_line(TO_ROW* row);
int fit_parallel_row_line(sdk_instance* instance, TO_ROW* row, float gradient);
int fit_parallel_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t unused, bool flag, float gradient);
// Rows from the iterator's position to the end; gradient may be null.
int split_rows_at_gaps(sdk_instance* instance, const float* gradient, float allowance, TO_ROW_IT* rows);
int fit_row_baseline(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK* block);
// breaks: room for the row's blob count + 1.
int find_baseline_breaks(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK* block, int32_t* segments,
                         int32_t* breaks, bool* bumpy);
// coefficients: room for 3 per segment.
int fit_baseline_segments(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK* block, int32_t* segments,
                          int32_t* breaks, double* coefficients);
int fit_row_baselines(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t unused, bool flag, void* context,
                      float gradient);

#endif
