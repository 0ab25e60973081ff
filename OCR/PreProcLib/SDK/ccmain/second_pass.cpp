/*
 * Gives one word result its second reading and decides which reading survives. The word is read
 * afresh by recognize_word_pass2, weighed against a kept copy of the first reading, then read once
 * more when the height estimate yields a new x-height. The two word passes share the helpers for
 * estimating heights, comparing accept counts and moving a retry's parts into the word, and end by
 * tallying the certainty of the surviving reading. Status 1 means carry on, and other codes go
 * straight back to the caller. The box functions at the end find a word on the page and run the
 * pass on a copy of it.
 */
#include "ccmain/second_pass.h"

#include <math.h>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/control_utilities.h"
#include "ccmain/full_stop_join.h"
#include "ccmain/list_positions.h"
#include "ccmain/pass_tallies.h"
#include "ccmain/quality_rejection.h"
#include "ccmain/reject_map_rules.h"
#include "ccmain/second_pass_step.h"
#include "ccmain/segmentation_passes.h"
#include "ccmain/xheight_fix.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kEnglish = 2;
// Upper limit on the source word's blobs for trying the full stop join: 49 blobs still qualify, 50
// do not.
constexpr int32_t kMostJoinBlobs = 49;

// The cast is unchecked at run time, so T must be the element type the list really holds.
template <typename T>
T* first_in(const SLINK_LIST& list) {
  return static_cast<T*>(list.first());
}
// The next element of a circular list, or null after its last.
template <typename T>
T* next_in(const SLINK_LIST& list, T* element) {
  // The last element's next leads round to the first again, so the end has to be recognised by
  // comparing with last and not by a null link.
  return element == list.last ? nullptr : static_cast<T*>(element->next);
}

// Chopping off for the whole pass of a word that asks for it; as found on
// every return.
class ChoppingGuard {
 public:
  explicit ChoppingGuard(sdk_instance* instance) : instance_(instance), saved_(instance->chop_enabled) {}
  ~ChoppingGuard() { instance_->chop_enabled = saved_; }
  ChoppingGuard(const ChoppingGuard&) = delete;
  ChoppingGuard& operator=(const ChoppingGuard&) = delete;

 private:
  sdk_instance* instance_;
  uint8_t saved_;
};

// Counts of the top choices of a reading by character class. What total holds beyond the named
// classes is the number of odd characters.
struct CharClasses {
  int32_t total = 0, letters = 0, digits = 0, punctuation = 0, semicolons = 0, colons = 0, equals = 0;
  int32_t positions = 0;
  // Holds when no odd character is left over and there are at most two punctuation marks. Five
  // letters and a tilde give 6 - 5 = 1 and fail; four letters and three marks leave 0 over but
  // fail on the marks. A count of nothing at all passes.
  bool clean() const {
    return total - letters - digits - punctuation - semicolons - colons - equals <= 0 && punctuation <= 2;
  }
};

// Null when the position has no list, so callers must test the result before reading it.
const BLOB_CHOICE* top_of(const WORD_CHOICE* choice, int32_t i) {
  auto* list = static_cast<const BLOB_CHOICE_LIST*>(ptr_list_data_at(choice->blob_choices, i));
  return list ? list->first_choice() : nullptr;
}

CharClasses classes_of(const sdk_instance* instance, const CHAR_CODE_SET* set, const WORD_CHOICE* choice) {
  CharClasses c;
  // A choice without per-character lists yields zero counts and therefore passes clean().
  if (!choice->blob_choices) return c;
  const CHAR_ID_TABLE& id = instance->char_ids;
  for (int32_t i = 0, n = choice->blob_choices->length(); i < n; ++i) {
    const BLOB_CHOICE* top = top_of(choice, i);
    if (!top) continue;
    const int32_t u = top->unichar_id;
    // Counted before the id is examined, so a negative id, a tilde or an id beyond the table stays
    // in the total without a class and makes the reading odd.
    ++c.total;
    if (u < 0) continue;
    if (u == id.semicolon) {
      ++c.semicolons;
    } else if (u == id.colon) {
      ++c.colons;
    } else if (u == id.equals) {
      ++c.equals;
    } else if (u == id.tilde) {
      // counted in the total only
    } else if (u < set->slot_count) {
      // The first matching flag decides, so a character is counted in one class at most and the
      // subtraction in clean() stays exact.
      if (set->slots[u].is_alpha)
        ++c.letters;
      else if (set->slots[u].is_digit)
        ++c.digits;
      else if (set->slots[u].is_punctuation)
        ++c.punctuation;
    }
  }
  return c;
}

