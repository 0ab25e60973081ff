/*
 * Takes a page's words through slant correction, a first and a second recognition pass, character
 * adaption, rejection and output. recognize_page_words drives the stages in order; the work on
 * single words goes through the PAGE_PASS_STEPS table in the engine settings, and a step that is
 * needed but absent gives VK_ERR_NOT_AVAILABLE. The stages share one page iterator, which each
 * loop restarts, so its row and block are those of the current word only. They also share counters
 * in the instance: the first pass counts dictionary words, the final pass sums the quality totals,
 * and the page verdict reads those totals. A status of 1 means carry on; other values end the run,
 * and a stop asked for by the monitor is handed back to the caller as 1.
 */
#include "ccmain/page_loop.h"

#include <stdlib.h>
#include <time.h>

#include <new>
#include <vector>

#include "ccmain/page_loop_shared.h"
#include "ccstruct/approximation_cache.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "textord/word_slant.h"
#include "ccutil/result_buffer.h"
#include "ccutil/engine_hooks.h"
#include "ccutil/error_code.h"
#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "vkstatus.h"

namespace {

// The lists are circular: the last element's next is the first one again. Returning null there
// ends the caller's loop, so the element must belong to the list given.
SLINK* next_of(const SLINK_LIST& list, SLINK* element) {
  return element->next == list.first() ? nullptr : element->next;
}

// Largest step count of any outline (children included) and the tallest
// word of the page.
void scan_outlines(const CHAIN_OUTLINE_LIST& outlines, int32_t* steps, int32_t* low, int32_t* high) {
  for (SLINK* e = outlines.first(); e; e = next_of(outlines, e)) {
    auto* outline = static_cast<CHAIN_OUTLINE*>(e);
    if (outline->stepcount > *steps) *steps = outline->stepcount;
    if (outline->box.bottom < *low) *low = outline->box.bottom;
    if (outline->box.top > *high) *high = outline->box.top;
    scan_outlines(outline->children, steps, low, high);
  }
}

// Measures what the slant steps need: the longest outline sizes their work buffer, the tallest
// word bounds their height.
void scan_page(PAGE_RESULT_ITERATOR* it, int32_t* longest, int32_t* tallest) {
  *longest = 0;
  *tallest = 0;
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
    const WERD* word = w->source_word;
    // A polygonal word holds POLY_BLOB elements, which the C_BLOB cast below would misread.
    if (!word || word->polygonal()) continue;
    // The range starts inside out, so a word without outlines leaves high below low and does not
    // count towards the tallest.
    int32_t low = 32767, high = -32767;
    for (SLINK* b = word->blobs.first(); b; b = next_of(word->blobs, b))
      scan_outlines(static_cast<C_BLOB*>(b)->outlines, longest, &low, &high);
    if (high >= low && high - low > *tallest) *tallest = high - low;
  }
}

// Links the words of a row in reading order, leaving out the parts of a combination. With A, a
// part B, and C in one row, A's next is C and C's previous is A; B's own links are not touched.
void link_row_chains(PAGE_RESULT_ITERATOR* it) {
  WERD_RES* previous = nullptr;
  ROW_RES* row = nullptr;
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
    if (it->row != row) {
      row = it->row;
      // Forgetting the previous word at a row change keeps a chain from running on into the next
      // row.
      previous = nullptr;
    }
    if (w->combo_part) continue;
    w->prev_in_row = previous;
    // Cleared now and filled in when a follower turns up, so the last word of a row ends with
    // null.
    w->next_in_row = nullptr;
    if (previous) previous->next_in_row = w;
    previous = w;
  }
}

// A word without blobs gives -1, which stays below any stroke limit a caller tests for.
float mean_stroke_width(const WERD* word) {
  int32_t count = 0;
  float sum = 0;
  for (SLINK* b = word->blobs.first(); b; b = next_of(word->blobs, b)) {
    sum += static_cast<C_BLOB*>(b)->stroke_width();
    ++count;
  }
  return count ? sum / count : -1.0f;
}

