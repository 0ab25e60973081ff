/*
 * Adapts engine functions to the signatures in PAGE_PASS_STEPS and manages the page loops'
 * per-instance state. The adapters drop arguments their targets do not take, convert flags or
 * counts, and hand the status back unchanged. The loops call through the record, so a step can be
 * replaced without touching them. An instance's lock is created at construction, while its
 * settings are filled in separately, once its engine is known.
 */
#include "ccmain/fuzzy_spaces.h"
#include "ccmain/font_votes.h"
#include "ccmain/char_samples.h"
#include "ccmain/page_loop_fields.h"
#include "ccmain/page_output.h"
#include "ccmain/quality_rejection.h"
#include "api/recognizer.h"
#include "Engine/sdk_instance.h"
#include "vkkrn_threads.h"

namespace {

int fuzzy_space_runs(Recognizer*, sdk_instance* instance, PROGRESS_MONITOR*, int32_t word_count, PAGE_RESULT* page) {
  return fix_fuzzy_spaces(instance, word_count, page);
}

int outline_errors(sdk_instance* instance, WERD_RES* word, int16_t* count) {
  // Starts at zero so that the caller's count is defined even if the measurement fails before
  // storing one.
  int32_t errors = 0;
  int status = word_outline_errors(instance, word, &errors);
  *count = static_cast<int16_t>(errors);
  return status;
}

int page_quality(Recognizer*, sdk_instance* instance, PAGE_RESULT_ITERATOR* page, uint8_t good) {
  return quality_based_rejection(instance, page, good != 0, 0.0f);
}

int page_fonts(Recognizer* recogniser, PAGE_RESULT_ITERATOR* page) { return vote_page_fonts(recogniser, page); }

int page_output(Recognizer*, sdk_instance* instance, PAGE_RESULT_ITERATOR* page, uint8_t room, const BOX16* target) {
  return output_pass(instance, page, room != 0, target);
}

int pool_queue(int (*entry)(void*), void* context, uint32_t flags) {
  // The threaded loop takes any answer but 1 as a refusal and counts the item as finished itself.
  return VKThreadPool::QueueUserWorkItem(entry, context, flags);
}

}  // namespace

// Steps left null must be connected before use; callers test for null and answer
// VK_ERR_NOT_AVAILABLE instead of calling.
PAGE_PASS_STEPS::PAGE_PASS_STEPS()
    : recognize_word_first_pass(nullptr),
      run_word_second_pass(nullptr),
      check_word_for_adaption(nullptr),
      gather_char_samples(nullptr),
      gather_m_samples(nullptr),
      recheck_rejects_by_clusters(nullptr),
      recheck_m_by_clusters(nullptr),
      reject_every_full_stop(nullptr),
      reject_doubtful_full_stops(nullptr),
      empty_adaption_lists(nullptr),
      detect_word_slant(nullptr),
      shear_outline(nullptr),
      refit_owned_word(nullptr),
      fix_fuzzy_space_runs(&fuzzy_space_runs),
      word_blob_and_match_quality(&word_blob_and_char_quality),
      word_outline_errors(&outline_errors),
      reject_by_page_quality(&page_quality),
      vote_page_fonts(&page_fonts),
      write_page_output(&page_output),
      queue_user_work_item(&pool_queue) {}

PAGE_LOOP_INSTANCE_FIELDS::PAGE_LOOP_INSTANCE_FIELDS() { progress_lock.Create(); }

// The lists are owned here, and copying is disabled so no two instances delete the same ones.
// Lists never made are null, which delete ignores.
PAGE_LOOP_INSTANCE_FIELDS::~PAGE_LOOP_INSTANCE_FIELDS() {
  delete m_cluster_list;
  delete char_cluster_list;
  delete m_waiting_samples;
  delete char_waiting_samples;
}

// Needs instance->engine set beforehand; otherwise it returns silently and changes nothing. Later
// changes to the engine's defaults do not reach an instance already initialised. page_confidence
// is left untouched.
void init_page_loop_fields(sdk_instance* instance) {
  if (!instance || !instance->engine) return;
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  instance->accept_string_output = s.default_accept_string_output;
  instance->adaption_mode_bits = s.default_adaption_mode_bits;
  instance->minimal_accept_adaption = s.default_minimal_accept_adaption;
  instance->pass_recognition_mode = s.default_recognition_mode;
  instance->output_extra_step = s.default_output_extra_step;
  instance->word_count = instance->dictionary_word_count = 0;
  instance->blob_quality_total = instance->outline_error_total = instance->char_quality_total = 0;
  instance->good_char_total = instance->good_char_quality_total = 0;
}
