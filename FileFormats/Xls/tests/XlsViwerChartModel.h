// A chart model as the XLS loader leaves it, for the chart tests and the
// chart bench: a white framed chart area, an automatic plot area without
// frame, group options and a category axis (id 1) crossing a value axis (id 2).
#ifndef VK_XLS_VIWER_CHART_MODEL_H
#define VK_XLS_VIWER_CHART_MODEL_H

#include <cstring>

#include "ChartModel.h"
#include "Wrksheet.h"

inline ChartSpace* XlsViwerTwoAxisChart(int chartType) {
  ChartSpace* chart = XlsNewChart();
  chart->chartType = chartType;
  chart->plotLayout.automatic = 1;
  chart->lineFill.lineStyle = 0;
  chart->lineFill.lineWidth = 1;
  chart->lineFill.fill = ChartFill{0, 0xFFFFFFFFu, {}};
  chart->plotLineFill.lineStyle = 5;
  chart->plotLineFill.fill.kind = 1;
  chart->groupOptions = static_cast<ChartGroupOptions*>(ChartMem_Alloc(sizeof(ChartGroupOptions)));
  chart->axes = ChartAxes_New(2);
  chart->axisCount = 2;
  chart->axisIds = static_cast<int32_t*>(ChartMem_Alloc(2 * sizeof(int32_t)));
  chart->axisIdCount = 2;
  for (int i = 0; i < 2; ++i) {
    ChartAxis& a = chart->axes[i];
    a.SetConstructionDefaults();
    a.deleted = 0;
    a.kind = i ? 3 : 0;
    a.axisId = uint32_t(i + 1);
    a.crossAxisId = uint32_t(2 - i);
    a.horizontal = i == 0;
    a.position = i ? 2 : 1;
    a.textProps.runProps.font.height = 13;
    std::memcpy(a.textProps.runProps.font.faceName, "Arial", 6);
    a.formatCode = ChartMem_StrDup("General");
    chart->axisIds[i] = i + 1;
  }
  return chart;
}

#endif
