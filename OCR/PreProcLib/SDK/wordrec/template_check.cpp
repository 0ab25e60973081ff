/*
 * Checks the classifier's ranked choices for a blob against stored class templates and adjusts
 * them in place. apply_template_check packs the caller's pointers into slots, and
 * template_check_stage does the work: exchanges of look-alikes, a gate on the first choice, a
 * match of the blob's profile record with the templates, then a decision. The outcome is a changed
 * certainty and rating, exchanged ids, or nothing. The ids are positions in the English character
 * set, so the stage leaves at once when those rules are off or the set is too small.
 */
#include "wordrec/template_check.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/class_tables.h"
#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "wordrec/profile_features.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/shape_test_table.h"

// The stored templates and a blob's record share one layout.
static_assert(sizeof(BLOB_PROFILE_FEATURES) == sizeof(CLASS_RECORD), "templates and blob records");

namespace {

// Lies outside the classes -1, 0 and 1, so an excluded id can never equal a blob's class either.
constexpr int kExcluded = 156;
constexpr int kMaxCandidates = 20;

template <size_t N>
bool listed(int32_t id, const int32_t (&list)[N]) {
  for (int32_t v : list)
    if (v == id) return true;
  return false;
}

// These two keep certainties at or below 0 and ratings at or above 0 after each adjustment.
float min0(double v) { return static_cast<float>(v < 0 ? v : 0); }
float max0(double v) { return static_cast<float>(v > 0 ? v : 0); }

// The penalty of a repeated look-alike.
void penalise(BLOB_CHOICE* rec) {
  rec->certainty = min0(rec->certainty - 5.0);
  rec->rating = max0(rec->rating + 15.0);
}

// Exchanges choices 1 and 2, the caller's copies with them.
void exchange_first_two(CHOICE_SLOTS* s) {
  // Only the ids change places; rating and certainty stay with the rank, so the list remains in
  // score order.
  const int32_t a = s->rec[1]->unichar_id, b = s->rec[2]->unichar_id;
  s->rec[1]->unichar_id = b;
  s->rec[2]->unichar_id = a;
  *s->id[1] = b;
  *s->id[2] = a;
}

struct TEMPLATES {
  const SDK_CLASS_TABLE* table;
  const BLOB_PROFILE_FEATURES* of(int32_t id) const {
    if (!table || !table->classes || !table->loaded || id < 0 || id >= raw_ids::kTemplateIdCount ||
        id >= table->class_count || !table->loaded[id])
      return nullptr;
    // The cast relies on the static_assert above: a class record is read as if it were a blob's
    // own feature record.
    return reinterpret_cast<const BLOB_PROFILE_FEATURES*>(&table->classes[id]);
  }
  bool any() const { return table && table->classes && table->loaded; }
};

double direction_dot(const BLOB_PROFILE_FEATURES* a, const BLOB_PROFILE_FEATURES* b) {
  double sum = 0;
  for (int i = 0; i < kProfileGroups; ++i) sum += static_cast<double>(a->distance_unit[i] * b->distance_unit[i]);
  return sum;
}

// Gives -1 without a set, so callers check for >= 0 before comparing; an unknown character must
// not match an id of -1.
int32_t id_by_text(const CHAR_CODE_SET* set, const char* text) { return set ? set->unichar_to_id(text) : -1; }

}  // namespace

// The exclusion test comes first, so an id that also stands in another list still counts as
// excluded.
int template_height_class(int32_t id) {
  if (id < 0 || id >= raw_ids::kTemplateIdCount || listed(id, raw_ids::kHeightExcluded)) return kExcluded;
  if (listed(id, raw_ids::kHeightTall)) return 1;
  if (listed(id, raw_ids::kHeightDescending)) return -1;
  return 0;
}

void feature_means(const BLOB_PROFILE_FEATURES* record, float means[32]) {
  // The caller's array holds 32 values, so kProfileGroups must not exceed that.
  for (int i = 0; i < kProfileGroups; ++i) means[i] = record->distance_mean[i];
}

