/*
 * Builds, shares and frees the set of graphs that words are walked through. init comes first,
 * because the loaders take the language, character set and data reader from the owner it stores.
 * Load and LoadForEngine both end in load_graphs, which reads the graphs, adds an empty document
 * trie and links the graphs by list index. LoadSpecialTrie instead borrows the lists of a loaded
 * dictionary and makes only its own two tries. Both ways finish with resolve_graphs, which fixes
 * the graph behind each index, and End frees just what this object owns.
 */
#include "dict/dictionary.h"

#include <new>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "ccutil/language_data.h"
#include "ccutil/recogniser_base.h"
#include "vkstatus.h"

namespace {

// Which graph type may take over where a word part of another type ended,
// and in which types a walk may begin.
constexpr bool kGraphSuccessor[GRAPH_TYPE_COUNT][GRAPH_TYPE_COUNT] = {
    {false, true, false, true, false, false},   // punctuation: 1, 3
    {false, false, true, true, false, false},   // 1: 2, 3
    {false, false, false, false, true, false},  // 2: 4
    {true, false, false, false, false, false},  // word: punctuation
    {true, false, false, false, false, false},  // 4: punctuation
    {false, false, false, false, false, false},  // number: none
};

}  // namespace

// A type outside the table may neither follow nor be followed.
bool graph_may_follow(int32_t from, int32_t to) {
  return from >= 0 && from < GRAPH_TYPE_COUNT && to >= 0 && to < GRAPH_TYPE_COUNT && kGraphSuccessor[from][to];
}

Dictionary::~Dictionary() {
  End();
  // End leaves the hyphen word alone, so it outlives a reload and has to be freed here.
  delete hyphen_word_;
  clear_stopper_lists();
}

int Dictionary::init(CommonBase* owner) {
  int status = hyphen_active_dawgs_.reserve(4);
  if (status == ENGINE_OK) status = hyphen_constraints_.reserve(4);
  if (status != ENGINE_OK) return status;
  own_dawgs_.clear();
  own_successors_.clear();
  if (own_dawgs_.reserve(4) != ENGINE_OK || own_successors_.reserve(4) != ENGINE_OK) return ENGINE_NO_MEMORY;
  owner_ = owner;
  // Set together with owner_, so valid_word's test of owner_ also protects walk_word's call
  // through this pointer.
  letter_is_okay_fn_ = &Dictionary::letter_fits_graphs;
  go_deeper_fn_ = nullptr;
  keep_word_choices_ = true;
  reject_offset_ = 0.0f;
  memset(current_segmentation_, 1, kChunkTextSize - 1);
  current_segmentation_[kChunkTextSize - 1] = 0;
  delete hyphen_word_;
  hyphen_word_ = nullptr;
  last_word_on_line_ = false;
  hyphen_unichar_id_ = -1;
  document_trie_ = own_document_trie_ = nullptr;
  pending_trie_ = own_pending_trie_ = nullptr;
  freq_dawg_ = own_freq_dawg_ = nullptr;
  owns_document_trie_ = owns_pending_trie_ = false;
  return ENGINE_OK;
}

// The owner's current set, when there is one, takes precedence over its built-in one. Needs
// owner_, so init must have run.
const CHAR_CODE_SET& Dictionary::char_set() const {
  return owner_->current_char_set ? *owner_->current_char_set : owner_->char_set;
}

int Dictionary::Load(sdk_instance* instance) {
  if (!instance || !instance->engine) return VK_ERR_INVALID_PARAMETER;
  return load_graphs(instance, instance->engine->dict);
}

int Dictionary::LoadForEngine(const sdk_engine* engine) {
  if (!engine) return VK_ERR_INVALID_PARAMETER;
  return load_graphs(nullptr, engine->dict);
}

// On success the caller owns the graph; on failure *graph stays null and nothing is left to free.
int Dictionary::read_graph(int kind, int32_t type, int32_t permuter_code, SquishedDawg** graph) {
  *graph = nullptr;
  LanguageDataManager& reader = owner_->data_reader;
  // A failed seek would parse the graph from some other component's bytes.
  if (!reader.seek_to_component(kind)) return VK_ERR_FILE_READ;
  SquishedDawg* made = new (std::nothrow) SquishedDawg;
  if (!made) return ENGINE_NO_MEMORY;
  int status = made->read_squished_dawg(reader.data_file(), type, owner_->language, permuter_code,
                                        char_set().slot_count, reader.component_size(kind));
  if (status != ENGINE_OK) {
    delete made;
    return status;
  }
  // Counts the edges of the root, node 0, which can be done only once the graph has been read.
  made->root_edge_count = made->num_forward_edges(0);
  *graph = made;
  return ENGINE_OK;
}

