// Charts of XLS sheets: the title rule of binary-workbook charts through the
// shared title step, the stacked ranges of the loaded model, the draw
// context, and drawing on a copy of the shared model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "ChartDrawTestSupport.h"
#include "ChartModel.h"
#include "Common/XlsViwerObjects.h"
#include "XlsViwerChartModel.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkstatus.h"

namespace xls_viwer_chart_test {

// One row of the wrap rule. In a 500-unit chart the two possible answers are 345 (0.69 of the
// width) and 400 (0.8 of it). The choice turns on how far widest lies from 400: strict 1 counts a
// gap below the tolerance as close, strict 0 also a gap equal to it.
struct WrapCase {
  double widest, chartWidth, tolerance;
  int strict;
  double want;
};

TEST(XlsViwerChart, TitleWrapWidthOfBinaryAndDrawingMLCharts) {
  const WrapCase cases[] = {
      {401.9, 500, kChartTitleToleranceXls, 1, 345},  // 1.9 under 2.0: narrow wrap
      {402, 500, kChartTitleToleranceXls, 1, 400},    // exactly 2.0 apart: keeps 0.8
      {380, 500, kChartTitleToleranceXls, 1, 345},    // narrower than 0.8
      {400, 500, kChartTitleToleranceXls, 1, 345},    // as wide
      {500, 500, kChartTitleToleranceXls, 1, 400},
      {400.5, 500, 0.5, 0, 345},                      // DrawingML counts 0.5 apart as close
      {400.6, 500, 0.5, 0, 400},
  };
  for (const WrapCase& c : cases)
    EXPECT_DOUBLE_EQ(ChartTitle_WrapWidth(c.widest, c.chartWidth, c.tolerance, c.strict), c.want)
        << c.widest << " strict " << c.strict;
}

// A one-paragraph title of runs measured without the engine: width = count x
// average width, or count x 0.67 x height when that is 0.
struct TitleRunSpec {
  std::string text;
  int32_t averageWidth;
  double height;
};

// Builds the title on the ChartMem allocators and hands it to the caller, who releases it with
// ChartTitle_Delete. FirstBreak reads run 0 afterwards, so it needs at least one run.
ChartTitle* MakeTitle(const std::vector<TitleRunSpec>& runs) {
  ChartTitle* title = ChartTitle_New();
  title->hasText = 1;
  title->layout.automatic = 1;
  title->lineFill.lineStyle = 5;
  title->lineFill.fill.kind = 1;
  title->textProps.runProps.font.height = 10;
  title->paragraphCount = 1;
  title->paragraphs = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph)));
  title->paragraphs[0].runCount = static_cast<int32_t>(runs.size());
  title->paragraphs[0].runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun) * runs.size()));
  for (size_t i = 0; i < runs.size(); ++i) {
    ChartTextRun& run = title->paragraphs[0].runs[i];
    run.text = ChartMem_StrDup(runs[i].text.c_str());
    // A byte count without the terminating zero.
    run.length = static_cast<int32_t>(runs[i].text.size());
    run.runProps.font.height = runs[i].height;
    run.runProps.font.averageWidth = runs[i].averageWidth;
    std::memcpy(run.runProps.font.faceName, "Arial", 6);
  }
  return title;
}

// Alternates letters and spaces, starting with a letter: 5 gives "x x x". A chance to break comes
// every second character, so at 6 units a character the first line ends within about 12 units of
// the wrap width.
std::string Spaced(int characters) {
  std::string text;
  for (int i = 0; i < characters; ++i) text += i % 2 ? ' ' : 'x';
  return text;
}

// Where the title step breaks the first run in a 500-unit chart.
int FirstBreak(const std::vector<TitleRunSpec>& runs) {
  ChartTestCanvas canvas(600, 400);
  ChartRecorder measure(canvas.engine());
  // With engine measuring made to fail, widths come from the run's own numbers, 66 x 6 = 396 for
  // instance, and do not depend on the fonts of the machine.
  measure.measureFails = true;
  ChartDrawContext context = ChartTestContext(&measure);
  ChartTitle* title = MakeTitle(runs);
  const ChartRect chart{0, 0, 500, 300};
  // The title step takes the chart rectangle as constant and this one as writable, so it gets a
  // copy that starts as the whole chart.
  ChartRect remaining = chart;
  const int status = ChartTitle_Draw(title, &context, canvas.engine(), &chart, &remaining, kChartTitleToleranceXls, 1);
  const ChartTextRun& run = title->paragraphs[0].runs[0];
  // A failed draw, a run without breaks and missing offsets all give -1, which the caller's check
  // for a positive offset turns into a failure. The offset is read before the delete because run
  // refers into the title.
  const int at = status == 1 && run.breakCount > 0 && run.breakOffsets ? run.breakOffsets[0] : -1;
  ChartTitle_Delete(title);
  return at;
}

