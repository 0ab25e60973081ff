// Rules of the field-data recognition mode (form fields): they favour
// capitals, digits and the marks '/', '-' and '.' over look-alikes.
#ifndef ENGINE_FIELD_DATA_RULES_H
#define ENGINE_FIELD_DATA_RULES_H

#include <stdint.h>

#include "wordrec/classify_entry.h"

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;
struct CHOP_BLOB;
struct sdk_instance;

void apply_field_data_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                            BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                            BLOB_CHOICE* further, BLOB_CHOICE_LIST* list);
// The same as a decision stage of the classification entry.
void field_data_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                            CHOICE_SLOTS* slots);

#endif
