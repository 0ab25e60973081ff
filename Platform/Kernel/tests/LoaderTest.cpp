#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vkkrn.h"

namespace {

const char* kModule = "libvkkrn_testmodule.so";

std::string KernelFolder() {
  char path[4096];
  EXPECT_GT(GetModuleFileName(reinterpret_cast<void*>(&V_GetKrnDispatch), path, sizeof path), 0u);
  std::string p = path;
  EXPECT_NE(p.find("libvkkrn.so"), std::string::npos) << p;
  return p.substr(0, p.rfind('/'));
}

TEST(LoaderTest, LoadsBesideTheKernelAndBindsNames) {
  void* module = LoadLibrary(kModule);
  ASSERT_NE(module, nullptr);
  auto answer = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModule_Answer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "TestModule_Answer"), nullptr);
  EXPECT_EQ(GetProcAddress(reinterpret_cast<void*>(0x1234), "x"), nullptr);  // not ours
  char path[4096];
  ASSERT_GT(GetModuleFileName(module, path, sizeof path), 0u);
  EXPECT_EQ(std::string(path), KernelFolder() + "/" + kModule);
  ASSERT_GT(GetModuleFileName(reinterpret_cast<void*>(answer), path, sizeof path), 0u);
  EXPECT_EQ(std::string(path), KernelFolder() + "/" + kModule);
  char small[8];
  EXPECT_EQ(GetModuleFileName(module, small, sizeof small), 7u);  // truncated
  ASSERT_GT(GetModuleFileName(nullptr, path, sizeof path), 0u);
  char self[4096];
  const ssize_t selfLength = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(selfLength, 0);
  EXPECT_EQ(std::string(path), std::string(self, static_cast<size_t>(selfLength)));
  EXPECT_EQ(FreeLibrary(module), 1);
  EXPECT_EQ(FreeLibrary(module), 0);
  EXPECT_EQ(LoadLibrary("libdoesnotexist.so"), nullptr);
  EXPECT_EQ(LoadLibrary(nullptr), nullptr);
  EXPECT_EQ(LoadLibrary(""), nullptr);
}