void template_check_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                          CHOICE_SLOTS* s) {
  if (!instance || !blob || !blob->first_outline || !s || !s->list || s->list->is_empty()) return;
  // Every step names English character-set positions.
  if (!instance->raw_id_rules) return;
  const CHAR_CODE_SET* set = recogniser ? recogniser->char_set : nullptr;
  if (!set) set = instance->current_char_set;
  if (!set || set->slot_count < raw_ids::kTemplateIdCount) return;
  const CHAR_ID_TABLE& c = instance->char_ids;
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  const int left = tl.x, top = tl.y, bottom = br.y;
  // The box is inclusive and y grows upwards, hence top minus bottom plus 1.
  const int W = static_cast<int16_t>(br.x - tl.x + 1), H = static_cast<int16_t>(tl.y - br.y + 1);
  const CHOP_OUTLINE* o1 = blob->first_outline;
  int outline_count = 0;
  for (const CHOP_OUTLINE* o = o1; o; o = o->next_outline) ++outline_count;
  BLOB_CHOICE* rec1 = s->rec[1];
  BLOB_CHOICE* rec2 = s->rec[2];
  // Read before the exchanges below. After one, idr still names the former first choice while id1
  // names the new one.
  const int32_t idr = rec1->unichar_id;

  // Pre-swaps by text.
  const int32_t nine = id_by_text(set, "9");
  if (nine >= 0 && *s->id[1] == nine &&
      ((id_by_text(set, "g") >= 0 && *s->id[2] == id_by_text(set, "g")) ||
       (id_by_text(set, "q") >= 0 && *s->id[2] == id_by_text(set, "q")))) {
    // Needs nearly equal certainties and a blob reaching low enough for its height: bottom = 44
    // allows heights under 6 * 20 = 120, and a bottom of 64 or more allows none.
    if (rec1->certainty - rec2->certainty < 0.4f && H < 6 * (64 - bottom)) exchange_first_two(s);
  } else if (blob->word_flag && id_by_text(set, "o") >= 0 && *s->id[1] == id_by_text(set, "o") &&
             ((id_by_text(set, "h") >= 0 && *s->id[2] == id_by_text(set, "h")) ||
              (id_by_text(set, "b") >= 0 && *s->id[2] == id_by_text(set, "b")))) {
    // True when the top is much nearer to 256 than to 192: top = 240 gives 32 < 48 and exchanges,
    // 230 gives 52 against 38 and does not.
    if (2 * abs(top - 256) < abs(top - 192)) exchange_first_two(s);
  }

  // First-choice gate.
  const int32_t id1 = *s->id[1], id2 = *s->id[2];
  const float c1 = rec1->certainty, c2 = rec2->certainty;
  using namespace raw_ids;
  if (id1 == kTemplateCapitalI) {
    if (id2 == kTemplateCapitalI && top <= 199) penalise(rec1);
    return;
  }
  if (template_height_class(id1) == kExcluded || listed(id1, kTemplateSkip)) return;
  if (listed(id1, kTemplateTrusted)) {
    if (id1 == id2 && listed(id1, kTemplateRepeatLow) && top <= 199) {
      penalise(rec1);
      return;
    }
    if (id1 != kTemplateQuote) return;
    // Two side-by-side parts wider than high: a real double quote.
    if (id2 == kTemplateQuote && outline_count == 2) {
      const CHOP_OUTLINE* a = o1;
      const CHOP_OUTLINE* b = o1->next_outline;
      const CHOP_OUTLINE* first = a->box_left <= b->box_left ? a : b;
      const CHOP_OUTLINE* second = first == a ? b : a;
      const int g = second->box_left - first->box_right;
      if (g > 0.1 * H && W >= 1.1 * H) return;
    }
  } else if (id1 == kTemplateB) {
    // c1 - c2 is the lead of the first choice. With c1 = -2 and c2 = -4 the lead is 2, and the
    // choice stands without template matching.
    if (id2 == kTemplateEight && c1 > -3 && c1 - c2 > 1) return;
  } else if (id1 == kTemplateA) {
    if (c1 < -6) return;
  } else if (listed(id1, kTemplateNarrow) && listed(id2, kTemplateNarrowRivals)) {
    if (c1 - c2 < 1 || (c1 < -5.5f && c1 - c2 < 2)) return;
  }

  // Template matching.
  BLOB_PROFILE_FEATURES record;
  memset(&record, 0, sizeof record);
  SHAPE_TEST_ARGS args = {instance, o1, left, bottom, W, H, 0, 0, &record, nullptr, nullptr, 0};
  run_shape_test(instance, 223, args);
  float means[32];
  feature_means(&record, means);
  // The top is tested first, so a blob that is both high and low counts as tall.
  const int blob_class = top > 205 ? 1 : (bottom <= 49 ? -1 : 0);
  const TEMPLATES templates{instance->engine ? &instance->engine->class_tables.en : nullptr};
  double dots[5] = {0, 0, 0, 0, 0};
  int32_t candidates[kMaxCandidates];
  int candidate_count = 0;
  // Both winners start as the first choice. If no template is compared they stay equal, but
  // best_diff keeps its huge start value and the decision below ends without a change.
  int32_t kd = s->list->first_choice()->unichar_id, km = kd;
  double best_dot = -100, best_diff = 999999;
  int j = 0;
  SLINK* p = s->list->first();
  for (;; ++j) {
    const int32_t k = static_cast<BLOB_CHOICE*>(p)->unichar_id;
    // The first choice is compared whatever its height class, because its score is the yardstick
    // for a replacement later.
    const bool skip_class = j > 0 && template_height_class(k) != blob_class;
    const BLOB_PROFILE_FEATURES* t = templates.of(k);
    if (skip_class || !templates.any()) {
      if (j <= 4) dots[j] = -1;
    } else if (t) {
      const double dot = direction_dot(t, &record);
      if (dot >= 0.7 && candidate_count < kMaxCandidates) candidates[candidate_count++] = k;
      double diff = 0;
      for (int i = 0; i < kProfileGroups; ++i) diff += fabs(static_cast<double>(t->distance_mean[i] - means[i]));
      // 0.03125 is 1 / 32 and turns the sum over the groups into a mean.
      diff *= 0.03125;
      if (j <= 4) dots[j] = dot;
      if (dot > best_dot) best_dot = dot, kd = k;
      if (diff < best_diff) best_diff = diff, km = k;
    }
    // The list is circular, so the walk ends at the last element and not at a null link.
    if (p == s->list->last) break;
    p = p->next;
  }
  int32_t alt = -1;
  // Several good matches call for a closer look: each candidate is set against the template of
  // idr, with groups weighted by how much the two templates differ. The candidate nearer to the
  // blob than that template, and nearest of all, becomes alt.
  if (candidate_count >= 2) {
    alt = idr;
    const BLOB_PROFILE_FEATURES* T = templates.of(idr);
    double best = 10000000;
    for (int i = 0; T && i < candidate_count; ++i) {
      const int32_t a = candidates[i];
      const BLOB_PROFILE_FEATURES* A = templates.of(a);
      if (a == kd || !A) continue;
      double v[kProfileGroups], sum = 0;
      for (int n = 0; n < kProfileGroups; ++n) {
        v[n] = fabs(static_cast<double>(A->count_mean[n] - T->count_mean[n]));
        sum += v[n] * v[n];
      }
      // Templates this alike cannot decide anything, and a sum of 0, as when a is idr itself,
      // would break the division below.
      if (sum < 1) continue;
      double t1 = 0, t2 = 0;
      for (int n = 0; n < kProfileGroups; ++n) {
        v[n] /= sum;
        const double d1 = fabs(static_cast<double>(A->count_mean[n] - record.count_mean[n])) * v[n];
        const double d2 = fabs(static_cast<double>(T->count_mean[n] - record.count_mean[n])) * v[n];
        t1 += d1 * d1;
        t2 += d2 * d2;
      }
      if (t1 < t2 && t1 < best) alt = a, best = t1;
    }
  }
  // Direction and distance must name the same winner. Where the closer look took place, it must
  // not have favoured another id.
  if (kd != km || !(alt == kd || alt == -1)) return;
  const int32_t k = kd;
  const double D = best_dot, m = best_diff;

  // Decision.
  if (m > 0.15 || D < 0.75 || template_height_class(k) == kExcluded || listed(k, kTemplateNoVerdict) ||
      (k <= 56 && listed(k, kTemplateNoVerdictLow)))
    return;
  if (char_known(c.digit_8) && k == c.digit_8 && char_known(c.R) && idr == c.R && D < 0.95 && c1 > -3) return;
  if (k == idr) {
    // A 5 is not strengthened while an s-like rival follows with a certainty less than 2 behind.
    if (char_known(c.digit_5) && k == c.digit_5) {
      auto s_like = [&c](int32_t id) { return (char_known(c.s) && id == c.s) || (char_known(c.S) && id == c.S); };
      const int32_t second = rec2->unichar_id, third = s->rec[3]->unichar_id;
      if ((s_like(second) || (char_known(c.section) && second == c.section && s_like(third))) && c1 - c2 < 2) return;
    }
    double f = 5;
    if (k == kTemplateBrokenDescender && outline_count > 1) {
      f = 2.5;
    } else {
      const float r1 = rec1->rating;
      const BLOB_PROFILE_FEATURES* T = templates.of(k);
      if (k == kTemplateOutlineCount && T &&
          !(outline_count == T->outline_count || fabs(T->aspect - static_cast<double>(W) / H) <= 0.25))
        return;
      if (k == kTemplateTop && r1 > 4.5f && o1->box_top > 202) return;
      if (k == kTemplateBaseline && r1 > 10 && o1->box_top <= 258 && o1->box_bottom <= 67 && c1 < -2.5f) return;
      if (instance->script_class != 2) return;
      if (!o1->child_outlines && k < kCharExtentCount) {
        // Entries with equal top and bottom are not used. Otherwise top, bottom and height may
        // each be off by 32: an entry of 200 and 60 against a blob of 190 and 70 differs by 10, 10
        // and 20 and passes.
        const CHAR_EXTENT& e = instance->char_extents.entries[k];
        if (e.bottom != e.top) {
          const int ot = o1->box_top, ob = o1->box_bottom;
          if (abs(e.top - ot) > 32 || abs(e.bottom - ob) > 32 || abs((e.top - e.bottom) - (ot - ob)) > 32) return;
        }
      }
    }
    // The template confirms the first choice, and the gain grows with D: f = 5 and D = 0.95 add 1
    // to the certainty and take 10 off the rating.
    rec1->certainty = min0(rec1->certainty + f * (D - 0.75));
    rec1->rating = max0(rec1->rating - 10 * f * (D - 0.75));
    return;
  }
  // Replaces the first choice when another template fits far better and the lead in certainty is
  // small. k came from this list, so the walk finds its entry, which takes the old head id while
  // the scores stay in place.
  if (D > 0.9 && D - dots[0] >= 0.2 && c1 - c2 < 1.5f) {
    BLOB_CHOICE* head = s->list->first_choice();
    const int32_t head_id = head->unichar_id;
    SLINK* q = s->list->first();
    for (;;) {
      BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(q);
      if (e->unichar_id == k) {
        e->unichar_id = head_id;
        break;
      }
      if (q == s->list->last) break;
      q = q->next;
    }
    head->unichar_id = k;
    return;
  }
  if (c1 > -4.5f && (alt != k || D < 0.95)) return;
  if (listed(id1, kTemplatePair) && listed(k, kTemplatePair) && D > 0.75 && c1 > -6)
    rec1->certainty = min0(rec1->certainty + 1.0);
}

void apply_template_check(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                          BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                          BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list) {
  if (!id1 || !id2 || !id3 || !id4 || !choice1 || !choice2 || !choice3 || !choice4) return;
  // Slot 0 is left null so that indexes equal ranks 1 to 4. A null list is caught by the stage,
  // and a null recogniser makes it use the instance's character set.
  CHOICE_SLOTS slots = {{nullptr, id1, id2, id3, id4}, {nullptr, choice1, choice2, choice3, choice4}, list};
  template_check_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}
