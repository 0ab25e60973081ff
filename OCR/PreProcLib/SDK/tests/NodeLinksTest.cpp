#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "layout/node_links.h"
#include "layout_builders.h"

namespace {

struct Nodes {
  LAYOUT_NODE* n;
  explicit Nodes(int count) : n(new_layout_nodes(count)) {}
  ~Nodes() { free_layout_nodes(n); }
  LAYOUT_NODE& operator[](int i) { return n[i]; }
};

bool Holds(const LAYOUT_NODE& a, const LAYOUT_NODE* b) {
  for (int i = 0; i < a.neighbour_count; ++i)
    if (a.neighbours[i] == b) return true;
  return false;
}

TEST(NodeLinks, LinkingTwiceKeepsOneEntryEachSide) {
  Nodes n(2);
  SetNodeBox(&n[0], 0, 0, 10, 10);
  SetNodeBox(&n[1], 20, 0, 30, 10);
  link_nodes(nullptr, &n[0], &n[1], 5, true);
  link_nodes(nullptr, &n[0], &n[1], 5, true);
  link_nodes(nullptr, &n[0], &n[0], 1, true);
  link_nodes(nullptr, &n[0], nullptr, 1, true);
  EXPECT_EQ(n[0].neighbour_count, 1);
  EXPECT_EQ(n[1].neighbour_count, 1);
  EXPECT_EQ(n[0].neighbours[0], &n[1]);
  EXPECT_EQ(n[1].neighbour_distances[0], 5);
}

TEST(NodeLinks, FullListDropsItsLastLinkOnBothSides) {
  Nodes n(10);
  SetNodeBox(&n[0], 0, 0, 10, 10);
  for (int i = 1; i <= 8; ++i) {
    SetNodeBox(&n[i], 20 * i, 0, 20 * i + 10, 10);
    link_nodes(nullptr, &n[0], &n[i], i, true);
  }
  ASSERT_EQ(n[0].neighbour_count, 8);
  SetNodeBox(&n[9], 0, 40, 10, 50);
  link_nodes(nullptr, &n[0], &n[9], 20, true);  // farther than the last: nothing
  EXPECT_EQ(n[0].neighbour_count, 8);
  EXPECT_EQ(n[9].neighbour_count, 0);
  link_nodes(nullptr, &n[0], &n[9], 0, true);  // nearer: entry 8 falls off
  EXPECT_EQ(n[0].neighbour_count, 8);
  EXPECT_EQ(n[0].neighbours[0], &n[9]);
  EXPECT_FALSE(Holds(n[0], &n[8]));
  EXPECT_EQ(n[8].neighbour_count, 0);
  EXPECT_EQ(n[8].neighbours[0], nullptr);
}

TEST(NodeLinks, TiesGoToTheLargerOverlapAcross) {
  Nodes n(3);
  SetNodeBox(&n[0], 0, 0, 10, 20);
  SetNodeBox(&n[1], 14, 19, 20, 30);  // overlaps 1 across
  SetNodeBox(&n[2], 14, 15, 20, 30);  // overlaps 5 across
  link_nodes(nullptr, &n[0], &n[1], 3, true);
  link_nodes(nullptr, &n[0], &n[2], 3, true);
  ASSERT_EQ(n[0].neighbour_count, 2);
  EXPECT_EQ(n[0].neighbours[0], &n[2]);
  EXPECT_EQ(n[0].neighbours[1], &n[1]);
}

// N with eight neighbours; R (distance 2) and Q (distance 9) straight to its
// right on one line.
struct ShadowCase {
  Nodes n{10};
  void Build(bool vertical_below) {
    if (!vertical_below) {
      SetNodeBox(&n[0], 0, 0, 10, 10);
      SetNodeBox(&n[1], 14, 0, 24, 10);   // R
      SetNodeBox(&n[2], 40, 0, 50, 10);   // Q
    } else {
      SetNodeBox(&n[0], 0, 100, 10, 110);
      SetNodeBox(&n[1], 0, 86, 10, 96);   // R below, bottom below N's
      SetNodeBox(&n[2], 0, 60, 10, 70);   // Q below
    }
    link_nodes(nullptr, &n[0], &n[1], 2, true);
    link_nodes(nullptr, &n[0], &n[2], 9, true);
    link_nodes(nullptr, &n[1], &n[2], 8, true);
    for (int i = 3; i < 9; ++i) {  // fillers in other places
      SetNodeBox(&n[i], -200 - 20 * i, 300 + 20 * i, -190 - 20 * i, 310 + 20 * i);
      link_nodes(nullptr, &n[0], &n[i], 10 + i, true);
    }
  }
};

TEST(NodeLinks, NeighbourBehindANearerOneIsPruned) {
  ShadowCase c;
  c.Build(false);
  ASSERT_EQ(c.n[0].neighbour_count, 8);
  prune_shadowed_neighbour(&c.n[0]);
  EXPECT_EQ(c.n[0].neighbour_count, 7);
  EXPECT_FALSE(Holds(c.n[0], &c.n[2]));
  EXPECT_FALSE(Holds(c.n[2], &c.n[0]));
  EXPECT_TRUE(Holds(c.n[0], &c.n[1]));
  EXPECT_EQ(c.n[0].links_changed, 0);
}

TEST(NodeLinks, BelowPruningFollowsTheNearerNodesList) {
  ShadowCase c;
  c.Build(true);
  prune_shadowed_neighbour(&c.n[0]);  // R's bottom is below N's: R's list decides
  EXPECT_FALSE(Holds(c.n[0], &c.n[2]));
}

TEST(NodeLinks, ContainedNodeNeverTakesPartInPruning) {
  ShadowCase c;
  c.Build(false);
  c.n[1].container = &c.n[9];
  prune_shadowed_neighbour(&c.n[0]);
  EXPECT_EQ(c.n[0].neighbour_count, 8);
  EXPECT_EQ(node_direction_code(&c.n[0], &c.n[1]), 4);
}

TEST(NodeLinks, BlockedLinkOnAFullWideList) {
  Nodes n(16);
  SetNodeBox(&n[0], 0, 0, 10, 10);
  SetNodeBox(&n[1], 14, 0, 24, 10);
  link_nodes(nullptr, &n[0], &n[1], 2, false);
  for (int i = 2; i < 15; ++i) {
    SetNodeBox(&n[i], -300 - 20 * i, 300 + 20 * i, -290 - 20 * i, 310 + 20 * i);
    link_nodes(nullptr, &n[0], &n[i], 10 + i, false);
  }
  ASSERT_EQ(n[0].neighbour_count, 14);
  SetNodeBox(&n[15], 40, 0, 50, 10);
  n[1].neighbours[n[1].neighbour_count] = &n[15];  // R holds Q
  n[1].neighbour_distances[n[1].neighbour_count++] = 8;
  EXPECT_EQ(link_blocked(&n[0], &n[15], 9, false), 1);
  EXPECT_EQ(link_blocked(&n[0], &n[15], 9, true), 0);  // list not at the limit
  n[15].container = &n[2];
  EXPECT_EQ(link_blocked(&n[0], &n[15], 9, false), 0);
}

TEST(NodeLinks, RasterGrowthLinksMeetingTerritories) {
  Nodes n(2);
  SetNodeBox(&n[0], 0, 0, 1, 1);
  SetNodeBox(&n[1], 2, 0, 3, 1);
  LAYOUT_NODE* row0[3] = {&n[0], nullptr, &n[1]};
  LAYOUT_NODE** rows[1] = {row0};
  uint8_t v0[3] = {1, 0, 1};
  uint8_t* visited[1] = {v0};
  CELL_CLAIM claims[3];
  int32_t count = 0;
  link_raster_neighbours(nullptr, claims, &count, visited, rows, 3, 1);
  EXPECT_EQ(count, 1);  // the middle cell goes to the first claimant
  EXPECT_EQ(claims[0].owner, &n[0]);
  EXPECT_EQ(n[0].neighbour_count, 0);
  LAYOUT_NODE* row1[3] = {&n[0], &n[1], &n[1]};
  LAYOUT_NODE** rows1[1] = {row1};
  uint8_t v1[3] = {1, 0, 1};
  uint8_t* visited1[1] = {v1};
  count = 0;
  link_raster_neighbours(nullptr, claims, &count, visited1, rows1, 3, 1);
  EXPECT_EQ(n[0].neighbour_count, 1);
  EXPECT_EQ(n[0].neighbour_distances[0], 0);
}

}  // namespace
