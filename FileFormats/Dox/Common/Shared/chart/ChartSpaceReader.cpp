// The chart space of a chart part read into the model: theme kind, chart
// background, title, legend, the chart-type group with its axes and series,
// the default title text, the value ranges and the group options.
#include <cmath>
#include <cstring>

#include <pugixml.hpp>

#include "ChartDraw.h"
#include "ChartReaders.h"

namespace chart_space_reader_detail {

// Fills a ChartSpace from the c:chartSpace element in an order that matters, since later steps
// read what earlier ones stored: axes use the chart's text size, series use the date-axis flag,
// and the default title, value ranges and group options use the series. Steps report an int: 1
// goes on, and the first other value ends the read and is returned, with the parts built so far
// still attached to the space. In this table a group's index plus one is its chartType, so
// reordering it changes the codes tested further down.
const char* const kGroupNames[16] = {"c:areaChart",     "c:barChart",    "c:lineChart",   "c:radarChart",
                                     "c:scatterChart",  "c:pieChart",    "c:bar3DChart",  "c:line3DChart",
                                     "c:ofPieChart",    "c:pie3DChart",  "c:area3DChart", "c:bubbleChart",
                                     "c:doughnutChart", "c:stockChart",  "c:surface3DChart", "c:surfaceChart"};

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Axes a plot area may bring; more are a hostile file.
constexpr int kMaxAxes = 64;
constexpr int kMaxSeries = 4096;

// Stops at the limit, so a huge file costs no more than limit steps here and the result can size
// an allocation directly. The loops that fill the arrays stop at the same count.
int CountChildren(const pugi::xml_node& parent, const char* name, int limit) {
  int count = 0;
  for (pugi::xml_node n = parent.child(name); n && count < limit; n = n.next_sibling(name)) ++count;
  return count;
}

// Both kinds are cleared first, so a reused context keeps nothing from another chart. Missing
// elements need no checks: pugixml gives null nodes with an empty value, which fails the
// comparison and leaves 0.
void ReadThemeKind(ChartDrawContext* context) {
  const pugi::xml_node theme(context->theme);
  const pugi::xml_node scheme = theme.child("a:clrScheme");
  context->themeKind2 = 0;
  context->themeKind = 0;
  if (!scheme) return;
  if (!std::strcmp(scheme.child("a:dk2").child("a:srgbClr").attribute("val").value(), "44546A")) context->themeKind = 1;
}

// The fallback covers only a missing element or attribute. Text that is no number gives 0 from
// as_int, so a gapWidth of "abc" becomes 0 and not 150.
int ValInt(const pugi::xml_node& element, int fallback) {
  const pugi::xml_attribute val = element.attribute("val");
  return val ? val.as_int() : fallback;
}

int ReadVaryAndLabels(ChartGroupOptions* options, const pugi::xml_node& group, ChartDrawContext* context) {
  options->varyColors = 1;
  if (const pugi::xml_node vary = group.child("c:varyColors")) {
    const pugi::xml_attribute val = vary.attribute("val");
    options->varyColors = val ? val.as_bool() : 1;
  }
  if (const pugi::xml_node labels = group.child("c:dLbls")) {
    options->hasDataLabels = 1;
    return Chart_ReadDataLabels(labels, &options->dataLabels, context);
  }
  return 1;
}

// Needs the series already read, because a lone series lends its name: one series called Sales
// titles the chart Sales, while two series, or a name that was itself defaulted, give Chart Title.
// A chart without a title element, or with title text of its own, is left alone.
int SetDefaultTitle(ChartSpace* space) {
  ChartTitle* title = space->title;
  if (!title || title->hasText) return 1;
  const char* text = "Chart Title";
  if (space->seriesCount == 1 && space->series[0].name && !space->series[0].nameDefaulted) text = space->series[0].name;
  // Both allocations come before the old paragraphs are released, so running out of memory here
  // leaves the title as the reader built it.
  ChartParagraph* paragraph = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph)));
  if (!paragraph) return -1;
  paragraph->runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun)));
  if (!paragraph->runs) {
    ChartMem_Free(paragraph);
    return -1;
  }
  paragraph->runCount = 1;
  // Any paragraphs the reader left without text give way to the default.
  ChartTitle_Release(title);
  title->paragraphs = paragraph;
  title->paragraphCount = 1;
  ChartTextRun& run = paragraph->runs[0];
  run.runProps = title->textProps.runProps;
  if (!text[0]) return 1;
  run.text = ChartMem_StrDup(text);
  if (!run.text) return -1;
  run.length = int32_t(std::strlen(text));
  title->hasText = 1;
  title->text = ChartMem_StrDup(text);
  title->textLength = title->text ? run.length : -1;
  return 1;
}

