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

}  // namespace
