// The chart drawing driver: background, title, legend, plot layout, axis
// preparation and lines, the series clipped to the plot, then ticks and
// labels on top.
#include <cmath>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "vkdrw.h"

namespace chart_draw_driver_detail {

// The holder releases pen and brush on return, after the rectangle has been drawn with them.
int DrawFramed(vkdrw::Engine* engine, const ChartLineFill& lineFill, const ChartRect& rect) {
  ChartPenBrush objects(engine);
  objects.SetLineFill(lineFill);
  return DrawObjs_Rectangle(engine, objects.pen, objects.brush, rect.x, rect.y, rect.width, rect.height);
}

bool AxisIdListed(const ChartSpace* space, uint32_t id) {
  for (int i = 0; i < space->axisIdCount; ++i)
    if (uint32_t(space->axisIds[i]) == id) return true;
  return false;
}

bool Finite(const ChartRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

}  // namespace chart_draw_driver_detail

// Runs in stages and returns the first status that is not 1. The title and the legend go first
// because each gets the remaining area to cut down, and the automatic plot is laid out in what
// they leave. Axis settings and layout results are written into the model on the way.
int Chart_DrawChart(ChartDrawContext* context, ChartSpace* space, vkdrw::Engine* engine, const ChartRect* target,
                    double titleTolerance, int strictTolerance) {
  namespace d = chart_draw_driver_detail;
  if (!engine) return -13;
  if (!context || !space || !target) return -13;
  const ChartRect chart = *target;
  int status = d::DrawFramed(engine, space->lineFill, chart);
  if (status != 1) return status;
  ChartRect remaining = chart;
  if (space->title) {
    status = ChartTitle_Draw(space->title, context, engine, &chart, &remaining, titleTolerance, strictTolerance);
    if (status != 1) return status;
  }
  if (space->legend) {
    status = ChartLegend_Draw(space->legend, engine, &chart, &remaining, space->series, space->seriesCount, context);
    if (status != 1) return status;
  }
  const bool radar = space->chartType == 4;
  const bool pie = space->chartType == 6;
  ChartRect plot{};
  if (space->plotLayout.automatic) {
    double m;
    // The margin follows the first axis' label font. Without axes it is 18 points, which is 24
    // pixels at 96 dpi and a scale of 1.
    if (space->axes && space->axisCount > 0)
      m = space->axes[0].textProps.runProps.font.height * space->axes[0].scale * (radar ? 3.0 : 2.2);
    else
      m = context->dpi * 18.0 / 72 * context->scale;
    plot = {remaining.x, remaining.y, remaining.width - 2 * m, remaining.height - 2 * m};
    if (radar || pie) {
      const double side = std::min(plot.width, plot.height);
      // Radar and pie charts take the largest square and centre it. With 400 by 300 remaining and
      // a margin of 24 the side is min(352, 252) = 252, set 74 from the left and 24 from the top.
      plot = {remaining.x + (remaining.width - side) / 2, remaining.y + (remaining.height - side) / 2, side, side};
    } else {
      plot.x = remaining.x + m;
      // Of the two margins taken off the height, half of one stays above the plot and one and a
      // half below it.
      plot.y = remaining.y + m / 2;
    }
  } else {
    const ChartLayout& layout = space->plotLayout;
    plot.x = chart.x + layout.x * chart.width;
    plot.y = chart.y + layout.y * chart.height;
    // In mode 1 the number is a size, otherwise it is the position of the far edge. For a chart at
    // 0 with a width of 400, x = 0.1 and w = 0.8 give a width of 320 in mode 1, but 320 - 40 = 280
    // in the other.
    plot.width = layout.wMode == 1 ? layout.w * chart.width : chart.x + layout.w * chart.width - plot.x;
    plot.height = layout.hMode == 1 ? layout.h * chart.height : chart.y + layout.h * chart.height - plot.y;
    if (radar) plot.width = plot.height = std::min(plot.width, plot.height);
  }
  // A layout of NaN or beyond any page leaves nothing to draw into.
  if (!d::Finite(plot) || plot.x <= 0 || plot.y <= 0 || plot.width <= 0 || plot.height <= 0) return 1;

  for (int i = 0; space->axes && i < space->axisCount; ++i) {
    ChartAxis& axis = space->axes[i];
    // Cleared before each layout because the fitting loop below takes only axes that have it set.
    // A mark left from an earlier drawing would let an axis through.
    axis.laidOut = 0;
    // An axis the chart group does not list by id takes no part in any of the loops below.
    if (space->axisIdCount < 1 || !d::AxisIdListed(space, axis.axisId)) axis.skip = 1;
    if (axis.skip) continue;
    // When no crossing axis is found, the pointer already in the model is kept.
    if (ChartAxis* cross = Chart_FindCrossAxis(space, axis)) axis.crossAxis = cross;
    axis.radarMode = radar;
    axis.plotAutoLayout = !radar && space->plotLayout.automatic;
    axis.percentScale = space->grouping == 2;
    const bool horizontal = axis.horizontal != 0;
    status = axis.Layout(context, &plot, &chart, space->series, space->seriesCount, horizontal ? space->xMin : space->yMin,
                         horizontal ? space->xMax : space->yMax);
    if (status != 1) return status;
  }
  // A loop of its own, since fitting works on the one plot rectangle all axes share. Each axis
  // fits the plot as the axes before it left it, so their order matters.
  for (int i = 0; space->axes && i < space->axisCount; ++i) {
    ChartAxis& axis = space->axes[i];
    if (!axis.skip && axis.laidOut && axis.plotAutoLayout) Chart_FitPlotToAxis(&axis, context, &remaining, &plot);
  }
  // Fill kind 1 together with line style 5 means neither fill nor line, so there is nothing to
  // draw.
  if (!(space->plotLineFill.fill.kind == 1 && space->plotLineFill.lineStyle == 5)) {
    status = d::DrawFramed(engine, space->plotLineFill, plot);
    if (status != 1) return status;
  }
  for (int i = 0; space->axes && i < space->axisCount; ++i) {
    ChartAxis& axis = space->axes[i];
    if (axis.skip) continue;
    status = axis.DrawLines(engine, &plot, 0);
    if (status != 1) return status;
  }
  const vkdrw::RectD clip{plot.x, plot.y, plot.width, plot.height};
  engine->SetClipRect(&clip, 0);
  const int type = space->chartType;
  // Checked before the series are looked at, so these types need axes and group options even when
  // they have no series. A pie needs only the group options.
  const bool needsAxes = (type >= 2 && type <= 5) || type == 7;
  if (needsAxes && (!space->axes || !space->groupOptions)) return -13;
  if (type == 6 && !space->groupOptions) return -13;
  if (space->series && space->seriesCount >= 1) {
    switch (type) {
      case 1: status = Chart_DrawAreaSeries(space, engine, &plot, context); break;
      case 2:
      case 7: status = Chart_DrawBarSeries(space, engine, &plot, context); break;
      case 3: status = Chart_DrawLineSeries(space, engine, &plot, context); break;
      case 4: status = Chart_DrawRadarSeries(space, engine, &plot, context); break;
      case 5: status = Chart_DrawScatterSeries(space, engine, &plot, context); break;
      case 6: status = Chart_DrawPieSeries(space, engine, &plot, context); break;
      // A chart type not known here draws no series but is no error: background, title, legend and
      // axes still appear.
      default: status = 1; break;
    }
    if (status != 1) return status;
  }
  // Ticks and labels reach outside the plot, so the plot's clip has to go before they are drawn.
  Chart_RestoreContextClip(engine, context);
  for (int i = 0; space->axes && i < space->axisCount; ++i) {
    ChartAxis& axis = space->axes[i];
    if (axis.skip) continue;
    status = ChartAxis_DrawTicksAndLabels(&axis, context, engine, &plot, &chart);
    if (status != 1) return status;
  }
  return 1;
}
