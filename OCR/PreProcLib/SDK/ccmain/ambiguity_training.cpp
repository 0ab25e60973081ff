/*
 * Reads page words against the boxes of the image's box file and appends what the recogniser took
 * them for to a text file, for ambiguity training. open_ambiguity_output comes first, as it sets
 * the engine to keep the choices that are written later and opens the output.
 * train_page_ambiguities then steps through boxes and words together and passes each single
 * matched word to output_word_ambiguities, which runs the first pass and writes the lines. The
 * first pass and the writer of the longer alternatives are reached through the engine's
 * pass_entries.
 */
#include "ccmain/ambiguity_training.h"

#include <limits.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/box_application.h"
#include "ccstruct/box_file.h"
#include "ccstruct/page_result.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

// Guards the casts to 16 bits when a box is built: 40000 would otherwise wrap to -25536 and could
// meet a wrong word.
bool fits16(int value) { return value >= INT16_MIN && value <= INT16_MAX; }

// The number of characters of the label in the set, or -1 when a part of
// it is no character of the set.
int32_t label_characters(const CHAR_CODE_SET& set, const char* label) {
  // Walks the label by the byte length the set reports for each character. The inner loop also
  // stops at the zero byte, so a step longer than the rest cannot run past the end.
  int32_t count = 0;
  for (const char* p = label; *p;) {
    int step = set.step(p);
    if (step <= 0) return -1;
    ++count;
    for (int i = 0; i < step && *p; ++i) ++p;
  }
  return count;
}

}  // namespace

FILE* open_ambiguity_output(sdk_instance* instance, STRING* image_name) {
  if (!instance || !instance->engine || !image_name) return nullptr;
  // These settings are changed before the file name is made, so they stay changed even when null
  // is returned.
  instance->dict.permute_top_choice_only = 1;
  instance->adaption_mode_bits = 0;
  instance->engine->word_acceptance_mode = 0;
  instance->engine->word_pass.document_words = 0;
  instance->engine->word_pass.keep_blob_choices = 1;
  instance->dict.no_acceptable_choices = true;
  instance->dict.keep_raw_choices = true;
  STRING name;
  if (training_file_name(image_name, ".txt", &name) != 1) return nullptr;
  // Opened for appending, so lines from earlier images or runs are kept.
  FILE* out = sdk_fopen(name.string(), "a+", __LINE__, __FILE__);
  if (!out) sdk_set_instance_error(instance, -14, nullptr);
  return out;
}

void output_word_ambiguities(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* iterator,
                             const char* label, FILE* out) {
  if (!recogniser || !instance || !instance->engine || !iterator || !iterator->word || !label || !out) return;
  auto first_pass = instance->engine->pass_entries.first_pass;
  if (!first_pass) {
    // A missing entry is recorded as an error, yet the reading the word already has is still used
    // below.
    sdk_set_instance_error(instance, VK_ERR_NOT_AVAILABLE, nullptr);
  } else {
    (void)first_pass(recogniser, instance, iterator);
  }
  // Fetched only after the first pass, which works on this same word.
  WORD_CHOICE* best = iterator->word->best_choice;
  // Without a reading there is nothing to compare: the checks report it.
  if (!ENGINE_CHECK(best != NULL) || !ENGINE_CHECK(best->blob_choices != NULL)) return;
  int32_t chars = label_characters(recogniser->char_set, label);
  if (chars < 0) return;
  // One label character against one blob is the plain case: each choice the classifier kept for
  // that blob becomes a line.
  if (chars == 1 && best->blob_choices->length() == 1) {
    const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(
        static_cast<const PTR_CELL*>(best->blob_choices->cells.first())->data);
    const SLINK* first = list ? list->first() : nullptr;
    for (const SLINK* p = first; p;) {
      const BLOB_CHOICE* choice = static_cast<const BLOB_CHOICE*>(p);
      const char* text = choice->unichar_id == -1 ? nullptr : recogniser->char_set.id_to_unichar(choice->unichar_id);
      if (text) fprintf(out, "%s\t%s\t%.4f\t%.4f\n", text, label, choice->rating, choice->certainty);
      p = p->next == first ? nullptr : p->next;
    }
  }
  auto write_alternatives = instance->engine->pass_entries.write_alternatives;
  // Longer alternatives go through this entry, which gets the label's character count so that it
  // can tell one-to-one pairs apart.
  if (write_alternatives) {
    write_alternatives(recogniser, out, label, chars);
  } else {
    sdk_set_instance_error(instance, VK_ERR_NOT_AVAILABLE, nullptr);
  }
}

