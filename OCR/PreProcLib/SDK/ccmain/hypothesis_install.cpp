#include "ccmain/hypothesis_install.h"
#include "dict/choice_vector.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/control_lists.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/segmentation_passes.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "dict/choice_access.h"
#include "wordrec/word_match.h"
#include "vkstatus.h"

namespace {


const char* text_of(const CHAR_CODE_SET* set, int32_t id) {
  const char* t = set ? set->id_to_unichar(id) : nullptr;
  return t ? t : "";
}
bool is(const CHAR_CODE_SET* set, int32_t id, const char* text) { return strcmp(text_of(set, id), text) == 0; }
const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}
bool is_alnum(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && (s->is_alpha || s->is_digit);
}
bool is_digit(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->is_digit;
}

int32_t length_of(const HYPOTHESIS_TRY& t) { return t.best ? t.best->length() : 0; }

// Top choices that are digits, and positions with a choice.
void count_top_digits(const CHAR_CODE_SET* set, BLOB_CHOICE_LIST_CLIST* lists, int32_t* digits, int32_t* counted) {
  *digits = *counted = 0;
  if (!lists || lists->is_empty()) return;
  PTR_ITERATOR it(lists);
  for (int32_t i = 0; i < lists->length(); ++i, it.forward()) {
    const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(it.data());
    if (!list || list->is_empty()) continue;
    ++*counted;
    if (is_digit(set, list->first_choice()->unichar_id)) ++*digits;
  }
}

// Characters of `text` found in `other`, each occurrence used once.
int32_t shared_characters(const WORD_CHOICE& text, const WORD_CHOICE& other) {
  const int32_t n = other.length();
  bool* used = n ? new (std::nothrow) bool[n]() : nullptr;
  if (n && !used) return 0;
  int32_t shared = 0;
  for (int32_t i = 0; i < text.length(); ++i)
    for (int32_t j = 0; j < n; ++j)
      if (!used[j] && other.unichar_ids[j] == text.unichar_ids[i]) {
        used[j] = true;
        ++shared;
        break;
      }
  delete[] used;
  return shared;
}

bool well_placed(const TRY_POSITION& p) { return p.baseline_percent < 5 && p.x_height_percent < 5; }

// Step a: a short reading whose first "g" sits badly, against a try that
// reads a well-placed "9" there or beside it.
int32_t nine_for_g(const CHAR_CODE_SET* set, const HYPOTHESIS_TRIES* tries, int32_t w) {
  const HYPOTHESIS_TRY& tw = tries->tries[w];
  const int32_t len = length_of(tw);
  if (len < 1 || len > 4) return w;
  int32_t g = -1;
  for (int32_t i = 0; i < len; ++i)
    if (is(set, tw.best->unichar_ids[i], "g")) {
      g = i;
      break;
    }
  if (g < 0 || !(tw.positions[g].baseline_percent > 35 && tw.positions[g].x_height_percent > 35)) return w;
  for (int32_t k = 0; k < tries->count; ++k) {
    if (k == w) continue;
    const HYPOTHESIS_TRY& t = tries->tries[k];
    const int32_t n = length_of(t);
    if (t.position_matches < n - 1 || t.digits_and_marks < n - 1) continue;
    if (!(t.best && t.best->certainty_sum > 0.5f * tw.best->certainty_sum)) continue;
    for (int32_t i = g - 1; i <= g + 1; ++i)
      if (i >= 0 && i < n && i < kTryPositions && is(set, t.best->unichar_ids[i], "9") && well_placed(t.positions[i]))
        return k;
  }
  return w;
}

// Step b: several "g"s with full stops or commas all low in the reading,
// against a try that reads as many well-placed "9"s.
int32_t nines_for_gs(const CHAR_CODE_SET* set, const HYPOTHESIS_TRIES* tries, int32_t w, int32_t z) {
  const HYPOTHESIS_TRY& tz = tries->tries[z];
  const int32_t len = length_of(tz);
  int32_t gs = 0, dots = 0, low = 0;
  for (int32_t i = 0; i < len; ++i) {
    const int32_t c = tz.best->unichar_ids[i];
    if (is(set, c, "g")) ++gs;
    if (is(set, c, ".") || is(set, c, ",")) {
      ++dots;
      if (tz.best->value_b && tz.best->value_b[i] < 32) ++low;
    }
  }
  if (!(dots >= 1 && low == dots && gs > 1)) return z;
  for (int32_t k = 0; k < tries->count; ++k) {
    if (k == w) continue;
    const HYPOTHESIS_TRY& t = tries->tries[k];
    const int32_t n = length_of(t);
    if (n == 0 || t.position_matches < n - 1 || t.digits_and_marks < n - 1) continue;
    int32_t nines = 0, its_dots = 0;
    bool low_dot = false;
    for (int32_t i = 0; i < n; ++i) {
      const int32_t c = t.best->unichar_ids[i];
      if (is(set, c, "9") && i < kTryPositions && well_placed(t.positions[i])) ++nines;
      if (is(set, c, ".") || is(set, c, ",")) {
        ++its_dots;
        if (t.best->value_b && t.best->value_b[i] <= 31) low_dot = true;
      }
    }
    if (nines == gs && its_dots == dots && !low_dot) return k;
  }
  return z;
}