// Marks each word's slant and leaves the outlines alone; correct_slants acts on the marks later.
// Errors break out of the loop instead of returning, so that the scratch memory shared by the
// detector calls is freed at the end.
int detect_slants(sdk_instance* instance, PAGE_RESULT_ITERATOR* it, int32_t* work, int32_t tallest) {
  const PAGE_PASS_STEPS& steps = page_steps(instance);
  void* scratch = nullptr;
  int status = 1;
  // A light lean is settled against the rest of its row once the row ends.
  std::vector<WERD*> row_words;
  const ROW_RES* row_of_words = nullptr;
  auto settle_row = [&]() {
    settle_light_slants(row_words.data(), static_cast<int32_t>(row_words.size()));
    row_words.clear();
  };
  for (WERD_RES* w = it->restart_page(); w && status == 1; w = it->forward()) {
    WERD* word = w->source_word;
    if (!word) continue;
    // The marks are reset before the script test, so on a page of another script class
    // correct_slants finds state 0 throughout and shears nothing.
    word->slant_left = word->slant_right = -1;
    word->slant_score = 100;
    word->slant_aux = word->slant_state = word->slant_light = 0;
    if (instance->script_class != 2) continue;
    status = steps.detect_word_slant ? steps.detect_word_slant(instance, word, work, tallest + 2, &scratch)
                                     : VK_ERR_NOT_AVAILABLE;
    if (status != 1) break;
    const TEXT_ROW* row = it->row ? it->row->row : nullptr;
    // In low rows (x-height up to 17) thick strokes overrule the detector: a mean stroke width
    // above 3.5 cancels the slant it found.
    if (row && row->x_height <= 17.0f && word->slant_state != 0 && !word->polygonal()) {
      float mean = mean_stroke_width(word);
      if (mean > 3.5f) word->slant_state = word->slant_light = 0;
    }
    // Has to come before the word is added, or the first word of a new row would be settled with
    // the old row. For the first word of the page the list is still empty.
    if (it->row != row_of_words) settle_row();
    row_of_words = it->row;
    try {
      row_words.push_back(word);
    } catch (const std::bad_alloc&) {
      status = ENGINE_NO_MEMORY;
      break;
    }
  }
  free(scratch);
  // The last row has no following row to trigger its settling. After a failure it is left
  // unsettled, as the page is given up.
  if (status == 1) settle_row();
  return status;
}

// Shears the blobs of one word upright in place, stopping at the first outline that fails;
// outlines done before that stay sheared. Polygonal words count as done, since they have no chain
// outlines.
int shear_word(sdk_instance* instance, WERD* word, const TEXT_ROW* row, int32_t shift, int32_t* work) {
  const PAGE_PASS_STEPS& steps = page_steps(instance);
  if (word->polygonal()) return 1;
  // The word's own line fit goes before the row's baseline; with neither, the reference height
  // below is 0.
  const QUAD_SPLINE* baseline = word->current_line_fit ? &word->current_line_fit->spline
                                                       : (row ? &row->baseline : nullptr);
  for (SLINK* b = word->blobs.first(); b; b = next_of(word->blobs, b)) {
    auto* blob = static_cast<C_BLOB*>(b);
    // A blob that carries a slant mark is left as it is.
    if (blob_slant_mark(blob) != 0) continue;
    for (SLINK* o = blob->outlines.first(); o; o = next_of(blob->outlines, o)) {
      auto* outline = static_cast<CHAIN_OUTLINE*>(o);
      if (!steps.shear_outline) return VK_ERR_NOT_AVAILABLE;
      // The baseline may curve, so its height is taken afresh at the left edge of each outline.
      int32_t reference = baseline ? static_cast<int32_t>(baseline->y(outline->box.left)) : 0;
      uint8_t stop = 0;
      int status = steps.shear_outline(outline, static_cast<int16_t>(word->slant_left - shift), word->slant_right,
                                       work, reference, nullptr, slant_shear_factor(word), 0, &stop);
      if (status != 1) return status;
    }
  }
  return 1;
}

// Shears the words in state 1, and those in state 2 (undecided) when a neighbour leans. Neighbours
// are taken in page order, across row ends too. previous_state starts at 1, so an undecided first
// word counts as following a leaning one; an undecided last word has no next word and stays as it
// is.
int correct_slants(sdk_instance* instance, PAGE_RESULT_ITERATOR* it, int32_t* work) {
  int32_t previous_state = 1;
  const WERD* previous = nullptr;
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
    WERD* word = w->source_word;
    if (!word) continue;
    int32_t shift = 0;
    if (previous) {
      // A third of the gap to the previous word's right slant is taken off the left slant. With
      // left 10 and previous right 4 the shift is 2 and the shear gets 8. A negative result
      // instead brings the left slant down to 2: left 5 and previous right 11 give -2, so the
      // shift becomes 3. A left slant of 2 or less is not shifted.
      shift = (word->slant_left - previous->slant_right) / 3;
      if (shift < 0) shift = word->slant_left > 2 ? word->slant_left - 2 : 0;
    }
    bool correct = word->slant_state == 1;
    if (word->slant_state == 2 && it->next_word && it->next_word->source_word) {
      if (previous_state != 0 || it->next_word->source_word->slant_state != 0) {
        correct = true;
        // The promoted state is what the next word sees as previous_state, so a run of undecided
        // words after a leaning one is corrected as a whole.
        word->slant_state = 1;
      }
    }
    if (correct) {
      int status = shear_word(instance, word, it->row ? it->row->row : nullptr, shift, work);
      if (status != 1) return status;
      // Its letters are read upright from now on: the output's style
      // measure learns the lean from the word.
      word->italic_word = 1;
    }
    previous_state = word->slant_state;
    previous = word;
  }
  return 1;
}

