// The shared choice recursion, the fragment permutation (characters the
// classifier saw in pieces) and the compound permutation (parts between "/"
// and "-" permuted as words of their own).
#include <float.h>
#include <new>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "dict/dictionary.h"

namespace {

// nullptr means either a whole character or an id outside the table, so callers treat both as "not
// a piece".
const CHAR_FRAGMENT* fragment_of(const CHAR_CODE_SET& set, int32_t id) {
  return id >= 0 && id < set.slot_count ? set.slots[id].fragment : nullptr;
}

}  // namespace

// Works out the state after one more choice, and returns false when that choice cannot follow the
// previous one. On true, a unichar_id of -1 means the character still lacks pieces. Take a
// character in three pieces: indices 0 and 1 leave -1, and index 2 satisfies 2 + 1 == 3 and
// restores the id, with three fragments, the summed rating and the lowest certainty.
bool Dictionary::fragment_state_ok(int32_t id, int16_t a, int16_t b, int16_t c, const CharFragmentState* previous,
                                   float rating, float certainty, bool word_end, CharFragmentState* state) const {
  const CHAR_CODE_SET& set = char_set();
  const CHAR_FRAGMENT* fragment = fragment_of(set, id);
  state->unichar_id = id;
  state->fragment = fragment;
  state->num_fragments = 1;
  state->rating = rating;
  state->certainty = certainty;
  // These are the values of the piece just added. They are not combined, so a character put
  // together from pieces carries those of its last piece.
  state->value_a = a;
  state->value_b = b;
  state->value_c = c;
  const bool previous_fragment = previous && previous->fragment;
  // A started character must be finished before a whole one can follow.
  if (previous_fragment && !fragment) return false;
  if (!fragment) return true;
  state->unichar_id = -1;
  if (previous_fragment) {
    const CHAR_FRAGMENT* p = previous->fragment;
    // The next piece must belong to the same character, cut into the same number of pieces, and
    // come directly after the previous one.
    if (strcmp(p->text, fragment->text) != 0 || p->piece_count != fragment->piece_count ||
        fragment->piece_index != p->piece_index + 1)
      return false;
    if (fragment->piece_index + 1 == fragment->piece_count) {
      state->unichar_id = set.unichar_to_id(fragment->text);
      state->fragment = nullptr;
    }
    state->num_fragments = previous->num_fragments + 1;
    state->rating = previous->rating + rating;
    state->certainty = previous->certainty < certainty ? previous->certainty : certainty;
  } else if (fragment->piece_index != 0) {
    return false;
  }
  // The word cannot end in the middle of a character.
  if (word_end && state->fragment) return false;
  return true;
}

// One step of the recursion: puts a choice on the word, lets go_deeper_fn_ carry on from there,
// then takes it off so the next choice starts from the same word. go_deeper_fn_ must be set before
// the first call, as permute_fragments and dawg_permute_and_select do.
int Dictionary::append_choice_and_go_deeper(sdk_instance* instance, void* context,
                                            const BLOB_CHOICE_LIST_VECTOR& choices, int index,
                                            const BLOB_CHOICE& choice, const CharFragmentState* previous,
                                            WORD_CHOICE* word, float* certainties, float* limit, WORD_CHOICE* best,
                                            GraphWalkArgs* walk) {
  if (choice.unichar_id == -1) return ENGINE_OK;
  const bool word_end = index == choices.size() - 1;
  CharFragmentState state;
  if (!fragment_state_ok(choice.unichar_id, choice.value_a, choice.value_b, choice.value_c, previous, choice.rating,
                         choice.certainty, word_end, &state))
    return ENGINE_OK;
  // An unfinished character adds no letter. Its state travels to the next position, and the word
  // and certainties stay as they are until the last piece arrives.
  if (state.unichar_id == -1) {
    if (index + 1 < choices.size())
      return permute_choices(instance, context, choices, index + 1, &state, word, certainties, limit, best, walk);
    return ENGINE_OK;
  }
  // permute_fragments sizes its certainties array to this same sum, so the write below stays
  // inside it.
  if (word->length() >= kMaxTopChoiceLength + kMaxWordLength) return ENGINE_OK;
  // Saved and put back as they were, because subtracting the rating again could leave a rounding
  // error that grows over many choices. The permuter is saved too, since go_deeper_dictionary may
  // set it on the word.
  const float rating = word->rating;
  const float certainty = word->certainty;
  const uint8_t permuter = word->permuter;
  certainties[word->length()] = state.certainty;
  int status = word->append_unichar_id(state.unichar_id, static_cast<uint8_t>(state.num_fragments), state.value_a,
                                       state.value_b, state.value_c, state.rating, state.certainty);
  if (status != ENGINE_OK) return status;
  status = (this->*go_deeper_fn_)(instance, context, choices, index, &state, word_end, word, certainties, limit, best,
                                  walk);
  // On failure the word is not restored, as the error passes up through every level and ends the
  // permutation.
  if (status != ENGINE_OK) return status;
  word->remove_unichar_ids(word->length() - 1, 1);
  word->rating = rating;
  word->certainty = certainty;
  word->permuter = permuter;
  return ENGINE_OK;
}

