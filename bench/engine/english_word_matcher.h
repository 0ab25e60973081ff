// The English language data set up as the word matcher uses it (character
// set, ambiguities, recogniser, id and extent tables, second pass), so that
// a bench sees ratings and certainties. Needs VK_LANGDATA_DIR.
#ifndef ENGINE_BENCH_ENGLISH_WORD_MATCHER_H
#define ENGINE_BENCH_ENGLISH_WORD_MATCHER_H

#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/language_setup.h"
#include "english_setup.h"
#include "wordrec/word_match.h"

struct EnglishWordMatcher {
  sdk_engine engine;
  sdk_instance instance;
  WordRecognizer recognizer;
  bool ok = false;
  EnglishWordMatcher() {
    const std::string file = std::string(VK_LANGDATA_DIR) + "/VORK.en.bin";
    if (!SetUpEnglish(&recognizer, &engine, &instance, file,
                      [](WordRecognizer* r, sdk_instance* i) { return r->init(i); }))
      return;
    ok = enter_second_pass(&recognizer, &instance) == 1;
  }
};

#endif
