/*
 * Joins the recognition passes to the records and hooks through which other code calls them. Most
 * wrappers only adapt a signature: they narrow integers, put bools and typed pointers into the
 * plain types of the record, or give a void function a status. connect_recognition_steps stores
 * these functions in an engine; install_recogniser_hooks gives an instance the recogniser as
 * context, which the hook functions cast back. The page loop entry installs the hooks itself
 * before it reads any word.
 */
#include "ccmain/recognition_steps.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/ambiguity_training.h"
#include "ccmain/char_samples.h"
#include "ccmain/cjk_first_pass.h"
#include "ccmain/first_pass.h"
#include "ccmain/page_adaption.h"
#include "ccmain/page_loop.h"
#include "ccmain/second_pass.h"
#include "ccstruct/outline_shear.h"
#include "ccstruct/page_result.h"
#include "textord/word_lines.h"
#include "textord/word_refit.h"
#include "textord/word_slant.h"
#include "wordrec/word_match.h"
#include "vkstatus.h"

namespace {

int first_pass_step(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row, TEXT_BLOCK* block,
                    int32_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting,
                    PAGE_RESULT_ITERATOR* page) {
  return recognize_word_first_pass(recogniser, instance, word, row, block, static_cast<uint8_t>(cluster_mode),
                                   clusters, waiting, page);
}

int second_pass_step(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_BLOCK* block,
                     TEXT_ROW* row) {
  return run_word_second_pass(recogniser, instance, word, block, row);
}

int adaption_test(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, uint16_t mode,
                  uint8_t* adaptable) {
  if (!adaptable) return VK_ERR_INVALID_PARAMETER;
  // The check writes a bool while the record's callers hold a byte, so a local stands between. The
  // byte is written even when the status is a failure, and is 0 unless the check set the flag.
  bool flag = false;
  int status = check_word_for_adaption(recogniser, instance, word, mode, &flag);
  *adaptable = flag ? 1 : 0;
  return status;
}

int every_full_stop(WERD_RES* word) {
  reject_every_full_stop(word);
  return 1;
}

int doubtful_full_stops(sdk_instance* instance, WERD_RES* word) {
  reject_doubtful_full_stops(instance, word);
  return 1;
}

// The lists live for the page: made on the first page, emptied at the start
// of each later one.
int empty_lists(sdk_instance* instance) {
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  // Addresses of the instance's members, so that a list made below is stored in the instance
  // itself. If one allocation fails, those already made stay there and the next call empties them.
  SAMPLE_CLUSTER_LIST** clusters[] = {&instance->m_cluster_list, &instance->char_cluster_list};
  CHAR_SAMPLE_LIST** samples[] = {&instance->m_waiting_samples, &instance->char_waiting_samples};
  for (SAMPLE_CLUSTER_LIST** list : clusters) {
    if (*list) (*list)->clear();
    else if (!(*list = new (std::nothrow) SAMPLE_CLUSTER_LIST)) return 2;
  }
  for (CHAR_SAMPLE_LIST** list : samples) {
    if (*list) (*list)->clear();
    else if (!(*list = new (std::nothrow) CHAR_SAMPLE_LIST)) return 2;
  }
  return 1;
}

int slant_step(sdk_instance* instance, WERD* word, int32_t* work, int32_t height_limit, void** scratch) {
  if (!scratch) return VK_ERR_INVALID_PARAMETER;
  // The scratch table passes through the caller's untyped pointer and is written back on failure
  // too, so a table the detection made or replaced is not lost.
  SLANT_SCRATCH* table = static_cast<SLANT_SCRATCH*>(*scratch);
  int status = detect_word_slant(instance, word, work, height_limit, &table);
  *scratch = table;
  return status;
}

int shear_step(CHAIN_OUTLINE* outline, int16_t left, int16_t right, int32_t* work, int32_t reference_y,
               BOX16* out_box, float factor, int32_t offset, uint8_t* stop) {
  int32_t stop_value = stop ? *stop : 0;
  int status = shear_outline(outline, left, right, work, reference_y, out_box, factor,
                             static_cast<int16_t>(offset), &stop_value);
  // Testing against 0 before narrowing keeps a value such as 256 from turning into 0. A null stop
  // starts the shear with 0 and drops the result.
  if (stop) *stop = static_cast<uint8_t>(stop_value != 0);
  return status;
}

// A combined word is refitted from the row values its own row set keeps.
int refit_step(sdk_instance* instance, TEXT_ROW* row, int32_t, WERD* word, Recognizer* recogniser) {
  if (!word) return VK_ERR_INVALID_PARAMETER;
  const WORD_LINE_FIT& own = word->line_fits[ROW_LINES];
  // The refit gets a copy of the spline, not the one inside the word being refitted. The
  // assignment yields a status, and anything but 1 is reported as out of memory.
  QUAD_SPLINE spline;
  if ((spline = own.spline) != 1) return 2;
  return refit_owned_word(instance, row, nullptr, &spline, 0, own.ascender_rise, own.descender_drop, own.x_height,
                          0, word, recogniser);
}

int box_first_pass(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* page) {
  // The iterator must stand on a word, with its row and block set. Mode 0 goes with null sample
  // lists here.
  if (!page || !page->word || !page->row || !page->block) return VK_ERR_INVALID_PARAMETER;
  return recognize_word_first_pass(recogniser, instance, page->word, page->row->row, page->block->block, 0,
                                   nullptr, nullptr, page);
}

int box_page_loop(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page, SDK_PROGRESS_MONITOR*, int32_t,
                  int32_t pass) {
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  // Hooks go in before the loop, so that they are in place when words are read. The monitor passed
  // in is ignored in favour of the instance's own.
  install_recogniser_hooks(recogniser, instance);
  return recognize_page_words(recogniser, instance, page, instance->progress_monitor, nullptr,
                              static_cast<uint16_t>(pass));
}

int dictionary_word(void* context, sdk_instance*, const WORD_CHOICE* choice, int32_t* type) {
  if (!context || !choice || !type) return VK_ERR_INVALID_PARAMETER;
  return static_cast<Recognizer*>(context)->dict.valid_word(*choice, true, type);
}

int no_dangerous_ambiguity(void* context, sdk_instance* instance, WORD_CHOICE* choice, uint8_t* no_dangerous) {
  if (!context || !choice || !no_dangerous) return VK_ERR_INVALID_PARAMETER;
  // none starts as true, so a failing call can still leave 1 in no_dangerous; the status has to be
  // looked at first. Whether the choice was modified is not passed on.
  bool modified = false, none = true;
  int status = static_cast<Recognizer*>(context)->dict.NoDangerousAmbig(instance, choice, nullptr, &modified, &none);
  *no_dangerous = none ? 1 : 0;
  return status;
}

int word_pass2(void* context, sdk_instance* instance, WERD_RES* word, ROW_RES* row, BLOCK_RESULT* block) {
  if (!context) return VK_ERR_INVALID_PARAMETER;
  // A missing block or row is handed on as null instead of being refused; only the context is
  // required here.
  return run_word_second_pass(static_cast<Recognizer*>(context), instance, word, block ? block->block : nullptr,
                              row ? row->row : nullptr);
}

}  // namespace

