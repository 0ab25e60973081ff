/*
 * Exercises the growth helpers for runs, cell definitions, sections and raw buffers, then the
 * string and code page helpers. A growth helper gets the address of the array pointer and is
 * called before the entry at the given index is written. Arrays go back through RtfMem_Free and
 * strings through RtfStr_Free. The exact run capacities checked here fix the growth policy, so a
 * new step size means new numbers.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfStrings.h"
#include "vkstatus.h"

namespace {

TEST(RtfArrays, RunsStartSmallDoubleToStepsOfFiftyAndStepThreeUnderPressure) {
  RtfRun* runs = nullptr;
  int32_t capacity = 0, counter = 0;
  ASSERT_EQ(RtfArray_GrowRuns(&runs, 0, &capacity, &counter), VK_SUCCESS);
  EXPECT_EQ(capacity, 4);
  EXPECT_EQ(counter, static_cast<int32_t>(4 * sizeof(RtfRun)));
  ASSERT_EQ(RtfArray_GrowRuns(&runs, 2, &capacity, &counter), VK_SUCCESS);
  EXPECT_EQ(capacity, 4);
  // Index capacity - 1 would still fit, yet it triggers growth, so a spare entry stays behind the
  // index. Capacity doubles up to 64 and then rises by fifty: 64 + 50 = 114, 114 + 50 = 164.
  const int32_t expected[] = {8, 16, 32, 64, 114, 164};
  for (int32_t want : expected) {
    ASSERT_EQ(RtfArray_GrowRuns(&runs, capacity - 1, &capacity, &counter), VK_SUCCESS);
    EXPECT_EQ(capacity, want);
  }
  EXPECT_EQ(runs[163].kind, 0);
  // With the byte counter above the threshold the step shrinks to three, 164 + 3 = 167, and the
  // counter keeps its value.
  int32_t pressed = kRtfMemoryPressure + 1;
  ASSERT_EQ(RtfArray_GrowRuns(&runs, 163, &capacity, &pressed), VK_SUCCESS);
  EXPECT_EQ(capacity, 167);
  EXPECT_EQ(pressed, kRtfMemoryPressure + 1);
  // Past 200 entries by a quarter: 10^5 runs in a few dozen steps.
  int32_t steps = 0;
  // Steps of fifty would need about 2000 calls to get here from 167.
  while (capacity < 100000) {
    const int32_t before = capacity;
    ASSERT_EQ(RtfArray_GrowRuns(&runs, capacity, &capacity, &counter), VK_SUCCESS);
    if (before > 200) EXPECT_EQ(capacity, before + before / 4);
    ++steps;
  }
  EXPECT_LT(steps, 40);
  RtfMem_Free(runs, __LINE__);
  EXPECT_EQ(RtfArray_GrowRuns(&runs, 0, nullptr, &counter), VK_ERR_INVALID_PARAMETER);
}

TEST(RtfArrays, CellDefinitionsLeaveRoomBehindTheIndex) {
  struct Case {
    int32_t startCapacity, index, minimum;
  } cases[] = {{0, 0, 5}, {0, 12, 14}, {0, 5, 7}, {5, 3, 5}, {5, 4, 10}, {5, 20, 22}};
  for (const Case& c : cases) {
    RtfCellProps* cells = nullptr;
    int32_t capacity = 0;
    // The table value acts as a flag: the call with index 0 picks the capacity itself. From a
    // capacity of 5, index 4 must lead to at least 10 and index 20 to at least 22.
    if (c.startCapacity) {
      ASSERT_EQ(RtfArray_GrowCellDefs(&cells, 0, &capacity, nullptr), VK_SUCCESS);
    }
    ASSERT_EQ(RtfArray_GrowCellDefs(&cells, c.index, &capacity, nullptr), VK_SUCCESS);
    EXPECT_GE(capacity, c.minimum) << c.index;
    EXPECT_GT(capacity, c.index + 1) << c.index;
    cells[c.index].right = 1;  // the entry the readers then write
    cells[c.index + 1].right = 2;
    RtfMem_Free(cells, __LINE__);
  }
}

TEST(RtfArrays, SectionsAndBuffers) {
  RtfSection* sections = nullptr;
  int32_t capacity = 0;
  for (int32_t count = 0; count < 100; ++count) {
    ASSERT_EQ(RtfArray_GrowSections(&sections, count, &capacity), VK_SUCCESS);
    ASSERT_GT(capacity, count);
    sections[count].firstItem = count;
  }
  EXPECT_LE(capacity, 200);
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(sections[i].firstItem, i);
  RtfMem_Free(sections, __LINE__);
  void* buffer = nullptr;
  ASSERT_EQ(RtfArray_GrowBuffer(&buffer, 9, 8), VK_SUCCESS);
  // Writes 80 bytes, more than 9 times 8, so the helper has to leave room past the plain product
  // of its arguments.
  std::memset(buffer, 1, 80);
  RtfMem_Free(buffer, __LINE__);
}

TEST(RtfStrings, Operations) {
  const std::string long300(300, 'x');
  char* sub = RtfStr_Substring(long300.c_str(), 0, 300);
  ASSERT_NE(sub, nullptr);
  // A request for 300 characters is cut to 255 without an error, so callers cannot rely on the
  // length they asked for.
  EXPECT_EQ(std::strlen(sub), 255u);
  RtfStr_Free(sub);
  EXPECT_EQ(RtfStr_Substring(nullptr, 0, 3), nullptr);
  EXPECT_EQ(RtfStr_Substring("abc", 0, -1), nullptr);
  char* removed = RtfStr_Remove("abcdef", 2, 2);
  ASSERT_NE(removed, nullptr);
  EXPECT_STREQ(removed, "abef");
  RtfStr_Free(removed);
  EXPECT_EQ(RtfStr_Remove("abcdef", 5, 2), nullptr);
  char abc[] = "abc";
  char* inserted = RtfStr_Insert(abc, 1, "XY");
  EXPECT_STREQ(inserted, "aXYbc");
  RtfStr_Free(inserted);
  // A position past the end returns the input pointer itself, here a stack array, so this result
  // must not go to RtfStr_Free.
  EXPECT_EQ(RtfStr_Insert(abc, 4, "XY"), abc);
  char* out = nullptr;
  const wchar_t empty[] = L"";
  EXPECT_EQ(RtfConv_WideToUtf8(empty, &out, 1), 0);
  EXPECT_EQ(out, nullptr);
  const wchar_t wide[] = {0x430, 0x20AC, 0};
  ASSERT_EQ(RtfConv_WideToUtf8(wide, &out, 1), 1);
  EXPECT_STREQ(out, "\xD0\xB0\xE2\x82\xAC");
  RtfStr_Free(out);
  RtfTextHolder holder{nullptr};
  EXPECT_EQ(RtfText_Append(&holder, "ab"), VK_SUCCESS);
  EXPECT_EQ(RtfText_Append(&holder, nullptr), VK_SUCCESS);
  EXPECT_EQ(RtfText_Append(&holder, "cd"), VK_SUCCESS);
  EXPECT_STREQ(holder.text, "abcd");
  RtfStr_Free(holder.text);
  EXPECT_EQ(RtfText_Append(nullptr, "x"), 0);
}

TEST(RtfStrings, CodePageDecoding) {
  struct Case {
    int32_t codePage;
    const char* bytes;
    const char* utf8;
  } cases[] = {
      {0, "caf\xE9", "caf\xC3\xA9"},        {1252, "\x80\x81", "\xE2\x82\xAC\xEF\xBF\xBD"},
      {1251, "\xE0", "\xD0\xB0"},           {1253, "\xE1", "\xCE\xB1"},
      {932, "\x82\xA0", "\xE3\x81\x82"},    {65001, "\xC3\xA9", "\xC3\xA9"},
      {12345, "\xE9", "\xC3\xA9"},  // unknown pages read as 1252
  };
  // Page 0 decodes like 1252, and byte 0x81, unassigned there, becomes U+FFFD. The reported length
  // counts UTF-8 bytes, so the two bytes of the 932 case give 3.
  for (const Case& c : cases) {
    size_t length = 0;
    char* utf8 = RtfText_DecodeBytes(c.codePage, reinterpret_cast<const uint8_t*>(c.bytes), std::strlen(c.bytes),
                                     &length);
    ASSERT_NE(utf8, nullptr);
    EXPECT_STREQ(utf8, c.utf8) << c.codePage;
    EXPECT_EQ(length, std::strlen(c.utf8));
    RtfStr_Free(utf8);
  }
  EXPECT_TRUE(RtfText_IsLeadByte(932, 0x82));
  EXPECT_FALSE(RtfText_IsLeadByte(932, 0xA0));
  EXPECT_FALSE(RtfText_IsLeadByte(1252, 0x82));
}

}  // namespace
