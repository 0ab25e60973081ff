// The chart model: one DrawingML chart part in memory, filled by the chart
// readers and drawn by the chart drawing code within one call. Plain records
// with kernel-allocated texts and arrays; ChartSpace::Free releases all.
#ifndef VK_CHART_MODEL_H
#define VK_CHART_MODEL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ChartColor.h"
#include "ChartString.h"
#include "DrawText.h"

namespace vkdrw {
class Engine;
}
namespace pugi {
struct xml_node_struct;
}

struct ChartSeriesData;
struct ChartCellRange;
struct ChartPoint;
struct ChartSeries;

// Device pixels, y growing downwards.
struct ChartRect {
  double x, y, width, height;
};

// Host function serving live cell data (see Chart_ParseSeries): user data,
// range, values flag (1 values, 0 categories), kind (1 numbers, 3 texts),
// single-row flag, the series' points and data; 1 when it supplied them.
typedef int (*ChartDataCallback)(void* userData, const ChartCellRange* range, int values, int kind,
                                 int singleRow, std::vector<ChartPoint>* points, ChartSeriesData* data);

struct ChartDrawContext {
  pugi::xml_node_struct* theme;  // a:themeElements, or null
  double scale;
  uint32_t dpi;
  char majorFont[128];
  char minorFont[128];
  vkdrw::Engine* measureEngine;
  int32_t clipSet;
  double clipRect[4];
  int32_t themeKind;
  int32_t themeKind2;
  void* userData;
  ChartDataCallback dataCallback;
};



struct ChartLayout {
  int32_t automatic;
  int32_t innerTarget;
  double h, w, x, y;
  int32_t hMode, wMode, xMode, yMode;  // 1 factor, 2 edge, 0 absent
};

struct ChartLineFill {
  int32_t fillAuto;
  int32_t lineAuto;
  int32_t widthAuto;
  int32_t lineStyle;  // 0 solid .. 5 none
  int32_t lineWidth;  // pixels
  uint32_t lineColour;
  ChartFill fill;
};

struct ChartMarker {
  ChartLineFill lineFill;
  int32_t size;
  int32_t symbol;  // 0 none .. 11 automatic
};

struct ChartDataPoint {
  uint32_t idx;
  int32_t bubble3D;
  int32_t invertIfNegative;
  int32_t hasMarker;
  int32_t hasLineFill;
  ChartMarker marker;
  ChartLineFill lineFill;
};

struct ChartRunProps {
  DrawFontDesc font;
  double sizePt;
  ChartFill fill;
  int32_t noFill;
  int32_t noSize;
  int32_t noFace;
};

struct ChartTextProps {
  double rotation;
  ChartRunProps runProps;
};

// Label positions (c:dLblPos).
enum ChartLabelPosition : int32_t {
  kChartLabelAuto = 0,
  kChartLabelCentre = 1,
  kChartLabelInsideEnd = 2,
  kChartLabelOutsideEnd = 3,
  kChartLabelBestFit = 4,
  kChartLabelInsideBase = 5,
  kChartLabelAbove = 6,
  kChartLabelBelow = 7,
  kChartLabelLeft = 8,
  kChartLabelRight = 9,
};

enum ChartLabelShows : int32_t {
  kChartLabelShowsSeriesName = 1,
  kChartLabelShowsCategory = 2,
  kChartLabelShowsValue = 4,
  kChartLabelShowsPercent = 8,
};

struct ChartDataLabels {
  int32_t deleted, showBubbleSize, showCatName, showLeaderLines, showLegendKey, showPercent, showSerName,
      showVal;
  // Set by the DrawingML reader only: other readers leave their labels
  // undrawn. The switches above read 1 when absent; `shown` holds those the
  // file turns on (kChartLabelShows...).
  int32_t drawn;
  int32_t shown;
  int32_t position;  // ChartLabelPosition
  int32_t sourceLinked;
  int32_t hasSeparator;
  char formatCode[64];  // empty: the source's
  char separator[16];
  ChartTextProps textProps;
};

