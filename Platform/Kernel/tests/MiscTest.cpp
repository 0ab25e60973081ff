#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "vkkrn.h"

namespace {

TEST(MiscTest, ScreenLanguageAndMachineLearning) {
  EXPECT_EQ(V_GetScreenDpiX(), 96);
  EXPECT_EQ(V_GetScreenDpiY(), 96);
  EXPECT_EQ(V_GetLanguage(), 1033);
  EXPECT_EQ(V_SetLanguage(1031), VK_SUCCESS);
  EXPECT_EQ(V_GetLanguage(), 1031);
  EXPECT_EQ(V_SetLanguage(0), VK_SUCCESS);
  EXPECT_EQ(V_GetLanguage(), 1033);
  void* model = reinterpret_cast<void*>(1);
  EXPECT_EQ(V_Krn_MLCreateEngineA("/any/model", &model), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(model, nullptr);
  EXPECT_EQ(V_Krn_MLDestroyEngine(nullptr), VK_ERR_NOT_AVAILABLE);
}

TEST(MiscTest, TimeZone) {
  VK_TIME_ZONE_INFORMATION tz;
  const int r = GetTimeZoneInformation(&tz);
  EXPECT_TRUE(r == 1 || r == 2);
  EXPECT_GE(tz.Bias, -14 * 60);
  EXPECT_LE(tz.Bias, 14 * 60);
  EXPECT_EQ(GetTimeZoneInformation(nullptr), -1);
}

TEST(MiscTest, QsortSPassesContextFirst) {
  int data[] = {5, 1, 4, 2, 3};
  int calls = 0;
  qsort_s(data, 5, sizeof(int),
          [](void* ctx, const void* a, const void* b) {
            ++*static_cast<int*>(ctx);
            return *static_cast<const int*>(b) - *static_cast<const int*>(a);  // descending
          },
          &calls);
  EXPECT_GT(calls, 0);
  EXPECT_EQ(data[0], 5);
  EXPECT_EQ(data[4], 1);
  qsort_s(nullptr, 5, sizeof(int), nullptr, nullptr);  // ignored
}

TEST(MiscTest, TraceIsSilentUnlessEnabled) {
  testing::internal::CaptureStderr();
  Trace("nFaceIndex = %d, FontFileName: %S\n", 3, L"font.ttf");
  const std::string out = testing::internal::GetCapturedStderr();
  if (getenv("VK_TRACE"))
    EXPECT_EQ(out, "nFaceIndex = 3, FontFileName: font.ttf\n");
  else
    EXPECT_EQ(out, "");
}

TEST(MiscTest, StatusCallbackIsPerThread) {
  EXPECT_EQ(V_StatusCallBackCall(10), VK_SUCCESS);  // none installed
  int seen = 0;
  ASSERT_EQ(V_SetStatusCallBack(
                [](int value, void* user) {
                  *static_cast<int*>(user) = value;
                  return value > 50 ? static_cast<int>(VK_ERR_USER_ABORT) : 1;
                },
                &seen),
            VK_SUCCESS);
  EXPECT_EQ(V_StatusCallBackCall(20), 1);
  EXPECT_EQ(seen, 20);
  EXPECT_EQ(V_StatusCallBackCall(60), VK_ERR_USER_ABORT);
  std::thread([] {
    VK_STATUS_CALLBACK cb = nullptr;
    void* user = nullptr;
    EXPECT_EQ(V_GetStatusCallBack(&cb, &user), VK_SUCCESS);
    EXPECT_EQ(cb, nullptr);
    EXPECT_EQ(V_StatusCallBackCall(99), VK_SUCCESS);
  }).join();
  VK_STATUS_CALLBACK cb;
  void* user;
  V_GetStatusCallBack(&cb, &user);
  EXPECT_EQ(user, &seen);
  EXPECT_EQ(V_GetStatusCallBack(nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  V_SetStatusCallBack(nullptr, nullptr);
}

TEST(MiscTest, SetlocaleIsPerThread) {
  const char* c = V_Setlocale(LC_NUMERIC, "C");
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c, "C");
  EXPECT_STREQ(V_Setlocale(LC_NUMERIC, nullptr), "C");
  char text[32];
  snprintf(text, sizeof text, "%.1f", 1.5);
  EXPECT_STREQ(text, "1.5");
  EXPECT_EQ(V_Setlocale(LC_NUMERIC, "xx_NOPE.UTF-8"), nullptr);  // unknown: unchanged
  EXPECT_STREQ(V_Setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_NE(V_Setlocale(LC_CTYPE, nullptr), nullptr);
  EXPECT_EQ(V_Setlocale(99, "C"), nullptr);
  std::thread([] {
    // Another thread still sees the process locale.
    EXPECT_STREQ(V_Setlocale(LC_NUMERIC, nullptr), setlocale(LC_NUMERIC, nullptr));
  }).join();
}

}  // namespace
