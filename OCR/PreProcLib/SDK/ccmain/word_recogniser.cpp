/*
 * Turns a page word into a segmentation word, runs the matcher on it and brings the result back as
 * a best choice, a raw choice, an output word and one choice list per blob. run_word_recogniser is
 * the entry: it answers an empty word itself and hands others to run_word_recogniser_part, which
 * either matches the word whole or passes it to split_and_run_word_recogniser. That one cuts a
 * copy in two and calls the part function on each half, so a half that is still too long is cut
 * again. The parts share the caller's choice lists, filled from left to right, and the
 * recogniser's word context, rewritten for each part. After the matcher, counts that disagree are
 * evened out by padding, trimming or discarding the reading.
 */
#include "ccmain/word_recogniser.h"
#include "dict/choice_vector.h"

#include <float.h>
#include <limits.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/chop_conversions.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "dict/choice_access.h"
#include "dict/dawg.h"
#include "vkstatus.h"

namespace {

// Moves every element of `from` behind those of `to`.
void move_all(SLINK_LIST* to, SLINK_LIST* from) {
  // A fresh iterator on each round starts at the head of what is left, so the order of the
  // elements is kept and `from` ends up empty.
  while (!from->is_empty()) {
    SLINK_ITERATOR it(from);
    to->append_element(it.extract());
  }
}

// Gives 0 when there is no transform or the transform has no row; the value is only passed on to
// poly_copy.
float row_x_height(const NORM_TRANSFORM* transform) {
  const TEXT_ROW* row = transform ? static_cast<const TEXT_ROW*>(transform->row()) : nullptr;
  return row ? row->x_height : 0.0f;
}


void empty_lists(BLOB_CHOICE_LIST_CLIST* lists) {
  if (lists) lists->internal_deep_clear(&delete_blob_choice_list_element);
}

// Removes and frees the lists after the first `keep` of them.
void trim_lists(BLOB_CHOICE_LIST_CLIST* lists, int32_t keep) {
  // Removal goes from the back, so the lists that earlier parts of a split word put in front stay
  // untouched.
  while (lists->length() > keep) {
    PTR_ITERATOR it(lists);
    it.move_to_last();
    delete_blob_choice_list_element(it.extract());
  }
}

// Clears the caller's pointer as well, so a failed call hands out null and not a freed choice.
void delete_choice(WORD_CHOICE** choice) {
  delete *choice;
  *choice = nullptr;
}

const CHAR_CODE_SET* set_of(Recognizer* recogniser) { return &recogniser->dict.char_set(); }

}  // namespace

WORD_CHOICE* new_word_choice(int32_t capacity) {
  WORD_CHOICE* choice = new (std::nothrow) WORD_CHOICE;
  if (!choice) return nullptr;
  // A choice whose storage could not be set up is dropped here, so callers have to test for null
  // only.
  if (choice->init_capacity(capacity) != ENGINE_OK) {
    delete choice;
    return nullptr;
  }
  choice->rating = 0.0f;
  choice->certainty = FLT_MAX;
  return choice;
}

void make_worst_choice(WORD_CHOICE* choice) {
  if (!choice) return;
  // The permuter is left as it was; only the characters, scores, texts and fragment flag are
  // reset.
  if (choice->length()) choice->remove_unichar_ids(0, choice->length());
  choice->rating = FLT_MAX;
  choice->certainty = -FLT_MAX;
  choice->text.assign_text("");
  choice->unichar_lengths.assign_text("");
  choice->mark = 0;  // the fragment flag
}

int pad_choice_with_spaces(WORD_CHOICE* choice, int32_t length, const CHAR_CODE_SET* set) {
  // Id 0 stands in when there is no character set or the set has no space, so padding can still
  // reach the wanted length.
  int32_t space = set ? set->unichar_to_id(" ") : 0;
  if (space < 0) space = 0;
  // Only lengthens: a choice of 3 characters with length 5 gets two spaces, while one of 6 keeps
  // all 6. Each space adds rating 0 and certainty 0.
  while (choice->length() < length) {
    int status = choice->append_unichar_id(space, 1, 0, 0, 0, 0.0f, 0.0f);
    if (status != ENGINE_OK) return status;
  }
  // Runs even if nothing was appended, because text and lengths must match the ids when the choice
  // is handed out.
  return choice->string_and_lengths(set, &choice->text, &choice->unichar_lengths);
}

