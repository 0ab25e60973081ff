/*
 * Reads one word under its line fits in turn and keeps the readings side by side for a later
 * choice. run_hypothesis_tries drives it: each round normalises a copy of the word, reads it,
 * measures the characters against the fit and moves the chosen characters to the front of their
 * lists, until a reading is good enough or the fits run out. For English the fourth fit may be
 * rewritten in place, from the text rows before its try and from the measured characters after it.
 * The measurements are English only, and both the early stop and the refit draw on them.
 */
#include "ccmain/row_hypotheses.h"
#include "dict/choice_vector.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/control_lists.h"
#include "ccmain/control_utilities.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/segmentation_passes.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "dict/choice_access.h"
#include "wordrec/word_match.h"
#include "vkstatus.h"

namespace {


bool is_text(const CHAR_CODE_SET* set, int32_t id, const char* text) {
  const char* t = set ? set->id_to_unichar(id) : nullptr;
  return t && strcmp(t, text) == 0;
}

const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}

// Letters whose case shows only in size.
bool same_shape_in_both_cases(const CHAR_CODE_SET* set, int32_t id) {
  const char* t = set ? set->id_to_unichar(id) : nullptr;
  return t && t[0] && !t[1] && strchr("sSoOcCuUvVwWxXzZ", t[0]) != nullptr;
}

int32_t blob_count_of(const WERD* word) { return word->blobs.length(); }

}  // namespace

// The blobs form a ring, so coming back to the first one means the index lies past the end. An
// index of 0 or less gives the first blob.
const POLY_BLOB* outword_blob(const WERD* outword, int32_t index) {
  if (!outword || outword->blobs.is_empty()) return nullptr;
  const SLINK* p = outword->blobs.first();
  for (int32_t i = 0; i < index; ++i) {
    p = p->next;
    if (p == outword->blobs.first()) return nullptr;
  }
  return static_cast<const POLY_BLOB*>(p);
}

void HYPOTHESIS_TRY::release() {
  delete best;
  best = nullptr;
  delete classifier_choice;
  classifier_choice = nullptr;
  delete outword;
  outword = nullptr;
  if (lists) {
    lists->internal_deep_clear(&delete_blob_choice_list_element);
    delete lists;
    lists = nullptr;
  }
  made = false;
}

void HYPOTHESIS_TRY::reset() {
  release();
  certainty = rating = 0;
  permuter = 0;
  position_matches = digits_and_marks = case_distinct = no_detail = 0;
  mean_height = 0;
  narrow_digit_count = narrow_digit_narrow = 0;
  for (TRY_POSITION& p : positions) p = TRY_POSITION();
  position_mismatch = false;
  saved_certainty = saved_rating = saved_certainty_sum = 0;
}

