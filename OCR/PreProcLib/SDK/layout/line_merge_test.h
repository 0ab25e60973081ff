// Whether two lines lying side by side are one text line, and the join.
#ifndef ENGINE_LAYOUT_LINE_MERGE_TEST_H
#define ENGINE_LAYOUT_LINE_MERGE_TEST_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

// A group of node heights of a line; height 0 marks an empty record.
struct LINE_HEIGHT_CLASS {
  int32_t low;
  int32_t high;
  int32_t height;
};

// 1 when q was merged into p, 0 otherwise.
int try_merge_lines_horizontally(sdk_instance* instance, LAYOUT_LINE* p, LAYOUT_LINE* q, int32_t max_link_distance,
                                 int32_t column_range, double stroke_tolerance, double baseline_tolerance);
void line_height_classes(const LAYOUT_LINE* line, LINE_HEIGHT_CLASS classes[3]);

#endif