int32_t count_letters(const WORD_CHOICE& choice, const CHAR_CODE_SET* set) {
  int32_t n = 0;
  for (int32_t i = 0; i < choice.length(); ++i) {
    // Ids outside the set's slots are skipped, not counted as letters; without a set the count is
    // 0.
    int32_t id = choice.unichar_ids[i];
    if (set && id >= 0 && id < set->slot_count && set->slots[id].is_alpha) ++n;
  }
  return n;
}

int copy_poly_blob(const SLINK* source, SLINK** out) { return POLY_BLOB::copier(source, out); }

// Measures the gap from each blob's right edge to the left edge of the next one and returns how
// many blobs stand before the widest. In a word of 30 blobs whose widest gap follows the 12th, the
// result is 12 and the parts have 12 and 18 blobs. With two or more blobs neither part is empty,
// which is what ends the repeated splitting.
int32_t word_split_position(const WERD* word) {
  int32_t count = word->blobs.length();
  int32_t widest = INT_MIN;
  int32_t widest_at = 0;
  int32_t index = 0;
  const SLINK* first = word->blobs.first();
  // The list is circular: the last blob's next is the first one, so the loop stops before pairing
  // the two ends.
  for (const SLINK* p = first; p && p->next != first; p = p->next) {
    ++index;
    const POLY_BLOB* blob = static_cast<const POLY_BLOB*>(p);
    const POLY_BLOB* next = static_cast<const POLY_BLOB*>(p->next);
    int32_t gap = next->bounding_box().left - blob->bounding_box().right;
    // The strict comparison keeps the leftmost of equally wide gaps.
    if (gap > widest) {
      widest = gap;
      widest_at = index;
    }
  }
  // Without a real gap the widest position means little, so a very long remainder is cut at a
  // fixed place. With 130 blobs, a widest gap of 0 after the 5th leaves 125, more than 121, and
  // the split falls at 22.
  if (widest < 1 && count - widest_at > kSplitFallbackTail) return kSplitFallbackBlob;
  return widest_at;
}

namespace {

// Page blobs take over the joins the matcher made in a wide-script word:
// a blob records its segmentation blob's join count k and takes the
// outlines of the next k blobs, which leave the word.
int apply_matcher_joins(const CHOP_WORD* chop, WERD* word) {
  const int32_t count = word->blobs.length();
  if (count == 0) return ENGINE_OK;
  // Allocated before any blob is taken out, so running out of memory leaves the word unchanged.
  POLY_BLOB** page = static_cast<POLY_BLOB**>(malloc(sizeof(POLY_BLOB*) * static_cast<size_t>(count)));
  if (!page) return ENGINE_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    SLINK_ITERATOR it(&word->blobs);
    page[i] = static_cast<POLY_BLOB*>(it.extract());
  }
  int32_t i = 0;
  // Segmentation blobs and page blobs are walked in step. With 5 page blobs and k = 1 on the
  // first, page[0] takes the outlines of page[1], and the next segmentation blob is paired with
  // page[2].
  for (const CHOP_BLOB* b = chop->first_blob; b && i < count; b = b->next_blob) {
    POLY_BLOB* blob = page[i];
    const int32_t k = b->join_limit;
    blob->cell_join_count = k;
    int32_t next = i + 1;
    // A count that reaches past the last page blob is recorded but moves no outlines, and the walk
    // goes on by one blob.
    if (k >= 1 && count - i - 1 >= k) {
      for (int32_t j = 1; j <= k; ++j) {
        move_all(&blob->outlines, &page[i + j]->outlines);
        POLY_BLOB::destroyer(page[i + j]);
        page[i + j] = nullptr;
      }
      next = i + k + 1;
    }
    i = next;
  }
  // Absorbed blobs left null entries; the others return to the word in their old order.
  for (int32_t n = 0; n < count; ++n)
    if (page[n]) word->blobs.append_element(page[n]);
  free(page);
  return ENGINE_OK;
}

}  // namespace