// The pointers are cleared after the release because the word is filled again afterwards, by a new
// reading or by a retry's parts.
void release_reading(WERD_RES* word) {
  if (word->outword) WERD::destroyer(word->outword);
  delete word->best_choice;
  delete word->second_choice;
  word->outword = nullptr;
  word->best_choice = word->second_choice = nullptr;
}

// The first reading back in place of the new one.
int restore_first_reading(WERD_RES* word, const WERD_RES& first) {
  release_result_parts(word);
  int status = (*word = first);
  // The assignment also brings over the saved result's fields, so the baseline reference is aimed
  // again at the line fit the source word holds now.
  if (status == 1 && word->source_word && word->source_word->current_line_fit)
    word->baseline_ref = &word->source_word->current_line_fit->spline;
  return status;
}

bool repeated(const WERD_RES* word) { return word->source_word && word->source_word->flag(W_REPEATED_CHARS); }

// The heights' case fix and x-height estimate in the order the settings
// ask; *trial the new x-height (0: none).
int estimate_and_fix_case(sdk_instance* instance, WERD_RES* word, float* trial) {
  const SECOND_PASS_ENGINE_SETTINGS& s = instance->engine->second_pass;
  *trial = 0;
  int status = 1;
  // With re-estimation switched off this succeeds without touching *trial, which stays 0, and so
  // no retry follows.
  auto estimate = [&]() { return s.xheight_reestimate ? re_estimate_x_ht(instance, word, trial) : 1; };
  if (s.case_fix_mode >= 2 && s.case_fix_before_xheight) {
    status = fix_case_by_height(instance, word);
    if (status == 1) status = estimate();
    // The case fix has already run on the old height; it is repeated only when the estimate found
    // a new one.
    if (status == 1 && *trial > 0) status = fix_case_by_height(instance, word);
  } else if (s.case_fix_mode >= 2) {
    status = estimate();
    if (status == 1) status = fix_case_by_height(instance, word);
  } else if (s.case_fix_mode == 1) {
    // In this mode the estimate has to come first, since its result decides whether case is fixed
    // at all.
    status = estimate();
    if (status == 1 && *trial > 0) status = fix_case_by_height(instance, word);
  } else {
    status = estimate();
  }
  return status;
}

// The retry's own heights: case fix and estimate as the settings ask.
int measure_retry(sdk_instance* instance, WERD_RES* retry) {
  const SECOND_PASS_ENGINE_SETTINGS& s = instance->engine->second_pass;
  float unused = 0;
  int status = 1;
  if (s.case_fix_mode > 0 && s.case_fix_before_xheight) status = fix_case_by_height(instance, retry);
  if (status == 1) status = re_estimate_x_ht(instance, retry, &unused);
  if (status == 1 && s.case_fix_mode > 0 && !s.case_fix_before_xheight) status = fix_case_by_height(instance, retry);
  return status;
}

// More accepted characters win, and a tie goes to the retry if anything was accepted: 5 against 5
// takes the retry, 0 against 0 keeps the word. A retry whose x-height and capital height were both
// guessed is refused whatever its count.
bool retry_is_better(const WERD_RES* word, const WERD_RES* retry) {
  const int32_t a = word->reject_map.accept_count(), b = retry->reject_map.accept_count();
  const bool more = b > a || (b == a && b >= 1);
  return more && !(retry->guessed_x_height && retry->guessed_caps_height);
}

// Match counts of the word against a fresh segmentation of its source.
int match_count(sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row, int16_t* count) {
  ROW_RES row_result;
  row_result.row = const_cast<TEXT_ROW*>(row);
  int16_t accepted = 0;
  int status = word_char_quality(instance, word, &row_result, count, &accepted);
  // The row is only borrowed from the caller, so it is unhooked before row_result is destroyed,
  // also when the count failed.
  row_result.row = nullptr;
  return status;
}

// The retry's reading takes the word's place.
int adopt_retry(WERD_RES* word, WERD_RES* retry) {
  int status = (word->denorm = retry->denorm);
  if (status == 1) status = (word->reject_map = retry->reject_map);
  if (status != 1) return status;
  release_reading(word);
  word->outword = retry->outword;
  word->best_choice = retry->best_choice;
  word->second_choice = retry->second_choice;
  // Cleared so that the moved parts have one owner when the retry is destroyed.
  retry->outword = nullptr;
  retry->best_choice = retry->second_choice = nullptr;
  word->finished = retry->finished;
  return 1;
}