// Works back from each character's image box to the x-height and baseline it implies, and compares
// these with the hypothesis. The counters are added to, not set, so the try must come fresh from
// reset(). Without a best choice the try stays as it was.
void measure_hypothesis_try(const sdk_instance* instance, const CHAR_CODE_SET* set, const WERD* word,
                            const WORD_LINE_FIT* hypothesis, bool* long_word, HYPOTHESIS_TRY* t) {
  const WORD_CHOICE* best = t->best;
  if (!best) return;
  // The flag is set but not cleared here, so once one try reads 100 characters or more, the word's
  // later tries go unmeasured too. The limit also keeps every index below kTryPositions.
  if (best->length() > kTryPositions - 1) *long_word = true;
  t->position_mismatch = false;
  if (*long_word || instance->language_code != 2 || !best->value_b || !best->value_c) return;
  const int32_t length = best->length();
  const bool detailed = length >= 2 && length <= 23;
  float height_sum = 0;
  for (int32_t i = 0; i < length; ++i) {
    const int32_t c = best->unichar_ids[i];
    const CHAR_EXTENT* extent =
        c >= 0 && c < kCharExtentCount ? &instance->char_extents.entries[c] : nullptr;
    const float eb = extent ? extent->bottom : 0, et = extent ? extent->top : 0, eh = et - eb;
    const int32_t bottom = best->value_b[i], top = best->value_c[i];
    // The third test catches a wrong height that the first two let through. If the top is off by
    // 20 and the bottom by -20, each is within 31, but they differ by 40, so the character does
    // not match.
    const bool matches = eh > 0 && abs(static_cast<int32_t>(et) - top) <= 31 &&
                         abs(static_cast<int32_t>(eb) - bottom) <= 31 &&
                         abs((static_cast<int32_t>(et) - top) - (static_cast<int32_t>(eb) - bottom)) <= 31;
    if (!detailed) {
      if (matches) ++t->position_matches;
      continue;
    }
    TRY_POSITION& p = t->positions[i];
    uint8_t found = 0;
    const POLY_BLOB* blob = outword_blob(t->outword, i);
    BOX16 box = blob ? find_blob_at_box(blob, word, &t->transform, &found) : BOX16();
    p.box = box;
    const float h = box.null_box() ? 0.0f : static_cast<float>(box.top - box.bottom);
    const float w = box.null_box() ? 0.0f : static_cast<float>(box.right - box.left);
    const CHAR_CODE_SLOT* slot = slot_of(set, c);
    const bool mark = c == instance->char_ids.full_stop || c == instance->char_ids.hyphen ||
                      c == instance->char_ids.comma;
    if ((slot && slot->is_digit) || mark) ++t->digits_and_marks;
    if (c == kNarrowDigitId) {
      ++t->narrow_digit_count;
      if (h > 0 && w / h < 0.8f) ++t->narrow_digit_narrow;
    }
    height_sum += h;
    if (eh <= 0) continue;
    if (slot && (slot->is_alpha || slot->is_digit) && !same_shape_in_both_cases(set, c)) ++t->case_distinct;
    // In normalised units the x-height is 128 and the baseline lies at 64. A character with bottom
    // 32 and top 192 (eh = 160) that is 40 pixels high implies an x-height of 128 * 40 / 160 = 32
    // and a baseline (64 - 32) * 40 / 160 = 8 pixels above its box bottom.
    const float xh = 128.0f * h / eh;
    const float bl = box.bottom + (64.0f - eb) * h / eh;
    const float y = hypothesis_baseline_at(hypothesis, (box.left + box.right) / 2.0f);
    p.implied_x_height = xh;
    p.implied_baseline = bl;
    p.baseline_deviation = fabsf(bl - y);
    p.x_height_deviation = fabsf(hypothesis->x_height - xh);
    p.baseline_percent = xh != 0 ? p.baseline_deviation / xh * 100.0f : 0.0f;
    p.x_height_percent = xh != 0 ? p.x_height_deviation / xh * 100.0f : 0.0f;
    if (found) {
      if (p.baseline_percent < 5) p.baseline_percent = 0;
      if (p.x_height_percent < 5) p.x_height_percent = 0;
    }
    if (is_text(set, c, ".") || is_text(set, c, "-")) p.x_height_percent = 0;
    p.measured = 1.0f;
    if (eh == 128) {
      p.reliable_x_height = xh;
      p.reliable_baseline = bl;
      p.reliable_x_height_percent = p.x_height_percent;
      p.reliable_baseline_percent = p.baseline_percent;
    } else if (eh == 192) {
      // Tall characters are scaled here as if 160 units high, not 192, hence 0.8 = 128 / 160. With
      // h = 30 the implied x-height is 20 but the reliable one 24; refit_hypothesis weighs the two
      // against each other.
      p.reliable_x_height = 0.8f * h;
      p.reliable_baseline = box.bottom + (64.0f - eb) * h / 160.0f;
      const float rx = p.reliable_x_height;
      p.reliable_x_height_percent = rx != 0 ? fabsf(hypothesis->x_height - rx) / rx * 100.0f : 0.0f;
      p.reliable_baseline_percent = rx != 0 ? fabsf(p.reliable_baseline - y) / rx * 100.0f : 0.0f;
    }
    if (matches) ++t->position_matches;
  }
  if (detailed) {
    t->mean_height = length ? height_sum / length : 0.0f;
  } else {
    t->no_detail = 1;
  }
  const int32_t m = length - t->position_matches;
  // The division is an integer one: of 3 characters one miss is enough (3 / 2 = 1), from 4 up it
  // takes two. A single character gives 1 / 2 = 0 and so carries the flag even when it matches.
  t->position_mismatch = m >= 2 || m >= length / 2;
}

