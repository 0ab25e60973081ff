// Helpers of the sheet page-mode tests of the XLS and XLSX plug-ins: the
// calling thread's sheet page mode for the length of a test, and the page
// counts of LibreOffice's PDF export that the page fixture scripts wrote,
// and the ink of each printed page.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace sheet_page_modes {

class SheetPageMode {
 public:
  explicit SheetPageMode(int32_t mode) {
    V_GetSheetPageMode(&saved_);
    V_SetSheetPageMode(mode);
  }
  ~SheetPageMode() { V_SetSheetPageMode(saved_); }
  SheetPageMode(const SheetPageMode&) = delete;
  SheetPageMode& operator=(const SheetPageMode&) = delete;

 private:
  int32_t saved_ = VK_SHEET_PAGES_PRINTED;
};

// The count of fixture in the table at tsvPath, -1 when it has none.
inline int32_t LibreOfficePages(const std::string& tsvPath, const std::string& fixture) {
  std::ifstream in(tsvPath);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
    if (line.compare(0, tab, fixture) == 0) return std::atoi(line.c_str() + tab + 1);
  }
  return -1;
}

// A page's pixels at dpi as one number (0 when it does not load).
inline uint64_t PageHash(VkFileHostDocument* document, int32_t page, int32_t dpi) {
  FileHostLoadRequest request{};
  request.uStructSize = sizeof request;
  request.Page = page;
  request.BitsPerPixel = 24;
  request.Settings.uStructSize = sizeof request.Settings;
  V_GetRasterizeDocOptions(&request.Settings);
  request.Settings.XResolution = request.Settings.YResolution = dpi;
  BITMAPHANDLE bitmap{};
  if (V_FileHostLoadPage(document, &request, &bitmap) != VK_SUCCESS) return 0;
  std::vector<uint8_t> row(size_t(bitmap.BytesPerLine));
  uint64_t hash = 1469598103934665603ull ^ static_cast<uint64_t>(bitmap.Width) << 32 ^ static_cast<uint64_t>(bitmap.Height);
  for (int32_t y = 0; y < bitmap.Height; ++y) {
    V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
    for (uint8_t byte : row) hash = (hash ^ byte) * 1099511628211ull;
  }
  V_FreeBitmap(&bitmap);
  return hash;
}

// Pages 1 to pages of an opened document loaded by 8 threads at once, as a
// converter draws them on every core, each page `rounds` times, against the
// page loaded alone first: the loads that differ (-1 when a page does not
// load alone).
inline int32_t PagesLoadedAtOnceDiffering(VkFileHostDocument* document, int32_t pages, int32_t dpi, int32_t rounds) {
  std::vector<uint64_t> alone(size_t(pages) + 1, 0);
  for (int32_t page = 1; page <= pages; ++page)
    if ((alone[size_t(page)] = PageHash(document, page, dpi)) == 0) return -1;
  std::atomic<int32_t> next{1}, differing{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int32_t load; (load = next++) <= pages * rounds;) {
        const int32_t page = (load - 1) % pages + 1;
        if (PageHash(document, page, dpi) != alone[size_t(page)]) ++differing;
      }
    });
  for (std::thread& thread : threads) thread.join();
  return differing;
}

// Each page of a file in the calling thread's sheet page mode: its size and
// its dark pixels (text, black borders; not light gridlines; -1 when it does
// not load). Empty when the file does not open.
struct PageShot {
  int32_t width = 0, height = 0;
  int64_t ink = -1;
};

inline std::vector<PageShot> PageShots(const std::string& path) {
  std::vector<PageShot> pages;
  VkFileHostDocument* document = nullptr;
  if (V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document) != VK_SUCCESS) return pages;
  FilterFileInfo info;
  V_InitFileInfo(&info);
  if (V_FileHostGetInfo(document, &info, VK_FILEINFO_SIZE) == VK_SUCCESS) {
    for (int32_t page = 1; page <= info.TotalPages; ++page) {
      FileHostLoadRequest request{};
      request.uStructSize = sizeof request;
      request.Page = page;
      request.BitsPerPixel = 24;
      BITMAPHANDLE bitmap{};
      PageShot shot;
      if (V_FileHostLoadPage(document, &request, &bitmap) == VK_SUCCESS) {
        shot.width = bitmap.Width;
        shot.height = bitmap.Height;
        shot.ink = 0;
        std::string row(static_cast<size_t>(bitmap.BytesPerLine), '\0');
        for (int32_t y = 0; y < bitmap.Height; ++y) {
          V_GetBitmapRow(&bitmap, reinterpret_cast<uint8_t*>(&row[0]), y, static_cast<uint32_t>(row.size()));
          for (int32_t x = 0; x < bitmap.Width * 3; ++x) shot.ink += static_cast<uint8_t>(row[x]) < 128;
        }
      }
      if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
      pages.push_back(shot);
    }
  }
  V_FileHostClose(document);
  return pages;
}

// The fixtures of make_sheet_blank_page_fixtures.py in dir, printed: each
// has LibreOffice's page count and ink on every page. The fixtures checked.
inline int ExpectBlankPageFixtures(const std::string& dir, const std::string& extension) {
  SheetPageMode mode(VK_SHEET_PAGES_PRINTED);
  const std::string folder = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  int fixtures = 0;
  for (const char* name : {"blank_blocks", "blank_corners", "blank_border", "blank_fill"}) {
    const std::string file = name + extension;
    SCOPED_TRACE(file);
    const int32_t expected = LibreOfficePages(folder + "blank_pages_lo.tsv", file);
    EXPECT_GT(expected, 1);
    const std::vector<PageShot> pages = PageShots(folder + file);
    EXPECT_EQ(static_cast<int32_t>(pages.size()), expected);
    for (size_t page = 0; page < pages.size(); ++page) EXPECT_GT(pages[page].ink, 20) << "page " << page + 1;
    ++fixtures;
  }
  return fixtures;
}

}  // namespace sheet_page_modes
