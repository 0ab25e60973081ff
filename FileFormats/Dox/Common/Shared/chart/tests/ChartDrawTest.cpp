// Chart drawing against the numbers the drawing rules give: value scaling,
// date steps, label wrapping, palettes, markers, legend placement, title
// breaking, the 3D pie, group choice, and hostile parts that must finish.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ChartDraw.h"
#include "ChartDrawTestSupport.h"
#include "vkkrn_memory.h"

namespace {

// A value axis (kind 3) on the left (position 2). The defaults go first so that the later settings
// stand. The other tests here use kind 0 for categories, 1 for dates and 2 for series.
ChartAxis ValueAxisForTest() {
  ChartAxis axis;
  axis.SetConstructionDefaults();
  axis.kind = 3;
  axis.position = 2;
  return axis;
}

// lo and hi are the data range handed to Layout; max counts only when maxSet is 1. The want fields
// are the scale the axis has to choose from them.
struct ScaleCase {
  double lo, hi;
  int maxSet;
  double max;
  double wantMin, wantMax, wantUnit;
};

// The scale leaves room above the data: 0 to 87 ends at 100, but 0 to 100 goes on to 120 in steps
// of 20. A narrow range far from zero is not stretched down to it, so 95 to 100 gives 94 to 101,
// and negative data mirrors that. Data that is all zero still gets a span of 0.1. The last row
// shows a given maximum of 90 kept in place of the automatic 100.
TEST(ChartAxisLayout, ValueScalingTable) {
  const ScaleCase cases[] = {
      {0, 87, 0, 0, 0, 100, 10},    {95, 100, 0, 0, 94, 101, 1},     {-20, 35, 0, 0, -30, 40, 10},
      {0, 0, 0, 0, 0, 0.1, 0.1},    {0, 100, 0, 0, 0, 120, 20},      {12, 13, 0, 0, 11.8, 13.2, 0.2},
      {-100, -95, 0, 0, -101, -94, 1}, {0, 87, 1, 90, 0, 90, 10},
  };
  // These value axes are laid out without a drawing engine, so the table tests the arithmetic
  // alone.
  ChartDrawContext context = ChartTestContext(nullptr);
  const ChartRect plot{10, 10, 300, 200}, chart{0, 0, 320, 240};
  for (const ScaleCase& c : cases) {
    ChartAxis axis = ValueAxisForTest();
    axis.maxSet = c.maxSet;
    axis.max = c.max;
    // Layout takes the plot through a non-const pointer. A fresh copy gives each row the same
    // starting rectangle.
    ChartRect p = plot;
    ASSERT_EQ(axis.Layout(&context, &p, &chart, nullptr, 0, c.lo, c.hi), 1);
    EXPECT_NEAR(axis.scaleMin, c.wantMin, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(axis.scaleMax, c.wantMax, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(axis.majorUnit, c.wantUnit, 1e-12) << c.lo << ".." << c.hi;
    // The automatic minor unit is a fifth of the major one: 10 gives 2, and 0.2 gives 0.04.
    EXPECT_NEAR(axis.minorUnit, c.wantUnit / 5, 1e-12);
    EXPECT_EQ(axis.laidOut, 1);
  }
}

TEST(ChartAxisLayout, PercentStackedAndRejectedRanges) {
  ChartDrawContext context = ChartTestContext(nullptr);
  ChartRect plot{10, 10, 300, 200};
  const ChartRect chart{0, 0, 320, 240};
  ChartAxis axis = ValueAxisForTest();
  axis.percentScale = 1;
  ASSERT_EQ(axis.Layout(&context, &plot, &chart, nullptr, 0, 0.2, 0.9), 1);
  EXPECT_DOUBLE_EQ(axis.scaleMin, 0);
  EXPECT_DOUBLE_EQ(axis.scaleMax, 1);
  EXPECT_NEAR(axis.majorUnit, 0.1, 1e-12);
  ChartAxis reversed = ValueAxisForTest();
  // A lower bound above the upper one is refused with -13, and laidOut stays 0, so the axis does
  // not pass for one with a usable scale.
  EXPECT_EQ(reversed.Layout(&context, &plot, &chart, nullptr, 0, 5, 1), -13);
  EXPECT_EQ(reversed.laidOut, 0);
  ChartAxis seriesAxis = ValueAxisForTest();
  seriesAxis.kind = 2;
  // A series axis is no error: the call succeeds but computes no scale. A caller therefore has to
  // look at laidOut and not only at the status.
  EXPECT_EQ(seriesAxis.Layout(&context, &plot, &chart, nullptr, 0, 0, 1), 1);
  EXPECT_EQ(seriesAxis.laidOut, 0);
}

// A unit finer than a few thousand intervals over the span counts as not
// given: otherwise 1e-12 over 100 asks for 10^14 gridlines.
TEST(ChartAxisLayout, FineUnitsCountAsNotGiven) {
  ChartDrawContext context = ChartTestContext(nullptr);
  ChartRect plot{10, 10, 300, 200};
  const ChartRect chart{0, 0, 320, 240};
  ChartAxis axis = ValueAxisForTest();
  // Both units are dropped and the automatic ones for 0 to 87 take their place, 10 and 2 as in the
  // scaling table. The second axis shows the other side of the limit: 25 is coarse enough and is
  // kept.
  axis.majorUnit = 1e-12;
  axis.minorUnit = 1e-12;
  ASSERT_EQ(axis.Layout(&context, &plot, &chart, nullptr, 0, 0, 87), 1);
  EXPECT_DOUBLE_EQ(axis.majorUnit, 10);
  EXPECT_DOUBLE_EQ(axis.minorUnit, 2);
  ChartAxis given = ValueAxisForTest();
  given.majorUnit = 25;
  ASSERT_EQ(given.Layout(&context, &plot, &chart, nullptr, 0, 0, 87), 1);
  EXPECT_DOUBLE_EQ(given.majorUnit, 25);
  ChartTestCanvas canvas(320, 240);
  ASSERT_TRUE(canvas.ok());
  // DrawLines works on the scale that Layout stored, so it has to come after it.
  axis.hasMajorGridlines = axis.hasMinorGridlines = 1;
  ASSERT_EQ(axis.DrawLines(canvas.engine(), &plot, 0), 1);
  // From 0 to 100 in tens there are 11 lines, both ends included.
  EXPECT_DOUBLE_EQ(axis.majorCount, 11);
  // Steps of 2 over the same span have 51 positions, and 49 without the two ends.
  EXPECT_DOUBLE_EQ(axis.minorCount, 49);
}

// A horizontal date axis labelled in 12-pixel Arial; the code stays the caller's.
ChartAxis DateAxisForTest(int baseTimeUnit, char* code) {
  // The tests pass 0 as base unit for daily data and 1 for months. Face and height are set because
  // the label text has to be measured to decide how many labels fit.
  ChartAxis axis;
  axis.SetConstructionDefaults();
  axis.kind = 1;
  axis.horizontal = 1;
  axis.baseTimeUnit = baseTimeUnit;
  axis.formatCode = code;
  axis.textProps.runProps.font.height = 12;
  std::strcpy(axis.textProps.runProps.font.faceName, "Arial");
  return axis;
}

// Frees the label strings before the array that holds them. formatCode is only detached, since it
// points at a char array on the test's stack and must not reach ChartMem_Free. Call it before that
// array goes out of scope.
void FreeDateLabels(ChartAxis* axis) {
  for (int i = 0; i < axis->labelCount; ++i) ChartMem_Free(axis->labels[i]);
  ChartMem_Free(axis->labels);
  axis->labels = nullptr;
  axis->formatCode = nullptr;
}

TEST(ChartAxisLayout, DateLabelsStepByCalendarMonths) {
  ChartTestCanvas canvas(64, 64);
  ASSERT_TRUE(canvas.ok());
  ChartDrawContext context = ChartTestContext(canvas.engine());
  char code[] = "d-mmm";
  ChartAxis axis = DateAxisForTest(1, code);
  // 2000 pixels for three months leave ample room, so the monthly step does not have to be made
  // coarser.
  ChartRect plot{0, 0, 2000, 200};
  const ChartRect chart{0, 0, 2100, 300};
  // 15 January 2019 to 15 April 2019.
  const double start = 43480, end = 43570;
  // The span is 31 + 28 + 31 = 90 days. A fixed step of 30 days would put the second label on 14
  // February, so the expected 15-Feb and 15-Mar prove that the step follows the calendar.
  ASSERT_EQ(axis.Layout(&context, &plot, &chart, nullptr, 0, start, end), 1);
  ASSERT_GE(axis.labelCount, 3);
  EXPECT_STREQ(axis.labels[0], "15-Jan");
  EXPECT_STREQ(axis.labels[1], "15-Feb");
  EXPECT_STREQ(axis.labels[2], "15-Mar");
  FreeDateLabels(&axis);
}

// A span of 10^12 days must neither overflow the day count nor loop for ever.
TEST(ChartAxisLayout, HugeDateSpanFinishes) {
  ChartTestCanvas canvas(64, 64);
  ASSERT_TRUE(canvas.ok());
  ChartDrawContext context = ChartTestContext(canvas.engine());
  char code[] = "d-mmm-yyyy";
  ChartAxis axis = DateAxisForTest(0, code);
  ChartRect plot{0, 0, 300, 200};
  const ChartRect chart{0, 0, 320, 240};
  // 1e12 is far above the largest 32-bit integer, about 2.1e9, so a day count kept in an int could
  // not hold it.
  ASSERT_EQ(axis.Layout(&context, &plot, &chart, nullptr, 0, 1, 1e12), 1);
  EXPECT_GT(axis.labelCount, 0);
  // The upper limit shows that the step grew with the span; the check before it rules out giving
  // up with no labels at all.
  EXPECT_LT(axis.labelCount, 1000);
  FreeDateLabels(&axis);
}

// 1000 daily points on a 300-pixel plot: coarser steps until the labels fit.
TEST(ChartAxisLayout, DateAxisStepsCoarserUntilLabelsFit) {
  ChartTestCanvas canvas(64, 64);
  ASSERT_TRUE(canvas.ok());
  ChartDrawContext context = ChartTestContext(canvas.engine());
  char code[] = "d-mmm-yyyy";
  ChartAxis axis = DateAxisForTest(0, code);
  ChartRect plot{0, 0, 300, 200};
  const ChartRect chart{0, 0, 320, 240};
  // One label a day would leave 0.3 pixels for each.
  ASSERT_EQ(axis.Layout(&context, &plot, &chart, nullptr, 0, 43000, 43999), 1);
  EXPECT_GT(axis.labelCount, 1);
  EXPECT_LT(axis.labelCount, 40);
  // Even weekly steps would ask for about 143 labels on 300 pixels, so the step has to grow beyond
  // 7 days.
  EXPECT_GT(axis.majorUnit, 7);
  FreeDateLabels(&axis);
}

// Builds a series with one level of category names and one point per name, at x = 1, 2, 3 and so
// on. The names are copied with ChartMem_StrDup because the series gives them back in Release,
// which the test has to call.
ChartSeries CategorySeriesForTest(const std::vector<std::string>& names) {
  ChartSeries series{};
  series.data.levels.assign(1, std::vector<char*>());
  for (size_t i = 0; i < names.size(); ++i) {
    series.data.levels[0].push_back(ChartMem_StrDup(names[i].c_str()));
    series.data.points.push_back({double(i + 1), 1.0, 0, nullptr});
  }
  // The x range matches the points: three names give 1 to 3, the same range the test passes to
  // Layout.
  series.data.xMin = 1;
  series.data.xMax = double(names.size());
  return series;
}

TEST(ChartAxisLayout, CategoryLabelsWrapRotateAndCut) {
  ChartTestCanvas canvas(64, 64);
  ASSERT_TRUE(canvas.ok());
  ChartDrawContext context = ChartTestContext(canvas.engine());
  // Each use gives a fresh axis, so nothing from the wrapped layout carries over into the rotated
  // one.
  auto categoryAxis = []() {
    ChartAxis axis;
    axis.SetConstructionDefaults();
    axis.kind = 0;
    axis.horizontal = 1;
    axis.textProps.runProps.font.height = 12;
    std::strcpy(axis.textProps.runProps.font.faceName, "Arial");
    return axis;
  };
  // Wider than their slots, with spaces: wrapped, still horizontal.
  ChartSeries wrapped = CategorySeriesForTest({"North region", "South region", "East region"});
  ChartAxis axis = categoryAxis();
  // Three categories share 150 pixels, 50 each. A full name such as North region is wider than
  // that in 12-pixel Arial, while each of its words fits, so the space becomes a line break and no
  // rotation is needed.
  ChartRect plot{0, 0, 150, 200};
  const ChartRect chart{0, 0, 300, 260};
  ASSERT_EQ(axis.Layout(&context, &plot, &chart, &wrapped, 1, 1, 3), 1);
  EXPECT_EQ(axis.labelRotation, 0);
  EXPECT_STREQ(axis.labels[0], "North\nregion");
  EXPECT_EQ(axis.labelCount, 3);
  EXPECT_DOUBLE_EQ(axis.majorUnit, 1);
  // Layout allocated the strings and the array; the test frees both, strings first.
  for (int i = 0; i < axis.labelCount; ++i) ChartMem_Free(axis.labels[i]);
  ChartMem_Free(axis.labels);
  wrapped.Release();
  // Many long names in a short chart: rotated and cut with "...".
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) names.push_back("Averylongcategorynamenumber" + std::to_string(i));
  ChartSeries crowded = CategorySeriesForTest(names);
  ChartAxis rotated = categoryAxis();
  // Twelve names share 240 pixels, 20 each, and have no space to wrap at. That leaves rotation,
  // and the low chart then forces the rotated text to be cut.
  ChartRect narrow{0, 0, 240, 100};
  const ChartRect shortChart{0, 0, 300, 150};
  ASSERT_EQ(rotated.Layout(&context, &narrow, &shortChart, &crowded, 1, 1, 12), 1);
  EXPECT_EQ(rotated.labelRotation, 2);
  const std::string first = rotated.labels[0];
  // Guards the substr below, which would throw if the label were shorter than three characters.
  ASSERT_GE(first.size(), 3u);
  EXPECT_LT(first.size(), names[0].size());
  EXPECT_EQ(first.substr(first.size() - 3), "...");
  // Rotated labels may take at most half the chart's height, here 75 of 150 pixels, with one pixel
  // allowed for rounding.
  EXPECT_LE(rotated.labelExtent, shortChart.height * 0.5 + 1);
  EXPECT_EQ(rotated.plotAutoLayout, 1);
  for (int i = 0; i < rotated.labelCount; ++i) ChartMem_Free(rotated.labels[i]);
  ChartMem_Free(rotated.labels);
  crowded.Release();
}

// Colours are held as 0xAABBGGRR, so the red byte is the lowest. The expected tints are made with
// Chart_ApplyTint itself: the test fixes which tints are applied, to which slot and in what order,
// not the tint formula.
TEST(ChartColours, PalettesAndCycles) {
  uint32_t palette[6] = {};
  int32_t kind = 0, kind2 = 0;
  Chart_SetDefaultPalette(palette, &kind, &kind2);
  EXPECT_EQ(palette[0], 0xFFA77245u);  // #4572A7 as 0xAABBGGRR
  kind = 1;
  Chart_SetDefaultPalette(palette, &kind, &kind2);
  EXPECT_EQ(palette[1], 0xFF317DEDu);  // #ED7D31
  // With kind2 at 2 the function leaves the caller's array as it was, which is why a zeroed array
  // is passed and still found zero.
  kind2 = 2;
  uint32_t untouched[6] = {};
  Chart_SetDefaultPalette(untouched, &kind, &kind2);
  EXPECT_EQ(untouched[0], 0u);
  // Seven series: two cycles; slot 0 darkened by 0.07, idx 6 lightened by 0.15.
  kind = kind2 = 0;
  Chart_SetDefaultPalette(palette, &kind, &kind2);
  uint32_t expectedDark = palette[0];
  Chart_ApplyTint(&expectedDark, -0.07);
  // Changes the palette in place, so Chart_AutoColour below gets the darkened colours. Calling it
  // twice on the same array would darken twice.
  Chart_DarkenPaletteForCount(palette, 7);
  EXPECT_EQ(palette[0], expectedDark);
  // Index 6 falls on slot 0 again (6 mod 6) in the second cycle. Its lightening starts from the
  // darkened slot colour and not from the original one.
  uint32_t expectedSeventh = expectedDark;
  Chart_ApplyTint(&expectedSeventh, 0.15);
  EXPECT_EQ(Chart_AutoColour(palette, 7, 6), expectedSeventh);
  EXPECT_EQ(Chart_AutoColour(palette, 7, 0), expectedDark);
  // Five cycles and more lighten by 0.08 per cycle.
  uint32_t many[6] = {};
  Chart_SetDefaultPalette(many, &kind, &kind2);
  // 30 series over 6 colours make five cycles, the first count that uses the other rule.
  Chart_DarkenPaletteForCount(many, 30);
  // Index 12 is slot 0 in cycle 2, so the tint is 2 x 0.08 = 0.16. The slot is read after the
  // darkening call, so whatever that call did to it is part of the expectation.
  uint32_t twelfth = many[0];
  Chart_ApplyTint(&twelfth, 0.16);
  EXPECT_EQ(Chart_AutoColour(many, 30, 12), twelfth);
}

TEST(ChartMarkers, AutomaticSequenceAndShapes) {
  // Symbol 11 asks for the automatic choice, which follows the series index through nine symbols
  // and then starts over: index 9 gets 2 again, like index 0. An explicit symbol such as 8 is
  // returned whatever the index.
  const int expected[10] = {2, 1, 3, 4, 5, 8, 9, 6, 7, 2};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Chart_ResolveMarkerSymbol(11, i), expected[i]) << i;
  EXPECT_EQ(Chart_ResolveMarkerSymbol(8, 3), 8);
  ChartTestCanvas canvas(40, 40);
  ASSERT_TRUE(canvas.ok());
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color red{255, 255, 0, 0};
  ASSERT_EQ(canvas.engine()->CreateSolidBrush(&brush, &red), 1);
  ChartMarker marker{};
  marker.size = 7;
  struct ShapeCase {
    int symbol;
    int minPixels, maxPixels;
  };
  // Size 7: s/2 = 3, s/8 = 0 (whole-number halvings).
  const ShapeCase shapes[] = {{1, 40, 60}, {2, 15, 40}, {6, 3, 3}, {7, 7, 7}, {8, 25, 45}, {3, 10, 30}};
  for (const ShapeCase& c : shapes) {
    vkdrw::Color white{255, 255, 255, 255};
    // Clip and background are reset before each shape, so the count below holds only the marker
    // just drawn.
    canvas.engine()->ResetClip();
    canvas.engine()->Clear(&white);
    marker.symbol = c.symbol;
    // No pen is passed, only the red brush, so the red pixels are the shape's fill.
    ASSERT_EQ(Chart_DrawMarker(canvas.engine(), &marker, 0, -1, nullptr, brush, 20, 20), 1);
    const int red = canvas.Count(0xFF0000);
    EXPECT_GE(red, c.minPixels) << c.symbol;
    EXPECT_LE(red, c.maxPixels) << c.symbol;
  }
  // One brush serves all shapes and is given back after the last of them.
  canvas.engine()->DisposeObject(brush);
  // Without an engine the call returns -13 before it needs the pen or the brush, both null here as
  // well.
  EXPECT_EQ(Chart_DrawMarker(nullptr, &marker, 0, -1, nullptr, nullptr, 0, 0), -13);
}

// Reads a chart, draws it on a recording engine and gives back the calls.
std::vector<std::string> RecordChart(const std::string& xml, double width, double height, int* status) {
  // The recorder works on the canvas's engine, so the canvas is declared first and destroyed last.
  // The calls are returned by value and outlive both; the render status goes out separately,
  // because a chart can succeed and still record nothing.
  ChartTestCanvas canvas{int(width), int(height)};
  ChartRecorder recorder(canvas.engine());
  ChartDrawContext context = ChartTestContext(&recorder);
  *status = ChartTestRender(xml, &recorder, &context, width, height);
  return recorder.calls;
}

// A call shorter than the prefix does not count, since compare then sees a shorter string.
int CountPrefix(const std::vector<std::string>& calls, const std::string& prefix) {
  int n = 0;
  for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
  return n;
}

TEST(ChartEntry, GroupChoiceAndNothingToDraw) {
  int status = 0;
  // Doughnut alone: nothing drawn.
  auto calls = RecordChart(ChartTestPart("<c:doughnutChart>" + ChartTestSeries(0, "1,2") + "</c:doughnutChart>"), 320,
                           240, &status);
  // Having nothing to draw is reported as success. The count of brushes is what tells that the
  // group was passed over.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(CountPrefix(calls, "brush"), 0);
  // No c:chart, or no c:plotArea: 1, nothing drawn.
  pugi::xml_document empty;
  empty.load_string("<c:chartSpace xmlns:c='http://schemas.openxmlformats.org/drawingml/2006/chart'/>");
  ChartTestCanvas canvas(32, 32);
  ChartDrawContext context = ChartTestContext(canvas.engine());
  const ChartRect target{0, 0, 32, 32};
  // The same part gives 1 here and -9 from the reader below: the entry point treats a part without
  // a chart as done, while reading alone reports that nothing was found.
  EXPECT_EQ(Chart_RenderChartSpace(&context, canvas.engine(), empty.first_child(), &target), 1);
  ChartSpace space{};
  EXPECT_EQ(Chart_ReadChartSpace(empty.first_child(), &space, &context), -9);
  // Free is also called after a read that failed, so it has to cope with a space that was filled
  // only in part.
  space.Free();
  EXPECT_EQ(Chart_RenderChartSpace(nullptr, canvas.engine(), empty.first_child(), &target), -13);
  // A line group before a bar group is read as the bar chart (type order).
  pugi::xml_document both;
  // The two groups carry different numbers of values, two for the line and three for the bars. The
  // point count checked below thus tells which group was read.
  both.load_string(ChartTestPart("<c:lineChart>" + ChartTestSeries(0, "1,2") + "<c:axId val='1'/><c:axId val='2'/></c:lineChart>"
                                 "<c:barChart><c:barDir val='col'/>" + ChartTestSeries(0, "3,4,5") +
                                 "<c:axId val='1'/><c:axId val='2'/></c:barChart>" + ChartTestAxes())
                       .c_str());
  ChartSpace read{};
  ASSERT_EQ(Chart_ReadChartSpace(both.first_child(), &read, &context), 1);
  // Type 2 is the bar chart, the same value the legend test gives its series.
  EXPECT_EQ(read.chartType, 2);
  ASSERT_EQ(read.seriesCount, 1);
  EXPECT_EQ(read.series[0].data.points.size(), 3u);
  ASSERT_NE(read.groupOptions, nullptr);
  // The part has no c:gapWidth, so this is the default.
  EXPECT_EQ(read.groupOptions->gapWidth, 150);
  read.Free();
}

// An empty c:title asks for an automatic text. With one series that is the series' name, S0 as
// ChartTestSeries writes it; with two there is no single name to take, and the general words are
// used.
TEST(ChartEntry, DefaultTitleAndRanges) {
  pugi::xml_document one;
  one.load_string(ChartTestPart("<c:barChart><c:barDir val='bar'/><c:grouping val='stacked'/>" +
                                    ChartTestSeries(0, "-1,-2,-3") + "<c:axId val='1'/><c:axId val='2'/></c:barChart>" +
                                    ChartTestAxes(),
                                "<c:title/>")
                      .c_str());
  ChartTestCanvas canvas(32, 32);
  ChartDrawContext context = ChartTestContext(canvas.engine());
  ChartSpace space{};
  // The title's paragraphs are read below without further checks on their count, so the read has
  // to succeed and the title has to exist first.
  ASSERT_EQ(Chart_ReadChartSpace(one.first_child(), &space, &context), 1);
  ASSERT_NE(space.title, nullptr);
  EXPECT_EQ(space.title->hasText, 1);
  EXPECT_STREQ(space.title->paragraphs[0].runs[0].text, "S0");
  // Horizontal bars: the value range moves to x; stacked negatives keep 0 on top.
  EXPECT_DOUBLE_EQ(space.xMax, 0);
  EXPECT_DOUBLE_EQ(space.xMin, -3);
  EXPECT_EQ(space.grouping, 3);
  space.Free();
  pugi::xml_document two;
  // This plot has no axes, and the part must still be read for its title.
  two.load_string(ChartTestPart("<c:lineChart>" + ChartTestSeries(0, "1") + ChartTestSeries(1, "2") +
                                    "</c:lineChart>",
                                "<c:title/>")
                      .c_str());
  ChartSpace second{};
  ASSERT_EQ(Chart_ReadChartSpace(two.first_child(), &second, &context), 1);
  EXPECT_STREQ(second.title->paragraphs[0].runs[0].text, "Chart Title");
  second.Free();
}

// A value axis without c:crossBetween: bars stand between its crossings
// (whole bands, the outer bars not cut), lines and areas on them.
TEST(ChartEntry, CrossBetweenDefaultsByChartType) {
  // The value axis is left open on purpose: each case appends its own c:crossBetween, or nothing,
  // and the loop then adds the closing tag.
  const std::string plain = "<c:catAx><c:axId val='1'/><c:delete val='0'/><c:axPos val='b'/><c:crossAx val='2'/>"
                            "</c:catAx><c:valAx><c:axId val='2'/><c:delete val='0'/><c:axPos val='l'/>"
                            "<c:crossAx val='1'/>";
  // want is 0 for crossings between the categories and 1 for crossings on them. The last two rows
  // go against the default of their chart type, so they show that a given element wins over it.
  struct Case {
    const char* group;
    const char* crossBetween;
    int32_t want;
  } cases[] = {
      {"barChart", "", 0},  {"bar3DChart", "", 0},  {"lineChart", "", 1},
      {"areaChart", "", 1}, {"barChart", "<c:crossBetween val='midCat'/>", 1},
      {"lineChart", "<c:crossBetween val='between'/>", 0},
  };
  ChartTestCanvas canvas(32, 32);
  ChartDrawContext context = ChartTestContext(canvas.engine());
  for (const Case& c : cases) {
    pugi::xml_document document;
    const std::string group = std::string("<c:") + c.group + ">" + ChartTestSeries(0, "1,2,3") +
                              "<c:axId val='1'/><c:axId val='2'/></c:" + c.group + ">";
    document.load_string(ChartTestPart(group + plain + c.crossBetween + "</c:valAx>").c_str());
    ChartSpace space{};
    ASSERT_EQ(Chart_ReadChartSpace(document.first_child(), &space, &context), 1) << c.group;
    ASSERT_EQ(space.axisCount, 2) << c.group;
    // Makes sure the second axis is the value axis before its crossing is compared.
    EXPECT_EQ(space.axes[1].kind, 3) << c.group;
    EXPECT_EQ(space.axes[1].crossBetween, c.want) << c.group << " " << c.crossBetween;
    space.Free();
  }
}

// Axes without c:axPos: categories below (left of horizontal bars), values
// across them, the first of two value axes below; one the file places makes
// its cross axis perpendicular. Drawn as the same chart with its places given.
TEST(ChartEntry, UnplacedAxesStandWhereTheChartKindPutsThem) {
  // Builds two axes that cross each other, ids 1 and 2. Either position may be an empty string,
  // which leaves c:axPos out, and catTag may be valAx, so the same helper serves the scatter
  // chart's two value axes.
  const auto axes = [](const char* catTag, const char* catPos, const char* valPos) {
    return std::string("<c:") + catTag + "><c:axId val='1'/>" + catPos + "<c:crossAx val='2'/></c:" + catTag +
           "><c:valAx><c:axId val='2'/>" + valPos + "<c:crossAx val='1'/></c:valAx>";
  };
  const std::string ids = "<c:axId val='1'/><c:axId val='2'/>";
  const std::string bars = "<c:barChart><c:barDir val='col'/>" + ChartTestSeries(0, "1,3,2") + ids + "</c:barChart>";
  const std::string across = "<c:barChart><c:barDir val='bar'/>" + ChartTestSeries(0, "1,3,2") + ids + "</c:barChart>";
  const std::string points = "<c:scatterChart>" + ChartTestSeries(0, "1,3,2") + ids + "</c:scatterChart>";
  struct Case {
    std::string plot;
    int32_t first, second;  // 1 b, 2 l, 3 r, 4 t
  } cases[] = {
      {bars + axes("catAx", "", ""), 1, 2},
      {across + axes("catAx", "", ""), 2, 1},
      {points + axes("valAx", "", ""), 1, 2},
      {bars + axes("catAx", "<c:axPos val='t'/>", ""), 4, 2},
      {bars + axes("catAx", "", "<c:axPos val='r'/>"), 1, 3},
      {bars + axes("catAx", "", "<c:axPos val='b'/>"), 2, 1},  // across a placed value axis
      {across + axes("dateAx", "", ""), 2, 1},
  };
  ChartTestCanvas canvas(32, 32);
  ChartDrawContext context = ChartTestContext(canvas.engine());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plot);
    pugi::xml_document document;
    document.load_string(ChartTestPart(c.plot).c_str());
    ChartSpace space{};
    ASSERT_EQ(Chart_ReadChartSpace(document.first_child(), &space, &context), 1);
    ASSERT_EQ(space.axisCount, 2);
    // The axes are picked by their id, so the test does not depend on the order in which they are
    // stored.
    const ChartAxis& first = space.axes[0].axisId == 1 ? space.axes[0] : space.axes[1];
    const ChartAxis& second = space.axes[0].axisId == 1 ? space.axes[1] : space.axes[0];
    EXPECT_EQ(first.position, c.first);
    EXPECT_EQ(second.position, c.second);
    // Bottom and top (1 and 4) make an axis horizontal, left and right make it vertical. The flag
    // has to agree with the position worked out for the axis, not only with one the file gives.
    EXPECT_EQ(first.horizontal, c.first == 1 || c.first == 4);
    EXPECT_EQ(second.horizontal, c.second == 1 || c.second == 4);
    space.Free();
  }
  int placedStatus = 0, unplacedStatus = 0;
  const auto placed = RecordChart(ChartTestPart(bars + axes("catAx", "<c:axPos val='b'/>", "<c:axPos val='l'/>")),
                                  320, 240, &placedStatus);
  const auto unplaced = RecordChart(ChartTestPart(bars + axes("catAx", "", "")), 320, 240, &unplacedStatus);
  EXPECT_EQ(placedStatus, 1);
  EXPECT_EQ(unplacedStatus, 1);
  // Two recordings without any labels would be equal as well; this makes sure there is something
  // to compare.
  EXPECT_GT(CountPrefix(unplaced, "text '"), 3);
  EXPECT_EQ(placed, unplaced);
}

