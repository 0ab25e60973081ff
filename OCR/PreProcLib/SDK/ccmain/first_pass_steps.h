// What the first pass reaches through the engine record (steps that live
// elsewhere, absent: "not available") and its share of the instance: the
// certainty tallies of the recognition passes.
#ifndef ENGINE_FIRST_PASS_STEPS_H
#define ENGINE_FIRST_PASS_STEPS_H

#include <stdint.h>

class Recognizer;
struct sdk_instance;
struct WERD_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;
struct PAGE_RESULT_ITERATOR;
struct SAMPLE_CLUSTER_LIST;
struct CHAR_SAMPLE_LIST;

// The page adaption's word test and cluster re-check, and the CJK first
// pass. Each answers a status; an absent one counts as -16.
struct FIRST_PASS_STEPS {
  int (*check_word_for_adaption)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, uint16_t mode,
                                 uint8_t* adaptable) = nullptr;
  int (*recheck_rejects_by_clusters)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                                     SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* samples) = nullptr;
  int (*cjk_first_pass)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                        TEXT_BLOCK* block, uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                        CHAR_SAMPLE_LIST* samples, PAGE_RESULT_ITERATOR* page) = nullptr;
};

#endif
