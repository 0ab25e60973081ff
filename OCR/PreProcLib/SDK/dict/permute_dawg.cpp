// Dictionary-driven permutation: the choice recursion walks the graphs one
// letter at a time, drops a sequence at the first letter no graph takes, and
// rates every complete dictionary word.
#include <float.h>
#include <new>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "dict/dictionary.h"

namespace {

struct PositionArrays {
  DawgInfoVector* active = nullptr;
  DawgInfoVector* constraints = nullptr;
  ~PositionArrays() {
    delete[] active;
    delete[] constraints;
  }
};

}  // namespace

namespace permute_dawg {

// Each thread keeps its position arrays from one word to the next (a page
// permutes a few thousand words, each array costing a block a position).
constexpr int kKeptPositions = 64;

struct KeptPositions {
  DawgInfoVector* active = nullptr;
  DawgInfoVector* constraints = nullptr;
  bool busy = false;  // a nested permutation makes its own
  ~KeptPositions() {
    delete[] active;
    delete[] constraints;
  }
};

thread_local KeptPositions t_positions;

// Takes the thread's arrays for positions 0..n, emptied, when they are
// free and large enough; else nullptr.
KeptPositions* take_positions(int n) {
  KeptPositions& kept = t_positions;
  if (kept.busy || n + 1 > kKeptPositions) return nullptr;
  if (!kept.active) kept.active = new (std::nothrow) DawgInfoVector[kKeptPositions];
  if (!kept.constraints) kept.constraints = new (std::nothrow) DawgInfoVector[kKeptPositions];
  if (!kept.active || !kept.constraints) return nullptr;
  for (int i = 0; i <= n; ++i) {
    kept.active[i].truncate(0);
    kept.constraints[i].truncate(0);
  }
  kept.busy = true;
  return &kept;
}

struct PositionsLease {
  KeptPositions* kept;
  ~PositionsLease() {
    if (kept) kept->busy = false;
  }
};

}  // namespace permute_dawg

int Dictionary::dawg_permute_and_select(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices,
                                        WORD_CHOICE** out, float limit) {
  *out = nullptr;
  WORD_CHOICE* best = new (std::nothrow) WORD_CHOICE;
  if (!best || best->init_capacity(8) != ENGINE_OK) {
    delete best;
    return ENGINE_NO_MEMORY;
  }
  best->rating = limit;
  const int n = choices.size();
  if (n == 0 || !dawgs_) {
    *out = best;
    return ENGINE_OK;
  }
  PositionArrays own;
  permute_dawg::PositionsLease lease{permute_dawg::take_positions(n)};
  DawgInfoVector* active = lease.kept ? lease.kept->active : nullptr;
  DawgInfoVector* constraints = lease.kept ? lease.kept->constraints : nullptr;
  if (!lease.kept) {
    active = own.active = new (std::nothrow) DawgInfoVector[n + 1];
    constraints = own.constraints = new (std::nothrow) DawgInfoVector[n + 1];
  }
  int status = active && constraints ? ENGINE_OK : ENGINE_NO_MEMORY;
  if (status == ENGINE_OK) status = init_active_dawgs(&active[0]);
  if (status == ENGINE_OK && hyphenated()) status = constraints[0].copy_from(hyphen_constraints_);
  GraphWalkArgs walk;
  walk.active_dawgs = &active[0];
  walk.constraints = &constraints[0];
  walk.updated_active_dawgs = &active[1];
  walk.updated_constraints = &constraints[1];
  walk.permuter = PERMUTER_NONE;
  walk.rating_margin = instance->dict.bad_case_word_rating_factor / instance->dict.dictionary_word_rating_factor;
  for (float& r : walk.rating_array) r = -1.0f;
  BORROWED<KEPT_DAWG_WORD> borrowed(kept_dawg_word_);
  WORD_CHOICE& word = (*borrowed).word;
  if (status == ENGINE_OK) status = word.reset_capacity(kMaxWordLength);
  if (status == ENGINE_OK && hyphenated()) status = word = *hyphen_word_;
  if (status == ENGINE_OK && n + word.length() <= kMaxWordLength) {
    float certainties[kMaxWordLength + 1];
    float running_limit = limit;
    go_deeper_fn_ = &Dictionary::go_deeper_dictionary;
    status = permute_choices(instance, nullptr, choices, 0, nullptr, &word, certainties, &running_limit, best, &walk);
  }
  if (status != ENGINE_OK) {
    delete best;
    return status;
  }
  *out = best;
  return ENGINE_OK;
}

