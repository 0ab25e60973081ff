/*
 * Loads a compacted word graph and answers lookups in it. Each edge is a 64-bit record split by
 * masks that set_edge_layout derives from the character-set size, so the layout must be set before
 * a record is decoded. A node is the index of its first edge, and its edges follow in a run closed
 * by a last-edge flag. The reader checks the whole graph before indexing the root, because lookups
 * and the index rely on those checks. Word tests then walk from node 0, one edge per character.
 */
#include "dict/dawg.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "dict/choice_access.h"
#include "vkstatus.h"

int Dawg::init(int32_t type, const STRING& language_code, int32_t permuter_code, int32_t set_size) {
  graph_type = type;
  int status = language = language_code;
  if (status != ENGINE_OK) return status;
  set_edge_layout(permuter_code, set_size);
  return ENGINE_OK;
}

void Dawg::set_edge_layout(int32_t permuter_code, int32_t set_size) {
  permuter = permuter_code;
  charset_size = set_size;
  if (!ENGINE_CHECK(set_size > 0)) set_size = 1;
  if (set_size > kDawgMaxCharsetSize) set_size = kDawgMaxCharsetSize;
  // Dividing by ln 2 gives the base-2 logarithm, rounded up to whole bits. A set of 100 needs 7,
  // so the flags take bits 7 to 9, the next node starts at bit 10, and flags_mask is 0x380.
  flag_shift = static_cast<int32_t>(ceil(log(static_cast<double>(set_size)) / 0.6931471805599453));
  node_shift = flag_shift + 3;
  uint32_t low = ~(0xFFFFFFFFu << flag_shift);
  uint32_t high = 0xFFFFFFFFu << node_shift;
  char_mask = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(low)));
  // Going through int32_t sign-extends the value, so the node field reaches up to bit 63 rather
  // than stopping at bit 31.
  node_mask = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(high)));
  flags_mask = ~(char_mask | node_mask);
}

const char* Dawg::language_text() const {
  const char* text = const_cast<STRING&>(language).string();
  return text ? text : "";
}

// An empty sequence is not a word. The word-end flag is demanded only of the last character, so a
// mere prefix of a word fails.
bool Dawg::ids_in_dawg(const int32_t* ids, int32_t count) const {
  if (count <= 0) return false;
  NODE_REF node = 0;
  for (int32_t i = 0; i < count; ++i) {
    EDGE_REF edge = edge_char_of(node, ids[i], i == count - 1);
    if (edge == NO_EDGE) return false;
    node = next_node(edge);
    // A next node of 0 means nothing follows. Since 0 is also the root, it becomes -1 here;
    // otherwise a finished word could run straight on into a second one.
    if (node == 0) node = -1;
  }
  return true;
}

bool Dawg::word_in_dawg(const WORD_CHOICE& word) const { return ids_in_dawg(word.unichar_ids, word.length()); }

SquishedDawg::~SquishedDawg() {
  free(edge_records);
  free(root_index_);
}

// Maps a character id to its first root record. edge_char_of uses the table only while
// root_edge_count equals indexed_root_count_, so -1 keeps it out of use until the table is
// complete.
void SquishedDawg::index_root() {
  free(root_index_);
  root_index_ = nullptr;
  indexed_root_count_ = -1;
  const int32_t count = num_forward_edges(0);
  // Caps the table at 65536 four-byte entries, 256 KB; larger sets use search_root.
  if (charset_size > 65536) return;
  int32_t* index = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(charset_size)));
  if (!index) return;  // the halving search serves
  for (int32_t i = 0; i < charset_size; ++i) index[i] = -1;
  // Running backwards lets the earliest record win when an id repeats: ids 4, 4, 9 give index[4] =
  // 0 and index[9] = 2. edge_char_of then scans forward from there.
  for (int32_t i = count - 1; i >= 0; --i) index[edge_records[i] & char_mask] = i;
  root_index_ = index;
  indexed_root_count_ = count;
}

// Halving over the root run, which the reader found sorted by id.
EDGE_REF SquishedDawg::search_root(int32_t char_id, bool word_end) const {
  const uint64_t end_flag = WERD_END_FLAG << flag_shift;
  int64_t low = 0, high = static_cast<int64_t>(root_edge_count) - 1;
  while (low <= high) {
    int64_t mid = (low + high) >> 1;
    int32_t letter = static_cast<int32_t>(static_cast<uint32_t>(edge_records[mid] & char_mask));
    if (char_id < letter) {
      high = mid - 1;
    } else if (char_id > letter) {
      low = mid + 1;
    } else if (!word_end || (edge_records[mid] & end_flag)) {
      return mid;
    } else {
      // The id matches but lacks the required end flag, so the search moves towards the front;
      // this relies on an end-flagged record being stored before plain ones of the same id.
      high = mid - 1;
    }
  }
  return NO_EDGE;
}