TEST(LoaderTest, DllLoaderByIdentifierAndKeyOnTheLibraryPath) {
  char dir[] = "/tmp/vkloaderXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string link = std::string(dir) + "/libvkicr.so";
  ASSERT_EQ(symlink((KernelFolder() + "/" + kModule).c_str(), link.c_str()), 0);

  V_DllLoader missing;
  EXPECT_EQ(missing.LoadLib(60, -1, "Vorksuite.Icr.IcrCodec"), 0);  // not on the path yet
  EXPECT_FALSE(missing.IsLoaded());
  EXPECT_EQ(missing.AddFunction("TestModule_Answer"), 0);
  EXPECT_EQ(missing.GetFunction("TestModule_Answer"), nullptr);

  ASSERT_EQ(V_SetLibraryPath(dir), VK_SUCCESS);
  {
    V_DllLoader loader;
    ASSERT_EQ(loader.LoadLib(60, -1, "Vorksuite.Icr.IcrCodec"), 1);
    EXPECT_TRUE(loader.IsLoaded());
    EXPECT_EQ(loader.AddFunction("TestModule_Answer"), 1);
    EXPECT_EQ(loader.AddFunction("V_IcrSegmentMissing"), 0);
    EXPECT_TRUE(loader.IsFunctionOk("TestModule_Answer"));
    EXPECT_FALSE(loader.IsFunctionOk("V_IcrSegmentMissing"));
    auto answer = reinterpret_cast<int (*)()>(loader.GetFunction("TestModule_Answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    loader.Unload();
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(loader.GetFunction("TestModule_Answer"), nullptr);
    // The key alone finds the entry too (flag 0 accepted).
    EXPECT_EQ(loader.LoadLib(0, 0, "Vorksuite.Icr.IcrCodec"), 1);
  }  // destructor unloads
  V_SetLibraryPath(nullptr);
  unlink(link.c_str());
  rmdir(dir);

  V_DllLoader unknown;
  EXPECT_EQ(unknown.LoadLib(999, -1, "No.Such.Key"), 0);
  EXPECT_EQ(unknown.LoadLib(999, -1, nullptr), 0);
}

TEST(LoaderTest, LibraryTable) {
  struct Row {
    int id;
    const char* key;
    const char* file;
  };
  const std::vector<Row> rows = {
      {2, "Vorksuite.Codecs.Tif.TifCodec", "libvftif.so"},
      {22, "Vorksuite.Vector.Internal.VectorImpl", "libvkvkrn.so"},
      {23, "Vorksuite.Codecs.Svg.SvgCodec", "libvksvg.so"},
      {56, "Vorksuite.WebKitEngine.WebKitEngineCodec", "libvkwebkitengine.so"},
      {60, "Vorksuite.Icr.IcrCodec", "libvkicr.so"},
      {0, "Vorksuite.ColorConversion.ColorConverter", "libvkclrcnv.so"},
  };
  char name[64];
  for (const auto& r : rows) {
    ASSERT_EQ(V_GetLibraryFileName(r.id, r.key, name, sizeof name), VK_SUCCESS) << r.key;
    EXPECT_STREQ(name, r.file);
    if (r.id) {
      ASSERT_EQ(V_GetLibraryFileName(r.id, nullptr, name, sizeof name), VK_SUCCESS);
      EXPECT_STREQ(name, r.file);
    }
  }
  EXPECT_EQ(V_GetLibraryFileName(27, nullptr, name, sizeof name), VK_SUCCESS);
  EXPECT_EQ(V_GetLibraryFileName(28, nullptr, name, sizeof name), VK_SUCCESS);
  EXPECT_EQ(V_GetLibraryFileName(5, nullptr, name, sizeof name), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(V_GetLibraryFileName(22, nullptr, nullptr, 10), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetLibraryFileName(22, nullptr, name, 4), VK_ERR_BUFFER_TOO_SMALL);
}

std::vector<int> g_order;
void Record(void* value, void*) { g_order.push_back(static_cast<int>(reinterpret_cast<intptr_t>(value))); }

TEST(LoaderTest, CleanupsRunLatestFirstOnce) {
  V_KernelCleanup();
  g_order.clear();
  for (intptr_t i = 1; i <= 3; ++i)
    ASSERT_EQ(V_RegisterCleanupFunction(uint32_t(i + 100), Record, reinterpret_cast<void*>(i), nullptr),
              VK_SUCCESS);
  EXPECT_EQ(V_GetCleanupCount(), 3);
  EXPECT_EQ(V_KernelCleanup(), 3);
  EXPECT_EQ(g_order, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(V_KernelCleanup(), 0);
  EXPECT_EQ(V_RegisterCleanupFunction(1, nullptr, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

void Count(void* counter, void*) { ++*static_cast<int*>(counter); }

TEST(LoaderTest, ModuleGlueFillsTableAndUnloadRunsItsCleanups) {
  VK_KRN_DISPATCH table;
  ASSERT_EQ(V_GetKrnDispatch(&table, 60), VK_SUCCESS);
  const uint32_t size = table.uStructSize;  // packed: read by value
  const void* entry = table.pfn[0];
  const void* unused = table.pfn[6];
  EXPECT_EQ(size, 60u);
  EXPECT_EQ(entry, reinterpret_cast<void*>(&V_KrnNotify));
  EXPECT_EQ(unused, nullptr);
  EXPECT_EQ(V_GetKrnDispatch(&table, 59), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetKrnDispatch(nullptr, 60), VK_ERR_INVALID_PARAMETER);

  V_KernelCleanup();
  void* module = LoadLibrary(kModule);
  ASSERT_NE(module, nullptr);
  auto load = reinterpret_cast<intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t)>(
      GetProcAddress(module, "VORK_Load"));
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load(0, 1, 2, 3, 4, 5), VK_SUCCESS);
  EXPECT_EQ(V_GetVorkLoadFunction(nullptr, 0, 0, 0, 0, 0), VK_ERR_INVALID_PARAMETER);

  auto reg = reinterpret_cast<int (*)(uint32_t, VK_CLEANUP_FUNCTION, void*, void*)>(
      GetProcAddress(module, "RegisterCleanupFunction"));
  auto filled = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModule_TableFilled"));
  auto own = reinterpret_cast<int (*)(int*)>(GetProcAddress(module, "TestModule_RegisterOwnCleanup"));
  ASSERT_TRUE(reg && filled && own);
  EXPECT_EQ(filled(), 0);
  int hostCount = 0, moduleCount = 0, otherCount = 0;
  EXPECT_EQ(reg(77, Count, &hostCount, nullptr), VK_SUCCESS);
  EXPECT_EQ(filled(), 1);
  EXPECT_EQ(own(&moduleCount), VK_SUCCESS);  // under another identifier
  V_RegisterCleanupFunction(5, Count, &otherCount, nullptr);
  EXPECT_EQ(V_GetCleanupCount(), 4);  // reset, host's, module's own, other

  // Kernel cleanup empties the module's table; the next call fills it again.
  void* module2 = LoadLibrary(kModule);
  EXPECT_EQ(FreeLibrary(module2), 1);  // still loaded once: nothing runs
  EXPECT_EQ(hostCount + moduleCount, 0);

  EXPECT_EQ(FreeLibrary(module), 1);  // unload notifies the kernel
  EXPECT_EQ(hostCount, 1);
  EXPECT_EQ(moduleCount, 1);
  EXPECT_EQ(otherCount, 0);
  EXPECT_EQ(V_GetCleanupCount(), 1);
  EXPECT_EQ(V_KernelCleanup(), 1);
  EXPECT_EQ(otherCount, 1);
  EXPECT_EQ(V_KrnNotify(1, 0, 0, 0, 0, 0), VK_SUCCESS);  // other codes ignored
}

TEST(LoaderTest, CleanupsOfAModuleGoneWithoutNoticeAreSkipped) {
  V_KernelCleanup();
  void* module = LoadLibrary(kModule);
  ASSERT_NE(module, nullptr);
  auto bare = reinterpret_cast<int (*)(int*)>(GetProcAddress(module, "TestModule_RegisterWithoutGlue"));
  ASSERT_NE(bare, nullptr);
  int count = 0;
  EXPECT_EQ(bare(&count), VK_SUCCESS);
  EXPECT_EQ(FreeLibrary(module), 1);  // no notice: the entry stays behind
  EXPECT_EQ(V_GetCleanupCount(), 1);
  EXPECT_EQ(V_KernelCleanup(), 0);  // its code is gone: dropped, not called
  EXPECT_EQ(count, 0);
  EXPECT_EQ(V_GetCleanupCount(), 0);
}

// A registration still waiting to be settled when its module unloads keeps
// the module's file name: the text is copied before the code goes away.
TEST(LoaderTest, ResourcesRegisteredByAnUnloadedModuleKeepTheirFileName) {
  void* module = LoadLibrary(kModule);
  ASSERT_NE(module, nullptr);
  auto track = reinterpret_cast<int (*)(const void*)>(GetProcAddress(module, "TestModule_TrackObject"));
  ASSERT_NE(track, nullptr);
  int object = 0;
  ASSERT_EQ(track(&object), VK_SUCCESS);
  ASSERT_EQ(FreeLibrary(module), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(V_ResourceDump(VK_RESOURCE_OBJECT), V_ResourceCount(VK_RESOURCE_OBJECT));
  const std::string dump = testing::internal::GetCapturedStderr();
  EXPECT_NE(dump.find("TestModule.cpp"), std::string::npos) << dump;
  EXPECT_EQ(V_ResourceRemove(VK_RESOURCE_OBJECT, &object, VK_SRC), VK_SUCCESS);
}

TEST(LoaderTest, KernelCleanupResetsModuleTable) {
  void* module = LoadLibrary(kModule);
  ASSERT_NE(module, nullptr);
  auto reg = reinterpret_cast<int (*)(uint32_t, VK_CLEANUP_FUNCTION, void*, void*)>(
      GetProcAddress(module, "RegisterCleanupFunction"));
  auto filled = reinterpret_cast<int (*)()>(GetProcAddress(module, "TestModule_TableFilled"));
  EXPECT_EQ(reg(9, nullptr, nullptr, nullptr), VK_SUCCESS);
  EXPECT_EQ(filled(), 1);
  EXPECT_EQ(V_KernelCleanup(), 1);
  EXPECT_EQ(filled(), 0);
  EXPECT_EQ(reg(9, nullptr, nullptr, nullptr), VK_SUCCESS);
  EXPECT_EQ(filled(), 1);
  EXPECT_EQ(FreeLibrary(module), 1);
  EXPECT_EQ(V_GetCleanupCount(), 0);
}

}  // namespace
