// The recogniser object of the engine API: the word recogniser (classifier
// with its dictionary over the language base) and the API's own switches.
#ifndef ENGINE_RECOGNIZER_H
#define ENGINE_RECOGNIZER_H

#include <stdint.h>

#include "ccmain/word_recogniser.h"
#include "ccutil/engine_string.h"
#include "wordrec/word_match.h"

struct sdk_instance;

class Recognizer : public WordRecognizer {
 public:
  bool box_apply_on_ = false;
  bool box_train_on_ = false;
  int32_t layout_mode_ = 2;
  bool ambig_train_on_ = false;
  STRING char_blacklist_;
  STRING char_whitelist_;
  // The training image's name when the language set-up was given one; box
  // application reads its exposure number.
  STRING training_image_name;
  // The word being recognised (set for every word or word piece), and the
  // document-dictionary store of an accepted word (1 or its failure).
  RECOGNIZER_WORD_CONTEXT word_context;
  int store_document_word(sdk_instance* instance, const WORD_CHOICE& choice);

  // 1, or the failing step's status.
  int init_for_instance(sdk_instance* instance);
  bool inttemp_loaded() const { return static_templates_loaded; }
  // A worker takes this recogniser's data in the worker instance's mode.
  int prepare_worker(Recognizer* worker, sdk_instance* worker_instance);
};

#endif
