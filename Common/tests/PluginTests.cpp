// Drives the test plug-in as the file host does: loads it, registers the
// module, asks for information and loads pages concurrently from one slot.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "FilterData.h"
#include "TestFiles.h"
#include "TestPackage.h"
#include "TestPlugin.h"
#include "ZipFiles.h"
#include "vkkrn.h"

namespace {

struct Plugin {
  void* module = nullptr;
  fltInfoProc info = nullptr;
  fltLoadProc load = nullptr;
  fltFreeDataProc freeData = nullptr;
  RegisterCleanupFunctionProc registerCleanup = nullptr;

  bool Open() {
    const char* dir = std::getenv("VK_LIB_DIR");
    const std::string path = std::string(dir ? dir : ".") + "/libvktestplugin.so";
    module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return false;
    info = reinterpret_cast<fltInfoProc>(dlsym(module, "fltInfo"));
    load = reinterpret_cast<fltLoadProc>(dlsym(module, "fltLoad"));
    freeData = reinterpret_cast<fltFreeDataProc>(dlsym(module, "fltFreeData"));
    registerCleanup = reinterpret_cast<RegisterCleanupFunctionProc>(dlsym(module, "RegisterCleanupFunction"));
    return info && load && freeData && registerCleanup && dlsym(module, "VORK_Load");
  }
};

const char kPages[] =
    "<pages><page w='40' h='30' color='FF0000'/><page w='20' h='1' color='00FF00'/>"
    "<page w='8' h='5' color='102030'/></pages>";

struct PageExpectation {
  int32_t width, height;
  uint8_t b, g, r;
};
const PageExpectation kExpected[] = {{40, 30, 0, 0, 0xFF}, {20, 1, 0, 0xFF, 0}, {8, 5, 0x30, 0x20, 0x10}};

struct RowLog {
  std::vector<uint32_t> flags;
  int32_t width = 0;
  bool pixelsOk = true;
  bool orderOk = true;
  PageExpectation expect{};
};

int OnRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t index, int32_t count,
          void* user) {
  auto* log = static_cast<RowLog*>(user);
  if (index != static_cast<int32_t>(log->flags.size()) || count != 1) log->orderOk = false;
  log->flags.push_back(flags);
  log->width = bitmap->Width;
  for (int32_t x = 0; x < bitmap->Width; ++x)
    if (row[3 * x] != log->expect.b || row[3 * x + 1] != log->expect.g || row[3 * x + 2] != log->expect.r)
      log->pixelsOk = false;
  return 1;
}

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plugin.Open()) << dlerror();
    ASSERT_EQ(plugin.registerCleanup(55, nullptr, nullptr, nullptr), 1);
    path = dir.File("doc.tstp");
    WriteBytes(path, Package(kPages));
    std::memset(&slot, 0, sizeof slot);
    slot.KindValue = 12;
    objects = V_ResourceCount(VK_RESOURCE_OBJECT);
  }
  void TearDown() override {
    if (slot.Kind == VK_KIND_LIST && slot.Block) {
      auto* list = static_cast<FilterDataList*>(slot.Block);
      for (int32_t i = 0; i < list->Count; ++i) plugin.freeData(list->Entries[i].Block, 0);
      V_LocalFree(list, VK_SRC);
    } else if (slot.Block) {
      EXPECT_EQ(plugin.freeData(slot.Block, 0), 1);
    }
    EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), objects);
    if (plugin.module) dlclose(plugin.module);
  }

  int Info(FilterFileInfo* fileInfo, FilterLoadOptions* options, FilterDataSlot* useSlot, const std::string& file) {
    FilterInfoRecord record;
    std::memset(&record, 0, sizeof record);
    record.FileName = file.c_str();
    record.File = V_RedirectedOpenA(file.c_str(), 0x8000, 256);
    record.FileInfo = fileInfo;
    record.Slot = useSlot;
    record.Options = options;
    record.Settings.uStructSize = sizeof(RenderSettings);
    record.Settings.XResolution = record.Settings.YResolution = 96;
    const int status = plugin.info(&record);
    if (record.File != VK_INVALID_RHANDLE) V_RedirectedClose(record.File);
    return status;
  }

  int Load(int32_t page, int32_t dpi, RowLog* log, void* engine = nullptr, StatusCallbackRecord* status = nullptr) {
    FilterLoadRecord record;
    std::memset(&record, 0, sizeof record);
    BITMAPHANDLE templ;
    std::memset(&templ, 0, sizeof templ);
    templ.XResolution = templ.YResolution = dpi;
    FilterFileInfo fileInfo;
    std::memset(&fileInfo, 0, sizeof fileInfo);
    FilterLoadOptions options;
    std::memset(&options, 0, sizeof options);
    options.uStructSize = sizeof options;
    options.PageNumber = page;
    record.FileName = path.c_str();
    record.Bitmap = &templ;
    record.Callback = OnRow;
    record.UserData = log;
    record.FileInfo = &fileInfo;
    record.Slot = &slot;
    record.Options = &options;
    record.Settings.uStructSize = sizeof(RenderSettings);
    record.Settings.XResolution = record.Settings.YResolution = dpi;
    record.Engine = engine;
    record.Status = status;
    return plugin.load(&record);
  }

  const TestPluginBlockHead* Head() const {
    return static_cast<const TestPluginBlockHead*>(FilterData_FindBlock(&slot, kTestPluginTag));
  }

  Plugin plugin;
  ScratchDir dir;
  std::string path;
  FilterDataSlot slot;
  int64_t objects = 0;
};

}  // namespace

