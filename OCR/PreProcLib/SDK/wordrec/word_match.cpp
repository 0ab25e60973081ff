/*
 * Turns one segmented word into a best and a raw reading plus the choice lists behind them, and
 * holds the recogniser's setup, pass switching and release. match_word resets the per-word state
 * and picks a driver by script. The driver classifies the blobs, lets the dictionary permute the
 * lists into a reading, and tries chopping and, for alphabetic words, a segmentation search when
 * that reading is not acceptable. It then rebuilds the word from the final state. The stages share
 * one OPENING, which owns the seams and choice lists until the rebuild takes the lists over. Setup
 * has to save the seam and search limits before the first pass replaces them, because the second
 * pass puts the saved values back.
 */
#include "wordrec/word_match.h"

#include <float.h>
#include <math.h>
#include <string.h>

#include <new>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "dict/choice_access.h"
#include "dict/choice_vector.h"
#include "vkstatus.h"
#include "wordrec/bestfirst.h"
#include "wordrec/chopper.h"
#include "wordrec/matchtab.h"
#include "wordrec/wide_merge.h"

namespace {

// Leaves the choice as bad as it can be, with the highest rating and the lowest certainty, so a
// real reading compares as better.
void reset_choice(WORD_CHOICE* w) {
  w->length_ = 0;
  w->rating = FLT_MAX;
  w->certainty_sum = 0.0f;
  w->certainty = -FLT_MAX;
  w->mark = 0;
  w->text.assign_text("");
  w->unichar_lengths.assign_text("");
}

// Each out pointer may be null. The drivers call this again after every stage that can change
// best, so the caller has the latest values even if a later stage fails.
void fill_outs(const WORD_MATCH_OUTS& outs, const WORD_CHOICE& best) {
  if (outs.certainty) *outs.certainty = best.certainty;
  if (outs.rating) *outs.rating = best.rating;
  if (outs.permuter) *outs.permuter = best.permuter;
}

int count_word_blobs(const CHOP_WORD* word) {
  int n = 0;
  for (const CHOP_BLOB* b = word->first_blob; b; b = b->next_blob) ++n;
  return n;
}

// A target text binds while either flag is set: any other reading fails.
bool misses_target(const CHOP_WORD* word, WORD_CHOICE* best, bool target_a, bool target_b) {
  // Without a flag or a target text nothing can be missed. A null reading is compared as empty
  // text, so it misses a non-empty target.
  if (!(target_a || target_b) || !word->target_text) return false;
  const char* text = best->text.string();
  return strcmp(text ? text : "", word->target_text) != 0;
}

// Working state of one word. The destructor releases whatever is still held, which is what lets
// the drivers return early on any error; code that hands a member on must set it to null first.
struct OPENING {
  SEAM_ARRAY* seams = nullptr;
  BLOB_CHOICE_LIST_VECTOR* vector = nullptr;
  SegmentationState state{0, 0};
  bool acceptable = false;
  bool changed = false;
  int16_t ambiguity = -1;
  // Counted before wide-script pieces are joined, so it can be larger than the final size of the
  // vector.
  int32_t blobs = 0;
  ~OPENING() {
    release_seam_array(seams);
    delete_blob_choice_vector(vector);
  }
};

// Selects the extra steps of the opening: ALPHABETIC copies the word flag to the blobs and may
// estimate the row scale, WIDE_SCRIPT joins pieces, and KOREAN does neither.
enum DRIVER_KIND { ALPHABETIC, WIDE_SCRIPT, KOREAN };

// Combines the dictionary's verdict with the target check, so a reading the dictionary likes still
// fails when it differs from a binding target. On an error the flags in o keep their former
// values. ambiguity may be null when the caller doesn't want it updated.
int accept(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, WORD_CHOICE* best, bool target_a,
           bool target_b, OPENING* o, int16_t* ambiguity) {
  bool acceptable = false, changed = false;
  int status = deps.dict->AcceptableChoice(instance, o->vector, best, ambiguity, false, &changed, &acceptable);
  if (status != ENGINE_OK) return status;
  o->changed = changed;
  o->acceptable = acceptable && !misses_target(word, best, target_a, target_b);
  return ENGINE_OK;
}

// Runs the stages every driver starts with: seams, one choice list per blob, the joining of wide
// pieces, the permuted reading and the first verdict. Whatever was built before an error stays in
// o and is released by its destructor.
int open_word(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, ROW_SCALE_NOTE* note,
              WORD_CHOICE* best, WORD_CHOICE* raw, bool target_a, bool target_b, const WORD_MATCH_OUTS& outs,
              DRIVER_KIND kind, OPENING* o) {
  int status = make_word_seams(instance, word->first_blob, &o->seams);
  if (status != ENGINE_OK) return status;
  reset_choice(best);
  reset_choice(raw);
  o->vector = new (std::nothrow) BLOB_CHOICE_LIST_VECTOR;
  if (!o->vector || o->vector->reserve(4) != ENGINE_OK) return ENGINE_NO_MEMORY;
  CHOP_BLOB* previous = nullptr;
  for (CHOP_BLOB* blob = word->first_blob; blob; previous = blob, blob = blob->next_blob) {
    if (kind == ALPHABETIC) blob->word_flag = static_cast<int8_t>(word->word_flag);
    BLOB_CHOICE_LIST* list = nullptr;
    status = classify_segment_blob(deps.recognizer, instance, previous, blob, blob->next_blob, &list);
    if (status != ENGINE_OK) return status;
    // The vector owns the list only once the push has succeeded; until then the list must be freed
    // here.
    if ((status = o->vector->push_back(list)) != ENGINE_OK) {
      delete_blob_choice_list(list);
      return status;
    }
  }
  o->blobs = o->vector->size();
  if (kind == WIDE_SCRIPT) {
    // Joining can change both the blob chain and the vector, so the seams are made again
    // afterwards and later steps ask the vector for its size anew.
    status = merge_wide_script_pieces(deps.recognizer, instance, word, o->vector, o->vector->size());
    if (status != ENGINE_OK) return status;
    release_seam_array(o->seams);
    // Cleared before the remake, so a failure there cannot make the destructor release the old
    // array a second time.
    o->seams = nullptr;
    if ((status = make_word_seams(instance, word->first_blob, &o->seams)) != ENGINE_OK) return status;
  }
  float limit = 1000.0f;
  if ((status = deps.dict->permute_characters(instance, *o->vector, best, raw, &limit)) != ENGINE_OK) return status;
  if (kind == ALPHABETIC && instance->script_class == 2 && note) estimate_row_scale(instance, word, *best, note);
  // One set bit for each gap between neighbouring lists: four lists give three ones. The size is
  // read after joining, so the state fits the lists that the permuter saw.
  set_n_ones(&o->state, o->vector->size() - 1);
  fill_outs(outs, *best);
  return accept(deps, instance, word, best, target_a, target_b, o, &o->ambiguity);
}

// Makes the seams afresh from the blob chain as it is now. The pointer is null in between, so a
// failed remake leaves nothing stale in o.
int remake_seams(sdk_instance* instance, CHOP_WORD* word, OPENING* o) {
  release_seam_array(o->seams);
  o->seams = nullptr;
  return make_word_seams(instance, word->first_blob, &o->seams);
}

// The rescue of an English word marked not to be chopped: one character
// far worse than the rest and wider than them, or made of loose pieces.
bool english_rescue(const sdk_instance* instance, const CHOP_WORD* word, const WORD_CHOICE& best,
                    const BLOB_CHOICE_LIST_VECTOR& vector) {
  (void)instance;
  const int n = best.length();
  // Needs at least six characters and as many lists as characters, because below the index i
  // stands for a character, its list and its blob alike. The negated comparison also turns away a
  // certainty that is not a number.
  if (!(best.certainty < -7.5f) || n <= 5 || n != vector.size() || !(best.permuter == 2 || best.permuter == 4) ||
      !best.value_a || !best.value_b || !best.value_c)
    return false;
  // Tracks the two lowest certainties, starting from zero. For -3, -12, -4 the pair ends as lowest
  // -12 and second -4; the gap of 8 is above 6, so the second character stands out.
  float lowest = 0.0f, second = 0.0f;
  int at = -1, widest = -1, widest_width = -1;
  for (int i = 0; i < n; ++i) {
    // Characters 79 units high or less are passed over, both as the worst and as the widest.
    if (best.value_c[i] - best.value_b[i] <= 79) continue;
    if (best.value_a[i] > widest_width) widest_width = best.value_a[i], widest = i;
    const BLOB_CHOICE* c = first_choice(vector[i]);
    const float k = c ? c->certainty : 0.0f;
    if (k < lowest) {
      second = lowest;
      lowest = k;
      at = i;
    } else if (k < second) {
      second = k;
    }
  }
  if (at < 0 || !(second - lowest > 6)) return false;
  // The worst character is also the widest, which is enough. Otherwise its blob must have more
  // than two outlines, with at least one of them 79 units high or less.
  if (at == widest) return true;
  const CHOP_BLOB* blob = word->first_blob;
  for (int i = 0; blob && i < at; ++i) blob = blob->next_blob;
  if (!blob) return false;
  int outlines = 0;
  bool all_tall = true;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    ++outlines;
    if (o->box_top - o->box_bottom <= 79) all_tall = false;
  }
  return outlines > 2 && !all_tall;
}

