// Permutation of per-character choices: the top-choice word and its case
// variants, the other permuters in turn, and the best word kept.
#include <float.h>
#include <initializer_list>
#include <new>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "dict/dictionary.h"
#include "vkstatus.h"

namespace {

// An id outside the table, -1 included, gives nullptr, so callers test the slot before they read
// its flags.
const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET& set, int32_t id) {
  return id >= 0 && id < set.slot_count ? &set.slots[id] : nullptr;
}

// A missing character becomes "" and never nullptr, which lets the results go straight into strcmp
// in resolve_l_1_I.
const char* text_of(const CHAR_CODE_SET& set, int32_t id) {
  const char* text = id >= 0 ? set.id_to_unichar(id) : nullptr;
  return text ? text : "";
}

// Keeps the better of two words in *first and deletes the other.
void keep_better_choice(WORD_CHOICE** first, WORD_CHOICE** second) {
  if (!*second) return;
  if (!*first) {
    *first = *second;
    *second = nullptr;
    return;
  }
  // A tie goes to the second word, but an empty second word loses whatever its rating. That is how
  // the empty word from dawg_permute_and_select is dropped when no dictionary word was found.
  if ((*second)->rating <= (*first)->rating && (*second)->length() > 0) {
    delete *first;
    *first = *second;
  } else {
    delete *second;
  }
  *second = nullptr;
}

}  // namespace

int Dictionary::permute_characters(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE* best,
                                   WORD_CHOICE* raw, float* limit) {
  if (!instance || !best || !raw || !limit || !owner_) return VK_ERR_INVALID_PARAMETER;
  // build_top_choice_words may overwrite raw further down. A rating below this saved one is the
  // sign that it did, and only then is raw's text rebuilt.
  const float raw_rating = raw->rating;
  ++instance->dict.permutation_count;
  // A lone position whose first choice has id 0 succeeds with best and raw untouched, though the
  // permutation has been counted.
  if (choices.size() == 1) {
    const BLOB_CHOICE* first = first_choice(choices[0]);
    if (first && first->unichar_id == 0) return ENGINE_OK;
  }
  WORD_CHOICE* produced = nullptr;
  int status = permute_word_choices(instance, choices, raw, &produced, limit);
  if (status != ENGINE_OK) {
    delete produced;
    return status;
  }
  if (raw->rating < raw_rating) status = raw->string_and_lengths(&char_set(), &raw->text, &raw->unichar_lengths);
  // Only a strictly lower rating replaces best, so on a tie the earlier word stays. produced is
  // null when the result was suppressed or no word was made.
  if (status == ENGINE_OK && produced && best->rating > produced->rating) {
    status = *best = *produced;
    if (status == ENGINE_OK) status = best->string_and_lengths(&char_set(), &best->text, &best->unichar_lengths);
  }
  delete produced;
  return status;
}

int Dictionary::permute_word_choices(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, WORD_CHOICE* raw,
                                     WORD_CHOICE** out, float* limit) {
  *out = nullptr;
  // build_top_choice_words writes the chosen word's unadjusted rating into its limit. It gets this
  // copy, so the fragment permutation sees the tightened bound while the dictionary and compound
  // permuters still get the caller's.
  float top_limit = *limit;
  bool letter_seen = false;
  WORD_CHOICE* result = nullptr;
  WORD_CHOICE* other = nullptr;
  int status = build_top_choice_words(instance, choices, &top_limit, raw, &letter_seen, &result);
  // Fragments are tried when no top word came back, or when it is marked because some position had
  // a piece ahead of its first whole character.
  if (status == ENGINE_OK && (!result || result->mark)) {
    status = permute_fragments(instance, choices, &other, top_limit);
    keep_better_choice(&result, &other);
  }
  // This is success with *out left null, and raw may already have been replaced by then. other
  // needs no delete, since keep_better_choice leaves it null.
  if (status == ENGINE_OK && (instance->dict.suppress_permute_result || !result)) {
    delete result;
    return ENGINE_OK;
  }
  if (status == ENGINE_OK && !instance->dict.permute_top_choice_only) {
    status = dawg_permute_and_select(instance, choices, &other, *limit);
    keep_better_choice(&result, &other);
    if (status == ENGINE_OK) {
      status = permute_compound_word(instance, choices, &other, *limit);
      keep_better_choice(&result, &other);
    }
  }
  if (status != ENGINE_OK) {
    delete result;
    delete other;
    return status;
  }
  *out = result;
  return ENGINE_OK;
}

