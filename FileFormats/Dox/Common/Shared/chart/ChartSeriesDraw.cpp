// Series painters by chart type: areas, bars and columns, lines, radar,
// scatter and the flat pie, mapped through the scales the axis layout left.
#include <cmath>
#include <vector>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkmatrix.h"

namespace chart_series_draw_detail {

// Paints the series of one chart group into the plot rectangle. The painters with axes take their
// scales from the laid-out axes, mostly through FindScales, and turn values into positions with
// Fraction, MapX and MapY. Automatic colours come from a palette darkened for the number of items,
// and a series or point may override them. The bar and line painters collect labels while drawing
// and pass them to DrawPlacedLabels at the end, while the pie draws its labels in a second pass of
// its own. They return 1 on success or when there is nothing to draw.
struct AxisScale {
  double min = 0, max = 0;
  bool reversed = false;
  // A distance in plot units, not in axis units: MapX adds it after scaling.
  double offset = 0;
  const ChartAxis* axis = nullptr;
};

// The last laid-out axis of each direction gives that direction's scale.
void FindScales(const ChartSpace* space, AxisScale* xs, AxisScale* ys) {
  *xs = AxisScale();
  *ys = AxisScale();
  // Holds only when no vertical axis is found; an axis sets its own direction below.
  ys->reversed = true;
  for (int i = 0; space->axes && i < space->axisCount; ++i) {
    const ChartAxis& axis = space->axes[i];
    if (axis.skip) continue;
    AxisScale& s = axis.horizontal ? *xs : *ys;
    s.axis = &axis;
    s.min = axis.scaleMin;
    s.max = axis.scaleMax;
    s.reversed = axis.orientation == 1;
    s.offset = 0;
    if (axis.categoryOffset > 0) {
      // With an offset, n categories take n slots instead of n - 1 gaps. A scale from 1 to 4
      // becomes 1 to 5, so category 1 maps to 0 and category 4 to 0.75 of the width, and the
      // offset then moves each into its slot. On a reversed axis that move goes the other way.
      s.max += 1;
      s.offset = s.reversed ? -axis.categoryOffset : axis.categoryOffset;
    }
  }
}

// Position of v on the scale: 0 at min, 1 at max, beyond that outside. An empty span gives v -
// min, so there is no division by zero and min itself still maps to 0.
double Fraction(const AxisScale& s, double v) {
  const double span = s.max - s.min;
  return span != 0 ? (v - s.min) / span : v - s.min;
}

// Reversed runs from right to left. withOffset is turned off by the scatter painter, whose points
// belong at their exact x.
double MapX(const AxisScale& s, const ChartRect& plot, double v, bool withOffset = true) {
  const double t = Fraction(s, v);
  return (s.reversed ? plot.x + plot.width * (1 - t) : plot.x + plot.width * t) + (withOffset ? s.offset : 0);
}

// y grows downwards, so min lies at the bottom of the plot unless the scale is reversed. The
// offset plays no part here.
double MapY(const AxisScale& s, const ChartRect& plot, double v) {
  const double t = Fraction(s, v);
  return s.reversed ? plot.y + plot.height * t : plot.y + plot.height * (1 - t);
}

// Palette darkened for the chart's series; colour of a series by c:idx.
struct SeriesColours {
  uint32_t palette[6] = {};
  int count = 0;
  // Without a context the palette stays zero apart from what the darkening does to it.
  SeriesColours(const ChartDrawContext* context, int items) : count(items) {
    if (context) Chart_SetDefaultPalette(palette, &context->themeKind, &context->themeKind2);
    Chart_DarkenPaletteForCount(palette, items);
  }
  // The remainder keeps the index within a non-negative int, whatever c:idx the file holds.
  uint32_t Of(uint32_t index) const { return Chart_AutoColour(palette, count, int(index % 0x7FFFFFFFu)); }
};

// Pen of a series line: the default 4-pixel line when automatic.
void SeriesPen(ChartPenBrush* objects, const ChartLineFill& line, uint32_t colour) {
  if (line.lineAuto) objects->SetPen(colour, 0, 4);
  else objects->SetPen(line.lineColour, line.lineStyle, line.lineWidth);
}

// Fill and outline fall back to the series colour independently, so a marker may have its own fill
// with an automatic outline.
void MarkerObjects(ChartPenBrush* objects, const ChartMarker& marker, uint32_t colour) {
  const ChartLineFill& lf = marker.lineFill;
  if (lf.fillAuto) objects->SetBrush(colour, 0, nullptr);
  else objects->SetBrush(lf.fill.colour, lf.fill.kind, lf.fill.extra);
  if (lf.lineAuto) objects->SetPen(colour, 0, 1);
  else objects->SetPen(lf.lineColour, lf.lineStyle, lf.lineWidth);
}

// 3 piles up the values themselves, 2 their shares of the point's total.
bool Stacked(int grouping) { return grouping == 2 || grouping == 3; }

// Plotted values of area and line series: plain, stacked, or stacked shares.
class StackedValues {
 public:
  // Call SetSpace first: for plain grouping this returns before storing the space, and Value would
  // then give 0. For stacked groups it sums the absolute values at each point over all series,
  // with room for the longest series.
  int Prepare(const ChartSpace* space) {
    grouping_ = space->grouping;
    if (!Stacked(grouping_)) return 1;
    size_t longest = 0;
    for (int i = 0; i < space->seriesCount; ++i) longest = std::max(longest, space->series[i].data.points.size());
    try {
      totals_.assign(longest, 0);
    } catch (...) {
      return -1;
    }
    for (int i = 0; i < space->seriesCount; ++i) {
      const auto& points = space->series[i].data.points;
      for (size_t p = 0; p < points.size(); ++p) totals_[p] += std::fabs(points[p].y);
    }
    space_ = space;
    return 1;
  }

