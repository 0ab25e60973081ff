// The English language data set up as the word matcher uses it (character
// set, ambiguities, recogniser, id and extent tables, second pass), so that
// a bench sees ratings and certainties. Needs VK_LANGDATA_DIR.
#ifndef ENGINE_BENCH_ENGLISH_WORD_MATCHER_H
#define ENGINE_BENCH_ENGLISH_WORD_MATCHER_H

#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccmain/language_setup.h"
#include "ccutil/language_data.h"
#include "wordrec/word_match.h"

struct EnglishWordMatcher {
  sdk_engine engine;
  sdk_instance instance;
  WordRecognizer recognizer;
  bool ok = false;
  EnglishWordMatcher() {
    instance.init(&engine);
    instance.engine = &engine;
    const std::string file = std::string(VK_LANGDATA_DIR) + "/VORK.en.bin";
    WordRecognizer& r = recognizer;
    r.language.assign_text("en");
    engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(file.c_str());
    bool loaded = false;
    if (load_engine_language_core(&r, &engine, nullptr, &loaded) != 1 || !loaded) return;
    if (r.init(&instance) != 1) return;
    if (setup_recognizer_for_language(&r, &instance, "en", true) != 1) return;
    fill_char_id_table(&r.char_set, &instance.char_ids);
    fill_char_extent_table(&r.char_set, "en", &instance.char_extents);
    instance.script_class = 2;
    ok = enter_second_pass(&r, &instance) == 1;
  }
};

#endif
