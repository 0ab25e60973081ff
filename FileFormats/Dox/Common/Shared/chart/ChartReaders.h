// Readers of chart-part elements into the chart model: series and their
// data (from the host's cells, the file's caches or literals), A1 cell
// references, axes, legend, titles, text properties, layouts, shape
// properties, markers and data labels. Elements are pugixml nodes; an
// absent element is a null node. Results: 1, -13 for an empty element,
// -1 out of memory, or the first failure of a reader called.
#ifndef VK_CHART_READERS_H
#define VK_CHART_READERS_H

#include "ChartModel.h"

namespace pugi {
class xml_node;
}

// Bounds on what a chart part can make us allocate: points per series and
// category levels (the sheet's own limits would allow gigabytes).
constexpr int kChartMaxPoints = 262144;
constexpr int kChartMaxLevels = 16;

void Chart_ParseCellRange(ChartCellRange* range, const char* text);

int Chart_ParseSeries(ChartSeries* series, const pugi::xml_node& element, int pivot, int dateAxis,
                      const ChartSeries* previous, ChartDrawContext* context);
void ChartParser_ReadSeriesData(ChartSeriesData* data, const pugi::xml_node& categories,
                                const pugi::xml_node& values, int pivot, int dateAxis,
                                const ChartSeries* previous, ChartDrawContext* context);
// Category numbers of a series' points: copied from another series, or 1 to n.
void ChartSeriesData_CopyValues(ChartSeriesData* data, const ChartSeries* other, int copy);
void Chart_FindSeriesData(const pugi::xml_node& source, pugi::xml_node* reference, pugi::xml_node* cache,
                          int* kind, int textAllowed);
void Chart_ReadMultiLevelCount(const pugi::xml_node& cache, const ChartCellRange* range, int callbackUsable,
                               int* pointCount, int* levelCount);
int Chart_ReadDataPoint(ChartDataPoint* point, const pugi::xml_node& element, ChartDrawContext* context);

int Chart_ReadManualLayout(const pugi::xml_node& element, ChartLayout* layout);
int Chart_ReadSpPrLine(const pugi::xml_node& element, ChartLineFill* lineFill, ChartDrawContext* context);
int Chart_ReadMarker(const pugi::xml_node& element, ChartMarker* marker, ChartDrawContext* context);
int Chart_ReadDataLabels(const pugi::xml_node& element, ChartDataLabels* labels, ChartDrawContext* context = nullptr);
// What the labels look like: position, number format, separator and text.
int Chart_ReadDataLabelLook(const pugi::xml_node& element, ChartDataLabels* labels, ChartDrawContext* context);
void Chart_ReadTickMark(const pugi::xml_node& element, int32_t* tickMark);
int Chart_ReadRunProps(const pugi::xml_node& element, ChartRunProps* props, ChartDrawContext* context);
int Chart_ReadTextProps(const pugi::xml_node& element, ChartTextProps* props, ChartDrawContext* context);
int Chart_ReadParagraph(ChartTitle* title, const pugi::xml_node& element, ChartParagraph* paragraph,
                        ChartDrawContext* context);
int Chart_ReadTitle(ChartTitle* title, const pugi::xml_node& element, ChartDrawContext* context,
                    double defaultSizePt);
void Chart_ReadTickLabelPos(ChartAxis* axis, const pugi::xml_node& element);
void Chart_ReadScaling(ChartAxis* axis, const pugi::xml_node& element);
int Chart_ReadLegendEntry(ChartLegend* legend, const pugi::xml_node& element, ChartLegendEntry* entry,
                          ChartDrawContext* context);
int Chart_ReadLegend(ChartLegend* legend, const pugi::xml_node& element, ChartDrawContext* context);
int Chart_ReadAxis(ChartAxis* axis, ChartDrawContext* context, const pugi::xml_node& element,
                   double defaultSizePt);

#endif
