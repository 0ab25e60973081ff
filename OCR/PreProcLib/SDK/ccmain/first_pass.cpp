/*
 * Carries one word through the first recognition pass and writes the outcome into its result
 * record. CJK mode hands the word to a pass of its own. Otherwise the shape checks come first,
 * then a reading under either the row's known line fit or several competing ones, then a check
 * that may read the word again, and last the finishing steps. Those run in a fixed order, because
 * the reject map feeds the accept mask used for adaption. The blob choice lists travel from the
 * reading through the later steps and end with the best choice or are freed. A failure status
 * skips the remaining steps and is returned.
 */
#include "ccmain/first_pass.h"

#include <string.h>

#include <new>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/choice_fixups.h"
#include "ccmain/cjk_first_pass.h"
#include "ccmain/font_votes.h"
#include "ccmain/hypothesis_install.h"
#include "ccmain/list_positions.h"
#include "ccmain/reject_map_rules.h"
#include "ccmain/result_check.h"
#include "ccmain/row_hint_reading.h"
#include "ccmain/row_hypotheses.h"
#include "ccmain/row_hypothesis_choice.h"
#include "ccmain/row_hypothesis_final.h"
#include "ccmain/segmentation_passes.h"
#include "ccmain/control_lists.h"
#include "ccmain/word_recogniser.h"
#include "ccmain/word_shape_checks.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/error_code.h"
#include "wordrec/word_match.h"
#include "vkstatus.h"