// The minimum-letters test of a retry; a refused one may mark the word's
// accepted characters.
bool enough_alnum(sdk_instance* instance, WERD_RES* word, const WERD_RES* retry) {
  const SECOND_PASS_ENGINE_SETTINGS& s = instance->engine->second_pass;
  // The count must exceed the setting: with 1, a retry with one letter or digit is refused and one
  // with two passes. A setting of 0 or less turns the test off.
  if (s.xheight_min_alnum <= 0 || count_alphanums(instance, retry) > s.xheight_min_alnum) return true;
  // This changes the word itself, which is why callers run this test last and only for a retry
  // that passed the others.
  if (s.xheight_mark_rejects) word->reject_map.rej_word_xht_fixup(instance->settings);
  return false;
}

// Weak-word heap and the pass-2 tally.
int close_word(sdk_instance* instance, const CHAR_CODE_SET* set, WERD_RES* word, bool re_recognised) {
  if (!word->best_choice) return 1;
  // Only words that were read again in this pass and are still unfinished go to the heap.
  if (re_recognised && !word->finished && instance->engine->second_pass.collect_weak_words) {
    // The text is rebuilt from the choice's characters first, because the heap is given the
    // string.
    int status =
        word->best_choice->string_and_lengths(set, &word->best_choice->text, &word->best_choice->unichar_lengths);
    if (status == 1) status = store_weak_word(instance, word->best_choice->text.string(), word->best_choice->certainty);
    if (status != 1) return status;
  }
  // Reached for words that kept their earlier reading too, so the tally is not limited to words
  // read again.
  record_certainty(instance, 2, word->best_choice->certainty);
  return 1;
}

bool wants_reading(const sdk_instance* instance, const WERD_RES* word) {
  const SECOND_PASS_ENGINE_SETTINGS& s = instance->engine->second_pass;
  return !word->finished || s.pass2_force_recognition || s.pass2_redo_final_words;
}

// Whether the x-height step looks for a new x-height at all.
bool seeks_x_height(const sdk_instance* instance, WERD_RES* word) {
  const SECOND_PASS_ENGINE_SETTINGS& s = instance->engine->second_pass;
  if (!s.xheight_fix_final_words && word->finished) return false;
  // Equal counts mean that no character is rejected; an empty map, 0 against 0, is treated the
  // same way.
  if (!s.xheight_fix_clean_words && word->reject_map.accept_count() == word->reject_map.length()) return false;
  return true;
}

}  // namespace

// The bounds are strict: origin 5 at exactly -3.0 is read again. Origins above 10 are never good
// enough, whatever their certainty.
bool good_enough_for_auto_pass(uint8_t origin, float certainty) {
  if (origin == 5) return certainty > -3.0f;
  if (origin >= 6 && origin <= 9) return certainty > -5.5f;
  if (origin == 10) return certainty > -2.5f;
  if (origin <= 4) return certainty > -2.0f;
  return false;
}

// Brings the first reading back only if it is more certain by over 2, has the lower rating,
// consists of ordinary characters where the new one does not, and has at most two characters that
// fall short of the threshold below.
bool character_classes_favour_first(const sdk_instance* instance, const CHAR_CODE_SET* set,
                                    const WORD_CHOICE* old_choice, const WORD_CHOICE* new_choice) {
  if (!instance || !set || !old_choice || !new_choice) return false;
  const float d = old_choice->certainty - new_choice->certainty;
  const uint8_t op = old_choice->permuter, np = new_choice->permuter;
  if (!(d > 2 && new_choice->rating > old_choice->rating && op <= 4 && (np == 10 || np <= 4))) return false;
  if (!classes_of(instance, set, old_choice).clean() || classes_of(instance, set, new_choice).clean()) return false;
  // Certainties are normally negative, so two thirds of the word's value is a stricter bound than
  // the value itself: a word at -3 asks its characters to be above -2.
  const float threshold = old_choice->certainty * 2.0f / 3.0f;
  int32_t above = 0;
  float lowest = 0;
  const int32_t n = old_choice->blob_choices ? old_choice->blob_choices->length() : 0;
  for (int32_t i = 0; i < n; ++i) {
    const BLOB_CHOICE* top = top_of(old_choice, i);
    if (!top || !(top->certainty > threshold)) continue;
    ++above;
    if (top->certainty < lowest) lowest = top->certainty;
  }
  // A seven-character word with five characters above the threshold leaves 2 and passes; with four
  // it leaves 3 and fails. Positions without a top choice count as falling short.
  return old_choice->length() - above <= 2 && lowest + 2 > new_choice->certainty;
}

