/*
 * Words are stored as paths that share their prefixes, and each link of a path is two records: a
 * forward one in the source node's vector and a backward twin in the target's. Adding a word first
 * prices it in records against the budget, then follows the known prefix, then links fresh nodes,
 * with the last letter leading to node 0. Lookups hand out an edge reference that packs a node
 * number with a position in that node's forward vector, so inserting or removing edges there can
 * make earlier references point elsewhere. init_trie has to succeed before words are added,
 * because it sets the layout fields and creates the root.
 */
#include "dict/trie.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "ccutil/error_code.h"
#include "dict/choice_access.h"

const ERROR_CODE DOCUMENT_DICTIONARY_FULL = {"Document dictionary full"};

Trie::~Trie() { clear_nodes(); }

// Removes the root too, so add_ids_to_dawg refuses words with ENGINE_NO until a new root exists.
// The edge budget stays as it was.
void Trie::clear_nodes() {
  for (int i = 0; i < nodes_.size(); ++i) delete nodes_[i];
  nodes_.clear();
  num_edges_ = 0;
}

int Trie::init_trie(int32_t type, const STRING& language_code, int32_t permuter_code, int32_t set_size,
                    int64_t edge_budget) {
  // The base goes first because its masks and shifts are copied below. If it fails, the nodes of
  // an earlier initialisation are still in place.
  int status = init(type, language_code, permuter_code, set_size);
  if (status != ENGINE_OK) return status;
  letter_mask_ = static_cast<uint32_t>(char_mask);
  next_node_mask_ = node_mask;
  next_node_start_bit_ = node_shift;
  flag_start_bit_ = flag_shift;
  // In an edge reference the bits under char_mask hold the position in the forward vector and the
  // rest hold the node, which is why this mask is the complement.
  deref_node_index_mask_ = ~char_mask;
  max_num_edges_ = edge_budget;
  clear_nodes();
  status = nodes_.reserve(4);
  if (status != ENGINE_OK) return status;
  NODE_REF root;
  // The vector has just been emptied, so this node gets index 0, the number the rest of the class
  // takes for the root.
  return new_dawg_node(&root);
}

int Trie::new_dawg_node(NODE_REF* index) {
  TRIE_NODE_RECORD* node = new (std::nothrow) TRIE_NODE_RECORD;
  if (!node) return ENGINE_NO_MEMORY;
  // push_back is tried last, so when any of the three fails the node is not yet in nodes_ and can
  // be deleted here. On success nodes_ owns it.
  if (node->forward_edges.reserve(4) != ENGINE_OK || node->backward_edges.reserve(4) != ENGINE_OK ||
      nodes_.push_back(node) != ENGINE_OK) {
    delete node;
    return ENGINE_NO_MEMORY;
  }
  *index = nodes_.size() - 1;
  return ENGINE_OK;
}

// Splits a reference back into node and position, and gives null when either is out of range; the
// public accessors turn that into -1 or false. The pointer leads into the node's vector, so it
// must not be kept across a change to the edges.
const EDGE_RECORD* Trie::forward_record(EDGE_REF edge) const {
  if (edge < 0 || num_edges_ == 0) return nullptr;
  int64_t node = static_cast<int64_t>((static_cast<uint64_t>(edge) & deref_node_index_mask_) >> flag_shift);
  int64_t index = static_cast<int64_t>(static_cast<uint64_t>(edge) & char_mask);
  if (node >= nodes_.size()) return nullptr;
  const GenericVector<EDGE_RECORD>& edges = nodes_[static_cast<int>(node)]->forward_edges;
  if (index >= edges.size()) return nullptr;
  return &edges[static_cast<int>(index)];
}

EDGE_REF Trie::edge_char_of(NODE_REF node, int32_t char_id, bool word_end) const {
  if (num_edges_ == 0 || node < 0) return NO_EDGE;
  EDGE_RECORD* record = nullptr;
  int index = -1;
  if (!find_node_edge(this, node, NO_EDGE, FORWARD_EDGE, word_end, char_id, &record, &index))
    return NO_EDGE;
  // Packs the reference that forward_record takes apart. With a flag_shift of 8, for example, node
  // 3 and position 2 would give 3 * 256 + 2 = 770.
  return static_cast<EDGE_REF>((static_cast<uint64_t>(node) << flag_shift) | static_cast<uint64_t>(index));
}