struct ChartTextRun {
  ChartRunProps runProps;
  char* text;
  int32_t length;
  int32_t breakCount;
  int32_t* breakOffsets;
  double lineHeight;
};

struct ChartParagraph {
  int32_t runCount;
  ChartTextRun* runs;
};

struct ChartCellRange {
  char* sheet;
  char text[28];
  char firstText[13];
  int32_t firstColAbs, firstRowAbs, firstRowMissing, firstValid, firstError;
  int32_t firstCol, firstRow;
  char lastText[13];
  int32_t lastColAbs, lastRowAbs, lastRowMissing, lastValid, lastError;
  int32_t lastCol, lastRow;
  int32_t singleCell;
  int32_t wholeColumns;
  int32_t valid;
  int32_t error;
};

struct ChartTitle {
  double defaultSizePt;
  ChartRunProps* largestFont;  // not owned
  char* text;
  int32_t textLength;  // -1 when the joined text could not be allocated
  ChartCellRange range;
  double zeroHalfWidth;
  int32_t overlay;
  int32_t hasText;
  ChartLineFill lineFill;
  ChartLayout layout;
  ChartTextProps textProps;
  int32_t paragraphCount;
  ChartParagraph* paragraphs;
  double maxLineWidth;
};

struct ChartLegendEntry {
  int32_t deleted;
  int32_t hasTextProps;
  ChartTextProps textProps;
  uint32_t idx;
};

struct ChartLegend {
  int32_t position;  // 0 b, 1 tr, 2 t, 3 r, 4 l
  ChartLegendEntry* entries;
  int32_t entryCount;
  int32_t overlay;
  ChartLineFill lineFill;
  ChartTextProps textProps;
  ChartLayout layout;
};

struct ChartAxis {
  int32_t position;  // 0 not given, 1 b, 2 l, 3 r, 4 t
  int32_t crosses;
  int32_t crossesAtSet;
  double crossesAt;
  int32_t deleted;
  int32_t hasMajorGridlines;
  ChartLineFill majorGridlines;
  int32_t majorTickMark;
  int32_t hasMinorGridlines;
  ChartLineFill minorGridlines;
  int32_t minorTickMark;
  uint8_t formatClass;
  char* formatCode;
  int32_t maxSet, minSet;
  double logBase;
  double max, min;
  int32_t orientation;
  ChartLineFill line;
  int32_t tickLabelPos;
  ChartTitle* title;
  ChartTextProps textProps;
  int32_t baseTimeUnit;
  int32_t crossBetween;
  int32_t displayUnit;
  int32_t labelOffset;
  double majorUnit, minorUnit;
  int32_t tickLabelSkip, tickMarkSkip;
  int32_t kind;  // 0 cat, 1 date, 2 ser, 3 val
  int32_t categoryDates;
  double scale;
  int32_t majorTickLength, minorTickLength;
  char** labels;
  int32_t labelCount;
  uint32_t axisId;
  uint32_t crossAxisId;
  int32_t horizontal;
  int32_t skip;
  // Filled by the drawing code.
  ChartAxis* crossAxis;
  int32_t radarMode, plotAutoLayout, percentScale, laidOut;
  double scaleMin, scaleMax;
  double majorCount, minorCount, majorSpacing, minorSpacing, categoryOffset, labelExtent;
  int32_t labelRotation, labelSide;
  double axisLine[4];
  int32_t labelStep;

  // deleted 1, baseTimeUnit -1, crossBetween 1, displayUnit 1, skips and
  // labelStep 1, scale 1, the rest 0.
  void SetConstructionDefaults();

