/*
 * Grades words without an accepted character and records on each what the output should do with
 * its space. Two page walks share garbage_mode: mark_crunch_words sets it first, and
 * mark_deletable_words then refines the words where it is set, so their order matters. Each walk
 * keeps a copy of the iterator at the start of an undecided run and replays from there once a
 * later word settles it. The graders read the choice's text and lengths, while the edits change
 * its ids, so an edit ends by rebuilding the text.
 */
#include "ccmain/crunch_words.h"

#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccmain/reject_map_rules.h"
#include "ccmain/text_pattern.h"
#include "ccstruct/choices.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"

namespace {
const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}

int text_pattern_of(sdk_instance* instance, WORD_CHOICE* choice, int32_t* pattern) {
  return classify_word_text_pattern(instance->current_char_set, instance, choice->text.string(),
                                    choice->unichar_lengths.string(), pattern);
}

bool trusted_permuter(uint8_t p) { return p == 5 || p == 6 || p == 8 || p == 9; }

// An empty word keeps its rating undivided, which avoids a division by zero.
double per_character(double rating, int32_t n) { return n > 0 ? rating / n : rating; }

// Characters of the text with their first byte and byte length.
template <typename F>
void for_each_char(WORD_CHOICE* choice, F f) {
  const char* text = choice->text.string();
  const char* lengths = choice->unichar_lengths.string();
  // There is one length byte for each character, so lengths of 1 and 3 put the characters at
  // offsets 0 and 1. The walk stops at whichever string ends first. The lengths are read as
  // unsigned because plain char may be signed.
  int32_t n = choice->unichar_lengths.length(), size = choice->text.length(), at = 0;
  for (int32_t i = 0; i < n && at < size; ++i) {
    f(i, text + at, static_cast<uint8_t>(lengths[i]));
    at += static_cast<uint8_t>(lengths[i]);
  }
}

bool only_spaces(WORD_CHOICE* choice) {
  for (const char* p = choice->text.string(); *p; ++p)
    if (*p != ' ') return false;
  return true;
}

int rebuild_text(sdk_instance* instance, WORD_CHOICE* choice) {
  // The ids are the source here. Without this step for_each_char would go on walking the bytes of
  // the text before the edit.
  return choice->string_and_lengths(instance->current_char_set, &choice->text, &choice->unichar_lengths);
}

uint16_t source_flags(const WERD_RES* word) { return word->source_word ? word->source_word->flags : 0; }
}  // namespace

int16_t count_space_chars(WERD_RES* word) {
  int16_t n = 0;
  if (word && word->best_choice)
    for_each_char(word->best_choice, [&](int32_t, const char* c, uint8_t length) { n += length == 1 && *c == ' '; });
  return n;
}

