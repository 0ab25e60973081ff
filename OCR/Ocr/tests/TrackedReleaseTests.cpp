/*
 * Checks that the release functions remove both the tracker's entry and the memory behind it. Each
 * test notes the resource count, creates tracked objects or arrays, frees them and expects the
 * count back where it started. The counts are global, so they are compared with that first value
 * and not with zero. Memory held inside an object is left to ASan.
 */
#include <gtest/gtest.h>

#include <string>

#include "OcrMemory.h"
#include "PagesHelperWork.h"
#include "RecognitionData.h"
#include "TrackedRelease.h"

namespace {

TEST(TrackedRelease, RemovesTheTrackerEntryAndTheObject) {
  int64_t before = V_ResourceCount(vkocr::kTrackedObject);
  // Freeing null must be accepted and must not lower the count.
  TrackedWideString_Free(__LINE__, __FILE__, nullptr);
  TrackedBufferHolder_Free(__LINE__, __FILE__, nullptr);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), before);

  auto* text = vkocr::NewTracked<std::wstring>(__LINE__, __FILE__, L"recognised");
  ASSERT_NE(text, nullptr);
  auto* holder = vkocr::NewTracked<vkocr::TrackedBufferHolder>(__LINE__, __FILE__);
  ASSERT_NE(holder, nullptr);
  // The holder owns this buffer, so freeing the holder has to release it too.
  holder->buffer = OCR_ALLOC(64, 1);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), before + 2);
  TrackedWideString_Free(__LINE__, __FILE__, text);
  TrackedBufferHolder_Free(__LINE__, __FILE__, holder);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), before);  // and ASan sees no leak
}

TEST(TrackedRelease, PipelineWorkRecords) {
  using vkocr::Internal::PagesHelperWork;
  using vkocr::Internal::RecognitionData;
  int64_t objects = V_ResourceCount(vkocr::kTrackedObject);
  int64_t arrays = V_ResourceCount(vkocr::kTrackedArray);
  PagesHelperWork_Free(__LINE__, __FILE__, nullptr);
  RecognitionDataArray_Free(__LINE__, __FILE__, nullptr);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), objects);
  EXPECT_EQ(V_ResourceCount(vkocr::kTrackedArray), arrays);

  // Fully populated, partly populated and empty work records.
  for (int filled : {6, 3, 0}) {
    auto* work = vkocr::NewTracked<PagesHelperWork>(__LINE__, __FILE__);
    ASSERT_NE(work, nullptr);
    if (filled > 0) work->buffer = OCR_ALLOC(256, 1);
    // With 6 the buffer and arrays 0 to 4 are set, with 3 the buffer and arrays 0 and 1, with 0
    // nothing, so the release must cope with null members.
    for (int i = 0; i + 1 < filled; ++i) work->arrays[i] = OCR_ALLOC(16 * (i + 1), 4);
    EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), objects + 1);
    PagesHelperWork_Free(__LINE__, __FILE__, work);
    EXPECT_EQ(V_ResourceCount(vkocr::kTrackedObject), objects);  // ASan: nothing left behind
  }

  for (size_t count : {size_t{5}, size_t{1}, size_t{0}}) {
    // A count of 0 still gives a non-null pointer and one tracked entry, so it must be freed like
    // the others. The release is given no count.
    auto* items = vkocr::NewTrackedArray<RecognitionData>(__LINE__, __FILE__, count);
    ASSERT_NE(items, nullptr);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(items[i].maxActive, 1);
      EXPECT_EQ(items[i].status, 1);
      EXPECT_EQ(items[i].page, nullptr);
      // Writing to each element lets ASan notice an array allocated too short.
      items[i].zoneIndex = static_cast<uint32_t>(i);
    }
    EXPECT_EQ(V_ResourceCount(vkocr::kTrackedArray), arrays + 1);
    RecognitionDataArray_Free(__LINE__, __FILE__, items);
    EXPECT_EQ(V_ResourceCount(vkocr::kTrackedArray), arrays);
  }
}

}  // namespace
