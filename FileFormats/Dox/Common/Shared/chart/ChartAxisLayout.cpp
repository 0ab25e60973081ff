// Axis layout before drawing: the scale and units of value axes, the time
// unit and labels of date axes, the label texts, rotation and step of
// category axes, and the side of the plot that carries the labels.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ChartDraw.h"
#include "NumFmt.h"

namespace chart_axis_layout_detail {

// Turns an axis and its data range into the scale, label texts and label placement that drawing
// reads. ChartAxis::Layout picks the label side, then hands the axis to one of three routines by
// its kind. Value axes get a unit from the data span and then bounds built in steps of it. Date
// and category axes fill an array of label strings that the axis owns, and trade rotation against
// step until the labels fit the plot width. Results go into the axis itself; slanted or upright
// labels that would leave the chart raise plotAutoLayout.
constexpr double kF1 = 0.8333333;
constexpr double kF2 = 0.9523809;
constexpr double kF3 = 0.90909;
constexpr double kSampleDate = 43465.0;
constexpr int kLabelBytes = 32;
// Labels a date axis may make (when they cannot be measured, nothing else
// bounds them); more cannot be told apart on any plot.
constexpr int kMaxDateLabels = 10000;
constexpr int kMaxMeasuredLabels = 4096;

// The detour through float drops the noise of a double division before rounding up: a quotient of
// 3.0000000000000004 becomes 3 and not 4, which would add a whole unit to the scale.
double CeilF(double x) { return std::ceil(static_cast<double>(static_cast<float>(x))); }

// Sides use the same codes as position: 1 bottom, 2 left, 3 right, 4 top. With tickLabelPos 0
// labelSide keeps its value, and Chart_FitPlotToAxis makes no room for labels.
void SetLabelSide(ChartAxis* axis) {
  const ChartAxis* cross = axis->crossAxis;
  const bool crossMinMax = cross && cross->orientation == 0;
  switch (axis->tickLabelPos) {
    case 3:
      axis->labelSide = axis->position;
      break;
    case 1:
      // Value 1 puts the labels at the low end of the crossing axis and value 2 at its high end.
      // The low end is the bottom or left while that axis has orientation 0, and the top or right
      // otherwise. A missing crossing axis takes the second branch.
      axis->labelSide = axis->horizontal ? (crossMinMax ? 1 : 4) : (crossMinMax ? 2 : 3);
      break;
    case 2:
      axis->labelSide = axis->horizontal ? (crossMinMax ? 4 : 1) : (crossMinMax ? 3 : 2);
      break;
    default:
      break;
  }
}

// Gives a unit of 1, 2 or 5 times a power of ten that divides the range into about four to ten
// intervals. For 105 the mantissa is 1.05, which goes up to 2, and with e = 2 the unit is 20. An
// empty, negative or non-finite range gives 0.1, so callers can divide by the result.
double UnitFromRange(double r) {
  if (!(r > 0) || !std::isfinite(r)) return 0.1;
  int e = 0;
  double m = r;
  while (m >= 10 && e < 400) {
    m /= 10;
    ++e;
  }
  while (m < 1 && e > -400) {
    m *= 10;
    --e;
  }
  double mantissa;
  // Below 0.1 the comparisons are strict, so an exact 2 or 5 moves on to the next mantissa: 0.3
  // gives 0.05, while a mantissa of exactly 5 in a tiny range takes 10.
  if (r >= 0.1) mantissa = m <= 1 ? 1 : m <= 2 ? 2 : m <= 5 ? 5 : 10;
  else mantissa = m < 2 ? 2 : m < 5 ? 5 : 10;
  return mantissa * std::pow(10.0, e - 1);
}

// Estimates the span that the unit has to cover, before the bounds are known. Its case split
// mirrors ValueBounds, so a change to one usually needs the same change in the other. Dividing by
// kF2 adds about 5 percent headroom, by kF3 about 10.
double AutomaticRange(const ChartAxis* axis, double lo, double hi) {
  const double max = axis->max, min = axis->min;
  if (axis->maxSet && axis->minSet) return max - min;
  if (axis->maxSet) {
    if (max <= lo) return std::fabs(max);
    if (lo < 0 || max < lo / kF1) return (max - lo) / kF2;
    return max;
  }
  if (axis->minSet) {
    if (hi <= min || (hi <= 0 && min <= hi / kF1)) return std::fabs(min);
    return (hi - min) / kF2;
  }
  if (lo < 0 && hi > 0) return (hi - lo) / kF3;
  if (hi <= 0 && !(lo >= 0)) return hi == lo || lo <= hi / kF1 ? -lo / kF2 : (hi - lo) / kF2;
  // Positive data is measured from zero unless it is bunched far from it. 50 to 100 gives 60 <=
  // 100 and so 100 / kF2 = 105; 90 to 100 gives 108 > 100 and so only 10 / kF2 = 10.5. The line
  // above does the same for negative data.
  return hi == lo || lo / kF1 <= hi ? hi / kF2 : (hi - lo) / kF2;
}

// Scale bounds for unit u; autoUnit tells whether u was computed.
void ValueBounds(ChartAxis* axis, double lo, double hi, double u, bool autoUnit) {
  // A radar axis gets no extra unit of headroom, so its largest value may lie on the outermost
  // ring.
  const bool radar = axis->radarMode != 0;
  // Adds one more unit when the rounded bound leaves less than about 5 percent of the span above
  // the highest value. For data 50 to 100 with unit 20 the bound is 100, and 100 <= 105 lifts it
  // to 120.
  auto plus = [&](double bound, double s) { return !radar && bound - s <= (hi - s) / kF2 ? bound + u : bound; };
  auto minus = [&](double bound, double t) { return !radar && t - bound <= (t - lo) / kF2 ? bound - u : bound; };
  const double max = axis->max, min = axis->min;
  if (axis->maxSet && axis->minSet) {
    axis->scaleMax = max;
    axis->scaleMin = min;
  } else if (axis->maxSet) {
    axis->scaleMax = max;
    if (autoUnit) {
      if (lo < max && (lo < 0 || max < lo / kF1)) {
        // The lower bound is a whole number of units below the fixed maximum, not a multiple of
        // the unit, so that counting down from the maximum ends exactly on it.
        const double k = CeilF((max - lo) / u) * u;
        axis->scaleMin = max - k;
        if (!radar && k <= (max - lo) / kF2) axis->scaleMin -= u;
      } else if (lo < max) {
        // The data starts well below the maximum, so the scale runs down to zero or just past it.
        // A maximum of 100 with lowest value 50 has unit 10 and ends at 0.
        axis->scaleMin = max - u * CeilF(std::fabs(max) / u);
      } else {
        // With a maximum of 0 the product would be 0 too and the scale would have no length, hence
        // the fixed -1. Line for line the minimum branch does the same with 1.
        axis->scaleMin = max == 0 ? -1 : max - u * CeilF(std::fabs(max) / u);
      }
    } else if (lo < max && lo < 0) {
      const double k = CeilF((max - lo) / u) * u;
      axis->scaleMin = max - k;
      if (!radar && k <= (max - lo) / kF2) axis->scaleMin -= u;
    } else if (lo < max && max < lo / kF1) {
      axis->scaleMin = max - u;
    } else if (lo < max) {
      axis->scaleMin = max - u * CeilF(max / u);
    } else {
      axis->scaleMin = max > 0 ? max - u * CeilF(max / u) : max - u;
    }
  } else if (axis->minSet) {
    axis->scaleMin = min;
    // Counts whole units up from the fixed minimum. With minimum 10 and highest value 100 the unit
    // is 10 and k is 90; as 90 <= 94.5 one more unit is added and the scale ends at 110.
    auto first = [&]() {
      const double k = CeilF((hi - min) / u) * u;
      double bound = min + k;
      if (!radar && k <= (hi - min) / kF2) bound += u;
      return bound;
    };
    if (autoUnit) {
      if (min < hi && (hi > 0 || hi / kF1 < min)) axis->scaleMax = first();
      else if (min < hi) axis->scaleMax = min + u * CeilF(std::fabs(min) / u);
      else axis->scaleMax = min == 0 ? 1 : min + u * CeilF(std::fabs(min) / u);
    } else if (hi <= min) {
      axis->scaleMax = min < 0 ? min + u * CeilF(-min / u) : min + u;
    } else if (hi > 0) {
      axis->scaleMax = first();
    } else if (min <= hi / kF1) {
      axis->scaleMax = min + u * CeilF(std::fabs(min) / u);
    } else {
      axis->scaleMax = min + u;
    }
  } else if (lo < 0 && hi > 0) {
    // Data on both sides of zero: each end is rounded away from zero on its own, so zero itself
    // stays on a multiple of the unit.
    axis->scaleMax = plus(CeilF(hi / u) * u, lo);
    axis->scaleMin = minus(-CeilF(-lo / u) * u, hi);
  } else if (lo >= 0 && (hi == lo || lo / kF1 <= hi)) {
    axis->scaleMax = plus(CeilF(hi / u) * u, 0);
    axis->scaleMin = 0;
  } else if (lo >= 0) {
    // Data bunched far from zero gets a scale that leaves zero out. 90 to 100 with unit 2 first
    // gives 90 and 100, and then both ends move one unit outward to 88 and 102.
    axis->scaleMax = plus(CeilF(hi / u) * u, lo);
    axis->scaleMin = minus(CeilF(lo / u) * u, hi);
  } else if (hi == lo || lo <= hi / kF1) {
    axis->scaleMax = 0;
    axis->scaleMin = minus(-CeilF(-lo / u) * u, 0);
  } else {
    axis->scaleMax = plus(-CeilF(-hi / u) * u, lo);
    axis->scaleMin = minus(-CeilF(-lo / u) * u, hi);
  }
}

// The comparison is negated so that a NaN quotient also counts as too many. Callers pass a unit
// above zero.
bool TooManyIntervals(double span, double unit) {
  return !(std::fabs(span) / unit <= kChartMaxAxisIntervals);
}

void LayoutValueAxis(ChartAxis* axis, double lo, double hi) {
  if (axis->percentScale) {
    // A percent scale works in fractions, so its free ends become -1, 0 or 1, and marking both as
    // set keeps ValueBounds from adding headroom. Mixed signs give -1 to 1.
    if (!axis->maxSet) axis->max = hi > 0 ? 1 : 0;
    if (!axis->minSet) axis->min = lo < 0 ? -1 : 0;
    axis->maxSet = axis->minSet = 1;
  }
  // Bounds the wrong way round (or not numbers) cannot make a scale.
  if (axis->maxSet && !std::isfinite(axis->max)) axis->maxSet = 0;
  if (axis->minSet && !std::isfinite(axis->min)) axis->minSet = 0;
  // Equal bounds pass; reversed ones are both dropped, since nothing tells which of the two to
  // keep, and the scale is then computed from the data.
  if (axis->maxSet && axis->minSet && axis->min > axis->max) axis->maxSet = axis->minSet = 0;
  double u = axis->majorUnit;
  // Written as a negation so that NaN, like zero and negative values, asks for a computed unit.
  bool autoUnit = !(u > 0) || !std::isfinite(u);
  if (!autoUnit) {
    const double top = axis->maxSet ? axis->max : hi, bottom = axis->minSet ? axis->min : lo;
    // A given unit that is tiny against the span is replaced before any bounds are built on it.
    if (TooManyIntervals(top - bottom, u)) autoUnit = true;
  }
  if (autoUnit) u = UnitFromRange(AutomaticRange(axis, lo, hi));
  ValueBounds(axis, lo, hi, u, autoUnit);
  // Rounding can widen the scale past the span tested above, so a given unit is tested again on
  // the final bounds, and both the unit and the bounds are redone if it fails.
  if (!autoUnit && TooManyIntervals(axis->scaleMax - axis->scaleMin, u)) {
    autoUnit = true;
    u = UnitFromRange(AutomaticRange(axis, lo, hi));
    ValueBounds(axis, lo, hi, u, true);
  }
  // The unit is stored in the field it was read from, so a further layout takes it as given unless
  // the field is cleared in between.
  axis->majorUnit = u;
  if (!(axis->minorUnit > 0) || TooManyIntervals(axis->scaleMax - axis->scaleMin, axis->minorUnit))
    axis->minorUnit = axis->majorUnit / 5;
}

// Length of the month that holds the serial date, used to step from one month label to the next. A
// month outside 1 to 12 counts as January, which keeps the table index in range. Leap years go by
// year % 4, the same rule as in YearDays and in the 1461-day jump of LayoutDateAxis; the three
// have to agree.
int MonthDays(double serial) {
  NumFmtDateParts parts{};
  NumFmt_SerialToDate(0, &parts, serial);
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = parts.month >= 1 && parts.month <= 12 ? parts.month : 1;
  if (month == 2) return parts.year % 4 == 0 ? 29 : 28;
  return kDays[month - 1];
}

int YearDays(double serial) {
  NumFmtDateParts parts{};
  NumFmt_SerialToDate(0, &parts, serial);
  return parts.year % 4 == 0 ? 366 : 365;
}

const char* FormatCodeOf(const ChartAxis* axis) { return axis->formatCode ? axis->formatCode : "General"; }

// Leaves labelCount alone, so callers must set it to 0 before anything can fail; otherwise the
// count would promise labels that are gone.
void FreeLabels(ChartAxis* axis) {
  for (int i = 0; axis->labels && i < axis->labelCount; ++i) ChartMem_Free(axis->labels[i]);
  ChartMem_Free(axis->labels);
  axis->labels = nullptr;
}

// Works with three units: 0 days, 1 months, 2 years. It estimates a label count, coarsens unit and
// step until the labels fit, then writes the texts by walking from lo to hi. Returns 1 on success,
// also when there is nothing to label, and -1 when memory runs out.
int LayoutDateAxis(ChartAxis* axis, ChartDrawContext* context, const ChartRect* plot, const ChartRect* chart,
                   ChartSeries* series, int seriesCount, double lo, double hi) {
  // Days as a double: a file may span more days than an int holds.
  const double days = std::trunc(hi - lo) + 1;
  int unit = axis->baseTimeUnit < 0 ? 0 : axis->baseTimeUnit;
  // For days this is an index into kDaySteps; for months and years it is the number of months or
  // years per step.
  double stepIndex = unit == 0 ? 0 : 1;
  double count = 0;
  if (!series) {
    count = unit == 0 ? days : unit == 1 ? days / 30 : days / 365;
  } else if (seriesCount >= 1) {
    const ChartSeries* source = nullptr;
    for (int i = 0; i < seriesCount; ++i)
      if (int(series[i].data.points.size()) > axis->labelCount) source = &series[i];
    if (source) {
      count = double(source->data.points.size());
      if (axis->baseTimeUnit < 0) {
        double first = NAN, second = NAN;
        for (const ChartPoint& p : source->data.points) {
          if (std::isnan(p.x)) continue;
          if (std::isnan(first)) first = p.x;
          else {
            second = p.x;
            break;
          }
        }
        // Without a given unit, the distance between the first two dates present decides: under 8
        // days means days, under 365 months, otherwise years. Points 31 days apart therefore get
        // month labels.
        const double distance = std::trunc(std::fabs(second - first));
        if (!std::isnan(second) && distance >= 8) {
          unit = distance < 365 ? 1 : 2;
          stepIndex = 1;
        } else {
          unit = 0;
          stepIndex = 0;
        }
      }
    }
  }
  char sample[kLabelBytes];
  // One fixed date stands for all labels, so labelExtent is the width of this sample and not of
  // the widest text.
  NumFmt_FormatDateTime(0, FormatCodeOf(axis), sample, sizeof sample, kSampleDate);
  const DrawTextSize size = Chart_MeasureText(context, nullptr, sample, -1, &axis->textProps.runProps.font);
  const double w = size.width, h = size.height;
  axis->labelExtent = w;
  const double room = plot->width * 0.95;
  static const double kDaySteps[3] = {1, 2, 7};
  auto recount = [&]() {
    if (unit == 0) return std::floor(days / kDaySteps[int(stepIndex) % 3]);
    if (unit == 1) return std::floor(days / (30 * stepIndex));
    return std::floor(days / (365 * stepIndex));
  };
  if (count * w > room) {
    // Space factors for flat, slanted and upright labels. They grow with each trial, so coarser
    // steps must also leave wider gaps.
    double fw = 1.2, fd = 0.5, fh = 1.3;
    bool fits = false;
    auto tryRotations = [&](bool withFlat) {
      if (withFlat && count * w * fw <= room) {
        axis->labelRotation = 0;
        return true;
      }
      // A label at 45 degrees takes 0.707 of its width along the axis. Rotation codes are 0 flat,
      // 1 slanted, 2 upright.
      if (count * w * 0.707 * fd <= room) {
        axis->labelRotation = 1;
        return true;
      }
      if (count * h * fh <= room) {
        axis->labelRotation = 2;
        return true;
      }
      return false;
    };
    // Flat is left out of the first try because the test above has just shown that it does not
    // fit.
    fits = tryRotations(false);
    // Coarser steps until the labels fit; the count falls with every step.
    for (int trial = 0; !fits && trial < 100000; ++trial) {
      // Steps run 1, 2, 7 days, 1, 2 months, then years. For 60 days, label size 50 by 10 and room
      // 475, the first try fails; every second day gives 30 labels, and upright they need 30 * 10
      // * 1.45 = 435, which fits.
      fw += 0.1;
      fd += 0.08;
      fh += 0.15;
      if (unit == 0 && stepIndex < 2) {
        stepIndex += 1;
      } else if (unit == 0) {
        unit = 1;
        stepIndex = 1;
      } else if (unit == 1 && stepIndex < 2) {
        stepIndex = 2;
      } else if (unit == 1) {
        unit = 2;
        stepIndex = 1;
      } else {
        // Whole years; over many centuries jump to about the step that fits,
        // since the count falls as one over the step.
        const double narrowest = std::min(std::min(w * fw, w * 0.707 * fd), h * fh);
        const double need = count * narrowest / std::max(room, 1.0);
        stepIndex = stepIndex >= 8 && need > 1 ? std::ceil(stepIndex * need) : stepIndex + 1;
      }
      count = recount();
      // A count of 0 means that the step is longer than the whole span, and coarser steps could
      // not change that.
      fits = tryRotations(true) || count <= 0;
    }
    if (axis->labelRotation == 1 && chart->y + chart->height <= w + plot->y + plot->height) axis->plotAutoLayout = 1;
  }
  // Leaves before the old labels are freed, so labels and scale stay as they were.
  if (!(count > 0)) return 1;
  const int labelCount = Chart_CountOf(count + 1, kMaxDateLabels);
  FreeLabels(axis);
  axis->labelCount = 0;
  axis->labels = static_cast<char**>(ChartMem_Alloc(sizeof(char*) * size_t(labelCount)));
  if (!axis->labels) return -1;
  axis->labelCount = labelCount;
  double serial = lo;
  for (int i = 0; i < labelCount && serial <= hi; ++i) {
    char* text = static_cast<char*>(ChartMem_Alloc(kLabelBytes));
    if (!text) return -1;
    NumFmt_FormatDateTime(0, FormatCodeOf(axis), text, kLabelBytes, serial);
    axis->labels[i] = text;
    // Used below to stop when the addition no longer changes the serial, which happens for doubles
    // so large that a day is lost in rounding.
    const double before = serial;
    if (unit == 0) {
      serial += kDaySteps[int(stepIndex) % 3];
    } else {
      double times = stepIndex;
      if (unit == 2 && times >= 4) {
        // Any four years in a row hold one leap year.
        const double quads = std::floor(times / 4);
        // A step of 10 years adds 2 * 1461 = 2922 days here and walks only the 2 years left over,
        // so large steps stay cheap.
        serial += quads * 1461;
        times -= quads * 4;
      }
      for (double t = 0; t < times && serial <= hi; ++t) serial += unit == 1 ? MonthDays(serial) : YearDays(serial);
    }
    if (!(serial > before)) break;
  }
  const double d = axis->crossAxis && axis->crossAxis->crossBetween == 0 ? 0 : 1;
  axis->scaleMin = lo;
  axis->scaleMax = hi;
  // The mean distance between labels, not the calendar step: gridlines are spaced evenly although
  // months differ in length. When the divisor would be 0 the whole span is one unit.
  axis->majorUnit = count - d != 0 ? (hi - lo) / (count - d) : hi - lo;
  axis->minorUnit = axis->majorUnit / 5;
  return 1;
}

// Tells whether the number formatter produced a plain number. Other characters, an empty text or a
// leading E send the value to the date formatter instead.
bool LooksNumeric(const char* text) {
  if (!text[0] || text[0] == 'E' || text[0] == 'e' || !std::strcmp(text, ".")) return false;
  for (const char* c = text; *c; ++c)
    if (!std::strchr("0123456789,.eE+-", *c)) return false;
  return true;
}

// Width of the first line of a label (up to a line break).
double MeasureLine(ChartDrawContext* context, const ChartAxis* axis, const char* text, int length) {
  return Chart_MeasureText(context, nullptr, text, length, &axis->textProps.runProps.font).width;
}

// Takes the texts from the series with the most points, the first one on a tie, then wraps,
// rotates, thins out or shortens them until they fit.
int LayoutCategoryAxis(ChartAxis* axis, ChartDrawContext* context, const ChartRect* plot, const ChartRect* chart,
                       ChartSeries* series, int seriesCount) {
  if (!series) return -13;
  FreeLabels(axis);
  axis->labelCount = 0;
  if (seriesCount < 1) return 1;
  const ChartSeries* source = &series[0];
  for (int i = 1; i < seriesCount; ++i)
    if (series[i].data.points.size() > source->data.points.size()) source = &series[i];
  const int count = int(source->data.points.size());
  if (count == 0) return 1;
  // Points without a text get no entry, and later loops skip null slots, so the code relies on the
  // array starting out zeroed.
  axis->labels = static_cast<char**>(ChartMem_Alloc(sizeof(char*) * size_t(count)));
  if (!axis->labels) return -1;
  axis->labelCount = count;
  const auto& levels = source->data.levels;
  if (!levels.empty() && !levels[0].empty()) {
    for (int i = 0; i < count && size_t(i) < levels[0].size(); ++i)
      if (levels[0][i]) axis->labels[i] = ChartMem_StrDup(levels[0][i]);
  } else {
    for (int i = 0; i < count; ++i) {
      double v = source->data.points[size_t(i)].x;
      if (std::isnan(v)) continue;
      if (axis->percentScale || axis->formatClass == kNumFmtPercent) v *= 100;
      char text[kLabelBytes];
      NumFmt_FormatNumber(FormatCodeOf(axis), text, sizeof text, v);
      if (!LooksNumeric(text)) NumFmt_FormatDateTime(0, FormatCodeOf(axis), text, sizeof text, v);
      axis->labels[i] = ChartMem_StrDup(text);
    }
  }
  // Beyond a few thousand labels a sample of them gives the widest: the
  // rest cannot be told apart on any plot anyway.
  const int stride = count > kMaxMeasuredLabels ? (count + kMaxMeasuredLabels - 1) / kMaxMeasuredLabels : 1;
  auto measureAll = [&]() {
    double widest = 0;
    for (int i = 0; i < count; i += stride)
      if (axis->labels[i]) widest = std::max(widest, MeasureLine(context, axis, axis->labels[i], -1));
    return widest;
  };
  axis->labelExtent = measureAll();
  const double r = axis->textProps.rotation;
  if (!axis->horizontal || axis->radarMode || r != 0) {
    // Multiples of 90 are multiples of 45 too, so they must be tested first. Zero passes as well,
    // which gives vertical and radar axes without a set rotation the code 2.
    if (std::fmod(r, 90) == 0) axis->labelRotation = 2;
    else if (std::fmod(r, 45) == 0) axis->labelRotation = 1;
  } else {
    const double slot = plot->width / count;
    if (axis->labelExtent >= slot) {
      double extent = axis->labelExtent;
      double wrapped = 0;
      for (int i = 0; i < count; i += stride) {
        char* text = axis->labels[i];
        if (!text) continue;
        int length = int(std::strlen(text));
        double width = MeasureLine(context, axis, text, length);
        if (width <= slot) {
          wrapped = std::max(wrapped, width);
          continue;
        }
        // Turns spaces into line breaks from the end backwards until the first line is narrower
        // than the slot. The edit is made in place, in the axis's own copy of the text.
        for (int c = length - 1; c > 0 && width >= slot; --c)
          if (text[c] == ' ') {
            text[c] = '\n';
            width = MeasureLine(context, axis, text, c);
          }
        wrapped = std::max(wrapped, width);
      }
      axis->labelExtent = wrapped > 0 ? wrapped : extent;
      axis->labelStep = axis->tickLabelSkip < 1 ? 1 : axis->tickLabelSkip;
      double d = axis->labelExtent;
      // Each turn either rotates or widens the step, so this ends by count.
      for (int turn = 0; turn < 3 * (count + 1) && plot->width <= d * double(count / axis->labelStep); ++turn) {
        // Tries flat, slanted and upright before it skips more labels. 20 labels of width 60 and
        // font height 10 on a plot of 400 need 1200 flat and 848 slanted, but 200 upright, so all
        // 20 stay.
        if (axis->labelRotation == 0) {
          axis->labelRotation = 1;
          d = axis->labelExtent * 0.707;
        } else if (axis->labelRotation == 1) {
          axis->labelRotation = 2;
          d = axis->textProps.runProps.font.height;
        } else {
          axis->labelRotation = 0;
          ++axis->labelStep;
          d = axis->labelExtent;
        }
      }
      if (axis->labelRotation != 0) {
        // Rotated labels run on one line, so the breaks go back to spaces and the full width is
        // measured again.
        for (int i = 0; i < count; ++i)
          for (char* c = axis->labels[i]; c && *c; ++c)
            if (*c == '\n') *c = ' ';
        axis->labelExtent = measureAll();
        const double limit = chart->height * 0.5;
        if (axis->labelExtent > limit) {
          double widest = 0;
          for (int i = 0; i < count; i += stride) {
            char* text = axis->labels[i];
            if (!text) continue;
            const int length = int(std::strlen(text));
            double width = MeasureLine(context, axis, text, length);
            if (width > limit && width > 0) {
              // Estimates how many characters fit by proportion: width 200, limit 150 and length
              // 20 give n = 15, so characters 12 to 14 become dots and the text ends there.
              const int n = int((limit / width) * length);
              if (n - 3 >= 0 && n - 3 < length) {
                for (int c = n - 3; c < n && c < length; ++c) text[c] = '.';
                if (n < length) text[n] = 0;
                width = MeasureLine(context, axis, text, -1);
              }
            }
            widest = std::max(widest, width);
          }
          axis->labelExtent = widest;
        }
      }
    }
  }
  if ((axis->labelRotation == 1 || axis->labelRotation == 2) &&
      chart->y + chart->height <= axis->labelExtent + plot->y + plot->height)
    axis->plotAutoLayout = 1;
  axis->scaleMin = source->data.xMin;
  axis->scaleMax = source->data.xMax;
  // Both end categories count, hence the + 1: five points from 1 to 5 give (5 - 1 + 1) / 5 = 1.
  axis->majorUnit = (source->data.xMax - source->data.xMin + 1) / count;
  if (!(axis->minorUnit > 0) || TooManyIntervals(axis->scaleMax - axis->scaleMin, axis->minorUnit))
    axis->minorUnit = axis->majorUnit / 5;
  return 1;
}

}  // namespace chart_axis_layout_detail

// Must run before DrawLines, and for the crossing axis too, because DrawLines reads that axis's
// scale and label count. Returns 1 on success, -13 for unusable arguments and -1 when memory runs
// out.
int ChartAxis::Layout(ChartDrawContext* context, ChartRect* plot, const ChartRect* chart, ChartSeries* series,
                      int seriesCount, double low, double high) {
  namespace d = chart_axis_layout_detail;
  if (!plot || !chart) return -13;
  // The negated test also turns away NaN in either bound.
  if (!(low <= high)) return -13;
  // This kind gets no layout, and laidOut is not set here.
  if (kind == 2) return 1;
  d::SetLabelSide(this);
  int status = 1;
  if (kind == 3) d::LayoutValueAxis(this, low, high);
  else if (kind == 1) status = d::LayoutDateAxis(this, context, plot, chart, series, seriesCount, low, high);
  else status = d::LayoutCategoryAxis(this, context, plot, chart, series, seriesCount);
  if (status != 1) return status;
  laidOut = 1;
  return 1;
}