// Tries each alternative at this position depth first, all from the same state. The combinations
// multiply with every position, so the pruning in the go_deeper function is what keeps the walk
// short.
int Dictionary::permute_choices_at(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices,
                                   int index, const CharFragmentState* state, WORD_CHOICE* word, float* certainties,
                                   float* limit, WORD_CHOICE* best, GraphWalkArgs* walk) {
  const BLOB_CHOICE_LIST* list = choices[index];
  for (const BLOB_CHOICE* c = first_choice(list); c; c = next_choice(list, c)) {
    int status = append_choice_and_go_deeper(instance, context, choices, index, *c, state, word, certainties, limit,
                                             best, walk);
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}

int Dictionary::permute_choices(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices,
                                int index, const CharFragmentState* state, WORD_CHOICE* word, float* certainties,
                                float* limit, WORD_CHOICE* best, GraphWalkArgs* walk) {
  if (index < 0 || index >= choices.size()) return ENGINE_OK;
  return permute_choices_at(instance, context, choices, index, state, word, certainties, limit, best, walk);
}

int Dictionary::go_deeper_fragments(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices,
                                    int index, const CharFragmentState* state, bool word_end, WORD_CHOICE* word,
                                    float* certainties, float* limit, WORD_CHOICE* best, GraphWalkArgs* walk) {
  // Drops a prefix as soon as it is no better than the best complete word so far. With a limit of
  // 20, a finished word of 14 lowers the limit to 14, and a later prefix that reaches 14 goes no
  // further.
  if (word->rating >= *limit) return ENGINE_OK;
  if (!word_end) return permute_choices(instance, context, choices, index + 1, nullptr, word, certainties, limit, best, walk);
  *limit = word->rating;
  // Rated on a copy, because rate_non_word changes the rating and the recursion still needs the
  // plain one in word.
  WORD_CHOICE rated;
  int status = rated.init_capacity(word->length());
  if (status == ENGINE_OK) status = rated = *word;
  if (status != ENGINE_OK) return status;
  float factor = rate_non_word(instance, &rated);
  if ((status = LogNewChoice(instance, rated, certainties, false, factor)) != ENGINE_OK) return status;
  // The limit works on plain sums but best on adjusted ratings, so a word with a lower sum can
  // still lose here through a worse factor.
  if (best->rating > rated.rating) status = *best = rated;
  return status;
}

int Dictionary::permute_fragments(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE** out,
                                  float limit) {
  *out = nullptr;
  const int n = choices.size();
  if (n < 2 || n > kMaxTopChoiceLength) return ENGINE_OK;
  float sum = 0;
  for (int i = 0; i < n; ++i) {
    const BLOB_CHOICE* first = first_choice(choices[i]);
    if (!first) return ENGINE_OK;
    // A cheap test before any list is built: with a limit of 12 and first ratings of 5, 4 and 3,
    // the third reaches 12 and there is no result.
    sum += first->rating;
    if (sum >= limit) return ENGINE_OK;
  }
  const CHAR_CODE_SET& set = char_set();
  // Reduced lists keep all the pieces but only the first whole character of each position, in
  // their old order, which cuts down the combinations to walk.
  BLOB_CHOICE_LIST_VECTOR reduced;
  int status = ENGINE_OK;
  for (int i = 0; i < n && status == ENGINE_OK; ++i) {
    BLOB_CHOICE_LIST* list = new (std::nothrow) BLOB_CHOICE_LIST;
    // A list that could not be added is deleted here. Those already in reduced are deleted after
    // the walk, whatever the status.
    if (!list || (status = reduced.push_back(list)) != ENGINE_OK) {
      delete list;
      status = ENGINE_NO_MEMORY;
      break;
    }
    bool whole_taken = false;
    for (const BLOB_CHOICE* c = first_choice(choices[i]); c && status == ENGINE_OK; c = next_choice(choices[i], c)) {
      const bool fragment = fragment_of(set, c->unichar_id) != nullptr;
      if (!fragment && whole_taken) continue;
      if (!fragment) whole_taken = true;
      status = append_blob_choice(list, *c);
    }
  }
  WORD_CHOICE* best = nullptr;
  WORD_CHOICE word;
  float certainties[kMaxTopChoiceLength + kMaxWordLength];
  if (status == ENGINE_OK) {
    best = new (std::nothrow) WORD_CHOICE;
    if (!best || best->init_capacity(8) != ENGINE_OK || word.init_capacity(kMaxTopChoiceLength) != ENGINE_OK)
      status = ENGINE_NO_MEMORY;
  }
  if (status == ENGINE_OK) {
    // Any completed word beats this. If none completes, the empty best is returned and loses in
    // keep_better_choice to any word already there.
    best->rating = FLT_MAX;
    best->certainty = -FLT_MAX;
    word.permuter = PERMUTER_TOP_CHOICE;
    // The member is shared with the dictionary permutation, so each sets it anew before its own
    // walk.
    go_deeper_fn_ = &Dictionary::go_deeper_fragments;
    float running_limit = limit;
    status = permute_choices(instance, nullptr, reduced, 0, nullptr, &word, certainties, &running_limit, best, nullptr);
  }
  for (int i = 0; i < reduced.size(); ++i) delete_blob_choice_list(reduced[i]);
  if (status != ENGINE_OK) {
    delete best;
    return status;
  }
  *out = best;
  return ENGINE_OK;
}

// Permutes positions first to last as a word of their own and joins the result to word. A part
// without a result sets word's rating to FLT_MAX, which the caller sees as over its limit.
int Dictionary::permute_subword_into(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, int first,
                                     int last, WORD_CHOICE* word, float limit) {
  BLOB_CHOICE_LIST_VECTOR part;
  for (int i = first; i <= last; ++i)
    if (i >= 0 && i < choices.size() && choices[i] && part.push_back(choices[i]) != ENGINE_OK) return ENGINE_NO_MEMORY;
  const bool logging = keep_word_choices_;
  keep_word_choices_ = false;
  int status = ENGINE_OK;
  if (part.empty()) {
    word->rating = FLT_MAX;
  } else {
    WORD_CHOICE raw;
    WORD_CHOICE* result = nullptr;
    status = raw.init_capacity(8);
    if (status == ENGINE_OK) {
      // raw is scratch that permute_word_choices requires. It starts at the worst rating and is
      // thrown away afterwards.
      raw.rating = FLT_MAX;
      float sub_limit = limit;
      // This can reach permute_compound_word again, but the part has no "/" or "-" as a first
      // choice, so that call finds no separator and the nesting ends.
      status = permute_word_choices(instance, part, &raw, &result, &sub_limit);
    }
    if (status == ENGINE_OK) {
      if (result && result->length() > 0)
        status = *word += *result;
      else
        word->rating = FLT_MAX;
    }
    delete result;
  }
  // Reached on success and failure alike, since nothing returns after the flag was cleared.
  keep_word_choices_ = logging;
  return status;
}

int Dictionary::permute_compound_word(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE** out,
                                      float limit) {
  *out = nullptr;
  const int n = choices.size();
  // Too long to be built: the empty word with the worst rating is discarded by keep_better_choice.
  if (n >= kMaxWordLength + 1) {
    WORD_CHOICE* empty = new (std::nothrow) WORD_CHOICE;
    if (!empty || empty->init_capacity(8) != ENGINE_OK) {
      delete empty;
      return ENGINE_NO_MEMORY;
    }
    empty->rating = FLT_MAX;
    empty->certainty = -FLT_MAX;
    *out = empty;
    return ENGINE_OK;
  }
  if (n < 1) return ENGINE_OK;
  const CHAR_CODE_SET& set = char_set();
  const int32_t slash = set.unichar_to_id("/");
  const int32_t dash = set.unichar_to_id("-");
  WORD_CHOICE word;
  int status = word.init_capacity(kMaxWordLength);
  if (status != ENGINE_OK) return status;
  word.certainty = FLT_MAX;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const BLOB_CHOICE* first = first_choice(choices[i]);
    // Only the first choice makes a position a separator; a "-" lower in the list does not split
    // the word.
    if (!first || first->unichar_id == -1 || (first->unichar_id != slash && first->unichar_id != dash)) continue;
    // False for a leading separator or two in a row, where there is no part to permute. For
    // "and/or-x" the parts are positions 0 to 2, 4 to 5 and, after the loop, 7.
    if (start < i) {
      if ((status = permute_subword_into(instance, choices, start, i - 1, &word, limit)) != ENGINE_OK) return status;
      if (word.rating > limit) break;
    }
    if ((status = word.append_unichar_id(first->unichar_id, 1, first->value_a, first->value_b, first->value_c,
                                         first->rating, first->certainty)) != ENGINE_OK)
      return status;
    start = i + 1;
  }
  // start >= 1 means a separator was found, and start < n that something follows the last one.
  // "well-" ends with start == n and gives no compound word. The rating test also stops a word
  // that left the loop early.
  if (start >= 1 && start < n && word.rating <= limit) {
    if ((status = permute_subword_into(instance, choices, start, n - 1, &word, limit)) != ENGINE_OK) return status;
    if (word.rating > limit) return ENGINE_OK;
    if ((status = word.string_and_lengths(&set, &word.text, &word.unichar_lengths)) != ENGINE_OK) return status;
    WORD_CHOICE* copy = new (std::nothrow) WORD_CHOICE;
    if (!copy || copy->init_capacity(word.length()) != ENGINE_OK || (*copy = word) != ENGINE_OK) {
      delete copy;
      return ENGINE_NO_MEMORY;
    }
    copy->permuter = PERMUTER_COMPOUND;
    *out = copy;
  }
  return ENGINE_OK;
}
