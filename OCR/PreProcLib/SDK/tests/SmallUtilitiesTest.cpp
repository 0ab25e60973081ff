/*
 * Exercises four unrelated helpers: a line fit whose ends are points of the input, the placing of
 * positions into slots of a fixed pitch, the spread and mean of prototypes, and the search for an
 * edge in a trie node. The tests share no state and work on small tables or records built by hand.
 * Edge packs its words in the bit layout that TestTrie sets in the trie, so those two have to
 * change together.
 */
#include <gtest/gtest.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "ccstruct/endpoint_line_fit.h"
#include "ccstruct/pitch_slots.h"
#include "ccstruct/prototypes.h"
#include "dict/trie.h"
#include "vkstatus.h"

namespace {

TEST(EndpointLineFit, Cases) {
  ENDPOINT_LINE_FIT fit;
  // The starting values cannot result from a fit without points, so they show that even an empty
  // fit writes all three outputs: both ends at the origin and an error of 0.
  ICOORD s(9, 9), e(9, 9);
  double error = -1;
  EXPECT_EQ(fit.fit(&s, &e, &error), 1);
  EXPECT_EQ(s, ICOORD(0, 0));
  EXPECT_EQ(e, ICOORD(0, 0));
  EXPECT_EQ(error, 0);
  fit.add_point(ICOORD(4, 5));
  fit.fit(&s, &e, &error);
  // A single point serves as both ends.
  EXPECT_EQ(s, ICOORD(4, 5));
  EXPECT_EQ(e, ICOORD(4, 5));
  fit.add_point(ICOORD(8, 1));
  fit.fit(&s, &e, &error);
  EXPECT_EQ(s, ICOORD(4, 5));
  EXPECT_EQ(e, ICOORD(8, 1));

  // Three collinear points: first to last.
  fit.clear();
  for (int i = 0; i < 3; ++i) fit.add_point(ICOORD(static_cast<int16_t>(i * 2), static_cast<int16_t>(i * 3)));
  fit.fit(&s, &e, &error);
  EXPECT_EQ(s, ICOORD(0, 0));
  EXPECT_EQ(e, ICOORD(4, 6));
  EXPECT_EQ(error, 0);

  // A vertical line whose first point is 5 pixels off.
  fit.clear();
  // The fit must drop the odd first point and lie on x = 10. The start is then a point of that
  // line, (10, 10) or (10, 20). The error is 0 although one of the ten points is 5 off, so a lone
  // outlier does not count in it.
  fit.add_point(ICOORD(15, 0));
  for (int i = 1; i < 10; ++i) fit.add_point(ICOORD(10, static_cast<int16_t>(i * 10)));
  fit.fit(&s, &e, &error);
  EXPECT_EQ(s.x, 10);
  EXPECT_TRUE(s.y == 10 || s.y == 20);
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(error, 0);

  // Coordinates spanning the whole 16-bit range do not overflow.
  fit.clear();
  // The ends differ by 64000 in x and y, which is beyond 16 bits, and a product of two such
  // differences, 4096000000, is beyond a signed 32-bit integer. The middle point lies 1 above the
  // diagonal, so its distance from the line is 1 / sqrt(2), about 0.707.
  fit.add_point(ICOORD(-32000, -32000));
  fit.add_point(ICOORD(0, 1));
  fit.add_point(ICOORD(32000, 32000));
  fit.fit(&s, &e, &error);
  EXPECT_EQ(s, ICOORD(-32000, -32000));
  EXPECT_EQ(e, ICOORD(32000, 32000));
  EXPECT_NEAR(error, 1 / sqrt(2.0), 1e-9);
}

TEST(PitchSlots, Cases) {
  struct Case {
    std::vector<int> positions;
    // The number of slots: results lie from 0 to m - 1, in rising order with no slot used twice.
    // Without anchors a position goes to the slot near position / pitch, so 3, 21 and 52 at a
    // pitch of 10 give 0, 2 and 5. When there are as many positions as slots, each slot is taken,
    // however close the positions are. An anchor at 15 in slot 3 moves position 14 from slot 1 to
    // 2, not all the way to 3.
    int m;
    float pitch;
    std::vector<int> anchors, anchor_slots, slots;
  } cases[] = {
      {{3, 21, 52}, 6, 10, {}, {}, {0, 2, 5}},
      {{5, 7, 9}, 3, 10, {}, {}, {0, 1, 2}},          // n = m
      {{0, 10, 20}, 5, 10, {}, {}, {0, 1, 2}},
      {{14}, 4, 10, {}, {}, {1}},
      {{14}, 4, 10, {15}, {3}, {2}},                   // anchor in reach pulls
      {{14}, 4, 10, {14}, {2}, {2}},
      {{14}, 4, 10, {40}, {3}, {1}},                   // out of reach
      {{2, 14}, 5, 10, {1, 15}, {0, 3}, {0, 2}},
  };
  for (const Case& c : cases) {
    // No slot is -1, so an entry that was not written fails the comparison.
    std::vector<int> slots(c.positions.size(), -1);
    EXPECT_EQ(assign_pitch_slots(static_cast<int>(c.positions.size()), c.positions.data(), slots.data(), c.m,
                                 c.anchors.data(), c.pitch, c.anchor_slots.data(),
                                 static_cast<int>(c.anchors.size())),
              1);
    EXPECT_EQ(slots, c.slots) << c.positions[0];
  }
  int slot = 0, position = 1;
  // Two positions cannot share one slot. The refusal has to come before the positions are read,
  // since only one exists here.
  EXPECT_EQ(assign_pitch_slots(2, &position, &slot, 1, nullptr, 10, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(assign_pitch_slots(1, nullptr, &slot, 1, nullptr, 10, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  // Nothing to place is a success, even with null arrays and no slots.
  EXPECT_EQ(assign_pitch_slots(0, nullptr, nullptr, 0, nullptr, 10, nullptr, 0), 1);
}

// Everything comes from calloc, so fields that a test does not set are zero and the arrays a
// spherical prototype does without stay null. The caller passes the result to free_prototype or to
// a list freed by free_prototype_list.
PROTOTYPE* NewPrototype(int style, int dims) {
  PROTOTYPE* p = static_cast<PROTOTYPE*>(calloc(1, sizeof(PROTOTYPE)));
  p->set_style(style);
  p->distributions = static_cast<int*>(calloc(dims, sizeof(int)));
  p->mean = static_cast<float*>(calloc(dims, sizeof(float)));
  if (style != spherical) {
    p->variance.elliptical = static_cast<float*>(calloc(dims, sizeof(float)));
    p->magnitude = static_cast<float*>(calloc(dims, sizeof(float)));
    p->weight = static_cast<float*>(calloc(dims, sizeof(float)));
  }
  return p;
}

TEST(Prototypes, SpreadMeanAndFree) {
  PROTOTYPE* sphere = NewPrototype(spherical, 4);
  sphere->variance.spherical = 4;
  sphere->mean[2] = 1.5f;
  // A spherical prototype has one variance for all dimensions, so each gives sqrt(4) = 2.
  for (uint16_t d = 0; d < 4; ++d) EXPECT_FLOAT_EQ(prototype_spread(sphere, d), 2);
  EXPECT_FLOAT_EQ(prototype_mean(sphere, 2), 1.5f);

  PROTOTYPE* mix = NewPrototype(mixed, 5);
  // In a mixed prototype the distribution of the dimension decides. A uniform one returns the
  // stored 0.25 as it is, while dimension 1, left at 0, returns the root, 0.5. The value 7 gives 0
  // although the variance there is 9.
  mix->distributions[3] = uniform;
  mix->variance.elliptical[3] = 0.25f;
  mix->variance.elliptical[1] = 0.25f;
  mix->distributions[4] = 7;
  mix->variance.elliptical[4] = 9;
  EXPECT_FLOAT_EQ(prototype_spread(mix, 3), 0.25f);
  EXPECT_FLOAT_EQ(prototype_spread(mix, 1), 0.5f);
  EXPECT_FLOAT_EQ(prototype_spread(mix, 4), 0);

  PROTOTYPE* ellipse = NewPrototype(elliptical, 2);
  ellipse->variance.elliptical[1] = 16;
  EXPECT_FLOAT_EQ(prototype_spread(ellipse, 1), 4);
  PROTOTYPE* other = NewPrototype(automatic, 2);
  EXPECT_FLOAT_EQ(prototype_spread(other, 0), 0);

  CLUSTER cluster{0x03};
  sphere->cluster = &cluster;
  free_prototype(sphere);  // its two arrays and the record; leaks would show under the sanitiser
  // Freeing the prototype clears bit 1 in the cluster it points to and leaves bit 0, so the
  // cluster must still exist at that moment.
  EXPECT_EQ(cluster.flags, 0x01);
  LIST list = nullptr;
  // Each push writes the new head back through its last argument. The list then holds the only use
  // of the three prototypes, and they are released with it, not one by one.
  ASSERT_EQ(push(list, mix, &list), 1);
  ASSERT_EQ(push(list, ellipse, &list), 1);
  ASSERT_EQ(push(list, other, &list), 1);
  free_prototype_list(list);
}

// Edge: letter in bits 0-7, flags at 8, target node from bit 11.
EDGE_RECORD Edge(int letter, int64_t target, bool end) {
  // For example, Edge(5, 2, false) is 2 << 11 plus 5, that is 4101. The target is widened before
  // the shift so that its high bits are not lost.
  return static_cast<EDGE_RECORD>(letter) | (end ? WERD_END_FLAG << 8 : 0) | static_cast<EDGE_RECORD>(target) << 11;
}

struct TestTrie {
  Trie trie;
  TestTrie() {
    trie.letter_mask_ = 0xFF;
    trie.next_node_mask_ = ~0ULL << 11;
    trie.next_node_start_bit_ = 11;
    trie.flag_start_bit_ = 8;
    // Node 0 is the root, which is searched differently from the others.
    for (int i = 0; i < 3; ++i) trie.nodes_.push_back(new TRIE_NODE_RECORD);
  }
  // The trie frees its node records.
};

TEST(TrieEdgeSearch, NonRootAndRoot) {
  TestTrie t;
  EDGE_RECORD* edge = nullptr;
  int index = -1;
  EXPECT_FALSE(Trie::find_node_edge(&t.trie, 1, NO_EDGE, FORWARD_EDGE, false, 5, &edge, &index));
  EXPECT_FALSE(Trie::find_node_edge(&t.trie, 0, NO_EDGE, FORWARD_EDGE, false, 5, &edge, &index));
  EXPECT_EQ(index, -1);

  // Non-root: first edge with the letter, in vector order.
  t.trie.nodes_[1]->forward_edges.push_back(Edge(9, 2, false));
  // Node 7 does not exist; the search only compares the target and does not follow it.
  t.trie.nodes_[1]->forward_edges.push_back(Edge(5, 7, false));
  t.trie.nodes_[1]->forward_edges.push_back(Edge(5, 2, true));
  ASSERT_TRUE(Trie::find_node_edge(&t.trie, 1, NO_EDGE, FORWARD_EDGE, false, 5, &edge, &index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(edge, &t.trie.nodes_[1]->forward_edges[1]);
  // Asking for an end of word passes over the edge at index 1, which has the right letter but no
  // end flag.
  ASSERT_TRUE(Trie::find_node_edge(&t.trie, 1, NO_EDGE, FORWARD_EDGE, true, 5, &edge, &index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(Trie::find_node_edge(&t.trie, 1, 7, FORWARD_EDGE, true, 5, &edge, &index));  // no end flag
  // The two directions have separate lists, and the backward one of this node is empty.
  EXPECT_FALSE(Trie::find_node_edge(&t.trie, 1, NO_EDGE, BACKWARD_EDGE, false, 5, &edge, &index));

  // Root: sorted by letter, target, flag; found by halving in 1, 2 and many edges.
  GenericVector<EDGE_RECORD>& root = t.trie.nodes_[0]->backward_edges;
  // push_back does not sort, so the edges have to be added in the search order for the halving to
  // work.
  root.push_back(Edge(3, 1, false));
  ASSERT_TRUE(Trie::find_node_edge(&t.trie, 0, NO_EDGE, BACKWARD_EDGE, false, 3, &edge, &index));
  EXPECT_EQ(index, 0);
  root.push_back(Edge(4, 1, false));
  ASSERT_TRUE(Trie::find_node_edge(&t.trie, 0, 1, BACKWARD_EDGE, false, 4, &edge, &index));
  EXPECT_EQ(index, 1);
  // Each letter adds three edges, after the two already there. Letter 17 therefore starts at 2 + 7
  // * 3 = 23, with its end edge to node 1 at 24 and its edge to node 2 at 25.
  for (int letter = 10; letter < 60; ++letter) {
    root.push_back(Edge(letter, 1, false));
    root.push_back(Edge(letter, 1, true));
    root.push_back(Edge(letter, 2, false));
  }
  // Steps of 7 reach both the first letter, 10, and the last, 59.
  for (int letter = 10; letter < 60; letter += 7) {
    ASSERT_TRUE(Trie::find_node_edge(&t.trie, 0, 2, BACKWARD_EDGE, false, letter, &edge, &index)) << letter;
    EXPECT_EQ(index, 2 + (letter - 10) * 3 + 2);
    ASSERT_TRUE(Trie::find_node_edge(&t.trie, 0, 1, BACKWARD_EDGE, true, letter, &edge, &index)) << letter;
    EXPECT_EQ(index, 2 + (letter - 10) * 3 + 1);
    EXPECT_FALSE(Trie::find_node_edge(&t.trie, 0, 2, BACKWARD_EDGE, true, letter, &edge, &index));
  }
  // One missing letter lies past the end of the list and the other in the gap between 4 and 10.
  EXPECT_FALSE(Trie::find_node_edge(&t.trie, 0, NO_EDGE, BACKWARD_EDGE, false, 61, &edge, &index));
  EXPECT_FALSE(Trie::find_node_edge(&t.trie, 0, NO_EDGE, BACKWARD_EDGE, false, 5, &edge, &index));
}

}  // namespace
