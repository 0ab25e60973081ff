// Every page of every XLS fixture through the file host, as `vkdoc render`
// takes it: the host routes the file to the plug-in, reports its pages, and
// each page comes back as a bitmap of the reported size with ink on it;
// only the whole-sheet page of huge.xls is refused, as too large.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "SheetPageModes.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xls_host_pages_test {

std::string FixtureDir() {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/fixtures";
}

std::vector<std::string> XlsFixtures() {
  std::vector<std::string> names;
  if (DIR* d = opendir(FixtureDir().c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // The page-mode sheets (thousands of rows) are paged in a test of their own.
      if (name.compare(0, 6, "pages_") == 0) continue;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xls") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whole sheets, each one page (huge.xls too large for one).
TEST(XlsHostPages, EveryFixturePageRendersThroughTheHost) {
  sheet_page_modes::SheetPageMode whole(VK_SHEET_PAGES_WHOLE);
  const std::vector<std::string> names = XlsFixtures();
  ASSERT_GE(names.size(), 20u);
  int32_t pages = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((FixtureDir() + "/" + name).c_str(), nullptr, nullptr, &document), VK_SUCCESS)
        << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
    EXPECT_EQ(info.Format, 341);
    ASSERT_GE(info.TotalPages, 1);
    for (int32_t page = 1; page <= info.TotalPages; ++page, ++pages) {
      FileHostLoadRequest request{};
      request.uStructSize = sizeof request;
      request.Page = page;
      request.BitsPerPixel = 24;
      BITMAPHANDLE bitmap{};
      const int status = V_FileHostLoadPage(document, &request, &bitmap);
      if (name == "huge.xls") {
        EXPECT_EQ(status, VK_ERR_PAGE_TOO_LARGE);
        EXPECT_EQ(bitmap.Width, 0);
        continue;
      }
      ASSERT_EQ(status, VK_SUCCESS) << "page " << page << ": " << V_FileHostLastError();
      EXPECT_GT(bitmap.Width, 0);
      EXPECT_GT(bitmap.Height, 0);
      // Something is drawn: cells, gridlines, shapes or charts.
      std::string row(static_cast<size_t>(bitmap.BytesPerLine), '\0');
      int64_t ink = 0;
      for (int32_t y = 0; y < bitmap.Height; y += 2) {
        V_GetBitmapRow(&bitmap, reinterpret_cast<uint8_t*>(&row[0]), y, static_cast<uint32_t>(row.size()));
        for (int32_t x = 0; x < bitmap.Width * 3; ++x) ink += static_cast<uint8_t>(row[x]) < 160;
      }
      EXPECT_GT(ink, 100) << "page " << page;
      V_FreeBitmap(&bitmap);
    }
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  }
  EXPECT_GE(pages, 25);
}

struct ModeCase {
  int32_t mode;
  const char* fixture;
};

// A long and a wide sheet LibreOffice wrote on Letter paper with margins of
// 0.7 and 0.75 inches: printed, they take LibreOffice's page count (within
// one) of pages no larger than the printable area (a column of pages may
// take the 1.3 allowance); the printable-area mode gives that area, the
// whole-sheet mode the sheet.
TEST(XlsHostPages, SheetPageModesFollowTheSheetsPaper) {
  const int32_t printableW = static_cast<int32_t>((8.5 - 1.4) * 150 + 0.5);
  const int32_t printableH = static_cast<int32_t>((11 - 1.5) * 150 + 0.5);
  for (const ModeCase& c : {ModeCase{VK_SHEET_PAGES_PRINTED, "pages_long_lo.xls"},
                            ModeCase{VK_SHEET_PAGES_PRINTED, "pages_wide_lo.xls"},
                            ModeCase{VK_SHEET_PAGES_PRINTABLE, "pages_long_lo.xls"},
                            ModeCase{VK_SHEET_PAGES_WHOLE, "pages_wide_lo.xls"}}) {
    SCOPED_TRACE(std::string(c.fixture) + " mode " + std::to_string(c.mode));
    sheet_page_modes::SheetPageMode mode(c.mode);
    VkFileHostDocument* document = nullptr;
    ASSERT_EQ(V_FileHostOpenA((FixtureDir() + "/" + c.fixture).c_str(), nullptr, nullptr, &document), VK_SUCCESS)
        << V_FileHostLastError();
    FilterFileInfo info;
    V_InitFileInfo(&info);
    ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
    if (c.mode == VK_SHEET_PAGES_PRINTED) {
      const int32_t expected = sheet_page_modes::LibreOfficePages(FixtureDir() + "/sheet_pages_lo.tsv", c.fixture);
      ASSERT_GT(expected, 10);
      EXPECT_NEAR(info.TotalPages, expected, 1);
    } else {
      EXPECT_EQ(info.TotalPages, 1);
    }
    FileHostLoadRequest request{};
    request.uStructSize = sizeof request;
    request.Page = info.TotalPages > 1 ? 2 : 1;
    request.BitsPerPixel = 24;
    BITMAPHANDLE bitmap{};
    ASSERT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS) << V_FileHostLastError();
    if (c.mode == VK_SHEET_PAGES_WHOLE) {
      EXPECT_GT(bitmap.Width, 4 * printableW);  // 120 columns on one page
    } else if (c.mode == VK_SHEET_PAGES_PRINTABLE) {
      EXPECT_EQ(bitmap.Width, printableW);
      EXPECT_EQ(bitmap.Height, printableH);
    } else {
      EXPECT_LE(bitmap.Width, printableW * 13 / 10);
      EXPECT_LE(bitmap.Height, printableH);
      EXPECT_GT(bitmap.Height, printableH / 2);
    }
    V_FreeBitmap(&bitmap);
    EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
  }
}

