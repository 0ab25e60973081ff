// Skew of a region's grown lines and the deskewed boxes of its nodes.
#ifndef ENGINE_LAYOUT_GROWN_LINE_SKEW_H
#define ENGINE_LAYOUT_GROWN_LINE_SKEW_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

// Slope histogram bin of a slope: (k + 1) x 100, clamped to 0..199.
int32_t skew_slope_bin(float slope);

// Whether f, following l in bottom order, lies in l's row (so the two are
// fitted together): it starts below l's top, does not rise far above it,
// and their heights are within a factor 4.
bool lines_share_row(const LAYOUT_LINE* l, const LAYOUT_LINE* f);

// Estimates the slope of lines[0..n) (sorted by bottom), rotates every
// node's blob box into its deskewed box when the text is skewed, refreshes
// the line boxes and counts, and sorts the lines by bottom. Lines lying side
// by side in one row are fitted together. stroke_sum is the page stroke sum,
// node_count the region's. Returns 1, 2 when out of memory, -13 on a missing
// argument. *slope (may be null) receives the slope used, 0 without rotation.
int estimate_grown_line_skew(sdk_instance* instance, LAYOUT_LINE** lines, int32_t n, double stroke_sum,
                             int32_t node_count, bool upside_down, int width, int height, float* slope);

#endif