  // The height at which the series is plotted: its own value, or the sum of all series up to and
  // including it. Values 2, 6 and 2 under grouping 2 have the total 10, so series 1 is plotted at
  // 8 / 10 = 0.8. Shorter series add nothing past their end, and a total of 0 is not divided by.
  double Value(int seriesIndex, size_t point) const {
    const double own = space_ ? space_->series[seriesIndex].data.points[point].y : 0;
    if (!Stacked(grouping_)) return own;
    double sum = 0;
    for (int i = 0; i <= seriesIndex; ++i) {
      const auto& points = space_->series[i].data.points;
      if (point < points.size()) sum += points[point].y;
    }
    if (grouping_ == 2 && totals_[point] != 0) sum /= totals_[point];
    return sum;
  }

  void SetSpace(const ChartSpace* space) { space_ = space; }

 private:
  int grouping_ = 0;
  const ChartSpace* space_ = nullptr;
  std::vector<double> totals_;
};

// Series in painting order: stacked groups from the last series down.
int OrderedSeries(const ChartSpace* space, int k) {
  // Sums grow with the series index, so for values of one sign the last series reaches furthest.
  // Painting it first lets the smaller ones stay visible on top.
  return Stacked(space->grouping) ? space->seriesCount - 1 - k : k;
}

// A polyline of two or more vertices through a path (one stroke, joined).
int DrawPolyline(vkdrw::Engine* engine, vkdrw::Pen* pen, const std::vector<vkdrw::PointD>& vertices) {
  // A lone vertex has no line and a null pen means none is wanted; both count as success, so the
  // caller can go on to the markers.
  if (vertices.size() < 2 || !pen) return 1;
  vkdrw::GraphicsPath* path = nullptr;
  int status = engine->CreatePath(&path);
  if (status != 1 || !path) return status == 1 ? -1 : status;
  path->Slot13(vertices.data(), int(vertices.size()));
  status = engine->DrawPath(pen, nullptr, path);
  engine->DisposeObject(path);
  return status;
}

// The edges count as inside. A coordinate that is not a number fails the comparisons and is
// outside.
bool InsidePlot(const ChartRect& plot, double x, double y) {
  return x >= plot.x && x <= plot.x + plot.width && y >= plot.y && y <= plot.y + plot.height;
}

// Puts the clip back on the plot after Chart_RestoreContextClip widened it for markers on the
// edge.
void SetPlotClip(vkdrw::Engine* engine, const ChartRect& plot) {
  const vkdrw::RectD clip{plot.x, plot.y, plot.width, plot.height};
  engine->SetClipRect(&clip, 0);
}

// Labels go over every series and may stand beyond the plot.
int DrawPlacedLabels(vkdrw::Engine* engine, const ChartDrawContext* context,
                     const std::vector<ChartPlacedLabel>& placed) {
  if (placed.empty()) return 1;
  Chart_RestoreContextClip(engine, context);
  for (const ChartPlacedLabel& label : placed) {
    const int status = Chart_DrawLabelBeside(engine, context, label);
    // A label that comes back with -1500 does not stop the ones after it; any other failure does.
    if (status != 1 && status != -1500) return status;
  }
  return 1;
}

// A slice drawn, for its label.
struct LabelledSlice {
  int point;
  double start, sweep;
};

}  // namespace chart_series_draw_detail