// Each rule alone brings the first reading back; if none applies, the new reading stays. The
// bounds are strict, so a new certainty of exactly -5 satisfies neither of the first two rules.
bool certainty_rules_favour_first(const WORD_CHOICE* o, const WORD_CHOICE* n) {
  if (!o || !n) return false;
  const float oc = o->certainty, nc = n->certainty, d = oc - nc;
  const float orat = o->rating, nrat = n->rating;
  const int32_t op = o->permuter, np = n->permuter, ol = o->length();
  const bool op_graph = op >= 6 && op <= 9;
  if (oc > -5 && nc < -5 && d > 2) return true;
  // Both readings are fair here, so rating decides: certainties -2 and -3 with ratings 20 and 32
  // give a ratio of 1.6 and favour the first. The zero test guards the division.
  if (oc > -5 && nc > -5 && d > 0.7f && orat != 0 && nrat / orat > 1.5f) return true;
  // For readings on either side of -6 with ratings less than 7 apart, origin 6 needs a lead of
  // only 1, while origin 2 in the next rule needs more than 2.
  if (oc > -6 && nc < -6 && d > 1 && op == 6 && np == 2 && fabsf(orat - nrat) < 7) return true;
  if (oc > -6 && nc < -6 && d > 2 && op == 2 && np == 2 && fabsf(orat - nrat) < 7) return true;
  // The longer the word with origin 6 to 9, the smaller the lead it needs: six or seven characters
  // need more than 2, eight or more need any lead at all.
  if (nc < -6 && ol > 5 && d > 2 && op_graph && np <= 4 && nrat > orat) return true;
  if (nc < -6 && ol > 7 && d > 0 && op_graph && np <= 4 && nrat > orat) return true;
  return false;
}

