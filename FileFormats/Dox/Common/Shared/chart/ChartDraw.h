// Drawing of a chart model through the drawing engine: the entry that reads a
// chart part and draws it, the driver, the series painters, the 3D pie, the
// legend, title, markers, axis ticks and labels, and the automatic colours.
// Results: 1, -13 for missing arguments, -1 out of memory, -9 a chart part
// without chart, plot area or group, -284 an exception at the entry, or the
// first failing engine result.
#ifndef VK_CHART_DRAW_H
#define VK_CHART_DRAW_H

#include <string>

#include "ChartModel.h"

namespace pugi {
class xml_node;
}
namespace vkdrw {
class Pen;
class Brush;
}

// More intervals than this along one axis cannot be told apart on any page;
// a unit that asks for more counts as not given.
constexpr double kChartMaxAxisIntervals = 4000;

int Chart_RenderChartSpace(ChartDrawContext* context, vkdrw::Engine* engine, const pugi::xml_node& chartSpace,
                           const ChartRect* target);
int Chart_ReadChartSpace(const pugi::xml_node& chartSpace, ChartSpace* space, ChartDrawContext* context);
// The axis another axis crosses (its crossAx id), or none.
ChartAxis* Chart_FindCrossAxis(ChartSpace* space, const ChartAxis& axis);
// A copy of a chart part whose elements carry the usual prefixes (c:, a:, r:)
// whatever prefixes the file bound to the chart and drawing namespaces; null
// node when the element is not a chart space. The document owns the copy.
pugi::xml_node Chart_NormalisePrefixes(const pugi::xml_node& chartSpace, void* document);

// titleTolerance: 0.5 for DrawingML charts; callers filling the model
// themselves may pass their own (see ChartTitle_Draw).
int Chart_DrawChart(ChartDrawContext* context, ChartSpace* space, vkdrw::Engine* engine, const ChartRect* target,
                    double titleTolerance = 0.5, int strictTolerance = 0);
int Chart_DrawPie3D(vkdrw::Engine* engine, ChartDrawContext* context, ChartPie3D* pie, const ChartRect* target);

// Palette A or B by theme kind; other combinations leave the array as it is.
void Chart_SetDefaultPalette(uint32_t palette[6], const int32_t* themeKind, const int32_t* themeKind2);
// The palette darkened for the number of cycles of six that count items need.
void Chart_DarkenPaletteForCount(uint32_t palette[6], int count);
// Item k's automatic colour from a palette already darkened for count items.
uint32_t Chart_AutoColour(const uint32_t palette[6], int count, int k);

int Chart_DrawAreaSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context);
int Chart_DrawBarSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context);
int Chart_DrawLineSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context);
int Chart_DrawRadarSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context);
int Chart_DrawScatterSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot,
                            ChartDrawContext* context);
int Chart_DrawPieSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context);

int ChartLegend_Draw(ChartLegend* legend, vkdrw::Engine* engine, const ChartRect* chart, ChartRect* remaining,
                     ChartSeries* series, int seriesCount, ChartDrawContext* context);
// tolerance: how close to 0.8 of the chart width a line may come before the
// narrower wrap width is used (0.5 for DrawingML charts, counting a line
// exactly that far as close; binary-workbook charts use 2.0 strictly).
int ChartTitle_Draw(ChartTitle* title, ChartDrawContext* context, vkdrw::Engine* engine, const ChartRect* chart,
                    ChartRect* remaining, double tolerance, int strictTolerance = 0);
// The title's wrap width for its widest paragraph: 0.8 of the chart width,
// or 0.69 of it when the paragraph is narrower, as wide or within tolerance.
double ChartTitle_WrapWidth(double widest, double chartWidth, double tolerance, int strictTolerance);
constexpr double kChartTitleToleranceXls = 2.0;
// A deep copy of a chart model (the drawing writes layout results into the
// model it draws, so each drawing of a shared model takes its own copy);
// null when memory runs out. Free with ChartSpace_Delete.
ChartSpace* ChartSpace_Clone(const ChartSpace* source);
void ChartSpace_Delete(ChartSpace* space);
int ChartTitle_MeasureRuns(ChartTitle* title, ChartDrawContext* context);
int Chart_DrawMarker(vkdrw::Engine* engine, const ChartMarker* marker, int index, int size, vkdrw::Pen* pen,
                     vkdrw::Brush* brush, double x, double y);
uint32_t Chart_ValFlagToAlpha(const pugi::xml_node& element);
// The symbol drawn for a marker symbol code (automatic resolved by index).
int Chart_ResolveMarkerSymbol(int symbol, int index);

void Chart_FitPlotToAxis(ChartAxis* axis, ChartDrawContext* context, const ChartRect* remaining, ChartRect* plot);
void Chart_FitPlotToAxisIfLaidOut(ChartAxis* axis, ChartDrawContext* context, const ChartRect* remaining,
                                  ChartRect* plot);