void connect_recognition_steps(sdk_engine* engine) {
  if (!engine) return;
  PAGE_PASS_STEPS& s = engine->page_pass_steps;
  s.recognize_word_first_pass = &first_pass_step;
  s.run_word_second_pass = &second_pass_step;
  s.check_word_for_adaption = &adaption_test;
  s.gather_char_samples = &gather_char_samples;
  s.gather_m_samples = &gather_m_samples;
  s.recheck_rejects_by_clusters = &recheck_rejects_by_clusters;
  s.recheck_m_by_clusters = &recheck_m_by_clusters;
  s.reject_every_full_stop = &every_full_stop;
  s.reject_doubtful_full_stops = &doubtful_full_stops;
  s.empty_adaption_lists = &empty_lists;
  s.detect_word_slant = &slant_step;
  s.shear_outline = &shear_step;
  s.refit_owned_word = &refit_step;
  FIRST_PASS_STEPS& f = engine->first_pass_steps;
  f.check_word_for_adaption = &adaption_test;
  f.recheck_rejects_by_clusters = &recheck_rejects_by_clusters;
  f.cjk_first_pass = &run_word_first_pass_cjk;
  engine->pass_entries.first_pass = &box_first_pass;
  engine->pass_entries.page_loop = &box_page_loop;
  engine->pass_entries.write_alternatives = &write_stopper_alternatives;
}

void install_recogniser_hooks(Recognizer* recogniser, sdk_instance* instance) {
  if (!recogniser || !instance) return;
  if (!instance->classify_blob_hook) instance->classify_blob_hook = &word_matcher_classify;
  // Hook and context are set under one test, so a hook set earlier is never paired with this
  // recogniser. The context is a bare pointer: the recogniser must live as long as the instance
  // may call the hook.
  if (!instance->dict_word_hook) {
    instance->dict_word_hook = &dictionary_word;
    instance->dict_word_context = recogniser;
  }
  if (!instance->ambiguity_hook) {
    instance->ambiguity_hook = &no_dangerous_ambiguity;
    instance->ambiguity_context = recogniser;
  }
  if (!instance->word_pass2_hook) {
    instance->word_pass2_hook = &word_pass2;
    instance->word_pass2_context = recogniser;
  }
}
