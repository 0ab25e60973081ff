/*
 * Turns one blob into a list of character choices. classify_blob_choices makes polygonal copies of
 * the blob and its neighbours, passes them to the classifier installed in the recogniser, and
 * frees the copies before run_decision_stages works on the list. The stages share one CHOICE_SLOTS
 * view of the top choices, so the ids are refreshed between stages and later conditions see the
 * current head. The list belongs to classify_blob_choices until it is stored in *out; a failure
 * frees it and leaves *out null.
 */
#include "wordrec/classify_entry.h"

#include <float.h>

#include <new>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/choices.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"
#include "wordrec/decision_stages.h"
#include "wordrec/poly_copy.h"

namespace {

constexpr uint32_t kAlphaFlag = 1;
constexpr uint32_t kDigitFlag = 8;

void free_list(BLOB_CHOICE_LIST* list) { delete list; }

// The early returns of classify_blob_choices rely on this destructor; a copy that was not made
// reaches free_poly_blob as null.
struct POLY_COPIES {
  POLY_BLOB* blob = nullptr;
  POLY_BLOB* previous = nullptr;
  POLY_BLOB* next = nullptr;
  ~POLY_COPIES() {
    free_poly_blob(blob);
    free_poly_blob(previous);
    free_poly_blob(next);
  }
};

void run_stage(DECISION_STAGE stage, RECOGNIZER_CLASSIFY_FIELDS* r, sdk_instance* instance, const CHOP_BLOB* blob,
               CHOICE_SLOTS* slots) {
  // A null entry in the stage table switches that stage off and leaves the slots untouched.
  if (!stage) return;
  stage(r, instance, blob, slots);
  refresh_choice_ids(slots);
}

int count_outlines(const CHOP_BLOB* blob) {
  int n = 0;
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) ++n;
  return n;
}

// A tall, very thin blob of three parts after the digit rules: every choice
// is pushed down, three times as far as the one before (the head three
// times its own values).
void thin_stack_rule(const CHOP_BLOB* blob, CHOICE_SLOTS* slots) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  // The box ends are inclusive, hence the + 1: x from 10 to 14 gives w = 5, and h must then exceed
  // 100.
  int w = static_cast<int16_t>(br.x - tl.x + 1), h = static_cast<int16_t>(tl.y - br.y + 1);
  if (count_outlines(blob) != 3 || w > 6 || h <= 20 * w) return;
  BLOB_CHOICE_LIST* list = slots->list;
  // The list must not be empty, since the walk ends only on reaching list->last. c and r run on
  // from the head, so the other choices lose their own values: a head rating of 2 gives 6, 18, 54
  // down the list.
  SLINK* p = list->first();
  float c = slots->rec[1]->certainty, r = slots->rec[1]->rating;
  for (;;) {
    BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
    c *= 3;
    r *= 3;
    e->certainty = c;
    e->rating = r;
    if (p == list->last) break;
    p = p->next;
  }
}

void run_decision_stages(RECOGNIZER_CLASSIFY_FIELDS* r, sdk_instance* instance, const CHOP_BLOB* blob,
                         CHOICE_SLOTS* slots) {
  const DECISION_STAGE_TABLE& stages = r->stages ? *r->stages : decision_stages();
  const CHAR_CODE_SET* set = r->char_set;
  const int32_t mode = sdk_get_recognition_mode(instance);
  int32_t id1 = *slots->id[1];
  // A: the feature-template check of English letters and digits.
  if (instance->script_class == 2 && instance->recognition_tradeoff != 2 && !instance->digit_filter &&
      (mode < 1 || mode > 4) && set && (set->property_bits(id1) & (kAlphaFlag | kDigitFlag)))
    run_stage(stages.template_check, r, instance, blob, slots);
  // The template check may have put another character first, so the id is read again before a rule
  // base is chosen.
  id1 = *slots->id[1];
  const CHAR_ID_TABLE& ids = instance->char_ids;
  const bool rule_chars = set && char_enabled(set, ids.c) && char_enabled(set, ids.i) && char_enabled(set, ids.l);
  // B: one rule base.
  if (instance->digit_filter) {
    run_stage(stages.digit_filter_rules, r, instance, blob, slots);
    thin_stack_rule(blob, slots);
    refresh_choice_ids(slots);
  } else if (instance->script_class == 1) {
    run_stage(stages.shape_rules, r, instance, blob, slots);
  } else if (rule_chars && id1 == *slots->id[2] && id1 != ids.c && id1 != ids.f) {
    run_stage(stages.agreed_choice_rules, r, instance, blob, slots);
  } else if (rule_chars) {
    // The head is saved to tell whether the shape rules changed it; the entry rules run only if
    // id, certainty and rating are all as before. Both stages are called directly, so the ids are
    // refreshed once, after both, and negative ratings are raised to 0 in between.
    const float c1 = slots->rec[1]->certainty, r1 = slots->rec[1]->rating;
    if (stages.shape_rules) stages.shape_rules(r, instance, blob, slots);
    for (int k = 1; k <= 4; ++k)
      if (slots->rec[k]->rating < 0) slots->rec[k]->rating = 0;
    const BLOB_CHOICE* head = slots->rec[1];
    if (head->unichar_id == id1 && head->certainty == c1 && head->rating == r1 && stages.entry_rules)
      stages.entry_rules(r, instance, blob, slots);
    refresh_choice_ids(slots);
  }
  // C: the recognition mode's rules.
  switch (mode) {
    case 1: run_stage(stages.micr_rules, r, instance, blob, slots); break;
    case 2: run_stage(stages.mrz_rules, r, instance, blob, slots); break;
    case 3: run_stage(stages.field_data_rules, r, instance, blob, slots); break;
    default: break;  // text, and CMC7 whose hook changes nothing
  }
}

}  // namespace