// openpyxl writes the chart namespace as the default one, without "c:".
TEST(ChartEntry, UnprefixedChartNamespaceIsRead) {
  // The same part is drawn twice, once as built and once with the c: prefix removed and the
  // namespace declared as the default. Names with the a: prefix keep it, so the plain part mixes
  // unprefixed and prefixed elements.
  const std::string prefixed = ChartTestPart("<c:barChart><c:barDir val='col'/>" + ChartTestSeries(0, "1,2,3") +
                                             "<c:axId val='1'/><c:axId val='2'/></c:barChart>" + ChartTestAxes());
  std::string plain = prefixed;
  // Each loop starts again from the front and ends because the replacement does not contain the
  // text searched for. Closing tags need their own loop, since <c: does not match inside </c:.
  for (size_t at; (at = plain.find("<c:")) != std::string::npos;) plain.replace(at, 3, "<");
  for (size_t at; (at = plain.find("</c:")) != std::string::npos;) plain.replace(at, 4, "</");
  for (size_t at; (at = plain.find("xmlns:c=")) != std::string::npos;) plain.replace(at, 8, "xmlns=");
  int statusA = 0, statusB = 0;
  const auto a = RecordChart(prefixed, 320, 240, &statusA);
  const auto b = RecordChart(plain, 320, 240, &statusB);
  EXPECT_EQ(statusA, 1);
  EXPECT_EQ(statusB, 1);
  // Keeps two empty recordings from passing as equal.
  EXPECT_GT(CountPrefix(a, "brush"), 3);
  EXPECT_EQ(a, b);
}