// Unites the series' ranges into the chart's; stacked groupings then replace the y range by one
// over the totals at each position. It relies on grouping being set, and without series it leaves
// the ranges as they were.
void ReadRanges(ChartSpace* space) {
  if (space->seriesCount < 1) return;
  const ChartSeriesData& first = space->series[0].data;
  space->xMin = first.xMin;
  space->xMax = first.xMax;
  space->yMin = first.yMin;
  space->yMax = first.yMax;
  for (int i = 1; i < space->seriesCount; ++i) {
    const ChartSeriesData& data = space->series[i].data;
    space->xMin = std::min(space->xMin, data.xMin);
    space->xMax = std::max(space->xMax, data.xMax);
    if (space->grouping <= 1) {
      space->yMin = std::min(space->yMin, data.yMin);
      space->yMax = std::max(space->yMax, data.yMax);
    }
  }
  if (space->grouping == 2 || space->grouping == 3) {
    size_t n = 0;
    for (int i = 0; i < space->seriesCount; ++i) n = std::max(n, space->series[i].data.points.size());
    // Starting from 0 keeps the baseline within the range. Points {2, 3} and {4, 1} total 6 and 4,
    // which gives 0 to 6 rather than 4 to 6.
    space->yMin = 0;
    space->yMax = 0;
    for (size_t p = 0; p < n; ++p) {
      double sum = 0;
      for (int i = 0; i < space->seriesCount; ++i)
        if (p < space->series[i].data.points.size()) sum += space->series[i].data.points[p].y;
      space->yMin = std::min(space->yMin, sum);
      space->yMax = std::max(space->yMax, sum);
    }
  }
}

// Types 1 and 8 upward have no options here and leave groupOptions untouched, which is why the
// caller tests the pointer before it reads the horizontal flag.
int ReadGroupOptions(ChartSpace* space, const pugi::xml_node& group, ChartDrawContext* context) {
  const int code = space->chartType;
  if (code == 1 || code >= 8) return 1;
  ChartGroupOptions* options = static_cast<ChartGroupOptions*>(ChartMem_Alloc(sizeof(ChartGroupOptions)));
  if (!options) return -1;
  space->groupOptions = options;
  if (code == 3) {
    if (const pugi::xml_node marker = group.child("c:marker")) options->marker = marker.attribute("val").as_bool();
    if (const pugi::xml_node smooth = group.child("c:smooth")) options->smooth = smooth.attribute("val").as_bool();
    return ReadVaryAndLabels(options, group, context);
  }
  if (code == 4) {
    const pugi::xml_attribute val = group.child("c:radarStyle").attribute("val");
    if (!val) options->radarStyle = 2;
    else if (!std::strcmp(val.value(), "marker")) options->radarStyle = 1;
    else if (!std::strcmp(val.value(), "standard")) options->radarStyle = 2;
    else options->radarStyle = 0;
    return ReadVaryAndLabels(options, group, context);
  }
  if (code == 5) {
    static const char* const kStyles[6] = {"none", "line", "lineMarker", "marker", "smooth", "smoothMarker"};
    const char* style = group.child("c:scatterStyle").attribute("val").value();
    for (int i = 0; i < 6; ++i)
      if (!std::strcmp(style, kStyles[i])) options->scatterStyle = i;
    return ReadVaryAndLabels(options, group, context);
  }
  if (code == 6) {
    options->firstSliceAngle = group.child("c:firstSliceAng").attribute("val").as_uint();
    if (space->seriesCount > 0) options->explosion = space->series[0].explosion;
    return ReadVaryAndLabels(options, group, context);
  }
  options->is3D = code == 7;
  options->horizontal = !std::strcmp(group.child("c:barDir").attribute("val").value(), "bar");
  options->gapWidth = ValInt(group.child("c:gapWidth"), 150);
  options->overlap = ValInt(group.child("c:overlap"), 0);
  // Horizontal bars run their values along x, so the ranges from ReadRanges trade places: x 1 to 4
  // with y 0 to 10 becomes x 0 to 10 with y 1 to 4. ReadRanges must therefore run first, or it
  // would overwrite the swap.
  if (options->horizontal) {
    std::swap(space->xMin, space->yMin);
    std::swap(space->xMax, space->yMax);
  }
  return ReadVaryAndLabels(options, group, context);
}