namespace {

// The first choice at position index that is a whole character, when it is
// not id, with the slots of both; none when it is id or id is no character.
struct OTHER_CHOICE {
  const BLOB_CHOICE* choice = nullptr;
  const CHAR_CODE_SLOT* first = nullptr;
  const CHAR_CODE_SLOT* taken = nullptr;
};

OTHER_CHOICE first_other_choice(const CHAR_CODE_SET& set, const BLOB_CHOICE_LIST_VECTOR& choices, int index,
                                int32_t id) {
  OTHER_CHOICE other;
  if (index < 0 || index >= choices.size() || id < 0 || id >= set.slot_count) return other;
  const BLOB_CHOICE_LIST* list = choices[index];
  const BLOB_CHOICE* f = first_choice(list);
  while (f && f->unichar_id >= 0 && f->unichar_id < set.slot_count && set.slots[f->unichar_id].fragment)
    f = next_choice(list, f);
  if (!f || f->unichar_id < 0 || f->unichar_id >= set.slot_count || f->unichar_id == id) return other;
  other.choice = f;
  other.first = &set.slots[f->unichar_id];
  other.taken = &set.slots[id];
  return other;
}

// A single small letter read at least kClearSmallLetterCertainty.
bool clear_small_letter(const BLOB_CHOICE& f, const CHAR_CODE_SLOT& slot) {
  return f.certainty >= kClearSmallLetterCertainty && slot.is_lower && slot.text[0] != '\0' && slot.text[1] == '\0';
}

// Whether the letter taken sits far below a figure read first there.
bool letter_far_below_figure(const OTHER_CHOICE& o, float certainty) {
  return o.choice && o.first->is_digit && o.taken->is_alpha && certainty < o.choice->certainty - kFigureOverLetterMargin;
}

// Whether the letter taken is the capital of a small letter read first there
// whose capital has a shape of its own (juliet against Juliet).
bool capital_over_distinct_small(const OTHER_CHOICE& o) {
  // Small letters drawn as their capitals, only smaller: their case is the
  // size's call, which the classifier's ranking does not settle.
  static const char kCaseAlike[] = "ckopsuvwxz";
  return o.choice && clear_small_letter(*o.choice, *o.first) && o.taken->is_upper &&
         o.taken->other_case_id == o.choice->unichar_id && !strchr(kCaseAlike, o.first->text[0]);
}

// Whether the small letter taken reads far less certainly than a round small
// letter read clearly first there (tempor against temper).
bool round_letter_far_over_small(const OTHER_CHOICE& o, float certainty) {
  // Round letters only: on worn print the classifier is as sure of an r,
  // f, l or i that is something else.
  static const char kRound[] = "aeos";
  return o.choice && clear_small_letter(*o.choice, *o.first) && o.taken->is_lower &&
         strchr(kRound, o.first->text[0]) && certainty < o.choice->certainty - kRoundLetterMargin &&
         certainty < kRoundLetterRatio * o.choice->certainty;
}

}  // namespace

