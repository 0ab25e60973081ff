// Axis lines and gridlines under the series, the radar web, and the fitting
// of the plot rectangle so that axis titles and labels find room beside it.
#include <cmath>
#include <cstring>
#include <vector>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "NumFmt.h"
#include "vkdrw.h"
#include "vkmatrix.h"

namespace chart_axis_lines_detail {

// Gridlines and rings a drawing makes at most per axis.
constexpr int kMaxLines = int(kChartMaxAxisIntervals) + 2;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// TitleHeight reads the first paragraph without any checks, so it may be called only after this
// has returned true.
bool TitleHasRuns(const ChartAxis* axis) {
  return axis->title && axis->title->hasText && axis->title->paragraphCount > 0 && axis->title->paragraphs &&
         axis->title->paragraphs[0].runCount > 0 && axis->title->paragraphs[0].runs;
}

// Adds up the heights of all runs in the first paragraph, as if each stood on its own line.
double TitleHeight(const ChartAxis* axis, ChartDrawContext* context) {
  double height = 0;
  const ChartParagraph& paragraph = axis->title->paragraphs[0];
  for (int r = 0; r < paragraph.runCount; ++r) {
    const ChartTextRun& run = paragraph.runs[r];
    height += Chart_MeasureText(context, nullptr, run.text ? run.text : "", run.text ? run.length : 0,
                                &run.runProps.font)
                  .height;
  }
  return height;
}

// Returns 1 whatever happens, so success shows only in the pen, which starts as null. The caller
// releases it with DisposePen.
int LinePen(vkdrw::Engine* engine, const ChartLineFill& line, vkdrw::Pen** pen) {
  *pen = nullptr;
  DrawObjs_MakePen(engine, line.lineColour, line.lineStyle, pen, nullptr, line.lineWidth);
  return 1;
}

void DisposePen(vkdrw::Engine* engine, vkdrw::Pen** pen) {
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(pen));
  *pen = nullptr;
}

}  // namespace chart_axis_lines_detail