  // Scale, units, label texts, rotation, step and side before drawing;
  // (low, high) is the data range along the axis. Reads plot, never writes it.
  int Layout(ChartDrawContext* context, ChartRect* plot, const ChartRect* chart, ChartSeries* series,
             int seriesCount, double low, double high);
  // Gridlines and the axis line under the series (the web on radar charts).
  int DrawLines(vkdrw::Engine* engine, const ChartRect* plot, long reserved);
  int DrawRadarWeb(vkdrw::Engine* engine, const ChartRect* plot);
};

struct ChartPoint {
  double x;
  double y;
  int32_t missing;
  ChartDataPoint* dataPoint;
};

struct ChartSeriesData {
  std::vector<std::vector<char*>> levels;
  std::vector<ChartPoint> points;
  double xMin, xMax, yMin, yMax;
  ChartCellRange categoryRange;
  ChartCellRange valueRange;
};

struct ChartSeries {
  int32_t chartType;
  ChartSeriesData data;
  int32_t nameDefaulted;
  char* name;
  ChartCellRange nameRange;
  uint32_t idx;
  uint32_t order;
  int32_t bubble3D;
  int32_t hasDataLabels;
  int32_t invertIfNegative;
  int32_t smooth;
  uint32_t explosion;
  ChartDataLabels dataLabels;
  char valueFormat[64];  // the value cache's format code, for data labels
  ChartLineFill lineFill;
  ChartMarker marker;
  ChartDataPoint* dataPoints;
  int32_t dataPointCount;

  // Every owned text and array, leaving the record empty.
  void Release();
  // Category numbers: copied from another series, or 1 to n.
  void CopyValues(const ChartSeries* other, int copy);
};

struct ChartGroupOptions {
  int32_t varyColors;
  int32_t is3D;
  int32_t horizontal;
  int32_t gapWidth;
  int32_t overlap;
  int32_t marker;
  int32_t smooth;
  int32_t radarStyle;
  int32_t scatterStyle;
  uint32_t firstSliceAngle;
  uint32_t explosion;
  int32_t hasDataLabels;
  ChartDataLabels dataLabels;
};

struct ChartPie3D {
  char* name;
  int32_t rotX, rotY;
  int32_t firstSliceAngle;
  int32_t depth;
  char** categories;
  int32_t categoryCount;
  double* values;
  int32_t valueCount;
  ChartFill* colours;
  int32_t colourCount;

  void Free();
};

struct ChartSpace {
  ChartTitle* title;
  ChartLegend* legend;
  ChartLayout plotLayout;
  ChartLineFill plotLineFill;
  int32_t axisCount;
  ChartAxis* axes;
  int32_t hasDateAxis;
  int32_t seriesCount;
  ChartSeries* series;
  int32_t grouping;
  int32_t chartType;
  ChartGroupOptions* groupOptions;
  double xMin, xMax, yMin, yMax;
  int32_t* axisIds;
  int32_t axisIdCount;
  int32_t pivotChart;
  char* pivotSource;  // the pivot table named by a binary workbook's pivot chart
  ChartLineFill lineFill;
  ChartTextProps textProps;

  void Free();
};

// Kernel-allocated, zero-filled pieces of the model and their release.
void* ChartMem_Alloc(size_t bytes);
void ChartMem_Free(void* block);
char* ChartMem_StrDup(const char* text);
// Tracked objects and arrays (titles, legends, axis, series and point arrays).
ChartTitle* ChartTitle_New();
void ChartTitle_Delete(ChartTitle* title);
ChartLegend* ChartLegend_New();
void ChartLegend_Delete(ChartLegend* legend);
ChartAxis* ChartAxes_New(int count);
void ChartAxes_Delete(ChartAxis* axes, int count);
ChartSeries* ChartSeriesArray_New(int count);
void ChartSeriesArray_Delete(ChartSeries* series, int count);
ChartDataPoint* ChartDataPoints_New(int count);
void ChartDataPoints_Delete(ChartDataPoint* points);
void ChartCellRange_Release(ChartCellRange* range);
void ChartTitle_Release(ChartTitle* title);

#endif
