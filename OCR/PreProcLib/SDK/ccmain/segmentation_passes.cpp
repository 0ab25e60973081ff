/*
 * Puts the instance into a pass's state and hands a word to the shared word recogniser, which
 * calls back into this code to classify single blobs. The ordinary and forced passes check their
 * arguments, enter the pass and meet in one helper that arranges the outputs. Control passes
 * through fields of the shared instance: chopping switches that last for one reading, and
 * static-matching switches that are set before a blob is classified or learned. Segmentation blobs
 * and words made here are also freed here, whatever the status of the step that used them.
 */
#include "ccmain/segmentation_passes.h"

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/chop_conversions.h"
#include "ccmain/control_lists.h"
#include "ccmain/word_recogniser.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/werd.h"
#include "classify/training_output.h"
#include "vkstatus.h"

namespace {

// Chopping and association off (and top choices only for repeated
// characters) while a word marked not to be chopped is read; back on every
// return.
class ChopSuspension {
 public:
  // The flag is read once and kept in active_, so the destructor undoes exactly what was done here
  // even if the word's flags change during the reading.
  ChopSuspension(sdk_instance* instance, const WERD* word)
      : instance_(instance), active_(word->flag(W_DO_NOT_CHOP)) {
    if (!active_) return;
    chop_ = instance->chop_enabled;
    association_ = instance->association_enabled;
    instance->chop_enabled = 0;
    instance->association_enabled = 0;
    // The old value is not saved, unlike the two switches above; the destructor writes 0.
    if (word->flag(W_REPEATED_CHARS)) instance->dict.permute_top_choice_only = 1;
  }
  ~ChopSuspension() {
    if (!active_) return;
    instance_->association_enabled = association_;
    instance_->chop_enabled = chop_;
    instance_->dict.permute_top_choice_only = 0;
  }
  // A copy would write the saved switches back a second time, perhaps in the middle of a later
  // reading.
  ChopSuspension(const ChopSuspension&) = delete;
  ChopSuspension& operator=(const ChopSuspension&) = delete;