// Decides whether chopping is worth trying on an alphabetic word. A tradeoff of zero lets every
// such word through; otherwise the certainty, permuter and rating must leave room for improvement.
bool chop_gate(const sdk_instance* instance, const WORD_CHOICE& best, int32_t blobs) {
  if (instance->wide_script) return false;
  if (instance->recognition_tradeoff == 0) return true;
  const float c = best.certainty;
  // A very poor certainty is let in only for one to eight blobs, while a better one needs just a
  // non-empty reading. The two ranges overlap between -18.5 and -18.
  if (!((best.length() > 0 && c > -18.5f) || (c <= -18.0f && blobs >= 1 && blobs <= 8))) return false;
  const int kind = best.permuter;
  if (kind < 5 || kind > 9) return true;
  if (kind == 5) return !(c > -2.0f);
  const int n = best.length();
  const float r = best.rating;
  // Rating per character and per unit of certainty, or zero where the division is impossible. With
  // certainty -3 and two characters, a rating of 24 gives 4 and the word may be chopped; a rating
  // of 18 gives 3, below the limit of 4, and it is left alone.
  const float q = n > 0 && c != 0 ? r / (-c * n) : 0.0f;
  if (c > -1.5f || r < 4.0f || (n > 1 && c > -3.5f && q < 4.0f) || (n > 1 && c > -2.0f && (r < 16.0f || q <= 7.0f)))
    return false;
  return true;
}

