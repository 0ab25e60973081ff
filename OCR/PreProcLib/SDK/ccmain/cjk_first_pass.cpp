/*
 * Reads one CJK word whose character may be spread over several neighbouring words or lie on its
 * side. A word marked for it first goes through decide_cjk_word_merge, which builds trial words,
 * classifies each as a single blob and rewrites the page's word from the best one. The word is
 * then normalised, segmented and recognised, its blobs are regrouped to match the reading, and the
 * shared finishing steps run. The merge must come before normalisation, because it replaces the
 * blobs that are normalised.
 */
#include "ccmain/cjk_first_pass.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/chop_conversions.h"
#include "ccmain/choice_fixups.h"
#include "ccmain/control_lists.h"
#include "ccmain/first_pass.h"
#include "ccmain/font_votes.h"
#include "ccmain/list_positions.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/reject_map_rules.h"
#include "ccmain/segmentation_passes.h"
#include "ccmain/word_recogniser.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/error_code.h"
#include "textord/word_line_fits.h"
#include "textord/word_xheight.h"
#include "wordrec/matchtab.h"
#include "wordrec/word_match.h"
#include "dict/choice_access.h"
#include "vkstatus.h"

namespace {

// Moves every element of `from` after the last of `to`.
void move_all(SLINK_LIST* to, SLINK_LIST* from) {
  // Ownership moves with the elements; the callers then discard the holder they came from.
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

// The target takes the source's flags, text, blobs (deep copies) and row
// hypotheses.
int copy_word_contents(WERD* target, const WERD* source) {
  // The copies are made in local lists first, so the target's own blobs are destroyed only after
  // everything that can fail has succeeded.
  C_BLOB_LIST blobs, rejected;
  int status = blobs.SLINK_LIST::deep_copy(source->blobs, &C_BLOB::copier);
  if (status == ENGINE_OK) status = rejected.SLINK_LIST::deep_copy(source->rejected_blobs, &C_BLOB::copier);
  if (status != ENGINE_OK) return status;
  status = target->text.copy_from(source->text);
  if (status != ENGINE_OK) return status;
  for (int i = 0; i < kWordLineFits; ++i) {
    status = target->line_fits[i].assign(source->line_fits[i]);
    if (status != ENGINE_OK) return status;
  }
  // This pointer refers into the word's own array, so it is moved to the same slot of the target.
  // Copied as it is, it would point into the source, which may be a candidate about to be freed.
  target->current_line_fit = nullptr;
  for (int i = 0; i < kWordLineFits; ++i)
    if (source->current_line_fit == &source->line_fits[i]) target->current_line_fit = &target->line_fits[i];
  target->flags = source->flags;
  target->blobs.internal_clear(&C_BLOB::destroyer);
  target->rejected_blobs.internal_clear(&C_BLOB::destroyer);
  move_all(&target->blobs, &blobs);
  move_all(&target->rejected_blobs, &rejected);
  return ENGINE_OK;
}

// The top choice of the candidate's single blob through the matcher's
// classifier, the candidate's transform and copy the recogniser's current
// ones: certainty and id, or the unread values.
int classify_candidate(Recognizer* r, sdk_instance* instance, const MERGED_CANDIDATE& c, float* certainty,
                       int32_t* id) {
  *certainty = kCjkUnread;
  *id = -1;
  // A candidate without a blob is no error; it keeps the unread values and so takes part in the
  // scoring.
  if (!c.chop || !c.chop->first_blob) return ENGINE_OK;
  if (!instance->classify_blob_hook) return VK_ERR_NOT_AVAILABLE;
  BLOB_CHOICE_LIST* list = nullptr;
  r->word_context.transform = c.transform;
  r->word_context.word = c.copy;
  WordRecognizer* matcher = r;
  int status = instance->classify_blob_hook(matcher, instance, nullptr, c.chop->first_blob, nullptr, &list);
  // Cleared at once, also after a failure, because the candidate owns both objects and is freed
  // before the recogniser.
  r->word_context.transform = nullptr;
  r->word_context.word = nullptr;
  if (status == ENGINE_OK && list && list->first_choice()) {
    *certainty = list->first_choice()->certainty;
    *id = list->first_choice()->unichar_id;
  }
  if (list) delete_blob_choice_list(list);
  return status;
}

// Step 5 of the reading: the word's blobs follow the pieces the reading
// joined (the best choice's blob counts): each blob that stands for H more
// pieces takes their outlines, and its join marker records -H - 100.
void merge_joined_pieces(WERD* word, const WORD_CHOICE* best) {
  // For counts 1 and 3 over blobs A B C D, A gets the marker -100, B takes the outlines of C and D
  // and gets -102, and the word ends with two blobs.
  if (!best || !best->blob_counts) return;
  int32_t at = 0;
  for (int32_t i = 0; i < best->length(); ++i, ++at) {
    auto* blob = static_cast<C_BLOB*>(list_element_at(&word->blobs, at));
    if (!blob) return;
    // A count of zero or less is treated as a single piece.
    const int32_t joined = best->blob_counts[i] > 0 ? best->blob_counts[i] - 1 : 0;
    blob->cell_join_count = -joined - 100;
    if (joined <= 0 || joined >= word->blobs.length()) continue;
    for (int32_t k = 0; k < joined; ++k) {
      // Always the same position, since each removal moves the next piece up to it.
      auto* piece = static_cast<C_BLOB*>(list_unlink_at(&word->blobs, at + 1));
      if (!piece) break;
      move_all(&blob->outlines, &piece->outlines);
      C_BLOB::destroyer(piece);
    }
  }
}

// Steps 6 and 7: the text check and the finishing steps.
int finish_cjk_word(Recognizer* r, sdk_instance* instance, WERD_RES* word, uint8_t cluster_mode,
                    SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* samples, BLOB_CHOICE_LIST_CLIST* lists) {
  // A missing, empty or all-space reading counts as unread: the word is marked failed and each
  // position rejected, yet the call succeeds so that the page goes on. Any other reading goes to
  // the common finishing steps.
  WORD_CHOICE* best = word->best_choice;
  const char* text = best ? best->text.string() : nullptr;
  bool blank = !best || best->length() == 0 || !text || !*text;
  if (!blank) {
    blank = true;
    for (const char* p = text; *p && blank; ++p) blank = *p == ' ';
  }
  if (blank) {
    word->failed = 1;
    word->finished = 0;
    const int32_t n = best ? best->length() : 0;
    int status = word->reject_map.initialise(static_cast<int16_t>(n));
    if (status != ENGINE_OK) return status;
    for (int16_t i = 0; i < word->reject_map.length(); ++i) word->reject_map[i].setrej_recog_failure();
    return ENGINE_OK;
  }
  word->failed = 0;
  // The reading must have one output blob and one choice list per character before it is finished.
  if (word->outword) ENGINE_CHECK(best->length() == word->outword->number_of_blobs());
  if (lists) ENGINE_CHECK(best->length() == lists->length());
  return first_pass_finish_word(r, instance, word, cluster_mode, clusters, samples, lists);
}

// Shared body of both entry points; merged selects whether the neighbouring words are weighed
// first. The choice lists allocated here end up either with the best choice or freed, whatever the
// outcome.
int read_cjk_word(Recognizer* r, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row, TEXT_BLOCK* block,
                  uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* samples,
                  PAGE_RESULT_ITERATOR* page, bool merged) {
  if (!r || !instance || !word || !row || !word->source_word) return VK_ERR_INVALID_PARAMETER;
  WERD* source = word->source_word;
  // A marked word is sent to the merged entry point, which comes back here with merged set and so
  // is not sent on again.
  if (!merged && source->rerow_mark)
    return run_word_first_pass_cjk_merged(r, instance, word, row, block, cluster_mode, clusters, samples, page);
  // Also reached by words whose blobs an earlier merge took over: they are left without a reading.
  if (source->blobs.is_empty()) return ENGINE_OK;
  auto* lists = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
  if (!lists) return ENGINE_NO_MEMORY;
  int status = ENGINE_OK;
  if (merged) status = decide_cjk_word_merge(instance, word, row, block, page, r);
  WERD* copy = nullptr;
  bool read = false;  // the lists belong to this reading from here on
  if (status == ENGINE_OK) {
    if (merged) {
      // Slot 3 holds the fit made for the chosen candidate and copied over with its contents; the
      // plain route relies on the row and the word's x-height instead.
      source->current_line_fit = &source->line_fits[3];
      status = make_normalised_copy(instance, source, source->current_line_fit, row, block, &word->denorm, &copy);
    } else {
      status = make_row_normalised_copy(instance, source, row, block, &word->denorm, &copy, word->x_height);
    }
  }
  if (status == ENGINE_OK) {
    // The results of any earlier reading are freed first, as the pass is handed the addresses of
    // these same members.
    delete word->second_choice;
    word->second_choice = nullptr;
    delete word->outword;
    word->outword = nullptr;
    delete word->best_choice;
    word->best_choice = nullptr;
    ROW_SCALE_NOTE context;
    context.size_class = count_row_blobs(row);
    SEGMENTATION_OUTS outs{&word->second_choice, lists, &word->outword, &word->best_choice, nullptr, nullptr, nullptr};
    status = segmentation_pass1(r, instance, copy, &context, &word->denorm, blob_classify_callback, nullptr, outs);
    read = true;
  }
  if (status == ENGINE_OK) {
    // The regrouping acts on the page's word, not on the normalised copy, which is dropped below.
    merge_joined_pieces(source, word->best_choice);
    status = finish_cjk_word(r, instance, word, cluster_mode, clusters, samples, lists);
  }
  if (copy) WERD::destroyer(copy);
  const bool keep = instance->engine ? instance->engine->word_pass.keep_blob_choices != 0 : true;
  // If the failure came before the pass, best_choice is still that of an earlier reading and must
  // not receive these lists; the read flag tells the cases apart.
  if (keep && read && word->best_choice) {
    word->best_choice->set_blob_choices(lists);
  } else {
    lists->internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
    delete lists;
  }
  return status;
}

}  // namespace

// The pointers are reset, so a second call does nothing and the candidate can be filled again.
void MERGED_CANDIDATE::release() {
  if (word) WERD::destroyer(word);
  if (copy) WERD::destroyer(copy);
  if (chop) delete_word(chop);
  delete transform;
  word = copy = nullptr;
  chop = nullptr;
  transform = nullptr;
}

// Copies the blobs of count consecutive words, joins all their outlines into one blob, turns it on
// request, and fits, normalises and converts the result. The page's words stay unchanged. Null
// entries are skipped; the first word present serves as the model, and the last one supplies the
// flags.
int build_merged_word_candidate(sdk_instance* instance, WERD_RES* const* words, int32_t count, TEXT_ROW* row,
                                TEXT_BLOCK* block, Recognizer* recogniser, bool rotate, MERGED_CANDIDATE* out) {
  if (!instance || !words || count < 1 || !out) return VK_ERR_INVALID_PARAMETER;
  out->release();
  C_BLOB_LIST blobs;
  uint16_t flags = 0;
  const WERD* model = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const WERD* w = words[i] ? words[i]->source_word : nullptr;
    if (!w) continue;
    if (!model) model = w;
    C_BLOB_LIST copies;
    int status = copies.SLINK_LIST::deep_copy(w->blobs, &C_BLOB::copier);
    if (status != ENGINE_OK) return status;
    move_all(&blobs, &copies);
    flags = w->flags;
  }
  // Nothing to merge leaves the candidate empty, which later scores as unread.
  if (blobs.is_empty()) return ENGINE_OK;
  // One blob: the first takes every following blob's outlines.
  auto* first = static_cast<C_BLOB*>(list_unlink_at(&blobs, 0));
  while (!blobs.is_empty()) {
    auto* next = static_cast<C_BLOB*>(list_unlink_at(&blobs, 0));
    move_all(&first->outlines, &next->outlines);
    C_BLOB::destroyer(next);
  }
  int status = ENGINE_OK;
  if (rotate) {
    BOX16 box = first->bounding_box();
    ICOORD centre(static_cast<int16_t>((box.left + box.right) / 2), static_cast<int16_t>((box.bottom + box.top) / 2));
    // The vector (0, 1) is a quarter turn, made about the middle of the blob's box.
    status = first->rotate_about(FLOAT_POINT{0.0f, 1.0f}, centre);
  }
  // Added even if the turn failed, so that clearing the list below frees it.
  blobs.append_element(first);
  MERGED_CANDIDATE made;
  if (status == ENGINE_OK) {
    made.word = new (std::nothrow) WERD;
    made.transform = new (std::nothrow) NORM_TRANSFORM;
    if (!made.word || !made.transform) status = ENGINE_NO_MEMORY;
  }
  if (status == ENGINE_OK) status = made.word->clone_with_blobs(&blobs, model);
  blobs.internal_clear(&C_BLOB::destroyer);
  if (status != ENGINE_OK) return status;
  made.word->rerow_flag = rotate ? 1 : 0;
  made.word->flags = flags;
  WORD_LINE_FIT* fit = &made.word->line_fits[3];
  // The steps build on each other: the x-height estimate takes the fit that the spline step was
  // given, starting from its line_size.
  status = word_lms_line_fit(instance, made.word, 0.0f);
  if (status == ENGINE_OK) status = word_lms_spline_fit(instance, made.word, fit);
  if (status == ENGINE_OK)
    status = estimate_word_xheight(instance, made.word, fit, static_cast<int32_t>(fit->line_size), recogniser, 0.0f);
  if (status != ENGINE_OK) return status;
  made.word->current_line_fit = fit;
  status = make_normalised_copy(instance, made.word, fit, row, block, made.transform, &made.copy);
  if (status == ENGINE_OK) status = make_chop_word(made.copy, nullptr, &made.chop);
  if (status != ENGINE_OK) return status;
  out->word = made.word;
  out->copy = made.copy;
  out->chop = made.chop;
  out->transform = made.transform;
  // The caller's candidate owns everything now; the local one must let go, or the objects would
  // have two owners.
  made.word = made.copy = nullptr;
  made.chop = nullptr;
  made.transform = nullptr;
  return ENGINE_OK;
}

