// The box-training modes' share of the instance and of the engine record:
// the box character set of the current box file, the settings of box
// application, box testing and ambiguity training, and the entries of the
// recognition passes these modes call (absent, the mode answers -16).
#ifndef ENGINE_BOX_TRAINING_FIELDS_H
#define ENGINE_BOX_TRAINING_FIELDS_H

#include <stdint.h>
#include <stdio.h>

#include "ccutil/char_code_set.h"
#include "ccutil/engine_string.h"

class Recognizer;
struct PAGE_RESULT;
struct PAGE_RESULT_ITERATOR;
struct SDK_PROGRESS_MONITOR;
struct sdk_instance;

// Class ids of box training run from 0 to 8191.
constexpr int32_t kBoxClassCount = 8192;

struct BOX_TRAINING_INSTANCE_FIELDS {
  // The characters of the current box file and the fragment labels made
  // from them; " " is id 0 once a box file has been applied.
  CHAR_CODE_SET box_charset;
};

// The recognition passes the training modes and the page operation run.
// The first pass of the iterator's current word (cluster-matching mode 0,
// no sample lists), and the page loop of a page result.
// The stopper's alternatives writer of ambiguity training: every recorded
// raw word choice of at least one character, when it or the label (of
// label_chars characters) has more than one.
struct BOX_TRAINING_PASS_ENTRIES {
  int (*first_pass)(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* page) = nullptr;
  void (*write_alternatives)(Recognizer* recogniser, FILE* out, const char* label, int32_t label_chars) = nullptr;
  int (*page_loop)(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT* page, SDK_PROGRESS_MONITOR* monitor,
                   int32_t value, int32_t pass) = nullptr;
};

struct BOX_TRAINING_ENGINE_SETTINGS {
  BOX_TRAINING_ENGINE_SETTINGS();
  BOX_TRAINING_ENGINE_SETTINGS(const BOX_TRAINING_ENGINE_SETTINGS&) = delete;
  BOX_TRAINING_ENGINE_SETTINGS& operator=(const BOX_TRAINING_ENGINE_SETTINGS&) = delete;

  int32_t box_page = 0;         // page whose box-file lines are read
  STRING exposure_pattern;      // ".exp": the image's exposure number follows it
  uint8_t learn_chars_and_fragments = 0;
  uint8_t box_rebalance = 1;    // copy labelled words of classes short of their boxes
  STRING box_test_exclusions;   // characters whose words box testing skips
  // Word acceptance test of the rejection step: 0 takes a word as accepted
  // exactly when it is done; 1 to 5 add dictionary and case tests.
  int32_t word_acceptance_mode = 5;
  BOX_TRAINING_PASS_ENTRIES pass_entries;
};

#endif