// With ids a, b, c in a list and c chosen, the ids become c, a, b while the ratings keep their
// places. The try records the values of the element where c was found, not those of the first
// element.
void rotate_choices_to_best(const WORD_CHOICE& best, BLOB_CHOICE_LIST_CLIST* lists, HYPOTHESIS_TRY* t) {
  if (!lists) return;
  PTR_ITERATOR it(lists);
  for (int32_t i = 0; i < best.length() && i < lists->length(); ++i, it.forward()) {
    const int32_t c = best.unichar_ids[i];
    BLOB_CHOICE_LIST* list = static_cast<BLOB_CHOICE_LIST*>(it.data());
    if (c <= 0 || !list || list->is_empty()) continue;
    BLOB_CHOICE* found = nullptr;
    const SLINK* first = list->first();
    const SLINK* p = first;
    do {
      const BLOB_CHOICE* choice = static_cast<const BLOB_CHOICE*>(p);
      if (choice->unichar_id == c) {
        found = const_cast<BLOB_CHOICE*>(choice);
        break;
      }
      p = p->next;
    } while (p != first);
    if (!found) continue;
    if (t && i < kTryPositions) {
      t->positions[i].certainty = found->certainty;
      t->positions[i].rating = found->rating;
    }
    // Ids before the found one move one place down; c goes first.
    int32_t carried = c;
    for (SLINK* q = list->first();; q = q->next) {
      BLOB_CHOICE* choice = static_cast<BLOB_CHOICE*>(q);
      int32_t id = choice->unichar_id;
      choice->unichar_id = carried;
      carried = id;
      if (choice == found) break;
    }
  }
}

bool hypothesis_try_is_final(const sdk_instance* instance, const HYPOTHESIS_TRY& t, int32_t index, bool long_word,
                             bool uniform_heights) {
  if (!instance->word_pass.early_stop || !t.best) return false;
  if (index <= 1 && uniform_heights) return false;
  if (instance->recognition_image_type == 1) return false;
  const int32_t n = t.best->length();
  const float k = t.certainty, r = t.rating;
  bool good = k > -1 || r < 3;
  // The certainty k is at most -1 here, so the divisor is positive. With k = -2, n = 5 and r = 24
  // the quotient is 24 / 10 = 2.4, and the reading passes if its permuter is 5 to 9.
  if (!good && k > -3.5f && t.permuter >= 5 && t.permuter <= 9 && n > 1) good = r / (-k * n) < 3;
  if (!good) return false;
  // case_distinct is counted only for English readings of 2 to 23 characters. Other readings of
  // two or more characters therefore do not stop the series here, unless the word is long.
  if (!(long_word || (!t.position_mismatch && t.case_distinct >= n / 2))) return false;
  return count_listed_chars(t.best) != n || index >= 2;
}