struct READING_COUNTS {
  int32_t alnum = 0;
  float rating_sum = 0;
  float least_certainty = 0;
  int32_t tall_others = 0;
};

READING_COUNTS count_reading(const CHAR_CODE_SET* set, const HYPOTHESIS_TRY& t) {
  READING_COUNTS r;
  for (int32_t i = 0; i < length_of(t) && i < kTryPositions; ++i) {
    const int32_t c = t.best->unichar_ids[i];
    if (is_alnum(set, c)) {
      ++r.alnum;
      r.rating_sum += t.positions[i].rating;
      if (t.positions[i].certainty < r.least_certainty) r.least_certainty = t.positions[i].certainty;
    } else if (t.best->value_b && t.best->value_c && t.best->value_c[i] - t.best->value_b[i] > 117) {
      ++r.tall_others;
    }
  }
  return r;
}

// The neighbour test of step d over the preceding words' row hints.
struct NEIGHBOURS {
  int32_t m = 0;
  float e = 0;
  float least_x = 0, most_x = 0, least_b = 0, most_b = 0;
};

NEIGHBOURS gather_neighbours(const PRECEDING_WORDS& preceding, float reference_x) {
  NEIGHBOURS nb;
  double weighted = 0;
  for (int32_t i = 0; i < preceding.count; ++i) {
    const WERD_RES* r = preceding.results[i];
    if (!r || !r->best_choice || !r->source_word || !r->source_word->current_line_fit) break;
    const WORD_LINE_FIT* hint = r->source_word->current_line_fit;
    const int32_t n = r->best_choice->length();
    const float b = hypothesis_baseline_at(hint, reference_x);
    if (nb.m == 0 && i == 0) {
      nb.least_x = nb.most_x = hint->x_height;
      nb.least_b = nb.most_b = b;
    }
    if (hint->x_height < nb.least_x) nb.least_x = hint->x_height;
    if (hint->x_height > nb.most_x) nb.most_x = hint->x_height;
    if (b < nb.least_b) nb.least_b = b;
    if (b > nb.most_b) nb.most_b = b;
    nb.m += n;
    weighted += static_cast<double>(n) * hint->x_height;
  }
  nb.e = nb.m > 0 ? static_cast<float>(weighted / nb.m) : 0.0f;
  return nb;
}

bool confirmed_by(const NEIGHBOURS& nb, const WORD_LINE_FIT* fit, float reference_x) {
  if (nb.m <= 0) return false;
  const float x = fit->x_height, b = hypothesis_baseline_at(fit, reference_x);
  const float gap = fabsf(nb.e - x);
  return x >= nb.least_x && x <= nb.most_x && fabsf(b - nb.least_b) <= 0.3f && fabsf(b - nb.most_b) <= 0.3f &&
         gap < 1.0f && (nb.m > 20 || (nb.m > 5 && gap < 0.1f));
}

// Upper-case look-alikes of the case letters of step f.
bool upper_of(const CHAR_CODE_SET* set, int32_t lower, int32_t other) {
  static const char* const pairs[][3] = {{"i", "I", "1"}, {"s", "S", "5"}, {"o", "O", nullptr},
                                         {"c", "C", nullptr}, {"u", "U", nullptr}, {"v", "V", nullptr},
                                         {"w", "W", nullptr}, {"x", "X", nullptr}, {"z", "Z", nullptr}};
  for (const auto& p : pairs)
    if (is(set, lower, p[0])) return is(set, other, p[1]) || (p[2] && is(set, other, p[2]));
  return false;
}

bool is_case_letter(const CHAR_CODE_SET* set, int32_t id) {
  const char* t = text_of(set, id);
  return t[0] && !t[1] && strchr("isocuvwxz", t[0]);
}