TEST(ChartLegendPlacement, RightLegendTakesWidthUnlessOverlay) {
  ChartTestCanvas canvas(400, 300);
  ASSERT_TRUE(canvas.ok());
  ChartDrawContext context = ChartTestContext(canvas.engine());
  ChartSeries series[2] = {};
  // The names come from ChartMem_StrDup because Release at the end of the test frees them.
  series[0].name = ChartMem_StrDup("North");
  series[1].name = ChartMem_StrDup("South");
  series[1].idx = 1;
  for (ChartSeries& s : series) {
    s.chartType = 2;
    s.lineFill.fillAuto = 1;
    s.lineFill.lineStyle = 5;
  }
  ChartLegend legend{};
  legend.layout.automatic = 1;
  legend.lineFill.lineStyle = 5;
  legend.lineFill.fill.kind = 1;
  legend.textProps.runProps.font.height = 13;
  std::strcpy(legend.textProps.runProps.font.faceName, "Arial");
  const ChartRect chart{0, 0, 400, 300};
  struct PlacementCase {
    int position, overlay;
    bool widthShrinks, heightShrinks;
  };
  // Positions 3 and 4 stand beside the plot and take width, 0 and 2 stand above or below it and
  // take height, and 1 takes both. With overlay set the legend lies over the plot and the
  // rectangle keeps its size.
  const PlacementCase cases[] = {{3, 0, true, false}, {3, 1, false, false}, {4, 0, true, false},
                                 {0, 0, false, true}, {2, 0, false, true},  {2, 1, false, false},
                                 {1, 0, true, true}};
  for (const PlacementCase& c : cases) {
    legend.position = c.position;
    legend.overlay = c.overlay;
    // Draw cuts the legend's share out of this rectangle, so each case starts again from the whole
    // chart.
    ChartRect remaining = chart;
    ASSERT_EQ(ChartLegend_Draw(&legend, canvas.engine(), &chart, &remaining, series, 2, &context), 1);
    EXPECT_EQ(remaining.width < chart.width, c.widthShrinks) << c.position << "/" << c.overlay;
    EXPECT_EQ(remaining.height < chart.height, c.heightShrinks) << c.position << "/" << c.overlay;
  }
  // Every entry deleted: nothing drawn, nothing taken.
  ChartLegendEntry entries[2] = {};
  // Entries belong to series by idx: the first keeps 0 from the initialiser, the second is set to
  // 1, so both series lose their entry. The position and overlay chosen below would otherwise take
  // width.
  entries[0].deleted = entries[1].deleted = 1;
  entries[1].idx = 1;
  legend.entries = entries;
  legend.entryCount = 2;
  legend.overlay = 0;
  legend.position = 3;
  ChartRect remaining = chart;
  ASSERT_EQ(ChartLegend_Draw(&legend, canvas.engine(), &chart, &remaining, series, 2, &context), 1);
  EXPECT_DOUBLE_EQ(remaining.width, chart.width);
  for (ChartSeries& s : series) s.Release();
}