int run_word_recogniser_part(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* matcher_value,
                             const NORM_TRANSFORM* transform, const char* forced_a, void* value1, void* value2,
                             const char* forced_b, bool forced, BLOB_CHOICE_LIST_CLIST* lists,
                             const WORD_RECOGNITION_OUTS& outs) {
  // Filled before the length test, so a split word sets it first for the whole and then again for
  // each half. The forced texts are stored only with the forced flag.
  RECOGNIZER_WORD_CONTEXT& context = r->word_context;
  context.value1 = value1;
  context.value2 = value2;
  context.forced_a = forced ? forced_a : nullptr;
  context.forced_b = forced ? forced_b : nullptr;
  context.transform = transform;
  context.word = word;
  if (word->blobs.length() > kWholeWordBlobLimit)
    return split_and_run_word_recogniser(r, instance, word, matcher_value, transform, forced_a, value1, value2,
                                         forced_b, forced, lists, outs);
  *outs.best = nullptr;
  *outs.raw = nullptr;
  *outs.outword = nullptr;
  WORD_CHOICE* best = new_word_choice(8);
  WORD_CHOICE* raw = new_word_choice(8);
  if (!best || !raw) {
    delete best;
    delete raw;
    return ENGINE_NO_MEMORY;
  }
  // Lists already present belong to earlier parts of a split word; trimming below must count from
  // here.
  const int32_t lists_before = lists->length();
  CHOP_WORD* chop = nullptr;
  int status = make_chop_word(word, nullptr, &chop);
  BLOB_CHOICE_LIST_VECTOR* vector = nullptr;
  if (status == ENGINE_OK) {
    WORD_MATCH_OUTS match_outs;
    match_outs.certainty = outs.certainty;
    match_outs.rating = outs.rating;
    match_outs.permuter = outs.permuter;
    bool korean_switch = instance->language_code == 3 && word_text_order_mark(word) != 0;
    status = match_word(r, instance, chop, matcher_value, best, raw, forced && forced_a, forced && forced_b,
                        word->flag(W_LAST_IN_ROW), match_outs, korean_switch, &vector);
  }
  WERD* outword = nullptr;
  if (status == ENGINE_OK) {
    // Joins are applied to the page word before the output word is built, so that the plain copy
    // taken when no output word comes back has the joined blobs too.
    if (instance->cjk_mode == 1 && word_text_order_mark(word) == 0) status = apply_matcher_joins(chop, word);
    if (status == ENGINE_OK)
      status = make_word_from_chop_word(chop, word, &outword, instance->image_scale_x, instance->image_scale_y);
    if (status == ENGINE_OK && !outword) status = word->poly_copy(&outword, row_x_height(transform));
  }
  // The segmentation word is needed by both the join step and the output word, so it goes only
  // now, whether or not they succeeded.
  delete_word(chop);
  // The matcher's lists go to the caller's list in order; the vector goes.
  int32_t appended = 0;
  if (vector) {
    for (int i = 0; i < vector->size(); ++i) {
      // Each list is taken out of its slot first, so it has a single owner when the vector is
      // deleted. After a failed append this list and the remaining ones are freed here.
      BLOB_CHOICE_LIST* list = (*vector)[i];
      (*vector)[i] = nullptr;
      if (!list) continue;
      if (status == ENGINE_OK) {
        int appended_status = lists->append(list);
        if (appended_status == ENGINE_OK) {
          ++appended;
          continue;
        }
        status = appended_status;
      }
      delete_blob_choice_list(list);
    }
    delete vector;
  }
  const CHAR_CODE_SET* set = set_of(r);
  // The output word's blob count is the measure that both choices and the number of new lists are
  // brought to.
  const int32_t n = outword ? outword->blobs.length() : 0;
  if (status == ENGINE_OK) status = pad_choice_with_spaces(raw, n, set);
  if (status == ENGINE_OK) {
    // A reading with more characters than blobs cannot be matched to them, so it is emptied and
    // later refilled with spaces. A shorter one keeps its characters and is only padded.
    if (best->length() > n) make_worst_choice(best);
    // When the lists do not match the blobs one to one, the best reading is given up. With 3 lists
    // from before, n = 5 and 7 appended, trimming keeps 3 + 5 = 8; with only 3 appended, two empty
    // lists are added.
    if (appended != n) {
      make_worst_choice(best);
      if (appended > n) trim_lists(lists, lists_before + n);
      for (int32_t missing = appended; missing < n && status == ENGINE_OK; ++missing) {
        BLOB_CHOICE_LIST* empty = new (std::nothrow) BLOB_CHOICE_LIST;
        if (!empty) {
          status = ENGINE_NO_MEMORY;
          break;
        }
        // Behind the caller's first list, one after another.
        if (lists->is_empty()) {
          status = lists->append(empty);
        } else {
          PTR_ITERATOR it(lists);
          // Steps over the empty lists already inserted: the first goes in at position 1, the
          // second at position 2.
          for (int32_t i = 0; i < missing - appended; ++i) it.forward();
          status = it.add_after_then_move(empty);
        }
        if (status != ENGINE_OK) delete empty;
      }
    }
  }
  // Must come after the resets above, since a discarded choice has length 0 and needs all n
  // spaces.
  if (status == ENGINE_OK) status = pad_choice_with_spaces(best, n, set);
  if (status != ENGINE_OK) {
    delete outword;
    delete best;
    delete raw;
    // Empties the whole list, including what earlier parts added, so a failing second half leaves
    // nothing of the first.
    empty_lists(lists);
    return status;
  }
  *outs.best = best;
  *outs.raw = raw;
  *outs.outword = outword;
  return ENGINE_OK;
}