void join_fi(const CHAR_CODE_SET* set, WORD_CHOICE* best) {
  if (!best || !best->value_b || !best->value_c) return;
  const int32_t i_id = set ? set->unichar_to_id("i") : -1;
  if (i_id < 0) return;
  for (int32_t i = 1; i < best->length(); ++i) {
    const int32_t c = best->unichar_ids[i];
    if (!is(set, best->unichar_ids[i - 1], "f")) continue;
    if (!(is(set, c, "I") || is(set, c, "l") || is(set, c, "|"))) continue;
    if (abs(best->value_c[i] - 192) <= 4 && abs(best->value_b[i] - 64) <= 4) best->unichar_ids[i] = i_id;
  }
  best->string_and_lengths(set, &best->text, &best->unichar_lengths);
}

void restore_values(HYPOTHESIS_TRIES* tries) {
  for (int32_t k = 0; k < tries->count; ++k) {
    HYPOTHESIS_TRY& t = tries->tries[k];
    if (!t.best) continue;
    t.best->certainty = t.saved_certainty;
    t.best->rating = t.saved_rating;
    t.best->certainty_sum = t.saved_certainty_sum;
  }
}

// Swaps the working values with the saved ones (twice puts them back).
void exchange_values(HYPOTHESIS_TRIES* tries) {
  for (int32_t k = 0; k < tries->count; ++k) {
    HYPOTHESIS_TRY& t = tries->tries[k];
    if (!t.best) continue;
    float c = t.best->certainty, r = t.best->rating, s = t.best->certainty_sum;
    t.best->certainty = t.saved_certainty;
    t.best->rating = t.saved_rating;
    t.best->certainty_sum = t.saved_certainty_sum;
    t.saved_certainty = c;
    t.saved_rating = r;
    t.saved_certainty_sum = s;
  }
}

bool values_unchanged(const HYPOTHESIS_TRIES* tries) {
  for (int32_t k = 0; k < tries->count; ++k) {
    const HYPOTHESIS_TRY& t = tries->tries[k];
    if (!t.best) continue;
    if (fabsf(t.best->certainty - t.saved_certainty) > 0.01f || fabsf(t.best->rating - t.saved_rating) > 0.01f ||
        fabsf(t.best->certainty_sum - t.saved_certainty_sum) > 0.01f)
      return false;
  }
  return true;
}

// The confirmation reading of identity documents: try 2 may replace the
// winner when the confirmation reads more like it. 1 or the failure.
int confirm_with_try_two(Recognizer* r, sdk_instance* instance, WERD* word, const HYPOTHESIS_INPUTS& in,
                         HYPOTHESIS_TRIES* tries, WERD_RES* result, int32_t* winner) {
  const int32_t w = *winner;
  const CHAR_CODE_SET* set = &r->dict.char_set();
  const HYPOTHESIS_TRY& t2 = tries->tries[2];
  const HYPOTHESIS_TRY& tw = tries->tries[w];
  if (!t2.best || !tw.best) return ENGINE_OK;
  int32_t d2, n2, dw, nw;
  count_top_digits(set, t2.lists, &d2, &n2);
  count_top_digits(set, tw.lists, &dw, &nw);
  const float c2 = t2.best->certainty, cw = tw.best->certainty, r2 = t2.best->rating;
  if (!((d2 >= dw || 2 * dw > nw) && 2 * d2 >= n2 && fabsf(c2 - cw) <= 3.5f &&
        (c2 > -7.5f || (c2 > -8.0f && r2 < 20.0f * nw))))
    return ENGINE_OK;
  HYPOTHESIS_TRY confirmation;
  confirmation.lists = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
  if (!confirmation.lists) return ENGINE_NO_MEMORY;
  const uint8_t special = instance->special_pass;
  instance->special_pass = 1;
  WERD* copy = nullptr;
  int status = make_normalised_copy(instance, word, &word->line_fits[w], in.row, in.block, &result->denorm, &copy);
  if (status != ENGINE_OK) {
    instance->special_pass = special;
    return status;
  }
  status = (confirmation.transform = result->denorm);
  if (status == ENGINE_OK) {
    ROW_SCALE_NOTE context;
    context.size_class = in.row ? count_row_blobs(in.row) : 0;
    float certainty = 0, rating = 0;
    uint8_t permuter = 0;
    SEGMENTATION_OUTS outs{&confirmation.classifier_choice, confirmation.lists, &confirmation.outword,
                           &confirmation.best, &certainty, &rating, &permuter};
    status = segmentation_pass1(r, instance, copy, &context, &result->denorm, blob_classify_callback, nullptr, outs);
    if (status == ENGINE_OK) rotate_choices_to_best(*confirmation.best, confirmation.lists, nullptr);
  }
  delete copy;
  instance->special_pass = status == ENGINE_OK ? 0 : special;
  if (status != ENGINE_OK) return status;
  const int32_t a = shared_characters(*confirmation.best, *t2.best);
  const int32_t b = shared_characters(*confirmation.best, *tw.best);
  const int32_t half = confirmation.best->length() / 2;
  if (a - b >= half || (b < a && b >= half)) *winner = 2;
  return ENGINE_OK;
}

}  // namespace