TEST(ChartLegendPlacement, TenThousandEntriesFinish) {
  std::string sers;
  // Each series has a single point, so the load lies in the number of series and legend entries
  // and not in the data. With room for only a fraction of the entries on 320 x 240, fitting them
  // has to come to an end.
  for (int i = 0; i < 10000; ++i) sers += ChartTestSeries(i, "1");
  int status = 0;
  const auto calls = RecordChart(ChartTestPart("<c:barChart><c:barDir val='col'/>" + sers +
                                                   "<c:axId val='1'/><c:axId val='2'/></c:barChart>" + ChartTestAxes(),
                                               "<c:legend><c:legendPos val='b'/></c:legend>"),
                                 320, 240, &status);
  EXPECT_EQ(status, 1);
}

// Names of one and two characters in a framed legend, beside and below the
// plot: every entry's text ends before the frame (a box of 1.5 entry widths
// alone cut such names at its clip).
TEST(ChartLegendPlacement, ShortNamesFitInsideTheBox) {
  // A red line of 12700 EMU, one point wide, so the legend's box can be found again in the pixels.
  const std::string frame =
      "<c:overlay val='0'/><c:spPr><a:noFill/><a:ln w='12700'><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
      "</a:ln></c:spPr>";
  auto named = [](const std::string& name) {
    std::string series = ChartTestSeries(0, "3,5");
    // Replaces the seven characters up to the end of S0 and leaves the following < in place, so a
    // name of any length fits.
    series.replace(series.find("<c:v>S0<"), 7, "<c:v>" + name);
    return series;
  };
  // The series helper gives two-character names such as S0; named gives a single letter. Both are
  // tried with the legend at the side and with it above or below the plot.
  struct Case {
    const char* position;
    std::string series;
  } cases[] = {{"r", ChartTestSeries(0, "3,5") + ChartTestSeries(1, "4,2")},
               {"b", ChartTestSeries(0, "3,5") + ChartTestSeries(1, "4,2") + ChartTestSeries(2, "1,2")},
               {"r", named("W")},
               {"t", named("W")}};
  for (const Case& c : cases) {
    ChartTestCanvas canvas(480, 320);
    ASSERT_TRUE(canvas.ok());
    ChartDrawContext context = ChartTestContext(canvas.engine());
    const std::string xml = ChartTestPart("<c:barChart><c:barDir val='col'/>" + c.series +
                                              "<c:axId val='1'/><c:axId val='2'/></c:barChart>" + ChartTestAxes(),
                                          "<c:legend><c:legendPos val='" + std::string(c.position) + "'/>" + frame +
                                              "</c:legend>");
    ASSERT_EQ(ChartTestRender(xml, canvas.engine(), &context, 480, 320), 1);
    // The frame: the box of the red pixels.
    int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
    for (int y = 0; y < canvas.height(); ++y)
      for (int x = 0; x < canvas.width(); ++x) {
        const uint32_t p = canvas.Rgb(x, y);
        // The margins leave room for frame pixels blended with the background.
        if ((p >> 16) > 200 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90) {
          left = std::min(left, x), right = std::max(right, x);
          top = std::min(top, y), bottom = std::max(bottom, y);
        }
      }
    ASSERT_LT(left, right) << c.position;
    // The rightmost dark text pixel inside it leaves a column free.
    int text = -1;
    // Starts two pixels inside the frame so that its own pixels are not taken for text, but runs
    // up to the column next to the right line, where text that is too long would show.
    for (int y = top + 2; y < bottom - 1; ++y)
      for (int x = left + 2; x < right; ++x) {
        const uint32_t p = canvas.Rgb(x, y);
        // All three channels must be dark. A colour key such as #4572A7 has a blue channel of 167
        // and is not counted as text.
        if ((p >> 16) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100) text = std::max(text, x);
      }
    EXPECT_GT(text, left) << c.position << ": no text in the legend";
    // With the frame's right line at 200, the last text pixel may lie at 197.
    EXPECT_LT(text, right - 2) << c.position << ": text reaches the frame at " << right;
  }
}

