// Pages of one loaded workbook painted at once: every chart, control and
// picture of a LibreOffice-written workbook drawn by several threads, each on
// its own page, give the same pixels as one thread alone (and run clean under
// ThreadSanitizer), since the painters only read the shared model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Common/XlsViwerObjects.h"
#include "XlsViwerTestSupport.h"
#include "Wrksheet.h"
#include "vkstatus.h"

namespace xls_viwer_concurrent_test {

// The objects of every sheet, drawn shifted so that each fits the page.
std::vector<uint32_t> PaintObjects(const XlsWorkbook& wb) {
  ChartTestCanvas canvas(700, 500);
  std::vector<uint32_t> pixels;
  if (!canvas.ok()) return pixels;
  for (int32_t s = 0; s < wb.sheetCount; ++s) {
    const XlsSheet& sheet = wb.sheets[s];
    for (int32_t k = 0; sheet.drawing && sheet.drawing->shapes && k < sheet.drawing->capacity; ++k) {
      XlsObjectRect rect;
      if (XlsView_ShapeRect(&sheet, &sheet.drawing->shapes[k], &rect) != 1) continue;
      rect.x = 10, rect.y = 10;
      rect.width = std::min(rect.width, 680.0), rect.height = std::min(rect.height, 480.0);
      if (XlsView_DrawShapeObject(&wb, &sheet, canvas.engine(), V_LoadBitmapMemoryA, &sheet.drawing->shapes[k],
                                  &rect) != 1)
        return {};
    }
  }
  for (int y = 0; y < canvas.height(); y += 3)
    for (int x = 0; x < canvas.width(); x += 3) pixels.push_back(canvas.Rgb(x, y));
  return pixels;
}

TEST(XlsViwerConcurrent, ThreadsPaintTheSameObjectsAsOne) {
  for (const char* name : {"chart_kinds.xls", "drawings.xls"}) {
    // One measuring engine for the workbook, as the plug-in keeps it.
    XlsViwerBook book(name);
    ASSERT_EQ(book.status, VK_SUCCESS) << name;
    const XlsWorkbook& wb = book.wb;
    const std::vector<uint32_t> alone = PaintObjects(wb);
    ASSERT_FALSE(alone.empty()) << name;
    std::vector<std::vector<uint32_t>> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
      threads.emplace_back([&wb, &results, t] { results[t] = PaintObjects(wb); });
    for (std::thread& t : threads) t.join();
    for (const auto& r : results) EXPECT_TRUE(r == alone) << name;
  }
}

}  // namespace xls_viwer_concurrent_test
