// The vector kernel bound at run time: reached through every forwarder when
// it is there, -16 when it is missing or lacks one of the bound functions.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "../VKDocCoreVectorBinding.h"
#include "DocCoreTestSupport.h"
#include "vkbitmap_handle.h"
#include "vkvkrn.h"

namespace {

// Every forwarder, called with arguments the vector kernel refuses or
// handles harmlessly; the three without a kernel result answer 1.
std::vector<std::pair<const char*, std::function<int()>>> AllForwarders() {
  static VecArray array{};
  static VecPolyPoint list{};
  return {
      {"GetParallelogram", [] { return V_Call_VecGetParallelogram(nullptr, nullptr, nullptr); }},
      {"GetUnit", [] { return V_Call_VecGetUnit(nullptr, nullptr); }},
      {"EnumObjects", [] { return V_Call_VecEnumObjects(nullptr, nullptr, nullptr, 0); }},
      {"GetObjectA", [] { return V_Call_VecGetObjectA(nullptr, nullptr, 0, nullptr); }},
      {"ObjectGetPolyPoint", [] { return V_Call_VecObjectGetPolyPoint(nullptr, nullptr) ? 2 : -13; }},
      {"CreatePolyPoint", [] { return V_Call_VecCreatePolyPoint(nullptr, nullptr); }},
      {"EnumObjectsInGroup", [] { return V_Call_VecEnumObjectsInGroup(nullptr, nullptr, nullptr, nullptr, 0); }},
      {"FreeObject", [] { return V_Call_VecFreeObject(0, nullptr); }},
      {"GetLogPen", [] { return V_Call_VecGetLogPen(nullptr, nullptr); }},
      {"GetLogBrush", [] { return V_Call_VecGetLogBrush(nullptr, nullptr); }},
      {"Free", [] { return V_Call_VecFree(nullptr); }},
      {"Init", [] { return V_Call_VecInit(nullptr); }},
      {"SetBackgroundColor", [] { return V_Call_VecSetBackgroundColor(nullptr, 0); }},
      {"GetSize", [] { return V_Call_VecGetSize(nullptr, 0, nullptr, nullptr); }},
      {"SetCamera", [] { return V_Call_VecSetCamera(nullptr, nullptr); }},
      {"SetPan", [] { return V_Call_VecSetPan(nullptr, nullptr); }},
      {"DrawRealize", [] { return V_Call_VecDrawRealize(nullptr, nullptr, 0); }},
      {"AddHyperlinkA", [] { return V_Call_VecAddHyperlinkA(nullptr, nullptr, nullptr); }},
      {"AddGroupA", [] { return V_Call_VecAddGroupA(nullptr, nullptr, nullptr, 0); }},
      {"ArrayReset", [] { return V_Call_VecArrayReset(&array, 8, 4, 0); }},
      {"AddObjectToGroupA", [] { return V_Call_VecAddObjectToGroupA(nullptr, nullptr, 0, nullptr, nullptr); }},
      {"InitObject", [] { return V_Call_VecInitObject(nullptr); }},
      {"AddObjectA", [] { return V_Call_VecAddObjectA(nullptr, nullptr, 0, nullptr, nullptr); }},
      {"SetDisplayOptions", [] { return V_Call_VecSetDisplayOptions(nullptr, nullptr); }},
      {"GetDisplayOptions", [] { return V_Call_VecGetDisplayOptions(nullptr, nullptr); }},
      {"ArrayAddFast", [] {
         static const uint64_t item = 42;
         return V_Call_VecArrayAddFast(&array, &item, sizeof item);
       }},
      {"ArrayFree", [] { return V_Call_VecArrayFree(&array); }},
      {"GetObjectParallelogram", [] { return V_Call_VecGetObjectParallelogram(nullptr, nullptr, nullptr, nullptr, 0); }},
      {"AddLayerA", [] { return V_Call_VecAddLayerA(nullptr, nullptr, nullptr, 0); }},
      {"SetRotation", [] { return V_Call_VecSetRotation(nullptr, nullptr, nullptr, nullptr, 0); }},
      {"SetScale", [] { return V_Call_VecSetScale(nullptr, nullptr, nullptr, nullptr, 0); }},
      {"SetTranslation", [] { return V_Call_VecSetTranslation(nullptr, nullptr, nullptr, 0); }},
      {"SetParallelogram", [] { return V_Call_VecSetParallelogram(nullptr, nullptr, nullptr); }},
      {"SetOrigin", [] { return V_Call_VecSetOrigin(nullptr, nullptr); }},
      {"SetActiveLayer", [] { return V_Call_VecSetActiveLayer(nullptr, nullptr); }},
      {"FreePolyPoint", [] { return V_Call_VecFreePolyPoint(&list); }},
      {"DeleteObject", [] { return V_Call_VecDeleteObject(nullptr, nullptr, 0); }},
  };
}

class VectorBindingTest : public ::testing::Test {
 protected:
  void TearDown() override { VectorBinding_UseLibraryFile(nullptr); }
};

}  // namespace