int run_word_second_pass(Recognizer* r, sdk_instance* instance, WERD_RES* word, const TEXT_BLOCK* block,
                         const TEXT_ROW* row) {
  if (!r || !instance || !instance->engine || !word || !word->source_word || !row) return VK_ERR_INVALID_PARAMETER;
  // Taken before the automatic check and the chopping guard, so neither applies to the other form
  // of the pass.
  if (instance->cjk_mode == 1) return run_word_second_pass_cjk(r, instance, word, block, row);
  // A word left alone here keeps its reading untouched and is not tallied.
  if (instance->auto_second_pass && word->best_choice &&
      (word->doubtful || good_enough_for_auto_pass(word->best_choice->permuter, word->best_choice->certainty)))
    return 1;

  // Must be made before chop_enabled is changed, since it saves the value it finds.
  ChoppingGuard chopping(instance);
  if (!word->second_pass_chopping) instance->chop_enabled = 0;
  const CHAR_CODE_SET* set = &r->char_set;
  const SECOND_PASS_ENGINE_SETTINGS& s = instance->engine->second_pass;

  bool re_recognised = false;
  if (wants_reading(instance, word)) {
    // The copy is taken before release_reading frees the word's parts, because the comparisons
    // below and a possible restore need the first reading.
    WERD_RES first;
    int status = (first = *word);
    if (status != 1) return status;
    word->caps_height = 0;
    // A height of 0 means not known; the row's height fills in.
    if (word->x_height == 0) word->x_height = row->x_height;
    release_reading(word);
    status = recognize_word_pass2(r, instance, word, row, block);
    if (status != 1) return status;
    if (first.best_choice && word->best_choice) {
      // Going back to the first reading ends the pass at once, without the x-height step or the
      // tally.
      if (character_classes_favour_first(instance, set, first.best_choice, word->best_choice))
        return restore_first_reading(word, first);
      // The join is tried only while output blobs and characters match one to one and there are at
      // least two of them.
      if (word->outword && word->outword->number_of_blobs() > 1 &&
          word->outword->number_of_blobs() == word->best_choice->length() &&
          word->source_word->number_of_blobs() <= kMostJoinBlobs && instance->language_code == kEnglish) {
        bool joined = false;
        status = join_split_full_stop(r, instance, word, row, block, &joined);
        if (status != 1) return status;
      }
      // Checked after the join, so that the rules judge the reading as the join left it.
      if (certainty_rules_favour_first(first.best_choice, word->best_choice)) return restore_first_reading(word, first);
    }
    re_recognised = true;
  }

  // The x-height step.
  if (word->failed || repeated(word)) return 1;
  WORD_LINE_FIT* hint = word->source_word->current_line_fit;
  float trial = 0;
  if (seeks_x_height(instance, word) && word->best_choice) {
    int status = estimate_and_fix_case(instance, word, &trial);
    if (status != 1) return status;
  }
  // The line hint is needed because it alone carries the new height into the retry; without it the
  // word would be read at the row's height again.
  if (trial > 0 && hint && word->best_choice) {
    hint->x_height = trial;  // stays: later readings of the word take it
    WERD_RES retry;
    retry.source_word = word->source_word;
    retry.x_height = 0;
    retry.caps_height = 0;
    int status = recognize_word_pass2(r, instance, &retry, row, block);
    if (status != 1) return status;
    bool keep = false, forced = false;
    if (!retry.failed && retry.best_choice) {
      status = measure_retry(instance, &retry);
      if (status != 1) return status;
      bool better = retry_is_better(word, &retry);
      int32_t l = 0, h = 0;
      const float g = retry.best_choice->certainty - word->best_choice->certainty;
      if (instance->language_code == kEnglish && instance->second_pass.english_refinements_off == 0) {
        l = count_height_consistent_chars(instance, word->best_choice);
        h = count_height_consistent_chars(instance, retry.best_choice);
        // A count below a third of the retry's length is too thin to speak for it and is cut to
        // the word's count. With 12 characters, h = 3 and l = 1, h becomes 1 and can force
        // nothing.
        if (h < retry.best_choice->length() / 3 && l < h) h = l;
        // A retry that lost on accept counts can still be forced through: by a certainty gain over
        // 2 with more than twice the consistent characters (l = 2, h = 5), or by any gain with
        // more than three times as many (l = 1, h = 4).
        if (!better && g > 2 && 2 * l < h) {
          forced = better = true;
        } else if (g > 0) {
          forced = 3 * l < h;
          if (forced) better = true;
        }
      }
      const float e = word->best_choice->certainty - retry.best_choice->certainty;
      const float wr = word->best_choice->rating, rr = retry.best_choice->rating;
      keep = better;
      // These vetoes come after the forcing and override it: a gain of 1 with ratings 20 against
      // 41 still loses, as 41 is over twice 20.
      if (e > 2 && rr > wr) keep = false;
      if (fabsf(e) < 2 && rr > 2 * wr) keep = false;
      // Outside the English branch l and h are both 0, so this veto cannot apply there.
      if (e > 1 && rr > wr && word->best_choice->certainty_sum - retry.best_choice->certainty_sum > 10 && l > h)
        keep = false;
      if (keep && s.xheight_quality_check) {
        int16_t word_matches = 0, retry_matches = 0;
        status = match_count(instance, word, row, &word_matches);
        if (status == 1) status = match_count(instance, &retry, row, &retry_matches);
        if (status != 1) return status;
        // Equal match counts leave the retry in place.
        if (word_matches > retry_matches) keep = false;
      }
      // A forced retry skips the minimum-letters test and thereby its marking of rejects.
      if (keep && !forced) keep = enough_alnum(instance, word, &retry);
      if (keep) {
        status = adopt_retry(word, &retry);
        if (status != 1) return status;
        re_recognised = true;
      }
    }
    // The source word is borrowed and is unhooked before the retry is destroyed.
    retry.source_word = nullptr;
    // Runs whether or not the retry was adopted, but only for words that got as far as a retry.
    if (s.mostly_rejected_mode == 2) reject_mostly_rejects(instance, word);
  }
  return close_word(instance, &r->char_set, word, re_recognised);
}

