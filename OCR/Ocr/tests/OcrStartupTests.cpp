// Engine start-up on language data: the directory and callback rules, the
// scan into supported and additional languages, the default language and
// enabling languages whose data appears later.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OcrTestLangData.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a private empty folder and an engine that is created but not started, because the
// start itself is what the tests check. The language manager handle is taken before the start and
// stays in use across starts and shut-downs.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ocrstartXXXXXX";
    // mkdtemp replaces the X characters in place, so pattern has to be a writable array and dir_
    // is copied from it only afterwards.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(V_OcrEngineManager_CreateEngine(0, &engine_), 1);
    ASSERT_EQ(V_OcrEngine_GetLanguageManager(engine_, &languages_), 1);
  }
  void TearDown() override {
    while (V_OcrEngine_IsStarted(engine_)) V_OcrEngine_Shutdown(engine_);
    V_OcrEngine_Destroy(engine_);
    fs::remove_all(dir_);
  }
  // A data file for a language in the test folder: the built English data,
  // or bytes that are not language data.
  void AddData(const char* code, bool damaged = false) {
    std::string target = dir_ + "/VORK." + code + ".bin";
    if (damaged) {
      std::ofstream(target, std::ios::binary) << "not language data at all";
    } else {
      // The English file is copied under whatever code is asked for, so a "de" file really holds
      // English data. That is enough here, since the tests compare language ids and statuses and
      // recognise nothing.
      fs::copy_file(std::string(OcrTestLanguageDataDir()) + "/VORK.en.bin", target,
                    fs::copy_options::overwrite_existing);
    }
  }
  // Takes one of the manager's list getters and returns its result as a vector. The array belongs
  // to the caller, so it is copied and then released with V_OcrMemory_Free. The getter must
  // succeed, so a refused call has to be tested directly.
  std::vector<int32_t> List(int32_t (*get)(VKOCRLANGUAGEMANAGER, int32_t**, uint32_t*)) {
    int32_t* ids = nullptr;
    uint32_t count = 0;
    EXPECT_EQ(get(languages_, &ids, &count), 1);
    std::vector<int32_t> out(ids, ids + count);
    V_OcrMemory_Free(ids);
    return out;
  }
  int32_t DefaultLanguage() {
    // No test expects -1, so a getter that leaves the value unwritten cannot pass for a right
    // answer.
    int32_t language = -1;
    EXPECT_EQ(V_OcrEngine_GetDefaultLanguage(engine_, &language), 1);
    return language;
  }

  std::string dir_;
  VKOCRENGINE engine_ = nullptr;
  VKOCRLANGUAGEMANAGER languages_ = nullptr;
};

TEST_F(Startup, DirectoriesDecideTheDefaultLanguage) {
  struct Case {
    const char* label;
    std::vector<const char*> files;  // written into the test folder
    bool damaged;
    bool withBuilt;                  // the built data follows the test folder
    int32_t status;
    // Expected default language id; not read in rows whose start fails.
    int32_t language;
  };
  const Case cases[] = {
      {"built data in the second folder", {}, false, true, 1, 1},
      {"no data file", {}, false, false, VK_ERR_OCR_NO_LANGUAGE_DATA, 0},
      {"English wins over the first language", {"da", "en"}, false, false, 1, 1},
      {"first language of the table without English", {"fr", "de"}, false, false, 1, 3},
      {"damaged English data", {"en"}, true, false, VK_ERR_OCR_NO_LANGUAGE_DATA, 0},
  };
  // All rows share one engine. A row that starts it also shuts it down at the end of the body, so
  // the next row again begins with a stopped engine.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Emptying the folder keeps a file of an earlier row, such as "en", from deciding the result
    // of a later one.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* code : c.files) AddData(code, c.damaged);
    // Folders are separated by a colon and the test folder comes first. The first row therefore
    // passes an empty folder followed by the built one, and the start must go on to the second.
    std::string list = dir_ + (c.withBuilt ? std::string(":") + OcrTestLanguageDataDir() : "");
    EXPECT_EQ(V_OcrEngine_StartupA(engine_, nullptr, list.c_str()), c.status);
    EXPECT_EQ(V_OcrEngine_IsStarted(engine_), c.status == 1 ? 1 : 0);
    char buffer[1024];
    ASSERT_EQ(V_OcrEngine_GetEngineDirectoryA(engine_, buffer, sizeof(buffer), 0), 1);
    // A failed start keeps no directory list.
    EXPECT_EQ(std::string(buffer), c.status == 1 ? list : "");
    if (c.status != 1) continue;
    EXPECT_EQ(DefaultLanguage(), c.language);
    std::vector<int32_t> supported = List(V_OcrLanguageManager_GetSupportedLanguages);
    std::vector<int32_t> additional = List(V_OcrLanguageManager_GetAdditionalLanguages);
    // The two lists together must account for the whole table: with two languages supported, 45
    // have to be additional.
    EXPECT_EQ(supported.size() + additional.size(), 47u);
    EXPECT_EQ(List(V_OcrLanguageManager_GetEnabledLanguages), std::vector<int32_t>{c.language});
    EXPECT_EQ(V_OcrLanguageManager_IsLanguageSupported(languages_, c.language), 1);
    // front() needs a non-empty list, which holds because no row supplies data for all 47
    // languages.
    EXPECT_EQ(V_OcrLanguageManager_IsLanguageSupported(languages_, additional.front()), 0);
    EXPECT_EQ(V_OcrEngine_Shutdown(engine_), 1);
  }
}

