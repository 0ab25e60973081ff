#include <gtest/gtest.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"

namespace {

TEST(EngineFiles, RecognitionModeSetsItsPattern) {
  struct {
    int32_t mode;
    const char* pattern;
  } cases[] = {{0, "VORK.%lang%.%name%.bin"}, {1, "VORK.Micr.%name%.bin"}, {2, "VORK.Mrz.%name%.bin"},
               {3, "VORK.Field.%name%.bin"}, {4, "VORK.Cmc7.%name%.bin"}, {9, "VORK.%lang%.%name%.bin"},
               {-1, "VORK.%lang%.%name%.bin"}};
  for (const auto& c : cases) {
    sdk_instance instance;
    ASSERT_EQ(1, sdk_set_recognition_mode(&instance, c.mode));
    EXPECT_EQ(c.mode, sdk_get_recognition_mode(&instance));
    EXPECT_STREQ(c.pattern, instance.data_file_pattern.string());
  }
  EXPECT_EQ(-13, sdk_set_recognition_mode(nullptr, 1));
  EXPECT_EQ(-13, sdk_get_recognition_mode(nullptr));
}

TEST(EngineFiles, HocrBoxCountsRowsFromTheTop) {
  STRING text;
  ASSERT_EQ(1, text.assign_text("<span"));
  ASSERT_EQ(1, hocr_write_bbox(10, 20, 30, 40, 100, &text));
  EXPECT_STREQ("<span' title=\"bbox 10 60 30 80\">", text.string());
  EXPECT_EQ(-13, hocr_write_bbox(0, 0, 0, 0, 0, nullptr));
}

}  // namespace
