#include <gtest/gtest.h>

#include "ModuleGlue.h"
#include "TestFiles.h"
#include "vkkrn.h"

namespace {

struct Calls {
  int count = 0;
  void* a = nullptr;
  void* b = nullptr;
};
Calls g_calls;

void Record(void* a, void* b) {
  ++g_calls.count;
  g_calls.a = a;
  g_calls.b = b;
}

struct Tracked {
  virtual ~Tracked() { ++destroyed; }
  static int destroyed;
};
int Tracked::destroyed = 0;

}  // namespace

// One test: the glue's state is process-wide and the steps depend on each other.
TEST(ModuleGlue, RegistrationDispatchTableAndCleanup) {
  V_KernelCleanup();
  ASSERT_EQ(Val(Module_DispatchTable()->pfn[0]), nullptr);

  // First call with a null function: fills the table, registers only the reset.
  const int before = V_GetCleanupCount();
  EXPECT_EQ(RegisterCleanupFunction(17, nullptr, nullptr, nullptr), 1);
  EXPECT_NE(Val(Module_DispatchTable()->pfn[0]), nullptr);
  EXPECT_EQ(Val(Module_DispatchTable()->pfn[0]), reinterpret_cast<void*>(&V_KrnNotify));
  EXPECT_EQ(Module_Identifier(), 17u);
  EXPECT_EQ(V_GetCleanupCount(), before + 1);

  // A second call with another identifier keeps the first and only registers.
  int a = 1, b = 2;
  EXPECT_EQ(RegisterCleanupFunction(23, Record, &a, &b), 1);
  EXPECT_EQ(Module_Identifier(), 17u);
  EXPECT_EQ(V_GetCleanupCount(), before + 2);

  // Kernel cleanup runs the function and clears the table.
  V_KernelCleanup();
  EXPECT_EQ(g_calls.count, 1);
  EXPECT_EQ(g_calls.a, &a);
  EXPECT_EQ(g_calls.b, &b);
  EXPECT_EQ(Val(Module_DispatchTable()->pfn[0]), nullptr);

  // Without a table the unload notice is not sent.
  Module_NotifyUnload();
  EXPECT_EQ(g_calls.count, 1);

  // A later call fills it again, with the new identifier.
  EXPECT_EQ(Module_RegisterCleanup(31, Record, &b, &a), 1);
  EXPECT_EQ(Module_Identifier(), 31u);
  // The unload notice makes the kernel run the module's cleanups, the reset
  // among them.
  Module_NotifyUnload();
  EXPECT_EQ(g_calls.count, 2);
  EXPECT_EQ(g_calls.a, &b);
  EXPECT_EQ(Val(Module_DispatchTable()->pfn[0]), nullptr);
  V_KernelCleanup();
  EXPECT_EQ(g_calls.count, 2);
}

TEST(ModuleGlue, VorkLoadEntersTheKernel) { EXPECT_EQ(VORK_Load(0, 0, 0, 0, 0, 0), 1); }

TEST(ModuleGlue, TrackedObjectsAndArrays) {
  const int64_t objects = V_ResourceCount(VK_RESOURCE_OBJECT);
  const int64_t arrays = V_ResourceCount(VK_RESOURCE_ARRAY);
  Tracked* t = NewTrackedObject<Tracked>(VK_SRC);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), objects + 1);
  DeleteTrackedObject<Tracked>(VK_SRC, t);
  EXPECT_EQ(Tracked::destroyed, 1);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_OBJECT), objects);
  DeleteTrackedObject<Tracked>(VK_SRC, nullptr);

  int* values = NewTrackedArray<int>(VK_SRC, 16);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values[15], 0);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_ARRAY), arrays + 1);
  FreeTrackedArray(VK_SRC, values);
  EXPECT_EQ(V_ResourceCount(VK_RESOURCE_ARRAY), arrays);
  FreeTrackedArray<int>(VK_SRC, nullptr);
}
