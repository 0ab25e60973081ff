/*
 * Readies a recogniser for an instance: the word recogniser comes first, then the API's switches
 * return to their defaults.
 */
#include "api/recognizer.h"

int Recognizer::init_for_instance(sdk_instance* instance) {
  int status = WordRecognizer::init(instance);
  if (status != 1) return status;
  box_apply_on_ = box_train_on_ = ambig_train_on_ = false;
  layout_mode_ = 2;
  if (char_blacklist_.assign_text("") != 1) return 2;
  if (char_whitelist_.assign_text("") != 1) return 2;
  return 1;
}