// Printed pages of one opened workbook loaded by many threads at once, as
// `vkdoc convert` loads them: each page describes itself first, and the
// describing must not share the open's file position with the others.
TEST(XlsHostPages, PagesLoadedAtOnceEqualThePagesLoadedOneByOne) {
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA((FixtureDir() + "/pages_long_lo.xls").c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << V_FileHostLastError();
  FilterFileInfo info;
  V_InitFileInfo(&info);
  ASSERT_EQ(V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE), VK_SUCCESS);
  const int32_t pages = std::min<int32_t>(info.TotalPages, 24);
  ASSERT_GE(pages, 4);
  EXPECT_EQ(sheet_page_modes::PagesLoadedAtOnceDiffering(document, pages, 48, 8), 0) << V_FileHostLastError();
  EXPECT_EQ(V_FileHostClose(document), VK_SUCCESS);
}

TEST(XlsHostPages, SheetPageModeOutsideTheThreeIsRefused) {
  EXPECT_EQ(V_SetSheetPageMode(3), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SetSheetPageMode(-1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_GetSheetPageMode(nullptr), VK_ERR_INVALID_PARAMETER);
  int32_t mode = -1;
  EXPECT_EQ(V_GetSheetPageMode(&mode), VK_SUCCESS);
  EXPECT_EQ(mode, VK_SHEET_PAGES_PRINTED);
}

// Sheets whose content lies in blocks far apart: printed, the pages without a
// value, border or drawing are left out, as LibreOffice prints them.
TEST(XlsHostPages, PrintedSheetsLeaveOutEmptyPages) {
  EXPECT_EQ(sheet_page_modes::ExpectBlankPageFixtures(FixtureDir(), ".xls"), 4);
}

// LibreOffice's XLS copies of a print area and of manual row and column
// breaks (make_sheet_print_area_fixtures.py): printed, the pages are
// LibreOffice's, each with the cells it shows; the printable-area mode
// shows the print area.
TEST(XlsHostPages, PrintAreasAndManualBreaksCutThePages) {
  sheet_page_modes::SheetPageMode mode(VK_SHEET_PAGES_PRINTED);
  int fixtures = 0;
  for (const char* name : {"print_area.xls", "print_breaks.xls", "print_area_breaks.xls"}) {
    SCOPED_TRACE(name);
    const int32_t expected = sheet_page_modes::LibreOfficePages(FixtureDir() + "/print_area_pages_lo.tsv", name);
    ASSERT_GE(expected, 1);
    const std::vector<sheet_page_modes::PageShot> pages = sheet_page_modes::PageShots(FixtureDir() + "/" + name);
    EXPECT_EQ(static_cast<int32_t>(pages.size()), expected);
    for (const sheet_page_modes::PageShot& page : pages) EXPECT_GT(page.ink, 20);
    ++fixtures;
  }
  EXPECT_EQ(fixtures, 3);
  // The printable-area mode shows the print area G28:M39 alone, as printed.
  sheet_page_modes::SheetPageMode area(VK_SHEET_PAGES_PRINTABLE);
  const std::vector<sheet_page_modes::PageShot> shown = sheet_page_modes::PageShots(FixtureDir() + "/print_area.xls");
  ASSERT_EQ(shown.size(), 1u);
  sheet_page_modes::SheetPageMode printed(VK_SHEET_PAGES_PRINTED);
  const std::vector<sheet_page_modes::PageShot> pages = sheet_page_modes::PageShots(FixtureDir() + "/print_area.xls");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(shown[0].width, pages[0].width);
  EXPECT_EQ(shown[0].height, pages[0].height);
  EXPECT_NEAR(shown[0].height, 12 * 31.25, 2);  // 12 rows of 15 points at 150 dpi
}

}  // namespace xls_host_pages_test