// Builds a title of one paragraph with one run. Everything it points to comes from ChartMem
// functions, because the test hands the whole title to ChartTitle_Delete. The run's length has to
// match its text in bytes.
ChartTitle* TitleForTest(const std::string& text) {
  ChartTitle* title = ChartTitle_New();
  title->hasText = 1;
  title->layout.automatic = 1;
  title->lineFill.lineStyle = 5;
  title->lineFill.fill.kind = 1;
  title->paragraphs = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph)));
  title->paragraphCount = 1;
  title->paragraphs[0].runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun)));
  title->paragraphs[0].runCount = 1;
  ChartTextRun& run = title->paragraphs[0].runs[0];
  run.text = ChartMem_StrDup(text.c_str());
  run.length = int(text.size());
  run.runProps.font.height = 24;
  run.runProps.font.weight = 700;
  std::strcpy(run.runProps.font.faceName, "Arial");
  run.runProps.fill.colour = 0xFF000000u;
  title->textProps.runProps = run.runProps;
  return title;
}

TEST(ChartTitleBreaking, WordsWrapAndTheTitleTakesItsHeight) {
  ChartTestCanvas canvas(300, 200);
  ASSERT_TRUE(canvas.ok());
  ChartRecorder recorder(canvas.engine());
  ChartDrawContext context = ChartTestContext(&recorder);
  ChartTitle* title = TitleForTest("Quarterly revenue by region and product line");
  const ChartRect chart{0, 0, 300, 200};
  ChartRect remaining = chart;
  // The rectangle starts as the whole chart; on return the title's share has been taken off its
  // top.
  ASSERT_EQ(ChartTitle_Draw(title, &context, &recorder, &chart, &remaining, 0.5), 1);
  const auto texts = recorder.With("text '");
  // ASSERT, since the next check reads the first text and a title left on one line could not prove
  // any wrapping.
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0].substr(0, 15), "text 'Quarterly");
  EXPECT_GT(remaining.y, 40);
  // The height shrinks by as much as y moves down, so the lower edge stays at 200. If only one of
  // them changed, the plot would run out of the chart or leave a gap.
  EXPECT_DOUBLE_EQ(remaining.y + remaining.height, 200);
  EXPECT_GE(title->paragraphs[0].runs[0].breakCount, 1);
  ChartTitle_Delete(title);
}