// Draws each series as one closed shape: from the baseline up to the points, along them, down at
// the last x and back. The baseline lies at value 0, in stacked groups too, so the painting order
// is what leaves a band of each series showing.
int Chart_DrawAreaSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context) {
  namespace d = chart_series_draw_detail;
  if (!engine || !space || !plot) return -13;
  if (!space->series || space->seriesCount < 1) return 1;
  if (!space->axes) return -13;
  d::AxisScale xs, ys;
  d::FindScales(space, &xs, &ys);
  d::StackedValues values;
  values.SetSpace(space);
  if (values.Prepare(space) != 1) return -1;
  const d::SeriesColours colours(context, space->seriesCount);
  std::vector<vkdrw::PointD> vertices;
  // Where the scale's first position falls, the offset included, so the shape's side is upright
  // when the first point lies at the scale's start.
  const double baseX = (xs.reversed ? plot->x + plot->width : plot->x) + xs.offset;
  const double baseY = d::MapY(ys, *plot, 0);
  for (int k = 0; k < space->seriesCount; ++k) {
    const int index = d::OrderedSeries(space, k);
    ChartSeries& s = space->series[index];
    const auto& points = s.data.points;
    if (points.empty()) continue;
    try {
      vertices.clear();
      // One vertex before the points and two after them. With the room reserved here, the
      // push_back calls below need no memory, which matters as they stand outside the try block.
      vertices.reserve(points.size() + 3);
    } catch (...) {
      return -1;
    }
    vertices.push_back({baseX, baseY});
    double lastX = baseX;
    for (size_t p = 0; p < points.size(); ++p) {
      // A point without an x has no place and is left out; a missing point that has one drops to
      // value 0.
      if (std::isnan(points[p].x)) continue;
      const double v = points[p].missing ? 0 : values.Value(index, p);
      lastX = d::MapX(xs, *plot, points[p].x);
      vertices.push_back({lastX, d::MapY(ys, *plot, v)});
    }
    vertices.push_back({lastX, baseY});
    vertices.push_back({baseX, baseY});
    ChartPenBrush objects(engine);
    const uint32_t colour = colours.Of(s.idx);
    if (s.lineFill.fillAuto) objects.SetBrush(colour, 0, nullptr);
    else objects.SetBrush(s.lineFill.fill.colour, s.lineFill.fill.kind, s.lineFill.fill.extra);
    // An automatic line means no outline for areas, unlike for line series.
    if (!s.lineFill.lineAuto) objects.SetPen(s.lineFill.lineColour, s.lineFill.lineStyle, s.lineFill.lineWidth);
    vkdrw::GraphicsPath* path = nullptr;
    int status = engine->CreatePath(&path);
    if (status != 1 || !path) return status == 1 ? -1 : status;
    path->Slot14(vertices.data(), int(vertices.size()));
    status = engine->DrawPath(objects.pen, objects.brush, path);
    engine->DisposeObject(path);
    if (status != 1) return status;
  }
  return 1;
}

