// Tick marks, tick labels and axis titles, drawn over the series from the
// geometry the axis layout left; on radar charts the value ticks repeat on
// every spoke and the category names go around the web.
#include <cmath>
#include <cstring>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "NumFmt.h"
#include "vkdrw.h"
#include "vkmatrix.h"

namespace chart_axis_ticks_detail {

// The limit handed to Chart_CountOf for ticks and labels alike, and the cap that LabelCount checks
// before it adds one more label.
constexpr int kMaxTicks = int(kChartMaxAxisIntervals) + 2;

// Signs follow the drawing coordinates: negative is left of a vertical axis and above a horizontal
// one.
struct TickExtent {
  double from, to;  // across the axis, relative to the line
};

// Offsets across the axis for a tick type; outward is away from the plot.
bool Extent(int type, double length, bool outwardNegative, TickExtent* out) {
  // With length 4 and the outside at smaller coordinates, type 2 gives {-4, 0}, type 1 gives {4,
  // 0} and type 3 gives {-4, 4}. Other types return false and leave out untouched, so callers must
  // not draw from it then.
  const double outward = outwardNegative ? -length : length;
  switch (type) {
    case 2: *out = {outward, 0}; return true;
    case 1: *out = {-outward, 0}; return true;
    case 3: *out = {-length, length}; return true;
    default: return false;
  }
}

// Draws major ticks in the first pass and minor ones in the second, with one pen. Status 1 means
// success; the first other status ends both loops and is returned.
int DrawTicks(ChartAxis* axis, vkdrw::Engine* engine, const ChartRect* plot) {
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, axis->line.lineColour, axis->line.lineStyle, &pen, nullptr, axis->line.lineWidth);
  // A vertical axis needs only the x of its line and a horizontal one only the y. Both are read
  // before ChartAxis_DrawTicksAndLabels moves axisLine for the labels, so ticks stay on the axis
  // itself.
  const double x1 = axis->axisLine[0], y2 = axis->axisLine[3];
  int status = 1;
  for (int pass = 0; pass < 2 && status == 1; ++pass) {
    const bool major = pass == 0;
    TickExtent e{};
    const int type = major ? axis->majorTickMark : axis->minorTickMark;
    const double length = major ? axis->majorTickLength : axis->minorTickLength;
    // Left and top axes have their outside at smaller coordinates.
    const bool negative = axis->horizontal ? axis->position == 4 : axis->position != 3;
    // A type without ticks skips just this pass; minor ticks can still follow when there are no
    // major ones.
    if (!Extent(type, length, negative, &e)) continue;
    const int first = major ? 0 : 0;
    const int last = major ? Chart_CountOf(axis->majorCount, kMaxTicks) - 1
                           : Chart_CountOf(axis->minorCount + 1, kMaxTicks);
    for (int i = first; i <= last && status == 1; ++i) {
      if (axis->horizontal) {
        const double x = plot->x + i * (major ? axis->majorSpacing : axis->minorSpacing);
        status = DrawObjs_Line(engine, pen, x, y2 + e.from, x, y2 + e.to);
      } else {
        // Major ticks count up from the bottom edge, minor ones down from the top. With y 20,
        // height 100 and a major spacing of 25, the major ticks lie at 120, 95, 70, 45 and 20.
        const double y = major ? plot->y + plot->height - i * axis->majorSpacing : plot->y + i * axis->minorSpacing;
        status = DrawObjs_Line(engine, pen, x1 + e.from, y, x1 + e.to, y);
      }
    }
  }
  // Reached after a failed line too, because the loops end through status instead of returning; an
  // early return above would leave the pen undisposed.
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  return status;
}

// Axes with label texts, and those of kind 1, have one label per entry; the others get theirs from
// the number of major intervals.
int LabelCount(const ChartAxis* axis) {
  if (axis->labels || axis->kind == 1) return axis->labelCount;
  const int count = Chart_CountOf(axis->majorCount, kMaxTicks);
  // A count just short of a whole number still gets its last label: 4.97 has the fraction 0.97 and
  // adds one, 4.5 does not.
  const double fraction = axis->majorCount - std::floor(axis->majorCount);
  return count + (fraction > 0.95 && count < kMaxTicks ? 1 : 0);
}

