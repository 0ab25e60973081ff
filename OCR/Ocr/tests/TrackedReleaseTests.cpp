#include <gtest/gtest.h>

#include <string>

#include "OcrMemory.h"
#include "TrackedRelease.h"

namespace {

TEST(TrackedRelease, RemovesTheTrackerEntryAndTheObject) {
  int64_t before = V_ResourceCount(vkocr::kTrackedObject);
  TrackedWideString_Free(__LINE__, __FILE__, nullptr);
  TrackedBufferHolder_Free(__LINE__, __FILE__, nullptr);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), before);

  auto* text = vkocr::NewTracked<std::wstring>(__LINE__, __FILE__, L"recognised");
  ASSERT_NE(text, nullptr);
  auto* holder = vkocr::NewTracked<vkocr::TrackedBufferHolder>(__LINE__, __FILE__);
  ASSERT_NE(holder, nullptr);
  holder->buffer = OCR_ALLOC(64, 1);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), before + 2);
  TrackedWideString_Free(__LINE__, __FILE__, text);
  TrackedBufferHolder_Free(__LINE__, __FILE__, holder);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), before);  // and ASan sees no leak
}

}  // namespace