TEST_F(VectorBindingTest, MissingKernelGivesNotAvailableAndIsRetried) {
  VectorBinding_UseLibraryFile("/nonexistent/libvkvkrn.so");
  VecDrawing drawing;
  std::memset(&drawing, 0xA5, sizeof drawing);
  EXPECT_EQ(V_Call_VecInit(&drawing), -16);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&drawing)[0], 0xA5);
  EXPECT_EQ(DocCore_EnsureVectorKernel(), -16);  // tried again, still missing
  auto all = AllForwarders();
  EXPECT_EQ(all.size(), 37u);
  for (auto& f : all) EXPECT_EQ(f.second(), f.first == std::string("ObjectGetPolyPoint") ? -13 : -16) << f.first;
}

TEST_F(VectorBindingTest, KernelWithoutAnEntryPointIsNotKept) {
  // Beside the tree's libraries (the test code names no tree).
  const char* libs = std::getenv("VK_LIB_DIR");
  ASSERT_NE(libs, nullptr);
  static const std::string stub = std::string(libs) + "/" DOCCORE_VECTOR_STUB;  // kept: the binding holds the pointer
  VectorBinding_UseLibraryFile(stub.c_str());
  EXPECT_EQ(DocCore_EnsureVectorKernel(), -16);
  VecDrawing drawing{};
  EXPECT_EQ(V_Call_VecInit(&drawing), -16);  // the stub's 777 is never reached
  EXPECT_EQ(V_Call_VecDeleteObject(nullptr, nullptr, 0), -16);
}

TEST_F(VectorBindingTest, EveryForwarderReachesTheKernel) {
  ASSERT_EQ(DocCore_EnsureVectorKernel(), 1);
  for (auto& f : AllForwarders()) EXPECT_NE(f.second(), -16) << f.first;
  EXPECT_EQ(V_Call_VecInit(nullptr), -13);  // the kernel's own answer
  VecDrawing drawing{};
  ASSERT_EQ(V_Call_VecInit(&drawing), 1);
  EXPECT_EQ(drawing.uStructSize, sizeof(VecDrawing));
  EXPECT_EQ(V_Call_VecSetBackgroundColor(&drawing, 0x00112233), 1);
  EXPECT_EQ(V_Call_VecFree(&drawing), 1);
}

TEST_F(VectorBindingTest, ThreadsBindingAtOnceAllSucceed) {
  VectorBinding_UseLibraryFile(nullptr);
  int results[4] = {};
  std::vector<std::thread> threads;
  for (int& r : results) threads.emplace_back([&r] { r = V_Call_VecInit(nullptr); });
  for (auto& t : threads) t.join();
  for (int r : results) EXPECT_EQ(r, -13);  // every call reached the kernel
}