// Draws columns, or bars when options.horizontal is set. Both share one computation in which cat
// is the axis along which the groups stand and val the one they grow along; only the final
// rectangle differs. Each bar is placed by its category's position, the series' offset in the
// group and, when stacked, the length already piled up.
int Chart_DrawBarSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context) {
  namespace d = chart_series_draw_detail;
  if (!engine || !space || !plot || !space->groupOptions) return -13;
  const ChartGroupOptions& options = *space->groupOptions;
  const bool bars = options.horizontal != 0;
  d::AxisScale xs, ys;
  d::FindScales(space, &xs, &ys);
  d::AxisScale cat = bars ? ys : xs;
  const d::AxisScale val = bars ? xs : ys;
  const ChartAxis* catAxis = cat.axis;
  const double catOffset = catAxis ? catAxis->categoryOffset : 0;
  const double spacing = catAxis ? catAxis->majorSpacing : 0;
  double o = 0;
  // Without a category offset the category's position is the middle of its group, so the group
  // starts half a spacing before it. The sign depends on the direction in which the offsets are
  // applied below.
  if (catOffset <= 0) {
    o = spacing / 2;
    if ((!bars && !cat.reversed) || (bars && cat.reversed)) o = -o;
  }
  // The category fraction below works from the unshifted scale.
  cat.min = catAxis ? catAxis->scaleMin : 0;
  cat.max = catAxis ? catAxis->scaleMax + (catOffset > 0 ? 1 : 0) : 0;
  double catSpan = cat.max - cat.min;
  if (catSpan == 0) catSpan = 1;
  double valSpan = val.max - val.min;
  if (valSpan == 0) valSpan = 1;
  const ChartRect& P = *plot;
  double baseline;
  // Position of value 0 on the value axis. With a scale from -20 to 80 and a plot 200 high it is
  // 160 below the top, leaving 40 for negative columns.
  if (!bars) baseline = val.reversed ? P.y + P.height * (-val.min / valSpan) : P.y + P.height * (val.max / valSpan);
  else baseline = val.reversed ? P.x + P.width * (val.max / valSpan) : P.x + P.width * (-val.min / valSpan);
  // The schema's ranges: beyond them the thickness divides by zero or less.
  const int n = space->seriesCount;
  const double gap = std::min(std::max(options.gapWidth, 0), 500) / 100.0;
  const double overlap = std::min(std::max(options.overlap, -100), 100);
  // Space between neighbouring bars in bar widths: an overlap of 100 gives -1, which puts the bars
  // on top of each other, and -100 leaves one bar width free.
  const double v = n < 2 ? 0 : -overlap / 100.0;
  const double divisor = (n - 1) * v + n + gap;
  // Bar thickness such that the bars, the spaces between them and the gap fill one category. Three
  // series with gap 1.5 and no overlap give 90 / 4.5 = 20 for a spacing of 90; at overlap 100 the
  // divisor is 2.5 and a bar is 36 thick.
  const double b = divisor > 0 ? spacing / divisor : 0;
  // Stacked bars pile up; percent-stacked ones pile up their shares of the
  // category's total (drawn unstacked they would overshoot a 0-100 % axis).
  std::vector<double> acc, totals;
  if (space->grouping == 3 || space->grouping == 2) {
    size_t longest = 0;
    for (int i = 0; i < n; ++i) longest = std::max(longest, space->series[i].data.points.size());
    try {
      acc.assign(longest, 0);
      if (space->grouping == 2) totals.assign(longest, 0);
    } catch (...) {
      return -1;
    }
    for (int i = 0; i < n && !totals.empty(); ++i) {
      const auto& points = space->series[i].data.points;
      for (size_t p = 0; p < points.size(); ++p) totals[p] += std::fabs(points[p].y);
    }
  }
  const d::SeriesColours colours(context, n);
  std::vector<ChartPlacedLabel> placed;
  double e = 0;
  for (int si = 0; si < n; ++si) {
    ChartSeries& s = space->series[si];
    if (s.data.points.empty()) continue;
    // Half the gap goes before the first bar, and e is where the previous bar ended. In the
    // example of 20 thick bars the offsets are 15, 35 and 55, and the last bar ends at 75, 15
    // short of the spacing.
    const double offset = si == 0 ? gap * b / 2 + e : v * b + e;
    e = offset + b;
    const uint32_t colour = colours.Of(s.idx);
    const ChartDataLabels* labels = Chart_DrawnLabels(space, &s);
    for (size_t p = 0; p < s.data.points.size(); ++p) {
      const ChartPoint& point = s.data.points[p];
      if (point.missing && std::isnan(point.x)) continue;
      const double t = (point.x - cat.min) / catSpan;
      // The share of the category's total for percent stacking, else the plain value. A total of 0
      // gives a bar of no length.
      const double y = totals.empty() ? point.y : totals[p] != 0 ? point.y / totals[p] : 0;
      const double L = std::fabs(y) / valSpan * (bars ? P.width : P.height);
      const double shift = acc.empty() ? 0 : acc[p];
      ChartRect bar{};
      // Stacks grow away from the baseline, on the value's side.
      const bool forward = val.reversed ? y < 0 : y >= 0;
      if (!bars) {
        const bool up = val.reversed ? y < 0 : y > 0;
        // The rectangle's origin is its top left corner, so a column going up starts L above the
        // baseline. The shift then moves it past the pile: with the baseline at 200, lengths 30
        // and 50 give tops at 170 and 120.
        bar.y = up ? baseline - L : baseline;
        bar.y += forward ? -shift : shift;
        bar.x = cat.reversed ? P.x + P.width * (1 - t) + o - offset - b : P.x + P.width * t + o + offset;
        bar.width = b;
        bar.height = L;
      } else {
        const bool left = val.reversed ? y > 0 : y < 0;
        bar.x = left ? baseline - L : baseline;
        bar.x += forward ? shift : -shift;
        bar.y = cat.reversed ? P.y + P.height * t + o + offset : P.y + P.height * (1 - t) + o - offset - b;
        bar.width = L;
        bar.height = b;
      }
      // Added only after the bar is placed, so that the next series starts where this one ends.
      if (!acc.empty()) acc[p] += L;
      if (labels && !point.missing) {
        // Direction of growth on the drawing surface, where up is -1; the label is placed by it.
        const int growX = bars ? (forward ? 1 : -1) : 0, growY = bars ? 0 : (forward ? -1 : 1);
        try {
          placed.push_back(Chart_BarLabel(context, *labels, Chart_DataLabelText(*labels, s, p, point.y, totals.empty() ? 0 : y), bar,
                                          growX, growY, !acc.empty()));
        } catch (...) {
          return -1;
        }
      }
      const ChartLineFill* lineFill = &s.lineFill;
      // A point's own formatting replaces that of the series separately for fill and line: a part
      // left automatic in the point is taken from the series.
      const ChartLineFill* override = point.dataPoint && point.dataPoint->hasLineFill ? &point.dataPoint->lineFill : nullptr;
      ChartPenBrush objects(engine);
      const ChartLineFill& fillFrom = override && !override->fillAuto ? *override : *lineFill;
      if (fillFrom.fillAuto) objects.SetBrush(colour, 0, nullptr);
      else objects.SetBrush(fillFrom.fill.colour, fillFrom.fill.kind, fillFrom.fill.extra);
      const ChartLineFill& lineFrom = override && !override->lineAuto ? *override : *lineFill;
      if (!lineFrom.lineAuto) objects.SetPen(lineFrom.lineColour, lineFrom.lineStyle, lineFrom.lineWidth);
      // No fill and no line: skipped here, though its length and its label have been counted.
      if (!objects.pen && !objects.brush) continue;
      const vkdrw::RectD rect{bar.x, bar.y, bar.width, bar.height};
      const int status = engine->DrawRectangleRect(objects.pen, objects.brush, &rect);
      if (status != 1 && status != -1500) return status;
    }
  }
  return d::DrawPlacedLabels(engine, context, placed);
}