// Steps 1 to 4: page scan, row chains, slant detection and correction.
int prepare_page(sdk_instance* instance, PAGE_RESULT_ITERATOR* it) {
  int32_t longest = 0, tallest = 0;
  scan_page(it, &longest, &tallest);
  int32_t* work = nullptr;
  // One entry per step of the longest outline, shared by detection and shearing. A page without
  // chain outlines keeps a null buffer.
  if (longest > 0) {
    work = static_cast<int32_t*>(calloc(size_t(longest), sizeof(int32_t)));
    if (!work) return ENGINE_NO_MEMORY;
  }
  link_row_chains(it);
  int status = detect_slants(instance, it, work, tallest);
  // Correction needs the whole page detected first, because an undecided word looks ahead at the
  // state of the word after it.
  if (status == 1) status = correct_slants(instance, it, work);
  free(work);
  return status;
}

// Samples are gathered in the first pass only if one of the three adaption stages is switched on
// and the character mode is not 0.
bool adaption_collects(const PAGE_LOOP_ENGINE_SETTINGS& s) {
  return (s.char_adapt_after_pass1 || s.char_adapt_after_final_pass || s.char_adapt_before_pass1) &&
         page_adaption(s).char_adaption_mode != 0;
}

// Reads each word once without clusters, then applies the minimal-rejection override, then gathers
// samples. The override comes before the gathering, so the samples are taken with the reject map
// in its final state for this pass.
int first_pass(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it, PROGRESS_MONITOR* monitor) {
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  const PAGE_PASS_STEPS& steps = s.page_pass_steps;
  int32_t i = 0;
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
    ++i;
    stage_hook_noop(7);
    if (monitor) {
      monitor->alive = 1;
      // This pass covers 30 to 80 per cent: word 100 of 200 shows 30 + 5000 / 200 = 55.
      monitor->progress = static_cast<int16_t>(30 + (50 * i) / page_word_divisor(instance));
      // A value of its own, so that the caller can tell a requested stop from a failure and end
      // without an error.
      if (loop_should_stop(instance, monitor)) return kPageLoopStopped;
    }
    int status = call_first_pass(steps, recogniser, instance, w, it->row->row, it->block->block, 0, nullptr,
                                 nullptr, it);
    if (status != 1) return status;
    status = adaption_override(recogniser, instance, w);
    if (status != 1) return status;
    if (adaption_collects(s)) {
      status = steps.gather_char_samples ? steps.gather_char_samples(recogniser, instance, w,
                                                                       instance->char_cluster_list,
                                                                       instance->char_waiting_samples)
                                         : VK_ERR_NOT_AVAILABLE;
      if (status != 1) return status;
    }
    // The abort callback is handed this count, so it grows as the pass goes on.
    if (w->best_choice && w->best_choice->permuter == 8) ++instance->dictionary_word_count;
  }
  return 1;
}

int32_t truncate_confidence(float value) { return static_cast<int32_t>(value); }

}  // namespace

const PAGE_PASS_STEPS& page_steps(const sdk_instance* instance) { return instance->engine->page_pass_steps; }

uint8_t blob_slant_mark(const C_BLOB* blob) { return blob->flag0; }

int32_t page_word_divisor(const sdk_instance* instance) {
  // A page never counted (a later pass without a first) shows its progress
  // as if it had one word.
  return instance->word_count > 0 ? instance->word_count : 1;
}

// The deadline is in clock() ticks, and 0 means there is none. The callback is asked only if one
// is set and not switched off in the instance; any non-zero answer stops the loop.
bool loop_should_stop(sdk_instance* instance, PROGRESS_MONITOR* monitor) {
  if (monitor->deadline != 0 && clock() > monitor->deadline) return true;
  if (monitor->abort_check && !instance->progress_callback_off &&
      monitor->abort_check(instance, monitor->abort_context, instance->dictionary_word_count,
                           instance->progress_context) != 0)
    return true;
  return false;
}

