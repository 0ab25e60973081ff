// Trie: the dictionary's growable word graph, one forward and one backward
// edge vector per node, each edge a 64-bit record. Only the fields the edge
// search reads exist until the dictionary itself is built.
#ifndef ENGINE_TRIE_H
#define ENGINE_TRIE_H

#include <stdint.h>

#include "cutil/generic_vector.h"

typedef uint64_t EDGE_RECORD;
typedef int64_t NODE_REF;
constexpr NODE_REF NO_EDGE = -1;
constexpr int FORWARD_EDGE = 0;
constexpr int BACKWARD_EDGE = 1;
constexpr uint64_t WERD_END_FLAG = 4;

struct TRIE_NODE_RECORD {
  GenericVector<EDGE_RECORD> forward_edges;
  GenericVector<EDGE_RECORD> backward_edges;
};

struct Trie {
  GenericVector<TRIE_NODE_RECORD*> nodes_;
  uint32_t letter_mask_ = 0;
  uint64_t next_node_mask_ = 0;
  int next_node_start_bit_ = 0;
  int flag_start_bit_ = 0;

  int letter_of(EDGE_RECORD e) const { return static_cast<int>(static_cast<uint32_t>(e) & letter_mask_); }
  NODE_REF next_node_of(EDGE_RECORD e) const {
    return static_cast<NODE_REF>((e & next_node_mask_) >> next_node_start_bit_);
  }
  bool end_of_word(EDGE_RECORD e) const { return (e & (WERD_END_FLAG << flag_start_bit_)) != 0; }

  // Edge of node1 with the letter (node2 -1: any target; word_end false: any
  // flag). The root's vectors are sorted, so it is searched by halving.
  static bool find_node_edge(const Trie* trie, NODE_REF node1, NODE_REF node2, int direction, bool word_end,
                             int unichar_id, EDGE_RECORD** edge_ptr, int* edge_index);
};

#endif
