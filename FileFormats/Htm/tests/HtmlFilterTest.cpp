// The HTML plug-in front and the engine binding. The binding is process-wide
// and never retried by the forwarders, so the engine's story runs as one test
// in order: absent, then a partial engine, then a whole one.
#include <dlfcn.h>
#include <pthread.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>
#include <cstring>
#include <string>

#include "HtmlEngineBinding.h"
#include "HtmlFixtures.h"
#include "HtmlLoadOptions.h"
#include "ModuleGlue.h"
#include "vkkrn.h"

extern "C" {
int fltInfo(FilterInfoRecord* record);
int fltLoad(FilterLoadRecord* record);
int fltFreeData(void* block, int32_t flag);
}

namespace {

struct OpenedFile {
  VKRHANDLE handle;
  explicit OpenedFile(const std::string& path) : handle(V_RedirectedOpenA(path.c_str(), 0, 256)) {}
  ~OpenedFile() {
    if (handle != VK_INVALID_RHANDLE) V_RedirectedClose(handle);
  }
};

TEST(HtmlPlugin, FrontChecksBeforeTheEngine) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  OpenedFile plain(dir + "/sniff/plain.txt");
  FilterInfoRecord info{};
  info.FileName = "plain.txt";
  info.File = plain.handle;
  EXPECT_EQ(fltInfo(&info), VK_ERR_FORMAT);
  info.File = -1;
  EXPECT_EQ(fltInfo(&info), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltInfo(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltLoad(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(fltFreeData(nullptr, 0), 1);

  OpenedFile page(dir + "/sniff/page.html");
  HtmlLoadOptions options{};
  options.Mode = 1;
  info.File = page.handle;
  info.HtmlOptions = &options;
  EXPECT_EQ(fltInfo(&info), VK_ERR_NOT_AVAILABLE);
  FilterLoadRecord load{};
  load.HtmlOptions = &options;
  EXPECT_EQ(fltLoad(&load), VK_ERR_NOT_AVAILABLE);
}

// Calls from several threads before any binding see one outcome (runs
// before the binding's story below, while nothing is bound).
TEST(HtmlPlugin, ConcurrentCallsSeeOneOutcome) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      OpenedFile page(dir + "/sniff/page.html");
      for (int r = 0; r < 20; ++r) {
        FilterInfoRecord info{};
        info.FileName = "page.html";
        info.File = page.handle;
        FilterLoadRecord load{};
        const int a = (t + r) % 2 ? fltInfo(&info) : fltLoad(&load);
        if (a != VK_ERR_NO_HTML_ENGINE) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(HtmlPlugin, EngineIsBoundOnceAndForwardedTo) {
  const std::string& dir = htmlfixtures::Dir();
  if (dir.empty()) GTEST_SKIP() << "fixture script did not run";
  OpenedFile page(dir + "/sniff/page.html");
  FilterInfoRecord info{};
  info.FileName = "page.html";
  info.File = page.handle;
  FilterLoadRecord load{};
  uint32_t block[4] = {0x544B5756, 0, 0, 0};
  EXPECT_EQ(fltInfo(&info), VK_ERR_NO_HTML_ENGINE);
  EXPECT_EQ(fltLoad(&load), VK_ERR_NO_HTML_ENGINE);
  EXPECT_EQ(fltFreeData(block, 0), VK_ERR_NO_HTML_ENGINE);

  // Not retried by the forwarders, even once an engine could be found.
  const char* partial = std::getenv("VK_FAKE_ENGINE_PARTIAL");
  const char* full = std::getenv("VK_FAKE_ENGINE_FULL");
  ASSERT_TRUE(partial && full);
  ASSERT_EQ(V_SetLibraryPath(full), 1);
  EXPECT_EQ(HtmlEngine_EnsureLoaded(), VK_ERR_NO_HTML_ENGINE);
  EXPECT_EQ(fltInfo(&info), VK_ERR_NO_HTML_ENGINE);

  // A direct load tries again: an engine without fltFreeData is refused.
  ASSERT_EQ(V_SetLibraryPath(partial), 1);
  EXPECT_EQ(HtmlEngine_Load(), VK_ERR_NO_HTML_ENGINE);
  ASSERT_EQ(V_SetLibraryPath(full), 1);
  ASSERT_EQ(HtmlEngine_Load(), 1);
  EXPECT_EQ(HtmlEngine_EnsureLoaded(), 1);
  EXPECT_EQ(fltInfo(&info), 4242);
  EXPECT_EQ(fltLoad(&load), 4343);
  EXPECT_EQ(fltFreeData(block, 0), 4444);
  EXPECT_EQ(fltFreeData(block, 1), -13);
  V_SetLibraryPath(nullptr);
}

// The binding mutex's cleanup destroys a mutex only while it is marked made.
TEST(HtmlPlugin, DestroyMutexCallbackHonoursTheFlag) {
  pthread_mutex_t mutex;
  ASSERT_EQ(pthread_mutex_init(&mutex, nullptr), 0);
  int32_t created = 0;
  DestroyMutexCallback(&mutex, &created);  // not made: left alone
  ASSERT_EQ(pthread_mutex_lock(&mutex), 0);
  ASSERT_EQ(pthread_mutex_unlock(&mutex), 0);
  created = 1;
  DestroyMutexCallback(&mutex, &created);
  EXPECT_EQ(created, 0);
  DestroyMutexCallback(&mutex, &created);  // a second run finds it gone
  DestroyMutexCallback(nullptr, &created);
  ASSERT_EQ(pthread_mutex_init(&mutex, nullptr), 0);
  DestroyMutexCallback(&mutex, nullptr);
}

// The plug-in library itself loads, unloads and loads again.
TEST(HtmlPlugin, LibraryLoadsUnloadsAndLoadsAgain) {
  const char* libDir = std::getenv("VK_LIB_DIR");
  ASSERT_NE(libDir, nullptr);
  const std::string path = std::string(libDir) + "/libvfhtm.so";
  for (int round = 0; round < 2; ++round) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto freeData = reinterpret_cast<int (*)(void*, int32_t)>(dlsym(module, "fltFreeData"));
    auto registerCleanup =
        reinterpret_cast<int (*)(uint32_t, void (*)(void*, void*), void*, void*)>(dlsym(module, "RegisterCleanupFunction"));
    ASSERT_NE(freeData, nullptr);
    ASSERT_NE(registerCleanup, nullptr);
    ASSERT_NE(dlsym(module, "VORK_Load"), nullptr);
    EXPECT_EQ(registerCleanup(7188, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(freeData(nullptr, 0), 1);
    EXPECT_EQ(dlclose(module), 0);
  }
}

}  // namespace