// Axes that leave out c:axPos stand where the chart kind puts them, as other
// readers draw them: across an axis the file places; else categories below
// (left of horizontal bars) and values across them; of two value axes
// (scatter, bubble) the first lies below.
void PlaceUnplacedAxes(ChartSpace* space, bool horizontalBars) {
  // Category axes first, so unplaced values go across them.
  for (const bool values : {false, true})
    for (int i = 0; i < space->axisCount; ++i) {
      ChartAxis& axis = space->axes[i];
      // Position 0 marks an axis still to be placed and kind 3 a value axis; each pass takes only
      // its own sort.
      if (axis.position != 0 || (axis.kind == 3) != values) continue;
      // In a column chart with nothing placed, the category axis goes below first (1), then the
      // value axis finds it placed and goes across, to the left (2). In a scatter chart the first
      // value axis finds its partner unplaced and goes below, and the second then goes left.
      const ChartAxis* cross = Chart_FindCrossAxis(space, axis);
      const bool horizontal = cross && cross->position != 0 ? !cross->horizontal
                              : !values                     ? !horizontalBars
                              : cross                       ? true
                                                            : horizontalBars;
      axis.position = horizontal ? 1 : 2;
      axis.horizontal = horizontal ? 1 : 0;
    }
}

}  // namespace chart_space_reader_detail

// Returns a pointer into space->axes, or null if no other axis has the wanted id. An axis is not
// its own partner even when both its ids are equal, and among duplicate ids the first wins.
ChartAxis* Chart_FindCrossAxis(ChartSpace* space, const ChartAxis& axis) {
  for (int i = 0; space->axes && i < space->axisCount; ++i)
    if (&space->axes[i] != &axis && space->axes[i].axisId == axis.crossAxisId) return &space->axes[i];
  return nullptr;
}

