/*
 * Small graphs of layout nodes are built from hand-set boxes, linked, and checked for the rules of
 * the neighbour lists: a link stands on both sides, entries are ordered by distance, and a list
 * holds 8 entries with the small limit or 14 without it. Further tests cover the pruning of
 * neighbours hidden behind nearer ones, the check for blocked links, and links found by growing
 * territories on a raster. The last test replays random links on two equal graphs, one through
 * link_nodes and one through the plain model in first_linking, and expects identical lists.
 */
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "layout/node_links.h"
#include "layout_builders.h"

namespace {

// Owns one array of nodes for the length of a test. The nodes point at each other, so they are
// freed together, and a neighbour's index is its pointer minus n.
struct Nodes {
  LAYOUT_NODE* n;
  explicit Nodes(int count) : n(new_layout_nodes(count)) {}
  ~Nodes() { free_layout_nodes(n); }
  LAYOUT_NODE& operator[](int i) { return n[i]; }
};

// Looks at a's list only, so a test that wants both sides of a link has to ask twice, with the
// arguments exchanged.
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
  // A node linked to itself and a link with a null end must leave the lists as they are.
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
  // Distances rise with i, so node 8 ends up as the last entry of the full list and is the one to
  // go when a nearer node arrives.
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
  // Node 8 had no other link. Dropping it from node 0's list must also take node 0 out of its list
  // and clear the slot, or the link would stand on one side only.
  EXPECT_EQ(n[8].neighbour_count, 0);
  EXPECT_EQ(n[8].neighbours[0], nullptr);
}

TEST(NodeLinks, TiesGoToTheLargerOverlapAcross) {
  Nodes n(3);
  SetNodeBox(&n[0], 0, 0, 10, 20);
  SetNodeBox(&n[1], 14, 19, 20, 30);  // overlaps 1 across
  SetNodeBox(&n[2], 14, 15, 20, 30);  // overlaps 5 across
  link_nodes(nullptr, &n[0], &n[1], 3, true);
  // Same distance and same horizontal gap as node 1, so only the overlap across can put this later
  // link in front.
  link_nodes(nullptr, &n[0], &n[2], 3, true);
  ASSERT_EQ(n[0].neighbour_count, 2);
  EXPECT_EQ(n[0].neighbours[0], &n[2]);
  EXPECT_EQ(n[0].neighbours[1], &n[1]);
}

