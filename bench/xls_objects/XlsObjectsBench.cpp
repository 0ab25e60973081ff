// Goal: XlsView_DrawChart of a 2,000-point line chart over a 100,000-cell
// sheet takes at most 1.5x the time of Chart_DrawChart alone on the same
// chart model, both timed side by side in this run (the series values are
// read from the cells once, when the workbook is loaded). Prints the numbers
// and exits non-zero when the goal is missed.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../BenchTiming.h"
#include "ChartDraw.h"
#include "ChartModel.h"
#include "Common/XlsViwerObjects.h"
#include "Workbook.h"
#include "XlsViwerChartModel.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkdrw.h"

namespace {

constexpr double kGoal = 1.5;
constexpr int kRows = 2000;
constexpr int kCells = 100000;

ChartSpace* MakeLineChart() {
  ChartSpace* chart = XlsViwerTwoAxisChart(3);
  chart->groupOptions->marker = 1;
  chart->series = ChartSeriesArray_New(1);
  chart->seriesCount = 1;
  ChartSeries& s = chart->series[0];
  s.chartType = 3;
  s.lineFill.fillAuto = s.lineFill.lineAuto = 1;
  s.marker.symbol = 11;
  s.marker.size = 7;
  ChartCellRange& v = s.data.valueRange;
  v.sheet = ChartMem_StrDup("Sheet1");
  v.valid = 1;
  v.firstRow = 1, v.lastRow = kRows;
  v.firstCol = v.lastCol = 1;
  return chart;
}

}  // namespace

int main() {
  // A sheet of 100,000 numbers: 50 columns of 2,000 rows; the chart reads column A.
  std::vector<XlsCell> cells(kCells);
  for (int i = 0; i < kCells; ++i) {
    cells[i].kind = kXlsCellNumber;
    cells[i].row = i / 50;
    cells[i].column = i % 50;
    cells[i].value = std::sin(i * 0.01) * 100;
  }
  int32_t name[7] = {'S', 'h', 'e', 'e', 't', '1', 0};
  XlsBoundSheet bound;
  bound.name = name;
  XlsGlobals globals;
  globals.Init(0);
  globals.sheets = &bound;
  globals.sheetCount = 1;
  XlsSheet sheet;
  sheet.cells = cells.data();
  sheet.cellCount = kCells;
  XlsWorkbook wb;
  wb.globals = &globals;
  wb.sheets = &sheet;
  wb.sheetCount = 1;
  sheet.chart = MakeLineChart();
  int status = XlsResolveChartData(&wb);
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  if (status != 1 || sheet.chart->series[0].data.points.size() != size_t(kRows) ||
      V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, 800, 500, 24) != 1 ||
      V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL) != 1)
    return 2;
  bitmap.XResolution = bitmap.YResolution = 96;
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_FromBitmap(1, &engine, &bitmap) != 1) return 2;
  wb.engine = engine;
  int failures = 0;
  const XlsObjectRect rect{0, 0, 800, 500};
  const ChartRect target{0, 0, 800, 500};
  ChartDrawContext context;
  XlsView_ChartContext(&wb, 1.0, &context);
  double ours = 1e9, shared = 1e9;
  // Alternate the two so that both see the same machine load.
  for (int round = 0; round < 5; ++round) {
    ours = std::fmin(ours, vkbench::Best(1, [&] {
      for (int k = 0; k < 10; ++k) failures += XlsView_DrawChart(&wb, engine, sheet.chart, &rect, 1.0) != 1;
    }));
    // Each drawing on a fresh model (the drawing stores its layout in it);
    // only the drawing is timed.
    double drawing = 0;
    for (int k = 0; k < 10; ++k) {
      ChartSpace* copy = ChartSpace_Clone(sheet.chart);
      const auto started = vkbench::Clock::now();
      failures += Chart_DrawChart(&context, copy, engine, &target, kChartTitleToleranceXls, 1) != 1;
      drawing += vkbench::Seconds(started);
      ChartSpace_Delete(copy);
    }
    shared = std::fmin(shared, drawing);
  }
  V_Drw_Destroy(engine);
  V_FreeBitmap(&bitmap);
  XlsFreeChart(sheet.chart);
  sheet.chart = nullptr;
  sheet.cells = nullptr;
  globals.sheets = nullptr;
  wb.sheets = nullptr;
  wb.globals = nullptr;
  if (failures) {
    std::printf("xls chart drawing: %d drawings failed\n", failures);
    return 2;
  }
  const double ratio = ours / shared;
  std::printf("xls chart drawing: %.4f s for 10 drawings through XlsView_DrawChart, %.4f s through "
              "Chart_DrawChart, ratio %.3f (goal %.1f)\n", ours, shared, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
