// Feature-template check of an English first choice: the blob's profile
// feature record is compared with the language's stored templates of the
// characters in its choice list; agreement on choice 1 strengthens it, a
// clear agreement on another character moves that one to the head.
#ifndef ENGINE_TEMPLATE_CHECK_H
#define ENGINE_TEMPLATE_CHECK_H

#include <stdint.h>

#include "wordrec/classify_entry.h"

struct BLOB_CHOICE;
struct BLOB_CHOICE_LIST;
struct BLOB_PROFILE_FEATURES;
struct CHOP_BLOB;
struct sdk_instance;

void apply_template_check(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                          BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                          BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list);
void template_check_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                          CHOICE_SLOTS* slots);

// The 32 means of a record (the profile record stores them already made).
void feature_means(const BLOB_PROFILE_FEATURES* record, float means[32]);
// Height class of an English id: 1 tall, -1 descending, 0 x-height, 156
// excluded (also for ids outside 0..107).
int template_height_class(int32_t id);

#endif
