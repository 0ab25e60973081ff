// Chart substreams in the shared chart model: LibreOffice's charts judged
// against its own XLSX conversion of the same workbook, and record-level
// cases (chart kinds, default series names, skipped groups, bad records,
// truncation) over substreams the test writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CfbTestSupport.h"
#include "CompoundFile.h"
#include "ChartDrawTestSupport.h"
#include "ChartModel.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace {

// Without VK_TEST_SOURCE_DIR the name is taken relative to the working directory, so the test then
// has to be started from its source directory.
std::string ChartFixture(const std::string& name) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return std::string(dir ? dir : ".") + "/" + name;
}

std::string ChartPython() {
  const char* python = std::getenv("VK_PYTHON");
  return python ? python : "/usr/bin/python3";
}

// Ordered by the model's chartType, which starts at 1: type 2 is at index 1, "barChart". The words
// have to match the expected dump letter for letter.
const char* const kChartKindNames[13] = {"areaChart",   "barChart",    "lineChart",   "radarChart", "scatterChart",
                                         "pieChart",    "bar3DChart",  "line3DChart", "ofPieChart", "pie3DChart",
                                         "area3DChart", "bubbleChart", "doughnutChart"};

// A range that is not valid prints as "-", and the sheet name with its "!" is left out when there
// is none, so sheet "Data" with text "A1:B2" gives "Data!A1:B2".
std::string RangeText(const ChartCellRange& r) {
  if (!r.valid) return "-";
  return (r.sheet ? std::string(r.sheet) + "!" : std::string()) + r.text;
}

// One chart in the form xlsx_charts.py prints.
std::string ChartBlock(const ChartSpace& c) {
  // Type 0 is a chart without a kind; the range check below keeps it and values above 13 away from
  // the name table.
  const int k = c.chartType;
  const std::string kind = k >= 1 && k <= 13 ? kChartKindNames[k - 1] : "none";
  std::string grouping = "-";
  // Area, bar and line charts and their 3-D forms have a grouping; for the other kinds the field
  // stays "-" whatever the model holds.
  if (k == 1 || k == 2 || k == 3 || k == 7 || k == 8 || k == 11) {
    // Indexed by the model's value: 0 standard, 1 clustered, 2 percent stacked, 3 stacked, the
    // same numbers ChartKindsByMeaning expects.
    static const char* const kGroupings[4] = {"standard", "clustered", "percentStacked", "stacked"};
    grouping = c.grouping >= 0 && c.grouping < 4 ? kGroupings[c.grouping] : "?";
  }
  static const char* const kLegend[5] = {"b", "tr", "t", "r", "l"};
  const std::string legend =
      c.legend ? (c.legend->position >= 0 && c.legend->position < 5 ? kLegend[c.legend->position] : "?") : "-";
  std::string axes;
  static const char* const kAxisKinds[4] = {"catAx", "dateAx", "serAx", "valAx"};
  // The mask keeps the index inside the four names.
  for (int i = 0; i < c.axisCount; ++i) axes += std::string(i ? "," : "") + kAxisKinds[c.axes[i].kind & 3];
  std::string out = "chart " + kind + " " + grouping + " title=" + (c.title && c.title->text ? c.title->text : "") +
                    " legend=" + legend + " axes=" + (axes.empty() ? "-" : axes) +
                    " series=" + std::to_string(c.seriesCount);
  for (int i = 0; i < c.seriesCount; ++i) {
    const ChartSeries& s = c.series[i];
    out += "\n  series " + std::string(s.name ? s.name : "") + " " + RangeText(s.nameRange) + " " +
           RangeText(s.data.valueRange) + " " + RangeText(s.data.categoryRange) + " values=";
    for (size_t p = 0; p < s.data.points.size(); ++p) {
      char number[32];
      std::snprintf(number, sizeof number, "%g", s.data.points[p].y);
      // A missing point leaves its place empty between the commas, as in "1,,3", so the points
      // after it keep their positions.
      out += std::string(p ? "," : "") + (s.data.points[p].missing ? "" : number);
    }
    out += " categories=";
    // Only the first category level is printed, and a null entry counts as an empty one.
    for (size_t p = 0; !s.data.levels.empty() && p < s.data.levels[0].size(); ++p)
      out += std::string(p ? "," : "") + (s.data.levels[0][p] ? s.data.levels[0][p] : "");
  }
  return out;
}

// RRGGBB of a model colour (0xAABBGGRR), or "none".
std::string ChartColourText(bool none, uint32_t colour) {
  // Red is the lowest byte of the model's colour, so 0xFF443322 is printed as "223344" and the
  // alpha byte is dropped.
  if (none) return "none";
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X%02X", colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
  return text;
}

struct ChartBook;
const XlsDrawing* d0(const ChartBook& book);

// Loads a workbook from its path the whole way through Load and frees the model at the end, after
// a failed load too. The workbook keeps pointers to io and source, which is why they are members
// beside it and why copying is ruled out.
struct ChartBook {
  explicit ChartBook(const std::string& path) {
    io.Start();
    wb.redirect = &io;
    // A path longer than the field is cut short, not written past its end.
    std::snprintf(wb.fileName, sizeof wb.fileName, "%s", path.c_str());
    wb.passwords = &source;
    status = wb.Load();
  }
  ~ChartBook() { wb.FreeModel(); }
  ChartBook(const ChartBook&) = delete;
  ChartBook& operator=(const ChartBook&) = delete;
  MultiRedirectIO io;
  PasswordSource source{};
  XlsWorkbook wb;
  int status = 0;
};

// The first sheet's drawing, or null when the workbook has no sheets or that sheet has no drawing.
const XlsDrawing* d0(const ChartBook& book) { return book.wb.sheetCount > 0 ? book.wb.sheets[0].drawing : nullptr; }