TEST(EngineCreation, OnlyEngineTypeZeroIsCreated) {
  for (int32_t type : {1, -1, 2}) {
    // A non-null starting value, never dereferenced, shows that a refused creation sets the handle
    // to null instead of leaving it alone.
    VKOCRENGINE engine = reinterpret_cast<VKOCRENGINE>(8);
    EXPECT_EQ(V_OcrEngineManager_CreateEngine(type, &engine), VK_ERR_INVALID_PARAMETER) << type;
    EXPECT_EQ(engine, nullptr) << type;
  }
  VKOCRENGINE engine = nullptr;
  ASSERT_EQ(V_OcrEngineManager_CreateEngine(0, &engine), VK_SUCCESS);
  int32_t type = -1;
  EXPECT_EQ(V_OcrEngine_GetEngineType(engine, &type), VK_SUCCESS);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(V_OcrEngine_Destroy(engine), VK_SUCCESS);
}

TEST_F(Startup, NoDirectoryAndNoCallbackIsRefused) {
  EXPECT_EQ(V_OcrEngine_StartupA(engine_, nullptr, nullptr), VK_ERR_OCR_NO_ENGINE_DIR);
  EXPECT_EQ(V_OcrEngine_IsStarted(engine_), 0);
  int32_t* ids = reinterpret_cast<int32_t*>(8);
  uint32_t count = 3;
  EXPECT_EQ(V_OcrLanguageManager_GetSupportedLanguages(languages_, &ids, &count), VK_ERR_OCR_NOT_STARTED);
  // A later start with a list works, and a restart without one keeps using it.
  ASSERT_EQ(V_OcrEngine_StartupA(engine_, nullptr, OcrTestLanguageDataDir()), 1);
  ASSERT_EQ(V_OcrEngine_Shutdown(engine_), 1);
  EXPECT_EQ(V_OcrEngine_StartupA(engine_, nullptr, nullptr), 1);
  EXPECT_EQ(DefaultLanguage(), 1);
}

struct CallbackLog {
  std::vector<int32_t> modes;
  std::vector<std::string> loaded;  // names of mode 1 and 2 requests
  std::string guid1, guid2;
  // Covers more than sizes: it turns false for good on a wrong uStructSize or on a mode 0 record
  // that carries a Guid.
  bool sizes = true;
};

// Answers 1 for the English and Swedish files and 0 for other languages, which decides the
// supported list. Requests are logged before they are answered, so refused ones count too.
int32_t LoggingCallback(VKOCRENGINE, OcrRuntimeFileRecord* record, void* user) {
  auto* log = static_cast<CallbackLog*>(user);
  // Dictionaries ("VORK.%s.dic") are the spell checker's business.
  if (!strstr(record->FileName, ".bin")) return 0;
  log->sizes = log->sizes && record->uStructSize == sizeof(OcrRuntimeFileRecord);
  log->modes.push_back(record->Mode);
  if (record->Mode == 0 && record->Guid) log->sizes = false;
  if (record->Mode == 1) log->guid1 = record->Guid ? record->Guid : "";
  if (record->Mode == 2) log->guid2 = record->Guid ? record->Guid : "";
  if (record->Mode != 0) log->loaded.push_back(record->FileName);
  int32_t result = 0;
  if (OcrTestServeEnglishData(record, &result)) return result;
  // Swedish gets a 1 in every mode but no FullPath is filled in, so the probe succeeds while a
  // later open finds no data.
  return std::string(record->FileName) == "VORK.sv.bin" ? 1 : 0;
}