// Lowest certainty a recognition mode puts up with. Modes other than 1 to 4 get a limit every
// finite certainty meets, and the caller tests the mode range as well.
float mode_threshold(int32_t mode) {
  switch (mode) {
    case 1: case 4: return -12.0f;
    case 2: return -10.0f;
    case 3: return -18.0f;
    default: return -FLT_MAX;
  }
}

// Last step of each driver. It takes over matrix and frees it whether or not the rebuild works;
// the caller passes null when no search ran. out is written only on success.
int finish_word(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, const WORD_CHOICE* best,
                bool always_rebuild, bool changed, RATINGS_MATRIX* matrix, OPENING* o, BLOB_CHOICE_LIST_VECTOR** out) {
  int status = ENGINE_OK;
  // Changed choices are stored before the rebuild, which works on the same blobs and lists.
  if (changed) status = store_match_choices(deps.recognizer, instance, word, o->vector);
  BLOB_CHOICE_LIST_VECTOR* rebuilt = nullptr;
  if (status == ENGINE_OK) {
    status = rebuild_word_from_state(SEARCH_DEPS{deps.recognizer, deps.dict}, instance, word->first_blob, o->seams,
                                     &o->state, o->vector, always_rebuild, best, matrix, &rebuilt);
    // The rebuild frees the old vector on success (or hands it back).
    if (status == ENGINE_OK) o->vector = nullptr;
  }
  free_ratings_matrix(matrix);
  if (status != ENGINE_OK) return status;
  deps.dict->FilterWordChoices(instance);
  *out = rebuilt;
  return ENGINE_OK;
}

// Shared driver for the scripts that have no segmentation search. It passes no row note, so no
// scale is estimated. The rebuild is forced when a target flag is set or the opening was not
// acceptable.
int chop_word_script(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, WORD_CHOICE* best,
                     WORD_CHOICE* raw, bool target_a, bool target_b, const WORD_MATCH_OUTS& outs, bool may_chop,
                     DRIVER_KIND kind, BLOB_CHOICE_LIST_VECTOR** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!deps.dict || !instance || !word || !best || !raw) return VK_ERR_INVALID_PARAMETER;
  OPENING o;
  int status = open_word(deps, instance, word, nullptr, best, raw, target_a, target_b, outs, kind, &o);
  if (status != ENGINE_OK) return status;
  const bool opening_changed = o.changed, acceptable = o.acceptable;
  if (!acceptable) {
    if (o.changed && (status = store_match_choices(deps.recognizer, instance, word, o.vector)) != ENGINE_OK)
      return status;
    if ((status = remake_seams(instance, word, &o)) != ENGINE_OK) return status;
    fill_outs(outs, *best);
    // Both the instance's switch and the caller's must allow chopping. Without it the reading from
    // the opening stands.
    if (instance->chop_enabled && may_chop) {
      status = chop_until_acceptable(deps, instance, word, o.vector, &o.state, best, raw, &o.seams, &o.ambiguity);
      if (status != ENGINE_OK) return status;
      fill_outs(outs, *best);
    }
    // The word's own blob count is preferred when positive; otherwise the count taken at the
    // opening is used.
    instance->stopper_joint_count = (word->blob_count > 0 ? word->blob_count : o.blobs) - 2;
  }
  return finish_word(deps, instance, word, best, target_a || target_b || !acceptable, opening_changed, nullptr, &o,
                     out);
}

}  // namespace

