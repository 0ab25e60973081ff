// Data files supplied by the application's data-file callback: the open and
// close requests, the unique redirected name, refusals, and a whole
// engine-wide language load through the callback.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/language_setup.h"
#include "ccutil/recogniser_base.h"

namespace unit_FileRequestTest {

namespace {

struct Seen {
  std::vector<int32_t> codes;
  std::vector<std::string> names;  // unique name at each request
  std::map<std::string, std::string> files;  // asked path -> real file
  int answer = 1;
  int made = 0, released = 0;
};
Seen g;

int32_t Callback(SdkFileRequest* request, void* user) {
  EXPECT_EQ(&g, user);
  g.codes.push_back(request->code);
  g.names.push_back(request->unique_name ? request->unique_name : "");
  if (request->code == 1) {
    auto it = g.files.find(request->path);
    if (it == g.files.end()) return -14;
    snprintf(request->file_name, sizeof request->file_name, "%s", it->second.c_str());
  }
  return request->code == 0 ? (g.files.count(request->path) ? 1 : -14) : g.answer;
}
char* MakeName() {
  ++g.made;
  return strdup(("unique-" + std::to_string(g.made)).c_str());
}
void ReleaseName(char* name) {
  ++g.released;
  free(name);
}

std::string TempFile(const std::string& content) {
  char pattern[] = "/tmp/vkrequestXXXXXX";
  int fd = mkstemp(pattern);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(ssize_t(content.size()), write(fd, content.data(), content.size()));
  close(fd);
  return pattern;
}

void UseCallback(sdk_engine& engine) {
  g = Seen();
  engine.data_file_callback = Callback;
  engine.data_file_user = &g;
  engine.make_unique_name = MakeName;
  engine.release_unique_name = ReleaseName;
}

TEST(FileRequests, OpenAndCloseRequestsFrameTheRead) {
  sdk_engine engine;
  UseCallback(engine);
  std::string path = TempFile("component bytes");
  g.files["VORK.xx.bin"] = path;
  SDK_FILE* file = sdk_file_open_engine(&engine, "VORK.xx.bin", O_RDONLY);
  ASSERT_NE(nullptr, file);
  char buffer[32] = {};
  EXPECT_EQ(15, file->read(buffer, sizeof buffer));
  EXPECT_STREQ("component bytes", buffer);
  EXPECT_EQ((std::vector<int32_t>{1}), g.codes);
  sdk_file_close(nullptr, file);
  EXPECT_EQ((std::vector<int32_t>{1, 2}), g.codes);
  EXPECT_EQ((std::vector<std::string>{"unique-1", "unique-1"}), g.names);
  EXPECT_EQ(1, g.released);

  // Through an instance of the engine (no run-time-file hooks of its own).
  sdk_instance instance;
  ASSERT_EQ(1, instance.init(&engine));
  file = sdk_file_open(&instance, "VORK.xx.bin", O_RDONLY);
  ASSERT_NE(nullptr, file);
  sdk_file_close(&instance, file);
  EXPECT_EQ((std::vector<int32_t>{1, 2, 1, 2}), g.codes);
  EXPECT_EQ(2, g.released);
  unlink(path.c_str());
}

TEST(FileRequests, RefusalsLeaveNothingOpen) {
  struct Case {
    const char* what;
    int answer;           // the callback's answer to the open
    bool maker;           // a unique-name maker is installed
    bool file_exists;     // the named redirected file exists
    std::vector<int32_t> codes;
    int released;
  } cases[] = {
      {"refused", -5, true, true, {1}, 1},
      {"no unique name", 1, false, true, {}, 0},
      {"named file missing", 1, true, false, {1, 2}, 1},
  };
  for (const Case& c : cases) {
    sdk_engine engine;
    UseCallback(engine);
    if (!c.maker) engine.make_unique_name = nullptr;
    g.answer = c.answer;
    std::string path = c.file_exists ? TempFile("x") : std::string("/nonexistent/vk-request-file");
    g.files["VORK.xx.bin"] = path;
    EXPECT_EQ(nullptr, sdk_file_open_engine(&engine, "VORK.xx.bin", O_RDONLY)) << c.what;
    EXPECT_EQ(c.codes, g.codes) << c.what;
    EXPECT_EQ(c.released, g.released) << c.what;
    EXPECT_EQ(g.made, g.released) << c.what;
    if (c.file_exists) unlink(path.c_str());
  }
}

int StubStep(CommonBase*, sdk_engine*) { return 1; }

TEST(FileRequests, EngineWideLanguageLoadThroughTheCallback) {
  const char* dir = getenv("LANGDATA_DIR");
  std::string data_dir = dir ? dir : "langdata";
  sdk_engine engine;
  UseCallback(engine);
  g.files["VORK.en.bin"] = data_dir + "/VORK.en.bin";
  g.files["VORK.en.bin2"] = "/nonexistent/VORK.en.bin2";  // found, but cannot be read: no tables
  engine.load_engine_graphs = StubStep;
  engine.load_classifier_templates = StubStep;
  CommonBase recogniser;
  ASSERT_EQ(1, init_engine_language_data(&recogniser, &engine, "", "en"));
  ASSERT_NE(nullptr, recogniser.current_char_set);
  EXPECT_GT(recogniser.char_set.slot_count, 100);
  EXPECT_STREQ("VORK.en.bin", engine.data_file_names[DATA_FILE_LANGUAGE].string());
  close_language_data_file(&recogniser);
  // Found (0), opened (1), closed (2); every unique name given back.
  int opens = 0, closes = 0;
  for (int32_t code : g.codes) opens += code == 1, closes += code == 2;
  EXPECT_GE(opens, 1);
  EXPECT_EQ(g.made, g.released);
  EXPECT_EQ(g.codes.back(), 2);
}

}  // namespace

}  // namespace unit_FileRequestTest