TEST(XlsViwerChart, TitleStepWrapsAt345Or400) {
  // 66 characters of 6 units and one of 5.9: 401.9 wide, wrapped at 345.
  const int narrow = FirstBreak({{Spaced(66), 6, 10}, {"y", 0, 5.9 / 0.67}});
  // 67 characters of 6 units: 402 wide, wrapped at 400.
  const int wide = FirstBreak({{Spaced(67), 6, 10}});
  ASSERT_GT(narrow, 0);
  ASSERT_GT(wide, 0);
  // The offset counts 6-unit characters, so 6 times it is the width of the first line. The bounds
  // accept 56 or 57 characters here and 65 or 66 for the wide title, so neither result can pass
  // for the other.
  EXPECT_LE(narrow * 6, 345);
  EXPECT_GT(narrow * 6, 345 - 14);
  EXPECT_LE(wide * 6, 400);
  EXPECT_GT(wide * 6, 400 - 14);
}

// A one-sheet workbook whose cells the loader's chart pass reads.
struct StackedBook {
  // The workbook, globals and sheet hold addresses of sibling members. A copied or moved book
  // would still point into the first one, so keep each instance in place.
  XlsWorkbook wb;
  XlsGlobals globals;
  XlsBoundSheet bound;
  XlsSheet sheet;
  // Zero-terminated 32-bit characters, spelling the same sheet name that SetColumnRange puts into
  // its ranges.
  int32_t name[7] = {'S', 'h', 'e', 'e', 't', '1', 0};
  XlsCell cells[4];
  StackedBook() {
    globals.Init(0);
    bound.name = name;
    globals.sheets = &bound;
    globals.sheetCount = 1;
    const double values[4] = {1, 2, 3, -4};  // column A then column B
    for (int i = 0; i < 4; ++i) {
      // Index i runs down the rows first: A1 = 1, A2 = 2, B1 = 3, B2 = -4. Rows and columns count
      // from 0 here.
      cells[i].kind = kXlsCellNumber;
      cells[i].value = values[i];
      cells[i].row = i % 2;
      cells[i].column = i / 2;
    }
    sheet.cells = cells;
    sheet.cellCount = 4;
    wb.globals = &globals;
    wb.sheets = &sheet;
    wb.sheetCount = 1;
  }
  ~StackedBook() {
    XlsFreeChart(sheet.chart);
    sheet.chart = nullptr;
    // These pointers lead to members of this object, not to heap blocks. They are cleared before
    // the members are destroyed, so that no later clean-up can reach that storage through them.
    globals.sheets = nullptr;
    sheet.cells = nullptr;
  }
};

// Ranges count rows and columns from 1, unlike the cells: column 1, rows 1 to 2 is A1:A2, stored
// as column 0, rows 0 and 1.
void SetColumnRange(ChartCellRange* r, int column) {
  r->sheet = ChartMem_StrDup("Sheet1");
  r->valid = 1;
  r->firstRow = 1;
  r->lastRow = 2;
  r->firstCol = r->lastCol = column;
}

TEST(XlsViwerChart, StackedColumnsRangeOverPointSums) {
  StackedBook book;
  ChartSpace* chart = XlsNewChart();
  // The book takes the chart at once, so its destructor frees it even when an ASSERT leaves the
  // test early.
  book.sheet.chart = chart;
  chart->chartType = 2;
  chart->grouping = 3;
  chart->series = ChartSeriesArray_New(2);
  chart->seriesCount = 2;
  SetColumnRange(&chart->series[0].data.valueRange, 1);
  SetColumnRange(&chart->series[1].data.valueRange, 2);
  ASSERT_EQ(XlsResolveChartData(&book.wb), VK_SUCCESS);
  ASSERT_EQ(chart->series[0].data.points.size(), 2u);
  ASSERT_EQ(chart->series[1].data.points.size(), 2u);
  EXPECT_EQ(chart->series[0].data.points[0].y + chart->series[1].data.points[0].y, 4);
  EXPECT_EQ(chart->series[0].data.points[1].y + chart->series[1].data.points[1].y, -2);
  // The range spans the sums per point, 1 + 3 = 4 and 2 - 4 = -2. Taken over single values it
  // would be -4 to 3.
  EXPECT_EQ(chart->yMin, -2);
  EXPECT_EQ(chart->yMax, 4);
}