float recogniser_scale(const RECOGNIZER_CLASSIFY_FIELDS* recogniser) {
  return recogniser && recogniser->current_transform ? recogniser->current_transform->scale_factor() : 1.0f;
}

bool char_enabled(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count && set->slots[id].enabled;
}

// Checks the range only, not the enabled flag that char_enabled reads. The recogniser's own set
// takes precedence over the instance's.
bool raw_id_usable(const RECOGNIZER_CLASSIFY_FIELDS* recogniser, const sdk_instance* instance, int32_t id) {
  if (!instance || !instance->raw_id_rules || id < 0) return false;
  const CHAR_CODE_SET* set = recogniser ? recogniser->char_set : nullptr;
  if (!set) set = instance->current_char_set;
  return set && id < set->slot_count;
}

int classify_blob_choices(void* recogniser, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* blob,
                          CHOP_BLOB* next, BLOB_CHOICE_LIST** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!recogniser || !instance || !blob) return VK_ERR_INVALID_PARAMETER;
  RECOGNIZER_CLASSIFY_FIELDS* r = static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser);
  BLOB_CHOICE_LIST* list = new (std::nothrow) BLOB_CHOICE_LIST;
  if (!list) return ENGINE_NO_MEMORY;
  POLY_COPIES copies;
  const float xs = instance->image_x_scale, ys = instance->image_y_scale;
  int status = make_poly_blob(blob, xs, ys, &copies.blob);
  if (status != ENGINE_OK) {
    free_list(list);
    return status;
  }
  // This comes before the classifier check, so a blob without a polygonal copy succeeds even when
  // no classifier is installed.
  if (!copies.blob) {
    // Nothing closed: the blank choice alone, and no stage runs.
    BLOB_CHOICE* blank = new (std::nothrow) BLOB_CHOICE(0, 0, 0, 0, 0, 512.0f, -FLT_MAX, 0);
    if (!blank) {
      free_list(list);
      return ENGINE_NO_MEMORY;
    }
    list->append_element(blank);
    *out = list;
    return ENGINE_OK;
  }
  if (previous) status = make_poly_blob(previous, xs, ys, &copies.previous);
  if (status == ENGINE_OK && next) status = make_poly_blob(next, xs, ys, &copies.next);
  if (status != ENGINE_OK) {
    free_list(list);
    return status;
  }
  if (!r->blob_classifier) {
    free_list(list);
    return VK_ERR_NOT_AVAILABLE;
  }
  status = r->blob_classifier(r, instance, copies.previous, copies.blob, copies.next, r->current_word,
                              r->current_transform, list, 0);
  // The stages work from the original blob, so the copies can go now; nulling the pointers keeps
  // the destructor from freeing them a second time.
  free_poly_blob(copies.blob);
  free_poly_blob(copies.previous);
  free_poly_blob(copies.next);
  copies.blob = copies.previous = copies.next = nullptr;
  if (status != ENGINE_OK) {
    free_list(list);
    return status;
  }
  // An empty list is handed out as a success, but without the stages, which read the head choice.
  if (!list->is_empty()) {
    int32_t ids[5] = {};
    CHOICE_SLOTS slots;
    fill_choice_slots(list, ids, &slots);
    run_decision_stages(r, instance, blob, &slots);
  }
  *out = list;
  return ENGINE_OK;
}