// Draws each series as runs of connected points. The buffer gathers a run, and flush strokes it,
// puts its markers on top and empties it. Labels are kept until every series is painted, so that
// no later line crosses them.
int Chart_DrawLineSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context) {
  namespace d = chart_series_draw_detail;
  if (!engine || !space || !plot || !space->groupOptions) return -13;
  d::AxisScale xs, ys;
  d::FindScales(space, &xs, &ys);
  d::StackedValues values;
  values.SetSpace(space);
  if (values.Prepare(space) != 1) return -1;
  const d::SeriesColours colours(context, space->seriesCount);
  std::vector<vkdrw::PointD> buffer;
  std::vector<ChartPlacedLabel> placed;
  for (int k = 0; k < space->seriesCount; ++k) {
    const int index = d::OrderedSeries(space, k);
    ChartSeries& s = space->series[index];
    const auto& points = s.data.points;
    const uint32_t colour = colours.Of(s.idx);
    const bool markers = space->groupOptions->marker && s.marker.symbol != 0;
    const ChartDataLabels* labels = Chart_DrawnLabels(space, &s);
    ChartPenBrush line(engine), marker(engine);
    d::SeriesPen(&line, s.lineFill, colour);
    if (markers) d::MarkerObjects(&marker, s.marker, colour);
    try {
      buffer.clear();
      buffer.reserve(points.size());
    } catch (...) {
      return -1;
    }
    auto flush = [&]() {
      int status = d::DrawPolyline(engine, line.pen, buffer);
      if (status != 1) return status;
      if (markers) {
        bool unclipped = false;
        const double size = s.marker.size;
        for (const vkdrw::PointD& vertex : buffer) {
          // The line may leave the plot and be clipped, but a marker is drawn only when its centre
          // is inside.
          if (!d::InsidePlot(*plot, vertex.x, vertex.y)) continue;
          const bool nearEdge = vertex.x - plot->x <= size || plot->x + plot->width - vertex.x <= size ||
                                vertex.y - plot->y <= size || plot->y + plot->height - vertex.y <= size;
          // A marker near the edge would be cut by the plot's clip, so the clip is widened at the
          // first one and set back once after the run, also when a marker fails.
          if (nearEdge && !unclipped) {
            Chart_RestoreContextClip(engine, context);
            unclipped = true;
          }
          status = Chart_DrawMarker(engine, &s.marker, int(s.idx % 0x7FFFFFFFu), -1, marker.pen, marker.brush,
                                    vertex.x, vertex.y);
          if (status != 1) break;
        }
        if (unclipped) d::SetPlotClip(engine, *plot);
      }
      buffer.clear();
      return status;
    };
    // One step past the end, which flushes the last run. With points 1, 2, missing, 4 the first
    // flush draws a line of two vertices; the second has a single vertex and so only its marker.
    for (size_t p = 0; p <= points.size(); ++p) {
      if (p < points.size() && !points[p].missing) {
        buffer.push_back({d::MapX(xs, *plot, points[p].x), d::MapY(ys, *plot, values.Value(index, p))});
        if (labels) {
          try {
            placed.push_back(Chart_PointLabel(context, *labels, Chart_DataLabelText(*labels, s, p, points[p].y, 0),
                                              buffer.back().x, buffer.back().y, markers ? s.marker.size : 0));
          } catch (...) {
            return -1;
          }
        }
        continue;
      }
      // A missing point without an x does not break the line; one with an x does.
      if (p < points.size() && std::isnan(points[p].x)) continue;
      const int status = flush();
      if (status != 1) return status;
    }
  }
  return d::DrawPlacedLabels(engine, context, placed);
}