namespace {

// Reads the word under one hypothesis into the try.
int read_under(Recognizer* r, sdk_instance* instance, WERD* word, const WORD_LINE_FIT* fit,
               const HYPOTHESIS_INPUTS& in, NORM_TRANSFORM* transform, HYPOTHESIS_TRY* t) {
  // The lists belong to the try from here on. A failure further down returns with them still set,
  // and run_hypothesis_tries frees them through release().
  t->lists = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
  if (!t->lists) return ENGINE_NO_MEMORY;
  WERD* copy = nullptr;
  int status = make_normalised_copy(instance, word, fit, in.row, in.block, transform, &copy);
  if (status != ENGINE_OK) return status;
  // The next normalisation rewrites the shared transform, while measuring needs the one this
  // reading was made with, so the try keeps its own copy.
  status = (t->transform = *transform);
  if (status == ENGINE_OK) {
    ROW_SCALE_NOTE context;
    context.size_class = in.row ? count_row_blobs(in.row) : 0;
    float certainty = 0, rating = 0;
    uint8_t permuter = 0;
    SEGMENTATION_OUTS outs{&t->classifier_choice, t->lists, &t->outword, &t->best, &certainty, &rating, &permuter};
    status = segmentation_pass1(r, instance, copy, &context, transform, blob_classify_callback, nullptr, outs);
    t->certainty = certainty;
    t->rating = rating;
    t->permuter = permuter;
  }
  delete copy;
  if (status == ENGINE_OK) t->made = true;
  return status;
}

float centre_x(const WERD* word) {
  BOX16 box = word->bounding_box();
  return box.null_box() ? 0.0f : (box.left + box.right) / 2.0f;
}

bool near(const WORD_LINE_FIT* a, float a_x_height, const QUAD_SPLINE& b_spline, float b_x_height, float x,
          float limit) {
  if (fabsf(a_x_height - b_x_height) > limit) return false;
  const float ya = hypothesis_baseline_at(a, x);
  const float yb = b_spline.segment_count() > 0 ? static_cast<float>(b_spline.y(x)) : 0.0f;
  return fabsf(ya - yb) <= limit;
}

int set_flat(QUAD_SPLINE* spline, double y) {
  const int32_t xs[2] = {-32767, 32767};
  const double coefficients[3] = {0, 0, y};
  return spline->build(1, xs, coefficients);
}

// Moves a copy of the spline vertically.
int moved_copy(QUAD_SPLINE* target, const QUAD_SPLINE& source, double dy) {
  int status = (*target = source);
  if (status == ENGINE_OK) target->raise(dy);
  return status;
}

// Hypothesis 3 in place of a repeat of hypothesis 0: the row's own line,
// or one derived from the neighbouring rows when the word is alone in its
// row.
int replace_repeated_hypothesis(WERD* word, const HYPOTHESIS_INPUTS& in) {
  const TEXT_ROW* row = in.row;
  if (!row) return ENGINE_OK;
  WORD_LINE_FIT* h = word->line_fits;
  const float x = centre_x(word);
  // Both the x-heights and the baselines at the word's centre must lie within half a pixel;
  // otherwise hypothesis 3 already differs from hypothesis 0 and is kept.
  if (!near(&h[3], h[3].x_height, h[0].spline, h[0].x_height, x, 0.5f)) return ENGINE_OK;
  const int32_t words = row->words.length();
  if (words > 1) {
    // The row's own line is worth a try only if it is new: when one of the first three hypotheses
    // lies within 2 pixels of it, a reading under it would add little.
    for (int i = 0; i < 3; ++i)
      if (near(&h[i], h[i].x_height, row->baseline, row->x_height, x, 2.0f)) return ENGINE_OK;
  }
  const TEXT_BLOCK* block = in.block;
  if (words == 1 && block && block->rows.length() > 2) {
    const int32_t count = block->rows.length();
    const TEXT_ROW** rows = static_cast<const TEXT_ROW**>(malloc(sizeof(TEXT_ROW*) * static_cast<size_t>(count)));
    if (!rows) return ENGINE_NO_MEMORY;
    int32_t n = 0, at = -1;
    for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* r) {
      if (r == row) at = n;
      rows[n++] = r;
    });
    const float left = word->bounding_box().left;
    double sum = 0, first_d = 0, least = 0, most = 0;
    int32_t counted = 0;
    bool have_d = false, have_first = false;
    for (int32_t i = 0; i < n; ++i) {
      if (i == at || rows[i]->words.length() <= 1) continue;
      sum += rows[i]->x_height;
      ++counted;
      if (i > 0 && rows[i - 1]->words.length() > 1) {
        double d = rows[i - 1]->baseline.y(left) - rows[i]->baseline.y(left);
        if (!have_d || d < least) least = d;
        if (!have_d || d > most) most = d;
        have_d = true;
        if (!have_first && fabs(d) > 0.01) {
          first_d = d;
          have_first = true;
        }
      }
    }
    const double a = count > 1 ? sum / (count - 1) : 0.0;
    int status = ENGINE_OK;
    // The neighbours are trusted only if the row spacing is regular: its spread must stay below a
    // quarter of a. With a = 20, spacings from 48 to 52 pass and from 45 to 51 do not. Otherwise
    // hypothesis 3 stays unchanged.
    if (counted >= 1 && at >= 0 && first_d > 0 && 0.25 * a > most - least) {
      const struct {
        int32_t offset;
        double shift;
      } choices[4] = {{-1, -first_d}, {1, first_d}, {-2, -2 * first_d}, {2, 2 * first_d}};
      // The first neighbour that exists is used: the row above, or the row below for the block's
      // top row. With a spacing of 50 and the row above at 1000, the word's line is placed at 1000
      // - 50 = 950.
      for (const auto& c : choices) {
        int32_t i = at + c.offset;
        if (i < 0 || i >= n) continue;
        status = moved_copy(&h[3].spline, rows[i]->baseline, c.shift);
        if (status == ENGINE_OK) h[3].x_height = static_cast<float>(a);
        break;
      }
    }
    free(rows);
    return status;
  }
  int status = (h[3].spline = row->baseline);
  if (status == ENGINE_OK) h[3].x_height = row->x_height;
  return status;
}

