// The TIFF binding without a TIFF plug-in, and with a stand-in library of
// its name on the library path: bound once by two threads at a time,
// arguments passed unchanged, -16 again after unbinding.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <thread>

#include "Buffer/CmpBuffer.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace {

void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(TifBinding, WithoutTheTiffPlugInCallsAnswerNotAvailable) {
  UnbindTifCodec();
  ASSERT_EQ(V_SetLibraryPath("/nonexistent"), VK_SUCCESS);
  EXPECT_EQ(BindTifCodec(), 0);
  EXPECT_EQ(CallTifLoadRegion(P(1), P(2), P(3)), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(CallTifSaveRegion(P(1), P(2), P(3), P(4), P(5)), VK_ERR_NOT_AVAILABLE);
  V_SetLibraryPath(nullptr);
}

TEST(TifBinding, StandInLibraryIsBoundOnceAndReleased) {
  const char* dir = getenv("VK_TIF_DOUBLE_DIR");
  ASSERT_NE(dir, nullptr);
  const std::string path = std::string(dir) + "/libvftif.so";
  UnbindTifCodec();
  ASSERT_EQ(V_SetLibraryPath(dir), VK_SUCCESS);
  int a = -1, b = -1;
  std::thread one([&] { a = BindTifCodec(); }), two([&] { b = BindTifCodec(); });
  one.join();
  two.join();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 1);
  EXPECT_EQ(BindTifCodec(), 1);
  EXPECT_EQ(CallTifLoadRegion(P(1), P(2), P(3)), 123);
  EXPECT_EQ(CallTifSaveRegion(P(5), P(4), P(3), P(2), P(1)), 54321);
  // One unbind releases it: it was opened once.
  UnbindTifCodec();
  void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  EXPECT_EQ(still, nullptr);
  if (still)
    dlclose(still);
  EXPECT_EQ(CallTifLoadRegion(P(1), P(2), P(3)), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(CallTifSaveRegion(P(1), P(2), P(3), P(4), P(5)), VK_ERR_NOT_AVAILABLE);
  V_SetLibraryPath(nullptr);
}

}  // namespace
