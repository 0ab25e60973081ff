/*
 * Caches classification results per blob box in an open-addressed table of kMatchTableSize
 * entries, and classifies blobs through that cache. A lookup packs the box corners into a key,
 * hashes it and probes forward until it meets the key or an unused entry. On a miss the instance's
 * hook classifies the blob, and a copy of its list goes into the table while the caller gets the
 * list itself. Lists are copied both on the way in and on a hit, so table and callers never share
 * one. Until clear_match_table has allocated the table, stores, lookups and merges do nothing and
 * report success.
 */
#include "wordrec/matchtab.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/chop_blob.h"
#include "vkstatus.h"

namespace {

void blob_key(const CHOP_BLOB* blob, int32_t* top_left, int32_t* bottom_right) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  *top_left = pack_corner(tl.x, tl.y);
  *bottom_right = pack_corner(br.x, br.y);
}

// Appends copies of the source's choices to the list; 1, or 2.
int append_copies(BLOB_CHOICE_LIST* list, const BLOB_CHOICE_LIST* source) {
  if (!source || source->is_empty()) return ENGINE_OK;
  // The list is a ring: last->next is the first element, and the loop ends only after last itself
  // is copied. A single element points to itself and is copied once.
  const SLINK* p = source->last->next;
  for (;;) {
    BLOB_CHOICE* copy = nullptr;
    if (copy_blob_choice_entry(static_cast<const BLOB_CHOICE*>(p), &copy) != ENGINE_OK) return ENGINE_NO_MEMORY;
    list->append_element(copy);
    if (p == source->last) break;
    p = p->next;
  }
  return ENGINE_OK;
}

// A null or empty source still yields a non-null, empty list. Callers rely on this to tell a hit
// without choices from a miss, which leaves *out null.
int copy_list(const BLOB_CHOICE_LIST* source, BLOB_CHOICE_LIST** out) {
  *out = new (std::nothrow) BLOB_CHOICE_LIST;
  if (!*out) return ENGINE_NO_MEMORY;
  return append_copies(*out, source);
}

// The pointer must be nulled along with the free, because match_table_store frees whatever choices
// a reused entry still holds.
void empty_entry(BLOB_MATCH_ENTRY* entry) {
  free_choice_list(entry->choices);
  entry->choices = nullptr;
  entry->top_left = entry->bottom_right = 0;
  entry->used = false;
}

}  // namespace

// The array comes from calloc, so it is released with free, after the lists its entries own.
WORDREC_INSTANCE_FIELDS::~WORDREC_INSTANCE_FIELDS() {
  if (!match_table) return;
  for (int32_t i = 0; i < kMatchTableSize; ++i) free_choice_list(match_table[i].choices);
  free(match_table);
}

void free_choice_list(BLOB_CHOICE_LIST* list) { delete list; }

// Each half passes through uint16_t, so that a negative x cannot sign-extend into the y half. For
// x = -1, y = 2 the key is 131072 + 65535 = 196607.
int32_t pack_corner(int16_t x, int16_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(x)) |
                              (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}

// The product is taken unsigned, so it wraps instead of overflowing and the index stays in 0..499.
// Corners 1310730 (x 10, y 20) and 3 give 3932190, hence index 190.
int32_t match_table_hash(int32_t top_left, int32_t bottom_right) {
  uint32_t product = static_cast<uint32_t>(top_left) * static_cast<uint32_t>(bottom_right);
  return static_cast<int32_t>(product % kMatchTableSize);
}

// The first call allocates; zeroed memory already is an empty entry (no choices, used false).
// Later calls keep the array and empty it in place.
int clear_match_table(sdk_instance* instance) {
  if (!instance->match_table) {
    instance->match_table = static_cast<BLOB_MATCH_ENTRY*>(calloc(kMatchTableSize, sizeof(BLOB_MATCH_ENTRY)));
    if (!instance->match_table) return ENGINE_NO_MEMORY;
  } else {
    for (int32_t i = 0; i < kMatchTableSize; ++i) empty_entry(&instance->match_table[i]);
  }
  instance->match_table_ready = true;
  return ENGINE_OK;
}