void FIRST_PASS_PARTS::release_lists() {
  if (!lists) return;
  lists->internal_deep_clear(&delete_blob_choice_list_element);
  delete lists;
  lists = nullptr;
}

int32_t english_winner_check(const sdk_instance* instance, const CHAR_CODE_SET* set, const WERD* word,
                             const PRECEDING_WORDS& preceding, HYPOTHESIS_TRIES* tries, int32_t w) {
  int32_t z = nine_for_g(set, tries, w);
  if (z == w) z = nines_for_gs(set, tries, w, z);
  if (length_of(tries->tries[z]) == 0 || z != w) return z;
  HYPOTHESIS_TRY& tw = tries->tries[w];
  const int32_t len = length_of(tw);
  if (values_unchanged(tries)) {
    // d: the try of lowest rating.
    int32_t lr = 0;
    for (int32_t k = 1; k < tries->count; ++k)
      if (tries->tries[k].best && tries->tries[k].best->rating < tries->tries[lr].best->rating) lr = k;
    const HYPOTHESIS_TRY& tl = tries->tries[lr];
    if (lr != w && tw.best->rating > tl.best->rating) {
      const READING_COUNTS cw = count_reading(set, tw), cl = count_reading(set, tl);
      if (cl.alnum >= cw.alnum && cw.tall_others >= cl.tall_others && cw.rating_sum > 2 * cl.rating_sum &&
          cl.least_certainty > cw.least_certainty)
        return lr;
      BOX16 box = word->bounding_box();
      const float reference_x = box.null_box() ? 0.0f : (box.left + box.right) / 2.0f;
      const NEIGHBOURS nb = gather_neighbours(preceding, reference_x);
      if (!confirmed_by(nb, &word->line_fits[w], reference_x) && confirmed_by(nb, &word->line_fits[lr], reference_x) &&
          tl.best->rating < 0.65f * tw.best->rating)
        return lr;
    }
    // e: the same reading, better placed.
    for (int32_t k = 0; k < tries->count; ++k) {
      if (k == w) continue;
      const HYPOTHESIS_TRY& t = tries->tries[k];
      if (length_of(t) != len || len == 0) continue;
      if (memcmp(t.best->unichar_ids, tw.best->unichar_ids, sizeof(int32_t) * static_cast<size_t>(len)) != 0)
        continue;
      if (!(t.best->rating < 1.5f * tw.best->rating) ||
          !(t.best->certainty > -9 || t.best->certainty > tw.best->certainty))
        continue;
      float bo = 0, bw = 0, xo = 0, xw = 0;
      for (int32_t i = 0; i < len && i < kTryPositions; ++i) {
        if (!is_alnum(set, tw.best->unichar_ids[i])) continue;
        bo += t.positions[i].baseline_percent;
        bw += tw.positions[i].baseline_percent;
        xo += t.positions[i].x_height_percent;
        xw += tw.positions[i].x_height_percent;
      }
      if ((xo < xw && bo <= bw) || (xo == xw && bo < bw)) return k;
      break;
    }
    // f: case letters read in lower case.
    int32_t letters = 0, others = 0;
    bool low_i = false;
    bool all_case = true;
    for (int32_t i = 0; i < len; ++i) {
      const int32_t c = tw.best->unichar_ids[i];
      if (is_alnum(set, c)) {
        ++letters;
        if (!is_case_letter(set, c)) all_case = false;
        if (is(set, c, "i") && tw.best->value_c && tw.best->value_c[i] < 203) low_i = true;
      } else {
        ++others;
      }
    }
    if (all_case && letters >= 2 && others <= 1 && low_i) {
      for (int32_t k = 0; k < tries->count; ++k) {
        if (k == w) continue;
        const HYPOTHESIS_TRY& t = tries->tries[k];
        if (t.position_matches < tw.position_matches || length_of(t) < len) continue;
        bool upper = true;
        for (int32_t i = 0; i < len && upper; ++i) {
          const int32_t c = tw.best->unichar_ids[i];
          if (is_alnum(set, c)) upper = upper_of(set, c, t.best->unichar_ids[i]);
        }
        if (upper) return k;
      }
    }
  }
  join_fi(set, tw.best);
  return w;
}

