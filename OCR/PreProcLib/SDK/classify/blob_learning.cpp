// Learning one blob that a caller names: the API's single-character
// learning (threshold, then adaption to the class) and its page-blob
// training sample.
#include "Engine/sdk_instance.h"
#include "classify/classifier.h"
#include "classify/training_output.h"
#include "vkstatus.h"

namespace {

// Lets a caller rate one named blob against a class, adapt the templates to it, or write it out as
// a training sample. Each entry point checks its arguments, then has the per-instance state made,
// because the matcher tested here belongs to that state. A caller can pass the rating from
// adapt_threshold to learn_blob_as as its threshold. These two share the instance's cache_valid
// flag and clear it, so that results kept for one blob are not taken for another's.
bool ready_to_match(const Classifier* classifier, const sdk_instance* instance) {
  return classifier->all_protos_on && instance->classifier.matcher;
}

}  // namespace

int Classifier::adapt_threshold(sdk_instance* inst, const CHOP_BLOB* blob, const TEXT_ROW* /*row*/, int class_id,
                                float* threshold) {
  if (!inst || !inst->engine || !blob || !threshold) return VK_ERR_INVALID_PARAMETER;
  int status = ensure_classifier_instance(inst);
  if (status != ENGINE_OK) return status;
  if (!ready_to_match(this, inst)) return VK_ERR_INVALID_PARAMETER;
  if (class_id < 0 || class_id >= class_limit()) return VK_ERR_INVALID_PARAMETER;
  *threshold = best_rating_for(inst, blob, class_id);
  inst->classifier.cache_valid = false;  // the next caller's blob is another
  return ENGINE_OK;
}

int Classifier::learn_blob_as(sdk_instance* inst, const CHOP_BLOB* blob, const TEXT_ROW* /*row*/, int class_id,
                              float threshold) {
  if (!inst || !inst->engine || !blob) return VK_ERR_INVALID_PARAMETER;
  int status = ensure_classifier_instance(inst);
  if (status != ENGINE_OK) return status;
  if (!ready_to_match(this, inst)) return VK_ERR_INVALID_PARAMETER;
  if (class_id < 0 || class_id >= class_limit()) return VK_ERR_INVALID_PARAMETER;
  // The first blob learned creates the adapted set; later calls find it and keep the ENGINE_OK
  // already in status.
  if (!adapted_templates && (status = start_adapted_templates(inst)) != ENGINE_OK) return status;
  // Counts attempts: a failing adapt_to_char still leaves the counter raised.
  inst->classifier.counters.chars_adapted++;
  inst->classifier.cache_valid = false;
  status = adapt_to_char(inst, blob, class_id, threshold);
  inst->classifier.cache_valid = false;
  return status;
}

int Classifier::learn_page_blob(sdk_instance* inst, const CHOP_BLOB* blob, const TEXT_ROW* row, const char* text,
                                int32_t font_index, int32_t* class_id) {
  // Set before the checks, so every failure leaves -1 in the caller's variable.
  if (class_id) *class_id = -1;
  if (!inst || !inst->engine || !blob || !text || !text[0]) return VK_ERR_INVALID_PARAMETER;
  int status = ensure_classifier_instance(inst);
  if (status != ENGINE_OK) return status;
  const OcrFontInfo* font = font_info_table.get(font_index);
  // Training samples describe the blob in the character-normalised form
  // the trainer reads, as the box-training samples do.
  inst->word_pass.blob_learning_mark = 1;
  status = LearnBlobOfFont(inst, inst->classifier.context, blob, row, font ? font->name : nullptr, text);
  if (status == ENGINE_OK && class_id) {
    // The sample is already written here, so a text outside the character set still returns
    // ENGINE_OK, with -1 as its class.
    int id = classes().unichar_to_id(text);
    *class_id = id >= 0 ? id : -1;
  }
  return status;
}