// The fixture is converted to XLSX in a temporary directory, two scripts print the charts and the
// plot area fills of the result, and the model read from the XLS has to print the same text. The
// machine therefore needs the converter and Python.
TEST(XlsCharts, EmbeddedChartsAsLibreOfficeConvertsThem) {
  const std::string dir = TempPath("xls_charts");
  const std::string path = ChartFixture("fixtures/charts.xls");
  const std::string dump = dir + "/want.txt";
  // The steps are joined with &&, so one that fails makes the whole command fail at the check
  // below. The conversion gets a profile inside the temporary directory, which keeps it apart from
  // the user's own.
  const std::string command = "mkdir -p '" + dir + "' && cd '" + dir +
                              "' && soffice --headless --norestore -env:UserInstallation=file://" + dir +
                              "/profile --convert-to xlsx --outdir '" + dir + "' '" + path + "' > /dev/null 2>&1 && " +
                              ChartPython() + " '" + ChartFixture("xlsx_charts.py") + "' '" + dir +
                              "/charts.xlsx' '" + dump + "' && " + ChartPython() + " '" +
                              ChartFixture("xlsx_chart_fills.py") + "' '" + dir + "/charts.xlsx' '" + dir +
                              "/fills.txt'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(dump);
  const std::string want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ifstream fillsIn(dir + "/fills.txt");
  const std::string wantFills((std::istreambuf_iterator<char>(fillsIn)), std::istreambuf_iterator<char>());
  // Both dumps are in memory by now, so the directory can go before the first comparison that may
  // end the test. The result of the removal does not matter.
  std::system(("rm -rf '" + dir + "'").c_str());
  ChartBook book(path);
  ASSERT_EQ(book.status, VK_SUCCESS);
  std::vector<std::string> blocks;
  for (int32_t s = 0; s < book.wb.sheetCount; ++s) {
    const XlsDrawing* d = book.wb.sheets[s].drawing;
    // The shape array is walked over its capacity, and slots without a chart are passed over.
    for (int32_t i = 0; d && d->shapes && i < d->capacity; ++i)
      if (d->shapes[i].chart) {
        EXPECT_EQ(d->shapes[i].objectType, 5);
        EXPECT_TRUE(d->shapes[i].hasClientAnchor);
        blocks.push_back(ChartBlock(*d->shapes[i].chart));
      }
  }
  // The two sides may list the charts in different orders, so the blocks are sorted and joined
  // into one text, which the expected dump has to match in the same order.
  std::sort(blocks.begin(), blocks.end());
  std::string got;
  for (const std::string& b : blocks) got += b + "\n";
  EXPECT_EQ(got, want);
  EXPECT_EQ(blocks.size(), 5u);
  // Plot areas filled and outlined as LibreOffice's own conversion has them;
  // LibreOffice's chart areas carry no line.
  std::vector<std::string> fills;
  for (int32_t s = 0; s < book.wb.sheetCount; ++s) {
    const XlsDrawing* d = book.wb.sheets[s].drawing;
    for (int32_t i = 0; d && d->shapes && i < d->capacity; ++i)
      if (const ChartSpace* c = d->shapes[i].chart) {
        // Fill kind 1 means no fill and line style 5 no line; both print as "none", so a line may
        // read "plot D9D9D9 none".
        fills.push_back("plot " + ChartColourText(c->plotLineFill.fill.kind == 1, c->plotLineFill.fill.colour) + " " +
                        ChartColourText(c->plotLineFill.lineStyle == 5, c->plotLineFill.lineColour));
        EXPECT_EQ(c->lineFill.lineStyle, 5);
      }
  }
  std::sort(fills.begin(), fills.end());
  std::string gotFills;
  for (const std::string& f : fills) gotFills += f + "\n";
  EXPECT_EQ(gotFills, wantFills);
  // The shared chart renderer draws each model: status 1, and series
  // colours beside the white chart area and black text.
  for (int32_t i = 0; d0(book) && i < d0(book)->capacity; ++i) {
    ChartSpace* chart = d0(book)->shapes[i].chart;
    if (!chart) continue;
    ChartTestCanvas canvas(400, 300);
    ASSERT_TRUE(canvas.ok());
    ChartDrawContext context = ChartTestContext(canvas.engine());
    const ChartRect target{0, 0, 400, 300};
    // Drawing is checked for the first sheet's charts only, on a fresh canvas for each chart.
    EXPECT_EQ(Chart_DrawChart(&context, chart, canvas.engine(), &target), 1) << ChartBlock(*chart);
    int coloured = 0;
    for (int y = 0; y < canvas.height(); y += 2)
      for (int x = 0; x < canvas.width(); x += 2) {
        const uint32_t rgb = canvas.Rgb(x, y);
        const int r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
        // White, black and grey have equal channels and a spread of 0, so a pixel counts only when
        // its strongest and weakest channel differ by more than 40. Stepping by two both ways
        // gives about 200 * 150 samples, of which over 100 must be coloured.
        coloured += std::max({r, g, b}) - std::min({r, g, b}) > 40;
      }
    EXPECT_GT(coloured, 100) << ChartBlock(*chart);  // of every fourth pixel
  }
}

// ---- substreams written record by record ----

struct ChartBytes {
  std::vector<uint8_t> bytes;
  // Appends type, body length and body, low bytes first, and returns the object so that records
  // can be chained in stream order. Nothing checks the nesting, which lets the tests write broken
  // streams on purpose.
  ChartBytes& Rec(uint16_t type, std::vector<uint8_t> body = {}) {
    bytes.push_back(type & 0xFF), bytes.push_back(type >> 8);
    bytes.push_back(body.size() & 0xFF), bytes.push_back(body.size() >> 8 & 0xFF);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return *this;
  }
  // Begin opens the block of the record written just before it, and End closes the innermost open
  // one.
  ChartBytes& Begin() { return Rec(0x1033); }
  ChartBytes& End() { return Rec(0x1034); }
};

std::vector<uint8_t> Zeros(size_t n) { return std::vector<uint8_t>(n, 0); }
// Writes the words low byte first into exactly size bytes: missing ones stay zero, and those that
// do not fit whole are left out. Ten words with size 12 keep the first six, which is how the tests
// get short records.
std::vector<uint8_t> Words(std::vector<uint16_t> words, size_t size) {
  std::vector<uint8_t> out(size, 0);
  for (size_t i = 0; i < words.size() && 2 * i + 1 < size; ++i) out[2 * i] = words[i] & 0xFF, out[2 * i + 1] = words[i] >> 8;
  return out;
}
// Two zero bytes, the length in one byte, a zero option byte for 8-bit characters, then the text:
// "Named" starts 0 0 5 0. The text has to stay below 256 characters.
std::vector<uint8_t> SeriesText(const std::string& text) {
  std::vector<uint8_t> out = {0, 0, static_cast<uint8_t>(text.size()), 0};
  out.insert(out.end(), text.begin(), text.end());
  return out;
}

