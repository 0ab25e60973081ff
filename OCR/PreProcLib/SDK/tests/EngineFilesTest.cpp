/*
 * Checks three engine helpers through their outputs and status codes: the recognition mode picks
 * the data file pattern kept in an instance, a box is written as hOCR text, and a text row is
 * built from four heights. Success is 1, and a null instance, text or row pointer answers -13.
 */
#include <gtest/gtest.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"

namespace {

TEST(EngineFiles, RecognitionModeSetsItsPattern) {
  struct {
    int32_t mode;
    const char* pattern;
  } cases[] = {{0, "VORK.%lang%.%name%.bin"}, {1, "VORK.Micr.%name%.bin"}, {2, "VORK.Mrz.%name%.bin"},
               {3, "VORK.Field.%name%.bin"}, {4, "VORK.Cmc7.%name%.bin"}, {9, "VORK.%lang%.%name%.bin"},
               {-1, "VORK.%lang%.%name%.bin"}};
  // Modes outside 0 to 4, here 9 and -1, are accepted and kept as given, but take the same
  // language pattern as mode 0.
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
  // The arguments run left, bottom, right, top, page height: top 40 becomes 100 - 40 = 60 and
  // bottom 20 becomes 100 - 20 = 80.
  ASSERT_EQ(1, hocr_write_bbox(10, 20, 30, 40, 100, &text));
  EXPECT_STREQ("<span' title=\"bbox 10 60 30 80\">", text.string());
  EXPECT_EQ(-13, hocr_write_bbox(0, 0, 0, 0, 0, nullptr));
}

TEST(EngineFiles, RowFromMetricsHasAFlatBaseline) {
  TEXT_ROW* row = nullptr;
  ASSERT_EQ(1, make_row_from_metrics(&row, 100.0f, 40.0f, 80.0f, 155.0f));
  ASSERT_NE(nullptr, row);
  for (double x : {-32000.0, 0.0, 5000.0}) EXPECT_DOUBLE_EQ(100.0, row->baseline.y(x));
  EXPECT_FLOAT_EQ(40.0f, row->x_height);
  // The ascender rise is what is left above the x-height: 155 - 100 - 40 = 15. The drop is
  // negative: 80 - 100 = -20.
  EXPECT_FLOAT_EQ(15.0f, row->ascender_rise);
  EXPECT_FLOAT_EQ(-20.0f, row->descender_drop);
  delete row;
  EXPECT_EQ(-13, make_row_from_metrics(nullptr, 0, 0, 0, 0));
}

}  // namespace
