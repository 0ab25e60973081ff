// The blob match table: a per-instance cache of classification results keyed
// by the exact box of the classified blob, so that a piece classified again
// while a word is chopped and re-segmented is not classified twice; and the
// classification of a segmentation blob through it.
#ifndef ENGINE_MATCHTAB_H
#define ENGINE_MATCHTAB_H

#include <stdint.h>

#include "ccstruct/choices.h"
#include "ccstruct/seg_records.h"
#include "cutil/generic_vector.h"

struct sdk_instance;

constexpr int32_t kMatchTableSize = 500;

struct BLOB_MATCH_ENTRY {
  int32_t top_left;      // x in the low half, y in the high half
  int32_t bottom_right;
  BLOB_CHOICE_LIST* choices;  // the table's own copy
  bool used;  // a box at the origin packs to 0, so emptiness has its own flag
};

int32_t pack_corner(int16_t x, int16_t y);
int32_t match_table_hash(int32_t top_left, int32_t bottom_right);

int clear_match_table(sdk_instance* instance);  // 1, or 2
void free_match_table(sdk_instance* instance);
int match_table_store(sdk_instance* instance, const CHOP_BLOB* blob, const BLOB_CHOICE_LIST* list);
int match_table_find_box(sdk_instance* instance, int32_t top_left, int32_t bottom_right, BLOB_CHOICE_LIST** out);
int match_table_find_blob(sdk_instance* instance, const CHOP_BLOB* blob, BLOB_CHOICE_LIST** out);
int match_table_merge(sdk_instance* instance, const CHOP_BLOB* blob, const BLOB_CHOICE_LIST* list);
int copy_blob_choice_entry(const BLOB_CHOICE* choice, BLOB_CHOICE** out);
void free_choice_list(BLOB_CHOICE_LIST* list);

// Classifies through the table; on a miss through the instance's classifier
// hook (no hook: -16). The list handed out belongs to the caller.
int classify_segment_blob(void* recognizer, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* blob,
                          CHOP_BLOB* next, BLOB_CHOICE_LIST** out);
// The same for a piece of a cut: the piece counts as chopped and the
// instance's chop-piece flag is up while it is read (the shape rules that
// know chopped pieces test them); both are put back afterwards.
int classify_chopped_piece(void* recognizer, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* piece,
                           CHOP_BLOB* next, BLOB_CHOICE_LIST** out);
int store_match_choices(void* recognizer, sdk_instance* instance, const CHOP_WORD* word,
                        GenericVector<BLOB_CHOICE_LIST*>* choices);

#endif