// Turns a label index into its value and formats it. Index 0 is the start of the axis, so a
// reversed axis counts down: from 0 to 100 in units of 20, index 1 prints 80 with orientation 1
// and 20 otherwise.
void ValueText(const ChartAxis* axis, int index, bool divide, char* out, int size) {
  double v = axis->orientation == 1 ? axis->scaleMax - index * axis->majorUnit : axis->scaleMin + index * axis->majorUnit;
  // Percent wins over the display unit and the two are never combined: 0.25 prints from 25 even
  // when a display unit is set.
  if (axis->percentScale || axis->formatClass == kNumFmtPercent) v *= 100;
  else if (divide && axis->displayUnit != 0) v /= axis->displayUnit;
  // Sums like 0.1 x 3 land beside zero; print them as zero.
  if (axis->majorUnit != 0 && std::fabs(v) < std::fabs(axis->majorUnit) * 1e-9) v = 0;
  NumFmt_FormatNumber(axis->formatCode ? axis->formatCode : "General", out, size, v);
}

const ChartRunProps& LabelProps(const ChartAxis* axis) { return axis->textProps.runProps; }

// Draws one text under a turned copy of the engine's current transform. The shifts are worked out
// from the text's measured size, so w and h must come from the same text and font.
int DrawRotated(vkdrw::Engine* engine, const ChartRunProps& props, const char* text, double x, double y,
                double degrees, double w, double h, int align, int lineAlign) {
  VK_MATRIX saved{};
  engine->GetTransform(&saved);
  VK_MATRIX turned = saved;
  // With x 100, y 200, w 40 and h 12 the pivot is (120, 200), the middle of the text's width, and
  // the prepended shift is (-20, -9).
  if (degrees == -45) {
    V_Matrix_RotateAt(&turned, degrees, x + w / 2, y);
    V_Matrix_TranslatePrepend(&turned, -w / 2, -0.75 * h);
  } else {
    // Any other angle turns about the anchor itself; the same 40 by 12 text is shifted by (-6,
    // 14).
    V_Matrix_RotateAt(&turned, degrees, x, y);
    V_Matrix_TranslatePrepend(&turned, -h / 2, (w - h) / 2);
  }
  engine->SetTransform(&turned);
  const int status = Chart_DrawTextAt(engine, text, -1, &props.font, props.fill.colour, x, y, align, lineAlign);
  // Put back before the status is looked at, so a failed text doesn't leave later drawing turned.
  engine->SetTransform(&saved);
  return status;
}

