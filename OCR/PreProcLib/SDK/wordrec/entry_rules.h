// The classification entry's own shape rules: run after the main rule base
// left the first choice untouched, they settle a further set of look-alikes
// (small marks, o/O/0, B/3/8, b/h, A/4, R/9, r/i, i/1, </c, |/I, s/6, H/6,
// l/) and others) by the blob's outlines and side profiles.
#ifndef ENGINE_ENTRY_RULES_H
#define ENGINE_ENTRY_RULES_H

#include <stdint.h>

#include "wordrec/classify_entry.h"

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;
struct CHOP_BLOB;
struct sdk_instance;

void apply_entry_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                       BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                       BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list);
void entry_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                       CHOICE_SLOTS* slots);

#endif
