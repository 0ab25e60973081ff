// Joining a candidate line to the current line of the grown-line pass when
// it lies in the current line's window and no other line is a better home.
#ifndef ENGINE_LAYOUT_LINE_WINDOW_MERGE_H
#define ENGINE_LAYOUT_LINE_WINDOW_MERGE_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

// list[iq] joins list[ia]: 1 when joined (or, with test_only, when it would
// be; nothing changes then), 0 otherwise.
int merge_lines_in_window(sdk_instance* instance, LAYOUT_LINE** list, int32_t n, int32_t ia, int32_t iq,
                          const BOX16& window, double limit, int32_t stroke_margin, uint8_t test_only);

#endif