namespace {

// In this recognition mode the hypotheses are tried even when the row already has a line fit.
constexpr int32_t kFieldDataMode = 3;

// The row's word results before `word`, nearest first, from the caller's
// iterator when it stands on the word.
struct Preceding {
  // The array is owned and freed here; the word results it points to still belong to the row.
  const WERD_RES** results = nullptr;
  int32_t count = 0;
  ~Preceding() { delete[] results; }
  int collect(const PAGE_RESULT_ITERATOR* page, const WERD_RES* word) {
    // Having no context is not a failure: the count stays 0 and the reading goes on without
    // preceding words.
    if (!page || page->word != word || !page->row || page->row->word_results.is_empty()) return ENGINE_OK;
    const SLINK* first = page->row->word_results.first();
    int32_t before = 0;
    bool found = false;
    const SLINK* p = first;
    // The list is circular, so its first element is looked at before the end test, and coming back
    // to it means the word was not found.
    do {
      if (p == word) {
        found = true;
        break;
      }
      ++before;
      p = p->next;
    } while (p != first);
    if (!found || before == 0) return ENGINE_OK;
    results = new (std::nothrow) const WERD_RES*[before];
    if (!results) return ENGINE_NO_MEMORY;
    p = first;
    // Filled from the far end: for earlier words A, B, C the array holds C, B, A, and index 0 is
    // the direct neighbour.
    for (int32_t i = before - 1; i >= 0; --i, p = p->next) results[i] = static_cast<const WERD_RES*>(p);
    count = before;
    return ENGINE_OK;
  }
};

// The choice's view of the tries, with the per-position arrays it reads.
struct TryViews {
  // The views point into the arrays beside them, so the whole struct has to stay in place while a
  // view is in use.
  ROW_TRY views[kHypothesisTries];
  uint8_t measured[kHypothesisTries][kTryPositions];
  float x_height_percent[kHypothesisTries][kTryPositions];
  float baseline_percent[kHypothesisTries][kTryPositions];
};

// Nothing of the choice or its lists is duplicated: the view borrows them from the try, which must
// outlive it.
void fill_view(const HYPOTHESIS_TRY& t, const WORD_LINE_FIT* hypothesis, int32_t k, TryViews* v) {
  ROW_TRY& r = v->views[k];
  r.choice = t.best;
  r.lists = t.lists;
  r.hypothesis = hypothesis;
  r.reported_certainty = t.certainty;
  r.reported_rating = t.rating;
  r.reported_code = t.permuter;
  r.position_matches = t.position_matches;
  r.digits_and_marks = t.digits_and_marks;
  r.case_distinct = t.case_distinct;
  r.no_detail = static_cast<uint8_t>(t.no_detail);
  r.code56_count = t.narrow_digit_count;
  r.code56_narrow = t.narrow_digit_narrow;
  // A try without a choice gets no positions, and a longer word is described only up to the size
  // of the arrays.
  int32_t n = t.best ? t.best->length() : 0;
  if (n > kTryPositions) n = kTryPositions;
  for (int32_t i = 0; i < n; ++i) {
    v->measured[k][i] = t.positions[i].measured != 0 ? 1 : 0;
    v->x_height_percent[k][i] = t.positions[i].x_height_percent;
    v->baseline_percent[k][i] = t.positions[i].baseline_percent;
  }
  r.positions = n;
  r.measured = v->measured[k];
  r.xheight_deviation = v->x_height_percent[k];
  r.baseline_deviation = v->baseline_percent[k];
}

// Reads the word under each of its four hypotheses, chooses one and
// installs its reading (taken over or read once more).
int read_under_hypotheses(Recognizer* r, sdk_instance* instance, WERD_RES* word, const HYPOTHESIS_INPUTS& in,
                          const WORD_SHAPE_CHECKS& shapes, const Preceding& preceding, FIRST_PASS_PARTS* parts) {
  WERD* source = word->source_word;
  HYPOTHESIS_TRIES* tries = new (std::nothrow) HYPOTHESIS_TRIES;
  TryViews* views = new (std::nothrow) TryViews;
  // Either allocation may have failed alone; deleting the null one does nothing.
  if (!tries || !views) {
    delete tries;
    delete views;
    return ENGINE_NO_MEMORY;
  }
  int status = run_hypothesis_tries(r, instance, source, in, &word->denorm, tries);
  // The choice below needs at least one try to pick from, so a run that ends well but without any
  // is turned into a failure.
  if (status == ENGINE_OK && tries->count < 1) status = VK_ERR_INVALID_PARAMETER;
  if (status == ENGINE_OK) {
    const CHAR_CODE_SET* set = &r->dict.char_set();
    // Try k was read under line fit k, so the same index pairs the two.
    for (int32_t k = 0; k < tries->count; ++k) fill_view(tries->tries[k], &source->line_fits[k], k, views);
    ROW_CHOICE state;
    const WERD_RES* previous = preceding.count > 0 ? preceding.results[0] : nullptr;
    // The decision takes two steps: a first choice whose notes stay in state, then a final one
    // that also weighs the shapes and all preceding words. Only the final one names the winner.
    status = choose_row_hypothesis(set, instance, word, previous, views->views, tries->count, shapes.blob_count,
                                   &state);
    ROW_FINAL_CHOICE final_choice;
    if (status == ENGINE_OK) {
      ROW_FINAL_CONTEXT context;
      context.blob_count = shapes.blob_count;
      context.shapes = &shapes;
      context.preceding = preceding.results;
      context.preceding_count = preceding.count;
      status = finish_row_hypothesis_choice(set, instance, views->views, tries->count, &state, &context,
                                            &final_choice);
    }
    if (status == ENGINE_OK) {
      // Carries the winner's index, and whether its reading is taken over as it stands or made
      // again.
      HYPOTHESIS_CHOICE choice;
      choice.winner = final_choice.winner;
      choice.take_over = final_choice.take_reading;
      PRECEDING_WORDS before;
      before.results = preceding.results;
      before.count = preceding.count;
      status = confirm_and_install_hypothesis(r, instance, source, in, before, tries, choice, word, parts);
    }
  }
  // The views borrow from the tries, so neither goes before the installation has finished with
  // them.
  delete views;
  delete tries;
  return status;
}

}  // namespace

