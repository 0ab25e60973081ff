// The harness's page run sets its instance up as the OCR pipeline does, so
// that the bench measures the English rules the pipeline runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tools/engine_page_run.h"

namespace {

TEST(EnginePageRun, InstanceTakesTheScriptOfTheLanguageData) {
  const char* data = getenv("LANGDATA_DIR");
  ASSERT_NE(data, nullptr);
  sdk_engine engine;
  engine.enumerate_directory = engine_page_run::one_directory;
  engine.file_exists = engine_page_run::file_exists;
  install_engine_setup_steps(&engine);
  RecBaseAPI shared;
  ASSERT_EQ(shared.InitShared(&engine, data, "en"), 1);

  sdk_instance instance;
  ASSERT_EQ(engine_page_run::set_up_instance(&instance, &engine), 1);
  EXPECT_EQ(instance.script_class, 2);  // English: slant correction and the English checks run
  EXPECT_FALSE(instance.wide_script);
  EXPECT_EQ(instance.text_size_limit, 16);

  // The bare record alone knows no script: the page would be read without them.
  sdk_instance bare;
  ASSERT_EQ(bare.init(&engine), 1);
  EXPECT_EQ(bare.script_class, 0);
  shared.EndShared();
}

// Switched off, the classifier's learning stops in every recogniser the
// engine's first-pass step is handed (the threaded loop's workers make their
// own), and the step goes on to the engine's own.
int forwarded = 0;
int first_pass_double(Recognizer*, sdk_instance*, WERD_RES*, TEXT_ROW*, TEXT_BLOCK*, int32_t, SAMPLE_CLUSTER_LIST*,
                      CHAR_SAMPLE_LIST*, PAGE_RESULT_ITERATOR*) {
  ++forwarded;
  return 1;
}

TEST(EnginePageRun, LearningSwitchedOffInEveryRecogniserOfThePage) {
  sdk_engine engine;
  auto real_step = engine.page_pass_steps.recognize_word_first_pass;
  ASSERT_NE(real_step, nullptr);
  engine.page_pass_steps.recognize_word_first_pass = &first_pass_double;
  engine_page_run::switch_learning_off(&engine);
  engine_page_run::switch_learning_off(&engine);  // a second switch wraps nothing twice
  auto step = engine.page_pass_steps.recognize_word_first_pass;
  ASSERT_NE(step, &first_pass_double);
  Recognizer main, worker;
  for (Recognizer* r : {&main, &worker}) {
    r->learning_allowed = true;
    EXPECT_EQ(step(r, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr), 1);
    EXPECT_FALSE(r->learning_allowed);
  }
  EXPECT_EQ(forwarded, 2);
  // A fresh engine wraps its own step again.
  sdk_engine fresh;
  engine_page_run::switch_learning_off(&fresh);
  EXPECT_NE(fresh.page_pass_steps.recognize_word_first_pass, real_step);
  Recognizer r;
  r.learning_allowed = true;
  EXPECT_NE(fresh.page_pass_steps.recognize_word_first_pass(&r, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                                                            nullptr, nullptr),
            1);  // the real step refuses an empty word
  EXPECT_EQ(forwarded, 2);
  EXPECT_FALSE(r.learning_allowed);
}

}  // namespace
