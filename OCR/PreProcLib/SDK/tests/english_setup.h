// The built English language data set up as the word matcher uses it, and
// the edit distance the rigs and benches score readings with. Shared by the
// engine's test rigs and its benches.
#ifndef ENGINE_TESTS_ENGLISH_SETUP_H
#define ENGINE_TESTS_ENGLISH_SETUP_H

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccmain/language_setup.h"
#include "ccutil/language_data.h"

// Loads `file` (a VORK.en.bin) into the engine and the recogniser, starts
// the recogniser on the instance with `start` (its own init step, 1 on
// success), sets it up for English and fills the instance's id and extent
// tables. True when every step succeeded.
template <class R, class Start>
bool SetUpEnglish(R* recogniser, sdk_engine* engine, sdk_instance* instance, const std::string& file, Start start) {
  instance->init(engine);
  instance->engine = engine;
  recogniser->language.assign_text("en");
  engine->data_file_names[DATA_FILE_LANGUAGE].assign_text(file.c_str());
  bool loaded = false;
  if (load_engine_language_core(recogniser, engine, nullptr, &loaded) != 1 || !loaded) return false;
  if (start(recogniser, instance) != 1) return false;
  if (setup_recognizer_for_language(recogniser, instance, "en", true) != 1) return false;
  fill_char_id_table(&recogniser->char_set, &instance->char_ids);
  fill_char_extent_table(&recogniser->char_set, "en", &instance->char_extents);
  instance->script_class = 2;
  return true;
}

// Levenshtein distance between two sequences (text or character ids).
template <class Seq>
int EditDistance(const Seq& a, const Seq& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      int up = row[j];
      row[j] = std::min(std::min(row[j] + 1, row[j - 1] + 1), diagonal + (a[i - 1] == b[j - 1] ? 0 : 1));
      diagonal = up;
    }
  }
  return row[b.size()];
}

#endif