// Simpler than the general pass: chopping is left as it is, no full stop is joined, and the new
// x-height is passed as an argument instead of through the line hint.
int run_word_second_pass_cjk(Recognizer* r, sdk_instance* instance, WERD_RES* word, const TEXT_BLOCK* block,
                             const TEXT_ROW* row) {
  if (!r || !instance || !instance->engine || !word || !word->source_word || !row) return VK_ERR_INVALID_PARAMETER;
  if (word->source_word->blobs.is_empty()) return 1;
  const SECOND_PASS_ENGINE_SETTINGS& s = instance->engine->second_pass;
  bool re_recognised = false;
  if (wants_reading(instance, word)) {
    word->caps_height = 0;
    if (word->x_height == 0) word->x_height = row->x_height;
    // No copy is kept, so the first reading cannot come back in this form of the pass.
    release_reading(word);
    int status = recognize_word_pass2_cjk(r, instance, word, row, block, word->x_height);
    if (status != 1) return status;
    re_recognised = true;
  }
  if (word->failed || repeated(word) || !word->best_choice) return 1;

  float trial = 0;
  if (seeks_x_height(instance, word)) {
    int status = estimate_and_fix_case(instance, word, &trial);
    if (status != 1) return status;
  }
  if (trial > 0) {
    WERD_RES retry;
    retry.source_word = word->source_word;
    // The height is set on the retry alone; the source word's line hint is not changed here.
    retry.x_height = trial;
    retry.caps_height = 0;
    int status = recognize_word_pass2_cjk(r, instance, &retry, row, block, trial);
    if (status != 1) return status;
    if (!retry.failed && retry.best_choice) {
      status = measure_retry(instance, &retry);
      if (status != 1) return status;
      bool keep = retry_is_better(word, &retry);
      if (keep && s.xheight_quality_check) {
        int16_t word_matches = 0, retry_matches = 0;
        status = match_count(instance, word, row, &word_matches);
        if (status == 1) status = match_count(instance, &retry, row, &retry_matches);
        if (status != 1) return status;
        if (retry_matches < word_matches) keep = false;
      }
      if (keep) keep = enough_alnum(instance, word, &retry);
      if (keep) {
        status = adopt_retry(word, &retry);
        if (status != 1) return status;
        re_recognised = true;
      }
    }
    retry.source_word = nullptr;
    if (s.mostly_rejected_mode == 2) reject_mostly_rejects(instance, word);
  }
  return close_word(instance, &r->char_set, word, re_recognised);
}

int recognize_single_word(Recognizer* r, sdk_instance* instance, const TEXT_BLOCK* block, const TEXT_ROW* row,
                          WERD* word) {
  if (!r || !instance || !row || !word) return VK_ERR_INVALID_PARAMETER;
  WERD_RES result;
  result.source_word = word;
  // The status is dropped on purpose of the contract. What outlasts the call is what the pass
  // leaves on the instance, such as the tally, and on the word's line hint.
  run_word_second_pass(r, instance, &result, block, row);
  // The word belongs to the caller, so it is detached before the result is destroyed.
  result.source_word = nullptr;
  return 1;
}

int find_word_in_box(TEXT_BLOCK_LIST* blocks, BOX16 box, TEXT_BLOCK** block_out, TEXT_ROW** row_out, WERD** word_out) {
  if (!blocks || !block_out || !row_out || !word_out) return VK_ERR_INVALID_PARAMETER;
  *block_out = nullptr;
  *row_out = nullptr;
  *word_out = nullptr;
  for (TEXT_BLOCK* b = first_in<TEXT_BLOCK>(*blocks); b; b = next_in(*blocks, b)) {
    for (TEXT_ROW* r = first_in<TEXT_ROW>(b->rows); r; r = next_in(b->rows, r)) {
      for (WERD* w = first_in<WERD>(r->words); w; w = next_in(r->words, w)) {
        // The first overlap in block, row and word order wins, however small; a later word
        // covering more of the box is not considered.
        if (w->bounding_box().intersection(box).null_box()) continue;
        // Block and row are set only after the copy succeeds, so they stay null on failure.
        int status = w->poly_copy(word_out, r->x_height);
        if (status != 1) return status;
        *block_out = b;
        *row_out = r;
        return 1;
      }
    }
  }
  // Finding nothing is also a success, so callers must test *word_out.
  return 1;
}

int recognize_word_in_box(Recognizer* r, sdk_instance* instance, TEXT_BLOCK_LIST* blocks, BOX16 box) {
  if (!r || !instance || !blocks) return VK_ERR_INVALID_PARAMETER;
  TEXT_BLOCK* block = nullptr;
  TEXT_ROW* row = nullptr;
  WERD* copy = nullptr;
  int status = find_word_in_box(blocks, box, &block, &row, &copy);
  if (status == 1 && copy) recognize_single_word(r, instance, block, row, copy);
  // Outside the success test, so a copy is freed even if the finder reports a failure.
  if (copy) WERD::destroyer(copy);
  return status;
}