// Serves both readings of a word: the plain first pass with cluster mode 0 and null lists, and the
// repeat in adaption_after_first_pass with mode 1 and the instance's character lists.
int call_first_pass(const PAGE_PASS_STEPS& steps, Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                    TEXT_ROW* row, TEXT_BLOCK* block, int32_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                    CHAR_SAMPLE_LIST* waiting, PAGE_RESULT_ITERATOR* it) {
  if (!steps.recognize_word_first_pass) return VK_ERR_NOT_AVAILABLE;
  return steps.recognize_word_first_pass(recogniser, instance, word, row, block, cluster_mode, clusters, waiting, it);
}

// Acts only with minimal_accept_adaption on and minimal_rejection off. A word that fails the
// adaption test is rejected whole; in one that passes, the rejected characters other than spaces
// are marked accepted. setup_page_loop can turn both flags on together, and then this does
// nothing.
int adaption_override(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word) {
  if (!instance->minimal_accept_adaption || instance->minimal_rejection) return 1;
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  if (!s.page_pass_steps.check_word_for_adaption) return VK_ERR_NOT_AVAILABLE;
  uint8_t adaptable = 0;
  int status = s.page_pass_steps.check_word_for_adaption(recogniser, instance, word,
                                                         static_cast<uint16_t>(s.adaptable_test_mode), &adaptable);
  if (status != 1) return status;
  if (!adaptable) {
    word->reject_map.rej_word_recog_failure();
    return 1;
  }
  const WORD_CHOICE* choice = word->best_choice;
  if (!choice) return 1;
  const CHAR_CODE_SET* set = recogniser ? recogniser->current_char_set : nullptr;
  int32_t space = set ? set->unichar_to_id(" ") : -1;
  for (int32_t i = 0; i < choice->length(); ++i) {
    if (choice->unichar_ids[i] == space) continue;
    // A choice longer than the reject map has its surplus characters skipped, so the map is not
    // indexed past its end.
    if (!ENGINE_CHECK(i < word->reject_map.length())) continue;
    REJECT_FLAGS& flags = word->reject_map[static_cast<int16_t>(i)];
    if (flags.rejected()) flags.setrej_minimal_rej_accept();
  }
  return 1;
}

// Sets the instance's flags for the run. The adaption mode bits are saved in every case but
// cleared only for adaption before the first pass; the caller puts them back under that same
// setting once the first pass is over.
void setup_page_loop(sdk_instance* instance, int32_t* saved_mode_bits) {
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  // minimal_accept_adaption has a long reach: it also skips the second pass, the fuzzy-space
  // fixing, the final pass and the rejection by page quality.
  if (s.minimal_rejection_pass1) {
    instance->minimal_accept_adaption = 1;
    instance->minimal_rejection = 1;
  }
  *saved_mode_bits = instance->adaption_mode_bits;
  if (s.char_adapt_before_pass1) {
    instance->accept_string_output = 1;
    instance->adaption_mode_bits = 0;
  }
  if (instance->pass_recognition_mode == 2) instance->output_extra_step = 0;
  instance->chop_enabled = 1;
}

// With a monitor, counts the words and optionally the rows, and refits combined words. Without one
// it does neither and sets the count to 1, which is below the ten words the confidence estimate
// asks for. The row count may be null.
int count_and_refit(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it,
                    PROGRESS_MONITOR* monitor, int32_t* rows) {
  const PAGE_PASS_STEPS& steps = page_steps(instance);
  if (!monitor) {
    instance->word_count = 1;
    return 1;
  }
  monitor->alive = 1;
  instance->word_count = 0;
  if (rows) *rows = 0;
  ROW_RES* row = nullptr;
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
    ++instance->word_count;
    // Rows are counted by the change of row while walking, so a row without words is not counted.
    if (it->row != row) {
      row = it->row;
      if (rows) ++*rows;
    }
    if (w->is_combination) {
      if (!steps.refit_owned_word) return VK_ERR_NOT_AVAILABLE;
      int status = steps.refit_owned_word(instance, it->row->row, 0, w->source_word, recogniser);
      if (status != 1) return status;
    }
  }
  return 1;
}