int32_t cjk_best_prefix(const CJK_MERGE_SCORES& s) {
  int32_t m = 0;
  for (int32_t k = 1; k < s.n && k < kCjkMaxRun; ++k)
    if (s.p[k] > s.p[m]) m = k;
  return m;
}

// Returns how many following words join the first one, and whether the first word should instead
// be read alone and turned. It starts from the best prefix, then adjusts it with margins between
// the certainties, where values nearer zero are better.
int32_t choose_cjk_merge(const CJK_MERGE_SCORES& s, bool* rotated) {
  if (rotated) *rotated = false;
  const int32_t n = s.n < 1 ? 1 : (s.n > kCjkMaxRun ? kCjkMaxRun : s.n);
  const int32_t m = cjk_best_prefix(s);
  float low[kCjkMaxRun];
  // Running minimum: low[i] is the worst certainty among words 0 to i read separately.
  for (int32_t i = 0; i < n; ++i) low[i] = i == 0 ? s.a[0] : (s.a[i] < low[i - 1] ? s.a[i] : low[i - 1]);
  const float p1 = n > 1 ? s.p[1] : kCjkUnread;
  const float low1 = n > 1 ? low[1] : low[0];
  int32_t count = n > 1 ? m : 0;
  // Word 0 reads well alone and words 1 and 2 read well together, both clearly better than 0 with
  // 1, so word 0 stays alone. Certainties of -1 for word 0, -2 for 1 with 2 and -5 for 0 with 1
  // meet this.
  if (m < 2 && s.q - p1 > 1.5f && s.q > -3.5f && low[0] - p1 > 1.5f && low[0] > -3.5f) {
    count = 0;
  } else if (s.run_length == 1 && count == 0) {
    // Word 0 alone scored best, but a single follower may still join if the merged reading is
    // hardly worse than the weaker word. Words at -1 and -4 with -4.2 merged differ by 0.2, under
    // 0.5, so they merge unless words 1 and 2 score as well together. The limits are wider when
    // word 1 has no followers of its own.
    const float y = p1;
    if (low1 - y < 0.5f && y > -5 && y > s.q)
      count = 1;
    else if (s.word1_exists && s.word1_run_length == 0)
      count = low1 - y < 0.8f && y > -5.5f ? 1 : 0;
  }
  // A merge that would need a word the page does not have falls back to the first word alone.
  if (count >= n || !s.exists[count]) count = 0;
  // The first word alone, turned, against the chosen merge.
  const float f = s.r[0], g = s.p[count], d = f - g;
  float fmin = s.r[0];
  for (int32_t i = 1; i <= count; ++i)
    if (s.r[i] < fmin) fmin = s.r[i];
  // The smaller the gain, the better the turned reading must be. Turned -3.5 against -4.7 gains
  // 1.2 and passes, as it lies above -4; -5 against -6.2 gains as much but fails. The last test
  // applies to real merges only and needs each joined word to read well when turned.
  const bool turned = d > 3 || (d >= 1 && f > -4) || (d >= 1.5f && f > -6) || (count > 0 && fmin > -5 && fmin - g > 0.5f);
  if (rotated) *rotated = turned;
  return count;
}