int ChartAxis_DrawTicksAndLabels(ChartAxis* axis, ChartDrawContext* context, vkdrw::Engine* engine,
                                 const ChartRect* plot, const ChartRect* chart);
int ChartAxis_DrawRadarTicksAndLabels(ChartAxis* axis, ChartDrawContext* context, vkdrw::Engine* engine,
                                      const ChartRect* plot);

// 3D pie pieces.
struct ChartPie3DLayout {
  ChartRect box;
  double tilt;
  double depthFactor;
};
struct ChartPie3DSlice;
void Chart3DPie_EllipseRects(const ChartPie3DLayout* layout, ChartRect* top, ChartRect* bottom);
int Chart3DPie_DrawSlice(vkdrw::Engine* engine, ChartPie3DSlice* slice, const ChartPie3DLayout* layout, int fresh,
                         double start, double sweep);
double Chart_PointAngle(const ChartRect* box, double x, double y);
void Chart3DPie_Free(vkdrw::Engine* engine, ChartPie3DSlice* slices, int count);
// Each of red, green and blue less 50/255 of itself, opaque.
uint32_t Chart3DPie_SideColour(uint32_t colour);

// Shared by the drawers: the engine's pen and brush for a line-and-fill
// (null for style 5 / fill kind 1), released by the holder.
struct ChartPenBrush {
  vkdrw::Engine* engine = nullptr;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  ChartPenBrush(vkdrw::Engine* e) : engine(e) {}
  ~ChartPenBrush() { Reset(); }
  ChartPenBrush(const ChartPenBrush&) = delete;
  ChartPenBrush& operator=(const ChartPenBrush&) = delete;
  void Reset();
  void SetPen(uint32_t colour, int32_t style, double width);
  void SetBrush(uint32_t colour, int32_t kind, const uint8_t* extra);
  void SetLineFill(const ChartLineFill& lineFill);
};
// Radar spokes and pie slices drawn one by one at most; past this each is
// below a pixel wide on any page, and denser ones are drawn in groups.
constexpr int kChartMaxDrawnSpokes = 2048;
// Every how many spokes one is drawn (1 up to the bound above).
int Chart_SpokeStride(int spokes);

// A count from a double that a chart part steered: 0 for NaN and values
// below 1, at most limit.
int Chart_CountOf(double value, int limit);
// Size of text in a font on the context's measuring engine (or fallback).
DrawTextSize Chart_MeasureText(const ChartDrawContext* context, vkdrw::Engine* fallback, const char* text,
                               int length, const DrawFontDesc* font);
// Text at a point in a font and colour: alignment 0 near, 1 centre, 2 far.
int Chart_DrawTextAt(vkdrw::Engine* engine, const char* text, int length, const DrawFontDesc* font, uint32_t colour,
                     double x, double y, int align, int lineAlign);
// A category's text as legends and labels show it: its levels' texts, or
// its number.
std::string Chart_CategoryText(const ChartSeries* series, size_t point);
// The data labels a series draws (its own, else its group's); null when
// none are to be drawn.
const ChartDataLabels* Chart_DrawnLabels(const ChartSpace* space, const ChartSeries* series);
// A point's label text: series name, category, value and percentage as the
// labels ask, joined by their separator.
std::string Chart_DataLabelText(const ChartDataLabels& labels, const ChartSeries& series, size_t point, double value,
                                double fraction);
// A pie slice's label about the slice (angles in degrees, clockwise from
// the right) at the labels' position.
int Chart_DrawPieLabel(vkdrw::Engine* engine, const ChartDrawContext* context, const ChartDataLabels& labels,
                       const std::string& text, const ChartRect& box, double start, double sweep);
// A label set beside a point: its text's centre at (x, y), moved by its
// half extent and the clearance on the sides given (-1, 0, 1 across and
// down).
struct ChartPlacedLabel {
  const ChartDataLabels* labels;
  std::string text;
  double x, y;
  int sideX, sideY;
  double clearance;
};
int Chart_DrawLabelBeside(vkdrw::Engine* engine, const ChartDrawContext* context, const ChartPlacedLabel& label);
// A bar's label at the labels' position; the bar grows from its base
// towards (growX, growY).
ChartPlacedLabel Chart_BarLabel(const ChartDrawContext* context, const ChartDataLabels& labels, std::string text,
                                const ChartRect& bar, int growX, int growY, bool stacked);
// A line point's label at the labels' position, clear of its marker.
ChartPlacedLabel Chart_PointLabel(const ChartDrawContext* context, const ChartDataLabels& labels, std::string text,
                                  double x, double y, double markerSize);
// Restores the plot clip's absence: reset, then the caller's clip when set.
void Chart_RestoreContextClip(vkdrw::Engine* engine, const ChartDrawContext* context);

#endif