// Compares each character's measured height and bottom with the extents expected for its id, to
// find a word set evenly in another size. It reports a scale only if the bottoms agree within 5
// units on average, the height ratios within 0.05, and the mean ratio is more than 0.25 away from
// 1.
void estimate_row_scale(const sdk_instance* instance, const CHOP_WORD* word, const WORD_CHOICE& best,
                        ROW_SCALE_NOTE* note) {
  if (!instance || !word || !note) return;
  // These returns leave the note as it was. Past this point the result is cleared first, so each
  // later return means that no scale was found.
  if (count_word_blobs(word) > 9 || note->size_class > 9 || note->enabled != 1) return;
  note->scale_ratio = 0.0f;
  note->bottom_offset = 0.0f;
  note->scale_found = false;
  const int n = best.length();
  if (n <= 0 || n > MAX_NUM_CHUNKS || !best.value_b || !best.value_c) return;
  double ratio[MAX_NUM_CHUNKS], offset[MAX_NUM_CHUNKS];
  int usable[MAX_NUM_CHUNKS];
  int flags = 0;
  for (int i = 0; i < n; ++i) {
    usable[i] = 0;
    const int32_t id = best.unichar_ids[i];
    // An id outside the table leaves ratio and offset unset for this character; later loops must
    // check usable before reading them.
    if (id < 0 || id >= kCharExtentCount) continue;
    const CHAR_EXTENT& e = instance->char_extents.entries[id];
    const int expected = e.top - e.bottom, actual = best.value_c[i] - best.value_b[i];
    const int lo = expected < actual ? expected : actual, hi = expected < actual ? actual : expected;
    // The heights must be less than a factor of two apart: 100 expected against 140 measured
    // passes with ratio 1.4, 100 against 200 does not. A zero or negative height fails too, so
    // expected is not zero in the division below.
    if (!(hi < 2 * lo)) continue;
    ratio[i] = static_cast<double>(actual) / expected;
    offset[i] = best.value_b[i] - e.bottom;
    usable[i] = e.alnum ? 1 : 0;
    flags += usable[i];
  }
  // At least half of the characters must be usable: a word of seven needs four.
  if (flags <= 0 || 2 * flags < n) return;
  double m = 0, o = 0;
  for (int i = 0; i < n; ++i)
    if (usable[i]) m += ratio[i], o += offset[i];
  m /= flags;
  o /= flags;
  double d_o = 0, d_r = 0;
  for (int i = 0; i < n; ++i)
    if (usable[i]) d_o += fabs(offset[i] - o), d_r += fabs(ratio[i] - m);
  d_o /= flags;
  d_r /= flags;
  if (!(d_o < 5 && fabs(1 - m) > 0.25 && d_r < 0.05)) return;
  // When another slot already explains the ratio, nothing new is reported. With a current scale of
  // 1.0, another of 1.4 and a mean ratio of 1.35, the difference of 0.05 is within 0.1. A current
  // slot outside 0 to 3, or one with no scale, skips the check.
  const int cur = note->current_slot;
  const ROW_SCALE_SLOT* current = cur >= 0 && cur < 4 ? note->slot[cur] : nullptr;
  if (current && current->scale != 0.0f) {
    for (int j = 0; j < 4; ++j) {
      if (j == cur || !note->slot[j] || note->slot[j]->scale == 0.0f) continue;
      if (fabs(note->slot[j]->scale / current->scale - m) <= 0.1) return;
    }
  }
  note->scale_ratio = static_cast<float>(m);
  note->bottom_offset = static_cast<float>(o);
  note->scale_found = true;
}

// Driver for alphabetic words. An acceptable opening goes straight to the rebuild; otherwise
// chopping, a second verdict and the segmentation search follow, each under its own conditions.
int chop_word_alphabetic(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, ROW_SCALE_NOTE* note,
                         WORD_CHOICE* best, WORD_CHOICE* raw, bool target_a, bool target_b,
                         const WORD_MATCH_OUTS& outs, BLOB_CHOICE_LIST_VECTOR** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!deps.dict || !instance || !word || !best || !raw) return VK_ERR_INVALID_PARAMETER;
  OPENING o;
  int status = open_word(deps, instance, word, note, best, raw, target_a, target_b, outs, ALPHABETIC, &o);
  if (status != ENGINE_OK) return status;
  const bool target = target_a || target_b;
  if (o.acceptable) return finish_word(deps, instance, word, best, target, o.changed, nullptr, &o, out);

  if (o.changed && (status = store_match_choices(deps.recognizer, instance, word, o.vector)) != ENGINE_OK)
    return status;
  if ((status = remake_seams(instance, word, &o)) != ENGINE_OK) return status;
  fill_outs(outs, *best);
  bool gate = instance->chop_enabled != 0;
  // Chopping is on for the page but off for this word, so only the rescue test can open the gate.
  if (instance->script_class == 2 && instance->chop_enabled_for_page && !instance->chop_enabled)
    gate = english_rescue(instance, word, *best, *o.vector);
  if (gate && chop_gate(instance, *best, o.blobs)) {
    status = chop_until_acceptable(deps, instance, word, o.vector, &o.state, best, raw, &o.seams, &o.ambiguity);
    if (status != ENGINE_OK) return status;
    fill_outs(outs, *best);
  }
  // Chopping may have changed best, so the verdict is taken again. The null keeps the ambiguity
  // found so far for the search.
  if (instance->association_enabled &&
      (status = accept(deps, instance, word, best, target_a, target_b, &o, nullptr)) != ENGINE_OK)
    return status;
  const int32_t mode = sdk_get_recognition_mode(instance);
  // A mode's limit can raise the verdict but not lower it. In mode 2, certainty -9 counts as
  // acceptable, while -11 forces a search below even if the dictionary accepted the word or
  // association is off.
  if (mode >= 1 && mode <= 4 && best->certainty >= mode_threshold(mode)) o.acceptable = true;
  bool search = (!o.acceptable && instance->association_enabled) || misses_target(word, best, target_a, target_b) ||
                (mode >= 1 && mode <= 4 && best->certainty < mode_threshold(mode));
  // Comes last because it overrides every reason for a search, a missed target included.
  if (instance->recognition_tradeoff != 0 && best->certainty > -4.0f && best->permuter >= 5 && best->permuter <= 9)
    search = false;
  RATINGS_MATRIX* matrix = nullptr;
  if (search) {
    status = search_word_segmentation(SEARCH_DEPS{deps.recognizer, deps.dict}, instance, word->first_blob, o.seams,
                                      &o.state, best, raw, &o.ambiguity, &matrix);
    if (status != ENGINE_OK) return status;
  }
  instance->stopper_joint_count = (word->blob_count > 0 ? word->blob_count : o.blobs) - 2;
  return finish_word(deps, instance, word, best, true, o.changed, matrix, &o, out);
}

