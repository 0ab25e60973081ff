// Read-only queries over the line records of line finding: a node's line
// start, its place in the line, and the walk down a chain of line starts.
#ifndef ENGINE_LAYOUT_LINE_CHAIN_QUERIES_H
#define ENGINE_LAYOUT_LINE_CHAIN_QUERIES_H

#include <stdint.h>

#include "layout/layout_line.h"

constexpr int32_t kNotInLine = 2147483647;

LAYOUT_NODE* node_line_first_node(const LAYOUT_NODE* node);
int32_t node_position_in_line(const LAYOUT_NODE* node);
LAYOUT_NODE* follow_line_chain_down(LAYOUT_NODE* node);

#endif