TEST_F(Startup, TheRuntimeFileCallbackServesTheData) {
  CallbackLog log;
  ASSERT_EQ(V_OcrEngine_SetRuntimeFileCallbackA(engine_, LoggingCallback, &log), 1);
  ASSERT_EQ(V_OcrEngine_StartupA(engine_, nullptr, nullptr), 1);
  EXPECT_EQ(V_OcrEngine_SetRuntimeFileCallbackA(engine_, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // 47 probes, then the English data is opened and closed under one unique name.
  ASSERT_EQ(log.modes.size(), 49u);
  // Indexes 0 to 46 are the probes. The size assertion above ends the test before these reads
  // could pass the end of the vector.
  EXPECT_EQ(log.modes[47], 1);
  EXPECT_EQ(log.modes[48], 2);
  EXPECT_TRUE(log.sizes);
  EXPECT_EQ(log.loaded, (std::vector<std::string>{"VORK.en.bin", "VORK.en.bin"}));
  EXPECT_FALSE(log.guid1.empty());
  EXPECT_EQ(log.guid1, log.guid2);
  EXPECT_EQ(List(V_OcrLanguageManager_GetSupportedLanguages), (std::vector<int32_t>{1, 25}));
  // Swedish is offered but its data cannot be opened: the enabled list stays.
  const int32_t swedish[] = {25};
  EXPECT_EQ(V_OcrLanguageManager_EnableLanguages(languages_, swedish, 1), VK_ERR_OCR_NO_LANGUAGE_DATA);
  EXPECT_EQ(List(V_OcrLanguageManager_GetEnabledLanguages), std::vector<int32_t>{1});
  // The last shut-down forgets the callback.
  ASSERT_EQ(V_OcrEngine_Shutdown(engine_), 1);
  // Both outputs start non-null, so the null checks below prove that the getter wrote them.
  OcrRuntimeFileCallback callback = LoggingCallback;
  void* user = &log;
  EXPECT_EQ(V_OcrEngine_GetRuntimeFileCallbackA(engine_, &callback, &user), 1);
  EXPECT_EQ(callback, nullptr);
  EXPECT_EQ(user, nullptr);
  EXPECT_EQ(V_OcrEngine_GetRuntimeFileCallbackA(nullptr, &callback, &user), VK_ERR_INVALID_PARAMETER);
}

TEST_F(Startup, EnablingLanguages) {
  AddData("en");
  ASSERT_EQ(V_OcrEngine_StartupA(engine_, nullptr, dir_.c_str()), 1);
  struct Case {
    const char* label;
    std::vector<int32_t> languages;
    const char* copyFirst;  // data file added before the call
    int32_t status;
    std::vector<int32_t> enabled;  // afterwards
    int32_t language;              // default language afterwards
  };
  // The rows build on each other and must keep their order: German data added in the third row
  // stays, and the refused lists after it must leave {4, 1} in force. In {1, 48} the valid first
  // entry must not be applied either. The first language of an accepted list becomes the default,
  // so {4, 1} gives 4.
  const Case cases[] = {
      {"two Asian languages", {29, 30}, nullptr, VK_ERR_OCR_CJK_MIX, {1}, 1},
      {"German without data", {4, 1}, nullptr, VK_ERR_OCR_NO_LANGUAGE_DATA, {1}, 1},
      {"German data copied after start-up", {4, 1}, "de", 1, {4, 1}, 4},
      {"the same list again", {4, 1}, nullptr, 1, {4, 1}, 4},
      {"empty list", {}, nullptr, VK_ERR_INVALID_PARAMETER, {4, 1}, 4},
      {"out of the table", {1, 48}, nullptr, VK_ERR_INVALID_PARAMETER, {4, 1}, 4},
      {"English alone", {1}, nullptr, 1, {1}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The engine is already running here, so the enabling call itself has to notice the new file.
    if (c.copyFirst) AddData(c.copyFirst);
    EXPECT_EQ(V_OcrLanguageManager_EnableLanguages(languages_, c.languages.empty() ? nullptr : c.languages.data(),
                                                   static_cast<uint32_t>(c.languages.size())),
              c.status);
    EXPECT_EQ(List(V_OcrLanguageManager_GetEnabledLanguages), c.enabled);
    EXPECT_EQ(DefaultLanguage(), c.language);
  }
  // German joined the supported languages when it was enabled and remains there, although the last
  // row enabled English alone.
  std::vector<int32_t> supported = List(V_OcrLanguageManager_GetSupportedLanguages);
  EXPECT_EQ(supported, (std::vector<int32_t>{1, 4}));
}

}  // namespace