// Returns 1 on success, -13 for a missing argument, -9 when c:chart, c:plotArea or a known
// chart-type group is absent, -1 when memory runs out, and otherwise the status of the reader that
// stopped.
int Chart_ReadChartSpace(const pugi::xml_node& chartSpace, ChartSpace* space, ChartDrawContext* context) {
  namespace d = chart_space_reader_detail;
  if (!chartSpace || !space || !context) return -13;
  d::ReadThemeKind(context);
  const pugi::xml_node pivotName = chartSpace.child("c:pivotSource").child("c:name");
  space->pivotChart = pivotName && pivotName.child_value()[0] ? 1 : 0;
  if (const pugi::xml_node spPr = chartSpace.child("c:spPr")) {
    const int status = Chart_ReadSpPrLine(spPr, &space->lineFill, context);
    if (status != 1) return status;
    if (space->lineFill.fillAuto) space->lineFill.fill = ChartFill{0, d::kOpaqueWhite, {}};
    if (space->lineFill.lineAuto) {
      space->lineFill.lineStyle = 0;
      space->lineFill.lineWidth = 1;
      space->lineFill.lineColour = d::kOpaqueBlack;
    }
  } else {
    space->lineFill.lineStyle = 0;
    space->lineFill.lineWidth = 1;
    space->lineFill.lineColour = d::kOpaqueBlack;
    space->lineFill.fill = ChartFill{0, d::kOpaqueWhite, {}};
  }
  if (const pugi::xml_node txPr = chartSpace.child("c:txPr")) {
    const int status = Chart_ReadTextProps(txPr, &space->textProps, context);
    if (status != 1) return status;
  }
  const pugi::xml_node chart = chartSpace.child("c:chart");
  if (!chart) return -9;
  if (const pugi::xml_node titleElement = chart.child("c:title")) {
    ChartTitle* title = ChartTitle_New();
    if (!title) return -1;
    // Line style 5 with fill kind 1 is the pair for which ChartTitle_Draw draws no frame, so the
    // title starts out frameless before the file's own settings are read.
    title->lineFill.lineStyle = 5;
    title->lineFill.fill.kind = 1;
    space->title = title;
    const int status = Chart_ReadTitle(title, titleElement, context, 0);
    if (status != 1) return status;
  }
  if (const pugi::xml_node legendElement = chart.child("c:legend")) {
    ChartLegend* legend = ChartLegend_New();
    if (!legend) return -1;
    legend->position = 3;
    space->legend = legend;
    const int status = Chart_ReadLegend(legend, legendElement, context);
    if (status != 1) return status;
  }
  const pugi::xml_node plot = chart.child("c:plotArea");
  if (!plot) return -9;
  pugi::xml_node group;
  // Table order decides, not file order: a plot holding c:lineChart and then c:barChart is read as
  // type 2, bars, and the series of its line group are not read.
  for (int i = 0; i < 16 && !group; ++i)
    if ((group = plot.child(d::kGroupNames[i]))) space->chartType = i + 1;
  if (!group) return -9;
  const int idCount = d::CountChildren(group, "c:axId", d::kMaxAxes);
  if (idCount > 0) {
    space->axisIds = static_cast<int32_t*>(ChartMem_Alloc(sizeof(int32_t) * size_t(idCount)));
    if (!space->axisIds) return -1;
    int i = 0;
    for (pugi::xml_node id = group.child("c:axId"); id && i < idCount; id = id.next_sibling("c:axId"))
      space->axisIds[i++] = int32_t(id.attribute("val").as_uint());
    space->axisIdCount = idCount;
  }
  if (const pugi::xml_node layout = plot.child("c:layout")) {
    Chart_ReadManualLayout(layout, &space->plotLayout);
    if (!layout.child("c:manualLayout")) space->plotLayout.automatic = 1;
  } else {
    space->plotLayout.automatic = 1;
  }
  space->plotLineFill.lineStyle = 5;
  space->plotLineFill.fill.kind = 1;
  if (const pugi::xml_node spPr = plot.child("c:spPr")) {
    const int status = Chart_ReadSpPrLine(spPr, &space->plotLineFill, context);
    if (status != 1) return status;
  }
  // Axes are stored grouped in this order, not in file order, so value axes come last. The third
  // letter, kind[2], is c, d, s or v and tells the kinds apart in the loop below.
  static const char* const kAxisKinds[4] = {"c:catAx", "c:dateAx", "c:serAx", "c:valAx"};
  int axisCount = 0;
  for (const char* kind : kAxisKinds) axisCount += d::CountChildren(plot, kind, d::kMaxAxes);
  // Each kind is capped by itself, so the sum needs its own cap: 40 category and 40 value axes
  // make 80, and only the first 24 value axes are kept.
  axisCount = std::min(axisCount, d::kMaxAxes);
  if (axisCount > 0) {
    space->axes = ChartAxes_New(axisCount);
    if (!space->axes) return -1;
    for (int i = 0; i < axisCount; ++i) space->axes[i].SetConstructionDefaults();
    space->axisCount = axisCount;
    const double sizePt = space->textProps.runProps.sizePt > 0 ? space->textProps.runProps.sizePt : 10;
    int at = 0;
    for (const char* kind : kAxisKinds)
      for (pugi::xml_node ax = plot.child(kind); ax && at < axisCount; ax = ax.next_sibling(kind)) {
        if (kind[2] == 'd') space->hasDateAxis = 1;
        const int status = Chart_ReadAxis(&space->axes[at], context, ax, sizePt);
        if (kind[2] == 's') space->axes[at].skip = 1;
        // Bars stand between the value axis's crossings unless it says
        // otherwise: midCat would put the outer bars' centres on the edges.
        const bool bars = space->chartType == 2 || space->chartType == 7;
        if (kind[2] == 'v' && bars && !ax.child("c:crossBetween")) space->axes[at].crossBetween = 0;
        ++at;
        if (status != 1) return status;
      }
  }
  const int seriesCount = d::CountChildren(group, "c:ser", d::kMaxSeries);
  if (seriesCount > 0) {
    space->series = ChartSeriesArray_New(seriesCount);
    if (!space->series) return -1;
    space->seriesCount = seriesCount;
    int i = 0;
    for (pugi::xml_node ser = group.child("c:ser"); ser && i < seriesCount; ser = ser.next_sibling("c:ser"), ++i) {
      space->series[i].chartType = space->chartType;
      const int status = Chart_ParseSeries(&space->series[i], ser, space->pivotChart, space->hasDateAxis,
                                           i ? &space->series[i - 1] : nullptr, context);
      if (status != 1) return status;
    }
  }
  const int status = d::SetDefaultTitle(space);
  if (status != 1) return status;
  const char* grouping = group.child("c:grouping").attribute("val").value();
  // A missing c:grouping reads as an empty string and ends as 0, like any word not listed.
  // ReadRanges branches on this code, so it must be set before that call.
  space->grouping = !std::strcmp(grouping, "clustered") ? 1
                    : !std::strcmp(grouping, "percentStacked") ? 2
                    : !std::strcmp(grouping, "stacked") ? 3
                                                        : 0;
  d::ReadRanges(space);
  const int options = d::ReadGroupOptions(space, group, context);
  if (options != 1) return options;
  d::PlaceUnplacedAxes(space, space->groupOptions && space->groupOptions->horizontal);
  return 1;
}