// Walks the positions once and grows three words of equal length: the first choices, a
// small-letter variant and a capital variant. The best one after rating goes out as a copy that
// the caller deletes. ENGINE_OK with *out null covers a word that is too long, a position without
// a whole character, a top rating past the limit, and suppressed results.
int Dictionary::build_top_choice_words(sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices, float* limit,
                                       WORD_CHOICE* raw, bool* letter_seen, WORD_CHOICE** out) {
  *out = nullptr;
  *letter_seen = false;
  const int n = choices.size();
  if (n > kMaxTopChoiceLength) return ENGINE_OK;
  const CHAR_CODE_SET& set = char_set();
  const DICT_INSTANCE_SETTINGS& s = instance->dict;
  const DICT_ENGINE_SETTINGS& e = instance->engine->dict;
  BORROWED<KEPT_TOP_WORDS> borrowed(kept_top_words_);
  KEPT_TOP_WORDS& words_in_use = *borrowed;
  WORD_CHOICE& top = words_in_use.top;
  WORD_CHOICE& lower = words_in_use.lower;
  WORD_CHOICE& upper = words_in_use.upper;
  if (top.reset_capacity(kMaxTopChoiceLength) != ENGINE_OK || lower.reset_capacity(kMaxTopChoiceLength) != ENGINE_OK ||
      upper.reset_capacity(kMaxTopChoiceLength) != ENGINE_OK)
    return ENGINE_NO_MEMORY;
  top.permuter = PERMUTER_TOP_CHOICE;
  lower.permuter = PERMUTER_LOWER_CASE;
  upper.permuter = PERMUTER_UPPER_CASE;
  float top_c[kMaxTopChoiceLength], lower_c[kMaxTopChoiceLength], upper_c[kMaxTopChoiceLength];
  const int32_t l_id = set.unichar_to_id("l");
  int class4 = 0;
  // Positions past the end read as "", so the loop can ask for i + 1 and i + 2 without a bounds
  // check.
  auto first_text = [&](int position) -> const char* {
    if (position >= n) return "";
    const BLOB_CHOICE* c = first_choice(choices[position]);
    return c && c->unichar_id != -1 ? text_of(set, c->unichar_id) : "";
  };
  for (int i = 0; i < n; ++i) {
    const BLOB_CHOICE_LIST* list = choices[i];
    const char* next = first_text(i + 1);
    const char* next_next = first_text(i + 2);
    const char* previous = top.length() > 0 ? text_of(set, top.unichar_ids[top.length() - 1]) : "";
    const BLOB_CHOICE* f = first_choice(list);
    if (!f) {
      ASSERT_FAILED.error("Dictionary::build_top_choice_words", ERR_CONTINUE, "!blob_choice_it.empty()");
      return ENGINE_OK;
    }
    while (f) {
      const CHAR_CODE_SLOT* slot = slot_of(set, f->unichar_id);
      if (!slot || !slot->fragment) break;
      if (n > 1) top.mark = lower.mark = upper.mark = 1;
      f = next_choice(list, f);
    }
    if (!f) {
      ASSERT_FAILED.error("Dictionary::build_top_choice_words", ERR_CONTINUE, "first_choice != NULL");
      return ENGINE_OK;
    }
    int32_t f_id = f->unichar_id == -1 ? set.unichar_to_id(" ") : f->unichar_id;
    // All three words get the first choice, so a position without a case variant still has an
    // entry and the writes to unichar_ids[i] below stay in range.
    for (WORD_CHOICE* w : {&top, &lower, &upper})
      if (w->append_unichar_id(f_id, 1, f->value_a, f->value_b, f->value_c, f->rating, f->certainty) != ENGINE_OK)
        return ENGINE_NO_MEMORY;
    top_c[i] = lower_c[i] = upper_c[i] = f->certainty;
    if (s.language_index == 1 && e.char_classes && f_id >= 0 && f_id < e.char_class_count && e.char_classes[f_id] == 4)
      ++class4;
    bool lower_found = false, upper_found = false;
    for (const BLOB_CHOICE* c = f; c && !(lower_found && upper_found); c = next_choice(list, c)) {
      int32_t c_id = c->unichar_id;
      if (c_id != -1 && c_id == l_id) {
        const char* second = "";
        const char* third = "";
        const BLOB_CHOICE* after = next_choice(list, c);
        auto is_1_or_I = [&](const BLOB_CHOICE* x) {
          return x && x->rating == f->rating && (set.eq(x->unichar_id, "1") || set.eq(x->unichar_id, "I"));
        };
        if (is_1_or_I(after)) {
          second = text_of(set, after->unichar_id);
          c = after;
          const BLOB_CHOICE* after2 = next_choice(list, c);
          if (is_1_or_I(after2)) {
            third = text_of(set, after2->unichar_id);
            c = after2;
          }
        }
        const char* answer = resolve_l_1_I(text_of(set, f_id), second, third, previous, next, next_next);
        if (strcmp(answer, "l") != 0) {
          int32_t answer_id = set.unichar_to_id(answer);
          // Only entries still holding l are replaced. With l and 1 tied and a 2 next, the answer
          // is "1" and all three words get it at position i.
          for (WORD_CHOICE* w : {&top, &lower, &upper})
            if (w->unichar_ids[i] == l_id) w->unichar_ids[i] = answer_id;
          c_id = answer_id;
        }
      }
      if (c_id == -1) continue;
      const CHAR_CODE_SLOT* slot = slot_of(set, c_id);
      const bool is_lower = slot && slot->is_lower;
      const bool is_upper = slot && slot->is_upper;
      // The small-letter word may start with a capital if that is the first cased choice at
      // position 0, so a capitalised word can come out of this variant.
      if (!lower_found && (is_lower || (i == 0 && is_upper))) {
        lower.unichar_ids[i] = c_id;
        lower.rating += c->rating - f->rating;
        if (c->certainty < lower.certainty) lower.certainty = c->certainty;
        lower_c[i] = c->certainty;
        lower_found = true;
      }
      if (!upper_found && is_upper) {
        upper.unichar_ids[i] = c_id;
        // The first choice's rating is already in the sum, so only the difference is added: h read
        // first at 2.0 and H at 3.5 add 1.5.
        upper.rating += c->rating - f->rating;
        if (c->certainty < upper.certainty) upper.certainty = c->certainty;
        upper_c[i] = c->certainty;
        upper_found = true;
      }
      if (!*letter_seen && slot) {
        if (slot->fragment) {
          int32_t whole = set.unichar_to_id(slot->fragment->text);
          const CHAR_CODE_SLOT* whole_slot = slot_of(set, whole);
          *letter_seen = whole_slot && whole_slot->is_alpha;
        } else {
          *letter_seen = slot->is_alpha;
        }
      }
    }
    // Checked after each position to give up early on a hopeless word. raw is left alone in that
    // case, because it is only updated after the loop.
    if (top.rating > *limit * s.top_choice_rating_limit_factor) return ENGINE_OK;
  }
  int status;
  // Must come before rate_non_word, which changes top.rating: raw keeps the plain sum and is
  // logged with a factor of 1.
  if (raw->rating > top.rating) {
    if ((status = *raw = top) != ENGINE_OK) return status;
    if ((status = LogNewChoice(instance, *raw, top_c, true, 1.0f)) != ENGINE_OK) return status;
  }
  if (s.suppress_permute_result) return ENGINE_OK;
  // *limit gets the plain sum of the chosen word, not its adjusted rating, because
  // permute_fragments compares plain sums with it.
  const float ratings_before[3] = {top.rating, lower.rating, upper.rating};
  // The halving is integer division: with n = 5 the factor is skipped for a class4 of 0 or 1, and
  // with n = 1 it never is.
  const bool japanese_skip = s.language_index == 1 && class4 < n / 2;
  WORD_CHOICE* words[3] = {&top, &lower, &upper};
  float* certainties[3] = {top_c, lower_c, upper_c};
  for (int k = 0; k < 3; ++k) {
    float factor = japanese_skip ? 1.0f : rate_non_word(instance, words[k]);
    if ((status = LogNewChoice(instance, *words[k], certainties[k], false, factor)) != ENGINE_OK) return status;
  }
  int chosen = 0;
  // Strict comparisons on the adjusted ratings: on a tie the top word beats both variants, and the
  // small-letter word beats the capital one.
  if (lower.rating < top.rating) chosen = 1;
  if (upper.rating < words[chosen]->rating) chosen = 2;
  *limit = ratings_before[chosen];
  WORD_CHOICE* copy = new (std::nothrow) WORD_CHOICE;
  if (!copy || copy->init_capacity(words[chosen]->length()) != ENGINE_OK || (*copy = *words[chosen]) != ENGINE_OK) {
    delete copy;
    return ENGINE_NO_MEMORY;
  }
  *out = copy;
  return ENGINE_OK;
}