int train_page_ambiguities(Recognizer* recogniser, sdk_instance* instance, STRING* image_name, PAGE_RESULT* page,
                           FILE* out) {
  if (!recogniser || !instance || !instance->engine || !image_name || !page || !out) return VK_ERR_INVALID_PARAMETER;
  STRING box_name;
  int status = training_file_name(image_name, ".box", &box_name);
  if (status != 1) return status;
  FILE* box_file = sdk_fopen(box_name.string(), "r", __LINE__, __FILE__);
  if (!box_file) {
    sdk_set_instance_error(instance, -14, nullptr);
    return 1;
  }
  PAGE_RESULT_ITERATOR it(page);
  it.restart_page();
  char label[kBoxTextSize];
  int left = 0, bottom = 0, right = 0, top = 0;
  for (;;) {
    // The page has run out of words, so the boxes that remain are left unread.
    if (!it.word) {
      sdk_fclose(box_file, __LINE__, __FILE__);
      break;
    }
    if (!read_next_box(instance->engine->box_page, box_file, label, &left, &bottom, &right, &top)) break;
    // A corner beyond 16 bits lies off every page: such a box meets no word.
    if (!fits16(left) || !fits16(bottom) || !fits16(right) || !fits16(top)) continue;
    BOX16 box = BOX16::from_corners(ICOORD(int16_t(left), int16_t(bottom)), ICOORD(int16_t(right), int16_t(top)));
    if (!it.word->source_word) {
      it.forward();
      continue;
    }
    BOX16 word_box = it.word->source_word->bounding_box();
    bool single = true;
    // Takes in the following words that share the box's horizontal range. A box across two words
    // gives a joined word_box and clears single, so both words are passed without a line, as
    // neither matches the label alone.
    while (it.next_word && it.next_word->source_word &&
           box_x_overlap(it.next_word->source_word->bounding_box(), box)) {
      word_box += it.next_word->source_word->bounding_box();
      it.forward();
      single = false;
    }
    if (box_major_overlap(word_box, box)) {
      if (single) output_word_ambiguities(recogniser, instance, &it, label, out);
      // Moves past the matched word, or past the last of the joined ones, before the next box is
      // read.
      it.forward();
    } else if (!box_x_overlap(word_box, box)) {
      // The box lies beside the word, so the same word is tried against the next box.
      continue;
    } else {
      // The box shares the word's horizontal range but is no clear match, so boxes and words are
      // out of step and the page ends here.
      sdk_fclose(box_file, __LINE__, __FILE__);
      break;
    }
  }
  return 1;
}

void write_stopper_alternatives(Recognizer* recogniser, FILE* out, const char* label, int32_t label_chars) {
  if (!recogniser || !out || !label) return;
  const GenericVector<STOPPER_CHOICE*>& choices = recogniser->dict.raw_choices();
  std::string text;
  for (int i = 0; i < choices.size(); ++i) {
    const STOPPER_CHOICE* choice = choices[i];
    // One character read for a label of one character is left out here, as output_word_ambiguities
    // takes such pairs from the blob choices. A two-character reading of a one-character label is
    // written.
    if (!choice || choice->length < 1 || (choice->length == 1 && label_chars <= 1)) continue;
    text.clear();
    bool readable = true;
    for (int32_t k = 0; k < choice->length && readable; ++k) {
      // The text is joined from the class ids, and one id without text makes the whole choice
      // unreadable.
      int32_t id = choice->entries[k].class_id;
      const char* unichar = id < 0 ? nullptr : recogniser->char_set.id_to_unichar(id);
      if (unichar)
        text += unichar;
      else
        readable = false;
    }
    // A class the character set does not know has no text to train with.
    if (!readable) continue;
    fprintf(out, "%s\t%s\t%.4f\t%.4f\n", text.c_str(), label, choice->rating, choice->certainty);
  }
}