int split_and_run_word_recogniser(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* matcher_value,
                                  const NORM_TRANSFORM* transform, const char* forced_a, void* value1, void* value2,
                                  const char* forced_b, bool forced, BLOB_CHOICE_LIST_CLIST* lists,
                                  const WORD_RECOGNITION_OUTS& outs) {
  *outs.best = nullptr;
  *outs.raw = nullptr;
  *outs.outword = nullptr;
  WERD* first = nullptr;
  // The cut is made on a copy; the page word keeps its blobs until both halves have been read.
  int status = word->poly_copy(&first, row_x_height(transform));
  if (status != ENGINE_OK) return status;
  word_segmentation_mark(first) = word_segmentation_mark(word);
  const int32_t split = word_split_position(first);
  // The blobs after the split become the second word.
  PBLOB_LIST tail;
  {
    const int32_t tail_count = first->blobs.length() - split;
    SLINK_ITERATOR it(&first->blobs);
    // Moves to the first blob of the second part; each extraction after that takes the current
    // blob and steps on.
    for (int32_t i = 0; i < split; ++i) it.forward();
    for (int32_t i = 0; i < tail_count; ++i) {
      tail.append_element(it.extract());
      it.forward();
    }
  }
  WERD* second = new (std::nothrow) WERD;
  if (!second) {
    delete first;
    return ENGINE_NO_MEMORY;
  }
  status = second->init_polygonal(&tail, 1, nullptr, 0);
  if (status != ENGINE_OK) {
    delete first;
    delete second;
    return status;
  }
  second->output_mark = word->output_mark;
  word_segmentation_mark(second) = word_segmentation_mark(word);
  // No blob may be lost or doubled by the cut, or the joined result would not fit the page word.
  ENGINE_CHECK(word->blobs.length() == first->blobs.length() + second->blobs.length());

  const bool numbers = outs.certainty && outs.rating && outs.permuter;
  float certainty[2] = {0, 0}, rating[2] = {0, 0};
  uint8_t permuter[2] = {0, 0};
  WORD_CHOICE* best2 = nullptr;
  WORD_CHOICE* raw2 = nullptr;
  WERD* out2 = nullptr;
  // The first half writes its choices and output word straight into the caller's slots, and the
  // second half is appended to them later. The scores go to separate slots, as they have to be
  // combined.
  WORD_RECOGNITION_OUTS first_outs = outs;
  // The initialisers follow the field order of the struct: raw, outword, best.
  WORD_RECOGNITION_OUTS second_outs{&raw2, &out2, &best2, nullptr, nullptr, nullptr};
  if (numbers) {
    first_outs.certainty = &certainty[0];
    first_outs.rating = &rating[0];
    first_outs.permuter = &permuter[0];
    second_outs.certainty = &certainty[1];
    second_outs.rating = &rating[1];
    second_outs.permuter = &permuter[1];
  }
  PBLOB_LIST kept_blobs, kept_rejects;
  status = run_word_recogniser_part(r, instance, first, matcher_value, transform, forced_a, value1, value2,
                                    forced_b, forced, lists, first_outs);
  // The half's blobs may carry joins made by the matcher, so they are rescued before the half is
  // deleted.
  if (status == ENGINE_OK && instance->cjk_mode == 1) {
    move_all(&kept_blobs, &first->blobs);
    move_all(&kept_rejects, &first->rejected_blobs);
  }
  delete first;
  if (status == ENGINE_OK)
    status = run_word_recogniser_part(r, instance, second, matcher_value, transform, forced_a, value1, value2,
                                      forced_b, forced, lists, second_outs);
  if (status == ENGINE_OK && instance->cjk_mode == 1) {
    // Joins made in the halves become joins in the word.
    move_all(&kept_blobs, &second->blobs);
    move_all(&kept_rejects, &second->rejected_blobs);
    // The word's former blobs have to leave its lists first, or the joined ones would be added
    // behind them.
    PBLOB_LIST old_blobs, old_rejects;  // freed on leaving
    move_all(&old_blobs, &word->blobs);
    move_all(&old_rejects, &word->rejected_blobs);
    move_all(&word->blobs, &kept_blobs);
    move_all(&word->rejected_blobs, &kept_rejects);
  }
  delete second;
  if (status != ENGINE_OK) {
    delete *outs.best;
    delete *outs.raw;
    delete *outs.outword;
    *outs.best = nullptr;
    *outs.raw = nullptr;
    *outs.outword = nullptr;
    delete best2;
    delete raw2;
    delete out2;
    empty_lists(lists);
    return status;
  }
  // The weaker certainty counts for the whole word and the ratings add up: certainties -2 and -5
  // with ratings 10 and 15 give -5 and 25. Of the permuters the smaller value is kept.
  if (numbers) {
    *outs.certainty = certainty[0] < certainty[1] ? certainty[0] : certainty[1];
    *outs.rating = rating[0] + rating[1];
    *outs.permuter = permuter[0] < permuter[1] ? permuter[0] : permuter[1];
  }
  // In each half the choice length, blob count and number of lists agree, so appending the second
  // half to the first keeps them equal for the whole word.
  status = (**outs.best += *best2);
  if (status == ENGINE_OK) status = (**outs.raw += *raw2);
  if (status == ENGINE_OK) (*outs.outword)->join_on(out2);
  delete best2;
  delete raw2;
  delete out2;
  if (status != ENGINE_OK) {
    delete_choice(outs.best);
    delete_choice(outs.raw);
    delete *outs.outword;
    *outs.outword = nullptr;
    empty_lists(lists);
  }
  return status;
}