TEST(XlsViwerChart, ContextTakesScaleResolutionAndThemePalette) {
  XlsWorkbook wb;
  XlsGlobals globals;
  globals.Init(0);
  wb.globals = &globals;
  wb.resolution = 144;
  ChartDrawContext context;
  XlsView_ChartContext(&wb, 1.5, &context);
  EXPECT_EQ(context.scale, 1.5);
  EXPECT_EQ(context.dpi, 144u);
  EXPECT_EQ(context.themeKind, 0);  // no theme
  char name[] = "Office";
  globals.themeName = name;
  globals.theme[2] = 0xFF6A5444u;
  // A scale of 0 is replaced by 1.0.
  XlsView_ChartContext(&wb, 0, &context);
  EXPECT_EQ(context.themeKind, 1);
  EXPECT_EQ(context.scale, 1.0);
  // The theme name is still set, but this palette entry is off by one, and that alone takes the
  // kind back to 0.
  globals.theme[2] = 0xFF6A5445u;
  XlsView_ChartContext(&wb, 1, &context);
  EXPECT_EQ(context.themeKind, 0);
  // The name is a local array, so it is detached before globals is destroyed.
  globals.themeName = nullptr;
}

// Frees the chart on every way out of a test, including a failed ASSERT. Two holders of one chart
// would free it twice.
struct ChartHolder {
  ChartSpace* chart;
  ~ChartHolder() { XlsFreeChart(chart); }
};

// A column chart of two series over two axes, as the loader leaves it.
ChartSpace* MakeColumnChart() {
  ChartSpace* chart = XlsViwerTwoAxisChart(2);
  chart->grouping = 1;
  chart->groupOptions->gapWidth = 150;
  chart->title = ChartTitle_New();
  chart->title->hasText = 1;
  chart->title->layout.automatic = 1;
  chart->title->lineFill.lineStyle = 5;
  chart->title->lineFill.fill.kind = 1;
  chart->title->paragraphCount = 1;
  chart->title->paragraphs = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph)));
  chart->title->paragraphs[0].runCount = 1;
  chart->title->paragraphs[0].runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun)));
  ChartTextRun& run = chart->title->paragraphs[0].runs[0];
  run.text = ChartMem_StrDup("Sales");
  run.length = 5;
  run.runProps.font.height = 17;
  std::memcpy(run.runProps.font.faceName, "Arial", 6);
  chart->series = ChartSeriesArray_New(2);
  chart->seriesCount = 2;
  for (int s = 0; s < 2; ++s) {
    ChartSeries& series = chart->series[s];
    series.chartType = 2;
    series.idx = series.order = uint32_t(s);
    series.name = ChartMem_StrDup(s ? "South" : "North");
    series.lineFill.fillAuto = series.lineFill.lineAuto = 1;
    // y is (p + 1) x (s + 1): North gets 1, 2, 3 and South 2, 4, 6.
    for (int p = 0; p < 3; ++p) series.data.points.push_back(ChartPoint{double(p + 1), double((p + 1) * (s + 1)), 0, nullptr});
    series.data.levels.assign(1, {ChartMem_StrDup("a"), ChartMem_StrDup("b"), ChartMem_StrDup("c")});
    series.data.xMin = 1, series.data.xMax = 3, series.data.yMin = s + 1, series.data.yMax = 3 * (s + 1);
  }
  // XlsResolveChartData does not run on this chart, so the ranges are filled in by hand. 1 to 6
  // covers both series.
  chart->xMin = 1, chart->xMax = 3, chart->yMin = 1, chart->yMax = 6;
  return chart;
}

// Adds each rectangle to the call list as text before passing it on. The tests find bars by the
// "rect " prefix, and the bar height test parses the numbers back, so the format and its sscanf
// pattern must change together.
class XlsChartRecorder : public ChartRecorder {
 public:
  using ChartRecorder::ChartRecorder;
  int32_t DrawRectangleRect(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::RectD* r) override {
    char text[128];
    std::snprintf(text, sizeof text, "rect %.2f,%.2f %.2fx%.2f", r->x, r->y, r->width, r->height);
    calls.push_back(text);
    return RecordingEngine::DrawRectangleRect(p, b, r);
  }
};

TEST(XlsViwerChart, DrawsACopyAndLeavesTheSharedModelAsLoaded) {
  ChartHolder holder{MakeColumnChart()};
  ChartSpace* chart = holder.chart;
  XlsWorkbook wb;
  wb.resolution = 96;
  ChartTestCanvas canvas(500, 320);
  ASSERT_TRUE(canvas.ok());
  std::vector<std::string> first;
  // The second round would record different calls if the first had left layout behind in the
  // model.
  for (int round = 0; round < 2; ++round) {
    XlsChartRecorder recorder(canvas.engine());
    const XlsObjectRect rect{10, 10, 480, 300};
    ASSERT_EQ(XlsView_DrawChart(&wb, &recorder, chart, &rect, 1.0), 1);
    std::vector<std::string> bars;
    for (const std::string& c : recorder.With("rect ")) bars.push_back(c);
    // One bar per point of each series.
    ASSERT_EQ(bars.size(), 6u) << round;
    if (round == 0) first = recorder.calls;
    else EXPECT_EQ(recorder.calls, first);
    EXPECT_FALSE(recorder.With("text 'Sales'").empty());
  }
  // The drawing's layout went into the copies only.
  EXPECT_EQ(chart->axes[0].laidOut, 0);
  EXPECT_EQ(chart->axes[1].labels, nullptr);
  // The title step stores its line breaks in this field, as FirstBreak shows.
  EXPECT_EQ(chart->title->paragraphs[0].runs[0].breakOffsets, nullptr);
}