// Plots each series around the centre of the plot, one point to a spoke, with the value as the
// distance from the centre. Long series are drawn as joined polylines with thinned markers, short
// ones segment by segment.
int Chart_DrawRadarSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context) {
  namespace d = chart_series_draw_detail;
  if (!engine || !space || !plot || !space->groupOptions) return -13;
  const int style = space->groupOptions->radarStyle;
  if (style < 0 || style > 2) return 1;
  // Spokes from the first axis and the scale from the second.
  if (!space->axes || space->axisCount < 2) return 1;
  const bool markers = style == 1;
  const int spokes = space->axes[0].labelCount;
  // Degrees between spokes, 72 for five labels; without labels one full turn avoids a division by
  // zero.
  const double step = spokes < 1 ? 360 : 360.0 / spokes;
  const ChartAxis& valueAxis = space->axes[1];
  d::AxisScale scale;
  scale.min = valueAxis.scaleMin;
  scale.max = valueAxis.scaleMax;
  scale.reversed = valueAxis.orientation == 1;
  const double cx = plot->x + plot->width / 2, cy = plot->y + plot->height / 2, R = plot->height / 2;
  const d::SeriesColours colours(context, space->seriesCount);
  struct RadarVertex {
    vkdrw::PointD at;
    bool missing;
  };
  std::vector<RadarVertex> vertices;
  VK_MATRIX turn{};
  V_Matrix_Identity(&turn);
  V_Matrix_RotateAt(&turn, step, cx, cy);
  for (int si = 0; si < space->seriesCount; ++si) {
    ChartSeries& s = space->series[si];
    const auto& points = s.data.points;
    if (points.empty()) continue;
    try {
      vertices.assign(points.size(), RadarVertex{{0, 0}, true});
    } catch (...) {
      return -1;
    }
    VK_MATRIX M{};
    V_Matrix_Identity(&M);
    for (size_t p = 0; p < points.size(); ++p) {
      if (!points[p].missing) {
        // 0 is the centre and 1 the rim, or the other way round on a reversed scale. For a scale
        // from 0 to 10 and R = 100, the value 5 lies 50 above the centre before it is turned.
        double t = d::Fraction(scale, points[p].y);
        if (scale.reversed) t = 1 - t;
        vkdrw::PointD at{cx, cy - R * t};
        // M holds p turns by one step at this point, so the vertex straight above the centre is
        // carried to the spoke of point p.
        V_Matrix_TransformPoint(&M, &at);
        vertices[p] = {at, false};
      }
      // A missing point still takes its spoke, so later values stay on theirs.
      V_Matrix_Multiply(&M, &turn);
    }
    const uint32_t colour = colours.Of(s.idx);
    ChartPenBrush line(engine), marker(engine);
    if (s.lineFill.lineAuto) line.SetPen(colour, 0, 4);
    else if (s.lineFill.lineStyle != 5) line.SetPen(s.lineFill.lineColour, s.lineFill.lineStyle, s.lineFill.lineWidth);
    if (markers) d::MarkerObjects(&marker, s.marker, colour);
    // The web is closed back to the first point only when the series has exactly one point for
    // each spoke.
    const bool closed = int(points.size()) == spokes;
    if (int(vertices.size()) > kChartMaxDrawnSpokes) {
      // Dense webs: each connected run as one polyline, markers by stride.
      std::vector<vkdrw::PointD> run;
      auto flushRun = [&]() {
        const int status = d::DrawPolyline(engine, line.pen, run);
        run.clear();
        return status;
      };
      const int stride = Chart_SpokeStride(int(vertices.size()));
      for (size_t j = 0; j <= vertices.size(); ++j) {
        int status = 1;
        if (j == vertices.size() || vertices[j].missing) {
          // The closing segment joins the last run, so it is part of the same stroke. An empty run
          // means the last point was missing, and there is nothing to close from.
          if (j == vertices.size() && closed && !vertices[0].missing && !run.empty()) run.push_back(vertices[0].at);
          status = flushRun();
        } else {
          run.push_back(vertices[j].at);
          // With a stride of 3, for example, points 0, 3 and 6 get markers, while the line still
          // goes through every point.
          if (markers && j % size_t(stride) == 0)
            status = Chart_DrawMarker(engine, &s.marker, int(s.idx % 0x7FFFFFFFu), -1, marker.pen, marker.brush,
                                      vertices[j].at.x, vertices[j].at.y);
        }
        if (status != 1) return status;
      }
      continue;
    }
    for (size_t j = 0; j < vertices.size(); ++j) {
      if (vertices[j].missing) continue;
      int status = 1;
      if (line.pen) {
        if (j + 1 < vertices.size()) {
          if (!vertices[j + 1].missing)
            status = DrawObjs_Line(engine, line.pen, vertices[j].at.x, vertices[j].at.y, vertices[j + 1].at.x,
                                   vertices[j + 1].at.y);
        } else if (closed && !vertices[0].missing) {
          status = DrawObjs_Line(engine, line.pen, vertices[j].at.x, vertices[j].at.y, vertices[0].at.x, vertices[0].at.y);
        }
      }
      if (status == 1 && markers)
        status = Chart_DrawMarker(engine, &s.marker, int(s.idx % 0x7FFFFFFFu), -1, marker.pen, marker.brush,
                                  vertices[j].at.x, vertices[j].at.y);
      if (status != 1) return status;
    }
  }
  return 1;
}

