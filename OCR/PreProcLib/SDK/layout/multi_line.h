// Lines that hold several text lines (tight leading, large initials): the
// test and the split into one line per text line, with the small line
// services the split needs.
#ifndef ENGINE_LAYOUT_MULTI_LINE_H
#define ENGINE_LAYOUT_MULTI_LINE_H

#include <stdint.h>

#include "layout/layout_line.h"

// Sorts the line's nodes by left edge (stable), sets first/last node and
// tall_mean_height, and anchors small front marks on the first full node.
void line_sort_nodes(LAYOUT_LINE* line);
// Whether b, the node after a in a line, continues the same text line.
bool nodes_continue_line(const LAYOUT_NODE* b, const LAYOUT_NODE* a);
// Recomputes an empty or degenerate node_box from the line's nodes.
void line_node_box_update(LAYOUT_LINE* line);

// Studies lines[index] (borrowing nodes of other lines that lie over it, up
// to max_nodes in the scratch). test_only: returns whether it holds several
// text lines. Otherwise splits it into new records taken from
// lines[*count...] (the array has one spare record per node) and returns
// whether it did. Buffers: rows and hist of hist_size ints (at least study
// height + 2), cols of cols_size (at least study width + 1), peaks of 4.
// Buffers too short for the study box give false.
bool split_multi_line(LAYOUT_LINE** lines, int32_t index, int32_t* count, LAYOUT_NODE** scratch, int32_t max_nodes,
                      int32_t* rows, int32_t* cols, int32_t* hist, LAYOUT_NODE** removed, int32_t* removed_count,
                      int32_t* peaks, int32_t hist_size, int32_t cols_size, bool test_only);
// Test mode on one line with its own buffers; false when memory is short.
bool line_is_multi_line(LAYOUT_LINE* line);

#endif