 private:
  sdk_instance* instance_;
  bool active_;
  uint8_t chop_ = 0;
  uint8_t association_ = 0;
};

// The four pointers must be there because the results go out through them. Numeric outputs come as
// a set: certainty and rating without permuter makes `some` true and the last test false, so the
// call is refused before the instance is touched.
bool outs_ok(const SEGMENTATION_OUTS& outs) {
  if (!outs.raw || !outs.lists || !outs.outword || !outs.best) return false;
  const bool some = outs.certainty || outs.rating || outs.permuter;
  return !some || (outs.certainty && outs.rating && outs.permuter);
}

// The recognition itself; the best choice is handed out on success only.
int recognise(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
              const NORM_TRANSFORM* transform, const char* forced_a, const char* forced_b, bool forced,
              PASS_CLASSIFY_CALLBACK callback, void* callback_context, const SEGMENTATION_OUTS& outs, bool numbers) {
  // The best choice lands in a local first, so a failed reading leaves the caller's pointer as it
  // was. The raw choice, the output word and the lists have no such buffer: the recogniser gets
  // the caller's own pointers.
  WORD_CHOICE* best = nullptr;
  WORD_RECOGNITION_OUTS o;
  o.raw = outs.raw;
  o.outword = outs.outword;
  o.best = &best;
  if (numbers) {
    o.certainty = outs.certainty;
    o.rating = outs.rating;
    o.permuter = outs.permuter;
  }
  // The callback travels as an untyped pointer and must be turned back into exactly
  // PASS_CLASSIFY_CALLBACK before it is called. Of the two forced texts, forced_a goes before the
  // callback and forced_b after its context; swapping them would exchange the two forced entries.
  int status = run_word_recogniser(r, instance, word, row_context, transform, forced_a,
                                   reinterpret_cast<void*>(callback), callback_context, forced_b, forced, outs.lists, o);
  if (status == ENGINE_OK) *outs.best = best;
  return status;
}

int pass_entry(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
               const NORM_TRANSFORM* transform, PASS_CLASSIFY_CALLBACK callback, void* callback_context,
               const SEGMENTATION_OUTS& outs, bool first) {
  if (!r || !instance || !word || !outs_ok(outs)) return VK_ERR_INVALID_PARAMETER;
  // Must come before the suspension: for a word not to be chopped, the page's setting would
  // otherwise be recorded as 0. The second pass leaves the recorded value alone.
  if (first) instance->chop_enabled_for_page = instance->chop_enabled;
  // Lives to the end of the function, so it covers both entering the pass and the reading, and a
  // failed entry also puts the switches back.
  ChopSuspension suspension(instance, word);
  int status = first ? enter_first_pass(r, instance) : enter_second_pass(r, instance);
  if (status != ENGINE_OK) return status;
  return recognise(r, instance, word, row_context, transform, nullptr, nullptr, false, callback, callback_context,
                   outs, true);
}

// A word marked not to be chopped is read here with the chopping switches as they stand. Numeric
// outputs must still pass the all-or-none check, but they are not handed on and so stay unwritten.
int forced_entry(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
                 const NORM_TRANSFORM* transform, const char* forced_a, const char* forced_b,
                 PASS_CLASSIFY_CALLBACK callback, void* callback_context, const SEGMENTATION_OUTS& outs) {
  if (!r || !instance || !word || !outs_ok(outs)) return VK_ERR_INVALID_PARAMETER;
  int status = enter_second_pass(r, instance);
  if (status != ENGINE_OK) return status;
  return recognise(r, instance, word, row_context, transform, forced_a, forced_b, true, callback, callback_context,
                   outs, false);
}

// Both switches are written on every call, so a static-only classification cannot leak into the
// next one through here. They are not put back afterwards and keep these values once the call
// returns.
int classify_with(Recognizer* r, sdk_instance* instance, POLY_BLOB* blob, const NORM_TRANSFORM* transform,
                  BLOB_CHOICE_LIST* out, int32_t static_only, int32_t static_always) {
  if (!r || !instance || !blob || !out) return VK_ERR_INVALID_PARAMETER;
  instance->word_pass.static_match_only = static_only;
  instance->word_pass.static_match_always = static_always;
  CHOP_BLOB* chop = nullptr;
  int status = make_rotated_chop_blob(instance, transform, blob, true, &chop);
  if (status != ENGINE_OK) return status;
  NORM_LINE_RECORD line;
  make_norm_line_record(transform, &line);
  status = r->AdaptiveClassifier(instance, chop, nullptr, out);
  // Freed before the status is looked at, so a failed classification does not leak the blob.
  free_chop_blob(chop);
  return status;
}

}  // namespace

int segmentation_pass1(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
                       const NORM_TRANSFORM* transform, PASS_CLASSIFY_CALLBACK callback, void* callback_context,
                       const SEGMENTATION_OUTS& outs) {
  return pass_entry(r, instance, word, row_context, transform, callback, callback_context, outs, true);
}

int segmentation_pass2(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
                       const NORM_TRANSFORM* transform, PASS_CLASSIFY_CALLBACK callback, void* callback_context,
                       const SEGMENTATION_OUTS& outs) {
  return pass_entry(r, instance, word, row_context, transform, callback, callback_context, outs, false);
}

int segmentation_pass2_forced(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
                              const NORM_TRANSFORM* transform, const char* forced, PASS_CLASSIFY_CALLBACK callback,
                              void* callback_context, const SEGMENTATION_OUTS& outs) {
  return forced_entry(r, instance, word, row_context, transform, nullptr, forced, callback, callback_context, outs);
}

int segmentation_pass2_forced_first(Recognizer* r, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
                                    const NORM_TRANSFORM* transform, const char* forced,
                                    PASS_CLASSIFY_CALLBACK callback, void* callback_context,
                                    const SEGMENTATION_OUTS& outs) {
  return forced_entry(r, instance, word, row_context, transform, forced, nullptr, callback, callback_context, outs);
}