// A chart: one series, an axis group holding a CHARTFORMAT with kind.
ChartBytes& ChartWith(ChartBytes& c, std::vector<std::pair<uint16_t, std::vector<uint8_t>>> kind,
                      uint16_t seriesNumber = 0xFFFF) {
  // The blocks nest as the chart holding the series and the axis group, and the axis group holding
  // the chart format with the given records. The closing 0x000A is left to the caller.
  c.Rec(0x1002, Zeros(16)).Begin();
  c.Rec(0x1003, Zeros(12)).Begin();
  // 0xFFFF as seriesNumber leaves the data format out altogether. Inside the record the first word
  // 0xFFFF stands for the series as a whole, where a smaller value would name a point.
  if (seriesNumber != 0xFFFF) c.Rec(0x1006, Words({0xFFFF, seriesNumber, seriesNumber, 0}, 8));
  c.End();
  c.Rec(0x1041, Zeros(18)).Begin().Rec(0x1014, Zeros(20)).Begin();
  for (auto& k : kind) c.Rec(k.first, k.second);
  // Closes the chart format, the axis group and the chart, in that order.
  c.End().End().End();
  return c;
}

// Owns the chart and frees it after failed reads too. It is filled through a pointer, since a copy
// would free the same chart twice.
struct ChartRun {
  int status = 0;
  ChartSpace* chart = nullptr;
  ~ChartRun() { XlsFreeChart(chart); }
};

void RunChart(const std::vector<uint8_t>& bytes, ChartRun* run) {
  // One workbook without a loaded file serves all the runs, so what a test expects has to come
  // from its substream.
  static XlsWorkbook wb;
  run->chart = XlsNewChart();
  // Reading starts at the first byte; the position the reader leaves here is not checked.
  int64_t at = 0;
  run->status = XlsReadChartSubstream(&wb, bytes.data(), static_cast<int64_t>(bytes.size()), &at, run->chart);
}

// The record type gives the family and its fields the variant. A pie with a hole of 50 in its
// second word becomes a doughnut, a scatter with 1 in its third word a bubble chart, and a 0x103A
// record after the bar turns type 2 into 7.
TEST(XlsCharts, ChartKindsByMeaning) {
  struct KindCase {
    const char* label;
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> records;
    // For bars the third word holds the flags: 2 stacks and 4 makes it percent. So 0 gives
    // grouping 1, 3 gives 3 and 7 gives 2. Column and bar share type 2.
    int status, chartType, grouping;
  } cases[] = {
      {"column", {{0x1017, Words({0, 150, 0}, 6)}}, VK_SUCCESS, 2, 1},
      {"stacked bar", {{0x1017, Words({0, 150, 3}, 6)}}, VK_SUCCESS, 2, 3},
      {"percent bar", {{0x1017, Words({0, 150, 7}, 6)}}, VK_SUCCESS, 2, 2},
      {"3-D column", {{0x1017, Words({0, 150, 0}, 6)}, {0x103A, Zeros(14)}}, VK_SUCCESS, 7, 0},
      {"line", {{0x1018, Words({0}, 2)}}, VK_SUCCESS, 3, 0},
      {"stacked area", {{0x101A, Words({1}, 2)}}, VK_SUCCESS, 1, 3},
      {"pie", {{0x1019, Words({0, 0, 0}, 6)}}, VK_SUCCESS, 6, 0},
      {"doughnut (hole 50)", {{0x1019, Words({0, 50, 0}, 6)}}, VK_SUCCESS, 13, 0},
      {"scatter", {{0x101B, Words({100, 1, 0}, 6)}}, VK_SUCCESS, 5, 0},
      {"bubble", {{0x101B, Words({100, 1, 1}, 6)}}, VK_SUCCESS, 12, 0},
      {"scatter of 8 bytes", {{0x101B, Zeros(8)}}, VK_ERR_INVALID_PARAMETER, 0, 0},
      {"radar", {{0x103E, Words({0}, 2)}}, VK_SUCCESS, 4, 0},
      {"bar of 5 bytes", {{0x1017, Zeros(5)}}, VK_ERR_INVALID_PARAMETER, 0, 0},
  };
  for (const KindCase& k : cases) {
    ChartBytes c;
    ChartWith(c, k.records).Rec(0x000A);
    ChartRun run;
    RunChart(c.bytes, &run);
    EXPECT_EQ(run.status, k.status) << k.label;
    // After a refused record the half-read chart is not looked at, only freed with the run.
    if (k.status != VK_SUCCESS) continue;
    EXPECT_EQ(run.chart->chartType, k.chartType) << k.label;
    EXPECT_EQ(run.chart->grouping, k.grouping) << k.label;
    EXPECT_EQ(run.chart->seriesCount, 1) << k.label;
  }
}

