/*
 * Reorders and rescores a ring of recognition choices in place: ids move between fixed records,
 * and no record is added, removed or relinked. The slot effects take their ids from the caller's
 * copies, which keep the old values until refresh_choice_ids runs, while the walks go from the
 * head to `last`.
 */
#include "wordrec/choice_effects.h"

#include "ccstruct/choices.h"

void fill_choice_slots(BLOB_CHOICE_LIST* list, int32_t ids[5], CHOICE_SLOTS* slots) {
  slots->list = list;
  SLINK* p = list->first();
  for (int k = 1; k <= 4; ++k) {
    slots->rec[k] = static_cast<BLOB_CHOICE*>(p);
    slots->id[k] = &ids[k];
    // A list of two records A and B therefore fills slots 1 to 4 with A, B, A, B, so writing slot
    // 3 also changes slot 1's record.
    p = p->next;  // the ring wraps to the head when the list is short
  }
  slots->rec[0] = nullptr;
  slots->id[0] = &ids[0];
  refresh_choice_ids(slots);
}

void refresh_choice_ids(CHOICE_SLOTS* slots) {
  for (int k = 1; k <= 4; ++k) *slots->id[k] = slots->rec[k]->unichar_id;
}

void set_choice(CHOICE_SLOTS* s, int k, int32_t id) {
  if (char_known(id)) s->rec[k]->unichar_id = id;
}

void swap_choices(CHOICE_SLOTS* s, int k) {
  int32_t a = *s->id[1], b = *s->id[k];
  s->rec[1]->unichar_id = b;
  s->rec[k]->unichar_id = a;
}

void rotate_choices(CHOICE_SLOTS* s) {
  int32_t a = *s->id[1], b = *s->id[2], c = *s->id[3];
  s->rec[1]->unichar_id = c;
  s->rec[2]->unichar_id = a;
  s->rec[3]->unichar_id = b;
}

// The list keeps its length, so an id can fall off the end. With ids 5, 7, 9, promoting 9 gives 9,
// 5, 7 and returns the third element; promoting 4 gives 4, 5, 7, loses 9 and returns null.
BLOB_CHOICE* promote_walk(BLOB_CHOICE_LIST* list, int32_t x, int k, int32_t stop) {
  if (!char_known(x) || !list || list->is_empty()) return nullptr;
  SLINK* p = list->first();
  for (int i = 1; i < k; ++i) {
    if (p == list->last) return nullptr;
    p = p->next;
  }
  int32_t carried = x;
  for (;;) {
    BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
    int32_t remembered = e->unichar_id;
    e->unichar_id = carried;
    if (stop != kNoStop && remembered == stop) return e;
    carried = remembered;
    if (p == list->last) return nullptr;
    p = p->next;
  }
}

void boost(BLOB_CHOICE* rec, float c, float r) {
  float cert = rec->certainty + c;
  float rat = rec->rating - r;
  rec->certainty = cert < 0 ? cert : 0;
  rec->rating = rat > 0 ? rat : 0;
}

void demote(BLOB_CHOICE* rec, float r, float c, bool clamped) {
  rec->rating += r;
  rec->certainty -= c;
  if (clamped) {
    if (rec->rating < 0) rec->rating = 0;
    if (rec->certainty > 0) rec->certainty = 0;
  }
}

void demote_all(BLOB_CHOICE_LIST* list, float r, float c, bool clamped) {
  if (!list || list->is_empty()) return;
  SLINK* p = list->first();
  for (;;) {
    demote(static_cast<BLOB_CHOICE*>(p), r, c, clamped);
    if (p == list->last) break;
    p = p->next;
  }
}

void halve(BLOB_CHOICE* rec) {
  float cert = rec->certainty * 0.5f, rat = rec->rating * 0.5f;
  rec->certainty = cert < 0 ? cert : 0;
  rec->rating = rat > 0 ? rat : 0;
}
