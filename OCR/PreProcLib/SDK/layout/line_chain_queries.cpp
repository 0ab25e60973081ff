/*
 * Answers questions about a node's line by following pointers, without changing any record.
 */
#include "layout/line_chain_queries.h"

namespace {
// Walks are bounded: a ring of links must not run forever.
constexpr int32_t kMaxSteps = 1 << 20;
}  // namespace

LAYOUT_NODE* node_line_first_node(const LAYOUT_NODE* node) {
  if (!node || !node->line) return nullptr;
  return node->line->first_node ? node->line->first_node : node->line->saved_first_node;
}

// Walks from first_node only, so a node of a line that holds just saved_first_node gets kNotInLine
// even though node_line_first_node finds a start.
int32_t node_position_in_line(const LAYOUT_NODE* node) {
  if (!node || !node->line) return kNotInLine;
  int32_t i = 0;
  for (const LAYOUT_NODE* n = node->line->first_node; n && i < kMaxSteps; n = n->next_in_line, ++i)
    if (n == node) return i;
  return kNotInLine;
}

LAYOUT_NODE* follow_line_chain_down(LAYOUT_NODE* node) {
  for (int32_t steps = 0; node && steps < kMaxSteps; ++steps) {
    if (!node->line || !node->line->first_node || !node->line->first_node->chain_next) return node;
    node = node->line->first_node->chain_next;
  }
  return node;
}
