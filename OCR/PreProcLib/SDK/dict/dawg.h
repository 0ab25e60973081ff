// Word graphs of the dictionary: the abstract graph (edge layout, lookups,
// word test) and its compacted read-only form read from the language data.
// An edge is one 64-bit record: character id, three flags, next node.
#ifndef ENGINE_DAWG_H
#define ENGINE_DAWG_H

#include <stdint.h>

#include "ccutil/engine_string.h"
#include "cutil/generic_vector.h"

struct WORD_CHOICE;
struct SDK_FILE;

typedef int64_t EDGE_REF;
typedef int64_t NODE_REF;
constexpr EDGE_REF NO_EDGE = -1;

enum GraphType : int32_t {
  GRAPH_PUNCTUATION = 0,
  GRAPH_TYPE_1 = 1,
  GRAPH_TYPE_2 = 2,
  GRAPH_WORD = 3,
  GRAPH_TYPE_4 = 4,
  GRAPH_NUMBER = 5,
  GRAPH_TYPE_COUNT = 6,
};

enum PermuterCode : int32_t {
  PERMUTER_NONE = 0,
  PERMUTER_PUNCTUATION = 1,
  PERMUTER_TOP_CHOICE = 2,
  PERMUTER_LOWER_CASE = 3,
  PERMUTER_UPPER_CASE = 4,
  PERMUTER_NUMBER = 5,
  PERMUTER_WORD_GRAPH = 6,
  PERMUTER_DOCUMENT_WORDS = 7,
  PERMUTER_EXTRA_WORDS = 8,
  PERMUTER_FREQUENT_WORDS = 9,
  PERMUTER_COMPOUND = 10,
};

// Flag values at the flag position of an edge record.
constexpr uint64_t MARKER_FLAG = 1;  // last edge of its node
constexpr uint64_t DIRECTION_FLAG = 2;  // backward edge
constexpr uint64_t WERD_END_FLAG = 4;

// A graph's layout derives from its character-set size; beyond this the
// next-node field would start at bit 32 or above.
constexpr int32_t kDawgMaxCharsetSize = 1 << 28;
constexpr int32_t kDawgMaxEdgeCount = 1 << 28;

struct NodeChild {
  int32_t char_id = -1;
  int64_t edge = -1;
};

class Dawg {
 public:
  Dawg() = default;
  Dawg(const Dawg&) = delete;
  Dawg& operator=(const Dawg&) = delete;
  virtual ~Dawg() = default;

  virtual EDGE_REF edge_char_of(NODE_REF node, int32_t char_id, bool word_end) const = 0;
  virtual int unichar_ids_of(NODE_REF node, GenericVector<NodeChild>* children) const = 0;
  virtual NODE_REF next_node(EDGE_REF edge) const = 0;
  virtual bool end_of_word(EDGE_REF edge) const = 0;
  virtual int32_t edge_letter(EDGE_REF edge) const = 0;

  int init(int32_t type, const STRING& language_code, int32_t permuter_code, int32_t set_size);
  void set_edge_layout(int32_t permuter_code, int32_t set_size);
  bool word_in_dawg(const WORD_CHOICE& word) const;
  bool ids_in_dawg(const int32_t* ids, int32_t count) const;
  const char* language_text() const;

  int32_t graph_type = 0;
  STRING language;
  int32_t permuter = 0;
  int32_t charset_size = 0;
  int32_t flag_shift = 0;
  int32_t node_shift = 0;
  uint64_t node_mask = 0;
  uint64_t flags_mask = 0;
  uint64_t char_mask = 0;
  bool compacted = false;  // a SquishedDawg: hot walks call it without the table
};

class SquishedDawg : public Dawg {
 public:
  SquishedDawg() { compacted = true; }
  ~SquishedDawg() override;

  EDGE_REF edge_char_of(NODE_REF node, int32_t char_id, bool word_end) const override {
    const uint64_t end_flag = WERD_END_FLAG << flag_shift;
    if (node == 0 && root_index_ && root_edge_count == indexed_root_count_) {
      if (char_id < 0 || char_id >= charset_size) return NO_EDGE;
      for (int32_t edge = root_index_[char_id]; edge >= 0 && edge < root_edge_count; ++edge) {
        const uint64_t record = edge_records[edge];
        if (static_cast<int32_t>(record & char_mask) != char_id) break;
        if (!word_end || (record & end_flag)) return edge;
      }
      return NO_EDGE;
    }
    if (node == 0) return search_root(char_id, word_end);
    if (node < 0 || node >= edge_count || unoccupied(node)) return NO_EDGE;
    // The reader made sure every run ends with a last-edge record.
    const uint64_t last_flag = MARKER_FLAG << flag_shift;
    for (const uint64_t* record = edge_records + node;; ++record) {
      if (static_cast<int32_t>(static_cast<uint32_t>(*record & char_mask)) == char_id &&
          (!word_end || (*record & end_flag)))
        return record - edge_records;
      if (*record & last_flag) return NO_EDGE;
    }
  }
  int unichar_ids_of(NODE_REF node, GenericVector<NodeChild>* children) const override;
  NODE_REF next_node(EDGE_REF edge) const override {
    return static_cast<NODE_REF>((edge_records[edge] & node_mask) >> node_shift);
  }
  bool end_of_word(EDGE_REF edge) const override {
    return (edge_records[edge] & (WERD_END_FLAG << flag_shift)) != 0;
  }
  int32_t edge_letter(EDGE_REF edge) const override {
    return static_cast<int32_t>(edge_records[edge] & char_mask);
  }
  int32_t num_forward_edges(NODE_REF node) const;

  // Reads the component at the file's position. expected_set_size (> 0) is
  // the language's character-set size, which the graph's may not pass;
  // available (>= 0) the component's byte size when known. 1, 2 no memory,
  // -7 short read, -9 a malformed graph (nothing kept).
  int read_squished_dawg(SDK_FILE* file, int32_t type, const STRING& language_code, int32_t permuter_code,
                         int32_t expected_set_size = 0, int64_t available = -1);

  uint64_t* edge_records = nullptr;
  int32_t edge_count = 0;
  int32_t root_edge_count = 0;

 private:
  // First root record of each character id (-1: none), made by the reader for
  // the root run it found; the halving search stands in for any other count.
  int32_t* root_index_ = nullptr;
  int32_t indexed_root_count_ = -1;
  void index_root();
  EDGE_REF search_root(int32_t char_id, bool word_end) const;
  bool unoccupied(EDGE_REF edge) const { return edge_records[edge] == node_mask; }
  bool last_edge(EDGE_REF edge) const { return (edge_records[edge] & (MARKER_FLAG << flag_shift)) != 0; }
  bool records_are_sound() const;
};

#endif
