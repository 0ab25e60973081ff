// The engine-wide wrapper over the English data our producer packs: start-up,
// repeated start-up, a language that cannot be set up, the setters and the
// error record.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "Engine/preproc_engine.h"
#include "api/baseapi.h"
#include "ccmain/language_setup.h"
#include "langdata_files.h"

namespace {

using langdata_files::DataDir;
using langdata_files::FileExists;
using langdata_files::OneDirectory;

int g_graph_loads = 0;
int CountingGraphs(CommonBase*, sdk_engine*) {
  ++g_graph_loads;
  return 1;
}
int StubTemplates(CommonBase*, sdk_engine*) { return 1; }

// The dictionary graphs and classifier templates are installed by their own
// parts of the engine; these stand in for them.
void InstallSetupSteps(sdk_engine* engine, void*) {
  engine->load_engine_graphs = CountingGraphs;
  engine->load_classifier_templates = StubTemplates;
}

void RemoveSetupSteps(sdk_engine* engine, void*) {
  engine->load_engine_graphs = nullptr;
  engine->load_classifier_templates = nullptr;
}

int32_t Start(PreProcEngine& wrapper, const char* language) {
  std::string dir = DataDir();
  return wrapper.Startup(dir.c_str(), language, "VORK.%s.bin", OneDirectory, FileExists, nullptr, nullptr, nullptr,
                         nullptr);
}

}  // namespace

TEST(PreProcEngine, StartsOverTheEnglishData) {
  PreProcEngine wrapper;
  EXPECT_EQ(wrapper.engine, nullptr);
  EXPECT_EQ(wrapper.api, nullptr);
  wrapper.prepare_engine = InstallSetupSteps;
  g_graph_loads = 0;
  ASSERT_EQ(Start(wrapper, "en"), 1);
  ASSERT_NE(wrapper.engine, nullptr);
  ASSERT_NE(wrapper.api, nullptr);
  EXPECT_EQ(g_graph_loads, 1);
  EXPECT_TRUE(wrapper.engine->error.code == 0 || wrapper.engine->error.code == 1);
  EXPECT_EQ(std::string(wrapper.api->language_data_file()), DataDir() + "/VORK.en.bin");
  EXPECT_EQ(wrapper.engine->enumerate_directory, OneDirectory);
  EXPECT_EQ(wrapper.engine->file_exists, FileExists);
  const ENGINE_PARAMETERS& p = wrapper.engine->parameters;
  EXPECT_EQ(p.c6_run_flag_6, 1);
  EXPECT_EQ(p.c4_run_flag_4 | p.c5_run_flag_5 | p.c7_run_flag_7, 0);
  EXPECT_EQ(p.a73_tradeoff, 1);
  EXPECT_EQ(p.a75_recognize_font_attributes, 1);

  // A second start-up gives the state of a single one: the first API object
  // is ended and the setters' values are gone.
  wrapper.SetTradeoff(2);
  wrapper.SetEnableCapsCaps(1);
  wrapper.SetRecognizeFontAttributes(0);
  EXPECT_EQ(wrapper.engine->parameters.a73_tradeoff, 2);
  EXPECT_EQ(wrapper.engine->parameters.a72_enable_caps_caps, 1);
  EXPECT_EQ(wrapper.engine->parameters.a75_recognize_font_attributes, 0);
  ASSERT_EQ(Start(wrapper, "en"), 1);
  EXPECT_EQ(g_graph_loads, 2);
  EXPECT_EQ(wrapper.engine->parameters.a73_tradeoff, 1);
  EXPECT_EQ(wrapper.engine->parameters.a72_enable_caps_caps, 0);
  EXPECT_EQ(wrapper.engine->parameters.a75_recognize_font_attributes, 1);
  EXPECT_EQ(wrapper.engine->parameters.c6_run_flag_6, 1);
}

TEST(PreProcEngine, LanguageThatCannotBeSetUpLeavesStatus20) {
  struct Case {
    const char* language;
    bool steps;
  } cases[] = {
      {"xx", true},   // no data file
      {"en", false},  // the engine's graph and template steps were taken away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    PreProcEngine wrapper;
    wrapper.prepare_engine = c.steps ? InstallSetupSteps : RemoveSetupSteps;
    EXPECT_EQ(Start(wrapper, c.language), 0);
    ASSERT_NE(wrapper.engine, nullptr);
    ASSERT_NE(wrapper.api, nullptr);
    EXPECT_EQ(wrapper.engine->error.code, kSdkStatusNoLanguageData);
    EXPECT_GT(wcslen(wrapper.engine->error.message), 0u);
    // The parameter record stays usable.
    EXPECT_EQ(wrapper.engine->parameters.a70_instance_value, 39);
    wrapper.SetTradeoff(0);
    EXPECT_EQ(wrapper.engine->parameters.a73_tradeoff, 0);
  }
}

TEST(PreProcEngine, SettersWithoutEngineDoNothing) {
  PreProcEngine wrapper;
  wrapper.SetTradeoff(2);
  wrapper.SetEnableCapsCaps(1);
  wrapper.SetRecognizeFontAttributes(0);
  EXPECT_EQ(wrapper.engine, nullptr);
}

TEST(PreProcEngine, ErrorMessagesAreCutAtTheRecordEnd) {
  sdk_engine engine;
  std::wstring longer(5000, L'x');
  sdk_set_engine_error(&engine, -14, L"%ls", longer.c_str());
  EXPECT_EQ(engine.error.code, -14);
  EXPECT_EQ(wcslen(engine.error.message), size_t(kSdkErrorMessageLength - 1));
  EXPECT_EQ(engine.error.message[798], L'x');
  sdk_set_engine_error(&engine, 2, nullptr);
  EXPECT_EQ(engine.error.code, 2);
  EXPECT_EQ(engine.error.message[0], 0);
  sdk_set_engine_error(nullptr, 2, L"ignored");
  SdkErrorRecord record;
  EXPECT_EQ(sizeof record, 3204u);
}