// Tries are typed as word graphs, so document words obey the same successor rules as dictionary
// words and only the permuter code tells them apart. The caller owns the result.
int Dictionary::make_trie(int32_t permuter_code, Trie** trie) {
  *trie = nullptr;
  Trie* made = new (std::nothrow) Trie;
  if (!made) return ENGINE_NO_MEMORY;
  int status = made->init_trie(GRAPH_WORD, owner_->language, permuter_code, char_set().slot_count,
                               kDocumentTrieEdgeBudget);
  if (status != ENGINE_OK) {
    delete made;
    return status;
  }
  *trie = made;
  return ENGINE_OK;
}

int Dictionary::load_graphs(sdk_instance*, const DICT_ENGINE_SETTINGS& settings) {
  if (!owner_) return VK_ERR_INVALID_PARAMETER;
  // A load that fails midway leaves its graphs in own_dawgs_. The document trie enters that list
  // before anything is stored outside it, so a non-empty list is a sufficient sign that there is
  // something to release.
  if (!own_dawgs_.empty()) End();
  hyphen_unichar_id_ = char_set().unichar_to_id("-");
  struct {
    int kind;
    uint8_t wanted;
    int32_t type;
    int32_t permuter_code;
  } const entries[] = {
      {LANGDATA_PUNC_DAWG, settings.load_punctuation_graph, GRAPH_PUNCTUATION, PERMUTER_PUNCTUATION},
      {LANGDATA_WORD_DAWG, settings.load_word_graph, GRAPH_WORD, PERMUTER_WORD_GRAPH},
      {LANGDATA_NUMBER_DAWG, settings.load_number_graph, GRAPH_NUMBER, PERMUTER_NUMBER},
  };
  int status = ENGINE_OK;
  for (const auto& entry : entries) {
    // A component that is switched off or absent from the language data is skipped without an
    // error. List indexes therefore depend on what was loaded, and stored positions hold only for
    // this load.
    if (!entry.wanted || owner_->data_reader.offset(entry.kind) < 0) continue;
    SquishedDawg* graph = nullptr;
    if ((status = read_graph(entry.kind, entry.type, entry.permuter_code, &graph)) != ENGINE_OK) return status;
    // The list owns the graph once the push succeeds; until then it must be deleted here.
    if ((status = own_dawgs_.push_back(graph)) != ENGINE_OK) {
      delete graph;
      return status;
    }
    dawgs_ = &own_dawgs_;
  }
  Trie* trie = nullptr;
  if ((status = make_trie(PERMUTER_DOCUMENT_WORDS, &trie)) != ENGINE_OK) return status;
  if ((status = own_dawgs_.push_back(trie)) != ENGINE_OK) {
    delete trie;
    return status;
  }
  dawgs_ = &own_dawgs_;
  document_trie_ = trie;
  // The list already owns this trie. With the flag false and own_document_trie_ null, End deletes
  // it once, through own_dawgs_.
  owns_document_trie_ = false;
  if ((status = make_trie(PERMUTER_NONE, &trie)) != ENGINE_OK) return status;
  // Kept out of own_dawgs_ on purpose: a word seen once must not yet count as valid. End frees it
  // through own_pending_trie_.
  own_pending_trie_ = pending_trie_ = trie;
  owns_pending_trie_ = false;
  if (owner_->data_reader.offset(LANGDATA_FREQ_DAWG) >= 0) {
    SquishedDawg* graph = nullptr;
    if ((status = read_graph(LANGDATA_FREQ_DAWG, GRAPH_WORD, PERMUTER_FREQUENT_WORDS, &graph)) != ENGINE_OK)
      return status;
    own_freq_dawg_ = freq_dawg_ = graph;
  }
  if (own_dawgs_.size() >= own_successors_.size_reserved() && own_successors_.reserve(own_dawgs_.size()) != ENGINE_OK)
    return ENGINE_NO_MEMORY;
  // Entry i names the graphs that may take over from graph i. With all three graphs loaded in one
  // language, punctuation is 0, words 1, numbers 2 and the document trie 3, which gives the lists
  // {1, 3}, {0}, {} and {0}. Empty lists are stored too, so that both vectors share their indexes.
  for (int i = 0; i < own_dawgs_.size(); ++i) {
    GenericVector<int>* list = new (std::nothrow) GenericVector<int>;
    if (!list || list->reserve(4) != ENGINE_OK) {
      delete list;
      return ENGINE_NO_MEMORY;
    }
    for (int j = 0; j < own_dawgs_.size(); ++j) {
      if (strcmp(own_dawgs_[i]->language_text(), own_dawgs_[j]->language_text()) != 0) continue;
      if (!graph_may_follow(own_dawgs_[i]->graph_type, own_dawgs_[j]->graph_type)) continue;
      if (list->push_back(j) != ENGINE_OK) {
        delete list;
        return ENGINE_NO_MEMORY;
      }
    }
    if (own_successors_.push_back(list) != ENGINE_OK) {
      delete list;
      return ENGINE_NO_MEMORY;
    }
  }
  successors_ = &own_successors_;
  resolve_graphs();
  return ENGINE_OK;
}

