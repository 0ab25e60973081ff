// The segmentation test of the API object: every word of a page cut by the
// chopper alone (no dictionary acceptance, no search), then read by the
// permutation of its pieces' choices.
#include <new>

#include "Engine/sdk_instance.h"
#include "api/baseapi.h"
#include "api/image_thresholder.h"
#include "api/recognizer.h"
#include "ccmain/chop_conversions.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/word_recogniser.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/page_result.h"
#include "dict/choice_access.h"
#include "dict/choice_vector.h"
#include "wordrec/chop_loop.h"
#include "wordrec/chopper.h"
#include "wordrec/matchtab.h"
#include "wordrec/seam.h"
#include "vkstatus.h"

namespace {

// The permutation and the stopper take at most this many pieces.
constexpr int kMaxPieces = 64;

// Owns everything built for one word, so every early return of chop_test_word releases it. The
// members start as null because a return can come before they are filled, and each has its own
// release function; only the normalised copy goes through a plain delete.
struct CHOP_TEST_WORD {
  CHOP_WORD* chop = nullptr;
  SEAM_ARRAY* seams = nullptr;
  BLOB_CHOICE_LIST_VECTOR* choices = nullptr;
  WERD* copy = nullptr;
  ~CHOP_TEST_WORD() {
    delete_word(chop);
    release_seam_array(seams);
    delete_blob_choice_vector(choices);
    delete copy;
  }
};

// Swaps in an empty choice that make_worst_choice has prepared for the next permutation to beat.
// The new one is allocated before the old one is deleted, so when memory runs out the slot still
// holds a valid choice, which ChopTestPage reads after a failure.
int replace_choice(WORD_CHOICE** slot, int32_t capacity) {
  WORD_CHOICE* fresh = new_word_choice(capacity);
  if (!fresh) return ENGINE_NO_MEMORY;
  make_worst_choice(fresh);
  delete *slot;
  *slot = fresh;
  return ENGINE_OK;
}

// Works on a normalised copy of the word, never on source_word itself. It classifies the blobs as
// they stand, permutes their choices for a first reading, then cuts and permutes again as long as
// the rating drops. The result's choices, outword, denorm and reject map are replaced along the
// way, so a failure midway can leave some of them new and others old.
int chop_test_word(Recognizer* r, sdk_instance* instance, WERD_RES* result, const TEXT_ROW* row,
                   const TEXT_BLOCK* block) {
  WERD* source = result->source_word;
  // A word with nothing to read counts as done, not failed, and its result stays as it was.
  if (!source || !row || (source->blobs.is_empty() && source->rejected_blobs.is_empty())) return ENGINE_OK;
  CHOP_TEST_WORD w;
  NORM_TRANSFORM transform;
  int status = make_row_normalised_copy(instance, source, row, block, &transform, &w.copy, row->x_height);
  if (status != ENGINE_OK || !w.copy) return status != ENGINE_OK ? status : ENGINE_NO_MEMORY;
  NORM_LINE_RECORD line;
  make_norm_line_record(&transform, &line);
  if ((status = make_chop_word(w.copy, &line, &w.chop)) != ENGINE_OK) return status;
  // A word may pass the first test on its rejected blobs alone and still have no blob to cut.
  if (!w.chop || !w.chop->first_blob) return ENGINE_OK;
  // The word's set-up as the word matcher makes it: the blob match table
  // holds choices by normalised box, which another word's blobs may share.
  r->dict.InitChoiceAccum();
  r->dict.reset_hyphen_vars(source->flag(W_LAST_IN_ROW));
  if ((status = clear_match_table(instance)) != ENGINE_OK) return status;
  if ((status = make_word_seams(instance, w.chop->first_blob, &w.seams)) != ENGINE_OK) return status;
  w.choices = new (std::nothrow) BLOB_CHOICE_LIST_VECTOR;
  if (!w.choices || w.choices->reserve(4) != ENGINE_OK) return ENGINE_NO_MEMORY;
  CHOP_BLOB* previous = nullptr;
  // The blob's neighbours on both sides go to the classifier, so previous advances only after the
  // body has run; it is null for the first blob, as next_blob is for the last.
  for (CHOP_BLOB* blob = w.chop->first_blob; blob; previous = blob, blob = blob->next_blob) {
    blob->word_flag = static_cast<int8_t>(w.chop->word_flag);
    BLOB_CHOICE_LIST* list = nullptr;
    if ((status = classify_segment_blob(r, instance, previous, blob, blob->next_blob, &list)) != ENGINE_OK)
      return status;
    // The vector owns a list only once push_back succeeds; until then the list must be freed here.
    if ((status = w.choices->push_back(list)) != ENGINE_OK) {
      delete_blob_choice_list(list);
      return status;
    }
  }
  // Cut while a cut makes the best reading better.
  const WORD_MATCH_DEPS deps{r, &r->dict, &r->classes()};
  if ((status = replace_choice(&result->best_choice, kMaxPieces)) != ENGINE_OK ||
      (status = replace_choice(&result->second_choice, kMaxPieces)) != ENGINE_OK)
    return status;
  // The limit goes in by address and may come back changed, so it is set to 1000 again before each
  // later permutation.
  float limit = 1000.0f;
  status = r->dict.permute_characters(instance, *w.choices, result->best_choice, result->second_choice, &limit);
  if (status != ENGINE_OK) return status;
  // Each blob has one entry in the vector, so a word that starts with 64 or more blobs is read but
  // not cut.
  while (w.choices->size() < kMaxPieces) {
    // Copied by value because replace_choice deletes the choice it comes from before the
    // comparison below.
    const float before = result->best_choice->rating;
    int32_t index = -1;
    bool found = false;
    if ((status = chop_worst_blob(deps, instance, w.chop, w.choices, &index, &w.seams, &found)) != ENGINE_OK)
      return status;
    if (!found) break;
    if ((status = replace_choice(&result->best_choice, kMaxPieces)) != ENGINE_OK ||
        (status = replace_choice(&result->second_choice, kMaxPieces)) != ENGINE_OK)
      return status;
    limit = 1000.0f;
    status = r->dict.permute_characters(instance, *w.choices, result->best_choice, result->second_choice, &limit);
    if (status != ENGINE_OK) return status;
    // A lower rating is better: going from 40 to 35 tries another cut, while 35 to 35 or to 38
    // stops. The last cut is not undone, so best_choice is the reading that followed it.
    if (!(result->best_choice->rating < before)) break;
  }
  WERD* outword = nullptr;
  status = make_word_from_chop_word(w.chop, w.copy, &outword, instance->image_scale_x, instance->image_scale_y);
  if (status != ENGINE_OK) return status;
  if (outword) {
    delete result->outword;
    result->outword = outword;
    // Assigning the transform yields a status code, which is why the assignment sits inside a
    // test.
    if ((status = (result->denorm = transform)) != ENGINE_OK) return status;
  }
  // The map needs one entry for each character of the final reading, so it is sized after the last
  // permutation.
  return result->reject_map.initialise(static_cast<int16_t>(result->best_choice->length()));
}

}  // namespace