// Appends to children without clearing it. A node number out of range adds nothing and still
// counts as success, and a failed push leaves the children added so far.
int Trie::unichar_ids_of(NODE_REF node, GenericVector<NodeChild>* children) const {
  if (node < 0 || node >= nodes_.size()) return ENGINE_OK;
  const GenericVector<EDGE_RECORD>& edges = nodes_[static_cast<int>(node)]->forward_edges;
  for (int i = 0; i < edges.size(); ++i) {
    NodeChild child;
    child.char_id = letter_of(edges[i]);
    child.edge = static_cast<int64_t>((static_cast<uint64_t>(node) << flag_shift) | static_cast<uint64_t>(i));
    int status = children->push_back(child);
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}

// A result of 0 means the edge runs into the shared end node, so no longer word continues through
// it; -1 means the reference is not valid.
NODE_REF Trie::next_node(EDGE_REF edge) const {
  const EDGE_RECORD* record = forward_record(edge);
  return record ? next_node_of(*record) : -1;
}

bool Trie::end_of_word(EDGE_REF edge) const {
  const EDGE_RECORD* record = forward_record(edge);
  return record && record_ends_word(*record);
}

int32_t Trie::edge_letter(EDGE_REF edge) const {
  const EDGE_RECORD* record = forward_record(edge);
  return record ? letter_of(*record) : -1;
}

// Inserts one record only; the caller adds the twin with the nodes swapped and the other
// direction. node1 is checked against the node vector, while node2 is merely masked into the
// record.
int Trie::link_edge(NODE_REF node1, NODE_REF node2, int direction, bool word_end, int32_t unichar_id, bool* added) {
  if (added) *added = false;
  if (node1 < 0 || node1 >= nodes_.size()) return ENGINE_NO;
  EDGE_RECORD record = static_cast<EDGE_RECORD>(static_cast<uint32_t>(unichar_id)) & char_mask;
  record |= (static_cast<uint64_t>(node2) << node_shift) & node_mask;
  if (direction == BACKWARD_EDGE) record |= DIRECTION_FLAG << flag_shift;
  if (word_end) record |= WERD_END_FLAG << flag_shift;
  TRIE_NODE_RECORD* node = nodes_[static_cast<int>(node1)];
  GenericVector<EDGE_RECORD>& edges = direction == FORWARD_EDGE ? node->forward_edges : node->backward_edges;
  int at = edges.size();
  // Only node 0 keeps its vectors sorted, by letter, then target, then records without the word
  // end before those with it, because find_node_edge halves them. With root edges 5 to node 2, 7
  // to node 3 and 9 to node 4, a new 7 to node 6 passes the first two and lands at position 2.
  if (node1 == 0) {
    at = 0;
    while (at < edges.size()) {
      EDGE_RECORD other = edges[at];
      int letter = letter_of(other);
      NODE_REF target = next_node_of(other);
      bool passes = letter < unichar_id ||
                    (letter == unichar_id && (target < node2 || (target == node2 && word_end && !record_ends_word(other))));
      if (!passes) break;
      ++at;
    }
  }
  // Growing the vector first means a failed allocation returns before any record has moved. The
  // shift then runs from the end so that no record is overwritten before it is copied.
  int status = edges.push_back(record);
  if (status != ENGINE_OK) return status;
  for (int i = edges.size() - 1; i > at; --i) edges[i] = edges[i - 1];
  edges[at] = record;
  // Counts records, not links, so a link with its twin uses two units of the budget.
  ++num_edges_;
  if (added) *added = true;
  return ENGINE_OK;
}

// Removes one direction only, like link_edge. Later records move down one place, which keeps the
// root's order. An edge that is not found is logged and nothing changes.
void Trie::unlink_edge(NODE_REF node1, NODE_REF node2, int direction, bool word_end, int32_t unichar_id) {
  EDGE_RECORD* record = nullptr;
  int index = -1;
  if (!find_node_edge(this, node1, node2, direction, word_end, unichar_id, &record, &index)) {
    ASSERT_FAILED.error("Trie::unlink_edge", ERR_CONTINUE,
                        "edge_char_of(node1, node2, direction, word_end, unichar_id, &edge_ptr, &edge_index)");
    return;
  }
  TRIE_NODE_RECORD* node = nodes_[static_cast<int>(node1)];
  GenericVector<EDGE_RECORD>& edges = direction == FORWARD_EDGE ? node->forward_edges : node->backward_edges;
  for (int i = index; i + 1 < edges.size(); ++i) edges[i] = edges[i + 1];
  edges.truncate(edges.size() - 1);
  --num_edges_;
}

// Sets the flag on both twins, or on neither when the backward one is missing. Edges into node 0
// are created with the flag, so add_ids_to_dawg calls this only for a target with a node of its
// own; that node was linked from a single parent, so the letter is enough to find the twin.
void Trie::mark_word_end(EDGE_RECORD* edge, NODE_REF the_next_node, int32_t unichar_id) {
  EDGE_RECORD* back = nullptr;
  int back_index = -1;
  if (!find_node_edge(this, the_next_node, NO_EDGE, BACKWARD_EDGE, false, unichar_id, &back, &back_index)) {
    ASSERT_FAILED.error("Trie::mark_word_end", ERR_CONTINUE,
                        "edge_char_of(the_next_node, NO_EDGE, BACKWARD_EDGE, false, unichar_id, &back_edge_ptr, "
                        "&back_edge_index)");
    return;
  }
  *back |= WERD_END_FLAG << flag_shift;
  *edge |= WERD_END_FLAG << flag_shift;
}

// Edge records the word would add (forward and backward twins counted).
int64_t Trie::edges_needed(const int32_t* ids, int32_t count) const {
  // A dry run of add_ids_to_dawg; the two must branch alike or the budget check goes wrong.
  NODE_REF node = 0;
  for (int32_t i = 0; i < count - 1; ++i) {
    EDGE_RECORD* record = nullptr;
    // From the first unknown letter on, every link is new: with 4 letters and a miss at i = 1, 3
    // links or 6 records.
    if (!find_node_edge(this, node, NO_EDGE, FORWARD_EDGE, false, ids[i], &record, nullptr))
      return 2 * static_cast<int64_t>(count - i);
    NODE_REF target = next_node_of(*record);
    // Here one link is replaced, so its two records are taken off again: 4 letters with i = 1 give
    // 6 - 2 = 4.
    if (target == 0) return 2 * static_cast<int64_t>(count - i) - 2;
    node = target;
  }
  // A known last letter costs nothing, since at most its flag is set.
  return find_node_edge(this, node, NO_EDGE, FORWARD_EDGE, false, ids[count - 1], nullptr, nullptr) ? 0 : 2;
}

int Trie::add_word_to_dawg(const WORD_CHOICE& word) { return add_ids_to_dawg(word.unichar_ids, word.length()); }

int Trie::add_ids_to_dawg(const int32_t* ids, int32_t count) {
  if (count <= 0) return ENGINE_OK;
  if (nodes_.empty()) return ENGINE_NO;
  // Checked before anything is changed, so a refused word leaves the graph as it was. The refusal
  // returns ENGINE_OK, so the status does not tell the caller that the word is absent.
  if (num_edges_ + edges_needed(ids, count) > max_num_edges_) {
    DOCUMENT_DICTIONARY_FULL.error("Trie::add_word_to_dawg", ERR_CONTINUE,
                                   "%lld of %lld edges used: a word of %d characters is not learnt",
                                   static_cast<long long>(num_edges_), static_cast<long long>(max_num_edges_),
                                   static_cast<int>(count));
    return ENGINE_OK;
  }
  NODE_REF current = 0;
  // Once the known prefix ends this stays false, because fresh nodes have no edges to follow.
  bool following = true;
  bool end_flag = false;
  int status = ENGINE_OK;
  for (int32_t i = 0; i < count - 1; ++i) {
    const int32_t c = ids[i];
    if (following) {
      EDGE_RECORD* record = nullptr;
      if (!find_node_edge(this, current, NO_EDGE, FORWARD_EDGE, false, c, &record, nullptr)) {
        following = false;
        end_flag = false;
      } else {
        NODE_REF target = next_node_of(*record);
        if (target == 0) {
          // A shorter word ends here: its edge is replaced by one that keeps
          // the word end and leads on.
          unlink_edge(current, 0, FORWARD_EDGE, true, c);
          // The twin of an edge into the end node sits in node 0's backward vector.
          unlink_edge(0, current, BACKWARD_EDGE, true, c);
          following = false;
          // With {3, 7} stored, adding {3, 7, 9} follows 3, relinks 7 to a fresh node with its
          // word end kept, then links 9 to node 0: the records go from 4 to 6.
          end_flag = true;
        } else {
          current = target;
          continue;
        }
      }
    }
    NODE_REF fresh = -1;
    if ((status = new_dawg_node(&fresh)) != ENGINE_OK) return status;
    if ((status = link_edge(current, fresh, FORWARD_EDGE, end_flag, c, nullptr)) != ENGINE_OK) return status;
    if ((status = link_edge(fresh, current, BACKWARD_EDGE, end_flag, c, nullptr)) != ENGINE_OK) return status;
    current = fresh;
    // Only the first new link stands in for the replaced edge; the later ones end no word.
    end_flag = false;
  }
  const int32_t last = ids[count - 1];
  if (following) {
    EDGE_RECORD* record = nullptr;
    // Reusing the edge whatever its flag keeps one forward edge per letter in a node. Adding {3}
    // after {3, 7} only flags the edge for 3, and a repeated word changes nothing.
    if (find_node_edge(this, current, NO_EDGE, FORWARD_EDGE, false, last, &record, nullptr)) {
      NODE_REF target = next_node_of(*record);
      if (!record_ends_word(*record)) mark_word_end(record, target, last);
      return ENGINE_OK;
    }
  }
  if ((status = link_edge(current, 0, FORWARD_EDGE, true, last, nullptr)) != ENGINE_OK) return status;
  return link_edge(0, current, BACKWARD_EDGE, true, last, nullptr);
}