// Gathers the run, builds and scores the candidates, then rewrites the source word from the
// winner. For a run of two, a holds each word alone, p holds word 0 and words 0 with 1, and r
// holds each word turned.
int decide_cjk_word_merge(sdk_instance* instance, WERD_RES* word, TEXT_ROW* row, TEXT_BLOCK* block,
                          PAGE_RESULT_ITERATOR* page, Recognizer* recogniser) {
  if (!instance || !word || !word->source_word || !recogniser) return VK_ERR_INVALID_PARAMETER;
  WERD* source = word->source_word;
  // rerow_value counts the followers, so the run is one longer; a negative value leaves the word
  // as it is.
  int32_t n = source->rerow_value + 1;
  if (n < 1) return ENGINE_OK;
  if (n > kCjkMaxRun - 1) n = kCjkMaxRun - 1;
  // 1. The run's word results: this one and the following ones.
  WERD_RES* run[kCjkMaxRun + 1] = {};
  run[0] = word;
  if (page && page->word == word) {
    // The iterator is restored afterwards, so the caller's place on the page does not move. One
    // word beyond the run is fetched too, since words 1 and 2 may be tried together.
    PAGE_RESULT_ITERATOR saved = *page;
    for (int32_t i = 1; i <= n; ++i) run[i] = page->forward();
    *page = saved;
  }
  CJK_MERGE_SCORES scores;
  scores.n = n;
  scores.run_length = source->rerow_value;
  for (int32_t i = 0; i <= n; ++i) scores.exists[i] = run[i] != nullptr;
  scores.word1_exists = n >= 1 && run[1] && run[1]->source_word;
  scores.word1_run_length = scores.word1_exists ? run[1]->source_word->rerow_value : 0;
  // 2. Candidates.
  auto* a = new (std::nothrow) MERGED_CANDIDATE[n];
  auto* p = new (std::nothrow) MERGED_CANDIDATE[n];
  auto* r = new (std::nothrow) MERGED_CANDIDATE[n];
  MERGED_CANDIDATE q;
  int status = a && p && r ? ENGINE_OK : ENGINE_NO_MEMORY;
  for (int32_t i = 0; i < n && status == ENGINE_OK; ++i) {
    status = build_merged_word_candidate(instance, &run[i], 1, row, block, recogniser, false, &a[i]);
    if (status == ENGINE_OK)
      status = build_merged_word_candidate(instance, run, i + 1, row, block, recogniser, false, &p[i]);
    if (status == ENGINE_OK)
      status = build_merged_word_candidate(instance, &run[i], 1, row, block, recogniser, true, &r[i]);
  }
  // 3 and 4. Each candidate's single blob classified.
  if (status == ENGINE_OK) status = clear_match_table(instance);
  int32_t id = -1;
  for (int32_t i = 0; i < n && status == ENGINE_OK; ++i) {
    status = classify_candidate(recogniser, instance, a[i], &scores.a[i], &id);
    if (status == ENGINE_OK) status = classify_candidate(recogniser, instance, p[i], &scores.p[i], &id);
  }
  const int32_t m = cjk_best_prefix(scores);
  for (int32_t i = 0; i < n && status == ENGINE_OK; ++i) {
    scores.r[i] = kCjkUnread;
    // The choice reads turned scores only up to its count, which never exceeds the larger of m and
    // 1, so the remaining candidates need no classification.
    if (i <= (m > 1 ? m : 1)) status = classify_candidate(recogniser, instance, r[i], &scores.r[i], &id);
  }
  // 5. Words 1 and 2 merged.
  if (status == ENGINE_OK && source->rerow_value == 1 && scores.word1_exists && scores.word1_run_length > 0) {
    status = build_merged_word_candidate(instance, &run[1], 2, row, block, recogniser, false, &q);
    if (status == ENGINE_OK) status = classify_candidate(recogniser, instance, q, &scores.q, &id);
  }
  // 6 to 8. The choice, and the word rebuilt from it.
  if (status == ENGINE_OK) {
    bool turned = false;
    const int32_t count = choose_cjk_merge(scores, &turned);
    // p[count] holds words 0 to count. A turned result uses the first word only, so its followers
    // keep their blobs.
    const MERGED_CANDIDATE& chosen = turned ? r[0] : p[count];
    if (chosen.word) status = copy_word_contents(source, chosen.word);
    if (status == ENGINE_OK) {
      source->rerow_flag = turned ? 1 : 0;
      // The joined words' outlines are now in the source word; clearing their blobs keeps the same
      // shapes from being read twice.
      if (!turned)
        for (int32_t i = 1; i <= count; ++i)
          if (run[i] && run[i]->source_word) run[i]->source_word->blobs.internal_clear(&C_BLOB::destroyer);
      // The word stays marked but has no followers left, so a later reading weighs it only against
      // its own turned form.
      source->rerow_mark = 1;
      source->rerow_value = 0;
      if (!source->blobs.is_empty()) static_cast<C_BLOB*>(source->blobs.first())->cell_join_count = 0;
    }
  }
  delete[] a;
  delete[] p;
  delete[] r;
  return status;
}

int run_word_first_pass_cjk(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                            TEXT_BLOCK* block, uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                            CHAR_SAMPLE_LIST* samples, PAGE_RESULT_ITERATOR* page) {
  // No exception leaves this call; anything thrown below is reported as ENGINE_NO_MEMORY.
  try {
    return read_cjk_word(recogniser, instance, word, row, block, cluster_mode, clusters, samples, page, false);
  } catch (...) {
    return ENGINE_NO_MEMORY;
  }
}

int run_word_first_pass_cjk_merged(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                                   TEXT_BLOCK* block, uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                                   CHAR_SAMPLE_LIST* samples, PAGE_RESULT_ITERATOR* page) {
  try {
    // Passing true makes the merge decision run first.
    return read_cjk_word(recogniser, instance, word, row, block, cluster_mode, clusters, samples, page, true);
  } catch (...) {
    return ENGINE_NO_MEMORY;
  }
}