// Given a page, it tests that page's words directly. Without one it segments the attached image
// and keeps the new page result in page_results_, so the object and not the caller holds it. A
// word that fails is recorded on the instance and the walk goes on, so 0 means the page was
// walked, not that every word succeeded.
int RecBaseAPI::ChopTestPage(sdk_instance* instance, PAGE_RESULT* page, const BOX16* zone, uint8_t flag) {
  if (!instance || !instance->engine || !recog_ || !recog_->inttemp_loaded()) return -1;
  if (!page) {
    if (!page_thresholder_ || page_thresholder_->HasNoImage()) return -1;
    if (page_results_ && ResetPageState() != 1) return -1;
    // Only 1 will do: SegmentWholePage answers 0 when the block list was already filled, and that
    // ends here as -1.
    if (SegmentWholePage(instance, zone, flag) != 1 || !page_blocks_ || instance->page_blocked) return -1;
    page_results_ = new (std::nothrow) PAGE_RESULT;
    if (!page_results_) return -1;
    (void)page_results_->init(page_blocks_);
    page = page_results_;
  }
  PAGE_RESULT_ITERATOR it(page);
  for (WERD_RES* result = it.restart_page(); result; result = it.forward()) {
    const TEXT_ROW* row = it.row ? it.row->row : nullptr;
    const TEXT_BLOCK* block = it.block ? it.block->block : nullptr;
    int status = chop_test_word(recog_, instance, result, row, block);
    if (status == ENGINE_OK) continue;
    // The page goes on; the word's reject map still fits what it reads.
    sdk_set_instance_error(instance, status, nullptr);
    if (result->best_choice) (void)result->reject_map.initialise(static_cast<int16_t>(result->best_choice->length()));
  }
  return 0;
}