int chop_word_wide_script(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, WORD_CHOICE* best,
                          WORD_CHOICE* raw, bool target_a, bool target_b, const WORD_MATCH_OUTS& outs,
                          BLOB_CHOICE_LIST_VECTOR** out) {
  // Its words are wide-script: never chopped.
  return chop_word_script(deps, instance, word, best, raw, target_a, target_b, outs, false, WIDE_SCRIPT, out);
}

// Unlike the other wide scripts, these words keep their pieces unjoined at the opening and may be
// chopped when chop_switch allows it.
int chop_word_korean(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word, WORD_CHOICE* best,
                     WORD_CHOICE* raw, bool target_a, bool target_b, const WORD_MATCH_OUTS& outs, bool chop_switch,
                     BLOB_CHOICE_LIST_VECTOR** out) {
  return chop_word_script(deps, instance, word, best, raw, target_a, target_b, outs, chop_switch, KOREAN, out);
}

// ---- the word recogniser ---------------------------------------------------------

WordRecognizer::WordRecognizer() {
  for (void*& m : word_members) m = nullptr;
}

WordRecognizer::~WordRecognizer() = default;

int WordRecognizer::init(sdk_instance* instance) { return Classifier::init(instance); }

namespace {

constexpr int kRows = 20;  // sample rows across the height

// The left- and rightmost crossings of the ring at height y; false when the
// line misses it.
bool crossings(const CHOP_OUTLINE* outline, double y, double* left, double* right) {
  // The walk has no limit on points, so ring_box must have confirmed that the ring closes; both
  // shape tests call it first.
  const EDGE_POINT* first = outline->first_point;
  if (!first) return false;
  bool found = false;
  const EDGE_POINT* p = first;
  do {
    const EDGE_POINT* n = p->next_point;
    if (!n) return false;
    // One end strictly below the line and the other not: a corner on the line is not counted twice
    // and a level edge is skipped, so the division never meets zero. An edge from (0,0) to (10,20)
    // crosses height 5 at x = 2.5.
    if ((p->y < y) != (n->y < y)) {
      const double x = p->x + (y - p->y) * (n->x - p->x) / static_cast<double>(n->y - p->y);
      if (!found || x < *left) *left = x;
      if (!found || x > *right) *right = x;
      found = true;
    }
    p = n;
  } while (p != first);
  return found;
}

// The box of a ring from its points; false for a broken or endless ring.
bool ring_box(const CHOP_OUTLINE* o, int* left, int* bottom, int* right, int* top) {
  if (!o || !o->first_point) return false;
  *left = *right = o->first_point->x;
  *bottom = *top = o->first_point->y;
  int points = 0;
  for (const EDGE_POINT* p = o->first_point;;) {
    *left = std::min<int>(*left, p->x), *right = std::max<int>(*right, p->x);
    *bottom = std::min<int>(*bottom, p->y), *top = std::max<int>(*top, p->y);
    p = p->next_point;
    // The limit stops a chain that loops without coming back to its first point.
    if (!p || ++points > 100000) return false;
    if (p == o->first_point) return true;
  }
}

}  // namespace

// Looks for a figure open at the left in two places with a stroke between them, by measuring how
// far the ink lies from the box sides at 19 heights. A second outline or a hole rules it out at
// once.
bool three_shaped_openings(const CHOP_BLOB* blob) {
  const CHOP_OUTLINE* o = blob ? blob->first_outline : nullptr;
  if (!o || o->next_outline || o->child_outlines) return false;
  int left, bottom, right, top;
  if (!ring_box(o, &left, &bottom, &right, &top)) return false;
  const double W = right - left, H = top - bottom;
  if (W < 4 || H < 8) return false;
  // Insets from the box's left and right at each sample row (1 on a miss).
  double in_left[kRows], in_right[kRows];
  for (int k = 1; k < kRows; ++k) {
    double l = 0, r = 0;
    // The added quarter keeps sample lines off corners in common cases: with H = 20, each row lies
    // a quarter above a whole unit.
    const double y = bottom + H * k / kRows + 0.25;
    if (!crossings(o, y, &l, &r)) return false;
    in_left[k] = (l - left) / W;
    in_right[k] = (right - r) / W;
  }
  // Top and bottom arcs come back to the left.
  if (std::min(in_left[1], in_left[2]) >= 0.35 || std::min(in_left[kRows - 2], in_left[kRows - 1]) >= 0.35)
    return false;
  // Finds the deepest left inset among rows whose ink still comes near the right side. If no row
  // qualifies it returns -1, which fails the depth test below, so the unset position is not used.
  auto deepest = [&](int from, int to, int* at) {
    double best = -1;
    for (int k = from; k <= to; ++k)
      if (in_right[k] <= 0.3 && in_left[k] > best) best = in_left[k], *at = k;
    return best;
  };
  int low_at = 0, high_at = 0;
  const double low = deepest(3, 8, &low_at), high = deepest(12, 17, &high_at);
  if (low < 0.45 || high < 0.45) return false;
  double middle = 1;
  // The ranges leave at least rows 9 to 11 between the two openings. With insets of 0.6 and 0.55
  // the middle must come below 0.4: 0.3 passes, 0.45 does not.
  for (int k = low_at + 1; k < high_at; ++k) middle = std::min(middle, in_left[k]);
  return middle < std::min(low, high) - 0.15;
}