void Dictionary::resolve_graphs() {
  // Emptying the list first makes its size differ from that of dawgs_, so graph_at works from
  // dawgs_ and cannot return entries of an earlier load.
  resolved_.truncate(0);
  GenericVector<Dawg*> made;
  for (int i = 0; i < graph_count(); ++i)
    if (made.push_back(graph_at(i)) != ENGINE_OK) return;  // graph_at resolves each time instead
  for (int i = 0; i < made.size(); ++i)
    if (resolved_.push_back(made[i]) != ENGINE_OK) {
      // A partial list is dropped. Running out of memory here costs only the shortcut, so no
      // status is returned.
      resolved_.truncate(0);
      return;
    }
}

// The borrowed lists stay the property of main, which must be loaded already and must not be ended
// or reloaded while this dictionary is in use. Passing itself is refused because End would empty
// the lists about to be borrowed.
int Dictionary::LoadSpecialTrie(sdk_instance*, Dictionary* main) {
  if (!main || main == this || !owner_) return VK_ERR_INVALID_PARAMETER;
  End();
  dawgs_ = main->dawgs_;
  hyphen_unichar_id_ = main->hyphen_unichar_id_;
  freq_dawg_ = main->freq_dawg_;
  successors_ = main->successors_;
  Trie* trie = nullptr;
  int status = make_trie(PERMUTER_DOCUMENT_WORDS, &trie);
  if (status != ENGINE_OK) return status;
  own_document_trie_ = document_trie_ = trie;
  // Here the trie is in no list of its own, so the flag must be true for End to free it.
  owns_document_trie_ = true;
  if ((status = make_trie(PERMUTER_NONE, &trie)) != ENGINE_OK) return status;
  own_pending_trie_ = pending_trie_ = trie;
  owns_pending_trie_ = true;
  // Must follow the setting of document_trie_: graph_at puts this trie in the place of main's, so
  // words learned here do not reach main.
  resolve_graphs();
  return ENGINE_OK;
}

// May be called repeatedly, since each pointer is nulled after its release. It deletes through the
// own_ members and never through dawgs_ or successors_, which may point into another dictionary.
void Dictionary::End() {
  resolved_.truncate(0);
  if (owns_document_trie_) delete own_document_trie_;
  own_document_trie_ = nullptr;
  delete own_pending_trie_;
  own_pending_trie_ = nullptr;
  for (int i = 0; i < own_dawgs_.size(); ++i) delete own_dawgs_[i];
  for (int i = 0; i < own_successors_.size(); ++i) delete own_successors_[i];
  own_dawgs_.clear();
  own_successors_.clear();
  delete own_freq_dawg_;
  own_freq_dawg_ = nullptr;
  // With dawgs_ null, graph_count gives 0 and valid_word accepts nothing until the next load.
  dawgs_ = nullptr;
  successors_ = nullptr;
  freq_dawg_ = nullptr;
  document_trie_ = nullptr;
  pending_trie_ = nullptr;
  owns_document_trie_ = owns_pending_trie_ = false;
}
