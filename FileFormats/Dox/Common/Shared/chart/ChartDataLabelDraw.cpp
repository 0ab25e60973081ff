// Data labels of pie slices, bars and line points: the texts the labels ask
// for (series name, category, value, percentage) in their number format, set
// about the slice, bar or point at the label position.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "ChartDraw.h"
#include "NumFmt.h"

namespace chart_label_detail {

constexpr double kPi = 3.14159265358979323846;

// Offers the code to NumFmt_FormatCode first and takes its text when that reports success.
// Otherwise the code is classified and NumFmt_FormatNumber writes the text. The buffer starts
// zeroed, so when nothing is written the result is an empty string, which Chart_DataLabelText
// leaves out together with its separator.
std::string FormatNumber(const char* code, double value) {
  char text[128] = {};
  int32_t colour = -1;
  if (NumFmt_FormatCode(code, value, text, sizeof text, &colour)) return text;
  // Preset to general so that the value goes through unscaled unless the code is classed as a
  // percentage. A value of 0.25 is handed on as 25 for a percent code and as 0.25 for other codes.
  uint8_t kind = kNumFmtGeneral;
  NumFmt_Classify(code, &kind);
  // Percent codes take the value times 100.
  NumFmt_FormatNumber(code, text, sizeof text, kind == kNumFmtPercent ? value * 100 : value);
  return text;
}

// The code a label's number takes: its own unless it follows the source.
const char* ValueCode(const ChartDataLabels& labels, const ChartSeries& series) {
  // An empty code of the labels' own counts as none, even when the labels are not linked to the
  // source. The series' format comes next, then "General".
  if (!labels.sourceLinked && labels.formatCode[0]) return labels.formatCode;
  return series.valueFormat[0] ? series.valueFormat : "General";
}

// The number here is a fraction, so the labels' own code is taken only when it is a percent code.
// With "0.00" a quarter would read 0.25, so such a code gives way to "0%", which reads 25%.
const char* PercentCode(const ChartDataLabels& labels) {
  if (!labels.sourceLinked && labels.formatCode[0]) {
    uint8_t kind = kNumFmtGeneral;
    NumFmt_Classify(labels.formatCode, &kind);
    if (kind == kNumFmtPercent) return labels.formatCode;
  }
  return "0%";
}

// The room between a label and what it labels: 3 pt.
double Gap(const ChartDrawContext* context) { return (context && context->dpi ? context->dpi : 96) * 3.0 / 72; }

}  // namespace chart_label_detail

// Picks one record and never merges two. The result points into the model, so it is valid only as
// long as the space and series are.
const ChartDataLabels* Chart_DrawnLabels(const ChartSpace* space, const ChartSeries* series) {
  const ChartDataLabels* labels = nullptr;
  // A series with labels of its own hides the group's completely. If its own are deleted or show
  // nothing, the result is null and the group's are not tried instead.
  if (series && series->hasDataLabels) labels = &series->dataLabels;
  else if (space && space->groupOptions && space->groupOptions->hasDataLabels) labels = &space->groupOptions->dataLabels;
  return labels && labels->drawn && labels->shown ? labels : nullptr;
}

// Collects the parts in a fixed order whatever order the file gave: series name, category, value,
// percentage. The fraction is a share of the whole, so 0.25 stands for 25%.
std::string Chart_DataLabelText(const ChartDataLabels& labels, const ChartSeries& series, size_t point, double value,
                                double fraction) {
  namespace d = chart_label_detail;
  std::string text;
  const char* separator = labels.hasSeparator ? labels.separator : " ";
  auto add = [&](const std::string& part) {
    // An empty part is left out along with its separator, so a missing category does not leave a
    // stray separator at the start or in the middle.
    if (part.empty()) return;
    if (!text.empty()) text += separator;
    text += part;
  };
  if ((labels.shown & kChartLabelShowsSeriesName) && series.name) add(series.name);
  if (labels.shown & kChartLabelShowsCategory) add(Chart_CategoryText(&series, point));
  if (labels.shown & kChartLabelShowsValue) add(d::FormatNumber(d::ValueCode(labels, series), value));
  if (labels.shown & kChartLabelShowsPercent) add(d::FormatNumber(d::PercentCode(labels), fraction));
  return text;
}