namespace {

// The head `from` goes to `to`: an entry `to` further down takes `from`. A
// template config belongs to its class's font set: the head takes the
// config of the entry it swapped with, or none (as for adapted classes).
void give_head_to(BLOB_CHOICE_LIST* list, int32_t from, int32_t to) {
  // The head keeps its place and its scores; just ids and configs move. A list reading 8, 3
  // becomes 3, 8.
  BLOB_CHOICE* head = static_cast<BLOB_CHOICE*>(list->first());
  BLOB_CHOICE* was_to = nullptr;
  // A head that is also the last entry has nothing to swap with. The walk stops at last instead of
  // relying on a null link.
  if (head != list->last)
    for (SLINK* p = head->next; p; p = p->next) {
      BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
      if (e->unichar_id == to) {
        e->unichar_id = from;
        // Every later entry with this id is renamed, but the config is exchanged with the first
        // one alone.
        if (!was_to) was_to = e;
      }
      if (p == list->last) break;
    }
  const uint8_t from_config = head->config;
  head->unichar_id = to;
  head->config = was_to ? was_to->config : 255;
  if (was_to) was_to->config = from_config;
}

}  // namespace

// Tests for a tall stem at the left with a closed ring low at its right, from the boxes of both
// rings and two crossings of the outer one.
bool closed_bowl_at_foot(const CHOP_BLOB* blob) {
  const CHOP_OUTLINE* a = blob ? blob->first_outline : nullptr;
  if (!a) return false;
  // Two rings in all, the second a sibling or a child of the first.
  const CHOP_OUTLINE* b = a->next_outline ? a->next_outline : a->child_outlines;
  if (!b || (a->next_outline && a->child_outlines) || b->next_outline || b->child_outlines) return false;
  int al, ab, ar, at, bl, bb, br, bt;
  if (!ring_box(a, &al, &ab, &ar, &at) || !ring_box(b, &bl, &bb, &br, &bt)) return false;
  const CHOP_OUTLINE* outer = a;
  // The wider ring is taken as the outer one whatever the list order, and the boxes swap with it
  // so that the a values describe the outer ring from here on.
  if (br - bl > ar - al) outer = b, std::swap(al, bl), std::swap(ab, bb), std::swap(ar, br), std::swap(at, bt);
  // For an outer box 40 wide and 60 high, the inner ring must start at least 6 from the left, be
  // at least 10 wide and 12 high, begin no more than 15 above the foot and end no more than 42
  // above it.
  const double W = ar - al, H = at - ab, w = br - bl, h = bt - bb;
  if (W < 4 || H < 8 || bl <= al || br >= ar || bb <= ab || bt >= at) return false;
  // Right of the stem, from near the foot to below the ascender's half.
  if (!(bl - al >= 0.15 * W && w >= 0.25 * W && h >= 0.2 * H && bb - ab <= 0.25 * H && bt - ab <= 0.7 * H))
    return false;
  // The ascender on the left (a d's is on the right), and no foot reaching
  // the right edge (a serif face's fused feet close an h's leg).
  double l = 0, r = 0;
  if (!crossings(outer, ab + 0.85 * H, &l, &r) || r > al + 0.5 * W) return false;
  return crossings(outer, ab + 0.05 * H, &l, &r) && r <= ar - 0.05 * W;
}

namespace {

// The list's head read as from, turned to to when the blob's shape says so.
bool reread_head(const CHOP_BLOB* blob, int32_t from, int32_t to, BLOB_CHOICE_LIST* list,
                 bool (*shape)(const CHOP_BLOB*)) {
  // A negative id on either side switches the rereading off. The cheap id test comes before the
  // walk over the outline, and true is returned only when the list was changed.
  if (!list || list->is_empty() || from < 0 || to < 0) return false;
  const BLOB_CHOICE* head = static_cast<BLOB_CHOICE*>(list->first());
  if (head->unichar_id != from || !shape(blob)) return false;
  give_head_to(list, from, to);
  return true;
}

}  // namespace

