// Dictionary: the word graphs of the loaded language, the document tries, the
// hyphen state that joins a word broken at a line end, the stopper that
// judges word choices, and the permuters that turn per-character choices
// into word choices.
#ifndef ENGINE_DICTIONARY_H
#define ENGINE_DICTIONARY_H

#include <memory>
#include <stdint.h>

#include "cutil/generic_vector.h"
#include "dict/choice_access.h"
#include "dict/dawg.h"
#include "dict/seg_state.h"
#include "dict/trie.h"

class CommonBase;
class CHAR_CODE_SET;
struct CHAR_CODE_SLOT;
struct CHAR_FRAGMENT;
struct sdk_engine;
struct sdk_instance;
struct DICT_ENGINE_SETTINGS;

typedef GenericVector<BLOB_CHOICE_LIST*> BLOB_CHOICE_LIST_VECTOR;

struct DawgInfo {
  int32_t dawg_index;
  int64_t ref;
};

// Keeps its storage when cleared: a walk empties and refills it per letter.
class DawgInfoVector : public GenericVector<DawgInfo> {
 public:
  DawgInfoVector() { reserve(4); }
  void clear() override { truncate(0); }
  bool contains(int32_t index, int64_t ref) const {
    for (int i = 0; i < size(); ++i)
      if ((*this)[i].dawg_index == index && (*this)[i].ref == ref) return true;
    return false;
  }
  int add_unique(int32_t index, int64_t ref) {  // 1, or 2
    return contains(index, ref) ? 1 : push_back(DawgInfo{index, ref});
  }
  int copy_from(const DawgInfoVector& other) {  // 1, or 2
    truncate(0);
    for (int i = 0; i < other.size(); ++i) {
      int status = push_back(other[i]);
      if (status != 1) return status;
    }
    return 1;
  }
};

constexpr int kMaxWordLength = 40;  // dictionary walks and compound words
constexpr int kMaxTopChoiceLength = 128;
constexpr float kRatingPad = 4.0f;
// A word-final letter this much less certain than the figure read first
// there (col1 against coll) makes no dictionary word.
constexpr float kFigureOverLetterMargin = 2.0f;
// A small letter read at least this certainly keeps its word against a
// dictionary word that takes its capital (juliet against Juliet); on worn
// print, where capitals lose their feet and arms, the dictionary decides.
constexpr float kClearSmallLetterCertainty = -3.0f;
// A small letter this much less certain, and more than twice as uncertain,
// as a round small letter read clearly first there (tempor against temper)
// makes no dictionary word; nearer choices are plausible readings.
constexpr float kRoundLetterMargin = 2.0f;
constexpr float kRoundLetterRatio = 2.0f;
constexpr int64_t kDocumentTrieEdgeBudget = 250000;

struct GraphWalkArgs {
  DawgInfoVector* active_dawgs;
  DawgInfoVector* constraints;
  DawgInfoVector* updated_active_dawgs;
  DawgInfoVector* updated_constraints;
  int32_t permuter;
  float rating_margin;
  float rating_array[kMaxWordLength];
};

struct CharFragmentState {
  int32_t unichar_id = -1;
  const CHAR_FRAGMENT* fragment = nullptr;
  int32_t num_fragments = 1;
  float rating = 0;
  float certainty = 0;
  int16_t value_a = 0, value_b = 0, value_c = 0;
};

struct STOPPER_ENTRY {
  int32_t class_id;
  uint16_t chunks;
  float certainty;
};

struct STOPPER_CHOICE {
  float rating;
  float certainty;
  float adjust_factor;
  int32_t length;
  bool composed_of_fragments;
  STOPPER_ENTRY entries[1];  // length entries (one block made to size)
};

class Dictionary;
typedef int (Dictionary::*GoDeeperStep)(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices,
                                        int index, const CharFragmentState* state, bool word_end, WORD_CHOICE* word,
                                        float* certainties, float* limit, WORD_CHOICE* best, GraphWalkArgs* walk);
typedef int (Dictionary::*LetterStep)(GraphWalkArgs* walk, int index, const WORD_CHOICE& word, bool word_end,
                                      int32_t* code);

class Dictionary {
 public:
  Dictionary() = default;
  ~Dictionary();
  Dictionary(const Dictionary&) = delete;
  Dictionary& operator=(const Dictionary&) = delete;

  // Set-up, loading, release.
  int init(CommonBase* owner);
  int Load(sdk_instance* instance);
  int LoadForEngine(const sdk_engine* engine);
  int LoadSpecialTrie(sdk_instance* instance, Dictionary* main);
  void End();

  // Walk and word validity.
  int letter_fits_graphs(GraphWalkArgs* walk, int index, const WORD_CHOICE& word, bool word_end, int32_t* code);
  int init_active_dawgs(DawgInfoVector* active) const;
  int init_constraints(DawgInfoVector* constraints) const;
  int valid_word(const WORD_CHOICE& word, bool numbers_ok, int32_t* code);
  void reset_hyphen_vars(bool last_word_on_line);
  int store_hyphen_word(const WORD_CHOICE& word, const DawgInfoVector& active, const DawgInfoVector& constraints);
  bool case_ok(const WORD_CHOICE& word, const CHAR_CODE_SET& set) const;
  int punctuation_ok(const WORD_CHOICE& word, bool* ok) const;
  int add_document_word(sdk_instance* instance, const WORD_CHOICE& word);
  bool hyphenated() const { return hyphen_word_ && !last_word_on_line_; }