// N with eight neighbours; R (distance 2) and Q (distance 9) straight to its
// right on one line.
struct ShadowCase {
  Nodes n{10};
  // Fills node 0's list to exactly 8 entries: R, Q and six fillers at distances 13 to 18. Node 9
  // stays unlinked and is free to serve as a container.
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
    // Puts Q in R's own list, which the pruning below N consults.
    link_nodes(nullptr, &n[1], &n[2], 8, true);
    for (int i = 3; i < 9; ++i) {  // fillers in other places
      // Each filler lies far up and to the left, sharing no row or column with N, R or Q, so it
      // adds to the count without standing in line with them.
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
  // Linking sets this mark, as first_linking::Link spells out, so a zero here means the pruning
  // has cleared it.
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
  // R is the nearer node that would hide Q; once it lies in a container, Q keeps its link and the
  // count stays at 8.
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
  // Written by hand into R's list alone, because link_nodes would also give node 15 an entry. The
  // count is raised only in the next statement, so both writes go to the same index.
  n[1].neighbours[n[1].neighbour_count] = &n[15];  // R holds Q
  n[1].neighbour_distances[n[1].neighbour_count++] = 8;
  EXPECT_EQ(link_blocked(&n[0], &n[15], 9, false), 1);
  EXPECT_EQ(link_blocked(&n[0], &n[15], 9, true), 0);  // list not at the limit
  // The same query as the first one; only the container differs, and it is enough to turn the
  // answer to 0.
  n[15].container = &n[2];
  EXPECT_EQ(link_blocked(&n[0], &n[15], 9, false), 0);
}

TEST(NodeLinks, RasterGrowthLinksMeetingTerritories) {
  Nodes n(2);
  SetNodeBox(&n[0], 0, 0, 1, 1);
  SetNodeBox(&n[1], 2, 0, 3, 1);
  // One raster row of three cells, with an owner at each end and a free cell between them.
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
  // The middle cell now belongs to the second node, so the two territories touch between the first
  // and second cells and a link at distance 0 must follow.
  LAYOUT_NODE* row1[3] = {&n[0], &n[1], &n[1]};
  LAYOUT_NODE** rows1[1] = {row1};
  uint8_t v1[3] = {1, 0, 1};
  uint8_t* visited1[1] = {v1};
  count = 0;
  link_raster_neighbours(nullptr, claims, &count, visited1, rows1, 3, 1);
  EXPECT_EQ(n[0].neighbour_count, 1);
  EXPECT_EQ(n[0].neighbour_distances[0], 0);
}

// The linking as it was first written: every tie measures b again, and b's
// place is sought again after a's entry goes in.
namespace first_linking {
// Gap used to break ties. If one direction's figure is at least 2, the gap is 1 minus the other
// figure; otherwise it is a sum of squares, so hov 0 and vov -2 give 1 + 9 = 10. The arithmetic is
// done in 64 bits to leave room for the squares.
int64_t TieGap(const LAYOUT_NODE* p, const LAYOUT_NODE* q) {
  int64_t hov = node_hov(p, q), vov = node_vov(p, q);
  if (hov >= 2) return 1 - vov;
  if (vov >= 2) return 1 - hov;
  return (hov - 1) * (hov - 1) + (vov - 1) * (vov - 1);
}
int32_t TieOverlap(const LAYOUT_NODE* p, const LAYOUT_NODE* q) {
  int32_t a = node_hov(p, q) - 1, b = node_vov(p, q) - 1;
  return a > b ? a : b;
}
// Index at which b belongs in a's list: before the first farther entry, or before an equally far
// one that has a larger gap or a smaller overlap. With distances 2, 5, 9 and d = 5 the answer is 1
// if b wins the tie and 2 if not. If no entry has to yield, the answer is the count, which may
// equal the limit.
int Place(const LAYOUT_NODE* a, const LAYOUT_NODE* b, int32_t d) {
  for (int i = 0; i < a->neighbour_count; ++i) {
    int32_t di = a->neighbour_distances[i];
    if (di > d) return i;
    if (di == d && (TieGap(a, a->neighbours[i]) > TieGap(a, b) || TieOverlap(a, a->neighbours[i]) < TieOverlap(a, b)))
      return i;
  }
  return a->neighbour_count;
}
// Works on one side only and closes the hole so that the order stays. The freed last slot is
// cleared because the comparison at the end reads slots beyond the count too.
void Remove(LAYOUT_NODE* n, const LAYOUT_NODE* x) {
  for (int i = 0; i < n->neighbour_count; ++i)
    if (n->neighbours[i] == x) {
      for (int k = i; k + 1 < n->neighbour_count; ++k) {
        n->neighbours[k] = n->neighbours[k + 1];
        n->neighbour_distances[k] = n->neighbour_distances[k + 1];
      }
      --n->neighbour_count;
      n->neighbours[n->neighbour_count] = nullptr;
      n->neighbour_distances[n->neighbour_count] = 0;
      return;
    }
}
void Insert(LAYOUT_NODE* a, LAYOUT_NODE* b, int32_t d, int e, int limit) {
  if (a->neighbour_count == limit) {
    // The entry about to fall off must lose its link back to a first, while a's list still names
    // it. Its slot is then overwritten, by the shift or by b itself.
    if (a->neighbours[limit - 1]) Remove(a->neighbours[limit - 1], a);
    --a->neighbour_count;
  }
  // Runs from the end downwards so that no entry is overwritten before it has been copied. With
  // limit 8 and e = 2, entries 2 to 6 move to 3 to 7.
  for (int k = a->neighbour_count; k > e; --k) {
    a->neighbours[k] = a->neighbours[k - 1];
    a->neighbour_distances[k] = a->neighbour_distances[k - 1];
  }
  a->neighbours[e] = b;
  a->neighbour_distances[e] = d;
  ++a->neighbour_count;
}
void Link(LAYOUT_NODE* a, LAYOUT_NODE* b, int32_t d, bool small_limit) {
  if (!a || !b || a == b || Holds(*a, b)) return;
  const int limit = small_limit ? 8 : 14;
  int e = Place(a, b, d), f = Place(b, a, d);
  // Both places are checked before either list changes, so a refusal by one side leaves no
  // half-made link.
  if (e >= limit || f >= limit) return;
  a->links_changed = 1;
  b->links_changed = 1;
  Insert(a, b, d, e, limit);
  f = Place(b, a, d);
  Insert(b, a, d, f, limit);
}
}  // namespace first_linking

// Random pages of boxes linked in random order, with the pruning between
// links: every list (order, distances, counts, change marks) as the first
// form leaves it.
TEST(NodeLinks, LinksEqualTheFirstFormsOnRandomGraphs) {
  // Small distance ranges force many ties. In the last case every distance is 0, so the order
  // rests on the tie rules alone.
  struct Case {
    int nodes, links, spread, max_distance;
    bool small_limit;
  } cases[] = {{12, 200, 40, 3, true},    {20, 400, 40, 3, false}, {40, 2000, 120, 6, true},
               {40, 2000, 120, 6, false}, {200, 6000, 400, 12, true}, {200, 6000, 400, 12, false},
               {30, 3000, 30, 1, false},  {64, 4000, 60, 0, true}};
  uint32_t seed = 80;
  auto next = [&seed](int range) {
    // Unsigned arithmetic wraps by definition and the seed is fixed, so each run draws the same
    // graphs. The low 8 bits are dropped because they repeat with short periods in this kind of
    // generator.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  };
  for (const Case& c : cases) {
    Nodes mine(c.nodes), first(c.nodes);
    for (int i = 0; i < c.nodes; ++i) {
      const int l = next(c.spread), b = next(c.spread), w = 1 + next(12), h = 1 + next(12);
      SetNodeBox(&mine[i], l, b, l + w, b + h);
      SetNodeBox(&first[i], l, b, l + w, b + h);
    }
    int full = 0;
    for (int k = 0; k < c.links; ++k) {
      const int i = next(c.nodes), j = next(c.nodes), d = next(c.max_distance + 1);
      // Both graphs take the same link in step. Some draws give i equal to j or repeat a link,
      // which both sides have to ignore.
      link_nodes(nullptr, &mine[i], &mine[j], d, c.small_limit);
      first_linking::Link(&first[i], &first[j], d, c.small_limit);
      if (mine[i].neighbour_count == (c.small_limit ? 8 : 14)) ++full;
      if (next(4) == 0) {
        // The pruning reads other lists: both graphs take the same prune.
        if (c.small_limit) {
          prune_shadowed_neighbour(&mine[i]);
          prune_shadowed_neighbour(&first[i]);
        } else {
          prune_shadowed_neighbour_wide(&mine[i]);
          prune_shadowed_neighbour_wide(&first[i]);
        }
      }
    }
    // Without full lists the dropping of last entries would go untested, so each case must reach
    // the limit at least once.
    EXPECT_GT(full, 0) << c.nodes;
    for (int i = 0; i < c.nodes; ++i) {
      ASSERT_EQ(mine[i].neighbour_count, first[i].neighbour_count) << c.nodes << " node " << i;
      EXPECT_EQ(mine[i].links_changed, first[i].links_changed) << c.nodes << " node " << i;
      for (int k = 0; k < kLayoutMaxNeighbours; ++k) {
        const LAYOUT_NODE* m = mine[i].neighbours[k];
        const LAYOUT_NODE* f = first[i].neighbours[k];
        // The graphs live in separate arrays, so neighbours are compared by index, with -1 for an
        // empty slot. Going through all slots, not just the counted ones, also catches stale
        // entries.
        EXPECT_EQ(m ? m - mine.n : -1, f ? f - first.n : -1) << c.nodes << " node " << i << " entry " << k;
        EXPECT_EQ(mine[i].neighbour_distances[k], first[i].neighbour_distances[k]);
      }
    }
  }
}

}  // namespace