// Must run before the first pass, which starts counting dictionary words and may gather samples
// into the lists emptied here.
int reset_page_state(sdk_instance* instance, PAGE_RESULT_ITERATOR* it) {
  WERD_RES* first = it->restart_page();
  if (instance->zone_layout && first && first->source_word) {
    const WERD* word = first->source_word;
    // The first word's first blob stands for the zone; if it has no blobs left, a rejected one
    // serves. With neither, the zone sizes keep their old values.
    const SLINK* blob = word->blobs.first() ? word->blobs.first() : word->rejected_blobs.first();
    if (blob) {
      // Both blob kinds keep their two scales at the same place in meaning.
      float a, b;
      if (word->polygonal()) {
        a = static_cast<const POLY_BLOB*>(blob)->x_scale;
        b = static_cast<const POLY_BLOB*>(blob)->y_scale;
      } else {
        a = static_cast<const C_BLOB*>(blob)->x_scale;
        b = static_cast<const C_BLOB*>(blob)->y_scale;
      }
      instance->zone_size = a;
      instance->zone_size_2 = b;
      // Takes the page scaling out of the size: 30 at an image scale of 1.5 gives 20. A scale of 0
      // would divide by zero, so the size is then used unscaled.
      instance->zone_size_scaled = instance->image_scale_x != 0 ? a / instance->image_scale_x : a;
    }
  }
  const PAGE_PASS_STEPS& steps = page_steps(instance);
  // This step is optional: without it the lists are left as they are and the run goes on.
  if (steps.empty_adaption_lists) {
    int status = steps.empty_adaption_lists(instance);
    if (status != 1) return status;
  }
  instance->dictionary_word_count = 0;
  instance->blob_quality_total = instance->outline_error_total = instance->char_quality_total = 0;
  instance->good_char_total = instance->good_char_quality_total = 0;
  return 1;
}

// Goes over the page again with the clusters from the first pass. Adaption after the pass rechecks
// the rejected characters; adaption before it reads each word anew with the clusters at hand. If
// both settings are on, only the recheck is done.
int adaption_after_first_pass(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it,
                              PROGRESS_MONITOR* monitor) {
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  const PAGE_PASS_STEPS& steps = s.page_pass_steps;
  if (!s.char_adapt_after_pass1 && !s.char_adapt_before_pass1) return 1;
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
    if (monitor) monitor->alive = 1;
    int status;
    if (s.char_adapt_after_pass1) {
      status = steps.recheck_rejects_by_clusters
                   ? steps.recheck_rejects_by_clusters(recogniser, instance, w, instance->char_cluster_list,
                                                       instance->char_waiting_samples)
                   : VK_ERR_NOT_AVAILABLE;
    } else {
      status = call_first_pass(steps, recogniser, instance, w, it->row->row, it->block->block, 1,
                               instance->char_cluster_list, instance->char_waiting_samples, it);
    }
    if (status != 1) return status;
  }
  return 1;
}

// A word belongs to the target if the centre of its box lies in it, edges included, so a word cut
// by the border still counts when its middle is inside. No target means the whole page; with a
// target, a word without a source word is outside.
bool inside_target(const WERD_RES* word, const BOX16* target) {
  if (!target) return true;
  if (!word->source_word) return false;
  BOX16 box = word->source_word->bounding_box();
  int32_t x = (box.left + box.right) / 2, y = (box.bottom + box.top) / 2;
  return target->left <= x && x <= target->right && target->bottom <= y && y <= target->top;
}