// Walks the text once with a small state machine, then tries the verdicts from the most lenient to
// the harshest; the first that fits returns. The caller must supply an engine and a best choice,
// as neither is tested here.
int garbage_level(sdk_instance* instance, WERD_RES* word, int32_t dict_type, int32_t* level) {
  const sdk_engine& e = *instance->engine;
  const CHAR_CODE_SET* set = instance->current_char_set;
  WORD_CHOICE* choice = word->best_choice;
  int32_t alphas = 0, digits = 0, iso_digits = 0, iso_letters = 0, failures = 0, bad = 0;
  int32_t upper_run = 0, lower_run = 0, longest_upper = 0, longest_lower = 0, repetition = 0, longest_rep = 0;
  // States 1, 2 and 3 mean one upper case letter, lower case letter or digit so far; 4, 5 and 6
  // mean a run of the same kind; 0 is the start or any other character. Leaving 3 for another kind
  // counts an isolated digit, leaving 1 or 2 for a digit or other character an isolated letter. So
  // "a1b" gives two isolated letters and one isolated digit.
  int32_t last_id = -1, state = 0, len = 0;
  for_each_char(choice, [&](int32_t i, const char* c, uint8_t length) {
    ++len;
    const int32_t id = i < choice->length() ? choice->unichar_ids[i] : -1;
    const CHAR_CODE_SLOT* s = slot_of(set, id);
    const bool upper = s && s->is_alpha && s->is_upper, lower = s && s->is_alpha && s->is_lower;
    if (upper || lower) {
      ++alphas;
      const int32_t first_state = upper ? 1 : 2, later_state = upper ? 4 : 5;
      int32_t& run = upper ? upper_run : lower_run;
      int32_t& longest = upper ? longest_upper : longest_lower;
      if (state == first_state || state == later_state) {
        state = later_state;
        // The first letter of a run sets run to 1 without touching longest, so a lone letter
        // leaves longest at 0 and a pair makes it 2.
        longest = std::max(longest, ++run);
        if (id == last_id) {
          longest_rep = std::max(longest_rep, ++repetition);
        } else {
          last_id = id;
          repetition = 1;
        }
      } else {
        // Only a digit is closed here: a letter followed by one of the other case is not isolated.
        if (state == 3) ++iso_digits;
        state = first_state;
        last_id = id;
        repetition = 1;
        run = 1;
      }
    } else if (s && s->is_digit) {
      ++digits;
      if (state == 3 || state == 6) {
        state = 6;
      } else {
        if (state == 1 || state == 2) ++iso_letters;
        state = 3;
      }
    } else {
      if (length == 1 && *c == ' ')
        ++failures;
      else
        ++bad;
      if (state == 3) ++iso_digits;
      if (state == 1 || state == 2) ++iso_letters;
      state = 0;
    }
  });
  // The text may end on a single character, which no later one has closed.
  if (state == 3) ++iso_digits;
  if (state == 1 || state == 2) ++iso_letters;
  // Only digits standing in runs are added, as isolated ones are counted against the word below.
  if (e.crunch_include_numerals) alphas += digits - iso_digits;

  int32_t pattern = -1;
  // The pattern is worked out on first need and kept, since both tests below may ask for it; -1
  // means not yet asked.
  auto pattern_of = [&](int32_t* out) {
    if (pattern < 0) {
      int status = text_pattern_of(instance, choice, &pattern);
      if (status != 1) return status;
    }
    *out = pattern;
    return 1;
  };
  // More than half the characters must be letters that are not isolated. Of six characters, four
  // such letters pass (6 < 8) and three do not (6 < 6 fails).
  if (e.crunch_leave_ok_strings && len >= 4 && len < 2 * (alphas - iso_letters) &&
      longest_rep < e.crunch_long_repetitions) {
    int32_t p = 0;
    bool acceptable = false;
    if (e.crunch_accept_ok) {
      int status = pattern_of(&p);
      if (status != 1) return status;
      acceptable = p != 0;
    }
    if (acceptable || longest_lower > e.crunch_leave_lc_strings || longest_upper > e.crunch_leave_uc_strings) {
      *level = GARBAGE_NEVER;
      return 1;
    }
  }
  // A word without blanks is cleared by its permuter code or dictionary type first; the text
  // pattern is classified only when both fail.
  if (word->reject_map.length() > 1 && !strchr(choice->text.string(), ' ')) {
    bool ok = trusted_permuter(choice->permuter) || dict_type != 0;
    if (!ok) {
      int32_t p = 0;
      int status = pattern_of(&p);
      if (status != 1) return status;
      ok = p != 0;
    }
    if (ok) {
      *level = GARBAGE_OK;
      return 1;
    }
  }
  // What is left after bad, isolated and blank characters. Blanks outnumbering these make the word
  // terrible, and so does one blank or more when blanks and bad characters pass half the length:
  // two blanks and one bad in five give 5 < 6. Bad characters alone never lead there.
  const int32_t ok_chars = len - bad - iso_digits - iso_letters - failures;
  if (bad == 0 && failures == 0) {
    if (iso_digits + iso_letters < len || len <= 2) {
      *level = GARBAGE_OK;
      return 1;
    }
    if (ok_chars < 0) {
      *level = GARBAGE_TERRIBLE;
      return 1;
    }
  } else if (failures > ok_chars || (failures >= 1 && len < 2 * (failures + bad))) {
    *level = GARBAGE_TERRIBLE;
    return 1;
  }
  // A blank weighs twice as much as a bad character. Isolated characters join the sum only in
  // words longer than four: "a1b2c", if nothing above settled it, has a sum of 5 over 5
  // characters, a share of 1.0, and is dodgy.
  const int32_t dodgy = 2 * failures + bad;
  bool is_dodgy;
  if (len <= 4) {
    is_dodgy = ((len == 3 || len == 4) && dodgy > 2) || dodgy >= len;
  } else {
    const int32_t sum = dodgy + iso_digits + iso_letters;
    is_dodgy = sum > 5 || static_cast<double>(sum) / len > 0.5;
  }
  *level = is_dodgy ? GARBAGE_DODGY : GARBAGE_OK;
  return 1;
}