TEST(XlsCharts, ChartAreaAndPlotAreaFramesFollowTheirFormats) {
  // LINEFORMAT: RGB, pattern, weight, options (bit 0 automatic).
  auto line = [](uint32_t rgb, uint16_t pattern, uint16_t weight, uint16_t options) {
    // The colour is stored as two words, low one first: 0x808080 becomes 0x8080 and 0x0080.
    return Words({uint16_t(rgb & 0xFFFF), uint16_t(rgb >> 16), pattern, weight, options, 0x4D}, 12);
  };
  // AREAFORMAT: foreground, background, pattern, options (bit 0 automatic).
  auto area = [](uint32_t rgb, uint16_t pattern, uint16_t options) {
    return Words({uint16_t(rgb & 0xFFFF), uint16_t(rgb >> 16), 0, 0, pattern, options, 0x4E, 0x4D}, 16);
  };
  using Block = std::vector<std::pair<uint16_t, std::vector<uint8_t>>>;
  // The frames to write and the fill and line both areas must end up with. In the last case the
  // plot's fill pattern is set to 0x111111, but the 0x1066 record after it carries property 0x0181
  // with 0x00443322, and that colour wins.
  struct FrameCase {
    const char* label;
    Block chartFrame, plotFrame;  // empty: no FRAME record
    // Style 0 is a solid line and 5 no line; fill kind 1 is no fill. An automatic line comes out
    // solid black even when the record names red, and a pattern of 0 gives no fill but keeps its
    // colour.
    int32_t areaStyle, areaFillKind;
    uint32_t areaLine, areaFill;
    // Without a frame the plot area has no line. In the third case its fill is automatic and takes
    // the chart area's green, and its weight of 2 becomes a width of 3.
    int32_t plotStyle, plotFillKind, plotWidth;
    uint32_t plotLine, plotFill;
  } cases[] = {
      {"no frames", {}, {}, 0, 0, 0xFF000000u, 0xFFFFFFFFu, 5, 0, 0, 0, 0xFFFFFFFFu},
      {"as LibreOffice writes them",
       {{0x1007, line(0, 5, 0xFFFF, 0)}, {0x100A, area(0xFFFFFF, 1, 1)}},
       {{0x1007, line(0, 5, 0xFFFF, 0)}, {0x100A, area(0xD9D9D9, 1, 0)}},
       5, 0, 0xFF000000u, 0xFFFFFFFFu, 5, 0, 1, 0xFF000000u, 0xFFD9D9D9u},
      {"coloured lines, wide plot line, chart fill under the plot",
       {{0x1007, line(0x0000FF, 1, 2, 0)}, {0x100A, area(0x00FF00, 1, 0)}},
       {{0x1007, line(0x808080, 0, 2, 0)}, {0x100A, area(0, 1, 1)}},
       1, 0, 0xFF0000FFu, 0xFF00FF00u, 0, 0, 3, 0xFF808080u, 0xFF00FF00u},
      {"automatic lines, no-fill pattern, fill colour property",
       {{0x1007, line(0x0000FF, 0, 0, 1)}, {0x100A, area(0x00FF00, 0, 0)}},
       {{0x1007, line(0, 7, 0, 0)}, {0x100A, area(0x111111, 1, 0)}, {0x1066, Words({0x0181, 0x3322, 0x0044}, 8)}},
       0, 1, 0xFF000000u, 0xFF00FF00u, 0, 0, 1, 0xFF000000u, 0xFF443322u},
  };
  for (const FrameCase& k : cases) {
    ChartBytes c;
    c.Rec(0x1002, Zeros(16)).Begin();
    // An empty list writes no frame at all, not an empty one, so the first case tests the
    // defaults.
    if (!k.chartFrame.empty()) {
      c.Rec(0x1032, Zeros(4)).Begin();
      for (auto& r : k.chartFrame) c.Rec(r.first, r.second);
      c.End();
    }
    c.Rec(0x1003, Zeros(12));
    c.Rec(0x1041, Zeros(18)).Begin().Rec(0x1014, Zeros(20)).Begin().Rec(0x1018, Zeros(2)).End();
    if (!k.plotFrame.empty()) {
      // The 0x1035 record, which has no body, is what makes the frame after it the plot area's.
      c.Rec(0x1035).Rec(0x1032, Zeros(4)).Begin();
      for (auto& r : k.plotFrame) c.Rec(r.first, r.second);
      c.End();
    }
    c.End().End().Rec(0x000A);
    ChartRun run;
    RunChart(c.bytes, &run);
    ASSERT_EQ(run.status, VK_SUCCESS) << k.label;
    const ChartSpace& m = *run.chart;
    EXPECT_EQ(m.lineFill.lineStyle, k.areaStyle) << k.label;
    // The chart area's line stays one pixel wide: the third case gives both frames weight 2, and
    // only the plot's line widens.
    EXPECT_EQ(m.lineFill.lineWidth, 1) << k.label;
    EXPECT_EQ(m.lineFill.lineColour, k.areaLine) << k.label;
    EXPECT_EQ(m.lineFill.fill.kind, k.areaFillKind) << k.label;
    EXPECT_EQ(m.lineFill.fill.colour, k.areaFill) << k.label;
    EXPECT_EQ(m.plotLineFill.lineStyle, k.plotStyle) << k.label;
    // With no line to draw, width and colour mean nothing, so the values the table gives for those
    // cases are not compared.
    if (k.plotStyle != 5) EXPECT_EQ(m.plotLineFill.lineWidth, k.plotWidth) << k.label;
    if (k.plotStyle != 5) EXPECT_EQ(m.plotLineFill.lineColour, k.plotLine) << k.label;
    EXPECT_EQ(m.plotLineFill.fill.kind, k.plotFillKind) << k.label;
    EXPECT_EQ(m.plotLineFill.fill.colour, k.plotFill) << k.label;
  }
  // A LINEFORMAT longer than its 12 bytes inside a frame is refused.
  ChartBytes bad;
  // Fourteen bytes where twelve are the most allowed.
  bad.Rec(0x1002, Zeros(16)).Begin().Rec(0x1032, Zeros(4)).Begin().Rec(0x1007, Zeros(14)).End().End().Rec(0x000A);
  ChartRun run;
  RunChart(bad.bytes, &run);
  EXPECT_EQ(run.status, VK_ERR_INVALID_PARAMETER);
}

// Number 2 gives "Series3", one more than the stored number, which counts from zero. With 0xFFFF
// no data format is written, so the name comes from the series' place in the chart, the first.
TEST(XlsCharts, DefaultSeriesNamesFollowTheSeriesNumber) {
  for (uint16_t number : {uint16_t(2), uint16_t(0xFFFF)}) {
    ChartBytes c;
    ChartWith(c, {{0x1018, Words({0}, 2)}}, number).Rec(0x000A);
    ChartRun run;
    RunChart(c.bytes, &run);
    ASSERT_EQ(run.status, VK_SUCCESS);
    ASSERT_EQ(run.chart->seriesCount, 1);
    EXPECT_STREQ(run.chart->series[0].name, number == 2 ? "Series3" : "Series1");
    EXPECT_EQ(run.chart->series[0].nameDefaulted, 1);
  }
}