namespace {

// Tells whether a reading is uncertain enough for the final pass; lower certainty is worse, and
// the limit depends on the permuter. At -4.0 a choice of permuter 3 is weak (limit -2.0), while
// one of permuter 8 is not (limit -5.5). Above permuter 10 any certainty counts as weak.
bool weak_enough(const WORD_CHOICE* choice) {
  int32_t p = choice->permuter;
  float c = choice->certainty;
  if (p <= 4) return c <= -2.0f;
  if (p == 5) return c <= -3.0f;
  if (p <= 9) return c <= -5.5f;
  if (p == 10) return c <= -2.5f;
  return true;
}

// Rechecks the weak words and sums their quality. For each word the m's, the characters and the
// full stops are settled first and the counts taken afterwards, so that the figures match the
// reject map they leave.
int final_pass(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it, PROGRESS_MONITOR* monitor,
               const BOX16* target) {
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  const PAGE_PASS_STEPS& steps = s.page_pass_steps;
  const CHAR_CODE_SET* set = recogniser ? recogniser->current_char_set : nullptr;
  // Stays -1 without a character set, which switches the full-stop handling off below.
  int32_t full_stop = set ? set->unichar_to_id(".") : -1;
  int32_t i = 0;
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
    ++i;
    stage_hook_noop(21);
    if (monitor) {
      monitor->alive = 1;
      monitor->progress = static_cast<int16_t>(95 + (5 * i) / page_word_divisor(instance));
    }
    // Words skipped here or by the next two tests add nothing to the quality totals, though they
    // are still counted in the progress.
    if (w->doubtful || !w->best_choice) continue;
    const WORD_CHOICE* choice = w->best_choice;
    if (!weak_enough(choice)) continue;
    if (!inside_target(w, target)) continue;
    int status = 1;
    if (page_adaption(s).em_adaption_mode != 0) {
      status = steps.recheck_m_by_clusters ? steps.recheck_m_by_clusters(recogniser, instance, w,
                                                                         instance->m_cluster_list,
                                                                         instance->m_waiting_samples)
                                           : VK_ERR_NOT_AVAILABLE;
      if (status != 1) return status;
    }
    if (s.char_adaption_enabled && page_adaption(s).char_adaption_mode != 0) {
      status = steps.recheck_rejects_by_clusters
                   ? steps.recheck_rejects_by_clusters(recogniser, instance, w, instance->char_cluster_list,
                                                       instance->char_waiting_samples)
                   : VK_ERR_NOT_AVAILABLE;
      if (status != 1) return status;
    }
    if (full_stop >= 0 && w->best_choice->contains_unichar_id(full_stop)) {
      // Rejecting every full stop wins over rejecting the doubtful ones when both settings are on.
      if (s.full_stop_reject_all)
        status = steps.reject_every_full_stop ? steps.reject_every_full_stop(w) : VK_ERR_NOT_AVAILABLE;
      else if (s.full_stop_reject_suspect)
        status = steps.reject_doubtful_full_stops ? steps.reject_doubtful_full_stops(instance, w)
                                                  : VK_ERR_NOT_AVAILABLE;
      if (status != 1) return status;
    }
    it->rej_stat_word();
    int16_t length = w->reject_map.length();
    int32_t accepted = w->reject_map.accept_count();
    int16_t blob_quality = 0, outline_errors = 0, matches = 0, accepted_matches = 0;
    // Both steps are checked before either runs, so a missing one does not leave this word's
    // figures half added.
    if (!steps.word_blob_and_match_quality || !steps.word_outline_errors) return VK_ERR_NOT_AVAILABLE;
    status = steps.word_blob_and_match_quality(instance, w, it->row, &blob_quality, &matches, &accepted_matches);
    if (status != 1) return status;
    instance->blob_quality_total = static_cast<int16_t>(instance->blob_quality_total + blob_quality);
    status = steps.word_outline_errors(instance, w, &outline_errors);
    if (status != 1) return status;
    instance->outline_error_total = static_cast<int16_t>(instance->outline_error_total + outline_errors);
    instance->char_quality_total = static_cast<int16_t>(instance->char_quality_total + matches);
    int32_t p = w->best_choice->permuter;
    // Only accepted characters of words with permuter 6, 8 or 9 go into the good-character totals.
    if (p == 6 || p == 8 || p == 9) {
      instance->good_char_total = static_cast<int16_t>(instance->good_char_total + accepted);
      instance->good_char_quality_total = static_cast<int16_t>(instance->good_char_quality_total + accepted_matches);
    }
    // Takes a blob quality of 0 together with at least one outline error per character: a
    // five-letter word goes with 5 errors but stays with 4.
    if (s.reject_bad_quality_words && blob_quality == 0 && outline_errors >= length)
      w->reject_map.rej_word_bad_quality(instance->settings);
  }
  // A separate sweep after the loop, because it also reaches the words passed over above as
  // doubtful or not weak.
  if (s.char_adapt_after_final_pass) {
    for (WERD_RES* w = it->restart_page(); w; w = it->forward()) {
      if (monitor) monitor->alive = 1;
      if (!inside_target(w, target) || page_adaption(s).char_adaption_mode == 0) continue;
      int status = steps.recheck_rejects_by_clusters
                       ? steps.recheck_rejects_by_clusters(recogniser, instance, w, instance->char_cluster_list,
                                                           instance->char_waiting_samples)
                       : VK_ERR_NOT_AVAILABLE;
      if (status != 1) return status;
    }
  }
  return 1;
}

}  // namespace

// Divides the totals by the page's character count, so the limits hold for pages of any length: 40
// rejects among 400 characters give 0.1. Rejects and outline errors must stay at or under their
// limits, blob and character quality at or over theirs, and one miss makes the page bad.
bool page_of_good_quality(const sdk_instance* instance, const PAGE_RESULT* page) {
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  // Single-precision quotients; an undefined one (no characters) fails.
  float c = static_cast<float>(page->char_count);
  if (page->char_count == 0) return false;
  double rejects = static_cast<float>(page->rej_count) / c;
  double blobs = static_cast<float>(instance->blob_quality_total) / c;
  double outlines = static_cast<float>(instance->outline_error_total) / c;
  double chars = static_cast<float>(instance->char_quality_total) / c;
  return rejects <= s.quality_max_reject_ratio && blobs >= s.quality_min_blob_ratio &&
         outlines <= s.quality_max_outline_ratio && chars >= s.quality_min_char_ratio;
}

