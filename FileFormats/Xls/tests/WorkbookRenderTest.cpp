// The load context's render settings and flags.
#include <gtest/gtest.h>

#include "Workbook.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

// Fields up to left are the input; the want fields are compared with the result. EXPECT_DOUBLE_EQ
// absorbs the last-bit rounding of the unit division.
struct RenderCase {
  const char* label;
  int32_t unit, resolution, kind;
  double width, height, left;
  double wantWidth, wantHeight, wantLeft;
  int32_t wantKind, wantResolution;
};

TEST(XlsRenderSettings, NormalisedToInches) {
  // Traced: 254 mm / 25.4 = 10 in, and 1700 pixels / 200 dpi = 8.5 in. Kind 0 ignores the given
  // size and margin and gives 8.5 x 11 with margin 0. Kind 7 comes back as 1, and resolution 0 as
  // 96.
  const RenderCase cases[] = {
      {"none given", 2, 300, 0, 100, 100, 10, 8.5, 11.0, 0, 0, 300},
      {"millimetres", 2, 150, 3, 254, 127, 25.4, 10, 5, 1, 3, 150},
      {"pixels at 200 dpi", 0, 200, 2, 1700, 2200, 100, 8.5, 11, 0.5, 2, 200},
      {"inches, odd kind", 1, 0, 7, 4, 6, 0.25, 4, 6, 0.25, 1, 96},
  };
  for (const RenderCase& c : cases) {
    RenderSettings in{};
    // Passed as 0, so the 68 expected below has to be set by the call and cannot be carried over
    // from the input.
    in.uStructSize = 0;
    in.Unit = c.unit;
    in.XResolution = c.resolution;
    in.PageSizeMode = c.kind;
    in.PageWidth = c.width;
    in.PageHeight = c.height;
    in.LeftMargin = c.left;
    RenderSettings out{};
    ASSERT_EQ(XlsNormaliseRenderSettings(&in, &out), VK_SUCCESS) << c.label;
    EXPECT_EQ(out.uStructSize, 68u) << c.label;
    EXPECT_EQ(out.Unit, 1) << c.label;
    EXPECT_DOUBLE_EQ(out.PageWidth, c.wantWidth) << c.label;
    EXPECT_DOUBLE_EQ(out.PageHeight, c.wantHeight) << c.label;
    EXPECT_DOUBLE_EQ(out.LeftMargin, c.wantLeft) << c.label;
    EXPECT_EQ(out.PageSizeMode, c.wantKind) << c.label;
    EXPECT_EQ(out.XResolution, c.wantResolution) << c.label;
  }
  RenderSettings out{};
  EXPECT_EQ(XlsNormaliseRenderSettings(nullptr, &out), VK_ERR_INVALID_PARAMETER);
}

TEST(XlsRenderSettings, FlagsSetTheContextFields) {
  RenderSettings settings{};
  settings.XResolution = 120;
  settings.PageWidth = 5;
  settings.PageHeight = 7;
  settings.PageSizeMode = 2;
  XlsWorkbook wb;
  wb.ApplyRenderSettings(settings, kXlsFlagPaginate | kXlsFlagShowHidden | kXlsFlagGridLines);
  EXPECT_EQ(wb.layoutMode, 2);
  EXPECT_EQ(wb.uniformGrid, 1);
  EXPECT_EQ(wb.showHidden, 1);
  EXPECT_EQ(wb.onePageAcross, 0);
  EXPECT_EQ(wb.gridLines, 1);
  EXPECT_EQ(wb.gridColour, 0xFFC0C0C0u);
  EXPECT_EQ(wb.resolution, 120);
  EXPECT_EQ(wb.fitFlag, 2);
  XlsWorkbook other;
  // The same settings without kXlsFlagPaginate: layoutMode falls to 0 although PageSizeMode is
  // still 2. The uniform grid is on unless its flag turns it off.
  other.ApplyRenderSettings(settings, kXlsFlagNoUniformGrid | kXlsFlagOnePageAcross | kXlsFlagDownThenAcross);
  EXPECT_EQ(other.layoutMode, 0);
  EXPECT_EQ(other.uniformGrid, 0);
  EXPECT_EQ(other.onePageAcross, 1);
  EXPECT_EQ(other.downThenAcross, 1);
  EXPECT_EQ(other.gridLines, 0);
}

// Counts before comparing, so calls one and two return 1 and the third returns 5.
// XlsCallStatusCallback has to hand each value back unchanged.
int CountingStatus(int32_t value, void* user) {
  EXPECT_EQ(value, 0);
  return ++*static_cast<int*>(user) < 3 ? 1 : 5;
}

TEST(XlsRenderSettings, StatusCallbackRule) {
  // No workbook, no record and a record without a callback all count as success, so loading code
  // may call this without checking first.
  EXPECT_EQ(XlsCallStatusCallback(nullptr), VK_SUCCESS);
  XlsWorkbook wb;
  EXPECT_EQ(XlsCallStatusCallback(&wb), VK_SUCCESS);
  StatusCallbackRecord record{};
  wb.status = &record;
  EXPECT_EQ(XlsCallStatusCallback(&wb), VK_SUCCESS);
  int calls = 0;
  record.Callback = CountingStatus;
  record.UserData = &calls;
  EXPECT_EQ(XlsCallStatusCallback(&wb), 1);
  EXPECT_EQ(XlsCallStatusCallback(&wb), 1);
  EXPECT_EQ(XlsCallStatusCallback(&wb), 5);
}

}  // namespace
