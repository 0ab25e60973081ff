// The four choice slots the decision stages work on, and the effects their
// rules apply to the slot records and the choice list. Rules test the
// caller's copies of the first four ids and write only records and list.
#ifndef ENGINE_CHOICE_EFFECTS_H
#define ENGINE_CHOICE_EFFECTS_H

#include <stdint.h>

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;

struct CHOICE_SLOTS {
  int32_t* id[5];        // [1]..[4]: the caller's copies of the slot records' ids
  BLOB_CHOICE* rec[5];   // [1]..[4]: the first four records, repeating from the head
  BLOB_CHOICE_LIST* list;
};

// Fills the slots from the head of a non-empty list and copies the ids.
void fill_choice_slots(BLOB_CHOICE_LIST* list, int32_t ids[5], CHOICE_SLOTS* slots);
// Copies the records' ids into the caller's copies again.
void refresh_choice_ids(CHOICE_SLOTS* slots);

// Characters that the language lacks have id -1: effects never write one.
inline bool char_known(int32_t id) { return id >= 0; }

// slot k's record takes id (skipped for an absent id).
void set_choice(CHOICE_SLOTS* s, int k, int32_t id);
// slot 1 takes id k, slot k takes id 1.
void swap_choices(CHOICE_SLOTS* s, int k);
// slot 1 takes id3, slot 2 id1, slot 3 id2.
void rotate_choices(CHOICE_SLOTS* s);

// Walks the list from its k-th element carrying ids down, starting with x:
// stops after the element that held `stop` (no stop for -2). Returns the
// element where the walk stopped, or null when it ran off the end. Nothing
// happens for an absent x.
BLOB_CHOICE* promote_walk(BLOB_CHOICE_LIST* list, int32_t x, int k, int32_t stop);
inline BLOB_CHOICE* promote(BLOB_CHOICE_LIST* list, int32_t x) { return promote_walk(list, x, 1, x); }
inline BLOB_CHOICE* promote_to(BLOB_CHOICE_LIST* list, int32_t x, int k) { return promote_walk(list, x, k, x); }
constexpr int32_t kNoStop = -2;
inline void insert_choice(BLOB_CHOICE_LIST* list, int32_t x) { promote_walk(list, x, 1, kNoStop); }

// certainty := min(0, certainty + c); rating := max(0, rating - r).
void boost(BLOB_CHOICE* rec, float c, float r);
// rating += r, certainty -= c; clamped to the score ranges when asked.
void demote(BLOB_CHOICE* rec, float r, float c, bool clamped);
// demote for every element of the list from the first.
void demote_all(BLOB_CHOICE_LIST* list, float r, float c, bool clamped);
// certainty := min(0, certainty * 0.5); rating := max(0, rating * 0.5).
void halve(BLOB_CHOICE* rec);

#endif