TEST_F(PluginTest, InfoDescribesTheRequestedPageAndCachesTheParse) {
  FilterFileInfo fileInfo;
  std::memset(&fileInfo, 0, sizeof fileInfo);
  fileInfo.uStructSize = VK_FILEINFO_SIZE;
  FilterLoadOptions options;
  std::memset(&options, 0, sizeof options);
  options.PageNumber = 0;
  ASSERT_EQ(Info(&fileInfo, &options, &slot, path), 1);
  EXPECT_EQ(options.PageNumber, 1);
  EXPECT_EQ(fileInfo.Format, kTestPluginFormat);
  EXPECT_EQ(fileInfo.Width, 40);
  EXPECT_EQ(fileInfo.Height, 30);
  EXPECT_EQ(fileInfo.PageNumber, 1);
  EXPECT_EQ(fileInfo.TotalPages, 3);
  EXPECT_EQ(fileInfo.HasInches, 1);
  EXPECT_DOUBLE_EQ(fileInfo.PageWidthInches, 40.0 / 96);
  ASSERT_NE(Head(), nullptr);
  EXPECT_EQ(slot.Kind, 12);
  EXPECT_EQ(Head()->parseCount, 1);
  EXPECT_EQ(Head()->pageCount, 3);
  // A second request reuses the parse.
  options.PageNumber = 3;
  ASSERT_EQ(Info(&fileInfo, &options, &slot, path), 1);
  EXPECT_EQ(fileInfo.Width, 8);
  EXPECT_EQ(Head()->parseCount, 1);
}

TEST_F(PluginTest, RowsHandedBackWithExactFlags) {
  for (int32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    RowLog log;
    log.expect = kExpected[page - 1];
    ASSERT_EQ(Load(page, 96, &log), 1);
    ASSERT_EQ(log.flags.size(), static_cast<size_t>(log.expect.height));
    EXPECT_TRUE(log.pixelsOk);
    EXPECT_TRUE(log.orderOk);
    EXPECT_EQ(log.width, log.expect.width);
    if (log.expect.height == 1) {
      EXPECT_EQ(log.flags[0], 15u);
    } else {
      EXPECT_EQ(log.flags.front(), 7u);
      EXPECT_EQ(log.flags.back(), 11u);
      for (size_t i = 1; i + 1 < log.flags.size(); ++i) EXPECT_EQ(log.flags[i], 3u);
    }
  }
  RowLog none;
  EXPECT_EQ(Load(4, 96, &none), VK_ERR_PAGE_RANGE);
  EXPECT_TRUE(none.flags.empty());
}

TEST_F(PluginTest, ConcurrentPageLoadsShareOneParse) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 12;
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) {
        const int32_t page = 1 + (t + r) % 3;
        RowLog log;
        log.expect = kExpected[page - 1];
        if (Load(page, 96, &log) != 1 || !log.pixelsOk || !log.orderOk ||
            log.flags.size() != static_cast<size_t>(log.expect.height))
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  ASSERT_NE(Head(), nullptr);
  EXPECT_EQ(Head()->parseCount, 1);
}

