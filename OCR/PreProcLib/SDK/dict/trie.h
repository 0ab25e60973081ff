// Trie: the dictionary's growable word graph, one forward and one backward
// edge vector per node, each edge a 64-bit record in the graph layout. Node 0
// is both the root and the common end node of every word.
#ifndef ENGINE_TRIE_H
#define ENGINE_TRIE_H

#include <stdint.h>

#include "cutil/generic_vector.h"
#include "dict/dawg.h"

typedef uint64_t EDGE_RECORD;
constexpr int FORWARD_EDGE = 0;
constexpr int BACKWARD_EDGE = 1;

struct TRIE_NODE_RECORD {
  GenericVector<EDGE_RECORD> forward_edges;
  GenericVector<EDGE_RECORD> backward_edges;
};

class Trie : public Dawg {
 public:
  Trie() = default;
  ~Trie() override;

  // Base layout, room for 4 nodes and the root; 1, or 2.
  int init_trie(int32_t type, const STRING& language_code, int32_t permuter_code, int32_t set_size,
                int64_t edge_budget);

  EDGE_REF edge_char_of(NODE_REF node, int32_t char_id, bool word_end) const override;
  int unichar_ids_of(NODE_REF node, GenericVector<NodeChild>* children) const override;
  NODE_REF next_node(EDGE_REF edge) const override;
  bool end_of_word(EDGE_REF edge) const override;
  int32_t edge_letter(EDGE_REF edge) const override;

  int new_dawg_node(NODE_REF* index);
  int link_edge(NODE_REF node1, NODE_REF node2, int direction, bool word_end, int32_t unichar_id, bool* added);
  void unlink_edge(NODE_REF node1, NODE_REF node2, int direction, bool word_end, int32_t unichar_id);
  void mark_word_end(EDGE_RECORD* edge, NODE_REF the_next_node, int32_t unichar_id);
  // Adds the word as a path. A word that would pass the edge budget is not
  // added (the words already learnt stay) and is reported on the log.
  int add_word_to_dawg(const WORD_CHOICE& word);
  int add_ids_to_dawg(const int32_t* ids, int32_t count);
  void clear_nodes();

  int letter_of(EDGE_RECORD e) const { return static_cast<int>(static_cast<uint32_t>(e) & letter_mask_); }
  NODE_REF next_node_of(EDGE_RECORD e) const {
    return static_cast<NODE_REF>((e & next_node_mask_) >> next_node_start_bit_);
  }
  bool record_ends_word(EDGE_RECORD e) const { return (e & (WERD_END_FLAG << flag_start_bit_)) != 0; }

  // Edge of node1 with the letter (node2 -1: any target; word_end false: any
  // flag). The root's vectors are sorted, so it is searched by halving.
  static bool find_node_edge(const Trie* trie, NODE_REF node1, NODE_REF node2, int direction, bool word_end,
                             int unichar_id, EDGE_RECORD** edge_ptr, int* edge_index);

  GenericVector<TRIE_NODE_RECORD*> nodes_;
  int64_t num_edges_ = 0;
  int64_t max_num_edges_ = 0;
  uint64_t deref_node_index_mask_ = 0;
  // The edge search reads the layout through these.
  uint32_t letter_mask_ = 0;
  uint64_t next_node_mask_ = 0;
  int next_node_start_bit_ = 0;
  int flag_start_bit_ = 0;

 private:
  const EDGE_RECORD* forward_record(EDGE_REF edge) const;
  int64_t edges_needed(const int32_t* ids, int32_t count) const;
};

extern const struct ERROR_CODE DOCUMENT_DICTIONARY_FULL;

#endif
