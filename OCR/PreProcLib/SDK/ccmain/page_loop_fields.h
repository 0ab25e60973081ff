// The page loops' share of the instance and of the engine record: the
// progress monitor, the page counters and quality sums, the pass settings,
// and the record through which the loops reach every step they run.
#ifndef ENGINE_PAGE_LOOP_FIELDS_H
#define ENGINE_PAGE_LOOP_FIELDS_H

#include <stdint.h>
#include <time.h>

#include "vkkrn_threads.h"

struct sdk_instance;
struct WERD;
struct WERD_RES;
struct ROW_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;
struct PAGE_RESULT;
struct PAGE_RESULT_ITERATOR;
template <typename COUNT>
struct CHAIN_OUTLINE_T;
typedef CHAIN_OUTLINE_T<int16_t> CHAIN_OUTLINE;
struct BOX16;
struct SAMPLE_CLUSTER_LIST;
struct CHAR_SAMPLE_LIST;
class Recognizer;

// Progress and stop record of a page: the loops write progress and alive and
// ask abort_check (non-zero: stop); deadline is a clock() value, 0 for none.
struct PROGRESS_MONITOR {
  int16_t progress = 0;
  uint8_t alive = 0;
  uint8_t (*abort_check)(sdk_instance* instance, void* abort_context, int32_t dictionary_word_count,
                         void* progress_context) = nullptr;
  void* abort_context = nullptr;
  clock_t deadline = 0;
};

// Every step the page loops call. The ones already in the engine are
// connected when the record is made; the others stay empty until their code
// connects itself, and an empty step answers "not available" (-16).
// Each returns 1 or a failure status.
struct PAGE_PASS_STEPS {
  PAGE_PASS_STEPS();

  // Words: first and second reading, the page adaption's collections and
  // re-checks, the full-stop rejections.
  int (*recognize_word_first_pass)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                                   TEXT_BLOCK* block, int32_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                                   CHAR_SAMPLE_LIST* waiting, PAGE_RESULT_ITERATOR* page);
  int (*run_word_second_pass)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_BLOCK* block,
                              TEXT_ROW* row);
  int (*check_word_for_adaption)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, uint16_t mode,
                                 uint8_t* adaptable);
  int (*gather_char_samples)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                             SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting);
  int (*gather_m_samples)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                          SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting);
  int (*recheck_rejects_by_clusters)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                                     SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting);
  int (*recheck_m_by_clusters)(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                               SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting);
  int (*reject_every_full_stop)(WERD_RES* word);
  int (*reject_doubtful_full_stops)(sdk_instance* instance, WERD_RES* word);
  // Frees the elements of the instance's four adaption lists.
  int (*empty_adaption_lists)(sdk_instance* instance);
  // Slant: detection (a scratch area it allocates with malloc is freed by
  // the loop), the shear of one chain outline, and the refit of a word
  // result's own (combined) word from the baseline values it keeps.
  int (*detect_word_slant)(sdk_instance* instance, WERD* word, int32_t* work, int32_t height_limit, void** scratch);
  int (*shear_outline)(CHAIN_OUTLINE* outline, int16_t left, int16_t right, int32_t* work, int32_t reference_y,
                       BOX16* out_box, float factor, int32_t offset, uint8_t* stop);
  int (*refit_owned_word)(sdk_instance* instance, TEXT_ROW* row, int32_t value, WERD* word, Recognizer* recogniser);
  // Page: spaces, word measures, quality rejection, font voting, output.
  int (*fix_fuzzy_space_runs)(Recognizer* recogniser, sdk_instance* instance, PROGRESS_MONITOR* monitor,
                              int32_t word_count, PAGE_RESULT* page);
  // The word's unchanged blobs and its matching characters (all, and the
  // accepted ones), measured on one normalised copy of the word.
  int (*word_blob_and_match_quality)(sdk_instance* instance, WERD_RES* word, ROW_RES* row, int16_t* unchanged_blobs,
                                     int16_t* matches, int16_t* accepted_matches);
  int (*word_outline_errors)(sdk_instance* instance, WERD_RES* word, int16_t* count);
  int (*reject_by_page_quality)(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* page,
                                uint8_t good_quality);
  int (*vote_page_fonts)(Recognizer* recogniser, PAGE_RESULT_ITERATOR* page);
  int (*write_page_output)(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* page,
                           uint8_t buffer_has_room, const BOX16* target);
  // The threaded loop's pool (the kernel's by default): 1 when queued.
  int (*queue_user_work_item)(int (*entry)(void*), void* context, uint32_t flags);
};

// Settings the page loops read on every use (never copied), and the five
// defaults every new instance takes into its control part.
struct PAGE_LOOP_ENGINE_SETTINGS {
  uint8_t keep_word_spacing = 1;
  uint8_t full_stop_reject_all = 0;
  uint8_t full_stop_reject_suspect = 0;
  double quality_max_reject_ratio = 0.08;
  double quality_min_blob_ratio = 0.0;
  double quality_max_outline_ratio = 1.0;
  double quality_min_char_ratio = 0.95;
  uint8_t char_adapt_after_pass1 = 0;
  uint8_t char_adaption_enabled = 0;
  uint8_t char_adapt_after_final_pass = 0;
  uint8_t char_adapt_before_pass1 = 0;
  uint8_t minimal_rejection_pass1 = 0;
  int32_t adaptable_test_mode = 3;
  uint8_t default_accept_string_output = 0;
  int32_t default_adaption_mode_bits = 39;
  uint8_t default_minimal_accept_adaption = 0;
  int32_t default_recognition_mode = 1;
  uint8_t default_output_extra_step = 1;
  uint8_t reject_bad_quality_words = 1;
  uint8_t output_without_monitor = 0;
  PAGE_PASS_STEPS page_pass_steps;
};

struct PAGE_LOOP_INSTANCE_FIELDS {
  PAGE_LOOP_INSTANCE_FIELDS();
  ~PAGE_LOOP_INSTANCE_FIELDS();
  PAGE_LOOP_INSTANCE_FIELDS(const PAGE_LOOP_INSTANCE_FIELDS&) = delete;
  PAGE_LOOP_INSTANCE_FIELDS& operator=(const PAGE_LOOP_INSTANCE_FIELDS&) = delete;

  // The page's monitor (not owned; none without a recognition job), the
  // switch that keeps abort_check from being asked, and its context.
  PROGRESS_MONITOR* progress_monitor = nullptr;
  uint8_t progress_callback_off = 0;
  void* progress_context = nullptr;
  // Serialises the threaded loop's progress reports and stop checks.
  VKReaderWriterLock progress_lock;
  int32_t word_count = 0;
  int32_t dictionary_word_count = 0;
  int16_t blob_quality_total = 0;
  int16_t outline_error_total = 0;
  int16_t char_quality_total = 0;
  int16_t good_char_total = 0;
  int16_t good_char_quality_total = 0;
  int32_t page_confidence = 100;  // 0 to 100, read back by the wrapper
  // The page adaption's lists (made on the first page; owned).
  SAMPLE_CLUSTER_LIST* m_cluster_list = nullptr;
  CHAR_SAMPLE_LIST* m_waiting_samples = nullptr;
  SAMPLE_CLUSTER_LIST* char_cluster_list = nullptr;
  CHAR_SAMPLE_LIST* char_waiting_samples = nullptr;
};

// Copies the engine's five control defaults into a new instance and zeroes
// its page counters.
void init_page_loop_fields(sdk_instance* instance);

#endif