// One word of 10,000 characters in a narrow chart: each cut moves on by at
// least one character, so the breaking ends.
TEST(ChartTitleBreaking, LongWordInNarrowChartEnds) {
  ChartTestCanvas canvas(60, 200);
  ASSERT_TRUE(canvas.ok());
  ChartDrawContext context = ChartTestContext(canvas.engine());
  ChartTitle* title = TitleForTest(std::string(10000, 'W'));
  const ChartRect chart{0, 0, 60, 200};
  ChartRect remaining = chart;
  EXPECT_EQ(ChartTitle_Draw(title, &context, canvas.engine(), &chart, &remaining, 0.5), 1);
  ChartTitle_Delete(title);
  // A word of 32 letters has no space to wrap at either, but here several letters fit on a line.
  // It still has to be cut at least once to stay within 200 pixels.
  ChartTitle* proportional = TitleForTest("Averyveryverylongsinglewordtitle");
  const ChartRect wide{0, 0, 200, 200};
  // The first title has used this rectangle up, so it is set to the second chart before being
  // passed again.
  remaining = wide;
  ASSERT_EQ(ChartTitle_Draw(proportional, &context, canvas.engine(), &wide, &remaining, 0.5), 1);
  EXPECT_GE(proportional->paragraphs[0].runs[0].breakCount, 1);
  ChartTitle_Delete(proportional);
}

// Overlap 200 with two series and no gap made the thickness divide by zero.
TEST(ChartBars, GapAndOverlapAreClampedToTheirRanges) {
  // Two series at overlap 200 would cover 2 - 1 x 2.0 = 0 bar widths. Held at 100 they cover 2 - 1
  // = 1, the bars lying exactly on each other. The second pair goes beyond both limits, and the
  // third sits on the lower limit for overlap.
  for (const char* options : {"<c:gapWidth val='0'/><c:overlap val='200'/>", "<c:gapWidth val='-100'/><c:overlap val='300'/>",
                              "<c:gapWidth val='150'/><c:overlap val='-100'/>"}) {
    int status = 0;
    const auto calls =
        RecordChart(ChartTestPart("<c:layout><c:manualLayout><c:layoutTarget val='inner'/><c:xMode val='edge'/>"
                                  "<c:yMode val='edge'/><c:x val='0.1'/><c:y val='0.1'/><c:w val='0.8'/><c:h val='0.8'/>"
                                  "</c:manualLayout></c:layout><c:barChart><c:barDir val='col'/>" +
                                  ChartTestSeries(0, "1,2") + ChartTestSeries(1, "2,1") + std::string(options) +
                                  "<c:axId val='1'/><c:axId val='2'/></c:barChart>" + ChartTestAxes()),
                    320, 240, &status);
    EXPECT_EQ(status, 1) << options;
    ChartTestCanvas canvas(320, 240);
    ChartDrawContext context = ChartTestContext(canvas.engine());
    // Drawn a second time with fixed colours so that pixels can be counted. The values are
    // mirrored, 1,2 against 2,1: even when the bars lie fully on each other, each series is the
    // taller one in one category and stays visible there.
    ASSERT_EQ(ChartTestRender(ChartTestPart("<c:layout><c:manualLayout><c:layoutTarget val='inner'/><c:xMode val='edge'/>"
                                            "<c:yMode val='edge'/><c:x val='0.1'/><c:y val='0.1'/><c:w val='0.8'/><c:h val='0.8'/>"
                                            "</c:manualLayout></c:layout><c:barChart><c:barDir val='col'/>" +
                                            ChartTestSeries(0, "1,2", "<c:spPr><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></c:spPr>") +
                                            ChartTestSeries(1, "2,1", "<c:spPr><a:solidFill><a:srgbClr val='0000FF'/></a:solidFill></c:spPr>") +
                                            std::string(options) + "<c:axId val='1'/><c:axId val='2'/></c:barChart>" +
                                            ChartTestAxes()),
                              canvas.engine(), &context, 320, 240),
              1);
    // Both series show, each within the plot.
    const int red = canvas.Count(0xFF0000), blue = canvas.Count(0x0000FF);
    EXPECT_GT(red, 100) << options;
    EXPECT_GT(blue, 100) << options;
    // The plot is 256 x 192 = 49152 pixels. Bars grown out of proportion by a bad thickness would
    // cover all of it.
    EXPECT_LT(red + blue, int(0.8 * 320 * 0.8 * 240)) << options;
  }
}