// Draws each point's segment to its successor and then the marker over it. The style alone selects
// lines, markers or both; a style with neither draws nothing. A missing point has no marker and
// leaves a gap on both sides.
int Chart_DrawScatterSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot,
                            ChartDrawContext* context) {
  namespace d = chart_series_draw_detail;
  if (!engine || !space || !plot || !space->groupOptions) return -13;
  const int style = space->groupOptions->scatterStyle;
  const bool lines = style == 1 || style == 2 || style == 4 || style == 5;
  const bool markers = style == 2 || style == 3 || style == 5;
  if (!lines && !markers) return 1;
  d::AxisScale xs, ys;
  d::FindScales(space, &xs, &ys);
  const d::SeriesColours colours(context, space->seriesCount);
  auto within = [](const d::AxisScale& s, double v) {
    // Compares against the smaller and larger bound, so a scale with min above max works too.
    const double lo = std::min(s.min, s.max), hi = std::max(s.min, s.max);
    return v >= lo && v <= hi;
  };
  auto onBound = [](const d::AxisScale& s, double v) { return v == s.min || v == s.max; };
  for (int si = 0; si < space->seriesCount; ++si) {
    ChartSeries& s = space->series[si];
    const auto& points = s.data.points;
    const uint32_t colour = colours.Of(s.idx);
    ChartPenBrush line(engine), marker(engine);
    if (lines) {
      if (s.lineFill.lineAuto) line.SetPen(colour, 0, 4);
      else if (s.lineFill.lineStyle != 5) line.SetPen(s.lineFill.lineColour, s.lineFill.lineStyle, s.lineFill.lineWidth);
    }
    if (markers) d::MarkerObjects(&marker, s.marker, colour);
    for (size_t p = 0; p < points.size(); ++p) {
      const ChartPoint& point = points[p];
      if (point.missing) continue;
      const double x = d::MapX(xs, *plot, point.x, false), y = d::MapY(ys, *plot, point.y);
      int status = 1;
      if (line.pen && p + 1 < points.size() && !points[p + 1].missing)
        status = DrawObjs_Line(engine, line.pen, x, y, d::MapX(xs, *plot, points[p + 1].x, false),
                               d::MapY(ys, *plot, points[p + 1].y));
      if (status != 1 && status != -1500) return status;
      if (markers && within(xs, point.x) && within(ys, point.y)) {
        // A marker centred on the plot's edge lies half outside it, so the plot's clip is lifted
        // for this marker and then set again.
        const bool edge = onBound(xs, point.x) || onBound(ys, point.y);
        if (edge) Chart_RestoreContextClip(engine, context);
        status = Chart_DrawMarker(engine, &s.marker, int(s.idx % 0x7FFFFFFFu), -1, marker.pen, marker.brush, x, y);
        if (edge) d::SetPlotClip(engine, *plot);
        if (status != 1 && status != -1500) return status;
      }
    }
  }
  return 1;
}

