// The handwriting codec binding and models (neither the codec library nor
// the kernel's learning engine exists here, so only their "not available"
// answers can be seen), the managed layer's text conversions, and job
// objects replaced through the managed bridge.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "OcrEngine.h"
#include "OcrIcr.h"
#include "OcrTestEngine.h"
#include "vkkrn_memory.h"
#include "vkocr.h"
#include "vkstatus.h"

namespace {

namespace fs = std::filesystem;

TEST(IcrCodec, WithoutTheLibraryEveryForwarderAnswersMissing) {
  int a = 0, b = 0, c = 0;
  struct Forwarder {
    const char* name;
    int32_t (*call)(void*, void*, void*);
  };
  const Forwarder forwarders[] = {
      {"bind", [](void*, void*, void*) { return vkocr::Icr_BindCodec(); }},
      {"word info", [](void* x, void* y, void* z) { return vkocr::Icr_SegmentWordInfo(x, y, z); }},
      {"word vectors", [](void* x, void* y, void*) { return vkocr::Icr_SegmentGetWordVectors(x, y); }},
      {"free handle", [](void* x, void*, void*) { return vkocr::Icr_SegmentWordFreeHandle(x); }},
      {"free vectors", [](void* x, void*, void*) { return vkocr::Icr_SegmentFreeWordVectors(x); }},
      {"word areas", [](void* x, void* y, void* z) { return vkocr::Icr_SegmentWordAreas(x, y, z); }},
      {"free areas", [](void* x, void*, void*) { return vkocr::Icr_SegmentFreeWordAreas(x); }},
  };
  // Twice each: a failed binding is tried again on the next call.
  for (int round = 0; round < 2; ++round)
    for (const Forwarder& f : forwarders) EXPECT_EQ(f.call(&a, &b, &c), VK_ERR_NO_ICR_CODEC) << f.name;
}

TEST(IcrModels, FilesAreLookedForInEveryFolder) {
  char pattern[] = "/tmp/ocricrXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern, first = root + "/a", second = root + "/b";
  fs::create_directories(first);
  fs::create_directories(second);
  std::ofstream(second + "/VORK.icr.en.p3.bin") << "model";
  std::ofstream(second + "/VORK.icr.en.p1.bin") << "model";
  {
    OcrTestEngine t((first + ":" + second).c_str());
    struct Case {
      const char* label;
      int32_t part;
      int32_t status;
    };
    // The files of parts 1 and 3 are found in the second folder; the kernel
    // has no learning engine to load them into.
    const Case cases[] = {
        {"part 3 in the second folder", 3, VK_ERR_NOT_AVAILABLE},
        {"part 1 in the second folder", 1, VK_ERR_NOT_AVAILABLE},
        {"part 5 nowhere", 5, 2},
        {"part 9 does not exist", 9, VK_ERR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
      void* model = reinterpret_cast<void*>(8);
      int32_t classes = -7;
      EXPECT_EQ(vkocr::Icr_LoadModel(c.part, t.engine, &model, nullptr, &classes), c.status) << c.label;
      EXPECT_EQ(model, nullptr) << c.label;
      EXPECT_EQ(classes, -7) << c.label;  // written only for a loaded model
    }
    void* model = nullptr;
    int32_t classes = -7;
    EXPECT_EQ(vkocr::Icr_LoadModelP3(t.engine, &model, nullptr, &classes), VK_ERR_NOT_AVAILABLE);
    EXPECT_EQ(vkocr::Icr_LoadModelP8(t.engine, &model, nullptr, &classes), 2);
    EXPECT_EQ(vkocr::Icr_LoadModelP2(nullptr, &model, nullptr, &classes), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(vkocr::Icr_LoadModelP2(t.engine, nullptr, nullptr, &classes), VK_ERR_INVALID_PARAMETER);
    vkocr::Icr_DestroyModel(nullptr);
  }
  fs::remove_all(root);
}

TEST(TextEncoding, Utf8AndWideTextBothWays) {
  const wchar_t wide[] = L"Gr\u00FC\u00DFe \u20AC \U0001F600";
  const char utf8[] = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x98\x80";
  char bytes[64];
  // Length 0: the whole text with its terminator.
  ASSERT_EQ(V_OcrEncoding_ToUTF8(wide, 0, bytes, sizeof(bytes)), static_cast<int32_t>(sizeof(utf8)));
  EXPECT_STREQ(bytes, utf8);
  EXPECT_EQ(V_OcrEncoding_ToUTF8(wide, 0, nullptr, 0), static_cast<int32_t>(sizeof(utf8)));  // measuring
  EXPECT_EQ(V_OcrEncoding_ToUTF8(wide, 2, bytes, sizeof(bytes)), 2);                          // "Gr", no terminator
  EXPECT_EQ(V_OcrEncoding_ToUTF8(wide, 0, bytes, 4), 0);                                      // does not fit
  wchar_t back[32];
  ASSERT_EQ(V_OcrEncoding_FromUTF8(utf8, 0, back, 32), static_cast<int32_t>(wcslen(wide) + 1));
  EXPECT_STREQ(back, wide);
  EXPECT_EQ(V_OcrEncoding_FromUTF8(utf8, 3, back, 32), 3);  // "G", "r" and half of "ü" as U+FFFD
  EXPECT_EQ(back[2], 0xFFFD);
  struct Bad {
    const char* label;
    int32_t status;
  };
  const Bad bad[] = {
      {"null wide text", V_OcrEncoding_ToUTF8(nullptr, 0, bytes, sizeof(bytes))},
      {"negative length", V_OcrEncoding_ToUTF8(wide, -1, bytes, sizeof(bytes))},
      {"size without buffer", V_OcrEncoding_ToUTF8(wide, 0, nullptr, 8)},
      {"null UTF-8", V_OcrEncoding_FromUTF8(nullptr, 0, back, 32)},
      {"negative size", V_OcrEncoding_FromUTF8(utf8, 0, back, -2)},
  };
  for (const Bad& b : bad) EXPECT_EQ(b.status, VK_ERR_INVALID_PARAMETER) << b.label;
}

void* storedHandle = nullptr;
void StoreJobObject(void*, void* handle, int32_t) { storedHandle = handle; }
void* ReadJobObject(void*) { return storedHandle; }

// A second object for the same job replaces the first one's handle, which
// is freed (LeakSanitizer would report it otherwise).
TEST(ManagedJobObjects, ASecondObjectFreesTheFirstHandle) {
  OcrTestEngine engine;
  OcrManagedCallbacksRecord record;
  memset(&record, 0, sizeof(record));
  record.SetJobObject = StoreJobObject;
  record.GetJobObject = ReadJobObject;
  ASSERT_EQ(V_OcrEngine_SetManagedCallbacksStruct(engine.engine, &record), 1);
  VKOCRMANAGEDCALLBACKS bridge = nullptr;
  ASSERT_EQ(V_OcrEngine_GetManagedCallbacks(engine.engine, &bridge), 1);
  int job = 0, first = 1, second = 2;
  V_ManagedCallbacks_AutoRecognizeSetObject(bridge, &job, &first, 1);
  void* firstHandle = storedHandle;
  ASSERT_NE(firstHandle, nullptr);
  V_ManagedCallbacks_AutoRecognizeSetObject(bridge, &job, &second, 1);
  ASSERT_NE(storedHandle, nullptr);
  EXPECT_EQ(*static_cast<void**>(V_ManagedCallbacks_AutoRecognizeJobGetObject(bridge, &job)), &second);
  V_ManagedCallbacks_AutoRecognizeSetObject(bridge, &job, nullptr, 0);
  EXPECT_EQ(storedHandle, nullptr);
}

}  // namespace
