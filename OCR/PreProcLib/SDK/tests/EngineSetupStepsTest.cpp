// The engine's own set-up steps over the English data the build makes: the
// engine-wide start-up loads the dictionary graphs and classifier templates,
// instances set themselves up from it, and a damaged file gives its status.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <wchar.h>

#include <fstream>
#include <string>
#include <vector>

#include "Engine/engine_setup_steps.h"
#include "Engine/preproc_engine.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/language_setup.h"
#include "ccutil/language_data.h"
#include "wrapper_test_support.h"

namespace {

using wrapper_test::DataDir;
using wrapper_test::FileExists;
using wrapper_test::OneDirectory;

// Starts the wrapper with the callbacks the tests share. The language takes the place of %s, so
// "en" asks for VORK.en.bin in the given folder. The result is 1 on success and 0 on failure; the
// detailed status is then found in the engine's error record.
int32_t Start(PreProcEngine& wrapper, const std::string& dir, const char* language = "en") {
  return wrapper.Startup(dir.c_str(), language, "VORK.%s.bin", OneDirectory, FileExists, nullptr, nullptr, nullptr,
                         nullptr);
}

std::vector<char> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A folder with the English files, the word graph's start overwritten.
struct DamagedData {
  std::string dir;
  DamagedData() {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char templ[] = "/tmp/setup-steps-XXXXXX";
    EXPECT_NE(mkdtemp(templ), nullptr);
    dir = templ;
    const std::string source = DataDir() + "/VORK.en.bin";
    std::vector<char> bytes = ReadFile(source);
    LanguageDataManager reader;
    reader.Init(nullptr, source.c_str());
    // The graph's place is asked of the data manager instead of being fixed here, so the damage
    // still hits the word graph when the data is rebuilt with other sizes.
    int64_t at = reader.offset(LANGDATA_WORD_DAWG);
    reader.End();
    EXPECT_GT(at, 0);
    // At most 64 bytes are overwritten, and the second bound keeps the loop inside the buffer if
    // the graph starts near the end of the file.
    for (int64_t i = at; i < at + 64 && i < int64_t(bytes.size()); ++i) bytes[size_t(i)] = char(0xff);
    WriteFile(dir + "/VORK.en.bin", bytes);
    // The companion file is copied unchanged, so the word graph is the only damaged part.
    WriteFile(dir + "/VORK.en.bin2", ReadFile(DataDir() + "/VORK.en.bin2"));
  }
  ~DamagedData() {
    // rmdir removes only an empty folder, so both files have to go first.
    unlink((dir + "/VORK.en.bin").c_str());
    unlink((dir + "/VORK.en.bin2").c_str());
    rmdir(dir.c_str());
  }
};

// Given to the wrapper as its prepare_engine hook. It clears the two loading steps before start-up
// needs them, which leaves an engine that cannot load its data.
void RemoveSteps(sdk_engine* engine, void*) {
  engine->load_engine_graphs = nullptr;
  engine->load_classifier_templates = nullptr;
}

}  // namespace

TEST(EngineSetupSteps, StartUpLoadsGraphsAndTemplatesAndInstancesFollow) {
  PreProcEngine wrapper;
  ASSERT_EQ(Start(wrapper, DataDir()), 1);
  ASSERT_NE(wrapper.engine, nullptr);
  EXPECT_TRUE(wrapper.engine->error.code == 0 || wrapper.engine->error.code == 1);
  Recognizer* shared = wrapper.api->recognizer();
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->inttemp_loaded());
  EXPECT_NE(shared->own_cutoffs, nullptr);
  EXPECT_GE(shared->dict.graph_count(), 3);  // punctuation, word, number graphs and the document trie
  EXPECT_EQ(wrapper.engine->load_engine_graphs, load_engine_dictionary_graphs);
  EXPECT_NE(wrapper.engine->layout_entries.segment_page_whole, nullptr);

  // An instance shares the engine's data; another loads its own.
  struct Case {
    bool shared;
  } cases[] = {{true}, {false}};
  // Both ways of setting up an instance must end alike: templates loaded, at least one graph, and
  // the engine's own character ids. The first way is handed the wrapper's API to share from, the
  // second names its language.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shared);
    sdk_instance instance;
    ASSERT_EQ(1, instance.init(wrapper.engine));
    RecBaseAPI api;
    if (c.shared)
      ASSERT_EQ(1, api.InitForSpecialMode(&instance, 1, MODE_TEXT, wrapper.api));
    else
      ASSERT_EQ(1, api.InitForLanguage(&instance, 1, MODE_TEXT, "en"));
    ASSERT_NE(api.recognizer(), nullptr);
    EXPECT_TRUE(api.recognizer()->inttemp_loaded());
    EXPECT_GE(api.recognizer()->dict.graph_count(), 1);
    EXPECT_EQ(instance.char_ids.c, wrapper.engine->char_ids.c);
    // End is given the instance, so it must run while the instance still exists; both go out of
    // scope with this pass of the loop.
    api.End(&instance);
  }
}

TEST(EngineSetupSteps, FailingStepsGiveTheirStatus) {
  {
    // A damaged word graph: the graph reader's status, not a success.
    DamagedData damaged;
    sdk_engine engine;
    // A bare engine has no wrapper to prepare it, so the steps and both file callbacks are set by
    // hand before InitShared uses them.
    install_engine_setup_steps(&engine);
    engine.enumerate_directory = OneDirectory;
    engine.file_exists = FileExists;
    RecBaseAPI api;
    int status = api.InitShared(&engine, damaged.dir.c_str(), "en");
    EXPECT_LT(status, 0);
    // -16 is the answer for a missing step, as the second block shows. Getting it here would mean
    // the graph reader never ran.
    EXPECT_NE(status, -16);
    EXPECT_EQ(api.recognizer(), nullptr);
    api.EndShared();

    PreProcEngine wrapper;
    EXPECT_EQ(Start(wrapper, damaged.dir), 0);
    ASSERT_NE(wrapper.engine, nullptr);
    EXPECT_EQ(wrapper.engine->error.code, kSdkStatusNoLanguageData);
    std::wstring message = wrapper.engine->error.message;
    // Startup itself returns just 0, so the reader's status is looked for in the message, in
    // brackets. It must be the same number that InitShared gave above.
    EXPECT_NE(message.find(L"(" + std::to_wstring(status) + L")"), std::wstring::npos);
  }
  {
    // An engine whose steps were taken away answers "not available".
    PreProcEngine wrapper;
    wrapper.prepare_engine = RemoveSteps;
    EXPECT_EQ(Start(wrapper, DataDir()), 0);
    ASSERT_NE(wrapper.engine, nullptr);
    EXPECT_EQ(wrapper.engine->error.code, kSdkStatusNoLanguageData);
    EXPECT_NE(std::wstring(wrapper.engine->error.message).find(L"(-16)"), std::wstring::npos);
  }
  // Bad arguments.
  EXPECT_EQ(-13, load_engine_dictionary_graphs(nullptr, nullptr));
  EXPECT_EQ(-13, load_engine_classifier_templates(nullptr, nullptr));
  // Returns nothing to check; the test passes this line if a null engine is simply ignored.
  install_engine_setup_steps(nullptr);
}