bool terrible_word_crunch(const sdk_instance* instance, WERD_RES* word, int32_t level) {
  const sdk_engine& e = *instance->engine;
  WORD_CHOICE* choice = word->best_choice;
  if (choice->text.length() == 0 || only_spaces(choice)) return true;
  // The rating covers the whole word, so it is spread over its characters. The cap keeps a long
  // word from thinning it out: a rating of 60 over 15 characters is 6 with a cap of 10, not 4.
  const double rate = per_character(choice->rating, std::min<int32_t>(word->reject_map.length(), e.crunch_rating_cap));
  if (rate > e.crunch_terrible_rating || (e.crunch_terrible_garbage && level == GARBAGE_TERRIBLE)) return true;
  // Once the text is already suspect, the poor-garbage limits for certainty or rate are enough on
  // their own.
  return level != GARBAGE_OK && (choice->certainty < e.crunch_poor_garbage_cert || rate > e.crunch_poor_garbage_rate);
}

int potential_word_crunch(sdk_instance* instance, WERD_RES* word, int32_t level, int32_t dict_type, bool* flag) {
  const sdk_engine& e = *instance->engine;
  WORD_CHOICE* choice = word->best_choice;
  // Words of three or more characters may be shielded by the setting; they then count as
  // crunchable only with no known pattern and no dictionary type.
  bool crunchable = !e.crunch_leave_accept_strings || word->reject_map.length() < 3;
  if (!crunchable) {
    int32_t pattern = 0;
    int status = text_pattern_of(instance, choice, &pattern);
    if (status != 1) return status;
    crunchable = pattern == 0 && dict_type == 0;
  }
  // Up to three signs are counted: a poor rate, a poor certainty and a level other than OK. A
  // shielded word cannot gain the certainty sign, so it reaches two at most.
  int32_t indicators = 0;
  if (per_character(choice->rating, std::min<int32_t>(word->reject_map.length(), 10)) > e.crunch_pot_poor_rate)
    ++indicators;
  if (crunchable && choice->certainty < e.crunch_pot_poor_cert) ++indicators;
  if (level != GARBAGE_OK) ++indicators;
  *flag = indicators >= e.crunch_pot_indicators;
  return 1;
}

bool noise_outlines_only(const sdk_instance* instance, const WERD* word) {
  // The setting is multiplied by 128 before it is compared with the longer side of an outline's
  // box.
  const double limit = 128.0 * instance->engine->crunch_small_outline_size;
  int32_t small = 0, all = 0;
  if (word && word->polygonal()) {
    for_each_element<POLY_BLOB>(word->blobs, [&](POLY_BLOB* blob) {
      for_each_element<OUTLINE>(blob->outlines, [&](OUTLINE* o) {
        ++all;
        if (std::max(o->box.right - o->box.left, o->box.top - o->box.bottom) < limit) ++small;
      });
    });
  }
  // With no outline counted, as for a null or non-polygonal word, 0 >= 0 holds and the answer is
  // true.
  return small >= all;
}

// The first matching test wins, and those for deletion come before those for loose spacing. A word
// that is both too low and too flat is therefore deleted. Words without a crunch mode are left
// alone at once.
uint8_t word_deletable(const sdk_instance* instance, WERD_RES* word, int32_t* reason) {
  const sdk_engine& e = *instance->engine;
  auto result = [&](uint8_t mode, int32_t why) {
    *reason = why;
    return mode;
  };
  if (word->garbage_mode == CRUNCH_NONE) return result(CRUNCH_NONE, 0);
  const int16_t length = word->reject_map.length();
  // This must come before the rating test, which divides by length.
  if (length == 0) return result(CRUNCH_DELETE, 1);
  BOX16 box = word->outword ? word->outword->bounding_box() : BOX16();
  // A null box counts as zero high and wide, so any positive minimum height deletes the word.
  const int32_t height = box.null_box() ? 0 : box.top - box.bottom, width = box.null_box() ? 0 : box.right - box.left;
  if (height < e.crunch_del_min_height * 128) return result(CRUNCH_DELETE, 4);
  if (noise_outlines_only(instance, word->outword)) return result(CRUNCH_DELETE, 5);
  WORD_CHOICE* choice = word->best_choice;
  // Blanks must exceed two thirds of the length: three of four pass (4.5 > 4), two of three do not
  // (3 > 3 fails).
  if (count_space_chars(word) * 1.5 > length) return result(CRUNCH_LOOSE_SPACE, 2);
  if (choice && choice->certainty < e.crunch_del_cert) return result(CRUNCH_LOOSE_SPACE, 7);
  if (choice && choice->rating / length > e.crunch_del_rating) return result(CRUNCH_LOOSE_SPACE, 8);
  // The vertical limits lie around 64. A low-word setting of 1 marks tops below -64, and a
  // high-word setting of 1 marks bottoms above 192.
  if (box.top < 64 - e.crunch_del_low_word * 128) return result(CRUNCH_LOOSE_SPACE, 9);
  if (box.bottom > 64 + e.crunch_del_high_word * 128) return result(CRUNCH_LOOSE_SPACE, 10);
  if (height > e.crunch_del_max_height * 128) return result(CRUNCH_LOOSE_SPACE, 11);
  if (width < e.crunch_del_min_width * 128) return result(CRUNCH_LOOSE_SPACE, 3);
  return result(CRUNCH_NONE, 0);
}

