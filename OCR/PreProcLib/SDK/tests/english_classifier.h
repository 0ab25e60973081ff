// The classifier of the built English data (LANGDATA_DIR), set up on an
// instance of its own, for tests that compare blobs through it.
#ifndef ENGINE_TESTS_ENGLISH_CLASSIFIER_H
#define ENGINE_TESTS_ENGLISH_CLASSIFIER_H

#include <stdlib.h>

#include <memory>
#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/language_setup.h"
#include "classify/classifier.h"

struct EnglishClassifier {
  sdk_engine engine;
  sdk_instance instance;
  std::unique_ptr<Classifier> classifier{new Classifier};
  bool ok = false;
  EnglishClassifier() {
    instance.init(&engine);
    instance.engine = &engine;
    const char* dir = getenv("LANGDATA_DIR");
    const std::string file = std::string(dir ? dir : "langdata") + "/VORK.en.bin";
    classifier->language.assign_text("en");
    engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(file.c_str());
    bool loaded = false;
    if (load_engine_language_core(classifier.get(), &engine, nullptr, &loaded) != 1 || !loaded) return;
    if (classifier->init(&instance) != 1) return;
    ok = classifier->InitAdaptiveClassifier(&instance) == 1;
  }
};

#endif
