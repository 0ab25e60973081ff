// Steps the serial and the threaded page loop share.
#ifndef ENGINE_PAGE_LOOP_SHARED_H
#define ENGINE_PAGE_LOOP_SHARED_H

#include <stdint.h>

#include "ccmain/page_loop_fields.h"
#include "Engine/sdk_instance.h"

// The adaption modes live with the rest of the page adaption's settings.
inline const PAGE_ADAPTION_SETTINGS& page_adaption(const PAGE_LOOP_ENGINE_SETTINGS& s) {
  return static_cast<const sdk_engine&>(s).adaption;
}

struct C_BLOB;

// A pass stopped at the deadline or on request (the loop answers 1).
constexpr int kPageLoopStopped = 0x7fff0001;

const PAGE_PASS_STEPS& page_steps(const sdk_instance* instance);
// The detection's mark on a blob it leaves as it is (C_BLOB::flag0).
uint8_t blob_slant_mark(const C_BLOB* blob);
// word_count, or 1 while it is 0.
int32_t page_word_divisor(const sdk_instance* instance);
// Deadline passed or abort_check asked to stop.
bool loop_should_stop(sdk_instance* instance, PROGRESS_MONITOR* monitor);
int call_first_pass(const PAGE_PASS_STEPS& steps, Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                    TEXT_ROW* row, TEXT_BLOCK* block, int32_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                    CHAR_SAMPLE_LIST* waiting, PAGE_RESULT_ITERATOR* it);
// The adaptability override of an adaption-test run (minimal accept).
int adaption_override(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word);
void setup_page_loop(sdk_instance* instance, int32_t* saved_mode_bits);
// word_count (1 without a monitor), rows when asked, owned words refitted.
int count_and_refit(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it,
                    PROGRESS_MONITOR* monitor, int32_t* rows);
// Zone sizes, emptied adaption lists, zeroed counters.
int reset_page_state(sdk_instance* instance, PAGE_RESULT_ITERATOR* it);
int adaption_after_first_pass(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it,
                              PROGRESS_MONITOR* monitor);
int collect_after_second_pass(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word);
bool inside_target(const WERD_RES* word, const BOX16* target);
bool page_of_good_quality(const sdk_instance* instance, const PAGE_RESULT* page);
int32_t confidence_from_rate(float rate);
// Fuzzy spaces, final pass, quality rejection, font voting and output.
int finish_page(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page, PAGE_RESULT_ITERATOR* it,
                PROGRESS_MONITOR* monitor, const BOX16* target, uint16_t passes);
int output_without_passes(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it,
                          const BOX16* target);
int write_output(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it, const BOX16* target);

#endif