int read_final_under(Recognizer* r, sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit,
                     const HYPOTHESIS_INPUTS& in, WERD_RES* result, FIRST_PASS_PARTS* parts) {
  const uint8_t chop = instance->chop_enabled;
  instance->chop_enabled = 0;
  parts->release_lists();
  parts->lists = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
  if (!parts->lists) {
    instance->chop_enabled = chop;
    return ENGINE_NO_MEMORY;
  }
  word->current_line_fit = fit;
  WERD* copy = nullptr;
  int status = make_normalised_copy(instance, word, fit, in.row, in.block, &result->denorm, &copy);
  if (status == ENGINE_OK) {
    copy->flags |= W_DO_NOT_CHOP;
    ROW_SCALE_NOTE context;
    context.size_class = in.row ? count_row_blobs(in.row) : 0;
    delete result->second_choice;
    result->second_choice = nullptr;
    delete result->outword;
    result->outword = nullptr;
    delete result->best_choice;
    result->best_choice = nullptr;
    SEGMENTATION_OUTS outs{&result->second_choice, parts->lists, &result->outword, &result->best_choice,
                           nullptr, nullptr, nullptr};
    status = segmentation_pass1(r, instance, copy, &context, &result->denorm, blob_classify_callback, nullptr, outs);
  }
  instance->chop_enabled = chop;
  if (status == ENGINE_OK) {
    parts->second_pass_chopping = false;
    rotate_choices_to_best(*result->best_choice, parts->lists, nullptr);
  }
  delete copy;
  return status;
}

int confirm_and_install_hypothesis(Recognizer* r, sdk_instance* instance, WERD* word, const HYPOTHESIS_INPUTS& in,
                                   const PRECEDING_WORDS& preceding, HYPOTHESIS_TRIES* tries,
                                   HYPOTHESIS_CHOICE choice, WERD_RES* result, FIRST_PASS_PARTS* parts) {
  if (!r || !instance || !word || !tries || !result || !parts) return VK_ERR_INVALID_PARAMETER;
  if (choice.winner < 0 || choice.winner >= tries->count || !tries->tries[choice.winner].best)
    return VK_ERR_INVALID_PARAMETER;
  int32_t w = choice.winner;
  const bool take_over = choice.take_over;
  int status = ENGINE_OK;
  // The confirmation sees the values the readings came with; the English
  // check the ones the choice left.
  exchange_values(tries);
  if (instance->recognition_image_type == 1 && w != 2 && take_over && tries->count > 2)
    status = confirm_with_try_two(r, instance, word, in, tries, result, &w);
  exchange_values(tries);
  if (status != ENGINE_OK) return status;
  if (instance->language_code == 2 && !tries->long_word && take_over)
    w = english_winner_check(instance, &r->dict.char_set(), word, preceding, tries, w);
  restore_values(tries);
  if (take_over) {
    HYPOTHESIS_TRY& t = tries->tries[w];
    hand_over_try(&t, result, parts);
    status = (result->denorm = t.transform);
    word->current_line_fit = &word->line_fits[w];
    for (HYPOTHESIS_TRY& other : tries->tries) other.release();
  } else {
    for (HYPOTHESIS_TRY& other : tries->tries) other.release();
    status = read_final_under(r, instance, word, &word->line_fits[w], in, result, parts);
  }
  parts->doubtful = tries->doubtful;
  return status;
}

void hand_over_try(HYPOTHESIS_TRY* t, WERD_RES* result, FIRST_PASS_PARTS* parts) {
  delete result->best_choice;
  result->best_choice = t->best;
  t->best = nullptr;
  delete result->second_choice;
  result->second_choice = t->classifier_choice;
  t->classifier_choice = nullptr;
  delete result->outword;
  result->outword = t->outword;
  t->outword = nullptr;
  parts->release_lists();
  parts->lists = t->lists;
  t->lists = nullptr;
}
