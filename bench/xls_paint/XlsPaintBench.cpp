// Each page of a 20-page XLS sheet (cells only: fills, borders, numbers,
// texts, wrapped texts) painted at 96 dpi by the table styles and the cell
// pass, the workbook loaded once, against `soffice --headless --convert-to
// pdf` per page, its start-up spread over 20 copies converted in one call,
// run side by side. Goal: at most 0.25 of LibreOffice's time per page.
// Exits 1 when the goal is missed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../BenchTiming.h"
#include "../OfficePdfAnchor.h"
#include "Common/XlsViwer.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "XlsPaintBook.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace xls_paint_bench {

constexpr double kTimeGoal = 0.25;
constexpr int kCopies = 20;


// One page into the host's page bitmap: cleared, an engine moved to the
// page's origin, table styles and cells.
int PaintPage(XlsWorkbook* wb, const XlsPageRect& page, BITMAPHANDLE* bitmap) {
  V_FillBitmap(bitmap, 0xFFFFFF);
  vkdrw::Engine* engine = nullptr;
  int status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, bitmap);
  if (status != 1) return status;
  engine->Slot9(page.xShift, page.yShift);
  wb->viewRegion[0] = -page.xShift;
  wb->viewRegion[1] = -page.yShift;
  wb->viewRegion[2] = page.width - page.xShift;
  wb->viewRegion[3] = page.height - page.yShift;
  wb->paintMode = 2;
  wb->batchedBorders = engine->GetEngineKind() != 1 && engine->GetEngineKind() != 2;
  status = XlsView_DrawTableStyles(wb, engine);
  if (status == 1) status = XlsView_PaintCells(wb, engine);
  V_Drw_Destroy(engine);
  return status;
}

}  // namespace xls_paint_bench

int main() {
  using namespace xls_paint_bench;
  char dir[] = "/tmp/xls_paint_bench_XXXXXX";
  if (!mkdtemp(dir)) return 1;
  const std::string script = std::string(VK_SOURCE_ROOT) + "/bench/xls_paint/make_pages.py";
  const std::string tests = std::string(VK_SOURCE_ROOT) + "/FileFormats/Xls/tests";
  if (std::system(("python3 " + script + " " + dir + " " + tests).c_str()) != 0) {
    std::printf("fixture not made\n");
    return 1;
  }
  const std::string path = std::string(dir) + "/pages.xls";
  XlsPaintBook book(path, 2);  // the sheet cut into pages
  if (book.status != 1 || book.wb.sheetCount < 1 || book.wb.sheets[0].pageCount < 2) {
    std::printf("load failed (%d)\n", book.status);
    return 1;
  }
  book.wb.currentSheet = 0;
  const XlsSheet& sheet = book.wb.sheets[0];
  const int32_t pages = sheet.pageCount;
  // The host's page bitmap, as large as the largest page.
  int32_t width = 1, height = 1;
  for (int32_t p = 0; p < pages; ++p) {
    width = std::max(width, static_cast<int32_t>(sheet.pages[p].width));
    height = std::max(height, static_cast<int32_t>(sheet.pages[p].height));
  }
  BITMAPHANDLE bitmap{};
  if (V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height, 24, 1, nullptr, 1, nullptr,
                     0) != 1)
    return 1;
  double ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto started = vkbench::Clock::now();
    for (int32_t p = 0; p < pages; ++p)
      if (PaintPage(&book.wb, sheet.pages[p], &bitmap) != 1) {
        std::printf("page %d failed\n", p + 1);
        V_FreeBitmap(&bitmap);
        return 1;
      }
    ours = std::min(ours, vkbench::Seconds(started) / pages);
  }
  V_FreeBitmap(&bitmap);
  const double seconds = vkbench::SofficePdfSeconds(dir, path, ".xls", kCopies);
  if (seconds < 0) {
    std::printf("soffice failed\n");
    return 1;
  }
  const double anchor = seconds / (kCopies * static_cast<double>(pages));
  const double ratio = ours / anchor;
  std::printf("cell pass per page (%d pages, 96 dpi): %.4f s\nanchor: soffice to PDF per page: %.4f s\n", pages, ours,
              anchor);
  std::printf("ratio %.3f (goal <= %.2f) %s\n", ratio, kTimeGoal, ratio <= kTimeGoal ? "ok" : "MISSED");
  std::system(("rm -rf " + std::string(dir)).c_str());
  return ratio <= kTimeGoal ? 0 : 1;
}
