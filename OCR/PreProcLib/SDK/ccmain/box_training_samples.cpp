/*
 * Turns labelled one-blob words into classifier samples, one at a time. write_box_training_samples
 * picks the words, while write_sample normalises a copy and hands its first blob, with the
 * transform and the label, to blob_learn_callback. Box application has to run first, since the
 * word's text serves as the label.
 */
#include "ccmain/box_training_samples.h"

#include <string.h>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/segmentation_passes.h"
#include "ccstruct/box_file.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"

namespace {

void write_sample(Recognizer* recogniser, sdk_instance* instance, STRING* output_name, TEXT_ROW* row, WERD* word) {
  NORM_TRANSFORM transform;
  WERD* copy = nullptr;
  if (make_row_normalised_copy(instance, word, row, nullptr, &transform, &copy, row->x_height) != 1 || !copy) {
    delete copy;
    return;
  }
  if (!copy->blobs.is_empty()) {
    // The label is cut to 24 bytes, also inside a character.
    char label[kBoxTextSize];
    strncpy(label, word->text.string(), kBoxTextSize - 1);
    // strncpy writes no terminator when the text fills all the bytes it may copy, so it is set
    // here.
    label[kBoxTextSize - 1] = '\0';
    (void)blob_learn_callback(recogniser, instance, output_name, static_cast<POLY_BLOB*>(copy->blobs.first()),
                              &transform, true, label);
  }
  delete copy;
}

}  // namespace

void write_box_training_samples(Recognizer* recogniser, sdk_instance* instance, STRING* output_name,
                                TEXT_BLOCK_LIST* blocks) {
  if (!recogniser || !instance || !blocks) return;
  for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* block) {
    for_each_element<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
      for_each_element<WERD>(row->words, [&](WERD* word) {
        // Only a labelled word with exactly one blob ties one shape to one label.
        if (word->text.length() == 0 || word->blobs.length() != 1) return;
        write_sample(recogniser, instance, output_name, row, word);
      });
    });
  });
}