TEST(XlsViwerChart, BarHeightsFollowTheValuesAtTheSheetScale) {
  ChartHolder holder{MakeColumnChart()};
  ChartSpace* chart = holder.chart;
  XlsWorkbook wb;
  ChartTestCanvas canvas(800, 500);
  XlsChartRecorder recorder(canvas.engine());
  const XlsObjectRect rect{0, 0, 720, 450};
  ASSERT_EQ(XlsView_DrawChart(&wb, &recorder, chart, &rect, 1.5), 1);
  std::vector<double> heights;
  for (const std::string& c : recorder.With("rect ")) {
    double x, y, w, h;
    ASSERT_EQ(std::sscanf(c.c_str(), "rect %lf,%lf %lfx%lf", &x, &y, &w, &h), 4);
    heights.push_back(h);
  }
  // heights[5] is read next, so the count must be certain first.
  ASSERT_EQ(heights.size(), 6u);
  // Series by series, values 1 2 3 and 2 4 6.
  const double tallest = heights[5];
  const double want[6] = {1, 2, 3, 2, 4, 6};
  // Dividing by the tallest bar, South's 6, cancels the scale and the plot height: North's 3 must
  // come out near 0.5. The ratios hold only with bars rising from zero; from a base of 1, North's
  // first bar would have no height.
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(heights[size_t(i)] / tallest, want[i] / 6, 0.02) << i;
}

TEST(XlsViwerChart, EmptyRectangleAndMissingArgumentsAndStoppedStatus) {
  ChartHolder holder{MakeColumnChart()};
  ChartSpace* chart = holder.chart;
  XlsWorkbook wb;
  ChartTestCanvas canvas(100, 100);
  XlsChartRecorder recorder(canvas.engine());
  const XlsObjectRect empty{0, 0, 0, 50};
  // A rectangle without width counts as success with nothing drawn, not as a bad argument.
  EXPECT_EQ(XlsView_DrawChart(&wb, &recorder, chart, &empty, 1), 1);
  EXPECT_TRUE(recorder.With("rect ").empty());
  const XlsObjectRect rect{0, 0, 90, 90};
  EXPECT_EQ(XlsView_DrawChart(nullptr, &recorder, chart, &rect, 1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsView_DrawChart(&wb, nullptr, chart, &rect, 1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(XlsView_DrawChart(&wb, &recorder, nullptr, &rect, 1), VK_ERR_INVALID_PARAMETER);
  StatusCallbackRecord stop{};
  // The callback's own value must come back unchanged from the draw call.
  stop.Callback = [](int32_t, void*) -> int { return -5; };
  wb.status = &stop;
  EXPECT_EQ(XlsView_DrawChart(&wb, &recorder, chart, &rect, 1), -5);
  // The recorder is shared by all the calls above, so this also shows that the rejected ones drew
  // no bar.
  EXPECT_TRUE(recorder.With("rect ").empty());
}

TEST(XlsViwerChart, DoughnutAndBubbleDrawFrameTitleAndAxesOnly) {
  for (int type : {12, 13}) {
    ChartHolder holder{MakeColumnChart()};
  ChartSpace* chart = holder.chart;
    chart->chartType = type;
    // The type is held by the chart and by each series. Both are changed, so that no series is
    // left as a column series.
    for (int s = 0; s < chart->seriesCount; ++s) chart->series[s].chartType = type;
    XlsWorkbook wb;
    ChartTestCanvas canvas(500, 320);
    // A new recorder for each type, so calls from the first cannot satisfy the checks of the
    // second.
    XlsChartRecorder recorder(canvas.engine());
    const XlsObjectRect rect{0, 0, 480, 300};
    EXPECT_EQ(XlsView_DrawChart(&wb, &recorder, chart, &rect, 1), 1);
    EXPECT_TRUE(recorder.With("rect ").empty()) << type;  // no bars
    EXPECT_FALSE(recorder.With("line ").empty()) << type;  // axes
    EXPECT_FALSE(recorder.With("text 'Sales'").empty());
  }
}

}  // namespace xls_viwer_chart_test
