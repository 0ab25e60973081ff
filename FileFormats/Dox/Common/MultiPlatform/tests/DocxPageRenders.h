// Fixture pages rendered through the layout for its tests: one page of a
// load, and renders of one package on eight threads at once against one
// thread's (a load or an open package is only read by its renders).
#ifndef VK_DOCX_PAGE_RENDERS_H
#define VK_DOCX_PAGE_RENDERS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "DocxLayout.h"
#include "DocxLoadFixture.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

// A load of a fixture and the render of one of its pages.
struct DocxTestRgbRender {
  int loadStatus = 0, renderStatus = 0;
  int32_t pageCount = 0;
  DocxTestRgbPage page;
};

// Loads path at dpi (0: the default) and renders `page` with the host's
// picture decoder when the load succeeds and has that page.
inline DocxTestRgbRender DocxTest_RenderRgbPage(const std::string& path, int32_t page, int32_t dpi = 0) {
  DocxTestRgbRender out;
  DocxTestLoadedFixture loaded(path, dpi);
  out.loadStatus = loaded.status;
  if (!loaded.Ok()) return out;
  out.pageCount = loaded.context->pageCount;
  if (page <= out.pageCount) {
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    FilterLoadRecord load{};
    load.LoadFromMemory = V_LoadBitmapMemoryA;
    out.renderStatus = DocxRenderPage(loaded.file, &load, &bitmap, page, loaded.context, &loaded.settings);
    if (out.renderStatus == VK_SUCCESS) out.page = DocxTest_RgbOf(bitmap);
    V_FreeBitmap(&bitmap);
  }
  return out;
}

// The page count LibreOffice gave stem.docx (stem.pages, as the fixture
// scripts write it); -1 when there is none.
inline int32_t DocxTest_LibreOfficePageCount(const std::string& stem) {
  std::ifstream in(stem + ".pages");
  int32_t count = 0;
  return in >> count ? count : -1;
}

// Page `page` of LibreOffice's stem.pdf at dpi, as pdftoppm draws it (empty
// when there is none); pdftoppm pads the page number to the count's digits.
inline DocxTestRgbPage DocxTest_PdfRgbPage(const std::string& stem, int32_t page, int32_t dpi) {
  const std::string number = std::to_string(page);
  DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -f " + number + " -l " + number + " '" + stem + ".pdf' '" +
               stem + "'");
  DocxTestRgbPage drawn;
  for (std::string padded = number; drawn.width == 0 && padded.size() <= 3; padded = "0" + padded)
    drawn = DocxTest_ReadPpm(stem + "-" + padded + ".ppm");
  return drawn;
}

// Page `page` of stem.docx rendered at dpi beside LibreOffice's (stem.pdf).
struct DocxTestPagesAtDpi {
  DocxTestRgbRender ours;
  DocxTestRgbPage theirs;
};
inline DocxTestPagesAtDpi DocxTest_PagesAtDpi(const std::string& stem, int32_t page, int32_t dpi) {
  return {DocxTest_RenderRgbPage(stem + ".docx", page, dpi), DocxTest_PdfRgbPage(stem, page, dpi)};
}

// Loads path once, then renders pages 1 to `pages` (0: every page), each
// render on its own handle with a copy of load, on one thread and then on
// eight at once; pixelsOf(bitmap) gives a page's pixels. Every thread's
// pages must equal the one thread's, and none may be empty. A page that does
// not render counts as empty.
template <typename PixelsOf>
void DocxTest_ExpectSameOnEightThreads(const std::string& path, const std::string& label, const FilterLoadRecord& load,
                                       int32_t pages, PixelsOf pixelsOf) {
  using Pixels = decltype(pixelsOf(std::declval<const BITMAPHANDLE&>()));
  RenderSettings settings;
  VKRHANDLE file = -1;
  int status = VK_ERR_FILE_READ;
  DocxLoadContext* context = DocxTest_LoadFixture(path, &settings, &file, &status);
  if (file != -1) V_RedirectedClose(file);
  ASSERT_EQ(status, VK_SUCCESS) << label;
  const int32_t count = pages > 0 ? pages : context->pageCount;
  auto renderAll = [&](std::vector<Pixels>* out) {
    VKRHANDLE own = V_RedirectedOpenA(path.c_str(), 0, 256);
    for (int32_t page = 1; page <= count; ++page) {
      BITMAPHANDLE bitmap;
      std::memset(&bitmap, 0, sizeof bitmap);
      FilterLoadRecord record = load;
      out->push_back(DocxRenderPage(own, &record, &bitmap, page, context, &settings) == VK_SUCCESS ? pixelsOf(bitmap)
                                                                                                   : Pixels{});
      V_FreeBitmap(&bitmap);
    }
    V_RedirectedClose(own);
  };
  std::vector<Pixels> single;
  renderAll(&single);
  EXPECT_GE(single.size(), 1u) << label;
  std::vector<std::vector<Pixels>> results(8);
  DocxTest_OnThreads(8, [&](int i) { renderAll(&results[i]); });
  for (size_t page = 0; page < single.size(); ++page)
    EXPECT_FALSE(single[page].empty()) << label << " page " << page + 1;
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(results[i].size(), single.size()) << label;
    for (size_t page = 0; page < single.size(); ++page)
      EXPECT_TRUE(results[i][page] == single[page]) << label << " thread " << i << " page " << page + 1;
  }
  DocxLoadContext::Release(context);
}

// fltLoad through the file host from eight threads on one open package:
// thread i gets page first + i % pages, the same pixels as one thread gets.
inline void DocxTest_HostPagesAgreeOnEightThreads(const std::string& path, int32_t first, int32_t pages) {
  VkFileHostDocument* document = nullptr;
  ASSERT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS) << path;
  auto load = [&](int32_t page, std::vector<uint8_t>* out) {
    FileHostLoadRequest request;
    std::memset(&request, 0, sizeof request);
    request.uStructSize = sizeof request;
    request.Page = page;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    if (V_FileHostLoadPage(document, &request, &bitmap) != 1) return;
    *out = DocxTest_RgbOf(bitmap).rgb;
    V_FreeBitmap(&bitmap);
  };
  std::vector<std::vector<uint8_t>> single(static_cast<size_t>(pages));
  for (int32_t page = 0; page < pages; ++page) load(first + page, &single[page]);
  std::vector<std::vector<uint8_t>> results(8);
  DocxTest_OnThreads(8, [&](int i) { load(first + i % pages, &results[i]); });
  V_FileHostClose(document);
  for (int i = 0; i < 8; ++i) {
    EXPECT_FALSE(results[i].empty()) << path << " " << i;
    EXPECT_TRUE(results[i] == single[i % pages]) << path << " thread " << i;
  }
}

// The bottom row of every band of rows holding dark ink, top to bottom;
// with coloured, ink of any colour darker than light grey counts (a blue
// heading's too).
inline std::vector<int32_t> DocxTest_InkBandBottoms(const DocxTestRgbPage& page, bool coloured = false) {
  std::vector<int32_t> bottoms;
  bool inBand = false;
  for (int32_t y = 0; y < page.height; ++y) {
    bool dark = false;
    for (int32_t x = 0; x < page.width && !dark; ++x) {
      const uint8_t* p = page.At(x, y);
      dark = coloured ? p[0] + p[1] + p[2] < 3 * 160 : p[0] < 128 && p[1] < 128 && p[2] < 128;
    }
    if (!dark && inBand) bottoms.push_back(y - 1);
    inBand = dark;
  }
  if (inBand) bottoms.push_back(page.height - 1);
  return bottoms;
}

#endif