// Closes the page after the second pass: spaces, final pass, quality verdict, fonts, output. The
// font vote runs even when minimal_accept_adaption skips the steps before it.
int finish_page(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page, PAGE_RESULT_ITERATOR* it,
                PROGRESS_MONITOR* monitor, const BOX16* target, uint16_t passes) {
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  const PAGE_PASS_STEPS& steps = s.page_pass_steps;
  stage_hook_noop(14);
  if (!instance->minimal_accept_adaption && instance->engine->fuzzy_space_fixing && !s.keep_word_spacing) {
    int status = steps.fix_fuzzy_space_runs
                     ? steps.fix_fuzzy_space_runs(recogniser, instance, monitor, instance->word_count, page)
                     : VK_ERR_NOT_AVAILABLE;
    if (status != 1) return status;
  }
  if (!instance->minimal_accept_adaption) {
    int status = final_pass(recogniser, instance, it, monitor, target);
    if (status != 1) return status;
  }
  // Has to follow the final pass, which fills the totals judged here. With minimal_accept_adaption
  // the verdict is worked out but not used.
  bool good = page_of_good_quality(instance, page);
  if (!instance->minimal_accept_adaption) {
    stage_hook_noop(22);
    int status = steps.reject_by_page_quality ? steps.reject_by_page_quality(recogniser, instance, it, good ? 1 : 0)
                                              : VK_ERR_NOT_AVAILABLE;
    if (status != 1) return status;
  }
  int status = steps.vote_page_fonts ? steps.vote_page_fonts(recogniser, it) : VK_ERR_NOT_AVAILABLE;
  stage_hook_noop(23);
  if (status != 1) return status;
  // Output is written only for the runs that include the later passes, and only with a monitor or
  // with output_without_monitor set. Otherwise the run ends with status 1 and no output.
  if ((passes != kPageAllPasses && passes != kPageSkipFirstPass) || (!monitor && !s.output_without_monitor))
    return status;
  return write_output(recogniser, instance, it, target);
}

// The short way out for a page that gets no second pass. The final pass would have called
// rej_stat_word, so it is done here for each word before writing.
int output_without_passes(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it,
                          const BOX16* target) {
  for (WERD_RES* w = it->restart_page(); w; w = it->forward()) it->rej_stat_word();
  return write_output(recogniser, instance, it, target);
}

int write_output(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* it, const BOX16* target) {
  const PAGE_PASS_STEPS& steps = page_steps(instance);
  if (!steps.write_page_output) return VK_ERR_NOT_AVAILABLE;
  // The flag tells the writer whether the instance already holds results from before this page.
  return steps.write_page_output(recogniser, instance, it, ocrshell_result_count(instance) > 0 ? 1 : 0, target);
}

// Two straight lines that meet at a rate of 0.3, which gives 50; fractions are cut off. A rate of
// 0.1 gives 16 (16.67), and 0.6 gives 50 + 21 = 71.
int32_t confidence_from_rate(float rate) {
  if (rate >= 0.3f) return 50 + truncate_confidence((rate - 0.3f) * 50 / 0.7f);
  return truncate_confidence(rate * 50 / 0.3f);
}

