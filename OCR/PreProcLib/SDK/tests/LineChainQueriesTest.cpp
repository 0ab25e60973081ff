// Queries over line records: line starts, positions and chains of starts.
#include <gtest/gtest.h>

#include "grown_block_builders.h"
#include "layout/line_chain_queries.h"

namespace {

TEST(LineChainQueries, StartsPositionsAndChains) {
  GrownPage p;
  LAYOUT_LINE* low = p.Line(100, 100, 4);
  LAYOUT_LINE* high = p.Line(100, 130, 3);
  GrownPage::Chain({low, high});
  LAYOUT_NODE* third = high->first_node->next_in_line->next_in_line;
  EXPECT_EQ(node_line_first_node(third), high->first_node);
  EXPECT_EQ(node_position_in_line(third), 2);
  EXPECT_EQ(node_position_in_line(high->first_node), 0);
  // Down the chain from the upper line to the lower line's start.
  EXPECT_EQ(follow_line_chain_down(third), low->first_node);
  // The lower line's start has no chain_next: the node itself comes back.
  EXPECT_EQ(follow_line_chain_down(low->last_node), low->last_node);
  // A start without chain_next is its own answer.
  LAYOUT_LINE* alone = p.Line(400, 100, 2);
  EXPECT_EQ(follow_line_chain_down(alone->first_node), alone->first_node);
  // A line whose start moved to saved_first_node.
  LAYOUT_NODE* start = alone->first_node;
  alone->saved_first_node = start;
  alone->first_node = nullptr;
  EXPECT_EQ(node_line_first_node(start->next_in_line), start);
  EXPECT_EQ(node_position_in_line(start), kNotInLine);
  EXPECT_EQ(follow_line_chain_down(start), start);
  start->line = nullptr;
  EXPECT_EQ(node_line_first_node(start), nullptr);
  EXPECT_EQ(node_position_in_line(nullptr), kNotInLine);
  EXPECT_EQ(follow_line_chain_down(nullptr), nullptr);
}

}  // namespace