void free_match_table(sdk_instance* instance) {
  if (!instance->match_table) return;
  for (int32_t i = 0; i < kMatchTableSize; ++i) empty_entry(&instance->match_table[i]);
  free(instance->match_table);
  instance->match_table = nullptr;
  instance->match_table_ready = false;
}

// Takes the first unused entry on the probe path without looking for an equal key.
// classify_segment_blob stores only after a miss; a second entry for a box would lie behind the
// first, which is the one lookups return.
int match_table_store(sdk_instance* instance, const CHOP_BLOB* blob, const BLOB_CHOICE_LIST* list) {
  if (!instance->match_table) return ENGINE_OK;
  int32_t top_left, bottom_right;
  blob_key(blob, &top_left, &bottom_right);
  int32_t index = match_table_hash(top_left, bottom_right);
  // Linear probing with wrap-around: a key hashing to 499 whose entry is taken goes on to 0.
  // Lookup and merge must step the same way, or they would miss stored keys.
  for (int32_t probe = 0; probe < kMatchTableSize; ++probe, index = (index + 1) % kMatchTableSize) {
    BLOB_MATCH_ENTRY& entry = instance->match_table[index];
    if (entry.used) continue;
    entry.top_left = top_left;
    entry.bottom_right = bottom_right;
    entry.used = true;
    free_choice_list(entry.choices);
    entry.choices = new (std::nothrow) BLOB_CHOICE_LIST;
    if (!entry.choices) return ENGINE_NO_MEMORY;
    return append_copies(entry.choices, list);
  }
  return ENGINE_OK;  // full: the box is classified again next time
}

int match_table_find_box(sdk_instance* instance, int32_t top_left, int32_t bottom_right, BLOB_CHOICE_LIST** out) {
  *out = nullptr;
  if (!instance->match_table) return ENGINE_OK;
  int32_t index = match_table_hash(top_left, bottom_right);
  for (int32_t probe = 0; probe < kMatchTableSize; ++probe, index = (index + 1) % kMatchTableSize) {
    const BLOB_MATCH_ENTRY& entry = instance->match_table[index];
    if (!entry.used) return ENGINE_OK;
    if (entry.top_left == top_left && entry.bottom_right == bottom_right) return copy_list(entry.choices, out);
  }
  return ENGINE_OK;
}

int match_table_find_blob(sdk_instance* instance, const CHOP_BLOB* blob, BLOB_CHOICE_LIST** out) {
  int32_t top_left, bottom_right;
  blob_key(blob, &top_left, &bottom_right);
  return match_table_find_box(instance, top_left, bottom_right, out);
}

// Entries are never removed one by one, so a key cannot lie beyond an empty
// entry of its probe path: the first empty entry ends the search.
int match_table_merge(sdk_instance* instance, const CHOP_BLOB* blob, const BLOB_CHOICE_LIST* list) {
  if (!instance->match_table) return ENGINE_OK;
  int32_t top_left, bottom_right;
  blob_key(blob, &top_left, &bottom_right);
  int32_t index = match_table_hash(top_left, bottom_right);
  for (int32_t probe = 0; probe < kMatchTableSize; ++probe, index = (index + 1) % kMatchTableSize) {
    BLOB_MATCH_ENTRY& entry = instance->match_table[index];
    if (!entry.used) {
      // An unknown box is only reported: the merge never adds an entry and still returns success.
      fputs("Can not update uninitialized entry in match_table\n", stderr);
      return ENGINE_OK;
    }
    if (entry.top_left != top_left || entry.bottom_right != bottom_right) continue;
    if (!list || list->is_empty()) return ENGINE_OK;
    if (!entry.choices) {
      entry.choices = new (std::nothrow) BLOB_CHOICE_LIST;
      if (!entry.choices) return ENGINE_NO_MEMORY;
    }
    BLOB_CHOICE_LIST* stored = entry.choices;
    // Walk both lists once; a new choice missing at the stored position is
    // inserted before it.
    SLINK* previous = stored->last;
    // Because previous starts at last, an insertion before the first element is linked from
    // last->next and becomes the new first. Insertions always go before current, so stored->last
    // itself never changes. Stored A B merged with A X B gives A X B.
    SLINK* current = stored->is_empty() ? nullptr : stored->last->next;
    bool stored_done = current == nullptr;
    const SLINK* fresh = list->last->next;
    for (;;) {
      if (stored_done) break;
      const BLOB_CHOICE* incoming = static_cast<const BLOB_CHOICE*>(fresh);
      if (static_cast<BLOB_CHOICE*>(current)->unichar_id == incoming->unichar_id) {
        // Noted before advancing, since in the ring the step past last leads back to the first
        // element, which would then be compared again.
        bool was_last = current == stored->last;
        previous = current;
        current = current->next;
        if (was_last) stored_done = true;
      } else {
        BLOB_CHOICE* copy = nullptr;
        if (copy_blob_choice_entry(incoming, &copy) != ENGINE_OK) return ENGINE_NO_MEMORY;
        copy->next = current;
        previous->next = copy;
        previous = copy;
      }
      if (fresh == list->last) break;
      fresh = fresh->next;
    }
    return ENGINE_OK;
  }
  return ENGINE_OK;
}