// Whether a try's reading sits on its hypothesis (step 9's test).
bool try_fits(const HYPOTHESIS_TRY& t) {
  const int32_t n = t.best ? t.best->length() : 0;
  if (n == 0) return true;
  if (t.position_matches < n / 2) return false;
  for (int32_t i = 0; i < n && i < kTryPositions; ++i) {
    const TRY_POSITION& p = t.positions[i];
    if (p.measured != 0 && (p.baseline_percent > 5 || p.x_height_percent > 3)) return false;
  }
  return true;
}

// Growing array that owns its memory, so it must not be copied: both copies would free the same
// block. When add() fails, the old values stay valid and are still freed by the destructor.
struct FLOATS {
  float* values = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  ~FLOATS() { free(values); }
  bool add(float v) {
    if (count == capacity) {
      int32_t grown = capacity ? capacity * 2 : 64;
      float* more = static_cast<float*>(realloc(values, sizeof(float) * static_cast<size_t>(grown)));
      if (!more) return false;
      values = more;
      capacity = grown;
    }
    values[count++] = v;
    return true;
  }
};

// Blob heights of the source word against a value v and the other value
// factor x v: (nearer v, sum of distances to v, others).
void height_split(const WERD* word, float v, float factor, int32_t* near_count, float* near_sum,
                  int32_t* others) {
  *near_count = *others = 0;
  *near_sum = 0;
  for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) {
    BOX16 box = b->bounding_box();
    float h = box.null_box() ? 0.0f : static_cast<float>(box.top - box.bottom);
    // Small marks and null boxes drop out here. With v = 20 and factor 1.5, a blob 22 high is
    // nearer 20, one 28 high is nearer 30, and one exactly halfway at 25 goes to the others.
    if (h <= 0.8f * v) return;
    if (fabsf(h - v) < fabsf(h - factor * v)) {
      ++*near_count;
      *near_sum += fabsf(h - v);
    } else {
      ++*others;
    }
  });
}

