// The plug-in as the file host loads it (libvfxlx.so from the library
// folder): what `vkdoc info` shows of each fixture, page renders and the
// document properties.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_host_test {

std::string HostFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures/" + name;
}

// Rasterize options of this thread for the length of a test.
class RasterizeOptions {
 public:
  explicit RasterizeOptions(const RenderSettings& settings) {
    V_GetRasterizeDocOptions(&saved_);
    V_SetRasterizeDocOptions(&settings);
  }
  ~RasterizeOptions() { V_SetRasterizeDocOptions(&saved_); }

 private:
  RenderSettings saved_{};
};

struct HostCase {
  const char* fixture;
  int32_t pages;
};

class XlsxThroughTheHost : public TestWithParam<HostCase> {};

TEST_P(XlsxThroughTheHost, DescribesTheVisibleSheets) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(HostFixture(GetParam().fixture).c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  EXPECT_EQ(info.Format, VK_FMT_XLSX);
  EXPECT_EQ(info.TotalPages, GetParam().pages);
  EXPECT_EQ(info.BitsPerPixel, 24);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XlsxThroughTheHost,
                         Values(HostCase{"styles.xlsx", 5}, HostCase{"libreoffice.xlsx", 2}, HostCase{"nostyles.xlsx", 5},
                                HostCase{"capitals.xlsx", 5}, HostCase{"backslash_rels.xlsx", 5},
                                HostCase{"d3p1.xlsx", 5}, HostCase{"absolute.xlsx", 5}, HostCase{"palette.xlsx", 5}));

TEST(XlsxHost, APageSizeIsReportedAsResolutionTimesSize) {
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 150;
  settings.PageSizeMode = 1;
  settings.PageWidth = 8.27;
  settings.PageHeight = 11.69;
  RasterizeOptions scope(settings);
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(HostFixture("styles.xlsx").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  EXPECT_EQ(info.Width, static_cast<int32_t>(150 * 8.27));
  EXPECT_EQ(info.Height, static_cast<int32_t>(150 * 11.69));
  EXPECT_EQ(info.XResolution, 150);
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = 2;
  request.BitsPerPixel = 24;
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
  EXPECT_EQ(bitmap.Width, info.Width);
  EXPECT_EQ(bitmap.Height, info.Height);
  V_FreeBitmap(&bitmap);
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

// Every page of the drawing fixtures renders through the plug-in as the host
// loads it, and the first page carries ink (shapes, charts, controls,
// slicers).
TEST(XlsxHost, EveryDrawingFixturePageRenders) {
  RenderSettings settings{};
  settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  settings.Unit = 1;
  settings.XResolution = settings.YResolution = 96;
  settings.PageSizeMode = 1;
  settings.PageWidth = 8.5;
  settings.PageHeight = 11;
  RasterizeOptions scope(settings);
  for (const char* name : {"draw_shapes", "draw_groups", "draw_charts", "draw_text", "draw_controls", "slicer_pivot",
                           "slicer_table", "slicer_zero"}) {
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA(HostFixture(std::string("paint/") + name + ".xlsx").c_str(), nullptr, nullptr, &document),
              VK_SUCCESS)
        << name << ": " << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS) << name;
    ASSERT_GE(info.TotalPages, 1) << name;
    for (int32_t page = 1; page <= info.TotalPages; ++page) {
      FileHostLoadRequest request{};
      request.uStructSize = sizeof request;
      request.Page = page;
      request.BitsPerPixel = 24;
      BITMAPHANDLE bitmap{};
      ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << name << " page " << page;
      if (page == 1) {
        std::string row(static_cast<size_t>(bitmap.BytesPerLine), '\0');
        int64_t ink = 0;
        for (int32_t y = 0; y < bitmap.Height; ++y) {
          V_GetBitmapRow(&bitmap, reinterpret_cast<uint8_t*>(&row[0]), y, static_cast<uint32_t>(row.size()));
          for (int32_t x = 0; x < bitmap.Width * 3; ++x) ink += static_cast<uint8_t>(row[x]) < 128;
        }
        EXPECT_GT(ink, 1000) << name;
      }
      V_FreeBitmap(&bitmap);
    }
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  }
}

TEST(XlsxHost, ReportsTheDocumentProperties) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(HostFixture("styles.xlsx").c_str(), nullptr, nullptr, &document), VK_SUCCESS);
  MetaDataItem items[32];
  int32_t count = 0;
  ASSERT_EQ(V_FileHostGetMetaData(document, items, 32, &count), VK_SUCCESS);
  std::string title;
  for (int32_t i = 0; i < count; ++i)
    if (std::strcmp(items[i].Name, "title") == 0) title = items[i].Value;
  EXPECT_EQ(title, "Styled workbook");
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

TEST(XlsxHost, DamagedPackagesAreRefused) {
  for (const char* name : {"truncated.xlsx", "encrypted_entry.xlsx", "allhidden.xlsx", "no_root.xlsx"}) {
    VkFileHostDocument* document = nullptr;
    EXPECT_LT(V_FileHostOpenA(HostFixture(name).c_str(), nullptr, nullptr, &document), 0) << name;
    if (document) V_FileHostClose(document);
  }
}

}  // namespace xlsx_host_test