TEST(ChartRadar, MissingPointKeepsLaterValuesOnTheirSpokes) {
  // Four spokes; the second value is missing, the third lies on spoke 2 (down).
  const std::string cats = "<c:cat><c:strLit><c:ptCount val='4'/><c:pt idx='0'><c:v>N</c:v></c:pt><c:pt idx='1'>"
                           "<c:v>E</c:v></c:pt><c:pt idx='2'><c:v>S</c:v></c:pt><c:pt idx='3'><c:v>W</c:v></c:pt>"
                           "</c:strLit></c:cat>";
  // The cache announces four points but leaves out idx 1. The remaining values carry idx 0, 2 and
  // 3, and these decide the spoke, not their place in the list.
  const std::string ser = "<c:ser><c:idx val='0'/><c:order val='0'/><c:spPr><a:ln w='12700'><a:solidFill>"
                          "<a:srgbClr val='FF0000'/></a:solidFill></a:ln></c:spPr>" + cats +
                          "<c:val><c:numLit><c:ptCount val='4'/><c:pt idx='0'><c:v>10</c:v></c:pt>"
                          "<c:pt idx='2'><c:v>10</c:v></c:pt><c:pt idx='3'><c:v>10</c:v></c:pt></c:numLit></c:val></c:ser>";
  // The scale is fixed at 0 to 10, so each value of 10 lies on the outer radius and the expected
  // corners come out as whole numbers. Labels are switched off, and the value axis has no line of
  // its own.
  const std::string axes =
      "<c:catAx><c:axId val='1'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
      "<c:axPos val='b'/><c:tickLblPos val='none'/><c:crossAx val='2'/></c:catAx><c:valAx><c:axId val='2'/>"
      "<c:scaling><c:orientation val='minMax'/><c:max val='10'/><c:min val='0'/></c:scaling><c:delete val='0'/>"
      "<c:axPos val='l'/><c:tickLblPos val='none'/><c:spPr><a:ln><a:noFill/></a:ln></c:spPr><c:crossAx val='1'/></c:valAx>";
  ChartTestCanvas canvas(300, 300);
  ASSERT_TRUE(canvas.ok());
  ChartRecorder recorder(canvas.engine());
  ChartDrawContext context = ChartTestContext(&recorder);
  const std::string xml = ChartTestPart(
      "<c:layout><c:manualLayout><c:layoutTarget val='inner'/><c:xMode val='edge'/><c:yMode val='edge'/>"
      "<c:x val='0.1'/><c:y val='0.1'/><c:w val='0.8'/><c:h val='0.8'/></c:manualLayout></c:layout>"
      "<c:radarChart><c:radarStyle val='marker'/>" + ser + "<c:axId val='1'/><c:axId val='2'/></c:radarChart>" + axes);
  ASSERT_EQ(ChartTestRender(xml, &recorder, &context, 300, 300), 1);
  // Centre (150, 150), radius 120: the line joins S (150, 270) to W (30, 150).
  bool southToWest = false;
  // If the values closed up over the gap, the last two would sit on the spokes to the right and
  // down, and the line would join (270, 150) to (150, 270) instead.
  for (const std::string& c : recorder.With("line "))
    if (c == "line 150,270 30,150") southToWest = true;
  EXPECT_TRUE(southToWest);
}

// A flat pie without axes, automatic plot: 18 points (24 pixels at 96 dpi,
// not scaled with the chart) off every side, the circle the square of the
// smaller side centred in what is left; a manual plot layout is measured on
// the chart rectangle instead and the circle centred in it.
TEST(ChartPie, PlotMarginAndManualLayout) {
  struct PieCase {
    const char* layout;
    double width, height;
    double x, y, side;
  };
  // 604 x 378 leaves 556 x 330 inside the margins, so the circle is 330 wide and starts at x =
  // 137. 300 x 500 leaves 252 x 452, which puts the circle 100 further down, at y = 124. The
  // manual layout gives a box of 480 x 360 at (60, 20) on 600 x 400, so the circle of 360 starts
  // at x = 120, with no 24-pixel margin added.
  const PieCase cases[] = {
      {"", 604, 378, (604 - 330) / 2.0, 24, 330},
      {"", 300, 500, 24, 24 + (452 - 252) / 2.0, 252},
      {"<c:layout><c:manualLayout><c:layoutTarget val='inner'/><c:xMode val='edge'/><c:yMode val='edge'/>"
       "<c:x val='0.1'/><c:y val='0.05'/><c:w val='0.8'/><c:h val='0.9'/></c:manualLayout></c:layout>",
       600, 400, 60 + (480 - 360) / 2.0, 20, 360},
  };
  for (const PieCase& c : cases) {
    int status = 0;
    const auto calls =
        RecordChart(ChartTestPart(std::string(c.layout) + "<c:pieChart>" + ChartTestSeries(0, "3,7,4,9") + "</c:pieChart>"),
                    c.width, c.height, &status);
    EXPECT_EQ(status, 1);
    char expected[96];
    // The text ends at from, because the angles after it differ from slice to slice while the four
    // slices share one bounding box.
    std::snprintf(expected, sizeof expected, "pie %.2f,%.2f %.2fx%.2f from", c.x, c.y, c.side, c.side);
    ASSERT_EQ(CountPrefix(calls, "pie "), 4) << c.width;
    EXPECT_EQ(CountPrefix(calls, expected), 4) << c.width << "x" << c.height << ": " << calls[0];
  }
}