bool reread_open_eight(const CHOP_BLOB* blob, int32_t eight, int32_t three, BLOB_CHOICE_LIST* list) {
  return reread_head(blob, eight, three, list, three_shaped_openings);
}

bool reread_closed_h(const CHOP_BLOB* blob, int32_t h, int32_t b, BLOB_CHOICE_LIST* list) {
  return reread_head(blob, h, b, list, closed_bowl_at_foot);
}

// The classifier hook; the neighbouring blobs are not used. The caller owns the list on success
// and gets null on failure.
int word_matcher_classify(void* recognizer, sdk_instance* instance, CHOP_BLOB*, CHOP_BLOB* blob, CHOP_BLOB*,
                          BLOB_CHOICE_LIST** out) {
  *out = nullptr;
  // The untyped pointer must have been made from a WordRecognizer, so it is cast back to that type
  // before going to the base; a direct cast could give a wrong address.
  auto* classifier = static_cast<Classifier*>(static_cast<WordRecognizer*>(recognizer));
  if (!classifier) return VK_ERR_INVALID_PARAMETER;
  auto* list = new (std::nothrow) BLOB_CHOICE_LIST;
  if (!list) return ENGINE_NO_MEMORY;
  int status = classifier->AdaptiveClassifier(instance, blob, nullptr, list);
  if (status != ENGINE_OK) {
    delete list;
    return status;
  }
  // The rereadings need a finished list, since they look at its head and may exchange it with a
  // later entry.
  reread_open_eight(blob, instance->char_ids.digit_8, instance->char_ids.digit_3, list);
  reread_closed_h(blob, instance->char_ids.h, instance->char_ids.b, list);
  *out = list;
  return ENGINE_OK;
}

namespace {

int assign_language(WordRecognizer* r, sdk_instance* instance, const char* language) {
  // A null name keeps the language already set. Otherwise the recogniser and the instance both
  // receive it and must stay in step.
  if (!language) return ENGINE_OK;
  int status = r->language.assign_text(language);
  return status == ENGINE_OK ? instance->language_name.assign_text(language) : status;
}

// The matcher classifies through the recogniser unless a classifier was
// installed before.
void install_classifier(sdk_instance* instance) {
  if (!instance->classify_blob_hook) instance->classify_blob_hook = word_matcher_classify;
}

}  // namespace

// Saves the current limits for enter_second_pass. It must run before enter_first_pass, or the
// second pass would inherit the first pass's 70 and 15.
int finish_recognizer_setup(sdk_instance* instance) {
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  instance->pass2_seam_reject_limit = instance->seam_reject_limit;
  instance->pass2_state_budget = instance->segmentation_state_budget;
  return ENGINE_OK;
}

int start_word_matcher(sdk_instance* instance) {
  int status = finish_recognizer_setup(instance);
  if (status == ENGINE_OK) install_classifier(instance);
  return status;
}

// Each step runs only if the one before worked. The name is assigned first because
// init_for_language is not given one, and the classifier hook goes in last, when the recogniser is
// ready.
int setup_recognizer_for_language(WordRecognizer* r, sdk_instance* instance, const char* language,
                                  bool load_dictionaries) {
  if (!r || !instance) return VK_ERR_INVALID_PARAMETER;
  int status = assign_language(r, instance, language);
  if (status == ENGINE_OK) status = r->init_for_language(instance);
  if (status == ENGINE_OK && load_dictionaries) status = r->dict.Load(instance);
  if (status == ENGINE_OK) status = finish_recognizer_setup(instance);
  if (status == ENGINE_OK) install_classifier(instance);
  return status;
}

int setup_recognizer_with_dictionaries(WordRecognizer* r, sdk_instance* instance, const char* language,
                                       int32_t* flag_out) {
  int status = setup_recognizer_for_language(r, instance, language, true);
  if (status == ENGINE_OK && flag_out) *flag_out = 0;
  return status;
}

int setup_special_mode_from_file(WordRecognizer* r, sdk_instance* instance, const char* language, bool load_trie,
                                 Dictionary* trie_target, const char* data_file) {
  if (!r || !instance || !data_file) return VK_ERR_INVALID_PARAMETER;
  int status = assign_language(r, instance, language);
  if (status == ENGINE_OK) status = r->init_for_special_file(instance, data_file);
  if (status == ENGINE_OK && load_trie) status = r->dict.LoadSpecialTrie(instance, trie_target);
  if (status == ENGINE_OK) status = finish_recognizer_setup(instance);
  if (status == ENGINE_OK) install_classifier(instance);
  return status;
}

// Like the file variant, but takes its data from a classifier already in memory. Without a holder
// the recogniser itself is used.
int setup_special_mode_from_memory(WordRecognizer* r, sdk_instance* instance, const char* language, bool load_trie,
                                   Dictionary* trie_target, Classifier* holder, const Classifier* data) {
  if (!r || !instance) return VK_ERR_INVALID_PARAMETER;
  int status = assign_language(r, instance, language);
  if (status == ENGINE_OK) status = r->init_for_special_memory(instance, holder ? holder : r, data);
  if (status == ENGINE_OK && load_trie) status = r->dict.LoadSpecialTrie(instance, trie_target);
  if (status == ENGINE_OK) status = finish_recognizer_setup(instance);
  if (status == ENGINE_OK) install_classifier(instance);
  return status;
}