// Draws the runs of the title's first paragraph one after another; later paragraphs are not drawn.
// A title without text or runs counts as success. widestLabel matters only for a vertical axis
// with its labels on the left.
int DrawAxisTitle(ChartAxis* axis, ChartDrawContext* context, vkdrw::Engine* engine, const ChartRect* plot,
                  const ChartRect* chart, double widestLabel) {
  const ChartTitle* title = axis->title;
  if (!title || !title->hasText || title->paragraphCount < 1 || !title->paragraphs) return 1;
  const ChartParagraph& paragraph = title->paragraphs[0];
  if (paragraph.runCount < 1 || !paragraph.runs) return 1;
  // The width adds up over all runs, while the height is that of the last run measured.
  double total = 0, h = 0;
  for (int r = 0; r < paragraph.runCount; ++r) {
    const ChartTextRun& run = paragraph.runs[r];
    const DrawTextSize size = Chart_MeasureText(context, engine, run.text, run.text ? run.length : 0, &run.runProps.font);
    total += size.width;
    h = size.height;
  }
  // The layout holds fractions of the whole chart, not of the plot: chart x 10, width 400 and
  // layout x 0.05 put the title at 30.
  double x = chart->x + title->layout.x * chart->width;
  const double y = chart->y + title->layout.y * chart->height;
  VK_MATRIX saved{};
  const bool vertical = !axis->horizontal;
  if (vertical) {
    // A title with plenty of room before the plot moves nearer to it. With plot x 120, total 60, x
    // 30 and h 12 the gap is 30, above the 9 required, so x becomes 54.
    if (plot->x - (total + x) >= 0.75 * h) x += 2 * h;
    engine->GetTransform(&saved);
    VK_MATRIX turned = saved;
    V_Matrix_RotateAt(&turned, 270, x, y);
    V_Matrix_TranslatePrepend(&turned, 0, 1.1 * total);
    // Decides whether title and labels would crowd the plot's left edge. With x 54, h 12 and plot
    // x 120 the limit is 114: labels 40 wide reach 106 and give the shift 7.2, labels 60 wide
    // reach 126 and give -30.
    const double shift =
        axis->labelSide == 2 && x + h + widestLabel > 0.95 * plot->x ? -widestLabel / 2 : 0.6 * h;
    V_Matrix_TranslatePrepend(&turned, shift, 0);
    engine->SetTransform(&turned);
  }
  int status = 1;
  double cursor = x;
  for (int r = 0; r < paragraph.runCount && status == 1; ++r) {
    const ChartTextRun& run = paragraph.runs[r];
    if (!run.text) continue;
    status = Chart_DrawTextAt(engine, run.text, run.length, &run.runProps.font, run.runProps.fill.colour, cursor, y,
                              0, 0);
    // Each run starts where the measured width of the one before ends; under the turned transform
    // the same step runs along the vertical title.
    cursor += Chart_MeasureText(context, engine, run.text, run.length, &run.runProps.font).width;
  }
  // For a horizontal axis saved was never filled and is still all zeros, so it must not be set.
  if (vertical) engine->SetTransform(&saved);
  return status;
}

}  // namespace chart_axis_ticks_detail