// Works in two stages: the title takes a band off a copy of the remaining box, then the gaps
// between plot and box are compared with the room the labels need. Only the plot is changed, so a
// title on an axis without labels has no effect on it.
void Chart_FitPlotToAxis(ChartAxis* axis, ChartDrawContext* context, const ChartRect* remaining, ChartRect* plot) {
  namespace d = chart_axis_lines_detail;
  if (!axis || !remaining || !plot) return;
  ChartRect box = *remaining;
  const double E = axis->labelExtent;
  const double G = 12.3 * (context ? context->scale : 1.0);
  if (d::TitleHasRuns(axis)) {
    // Position codes are 1 bottom, 2 left, 3 right, 4 top. The far edges are saved first because
    // moving x or y must leave the opposite edge in place: a band of 30 on the left turns 0 to 400
    // into 30 to 400, width 370.
    const double H = d::TitleHeight(axis, context);
    const double right = box.x + box.width, bottom = box.y + box.height;
    const ChartLayout& layout = axis->title->layout;
    if (layout.automatic) {
      if (axis->position == 2) {
        box.x += G + H;
        box.width = right - box.x;
      } else if (axis->position == 3) {
        box.width = right - (G + H) - box.x;
      } else if (axis->position == 1) {
        box.height = bottom - (G + H) - box.y;
      } else if (axis->position == 4) {
        box.y += G + H;
        box.height = bottom - box.y;
      }
    } else {
      // A title placed by hand stores its position as fractions of the box, so the band ends at
      // the title's own place and no padding is added.
      const double tx = layout.x * box.width + box.x, ty = layout.y * box.height + box.y;
      if (axis->position == 2) {
        box.x = H + tx;
        box.width = right - box.x;
      } else if (axis->position == 3) {
        box.width = tx - box.x;
      } else if (axis->position == 1) {
        box.height = ty - box.y;
      } else if (axis->position == 4) {
        box.y = H + ty;
        box.height = bottom - box.y;
      }
    }
  }
  if (axis->tickLabelPos == 0 || axis->kind == 2) return;
  const double leftGap = plot->x - box.x;
  const double rightGap = box.x + box.width - (plot->x + plot->width);
  const double topGap = plot->y - box.y;
  const double bottomGap = box.y + box.height - (plot->y + plot->height);
  const bool top = axis->labelSide == 4;
  if (axis->kind == 0 || axis->kind == 1) {
    if (axis->labelRotation == 1) {
      // The first slanted label reaches left of the plot by 0.707 of its length, and only three
      // quarters of the gap may be used. With a gap of 20 and E = 60, t is 15 - 42.42 = -27.42, so
      // the left edge moves right by 27.42 and the right edge stays.
      const double t = 0.75 * leftGap - 0.707 * E;
      if (t < 0) {
        plot->x -= t;
        plot->width += t;
      }
      // The shortage is scaled by 1.25: a gap of 40 and E = 50 give 30 against 50, so the plot
      // loses 25 in height. For labels on top y moves by the same amount, which holds the bottom
      // edge still.
      const double v = 0.75 * (top ? topGap : bottomGap);
      if (v < E) {
        plot->height -= 1.25 * (E - v);
        if (top) plot->y += 1.25 * (E - v);
      }
    } else if (axis->labelRotation == 0) {
      // Flat labels are centred on their positions, so half a label can stick out at each end of
      // the axis; the left and right ends are handled one after the other.
      if (0.75 * leftGap < E / 2) {
        const double s = 1.5 * (E / 2 - 0.75 * leftGap);
        plot->x += s;
        plot->width -= s;
      }
      const double v = 0.75 * (box.x + box.width - (plot->x + plot->width)) - E / 2;
      if (v < 0) plot->width += 1.5 * v;
    } else if (axis->labelRotation == 2) {
      const double u = 0.75 * (top ? topGap : bottomGap);
      if (u < E) {
        plot->height -= 1.25 * (E - u);
        if (top) plot->y += 1.25 * (E - u);
      }
    }
    if (!axis->horizontal) {
      const bool left = axis->labelSide == 2;
      // Measured afresh instead of taken from leftGap and rightGap, because the steps above may
      // have moved the plot's edges.
      const double u = 0.75 * (left ? plot->x - box.x : box.x + box.width - (plot->x + plot->width));
      if (u < E) {
        plot->width -= 1.25 * (E - u);
        if (left) plot->x += 1.25 * (E - u);
      }
    }
    return;
  }
  // Value axes: room for the longer of the two end labels.
  const double factor = axis->percentScale || axis->formatClass == kNumFmtPercent ? 100 : 1;
  const char* code = axis->formatCode ? axis->formatCode : "General";
  char high[32], low[32];
  // The end values are formatted as they will be labelled, so a percent axis ending at 1 is
  // measured as 100.
  NumFmt_FormatNumber(code, high, sizeof high, axis->scaleMax * factor);
  NumFmt_FormatNumber(code, low, sizeof low, axis->scaleMin * factor);
  // The choice goes by number of characters, not by drawn width.
  const char* longer = std::strlen(high) > std::strlen(low) ? high : low;
  const DrawTextSize size = Chart_MeasureText(context, nullptr, longer, -1, &axis->textProps.runProps.font);
  if (axis->horizontal) {
    const double room = 0.75 * (top ? topGap : bottomGap) - size.height;
    if (room < 0) {
      plot->height -= 2.5 * -room;
      if (top) plot->y += 2.5 * -room;
    }
  } else {
    const bool left = axis->labelSide == 2;
    // A label of width 30 beside a gap of 20 gives 15 - 30 = -15, and the plot becomes 37.5
    // narrower. On the left side x moves along, so the right edge stays.
    const double room = 0.75 * (left ? leftGap : rightGap) - size.width;
    if (room < 0) {
      plot->width -= 2.5 * -room;
      if (left) plot->x += 2.5 * -room;
    }
  }
}