// A data file wins over data held by the instance. With neither, nothing is set up and the call
// still succeeds, so success alone doesn't show that the mode was loaded.
int setup_special_mode(WordRecognizer* r, sdk_instance* instance, const char* language, Dictionary* trie_target,
                       const char* data_file, int32_t* flag_out) {
  if (!r || !instance) return VK_ERR_INVALID_PARAMETER;
  int status = ENGINE_OK;
  if (data_file) {
    status = setup_special_mode_from_file(r, instance, language, true, trie_target, data_file);
  } else if (instance->special_mode_data) {
    status = setup_special_mode_from_memory(r, instance, language, true, trie_target,
                                            instance->special_mode_holder, instance->special_mode_data);
  }
  if (status != ENGINE_OK) return status;
  if (flag_out) *flag_out = 0;
  return ENGINE_OK;
}

int release_dictionary_state(WordRecognizer* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  r->dict.InitChoiceAccum();
  r->dict.End();
  return 0;
}

// Ends the classifier, match table and dictionary state together. The visited states are freed
// here and the pointer cleared, so a repeated release frees null.
int release_recognition_state(WordRecognizer* r, sdk_instance* instance) {
  if (!r || !instance) return VK_ERR_INVALID_PARAMETER;
  r->EndAdaptiveClassifier(instance);
  free_match_table(instance);
  r->dict.InitChoiceAccum();
  free(instance->dict.visited_states);
  instance->dict.visited_states = nullptr;
  r->dict.End();
  return ENGINE_OK;
}

int close_recognition(WordRecognizer* r, sdk_instance* instance) {
  int status = release_recognition_state(r, instance);
  return status == ENGINE_OK ? 0 : status;
}

// Replaces the working limits with fixed ones for this pass; the configured values survive only in
// the pass2 fields.
int enter_first_pass(WordRecognizer* r, sdk_instance* instance) {
  if (!r || !instance) return VK_ERR_INVALID_PARAMETER;
  instance->seam_reject_limit = 70.0f;
  instance->segmentation_state_budget = 15;
  r->prepare_pass1(instance);
  return ENGINE_OK;
}

// Restores what finish_recognizer_setup saved, so setup must have run before.
int enter_second_pass(WordRecognizer* r, sdk_instance* instance) {
  if (!r || !instance) return VK_ERR_INVALID_PARAMETER;
  instance->seam_reject_limit = instance->pass2_seam_reject_limit;
  instance->segmentation_state_budget = instance->pass2_state_budget;
  r->prepare_pass2(instance);
  return ENGINE_OK;
}

// Entry point for one word. Accumulated choices, hyphen state and the match table are reset first,
// so nothing carries over from the word before. out is left untouched on failure.
int match_word(WordRecognizer* r, sdk_instance* instance, CHOP_WORD* word, ROW_SCALE_NOTE* note, WORD_CHOICE* best,
               WORD_CHOICE* raw, bool target_a, bool target_b, bool last_word_on_line, const WORD_MATCH_OUTS& outs,
               bool chop_switch, BLOB_CHOICE_LIST_VECTOR** out) {
  if (!r || !instance || !word || !best || !raw || !out) return VK_ERR_INVALID_PARAMETER;
  r->dict.InitChoiceAccum();
  r->dict.reset_hyphen_vars(last_word_on_line);
  int status = clear_match_table(instance);
  if (status != ENGINE_OK) return status;
  WORD_MATCH_DEPS deps;
  deps.recognizer = r;
  deps.dict = &r->dict;
  deps.charset = &r->dict.char_set();
  BLOB_CHOICE_LIST_VECTOR* vector = nullptr;
  // The wide-script switch is tested before the script class, so class 3 leads to the Korean
  // driver only when that switch is set.
  if (!instance->wide_script)
    status = chop_word_alphabetic(deps, instance, word, note, best, raw, target_a, target_b, outs, &vector);
  else if (instance->script_class == 3)
    status = chop_word_korean(deps, instance, word, best, raw, target_a, target_b, outs, chop_switch, &vector);
  else
    status = chop_word_wide_script(deps, instance, word, best, raw, target_a, target_b, outs, &vector);
  if (status != ENGINE_OK) return status;
  *out = vector;
  return ENGINE_OK;
}

// Passes on dictionary codes 6 to 8 and reports the rest as 0: 7 stays 7, 9 becomes 0. A failed
// lookup also gives 0, so kind is set whenever the arguments are valid.
int dictionary_word_kind(WordRecognizer* r, const WORD_CHOICE& word, int32_t* kind) {
  if (!r || !kind) return VK_ERR_INVALID_PARAMETER;
  int32_t code = 0;
  int status = r->dict.valid_word(word, false, &code);
  *kind = status == ENGINE_OK && code >= 6 && code <= 8 ? code : 0;
  return status;
}
