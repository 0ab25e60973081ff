/*
 * Compares two blobs with the classifier's matcher. Blobs in page coordinates are first normalised
 * against their rows by compare_row_blobs, and compare_poly_blobs then converts them to the
 * chopper's form and asks the classifier for a rating. compare_remembered_blob pairs up the blobs
 * of successive calls through two fields of the instance.
 */
#include "ccmain/blob_compare.h"

#include "Engine/sdk_instance.h"
#include "ccmain/chop_conversions.h"
#include "ccmain/control_lists.h"
#include "ccstruct/geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "classify/classifier.h"
#include "vkstatus.h"

int compare_poly_blobs(Classifier* classifier, sdk_instance* instance, const POLY_BLOB* blob1,
                       const NORM_TRANSFORM* transform1, const POLY_BLOB* blob2, const NORM_TRANSFORM* transform2,
                       float* score) {
  if (!classifier || !instance || !blob1 || !blob2 || !transform1 || !transform2 || !score)
    return VK_ERR_INVALID_PARAMETER;
  // The classifier's comparison reads no line record: the blobs are already
  // on the normalised baseline.
  CHOP_BLOB* first = nullptr;
  // Each converted blob is owned here, so the first must be freed when the second conversion
  // fails.
  int status = make_chop_blob(blob1, true, &first);
  if (status != 1) return status;
  CHOP_BLOB* second = nullptr;
  status = make_chop_blob(blob2, true, &second);
  if (status != 1) {
    free_chop_blob(first);
    return status;
  }
  float rating = 0;
  status = classifier->compare_blobs(instance, first, nullptr, second, nullptr, &rating);
  free_chop_blob(first);
  free_chop_blob(second);
  // The caller's score is written only on success and otherwise keeps its old value.
  if (status == 1) *score = rating;
  return status;
}

int compare_row_blobs(Classifier* classifier, sdk_instance* instance, const POLY_BLOB* blob1, const TEXT_ROW* row1,
                      const POLY_BLOB* blob2, const TEXT_ROW* row2, float* score) {
  if (!blob1 || !blob2 || !row1 || !row2 || !score) return VK_ERR_INVALID_PARAMETER;
  NORM_TRANSFORM transform1, transform2;
  POLY_BLOB* copy1 = nullptr;
  POLY_BLOB* copy2 = nullptr;
  int status = blob1->normalised_copy(row1, &transform1, &copy1);
  // Each step runs only while the status is 1, and the first failure is returned. Copies not made
  // stay null, which delete accepts.
  if (status == 1) status = blob2->normalised_copy(row2, &transform2, &copy2);
  if (status == 1) status = compare_poly_blobs(classifier, instance, copy1, &transform1, copy2, &transform2, score);
  delete copy1;
  delete copy2;
  return status;
}

int compare_remembered_blob(Classifier* classifier, sdk_instance* instance, const TEXT_ROW* row,
                            const POLY_BLOB* blob) {
  if (!instance) return 1;
  if (!instance->remembered_blob || !instance->remembered_row) {
    // Only the pointers are kept, so row and blob must live until the next call on this instance.
    instance->remembered_row = row;
    instance->remembered_blob = blob;
    return 1;
  }
  float score = 0;
  compare_row_blobs(classifier, instance, instance->remembered_blob, instance->remembered_row, blob, row, &score);
  // Clearing both makes the third call start a new pair instead of comparing with the first blob
  // again.
  instance->remembered_row = nullptr;
  instance->remembered_blob = nullptr;
  return 1;
}
