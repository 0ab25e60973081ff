/*
 * Exercises an instance's error record, default settings, file access and random generator. The
 * error checks read back the record that a failing call filled, either the instance's own or the
 * engine's when no instance is passed. File access is tried by two routes that yield the same
 * SDK_FILE type: callbacks installed in runtime_files, and plain stdio. The tests build their own
 * instances, so no record or setting carries over between them.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/serialise.h"
#include "cutil/priority_heap.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// Each report replaces both code and message. A null format leaves an empty message rather than
// the previous text, and a null instance is accepted without effect.
TEST(SdkInstance, ErrorRecordKeepsTheLastReport) {
  sdk_instance instance;
  ASSERT_EQ(instance.init(nullptr), ENGINE_OK);
  sdk_set_instance_error(&instance, -1500, L"first %d", 1);
  sdk_set_instance_error(&instance, -1527, L"heap %ls", L"full");
  EXPECT_EQ(instance.error.code, -1527);
  EXPECT_STREQ(instance.error.message, L"heap full");
  sdk_set_instance_error(&instance, -14, nullptr);
  EXPECT_EQ(instance.error.code, -14);
  EXPECT_STREQ(instance.error.message, L"");
  sdk_set_instance_error(nullptr, -14, L"ignored");
  std::wstring longer(2000, L'y');
  // 2000 characters are formatted into a fixed-size record: the code must still be stored and the
  // text must end inside kSdkErrorMessageLength.
  sdk_set_instance_error(&instance, -1501, L"%ls", longer.c_str());
  EXPECT_EQ(instance.error.code, -1501);
  EXPECT_LT(wcslen(instance.error.message), size_t(kSdkErrorMessageLength));
}

TEST(SdkInstance, SettingsDefaultsAndHook) {
  sdk_engine engine;
  EXPECT_EQ(engine.parameters.d73_numeric_hook(), 0.0);
  sdk_instance instance;
  ASSERT_EQ(instance.init(&engine), ENGINE_OK);
  EXPECT_FALSE(instance.settings.rej_conflict_chars != "Il1[]");
  EXPECT_EQ(instance.settings.rej_conflict_enabled, 1);
  EXPECT_EQ(instance.settings.rej_mark_accepted_only, 1);
  EXPECT_EQ(instance.settings.rej_quality_accept_permuter, 0);
}

TEST(SdkInstance, OpenFileFailureGoesToTheRightRecord) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  EXPECT_EQ(open_file(&engine, nullptr, "/nonexistent/dir/file", "rb"), nullptr);
  EXPECT_EQ(engine.error.code, VK_ERR_FILE_OPEN);
  // The first failure was reported without an instance, so this instance's record must still be
  // untouched although it was initialised with the same engine.
  EXPECT_EQ(instance.error.code, 0);
  EXPECT_EQ(open_file(&engine, &instance, "/nonexistent/dir/file", "rb"), nullptr);
  EXPECT_EQ(instance.error.code, VK_ERR_FILE_OPEN);
  EXPECT_FALSE(file_exists("/nonexistent/dir/file"));
  EXPECT_TRUE(file_exists("/proc/self/status"));
}

TEST(SdkInstance, StreamsAreTracked) {
  // Handles are counted relative to this starting value, since others may already be open.
  int64_t before = V_ResourceCount(VK_RESOURCE_HANDLE);
  FILE* f = sdk_fopen("/proc/self/status", "rb", __LINE__, __FILE__);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), before + 1);
  sdk_fclose(f, __LINE__, __FILE__);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_HANDLE), before);
}

// Each instance draws from its own generator: the sequence an instance sees
// does not depend on other instances working on other threads.
TEST(SdkInstance, GeneratorsArePerInstance) {
  auto draw = [](sdk_instance& instance, std::vector<int32_t>& out) {
    for (int i = 0; i < 1000; ++i) out.push_back(random_below(instance.random, 1000));
  };
  // All three start from seed 7. If a and b shared any generator state, the interleaving of their
  // threads would make va or vb differ from the sequence drawn alone.
  sdk_instance a, b, alone;
  a.random.seed(7);
  b.random.seed(7);
  alone.random.seed(7);
  std::vector<int32_t> va, vb, valone;
  std::thread ta([&] { draw(a, va); });
  std::thread tb([&] { draw(b, vb); });
  ta.join();
  tb.join();
  draw(alone, valone);
  EXPECT_EQ(va, valone);
  EXPECT_EQ(vb, valone);
}

// Backing store for the callbacks: at is the read position, and opens counts attempts, refused
// ones included.
struct MemoryFile {
  std::string bytes;
  int64_t at = 0;
  int opens = 0, closes = 0;
};

TEST(SdkInstance, FileThroughRuntimeHooks) {
  MemoryFile file{"hello, engine"};
  sdk_instance instance;
  instance.runtime_files.context = &file;
  // A negative handle means failure. The 5 is arbitrary, as the other callbacks find the file
  // through the context pointer and ignore the handle.
  instance.runtime_files.open = [](void* c, const char* path, int) -> intptr_t {
    auto* f = static_cast<MemoryFile*>(c);
    ++f->opens;
    return std::string(path) == "mem:data" ? 5 : -1;
  };
  instance.runtime_files.read = [](void* c, intptr_t, void* buffer, int64_t n) -> int64_t {
    auto* f = static_cast<MemoryFile*>(c);
    int64_t left = int64_t(f->bytes.size()) - f->at;
    if (n > left) n = left;
    memcpy(buffer, f->bytes.data() + f->at, size_t(n));
    f->at += n;
    return n;
  };
  // Returns the new absolute position, or -1 with the position unchanged when the target lies
  // before the start.
  instance.runtime_files.seek = [](void* c, intptr_t, int64_t offset, int origin) -> int64_t {
    auto* f = static_cast<MemoryFile*>(c);
    int64_t base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? f->at : int64_t(f->bytes.size());
    if (base + offset < 0) return -1;
    return f->at = base + offset;
  };
  instance.runtime_files.close = [](void* c, intptr_t) { ++static_cast<MemoryFile*>(c)->closes; };

  EXPECT_EQ(sdk_file_open(&instance, "mem:other", 0), nullptr);
  SDK_FILE* sdk = sdk_file_open(&instance, "mem:data", 0);
  ASSERT_NE(sdk, nullptr);
  EXPECT_TRUE(sdk->redirected);
  EXPECT_EQ(sdk->size(), 13);
  // The callback answers 7 here, but SDK_FILE::seek reports success as 0, like fseek.
  EXPECT_EQ(sdk->seek(7, SEEK_SET), 0);
  char buffer[16] = {};
  // 13 bytes less the 7 skipped leave 6, so asking for 16 gives a short read; the zeroed buffer
  // supplies the terminator.
  EXPECT_EQ(sdk->read(buffer, 16), 6);
  EXPECT_STREQ(buffer, "engine");
  EXPECT_EQ(sdk->seek(-1, SEEK_SET), -1);
  sdk_file_close(&instance, sdk);
  // Two attempts, one of them refused; only the successful one is closed.
  EXPECT_EQ(file.opens, 2);
  EXPECT_EQ(file.closes, 1);
}

TEST(SdkInstance, StdioFile) {
  EXPECT_EQ(sdk_file_open_stdio("/nonexistent/x", "rb"), nullptr);
  SDK_FILE* sdk = sdk_file_open_stdio("/proc/self/cmdline", "rb");
  ASSERT_NE(sdk, nullptr);
  EXPECT_FALSE(sdk->redirected);
  char c;
  EXPECT_EQ(sdk->read(&c, 1), 1);
  // A stdio file needs no callbacks, so it can be closed without an instance.
  sdk_file_close(nullptr, sdk);
}

}  // namespace