// Places the text's centre on the line through the middle of the slice, at a distance from the
// pie's centre that depends on the position, then draws from the top left corner. Empty text, or a
// box whose width is zero, negative or NaN, draws nothing and counts as success.
int Chart_DrawPieLabel(vkdrw::Engine* engine, const ChartDrawContext* context, const ChartDataLabels& labels,
                       const std::string& text, const ChartRect& box, double start, double sweep) {
  namespace d = chart_label_detail;
  if (text.empty() || !(box.width > 0)) return 1;
  const DrawFontDesc& font = labels.textProps.runProps.font;
  const DrawTextSize size = Chart_MeasureText(context, engine, text.c_str(), int(text.size()), &font);
  // The radius comes from the box's width alone, while the centre uses both width and height.
  const double r = box.width / 2, cx = box.x + r, cy = box.y + box.height / 2;
  // The y axis points down, so growing angles turn clockwise. A slice from 0 sweeping 90 degrees
  // has its middle at 45, where cosine and sine are both about 0.71: right of the centre and below
  // it.
  const double mid = (start + sweep / 2) * d::kPi / 180;
  const double c = std::cos(mid), s = std::sin(mid);
  // How far the text reaches along the slice's middle and across it.
  const double along = std::fabs(size.width / 2 * c) + std::fabs(size.height / 2 * s);
  // This is the full extent, whereas the one along the middle is half. For a slice pointing right
  // and text of 40 by 10, along is 20 and across is 10.
  const double across = std::fabs(size.width * s) + std::fabs(size.height * c);
  const double gap = d::Gap(context);
  double distance;
  switch (labels.position) {
    case kChartLabelCentre:
      // A slice that fills the circle has no meaningful middle direction, so its label sits on the
      // pie's centre. Others sit halfway out.
      distance = sweep >= 360 ? 0 : r / 2;
      break;
    case kChartLabelInsideBase:
      distance = along + gap;
      break;
    case kChartLabelInsideEnd:
      distance = r - along - gap;
      break;
    case kChartLabelOutsideEnd:
      distance = r + along + gap;
      break;
    default: {
      // Best fit: inside at the rim when the slice is wide enough there.
      const double inside = r - along - gap;
      // The width of the slice where the text's centre would lie: with inside at 80 and a sweep of
      // 60 degrees it is 2 * 80 * sin 30 = 80. From 180 degrees on the sine would shrink again
      // although the slice widens, so the full 2 * inside is used.
      const double chord = sweep >= 180 ? 2 * inside : 2 * inside * std::sin(sweep / 2 * d::kPi / 180);
      // The first test keeps the text from reaching back over the pie's centre, the second from
      // crossing the slice's edges. If either fails, the label goes outside the rim.
      distance = inside >= along && chord >= across ? inside : r + along + gap;
    }
  }
  const double x = cx + distance * c - size.width / 2, y = cy + distance * s - size.height / 2;
  return Chart_DrawTextAt(engine, text.c_str(), int(text.size()), &font, labels.textProps.runProps.fill.colour, x, y, 0,
                          0);
}

// Draws a label that Chart_BarLabel or Chart_PointLabel has placed. The label holds a pointer to
// its labels record, not a copy, so that record must still exist here.
int Chart_DrawLabelBeside(vkdrw::Engine* engine, const ChartDrawContext* context, const ChartPlacedLabel& label) {
  if (!label.labels || label.text.empty()) return 1;
  const DrawFontDesc& font = label.labels->textProps.runProps.font;
  const char* text = label.text.c_str();
  const int length = int(label.text.size());
  const DrawTextSize size = Chart_MeasureText(context, engine, text, length, &font);
  // Gives the text's left edge. With x at 100, a width of 40 and a clearance of 4, side 1 starts
  // the text at 104, side -1 at 56 so that it ends at 96, and side 0 centres it from 80.
  const double x = label.x + label.sideX * (size.width / 2 + label.clearance) - size.width / 2;
  const double y = label.y + label.sideY * (size.height / 2 + label.clearance) - size.height / 2;
  return Chart_DrawTextAt(engine, text, length, &font, label.labels->textProps.runProps.fill.colour, x, y, 0, 0);
}

// Only works out the place; Chart_DrawLabelBeside does the drawing. The start value, centred on
// the bar with no sides and no clearance, is already the result for the centre position.
ChartPlacedLabel Chart_BarLabel(const ChartDrawContext* context, const ChartDataLabels& labels, std::string text,
                                const ChartRect& bar, int growX, int growY, bool stacked) {
  namespace d = chart_label_detail;
  ChartPlacedLabel label{&labels, std::move(text), bar.x + bar.width / 2, bar.y + bar.height / 2, 0, 0, 0};
  // The bar's far end and its base, on the side it grows towards.
  const double endX = label.x + growX * bar.width / 2, endY = label.y + growY * bar.height / 2;
  // For a bar growing up (growY -1) with its middle at 150 and a height of 100, the end is at 100
  // and the base at 200. A growth of 0 leaves that coordinate in the middle of the bar.
  const double baseX = label.x - growX * bar.width / 2, baseY = label.y - growY * bar.height / 2;
  int position = labels.position;
  // Stacked bars leave no room beyond their ends.
  if (position == kChartLabelAuto || position == kChartLabelBestFit)
    position = stacked ? kChartLabelCentre : kChartLabelOutsideEnd;
  switch (position) {
    case kChartLabelCentre:
      break;
    case kChartLabelInsideEnd:
      // The sides are the reverse of the growth, so the text runs from the end back into the bar.
      // The text is moved into the new value before the old label is overwritten, so it is not
      // lost.
      label = {&labels, std::move(label.text), endX, endY, -growX, -growY, d::Gap(context)};
      break;
    case kChartLabelInsideBase:
      label = {&labels, std::move(label.text), baseX, baseY, growX, growY, d::Gap(context)};
      break;
    // Outside end, and also positions a bar has no place for, such as above or left: beyond the
    // end, in the direction of growth.
    default:
      label = {&labels, std::move(label.text), endX, endY, growX, growY, d::Gap(context)};
  }
  return label;
}

ChartPlacedLabel Chart_PointLabel(const ChartDrawContext* context, const ChartDataLabels& labels, std::string text,
                                  double x, double y, double markerSize) {
  namespace d = chart_label_detail;
  // Clearance is counted from the point itself, so half the marker is added to the gap. At 96 dpi
  // the gap is 4 pixels, and a marker of 8 makes the clearance 8.
  ChartPlacedLabel label{&labels, std::move(text), x, y, 0, 0, d::Gap(context) + markerSize / 2};
  switch (labels.position) {
    case kChartLabelCentre:
      label.clearance = 0;
      break;
    case kChartLabelAbove:
      label.sideY = -1;
      break;
    case kChartLabelBelow:
      label.sideY = 1;
      break;
    case kChartLabelLeft:
      label.sideX = -1;
      break;
    default:  // right, the default beside a point
      label.sideX = 1;
  }
  return label;
}