  // Stopper.
  void InitChoiceAccum();
  void set_current_segmentation(const uint8_t* chunks);
  int LogNewChoice(sdk_instance* instance, const WORD_CHOICE& word, const float* certainties, bool raw,
                   float adjust_factor);
  int AcceptableChoice(sdk_instance* instance, BLOB_CHOICE_LIST_VECTOR* choices, WORD_CHOICE* word,
                       int16_t* fix_point, bool accept_fragments, bool* modified_blobs, bool* acceptable);
  int AcceptableResult(sdk_instance* instance, const WORD_CHOICE& word, bool* acceptable);
  int NoDangerousAmbig(sdk_instance* instance, WORD_CHOICE* word, BLOB_CHOICE_LIST_VECTOR* choices,
                       bool* modified_blobs, bool* no_ambiguity);
  void FilterWordChoices(sdk_instance* instance);
  void note_chunk_split(int chunk_index);
  bool CurrentBestChoiceIs(const WORD_CHOICE& word) const;
  float best_choice_value() const;
  bool alternatives_worse_than(float limit) const;
  bool has_alternative_choices() const { return best_choices_.size() > 1; }
  int classifier_error_thresholds(sdk_instance* instance, float* thresholds, int count, float floor,
                                  float ceiling, float margin) const;
  int shortest_alpha_run(const WORD_CHOICE& word) const;
  bool uniform_certainties(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices,
                           const WORD_CHOICE& word) const;
  int replace_ambiguity(int position, int wrong_length, int correct_id, WORD_CHOICE* word,
                        BLOB_CHOICE_LIST_VECTOR* choices, bool* modified_blobs);

  // Permutation.
  int permute_characters(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE* best,
                         WORD_CHOICE* raw, float* limit);
  int permute_word_choices(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE* raw,
                           WORD_CHOICE** out, float* limit);
  int build_top_choice_words(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, float* limit,
                             WORD_CHOICE* raw, bool* letter_seen, WORD_CHOICE** out);
  const char* resolve_l_1_I(const char* first, const char* second, const char* third, const char* previous,
                            const char* next, const char* next_next) const;
  float rate_non_word(sdk_instance* instance, WORD_CHOICE* word);
  int permute_choices(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices, int index,
                      const CharFragmentState* state, WORD_CHOICE* word, float* certainties, float* limit,
                      WORD_CHOICE* best, GraphWalkArgs* walk);
  int permute_choices_at(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices, int index,
                         const CharFragmentState* state, WORD_CHOICE* word, float* certainties, float* limit,
                         WORD_CHOICE* best, GraphWalkArgs* walk);
  int append_choice_and_go_deeper(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices,
                                  int index, const BLOB_CHOICE& choice, const CharFragmentState* state,
                                  WORD_CHOICE* word, float* certainties, float* limit, WORD_CHOICE* best,
                                  GraphWalkArgs* walk);
  bool fragment_state_ok(int32_t id, int16_t a, int16_t b, int16_t c, const CharFragmentState* previous,
                         float rating, float certainty, bool word_end, CharFragmentState* state) const;
  int go_deeper_fragments(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices, int index,
                          const CharFragmentState* state, bool word_end, WORD_CHOICE* word, float* certainties,
                          float* limit, WORD_CHOICE* best, GraphWalkArgs* walk);
  int permute_fragments(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE** out,
                        float limit);
  int permute_compound_word(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE** out,
                            float limit);
  int permute_subword_into(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, int first, int last,
                           WORD_CHOICE* word, float limit);
  int dawg_permute_and_select(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE** out,
                              float limit);
  int go_deeper_dictionary(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices, int index,
                           const CharFragmentState* state, bool word_end, WORD_CHOICE* word, float* certainties,
                           float* limit, WORD_CHOICE* best, GraphWalkArgs* walk);
  int rate_dictionary_word(sdk_instance* instance, WORD_CHOICE* word, const float* certainties);

