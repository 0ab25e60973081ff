/*
 * Runs the first recognition pass over words that carry a one-byte label and a single blob, then
 * throws the readings away. test_box_words walks blocks, rows and words in order and stops at the
 * first status other than 1. For a chosen word, test_word makes a normalised copy, lets
 * segmentation_pass1 fill a READING from it, and joins quote pairs when the reading holds more
 * than spaces.
 */
#include "ccmain/box_testing.h"
#include "dict/choice_vector.h"

#include <string.h>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/choice_fixups.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/segmentation_passes.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/text_block.h"
#include "ccutil/error_code.h"
#include "dict/choice_access.h"
#include "vkstatus.h"

namespace {

bool tested(WERD* word, STRING& exclusions) {
  // The length check has to come first, since the exclusion test below looks at one byte only.
  if (word->text.length() != 1 || word->blobs.length() != 1) return false;
  char c = word->text.string()[0];
  return exclusions.length() == 0 || !strchr(exclusions.string(), c);
}

// An empty text also counts as all spaces.
bool all_spaces(WORD_CHOICE* choice) {
  for (const char* p = choice->text.string(); *p; ++p)
    if (*p != ' ') return false;
  return true;
}

int32_t row_blob_count(TEXT_ROW* row) {
  int32_t total = 0;
  for_each_element<WERD>(row->words, [&](WERD* w) { total += w->blobs.length(); });
  return total;
}

// The reading of one normalised word, freed with the object.
struct READING {
  // segmentation_pass1 fills these through the pointers in SEGMENTATION_OUTS, and the destructor
  // frees whatever arrived, also when the pass fails.
  WORD_CHOICE* best = nullptr;
  WORD_CHOICE* raw = nullptr;
  WERD* outword = nullptr;
  BLOB_CHOICE_LIST_CLIST lists;
  READING() = default;
  READING(const READING&) = delete;
  READING& operator=(const READING&) = delete;
  ~READING() {
    delete best;
    delete raw;
    delete outword;
    lists.internal_deep_clear(&delete_blob_choice_list_element);
  }
};

int test_word(Recognizer* recogniser, sdk_instance* instance, TEXT_ROW* row, WERD* word) {
  NORM_TRANSFORM transform;
  WERD* copy = nullptr;
  if (make_row_normalised_copy(instance, word, row, nullptr, &transform, &copy, row->x_height) != 1 || !copy) {
    delete copy;
    return 1;  // a word that cannot be normalised is not tested
  }
  ROW_SCALE_NOTE context;
  // size_class is the number of blobs in the whole row, not in the word.
  context.size_class = row_blob_count(row);
  READING reading;
  SEGMENTATION_OUTS outs;
  outs.raw = &reading.raw;
  outs.lists = &reading.lists;
  outs.outword = &reading.outword;
  outs.best = &reading.best;
  int status = segmentation_pass1(recogniser, instance, copy, &context, &transform, &blob_classify_callback, nullptr,
                                  outs);
  if (status == 1 && reading.best && reading.best->length() >= 1 && !all_spaces(reading.best)) {
    // The three results run in parallel, one entry per character, and join_quote_pairs is given
    // them all, so unequal lengths are caught before it starts.
    ENGINE_CHECK(reading.outword && reading.best->length() == reading.outword->blobs.length());
    ENGINE_CHECK(reading.best->length() == reading.lists.length());
    status = join_quote_pairs(&recogniser->char_set, reading.best, reading.outword, &reading.lists);
  }
  delete copy;
  return status;
}

}  // namespace

int test_box_words(Recognizer* recogniser, sdk_instance* instance, TEXT_BLOCK_LIST* blocks) {
  if (!recogniser || !instance || !instance->engine || !blocks) return VK_ERR_INVALID_PARAMETER;
  STRING exclusions;
  int status = exclusions.copy_from(instance->engine->box_test_exclusions);
  if (status != 1) return status;
  return for_each_element_status<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* block) {
    return for_each_element_status<TEXT_ROW>(block->rows, [&](TEXT_ROW* row) {
      return for_each_element_status<WERD>(row->words, [&](WERD* word) {
        return tested(word, exclusions) ? test_word(recogniser, instance, row, word) : 1;
      });
    });
  });
}