// Refits only when Layout has finished and has found the labels running out of the chart.
void Chart_FitPlotToAxisIfLaidOut(ChartAxis* axis, ChartDrawContext* context, const ChartRect* remaining,
                                  ChartRect* plot) {
  if (axis && axis->laidOut && axis->plotAutoLayout) Chart_FitPlotToAxis(axis, context, remaining, plot);
}

// Computes line counts and spacing from the scale, draws the gridlines and then the axis line over
// them. The counts, spacings and axisLine stay in the axis. An axis that was not laid out draws
// nothing and still returns 1.
int ChartAxis::DrawLines(vkdrw::Engine* engine, const ChartRect* plot, long) {
  namespace d = chart_axis_lines_detail;
  if (!engine || !plot) return -13;
  if (!laidOut) return 1;
  // On a radar chart the web is drawn once, by the axis that is not horizontal.
  if (radarMode) return horizontal ? 1 : DrawRadarWeb(engine, plot);
  const double span = scaleMax - scaleMin;
  const double length = horizontal ? plot->width : plot->height;
  const bool between = crossAxis && crossAxis->crossBetween == 0;
  // Counts both ends: a span of 120 with unit 20 makes 7 lines, and on a length of 300 they lie 50
  // apart. A crossing axis with crossBetween 0 adds one more.
  majorCount = (majorUnit != 0 ? span / majorUnit : span) + 1 + (between ? 1 : 0);
  // The negated test catches NaN as well, which becomes 0 lines; larger counts are cut to the
  // limit before the spacing is derived from them.
  if (!(majorCount <= d::kMaxLines)) majorCount = std::isnan(majorCount) ? 0 : d::kMaxLines;
  majorSpacing = majorCount - 1 != 0 ? length / (majorCount - 1) : length;
  // Counts inner lines only, hence the - 1: a span of 120 with unit 4 gives 29 lines and 30 gaps.
  minorCount = d::RoundHalfAway(minorUnit != 0 ? span / minorUnit : span) - 1;
  if (!(minorCount <= d::kMaxLines)) minorCount = std::isnan(minorCount) ? 0 : d::kMaxLines;
  minorSpacing = minorCount + 1 != 0 ? length / (minorCount + 1) : length;
  if (between) categoryOffset = majorSpacing / 2;
  vkdrw::Pen* pen = nullptr;
  int status = 1;
  if (hasMajorGridlines) {
    d::LinePen(engine, majorGridlines, &pen);
    const int lines = Chart_CountOf(majorCount, d::kMaxLines);
    for (int i = 0; i < lines && status == 1; ++i) {
      const double e = i * majorSpacing;
      if (!horizontal) {
        // Orientation 1 reverses the axis, so lines are counted from the top instead of the
        // bottom. It matters when the unit does not divide the span and the last gap is shorter.
        const double y = orientation == 1 ? plot->y + e : plot->y + plot->height - e;
        status = DrawObjs_Line(engine, pen, plot->x, y, plot->x + plot->width, y);
      } else {
        const double x = orientation == 1 ? plot->x + plot->width - e : plot->x + e;
        status = DrawObjs_Line(engine, pen, x, plot->y, x, plot->y + plot->height);
      }
    }
    d::DisposePen(engine, &pen);
    if (status != 1) return status;
  }
  if (hasMinorGridlines) {
    d::LinePen(engine, hasMajorGridlines ? majorGridlines : minorGridlines, &pen);
    const int lines = Chart_CountOf(minorCount, d::kMaxLines);
    for (int i = 1; i <= lines && status == 1; ++i) {
      if (!horizontal) {
        const double y = plot->y + i * minorSpacing;
        status = DrawObjs_Line(engine, pen, plot->x, y, plot->x + plot->width, y);
      } else {
        const double x = plot->x + i * minorSpacing;
        status = DrawObjs_Line(engine, pen, x, plot->y, x, plot->y + plot->height);
      }
    }
    d::DisposePen(engine, &pen);
    if (status != 1) return status;
  }
  // Where the axis line lies: at the crossing value, else at its edge.
  const ChartAxis* c = crossAxis;
  bool haveValue = false;
  double v = 0;
  if (c) {
    // A set crossing value is used when it lies on the crossing axis's scale. Otherwise a value
    // axis that goes below zero is crossed at that value or, if none is set, at 0.
    if (crossesAtSet && c->scaleMin <= crossesAt && crossesAt <= c->scaleMax) {
      v = crossesAt;
      haveValue = true;
    } else if (c->scaleMin < 0 && c->kind == 3) {
      v = crossesAtSet ? crossesAt : 0;
      haveValue = true;
    }
  }
  if (haveValue) {
    const double cspan = c->scaleMax - c->scaleMin;
    // Share of the scale below the crossing: for -50 to 100 and value 0 it is 50 / 150, a third,
    // so a horizontal axis line lies a third of the height above the bottom. A scale without
    // length skips the division.
    double f = cspan != 0 ? (v - c->scaleMin) / cspan : v - c->scaleMin;
    if (c->orientation == 1) f = 1 - f;
    if (horizontal) {
      const double y = plot->y + std::max(1 - f, 0.0) * plot->height;
      axisLine[0] = plot->x;
      axisLine[1] = y;
      axisLine[2] = plot->x + plot->width;
      axisLine[3] = y;
    } else {
      const double x = plot->x + f * plot->width;
      axisLine[0] = x;
      axisLine[1] = plot->y + plot->height;
      axisLine[2] = x;
      axisLine[3] = plot->y;
    }
  } else {
    const double left = plot->x, right = plot->x + plot->width, topY = plot->y, bottom = plot->y + plot->height;
    // Without a crossing value the line follows the plot edge named by position; other codes leave
    // axisLine as it was.
    switch (position) {
      case 1: axisLine[0] = left, axisLine[1] = bottom, axisLine[2] = right, axisLine[3] = bottom; break;
      case 2: axisLine[0] = left, axisLine[1] = bottom, axisLine[2] = left, axisLine[3] = topY; break;
      case 3: axisLine[0] = right, axisLine[1] = bottom, axisLine[2] = right, axisLine[3] = topY; break;
      case 4: axisLine[0] = left, axisLine[1] = topY, axisLine[2] = right, axisLine[3] = topY; break;
      default: break;
    }
  }
  d::LinePen(engine, line, &pen);
  status = DrawObjs_Line(engine, pen, axisLine[0], axisLine[1], axisLine[2], axisLine[3]);
  d::DisposePen(engine, &pen);
  return status;
}