int first_pass_accept_mask(const WERD_RES* word, bool adaptable, STRING* mask) {
  if (!word || !mask) return VK_ERR_INVALID_PARAMETER;
  const int32_t n = word->reject_map.length();
  char* text = new (std::nothrow) char[n + 1];
  if (!text) return ENGINE_NO_MEMORY;
  REJECT_MAP& map = const_cast<REJECT_MAP&>(word->reject_map);  // read only; the map has no const access
  // An adaptable word is opened completely. For a map of accepted, rejected, accepted, the mask is
  // 101 when the word is not adaptable and 111 when it is.
  for (int32_t i = 0; i < n; ++i) text[i] = adaptable || !map[static_cast<int16_t>(i)].rejected() ? '1' : '0';
  text[n] = '\0';
  int status = mask->assign_text(text);
  delete[] text;
  return status;
}

namespace {

int reject_map_for_pass1(sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST_CLIST* lists) {
  const int32_t n = lists ? lists->length() : 0;
  BLOB_CHOICE_LIST** array = nullptr;
  if (n > 0) {
    // make_reject_map is given a plain array, so the list pointers are gathered first. Only the
    // array is freed afterwards; the lists stay with the caller. Without lists it gets null and 0.
    array = new (std::nothrow) BLOB_CHOICE_LIST*[n];
    if (!array) return ENGINE_NO_MEMORY;
    for (int32_t i = 0; i < n; ++i) array[i] = static_cast<BLOB_CHOICE_LIST*>(ptr_list_data_at(lists, i));
  }
  int status = make_reject_map(instance, word, array, n, 1);
  delete[] array;
  return status;
}

}  // namespace

// Expects a word that already has its best choice. The result is spread over the word's fields as
// the steps succeed, so after a failure the earlier verdicts and the reject map are already in
// place.
int first_pass_finish_word(Recognizer* r, sdk_instance* instance, WERD_RES* word, uint8_t cluster_mode,
                           SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* samples, BLOB_CHOICE_LIST_CLIST* lists) {
  if (!r || !instance || !word || !word->best_choice || !word->source_word) return VK_ERR_INVALID_PARAMETER;
  const CHAR_CODE_SET* set = &r->dict.char_set();
  // Stands in when the instance has no engine. It is a named local because the reference below may
  // be bound to it for the rest of the function.
  const WORD_PASS_ENGINE_SETTINGS defaults;
  const WORD_PASS_ENGINE_SETTINGS& settings = instance->engine ? instance->engine->word_pass : defaults;
  const FIRST_PASS_STEPS steps = instance->engine ? instance->engine->first_pass_steps : FIRST_PASS_STEPS();
  WORD_CHOICE* best = word->best_choice;

  // 7 and 8. Fix-ups; a word of one repeated character ends here.
  if (word->source_word->flag(W_REPEATED_CHARS)) return reject_odd_repeated_chars(set, word);
  int status = join_quote_pairs(set, best, word->outword, lists);
  if (status == ENGINE_OK && settings.fix_dashes) status = join_dash_pairs(set, best, word->outword, lists);
  if (status != ENGINE_OK) return status;

  // 9 and 10. The tally, the dictionary's and the classifier's verdicts.
  record_certainty(instance, 1, best->certainty);
  bool verdict = false;
  status = result_is_acceptable(r, instance, *best, 0, &verdict);
  if (status != ENGINE_OK) return status;
  word->acceptable = verdict ? 1 : 0;
  // Cleared because the next check is skipped for a word without outword; the dictionary's verdict
  // would otherwise be stored as the classifier's.
  verdict = false;
  if (word->outword) status = classifier_adaption_check(r, instance, word->outword, best, word->second_choice, &verdict);
  if (status != ENGINE_OK) return status;
  word->classifier_adaptable = verdict ? 1 : 0;

  // 11. The reject map of pass 1.
  status = reject_map_for_pass1(instance, word, lists);
  if (status != ENGINE_OK) return status;

  // 12 and 13. The page adaption's word test and cluster re-check.
  uint8_t adaptable = 0;
  // The adaption test is a required step: without it the word ends here, with the verdicts and
  // reject map set but no adaption or font votes.
  if (!steps.check_word_for_adaption) return VK_ERR_NOT_AVAILABLE;
  status = steps.check_word_for_adaption(r, instance, word, instance->adaption_mode_bits, &adaptable);
  if (status != ENGINE_OK) return status;
  // The clusters and samples are used only in this mode; with 0 they are not touched.
  if (cluster_mode == 1) {
    if (!steps.recheck_rejects_by_clusters) return VK_ERR_NOT_AVAILABLE;
    status = steps.recheck_rejects_by_clusters(r, instance, word, clusters, samples);
    if (status != ENGINE_OK) return status;
  }

  // 14. The classifier adapts to the word, under a mask when asked for.
  STRING mask;
  bool adapt = false;
  // With the switch on, the classifier adapts even to a word that failed the test, but the mask
  // then limits it to characters that were not rejected. With it off, only an adaptable word is
  // used, and no mask is passed.
  if (instance->accept_string_output) {
    // The mask gets one mark per reject map entry and is used with the best choice, so the two
    // must have the same length.
    ENGINE_CHECK(word->reject_map.length() == word->best_choice->length());
    status = first_pass_accept_mask(word, adaptable != 0, &mask);
    if (status != ENGINE_OK) return status;
    adapt = true;
  } else if (adaptable) {
    adapt = true;
  }
  if (adapt && word->outword) {
    // The second choice supplies the data when there is one; otherwise the best choice fills both
    // roles.
    const WORD_CHOICE& data = word->second_choice ? *word->second_choice : *best;
    status = adapt_classifier_to_word(r, instance, word->outword, &word->denorm, *best, data,
                                      instance->accept_string_output ? mask.string() : nullptr);
    if (status != ENGINE_OK) return status;
  }

  // 15 and 16. Document words and the word's font votes.
  if (settings.document_words) {
    status = r->store_document_word(instance, *best);
    if (status != ENGINE_OK) return status;
  }
  return vote_word_fonts(r, instance, word, lists);
}