int convert_bad_unlv_chs(sdk_instance* instance, WERD_RES* word) {
  const CHAR_CODE_SET* set = instance->current_char_set;
  WORD_CHOICE* choice = word->best_choice;
  if (!set || !choice) return 1;
  const int32_t tilde = set->unichar_to_id("~"), caret = set->unichar_to_id("^");
  const int32_t hyphen = set->unichar_to_id("-"), space = set->unichar_to_id(" ");
  bool changed = false;
  for (int32_t i = 0; i < choice->length(); ++i) {
    int32_t& id = choice->unichar_ids[i];
    // Here -2 means leave the character as it is. The tests for >= 0 keep a negative id in the
    // choice from matching a mark the character set lacks.
    int32_t to = id == tilde && tilde >= 0 ? hyphen : id == caret && caret >= 0 ? space : -2;
    if (to == -2) continue;
    id = to;
    changed = true;
    // A replaced character may no longer count as accepted; one already rejected keeps its marks
    // untouched.
    if (i < word->reject_map.length() && !word->reject_map[static_cast<int16_t>(i)].rejected())
      word->reject_map[static_cast<int16_t>(i)].setrej_unlv_rej();
  }
  return changed ? rebuild_text(instance, choice) : 1;
}

// Removes one blank of each adjacent pair from the ids, the reject map and the blob list together,
// so that position i means the same character in all three.
int merge_blank_pairs(sdk_instance* instance, WERD_RES* word) {
  const CHAR_CODE_SET* set = instance->current_char_set;
  WORD_CHOICE* choice = word->best_choice;
  WERD* w = word->outword;
  // Blob outlines are joined only for polygonal words, the form output uses.
  if (!set || !choice || !w || !w->polygonal()) return 1;
  const int32_t space = set->unichar_to_id(" ");
  if (space < 0) return 1;
  bool merged = false;
  int32_t i = 0;
  // The index stays put after a merge, so three blanks in a row become two and then one.
  while (i + 1 < choice->length() && i + 1 < word->reject_map.length()) {
    if (choice->unichar_ids[i] != space || choice->unichar_ids[i + 1] != space) {
      ++i;
      continue;
    }
    // Blob i and the one after it, and the link before blob i.
    SLINK* previous = w->blobs.last;
    // The list is circular. Starting the predecessor at the last element lets blob 0 be unlinked
    // in the same way as the others.
    SLINK* blob = w->blobs.first();
    for (int32_t k = 0; blob && k < i; ++k) {
      previous = blob;
      blob = blob->next;
    }
    if (!blob || blob == w->blobs.last) break;  // fewer blobs than characters
    // Nothing has been changed before this point, so leaving the loop for want of blobs keeps ids,
    // map and blobs as they were.
    int status = choice->remove_unichar_ids(i, 1);
    if (status != 1) return status;
    status = word->reject_map.remove_pos(static_cast<int16_t>(i));
    if (status != 1) return status;
    POLY_BLOB* gone = static_cast<POLY_BLOB*>(blob);
    POLY_BLOB* next = static_cast<POLY_BLOB*>(blob->next);
    // The blob is known not to be the last one, so the list's last pointer stays valid after the
    // unlinking.
    previous->next = blob->next;
    // The outlines are handed to the following blob one by one, which leaves the blob empty before
    // it is destroyed; otherwise they would go with it.
    while (!gone->outlines.is_empty()) {
      SLINK_ITERATOR it(&gone->outlines);
      next->outlines.append_element(it.extract());
    }
    POLY_BLOB::destroyer(gone);
    merged = true;
  }
  return merged ? rebuild_text(instance, choice) : 1;
}