// Draws ticks, then labels, then the title, and stops at the first status other than 1. The order
// matters: labels may move axisLine, which the ticks read, and the title needs the widest label.
int ChartAxis_DrawTicksAndLabels(ChartAxis* axis, ChartDrawContext* context, vkdrw::Engine* engine,
                                 const ChartRect* plot, const ChartRect* chart) {
  namespace d = chart_axis_ticks_detail;
  if (!engine) return -13;
  if (!axis || !plot || !chart) return -13;
  // An axis without a layout has no geometry to draw from; that is success with nothing drawn, not
  // an error.
  if (!axis->laidOut) return 1;
  // In radar mode the horizontal axis draws nothing itself: the other axis draws its category
  // names through crossAxis.
  if (axis->radarMode) return axis->horizontal ? 1 : ChartAxis_DrawRadarTicksAndLabels(axis, context, engine, plot);
  int status = d::DrawTicks(axis, engine, plot);
  if (status != 1) return status;
  double widest = 0;
  if (axis->tickLabelPos != 0) {
    // Position 3 leaves the labels at the axis line; other nonzero positions move them to the plot
    // edge named by labelSide. The new line is written into the axis and stays there after the
    // call.
    if (axis->tickLabelPos != 3) {
      const double left = plot->x, right = plot->x + plot->width, top = plot->y, bottom = plot->y + plot->height;
      // Vertical edges run from bottom to top, so axisLine[1] is the bottom, from which the label
      // loop counts upward.
      switch (axis->labelSide) {
        case 1: axis->axisLine[0] = left, axis->axisLine[1] = bottom, axis->axisLine[2] = right, axis->axisLine[3] = bottom; break;
        case 2: axis->axisLine[0] = left, axis->axisLine[1] = bottom, axis->axisLine[2] = left, axis->axisLine[3] = top; break;
        case 3: axis->axisLine[0] = right, axis->axisLine[1] = bottom, axis->axisLine[2] = right, axis->axisLine[3] = top; break;
        case 4: axis->axisLine[0] = left, axis->axisLine[1] = top, axis->axisLine[2] = right, axis->axisLine[3] = top; break;
        default: break;
      }
    }
    const ChartRunProps& props = d::LabelProps(axis);
    // The size of a "0" is the unit for the gaps below, so they grow with the label font. At 6 by
    // 12, left labels move 6 left and 6 up, and top labels 18 up.
    const DrawTextSize zero = Chart_MeasureText(context, engine, "0", 1, &props.font);
    const double w0 = zero.width, h0 = zero.height;
    int align = 2;
    double dx = 0, dy = 0;
    switch (axis->labelSide) {
      case 1: align = 1, dy = h0 / 2; break;
      case 2: align = 2, dx = -w0, dy = -h0 / 2; break;
      case 3: align = 0, dy = -h0 / 2; break;
      case 4: align = 1, dy = -1.5 * h0; break;
      default: break;
    }
    const int count = d::LabelCount(axis);
    double rotation = axis->textProps.rotation;
    // A rotation in the text properties wins. Without one, labelRotation 1 means -45 and other
    // nonzero values 270; -45 is compared exactly in DrawRotated to choose its pivot.
    if (rotation == 0) rotation = axis->labelRotation == 1 ? -45 : axis->labelRotation != 0 ? 270 : 0;
    // A step of zero would keep the loop below from ending.
    const int step = axis->labelStep < 1 ? 1 : axis->labelStep;
    const double x1 = axis->axisLine[0], y1 = axis->axisLine[1];
    for (int index = 0; index < count && status == 1; index += step) {
      char buffer[32];
      const char* text = nullptr;
      if (axis->labels) {
        // Reversed axes read the names from the end while positions still run from the start: of 5
        // labels, index 1 shows entry 3. A null entry leaves its place empty.
        const int at = axis->orientation == 1 ? count - index - 1 : index;
        if (at < 0 || at >= axis->labelCount || !axis->labels[at]) continue;
        text = axis->labels[at];
      } else {
        d::ValueText(axis, index, true, buffer, sizeof buffer);
        text = buffer;
      }
      const double e = index * axis->majorSpacing;
      if (!axis->horizontal) {
        status = Chart_DrawTextAt(engine, text, -1, &props.font, props.fill.colour, x1 + dx,
                                  y1 - e - axis->categoryOffset + dy, align, 0);
        // Only vertical axes measure this; for horizontal ones the title receives 0.
        widest = std::max(widest, Chart_MeasureText(context, engine, text, -1, &props.font).width);
      } else if (rotation == 0) {
        status = Chart_DrawTextAt(engine, text, -1, &props.font, props.fill.colour, x1 + e + axis->categoryOffset + dx,
                                  y1 + dy, align, 0);
      } else {
        const DrawTextSize size = Chart_MeasureText(context, engine, text, -1, &props.font);
        status = d::DrawRotated(engine, props, text, x1 + e + axis->categoryOffset, y1 + 2 * dy, rotation, size.width,
                                size.height, align, 0);
      }
    }
    if (status != 1) return status;
  }
  return d::DrawAxisTitle(axis, context, engine, plot, chart, widest);
}