// The baseline refit of hypothesis 3 from the characters of all tries:
// 1 (refit or not; *refitted tells), or 2.
int refit_hypothesis(const CHAR_CODE_SET* set, WERD* word, HYPOTHESIS_TRIES* tries, bool* refitted) {
  *refitted = false;
  int32_t longest = 0;
  bool fitted = false;
  for (int32_t k = 0; k < 3 && k < tries->count; ++k) {
    const HYPOTHESIS_TRY& t = tries->tries[k];
    // A reading measured without detail has mean height 0, so it ends the refit here just as a
    // reading of very small characters does.
    if (t.mean_height < 15) {
      tries->refit_done = true;
      return ENGINE_OK;
    }
    if (t.best && t.best->length() > longest) longest = t.best->length();
    if (try_fits(t)) {
      fitted = true;
      break;
    }
  }
  // Set whatever the outcome, so the refit is attempted once per word. Readings of 6 or more
  // characters keep the fit they have.
  tries->refit_done = true;
  if (fitted || longest >= 6) return ENGINE_OK;

  FLOATS heights, reliable;
  for (int32_t k = 0; k < tries->count; ++k) {
    const HYPOTHESIS_TRY& t = tries->tries[k];
    const int32_t n = t.best ? t.best->length() : 0;
    for (int32_t i = 0; i < n && i < kTryPositions; ++i) {
      const TRY_POSITION& p = t.positions[i];
      if (p.measured == 0) continue;
      const int32_t c = t.best->unichar_ids[i];
      if (is_text(set, c, "%") || is_text(set, c, "(") || is_text(set, c, ")")) continue;
      if (!heights.add(p.implied_x_height)) return ENGINE_NO_MEMORY;
    }
  }
  float x = dominant_value(heights.values, heights.count, 0.5f);
  if (!(x > 1)) return ENGINE_OK;
  for (int32_t k = 0; k < tries->count; ++k) {
    const HYPOTHESIS_TRY& t = tries->tries[k];
    const int32_t n = t.best ? t.best->length() : 0;
    for (int32_t i = 0; i < n && i < kTryPositions; ++i) {
      const TRY_POSITION& p = t.positions[i];
      if (p.measured != 0 && p.reliable_x_height > 0 && !reliable.add(p.reliable_x_height)) return ENGINE_NO_MEMORY;
    }
  }
  const float y = dominant_value(reliable.values, reliable.count, 0.5f);
  if (y > 0) {
    int32_t c1, c2, m1, m2;
    float s1, t1;
    height_split(word, x, 1.5f, &c1, &s1, &c2);
    height_split(word, y, 1.25f, &m1, &t1, &m2);
    // y replaces x when both explain the same blobs. Take x = 20 and y = 24: tall blobs are
    // expected at 1.5 * 20 = 1.25 * 24 = 30 either way, and 1.2 * 20 = 24. With four low blobs 24
    // high, s1 = 16 and t1 = 0, so 4 * 4 - 16 = 0 stays below 0.5 * 4, and y is taken.
    if (m1 > 0 && c1 == m1 && c2 == m2 && fabsf(1.2f * x - y) < 0.5f &&
        0.5f * m1 > fabsf((y - x) * m1 - (s1 - t1)))
      x = y;
  }

  // The baseline: per position where every position of try 0 agrees, else
  // one flat line.
  const HYPOTHESIS_TRY& t0 = tries->tries[0];
  const int32_t n0 = t0.best ? t0.best->length() : 0;
  FLOATS per_position;
  float previous = 0;
  bool all = n0 > 0;
  for (int32_t p = 0; p < n0 && p < kTryPositions && all; ++p) {
    FLOATS at;
    for (int32_t k = 0; k < tries->count; ++k) {
      const HYPOTHESIS_TRY& t = tries->tries[k];
      if (!t.best || p >= t.best->length()) continue;
      const TRY_POSITION& q = t.positions[p];
      if (q.measured != 0 && q.baseline_percent < 20 && q.x_height_percent < 20 && !at.add(q.implied_baseline))
        return ENGINE_NO_MEMORY;
    }
    const float b = dominant_value(at.values, at.count, 0.0f);
    // One position without a usable baseline, or a step of more than 4 pixels from the position
    // before, gives up the per-position line for the flat one.
    if (b == 0 || (p > 0 && fabsf(b - previous) > 4)) {
      all = false;
      break;
    }
    if (!per_position.add(b)) return ENGINE_NO_MEMORY;
    previous = b;
  }
  WORD_LINE_FIT& h3 = word->line_fits[3];
  float offset = 0;
  QUAD_SPLINE spline;
  int status = ENGINE_OK;
  if (all && per_position.count == n0) {
    int32_t* xs = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n0 + 1)));
    double* coefficients = static_cast<double*>(calloc(static_cast<size_t>(n0) * 3, sizeof(double)));
    if (!xs || !coefficients) {
      free(xs);
      free(coefficients);
      return ENGINE_NO_MEMORY;
    }
    for (int32_t p = 0; p < n0; ++p) {
      // Each character gets one level segment starting at its left edge. The starts must not run
      // backwards, so a null box or an edge further left takes the previous start.
      xs[p] = t0.positions[p].box.null_box() ? (p ? xs[p - 1] : 0) : t0.positions[p].box.left;
      if (p > 0 && xs[p] < xs[p - 1]) xs[p] = xs[p - 1];
      coefficients[3 * p + 2] = per_position.values[p];
    }
    xs[n0] = 32767;
    status = spline.build(n0, xs, coefficients);
    free(xs);
    free(coefficients);
    if (status != ENGINE_OK) return status;
  } else {
    FLOATS good, any;
    for (int32_t k = 0; k < tries->count; ++k) {
      const HYPOTHESIS_TRY& t = tries->tries[k];
      const int32_t n = t.best ? t.best->length() : 0;
      for (int32_t i = 0; i < n && i < kTryPositions; ++i) {
        const TRY_POSITION& q = t.positions[i];
        if (q.measured == 0) continue;
        if (!any.add(q.implied_baseline)) return ENGINE_NO_MEMORY;
        if (q.baseline_percent < 20 && q.x_height_percent < 20 && !good.add(q.implied_baseline))
          return ENGINE_NO_MEMORY;
      }
    }
    // Three or more baselines from well-fitting characters decide and are raised by one pixel;
    // with fewer, all measured characters vote. A result of 1 or less leaves the hypothesis
    // untouched.
    offset = good.count > 2 ? dominant_value(good.values, good.count, 0.0f) + 1.0f
                            : dominant_value(any.values, any.count, 0.8f);
    if (!(offset > 1.0f)) return ENGINE_OK;
    status = set_flat(&spline, offset);
    if (status != ENGINE_OK) return status;
  }
  status = (h3.spline = spline);
  if (status != ENGINE_OK) return status;
  h3.x_height = x;
  h3.ascender_rise = 0.5f * x;
  h3.descender_drop = -0.5f * x;
  const float slope = h3.extent[0];
  // After a per-position fit offset is still 0, so the intercept and the line offset are 0 and the
  // spline alone carries the baseline. After a flat fit all of them agree on offset.
  h3.set_extent(slope, offset, 0.0f);
  h3.line_intercept = offset;
  h3.line_error = 0;
  h3.fit_weight = static_cast<float>(blob_count_of(word));
  h3.line_offset = offset / sqrtf(slope * slope + 1.0f);
  *refitted = true;
  return ENGINE_OK;
}

}  // namespace