int Dictionary::go_deeper_dictionary(sdk_instance* instance, void* context, const BLOB_CHOICE_LIST_VECTOR& choices,
                                     int index, const CharFragmentState*, bool word_end, WORD_CHOICE* word,
                                     float* certainties, float* limit, WORD_CHOICE* best, GraphWalkArgs* walk) {
  const int k = word->length() - 1;
  if (k < 0 || k >= kMaxWordLength) return ENGINE_OK;
  const OTHER_CHOICE other = first_other_choice(char_set(), choices, index, word->unichar_ids[k]);
  if (word_end && letter_far_below_figure(other, certainties[k])) return ENGINE_OK;
  if (capital_over_distinct_small(other)) return ENGINE_OK;
  if (round_letter_far_over_small(other, certainties[k])) return ENGINE_OK;
  // Prune prefixes clearly worse than the first of their length.
  if (*limit <= 0.0f) {
    if (best->rating < *limit) return ENGINE_OK;
  } else if (walk->rating_array[k] == -1.0f) {
    walk->rating_array[k] = word->rating;
  } else if (word->rating > walk->rating_array[k] * walk->rating_margin + 5.0f) {
    return ENGINE_OK;
  }
  int status;
  const int32_t c = word->unichar_ids[k];
  if (word_end && last_word_on_line_ && word->length() >= 2 && c == hyphen_unichar_id_ && *limit > 0.0f) {
    // The last word of a line ends in a hyphen: keep it for the next line.
    word->permuter = static_cast<uint8_t>(walk->permuter);
    WORD_CHOICE rated;
    if ((status = rated.init_capacity(word->length())) != ENGINE_OK || (status = rated = *word) != ENGINE_OK)
      return status;
    if ((status = rate_dictionary_word(instance, &rated, certainties)) != ENGINE_OK) return status;
    if ((status = store_hyphen_word(rated, *walk->active_dawgs, *walk->constraints)) != ENGINE_OK) return status;
    if (best->rating > rated.rating) status = *best = rated;
    return status;
  }
  const CHAR_CODE_SET& set = char_set();
  bool walked = false;
  int32_t code = 0;
  if (c >= 0 && c < set.slot_count && set.slots[c].is_char_sequence) {
    // A unit of several characters is walked piece by piece.
    const uint8_t blob_count = word->blob_counts[k];
    const float rating = word->rating;
    const float certainty = word->certainty;
    word->remove_unichar_ids(k, 1);
    DawgInfoVector active, constraints, next_active, next_constraints;
    GraphWalkArgs local;
    local.active_dawgs = &active;
    local.constraints = &constraints;
    local.updated_active_dawgs = &next_active;
    local.updated_constraints = &next_constraints;
    local.permuter = walk->permuter;
    local.rating_margin = 0.0f;
    for (float& r : local.rating_array) r = -1.0f;
    status = active.copy_from(*walk->active_dawgs);
    if (status == ENGINE_OK) status = constraints.copy_from(*walk->constraints);
    const char* text = set.id_to_unichar(c);
    const int total = text ? static_cast<int>(strlen(text)) : 0;
    int pieces = 0;
    bool all_fit = total > 0;
    for (int at = 0; status == ENGINE_OK && at < total;) {
      int step = set.step(text + at);
      int32_t piece = step > 0 ? set.unichar_to_id_len(text + at, step) : -1;
      at += step > 0 ? step : total;
      if ((status = word->append_unichar_id(piece, 1, 0, 0, 0, 0.0f, 0.0f)) != ENGINE_OK) break;
      ++pieces;
      int32_t piece_code = 0;
      status = letter_fits_graphs(&local, word->length() - 1, *word, word_end && at >= total, &piece_code);
      if (status != ENGINE_OK) break;
      if (piece_code == 0) {
        all_fit = false;
        break;
      }
      if ((status = active.copy_from(next_active)) == ENGINE_OK) status = constraints.copy_from(next_constraints);
    }
    word->remove_unichar_ids(word->length() - pieces, pieces);
    word->rating = rating;
    word->certainty = certainty;
    if (status == ENGINE_OK) status = word->append_unichar_id(c, blob_count, -1, 0, 0, 0.0f, 0.0f);
    word->rating = rating;
    word->certainty = certainty < 0.0f ? certainty : 0.0f;
    if (status != ENGINE_OK) return status;
    if (all_fit) {
      walk->permuter = local.permuter;
      code = local.permuter;
      if ((status = walk->updated_active_dawgs->copy_from(next_active)) != ENGINE_OK) return status;
      if ((status = walk->updated_constraints->copy_from(next_constraints)) != ENGINE_OK) return status;
      walked = true;
    }
  }
  if (!walked) {
    if ((status = (this->*letter_is_okay_fn_)(walk, k, *word, word_end, &code)) != ENGINE_OK) return status;
    if (code == 0) return ENGINE_OK;
  }
  if (!word_end) {
    ++walk->active_dawgs;
    ++walk->constraints;
    ++walk->updated_active_dawgs;
    ++walk->updated_constraints;
    status = permute_choices(instance, context, choices, index + 1, nullptr, word, certainties, limit, best, walk);
    --walk->active_dawgs;
    --walk->constraints;
    --walk->updated_active_dawgs;
    --walk->updated_constraints;
    return status;
  }
  const WORD_CHOICE* candidate = word;
  WORD_CHOICE stripped;
  const float* candidate_certainties = certainties;
  if (*limit > 0.0f && hyphenated()) {
    const int prefix = hyphen_word_->length();
    if ((status = stripped.init_capacity(word->length())) != ENGINE_OK || (status = stripped = *word) != ENGINE_OK)
      return status;
    stripped.remove_unichar_ids(0, prefix < stripped.length() ? prefix : stripped.length());
    stripped.rating -= hyphen_word_->rating;
    candidate = &stripped;
    candidate_certainties = certainties + prefix;
  }
  WORD_CHOICE rated;
  if ((status = rated.init_capacity(candidate->length())) != ENGINE_OK || (status = rated = *candidate) != ENGINE_OK)
    return status;
  rated.permuter = static_cast<uint8_t>(walk->permuter);
  if (*limit > 0.0f && (status = rate_dictionary_word(instance, &rated, candidate_certainties)) != ENGINE_OK)
    return status;
  if (best->rating > rated.rating) status = *best = rated;
  return status;
}

int Dictionary::rate_dictionary_word(sdk_instance* instance, WORD_CHOICE* word, const float* certainties) {
  const DICT_INSTANCE_SETTINGS& s = instance->dict;
  float factor = s.bad_case_word_rating_factor;
  if (case_ok(*word, char_set())) {
    if (freq_dawg_ && freq_dawg_->word_in_dawg(*word)) {
      word->permuter = PERMUTER_FREQUENT_WORDS;
      factor = s.frequent_word_rating_factor;
    } else {
      factor = s.dictionary_word_rating_factor;
    }
  }
  word->rating = (word->rating + kRatingPad) * factor - kRatingPad;
  return LogNewChoice(instance, *word, certainties, false, factor);
}