// Draws upright geometry and turns it around the centre, axisLine's first point. Needs crossAxis,
// whose labelCount is the number of spokes, and returns -13 without it.
int ChartAxis_DrawRadarTicksAndLabels(ChartAxis* axis, ChartDrawContext* context, vkdrw::Engine* engine,
                                      const ChartRect* plot) {
  namespace d = chart_axis_ticks_detail;
  if (!engine || !axis || !plot) return -13;
  const ChartAxis* cross = axis->crossAxis;
  if (!cross) return -13;
  const int spokes = cross->labelCount;
  // 8 categories give 45 degrees between spokes; none gives a single full turn.
  const double step = spokes < 1 ? 360 : 360.0 / spokes;
  const double x1 = axis->axisLine[0], y1 = axis->axisLine[1], x2 = axis->axisLine[2], y2 = axis->axisLine[3];
  VK_MATRIX saved{};
  engine->GetTransform(&saved);
  vkdrw::Pen* pen = nullptr;
  DrawObjs_MakePen(engine, axis->line.lineColour, axis->line.lineStyle, &pen, nullptr, axis->line.lineWidth);
  int status = 1;
  d::TickExtent major{}, minor{};
  // Ticks are left out where gridlines of the same rank are drawn.
  const bool drawMajor = !axis->hasMajorGridlines && d::Extent(axis->majorTickMark, axis->majorTickLength, true, &major);
  const bool drawMinor = !axis->hasMinorGridlines && d::Extent(axis->minorTickMark, axis->minorTickLength, true, &minor);
  if (pen && (drawMajor || drawMinor)) {
    VK_MATRIX current = saved;
    const int turns = spokes < 1 ? 1 : spokes;
    const int stride = Chart_SpokeStride(turns);
    for (int s = 0; s < turns && status == 1; s += stride) {
      // The turn adds up in current, so the first pass draws one stride on and not at the top.
      // With 8 spokes and stride 1 the angles run 45, 90 and so on to 360, which covers the top
      // spoke last.
      V_Matrix_RotateAt(&current, step * stride, x1, y1);
      engine->SetTransform(&current);
      const int majors = Chart_CountOf(axis->majorCount, d::kMaxTicks);
      for (int j = 0; drawMajor && j < majors && status == 1; ++j) {
        const double y = y1 - j * axis->majorSpacing;
        status = DrawObjs_Line(engine, pen, x1 + major.from, y, x1 + major.to, y);
      }
      const int minors = Chart_CountOf(axis->minorCount + 1, d::kMaxTicks);
      for (int j = 0; drawMinor && j <= minors && status == 1; ++j) {
        const double y = y2 + j * axis->minorSpacing;
        status = DrawObjs_Line(engine, pen, x1 + minor.from, y, x1 + minor.to, y);
      }
    }
    engine->SetTransform(&saved);
  }
  DrawObjs_DisposeIfSetPtr(engine, nullptr, reinterpret_cast<vkdrw::Disposable**>(&pen));
  if (status != 1) return status;
  if (cross->labels && spokes > 0) {
    const ChartRunProps& props = cross->textProps.runProps;
    const double h = Chart_MeasureText(context, engine, "0", 1, &props.font).height;
    // Starts one text height above the end of the upright spoke and is carried around the centre
    // by one step per category.
    vkdrw::PointD anchor{x2, y2 - h};
    VK_MATRIX turn{};
    V_Matrix_Identity(&turn);
    V_Matrix_RotateAt(&turn, step, x1, y1);
    const int stride = Chart_SpokeStride(spokes);
    for (int i = 0; i < spokes && status == 1; ++i) {
      // Must run before the stride and null checks: the anchor has to advance for skipped names as
      // well, or later names would land on the wrong spoke.
      if (i > 0) V_Matrix_TransformPoint(&turn, &anchor);
      if (i % stride) continue;
      const char* name = cross->labels[i];
      if (!name) continue;
      const double angle = i * step;
      // The alignment follows the side of the web. With 8 spokes, numbers 0 and 4 (top and bottom)
      // use 1, those at 45 to 135 degrees use 0 and those at 225 to 315 use 2.
      const int align = i == 0 ? 1 : angle < 180 ? 0 : angle == 180 ? 1 : 2;
      status = Chart_DrawTextAt(engine, name, -1, &props.font, props.fill.colour, anchor.x, anchor.y, align, 1);
    }
    if (status != 1) return status;
  }
  if (axis->tickLabelPos != 0) {
    const ChartRunProps& props = d::LabelProps(axis);
    const DrawTextSize zero = Chart_MeasureText(context, engine, "0", 1, &props.font);
    const int count = d::LabelCount(axis);
    for (int v = 0; v < count && status == 1; ++v) {
      char text[32];
      // The display unit is not applied here, unlike on straight axes.
      d::ValueText(axis, v, false, text, sizeof text);
      status = Chart_DrawTextAt(engine, text, -1, &props.font, props.fill.colour, x1 - 2 * zero.width,
                                y1 - v * axis->majorSpacing - zero.height / 2, 2, 0);
    }
  }
  return status;
}