// A pie's data labels: the pieces they show, in their number format (or the
// values' own), joined by their separator; labels that are deleted, show
// nothing or belong to another reader's model draw no text.
TEST(ChartPie, DataLabelTexts) {
  // These flags are off in each case, so a case only names the pieces it tests.
  const std::string flags = "<c:showLegendKey val='0'/><c:showSerName val='0'/><c:showBubbleSize val='0'/>";
  auto labels = [&](const std::string& inner) { return "<c:dLbls>" + inner + flags + "</c:dLbls>"; };
  struct LabelCase {
    const char* name;
    std::string labels;
    std::vector<std::string> texts;
  };
  // The values add up to 25, so the shares are 3/25 = 12%, 28%, 16% and 44%. The series has no
  // category names, so the categories are numbered from 1, and the category stands before the
  // value: 1; 3.
  const LabelCase cases[] = {
      {"percent", labels("<c:showVal val='0'/><c:showCatName val='0'/><c:showPercent val='1'/>"),
       {"12%", "28%", "16%", "44%"}},
      {"percent in its format",
       labels("<c:numFmt formatCode='0.0%' sourceLinked='0'/><c:showVal val='0'/><c:showCatName val='0'/>"
              "<c:showPercent val='1'/>"),
       {"12.0%", "28.0%", "16.0%", "44.0%"}},
      {"value and category",
       labels("<c:separator>; </c:separator><c:showVal val='1'/><c:showCatName val='1'/><c:showPercent val='0'/>"),
       {"1; 3", "2; 7", "3; 4", "4; 11"}},
      {"value in its format",
       labels("<c:numFmt formatCode='0.00' sourceLinked='0'/><c:showVal val='1'/><c:showCatName val='0'/>"
              "<c:showPercent val='0'/>"),
       {"3.00", "7.00", "4.00", "11.00"}},
      {"deleted", "<c:dLbls><c:delete val='1'/></c:dLbls>", {}},
      {"nothing shown", labels("<c:showVal val='0'/><c:showCatName val='0'/><c:showPercent val='0'/>"), {}},
  };
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(c.name);
    int status = 0;
    const auto calls = RecordChart(
        ChartTestPart("<c:pieChart><c:varyColors val='1'/>" + ChartTestSeries(0, "3,7,4,11", c.labels) +
                      "</c:pieChart>"),
        400, 300, &status);
    EXPECT_EQ(status, 1);
    std::vector<std::string> texts;
    // The texts are kept in drawing order and not sorted, so the labels also have to come slice by
    // slice.
    for (const std::string& call : calls)
      if (call.compare(0, 6, "text '") == 0) texts.push_back(call.substr(6, call.rfind("' at") - 6));
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(ChartPie3D, ShadeStepsAndSideColour) {
  std::string values;
  // Thirteen values, 1 to 13: the slices use the six palette colours twice and then begin a third
  // round.
  for (int i = 0; i < 13; ++i) values += (i ? "," : "") + std::to_string(i + 1);
  const std::string part = ChartTestPart("<c:pie3DChart>" + ChartTestSeries(0, values) + "</c:pie3DChart>",
                                         "<c:view3D><c:rotX val='30'/></c:view3D>");
  // The values reach the 3D pie through a number cache.
  std::string cached = part;
  // This turns the opening tag into numRef followed by numCache, but the closing tag into the same
  // order, which is wrong for closing. The next loop swaps that pair; its 23 characters are the
  // two tags together.
  for (size_t at; (at = cached.find("numLit")) != std::string::npos;) cached.replace(at, 6, "numRef><c:numCache");
  for (size_t at; (at = cached.find("</c:numRef><c:numCache>")) != std::string::npos;)
    cached.replace(at, 23, "</c:numCache></c:numRef>");
  int status = 0;
  const auto calls = RecordChart(cached, 400, 300, &status);
  EXPECT_EQ(status, 1);
  uint32_t palette[6] = {};
  int32_t kind = 0, kind2 = 0;
  Chart_SetDefaultPalette(palette, &kind, &kind2);
  // The thirteenth slice, index 12, is back at slot 0 after two full rounds. The shade builds up
  // round by round: first -0.12, then -0.24 on top of the result, which is not the same as one
  // tint of -0.36.
  uint32_t twelfth = palette[0];
  Chart_TintIfSet(&twelfth, -0.12);
  Chart_TintIfSet(&twelfth, -0.24);
  char expected[32];
  // The recorder writes brushes as alpha, red, green, blue, while the palette value has red in its
  // lowest byte, so the bytes are taken from the low end up.
  std::snprintf(expected, sizeof expected, "brush ff%02x%02x%02x", twelfth & 0xFF, (twelfth >> 8) & 0xFF,
                (twelfth >> 16) & 0xFF);
  bool found = false;
  for (const std::string& c : calls) found |= c == expected;
  EXPECT_TRUE(found) << expected;
  // Each channel is lowered on its own and stops at 0: red goes from 255 to 205 (CD), green and
  // blue stay 0, and alpha is kept.
  EXPECT_EQ(Chart3DPie_SideColour(0xFF0000FFu), 0xFF0000CDu);  // 255 - 50
  const ChartRect box{0, 0, 100, 100};
  // Angles are measured from the centre of the box, with 0 at the right. As y grows downwards, the
  // bottom is 90 and the top is 270, clockwise like the pie's slices.
  EXPECT_NEAR(Chart_PointAngle(&box, 100, 50), 0, 1e-9);
  EXPECT_NEAR(Chart_PointAngle(&box, 50, 100), 90, 1e-9);
  EXPECT_NEAR(Chart_PointAngle(&box, 0, 50), 180, 1e-9);
  EXPECT_NEAR(Chart_PointAngle(&box, 50, 0), 270, 1e-9);
}

// The pie box is 0.62 of the rectangle at (0.05, 0.24); a tilt of 30 lifts
// the top face by the depth factor 75 / (h x 85 / 180) of d / 2.
TEST(ChartPie3D, ProportionsOfTheTiltedPie) {
  ChartTestCanvas canvas(400, 300);
  ASSERT_TRUE(canvas.ok());
  ChartRecorder recorder(canvas.engine());
  ChartDrawContext context = ChartTestContext(&recorder);
  ChartPie3D pie{};
  pie.rotX = 30;
  pie.depth = 75;
  double values[1] = {5};
  ChartFill colours[1] = {{0, 0xFF0000FFu, {}}};
  // The pie only points at these local arrays, so they have to live until the last draw call
  // below.
  pie.values = values;
  pie.valueCount = 1;
  pie.colours = colours;
  pie.colourCount = 1;
  const ChartRect target{0, 0, 400, 300};
  ASSERT_EQ(Chart_DrawPie3D(&recorder, &context, &pie, &target), 1);
  // h = 186, d = 31 and f = 75 / 87.83 = 0.854. The top face therefore starts at 72 + 31 - 0.854 x
  // 15.5 = 89.76 and is 186 - 62 = 124 high; across, it runs 248 pixels from x = 20.
  const double h = 0.62 * 300, d = h * 30 / 180, f = 75 / (h * 85 / 180);
  char expected[160];
  std::snprintf(expected, sizeof expected, "pie %.2f,%.2f %.2fx%.2f from", 20.0, 72 + d - f * d / 2, 248.0, h - 2 * d);
  const auto pies = recorder.With("pie ");
  // One value gives one pie call. ASSERT, since the checks below read it.
  ASSERT_EQ(pies.size(), 1u);
  // Compares only up to from; the sweep is looked at separately.
  EXPECT_EQ(pies[0].substr(0, std::strlen(expected)), expected);
  // One value: a whole ellipse.
  EXPECT_NE(pies[0].find("over 360.00"), std::string::npos) << pies[0];
  EXPECT_EQ(Chart_DrawPie3D(nullptr, &context, &pie, &target), -13);
}

// Hostile parts finish and give the kernel's tracked resources back.
TEST(ChartEntry, HostilePartsFinishAndReleaseEverything) {
  const std::string bar = "<c:barChart><c:barDir val='col'/>" + ChartTestSeries(0, "1,2,3") +
                          "<c:axId val='1'/><c:axId val='2'/></c:barChart>";
  std::string points;
  // 300,000 points in one series, with values running from 0 to 96 again and again, so the line
  // keeps moving up and down.
  for (int i = 0; i < 300000; ++i) points += "<c:pt idx='" + std::to_string(i) + "'><c:v>" + std::to_string(i % 97) + "</c:v></c:pt>";
  // A marker is asked for at each point, so both the line and the marker drawing have to cope with
  // the count.
  const std::string bigLine = "<c:lineChart><c:marker val='1'/><c:ser><c:idx val='0'/><c:order val='0'/><c:marker><c:symbol val='circle'/>"
                              "<c:size val='5'/></c:marker><c:val><c:numLit><c:ptCount val='300000'/>" + points +
                              "</c:numLit></c:val></c:ser><c:axId val='1'/><c:axId val='2'/></c:lineChart>";
  // In order: units far too fine, a maximum below the minimum with a negative log base, a layout
  // of NaN and huge numbers, the long line, a radar whose axis ids lead to no axis, a tilt of a
  // billion degrees, an empty doughnut, and a title of one endless word.
  const std::string cases[] = {
      ChartTestPart(bar + ChartTestAxes("", "<c:majorUnit val='1e-12'/><c:minorUnit val='1e-12'/>")),
      ChartTestPart(bar + ChartTestAxes("", "<c:scaling><c:max val='1'/><c:min val='5'/><c:logBase val='-2'/></c:scaling>")),
      ChartTestPart("<c:layout><c:manualLayout><c:x val='NaN'/><c:y val='1e300'/><c:w val='1e300'/><c:h val='NaN'/>"
                    "</c:manualLayout></c:layout>" + bar + ChartTestAxes()),
      ChartTestPart(bigLine + ChartTestAxes()),
      ChartTestPart("<c:radarChart>" + ChartTestSeries(0, "1,2,3") + "<c:axId val='1'/><c:axId val='2'/></c:radarChart>"),
      ChartTestPart("<c:pie3DChart>" + ChartTestSeries(0, "1,2") + "</c:pie3DChart>", "<c:view3D><c:rotX val='1000000000'/></c:view3D>"),
      ChartTestPart("<c:doughnutChart/>"),
      ChartTestPart(bar, "<c:title><c:tx><c:rich><a:p><a:r><a:t>" + std::string(10000, 'x') + "</a:t></a:r></a:p></c:rich></c:tx></c:title>"),
  };
  // Taken before the first chart. Each round's canvas and context end with the round, so after the
  // loop only resources that were not given back can raise the count.
  const int64_t before = V_ResourceCount(0);
  for (const std::string& xml : cases) {
    ChartTestCanvas canvas(320, 240);
    ChartDrawContext context = ChartTestContext(canvas.engine());
    const int status = ChartTestRender(xml, canvas.engine(), &context, 320, 240);
    // A refusal with a negative code is as good as a drawn chart here. What counts is that the
    // call comes back with one or the other.
    EXPECT_TRUE(status == 1 || status < 0) << status;
    EXPECT_NE(status, -999);
  }
  EXPECT_EQ(V_ResourceCount(0), before);
}

}  // namespace
