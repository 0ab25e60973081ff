// Chart parts from outside through the chart readers: every series of the
// first chart group (with and without a host callback), every axis, the
// legend and the title; every c:f text and the first line of the bytes go
// through the cell-reference parser. Everything read is released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "ChartReaders.h"

namespace {

const char* const kFuzzGroups[] = {"c:areaChart", "c:barChart", "c:lineChart", "c:radarChart", "c:scatterChart",
                                   "c:pieChart", "c:bar3DChart", "c:pie3DChart", "c:bubbleChart", "c:stockChart"};

// A host that fills whatever it is given, as a sheet would.
int FuzzServeCells(void*, const ChartCellRange* range, int values, int kind, int, std::vector<ChartPoint>* points,
                   ChartSeriesData* data) {
  // Returning 0 leaves points and data untouched; both other paths return 1.
  if (!range->valid) return 0;
  if (kind == 1) {
    // The vector keeps the size the caller gave it, and only one coordinate is written: three
    // points get 0, 1, 2 in y when values is non-zero, otherwise in x.
    for (size_t i = 0; i < points->size(); ++i) (values ? (*points)[i].y : (*points)[i].x) = double(i);
    return 1;
  }
  for (auto& level : data->levels)
    for (char*& entry : level) {
      // The old string is freed before its slot is overwritten, and the new one comes from the
      // same ChartMem allocator, so the series can release it like a string of its own.
      ChartMem_Free(entry);
      entry = ChartMem_StrDup("x");
    }
  return 1;
}

void ReadPlot(const pugi::xml_node& chart, ChartDrawContext* context) {
  const pugi::xml_node plot = chart.child("c:plotArea");
  std::vector<ChartAxis> axes;
  int dateAxis = 0;
  for (const char* kind : {"c:catAx", "c:dateAx", "c:serAx", "c:valAx"})
    for (pugi::xml_node ax = plot.child(kind); ax; ax = ax.next_sibling(kind)) {
      axes.emplace_back();
      axes.back().SetConstructionDefaults();
      // Only c:dateAx has 'd' at index 2. The axes are read before the series because every series
      // parse takes this flag.
      dateAxis |= kind[2] == 'd';
      Chart_ReadAxis(&axes.back(), context, ax, 10);
    }
  pugi::xml_node group;
  // Table order decides, not document order: a plot with c:lineChart ahead of c:barChart still
  // yields the bar chart.
  for (const char* name : kFuzzGroups)
    if ((group = plot.child(name))) break;
  std::vector<ChartSeries> series;
  size_t count = 0;
  // Counting first, up to 64, lets the vector reach its final size before parsing, so the pointer
  // to the previous series stays valid.
  for (pugi::xml_node s = group.child("c:ser"); s && count < 64; s = s.next_sibling("c:ser")) ++count;
  series.resize(count);
  size_t i = 0;
  for (pugi::xml_node s = group.child("c:ser"); s && i < count; s = s.next_sibling("c:ser"), ++i)
    Chart_ParseSeries(&series[i], s, 0, dateAxis, i ? &series[i - 1] : nullptr, context);
  // Released only after the whole loop, since each parse is handed the series before it.
  for (ChartSeries& s : series) s.Release();
  for (ChartAxis& a : axes) {
    ChartTitle_Delete(a.title);
    ChartMem_Free(a.formatCode);
  }
  if (const pugi::xml_node legendElement = chart.child("c:legend")) {
    ChartLegend* legend = ChartLegend_New();
    if (legend) Chart_ReadLegend(legend, legendElement, context);
    ChartLegend_Delete(legend);
  }
  if (const pugi::xml_node titleElement = chart.child("c:title")) {
    ChartTitle* title = ChartTitle_New();
    if (title) Chart_ReadTitle(title, titleElement, context, 0);
    ChartTitle_Delete(title);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ChartCellRange range;
  std::memset(&range, 0, sizeof range);
  // Without a newline, find gives npos and substr keeps all the bytes. This runs before the XML
  // load, so input that is not XML still reaches the parser.
  Chart_ParseCellRange(&range, bytes.substr(0, bytes.find('\n')).c_str());
  ChartCellRange_Release(&range);

  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return 0;
  for (pugi::xpath_node f : doc.select_nodes("//c:f")) {
    Chart_ParseCellRange(&range, f.node().child_value());
    ChartCellRange_Release(&range);
  }
  // A missing element gives a null pugixml node, whose children are null too, so ReadPlot's loops
  // simply do not run.
  const pugi::xml_node chart = doc.child("c:chartSpace").child("c:chart");
  // A theme inside the bytes (a:themeElements anywhere) serves the colours.
  const pugi::xml_node theme = doc.select_node("//a:themeElements").node();
  int host = 0;
  // The first pass is 96 dpi at scale 1 without a callback, the second 300 dpi at scale 2.5 with
  // FuzzServeCells.
  for (int pass = 0; pass < 2; ++pass) {
    ChartDrawContext context;
    std::memset(&context, 0, sizeof context);
    context.dpi = pass ? 300 : 96;
    context.scale = pass ? 2.5 : 1;
    context.theme = theme.internal_object();
    std::strcpy(context.minorFont, "Minor");
    if (pass) {
      context.userData = &host;
      context.dataCallback = FuzzServeCells;
    }
    ReadPlot(chart, &context);
  }
  return 0;
}
