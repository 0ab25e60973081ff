// Rules for a blob whose classifier put the same character first and
// second: only choice 1 is looked at, and a rule may give it another
// character or another score, never reorder the list.
#ifndef ENGINE_AGREED_CHOICE_RULES_H
#define ENGINE_AGREED_CHOICE_RULES_H

#include <stdint.h>

#include "wordrec/classify_entry.h"

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;
struct CHOP_BLOB;
struct sdk_instance;

void apply_agreed_choice_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                               BLOB_CHOICE* choice1, BLOB_CHOICE_LIST* list);
// The same as a decision stage of the classification entry.
void agreed_choice_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                               const CHOP_BLOB* blob, CHOICE_SLOTS* slots);

// The widest run of empty columns between the outlines' column ranges
// (closed by a marked column); -1 without one or when W < 1.
int32_t widest_empty_run(const CHOP_BLOB* blob, int32_t left, int32_t width);

#endif
