/*
 * Finds the edge of a trie node by letter, target node and word-end mark: a binary search at node
 * 0, whose edges must be sorted by letter, then target, then word-end mark, and a linear scan at
 * other nodes.
 */
#include "dict/trie.h"

bool Trie::find_node_edge(const Trie* trie, NODE_REF node1, NODE_REF node2, int direction, bool word_end,
                          int unichar_id, EDGE_RECORD** edge_ptr, int* edge_index) {
  if (!trie || node1 < 0 || node1 >= trie->nodes_.size() || !trie->nodes_[static_cast<int>(node1)]) return false;
  TRIE_NODE_RECORD* node = trie->nodes_[static_cast<int>(node1)];
  GenericVector<EDGE_RECORD>& edges = direction == FORWARD_EDGE ? node->forward_edges : node->backward_edges;
  auto matches = [&](EDGE_RECORD e) {
    return trie->letter_of(e) == unichar_id && (node2 == NO_EDGE || node2 == trie->next_node_of(e)) &&
           (!word_end || trie->record_ends_word(e));
  };
  auto found = [&](int index) {
    // Points into the node's own edge vector; when no edge is found neither output is written.
    if (edge_ptr) *edge_ptr = &edges[index];
    if (edge_index) *edge_index = index;
    return true;
  };
  if (node1 != 0) {
    for (int i = 0; i < edges.size(); ++i)
      if (matches(edges[i])) return found(i);
    return false;
  }
  int lo = 0, hi = edges.size() - 1;
  while (lo <= hi) {
    int mid = lo + (hi - lo) / 2;
    EDGE_RECORD e = edges[mid];
    int letter = trie->letter_of(e);
    if (letter == unichar_id) {
      if (matches(e)) return found(mid);
      NODE_REF target = trie->next_node_of(e);
      // Same letter but the wrong edge: a larger wanted target, or the right target still lacking
      // its word-end mark, lies further right.
      if (node2 > target || (word_end && !trie->record_ends_word(e) && node2 == target))
        lo = mid + 1;
      else
        hi = mid - 1;
    } else if (unichar_id < letter) {
      hi = mid - 1;
    } else {
      lo = mid + 1;
    }
  }
  return false;
}