// A doubtful word is crunched only when it is joined to a terrible one by other doubtful words. In
// doubtful, doubtful, terrible, doubtful, good, the first four are marked; with a good word in
// place of the terrible one, none is.
int mark_crunch_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it) {
  if (!instance || !instance->engine || !it) return -13;
  const sdk_engine& e = *instance->engine;
  bool terrible_seen = false, run_open = false;
  PAGE_RESULT_ITERATOR saved = *it;
  for (it->restart_page(); it->word; it->forward()) {
    WERD_RES* word = it->word;
    if (!word->best_choice) continue;
    int status = 1;
    // Both edits run before the accept count is read, because they change the reject map it is
    // taken from.
    if (e.early_convert_bad_chars) status = convert_bad_unlv_chs(instance, word);
    if (status == 1 && e.early_merge_blank_pairs) status = merge_blank_pairs(instance, word);
    if (status != 1) return status;
    // One accepted character spares the word and also cuts the link between its neighbours.
    if (word->reject_map.accept_count() > 0) {
      terrible_seen = run_open = false;
      continue;
    }
    int32_t type = 0, level = 0;
    status = safe_dict_word(instance, word->best_choice, &type);
    if (status == 1) status = garbage_level(instance, word, type, &level);
    if (status != 1) return status;
    if (level == GARBAGE_NEVER) {
      terrible_seen = run_open = false;
      continue;
    }
    bool potential = false;
    status = potential_word_crunch(instance, word, level, type, &potential);
    if (status != 1) return status;
    if (terrible_word_crunch(instance, word, level)) {
      word->garbage_mode = CRUNCH_KEEP_SPACE;
      // The doubtful words before this one were only remembered by position, so they are marked
      // now, from the saved iterator up to this word.
      if (run_open)
        for (PAGE_RESULT_ITERATOR back = saved; back.word && back.word != word; back.forward())
          back.word->garbage_mode = CRUNCH_KEEP_SPACE;
      run_open = false;
      terrible_seen = true;
    } else if (potential) {
      // After a terrible word the doubtful ones are marked directly; before one, only the start of
      // the run is saved.
      if (terrible_seen) {
        word->garbage_mode = CRUNCH_KEEP_SPACE;
      } else if (!run_open) {
        saved = *it;
        run_open = true;
      }
    } else {
      terrible_seen = run_open = false;
    }
  }
  return 1;
}

// Works inwards from the ends of a row. Marks spread from its first word to the following ones
// while they qualify; a later run is held open and marked only if it reaches the row's last word.
// A run enclosed by words that do not qualify keeps the mode it had.
int mark_deletable_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it) {
  if (!instance || !instance->engine || !it) return -13;
  bool deleting = false, run_open = false;
  PAGE_RESULT_ITERATOR saved = *it;
  for (it->restart_page(); it->word; it->forward()) {
    WERD_RES* word = it->word;
    int32_t reason = 0;
    const uint8_t mode = word_deletable(instance, word, &reason);
    if (mode != CRUNCH_NONE) {
      if (deleting || (source_flags(word) & W_FIRST_IN_ROW)) {
        word->garbage_mode = mode;
        deleting = true;
      } else if (source_flags(word) & W_LAST_IN_ROW) {
        // Only the start of the run was kept, so each word's mode is worked out again on the way
        // to the last word.
        if (run_open)
          for (PAGE_RESULT_ITERATOR back = saved; back.word && back.word != word; back.forward())
            back.word->garbage_mode = word_deletable(instance, back.word, &reason);
        word->garbage_mode = word_deletable(instance, word, &reason);
        deleting = run_open = false;
      } else {
        deleting = false;
        if (!run_open) {
          saved = *it;
          run_open = true;
        }
      }
    } else {
      deleting = run_open = false;
    }
    // Merging waits until this word has been graded, since it lowers the blank count and the
    // length the grade depends on.
    if (!instance->engine->early_merge_blank_pairs && word->best_choice) {
      int status = merge_blank_pairs(instance, word);
      if (status != 1) return status;
    }
  }
  return 1;
}