// Called back by the result check, which knows the reader only as an untyped context. It runs the
// first segmentation pass on the given copy and leaves the word's own result alone.
int first_pass_second_reading(void* context, sdk_instance* instance, WERD* copy, const NORM_TRANSFORM* transform,
                              WORD_CHOICE* choice, WERD** outword, BLOB_CHOICE_LIST_CLIST* lists) {
  auto* reader = static_cast<FIRST_PASS_READER*>(context);
  if (!reader || !reader->recogniser || !instance || !copy || !choice || !outword || !lists)
    return VK_ERR_INVALID_PARAMETER;
  ROW_SCALE_NOTE row_context;
  row_context.size_class = reader->row ? count_row_blobs(reader->row) : 0;
  WORD_CHOICE* raw = nullptr;
  WORD_CHOICE* best = nullptr;
  // The raw and best choices come back as objects owned by this function, while the lists and
  // outword go straight to the caller's places.
  SEGMENTATION_OUTS outs{&raw, lists, outword, &best, nullptr, nullptr, nullptr};
  int status = segmentation_pass1(reader->recogniser, instance, copy, &row_context, transform, blob_classify_callback,
                                  nullptr, outs);
  // The assignment copies the reading and gives a status of its own. A pass that ends well but
  // without a best choice counts as a failure.
  if (status == ENGINE_OK) status = best ? (*choice = *best) : VK_ERR_INVALID_PARAMETER;
  // Both are freed on success and failure alike, the content of the best one having been copied
  // out.
  delete raw;
  delete best;
  return status;
}

// Wraps a try in a view holding only its choice and lists, so that the row hint reading can apply
// the same mix test. Without a character set nothing can be judged, and the answer is false.
bool first_pass_mix_test(const sdk_instance* instance, const HYPOTHESIS_TRY& t) {
  if (!instance || !instance->current_char_set) return false;
  ROW_TRY view;
  view.choice = t.best;
  view.lists = t.lists;
  return reading_is_bad_mix(instance->current_char_set, instance->char_ids, view);
}

