// Learning from whole page images: the page bitmap taken as one character,
// taught to the adaptive classifier (LearnCharacterImage) or written as a
// training sample (LearnPageBlob).
#include <new>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "api/baseapi.h"
#include "api/image_thresholder.h"
#include "api/recognizer.h"
#include "ccmain/choice_fixups.h"
#include "ccmain/chop_conversions.h"
#include "ccmain/control_lists.h"
#include "ccmain/normalised_copies.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/choices.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "textord/edge_extraction.h"
#include "vkstatus.h"

namespace {

// The page bitmap's outlines as one polygonal blob normalised to the row,
// made into a segmentation blob. *out stays null for a page without ink.
int page_as_blob(sdk_instance* instance, const char* name, const TEXT_ROW* row, CHOP_BLOB** out) {
  *out = nullptr;
  // The bitmap is borrowed from the instance and is not freed here.
  BITMAP_IMAGE* image = instance->page_image;
  if (!image || image->xsize < 1 || image->ysize < 1) return VK_ERR_EMPTY_BITMAP;
  // The block's corner is stored as int16_t, whose largest value is 32767. Without this check a
  // 40000 pixel wide page would wrap to a width of -25536.
  if (image->xsize > 32767 || image->ysize > 32767) return VK_ERR_INVALID_PARAMETER;
  TEXT_BLOCK block;
  int status = block.init(name, 1, 0, 0, 0, 0, static_cast<int16_t>(image->xsize), static_cast<int16_t>(image->ysize));
  if (status != 1) return status;
  if ((status = trace_page_outlines(instance, image, &block)) != 1) return status;
  // A blank page is a success with *out still null, so callers test both the status and the blob
  // before they learn anything.
  if (block.blobs.is_empty()) return 1;
  WERD word;
  if ((status = word.init(&block.blobs, 0, " ", 0)) != 1) return status;
  NORM_TRANSFORM transform;
  WERD* copy = nullptr;
  status = make_row_normalised_copy(instance, &word, row, &block, &transform, &copy, row->x_height);
  // A status of 1 with no copy is reported as out of memory, so the code below can use copy
  // unchecked.
  if (status != 1 || !copy) {
    delete copy;
    return status != 1 ? status : ENGINE_NO_MEMORY;
  }
  if (!copy->blobs.is_empty()) {
    // Every piece of the page is one character.
    POLY_BLOB* first = static_cast<POLY_BLOB*>(copy->blobs.first());
    // The blob list is circular, so the walk starts after the first blob and ends on coming back
    // to it; with a single blob the body never runs. The step to p->next is taken after the move,
    // so moving the outlines must leave the emptied blob linked in the list.
    for (SLINK* p = copy->blobs.first()->next; p != copy->blobs.first(); p = p->next)
      move_blob_outlines(first, static_cast<POLY_BLOB*>(p));
    if (!first->outlines.is_empty()) status = make_chop_blob(first, true, out);
  }
  // The callers use *out after this point, so the segmentation blob must not point into the copy
  // deleted here.
  delete copy;
  return status;
}

}  // namespace

int RecBaseAPI::ensure_page_bitmap(sdk_instance* instance) {
  if (!instance) return VK_ERR_INVALID_PARAMETER;
  // Reuse needs both conditions: the flag belongs to this API object, while the bitmap belongs to
  // whichever instance was passed in.
  if (is_binarized_ && instance->page_image) return 1;
  if (!page_thresholder_ || page_thresholder_->HasNoImage()) return VK_ERR_EMPTY_BITMAP;
  return BinarizePage(instance);
}

int RecBaseAPI::LearnCharacterImage(sdk_instance* instance, const char* text, int32_t length, float baseline,
                                    float x_height, float descender, float ascender) {
  // Written as !(x_height > 0) so that a NaN is refused too; x_height <= 0 would let it through.
  if (!instance || !instance->engine || !text || length <= 0 || !(x_height > 0.0f)) return VK_ERR_INVALID_PARAMETER;
  if (!recog_) return -1;
  // The character is looked up before the page is binarized, so a text outside the recogniser's
  // character set costs no image work and leaves the instance's bitmap alone.
  int class_id = recog_->classes().unichar_to_id_len(text, length);
  if (class_id < 0) return VK_ERR_INVALID_PARAMETER;  // nothing to teach it as
  int status = ensure_page_bitmap(instance);
  if (status != 1) return status;
  TEXT_ROW* row = nullptr;
  if ((status = make_row_from_metrics(&row, baseline, x_height, descender, ascender)) != 1) return status;
  CHOP_BLOB* blob = nullptr;
  status = page_as_blob(instance, "a character", row, &blob);
  // A blank page skips the whole block and returns 1 without having taught anything.
  if (status == 1 && blob) {
    BLOB_CHOICE_LIST choices;
    status = recog_->AdaptiveClassifier(instance, blob, row, &choices);
    // The id stays -1 when the classifier offers nothing above -100. As class_id is never negative
    // here, that case counts as a misreading below. On equal certainties the earlier choice is
    // kept.
    float best_certainty = -100.0f;
    int best_id = -1;
    for_each_element<BLOB_CHOICE>(choices, [&](BLOB_CHOICE* choice) {
      if (choice->certainty > best_certainty) {
        best_certainty = choice->certainty;
        best_id = choice->unichar_id;
      }
    });
    const CLASSIFIER_SETTINGS& s = instance->engine->classifier;
    float threshold = s.good_adaption_threshold;
    // When the classifier already reads the character correctly, the configured threshold is used
    // as it is. Otherwise a threshold is worked out for this blob, cut by a tenth and held within
    // 0.02 to 0.125: 0.1 becomes 0.09, 0.2 becomes 0.18 and then 0.125, and 0.01 becomes 0.009 and
    // then 0.02. If adapt_threshold fails, the status keeps the blob from being learned.
    if (status == 1 && best_id != class_id) {
      status = recog_->adapt_threshold(instance, blob, row, class_id, &threshold);
      threshold *= 0.9f;
      if (threshold < 0.02f) threshold = 0.02f;
      if (threshold > 0.125f) threshold = 0.125f;
    }
    if (status == 1) status = recog_->learn_blob_as(instance, blob, row, class_id, threshold);
  }
  // Reached with a null blob as well, after a blank page or a failed conversion, so free_chop_blob
  // has to accept null.
  free_chop_blob(blob);
  delete row;
  return status;
}

// Unlike LearnCharacterImage, this neither looks the text up in the character set nor classifies
// the blob first; text and font index go to the recogniser as given.
int RecBaseAPI::LearnPageBlob(sdk_instance* instance, const char* text, int32_t font_index) {
  if (!instance || !instance->engine || !text || !text[0]) return VK_ERR_INVALID_PARAMETER;
  if (!recog_) return -1;
  int status = ensure_page_bitmap(instance);
  if (status != 1) return status;
  // A row as high as the page: its bottom is the baseline, its top the
  // x-height line.
  const float height = static_cast<float>(instance->page_image->ysize);
  TEXT_ROW* row = nullptr;
  // For a page 60 pixels high this gives baseline 0, x-height 60, descender 0 and ascender 60, so
  // the normalisation depends on the page height and not on metrics from the caller.
  if ((status = make_row_from_metrics(&row, 0.0f, height, 0.0f, height)) != 1) return status;
  CHOP_BLOB* blob = nullptr;
  status = page_as_blob(instance, "", row, &blob);
  if (status == 1 && blob) status = recog_->learn_page_blob(instance, blob, row, text, font_index, nullptr);
  free_chop_blob(blob);
  delete row;
  return status;
}
