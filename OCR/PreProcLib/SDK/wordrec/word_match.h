// The word matcher: the three chop drivers (alphabetic, wide-script,
// Korean), the word recogniser object and the interface the recognition
// control drives it through (set-up, pass switches, release, match_word).
#ifndef ENGINE_WORD_MATCH_H
#define ENGINE_WORD_MATCH_H

#include <stdint.h>

#include "classify/classifier.h"
#include "wordrec/chop_loop.h"

struct sdk_instance;

// A font scale slot of the row scale note.
struct ROW_SCALE_SLOT {
  float scale = 0.0f;
};

// What the row scale estimate of an English word reads and writes; owned by
// the caller.
struct ROW_SCALE_NOTE {
  int32_t size_class = 0;
  uint8_t enabled = 0;
  ROW_SCALE_SLOT* slot[4] = {};
  int32_t current_slot = 0;
  float scale_ratio = 0.0f;
  float bottom_offset = 0.0f;
  bool scale_found = false;
};

// Outputs of a driver besides the choice vector; each may be null.
struct WORD_MATCH_OUTS {
  float* certainty = nullptr;
  float* rating = nullptr;
  uint8_t* permuter = nullptr;
};

int chop_word_alphabetic(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, ROW_SCALE_NOTE* note,
                         WORD_CHOICE* best, WORD_CHOICE* raw, bool target_a, bool target_b,
                         const WORD_MATCH_OUTS& outs, BLOB_CHOICE_LIST_VECTOR** out);
int chop_word_wide_script(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, WORD_CHOICE* best,
                          WORD_CHOICE* raw, bool target_a, bool target_b, const WORD_MATCH_OUTS& outs,
                          BLOB_CHOICE_LIST_VECTOR** out);
int chop_word_korean(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, WORD_CHOICE* best,
                     WORD_CHOICE* raw, bool target_a, bool target_b, const WORD_MATCH_OUTS& outs, bool chop_switch,
                     BLOB_CHOICE_LIST_VECTOR** out);
// The row scale estimate of an English word's best choice against the
// instance's expected character extents.
void estimate_row_scale(const sdk_instance* instance, const CHOP_WORD* word, const WORD_CHOICE& best,
                        ROW_SCALE_NOTE* note);

// The word recogniser: the classifier with its dictionary, and six members
// of its own for the recognition control.
class WordRecognizer : public Classifier {
 public:
  WordRecognizer();
  ~WordRecognizer();
  int init(sdk_instance* instance);
  void* word_members[6];
};

// A blob the classifier reads as 8 that has no counter at all: an 8 always
// keeps its two closed bowls, while a 3 is the same figure open on the
// left. Enlarged and binarised text (Carlito's 3 at 200 dpi) matches the 8
// templates better than the 3 ones, so the outline decides.
// The blob is one ring open on the left twice, below and above a middle
// arm that reaches back left, with its right side closed at both openings.
bool three_shaped_openings(const CHOP_BLOB* blob);

// Gives a head 8 of such a blob to the 3 (an entry 3 further down takes the
// 8); true when the list changed. Ids below 0 (unknown to the language)
// change nothing.
bool reread_open_eight(const CHOP_BLOB* blob, int32_t eight, int32_t three, BLOB_CHOICE_LIST* list);

// A blob of two rings, the inner one right of the stem and reaching from
// near the foot to below half the height: the closed bowl of a b. An h has
// no counter; faces the templates never saw (Caladea's b at 200 dpi) match
// the h templates better ("quebec" read "quehec").
bool closed_bowl_at_foot(const CHOP_BLOB* blob);

// Gives a head h of such a blob to the b, as `reread_open_eight` does.
bool reread_closed_h(const CHOP_BLOB* blob, int32_t h, int32_t b, BLOB_CHOICE_LIST* list);

// The classifier hook of the word matcher: the recogniser is a
// WordRecognizer (or a Classifier).
int word_matcher_classify(void* recognizer, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* blob,
                          CHOP_BLOB* next, BLOB_CHOICE_LIST** out);

int setup_recognizer_for_language(WordRecognizer* recognizer, sdk_instance* instance, const char* language,
                                  bool load_dictionaries);
int setup_recognizer_with_dictionaries(WordRecognizer* recognizer, sdk_instance* instance, const char* language,
                                       int32_t* flag_out);
int setup_special_mode_from_file(WordRecognizer* recognizer, sdk_instance* instance, const char* language,
                                 bool load_trie, Dictionary* trie_target, const char* data_file);
int setup_special_mode_from_memory(WordRecognizer* recognizer, sdk_instance* instance, const char* language,
                                   bool load_trie, Dictionary* trie_target, Classifier* holder,
                                   const Classifier* data);
// A special mode from its data file, or else from the instance's holder of
// data already in memory (nothing to do when it holds none); *flag_out = 0
// on success.
int setup_special_mode(WordRecognizer* recognizer, sdk_instance* instance, const char* language,
                       Dictionary* trie_target, const char* data_file, int32_t* flag_out);
int finish_recognizer_setup(sdk_instance* instance);
// The last step of every language set-up: the pass-2 search limits, and the
// recogniser's classifier for the matcher unless another was installed.
int start_word_matcher(sdk_instance* instance);
int release_dictionary_state(WordRecognizer* recognizer);
int release_recognition_state(WordRecognizer* recognizer, sdk_instance* instance);
int close_recognition(WordRecognizer* recognizer, sdk_instance* instance);
int enter_first_pass(WordRecognizer* recognizer, sdk_instance* instance);
int enter_second_pass(WordRecognizer* recognizer, sdk_instance* instance);
int match_word(WordRecognizer* recognizer, sdk_instance* instance, CHOP_WORD* word, ROW_SCALE_NOTE* note,
               WORD_CHOICE* best, WORD_CHOICE* raw, bool target_a, bool target_b, bool last_word_on_line,
               const WORD_MATCH_OUTS& outs, bool chop_switch, BLOB_CHOICE_LIST_VECTOR** out);
// The permuter kind (6, 7 or 8) under which the dictionary takes the word,
// or 0; numbers are never reported.
int dictionary_word_kind(WordRecognizer* recognizer, const WORD_CHOICE& word, int32_t* kind);

#endif
