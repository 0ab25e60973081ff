// Walking a word through the dictionary graphs, the hyphen state of a word
// broken at a line end, the case and punctuation patterns, document words.
#include <float.h>
#include <new>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "dict/dictionary.h"

namespace {
// Types 2 and 4 are left out because a walk enters them only from another graph, through the
// successor lists.
inline bool graph_may_begin_word(int32_t type) { return type == 0 || type == 1 || type == 3 || type == 5; }
}  // namespace

namespace {

// Gives null for an id outside the set, -1 included, so callers can treat such a character as
// having no class.
const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET& set, int32_t id) {
  return id >= 0 && id < set.slot_count ? &set.slots[id] : nullptr;
}

// The compacted graphs carry almost every step of a walk; they are called
// directly, the tries through the table.
inline NODE_REF next_of(const Dawg* graph, EDGE_REF edge) {
  // Naming the class in the call skips the virtual dispatch, so the compacted flag must be set
  // only on real SquishedDawg objects.
  return graph->compacted ? static_cast<const SquishedDawg*>(graph)->SquishedDawg::next_node(edge)
                          : graph->next_node(edge);
}
inline EDGE_REF find_edge(const Dawg* graph, NODE_REF node, int32_t id, bool word_end) {
  return graph->compacted ? static_cast<const SquishedDawg*>(graph)->SquishedDawg::edge_char_of(node, id, word_end)
                          : graph->edge_char_of(node, id, word_end);
}
inline bool ends_word(const Dawg* graph, EDGE_REF edge) {
  return graph->compacted ? static_cast<const SquishedDawg*>(graph)->SquishedDawg::end_of_word(edge)
                          : graph->end_of_word(edge);
}

// True when the punctuation pattern behind each constraint may stop at its stored edge. An empty
// list passes, and an index without a graph fails.
bool constraints_end_words(const Dictionary& dict, const DawgInfoVector& constraints) {
  for (int i = 0; i < constraints.size(); ++i) {
    Dawg* graph = dict.graph_at(constraints[i].dawg_index);
    if (!graph || !ends_word(graph, constraints[i].ref)) return false;
  }
  return true;
}

}  // namespace

