// Live cell data for the chart reader (its ChartDataCallback): the numbers
// (kind 1) or texts of a range of the named sheet; 1, -1 out of memory, or
// -13 for a missing workbook, kind 0, an unknown sheet or nothing to fill.
#ifndef VK_XLX_XLSXCHARTCELLS_H
#define VK_XLX_XLSXCHARTCELLS_H

#include <vector>

struct ChartCellRange;
struct ChartPoint;
struct ChartSeriesData;

int Xlsx_ChartDataCallback(void* userData, const ChartCellRange* range, int values, int kind, int singleRow,
                           std::vector<ChartPoint>* points, ChartSeriesData* data);

#endif