  // Views for callers and tests.
  const CHAR_CODE_SET& char_set() const;
  int graph_count() const { return dawgs_ ? dawgs_->size() : 0; }
  // A special-mode dictionary walks the main list but learns into its own trie.
  Dawg* graph_at(int index) const {
    if (!dawgs_ || index < 0 || index >= dawgs_->size()) return nullptr;
    if (resolved_.size() == dawgs_->size()) return resolved_[index];
    Dawg* graph = (*dawgs_)[index];
    if (graph->permuter == PERMUTER_DOCUMENT_WORDS && graph->graph_type == GRAPH_WORD && document_trie_)
      return document_trie_;
    return graph;
  }
  const GenericVector<int>* successors_of(int index) const {
    return successors_ && index < successors_->size() ? (*successors_)[index] : nullptr;
  }
  Trie* document_trie() const { return document_trie_; }
  Trie* pending_trie() const { return pending_trie_; }
  SquishedDawg* frequent_graph() const { return freq_dawg_; }
  const WORD_CHOICE* hyphen_word() const { return hyphen_word_; }
  int32_t hyphen_unichar_id() const { return hyphen_unichar_id_; }
  const GenericVector<STOPPER_CHOICE*>& best_choices() const { return best_choices_; }
  const STOPPER_CHOICE* best_raw_choice() const { return best_raw_choice_; }
  // Every raw word choice the stopper recorded (with keep_raw_choices).
  const GenericVector<STOPPER_CHOICE*>& raw_choices() const { return raw_choices_; }
  const uint8_t* current_segmentation() const { return current_segmentation_; }

 private:
  int load_graphs(sdk_instance* instance, const DICT_ENGINE_SETTINGS& settings);
  int read_graph(int kind, int32_t type, int32_t permuter_code, SquishedDawg** graph);
  int make_trie(int32_t permuter_code, Trie** trie);
  int fill_stopper_choice(const WORD_CHOICE& word, const float* certainties, float factor, STOPPER_CHOICE** made,
                          STOPPER_CHOICE* existing) const;
  int insert_sorted(GenericVector<STOPPER_CHOICE*>* list, STOPPER_CHOICE* choice);
  int expand_to_chunks(const STOPPER_CHOICE* choice, float* certainties, int32_t* classes) const;
  void clear_stopper_lists();
  int walk_word(const WORD_CHOICE& word, int start, int32_t* permuter);

  // Permutation steps run through these.
  GoDeeperStep go_deeper_fn_ = nullptr;
  LetterStep letter_is_okay_fn_ = nullptr;
  CommonBase* owner_ = nullptr;

  // Stopper state.
  bool keep_word_choices_ = true;
  float reject_offset_ = 0.0f;
  uint8_t current_segmentation_[kChunkTextSize] = {};
  STOPPER_CHOICE* best_raw_choice_ = nullptr;
  GenericVector<STOPPER_CHOICE*> raw_choices_;
  GenericVector<STOPPER_CHOICE*> best_choices_;

  // Words of build_top_choice_words and dawg_permute_and_select kept from
  // one call to the next (their arrays and texts reused; bounded by the
  // words' lengths). A call made while they are in use takes its own: a
  // guard only, no caller nests these calls now.
  struct KEPT_TOP_WORDS {
    WORD_CHOICE top, lower, upper;
    bool busy = false;
  };
  struct KEPT_DAWG_WORD {
    WORD_CHOICE word;
    bool busy = false;
  };
  // The kept words for one call, or the call's own while they are busy;
  // released when the call returns.
  template <class KEPT>
  class BORROWED {
   public:
    // The call's own words are made only when the kept ones are busy.
    explicit BORROWED(KEPT& kept) : own_(kept.busy ? new KEPT : nullptr), words_(own_ ? *own_ : kept) {
      words_.busy = true;
    }
    BORROWED(const BORROWED&) = delete;
    BORROWED& operator=(const BORROWED&) = delete;
    ~BORROWED() { words_.busy = false; }
    KEPT& operator*() { return words_; }

   private:
    std::unique_ptr<KEPT> own_;
    KEPT& words_;
  };
  KEPT_TOP_WORDS kept_top_words_;
  KEPT_DAWG_WORD kept_dawg_word_;

  // Hyphen state.
  int32_t hyphen_unichar_id_ = -1;
  WORD_CHOICE* hyphen_word_ = nullptr;
  DawgInfoVector hyphen_active_dawgs_;
  DawgInfoVector hyphen_constraints_;
  bool last_word_on_line_ = false;

  // Graphs.
  GenericVector<Dawg*> own_dawgs_;
  GenericVector<Dawg*>* dawgs_ = nullptr;
  GenericVector<GenericVector<int>*> own_successors_;
  GenericVector<GenericVector<int>*>* successors_ = nullptr;
  SquishedDawg* own_freq_dawg_ = nullptr;
  SquishedDawg* freq_dawg_ = nullptr;
  Trie* own_pending_trie_ = nullptr;
  Trie* pending_trie_ = nullptr;
  bool owns_pending_trie_ = false;
  Trie* own_document_trie_ = nullptr;
  Trie* document_trie_ = nullptr;
  bool owns_document_trie_ = false;

  // The graph list in use with the document trie resolved, made at loading.
  GenericVector<Dawg*> resolved_;
  void resolve_graphs();
  // Scratch positions of the word test.
  DawgInfoVector walk_active_[2];
  DawgInfoVector walk_constraints_[2];

 public:
  // Set by the stopper's owner in pass 2.
  void set_reject_offset(float offset) { reject_offset_ = offset; }
  bool choice_logging() const { return keep_word_choices_; }
  void set_choice_logging(bool on) { keep_word_choices_ = on; }
};

#endif