TEST_F(PluginTest, ChangedSettingsReparseUnderTheWriteLock) {
  RowLog log;
  log.expect = kExpected[0];
  ASSERT_EQ(Load(1, 96, &log), 1);
  EXPECT_EQ(Head()->parseCount, 1);
  // Threads alternating two resolutions: every page comes out at its own size.
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&, t] {
      for (int r = 0; r < 10; ++r) {
        const int32_t dpi = (t + r) % 2 ? 192 : 96;
        RowLog l;
        l.expect = kExpected[0];
        if (Load(1, dpi, &l) != 1 || !l.pixelsOk || l.width != 40 * dpi / 96 ||
            l.flags.size() != static_cast<size_t>(30 * dpi / 96))
          ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_GT(Head()->parseCount, 1);
}

TEST_F(PluginTest, HostEngineAndStatusCallback) {
  RowLog log;
  log.expect = kExpected[0];
  int engine = 0;
  EXPECT_EQ(Load(1, 96, &log, &engine), 1);
  EXPECT_TRUE(log.flags.empty());

  struct Counter {
    int calls = 0;
    int stopAt = 0;
  } counter;
  StatusCallbackRecord status{};
  status.Callback = [](int32_t, void* user) {
    auto* c = static_cast<Counter*>(user);
    return ++c->calls == c->stopAt ? static_cast<int>(VK_ERR_USER_ABORT) : 1;
  };
  status.UserData = &counter;
  counter.stopAt = 3;  // start, before rendering, after the rows
  RowLog rows;
  rows.expect = kExpected[0];
  EXPECT_EQ(Load(1, 96, &rows, nullptr, &status), VK_ERR_USER_ABORT);
  EXPECT_EQ(rows.flags.size(), 30u);  // stopped after the hand-over
  counter = {0, 1};
  RowLog early;
  EXPECT_EQ(Load(1, 96, &early, nullptr, &status), VK_ERR_USER_ABORT);
  EXPECT_TRUE(early.flags.empty());
}

TEST_F(PluginTest, AnotherFiltersBlockMakesAListOfOwners) {
  struct Foreign {
    uint32_t tag = VK_TAG('T', 'X', 'T', '0');
  } foreign;
  slot.Block = &foreign;
  slot.Kind = 4;
  slot.Size = sizeof foreign;
  FilterFileInfo fileInfo;
  std::memset(&fileInfo, 0, sizeof fileInfo);
  ASSERT_EQ(Info(&fileInfo, nullptr, &slot, path), 1);
  ASSERT_EQ(slot.Kind, VK_KIND_LIST);
  const auto* list = static_cast<const FilterDataList*>(slot.Block);
  ASSERT_EQ(list->Count, 2);
  EXPECT_EQ(Val(list->Entries[0].Block), &foreign);
  EXPECT_EQ(list->Entries[0].Kind, 4);
  EXPECT_EQ(list->Entries[1].Kind, 12);
  EXPECT_EQ(FilterData_FindBlock(&slot, foreign.tag), &foreign);
  ASSERT_NE(Head(), nullptr);
  // Loads find their block through the list.
  RowLog log;
  log.expect = kExpected[2];
  ASSERT_EQ(Load(3, 96, &log), 1);
  EXPECT_EQ(Head()->parseCount, 1);
  // The foreign block is not ours to free.
  EXPECT_EQ(plugin.freeData(&foreign, 0), 1);
  EXPECT_EQ(foreign.tag, VK_TAG('T', 'X', 'T', '0'));
  static_cast<FilterDataList*>(slot.Block)->Entries[0].Block = nullptr;
}

TEST_F(PluginTest, BadInputGetsANegativeStatusAndLeavesNothing) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"not a zip", std::vector<uint8_t>(300, 'x')},
      {"no pages part", Package(kPages, "other.xml")},
      {"malformed xml", Package("<pages><page w='1' h='1'></pages>")},
      {"no pages", Package("<pages/>")},
      {"hostile size", Package("<pages><page w='2000000000' h='5'/></pages>")},
      {"empty file", {}},
  };
  std::vector<uint8_t> truncated = Package(kPages);
  truncated.resize(truncated.size() / 2);
  cases.push_back({"truncated", truncated});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string bad = dir.File("bad.tstp");
    WriteBytes(bad, k.bytes);
    FilterFileInfo fileInfo;
    std::memset(&fileInfo, 0, sizeof fileInfo);
    FilterDataSlot badSlot;
    std::memset(&badSlot, 0, sizeof badSlot);
    EXPECT_EQ(Info(&fileInfo, nullptr, &badSlot, bad), VK_ERR_FORMAT);
    EXPECT_EQ(Val(badSlot.Block), nullptr);
  }
  EXPECT_EQ(plugin.info(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(plugin.load(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(plugin.freeData(nullptr, 0), 1);
  // Information without a slot: parsed, described and dropped.
  FilterFileInfo fileInfo;
  std::memset(&fileInfo, 0, sizeof fileInfo);
  EXPECT_EQ(Info(&fileInfo, nullptr, nullptr, path), 1);
  EXPECT_EQ(fileInfo.TotalPages, 3);
}

namespace {
int g_unloadCleanups = 0;
void CountUnload(void*, void*) { ++g_unloadCleanups; }
}  // namespace

TEST(PluginModule, UnloadNotifiesTheKernel) {
  Plugin plugin;
  ASSERT_TRUE(plugin.Open()) << dlerror();
  ASSERT_EQ(plugin.registerCleanup(56, CountUnload, nullptr, nullptr), 1);
  EXPECT_EQ(g_unloadCleanups, 0);
  // The module destructor tells the kernel, which runs the module's cleanups.
  dlclose(plugin.module);
  EXPECT_EQ(g_unloadCleanups, 1);
  V_KernelCleanup();
  EXPECT_EQ(g_unloadCleanups, 1);
}