// Three chart-level texts without a string make an automatic title: the
// only series' own name, else "Chart Title"; a text with a string wins.
TEST(XlsCharts, AutomaticTitleNamesTheOnlySeriesOrSaysChartTitle) {
  const struct {
    std::vector<const char*> series;  // nullptr: a series without a name
    // How many texts the chart gets. Two without a string are not enough for an automatic title;
    // three are.
    int texts;
    const char* given;  // a string of the first text
    // An only series named "" gives no title, not "Chart Title", and so does a first text whose
    // own string is empty.
    const char* title;  // nullptr: no title
  } cases[] = {{{"Named"}, 3, nullptr, "Named"},
               {{nullptr}, 3, nullptr, "Chart Title"},
               {{"North", "South"}, 3, nullptr, "Chart Title"},
               {{"Named"}, 2, nullptr, nullptr},
               {{"Named"}, 3, "Given", "Given"},
               {{""}, 3, nullptr, nullptr},
               {{"Named"}, 1, "", nullptr}};  // an empty title string
  for (const auto& k : cases) {
    ChartBytes c;
    for (const char* name : k.series) {
      c.Rec(0x1003, Zeros(12));
      if (name) c.Begin().Rec(0x100D, SeriesText(name)).End();
    }
    for (int i = 0; i < k.texts; ++i) {
      c.Rec(0x1025, Zeros(32));
      // Only the first text may get a string, and the 1 in the 0x1027 record ties it to the chart
      // as its title.
      if (i == 0 && k.given) c.Begin().Rec(0x100D, SeriesText(k.given)).Rec(0x1027, Words({1}, 6)).End();
    }
    c.Rec(0x1041, Zeros(18)).Begin().Rec(0x1014, Zeros(20)).Begin().Rec(0x1017, Zeros(6)).End().End();
    c.Rec(0x000A);
    ChartRun run;
    RunChart(c.bytes, &run);
    ASSERT_EQ(run.status, VK_SUCCESS) << k.texts;
    if (!k.title) {
      EXPECT_EQ(run.chart->title, nullptr) << k.texts;
      continue;
    }
    ASSERT_NE(run.chart->title, nullptr) << k.title;
    EXPECT_STREQ(run.chart->title->text, k.title);
  }
}

// MARKERFORMAT of a line series: kind, size in twips at the load's 96 dpi,
// border and fill unless hidden; automatic or unknown kinds stay unformatted
// (symbol 0, size 0) for the drawing step to make automatic.
TEST(XlsCharts, SeriesMarkerFormatsGiveKindSizeAndColours) {
  // Border RGB, fill RGB, kind, flags (bit 0 automatic, 4 no fill, 5 no
  // border), two palette indexes, size in twips; size bytes of it kept.
  auto marker = [](uint32_t line, uint32_t fill, uint16_t kind, uint16_t flags, uint32_t twips, size_t size) {
    // Ten words make the full 20 bytes. A size of 12 ends after the flags, without palette indexes
    // and marker size; a size of 10 loses the flags as well.
    return Words({uint16_t(line & 0xFFFF), uint16_t(line >> 16), uint16_t(fill & 0xFFFF), uint16_t(fill >> 16), kind,
                  flags, 0x4D, 0x4E, uint16_t(twips & 0xFFFF), uint16_t(twips >> 16)},
                 size);
  };
  const struct {
    const char* label;
    std::vector<uint8_t> record;  // empty: no MARKERFORMAT
    // Size is in pixels: 1440 twips are an inch or 96 pixels, so 100 twips are 6.67, rounded to 7.
    // It is held between 1 and 4096, and a record too short to give a size counts as 7 points, 140
    // twips or 9 pixels. A line style of -1 means that lines and fills are not compared.
    int status, symbol, size, lineStyle, fillKind;
    uint32_t line, fill;
  } cases[] = {
      {"no record", {}, VK_SUCCESS, 0, 0, -1, -1, 0, 0},
      {"automatic", marker(0xFF, 0xFF00, 1, 1, 100, 20), VK_SUCCESS, 0, 0, -1, -1, 0, 0},
      {"none", marker(0, 0, 0, 0, 100, 20), VK_SUCCESS, 0, 7, -1, -1, 0, 0},
      {"square", marker(0x0000FF, 0x00FF00, 1, 0, 100, 20), VK_SUCCESS, 1, 7, 0, 0, 0xFF0000FFu, 0xFF00FF00u},
      {"diamond", marker(0x102030, 0x405060, 2, 0, 140, 20), VK_SUCCESS, 2, 9, 0, 0, 0xFF102030u, 0xFF405060u},
      {"triangle without fill", marker(0xFF0000, 0xFFFFFF, 3, 0x10, 160, 20), VK_SUCCESS, 3, 11, 0, 1, 0xFFFF0000u,
       0xFFFFFFFFu},
      {"x", marker(0, 0, 4, 0, 200, 20), VK_SUCCESS, 4, 13, 0, 0, 0xFF000000u, 0xFF000000u},
      {"star without border", marker(0, 0x00FFFF, 5, 0x20, 100, 20), VK_SUCCESS, 5, 7, 5, 0, 0xFF000000u,
       0xFF00FFFFu},
      {"dow", marker(0, 0, 6, 0, 300, 20), VK_SUCCESS, 6, 20, 0, 0, 0xFF000000u, 0xFF000000u},
      {"std", marker(0, 0, 7, 0, 1440, 20), VK_SUCCESS, 7, 96, 0, 0, 0xFF000000u, 0xFF000000u},
      {"circle", marker(0x808080, 0xC0C0C0, 8, 0, 40, 20), VK_SUCCESS, 8, 3, 0, 0, 0xFF808080u, 0xFFC0C0C0u},
      {"plus", marker(0, 0, 9, 0, 100, 20), VK_SUCCESS, 9, 7, 0, 0, 0xFF000000u, 0xFF000000u},
      {"size 0 still one pixel", marker(0, 0, 1, 0, 0, 20), VK_SUCCESS, 1, 1, 0, 0, 0xFF000000u, 0xFF000000u},
      {"hostile size", marker(0, 0, 1, 0, 0xFFFFFFFFu, 20), VK_SUCCESS, 1, 4096, 0, 0, 0xFF000000u, 0xFF000000u},
      {"unknown kind", marker(0, 0, 10, 0, 100, 20), VK_SUCCESS, 0, 0, -1, -1, 0, 0},
      {"short record, 7 points", marker(0, 0, 8, 0, 0, 12), VK_SUCCESS, 8, 9, 0, 0, 0xFF000000u, 0xFF000000u},
      {"truncated record ignored", marker(0, 0, 8, 0, 0, 10), VK_SUCCESS, 0, 0, -1, -1, 0, 0},
      {"record too long", marker(0, 0, 1, 0, 100, 22), VK_ERR_INVALID_PARAMETER, 0, 0, -1, -1, 0, 0},
  };
  for (const auto& k : cases) {
    ChartBytes c;
    c.Rec(0x1002, Zeros(16)).Begin();
    // Point number 0xFFFF makes this the format of the whole series, so the marker inside it lands
    // on the series and not on a point.
    c.Rec(0x1003, Zeros(12)).Begin().Rec(0x1006, Words({0xFFFF, 0, 0, 0}, 8));
    if (!k.record.empty()) c.Begin().Rec(0x1009, k.record).End();
    c.End();
    c.Rec(0x1041, Zeros(18)).Begin().Rec(0x1014, Zeros(20)).Begin().Rec(0x1018, Zeros(2)).End().End();
    c.End().Rec(0x000A);
    ChartRun run;
    RunChart(c.bytes, &run);
    ASSERT_EQ(run.status, k.status) << k.label;
    if (k.status != VK_SUCCESS) continue;
    ASSERT_EQ(run.chart->seriesCount, 1) << k.label;
    const ChartMarker& m = run.chart->series[0].marker;
    EXPECT_EQ(m.symbol, k.symbol) << k.label;
    EXPECT_EQ(m.size, k.size) << k.label;
    if (k.lineStyle < 0) continue;
    EXPECT_EQ(m.lineFill.lineAuto, 0) << k.label;
    EXPECT_EQ(m.lineFill.fillAuto, 0) << k.label;
    EXPECT_EQ(m.lineFill.lineStyle, k.lineStyle) << k.label;
    EXPECT_EQ(m.lineFill.lineWidth, 1) << k.label;
    EXPECT_EQ(m.lineFill.fill.kind, k.fillKind) << k.label;
    EXPECT_EQ(m.lineFill.lineColour, k.line) << k.label;
    EXPECT_EQ(m.lineFill.fill.colour, k.fill) << k.label;
  }
}