// Draws a single series, the one with idx 0 or else the last, as a flat pie. Absolute values
// count, so 1, -1 and 2 have the total 4 and take 90, 90 and 180 degrees. Slices come first and
// labels in a second pass, so no later slice covers a label.
int Chart_DrawPieSeries(ChartSpace* space, vkdrw::Engine* engine, const ChartRect* plot, ChartDrawContext* context) {
  namespace d = chart_series_draw_detail;
  if (!engine || !space || !plot || !space->groupOptions) return -13;
  ChartSeries* drawn = &space->series[space->seriesCount - 1];
  for (int i = 0; i < space->seriesCount; ++i)
    if (space->series[i].idx == 0) {
      drawn = &space->series[i];
      break;
    }
  const auto& points = drawn->data.points;
  auto isNumber = [](const ChartPoint& p) { return !(p.missing && !std::isnan(p.x)) && std::isfinite(p.y); };
  double total = 0;
  for (const ChartPoint& p : points)
    if (isNumber(p)) total += std::fabs(p.y);
  // Written as a negation so that a total that is not a number is turned away together with 0; an
  // infinite total would leave no usable shares.
  if (points.empty() || !(total > 0) || !std::isfinite(total)) return 1;
  ChartRect box = *plot;
  if (box.width != box.height) {
    // The largest square centred in the plot keeps the pie round: in 400 by 300 it is 300 wide and
    // starts 50 from the left.
    const double side = std::min(box.width, box.height);
    box = {plot->x + (plot->width - side) / 2, plot->y + (plot->height - side) / 2, side, side};
  }
  // Angles count from the right, so the quarter turn taken off makes a first slice angle of 0
  // start at the top.
  double start = double(space->groupOptions->firstSliceAngle % 360u) - 90;
  uint32_t palette[6] = {};
  if (context) Chart_SetDefaultPalette(palette, &context->themeKind, &context->themeKind2);
  const int N = int(points.size());
  Chart_DarkenPaletteForCount(palette, N);
  int taken = 0;
  // Past the bound, runs of neighbouring slices are drawn as one in the
  // colour of the run's first.
  const int group = Chart_SpokeStride(N);
  // Slices drawn in runs are too narrow for labels.
  const ChartDataLabels* labels = group == 1 ? Chart_DrawnLabels(space, drawn) : nullptr;
  std::vector<d::LabelledSlice> slices;
  for (int k = 0; k < N; ++k) {
    const ChartPoint& point = points[size_t(k)];
    if (!isNumber(point)) continue;
    double sweep = std::fabs(point.y) / total * 360;
    if (group > 1) {
      // Only the first index of a run draws; its sweep is the sum over the run, so the remaining
      // slices keep their angles.
      if (k % group) continue;
      sweep = 0;
      for (int j = k; j < N && j < k + group; ++j)
        if (isNumber(points[size_t(j)])) sweep += std::fabs(points[size_t(j)].y) / total * 360;
    }
    const ChartDataPoint* override = nullptr;
    // taken walks the overrides in step with the points and moves on only when used, so they have
    // to be in ascending order of idx.
    if (drawn->dataPoints && taken < drawn->dataPointCount && drawn->dataPoints[taken].idx == uint32_t(k) &&
        drawn->dataPoints[taken].hasLineFill)
      override = &drawn->dataPoints[taken++];
    const uint32_t colour = Chart_AutoColour(palette, N, k);
    ChartPenBrush objects(engine);
    if (override) {
      const ChartLineFill& lf = override->lineFill;
      if (!lf.fillAuto) objects.SetBrush(lf.fill.colour, lf.fill.kind, lf.fill.extra);
      else objects.SetBrush(colour, 0, nullptr);
      // An overridden outline of automatic width is 2 wide. Slices without an override have no
      // outline.
      if (!lf.lineAuto) objects.SetPen(lf.lineColour, lf.lineStyle, lf.widthAuto ? 2 : lf.lineWidth);
    } else {
      objects.SetBrush(colour, 0, nullptr);
    }
    const int status = engine->DrawPie(objects.pen, objects.brush, box.x, box.y, box.width, box.height, start, sweep);
    if (status != 1 && status != -1500) return status;
    if (labels) slices.push_back({k, start, sweep});
    start += sweep;
  }
  if (!labels || slices.empty()) return 1;
  // Labels outside the slices stand beyond the plot.
  Chart_RestoreContextClip(engine, context);
  for (const d::LabelledSlice& slice : slices) {
    const ChartPoint& point = points[size_t(slice.point)];
    // The last argument is the slice's share of the total, between 0 and 1, from which a label can
    // show a percentage.
    const std::string text =
        Chart_DataLabelText(*labels, *drawn, size_t(slice.point), point.y, std::fabs(point.y) / total);
    const int status = Chart_DrawPieLabel(engine, context, *labels, text, box, slice.start, slice.sweep);
    if (status != 1 && status != -1500) return status;
  }
  return 1;
}