int run_word_recogniser(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* matcher_value,
                        const NORM_TRANSFORM* transform, const char* forced_a, void* value1, void* value2,
                        const char* forced_b, bool forced, BLOB_CHOICE_LIST_CLIST* lists,
                        const WORD_RECOGNITION_OUTS& outs) {
  if (!r || !instance || !word || !lists || !outs.best || !outs.raw || !outs.outword)
    return VK_ERR_INVALID_PARAMETER;
  const bool some = outs.certainty || outs.rating || outs.permuter;
  // The numeric outputs come as a set, because the split path combines them only when all three
  // are there.
  if (some && !(outs.certainty && outs.rating && outs.permuter)) return VK_ERR_INVALID_PARAMETER;
  if (!word->polygonal() && !word->blobs.is_empty()) return VK_ERR_INVALID_PARAMETER;
  *outs.best = nullptr;
  *outs.raw = nullptr;
  *outs.outword = nullptr;
  const CHAR_CODE_SET* set = set_of(r);
  int status = ENGINE_OK;
  // A word without blobs never reaches the matcher: it gets empty choices with rating 10 and
  // certainty -1, adds no list, and leaves the numeric outputs as the caller set them.
  if (word->blobs.is_empty()) {
    WORD_CHOICE* best = new (std::nothrow) WORD_CHOICE;
    WORD_CHOICE* raw = new (std::nothrow) WORD_CHOICE;
    WERD* outword = nullptr;
    status = best && raw ? ENGINE_OK : ENGINE_NO_MEMORY;
    if (status == ENGINE_OK) status = best->init("", "", PERMUTER_TOP_CHOICE, nullptr, nullptr, 10.0f, -1.0f, nullptr, set);
    if (status == ENGINE_OK) status = raw->init("", "", PERMUTER_TOP_CHOICE, nullptr, nullptr, 10.0f, -1.0f, nullptr, set);
    if (status == ENGINE_OK) status = word->poly_copy(&outword, row_x_height(transform));
    if (status != ENGINE_OK) {
      delete best;
      delete raw;
      delete outword;
      empty_lists(lists);
      return status;
    }
    *outs.best = best;
    *outs.raw = raw;
    *outs.outword = outword;
  } else {
    status = run_word_recogniser_part(r, instance, word, matcher_value, transform, forced_a, value1, value2, forced_b,
                                      forced, lists, outs);
    if (status != ENGINE_OK) return status;
  }
  WORD_CHOICE* best = *outs.best;
  WERD* outword = *outs.outword;
  if (!word->blobs.is_empty()) {
    ENGINE_CHECK(best->length() == outword->blobs.length());
    // Compares with the whole list, so the caller has to pass it in empty.
    ENGINE_CHECK(best->length() == lists->length());
  }
  // The word's reject blobs go with the output word (a polygonal copy of
  // the word has them already).
  if (!word->rejected_blobs.is_empty() && outword->rejected_blobs.is_empty()) {
    // Copies are made because the page word keeps its own reject blobs. They collect in a local
    // list and move over only once all are copied.
    PBLOB_LIST copies;
    status = copies.SLINK_LIST::deep_copy(word->rejected_blobs, &copy_poly_blob);
    if (status == ENGINE_OK) move_all(&outword->rejected_blobs, &copies);
  }
  // A word the matcher did not take from a dictionary is looked up again.
  if (status == ENGINE_OK && instance->engine && instance->engine->word_pass.dictionary_recheck &&
      best->permuter != PERMUTER_WORD_GRAPH && best->permuter != PERMUTER_DOCUMENT_WORDS &&
      best->permuter != PERMUTER_FREQUENT_WORDS && best->length() > 0) {
    int32_t kind = 0;
    // Only the permuter can change here, not the characters or scores. At least one letter is
    // required, so a reading of digits alone keeps its permuter even if a dictionary has it.
    status = dictionary_word_kind(r, *best, &kind);
    if (status == ENGINE_OK &&
        (kind == PERMUTER_WORD_GRAPH || kind == PERMUTER_DOCUMENT_WORDS || kind == PERMUTER_FREQUENT_WORDS) &&
        count_letters(*best, set) > 0)
      best->permuter = static_cast<uint8_t>(kind);
  }
  if (status != ENGINE_OK) {
    delete_choice(outs.best);
    delete_choice(outs.raw);
    delete *outs.outword;
    *outs.outword = nullptr;
    empty_lists(lists);
  }
  return status;
}

int adapt_classifier_to_word(Recognizer* r, sdk_instance* instance, const WERD* word, const NORM_TRANSFORM* transform,
                             const WORD_CHOICE& best, const WORD_CHOICE& adaption_data, const char* mask) {
  if (!r || !instance || !word) return VK_ERR_INVALID_PARAMETER;
  // Learning passes a line record made from the transform to make_chop_word, where recognition
  // passes null.
  NORM_LINE_RECORD line;
  make_norm_line_record(transform, &line);
  CHOP_WORD* chop = nullptr;
  int status = make_chop_word(word, &line, &chop);
  if (status != ENGINE_OK) return status;
  status = r->AdaptToWord(instance, chop->first_blob, nullptr, best, adaption_data, mask);
  delete_word(chop);
  return status;
}

int Recognizer::store_document_word(sdk_instance* instance, const WORD_CHOICE& choice) {
  return dict.add_document_word(instance, choice);
}