int recognize_word_first_pass(Recognizer* r, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                              TEXT_BLOCK* block, uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                              CHAR_SAMPLE_LIST* samples, PAGE_RESULT_ITERATOR* page) {
  if (!r || !instance || !word || !row || !word->source_word || cluster_mode > 1) return VK_ERR_INVALID_PARAMETER;
  try {
    // CJK languages take their own pass, and nothing else happens here.
    if (instance->cjk_mode == 1) {
      // A pass set in the engine takes precedence; the built-in one runs when there is no engine
      // or no entry.
      auto cjk = instance->engine ? instance->engine->first_pass_steps.cjk_first_pass : nullptr;
      if (!cjk) cjk = run_word_first_pass_cjk;
      return cjk(r, instance, word, row, block, cluster_mode, clusters, samples, page);
    }

    // 3. Shape pre-checks (wide blobs may be split here).
    WORD_SHAPE_CHECKS shapes;
    int status = check_word_shapes(r, instance, word, row, block, &shapes);
    if (status != ENGINE_OK) return status;

    // 4. The reading under the chosen baseline.
    Preceding preceding;
    status = preceding.collect(page, word);
    if (status != ENGINE_OK) return status;
    HYPOTHESIS_INPUTS in;
    in.row = row;
    in.block = block;
    in.uniform_heights = shapes.uniform_heights;
    in.ends_agree = shapes.ends_agree;
    FIRST_PASS_PARTS parts;
    bool conflict = false;
    WERD* source = word->source_word;
    // The row's fit is reused when it exists, which saves trying the hypotheses. Only that path
    // can report a conflict, so it stays false after the other.
    if (!source->current_line_fit || sdk_get_recognition_mode(instance) == kFieldDataMode) {
      status = read_under_hypotheses(r, instance, word, in, shapes, preceding, &parts);
    } else {
      PRECEDING_WORDS before;
      before.results = preceding.results;
      before.count = preceding.count;
      status = read_under_row_hint(r, instance, source, in, before, first_pass_mix_test, word, &parts, &conflict);
    }
    // These notes are taken over before the status is looked at, so they reach the word even when
    // the reading failed. The chopping flag is only cleared here, never set.
    word->doubtful = parts.doubtful ? 1 : 0;
    if (!parts.second_pass_chopping) word->second_pass_chopping = 0;

    // 5 and 6. The result check, with its second opinion.
    FIRST_PASS_READER reader;
    // The reader lives on the stack, which is enough because the callback is used only during the
    // check below.
    reader.recogniser = r;
    reader.row = row;
    // Starting as failed keeps the finishing steps from running unless the check itself says to go
    // on. Any other answer ends the word with the check's status.
    int32_t next = kResultFailed;
    if (status == ENGINE_OK) {
      RESULT_CHECK_INPUT check;
      check.row = row;
      check.block = block;
      check.lists = parts.lists;
      check.digit_six_conflict = conflict;
      check.read = first_pass_second_reading;
      check.read_context = &reader;
      status = check_word_result(&r->dict.char_set(), instance, word, &check, &next);
    }

    // 7 to 16.
    if (status == ENGINE_OK && next == kResultGoOn)
      status = first_pass_finish_word(r, instance, word, cluster_mode, clusters, samples, parts.lists);

    // 17. The lists go to the best choice, or are freed with the parts.
    const bool keep = instance->engine ? instance->engine->word_pass.keep_blob_choices != 0 : true;
    if (keep && word->best_choice && parts.lists) {
      word->best_choice->set_blob_choices(parts.lists);
      // Ownership has moved to the choice; the pointer is cleared so that the parts do not free
      // the lists a second time.
      parts.lists = nullptr;
    }
    return status;
  } catch (...) {
    // Whatever is thrown inside leaves as this one status, so the caller has only return values to
    // deal with.
    return ENGINE_NO_MEMORY;
  }
}
