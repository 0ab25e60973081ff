/*
 * Fills a per-class table from a text or binary component, looking up each character's class id
 * and writing its value there. Entries are stored as they are read, so a repeated character keeps
 * its last value and a failure midway leaves the earlier ones in place.
 */
#include "classify/class_cutoffs.h"

#include <string.h>

#include "classify/classifier.h"
#include "classify/intproto.h"
#include "classify/prototype_file.h"

namespace {

void store(const Classifier* classifier, const char* text, int32_t value, int16_t* cutoffs) {
  const CHAR_CODE_SET* set = classifier->current_char_set ? classifier->current_char_set : &classifier->char_set;
  int id = set->unichar_to_id(strcmp(text, "NULL") == 0 ? " " : text);
  if (id >= 0 && id < MAX_NUM_CLASSES) cutoffs[id] = static_cast<int16_t>(value);
}

}  // namespace

int read_class_cutoffs(const Classifier* classifier, SDK_FILE* file, int64_t end, bool binary, int16_t* cutoffs) {
  if (!classifier || !file || !cutoffs) return 0;
  // Classes the component does not list keep this default.
  for (int i = 0; i < MAX_NUM_CLASSES; ++i) cutoffs[i] = kDefaultClassCutoff;
  COMPONENT_READER in(file, end, binary);
  if (binary) {
    int32_t count = 0;
    if (!in.bytes(&count, 4)) return -7;
    for (int32_t i = 0; i < count; ++i) {
      char text[25];
      int32_t value = 0;
      if (!in.bytes(text, 24) || !in.bytes(&value, 4)) return -7;
      // The text may fill all 24 bytes, so the 25th holds the terminator.
      text[24] = 0;
      store(classifier, text, value, cutoffs);
    }
    return ENGINE_OK;
  }
  for (;;) {
    char text[25];
    int value = 0;
    // Running out of pairs is the normal end here, not an error.
    if (!in.word(text, sizeof(text)) || !in.integer(&value)) break;
    store(classifier, text, value, cutoffs);
    int c = in.get();
    if (c != '\n') in.unget(c);
  }
  return ENGINE_OK;
}