// The link is cleared after copying, so the new choice belongs to no ring until append_copies or
// the merge links it.
int copy_blob_choice_entry(const BLOB_CHOICE* choice, BLOB_CHOICE** out) {
  *out = new (std::nothrow) BLOB_CHOICE;
  if (!*out) return ENGINE_NO_MEMORY;
  (*out)->copy_from(*choice);
  (*out)->next = nullptr;
  return ENGINE_OK;
}

int classify_segment_blob(void* recognizer, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* blob,
                          CHOP_BLOB* next, BLOB_CHOICE_LIST** out) {
  *out = nullptr;
  int status = match_table_find_blob(instance, blob, out);
  // An empty list counts as a hit here, so a box that produced no choices is not classified again.
  if (status != ENGINE_OK || *out) return status;
  if (!instance->classify_blob_hook) return VK_ERR_NOT_AVAILABLE;
  BLOB_CHOICE_LIST* list = nullptr;
  status = instance->classify_blob_hook(recognizer, instance, previous, blob, next, &list);
  if (status != ENGINE_OK) {
    free_choice_list(list);
    return status;
  }
  // Every choice receives the box width and its top and bottom ordinates. This comes before the
  // store, so that the cached copies carry the same values as the list handed out.
  if (list && !list->is_empty()) {
    TPOINT tl, br;
    blob_bounding_box(blob, &tl, &br);
    SLINK* p = list->last->next;
    for (;;) {
      BLOB_CHOICE* choice = static_cast<BLOB_CHOICE*>(p);
      choice->value_a = static_cast<int16_t>(br.x - tl.x);
      choice->value_c = tl.y;
      choice->value_b = br.y;
      if (p == list->last) break;
      p = p->next;
    }
  }
  // A null list from the hook is stored as an empty one. If storing fails, the list is freed here
  // and *out stays null.
  status = match_table_store(instance, blob, list);
  if (status != ENGINE_OK) {
    free_choice_list(list);
    return status;
  }
  *out = list;
  return ENGINE_OK;
}

// The old values are saved and restored rather than reset to 0, since the piece may already have
// been marked. The key holds the box alone, so on a hit the stored result comes back whatever the
// two marks say.
int classify_chopped_piece(void* recognizer, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* piece,
                           CHOP_BLOB* next, BLOB_CHOICE_LIST** out) {
  const int8_t was_chopped = piece->chopped;
  const uint8_t was_flagged = instance->chop_piece_flag;
  piece->chopped = 1;
  instance->chop_piece_flag = 1;
  int status = classify_segment_blob(recognizer, instance, previous, piece, next, out);
  instance->chop_piece_flag = was_flagged;
  piece->chopped = was_chopped;
  return status;
}

// Blobs and lists are matched by position, and the walk ends with the shorter of the two. A null
// list in the vector changes nothing in the table.
int store_match_choices(void* recognizer, sdk_instance* instance, const CHOP_WORD* word,
                        GenericVector<BLOB_CHOICE_LIST*>* choices) {
  (void)recognizer;
  int32_t index = 0;
  for (const CHOP_BLOB* blob = word->first_blob; blob && index < choices->size(); blob = blob->next_blob, ++index) {
    int status = match_table_merge(instance, blob, (*choices)[index]);
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}
