// Baselines of layout lines: the line's typical character height, a flat
// median line through the nodes' bottoms (tops when upside down), the bends
// away from it, and the piecewise baseline evaluated at the line's ends and
// middle. The vertical twins work along y for lines of vertical text.
#ifndef ENGINE_LAYOUT_LINE_BASELINE_H
#define ENGINE_LAYOUT_LINE_BASELINE_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

// 1, 2 out of memory, or a callee's failure; fields written before a
// failure stay.
int fit_line_baseline(sdk_instance* instance, LAYOUT_LINE* line, bool upside_down);
int fit_line_flat(sdk_instance* instance, LAYOUT_LINE* line, bool upside_down, float slope);
int fit_line_flat_vertical(sdk_instance* instance, LAYOUT_LINE* line, bool upside_down, float slope);
int estimate_line_height(sdk_instance* instance, LAYOUT_LINE* line, float* height);
int estimate_line_height_vertical(sdk_instance* instance, LAYOUT_LINE* line, float* height);
// positions needs node_count + 1 entries.
int find_baseline_bends(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions,
                        bool upside_down, uint8_t* bent);
int find_baseline_bends_vertical(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions,
                                 bool upside_down, uint8_t* bent);
// *coefficients (3 doubles per segment) is malloc'ed; the caller frees it.
int fit_baseline_segments(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments, int32_t* positions,
                          bool upside_down, double** coefficients);
int fit_baseline_segments_vertical(sdk_instance* instance, LAYOUT_LINE* line, int32_t* segments,
                                   int32_t* positions, bool upside_down, double** coefficients);
int fit_lines_slope(sdk_instance* instance, float* slope, float* intercept, LAYOUT_LINE* const* lines,
                    int32_t count, bool use_tops, double min_height);
int fit_lines_slope_vertical(sdk_instance* instance, float* slope, LAYOUT_LINE* const* lines, int32_t count,
                             bool use_tops, double min_height);

bool lines_separated_vertically(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, int32_t min_gap);
bool line_lies_above(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b);

#endif