// Counts the closing edge too: a run from 5 whose last-edge flag is on 7 gives 3. A node that
// starts with a backward edge gives 0.
int32_t SquishedDawg::num_forward_edges(NODE_REF node) const {
  if (node < 0 || node >= edge_count || unoccupied(node)) return 0;
  if (edge_records[node] & (DIRECTION_FLAG << flag_shift)) return 0;
  EDGE_REF edge = node;
  while (edge + 1 < edge_count && !last_edge(edge)) ++edge;
  return static_cast<int32_t>(edge - node + 1);
}

// Adds to whatever children already holds, and an invalid or unoccupied node adds nothing yet
// still returns ENGINE_OK.
int SquishedDawg::unichar_ids_of(NODE_REF node, GenericVector<NodeChild>* children) const {
  if (node < 0 || node >= edge_count || unoccupied(node)) return ENGINE_OK;
  for (EDGE_REF edge = node; edge < edge_count; ++edge) {
    NodeChild child;
    child.char_id = edge_letter(edge);
    child.edge = edge;
    int status = children->push_back(child);
    if (status != ENGINE_OK) return status;
    if (last_edge(edge)) break;
  }
  return ENGINE_OK;
}

// Every next node and character id must lie inside the graph and its set, and
// a node's run must end (last-edge flag) before an unoccupied record or the end.
bool SquishedDawg::records_are_sound() const {
  for (int32_t i = 0; i < edge_count; ++i) {
    if (unoccupied(i)) continue;
    uint64_t record = edge_records[i];
    if ((record & char_mask) >= static_cast<uint64_t>(charset_size)) return false;
    if (((record & node_mask) >> node_shift) >= static_cast<uint64_t>(edge_count)) return false;
    // edge_char_of follows a run without testing for the end of the array, so an unclosed run
    // would take it out of bounds.
    if (!last_edge(i) && (i + 1 == edge_count || unoccupied(i + 1))) return false;
  }
  return true;
}

static bool read_exact(SDK_FILE* file, void* buffer, int64_t size) { return file->read(buffer, size) == size; }

int SquishedDawg::read_squished_dawg(SDK_FILE* file, int32_t type, const STRING& language_code,
                                     int32_t permuter_code, int32_t expected_set_size, int64_t available) {
  if (!file) return VK_ERR_INVALID_PARAMETER;
  int16_t mark = 0;
  int32_t set_size = 0;
  int32_t count = 0;
  if (!read_exact(file, &mark, 2) || !read_exact(file, &set_size, 4) || !read_exact(file, &count, 4))
    return VK_ERR_FILE_READ;
  // The mark reads as 42 when the data has this machine's byte order; anything else selects
  // swapping, and the range checks below then judge the swapped sizes.
  const bool swap = mark != 42;
  if (swap) {
    set_size = static_cast<int32_t>(reverse32(static_cast<uint32_t>(set_size)));
    count = static_cast<int32_t>(reverse32(static_cast<uint32_t>(count)));
  }
  // A graph built for a larger set than the language's would name characters
  // the language does not have.
  if (set_size < 1 || set_size > kDawgMaxCharsetSize) return VK_ERR_FORMAT;
  if (expected_set_size > 0 && set_size > expected_set_size) return VK_ERR_FORMAT;
  if (count < 1 || count >= kDawgMaxEdgeCount) return VK_ERR_FORMAT;
  // The header takes 2 + 4 + 4 bytes and each record 8, so 1000 edges need 8010. Testing this
  // first avoids allocating for a count the component cannot hold.
  if (available >= 0 && 10 + 8 * static_cast<int64_t>(count) > available) return VK_ERR_FILE_READ;
  graph_type = type;
  int status = language = language_code;
  if (status != ENGINE_OK) return status;
  set_edge_layout(permuter_code, set_size);
  // The previous graph survives the header checks above but is gone from here on, so a later
  // failure leaves no edges.
  free(edge_records);
  edge_records = nullptr;
  edge_count = 0;
  root_edge_count = 0;
  free(root_index_);
  root_index_ = nullptr;
  indexed_root_count_ = -1;
  uint64_t* records = static_cast<uint64_t*>(malloc(static_cast<size_t>(count) * 8));
  if (!records) return ENGINE_NO_MEMORY;
  if (!read_exact(file, records, static_cast<int64_t>(count) * 8)) {
    free(records);
    return VK_ERR_FILE_READ;
  }
  if (swap)
    for (int32_t i = 0; i < count; ++i) records[i] = reverse64(records[i]);
  // records_are_sound reads the members, so they are set before the check and cleared again if it
  // fails.
  edge_records = records;
  edge_count = count;
  if (!records_are_sound()) {
    free(edge_records);
    edge_records = nullptr;
    edge_count = 0;
    return VK_ERR_FORMAT;
  }
  // Must follow the check, because index_root uses character ids from the records as table
  // positions.
  index_root();
  return ENGINE_OK;
}