// Draws rings as polygons with one corner per category, then the spokes. The radius is half the
// plot height, and the scale runs along the upright line from centre to top.
int ChartAxis::DrawRadarWeb(vkdrw::Engine* engine, const ChartRect* plot) {
  namespace d = chart_axis_lines_detail;
  if (!engine || !plot) return -13;
  if (!crossAxis) return -13;
  // Corners come from the crossing axis's labels, so that axis must be laid out first. Five labels
  // give 72 degrees per corner; no labels give a single corner and 360 degrees.
  const int n = crossAxis->labelCount;
  const double step = n < 1 ? 360 : 360.0 / n;
  const double cx = plot->x + plot->width / 2, cy = plot->y + plot->height / 2;
  axisLine[0] = cx;
  axisLine[1] = cy;
  axisLine[2] = cx;
  axisLine[3] = plot->y;
  const double span = scaleMax - scaleMin;
  majorCount = (majorUnit != 0 ? span / majorUnit : span) + 1;
  if (!(majorCount <= d::kMaxLines)) majorCount = std::isnan(majorCount) ? 0 : d::kMaxLines;
  // The first ring is the centre itself: span 100 with unit 20 makes 6 rings, which on a height of
  // 300 lie 30 apart.
  const double ringStep = majorCount - 1 != 0 ? (plot->height / 2) / (majorCount - 1) : plot->height / 2;
  majorSpacing = ringStep;
  minorCount = d::RoundHalfAway(minorUnit != 0 ? span / minorUnit : span) - 1;
  if (!(minorCount <= d::kMaxLines)) minorCount = std::isnan(minorCount) ? 0 : d::kMaxLines;
  const double minorStep = minorCount + 1 != 0 ? (plot->height / 2) / (minorCount + 1) : plot->height / 2;
  minorSpacing = minorStep;
  VK_MATRIX saved{};
  // Kept so that the turned transform used for the spokes can be undone at the end.
  engine->GetTransform(&saved);
  VK_MATRIX turn{};
  V_Matrix_Identity(&turn);
  V_Matrix_RotateAt(&turn, step, cx, cy);
  const int vertices = n < 1 ? 1 : n;
  std::vector<vkdrw::PointD> ring;
  try {
    ring.resize(size_t(vertices));
  } catch (...) {
    return -1;
  }
  // Collects the rings first to last in one path and strokes them together. Each ring starts
  // straight above or at the centre, and the turn matrix carries that point from corner to corner.
  // Pen and path are released before it returns.
  auto drawRings = [&](const ChartLineFill& lineFill, int first, int last, double startY, double dy) {
    vkdrw::Pen* pen = nullptr;
    d::LinePen(engine, lineFill, &pen);
    vkdrw::GraphicsPath* path = nullptr;
    int status = engine->CreatePath(&path);
    if (status != 1 || !path) {
      d::DisposePen(engine, &pen);
      return status == 1 ? -1 : status;
    }
    for (int i = first; i <= last; ++i) {
      vkdrw::PointD p{cx, startY + i * dy};
      for (int k = 0; k < vertices; ++k) {
        ring[size_t(k)] = p;
        V_Matrix_TransformPoint(&turn, &p);
      }
      path->Slot14(ring.data(), vertices);
    }
    // Without a pen nothing is stroked, and that counts as success.
    status = pen ? engine->DrawPath(pen, nullptr, path) : 1;
    engine->DisposeObject(path);
    d::DisposePen(engine, &pen);
    return status;
  };
  int status = 1;
  if (hasMajorGridlines) {
    const int rings = Chart_CountOf(majorCount, d::kMaxLines);
    // A reversed axis starts at the outer ring and moves inward; otherwise the rings grow out from
    // the centre, upward being negative y.
    if (orientation == 1) status = drawRings(majorGridlines, 0, rings - 1, plot->y, ringStep);
    else status = drawRings(majorGridlines, 0, rings - 1, cy, -ringStep);
    if (status != 1) return status;
  }
  if (hasMinorGridlines) {
    const int rings = Chart_CountOf(minorCount, d::kMaxLines);
    status = drawRings(hasMajorGridlines ? majorGridlines : minorGridlines, 1, rings, plot->y, minorStep);
    if (status != 1) return status;
  }
  vkdrw::Pen* pen = nullptr;
  d::LinePen(engine, line, &pen);
  VK_MATRIX current = saved;
  // With very many categories Chart_SpokeStride may pass over spokes, and the turn per spoke grows
  // by the same factor to match.
  const int stride = Chart_SpokeStride(vertices);
  for (int k = 0; k < vertices && status == 1; k += stride) {
    // The turn adds up in current, so the same upright line is drawn at each angle. The first
    // spoke is already turned by one step, and the last of five reaches 360 degrees, straight up.
    V_Matrix_RotateAt(&current, step * stride, cx, cy);
    engine->SetTransform(&current);
    status = DrawObjs_Line(engine, pen, cx, cy, cx, plot->y);
  }
  // A failed spoke only ends the loop, so the caller's transform is put back and the pen released
  // in that case too.
  engine->SetTransform(&saved);
  d::DisposePen(engine, &pen);
  return status;
}
