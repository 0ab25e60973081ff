// Rules for zones whose character filter holds digits: they steer a blob
// towards the digits and the few marks found among them, reordering the
// choice list or pushing all of it down.
#ifndef ENGINE_DIGIT_ZONE_RULES_H
#define ENGINE_DIGIT_ZONE_RULES_H

#include <stdint.h>

#include "wordrec/classify_entry.h"

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;
struct CHOP_BLOB;
struct sdk_instance;

void apply_digit_filter_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                              BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                              BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list);
// The same as a decision stage of the classification entry.
void digit_filter_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                              const CHOP_BLOB* blob, CHOICE_SLOTS* slots);

// Every element loses c of certainty; its rating becomes -6 times the new
// certainty.
void push_down_all(BLOB_CHOICE_LIST* list, float c);

#endif