int run_hypothesis_tries(Recognizer* r, sdk_instance* instance, WERD* word, const HYPOTHESIS_INPUTS& in,
                         NORM_TRANSFORM* transform, HYPOTHESIS_TRIES* tries) {
  if (!r || !instance || !word || !transform || !tries) return VK_ERR_INVALID_PARAMETER;
  for (HYPOTHESIS_TRY& t : tries->tries) t.reset();
  tries->count = 0;
  tries->long_word = tries->refit_done = tries->doubtful = false;
  const CHAR_CODE_SET* set = &r->dict.char_set();
  const bool english = instance->language_code == 2;
  int status = ENGINE_OK;
  for (int32_t k = 0; k < kHypothesisTries && status == ENGINE_OK; ++k) {
    HYPOTHESIS_TRY& t = tries->tries[k];
    status = read_under(r, instance, word, &word->line_fits[k], in, transform, &t);
    if (status != ENGINE_OK) break;
    tries->count = k + 1;
    if (t.permuter == 0 || t.certainty < -100) tries->doubtful = true;
    measure_hypothesis_try(instance, set, word, &word->line_fits[k], &tries->long_word, &t);
    // The refit needs the measurements of all four tries, this one included, so it runs before the
    // try is reset and read again under the new fit.
    if (k == 3 && english && !tries->refit_done && !tries->long_word) {
      bool refitted = false;
      status = refit_hypothesis(set, word, tries, &refitted);
      if (status != ENGINE_OK) break;
      if (refitted) {
        t.reset();
        status = read_under(r, instance, word, &word->line_fits[3], in, transform, &t);
        if (status != ENGINE_OK) break;
        if (t.permuter == 0 || t.certainty < -100) tries->doubtful = true;
        measure_hypothesis_try(instance, set, word, &word->line_fits[3], &tries->long_word, &t);
      }
    }
    rotate_choices_to_best(*t.best, t.lists, tries->long_word ? nullptr : &t);
    if (hypothesis_try_is_final(instance, t, k, tries->long_word, in.uniform_heights)) break;
    // This must happen before the fourth try, which reads line_fits[3] in the next round. A
    // failure ends the loop through its condition.
    if (k == 2 && english) status = replace_repeated_hypothesis(word, in);
  }
  if (status != ENGINE_OK) {
    // All tries are released, not just the counted ones, because the failing try may hold lists
    // although count does not include it yet.
    for (HYPOTHESIS_TRY& t : tries->tries) t.release();
    tries->count = 0;
    return status;
  }
  for (int32_t k = 0; k < tries->count; ++k) {
    HYPOTHESIS_TRY& t = tries->tries[k];
    // choose_row_hypothesis changes certainty, rating and sum in the choice itself, so the values
    // as read are kept here.
    t.saved_certainty = t.best->certainty;
    t.saved_rating = t.best->rating;
    t.saved_certainty_sum = t.best->certainty_sum;
  }
  return ENGINE_OK;
}

float hypothesis_baseline_at(const WORD_LINE_FIT* fit, float x) {
  return fit && fit->spline.segment_count() > 0 ? static_cast<float>(fit->spline.y(x)) : 0.0f;
}
