// Rules of the particular recognition modes, run after the rule bases: MICR
// cheque digits (a '6' of three loops is an '8'), CMC7 (measured only) and
// machine-readable zones (the filler '<' and a few pairs of look-alikes).
#ifndef ENGINE_MODE_RULES_H
#define ENGINE_MODE_RULES_H

#include <stdint.h>

#include "wordrec/classify_entry.h"

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;
struct CHOP_BLOB;
struct CHOP_OUTLINE;
struct sdk_instance;

void apply_micr_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                      BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3, BLOB_CHOICE* choice3);
void apply_cmc7_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob);
void apply_mrz_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                     BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3, BLOB_CHOICE* choice3,
                     int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list);

// The same as decision stages of the classification entry.
void micr_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                      CHOICE_SLOTS* slots);
void mrz_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                     CHOICE_SLOTS* slots);

// The M-against-G crossing counts of an outline's ring: edges strictly across
// the columns x1 and x3, and edges from below y1 to at or above it (either way).
void mrz_crossings(const CHOP_OUTLINE* outline, int32_t x1, int32_t x3, int32_t y1, int32_t* kx, int32_t* kx3,
                   int32_t* ky);

#endif