// One step of the walk: tries the letter at index from each position in active_dawgs and writes
// the positions reached to updated_active_dawgs. A position is the edge last taken, or -1 for a
// graph not yet entered. Constraints are the placeholder edges of punctuation patterns that wait
// for the word inside them to finish. A refused letter gives code 0 with ENGINE_OK; other statuses
// report failures such as lack of memory.
int Dictionary::letter_fits_graphs(GraphWalkArgs* walk, int index, const WORD_CHOICE& word, bool word_end,
                                   int32_t* code) {
  const int32_t ch = word.unichar_ids[index];
  if (ch == 0 || ch == -1) {
    // Id 0 is the placeholder symbol inside the graphs, a digit in number graphs and a whole word
    // in punctuation graphs, so as a letter it would match edges that are not its own. The updated
    // lists are left untouched here, and the caller must not use them after code 0.
    walk->permuter = PERMUTER_NONE;
    *code = 0;
    return ENGINE_OK;
  }
  DawgInfoVector& updated = *walk->updated_active_dawgs;
  DawgInfoVector& updated_constraints = *walk->updated_constraints;
  updated.truncate(0);
  // Waiting patterns stay in force for the rest of the word, so they are carried over before this
  // letter adds its own.
  int status = updated_constraints.copy_from(*walk->constraints);
  if (status != ENGINE_OK) return status;
  const DawgInfoVector& active = *walk->active_dawgs;
  // Inside a word one position in one word graph usually remains, and the
  // letter continues it: the general steps below would come to the same.
  if (active.size() == 1 && active[0].ref != -1) {
    // When no edge is found here nothing has been added yet, and control falls through to the
    // general loop, where a closing mark can still pass to a successor graph.
    Dawg* graph = graph_at(active[0].dawg_index);
    if (graph && graph->compacted && graph->graph_type == GRAPH_WORD && graph->permuter > PERMUTER_PUNCTUATION) {
      NODE_REF node = next_of(graph, active[0].ref);
      EDGE_REF edge = node > 0 ? find_edge(graph, node, ch, word_end) : NO_EDGE;
      if (edge != NO_EDGE && (!word_end || constraints_end_words(*this, updated_constraints))) {
        if ((status = updated.push_back(DawgInfo{active[0].dawg_index, edge})) != ENGINE_OK) return status;
        walk->permuter = graph->permuter;
        *code = graph->permuter;
        return ENGINE_OK;
      }
    }
  }
  const CHAR_CODE_SET& set = char_set();
  const bool is_digit = ch < set.slot_count && set.slots[ch].is_digit;
  int32_t best = 0;
  for (int a = 0; a < active.size(); ++a) {
    const int32_t g = active[a].dawg_index;
    const int64_t r = active[a].ref;
    Dawg* graph = graph_at(g);
    if (!graph) continue;
    const bool punctuation = graph->graph_type == GRAPH_PUNCTUATION;
    // Number graphs hold one symbol for all digits: 1 and 7 both follow the edge of id 0, while a
    // point or comma is looked up under its own id.
    const int32_t look = graph->graph_type == GRAPH_NUMBER && is_digit ? 0 : ch;
    // Node 0 is the root and serves a graph not yet entered. As the target of an edge, 0 means
    // that nothing follows, so it becomes -1; otherwise the walk would start the same graph again
    // from its root.
    NODE_REF node = 0;
    if (r != -1) {
      node = next_of(graph, r);
      if (node == 0) node = -1;
    }
    EDGE_REF edge = node == -1 ? NO_EDGE : find_edge(graph, node, look, word_end);
    if (edge != NO_EDGE) {
      // The last letter may end the word only if the surrounding pattern may end too: an opening
      // bracket that still needs its partner refuses it. Punctuation graphs are exempt because
      // they are the pattern itself.
      if (!punctuation && word_end && !constraints_end_words(*this, updated_constraints)) continue;
      if (graph->permuter > best) best = graph->permuter;
      if ((status = updated.add_unique(g, edge)) != ENGINE_OK) return status;
      continue;
    }
    if (punctuation) {
      // The pattern has no edge for this character, so it is taken as the start of a word, for
      // which the pattern holds the placeholder 0. That edge is remembered as a constraint, from
      // which the pattern resumes after the word.
      EDGE_REF placeholder = node == -1 ? NO_EDGE : find_edge(graph, node, 0, word_end);
      if (placeholder == NO_EDGE) continue;
      if (!updated_constraints.contains(g, placeholder) &&
          (status = updated_constraints.push_back(DawgInfo{g, placeholder})) != ENGINE_OK)
        return status;
      // An unentered punctuation graph stops here: its successors, types 1 and 3, may begin a word
      // themselves, so init_active_dawgs has already listed them and they try the letter in their
      // own turn.
      if (r == -1) continue;
    } else if (r == -1 || !ends_word(graph, r)) {
      continue;
    }
    // The letter did not continue this graph, but the part read so far may end here, so the graphs
    // allowed to follow try it.
    const GenericVector<int>* successors = successors_of(g);
    for (int k = 0; successors && k < successors->size(); ++k) {
      const int s = (*successors)[k];
      Dawg* next_graph = graph_at(s);
      if (!next_graph) continue;
      NODE_REF start = 0;
      // A successor with a waiting constraint resumes behind that edge, not at its root. In
      // "(cat)" the letter c stores the placeholder edge after the bracket; the closing bracket
      // fails in the word graph and is then sought from the node behind that placeholder.
      const DawgInfoVector& incoming = *walk->constraints;
      for (int c = 0; c < incoming.size(); ++c) {
        if (incoming[c].dawg_index != s) continue;
        start = next_of(next_graph, incoming[c].ref);
        if (start == 0) start = -1;
      }
      EDGE_REF found = start == -1 ? NO_EDGE : find_edge(next_graph, start, ch, word_end);
      if (found == NO_EDGE) continue;
      if (next_graph->graph_type != GRAPH_PUNCTUATION && word_end &&
          !constraints_end_words(*this, updated_constraints))
        continue;
      if (next_graph->permuter > best) best = next_graph->permuter;
      // An edge with nothing behind it raises best but is not kept as a position, since no further
      // letter could use it.
      if (next_of(next_graph, found) != 0 && (status = updated.add_unique(s, found)) != ENGINE_OK) return status;
    }
  }
  // An edge found at the last letter counts even when it leads nowhere, so a
  // closing mark that ends the punctuation pattern still accepts the word.
  if (best == 0) {
    walk->permuter = PERMUTER_NONE;
    *code = 0;
  } else if (best == PERMUTER_PUNCTUATION && walk->permuter > 0) {
    *code = walk->permuter;
  } else {
    // Reached for a word or number letter, or for a mark before any word. A mark after a word
    // takes the branch above, so "(cat)" ends with the word graph's code and not with
    // PERMUTER_PUNCTUATION.
    walk->permuter = best;
    *code = best;
  }
  return ENGINE_OK;
}