const char* Dictionary::resolve_l_1_I(const char* first, const char* second, const char* third, const char* previous,
                                      const char* next, const char* next_next) const {
  const CHAR_CODE_SET& set = char_set();
  auto slot = [&](const char* text) -> const CHAR_CODE_SLOT* {
    if (!text || !*text) return nullptr;
    return slot_of(set, set.unichar_to_id(text));
  };
  auto is_upper = [&](const char* t) { const CHAR_CODE_SLOT* s = slot(t); return s && s->is_upper; };
  auto is_lower = [&](const char* t) { const CHAR_CODE_SLOT* s = slot(t); return s && s->is_lower; };
  auto is_digit = [&](const char* t) { const CHAR_CODE_SLOT* s = slot(t); return s && s->is_digit; };
  auto absent = [](const char* t) { return !t || !*t; };
  auto quote = [](const char* t) { return t && (strcmp(t, "'") == 0 || strcmp(t, "`") == 0); };
  if (strcmp(first, "l") != 0 || absent(second)) return first;
  if (strcmp(second, "I") == 0 &&
      ((is_upper(previous) && (absent(next) || (!is_lower(next) && !is_digit(next)))) ||
       (is_upper(next) && (absent(previous) || (!is_lower(previous) && !is_digit(previous))))))
    return second;
  if (strcmp(second, "1") == 0 || strcmp(third, "1") == 0) {
    // A digit on either side settles it. The last case looks one further: in l, l, 2 the first l
    // sees "l" and then "2", and becomes "1".
    if (is_digit(next) || is_digit(previous) || (strcmp(next, "l") == 0 && is_digit(next_next))) return "1";
    bool previous_ok = absent(previous) || !is_lower(previous);
    // A small letter after it normally speaks against 1, but s followed by t is let through, so
    // "1st" at the start of a word gets its digit.
    bool next_ok = absent(next) || !is_lower(next) || (strcmp(next, "s") == 0 && strcmp(next_next, "t") == 0);
    // An l at the very edge of the word with a quote beside it stays a letter, as in "l'eau",
    // where previous is empty and next is the quote.
    bool excepted = (quote(previous) && absent(next)) || (quote(next) && absent(previous));
    if (previous_ok && next_ok && !excepted) return "1";
    return first;
  }
  return first;
}

float Dictionary::rate_non_word(sdk_instance* instance, WORD_CHOICE* word) {
  const DICT_INSTANCE_SETTINGS& s = instance->dict;
  bool punctuation = false;
  if (word->length() > 0) punctuation_ok(*word, &punctuation);
  float factor = case_ok(*word, char_set()) && punctuation ? s.non_word_rating_factor : s.garbage_word_rating_factor;
  // The pad makes the factor count even for a rating of 0, which becomes kRatingPad * (factor -
  // 1). A factor of 1 leaves the rating as it was. The factor is returned so the caller can log it
  // with the word.
  word->rating = (word->rating + kRatingPad) * factor - kRatingPad;
  return factor;
}