// Formats for single points may come in any order and more than once. Here they come as 3, 1, 3, 0
// and have to end up as one entry for each point, sorted by index.
TEST(XlsCharts, SinglePointFormatsBecomePointFormatsInPointOrder) {
  // AREAFORMAT: foreground RGB, background RGB, pattern 1, flags (bit 0 automatic).
  auto area = [](uint32_t rgb, uint16_t flags) {
    return Words({uint16_t(rgb & 0xFFFF), uint16_t(rgb >> 16), 0, 0, 1, flags}, 16);
  };
  // LINEFORMAT: RGB, pattern 0, weight 0, flags (bit 0 automatic).
  auto line = [](uint32_t rgb, uint16_t flags) { return Words({uint16_t(rgb & 0xFFFF), uint16_t(rgb >> 16), 0, 0, flags}, 12); };
  ChartBytes c;
  c.Rec(0x1002, Zeros(16)).Begin();
  c.Rec(0x1003, Zeros(12)).Begin();
  // The format of the series itself; its fill goes to the series and adds no point.
  c.Rec(0x1006, Words({0xFFFF, 0, 0, 0}, 8)).Begin().Rec(0x100A, area(0x864500, 0)).End();
  c.Rec(0x1006, Words({3, 0, 0, 0}, 8)).Begin().Rec(0x100A, area(0x0000FF, 0)).End();
  c.Rec(0x1006, Words({1, 0, 0, 0}, 8)).Begin().Rec(0x100A, area(0x00FF00, 0)).End();
  // The second format for point 3 replaces the red of the first and adds a line, so both colours
  // expected below come from here.
  c.Rec(0x1006, Words({3, 0, 0, 0}, 8)).Begin().Rec(0x100A, area(0xFF0000, 0)).Rec(0x1007, line(0x102030, 0)).End();
  c.Rec(0x1006, Words({0, 0, 0, 0}, 8)).Begin().Rec(0x100A, area(0x0000FF, 1)).Rec(0x1007, line(0, 1)).End();
  c.End();
  c.Rec(0x1041, Zeros(18)).Begin().Rec(0x1014, Zeros(20)).Begin().Rec(0x1017, Words({0, 150, 0}, 6)).End().End();
  c.End().Rec(0x000A);
  ChartRun run;
  RunChart(c.bytes, &run);
  ASSERT_EQ(run.status, VK_SUCCESS);
  ASSERT_EQ(run.chart->seriesCount, 1);
  const ChartSeries& s = run.chart->series[0];
  EXPECT_EQ(s.lineFill.fillAuto, 0);
  EXPECT_EQ(s.lineFill.fill.colour, 0xFF864500u);
  // Points 0, 1 and 3 once each, the later format of point 3 kept; the
  // automatic one leaves both to the series.
  ASSERT_EQ(s.dataPointCount, 3);
  // Point 1 has a fill but no line record, so its line stays automatic. Point 0 has both records
  // with the automatic bit set and still gets an entry.
  const struct {
    uint32_t idx;
    int32_t fillAuto, lineAuto;
    uint32_t fill, line;
  } want[] = {{0, 1, 1, 0, 0}, {1, 0, 1, 0xFF00FF00u, 0}, {3, 0, 0, 0xFFFF0000u, 0xFF102030u}};
  for (int i = 0; i < 3; ++i) {
    const ChartDataPoint& p = s.dataPoints[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(p.idx, want[i].idx);
    EXPECT_EQ(p.hasLineFill, 1);
    EXPECT_EQ(p.lineFill.fillAuto, want[i].fillAuto);
    EXPECT_EQ(p.lineFill.lineAuto, want[i].lineAuto);
    // The colour of an automatic fill or line has no meaning for the point and is not compared.
    if (!want[i].fillAuto) {
      EXPECT_EQ(p.lineFill.fill.colour, want[i].fill);
    }
    if (!want[i].lineAuto) {
      EXPECT_EQ(p.lineFill.lineColour, want[i].line);
    }
    EXPECT_EQ(p.hasMarker, 0);
  }
}

TEST(XlsCharts, FirstChartFormatKeptAndUnusedSecondaryGroupSkipped) {
  ChartBytes c;
  // The number of axis groups in use. With 1, the group of index 1 further down has to be ignored.
  c.Rec(0x1046, Words({1}, 2));
  // The first group holds two chart formats, a line and then a pie; the type must stay 3, the
  // line.
  c.Rec(0x1041, Zeros(18)).Begin().Rec(0x1014, Zeros(20)).Begin().Rec(0x1018, Zeros(2)).End();
  c.Rec(0x1014, Zeros(20)).Begin().Rec(0x1019, Zeros(6)).End().End();
  // Index 1 without secondary axes: its pie and its fourth axis never count.
  c.Rec(0x1041, Words({1}, 18)).Begin().Rec(0x1014, Zeros(20)).Begin().Rec(0x1019, Zeros(6)).End().End();
  // The series comes after the axis groups, so reading must not depend on series being there
  // first.
  c.Rec(0x1003, Zeros(12)).Begin().Rec(0x100D, SeriesText("Named")).End().Rec(0x000A);
  ChartRun run;
  RunChart(c.bytes, &run);
  ASSERT_EQ(run.status, VK_SUCCESS);
  EXPECT_EQ(run.chart->chartType, 3);
  ASSERT_EQ(run.chart->seriesCount, 1);
  EXPECT_STREQ(run.chart->series[0].name, "Named");
  EXPECT_EQ(run.chart->series[0].nameDefaulted, 0);
}

TEST(XlsCharts, AxesTitlesLegendAndLabels) {
  ChartBytes c;
  c.Rec(0x1003, Zeros(12)).Begin().Rec(0x1006, Words({0xFFFF, 0, 0, 0}, 8)).Begin();
  // Bit 0 shows the value and bit 6 the series name; the percentage bit is left clear and has to
  // read as 0.
  c.Rec(0x100C, Words({1 | 1 << 6}, 2)).End().End();
  c.Rec(0x1025, Zeros(32)).Begin().Rec(0x100D, SeriesText("Title")).Rec(0x1027, Words({1}, 6)).End();
  c.Rec(0x1041, Zeros(18)).Begin();
  for (int i = 0; i < 4; ++i) {  // a fourth axis is skipped with its block
    // Type 1 is a value axis and 0 a category axis, so the second axis has to come out as kind 3
    // and the first as kind 0.
    c.Rec(0x101D, Words({static_cast<uint16_t>(i == 1 ? 1 : 0)}, 18)).Begin();
    // The 1 says that the line format after it describes the major gridlines.
    c.Rec(0x1021, Words({1}, 2)).Rec(0x1007, Zeros(12)).End();
  }
  // The ninth word puts a 4 at byte 16, the legend's position, behind the four 32-bit numbers of
  // its rectangle.
  c.Rec(0x1014, Zeros(20)).Begin().Rec(0x1017, Zeros(6)).Rec(0x1015, Words({0, 0, 0, 0, 0, 0, 0, 0, 4}, 20));
  c.End();
  // Link 3 ties this text to the category axis, where the text above used link 1 for the chart
  // title, so "Months" belongs to the first axis and the value axis stays without a title.
  c.Rec(0x1025, Zeros(32)).Begin().Rec(0x100D, SeriesText("Months")).Rec(0x1027, Words({3}, 6)).End();
  c.End().Rec(0x000A);
  ChartRun run;
  RunChart(c.bytes, &run);
  ASSERT_EQ(run.status, VK_SUCCESS);
  ASSERT_NE(run.chart->title, nullptr);
  EXPECT_STREQ(run.chart->title->text, "Title");
  ASSERT_EQ(run.chart->axisCount, 3);
  EXPECT_EQ(run.chart->axes[0].kind, 0);
  EXPECT_EQ(run.chart->axes[1].kind, 3);
  EXPECT_EQ(run.chart->axes[0].deleted, 0);
  EXPECT_EQ(run.chart->axes[1].hasMajorGridlines, 1);
  // No record names a number format, so the axis falls back to "General".
  EXPECT_STREQ(run.chart->axes[1].formatCode, "General");
  EXPECT_EQ(run.chart->axes[1].tickLabelPos, 3);  // no TICK: labels next to the axis
  ASSERT_NE(run.chart->axes[0].title, nullptr);
  EXPECT_STREQ(run.chart->axes[0].title->text, "Months");
  EXPECT_EQ(run.chart->axes[1].title, nullptr);
  ASSERT_NE(run.chart->legend, nullptr);
  EXPECT_EQ(run.chart->legend->position, 4);
  ASSERT_EQ(run.chart->seriesCount, 1);
  EXPECT_EQ(run.chart->series[0].hasDataLabels, 1);
  EXPECT_EQ(run.chart->series[0].dataLabels.showVal, 1);
  EXPECT_EQ(run.chart->series[0].dataLabels.showSerName, 1);
  EXPECT_EQ(run.chart->series[0].dataLabels.showPercent, 0);
}

// CATSERRANGE's fBetween on the category axis: where the value axis
// crosses it (bars between the tick marks, or centred on them).
TEST(XlsCharts, CategoryAxisSaysWhereTheValueAxisCrosses) {
  // Bit 0 of the fourth word is the flag under test: clear gives crossBetween 1, set gives 0.
  for (uint16_t flags : {0, 1}) {
    ChartBytes c;
    c.Rec(0x1003, Zeros(12)).Begin().Rec(0x1006, Words({0xFFFF, 0, 0, 0}, 8)).Begin();
    c.Rec(0x100C, Words({1}, 2)).End().End();
    c.Rec(0x1041, Zeros(18)).Begin();
    c.Rec(0x101D, Words({0}, 18)).Begin().Rec(0x1020, Words({1, 1, 1, flags}, 8)).End();
    c.Rec(0x101D, Words({1}, 18)).Begin().End();
    c.Rec(0x1014, Zeros(20)).Begin().Rec(0x1017, Zeros(6)).End();
    c.End().Rec(0x000A);
    ChartRun run;
    RunChart(c.bytes, &run);
    ASSERT_EQ(run.status, VK_SUCCESS) << flags;
    ASSERT_EQ(run.chart->axisCount, 2) << flags;
    EXPECT_EQ(run.chart->axes[1].kind, 3) << flags;
    // The record sits in the category axis' block, but the model keeps the answer on the value
    // axis.
    EXPECT_EQ(run.chart->axes[1].crossBetween, flags ? 0 : 1) << flags;
  }
}

// Each case breaks one rule and expects the status for it: a bad record size, a block left open, a
// formula cut short. The deep nesting case is the exception and has to succeed.
TEST(XlsCharts, BadAndTruncatedSubstreams) {
  struct BadCase {
    const char* label;
    ChartBytes bytes;
    int status;
  };
  std::vector<BadCase> cases;
  {
    ChartBytes c;
    // A count of 3 would need 2 + 3 * 4 = 14 bytes, and the body has 6.
    c.Rec(0x1025, Zeros(32)).Begin().Rec(0x1050, Words({3}, 6)).End().Rec(0x000A);
    cases.push_back({"ALRUNS size not matching its count", c, VK_ERR_FORMAT});
  }
  {
    ChartBytes c;
    c.Rec(0x1002, Zeros(12)).Rec(0x000A);
    cases.push_back({"CHART of 12 bytes", c, VK_ERR_INVALID_PARAMETER});
  }
  {
    ChartBytes c;
    // The stream simply ends, so the search for the next header fails as a read error. In the next
    // case the 0x000A record is found while a block is still open, which is a format error.
    c.Rec(0x1003, Zeros(12)).Begin().Rec(0x1006, Zeros(8));
    cases.push_back({"BEGIN without END", c, VK_ERR_FILE_READ});
  }
  {
    ChartBytes c;
    c.Rec(0x1003, Zeros(12)).Begin().Rec(0x000A);
    cases.push_back({"EOF inside a block", c, VK_ERR_FORMAT});
  }
  {
    ChartBytes c;
    c.Rec(0x1003, Zeros(12));
    // Depth by itself must be no error: the blocks are properly closed, so the read has to get
    // through all 100 levels.
    for (int i = 0; i < 100; ++i) c.Begin().Rec(0x1006, Zeros(8));
    for (int i = 0; i < 100; ++i) c.End();
    c.Rec(0x000A);
    cases.push_back({"blocks 100 deep", c, VK_SUCCESS});
  }
  {
    ChartBytes c;
    // The formula claims 11 bytes, an area token with its 10 bytes of operands, but 3 are left in
    // the record.
    c.Rec(0x1003, Zeros(12)).Begin().Rec(0x1051, {1, 2, 0, 0, 0, 0, 11, 0, 0x3B, 0, 0});
    c.End().Rec(0x000A);
    cases.push_back({"area token cut short", c, VK_ERR_FORMAT});
  }
  {
    ChartBytes c;
    c.Rec(0x1041, Zeros(18)).Begin().Rec(0x101D, Zeros(18)).Begin().Rec(0x1021, Words({4}, 2)).End().End();
    c.Rec(0x000A);
    cases.push_back({"AXISLINEFORMAT of kind 4", c, VK_ERR_FORMAT});
  }
  {
    ChartBytes c;
    c.Rec(0x0809, Zeros(16));
    for (int i = 0; i < 10; ++i) c.Rec(0x0809, Zeros(16));
    cases.push_back({"nested BOF", c, VK_ERR_FORMAT});
  }
  for (const BadCase& b : cases) {
    ChartRun run;
    RunChart(b.bytes.bytes, &run);
    EXPECT_EQ(run.status, b.status) << b.label;
    // Every cut of the substream fails cleanly (the chart is freed by the run).
    for (size_t cut = 0; b.status == VK_SUCCESS && cut + 1 < b.bytes.bytes.size(); cut += 7) {
      ChartRun part;
      RunChart(std::vector<uint8_t>(b.bytes.bytes.begin(), b.bytes.bytes.begin() + cut), &part);
      EXPECT_LT(part.status, 0) << b.label << " cut at " << cut;
    }
  }
  // Null pointers are refused with a status before anything is read.
  EXPECT_EQ(XlsReadChartSubstream(nullptr, nullptr, 0, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

}  // namespace

namespace {

// The chart seeds of fuzz/xls_workbook (make_workbook_seeds.py): axes past
// the third are skipped; a chart without an END, with a nested BOF or cut
// short fails cleanly.
TEST(XlsCharts, SeedsOfTheWorkbookFuzzer) {
  const struct {
    const char* seed;
    bool ok;
  } cases[] = {{"chart_axes_5", true},     {"chart_no_end", false}, {"chart_nested_bof", false},
               {"chart_cut_1", false},     {"chart_cut_6", false},  {"chart_cut_9", false}};
  for (const auto& c : cases) {
    // The seeds lie outside the test directory, three levels above it, and are whole workbooks, so
    // this goes through the full load and not just the chart reader.
    ChartBook book(ChartFixture(std::string("../../../fuzz/xls_workbook/seeds/") + c.seed));
    if (!c.ok) {
      // Any negative status will do; which one depends on where the damaged chart stops the load.
      EXPECT_LT(book.status, 0) << c.seed;
      continue;
    }
    ASSERT_EQ(book.status, VK_SUCCESS) << c.seed;
    const XlsDrawing* d = book.wb.sheets[0].drawing;
    const ChartSpace* first = nullptr;
    // Stops at the first slot that holds a chart; the others may be empty or hold other shapes.
    for (int32_t i = 0; d && d->shapes && i < d->capacity && !first; ++i) first = d->shapes[i].chart;
    ASSERT_NE(first, nullptr) << c.seed;
    EXPECT_EQ(first->axisCount, 3) << c.seed;
  }
}

}  // namespace