// A word that continues a hyphenated one starts from the positions stored at the line end.
// Otherwise the starting graphs are appended at -1, so the caller must pass an empty vector.
int Dictionary::init_active_dawgs(DawgInfoVector* active) const {
  if (hyphenated()) return active->copy_from(hyphen_active_dawgs_);
  for (int i = 0; i < graph_count(); ++i) {
    Dawg* graph = graph_at(i);
    if (!graph || !graph_may_begin_word(graph->graph_type)) continue;
    int status = active->push_back(DawgInfo{i, -1});
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}

// Without a hyphenated part the vector is left as it is, so it too must come in empty.
int Dictionary::init_constraints(DawgInfoVector* constraints) const {
  if (hyphenated()) return constraints->copy_from(hyphen_constraints_);
  return ENGINE_OK;
}

// Runs the letter step from index start to the end of the word. Letters before start are not
// walked: the stored hyphen positions already stand for them.
int Dictionary::walk_word(const WORD_CHOICE& word, int start, int32_t* permuter) {
  *permuter = 0;
  // The word test runs for every candidate word: its vectors keep their storage.
  DawgInfoVector* active = walk_active_;
  DawgInfoVector* constraints = walk_constraints_;
  for (int i = 0; i < 2; ++i) {
    active[i].clear();
    constraints[i].clear();
  }
  int status = init_active_dawgs(&active[0]);
  if (status == ENGINE_OK) status = init_constraints(&constraints[0]);
  if (status != ENGINE_OK) return status;
  GraphWalkArgs walk;
  walk.active_dawgs = &active[0];
  walk.constraints = &constraints[0];
  walk.updated_active_dawgs = &active[1];
  walk.updated_constraints = &constraints[1];
  walk.permuter = PERMUTER_NONE;
  walk.rating_margin = 0.0f;
  for (float& r : walk.rating_array) r = -1.0f;
  int32_t code = 0;
  for (int i = start; i < word.length(); ++i) {
    status = (this->*letter_is_okay_fn_)(&walk, i, word, i == word.length() - 1, &code);
    if (status != ENGINE_OK) return status;
    if (code == 0) break;
    // The positions just written become the input of the next letter, and the old input is
    // overwritten as its output, so no vector is allocated or copied per step.
    DawgInfoVector* swap = walk.active_dawgs;
    walk.active_dawgs = walk.updated_active_dawgs;
    walk.updated_active_dawgs = swap;
    swap = walk.constraints;
    walk.constraints = walk.updated_constraints;
    walk.updated_constraints = swap;
  }
  *permuter = code == 0 ? 0 : walk.permuter;
  return ENGINE_OK;
}

// Sets code to the permuter of the graph that accepts the word, or to 0. Numbers count only with
// numbers_ok, and a string of marks alone gives 0. Before loading, each word gives 0 without an
// error.
int Dictionary::valid_word(const WORD_CHOICE& word, bool numbers_ok, int32_t* code) {
  *code = 0;
  if (!owner_ || !dawgs_) return ENGINE_OK;
  int32_t permuter = 0;
  int status;
  // The stored part has lost its hyphen, so "diction-" and "ary" join to "dictionary". The walk
  // starts at index 7 from the stored positions and treats index 9 as the word end.
  if (hyphenated()) {
    WORD_CHOICE joined;
    if ((status = joined.init_capacity(hyphen_word_->length() + word.length() + 1)) != ENGINE_OK) return status;
    // Assignment and += on a WORD_CHOICE return a status, which is what these chained lines test.
    if ((status = joined = *hyphen_word_) != ENGINE_OK) return status;
    if ((status = joined += word) != ENGINE_OK) return status;
    if (joined.length() == 0) return ENGINE_OK;
    status = walk_word(joined, hyphen_word_->length(), &permuter);
  } else {
    if (word.length() == 0) return ENGINE_OK;
    status = walk_word(word, 0, &permuter);
  }
  if (status != ENGINE_OK) return status;
  if (permuter == PERMUTER_WORD_GRAPH || permuter == PERMUTER_DOCUMENT_WORDS || permuter == PERMUTER_EXTRA_WORDS ||
      (numbers_ok && permuter == PERMUTER_NUMBER))
    *code = permuter;
  return ENGINE_OK;
}

// Call once for each word, before it is tested. The stored part survives only the step from the
// last word of a line to a word that is not last; any other step drops it, so it can join just one
// following word.
void Dictionary::reset_hyphen_vars(bool last_word_on_line) {
  if (!(last_word_on_line_ && !last_word_on_line)) {
    delete hyphen_word_;
    hyphen_word_ = nullptr;
    hyphen_active_dawgs_.clear();
    hyphen_constraints_.clear();
  }
  last_word_on_line_ = last_word_on_line;
}

// Keeps the best-rated first half among the candidates at a line end; lower ratings are better.
// The active positions and constraints must be those reached by this same word before its hyphen,
// since walk_word resumes from them.
int Dictionary::store_hyphen_word(const WORD_CHOICE& word, const DawgInfoVector& active,
                                  const DawgInfoVector& constraints) {
  if (!hyphen_word_) {
    hyphen_word_ = new (std::nothrow) WORD_CHOICE;
    if (!hyphen_word_ || hyphen_word_->init_capacity(8) != ENGINE_OK) {
      delete hyphen_word_;
      hyphen_word_ = nullptr;
      return ENGINE_NO_MEMORY;
    }
    // The worst possible rating lets the first candidate with an ordinary rating replace the empty
    // word.
    hyphen_word_->rating = FLT_MAX;
    hyphen_word_->certainty = -FLT_MAX;
  }
  if (hyphen_word_->rating <= word.rating) return ENGINE_OK;
  int status = *hyphen_word_ = word;
  if (status != ENGINE_OK) return status;
  // The last id is dropped whatever it is, so the word must still carry its hyphen when passed in.
  if (hyphen_word_->length() > 0) hyphen_word_->remove_unichar_ids(hyphen_word_->length() - 1, 1);
  status = hyphen_active_dawgs_.copy_from(active);
  if (status == ENGINE_OK) status = hyphen_constraints_.copy_from(constraints);
  return status;
}

bool Dictionary::case_ok(const WORD_CHOICE& word, const CHAR_CODE_SET& set) const {
  // Rows are states and -1 refuses. "Cat" runs 1, 2, 2 and "CAT" runs 1, 3, 3, while "cAt" goes to
  // 5 and is refused at A. After a digit only a digit or a character of class 0 may follow, and in
  // most states class 0 leads back to the start, so each part of "Cat-Dog" is judged afresh.
  static const int kTable[6][4] = {
      // other, upper, lower, digit
      {0, 1, 5, 4}, {0, 3, 2, 4}, {0, -1, 2, -1}, {0, 3, -1, 4}, {0, -1, -1, 4}, {5, -1, 2, -1},
  };
  int state = 0;
  for (int i = 0; i < word.length(); ++i) {
    const CHAR_CODE_SLOT* slot = slot_of(set, word.unichar_ids[i]);
    int cls = 0;
    if (slot && slot->is_upper)
      cls = 1;
    else if (slot && slot->is_lower)
      cls = 2;
    else if (slot && slot->is_digit)
      cls = 3;
    state = kTable[state][cls];
    if (state == -1) return false;
  }
  // State 5 means that just one small letter has been seen, perhaps with other signs after it, and
  // a word may not end so.
  return state != 5;
}

// Reduces the word to its punctuation pattern and looks that up whole, without walking its
// letters: "(cat)" becomes the bracket, 0, the other bracket.
int Dictionary::punctuation_ok(const WORD_CHOICE& word, bool* ok) const {
  *ok = false;
  const CHAR_CODE_SET& set = char_set();
  GenericVector<int32_t> pattern;
  for (int i = 0; i < word.length(); ++i) {
    const CHAR_CODE_SLOT* slot = slot_of(set, word.unichar_ids[i]);
    if (!slot) return ENGINE_OK;
    int status = ENGINE_OK;
    if (slot->is_punctuation) {
      status = pattern.push_back(word.unichar_ids[i]);
    } else if (slot->is_alpha || slot->is_digit) {
      // A run of letters and digits gives a single 0, the placeholder that letter_fits_graphs
      // looks up, so "don't" becomes 0, apostrophe, 0.
      if (pattern.empty() || pattern[pattern.size() - 1] != 0) status = pattern.push_back(0);
    } else {
      return ENGINE_OK;
    }
    if (status != ENGINE_OK) return status;
  }
  for (int i = 0; i < graph_count(); ++i) {
    Dawg* graph = graph_at(i);
    // The size test must come before &pattern[0], and it makes an empty word fail.
    if (graph && graph->graph_type == GRAPH_PUNCTUATION && pattern.size() > 0 &&
        graph->ids_in_dawg(&pattern[0], pattern.size())) {
      *ok = true;
      break;
    }
  }
  return ENGINE_OK;
}

// Learns a word the graphs lack, either at once when it was read confidently or at its second
// sighting by way of the pending trie. A word that is passed over returns ENGINE_OK.
int Dictionary::add_document_word(sdk_instance* instance, const WORD_CHOICE& word) {
  if (!instance || !instance->engine) return ENGINE_OK;
  // While a hyphenated part is held, the word may be only a piece of a longer one.
  if (hyphen_word_) return ENGINE_OK;
  int32_t code = 0;
  int status = valid_word(word, false, &code);
  if (status != ENGINE_OK) return status;
  const int n = word.length();
  if (!instance->dict.add_document_words || code != 0 || has_alternative_choices() || n <= 1) return ENGINE_OK;
  if (!document_trie_ || !pending_trie_) return ENGINE_OK;
  const DICT_ENGINE_SETTINGS& settings = instance->engine->dict;
  bool confident_known = true;
  float confidence = word.certainty;
  if (settings.doc_word_confidence_from_rating) {
    if (word.certainty * (1.0f + word.rating) > 100.0f)
      confident_known = false;
    else
      confidence = word.rating * -10.0f - 10.0f;
  }
  // With the default settings a five-letter word of certainty -1.2 beats -1.75 and is learned at
  // once, while -2.4 goes on to the tests below and is dropped for lying under 0.0. Two-letter
  // words do not pass here, however certain.
  bool learn = confident_known && confidence > settings.doc_word_confidence_threshold && n != 2;
  if (!learn) {
    if (word.certainty < settings.doc_word_min_certainty) return ENGINE_OK;
    if (pending_trie_->word_in_dawg(word)) {
      learn = true;
    } else {
      const CHAR_CODE_SET& set = char_set();
      const CHAR_CODE_SLOT* a = slot_of(set, word.unichar_ids[0]);
      const CHAR_CODE_SLOT* b = n > 1 ? slot_of(set, word.unichar_ids[1]) : nullptr;
      // First sighting: longer words wait in the pending trie, and two-letter words only when both
      // are capitals.
      if (n != 2 || (a && a->is_upper && b && b->is_upper)) return pending_trie_->add_word_to_dawg(word);
      return ENGINE_OK;
    }
  }
  // The document trie is among the graphs walked, so valid_word accepts the word from now on. The
  // pending trie is not, so words waiting there stay invalid.
  return document_trie_->add_word_to_dawg(word);
}
