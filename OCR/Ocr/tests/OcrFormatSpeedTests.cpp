#include <gtest/gtest.h>

#include <map>
#include <string>

#include "OcrSettingManager.h"
#include "OcrTestEngine.h"

namespace {

const char* const kSix[6] = {"Recognition.Preprocess.ModifyOriginalImageOptions",
                             "Recognition.Fonts.RecognizeFontAttributes",
                             "Recognition.Fonts.DetectFontStyles",
                             "Recognition.DetectColors",
                             "Recognition.Zoning.Options",
                             "Recognition.ModifyProcessingImage"};

std::map<std::string, std::string> Everything(OcrTestEngine& t) {
  std::map<std::string, std::string> all;
  int32_t count = 0;
  EXPECT_EQ(V_OcrSettingManager_GetSettingCount(t.settings, &count), 1);
  for (int32_t i = 0; i < count; ++i) {
    char name[256] = {};
    if (V_OcrSettingManager_GetSettingNameA(t.settings, i, name) != 1) continue;
    char* text = nullptr;
    if (V_OcrSettingManager_GetValueA(t.settings, name, &text) != 1) continue;  // category rows
    all[name] = text ? text : "";
    V_OcrMemory_Free(text);
  }
  return all;
}

// A job's format-speed overrides applied and restored, as the auto-recognize
// job brackets its pages; the expected values are the numeric forms of the six.
TEST(OcrFormatSpeed, OverridesFollowTheFormatAndAreRestored) {
  struct Case {
    const char* what;
    bool optimized, modifyProcessing;
    int32_t format;
    bool imageOverText;
    bool saved;
    int32_t expected[6];  // -1: unchanged
  } cases[] = {
      {"TXT", true, false, 5, false, true, {-1, 0, 0, 0, 273, 1}},
      {"TXT, processing image already modified", true, true, 5, false, true, {-1, 0, 0, 0, 273, 1}},
      {"PDF image over text", true, false, 1, true, true, {2, -1, -1, 0, 273, 1}},
      {"plain PDF", true, false, 1, false, true, {-1, -1, -1, -1, -1, 1}},
      {"other format, processing image modified", true, true, 3, false, false, {-1, -1, -1, -1, -1, -1}},
      {"not optimised", false, false, 5, false, false, {-1, -1, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OcrTestEngine t;
    vkocr::OcrSettingManager* settings = t.settings;
    ASSERT_EQ(settings->SetBooleanValue("Recognition.AutoRecognizeManager.FormatSpeedOptimized", c.optimized), 1);
    ASSERT_EQ(settings->SetBooleanValue("Recognition.ModifyProcessingImage", c.modifyProcessing), 1);
    ASSERT_EQ(settings->SetBooleanValue("Recognition.DetectColors", 1), 1);
    ASSERT_EQ(settings->SetBooleanValue("Recognition.Fonts.RecognizeFontAttributes", 1), 1);
    auto before = Everything(t);
    ASSERT_GT(before.size(), 40u);

    auto* saved = settings->ApplyFormatSpeedOverrides(c.format, c.imageOverText);
    EXPECT_EQ(saved != nullptr, c.saved);
    auto during = Everything(t);
    for (int i = 0; i < 6; ++i) {
      int32_t value = -99;
      if (i == 0 || i == 2 || i == 4) {
        EXPECT_EQ(settings->GetEnumValue(kSix[i], &value), 1);
      } else {
        EXPECT_EQ(settings->GetBooleanValue(kSix[i], &value), 1);
      }
      if (c.expected[i] >= 0) {
        EXPECT_EQ(value, c.expected[i]) << kSix[i];
      } else {
        EXPECT_EQ(during[kSix[i]], before[kSix[i]]) << kSix[i];
      }
    }
    for (auto& [name, text] : before) {
      bool overridden = false;
      for (const char* six : kSix) overridden |= name == six;
      if (!overridden) {
        EXPECT_EQ(during[name], text) << name;
      }
    }

    settings->RestoreFormatSpeedOverrides(saved);
    EXPECT_EQ(Everything(t), before);
  }
  // Nothing saved: restoring does nothing.
  OcrTestEngine t;
  auto before = Everything(t);
  t.settings->RestoreFormatSpeedOverrides(nullptr);
  EXPECT_EQ(Everything(t), before);
}

}  // namespace
