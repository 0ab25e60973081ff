// A word's reject map: after the confusable-character fix-ups, one entry per
// character of the best choice with the reasons not to trust it (spaces,
// poor certainty against the word's own spread, doubtful 1/I/l, words not
// accepted or not in a dictionary, blobs at the image's edge, doubtful
// hyphens and full stops).
#ifndef ENGINE_REJECT_MAP_RULES_H
#define ENGINE_REJECT_MAP_RULES_H

#include <stdint.h>

struct sdk_instance;
struct WERD_RES;
struct WORD_CHOICE;
struct BLOB_CHOICE_LIST;

// choices: the word's blob-choice lists in blob order; pass 1 or 2. 1, a
// step's failure status (2 out of memory, -16 while a dictionary question
// has no answerer), or the status of the final text rebuild.
int make_reject_map(sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count,
                    int32_t pass);
void reject_mostly_rejects(sdk_instance* instance, WERD_RES* word);
int16_t count_alphanums(const sdk_instance* instance, const WERD_RES* word);
// The dictionary type, with the document dictionary (7) reported as 0.
int safe_dict_word(sdk_instance* instance, const WORD_CHOICE* choice, int32_t* type);

// Steps with names of their own.
int decide_word_done(sdk_instance* instance, WERD_RES* word, int32_t pass);
void reject_blank_positions(WERD_RES* word);
float poor_match_threshold(BLOB_CHOICE_LIST* const* choices, int32_t count);
void reject_poor_choices(WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count);
void reject_near_edge_blobs(sdk_instance* instance, WERD_RES* word);
int check_hyphen_shapes(sdk_instance* instance, WERD_RES* word);
int has_dangerous_ambiguity(sdk_instance* instance, WERD_RES* word, bool* dangerous);

#endif