// The unnamed parameters are ignored; they are there so that the function fits
// PASS_CLASSIFY_CALLBACK.
int blob_classify_callback(Recognizer* r, sdk_instance* instance, void*, POLY_BLOB* blob, void*, void*,
                           const NORM_TRANSFORM* transform, BLOB_CHOICE_LIST* out) {
  return classify_with(r, instance, blob, transform, out, 0, 0);
}

int blob_classify_callback_static_only(Recognizer* r, sdk_instance* instance, void*, POLY_BLOB* blob, void*, void*,
                                       const NORM_TRANSFORM* transform, BLOB_CHOICE_LIST* out) {
  // The classifier here takes no further argument: `last` has nowhere to go.
  return classify_with(r, instance, blob, transform, out, 1, 0);
}

int blob_classify_callback_static_always(Recognizer* r, sdk_instance* instance, void*, POLY_BLOB* blob, void*, void*,
                                         const NORM_TRANSFORM* transform, BLOB_CHOICE_LIST* out) {
  return classify_with(r, instance, blob, transform, out, 0, 1);
}

// The parameters differ from PASS_CLASSIFY_CALLBACK, so this cannot be passed to a pass as its
// classifier.
int blob_learn_callback(Recognizer* r, sdk_instance* instance, void*, POLY_BLOB* blob,
                        const NORM_TRANSFORM* transform, bool correct, const char* text) {
  // Tested before the pointers, so a call with `correct` unset succeeds even with null arguments
  // and leaves the instance unchanged.
  if (!correct) return ENGINE_OK;
  if (!r || !instance || !blob) return VK_ERR_INVALID_PARAMETER;
  instance->word_pass.blob_learning_mark = 1;
  // Clears what an earlier static-only or static-always classification may have left set.
  instance->word_pass.static_match_only = 0;
  instance->word_pass.static_match_always = 0;
  CHOP_BLOB* chop = nullptr;
  int status = make_chop_blob(blob, true, &chop);
  if (status != ENGINE_OK) return status;
  NORM_LINE_RECORD line;
  make_norm_line_record(transform, &line);
  // Has to succeed before classifier.context is read for the learning call. If it fails, learning
  // is skipped, but control still reaches the release of the blob.
  status = ensure_classifier_instance(instance);
  if (status == ENGINE_OK) status = LearnBlob(instance, instance->classifier.context, chop, nullptr, text);
  free_chop_blob(chop);
  return status;
}

int result_is_acceptable(Recognizer* r, sdk_instance* instance, const WORD_CHOICE& choice, int32_t,
                         bool* acceptable) {
  if (!r || !instance || !acceptable) return VK_ERR_INVALID_PARAMETER;
  bool verdict = false;
  // The answer goes to a local, so *acceptable keeps its old value when the dictionary step fails.
  int status = r->dict.AcceptableResult(instance, choice, &verdict);
  if (status == ENGINE_OK) *acceptable = verdict;
  return status;
}

int classifier_adaption_check(Recognizer* r, sdk_instance* instance, const WERD* word, const WORD_CHOICE* best,
                              const WORD_CHOICE* raw, bool* adaptable) {
  if (!r || !instance || !word || !adaptable) return VK_ERR_INVALID_PARAMETER;
  *adaptable = false;
  CHOP_WORD* chop = nullptr;
  int status = make_chop_word(word, nullptr, &chop);
  if (status != ENGINE_OK) return status;
  bool verdict = false;
  // Noted now because chop is released before the final answer is put together.
  const bool made = chop != nullptr;
  // With either choice missing the classifier is not asked: verdict stays false and the call
  // returns ENGINE_OK with *adaptable false.
  if (chop && best && raw) {
    // The blobs still belong to chop, so the question must be asked before delete_word.
    status = r->word_is_adaptable(instance, chop->first_blob, *best, *raw, &verdict);
    if (status != ENGINE_OK) {
      delete_word(chop);
      return status;
    }
  }
  delete_word(chop);
  *adaptable = made && verdict;
  return ENGINE_OK;
}