// Status 1 does not prove that output was written: a stop, an empty page with a monitor, or a run
// of the first pass alone can also end with it. A null recogniser is not refused here.
int recognize_page_words(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page,
                         PROGRESS_MONITOR* monitor, const BOX16* target, uint16_t passes) {
  if (!instance || !instance->engine || !page) return VK_ERR_INVALID_PARAMETER;
  // The page's blobs die with it: what this thread kept of them goes too.
  APPROXIMATIONS_DROPPED dropped;
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  const PAGE_PASS_STEPS& steps = s.page_pass_steps;
  PAGE_RESULT_ITERATOR it(page);
  int32_t saved_mode_bits = 0;
  setup_page_loop(instance, &saved_mode_bits);
  int status = 1;
  if (passes == kPageAllPasses || passes == kPageFirstPassOnly) {
    status = prepare_page(instance, &it);
    if (status != 1) return status;
    status = count_and_refit(recogniser, instance, &it, monitor, nullptr);
    if (status != 1) return status;
    if (monitor && instance->word_count == 0) return 1;
    status = reset_page_state(instance, &it);
    if (status != 1) return status;
    status = first_pass(recogniser, instance, &it, monitor);
    if (status == kPageLoopStopped) return 1;
    if (status != 1) return status;
    // Restored before the adaption sweep, so that only the first pass itself runs with the bits
    // cleared.
    if (s.char_adapt_before_pass1) instance->adaption_mode_bits = saved_mode_bits;
    status = adaption_after_first_pass(recogniser, instance, &it, monitor);
    if (status != 1) return status;
  } else if (instance->word_count <= 0) {
    // No earlier first pass counted this page: count it so that the later
    // passes' progress runs to its end and no further.
    for (WERD_RES* w = it.restart_page(); w; w = it.forward()) ++instance->word_count;
  }
  // Page confidence.
  instance->page_confidence = 100;
  bool confident = true;
  // Under ten words the shares say too little: such a page keeps 100 and counts as confident.
  if (instance->auto_second_pass && instance->word_count >= 10) {
    int32_t dictionary_words = 0, dictionary_chars = 0, other_chars = 0;
    for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
      if (!w->best_choice) continue;
      int32_t p = w->best_choice->permuter, n = w->best_choice->length();
      // Permuters 5 to 9 count as dictionary readings, but words of one or two characters go to
      // the other side, whatever their permuter.
      if (p >= 5 && p <= 9 && n > 2) {
        ++dictionary_words;
        dictionary_chars += n;
      } else {
        other_chars += n;
      }
    }
    float by_words = static_cast<float>(dictionary_words) / static_cast<float>(instance->word_count);
    float by_chars = dictionary_chars + other_chars > 0
                         ? static_cast<float>(dictionary_chars) / static_cast<float>(dictionary_chars + other_chars)
                         : 0.0f;
    // The better of the two shares decides. With 5 dictionary words of 20 (0.25) holding 40 of 100
    // characters (0.4), the rate is 0.4 and the confidence 50 + 7 = 57.
    float rate = by_words > by_chars ? by_words : by_chars;
    // In this mode the dictionary share is ignored: the confidence is fixed at 89 and the page
    // stays confident.
    if (instance->cjk_mode == 1) {
      instance->page_confidence = 89;
    } else {
      instance->page_confidence = confidence_from_rate(rate);
      confident = rate >= 0.3f;
    }
  }
  instance->second_pass_score = instance->page_confidence;
  // Stands before the first-pass-only return, so a page of low confidence is written out at once
  // even in such a run.
  if (!confident || instance->pass_recognition_mode == 2) return output_without_passes(recogniser, instance, &it, target);
  if (passes == kPageFirstPassOnly) return 1;
  // Second pass.
  int32_t i = 0;
  for (WERD_RES* w = it.restart_page(); w && !instance->minimal_accept_adaption; w = it.forward()) {
    ++i;
    stage_hook_noop(8);
    if (monitor) {
      monitor->alive = 1;
      monitor->progress = static_cast<int16_t>(80 + (10 * i) / page_word_divisor(instance));
      // Stopping here skips finish_page as well, so no output is written.
      if (loop_should_stop(instance, monitor)) return 1;
    }
    if (!inside_target(w, target)) continue;
    status = steps.run_word_second_pass
                 ? steps.run_word_second_pass(recogniser, instance, w, it.block->block, it.row->row)
                 : VK_ERR_NOT_AVAILABLE;
    if (status != 1) return status;
    // Samples are collected word by word during this pass; the final pass then checks weak words
    // against samples from the whole page.
    status = collect_after_second_pass(recogniser, instance, w);
    if (status != 1) return status;
  }
  return finish_page(recogniser, instance, page, &it, monitor, target, passes);
}

// Adds one freshly read word to the m samples and the character samples, each under its own mode.
// The character samples also need char_adaption_enabled, the same condition under which the final
// pass rechecks characters against them.
int collect_after_second_pass(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word) {
  const PAGE_LOOP_ENGINE_SETTINGS& s = *instance->engine;
  const PAGE_PASS_STEPS& steps = s.page_pass_steps;
  int status = 1;
  if (page_adaption(s).em_adaption_mode > 0) {
    status = steps.gather_m_samples
                 ? steps.gather_m_samples(recogniser, instance, word, instance->m_cluster_list,
                                          instance->m_waiting_samples)
                 : VK_ERR_NOT_AVAILABLE;
    if (status != 1) return status;
  }
  if (s.char_adaption_enabled && page_adaption(s).char_adaption_mode != 0) {
    status = steps.gather_char_samples
                 ? steps.gather_char_samples(recogniser, instance, word, instance->char_cluster_list,
                                             instance->char_waiting_samples)
                 : VK_ERR_NOT_AVAILABLE;
  }
  return status;
}
